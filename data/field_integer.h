#pragma once
// The integer fields' one body, written over the stored value type: reading,
// writing, text, variants, narrowing and range checks. What differs between
// the value types comes from IntegerTraits.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "data/field_numeric.h"
#include "data/number_format.h"

namespace data {

// Integer text: blanks, a sign, then decimal digits, or hexadecimal digits
// after "$", "x", "X", "0x" or "0X". `magnitude` gets the unsigned value;
// false when the text is no such number or the number needs more than 64 bits.
bool ParseIntegerMagnitude(std::u16string_view text, bool& negative, uint64_t& magnitude);

// Integer text whose value fits T. Text for an unsigned type may be negative,
// so that a negative number is refused as out of range rather than as text.
template <class T>
bool ParseIntegerText(std::u16string_view text, int64_t& value)
{
    bool negative = false;
    uint64_t magnitude = 0;
    if (!ParseIntegerMagnitude(text, negative, magnitude))
        return false;
    constexpr uint64_t largest = std::numeric_limits<T>::max();
    constexpr uint64_t mostNegative = std::is_signed_v<T> ? largest + 1 : largest;
    if (magnitude > (negative ? mostNegative : largest))
        return false;
    value = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
    return true;
}

// What an integer field's value type decides:
//   Variant          the variant alternative a value reads as;
//   kGeneralMessages range errors print numbers in the general ("%g") form,
//                    with the field's own range also for a double beyond the
//                    value type; otherwise they print every number in full,
//                    and a double beyond the value type names the type's range.
template <class T>
struct IntegerTraits;

template <>
struct IntegerTraits<int32_t> {
    using Variant = int32_t;
    static constexpr bool kGeneralMessages = true;
};

template <>
struct IntegerTraits<int64_t> {
    using Variant = int64_t;
    static constexpr bool kGeneralMessages = false;
};

template <>
struct IntegerTraits<uint32_t> {
    using Variant = int64_t;
    static constexpr bool kGeneralMessages = false;
};

// An integer field storing T. MinValue and MaxValue, when either is not 0,
// narrow the values accepted; a limit itself must lie in the type's range.
template <class T>
class TIntegerFieldBase : public TNumericField {
public:
    using Traits = IntegerTraits<T>;

    T MinValue() const { return FMinValue; }
    void SetMinValue(T value)
    {
        CheckTypeRange(value);
        FMinValue = value;
    }
    T MaxValue() const { return FMaxValue; }
    void SetMaxValue(T value)
    {
        CheckTypeRange(value);
        FMaxValue = value;
    }

    double GetAsFloat() const override { return static_cast<double>(GetAsValue()); }
    int32_t GetAsInteger() const override { return Narrow<int32_t>(GetAsValue()); }
    int64_t GetAsLargeInt() const override { return GetAsValue(); }
    uint32_t GetAsLongWord() const override { return Narrow<uint32_t>(GetAsValue()); }

    std::u16string GetAsString() const override
    {
        T v = 0;
        return ReadValue(v) ? core::IntToStr(v) : std::u16string();
    }

    core::Variant GetAsVariant() const override
    {
        T v = 0;
        if (!ReadValue(v))
            return core::Null();
        return static_cast<typename Traits::Variant>(v);
    }

    void GetText(std::u16string& text, bool displayText) const override
    {
        T v = 0;
        if (!ReadValue(v)) {
            text.clear();
            return;
        }
        const std::u16string& format = TextFormat(displayText);
        text = format.empty() ? core::IntToStr(v) : FormatFloat(format, static_cast<double>(v));
    }

    // The nearest integer; a double beyond the value type is refused before
    // it is converted.
    void SetAsFloat(double value) override
    {
        if (std::isnan(value))
            InvalidValueError();
        const double rounded = std::nearbyint(value);
        // One past the largest value is exact in a double; the largest may not be.
        constexpr double min = static_cast<double>(std::numeric_limits<T>::min());
        constexpr double pastMax = static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
        if (!(rounded >= min && rounded < pastMax)) {
            if constexpr (Traits::kGeneralMessages) {
                const auto [low, high] = ValueRange();
                RangeErrorFmt(rounded, static_cast<double>(low), static_cast<double>(high));
            } else {
                RangeErrorText(FormatGeneral(value, 15), core::IntToStr(std::numeric_limits<T>::min()),
                               core::IntToStr(std::numeric_limits<T>::max()));
            }
        }
        SetValue(static_cast<int64_t>(rounded));
    }
    void SetAsInteger(int32_t value) override { SetValue(value); }
    void SetAsLargeInt(int64_t value) override { SetValue(value); }
    void SetAsLongWord(uint32_t value) override { SetValue(value); }

    void SetAsString(const std::u16string& value) override
    {
        if (value.empty()) {
            Clear();
            return;
        }
        SetValue(ParseText(value));
    }

    // A value beyond the field type's range raises the range error.
    core::Variant TextValue(const std::u16string& text) const override
    {
        if (text.empty())
            return core::Null();
        const int64_t v = ParseText(text);
        if (v < FMinRange || v > FMaxRange)
            RangeError(v, FMinRange, FMaxRange);
        return v;
    }

    void SetVarValue(const core::Variant& value) override { SetNumberVariant(value); }

protected:
    TIntegerFieldBase(components::TComponent* owner, TFieldType type, int64_t minRange = std::numeric_limits<T>::min(),
                      int64_t maxRange = std::numeric_limits<T>::max())
        : TNumericField(owner), FMinRange(minRange), FMaxRange(maxRange)
    {
        SetDataTypeInit(type);
        SetValidChars("+-0123456789");
    }

    // Non-empty integer text, or the field's error.
    int64_t ParseText(const std::u16string& text) const
    {
        int64_t v = 0;
        if (!ParseIntegerText<T>(text, v))
            IntegerTextError(text, DisplayName());
        return v;
    }

    // The stored value; false when it is null.
    virtual bool ReadValue(T& value) const
    {
        uint8_t* buf = IOBuffer(8);
        if (!GetData(buf))
            return false;
        std::memcpy(&value, buf, sizeof(T));
        return true;
    }

    // The values a write may store: MinValue to MaxValue when either is set,
    // else the field type's range.
    virtual std::pair<int64_t, int64_t> ValueRange() const
    {
        if (FMinValue != 0 || FMaxValue != 0)
            return {FMinValue, FMaxValue};
        return {FMinRange, FMaxRange};
    }

    T GetAsValue() const
    {
        T v = 0;
        return ReadValue(v) ? v : 0;
    }

    // Checks `value` against ValueRange and stores it.
    void SetValue(int64_t value)
    {
        const auto [min, max] = ValueRange();
        if (value < min || value > max)
            RangeError(value, min, max);
        const auto stored = static_cast<T>(value);
        uint8_t* buf = IOBuffer(8);
        std::memcpy(buf, &stored, sizeof(T));
        SetData(buf);
    }

    [[noreturn]] void RangeError(int64_t value, int64_t min, int64_t max) const
    {
        if constexpr (Traits::kGeneralMessages)
            RangeErrorFmt(static_cast<double>(value), static_cast<double>(min), static_cast<double>(max));
        else
            RangeErrorText(core::IntToStr(value), core::IntToStr(min), core::IntToStr(max));
    }

    int64_t FMinRange; // the field type's range
    int64_t FMaxRange;
    T FMinValue = 0;
    T FMaxValue = 0;

private:
    // A value read as a narrower type is refused rather than cut.
    template <class To>
    To Narrow(T value) const
    {
        constexpr auto min = std::numeric_limits<To>::min();
        constexpr auto max = std::numeric_limits<To>::max();
        if (std::cmp_less(value, min) || std::cmp_greater(value, max))
            RangeError(value, min, max);
        return static_cast<To>(value);
    }

    void CheckTypeRange(T value) const
    {
        if (value < FMinRange || value > FMaxRange)
            RangeError(value, FMinRange, FMaxRange);
    }
};

} // namespace data

#pragma once
// The number fields beyond the 32-bit integers and doubles: 64-bit and
// unsigned 32-bit integers, single and extended (80-bit) floating point, and
// money.
#include <cmath>
#include <cstdint>
#include <string>

#include "data/field_float.h"
#include "data/field_integer.h"
#include "data/field_types.h"

namespace data {

// A 64-bit signed integer.
class TLargeintField : public TIntegerFieldBase<int64_t> {
    DECLARE_CLASS(TLargeintField, TIntegerFieldBase<int64_t>)
public:
    explicit TLargeintField(components::TComponent* owner);

    int GetDataSize() const override { return 8; }
    int GetDefaultWidth() const override { return 15; }

    // Integer text as the integer fields accept it, in 64 bits.
    static bool ParseLargeInt(std::u16string_view text, int64_t& value)
    {
        return ParseIntegerText<int64_t>(text, value);
    }
};

// A 32-bit unsigned integer.
class TLongWordField : public TIntegerFieldBase<uint32_t> {
    DECLARE_CLASS(TLongWordField, TIntegerFieldBase<uint32_t>)
public:
    explicit TLongWordField(components::TComponent* owner);

    int GetDataSize() const override { return 4; }
};

// A float field storing V (see FloatStorage): values beyond the stored
// type's range are refused, not stored as infinity.
template <class V>
class TFloatFieldOf : public TFloatField {
    using Storage = FloatStorage<V>;

public:
    int GetDataSize() const override { return Storage::kSize; }
    void SetAsFloat(double value) override
    {
        if (std::isfinite(value) && std::fabs(value) > Storage::kLargest)
            RangeErrorFmt(value, -Storage::kLargest, Storage::kLargest);
        TFloatField::SetAsFloat(value);
    }

protected:
    TFloatFieldOf(components::TComponent* owner, TFieldType type, int precision) : TFloatField(owner, type, precision)
    {}
    bool ReadValue(double& value) const override { return ReadStored<V>(value); }
    void WriteValue(double value) override { WriteStored<V>(value); }
};

// A 4-byte float.
class TSingleField : public TFloatFieldOf<float> {
    DECLARE_CLASS(TSingleField, TFloatFieldOf<float>)
public:
    explicit TSingleField(components::TComponent* owner);
};

// An 80-bit extended float, kept as a double in memory.
class TExtendedField : public TFloatFieldOf<Extended80> {
    DECLARE_CLASS(TExtendedField, TFloatFieldOf<Extended80>)
public:
    explicit TExtendedField(components::TComponent* owner);

    // The 10-byte stored form (little-endian sign, exponent and 64-bit mantissa).
    static void ToExtended80(double value, uint8_t out[10]) { Extended80::FromDouble(value, out); }
    static double FromExtended80(const uint8_t in[10]) { return Extended80::ToDouble(in); }
};

// Money: a double shown with the currency symbol and two decimals.
class TCurrencyField : public TFloatField {
    DECLARE_CLASS(TCurrencyField, TFloatField)
public:
    explicit TCurrencyField(components::TComponent* owner);
};

} // namespace data

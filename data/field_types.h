#pragma once
// The typed fields: 8-bit text, the 32-bit integer family and floating point.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "data/field.h"
#include "data/field_float.h"
#include "data/field_integer.h"
#include "data/field_numeric.h"

namespace data {

// What the text fields share: booleans, numbers and variants go to and from
// the text ("True"/"False", integers, the general form of doubles).
class TTextFieldBase : public TField {
public:
    bool FixedChar() const { return FFixedChar; }
    void SetFixedChar(bool value) { FFixedChar = value; }

    // True when the text starts with "T", "t", "Y" or "y".
    bool GetAsBoolean() const override;
    double GetAsFloat() const override;
    int32_t GetAsInteger() const override;
    int64_t GetAsLargeInt() const override { return GetAsInteger(); }
    core::Variant GetAsVariant() const override;
    int GetDefaultWidth() const override { return FSize; }
    void SetAsBoolean(bool value) override;
    void SetAsFloat(double value) override;
    void SetAsInteger(int32_t value) override;
    void SetAsLargeInt(int64_t value) override;
    void SetVarValue(const core::Variant& value) override;

protected:
    using TField::TField;

private:
    bool FFixedChar = false;
};

// 8-bit text of at most Size characters, stored null-terminated in Size + 1 bytes.
class TStringField : public TTextFieldBase {
    DECLARE_CLASS(TStringField, TTextFieldBase)
public:
    explicit TStringField(components::TComponent* owner);

    bool Transliterate() const { return FTransliterate; }
    void SetTransliterate(bool value) { FTransliterate = value; }

    void CheckTypeSize(int value) override;
    std::u16string GetAsString() const override;
    int GetDataSize() const override { return FSize + 1; }
    int GetIOSize() const override;
    void GetText(std::u16string& text, bool displayText) const override;
    void SetAsString(const std::u16string& value) override;

    // Text as stored: 8-bit, in the engine's default code page (1252);
    // characters the page cannot hold become '?'.
    static std::string ToStored(std::u16string_view text);
    static std::u16string FromStored(std::string_view bytes);

private:
    bool FTransliterate = true;
};

// A 32-bit signed integer (and, through its descendants, the narrower widths).
class TIntegerField : public TIntegerFieldBase<int32_t> {
    DECLARE_CLASS(TIntegerField, TIntegerFieldBase<int32_t>)
public:
    explicit TIntegerField(components::TComponent* owner);

    float GetAsSingle() const override { return static_cast<float>(GetAsInteger()); }
    void SetAsSingle(float value) override { SetAsFloat(value); }
    void Bind(bool binding) override;
    // The width of the stored value: the field type's own (1, 2 or 4 bytes),
    // or, while bound to a definition of another integer type, that type's.
    int GetDataSize() const override;

    // Parses integer text as this field accepts it; false when it does not parse.
    static bool ParseInteger(std::u16string_view text, int32_t& value);

protected:
    // A field of the integer type `type`, with that type's range.
    TIntegerField(components::TComponent* owner, TFieldType type);
    bool ReadValue(int32_t& value) const override;
    // The field's range, narrowed to the stored type's while bound to another.
    std::pair<int64_t, int64_t> ValueRange() const override;

    TFieldType FStorageType; // the integer type the values are stored as
};

class TSmallintField : public TIntegerField {
    DECLARE_CLASS(TSmallintField, TIntegerField)
public:
    explicit TSmallintField(components::TComponent* owner);
};

class TShortintField : public TIntegerField {
    DECLARE_CLASS(TShortintField, TIntegerField)
public:
    explicit TShortintField(components::TComponent* owner);
};

class TByteField : public TIntegerField {
    DECLARE_CLASS(TByteField, TIntegerField)
public:
    explicit TByteField(components::TComponent* owner);
};

class TWordField : public TIntegerField {
    DECLARE_CLASS(TWordField, TIntegerField)
public:
    explicit TWordField(components::TComponent* owner);
};

class TAutoIncField : public TIntegerField {
    DECLARE_CLASS(TAutoIncField, TIntegerField)
public:
    explicit TAutoIncField(components::TComponent* owner);
};

// A double.
class TFloatField : public TNumericField {
    DECLARE_CLASS(TFloatField, TNumericField)
public:
    explicit TFloatField(components::TComponent* owner);

    double MinValue() const { return FMinValue; }
    void SetMinValue(double value) { FMinValue = value; }
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double value) { FMaxValue = value; }
    int Precision() const { return FPrecision; }
    void SetPrecision(int value);
    // Money: shown with the currency symbol and two decimals when no format is set.
    bool Currency() const { return FCurrency; }
    void SetCurrency(bool value);

    double GetAsFloat() const override;
    int32_t GetAsInteger() const override { return RoundToInteger(GetAsFloat()); }
    int64_t GetAsLargeInt() const override { return RoundToLargeInt(GetAsFloat()); }
    std::u16string GetAsString() const override;
    core::Variant GetAsVariant() const override;
    float GetAsSingle() const override { return static_cast<float>(GetAsFloat()); }
    int GetDataSize() const override { return FloatStorage<double>::kSize; }
    void GetText(std::u16string& text, bool displayText) const override;
    void SetAsFloat(double value) override;
    void SetAsSingle(float value) override { SetAsFloat(value); }
    void SetAsInteger(int32_t value) override;
    void SetAsLargeInt(int64_t value) override;
    void SetAsString(const std::u16string& value) override;
    void SetVarValue(const core::Variant& value) override;

protected:
    TFloatField(components::TComponent* owner, TFieldType type, int precision);
    bool GetValue(double& value) const { return ReadValue(value); }
    // The stored value in the field's own width.
    virtual bool ReadValue(double& value) const { return ReadStored<double>(value); }
    virtual void WriteValue(double value) { WriteStored<double>(value); }
    // Text of a stored value: `format` when set, else the general form.
    virtual std::u16string FormatValue(double value, const std::u16string& format, bool displayText) const;

    // A value stored as V (see FloatStorage).
    template <class V>
    bool ReadStored(double& value) const
    {
        uint8_t* buf = IOBuffer(FloatStorage<V>::kIOSize);
        if (!GetData(buf))
            return false;
        value = FloatStorage<V>::Load(buf);
        return true;
    }
    template <class V>
    void WriteStored(double value)
    {
        uint8_t* buf = IOBuffer(FloatStorage<V>::kIOSize);
        FloatStorage<V>::Store(value, buf);
        SetData(buf);
    }

    double FMinValue = 0;
    double FMaxValue = 0;
    int FPrecision = 15;
    bool FCurrency = false;
};

// The class that represents a field of `type`, or nullptr when the type has none here.
TFieldClass DefaultFieldClass(TFieldType type);

} // namespace data

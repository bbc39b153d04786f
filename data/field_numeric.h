#pragma once
// TNumericField, the base of every number field, and what the number field
// families share: the text format in use, rounding a double to an integer,
// writing a variant as a number, and the number errors.
#include <cstdint>
#include <string>
#include <string_view>

#include "data/field.h"

namespace data {

// "'%s' is not a valid integer value for field '%s'" (text, display name).
[[noreturn]] void IntegerTextError(std::u16string_view text, const std::u16string& name);
// "'%s' is not a valid floating point value for field '%s'" (text, display name).
[[noreturn]] void FloatTextError(std::u16string_view text, const std::u16string& name);

// Base of every number field: right-justified, display and edit formats.
class TNumericField : public TField {
    DECLARE_CLASS(TNumericField, TField)
public:
    explicit TNumericField(components::TComponent* owner);

    const std::u16string& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const std::u16string& value);
    const std::u16string& EditFormat() const { return FEditFormat; }
    void SetEditFormat(const std::u16string& value);

    void SetTextImpl(const std::u16string& value) override;

    // The value `text` stands for, read the way SetAsString reads it, without
    // storing it: null for empty text, else an int64 (integer fields), a
    // double (floating-point fields) or plain decimal text (BCD fields).
    // Text that is no such number raises the field's own error.
    virtual core::Variant TextValue(const std::u16string& text) const;

protected:
    // The format of GetText: the display format for display text, else the
    // edit format, or the display format when no edit format is set.
    const std::u16string& TextFormat(bool displayText) const
    {
        return displayText || FEditFormat.empty() ? FDisplayFormat : FEditFormat;
    }
    // `value` rounded to the nearest integer of 32 bits (the range error
    // otherwise) or of 64 bits ("Invalid value" otherwise).
    int32_t RoundToInteger(double value) const;
    int64_t RoundToLargeInt(double value) const;
    // A double goes through SetAsFloat, any other variant through
    // SetAsLargeInt; one with no integer value is an invalid value.
    void SetNumberVariant(const core::Variant& value);
    // The range error with every number in full:
    // "%s is not a valid value for field '%s'. The allowed range is %s to %s".
    [[noreturn]] void RangeErrorText(std::u16string_view value, std::u16string_view min, std::u16string_view max) const;

    std::u16string FDisplayFormat;
    std::u16string FEditFormat;
};

} // namespace data

/*
 * Boolean field stored as two bytes in the record, shown and parsed through a pair of texts for
 * false and true. SetDisplayValues splits a "true;false" string into FTextValues. GetAsString,
 * GetDefaultWidth and SetAsString all read those texts. Every write goes through SetAsBoolean,
 * which stores 0 or 1.
 */
#include "data/field_boolean.h"

#include <algorithm>
#include <cstring>

#include "data/db_error.h"

namespace data {

TBooleanField::TBooleanField(components::TComponent* owner) : TField(owner) { SetDataTypeInit(TFieldType::ftBoolean); }

void TBooleanField::SetDisplayValues(const std::u16string& value)
{
    if (value == FDisplayValues)
        return;
    FDisplayValues = value;
    if (value.empty()) {
        // Empty display values restore the default texts.
        FTextValues[0] = u"False";
        FTextValues[1] = u"True";
    } else {
        // Text before the first ';' is the true text and text after it is the false text. "Yes;No"
        // gives true "Yes" and false "No". "On" alone gives true "On" and an empty false text.
        const size_t semi = value.find(u';');
        FTextValues[1] = value.substr(0, semi);
        FTextValues[0] = semi == std::u16string::npos ? std::u16string() : value.substr(semi + 1);
    }
    // Notifies that the property changed, since the shown text and the width may both differ now.
    PropertyChanged(true);
}

bool TBooleanField::GetValue(bool& value) const
{
    uint8_t* buf = IOBuffer(2);
    if (!GetData(buf))
        return false;
    // Any non-zero stored value counts as true.
    value = buf[0] != 0 || buf[1] != 0;
    return true;
}

bool TBooleanField::GetAsBoolean() const
{
    bool v = false;
    return GetValue(v) && v;
}

std::u16string TBooleanField::GetAsString() const
{
    bool v = false;
    if (!GetValue(v))
        return {};
    return FTextValues[v ? 1 : 0];
}

core::Variant TBooleanField::GetAsVariant() const
{
    bool v = false;
    if (!GetValue(v))
        return core::Null();
    return v;
}

int TBooleanField::GetDefaultWidth() const
{
    // The width is that of the longer text: "Yes;No" gives 3.
    return static_cast<int>(std::max(FTextValues[0].size(), FTextValues[1].size()));
}

void TBooleanField::SetAsBoolean(bool value)
{
    uint8_t* buf = IOBuffer(2);
    const uint16_t stored = value ? 1 : 0;
    std::memcpy(buf, &stored, 2);
    SetData(buf);
}

void TBooleanField::SetAsString(const std::u16string& value)
{
    if (value.empty()) {
        // Empty input picks the value whose text is empty, checking false first. If neither text
        // is empty, the field becomes null.
        if (FTextValues[0].empty())
            SetAsBoolean(false);
        else if (FTextValues[1].empty())
            SetAsBoolean(true);
        else
            Clear();
        return;
    }
    for (int b = 0; b < 2; ++b) {
        const std::u16string& text = FTextValues[b];
        // A case-insensitive prefix match, with false checked first. With "Yes;No", both "n" and
        // "NO" give false and "y" gives true. When the two texts share a prefix, the false text
        // wins.
        if (value.size() <= text.size() && core::SameText(value, std::u16string_view(text).substr(0, value.size()))) {
            SetAsBoolean(b == 1);
            return;
        }
    }
    // Input that is no prefix of either text is an error naming the value and the field.
    DatabaseErrorFmt(nullptr, "'{}' is not a valid boolean value for field '{}'", core::ToUtf8(value),
                     core::ToUtf8(DisplayName()));
}

void TBooleanField::SetVarValue(const core::Variant& value)
{
    // String variants follow the display-text rules rather than VarToBool.
    if (const auto* s = std::get_if<std::u16string>(&value)) {
        SetAsString(*s);
        return;
    }
    bool v = false;
    try {
        // A variant that cannot become a boolean is reported as an invalid value.
        v = core::VarToBool(value);
    } catch (const core::Exception&) {
        InvalidValueError();
    }
    SetAsBoolean(v);
}

// clang-format off
// clang-format off
DEFINE_CLASS(TBooleanField)
    .Property(u"DisplayValues", &TBooleanField::DisplayValues, &TBooleanField::SetDisplayValues)
        .Stored(&TBooleanField::HasDisplayValues)
END_CLASS
// clang-format on
// clang-format on

} // namespace data

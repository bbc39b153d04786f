/*
 * Implements TBCDField and TFMTBCDField, whose values travel as a 34-byte packed decimal record
 * through the dataset's shared IO buffer. Reads unpack the record to decimal text with
 * engine::BcdToText, then either show that text localised or parse it to a double. Writes turn
 * text, doubles or integers into decimal text, check the optional MinValue/MaxValue range, and
 * pack at the field's precision and scale before SetData. Precision is taken from the field
 * definition at Bind, and EffectivePrecision uses 32 until then.
 */
#include "data/field_bcd.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "data/dataset.h"
#include "data/db_error.h"
#include "data/field_defs.h"
#include "data/number_format.h"
#include "engine/bcd.h"

namespace data {

using components::TComponent;

namespace {

// Decimal text without trailing zeros after the point (and without a bare point).
std::string TrimDecimals(std::string s)
{
    // Text without a point is an integer, so trimming its zeros would change "100" into "1".
    if (s.find('.') == std::string::npos)
        return s;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    // "-0.000" trims to "-0", which is shown as plain "0".
    if (s == "-0")
        s = "0";
    return s;
}

std::u16string Localised(const std::string& s)
{
    std::u16string out;
    // Only the point is swapped for the locale's separator; every other character is an ASCII
    // digit or sign widened one to one.
    for (char c : s)
        out.push_back(c == '.' ? DecimalSeparator() : static_cast<char16_t>(c));
    return out;
}

} // namespace

// A plain BCD field starts with a scale of 4 decimals.
TBCDField::TBCDField(TComponent* owner) : TBCDField(owner, TFieldType::ftBCD, 4) {}

TBCDField::TBCDField(TComponent* owner, TFieldType type, int size) : TNumericField(owner)
{
    SetDataTypeInit(type);
    FSize = size;
    SetValidChars("+-0123456789.");
}

void TBCDField::SetPrecision(int value)
{
    if (FDataSet)
        FDataSet->CheckInactive();
    // The value is clamped to 0..64, and 0 means unset, so EffectivePrecision falls back to 32.
    if (value < 0)
        value = 0;
    if (value > 64)
        value = 64;
    FPrecision = value;
}

void TBCDField::SetCurrency(bool value)
{
    if (value == FCurrency)
        return;
    FCurrency = value;
    PropertyChanged(false);
}

void TBCDField::CheckTypeSize(int value)
{
    // Size is the scale, 0..63, and never more than a known precision: precision 10 allows a size
    // of at most 10.
    if (value < 0 || value > 63 || (FPrecision > 0 && value > FPrecision))
        DatabaseError(msg::InvalidFieldSize);
}

void TBCDField::Bind(bool binding)
{
    TNumericField::Bind(binding);
    // The digit count is the storage's: values are packed in exactly that many digits.
    if (binding && FDataSet && FFieldNo > 0) {
        const int index = FDataSet->FieldDefs().IndexOf(FullName());
        if (index >= 0 && FDataSet->FieldDefs().Items(index)->Precision() > 0)
            FPrecision = FDataSet->FieldDefs().Items(index)->Precision();
    }
}

bool TBCDField::GetDecimalText(std::string& text) const
{
    uint8_t* buf = IOBuffer(34);
    // Zeroing first leaves any record bytes that GetData does not fill defined.
    std::memset(buf, 0, 34);
    if (!GetData(buf))
        return false;
    text = engine::BcdToText(buf, 34);
    return true;
}

double TBCDField::GetAsFloat() const
{
    std::string text;
    if (!GetDecimalText(text))
        return 0;
    return std::strtod(text.c_str(), nullptr);
}

std::u16string TBCDField::GetAsString() const
{
    std::string text;
    if (!GetDecimalText(text))
        return {};
    return Localised(TrimDecimals(text));
}

core::Variant TBCDField::GetAsVariant() const
{
    std::string text;
    if (!GetDecimalText(text))
        return core::Null();
    return std::strtod(text.c_str(), nullptr);
}

void TBCDField::GetText(std::u16string& text, bool displayText) const
{
    std::string decimal;
    if (!GetDecimalText(decimal)) {
        text.clear();
        return;
    }
    const std::u16string& fmt = TextFormat(displayText);
    const double v = std::strtod(decimal.c_str(), nullptr);
    // An explicit format wins. A currency field then uses the currency display format, or "0.00"
    // for edit text, so 12.5 edits as "12.50". Otherwise the exact decimal text is shown.
    if (!fmt.empty())
        text = FormatFloat(fmt, v);
    else if (FCurrency)
        text = FormatFloat(displayText ? CurrencyDisplayFormat() : u"0.00", v);
    else
        text = Localised(TrimDecimals(decimal));
}

void TBCDField::SetDecimalText(const std::string& text, const std::u16string& shown)
{
    // Both bounds at zero means no range check; with 0..100, writing 150 raises the range error
    // with "0" and "100".
    if (FMinValue != 0 || FMaxValue != 0) {
        const double v = std::strtod(text.c_str(), nullptr);
        if (v < FMinValue || v > FMaxValue)
            RangeErrorText(shown, core::FromUtf8(fmt::format("{:.15g}", FMinValue)),
                           core::FromUtf8(fmt::format("{:.15g}", FMaxValue)));
    }
    uint8_t* buf = IOBuffer(34);
    PackDecimalText(text, shown, buf);
    SetData(buf);
}

void TBCDField::PackDecimalText(const std::string& text, const std::u16string& shown, uint8_t* buf) const
{
    const int precision = EffectivePrecision();
    const int scale = std::min(FSize, precision);
    const engine::EngineResult r = engine::BcdFromText(text, precision, scale, buf, 34);
    if (r == engine::DBERR_OUTOFRANGE) {
        // The bounds in the message are the largest packable value: precision 5 and scale 2 give
        // -999.99..999.99, and precision equal to scale gives 0.99.
        const std::string digits = std::string(static_cast<size_t>(precision - scale), '9');
        std::string max = digits.empty() ? "0" : digits;
        if (scale > 0) {
            max.push_back('.');
            max.append(static_cast<size_t>(scale), '9');
        }
        RangeErrorText(shown, core::FromUtf8("-" + max), core::FromUtf8(max));
    }
    if (r != engine::DBERR_NONE)
        FloatTextError(shown, DisplayName());
}

void TBCDField::SetAsString(const std::u16string& value)
{
    // Empty text makes the field null rather than zero.
    if (value.empty()) {
        Clear();
        return;
    }
    SetDecimalText(DecimalTextOf(value), value);
}

// The value as given, not yet rounded to the field's scale; digits beyond
// its precision raise the field's range error.
core::Variant TBCDField::TextValue(const std::u16string& text) const
{
    if (text.empty())
        return core::Null();
    const std::string decimal = DecimalTextOf(text);
    uint8_t buf[34];
    // Packs into a local buffer only so the range and number errors are raised; nothing is stored.
    PackDecimalText(decimal, text, buf);
    return core::FromUtf8(decimal);
}

std::string TBCDField::DecimalTextOf(const std::u16string& value) const
{
    // Plain decimal text goes in digit for digit; other number forms
    // (exponents) through a double.
    std::string text;
    size_t b = 0, e = value.size();
    // Spaces and tabs are trimmed. Digits, the locale separator and a leading sign keep the text
    // plain, while any other character, such as the "e" in "1e3", does not.
    while (b < e && (value[b] == u' ' || value[b] == u'\t'))
        ++b;
    while (e > b && (value[e - 1] == u' ' || value[e - 1] == u'\t'))
        --e;
    bool plain = b < e;
    for (size_t i = b; i < e && plain; ++i) {
        const char16_t c = value[i];
        if (c >= u'0' && c <= u'9')
            text.push_back(static_cast<char>(c));
        else if (c == DecimalSeparator())
            text.push_back('.');
        else if (i == b && (c == u'-' || c == u'+'))
            text.push_back(c == u'-' ? '-' : '+');
        else
            plain = false;
    }
    // A leading "+" is dropped for the packing.
    if (plain && !text.empty() && text[0] == '+')
        text.erase(0, 1);
    if (!plain) {
        double v = 0;
        if (!ParseFloat(value, v))
            FloatTextError(value, DisplayName());
        // With Size 4, "1e3" becomes "1000" followed by a point and 14 zeros.
        text = fmt::format("{:.{}f}", v, std::min(FSize, EffectivePrecision()) + 10);
    }
    return text;
}

void TBCDField::SetAsFloat(double value)
{
    // NaN and the infinities are refused before formatting. The shown text uses 15 significant
    // digits.
    if (!std::isfinite(value))
        InvalidValueError();
    // Ten digits more than kept: the packing rounds the double's own value.
    SetDecimalText(fmt::format("{:.{}f}", value, std::min(FSize, EffectivePrecision()) + 10), FormatGeneral(value, 15));
}

// Integers become exact decimal text, with no rounding through a double.
void TBCDField::SetAsLargeInt(int64_t value) { SetDecimalText(std::to_string(value), core::IntToStr(value)); }

void TBCDField::SetVarValue(const core::Variant& value)
{
    // Strings keep their exact digits by going through text parsing, and every other variant takes
    // the numeric path.
    if (const auto* s = std::get_if<std::u16string>(&value)) {
        SetAsString(*s);
        return;
    }
    SetNumberVariant(value);
}

// The FMTBcd form starts with a scale of 8 decimals.
TFMTBCDField::TFMTBCDField(TComponent* owner) : TBCDField(owner, TFieldType::ftFMTBcd, 8) {}

// clang-format off
// clang-format off
DEFINE_CLASS(TBCDField)
    .Property(u"Currency", &TBCDField::Currency, &TBCDField::SetCurrency).Default(0)
    .Property(u"MaxValue", &TBCDField::MaxValue, &TBCDField::SetMaxValue)
    .Property(u"MinValue", &TBCDField::MinValue, &TBCDField::SetMinValue)
    .Property(u"Precision", &TBCDField::Precision, &TBCDField::SetPrecision).Default(0)
    .Property(u"Size", &TBCDField::Size, &TBCDField::SetSize).Default(4)
END_CLASS
// clang-format on
DEFINE_CLASS(TFMTBCDField)
END_CLASS
// clang-format on

} // namespace data

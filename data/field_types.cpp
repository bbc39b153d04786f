/*
 * Gives the text, numeric, integer and float field families their shared behaviour, and the table
 * that picks a field class for each field type. Text fields convert to and from the other access
 * types by parsing or formatting their string. Numeric fields share the text errors, the rounding
 * and the variant dispatch. Integer fields read and range-check their value in the width of the
 * integer type they are stored as, which Bind may take from the dataset's field definition. Float
 * fields refuse non-finite values and check MinValue and MaxValue before WriteValue.
 */
#include "data/field_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/edit_mask.h"
#include "data/dataset.h"
#include "data/db_error.h"
#include "data/field_bcd.h"
#include "data/field_binary.h"
#include "data/field_blob.h"
#include "data/field_boolean.h"
#include "data/field_datetime.h"
#include "data/field_dataset.h"
#include "data/field_defs.h"
#include "data/field_interface.h"
#include "data/field_numbers.h"
#include "data/field_object.h"
#include "data/field_text.h"
#include "data/field_variant.h"
#include "data/number_format.h"
#include "engine/collation.h"
#include "platform/locale.h"

namespace data {

using components::TComponent;

// -------------------------------------------------------------- TTextFieldBase

bool TTextFieldBase::GetAsBoolean() const
{
    const std::u16string s = GetAsString();
    // Only the first character decides: "yes" and "True" are true, while "1" or anything else,
    // including empty text, is false.
    return !s.empty() && (s[0] == u'T' || s[0] == u't' || s[0] == u'Y' || s[0] == u'y');
}

int32_t TTextFieldBase::GetAsInteger() const
{
    const std::u16string s = GetAsString();
    int32_t v = 0;
    // Empty text reads as 0, not as an error; other text goes through TIntegerField::ParseInteger,
    // so text that is not an integer, such as "12a", raises the integer error.
    if (!s.empty() && !TIntegerField::ParseInteger(s, v))
        IntegerTextError(s, DisplayName());
    return v;
}

double TTextFieldBase::GetAsFloat() const
{
    const std::u16string s = GetAsString();
    double v = 0;
    // As with integers, empty text reads as 0.
    if (!s.empty() && !ParseFloat(s, v))
        FloatTextError(s, DisplayName());
    return v;
}

core::Variant TTextFieldBase::GetAsVariant() const
{
    if (IsNull())
        return core::Null();
    return GetAsString();
}

void TTextFieldBase::SetVarValue(const core::Variant& value)
{
    // Database errors pass through unchanged; any other core exception from converting or storing
    // becomes the invalid value error.
    try {
        SetAsString(core::VarToStr(value));
    } catch (const EDatabaseError&) {
        throw;
    } catch (const core::Exception&) {
        InvalidValueError();
    }
}

void TTextFieldBase::SetAsBoolean(bool value) { SetAsString(value ? u"True" : u"False"); }
// Fifteen significant digits are kept in the text.
void TTextFieldBase::SetAsFloat(double value) { SetAsString(FormatGeneral(value, 15)); }
void TTextFieldBase::SetAsInteger(int32_t value) { SetAsString(core::IntToStr(value)); }
void TTextFieldBase::SetAsLargeInt(int64_t value) { SetAsString(core::IntToStr(value)); }

// ---------------------------------------------------------------- TStringField

TStringField::TStringField(TComponent* owner) : TTextFieldBase(owner)
{
    SetDataTypeInit(TFieldType::ftString);
    // 20 is used only when the size is still zero.
    if (FSize == 0)
        FSize = 20;
}

// 8-bit text is in the code page the client dataset gives its tables (the
// engine's default). Characters that page shares with Latin-1 (all but
// 0x80 .. 0x9F) convert directly; other text goes through the code page
// converter, so common text costs no converter.
std::string TStringField::ToStored(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        // True for 0x80 to 0x9F and above 0xFF, and then the whole text goes through the
        // converter, dropping the bytes built so far. Example: 'é' (0xE9) stays a direct byte,
        // while '€' (0x20AC) sends the text to the converter.
        if (c >= 0x80 && (c < 0xA0 || c > 0xFF))
            return platform::ToCodePage(text, engine::kDefaultCodePage);
        out.push_back(static_cast<char>(static_cast<unsigned char>(c)));
    }
    return out;
}

std::u16string TStringField::FromStored(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Any byte from 0x80 to 0x9F sends the whole text through the code page converter.
        if (b >= 0x80 && b < 0xA0)
            return platform::FromCodePage(bytes, engine::kDefaultCodePage);
        out.push_back(static_cast<char16_t>(b));
    }
    return out;
}

void TStringField::CheckTypeSize(int value)
{
    if (value < 0)
        DatabaseError(msg::InvalidFieldSize);
}

int TStringField::GetIOSize() const
{
    const int size = GetDataSize();
    // The I/O buffer is at least 8193 bytes; only a data size above 8192 uses that size itself.
    return size > 8192 ? size : 8193;
}

std::u16string TStringField::GetAsString() const
{
    const size_t ioSize = static_cast<size_t>(GetIOSize());
    auto* buf = reinterpret_cast<char*>(IOBuffer(ioSize));
    if (!GetData(buf))
        return {};
    // The stored text is at most Size bytes; never read past it even when the
    // terminating zero is missing.
    const size_t len = ::strnlen(buf, static_cast<size_t>(FSize));
    buf[len] = 0;
    // Converted in place, with false here and true in SetAsString.
    if (FTransliterate && len > 0 && FDataSet)
        FDataSet->Translate(buf, buf, false);
    // Measured again after Translate, never beyond len.
    return FromStored(std::string_view(buf, ::strnlen(buf, len)));
}

void TStringField::SetAsString(const std::u16string& value)
{
    const size_t ioSize = static_cast<size_t>(GetIOSize());
    auto* buf = reinterpret_cast<char*>(IOBuffer(ioSize));
    // Longer text is cut at Size bytes without error (and at a zero character).
    const size_t limit = static_cast<size_t>(FSize);
    size_t n = 0;
    // Whether some character is one the code page does not share with
    // Latin-1 (0x80 .. 0x9F, above 0xFF): one pass without branches.
    unsigned other = 0;
    // Without branches: for c of 0x80 or more, (c - 0xA0) as char16_t exceeds 0x5F when c is below
    // 0xA0 (it wraps) or above 0xFF. Example: 0x90 gives 0xFFF0 and is flagged, 0xE9 gives 0x49
    // and is not, 0x100 gives 0x60 and is flagged.
    for (char16_t c : value)
        other |= static_cast<unsigned>(c >= 0x80) & static_cast<unsigned>(static_cast<char16_t>(c - 0xA0) > 0x5F);
    if (!other) {
        // text the code page shares with Latin-1 goes straight in, as ToStored
        // does: every character becomes its own byte (a zero one ends it)
        const size_t max = std::min(value.size(), limit);
        const char16_t* src = value.data();
        for (size_t i = 0; i < max; ++i)
            buf[i] = static_cast<char>(static_cast<unsigned char>(src[i]));
        // A zero character ends the text: "ab", a zero, then "c" stores 2 bytes.
        n = ::strnlen(buf, max);
    } else {
        const std::string stored = ToStored(value);
        // Cut at Size bytes of converted text or at its first zero byte, whichever comes first.
        n = ::strnlen(stored.data(), std::min(stored.size(), limit));
        std::memcpy(buf, stored.data(), n);
    }
    buf[n] = 0;
    // Translate runs on the terminated text, just before it is stored.
    if (FTransliterate && FDataSet)
        FDataSet->Translate(buf, buf, true);
    SetData(buf);
}

void TStringField::GetText(std::u16string& text, bool displayText) const
{
    text = GetAsString();
    // The edit mask shapes display text only; edit text stays raw.
    if (displayText && !FEditMask.empty())
        text = core::FormatMaskText(FEditMask, text);
}

// --------------------------------------------------------------- TNumericField

void IntegerTextError(std::u16string_view text, const std::u16string& name)
{
    DatabaseErrorFmt(nullptr, "'{}' is not a valid integer value for field '{}'", core::ToUtf8(text),
                     core::ToUtf8(name));
}

void FloatTextError(std::u16string_view text, const std::u16string& name)
{
    DatabaseErrorFmt(nullptr, "'{}' is not a valid floating point value for field '{}'", core::ToUtf8(text),
                     core::ToUtf8(name));
}

TNumericField::TNumericField(TComponent* owner) : TField(owner) { FAlignment = TAlignment::taRightJustify; }

void TNumericField::SetDisplayFormat(const std::u16string& value)
{
    // An unchanged format triggers no PropertyChanged.
    if (value == FDisplayFormat)
        return;
    FDisplayFormat = value;
    PropertyChanged(false);
}

void TNumericField::SetEditFormat(const std::u16string& value)
{
    if (value == FEditFormat)
        return;
    FEditFormat = value;
    PropertyChanged(false);
}

void TNumericField::SetTextImpl(const std::u16string& value)
{
    std::u16string text = value;
    // Separators are removed only when a format is set and the text is not empty: with ',' as the
    // separator and a display format, "1,234" becomes "1234", while without a format it stays and
    // fails to parse.
    if ((!FEditFormat.empty() || !FDisplayFormat.empty()) && !text.empty())
        std::erase(text, ThousandSeparator());
    SetAsString(text);
}

// Empty text gives Null; other text must parse as a double or the float error is raised.
core::Variant TNumericField::TextValue(const std::u16string& text) const
{
    if (text.empty())
        return core::Null();
    double v = 0;
    if (!ParseFloat(text, v))
        FloatTextError(text, DisplayName());
    return v;
}

int32_t TNumericField::RoundToInteger(double value) const
{
    // nearbyint uses the current rounding mode, which by default rounds halves to even (2.5 gives
    // 2). NaN fails the comparison and raises the range error.
    const double v = std::nearbyint(value);
    if (!(v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()))
        RangeErrorFmt(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(v);
}

int64_t TNumericField::RoundToLargeInt(double value) const
{
    const double v = std::nearbyint(value);
    // The upper bound is exclusive because 2^63 is not an int64 while -2^63 is; NaN fails both
    // comparisons and is refused.
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0))
        InvalidValueError();
    return static_cast<int64_t>(v);
}

void TNumericField::SetNumberVariant(const core::Variant& value)
{
    // Only the double alternative goes through SetAsFloat; every other variant must convert to
    // int64, or it is an invalid value.
    if (const auto* d = std::get_if<double>(&value)) {
        SetAsFloat(*d);
        return;
    }
    int64_t v = 0;
    try {
        v = core::VarToInt64(value);
    } catch (const core::Exception&) {
        InvalidValueError();
    }
    SetAsLargeInt(v);
}

void TNumericField::RangeErrorText(std::u16string_view value, std::u16string_view min, std::u16string_view max) const
{
    DatabaseErrorFmt(nullptr, "{} is not a valid value for field '{}'. The allowed range is {} to {}",
                     core::ToUtf8(value), core::ToUtf8(DisplayName()), core::ToUtf8(min), core::ToUtf8(max));
}

// --------------------------------------------------------------- TIntegerField

bool ParseIntegerMagnitude(std::u16string_view text, bool& negative, uint64_t& magnitude)
{
    // Skips leading spaces and tabs, but trailing ones fail. Takes an optional sign, then a hex
    // prefix of 0x, $ or x in either case. Fails when no digit follows, on any non-digit, or
    // beyond 64 bits. Example: "-$1F" gives negative with magnitude 31.
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    unsigned base = 10;
    // Checked before the one-character prefixes, so "0x10" reads as hex 16.
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    } else if (i < text.size() && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    }
    if (i >= text.size())
        return false;
    uint64_t acc = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        unsigned digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        // This keeps acc * base + digit within uint64.
        if (acc > (std::numeric_limits<uint64_t>::max() - digit) / base)
            return false;
        acc = acc * base + digit;
    }
    magnitude = acc;
    return true;
}

namespace {

// The integer types a TIntegerField may be or be stored as: width and range.
struct IntegerStorage {
    TFieldType Type;
    // Bytes the value takes in the record buffer.
    int Size;
    bool Signed;
    // Inclusive bounds of the type.
    int64_t Min, Max;
};

// ftAutoInc shares ftInteger's width and range; types not listed here, such as ftLargeint, find no
// storage.
constexpr IntegerStorage kIntegerStorages[] = {
    {TFieldType::ftSmallint, 2, true, -32768, 32767},
    {TFieldType::ftWord, 2, false, 0, 65535},
    {TFieldType::ftShortint, 1, true, -128, 127},
    {TFieldType::ftByte, 1, false, 0, 255},
    {TFieldType::ftInteger, 4, true, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()},
    {TFieldType::ftAutoInc, 4, true, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()},
};

// The storage of `type`; nullptr for a type that is not a 32-bit integer type.
const IntegerStorage* FindIntegerStorage(TFieldType type)
{
    for (const IntegerStorage& s : kIntegerStorages)
        if (s.Type == type)
            return &s;
    return nullptr;
}

// The range of `type` (which is one of kIntegerStorages).
int64_t StorageMin(TFieldType type) { return FindIntegerStorage(type)->Min; }
int64_t StorageMax(TFieldType type) { return FindIntegerStorage(type)->Max; }

} // namespace

TIntegerField::TIntegerField(TComponent* owner) : TIntegerField(owner, TFieldType::ftInteger) {}

// StorageMin and StorageMax dereference the lookup, so type must be one listed in
// kIntegerStorages.
TIntegerField::TIntegerField(TComponent* owner, TFieldType type)
    : TIntegerFieldBase(owner, type, StorageMin(type), StorageMax(type)), FStorageType(type)
{}

bool TIntegerField::ParseInteger(std::u16string_view text, int32_t& value)
{
    int64_t v = 0;
    // On failure, value is left untouched.
    if (!ParseIntegerText<int32_t>(text, v))
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool TIntegerField::ReadValue(int32_t& value) const
{
    uint8_t* buf = IOBuffer(8);
    // The first 4 bytes are zeroed before GetData unless FValidating is set.
    if (!FValidating)
        std::memset(buf, 0, 4);
    if (!GetData(buf))
        return false;
    const IntegerStorage* storage = FindIntegerStorage(FStorageType);
    // A type not in the table is read as 4 bytes. Example: 2 bytes holding 0xFFFF read as -1 when
    // signed and 65535 when not.
    switch (storage ? storage->Size : 4) {
    // Size 1 or 2 only comes from a found storage, so storage is not null in these cases.
    case 1: value = storage->Signed ? static_cast<int8_t>(buf[0]) : buf[0]; break;
    case 2: {
        uint16_t v;
        std::memcpy(&v, buf, 2);
        value = storage->Signed ? static_cast<int16_t>(v) : v;
        break;
    }
    default: std::memcpy(&value, buf, 4); break;
    }
    return true;
}

int TIntegerField::GetDataSize() const
{
    const IntegerStorage* storage = FindIntegerStorage(FStorageType);
    return storage ? storage->Size : 4;
}

void TIntegerField::Bind(bool binding)
{
    // A field may be bound to a definition of another integer type (same
    // base type): values are then read and written in that type's width, and
    // its range applies too, so nothing wraps silently in a narrower slot.
    FStorageType = FDataType;
    if (binding && FDataSet && FFieldKind == TFieldKind::fkData) {
        const int index = FDataSet->FieldDefs().IndexOf(FullName());
        if (index >= 0 && FindIntegerStorage(FDataSet->FieldDefs().Items(index)->DataType()))
            FStorageType = FDataSet->FieldDefs().Items(index)->DataType();
    }
    TNumericField::Bind(binding);
}

std::pair<int64_t, int64_t> TIntegerField::ValueRange() const
{
    auto [min, max] = TIntegerFieldBase::ValueRange();
    const IntegerStorage* storage = FindIntegerStorage(FStorageType);
    // Takes the intersection with the storage range: a base range of -100 to 100000 stored as
    // ftSmallint becomes -100 to 32767.
    if (FStorageType != FDataType && storage) {
        min = std::max(min, storage->Min);
        max = std::min(max, storage->Max);
    }
    return {min, max};
}

TSmallintField::TSmallintField(TComponent* owner) : TIntegerField(owner, TFieldType::ftSmallint) {}
TShortintField::TShortintField(TComponent* owner) : TIntegerField(owner, TFieldType::ftShortint) {}
TByteField::TByteField(TComponent* owner) : TIntegerField(owner, TFieldType::ftByte) {}
TWordField::TWordField(TComponent* owner) : TIntegerField(owner, TFieldType::ftWord) {}
TAutoIncField::TAutoIncField(TComponent* owner) : TIntegerField(owner, TFieldType::ftAutoInc) {}

// ----------------------------------------------------------------- TFloatField

TFloatField::TFloatField(TComponent* owner) : TFloatField(owner, TFieldType::ftFloat, 15) {}

TFloatField::TFloatField(TComponent* owner, TFieldType type, int precision) : TNumericField(owner)
{
    SetDataTypeInit(type);
    FPrecision = precision;
}

void TFloatField::SetPrecision(int value)
{
    // Clamped to 2 to 15: 20 becomes 15 and 0 becomes 2.
    if (value < 2)
        value = 2;
    if (value > 15)
        value = 15;
    if (value == FPrecision)
        return;
    FPrecision = value;
    PropertyChanged(false);
}

double TFloatField::GetAsFloat() const
{
    double v = 0;
    // A null value reads as 0.
    return GetValue(v) ? v : 0;
}

std::u16string TFloatField::GetAsString() const
{
    double v = 0;
    return GetValue(v) ? FormatGeneral(v, FPrecision) : std::u16string();
}

core::Variant TFloatField::GetAsVariant() const
{
    double v = 0;
    if (!GetValue(v))
        return core::Null();
    return v;
}

void TFloatField::GetText(std::u16string& text, bool displayText) const
{
    double v = 0;
    if (!GetValue(v)) {
        text.clear();
        return;
    }
    text = FormatValue(v, TextFormat(displayText), displayText);
}

std::u16string TFloatField::FormatValue(double value, const std::u16string& format, bool displayText) const
{
    // An explicit format wins; next comes currency, using CurrencyDisplayFormat for display text
    // and "0.00" for editing; otherwise the value is formatted general with FPrecision digits.
    if (!format.empty())
        return FormatFloat(format, value);
    if (FCurrency)
        return FormatFloat(displayText ? CurrencyDisplayFormat() : u"0.00", value);
    return FormatGeneral(value, FPrecision);
}

void TFloatField::SetCurrency(bool value)
{
    if (value == FCurrency)
        return;
    FCurrency = value;
    PropertyChanged(false);
}

void TFloatField::SetAsFloat(double value)
{
    // NaN and infinities are refused before any range check.
    if (!std::isfinite(value))
        InvalidValueError();
    // The range applies only when a bound is nonzero: 0 and 0 mean no limit, while 0 and 10 refuse
    // both -1 and 11.
    if ((FMinValue != 0 || FMaxValue != 0) && !(value >= FMinValue && value <= FMaxValue))
        RangeErrorFmt(value, FMinValue, FMaxValue);
    WriteValue(value);
}

void TFloatField::SetAsInteger(int32_t value) { SetAsFloat(value); }
// An int64 above 2^53 may lose its lowest digits on the way to double.
void TFloatField::SetAsLargeInt(int64_t value) { SetAsFloat(static_cast<double>(value)); }

void TFloatField::SetAsString(const std::u16string& value)
{
    if (value.empty()) {
        Clear();
        return;
    }
    // Empty text clears; other text goes through TextValue, which raises on bad text, so only a
    // parsed number reaches SetAsFloat.
    SetAsFloat(std::get<double>(TextValue(value)));
}

void TFloatField::SetVarValue(const core::Variant& value)
{
    double v = 0;
    try {
        // A variant that does not convert to a double is an invalid value; one that converts still
        // passes the finite and range checks.
        v = core::VarToDouble(value);
    } catch (const core::Exception&) {
        InvalidValueError();
    }
    SetAsFloat(v);
}

// -------------------------------------------------------------- class table

TFieldClass DefaultFieldClass(TFieldType type)
{
    using enum TFieldType;
    // Several types share a class, e.g. ftFixedChar and ftOraInterval use TStringField; a type not
    // listed gives nullptr.
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftOraInterval: return &TStringField::StaticClass();
    case ftSmallint: return &TSmallintField::StaticClass();
    case ftInteger: return &TIntegerField::StaticClass();
    case ftWord: return &TWordField::StaticClass();
    case ftBoolean: return &TBooleanField::StaticClass();
    case ftFloat: return &TFloatField::StaticClass();
    case ftCurrency: return &TCurrencyField::StaticClass();
    case ftBCD: return &TBCDField::StaticClass();
    case ftDate: return &TDateField::StaticClass();
    case ftTime: return &TTimeField::StaticClass();
    case ftDateTime: return &TDateTimeField::StaticClass();
    case ftBytes: return &TBytesField::StaticClass();
    case ftVarBytes: return &TVarBytesField::StaticClass();
    case ftAutoInc: return &TAutoIncField::StaticClass();
    case ftBlob:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob: return &TBlobField::StaticClass();
    case ftMemo:
    case ftOraClob: return &TMemoField::StaticClass();
    case ftGraphic: return &TGraphicField::StaticClass();
    case ftWideString:
    case ftFixedWideChar: return &TWideStringField::StaticClass();
    case ftLargeint: return &TLargeintField::StaticClass();
    case ftGuid: return &TGuidField::StaticClass();
    case ftTimeStamp:
    case ftOraTimeStamp: return &TSQLTimeStampField::StaticClass();
    case ftFMTBcd: return &TFMTBCDField::StaticClass();
    case ftWideMemo: return &TWideMemoField::StaticClass();
    case ftLongWord: return &TLongWordField::StaticClass();
    case ftShortint: return &TShortintField::StaticClass();
    case ftByte: return &TByteField::StaticClass();
    case ftExtended: return &TExtendedField::StaticClass();
    case ftTimeStampOffset: return &TSQLTimeStampOffsetField::StaticClass();
    case ftSingle: return &TSingleField::StaticClass();
    case ftADT: return &TADTField::StaticClass();
    case ftArray: return &TArrayField::StaticClass();
    case ftReference: return &TReferenceField::StaticClass();
    case ftDataSet: return &TDataSetField::StaticClass();
    case ftVariant: return &TVariantField::StaticClass();
    case ftInterface: return &TInterfaceField::StaticClass();
    case ftIDispatch: return &TIDispatchField::StaticClass();
    default: return nullptr;
    }
}

// clang-format off
// clang-format off
DEFINE_CLASS(TStringField)
    .Property(u"EditMask", &TStringField::EditMask, &TStringField::SetEditMask)
    .Property(u"FixedChar", &TStringField::FixedChar, &TStringField::SetFixedChar).Default(0)
    .Property(u"Size", &TStringField::Size, &TStringField::SetSize).Default(20)
    .Property(u"Transliterate", &TStringField::Transliterate, &TStringField::SetTransliterate).Default(1)
END_CLASS

DEFINE_CLASS(TNumericField)
    .Property(u"Alignment", &TNumericField::Alignment, &TNumericField::SetAlignment).Default(1)
    .Property(u"DisplayFormat", &TNumericField::DisplayFormat, &TNumericField::SetDisplayFormat)
    .Property(u"EditFormat", &TNumericField::EditFormat, &TNumericField::SetEditFormat)
END_CLASS

DEFINE_CLASS(TIntegerField)
    .Property(u"MaxValue", &TIntegerField::MaxValue, &TIntegerField::SetMaxValue).Default(0)
    .Property(u"MinValue", &TIntegerField::MinValue, &TIntegerField::SetMinValue).Default(0)
END_CLASS
// clang-format on

DEFINE_CLASS(TSmallintField)
END_CLASS
DEFINE_CLASS(TShortintField)
END_CLASS
DEFINE_CLASS(TByteField)
END_CLASS
DEFINE_CLASS(TWordField)
END_CLASS
DEFINE_CLASS(TAutoIncField)
END_CLASS

// clang-format off
DEFINE_CLASS(TFloatField)
    .Property(u"MaxValue", &TFloatField::MaxValue, &TFloatField::SetMaxValue)
    .Property(u"MinValue", &TFloatField::MinValue, &TFloatField::SetMinValue)
    .Property(u"Currency", &TFloatField::Currency, &TFloatField::SetCurrency).Default(0)
    .Property(u"Precision", &TFloatField::Precision, &TFloatField::SetPrecision).Default(15)
END_CLASS
// clang-format on
// clang-format on

} // namespace data

// TCustomClientDataSet: locating and looking up records by field values.
// Searching by key values of the current index is in client_dataset_keys.cpp.
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "core/datetime.h"
#include "core/ustring.h"
#include "data/client_dataset.h"
#include "data/db_error.h"
#include "data/field.h"
#include "data/field_numeric.h"
#include "data/fields.h"
#include "data/filter/filter_constants.h"
#include "data/filter/filter_locate.h"
#include "data/number_format.h"

namespace data {

namespace {

bool IsStringField(TFieldType t)
{
    using F = TFieldType;
    return t == F::ftString || t == F::ftFixedChar || t == F::ftWideString || t == F::ftGuid || t == F::ftFixedWideChar;
}

bool IsNumericField(TFieldType t)
{
    using F = TFieldType;
    return (t >= F::ftSmallint && t <= F::ftBCD) || t == F::ftAutoInc || t == F::ftLargeint || t == F::ftFMTBcd ||
           t == F::ftLongWord || t == F::ftShortint || t == F::ftByte || t == F::ftSingle;
}

bool IsTemporalField(TFieldType t)
{
    using F = TFieldType;
    return t == F::ftDate || t == F::ftTime || t == F::ftDateTime || t == F::ftTimeStamp || t == F::ftTimeStampOffset;
}

// A date or time key as the filter syntax reads it for the field's type:
// "yyyy-mm-dd" for a date, "hh:nn:ss.zzz" for a time, both for a date and
// time. Text is left as given (the filter reads the locale's format too).
std::u16string TemporalText(TFieldType type, const core::Variant& v)
{
    if (const auto* text = std::get_if<std::u16string>(&v))
        return *text;
    const core::TDateTime value = core::VarToDouble(v);
    core::DateParts d;
    core::TimeParts t;
    if (!core::TryDecodeDate(value, d) || !core::TryDecodeTime(value, t))
        return core::VarToStr(v);
    const std::string date = fmt::format("{:04}-{:02}-{:02}", d.Year, d.Month, d.Day);
    const std::string time = fmt::format("{:02}:{:02}:{:02}.{:03}", t.Hour, t.Min, t.Sec, t.MSec);
    if (type == TFieldType::ftDate)
        return core::FromUtf8(date);
    if (type == TFieldType::ftTime)
        return core::FromUtf8(time);
    return core::FromUtf8(date + " " + time);
}

// The range of values an integer field type holds.
std::pair<int64_t, int64_t> IntegerRange(TFieldType t)
{
    using F = TFieldType;
    switch (t) {
    case F::ftSmallint: return {-32768, 32767};
    case F::ftWord: return {0, 65535};
    case F::ftShortint: return {-128, 127};
    case F::ftByte: return {0, 255};
    case F::ftLongWord: return {0, 4294967295LL};
    case F::ftLargeint: return {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
    default: return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    }
}

bool IsIntegerField(TFieldType t)
{
    using F = TFieldType;
    return t == F::ftSmallint || t == F::ftInteger || t == F::ftWord || t == F::ftAutoInc || t == F::ftLargeint ||
           t == F::ftLongWord || t == F::ftShortint || t == F::ftByte;
}

bool IsDecimalField(TFieldType t) { return t == TFieldType::ftBCD || t == TFieldType::ftFMTBcd; }

// The key of a number field. Text is read as the field reads what is typed
// into it (empty text is null; text that is no number raises the field's own
// error). A number the field's type cannot hold exactly (10.5 for an
// integer, more decimals than a BCD field keeps, beyond the type's range)
// is compared as a double, so it matches no record instead of a rounded one.
TLocateKey NumberKey(TField* f, const core::Variant& v)
{
    const TFieldType type = f->DataType();
    TLocateKey key{f->FieldName(), v};
    if (const auto* text = std::get_if<std::u16string>(&v)) {
        if (const auto* number = dynamic_cast<const TNumericField*>(f)) {
            key.Value = number->TextValue(*text);
        } else {
            double d = 0;
            if (!ParseFloat(*text, d))
                FloatTextError(*text, f->DisplayName());
            key.Value = d;
        }
        if (core::VarIsNull(key.Value))
            return key;
    } else if (const auto* i32 = std::get_if<int32_t>(&v)) {
        key.Value = int64_t{*i32};
    } else if (const auto* date = std::get_if<core::VarDate>(&v)) {
        key.Value = date->Value;
    } else if (!std::holds_alternative<int64_t>(v) && !std::holds_alternative<double>(v)) {
        DatabaseErrorFmt(nullptr, "Invalid value for field '{}'", core::ToUtf8(f->DisplayName()));
    }
    if (const auto* d = std::get_if<double>(&key.Value); d && !std::isfinite(*d))
        DatabaseErrorFmt(nullptr, "Invalid value for field '{}'", core::ToUtf8(f->DisplayName()));
    if (IsIntegerField(type)) {
        const auto [low, high] = IntegerRange(type);
        if (const auto* d = std::get_if<double>(&key.Value)) {
            // An integral double inside the type's range is that integer.
            if (*d == std::trunc(*d) && *d >= static_cast<double>(low) && *d <= static_cast<double>(high) &&
                std::fabs(*d) < 9.2e18)
                key.Value = static_cast<int64_t>(*d);
            else
                key.ValueType = TFieldType::ftFloat;
        } else if (const auto* n = std::get_if<int64_t>(&key.Value); n && (*n < low || *n > high)) {
            key.Value = static_cast<double>(*n);
            key.ValueType = TFieldType::ftFloat;
        }
    } else if (IsDecimalField(type)) {
        // Decimal text (read from text) is packed as a decimal when it has no
        // more decimals than the field keeps; a number is compared as a double.
        if (const auto* text = std::get_if<std::u16string>(&key.Value)) {
            if (!FitsScale(*text, u'.', f->Size()))
                key.ValueType = TFieldType::ftFloat;
        } else {
            key.Value = core::VarToDouble(key.Value);
            key.ValueType = TFieldType::ftFloat;
        }
    } else if (const auto* n = std::get_if<int64_t>(&key.Value)) {
        key.Value = static_cast<double>(*n);
    }
    return key;
}

const core::Variant& ValueAt(const core::Variant& values, std::size_t i, std::size_t count)
{
    if (count == 1 && !core::VarIsArray(values))
        return values;
    const auto& arr = std::get<core::VariantArray>(values);
    if (i >= arr.size())
        DatabaseError(u"Not enough key values");
    return arr[i].Value;
}

} // namespace

// Builds "f1 = v1 and f2 = v2 ..." from the values, each a constant of its
// field's type, and lets the engine find the first record from the start
// that passes it.
bool TCustomClientDataSet::LocateRecord(const std::u16string& keyFields, const core::Variant& keyValues,
                                        TLocateOptions options)
{
    CheckBrowseMode();
    UpdateCursorPos();
    CursorPosChanged();
    const std::vector<TField*> fields = GetFieldList(keyFields);
    if (fields.empty())
        return false;
    if (core::VarIsArray(keyValues) && std::get<core::VariantArray>(keyValues).size() < fields.size())
        DatabaseError(u"Not enough key values", this);
    if (!core::VarIsArray(keyValues) && fields.size() > 1)
        DatabaseError(u"Not enough key values", this);
    std::vector<TLocateKey> keys;
    const bool partial = options.Contains(TLocateOption::loPartialKey);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        TField* f = fields[i];
        const core::Variant& v = ValueAt(keyValues, i, fields.size());
        const bool last = i + 1 == fields.size();
        const TFieldType type = f->DataType();
        if (core::VarIsClear(v)) {
            keys.push_back({f->FieldName(), core::Null()});
        } else if (IsStringField(type)) {
            // Under loPartialKey the last value is a prefix of the field's
            // value; every other value, a "*" at its end included, must match whole.
            std::u16string value = core::VarToStr(v);
            if (partial && last && value.empty())
                continue; // every value begins with the empty text
            keys.push_back({f->FieldName(), std::move(value), TFieldType::ftUnknown, partial && last});
        } else if (IsNumericField(type)) {
            keys.push_back(NumberKey(f, v));
        } else if (IsTemporalField(type)) {
            keys.push_back({f->FieldName(), TemporalText(type, v)});
        } else {
            DatabaseErrorFmt(this, "Field '{}' is of an unsupported type", core::ToUtf8(f->FieldName()));
        }
    }
    TFilterOptions filterOptions{TFilterOption::foNoPartialCompare};
    if (options.Contains(TLocateOption::loCaseInsensitive))
        filterOptions.Include(TFilterOption::foCaseInsensitive);
    Check(FDSCursor->MoveToBOF());
    engine::EngineResult r;
    if (keys.empty()) {
        // No condition left: the first record is the one.
        r = FDSCursor->MoveRelative(1);
        if (r == engine::DBERR_EOF)
            r = engine::DBERR_RECNOTFOUND;
    } else {
        const std::vector<uint8_t> blob = LocateFilter(keys, filterOptions);
        r = FDSCursor->LocateWithFilter(blob.data(), static_cast<std::uint32_t>(blob.size()));
    }
    if (r == engine::DBERR_NONE) {
        if (TRecordBuffer scratch = Buffers(BufferCount()))
            FDSCursor->GetCurrentRecord(scratch);
        return true;
    }
    if (r != engine::DBERR_RECNOTFOUND)
        Check(r);
    return false;
}

bool TCustomClientDataSet::Locate(const std::u16string& keyFields, const core::Variant& keyValues, int options)
{
    DoBeforeScroll();
    const bool found = LocateRecord(keyFields, keyValues, TLocateOptions::FromBits(static_cast<uint64_t>(options)));
    if (found) {
        Resync({TResyncModeItem::rmExact, TResyncModeItem::rmCenter});
        DoAfterScroll();
    }
    return found;
}

core::Variant TCustomClientDataSet::Lookup(const std::u16string& keyFields, const core::Variant& keyValues,
                                           const std::u16string& resultFields)
{
    if (!LocateRecord(keyFields, keyValues, {}))
        return core::VarNull{};
    // The window does not move: the found record is read into the scratch
    // buffer, its calculated and lookup fields are computed there, and the
    // fields read it as the buffer being calculated.
    const std::vector<TField*> fields = GetFieldList(resultFields);
    std::vector<uint8_t> own;
    TRecordBuffer scratch = Buffers(BufferCount());
    if (!scratch) {
        own.assign(static_cast<std::size_t>(FRecBufSize), 0);
        scratch = own.data();
    }
    Check(FDSCursor->GetCurrentRecord(scratch));
    TRecInfo& info = RecInfo(scratch);
    info.BookmarkFlag = static_cast<uint8_t>(TBookmarkFlag::bfCurrent);
    std::uint32_t seq = 0;
    info.RecordNumber = FDSCursor->GetSequenceNumber(&seq) == engine::DBERR_NONE ? static_cast<int32_t>(seq) : -1;
    uint8_t attr = 0;
    info.Attribute = FDSCursor->GetRecordAttribute(&attr) == engine::DBERR_NONE ? attr : 0;
    std::vector<core::Variant> values;
    const TDataSetState save = SetTempState(TDataSetState::dsCalcFields);
    try {
        CalculateFields(scratch);
        for (TField* f : fields)
            values.push_back(f->Value());
    } catch (...) {
        RestoreState(save);
        throw;
    }
    RestoreState(save);
    if (values.size() == 1)
        return values[0];
    core::VariantArray arr;
    for (auto& v : values)
        arr.push_back(core::VariantBox{std::move(v)});
    return arr;
}

} // namespace data

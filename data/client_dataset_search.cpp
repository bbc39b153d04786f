// TCustomClientDataSet: locating and looking up records by field values.
// Searching by key values of the current index is in client_dataset_keys.cpp.
#include <cstring>

#include "core/datetime.h"
#include "core/ustring.h"
#include "data/client_dataset.h"
#include "data/db_error.h"
#include "data/field.h"
#include "data/fields.h"
#include "data/filter/filter_parser.h"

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

// A string literal of the filter syntax: quotes inside are doubled, so a
// value such as O'Brien stays one literal instead of ending the text early.
std::u16string Quoted(const std::u16string& text)
{
    std::u16string out = u"'";
    for (char16_t c : text) {
        out += c;
        if (c == u'\'')
            out += c;
    }
    out += u'\'';
    return out;
}

// A bracketed field name with any closing bracket doubled.
std::u16string Bracketed(const std::u16string& name)
{
    std::u16string out = u"[";
    for (char16_t c : name) {
        out += c;
        if (c == u']')
            out += c;
    }
    out += u']';
    return out;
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

// Builds "[f1]=v1 and [f2]=v2 ..." from the values, parses it and lets the
// engine find the first record from the start that passes it.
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
    std::u16string text;
    const bool partial = options.Contains(TLocateOption::loPartialKey);
    // Under loPartialKey the last value is a prefix of the field's value;
    // every other value, a "*" at its end included, must match whole.
    bool prefix = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        TField* f = fields[i];
        const core::Variant& v = ValueAt(keyValues, i, fields.size());
        const bool last = i + 1 == fields.size();
        if (core::VarIsClear(v)) {
            if (!text.empty())
                text += u" and ";
            text += Bracketed(f->FieldName()) + u" IS NULL";
            continue;
        }
        const std::u16string value = core::VarToStr(v);
        if (IsStringField(f->DataType()) && partial && last && value.empty())
            continue; // every value begins with the empty text
        if (!text.empty())
            text += u" and ";
        text += Bracketed(f->FieldName()) + u"=";
        if (IsStringField(f->DataType())) {
            prefix = partial && last;
            text += Quoted(value);
        } else if (IsNumericField(f->DataType())) {
            text += value;
        } else if (IsTemporalField(f->DataType())) {
            text += Quoted(TemporalText(f->DataType(), v));
        } else {
            DatabaseErrorFmt(this, "Field '{}' is of an unsupported type", core::ToUtf8(f->FieldName()));
        }
    }
    TFilterOptions filterOptions{TFilterOption::foNoPartialCompare};
    if (options.Contains(TLocateOption::loCaseInsensitive))
        filterOptions.Include(TFilterOption::foCaseInsensitive);
    Check(FDSCursor->MoveToBOF());
    engine::EngineResult r;
    if (text.empty()) {
        // No condition left: the first record is the one.
        r = FDSCursor->MoveRelative(1);
        if (r == engine::DBERR_EOF)
            r = engine::DBERR_RECNOTFOUND;
    } else {
        const std::vector<uint8_t> blob = ParseFilterText(text, filterOptions, prefix);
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

// TDataSet::DataConvert: a field value between the form the storage keeps
// (what fields read and write with the native format) and the field's own
// form, for callers that ask for values with the native format off.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/datetime.h"
#include "data/dataset.h"
#include "data/db_error.h"
#include "data/field_bcd.h"
#include "data/field_datetime.h"
#include "engine/bcd.h"

namespace data {

namespace {

// A currency value: the amount times 10 000.
constexpr int CurrencyDecimals = 4;

[[noreturn]] void InvalidValue(const TField* field)
{
    DatabaseErrorFmt(nullptr, "Invalid value for field '{}'", core::ToUtf8(field->DisplayName()));
}

std::string CurrencyText(int64_t value)
{
    const bool negative = value < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    if (digits.size() <= CurrencyDecimals)
        digits.insert(0, CurrencyDecimals + 1 - digits.size(), '0');
    digits.insert(digits.size() - CurrencyDecimals, 1, '.');
    return negative ? "-" + digits : digits;
}

// Decimal text ("-", digits, optional "." and digits) as a currency value,
// rounded half away from zero at the fourth decimal; false when it does not fit.
bool TextToCurrency(const std::string& text, int64_t& out)
{
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++i;
    uint64_t value = 0;
    int decimals = -1;
    bool roundUp = false;
    constexpr uint64_t limit = static_cast<uint64_t>(INT64_MAX);
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            if (decimals >= 0)
                return false;
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        if (decimals >= CurrencyDecimals) {
            if (decimals == CurrencyDecimals)
                roundUp = c >= '5';
            ++decimals;
            continue;
        }
        if (value > (limit - static_cast<uint64_t>(c - '0')) / 10)
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (decimals >= 0)
            ++decimals;
    }
    for (int d = decimals < 0 ? 0 : std::min(decimals, CurrencyDecimals); d < CurrencyDecimals; ++d) {
        if (value > limit / 10)
            return false;
        value *= 10;
    }
    if (roundUp) {
        if (value == limit)
            return false;
        ++value;
    }
    out = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    return true;
}

TFieldType StoredType(const TField* field)
{
    if (const auto* dt = dynamic_cast<const TDateTimeField*>(field))
        return dt->StorageType();
    return field->DataType();
}

} // namespace

// Storage form -> field form (`toNative` false) and back:
//  strings: zero-terminated 8-bit text of at most Size characters either way;
//  wide strings: stored with a 2-byte length in bytes, in the field form
//    zero-terminated;
//  BCD: the packed decimal record, in the field form a currency value;
//  dates: a 32-bit day number (0001-01-01 is day 1), times: 32-bit
//    milliseconds of the day, date-times: a double of milliseconds (day
//    number x 86 400 000 + milliseconds of the day), each a TDateTime in the
//    field form;
//  var-bytes: a 2-byte length then the bytes; bytes and everything else as they are.
void TDataSet::DataConvert(TField* field, const void* source, void* dest, bool toNative)
{
    if (!source || !dest)
        return;
    const auto* src = static_cast<const uint8_t*>(source);
    auto* dst = static_cast<uint8_t*>(dest);
    const auto size = static_cast<std::size_t>(std::max(field->Size(), 0));
    switch (StoredType(field)) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftGuid: {
        std::size_t n = 0;
        while (n < size && src[n] != 0)
            ++n;
        std::memmove(dst, src, n);
        dst[n] = 0;
        break;
    }
    case TFieldType::ftWideString:
    case TFieldType::ftFixedWideChar:
        if (toNative) {
            std::size_t n = 0;
            while (n < size && (src[2 * n] != 0 || src[2 * n + 1] != 0))
                ++n;
            const auto bytes = static_cast<uint16_t>(n * 2);
            std::memmove(dst + 2, src, n * 2);
            std::memcpy(dst, &bytes, 2);
        } else {
            uint16_t bytes = 0;
            std::memcpy(&bytes, src, 2);
            const std::size_t n = std::min<std::size_t>(bytes / 2, size);
            std::memmove(dst, src + 2, n * 2);
            dst[2 * n] = 0;
            dst[2 * n + 1] = 0;
        }
        break;
    case TFieldType::ftBCD:
        if (toNative) {
            int64_t currency = 0;
            std::memcpy(&currency, src, 8);
            const auto* bcd = dynamic_cast<const TBCDField*>(field);
            const int precision = bcd && bcd->Precision() > 0 ? bcd->Precision() : 32;
            const int scale = std::min(static_cast<int>(size), precision);
            uint8_t packed[34] = {};
            if (engine::BcdFromText(CurrencyText(currency), precision, scale, packed, 34) != engine::DBERR_NONE)
                InvalidValue(field);
            std::memcpy(dst, packed, 34);
        } else {
            int64_t currency = 0;
            if (!TextToCurrency(engine::BcdToText(src, 34), currency))
                InvalidValue(field);
            std::memcpy(dst, &currency, 8);
        }
        break;
    case TFieldType::ftDate:
        if (toNative) {
            core::TDateTime value = 0;
            std::memcpy(&value, src, 8);
            const int32_t day = TDateTimeField::ToDayNumber(value);
            std::memcpy(dst, &day, 4);
        } else {
            int32_t day = 0;
            std::memcpy(&day, src, 4);
            const core::TDateTime value = static_cast<double>(day) - core::DateDelta;
            std::memcpy(dst, &value, 8);
        }
        break;
    case TFieldType::ftTime:
        if (toNative) {
            core::TDateTime value = 0;
            std::memcpy(&value, src, 8);
            const int32_t msecs = TDateTimeField::ToTimeMSecs(value);
            std::memcpy(dst, &msecs, 4);
        } else {
            int32_t msecs = 0;
            std::memcpy(&msecs, src, 4);
            const core::TDateTime value = static_cast<double>(msecs) / static_cast<double>(core::MSecsPerDay);
            std::memcpy(dst, &value, 8);
        }
        break;
    case TFieldType::ftDateTime: {
        double in = 0;
        std::memcpy(&in, src, 8);
        const double out = toNative ? TDateTimeField::ToTimeStampMSecs(in) : TDateTimeField::FromTimeStampMSecs(in);
        std::memcpy(dst, &out, 8);
        break;
    }
    case TFieldType::ftVarBytes: {
        uint16_t length = 0;
        std::memcpy(&length, src, 2);
        const std::size_t n = std::min<std::size_t>(length, size);
        const auto stored = static_cast<uint16_t>(n);
        std::memmove(dst + 2, src + 2, n);
        std::memcpy(dst, &stored, 2);
        break;
    }
    case TFieldType::ftBytes: std::memmove(dst, src, size); break;
    default: std::memmove(dst, src, static_cast<std::size_t>(field->DataSize())); break;
    }
}

// The largest value of a field in its own form (see DataConvert).
int TDataSet::FieldFormSize(TField* field)
{
    switch (StoredType(field)) {
    case TFieldType::ftBCD:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: return 8;
    default: return field->DataSize();
    }
}

} // namespace data

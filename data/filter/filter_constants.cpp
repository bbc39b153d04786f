/*
 * Turns a filter expression's constant node into the bytes the engine compares against a field of
 * the node's type, and reports the engine type of those bytes. EncodeConstant picks the encoding
 * by field type. Its helpers read the constant's variant as text and normalise it to ASCII with
 * '.' as the decimal point. Integers are parsed digit by digit for exact range checks, floats with
 * from_chars, and dates and times in ISO form or else the locale's form. A constant that does not
 * convert throws EDatabaseError with a filter message.
 */
#include "data/filter/filter_constants.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/datetime.h"
#include "data/db_error.h"
#include "data/field_date_text.h"
#include "data/filter/filter_messages.h"
#include "engine/dstypes.h"

namespace data {

namespace {

// Formats the message template with the arguments and throws; because it is [[noreturn]], callers
// such as BoolOf may end without a return.
template <class... Args>
[[noreturn]] void Error(const char* templ, Args&&... args)
{
    throw EDatabaseError(core::Format(fmt::runtime(templ), std::forward<Args>(args)...));
}

// Appends the raw bytes of v in host byte order, so each multi-byte value written below has the
// machine's endianness.
template <class T>
void Append(std::vector<std::uint8_t>& out, T v)
{
    const auto at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &v, sizeof(T));
}

// Maps sep to '.', any non-ASCII character to '?' (which none of the parsers here accepts), and
// trims spaces at both ends; e.g. " 1,5 " with sep ',' becomes "1.5".
std::string Ascii(std::u16string_view text, char16_t sep)
{
    std::string s;
    for (char16_t c : text) {
        if (c == sep)
            s.push_back('.');
        else if (c < 128)
            s.push_back(static_cast<char>(c));
        else
            s.push_back('?');
    }
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ')
        ++b;
    while (e > b && s[e - 1] == ' ')
        --e;
    return s.substr(b, e - b);
}

std::string Shown(const core::Variant& v) { return core::ToUtf8(core::VarToStr(v)); }

// Number text read digit by digit: sign, significant digits and the place
// of the decimal point among them, so that whole numbers of any size keep
// every digit (a double would round 9007199254740993.0).
struct Decimal {
    bool negative = false;
    std::string digits;     // without leading or trailing zeros; empty for zero
    std::int64_t point = 0; // digits before the decimal point (may be < 0 or > size)
};

// Accepts an optional sign, digits with at most one '.', and an optional exponent, with nothing
// after them. E.g. "0012.50e1" collects "001250" with 4 digits before the point; dropping two
// leading zeros leaves 2, the trailing zero goes, and the exponent makes point 3: "125", i.e. 125.
bool ParseDecimal(const std::string& s, Decimal& out)
{
    std::size_t at = 0;
    out = Decimal{};
    if (at < s.size() && (s[at] == '+' || s[at] == '-'))
        out.negative = s[at++] == '-';
    std::string all;
    std::int64_t before = 0;
    bool seen = false, dot = false;
    for (; at < s.size(); ++at) {
        const char c = s[at];
        if (c >= '0' && c <= '9') {
            all.push_back(c);
            before += dot ? 0 : 1;
            seen = true;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            break;
        }
    }
    if (!seen)
        return false;
    std::int64_t exponent = 0;
    if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
        ++at;
        bool negExp = false;
        if (at < s.size() && (s[at] == '+' || s[at] == '-'))
            negExp = s[at++] == '-';
        // An 'e' followed by nothing or only a sign fails here; "1ex" fails below because text
        // remains.
        if (at >= s.size())
            return false;
        for (; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at)
            exponent = std::min<std::int64_t>(exponent * 10 + (s[at] - '0'), 1'000'000'000); // far past any type
        if (negExp)
            exponent = -exponent;
    }
    if (at != s.size())
        return false;
    std::size_t lead = 0;
    while (lead < all.size() && all[lead] == '0')
        ++lead;
    all.erase(0, lead);
    before -= static_cast<std::int64_t>(lead);
    while (!all.empty() && all.back() == '0')
        all.pop_back();
    out.digits = all;
    out.point = all.empty() ? 0 : before + exponent;
    return true;
}

// Digits after the decimal point that are not zero.
std::int64_t FractionDigits(const Decimal& d)
{
    // E.g. digits "125" with point 1 (1.25) give 2; a point at or past the end, as for 1250, gives
    // 0.
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(d.digits.size()) - d.point);
}

// Integer value of a constant, or the range / conversion error.
std::int64_t IntegerOf(const TExprNode& n, char16_t sep, std::int64_t lo, std::int64_t hi)
{
    if (std::holds_alternative<bool>(n.FData))
        Error(filtermsg::TypeMismatch);
    const std::u16string text = core::VarToStr(n.FData);
    // "1E3" and "10.0" name integers too.
    Decimal d;
    // Only nonzero decimals disqualify a value, so "10.0" and "1E3" pass while "1.5" and "1E-1"
    // raise the not-integer error.
    if (!ParseDecimal(Ascii(text, sep), d) || FractionDigits(d) > 0)
        Error(filtermsg::NotInteger, core::ToUtf8(text));
    if (d.digits.empty())
        return 0;
    std::uint64_t magnitude = 0;
    // Without a fraction, point is at least the digit count. More than 20 integer digits cannot
    // fit 64 bits, so this check also keeps huge exponents from building enormous padding.
    if (d.point > 20)
        Error(filtermsg::ConstantRange);
    // Pads with zeros up to the point; e.g. "1E3" (digits "1", point 4) becomes "1000".
    const std::string whole = d.digits + std::string(static_cast<std::size_t>(d.point) - d.digits.size(), '0');
    const auto r = std::from_chars(whole.data(), whole.data() + whole.size(), magnitude);
    if (r.ec != std::errc() || r.ptr != whole.data() + whole.size())
        Error(filtermsg::ConstantRange);
    // Compared as magnitudes, so that no bound is converted through a double.
    if (d.negative) {
        // -(lo + 1) + 1 gives the magnitude of lo without negating lo itself, so the 64-bit
        // minimum does not overflow; e.g. lo -128 gives 128. A non-negative lo admits no negative
        // value.
        if (lo >= 0 || magnitude > static_cast<std::uint64_t>(-(lo + 1)) + 1)
            Error(filtermsg::ConstantRange);
        // Exactly |lo| returns lo itself, since negating that magnitude as a signed value would
        // overflow at the 64-bit minimum.
        return magnitude == static_cast<std::uint64_t>(-(lo + 1)) + 1 ? lo : -static_cast<std::int64_t>(magnitude);
    }
    if (hi < 0 || magnitude > static_cast<std::uint64_t>(hi))
        Error(filtermsg::ConstantRange);
    return static_cast<std::int64_t>(magnitude);
}

double FloatOf(const TExprNode& n, char16_t sep)
{
    if (std::holds_alternative<bool>(n.FData))
        Error(filtermsg::TypeMismatch);
    const std::u16string text = core::VarToStr(n.FData);
    double d = 0;
    if (!ParseNumber(text, sep, d))
        Error(filtermsg::NotFloat, core::ToUtf8(text));
    return d;
}

bool BoolOf(const TExprNode& n)
{
    // Words match without regard to case, in English or in the message words. Numbers count only
    // for a numeric literal node, read with '.' whatever the separator, and any nonzero value is
    // true.
    if (const bool* b = std::get_if<bool>(&n.FData))
        return *b;
    const std::u16string text = core::VarToStr(n.FData);
    if (core::SameText(text, u"TRUE") || core::SameText(text, filtermsg::WordTrue))
        return true;
    if (core::SameText(text, u"FALSE") || core::SameText(text, filtermsg::WordFalse))
        return false;
    double d = 0;
    if (n.FNumericLit && ParseNumber(text, u'.', d))
        return d != 0;
    Error(filtermsg::NotBool, core::ToUtf8(text));
}

// dayNo is the calendar day count plus core::DateDelta; hasDate and hasTime record which parts the
// text gave.
struct Stamp {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    std::int32_t dayNo = 0;
    bool hasDate = false, hasTime = false;
};

bool Digits(const std::string& s, std::size_t& at, std::size_t n, int& out)
{
    if (at + n > s.size())
        return false;
    out = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (s[at + k] < '0' || s[at + k] > '9')
            return false;
        out = out * 10 + (s[at + k] - '0');
    }
    at += n;
    return true;
}

bool TimeText(const std::string& s, std::size_t& at, Stamp& st)
{
    // Hours and minutes are required. Seconds are optional, and milliseconds (exactly three
    // digits) may follow only the seconds; ranges are checked after parsing.
    if (!Digits(s, at, 2, st.hour) || at >= s.size() || s[at++] != ':' || !Digits(s, at, 2, st.minute))
        return false;
    if (at < s.size() && s[at] == ':') {
        ++at;
        if (!Digits(s, at, 2, st.second))
            return false;
        if (at < s.size() && s[at] == '.') {
            ++at;
            if (!Digits(s, at, 3, st.msec))
                return false;
        }
    }
    st.hasTime = true;
    return st.hour < 24 && st.minute < 60 && st.second < 60;
}

// "yyyy-mm-dd", "yyyy-mm-dd hh:mm[:ss[.zzz]]" or "hh:mm[:ss[.zzz]]".
bool ParseStamp(const std::string& s, Stamp& st)
{
    std::size_t at = 0;
    // The date form is chosen by a dash at index 4 in text of at least ten characters, which also
    // keeps the separator reads at indices 4 and 7 inside the string.
    if (s.size() >= 10 && s[4] == '-') {
        if (!Digits(s, at, 4, st.year) || s[at++] != '-' || !Digits(s, at, 2, st.month) || s[at++] != '-' ||
            !Digits(s, at, 2, st.day))
            return false;
        core::TDateTime d = 0;
        if (!core::TryEncodeDate(st.year, st.month, st.day, d))
            return false;
        st.dayNo = static_cast<std::int32_t>(d) + core::DateDelta;
        st.hasDate = true;
        if (at == s.size())
            return true;
        // A date may be followed by a space or 'T' and then a time. Otherwise the whole text must
        // be a time, and nothing may remain after it.
        if (s[at] != ' ' && s[at] != 'T')
            return false;
        ++at;
    }
    return TimeText(s, at, st) && at == s.size();
}

// The text in the locale's date and time format, as the date-time fields
// read what is typed into them.
bool ParseLocaleStamp(std::u16string_view text, Stamp& st)
{
    core::TDateTime value = 0;
    // A date alone is tried before a time or a date-time, so text the locale reads as a plain date
    // sets only hasDate.
    if (TryStrToDate(text, value)) {
        st.hasDate = true;
    } else if (TryStrToTime(text, value)) {
        st.hasTime = true;
    } else if (TryStrToDateTime(text, value)) {
        st.hasDate = st.hasTime = true;
    } else {
        return false;
    }
    core::DateParts d;
    core::TimeParts t;
    if (!core::TryDecodeDate(value, d) || !core::TryDecodeTime(value, t))
        return false;
    if (st.hasDate) {
        st.year = d.Year;
        st.month = d.Month;
        st.day = d.Day;
        st.dayNo = static_cast<std::int32_t>(value) + core::DateDelta;
    }
    st.hour = t.Hour;
    st.minute = t.Min;
    st.second = t.Sec;
    st.msec = t.MSec;
    return true;
}

Stamp StampOf(const TExprNode& n, const char* message, bool needDate, bool needTime)
{
    const std::u16string text = core::VarToStr(n.FData);
    Stamp st;
    bool ok = !std::holds_alternative<bool>(n.FData);
    // The ISO form is tried first. On failure the stamp is reset, because a partial parse may have
    // filled fields, and the locale form is tried.
    if (ok && !ParseStamp(Ascii(text, u'\0'), st)) {
        st = Stamp{};
        ok = ParseLocaleStamp(text, st);
    }
    if (!ok || (needDate && !st.hasDate) || (needTime && !st.hasTime))
        Error(message, core::ToUtf8(text));
    return st;
}

// E.g. 01:02:03.004 gives ((1 * 60 + 2) * 60 + 3) * 1000 + 4 = 3723004; a full day stays below
// 86400000, within 32 bits.
std::int32_t MsOfDay(const Stamp& st) { return ((st.hour * 60 + st.minute) * 60 + st.second) * 1000 + st.msec; }

// 18-byte decimal image: precision 32, sign and scale, 16 bytes of digits.
std::vector<std::uint8_t> Bcd(const TExprNode& n, char16_t sep, int scale)
{
    const std::u16string text = core::VarToStr(n.FData);
    double check = 0;
    if (std::holds_alternative<bool>(n.FData) || !ParseNumber(text, sep, check))
        Error(filtermsg::NotFloat, core::ToUtf8(text));
    if (scale < 0 || scale > 32)
        scale = 0;
    // Exact digits from the shortest text of the value.
    char buf[400];
    // Fixed notation with exactly scale decimals rounds the value at the scale; the sign is kept
    // apart for the header.
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(check), std::chars_format::fixed, scale);
    if (r.ec != std::errc())
        Error(filtermsg::ConstantRange);
    std::string digits(buf, r.ptr);
    std::string intPart = digits.substr(0, digits.find('.'));
    std::string frac = digits.find('.') == std::string::npos ? std::string() : digits.substr(digits.find('.') + 1);
    while (intPart.size() > 1 && intPart[0] == '0')
        intPart.erase(0, 1);
    if (intPart == "0")
        intPart.clear();
    // The integer digits must fit in the 32 - scale places left of the point; a lone zero integer
    // part adds no digits.
    if (static_cast<int>(intPart.size()) > 32 - scale)
        Error(filtermsg::ConstantRange);
    // Left-pads to 32 - scale places and appends the scale decimals, making 32 digits. E.g. -12.5
    // at scale 2 gives 28 zeros, "12", "50"; the header is 32 and 0x82, and the last two digit
    // bytes are 0x12 and 0x50.
    std::string all = std::string(static_cast<std::size_t>(32 - scale) - intPart.size(), '0') + intPart + frac;
    all.resize(32, '0');
    // The braces build a two-byte header, not 32 copies of a byte; each following byte packs two
    // digits, high nibble first.
    std::vector<std::uint8_t> out{32, static_cast<std::uint8_t>((check < 0 ? 0x80 : 0) | scale)};
    for (std::size_t k = 0; k < 32; k += 2)
        out.push_back(static_cast<std::uint8_t>(((all[k] - '0') << 4) | (all[k + 1] - '0')));
    return out;
}

} // namespace

bool ParseNumber(std::u16string_view text, char16_t sep, double& out)
{
    const std::string s = Ascii(text, sep);
    const char* first = s.data();
    if (!s.empty() && s[0] == '+')
        ++first;
    auto r = std::from_chars(first, s.data() + s.size(), out);
    // The parse must consume the whole text, so a lone "+", trailing characters, infinities, NaN
    // and out-of-range values all fail.
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

bool FitsScale(std::u16string_view text, char16_t sep, int scale)
{
    const std::string s = Ascii(text, sep);
    Decimal d;
    // Counts only nonzero decimals, so "1.250" fits scale 2. Text that ParseDecimal rejects is
    // judged by what follows its '.', without trailing zeros, and text without a '.' always fits.
    if (ParseDecimal(s, d))
        return FractionDigits(d) <= scale;
    const auto dot = s.find('.');
    if (dot == std::string::npos)
        return true;
    std::string frac = s.substr(dot + 1);
    while (!frac.empty() && frac.back() == '0')
        frac.pop_back();
    return static_cast<int>(frac.size()) <= scale;
}

std::vector<std::uint8_t> EncodeConstant(const TExprNode& n, const IFilterFieldSource& source, TFieldMap fieldMap,
                                         char16_t sep, std::int32_t& engineType)
{
    using F = TFieldType;
    // The mapped engine type is the default; some cases below override it for the bytes they
    // write.
    engineType = fieldMap(n.FDataType);
    std::vector<std::uint8_t> out;
    if (core::VarIsNull(n.FData))
        return out; // null constant: no value bytes
    switch (n.FDataType) {
    case F::ftString:
    case F::ftFixedChar:
    case F::ftGuid: {
        if (std::holds_alternative<bool>(n.FData))
            Error(filtermsg::TypeMismatch);
        // 8-bit text, GUIDs included, is converted by the source to its stored form and ends with
        // a null byte.
        const std::string stored = source.TranslateToStored(core::VarToStr(n.FData));
        out.assign(stored.begin(), stored.end());
        out.push_back(0);
        return out;
    }
    case F::ftWideString:
    case F::ftFixedWideChar: {
        if (std::holds_alternative<bool>(n.FData))
            Error(filtermsg::TypeMismatch);
        const std::u16string text = core::VarToStr(n.FData);
        // The byte length must fit the 16-bit prefix written before the UTF-16 code units.
        if (text.size() * 2 > 0xFFFF)
            Error(filtermsg::TooLong);
        engineType = engine::fldUNICODE;
        Append(out, static_cast<std::uint16_t>(text.size() * 2));
        for (char16_t c : text)
            Append(out, static_cast<std::uint16_t>(c));
        return out;
    }
    // Each integer is range-checked for its own type; shortint and byte values still take two
    // bytes, signed and unsigned respectively.
    case F::ftSmallint: Append(out, static_cast<std::int16_t>(IntegerOf(n, sep, -32768, 32767))); return out;
    case F::ftWord: Append(out, static_cast<std::uint16_t>(IntegerOf(n, sep, 0, 65535))); return out;
    case F::ftShortint: Append(out, static_cast<std::int16_t>(IntegerOf(n, sep, -128, 127))); return out;
    case F::ftByte: Append(out, static_cast<std::uint16_t>(IntegerOf(n, sep, 0, 255))); return out;
    case F::ftInteger:
    case F::ftAutoInc:
        Append(out, static_cast<std::int32_t>(IntegerOf(n, sep, std::numeric_limits<std::int32_t>::min(),
                                                        std::numeric_limits<std::int32_t>::max())));
        return out;
    case F::ftLargeint:
        Append(out,
               IntegerOf(n, sep, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()));
        return out;
    case F::ftLongWord: Append(out, IntegerOf(n, sep, 0, 4294967295LL)); return out;
    case F::ftBoolean: Append(out, static_cast<std::uint16_t>(BoolOf(n) ? 1 : 0)); return out;
    case F::ftFloat:
    case F::ftCurrency:
    case F::ftExtended:
        // Each double-based type is sent as an engine float holding a double.
        engineType = engine::fldFLOAT;
        Append(out, FloatOf(n, sep));
        return out;
    case F::ftSingle: {
        const double d = FloatOf(n, sep);
        if (std::fabs(d) > std::numeric_limits<float>::max())
            Error(filtermsg::ConstantRange);
        Append(out, static_cast<float>(d));
        return out;
    }
    case F::ftBCD: return Bcd(n, sep, n.FDataSize);
    // The node's data size serves as the decimal scale, here and for ftBCD.
    case F::ftFMTBcd: engineType = engine::fldBCD; return Bcd(n, sep, n.FDataSize);
    case F::ftDate: Append(out, StampOf(n, filtermsg::NotDate, true, false).dayNo); return out;
    case F::ftTime: Append(out, MsOfDay(StampOf(n, filtermsg::NotTime, false, true))); return out;
    case F::ftDateTime: {
        const Stamp st = StampOf(n, filtermsg::NotDateTime, true, false);
        // Milliseconds since the day-number origin, as a double; the time part is optional and
        // counts as midnight when absent.
        Append(out, static_cast<double>(st.dayNo) * static_cast<double>(core::MSecsPerDay) + MsOfDay(st));
        return out;
    }
    case F::ftTimeStamp:
    case F::ftOraTimeStamp:
    case F::ftTimeStampOffset: {
        const Stamp st = StampOf(n, filtermsg::NotDateTime, true, false);
        // Same field order and sizes as TSQLTimeStamp (16 bytes); the offset type adds a zero zone
        // hour and minute to make TSQLTimeStampOffset's 20.
        Append(out, static_cast<std::int16_t>(st.year));
        for (int v : {st.month, st.day, st.hour, st.minute, st.second})
            Append(out, static_cast<std::uint16_t>(v));
        Append(out, static_cast<std::uint32_t>(st.msec));
        if (n.FDataType == F::ftTimeStampOffset) {
            Append(out, std::int16_t{0});
            Append(out, std::uint16_t{0});
        }
        return out;
    }
    default: Error(filtermsg::ConstantType, Shown(n.FData));
    }
}

} // namespace data

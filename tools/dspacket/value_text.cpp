/*
 * Converts packet encodings to text and back: dates as day counts, times in milliseconds, bytes as
 * hex, 8-bit code-page text through the engine's collation, and UTF-16LE through ICU. The file
 * also checks UTF-8, shows strings for messages, and parses the timestamp and time-of-day text
 * used on import. Every parser returns nullopt for text it rejects.
 */
#include "value_text.h"

#include <fmt/format.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cstdio>

#include "engine/collation.h"

namespace dspacket {

namespace {
// days since 0001-01-01 (day 1) <-> civil date, proleptic Gregorian
void CivilFromDay(std::int64_t day, std::int64_t& y, unsigned& m, unsigned& d)
{
    const std::int64_t z = day - 1 + 306; // 0001-01-01 is 306 days after 0000-03-01
    // Rounds the era toward minus infinity for negative z. Day 1 gives z 306, era 0, yoe 0, doy
    // 306 and mp 10, so d is 1, m is 1 and y steps up to 1: the date 0001-01-01.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
}

std::int64_t DayFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Shifts January and February into the previous year so each year counts from March. For
    // 0001-01-01, y becomes 0 and doy is 306, so the result is 306 - 306 + 1 = 1.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 306 + 1;
}
} // namespace

std::string DateText(std::int32_t days)
{
    // Day 0 stands for the zero date instead of the day before 0001-01-01.
    if (days == 0)
        return "0000-00-00";
    std::int64_t y;
    unsigned m, d;
    CivilFromDay(days, y, m, d);
    return fmt::format("{:04}-{:02}-{:02}", y, m, d);
}

std::optional<std::int32_t> DateFromText(const std::string& s)
{
    if (s == "0000-00-00")
        return 0;
    int y, m, d;
    char tail;
    // The extra %c makes trailing text give a count of 4, which is rejected.
    if (std::sscanf(s.c_str(), "%d-%d-%d%c", &y, &m, &d, &tail) != 3)
        return std::nullopt;
    if (m < 1 || m > 12 || d < 1 || d > 31)
        return std::nullopt;
    const std::int64_t v = DayFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
    if (v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

// A negative value is negated as -(ms + 1) + 1, which stays defined for the int64 minimum. Hours
// have no upper limit; 3723004 gives "01:02:03.004".
std::string TimeText(std::int64_t ms)
{
    const bool neg = ms < 0;
    std::uint64_t u = neg ? static_cast<std::uint64_t>(-(ms + 1)) + 1 : static_cast<std::uint64_t>(ms);
    return fmt::format("{}{:02}:{:02}:{:02}.{:03}", neg ? "-" : "", u / 3600000, u / 60000 % 60, u / 1000 % 60,
                       u % 1000);
}

std::optional<std::int64_t> TimeFromText(const std::string& s)
{
    long long h, mi, se, ms;
    char tail;
    if (std::sscanf(s.c_str(), "%lld:%lld:%lld.%lld%c", &h, &mi, &se, &ms, &tail) != 4)
        return std::nullopt;
    // The hour limit keeps the millisecond product within int64.
    if (h < 0 || mi < 0 || mi > 59 || se < 0 || se > 59 || ms < 0 || ms > 999 || h > 1000000000)
        return std::nullopt;
    return ((h * 60 + mi) * 60 + se) * 1000 + ms;
}

std::string Hex(const std::uint8_t* p, std::size_t n)
{
    static const char* d = "0123456789ABCDEF";
    std::string s;
    s.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        s.push_back(d[p[i] >> 4]);
        s.push_back(d[p[i] & 15]);
    }
    return s;
}

// Accepts either letter case and rejects odd lengths; "0aFF" gives the bytes 0x0A 0xFF.
std::optional<std::vector<std::uint8_t>> FromHex(const std::string& s)
{
    if (s.size() % 2)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    auto v = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < s.size(); i += 2) {
        const int a = v(s[i]), b = v(s[i + 1]);
        if (a < 0 || b < 0)
            return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(a * 16 + b));
    }
    return out;
}

namespace {
// UTF-16 to UTF-8, unpaired surrogates as U+FFFD; false when there were any.
bool Utf16ToUtf8(const char16_t* w, std::size_t size, std::string& out)
{
    // Three bytes per UTF-16 unit covers every case, since a surrogate pair becomes four bytes
    // from two units. On failure, `out` is left empty.
    out.resize(size * 3 + 1);
    int32_t n = 0, subs = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &n, reinterpret_cast<const UChar*>(w),
                       static_cast<int32_t>(size), 0xFFFD, &subs, &err);
    out.resize(U_SUCCESS(err) ? static_cast<std::size_t>(n) : 0);
    return U_SUCCESS(err) && subs == 0;
}
} // namespace

namespace {
// Code page 1252 and UTF-8 agree on ASCII.
bool Ascii(const std::uint8_t* p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] >= 0x80)
            return false;
    return true;
}
} // namespace

// ASCII is copied as it is. Other text goes through the default code page's collation to UTF-16,
// then to UTF-8; the collation is looked up once and kept.
void LatinInto(const std::uint8_t* p, std::size_t n, std::string& out)
{
    if (Ascii(p, n)) {
        out.assign(reinterpret_cast<const char*>(p), n);
        return;
    }
    static const auto c = engine::Collation::Get(0, engine::kDefaultCodePage);
    const std::u16string w = c->ToUtf16(reinterpret_cast<const char*>(p), n);
    Utf16ToUtf8(w.data(), w.size(), out);
}

std::string Latin(const std::uint8_t* p, std::size_t n)
{
    std::string out;
    LatinInto(p, n, out);
    return out;
}

std::optional<std::string> ToLatin(const std::string& utf8)
{
    if (Ascii(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()))
        return utf8;
    // UTF-16 never needs more units than UTF-8 has bytes, so this buffer is large enough. Invalid
    // UTF-8 gives nullopt.
    std::u16string w(utf8.size() + 1, u'\0');
    int32_t n = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(w.data()), static_cast<int32_t>(w.size()), &n, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &err);
    if (U_FAILURE(err))
        return std::nullopt;
    w.resize(static_cast<std::size_t>(n));
    auto c = engine::Collation::Get(0, engine::kDefaultCodePage);
    return c->FromUtf16(w.data(), w.size());
}

bool Utf16LeInto(const std::uint8_t* p, std::size_t n, std::string& out)
{
    std::u16string w;
    w.reserve(n / 2);
    // Little-endian byte pairs; an odd last byte is dropped.
    for (std::size_t i = 0; i + 1 < n; i += 2)
        w.push_back(static_cast<char16_t>(p[i] | (p[i + 1] << 8)));
    return Utf16ToUtf8(w.data(), w.size(), out);
}

std::string Utf16Le(const std::uint8_t* p, std::size_t n)
{
    std::string out;
    Utf16LeInto(p, n, out);
    return out;
}

std::vector<std::uint8_t> ToUtf16Le(const std::string& utf8)
{
    // Invalid UTF-8 becomes U+FFFD. Each unit is written low byte first, and a failed conversion
    // gives an empty result.
    std::u16string w(utf8.size() + 1, u'\0');
    int32_t n = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(w.data()), static_cast<int32_t>(w.size()), &n, utf8.data(),
                         static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &err);
    std::vector<std::uint8_t> out;
    for (int32_t i = 0; i < n && U_SUCCESS(err); ++i) {
        out.push_back(static_cast<std::uint8_t>(w[static_cast<std::size_t>(i)]));
        out.push_back(static_cast<std::uint8_t>(w[static_cast<std::size_t>(i)] >> 8));
    }
    return out;
}

// Gives the offset of the first byte that starts an invalid sequence; "a\xC3(" gives 1.
std::optional<std::size_t> BadUtf8(std::string_view text)
{
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (c < 0)
            return static_cast<std::size_t>(start);
    }
    return std::nullopt;
}

// Quotes text for messages and stops with "..." after 57 input bytes. Control bytes show as \xNN,
// valid UTF-8 sequences are copied whole, and a byte that starts no valid sequence shows as \xNN.
std::string Shown(std::string_view text)
{
    std::string out = "\"";
    std::size_t i = 0;
    while (i < text.size()) {
        if (i >= 57) {
            out += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            out += fmt::format("\\x{:02X}", c);
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
        auto j = static_cast<std::int32_t>(i);
        UChar32 u = 0;
        U8_NEXT(s, j, static_cast<std::int32_t>(text.size()), u);
        if (u < 0) {
            out += fmt::format("\\x{:02X}", c);
            ++i;
        } else {
            out.append(text.substr(i, static_cast<std::size_t>(j) - i));
            i = static_cast<std::size_t>(j);
        }
    }
    return out + "\"";
}

namespace {

// Exactly `n` digits at text[at]; advances `at`.
bool Digits(std::string_view text, std::size_t& at, std::size_t n, int& value)
{
    if (text.size() < at + n)
        return false;
    value = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    at += n;
    return true;
}

bool Char(std::string_view text, std::size_t& at, char c)
{
    if (at >= text.size() || text[at] != c)
        return false;
    ++at;
    return true;
}

// HH:MM:SS[.f{1,3}] at text[at]; advances `at`.
bool DayTime(std::string_view text, std::size_t& at, int& h, int& mi, int& s, int& ms)
{
    if (!Digits(text, at, 2, h) || !Char(text, at, ':') || !Digits(text, at, 2, mi) || !Char(text, at, ':') ||
        !Digits(text, at, 2, s))
        return false;
    ms = 0;
    // One to three fraction digits are scaled to milliseconds: ".5" gives 500 and ".05" gives 50.
    // A fourth digit stays unread, and the callers' end-of-text check rejects it. The range test
    // runs after parsing, so 24:00:00 fails.
    if (Char(text, at, '.')) {
        int digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 3) {
            ms = ms * 10 + (text[at++] - '0');
            ++digits;
        }
        if (digits == 0)
            return false;
        for (; digits < 3; ++digits)
            ms *= 10;
    }
    return h < 24 && mi < 60 && s < 60;
}

// Gregorian leap years: divisible by 4, except centuries not divisible by 400.
bool ValidCivil(int y, int m, int d)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

} // namespace

// Accepts a date, then "T" or a space, then the time of day, then an offset when asked. The zero
// date 0000-00-00 is allowed. An offset from -00:59 to -00:01 is refused because the packet keeps
// the sign on the hours alone. `why` is set only for the two offset failures.
std::optional<Stamp> ParseStamp(std::string_view text, bool withOffset, std::string& why)
{
    Stamp s;
    std::size_t at = 0;
    if (!Digits(text, at, 4, s.year) || !Char(text, at, '-') || !Digits(text, at, 2, s.month) || !Char(text, at, '-') ||
        !Digits(text, at, 2, s.day) ||
        !(ValidCivil(s.year, s.month, s.day) || (s.year == 0 && s.month == 0 && s.day == 0)) || at >= text.size() ||
        (text[at] != 'T' && text[at] != ' '))
        return std::nullopt;
    ++at;
    if (!DayTime(text, at, s.hour, s.minute, s.second, s.ms))
        return std::nullopt;
    if (withOffset) {
        if (at >= text.size() || (text[at] != '+' && text[at] != '-'))
            return std::nullopt;
        const bool negative = text[at++] == '-';
        if (!Digits(text, at, 2, s.offsetHours) || !Char(text, at, ':') || !Digits(text, at, 2, s.offsetMinutes) ||
            s.offsetMinutes > 59)
            return std::nullopt;
        if (s.offsetHours > 14 || (s.offsetHours == 14 && s.offsetMinutes > 0)) {
            why = "an offset beyond 14:00";
            return std::nullopt;
        }
        if (negative && s.offsetHours == 0 && s.offsetMinutes > 0) {
            why = "an offset between -01:00 and 00:00, which a packet cannot hold";
            return std::nullopt;
        }
        if (negative)
            s.offsetHours = -s.offsetHours;
    }
    if (at != text.size())
        return std::nullopt;
    return s;
}

// The whole text must be the time; "01:02:03.5" gives 3723500.
std::optional<std::int64_t> ParseDayTime(std::string_view text)
{
    std::size_t at = 0;
    int h, mi, s, ms;
    if (!DayTime(text, at, h, mi, s, ms) || at != text.size())
        return std::nullopt;
    return ((std::int64_t{h} * 60 + mi) * 60 + s) * 1000 + ms;
}

} // namespace dspacket

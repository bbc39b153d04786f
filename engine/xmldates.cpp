// Date and time texts of the XML packet form: dates, times, SQL time stamps.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/xmlvalues.h"

namespace engine::xmlv {

// ---------------------------------------------------------------------------
// Dates and times

std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Days are counted in a year that starts in March, so January and February belong to the year
    // before and the leap day falls last. era is a floored division, so years below zero land in
    // the era before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Worked example: 0001-01-01 gives y 0, era 0, yoe 0 and doy (153·10+2)/5 = 306. Then doe is
    // 306, and 306 − 719468 + 719163 = 1.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468 + 719163; // 1 = 0001-01-01
}

void CivilFromDays(std::int64_t day, std::int64_t* y, unsigned* m, unsigned* d)
{
    // The inverse of DaysFromCivil. Day 1 gives z 306, era 0, doe 306, yoe 0, doy 306 and mp 10,
    // hence d 1, m 1 and y 0 + 1 = 1, because months 1 and 2 move into the following civil year.
    const std::int64_t z = day - 719163 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<std::int64_t>(yoe) + era * 400 + (*m <= 2);
}

namespace {

// Appends v in decimal, zero-filled to at least width digits. The sign goes before the zeros and
// does not count toward width, so −5 at width 4 gives "-0005".
void AppendPadded(std::string& out, std::int64_t v, int width)
{
    char b[24];
    auto r = std::to_chars(b, b + sizeof b, v < 0 ? -v : v);
    if (v < 0)
        out += '-';
    for (std::ptrdiff_t k = r.ptr - b; k < width; ++k)
        out += '0';
    out.append(b, r.ptr);
}

// Accepts only a non-empty run of ASCII digits. Stopping as soon as the value passes 1e9 keeps x
// far from overflow, so a longer number fails instead of wrapping.
bool Digits(std::string_view s, std::int64_t* v)
{
    if (s.empty())
        return false;
    std::int64_t x = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        x = x * 10 + (c - '0');
        if (x > 1'000'000'000)
            return false;
    }
    *v = x;
    return true;
}

// m must be 1 to 12, since it indexes kDays; ValidDate checks the month before calling. The
// Gregorian leap rule is applied to every year, zero and negative ones included.
unsigned DaysInMonth(std::int64_t y, unsigned m)
{
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

// YYYYMMDD parts (year may be longer or negative); false when malformed.
bool DateParts(std::string_view s, std::int64_t* y, unsigned* m, unsigned* d)
{
    bool neg = false;
    if (!s.empty() && s[0] == '-') {
        neg = true;
        s.remove_prefix(1);
    }
    // Month and day are always the last four digits, and the year is everything before them, at
    // least four digits: "123450607" is year 12345, month 6, day 7.
    if (s.size() < 8)
        return false;
    std::int64_t yy, mm, dd;
    if (!Digits(s.substr(0, s.size() - 4), &yy) || !Digits(s.substr(s.size() - 4, 2), &mm) ||
        !Digits(s.substr(s.size() - 2), &dd))
        return false;
    *y = neg ? -yy : yy;
    *m = static_cast<unsigned>(mm);
    *d = static_cast<unsigned>(dd);
    return true;
}

bool ValidDate(std::int64_t y, unsigned m, unsigned d) { return m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m); }

} // namespace

void AppendDate(std::string& out, std::int32_t day)
{
    // Day 0 is written as eight zeros rather than as its civil date (year 0, December 31), and
    // ParseDate reads that text back as 0.
    if (day == 0) {
        out += "00000000";
        return;
    }
    std::int64_t y;
    unsigned m, d;
    CivilFromDays(day, &y, &m, &d);
    AppendPadded(out, y, 4);
    AppendPadded(out, m, 2);
    AppendPadded(out, d, 2);
}

bool ParseDate(std::string_view s, std::int32_t* day)
{
    if (s == "00000000") {
        *day = 0;
        return true;
    }
    std::int64_t y;
    unsigned m, d;
    if (!DateParts(s, &y, &m, &d) || !ValidDate(y, m, d))
        return false;
    const std::int64_t v = DaysFromCivil(y, m, d);
    // A valid date whose day count does not fit 32 bits is rejected rather than truncated.
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    *day = static_cast<std::int32_t>(v);
    return true;
}

// A time is milliseconds since midnight. Binary packets may carry values
// outside one day (or below zero); those are written with as many hour
// digits as they need and a leading '-', so that they read back unchanged.
void AppendTime(std::string& out, std::int32_t ms)
{
    // The sign is written once, ahead of the hours, so AppendPadded below only sees magnitudes. v
    // is 64-bit, so negating INT32_MIN does not overflow.
    std::int64_t v = ms;
    if (v < 0) {
        out += '-';
        v = -v;
    }
    AppendPadded(out, v / 3600000, 2);
    out += ':';
    AppendPadded(out, v / 60000 % 60, 2);
    out += ':';
    // Seconds and milliseconds form one five-digit field: 3723004 ms gives 01:02:03004.
    AppendPadded(out, v % 60000, 5);
}

bool ParseTime(std::string_view s, std::int32_t* ms, bool withinDay)
{
    // Only times outside a day may carry a sign; with withinDay, a leading '-' makes the length or
    // digit checks fail.
    const bool negative = !withinDay && !s.empty() && s[0] == '-';
    if (negative)
        s.remove_prefix(1);
    // hh:mm:sssss, the hours two digits or more (no more than a 32-bit value holds)
    if (s.size() < 11 || s.size() > 12)
        return false;
    // Lengths 11 and 12 mean two or three hour digits, and hl is that count: "01:02:03004" has hl
    // 2 and its colons at 2 and 5.
    const std::size_t hl = s.size() - 9;
    if (s[hl] != ':' || s[hl + 3] != ':')
        return false;
    std::int64_t h, m, sec;
    if (!Digits(s.substr(0, hl), &h) || !Digits(s.substr(hl + 1, 2), &m) || !Digits(s.substr(hl + 4), &sec))
        return false;
    // Minutes stop at 59 and the five-digit seconds field at 59999. Hours above 23 are allowed
    // only without withinDay.
    if (m > 59 || sec > 59999 || (withinDay && h > 23))
        return false;
    std::int64_t v = h * 3600000 + m * 60000 + sec;
    if (negative)
        v = -v;
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    *ms = static_cast<std::int32_t>(v);
    return true;
}

namespace {

// Reads n bytes, at most 8, as a little-endian unsigned value.
std::uint64_t LoadLE(const std::uint8_t* p, std::uint32_t n)
{
    std::uint64_t v = 0;
    for (std::uint32_t k = 0; k < n; ++k)
        v |= static_cast<std::uint64_t>(p[k]) << (8 * k);
    return v;
}

// Appends the low n bytes of v, little-endian. A negative year cast to unsigned stores its
// two's-complement low bytes, which the int16 cast in AppendSqlStamp turns back into the sign.
void Store(std::vector<std::uint8_t>& out, std::uint64_t v, std::uint32_t n)
{
    const std::size_t at = out.size();
    out.resize(at + n);
    std::uint8_t* p = out.data() + at;
    for (std::uint32_t i = 0; i < n; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

// ---------------------------------------------------------------------------
// SQL time stamps (with and without a zone offset)

void AppendSqlStamp(std::string& out, const std::uint8_t* p, bool offset)
{
    // The stamp holds two-byte little-endian fields: a signed year, then month, day, hour, minute
    // and second at offsets 2 to 10, then a four-byte fraction at 12. With offset, a signed offset
    // hour at 16 and its minutes at 18 follow.
    const auto year = static_cast<std::int16_t>(LoadLE(p, 2));
    const auto f = [&](int i) { return static_cast<std::int64_t>(LoadLE(p + i, 2)); };
    // The second and the fraction are merged into the same five-digit field that ParseSqlStamp
    // splits again by 1000.
    const std::int64_t ms = f(10) * 1000 + static_cast<std::int64_t>(LoadLE(p + 12, 4));
    AppendPadded(out, year, 4);
    AppendPadded(out, f(2), 2);
    AppendPadded(out, f(4), 2);
    // A midnight stamp without a zone is written as the date alone. With a zone, the time is
    // always written, since the offset follows it.
    if (f(6) != 0 || f(8) != 0 || ms != 0 || offset) {
        out += 'T';
        AppendPadded(out, f(6), 2);
        out += ':';
        AppendPadded(out, f(8), 2);
        out += ':';
        AppendPadded(out, ms, 5);
    }
    if (offset) {
        const auto oh = static_cast<std::int16_t>(LoadLE(p + 16, 2));
        out += oh < 0 ? '-' : '+';
        AppendPadded(out, oh < 0 ? -oh : oh, 2);
        out += ':';
        AppendPadded(out, f(18), 2);
    }
}

bool ParseSqlStamp(std::string_view s, bool offset, std::vector<std::uint8_t>& out)
{
    // The zone, when asked for, is the last six characters, "+hh:mm" or "-hh:mm". It is cut off
    // before the date and time are parsed.
    std::int64_t oh = 0, om = 0;
    bool neg = false;
    if (offset) {
        if (s.size() < 6)
            return false;
        const std::string_view o = s.substr(s.size() - 6);
        if ((o[0] != '+' && o[0] != '-') || o[3] != ':' || !Digits(o.substr(1, 2), &oh) || !Digits(o.substr(4), &om))
            return false;
        if (oh > 23 || om > 59)
            return false;
        neg = o[0] == '-';
        s.remove_suffix(6);
    }
    // Without a 'T', t is npos and the whole rest is the date. The year must fit the signed 16-bit
    // field.
    const std::size_t t = s.find('T');
    std::int64_t y;
    unsigned m, d;
    if (!DateParts(s.substr(0, t), &y, &m, &d) || y < -32768 || y > 32767)
        return false;
    // The all-zero date is let through as a stamp with no date.
    if (!(y == 0 && m == 0 && d == 0) && !ValidDate(y, m, d))
        return false;
    std::int64_t h = 0, mi = 0, ms = 0;
    if (t != std::string_view::npos) {
        const std::string_view tm = s.substr(t + 1);
        // The time must be exactly hh:mm:sssss, as AppendSqlStamp writes it.
        if (tm.size() != 11 || tm[2] != ':' || tm[5] != ':' || !Digits(tm.substr(0, 2), &h) ||
            !Digits(tm.substr(3, 2), &mi) || !Digits(tm.substr(6), &ms))
            return false;
        if (h > 23 || mi > 59 || ms > 59999)
            return false;
    }
    // Appends 16 bytes, or 20 with the zone, in the layout AppendSqlStamp reads. out is not
    // cleared first.
    Store(out, static_cast<std::uint64_t>(y), 2);
    Store(out, m, 2);
    Store(out, d, 2);
    Store(out, static_cast<std::uint64_t>(h), 2);
    Store(out, static_cast<std::uint64_t>(mi), 2);
    Store(out, static_cast<std::uint64_t>(ms / 1000), 2);
    Store(out, static_cast<std::uint64_t>(ms % 1000), 4);
    if (offset) {
        // Only the offset hour carries the sign; the minutes are stored as written.
        Store(out, static_cast<std::uint64_t>(neg ? -oh : oh), 2);
        Store(out, static_cast<std::uint64_t>(om), 2);
    }
    return true;
}

} // namespace engine::xmlv

/*
 * Formats date-time values as text and parses text back into dates and times, driven by one shared
 * TDateFormatSettings. FormatDateTime splits the value into date, time and weekday parts.
 * Formatter then walks the format string, expanding letter runs such as dd, mmm, hh, nn and am/pm.
 * For c, ddddd, dddddd and t it recurses into the short and long formats from the settings. The
 * TryStrTo functions split text at the separators from the settings into numbers, then order day,
 * month and year as the short date format does. They encode the result and return false on bad
 * text.
 */
#include "data/field_date_text.h"

#include <cmath>
#include <ctime>
#include <vector>

#include "core/ustring.h"

namespace data {

namespace {

const char16_t* const ShortDayNames[] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
const char16_t* const LongDayNames[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                        u"Thursday", u"Friday", u"Saturday"};
const char16_t* const ShortMonthNames[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                           u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
const char16_t* const LongMonthNames[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                          u"July",    u"August",   u"September", u"October", u"November", u"December"};

// Only ASCII letters are folded, so format letters and markers match case-insensitively.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool StartsWithNoCase(std::u16string_view s, size_t pos, std::u16string_view prefix)
{
    // Callers keep pos at most s.size(), so the subtraction does not wrap.
    if (s.size() - pos < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Lower(s[pos + i]) != Lower(prefix[i]))
            return false;
    return true;
}

std::u16string Pad(int value, int width)
{
    std::u16string s = core::IntToStr(value);
    // Pads with leading zeros and never truncates: Pad(7, 2) gives "07" and Pad(123, 2) gives
    // "123".
    while (static_cast<int>(s.size()) < width)
        s.insert(s.begin(), u'0');
    return s;
}

struct Parts {
    core::DateParts Date;
    core::TimeParts Time;
    // Runs 1 to 7 with Sunday first, and indexes the day-name tables after subtracting one.
    int WeekDay = 1; // 1 = Sunday
};

class Formatter {
public:
    explicit Formatter(const Parts& parts) : P(parts) {}

    // depth counts nested expansions of the formats from the settings. An expansion is made only
    // below depth 2, so a format from the settings that names itself cannot recurse forever.
    void Run(std::u16string_view f, int depth)
    {
        const TDateFormatSettings& fs = DateFormatSettings();
        size_t i = 0;
        while (i < f.size()) {
            const char16_t c = f[i];
            const char16_t lc = Lower(c);
            size_t n = 1;
            // n is the length of the run of this letter, ignoring case: "dDd" counts 3.
            while (i + n < f.size() && Lower(f[i + n]) == lc)
                ++n;
            // Quoted text is copied without its quotes. An unclosed quote takes the rest of the
            // format.
            if (c == u'"' || c == u'\'') {
                const size_t close = f.find(c, i + 1);
                const size_t end = close == f.npos ? f.size() : close;
                Out.append(f.substr(i + 1, end - i - 1));
                i = end + 1;
                continue;
            }
            // The longer markers are tried first. "am/pm" and "a/p" print fixed lowercase text,
            // while "ampm" prints the AM and PM strings from the settings.
            if (lc == u'a') {
                if (StartsWithNoCase(f, i, u"am/pm")) {
                    Out += P.Time.Hour < 12 ? u"am" : u"pm";
                    AfterHour = false;
                    i += 5;
                    continue;
                }
                if (StartsWithNoCase(f, i, u"a/p")) {
                    Out += P.Time.Hour < 12 ? u"a" : u"p";
                    i += 3;
                    continue;
                }
                if (StartsWithNoCase(f, i, u"ampm")) {
                    Out += P.Time.Hour < 12 ? fs.TimeAMString : fs.TimePMString;
                    i += 4;
                    continue;
                }
            }
            switch (lc) {
            case u'c':
                // "c" is the short date, followed by a space and the long time when the time of
                // day is not exactly midnight.
                if (depth < 2) {
                    Run(fs.ShortDateFormat, depth + 1);
                    if (P.Time.Hour || P.Time.Min || P.Time.Sec || P.Time.MSec) {
                        Out += u' ';
                        Run(fs.LongTimeFormat, depth + 1);
                    }
                }
                i += 1;
                continue;
            case u'd':
                // d runs: 1 or 2 give the day number, 3 the short day name, 4 the long day name, 5
                // the short date format and 6 or more the long date format.
                if (n >= 6 && depth < 2)
                    Run(fs.LongDateFormat, depth + 1);
                else if (n == 5 && depth < 2)
                    Run(fs.ShortDateFormat, depth + 1);
                else if (n == 4)
                    Out += LongDayNames[P.WeekDay - 1];
                else if (n == 3)
                    Out += ShortDayNames[P.WeekDay - 1];
                else
                    Out += Pad(P.Date.Day, static_cast<int>(n));
                // At most six letters are consumed. With eight d's, the last two start a new run
                // and print the day number.
                i += std::min<size_t>(n, 6);
                AfterHour = false;
                continue;
            case u'm':
                // m right after an h means minutes: in "hh:mm" it prints minutes, and in "mm/dd"
                // it prints the month. Separators and literals do not clear AfterHour.
                if (AfterHour && n <= 2) {
                    Out += Pad(P.Time.Min, static_cast<int>(n));
                } else if (n >= 4) {
                    // m runs: 4 or more give the long month name, 3 the short name, and 1 or 2 the
                    // number.
                    Out += LongMonthNames[P.Date.Month - 1];
                } else if (n == 3) {
                    Out += ShortMonthNames[P.Date.Month - 1];
                } else {
                    Out += Pad(P.Date.Month, static_cast<int>(n));
                }
                i += std::min<size_t>(n, 4);
                AfterHour = false;
                continue;
            case u'y':
                // One or two y's give the last two digits (2024 shows "24"). Three or more give at
                // least four digits. The whole run is consumed.
                Out += n <= 2 ? Pad(P.Date.Year % 100, 2) : Pad(P.Date.Year, 4);
                i += n;
                AfterHour = false;
                continue;
            case u'h':
                // h is padded to two digits only when doubled. The hour value depends on whether
                // the current format holds a 12-hour marker.
                Out += Pad(HourForDisplay(f), n >= 2 ? 2 : 1);
                i += std::min<size_t>(n, 2);
                AfterHour = true;
                continue;
            case u'n':
                Out += Pad(P.Time.Min, n >= 2 ? 2 : 1);
                i += std::min<size_t>(n, 2);
                AfterHour = false;
                continue;
            case u's':
                Out += Pad(P.Time.Sec, n >= 2 ? 2 : 1);
                i += std::min<size_t>(n, 2);
                AfterHour = false;
                continue;
            case u'z':
                // A single z prints unpadded milliseconds, and three or more pad to three digits.
                Out += Pad(P.Time.MSec, n >= 3 ? 3 : 1);
                i += std::min<size_t>(n, 3);
                continue;
            case u't':
                // t expands to the short time format and tt to the long one.
                if (depth < 2)
                    Run(n >= 2 ? fs.LongTimeFormat : fs.ShortTimeFormat, depth + 1);
                i += std::min<size_t>(n, 2);
                continue;
            case u'/':
                // '/' and ':' become the date and time separators from the settings, whatever
                // those are.
                Out += fs.DateSeparator;
                i += 1;
                continue;
            case u':':
                Out += fs.TimeSeparator;
                i += 1;
                continue;
            default:
                Out += c;
                i += 1;
                continue;
            }
        }
    }

    std::u16string Out;

private:
    // With a 12-hour marker anywhere in the format the hour is shown 1 .. 12.
    int HourForDisplay(std::u16string_view f) const
    {
        // Only the format string at the current depth is scanned, so a marker inside an expanded
        // format from the settings affects only that expansion.
        bool twelve = false;
        for (size_t k = 0; k < f.size(); ++k)
            if (StartsWithNoCase(f, k, u"am/pm") || StartsWithNoCase(f, k, u"a/p") || StartsWithNoCase(f, k, u"ampm"))
                twelve = true;
        if (!twelve)
            return P.Time.Hour;
        // On a 12-hour clock, 13 shows as 1 and 0 shows as 12.
        const int h = P.Time.Hour % 12;
        return h == 0 ? 12 : h;
    }

    const Parts& P;
    bool AfterHour = false;
};

int CurrentYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // The current year is taken in local time, from the POSIX localtime_r.
    localtime_r(&now, &tm);
    return tm.tm_year + 1900;
}

std::u16string_view TrimBlanks(std::u16string_view s)
{
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t'))
        s.remove_suffix(1);
    return s;
}

// Splits `s` at `sep` into unsigned decimal numbers (at most 9 digits each);
// false when a part is empty or not all digits. `digits` gets each part's length.
bool SplitNumbers(std::u16string_view s, char16_t sep, std::vector<int>& out, std::vector<int>& digits)
{
    out.clear();
    digits.clear();
    size_t start = 0;
    while (true) {
        // A missing separator gives npos, which is clamped so the last part runs to the end.
        const size_t end = std::min(s.find(sep, start), s.size());
        const std::u16string_view part = s.substr(start, end - start);
        // An empty part rejects text such as "1//2" or a trailing separator. The 9-digit limit
        // keeps v within int.
        if (part.empty() || part.size() > 9)
            return false;
        int v = 0;
        for (char16_t c : part) {
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c - u'0');
        }
        out.push_back(v);
        digits.push_back(static_cast<int>(part.size()));
        if (end == s.size())
            return true;
        start = end + 1;
    }
}

// The order of day, month and year in the short date format: a string of 'd', 'm', 'y'.
std::string DateOrder()
{
    std::string order;
    for (char16_t c : DateFormatSettings().ShortDateFormat) {
        const char16_t lc = Lower(c);
        // The first appearance of each letter counts: "yyyy-mm-dd" gives "ymd".
        if ((lc == u'd' || lc == u'm' || lc == u'y') && order.find(static_cast<char>(lc)) == std::string::npos)
            order.push_back(static_cast<char>(lc));
    }
    // Missing letters are appended in d, m, y order, so the result always holds all three letters.
    for (char c : std::string("dmy"))
        if (order.find(c) == std::string::npos)
            order.push_back(c);
    return order;
}

} // namespace

TDateFormatSettings& DateFormatSettings()
{
    // A single function-local instance, shared by every formatter and parser here, so changes to
    // it apply everywhere.
    static TDateFormatSettings settings;
    return settings;
}

std::u16string FormatDateTime(std::u16string_view format, core::TDateTime value)
{
    Parts p;
    p.Date = core::DecodeDate(value);
    p.Time = core::DecodeTime(value);
    p.WeekDay = core::DayOfWeek(value);
    Formatter f(p);
    // An empty format means "c".
    f.Run(format.empty() ? std::u16string_view(u"c") : format, 0);
    return f.Out;
}

bool TryStrToDate(std::u16string_view text, core::TDateTime& value)
{
    std::vector<int> n, digits;
    // A date needs two or three numbers; one number or more than three is rejected.
    if (!SplitNumbers(TrimBlanks(text), DateFormatSettings().DateSeparator, n, digits) || n.size() < 2 || n.size() > 3)
        return false;
    const std::string order = DateOrder();
    int day = 0, month = 0, year = 0;
    bool twoDigitYear = false;
    if (n.size() == 3) {
        for (size_t i = 0; i < 3; ++i) {
            // With order "dmy", "5/3/24" gives day 5, month 3 and a two-digit year of 24.
            switch (order[i]) {
            case 'd': day = n[i]; break;
            case 'm': month = n[i]; break;
            default:
                year = n[i];
                // The digit count decides this, not the value, so "0024" is the year 24 and is not
                // widened.
                twoDigitYear = digits[i] <= 2;
                break;
            }
        }
    } else {
        // Two parts: day and month in the format's order, this year.
        size_t k = 0;
        // With two numbers, the year is skipped in the order: under "ymd", "3/5" gives month 3 and
        // day 5.
        for (char c : order) {
            if (c == 'y')
                continue;
            (c == 'd' ? day : month) = n[k++];
        }
        year = CurrentYear();
    }
    if (twoDigitYear)
        year += year < DateFormatSettings().TwoDigitYearPivot ? 2000 : 1900;
    // Range checks on day, month and year are left to TryEncodeDate.
    return core::TryEncodeDate(year, month, day, value);
}

bool TryStrToTime(std::u16string_view text, core::TDateTime& value)
{
    std::u16string_view s = TrimBlanks(text);
    const TDateFormatSettings& fs = DateFormatSettings();
    int ampm = 0; // 1 AM, 2 PM
    // The AM marker is tried first, as a case-insensitive suffix, and is trimmed away with the
    // blanks before it.
    for (int k = 0; k < 2 && !ampm; ++k) {
        const std::u16string& marker = k == 0 ? fs.TimeAMString : fs.TimePMString;
        if (!marker.empty() && s.size() >= marker.size() && StartsWithNoCase(s, s.size() - marker.size(), marker)) {
            ampm = k + 1;
            s = TrimBlanks(s.substr(0, s.size() - marker.size()));
        }
    }
    int msec = 0;
    // The fraction is read as milliseconds, scaled to three digits: ".5" gives 500 and ".05" gives
    // 50. More than three digits is rejected.
    if (const size_t dot = s.find(u'.'); dot != s.npos) {
        const std::u16string_view ms = s.substr(dot + 1);
        if (ms.empty() || ms.size() > 3)
            return false;
        for (char16_t c : ms) {
            if (c < u'0' || c > u'9')
                return false;
            msec = msec * 10 + (c - u'0');
        }
        for (size_t k = ms.size(); k < 3; ++k)
            msec *= 10;
        s = s.substr(0, dot);
    }
    std::vector<int> n, digits;
    if (!SplitNumbers(s, fs.TimeSeparator, n, digits) || n.size() > 3)
        return false;
    // A bare number is an hour only with an AM/PM marker; otherwise it is no time.
    if (n.size() == 1 && !ampm)
        return false;
    int hour = n[0];
    const int min = n.size() > 1 ? n[1] : 0;
    const int sec = n.size() > 2 ? n[2] : 0;
    if (ampm) {
        if (hour < 1 || hour > 12)
            return false;
        // A 12-hour value is mapped: 12 AM gives 0, 12 PM gives 12 and 1 PM gives 13.
        hour = hour % 12 + (ampm == 2 ? 12 : 0);
    }
    // Range checks on minutes and seconds, and on hours without a marker, are left to
    // TryEncodeTime.
    return core::TryEncodeTime(hour, min, sec, msec, value);
}

bool TryStrToDateTime(std::u16string_view text, core::TDateTime& value)
{
    const std::u16string_view s = TrimBlanks(text);
    // The whole text is first tried as a date alone.
    if (TryStrToDate(s, value))
        return true;
    // Text with no date separator can only be a time.
    if (s.find(DateFormatSettings().DateSeparator) == s.npos)
        return TryStrToTime(s, value);
    // Otherwise the date and the time are split at the first blank or tab.
    const size_t blank = s.find_first_of(u" \t");
    if (blank == s.npos)
        return false;
    core::TDateTime date = 0, time = 0;
    if (!TryStrToDate(s.substr(0, blank), date) || !TryStrToTime(s.substr(blank + 1), time))
        return false;
    // For dates before zero the time is subtracted, moving the value further from zero.
    value = date >= 0 ? date + time : date - time;
    return true;
}

} // namespace data

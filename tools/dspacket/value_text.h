// Text forms of packet values shared by `show` and `make`: dates, times,
// hex, 8-bit and UTF-16 text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dspacket {

std::string DateText(std::int32_t days); // day 1 = 0001-01-01, 0 = 0000-00-00
std::optional<std::int32_t> DateFromText(const std::string& s);
std::string TimeText(std::int64_t ms); // HH:MM:SS.mmm
std::optional<std::int64_t> TimeFromText(const std::string& s);
std::string Hex(const std::uint8_t* p, std::size_t n);
std::optional<std::vector<std::uint8_t>> FromHex(const std::string& s);
std::string Latin(const std::uint8_t* p, std::size_t n); // code page 1252 to UTF-8
std::optional<std::string> ToLatin(const std::string& utf8);
std::string Utf16Le(const std::uint8_t* p, std::size_t n); // UTF-16LE to UTF-8
std::vector<std::uint8_t> ToUtf16Le(const std::string& utf8);

// The same conversions into a buffer the caller reuses. Utf16LeInto returns
// false when the text held an unpaired surrogate (written as U+FFFD).
void LatinInto(const std::uint8_t* p, std::size_t n, std::string& out);
bool Utf16LeInto(const std::uint8_t* p, std::size_t n, std::string& out);

// The offset of the first byte that is not part of well-formed UTF-8, or
// nullopt when the text is UTF-8.
std::optional<std::size_t> BadUtf8(std::string_view text);
// A value for a message: invalid UTF-8 bytes and control characters as
// \xHH, cut on a character boundary after about 60 bytes, in double quotes.
std::string Shown(std::string_view text);

// A timestamp as the packet tool reads it: YYYY-MM-DD, "T" or a space,
// HH:MM:SS, optionally "." and one to three digits of a second, and for a
// timestamp with offset +HH:MM or -HH:MM (at most 14:00). Fields out of
// range give nullopt (the date 0000-00-00 stands for day 0).
struct Stamp {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    int offsetHours = 0, offsetMinutes = 0; // the sign on the hours; -00:MM is refused
};
std::optional<Stamp> ParseStamp(std::string_view text, bool withOffset, std::string& why);
// HH:MM:SS with optional fraction, as milliseconds of the day.
std::optional<std::int64_t> ParseDayTime(std::string_view text);

} // namespace dspacket

// Number and Base64 texts of the XML packet form.
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/xmlvalues.h"

namespace engine::xmlv {

// ---------------------------------------------------------------------------
// Numbers

void AppendDouble(std::string& out, double v)
{
    // shortest text that reads back to the same value
    char b[40];
    // to_chars without a format gives the shortest text that reads back to the same value; 40
    // bytes hold any double.
    auto r = std::to_chars(b, b + sizeof b, v);
    out.append(b, r.ptr);
}

// Formatted as a float, so the text is the shortest one that reads back to the same float, not to
// the widened double.
void AppendSingle(std::string& out, float v)
{
    char b[40];
    auto r = std::to_chars(b, b + sizeof b, v);
    out.append(b, r.ptr);
}

bool ParseDouble(std::string_view s, double* v)
{
    // The whole text must be a number. A leading '+', any trailing character, or a value out of
    // range (errc::result_out_of_range) fails.
    if (s.empty() || s[0] == '+')
        return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseSingle(std::string_view s, float* v)
{
    if (s.empty() || s[0] == '+')
        return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Parses a value of size bytes, signed or not, and returns its two's-complement bits widened to
// 64.
bool ParseInt(std::string_view s, bool isSigned, std::uint32_t size, std::uint64_t* bits)
{
    if (s.empty() || s[0] == '+')
        return false;
    const char* end = s.data() + s.size();
    if (isSigned) {
        std::int64_t v;
        auto r = std::from_chars(s.data(), end, v);
        if (r.ec != std::errc() || r.ptr != end)
            return false;
        if (size < 8) {
            // For size 2, lim is 32768, so −32768 to 32767 pass.
            const std::int64_t lim = std::int64_t{1} << (8 * size - 1);
            if (v < -lim || v >= lim)
                return false;
        }
        *bits = static_cast<std::uint64_t>(v);
    } else {
        std::uint64_t v;
        auto r = std::from_chars(s.data(), end, v);
        if (r.ec != std::errc() || r.ptr != end)
            return false;
        // Any bit at or above 8·size rejects the value, so size 1 allows 0 to 255. from_chars
        // rejects a '-' for unsigned types.
        if (size < 8 && v >> (8 * size))
            return false;
        *bits = v;
    }
    return true;
}

bool ParseBool(std::string_view s, bool* v)
{
    // Matches true or false in any ASCII case. Or-ing 0x20 lowercases letters and turns no other
    // byte into a lowercase letter.
    auto is = [&](const char* w) {
        const std::size_t n = std::strlen(w);
        if (s.size() != n)
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if ((s[i] | 0x20) != w[i])
                return false;
        return true;
    };
    if (is("true"))
        *v = true;
    else if (is("false"))
        *v = false;
    else
        return false;
    return true;
}

// ---------------------------------------------------------------------------
// Base64

namespace {
const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

void AppendBase64(std::string& out, const std::uint8_t* p, std::size_t n)
{
    // Encoded whole: chunks of 510 bytes (a multiple of 3) give the same text.
    std::size_t i = 0;
    // Each group of three bytes becomes four characters of six bits each, top bits first. A
    // remainder of one or two bytes is padded with '=': the single byte 0x4D gives "TQ==".
    for (; i + 3 <= n; i += 3) {
        const std::uint32_t v = (std::uint32_t{p[i]} << 16) | (std::uint32_t{p[i + 1]} << 8) | p[i + 2];
        out += kB64[v >> 18];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += kB64[v & 63];
    }
    if (n - i == 1) {
        const std::uint32_t v = std::uint32_t{p[i]} << 16;
        out += kB64[v >> 18];
        out += kB64[(v >> 12) & 63];
        out += "==";
    } else if (n - i == 2) {
        const std::uint32_t v = (std::uint32_t{p[i]} << 16) | (std::uint32_t{p[i + 1]} << 8);
        out += kB64[v >> 18];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += '=';
    }
}

bool ParseBase64(std::string_view s, std::vector<std::uint8_t>& out)
{
    // out is replaced, not appended to.
    out.clear();
    out.reserve(s.size() / 4 * 3);
    std::uint32_t acc = 0;
    int have = 0, pad = 0;
    for (char c : s) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=') {
            // Padding is counted but never decoded; whitespace anywhere is skipped.
            ++pad;
            continue;
        } else if (c == ' ' || c == '\r' || c == '\n' || c == '\t') {
            continue;
        } else {
            return false;
        }
        if (pad)
            return false; // data after padding
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        if (++have == 4) {
            out.push_back(static_cast<std::uint8_t>(acc >> 16));
            out.push_back(static_cast<std::uint8_t>(acc >> 8));
            out.push_back(static_cast<std::uint8_t>(acc));
            acc = 0;
            have = 0;
        }
    }
    // Input must end either on a group boundary with no padding, or on a partial group padded out
    // to four characters. Unpadded tails are rejected.
    if (have == 0)
        return pad == 0;
    if (have == 1 || have + pad != 4)
        return false;
    // Two characters carry 12 bits: one byte plus 4 bits that must be zero. Three carry 18 bits:
    // two bytes plus 2 zero bits. So only the canonical encoding is accepted.
    if (have == 2) {
        if (acc & 0xF)
            return false;
        out.push_back(static_cast<std::uint8_t>(acc >> 4));
    } else {
        if (acc & 0x3)
            return false;
        out.push_back(static_cast<std::uint8_t>(acc >> 10));
        out.push_back(static_cast<std::uint8_t>(acc >> 2));
    }
    return true;
}

} // namespace engine::xmlv

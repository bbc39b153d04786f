/*
 * Quotes SQL names by doubling inner quotes, so a"b becomes "a""b". Case folding touches only
 * ASCII letters; UTF-8 bytes are left unchanged.
 */
#include "sql_names.h"

namespace dspacket {

std::string QuoteName(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + '"';
}

std::string AsciiUpper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string AsciiLower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace dspacket

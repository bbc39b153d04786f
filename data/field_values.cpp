/*
 * Converts the value records to and from text: a GUID to and from its braced 38-character
 * upper-case hexadecimal form, and a packed decimal to and from decimal text through the engine's
 * routines, after checking the record's header or the text's characters. The GUID and decimal
 * parsers build a local record and copy it out only after every step succeeds, so a failed call
 * leaves the caller's record unchanged.
 */
#include "data/field_values.h"

#include <cstring>

#include "engine/bcd.h"
#include "engine/dstypes.h"

namespace data {

namespace {

int HexDigit(char16_t ch)
{
    if (ch >= u'0' && ch <= u'9')
        return ch - u'0';
    if (ch >= u'a' && ch <= u'f')
        return ch - u'a' + 10;
    if (ch >= u'A' && ch <= u'F')
        return ch - u'A' + 10;
    return -1;
}

} // namespace

std::u16string GuidToString(const TGuid& guid)
{
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string text = u"{";
    // Writes the low `digits` hex digits of value, most significant first; D4's first two bytes
    // form the fourth group and its other six the fifth.
    auto put = [&](uint64_t value, int digits) {
        for (int i = digits - 1; i >= 0; --i)
            text.push_back(kHex[(value >> (4 * i)) & 0xF]);
    };
    put(guid.D1, 8);
    text.push_back(u'-');
    put(guid.D2, 4);
    text.push_back(u'-');
    put(guid.D3, 4);
    text.push_back(u'-');
    put(guid.D4[0], 2);
    put(guid.D4[1], 2);
    text.push_back(u'-');
    for (int i = 2; i < 8; ++i)
        put(guid.D4[i], 2);
    text.push_back(u'}');
    return text;
}

bool TryStringToGuid(std::u16string_view text, TGuid& guid)
{
    // Fixes the shape before any digit is read: braces at both ends and dashes at indices 9, 14,
    // 19 and 24, between groups of 8, 4, 4, 4 and 12 digits.
    if (text.size() != 38 || text[0] != u'{' || text[37] != u'}' || text[9] != u'-' || text[14] != u'-' ||
        text[19] != u'-' || text[24] != u'-')
        return false;
    size_t pos = 1;
    // Reads `digits` hex digits from pos and steps over a dash it lands on, so the group
    // boundaries need no separate handling; the 32 digits end at index 36, just before the closing
    // brace.
    auto take = [&](int digits, uint64_t& value) {
        value = 0;
        for (int i = 0; i < digits; ++i, ++pos) {
            if (text[pos] == u'-')
                ++pos;
            const int d = HexDigit(text[pos]);
            if (d < 0)
                return false;
            value = value * 16 + static_cast<uint64_t>(d);
        }
        return true;
    };
    TGuid result;
    uint64_t v = 0;
    if (!take(8, v))
        return false;
    result.D1 = static_cast<uint32_t>(v);
    if (!take(4, v))
        return false;
    result.D2 = static_cast<uint16_t>(v);
    if (!take(4, v))
        return false;
    result.D3 = static_cast<uint16_t>(v);
    for (uint8_t& b : result.D4) {
        if (!take(2, v))
            return false;
        b = static_cast<uint8_t>(v);
    }
    guid = result;
    return true;
}

bool TryBcdToText(const TBcd& bcd, std::string& text)
{
    // Rejects a header with more than 64 digits, or with a scale (the low six bits of the second
    // byte) above the precision, before the engine reads the record; an empty engine result also
    // counts as failure.
    if (bcd.Precision > 64 || (bcd.SignSpecialPlaces & 0x3F) > bcd.Precision)
        return false;
    text = engine::BcdToText(reinterpret_cast<const uint8_t*>(&bcd), sizeof(TBcd));
    return !text.empty();
}

bool TryTextToBcd(const std::string& text, TBcd& bcd)
{
    // Counts all digits and those after the point for the engine; e.g. "-12.345" gives 5 digits
    // and scale 3. A '-' is allowed only at the start and '.' only once.
    int digits = 0, scale = 0;
    bool point = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '-' && i == 0)
            continue;
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        ++digits;
        scale += point;
    }
    if (digits == 0 || digits > 64)
        return false;
    TBcd result;
    if (engine::BcdFromText(text, digits, scale, reinterpret_cast<uint8_t*>(&result), sizeof(TBcd)) != 0)
        return false;
    bcd = result;
    return true;
}

} // namespace data

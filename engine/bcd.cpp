// BCD conversions.
#include "engine/bcd.h"

#include <cstring>

namespace engine {

namespace {

// Holds a sign and the digit strings on either side of the decimal point. Decode, Encode and the
// text conversions all pass values in this form.
struct Digits {
    bool negative = false;
    std::string intPart, fracPart;
};

// Unpacks a BCD value. Byte 0 is the precision, and byte 1 holds the scale in its low six bits and
// the sign in its top bit. The digits follow, two per byte, high nibble first. A value shorter
// than two bytes decodes as positive with no digits.
Digits Decode(const std::uint8_t* p, std::int32_t size)
{
    Digits d;
    if (size < 2)
        return d;
    int precision = p[0];
    int scale = p[1] & 0x3F;
    d.negative = (p[1] & 0x80) != 0;
    // Precision is clamped to the digits the buffer holds, and scale to precision, so the loop
    // never reads past size. For example, size 4 holds at most 4 digits.
    const int maxDigits = (size - 2) * 2;
    if (precision > maxDigits)
        precision = maxDigits;
    if (scale > precision)
        scale = precision;
    std::string all;
    for (int i = 0; i < precision; ++i) {
        const std::uint8_t b = p[2 + i / 2];
        int v = (i % 2 == 0) ? (b >> 4) : (b & 0x0F);
        // A nibble above 9 is read as 9.
        if (v > 9)
            v = 9;
        all.push_back(static_cast<char>('0' + v));
    }
    // For example, precision 5, scale 2 and digits "01234" give intPart "012" and fracPart "34".
    d.intPart = all.substr(0, static_cast<std::size_t>(precision - scale));
    d.fracPart = all.substr(static_cast<std::size_t>(precision - scale));
    return d;
}

// Rounds or pads the fraction to scale, strips leading integer zeros, left-pads to precision and
// packs the digits. dst is zeroed first, so OR-ing each nibble into place is enough.
EngineResult Encode(Digits d, std::int32_t precision, std::int32_t scale, std::uint8_t* dst, std::int32_t dstSize)
{
    if (precision == 0)
        precision = 64;
    if (precision > 64 || scale < 0 || scale > precision || scale > 63)
        return DBERR_INVALIDPARAM;
    // Needs the two header bytes plus one byte per two digits, rounded up. Precision 5 needs 5
    // bytes.
    if (2 + (precision + 1) / 2 > dstSize)
        return DBERR_INVALIDPARAM;
    // round to the scale
    bool roundUp = false;
    if (static_cast<std::int32_t>(d.fracPart.size()) > scale) {
        // Rounds half away from zero by looking only at the first dropped digit. Fraction "456" at
        // scale 1 keeps "4", sets roundUp and ends as "5".
        roundUp = d.fracPart[static_cast<std::size_t>(scale)] >= '5';
        d.fracPart.resize(static_cast<std::size_t>(scale));
    }
    d.fracPart.resize(static_cast<std::size_t>(scale), '0');
    const auto nz = d.intPart.find_first_not_of('0');
    d.intPart = nz == std::string::npos ? "" : d.intPart.substr(nz);
    std::string all = d.intPart + d.fracPart;
    if (roundUp) {
        int i = static_cast<int>(all.size()) - 1;
        // The carry runs through trailing nines, so "999" rounds to "1000". That may exceed
        // precision, which the next check catches.
        while (i >= 0 && all[static_cast<std::size_t>(i)] == '9')
            all[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0)
            ++all[static_cast<std::size_t>(i)];
        else
            all.insert(all.begin(), '1');
    }
    if (static_cast<std::int32_t>(all.size()) > precision) {
        const std::size_t extra = all.size() - static_cast<std::size_t>(precision);
        // Only leading zeros may be dropped to fit precision. A significant digit in that range
        // makes the value out of range.
        if (all.find_first_not_of('0') < extra)
            return DBERR_OUTOFRANGE;
        all.erase(0, extra);
    }
    all.insert(0, static_cast<std::size_t>(precision) - all.size(), '0');
    const bool zero = all.find_first_not_of('0') == std::string::npos;
    std::memset(dst, 0, static_cast<std::size_t>(dstSize));
    dst[0] = static_cast<std::uint8_t>(precision);
    // A value whose digits are all zero is stored without the sign bit, so a negative zero is
    // never written.
    dst[1] = static_cast<std::uint8_t>(scale | ((d.negative && !zero) ? 0x80 : 0));
    for (int i = 0; i < precision; ++i) {
        const std::uint8_t v = static_cast<std::uint8_t>(all[static_cast<std::size_t>(i)] - '0');
        dst[2 + i / 2] |= static_cast<std::uint8_t>(i % 2 == 0 ? v << 4 : v);
    }
    return DBERR_NONE;
}

} // namespace

EngineResult NormalizeBcd(const std::uint8_t* src, std::int32_t srcSize, std::int32_t precision, std::int32_t scale,
                          std::uint8_t* dst, std::int32_t dstSize)
{
    return Encode(Decode(src, srcSize), precision, scale, dst, dstSize);
}

EngineResult BcdPacketImage(const std::uint8_t* value, std::int32_t storage, std::uint8_t* image)
{
    // The image is 2 + 32 / 2 = 18 bytes.
    constexpr std::int32_t kImage = 2 + kPacketBcdDigits / 2;
    // A value too short to have a header, or whose precision already fits a packet, is copied as
    // is, truncated or zero-padded to the image size. A larger precision is re-encoded at 32
    // digits and keeps its scale.
    if (storage < 2 || value[0] <= kPacketBcdDigits) {
        const std::int32_t n = storage < kImage ? storage : kImage;
        std::memcpy(image, value, static_cast<std::size_t>(n > 0 ? n : 0));
        std::memset(image + (n > 0 ? n : 0), 0, static_cast<std::size_t>(kImage - (n > 0 ? n : 0)));
        return DBERR_NONE;
    }
    return NormalizeBcd(value, storage, kPacketBcdDigits, value[1] & 0x3F, image, kImage);
}

std::string BcdToText(const std::uint8_t* p, std::int32_t size)
{
    Digits d = Decode(p, size);
    const auto nz = d.intPart.find_first_not_of('0');
    std::string ip = nz == std::string::npos ? "0" : d.intPart.substr(nz);
    // The value counts as zero only when neither side has a nonzero digit. Zero prints without
    // "-".
    const bool zero = (nz == std::string::npos) && d.fracPart.find_first_not_of('0') == std::string::npos;
    std::string s = (d.negative && !zero) ? "-" : "";
    s += ip;
    if (!d.fracPart.empty())
        s += "." + d.fracPart;
    return s;
}

EngineResult BcdFromText(const std::string& text, std::int32_t precision, std::int32_t scale, std::uint8_t* dst,
                         std::int32_t dstSize)
{
    Digits d;
    std::size_t i = 0;
    // Accepts only one leading minus sign: no plus sign, spaces or exponent.
    if (i < text.size() && text[i] == '-') {
        d.negative = true;
        ++i;
    }
    bool dot = false, any = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // A second '.' falls through to the digit check and is rejected.
        if (c == '.' && !dot) {
            dot = true;
            continue;
        }
        if (c < '0' || c > '9')
            return DBERR_INVALIDPARAM;
        any = true;
        (dot ? d.fracPart : d.intPart).push_back(c);
    }
    // Text without digits, such as "", "-" or ".", is rejected. "5." and ".5" are accepted.
    if (!any)
        return DBERR_INVALIDPARAM;
    return Encode(d, precision, scale, dst, dstSize);
}

} // namespace engine

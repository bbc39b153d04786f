// Value texts of the XML packet form by packet type, and XML names.
#include "engine/xmlvalues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/bcd.h"
#include "engine/packetformat.h"

namespace engine::xmlv {

// ---------------------------------------------------------------------------
// Type names and values

const char* XmlTypeName(std::uint32_t type)
{
    // The delta flag is cleared first so that a column or attribute marked for the delta gets the
    // same name as an unmarked one.
    type &= ~dsIncInDelta;
    const std::uint32_t base = BaseType(type), size = SizeBits(type);
    // Only fixed integer arrays have an XML form, so a varying array or an array of any other base
    // type gets nullptr.
    if (type & dsArrayFldType) {
        if (IsVarying(type))
            return nullptr;
        if (base == dsfldINT)
            return "IntArray";
        if (base == dsfldUINT)
            return "UIntArray";
        return nullptr;
    }
    // Each size the switch does not list gets nullptr. For example, an unsigned 8-byte integer has
    // no name, and a single-precision value exists only at 4 bytes.
    switch (base) {
    case dsfldINT: return size == 1 ? "i1" : size == 2 ? "i2" : size == 4 ? "i4" : size == 8 ? "i8" : nullptr;
    case dsfldUINT: return size == 1 ? "ui1" : size == 2 ? "ui2" : size == 4 ? "ui4" : nullptr;
    case dsfldBOOL: return "boolean";
    case dsfldFLOATIEEE: return size == 8 ? "r8" : size == 4 ? "r4" : nullptr;
    case dsfldSINGLE: return size == 4 ? "r4" : nullptr;
    case dsfldBCD: return "fixed";
    case dsfldFMTBCD: return "fixedFMT";
    case dsfldDATE: return "date";
    case dsfldTIME: return "time";
    case dsfldTIMESTAMP: return "dateTime";
    case dsfldDATETIME: return "SQLdateTime";
    case dsfldDATETIMEOFFSET: return "SQLdateTimeOffset";
    case dsfldZSTRING: return "string";
    case dsfldUNICODE: return "string.uni";
    case dsfldBYTES: return "bin.hex";
    case dsfldEMBEDDEDTBL: return (type & dsEmbeddedFldType) ? "nested" : nullptr;
    default: return nullptr;
    }
}

namespace {

// Reads n bytes as a little-endian unsigned number. For example, bytes 0x34 0x12 with n = 2 give
// 0x1234. The caller must make sure n bytes are readable and n is at most 8.
std::uint64_t LoadLE(const std::uint8_t* p, std::uint32_t n)
{
    std::uint64_t v = 0;
    for (std::uint32_t i = 0; i < n; ++i)
        v |= std::uint64_t{p[i]} << (8 * i);
    return v;
}

// Writes bits as decimal. For a signed value narrower than 8 bytes, the value's own top bit is
// spread into the upper bits first. For example, size 2 and bits 0xFFFE have bit 15 set, are
// widened to all ones above bit 15 and are written as -2. The 24-byte buffer holds the longest
// 64-bit decimal with its sign.
void AppendInt(std::string& out, std::uint64_t bits, bool isSigned, std::uint32_t size)
{
    char b[24];
    std::to_chars_result r;
    if (isSigned) {
        std::int64_t v = static_cast<std::int64_t>(bits);
        if (size < 8 && ((bits >> (8 * size - 1)) & 1))
            v = static_cast<std::int64_t>(bits | (~std::uint64_t{0} << (8 * size)));
        r = std::to_chars(b, b + sizeof b, v);
    } else {
        r = std::to_chars(b, b + sizeof b, bits);
    }
    out.append(b, r.ptr);
}

// Appends the low n bytes of v to out in little-endian order. Bytes of v above n are dropped
// without a check.
void Store(std::vector<std::uint8_t>& out, std::uint64_t v, std::uint32_t n)
{
    const std::size_t at = out.size();
    out.resize(at + n);
    std::uint8_t* p = out.data() + at;
    for (std::uint32_t i = 0; i < n; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// True when an attribute text decodes to its own bytes as 8-bit text: no
// references, and in a UTF-8 document nothing beyond ASCII (in a code-page
// document every other byte stands for itself).
bool PlainText8(std::string_view raw, bool utf8)
{
    for (const char ch : raw) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '&' || (utf8 && b >= 0x80))
            return false;
    }
    return true;
}

} // namespace

// Rejecting every type without an XML name here means the switch below only sees types that
// XmlTypeName accepts. As a result, floats are always 4 or 8 bytes and arrays are always INT or
// UINT.
EngineResult AppendValue(std::string& out, std::uint32_t type, const std::uint8_t* p, std::size_t len,
                         const TextCtx& ctx)
{
    type &= ~dsIncInDelta;
    const std::uint32_t base = BaseType(type), size = SizeBits(type);
    if (!XmlTypeName(type))
        return DBERR_FIELDTYPENOTSUPPORTEDXML;
    // An array value is a 4-byte little-endian count followed by that many elements of the type's
    // size. For example, count 3 with size 2 needs len of at least 10. The elements are written
    // separated by single spaces.
    if (type & dsArrayFldType) {
        if (len < 4)
            return DBERR_DATAPACKETMISMATCH;
        const std::uint64_t n = LoadLE(p, 4);
        if (size == 0 || 4 + n * size > len)
            return DBERR_DATAPACKETMISMATCH;
        for (std::uint64_t i = 0; i < n; ++i) {
            if (i)
                out += ' ';
            AppendInt(out, LoadLE(p + 4 + i * size, size), base == dsfldINT, size);
        }
        return DBERR_NONE;
    }
    // Fixed-size scalars must supply their full width, and BCD needs a whole packet BCD image.
    // Strings and bytes use len as given.
    const bool fixedNeed = !IsVarying(type) && base != dsfldZSTRING && base != dsfldUNICODE && base != dsfldBYTES;
    if (fixedNeed) {
        const std::size_t need = (base == dsfldBCD || base == dsfldFMTBCD) ? kPacketBcdSize : size;
        if (len < need)
            return DBERR_DATAPACKETMISMATCH;
    }
    switch (base) {
    case dsfldINT:
    case dsfldUINT: AppendInt(out, LoadLE(p, size), base == dsfldINT, size); break;
    // Any nonzero byte pattern of the field's width reads as TRUE.
    case dsfldBOOL: out += LoadLE(p, size) ? "TRUE" : "FALSE"; break;
    case dsfldFLOATIEEE:
    case dsfldSINGLE:
        if (size == 8) {
            double v;
            std::memcpy(&v, p, 8);
            AppendDouble(out, v);
        } else {
            float v;
            std::memcpy(&v, p, 4);
            AppendSingle(out, v);
        }
        break;
    case dsfldBCD:
    case dsfldFMTBCD: {
        std::string t = BcdToText(p, static_cast<std::int32_t>(kPacketBcdSize));
        // A text made only of zeros, dots and minus signs, such as "-0.00", is written as a plain
        // "0".
        if (t.find_first_not_of("0.-") == std::string::npos)
            t.assign(1, '0'); // (assigning a literal trips a false -Wrestrict in GCC 12 at -O3)
        out += t;
        break;
    }
    case dsfldDATE: AppendDate(out, static_cast<std::int32_t>(LoadLE(p, 4))); break;
    case dsfldTIME: AppendTime(out, static_cast<std::int32_t>(LoadLE(p, 4))); break;
    // A time stamp is a double of milliseconds. The day is taken by floor, so ms stays in the day
    // for negative values too. For example, v = 730120 × 86400000 + 3600000 gives day 730120 and
    // ms 3600000. A value that is not finite, or a day that does not fit in 32 bits, is refused
    // before the cast.
    case dsfldTIMESTAMP: {
        double v;
        std::memcpy(&v, p, 8);
        // any day number the reader takes (32 bits) is written
        const double day = std::floor(v / 86400000.0);
        if (!std::isfinite(v) || day < INT32_MIN || day > INT32_MAX)
            return DBERR_DATAPACKETMISMATCH;
        const auto ms = static_cast<std::int32_t>(std::llround(v - day * 86400000.0));
        AppendDate(out, static_cast<std::int32_t>(day));
        // Midnight is written as the date alone. ParseValue reads a date without "T" back as ms 0,
        // so the value round-trips.
        if (ms != 0) {
            out += 'T';
            AppendTime(out, ms);
        }
        break;
    }
    case dsfldDATETIME: AppendSqlStamp(out, p, false); break;
    case dsfldDATETIMEOFFSET: AppendSqlStamp(out, p, true); break;
    case dsfldZSTRING: {
        // An 8-bit string ends at its first NUL byte, or at len when it has none. memchr is
        // skipped when len is 0.
        const void* z = len ? std::memchr(p, 0, len) : nullptr;
        const std::size_t n = z ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(z) - p) : len;
        AppendText8(out, p, n, ctx);
        break;
    }
    case dsfldUNICODE: AppendText16(out, p, len, ctx); break;
    case dsfldBYTES: AppendBase64(out, p, len); break;
    default: return DBERR_FIELDTYPENOTSUPPORTEDXML;
    }
    return DBERR_NONE;
}

// Every encoding is appended to out. On a failed parse, any bytes this call has already appended
// (such as an array's count) stay in out.
EngineResult ParseValue(std::string_view raw, std::uint32_t type, std::int32_t width, std::int32_t scale,
                        const TextCtx& ctx, std::vector<std::uint8_t>& out)
{
    type &= ~dsIncInDelta;
    const std::uint32_t base = BaseType(type), size = SizeBits(type);
    constexpr EngineResult bad = DBERR_DATAPACKETMISMATCH;
    // The count is unknown until the text is parsed. A zero count is stored first and patched in
    // place after the loop.
    if (type & dsArrayFldType) {
        if ((base != dsfldINT && base != dsfldUINT) || size == 0 || size > 8)
            return DBERR_FIELDTYPENOTSUPPORTEDXML;
        const std::size_t countPos = out.size();
        Store(out, 0, 4);
        std::uint32_t n = 0;
        std::size_t i = 0;
        // Elements are separated by runs of spaces, and leading or trailing spaces are skipped, so
        // an empty or all-space text gives count 0. Only ' ' separates elements; any other
        // character is passed to ParseInt as part of the element.
        while (i < raw.size()) {
            while (i < raw.size() && raw[i] == ' ')
                ++i;
            if (i == raw.size())
                break;
            std::size_t j = raw.find(' ', i);
            if (j == std::string_view::npos)
                j = raw.size();
            std::uint64_t bits;
            if (!ParseInt(raw.substr(i, j - i), base == dsfldINT, size, &bits))
                return bad;
            Store(out, bits, size);
            ++n;
            i = j;
        }
        for (int k = 0; k < 4; ++k)
            out[countPos + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(n >> (8 * k));
        return DBERR_NONE;
    }
    switch (base) {
    case dsfldINT:
    case dsfldUINT: {
        std::uint64_t bits;
        if (!ParseInt(raw, base == dsfldINT, size, &bits))
            return bad;
        Store(out, bits, size);
        return DBERR_NONE;
    }
    case dsfldBOOL: {
        bool v;
        if (!ParseBool(raw, &v))
            return bad;
        // A boolean is stored as 1 or 0 widened to the field's full size.
        Store(out, v ? 1 : 0, size);
        return DBERR_NONE;
    }
    case dsfldFLOATIEEE:
    case dsfldSINGLE: {
        if (size == 8) {
            double v;
            if (!ParseDouble(raw, &v))
                return bad;
            std::uint64_t b;
            std::memcpy(&b, &v, 8);
            Store(out, b, 8);
        } else if (size == 4) {
            float v;
            if (!ParseSingle(raw, &v))
                return bad;
            std::uint32_t b;
            std::memcpy(&b, &v, 4);
            Store(out, b, 4);
        } else {
            return DBERR_FIELDTYPENOTSUPPORTEDXML;
        }
        return DBERR_NONE;
    }
    case dsfldBCD:
    // The precision is the width when it is positive, otherwise 32, and it is never more than 32.
    // For example, width 10 and scale 2 allow 10 digits with 2 after the point, while scale 11 is
    // refused. A nonzero return from BcdFromText counts as a failed parse.
    case dsfldFMTBCD: {
        // a packet's BCD image holds 32 digits at most
        const std::int32_t prec = std::min(width > 0 ? width : 32, 32);
        if (scale < 0 || scale > prec)
            return bad;
        std::uint8_t b[34];
        if (BcdFromText(std::string(raw), prec, scale, b, 34))
            return bad;
        out.insert(out.end(), b, b + kPacketBcdSize);
        return DBERR_NONE;
    }
    case dsfldDATE: {
        std::int32_t d;
        if (!ParseDate(raw, &d))
            return bad;
        Store(out, static_cast<std::uint32_t>(d), 4);
        return DBERR_NONE;
    }
    case dsfldTIME: {
        std::int32_t t;
        if (!ParseTime(raw, &t, false))
            return bad;
        Store(out, static_cast<std::uint32_t>(t), 4);
        return DBERR_NONE;
    }
    // The date is the text before the first "T". The optional rest must be a time within one day,
    // and the two are combined into the same millisecond double that AppendValue splits apart.
    case dsfldTIMESTAMP: {
        const std::size_t t = raw.find('T');
        std::int32_t d, ms = 0;
        if (!ParseDate(raw.substr(0, t), &d))
            return bad;
        if (t != std::string_view::npos && !ParseTime(raw.substr(t + 1), &ms, true))
            return bad;
        const double v = static_cast<double>(d) * 86400000.0 + ms;
        std::uint64_t b;
        std::memcpy(&b, &v, 8);
        Store(out, b, 8);
        return DBERR_NONE;
    }
    case dsfldDATETIME:
    case dsfldDATETIMEOFFSET: return ParseSqlStamp(raw, base == dsfldDATETIMEOFFSET, out) ? DBERR_NONE : bad;
    case dsfldZSTRING:
    case dsfldUNICODE:
    case dsfldBYTES: {
        std::string text;
        std::vector<std::uint8_t> bin;
        const std::uint8_t* data;
        std::size_t n;
        if (base == dsfldBYTES) {
            if (!ParseBase64(raw, bin))
                return bad;
            data = bin.data();
            n = bin.size();
        } else if (base == dsfldZSTRING && (!ctx.text || ctx.text == ctx.cp) && PlainText8(raw, ctx.utf8)) {
            // the common case: copied straight from the document
            data = reinterpret_cast<const std::uint8_t*>(raw.data());
            n = raw.size();
        } else {
            if (!(base == dsfldZSTRING ? DecodeText8(raw, ctx, text) : DecodeText16(raw, ctx, text)))
                return bad;
            data = reinterpret_cast<const std::uint8_t*>(text.data());
            n = text.size();
        }
        // values longer than the column are cut at its width, as in binary
        // packets; a length prefix never wraps
        if (width > 0 && n > static_cast<std::size_t>(width))
            n = static_cast<std::size_t>(width);
        // UTF-16 text is cut to an even byte count so that the width cut never leaves half a code
        // unit.
        if (base == dsfldUNICODE)
            n &= ~std::size_t{1};
        // A fixed-width string is cut or zero-padded to exactly the type's size, with no prefix.
        if (!IsVarying(type)) {
            const std::size_t keep = std::min<std::size_t>(n, size);
            out.insert(out.end(), data, data + keep);
            out.resize(out.size() + (size - keep), 0);
            return DBERR_NONE;
        }
        // A varying value's length prefix is the type's width in bytes. A length the prefix cannot
        // hold is refused, for example 300 bytes with a 1-byte prefix, because 300 >> 8 is
        // nonzero.
        if (size < 4 && n >> (8 * size))
            return bad;
        Store(out, n, size);
        out.insert(out.end(), data, data + n);
        return DBERR_NONE;
    }
    default: return DBERR_FIELDTYPENOTSUPPORTEDXML;
    }
}

// The first character must be a letter, "_" or a non-ASCII byte. Digits, "." and "-" are allowed
// only after it, so "1a" and "-x" fail. Characters such as ":" fail everywhere.
bool IsXmlName(std::string_view s)
{
    if (s.empty())
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
        const bool more = (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!(letter || (i > 0 && more)))
            return false;
    }
    return true;
}

} // namespace engine::xmlv

/*
 * Turns one column value from its packet bytes into a Cell, then renders that Cell as JSON for
 * `show` or as CSV text. DecodeValue checks things in a fixed order: the blank marker, then the
 * pseudo-field bit, then a missing blob. After that it handles types of varying length, and
 * finally the fixed types by base type and size. A Text or Bytes cell may point straight into the
 * packet (ASCII 8-bit strings, the raw bytes), so the cell must not be used after the packet
 * buffer is gone. CellJson and CellText only read the kind and the field that DecodeValue set for
 * it.
 */
#include "packet_value.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/bcd.h"
#include "engine/packetformat.h"
#include "value_text.h"

namespace dspacket {

using namespace engine;

namespace {

// Copies the bytes with memcpy instead of dereferencing a cast pointer, so values at any offset in
// the packet can be read; the result is in the host's byte order.
template <class T>
T Ld(const std::uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Reads a signed 16-bit year at offset 0, then month, day, hour, minute and second as unsigned
// 16-bit values at offsets 2 to 10, then a 32-bit fraction at 12. The fraction is printed with at
// least three digits, so 5 shows as "005".
void SqlTimestamp(const std::uint8_t* p, std::string& out)
{
    out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}", Ld<std::int16_t>(p), Ld<std::uint16_t>(p + 2),
                      Ld<std::uint16_t>(p + 4), Ld<std::uint16_t>(p + 6), Ld<std::uint16_t>(p + 8),
                      Ld<std::uint16_t>(p + 10), Ld<std::uint32_t>(p + 12));
}

// The value is stored even when it is NaN or infinite; `problem` marks it so `show` can still
// print it and the exports can refuse it.
void Real(double d, Cell& out)
{
    out.kind = Cell::Kind::Real;
    out.d = d;
    if (std::isnan(d))
        out.problem = "NaN";
    else if (std::isinf(d))
        out.problem = "infinite";
}

// `view` is a string_view into `text`, so this must run after `text` holds its final contents.
void Text(Cell& out)
{
    out.kind = Cell::Kind::Text;
    out.view = out.text;
}

// 8-bit text: ASCII stands as it is in the packet, the rest is converted.
void Latin(const std::uint8_t* p, std::size_t n, Cell& out)
{
    out.kind = Cell::Kind::Text;
    // Converts only when some byte is 0x80 or above. A pure ASCII run costs no copy, but then
    // `view` points into the packet.
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] >= 0x80) {
            LatinInto(p, n, out.text);
            out.view = out.text;
            return;
        }
    out.view = std::string_view(reinterpret_cast<const char*>(p), n);
}

// Keeps a pointer to the raw bytes for the exports and an upper-case hex copy for display; the
// bytes 0x0A 0xFF give "0AFF".
void Bytes(const std::uint8_t* p, std::uint32_t n, Cell& out)
{
    out.kind = Cell::Kind::Bytes;
    out.bytes = p;
    out.size = n;
    out.text = Hex(p, n);
    out.view = out.text;
}

// Gives the count of bytes before the first zero, or `n` when there is none; "ab\0c" with n 4
// gives 2.
std::size_t ZeroEnd(const std::uint8_t* p, std::size_t n)
{
    const void* z = std::memchr(p, 0, n);
    return z ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(z) - p) : n;
}

} // namespace

void DecodeValue(std::uint32_t type, std::uint8_t blank, const std::uint8_t* p, std::uint32_t len, std::int32_t width,
                 Cell& out)
{
    // Cleared first because callers reuse one Cell for many values (JsonRows keeps a single
    // `cell_`).
    out.problem = nullptr;
    if (blank == BLANK_NULL) {
        out.kind = Cell::Kind::Null;
        return;
    }
    // Any non-zero marker other than BLANK_NULL counts as unchanged.
    if (blank) {
        out.kind = Cell::Kind::Unchanged;
        return;
    }
    if (type & dsPseudoFldType) {
        out.kind = Cell::Kind::Pseudo;
        return;
    }
    if (!p) {
        out.kind = Cell::Kind::NotFetched;
        return;
    }
    const std::uint32_t base = BaseType(type), size = SizeBits(type);
    // For varying types the length comes from `len`. A ZSTRING is cut at its first zero, then at
    // `width`: with len 10, a zero at byte 6 and width 4, four bytes remain.
    if (IsVarying(type)) {
        if (base == dsfldZSTRING) {
            std::size_t n = ZeroEnd(p, len);
            if (width > 0 && n > static_cast<std::size_t>(width))
                n = static_cast<std::size_t>(width);
            return Latin(p, n, out);
        }
        if (base == dsfldUNICODE) {
            if (!Utf16LeInto(p, len, out.text))
                out.problem = "UTF-16 text with an unpaired surrogate";
            return Text(out);
        }
        return Bytes(p, len, out);
    }
    switch (base) {
    case dsfldINT:
        out.kind = Cell::Kind::Int;
        // SizeBits gives the width in bytes here; any size other than 1, 2 or 4 is read as 8
        // bytes.
        switch (size) {
        case 1: out.i = Ld<std::int8_t>(p); break;
        case 2: out.i = Ld<std::int16_t>(p); break;
        case 4: out.i = Ld<std::int32_t>(p); break;
        default: out.i = Ld<std::int64_t>(p); break;
        }
        return;
    case dsfldUINT:
        out.kind = Cell::Kind::UInt;
        switch (size) {
        case 1: out.u = p[0]; break;
        case 2: out.u = Ld<std::uint16_t>(p); break;
        case 4: out.u = Ld<std::uint32_t>(p); break;
        default: out.u = Ld<std::uint64_t>(p); break;
        }
        return;
    case dsfldBOOL:
        out.kind = Cell::Kind::Bool;
        out.b = false;
        // True when any of the `size` bytes is non-zero.
        for (std::uint32_t i = 0; i < size; ++i)
            out.b = out.b || p[i];
        return;
    case dsfldFLOATIEEE:
    case dsfldSINGLE:
        // Sizes 4 and 8 are IEEE single and double; any other size is read as 10 bytes into a long
        // double.
        if (size == 4)
            return Real(static_cast<double>(Ld<float>(p)), out);
        if (size == 8)
            return Real(Ld<double>(p), out);
        {
            long double x = 0;
            std::memcpy(&x, p, 10);
            return Real(static_cast<double>(x), out);
        }
    case dsfldBCD:
    case dsfldFMTBCD: out.text = BcdToText(p, static_cast<std::int32_t>(kPacketBcdSize)); return Text(out);
    case dsfldDATE: out.text = DateText(Ld<std::int32_t>(p)); return Text(out);
    case dsfldTIME: out.text = TimeText(Ld<std::int32_t>(p)); return Text(out);
    // The double counts milliseconds. The split uses floor division, so -1 ms gives rest -1 and
    // days 0, which become rest 86399999 and days -1. The range test keeps the cast to int64
    // defined. Days outside int32 make the cell Null with a problem.
    case dsfldTIMESTAMP: {
        const double v = Ld<double>(p);
        std::int64_t days = 0, rest = 0;
        if (v > -9e18 && v < 9e18) {
            const auto ms = static_cast<std::int64_t>(v);
            days = ms / 86400000;
            rest = ms % 86400000;
            if (rest < 0) {
                rest += 86400000;
                --days;
            }
        }
        if (!(v > -9e18 && v < 9e18) || days < INT32_MIN || days > INT32_MAX) {
            out.kind = Cell::Kind::Null;
            out.problem = "a timestamp out of range";
            return;
        }
        out.text = DateText(static_cast<std::int32_t>(days)) + "T" + TimeText(rest);
        return Text(out);
    }
    case dsfldDATETIME: SqlTimestamp(p, out.text); return Text(out);
    case dsfldDATETIMEOFFSET: {
        // The offset follows the SQL timestamp fields: signed hours at 16, minutes at 18. The sign
        // comes from the hours only, so h -5 and m 30 print "-05:30".
        const std::int16_t h = Ld<std::int16_t>(p + 16);
        const std::uint16_t m = Ld<std::uint16_t>(p + 18);
        SqlTimestamp(p, out.text);
        out.text += fmt::format("{}{:02}:{:02}", h < 0 ? '-' : '+', h < 0 ? -h : h, m);
        return Text(out);
    }
    // A fixed ZSTRING occupies `size` bytes and ends at its first zero; no width cut applies here.
    case dsfldZSTRING: return Latin(p, ZeroEnd(p, size), out);
    case dsfldUNICODE:
        if (!Utf16LeInto(p, size, out.text))
            out.problem = "UTF-16 text with an unpaired surrogate";
        return Text(out);
    default: return Bytes(p, size, out);
    }
}

// Text and Bytes are copied out of `view`. NotFetched and Unchanged become one-key marker objects,
// and Pseudo becomes an empty object.
Json CellJson(const Cell& c)
{
    switch (c.kind) {
    case Cell::Kind::Null: return nullptr;
    case Cell::Kind::Int: return c.i;
    case Cell::Kind::UInt: return c.u;
    case Cell::Kind::Bool: return c.b;
    case Cell::Kind::Real: return c.d;
    case Cell::Kind::Text:
    case Cell::Kind::Bytes: return std::string(c.view);
    case Cell::Kind::NotFetched: return Json{{"not_fetched", true}};
    case Cell::Kind::Unchanged: return Json{{"unchanged", true}};
    case Cell::Kind::Pseudo: return Json::object();
    }
    return nullptr;
}

// 32 bytes is enough for any 64-bit integer in decimal. Reals go through the JSON dump so CSV
// matches `show`. Null, NotFetched, Unchanged and Pseudo return false.
bool CellText(const Cell& c, std::string& out)
{
    char buf[32];
    switch (c.kind) {
    case Cell::Kind::Int: {
        const auto r = std::to_chars(buf, buf + sizeof buf, c.i);
        out.assign(buf, r.ptr);
        return true;
    }
    case Cell::Kind::UInt: {
        const auto r = std::to_chars(buf, buf + sizeof buf, c.u);
        out.assign(buf, r.ptr);
        return true;
    }
    case Cell::Kind::Bool: out = c.b ? "true" : "false"; return true;
    case Cell::Kind::Real: out = Json(c.d).dump(); return true;
    case Cell::Kind::Text:
    case Cell::Kind::Bytes: out = c.view; return true;
    default: return false;
    }
}

} // namespace dspacket

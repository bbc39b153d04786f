/*
 * Translates column types between three spellings and turns values into the bytes a packet stores
 * for them. A ColumnType carries packetType, whose bits 16 to 21 hold the base type and whose low
 * 16 bits hold a size, with kVarying and kPseudo as flag bits, alongside width, decimals and
 * subtype. TypeOfField and FieldJson read and write a packet's field JSON, TypeName and
 * ParseTypeName the short names such as string(20) or bcd(10,2), and SqlType and TypeOfSqlDecl the
 * SQL declarations used for SQLite columns. EncodeText, EncodeInteger and IsPlainText check a
 * value against a type and produce its packet bytes or a reason for refusing it.
 */
#include "column_type.h"
#include "sql_names.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/bcd.h"
#include "engine/packetformat.h"
#include "value_text.h"

namespace dspacket {

namespace {

constexpr std::uint32_t kVarying = 0x400000, kPseudo = 0x1000000;
constexpr std::uint32_t tINT = 1, tUINT = 2, tBOOL = 3, tFLOAT = 4, tBCD = 5, tDATE = 6, tTIME = 7, tTIMESTAMP = 8,
                        tZSTRING = 9, tUNICODE = 10, tBYTES = 11, tDATETIME = 17, tFMTBCD = 18, tSINGLE = 27,
                        tDATETIMEOFFSET = 36;

// Base is the six bits from bit 16 up and Size the low 16 bits, and Make packs them back;
// Make(tINT, 4) puts tINT in the base and 4 in the size.
std::uint32_t Base(std::uint32_t type) { return (type >> 16) & 0x3F; }
std::uint32_t Size(std::uint32_t type) { return type & 0xFFFF; }
std::uint32_t Make(std::uint32_t base, std::uint32_t size) { return (base << 16) | size; }

// Two bytes plus one per pair of digits, or 34 when precision is 0: precision 10 gives 2 + 11/2 =
// 7.
std::uint32_t BcdSize(std::int32_t precision)
{
    return precision ? 2 + static_cast<std::uint32_t>(precision + 1) / 2 : 34;
}

std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return "";
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// "name(a,b)" -> name, args; false when the parentheses or numbers are wrong.
bool SplitArgs(const std::string& text, std::string& name, std::vector<std::string>& args)
{
    // Without '(' the whole trimmed text is the name and args stay empty. Arguments split on every
    // comma, so "x()" yields one empty argument and "x(1,)" an empty second one, which the number
    // checks then refuse.
    const auto open = text.find('(');
    if (open == std::string::npos) {
        name = Trim(text);
        return true;
    }
    if (text.back() != ')')
        return false;
    name = Trim(text.substr(0, open));
    std::string inner = text.substr(open + 1, text.size() - open - 2);
    std::size_t start = 0;
    while (true) {
        const auto comma = inner.find(',', start);
        args.push_back(Trim(inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return true;
}

// The whole string must be a decimal number within lo..hi inclusive.
std::optional<std::int32_t> Number(const std::string& s, std::int32_t lo, std::int32_t hi)
{
    std::int32_t v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc{} || r.ptr != s.data() + s.size() || v < lo || v > hi)
        return std::nullopt;
    return v;
}

constexpr std::int32_t kMaxWidth = 65000;

// Takes at most one argument, a width from 1 to 65000, which is required when needWidth is set.
// For the three varying bases the size field is 1 while the width plus 1 (strings) or plus 2
// (unicode, varbytes) is at most 254, and 2 otherwise: string(253) gets 1, string(254) gets 2. Any
// other base makes fixed bytes whose size is the width itself.
std::optional<ColumnType> Sized(std::uint32_t base, const std::vector<std::string>& args, bool needWidth)
{
    ColumnType t;
    if (args.size() > 1)
        return std::nullopt;
    if (args.size() == 1) {
        auto w = Number(args[0], 1, kMaxWidth);
        if (!w)
            return std::nullopt;
        t.width = *w;
    } else if (needWidth)
        return std::nullopt;
    const auto w = static_cast<std::uint32_t>(t.width);
    switch (base) {
    case tZSTRING: t.packetType = Make(tZSTRING, w + 1 <= 254 ? 1 : 2) | kVarying; break;
    case tUNICODE: t.packetType = Make(tUNICODE, w + 2 <= 254 ? 1 : 2) | kVarying; break;
    case tBYTES: t.packetType = Make(tBYTES, w + 2 <= 254 ? 1 : 2) | kVarying; break; // varbytes
    default: t.packetType = Make(tBYTES, w); break;                                   // fixed bytes
    }
    return t;
}

// Precision runs from 1 to 64 and scale from 0 to 64, never above precision, with scale 0 when
// absent; the size comes from BcdSize and width holds the precision.
std::optional<ColumnType> Decimal(std::uint32_t base, const std::vector<std::string>& args)
{
    if (args.empty() || args.size() > 2)
        return std::nullopt;
    auto p = Number(args[0], 1, 64);
    auto s = args.size() == 2 ? Number(args[1], 0, 64) : std::optional<std::int32_t>(0);
    if (!p || !s || *s > *p)
        return std::nullopt;
    ColumnType t;
    t.packetType = Make(base, BcdSize(*p));
    t.width = *p;
    t.decimals = *s;
    return t;
}

std::optional<ColumnType> Fixed(std::uint32_t type)
{
    ColumnType t;
    t.packetType = type;
    return t;
}

} // namespace

std::optional<ColumnType> TypeOfField(const Json& field)
{
    ColumnType t;
    const std::string code = field.value("packet_type", "");
    // The hex code is read with strtoul; a missing or unreadable one gives 0, whose base 0 is
    // refused below, and pseudo fields are refused at once.
    t.packetType = static_cast<std::uint32_t>(std::strtoul(code.c_str(), nullptr, 16));
    if (t.packetType & kPseudo)
        return std::nullopt;
    // Only integer WIDTH and DECIMALS and string SUBTYPE attributes are taken, with names matched
    // in any case.
    for (const Json& a : field.value("attrs", Json::array())) {
        const std::string name = AsciiUpper(a.value("name", ""));
        const Json& v = a["value"];
        if (name == "WIDTH" && v.is_number_integer())
            t.width = v.get<std::int32_t>();
        else if (name == "DECIMALS" && v.is_number_integer())
            t.decimals = v.get<std::int32_t>();
        else if (name == "SUBTYPE" && v.is_string())
            t.subtype = v.get<std::string>();
    }
    const std::uint32_t base = Base(t.packetType);
    // A fixed-size string carries no WIDTH, so its size is taken as its width.
    if (base == tZSTRING && !(t.packetType & kVarying) && t.width == 0)
        t.width = static_cast<std::int32_t>(Size(t.packetType));
    // Only bases up to tBYTES and the four later ones listed are accepted.
    if (base == 0 ||
        (base > tBYTES && base != tDATETIME && base != tFMTBCD && base != tSINGLE && base != tDATETIMEOFFSET))
        return std::nullopt;
    return t;
}

std::string TypeName(const ColumnType& t)
{
    // Sizes are in bytes, so integer names show bits: size 4 prints int32. Floats print by size, 8
    // as float, 4 as single and any other as floatieee; varying bytes of size 4 are blobs, the
    // rest varbytes with their width, and unknown bases print their raw code.
    const std::uint32_t base = Base(t.packetType), size = Size(t.packetType);
    const bool varying = t.packetType & kVarying;
    switch (base) {
    case tINT: return fmt::format("int{}", size * 8);
    case tUINT: return fmt::format("uint{}", size * 8);
    case tBOOL: return size == 2 ? "bool" : fmt::format("bool{}", size * 8);
    case tFLOAT: return size == 8 ? "float" : size == 4 ? "single" : "floatieee";
    case tSINGLE: return "single";
    case tBCD: return fmt::format("bcd({},{})", t.width, t.decimals);
    case tFMTBCD: return fmt::format("fmtbcd({},{})", t.width, t.decimals);
    case tDATE: return "date";
    case tTIME: return "time";
    case tTIMESTAMP: return "timestamp";
    case tDATETIME: return "datetime";
    case tDATETIMEOFFSET: return "datetimeoffset";
    case tZSTRING: return fmt::format("string({})", t.width);
    case tUNICODE: return fmt::format("unicode({})", t.width);
    case tBYTES:
        if (!varying)
            return fmt::format("bytes({})", size);
        if (size == 4)
            return t.subtype.empty() ? "blob" : fmt::format("blob({})", t.subtype);
        return fmt::format("varbytes({})", t.width);
    default: return fmt::format("0x{:08X}", t.packetType);
    }
}

std::optional<ColumnType> ParseTypeName(const std::string& text)
{
    std::string name;
    std::vector<std::string> args;
    if (!SplitArgs(text, name, args))
        return std::nullopt;
    static const std::pair<const char*, std::uint32_t> plain[] = {{"int8", Make(tINT, 1)},
                                                                  {"int16", Make(tINT, 2)},
                                                                  {"int32", Make(tINT, 4)},
                                                                  {"int64", Make(tINT, 8)},
                                                                  {"uint8", Make(tUINT, 1)},
                                                                  {"uint16", Make(tUINT, 2)},
                                                                  {"uint32", Make(tUINT, 4)},
                                                                  {"uint64", Make(tUINT, 8)},
                                                                  {"bool", Make(tBOOL, 2)},
                                                                  {"bool8", Make(tBOOL, 1)},
                                                                  {"bool32", Make(tBOOL, 4)},
                                                                  {"float", Make(tFLOAT, 8)},
                                                                  {"single", Make(tSINGLE, 4)},
                                                                  {"floatieee", Make(tFLOAT, 10)},
                                                                  {"date", Make(tDATE, 4)},
                                                                  {"time", Make(tTIME, 4)},
                                                                  {"timestamp", Make(tTIMESTAMP, 8)},
                                                                  {"datetime", Make(tDATETIME, 16)},
                                                                  {"datetimeoffset", Make(tDATETIMEOFFSET, 20)}};
    // Plain names take no arguments, so int32(5) is refused.
    for (const auto& [n, type] : plain)
        if (name == n)
            return args.empty() ? Fixed(type) : std::nullopt;
    if (name == "bcd")
        return Decimal(tBCD, args);
    if (name == "fmtbcd")
        return Decimal(tFMTBCD, args);
    if (name == "string")
        return Sized(tZSTRING, args, true);
    if (name == "unicode")
        return Sized(tUNICODE, args, true);
    if (name == "varbytes")
        return Sized(tBYTES, args, true);
    // bytes(n) keeps n only in the size field and leaves width at 0.
    if (name == "bytes") {
        auto t = Sized(0, args, true);
        if (t)
            t->width = 0;
        return t;
    }
    // blob takes an optional subtype word, kept as given.
    if (name == "blob" && args.size() <= 1) {
        ColumnType t;
        t.packetType = Make(tBYTES, 4) | kVarying;
        if (args.size() == 1)
            t.subtype = args[0];
        return t;
    }
    return std::nullopt;
}

std::string SqlType(const ColumnType& t)
{
    const std::uint32_t base = Base(t.packetType), size = Size(t.packetType);
    // Never plain INTEGER: a key column of that type would become SQLite's
    // row id, which replaces a null by a number of its own.
    static const char* ints[] = {"TINYINT", "SMALLINT", "INT32", "BIGINT"};
    // Sizes other than 1, 2 and 4 map to BIGINT.
    const int i = size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3;
    switch (base) {
    case tINT: return ints[i];
    case tUINT: return std::string("UNSIGNED ") + ints[i];
    case tBOOL: return size == 2 ? "BOOLEAN" : fmt::format("BOOLEAN({})", size);
    case tFLOAT: return size == 8 ? "DOUBLE" : size == 4 ? "SINGLE FLOAT" : "EXTENDED FLOAT";
    case tSINGLE: return "SINGLE FLOAT";
    case tBCD: return fmt::format("BCD TEXT({},{})", t.width, t.decimals);
    case tFMTBCD: return fmt::format("FMTBCD TEXT({},{})", t.width, t.decimals);
    case tDATE: return "DATE TEXT";
    case tTIME: return "TIME TEXT";
    case tTIMESTAMP: return "TIMESTAMP TEXT";
    case tDATETIME: return "DATETIME TEXT";
    case tDATETIMEOFFSET: return "DATETIMEOFFSET TEXT";
    case tZSTRING: return fmt::format("VARCHAR({})", t.width);
    case tUNICODE: return fmt::format("NVARCHAR({})", t.width);
    case tBYTES:
        if (!(t.packetType & kVarying))
            return fmt::format("BINARY({})", size);
        if (size == 4)
            return t.subtype.empty() ? "BLOB" : "BLOB " + t.subtype;
        return fmt::format("VARBINARY({})", t.width);
    default: return "";
    }
}

std::optional<ColumnType> TypeOfSqlDecl(const std::string& decl)
{
    std::string name;
    std::vector<std::string> args;
    if (!SplitArgs(decl, name, args))
        return std::nullopt;
    const std::string up = AsciiUpper(name);
    auto has = [&](const char* s) { return up.find(s) != std::string::npos; };
    // BLOB followed by a word is SqlType's form for a blob with a subtype; what follows the first
    // five characters, trimmed, becomes the subtype.
    if (up.rfind("BLOB ", 0) == 0 && args.empty()) {
        ColumnType t;
        t.packetType = Make(tBYTES, 4) | kVarying;
        t.subtype = Trim(name.substr(5));
        return t;
    }
    // Tests run in order and match substrings, so longer names come before the shorter ones they
    // contain: FMTBCD before BCD, DATETIMEOFFSET before DATETIME before DATE, TIMESTAMP before
    // TIME, NCHAR before CHAR, VARBINARY before BINARY. SqlType's names read back to their types:
    // SMALLINT gives int16 and UNSIGNED INT32 gives uint32.
    if (has("INT")) {
        // SQLite keeps 64 bits under any integer type; only the sized names
        // are taken at their word.
        const std::uint32_t size = has("TINY")                                    ? 1
                                   : has("SMALL") || has("INT2")                  ? 2
                                   : has("INT32") || has("MEDIUM") || has("INT4") ? 4
                                                                                  : 8;
        return Fixed(Make(has("UNSIGNED") ? tUINT : tINT, size));
    }
    if (has("BOOL")) {
        const std::string a = args.empty() ? "" : args[0];
        // BOOLEAN(1) and BOOLEAN(4) give those sizes; any other argument or none gives 2.
        return Fixed(Make(tBOOL, a == "1" ? 1 : a == "4" ? 4 : 2));
    }
    if (has("FMTBCD"))
        return Decimal(tFMTBCD, args);
    // DECIMAL and NUMERIC count as BCD only with arguments; without them they fall through to the
    // 8-byte float at the end.
    if (has("BCD") || ((has("DECIMAL") || has("NUMERIC")) && !args.empty()))
        return Decimal(tBCD, args);
    if (has("DATETIMEOFFSET"))
        return Fixed(Make(tDATETIMEOFFSET, 20));
    if (has("DATETIME"))
        return Fixed(Make(tDATETIME, 16));
    if (has("TIMESTAMP"))
        return Fixed(Make(tTIMESTAMP, 8));
    if (has("DATE"))
        return Fixed(Make(tDATE, 4));
    if (has("TIME"))
        return Fixed(Make(tTIME, 4));
    if (has("NCHAR") || has("NVARCHAR") || has("NTEXT"))
        return Sized(tUNICODE, args, false);
    // An empty declaration reads as a string of width 0.
    if (has("CHAR") || has("CLOB") || has("TEXT") || up.empty())
        return Sized(tZSTRING, args, false);
    if (has("VARBINARY"))
        return Sized(tBYTES, args, false);
    // BINARY needs its one size argument; without it the name falls through the later checks and
    // ends as an 8-byte float.
    if (has("BINARY") && args.size() == 1)
        return Sized(0, args, true);
    if (has("BLOB"))
        return Fixed(Make(tBYTES, 4) | kVarying);
    if (has("SINGLE"))
        return Fixed(Make(tSINGLE, 4));
    if (has("EXTENDED"))
        return Fixed(Make(tFLOAT, 10));
    // Anything else, such as REAL, DOUBLE or FLOAT, becomes an 8-byte float.
    return Fixed(Make(tFLOAT, 8));
}

Json FieldJson(const std::string& name, const ColumnType& t, std::int32_t flags)
{
    Json f;
    f["name"] = name;
    // Written as 0x and eight upper-case hex digits, which strtoul in TypeOfField reads back.
    f["packet_type"] = fmt::format("0x{:08X}", t.packetType);
    f["flags"] = flags;
    const std::uint32_t base = Base(t.packetType);
    const bool isBcd = base == tBCD || base == tFMTBCD;
    // Top-level width and decimals are written only for the two BCD bases.
    if (isBcd) {
        f["width"] = t.width;
        f["decimals"] = t.decimals;
    }
    Json attrs = Json::array();
    if (!t.subtype.empty())
        attrs.push_back(Json{{"name", "SUBTYPE"}, {"type", "0x00490002"}, {"value", t.subtype}});
    // Each attribute appears only when set: DECIMALS when nonzero, WIDTH when nonzero on a BCD or
    // varying type.
    if (t.decimals)
        attrs.push_back(Json{{"name", "DECIMALS"}, {"type", "0x00020002"}, {"value", t.decimals}});
    if (t.width && (isBcd || (t.packetType & kVarying)))
        attrs.push_back(Json{{"name", "WIDTH"}, {"type", "0x00020002"}, {"value", t.width}});
    f["attrs"] = attrs;
    return f;
}

ValueKind KindOf(const ColumnType& t)
{
    switch (Base(t.packetType)) {
    case tINT: return ValueKind::Integer;
    case tUINT: return ValueKind::Unsigned;
    case tBOOL: return ValueKind::Boolean;
    case tFLOAT:
    case tSINGLE: return ValueKind::Real;
    case tBYTES: return ValueKind::Bytes;
    default: return ValueKind::Text;
    }
}

bool IsVaryingType(const ColumnType& t) { return (t.packetType & kVarying) != 0; }

namespace {

// Appends v's bytes in the machine's own byte order.
template <class T>
void Put(std::string& out, T v)
{
    char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    out.append(b, sizeof v);
}

// Appends the low n bytes of v, least significant first, at most 8: 0x1234 with n 2 appends 34
// then 12.
void PutLE(std::string& out, std::uint64_t v, std::uint32_t n)
{
    char b[8];
    for (std::uint32_t i = 0; i < n && i < 8; ++i)
        b[i] = static_cast<char>(v >> (8 * i));
    out.append(b, n < 8 ? n : 8);
}

// Digits after the point that are not trailing zeros.
std::size_t Decimals(std::string_view text)
{
    // "1.2300" gives 2, while "5." and "10" give 0.
    const auto dot = text.find('.');
    if (dot == std::string_view::npos)
        return 0;
    std::size_t end = text.size();
    while (end > dot + 1 && text[end - 1] == '0')
        --end;
    return end - dot - 1;
}

bool Utf8(std::string_view text, std::string& why)
{
    const auto bad = BadUtf8(text);
    if (!bad)
        return true;
    // Byte positions in the message count from 1.
    why = fmt::format("not UTF-8 text (byte 0x{:02X} at {})", static_cast<unsigned char>(text[*bad]), *bad + 1);
    return false;
}

bool EncodeStamp(std::uint32_t base, std::string_view text, std::string& out, std::string& why)
{
    const bool offset = base == tDATETIMEOFFSET;
    std::string reason;
    const auto s = ParseStamp(text, offset, reason);
    if (!s) {
        why = offset ? "not a timestamp with offset (YYYY-MM-DDTHH:MM:SS.mmm+HH:MM)"
                     : "not a timestamp (YYYY-MM-DDTHH:MM:SS.mmm)";
        if (!reason.empty())
            why += ": " + reason;
        return false;
    }
    // A timestamp is a double: the day number from DateFromText times 86,400,000 plus the
    // milliseconds of the day; 12:30:15.250 adds ((12*60+30)*60+15)*1000+250 = 45,015,250.
    if (base == tTIMESTAMP) {
        const auto day = DateFromText(fmt::format("{:04}-{:02}-{:02}", s->year, s->month, s->day));
        if (!day) {
            why = "not a timestamp (YYYY-MM-DDTHH:MM:SS.mmm)";
            return false;
        }
        const std::int64_t ms = ((std::int64_t{s->hour} * 60 + s->minute) * 60 + s->second) * 1000 + s->ms;
        Put(out, static_cast<double>(*day) * 86400000.0 + static_cast<double>(ms));
        return true;
    }
    // The other two are packed in native order: an int16 year, five uint16 parts and a uint32 of
    // milliseconds make 16 bytes, the size given to datetime; the offset adds int16 hours and
    // uint16 minutes for 20.
    Put(out, static_cast<std::int16_t>(s->year));
    for (int v : {s->month, s->day, s->hour, s->minute, s->second})
        Put(out, static_cast<std::uint16_t>(v));
    Put(out, static_cast<std::uint32_t>(s->ms));
    if (offset) {
        Put(out, static_cast<std::int16_t>(s->offsetHours));
        Put(out, static_cast<std::uint16_t>(s->offsetMinutes));
    }
    return true;
}

} // namespace

bool IsPlainText(const ColumnType& t, std::string_view text)
{
    // Only varying strings qualify, and only for non-empty text within any nonzero width.
    if (Base(t.packetType) != tZSTRING || !(t.packetType & kVarying) || text.empty() ||
        (t.width && text.size() > static_cast<std::size_t>(t.width)))
        return false;
    unsigned bad = 0; // a zero byte or one above 0x7F
    // Subtracting 1 as an unsigned byte turns 0 into 0xFF and 0x80 into 0x7F, so one comparison
    // catches both cases; 'A' (0x41) becomes 0x40 and passes.
    for (char ch : text)
        bad |= static_cast<unsigned char>(static_cast<unsigned char>(ch) - 1) >= 0x7F;
    return !bad;
}

bool EncodeInteger(const ColumnType& t, std::int64_t v, std::string& out, std::string& why)
{
    const std::uint32_t base = Base(t.packetType), size = Size(t.packetType);
    const int bits = static_cast<int>(size * 8);
    out.clear();
    if (base == tINT) {
        // For 8 bits the accepted range is -128 to 127; at 64 bits every int64 fits.
        if (bits < 64 && (v < -(std::int64_t{1} << (bits - 1)) || v >= (std::int64_t{1} << (bits - 1)))) {
            why = fmt::format("out of range for {}", TypeName(t));
            return false;
        }
    } else if (base == tUINT) {
        // Negative values and any with bits at or above the size are refused, for example 256 for
        // uint8.
        if (v < 0 || (bits < 64 && static_cast<std::uint64_t>(v) >> bits)) {
            why = fmt::format("out of range for {}", TypeName(t));
            return false;
        }
    } else {
        // Other bases get the number as decimal text; 32 bytes hold any int64.
        char b[32];
        return EncodeText(t, std::string_view(b, static_cast<std::size_t>(std::to_chars(b, b + sizeof b, v).ptr - b)),
                          out, why);
    }
    PutLE(out, static_cast<std::uint64_t>(v), size);
    return true;
}

bool EncodeText(const ColumnType& t, std::string_view text, std::string& out, std::string& why)
{
    const std::uint32_t base = Base(t.packetType), size = Size(t.packetType);
    const bool varying = (t.packetType & kVarying) != 0;
    const char* b = text.data();
    const char* e = b + text.size();
    out.clear();
    switch (base) {
    case tINT: {
        std::int64_t v = 0;
        const auto r = std::from_chars(b, e, v);
        // invalid_argument, which empty text also gives, means no number at all; out_of_range is
        // reported with the size check below.
        if (r.ec == std::errc::invalid_argument || r.ptr != e || text.empty()) {
            why = "not an integer";
            return false;
        }
        const int bits = static_cast<int>(size * 8);
        if (r.ec != std::errc{} ||
            (bits < 64 && (v < -(std::int64_t{1} << (bits - 1)) || v >= (std::int64_t{1} << (bits - 1))))) {
            why = fmt::format("out of range for {}", TypeName(t));
            return false;
        }
        PutLE(out, static_cast<std::uint64_t>(v), size);
        return true;
    }
    case tUINT: {
        std::uint64_t v = 0;
        const auto r = std::from_chars(b, e, v);
        // from_chars into an unsigned type takes no '-', so "-5" lands here and is reported as out
        // of range, while a lone "-" is not an integer.
        if (r.ec == std::errc::invalid_argument || r.ptr != e || text.empty()) {
            why =
                text.size() > 1 && text[0] == '-' ? fmt::format("out of range for {}", TypeName(t)) : "not an integer";
            return false;
        }
        if (r.ec != std::errc{} || (size < 8 && v >> (size * 8))) {
            why = fmt::format("out of range for {}", TypeName(t));
            return false;
        }
        PutLE(out, v, size);
        return true;
    }
    case tBOOL:
        if (text == "true" || text == "1" || text == "false" || text == "0") {
            // Only true, false, 1 and 0 are taken, written at the type's size.
            PutLE(out, text == "true" || text == "1" ? 1 : 0, size);
            return true;
        }
        why = "not true or false";
        return false;
    case tFLOAT:
    case tSINGLE: {
        double v = 0;
        const auto r = std::from_chars(b, e, v);
        if (r.ec == std::errc::invalid_argument || r.ptr != e || text.empty()) {
            why = "not a number";
            return false;
        }
        if (r.ec != std::errc{}) {
            why = fmt::format("out of range for {}", TypeName(t));
            return false;
        }
        if (!std::isfinite(v)) {
            why = "not a finite number";
            return false;
        }
        // Narrowing to float must neither overflow nor turn a nonzero value into zero, so 1e-50 is
        // refused.
        if (size == 4) {
            const auto f = static_cast<float>(v);
            if (std::isinf(f) || (f == 0 && v != 0)) {
                why = fmt::format("out of range for {}", TypeName(t));
                return false;
            }
            Put(out, f);
        } else if (size == 8) {
            Put(out, v);
        } else {
            // Sizes other than 4 and 8 take the first 10 bytes of the long double's
            // representation.
            const long double x = v;
            char bytes[sizeof x] = {};
            std::memcpy(bytes, &x, sizeof x);
            out.append(bytes, 10);
        }
        return true;
    }
    case tBCD:
    case tFMTBCD: {
        std::uint8_t buf[34] = {};
        const std::string s(text);
        // A nonzero return from BcdFromText means failure. The BCD of BcdSize(width) bytes, 7 for
        // precision 10, is copied and zero-padded to kPacketBcdSize.
        if (engine::BcdFromText(s, t.width, t.decimals, buf, static_cast<std::int32_t>(BcdSize(t.width)))) {
            why = fmt::format("not a decimal number that fits {}", TypeName(t));
            return false;
        }
        // Decimal places beyond the scale, trailing zeros aside, are refused: with scale 2, 1.2300
        // passes and 1.234 does not.
        if (Decimals(text) > static_cast<std::size_t>(t.decimals)) {
            why = fmt::format("more than {} decimals for {}", t.decimals, TypeName(t));
            return false;
        }
        out.assign(reinterpret_cast<const char*>(buf), std::min<std::size_t>(BcdSize(t.width), engine::kPacketBcdSize));
        out.resize(engine::kPacketBcdSize, '\0');
        return true;
    }
    case tDATE: {
        const std::string s(text);
        auto d = DateFromText(s);
        // Text is accepted only if rendering the parsed date gives the same text back exactly.
        if (!d || DateText(*d) != s) {
            why = "not a date (YYYY-MM-DD)";
            return false;
        }
        PutLE(out, static_cast<std::uint32_t>(*d), 4);
        return true;
    }
    case tTIME: {
        auto v = ParseDayTime(text);
        if (!v) {
            why = "not a time (HH:MM:SS.mmm)";
            return false;
        }
        PutLE(out, static_cast<std::uint32_t>(*v), 4);
        return true;
    }
    case tTIMESTAMP:
    case tDATETIME:
    case tDATETIMEOFFSET: return EncodeStamp(base, text, out, why);
    case tZSTRING: {
        bool plain = true; // ASCII without zero bytes: the same bytes in the code page
        for (char ch : text)
            plain = plain && ch > 0;
        // A varying string's limit is its width and a fixed one's its size; a limit of 0 skips the
        // length check.
        const std::size_t limit = varying ? static_cast<std::size_t>(t.width) : size;
        if (plain) {
            if (limit && text.size() > limit) {
                why = fmt::format("longer than {} characters", limit);
                return false;
            }
            out.assign(text);
            if (!varying)
                out.resize(size, '\0');
            else if (out.empty())
                out.push_back('\0'); // an empty string stays distinct from null
            return true;
        }
        if (!Utf8(text, why))
            return false;
        const std::string s(text);
        auto latin = ToLatin(s);
        // Converted text holding a zero byte is refused, and when the lengths differ the result
        // must convert back to the same UTF-8.
        if (!latin || latin->find('\0') != std::string::npos ||
            (latin->size() != s.size() &&
             Latin(reinterpret_cast<const std::uint8_t*>(latin->data()), latin->size()) != s)) {
            why = "has characters the table's code page cannot hold";
            return false;
        }
        if (limit && latin->size() > limit) {
            why = fmt::format("longer than {} characters", limit);
            return false;
        }
        out = std::move(*latin);
        if (!varying)
            out.resize(size, '\0');
        else if (out.empty())
            out.push_back('\0'); // an empty string stays distinct from null
        return true;
    }
    case tUNICODE: {
        if (!Utf8(text, why))
            return false;
        const auto w = ToUtf16Le(std::string(text));
        const std::size_t limit = varying ? static_cast<std::size_t>(t.width) : size;
        // Length is counted in UTF-16 bytes, so a width of 10 holds five characters of two bytes
        // each.
        if (limit && w.size() > limit) {
            why = fmt::format("longer than {} bytes of UTF-16", limit);
            return false;
        }
        out.assign(w.begin(), w.end());
        if (!varying)
            out.resize(size, '\0');
        return true;
    }
    case tBYTES: {
        auto bytes = FromHex(std::string(text));
        if (!bytes) {
            why = "not hexadecimal bytes (as show prints them, e.g. 00FF)";
            return false;
        }
        // Fixed bytes need exactly their size, varying ones other than blobs at most their width,
        // and blobs have no limit here.
        if (!varying && bytes->size() != size) {
            why = fmt::format("not {} bytes", size);
            return false;
        }
        if (varying && size != 4 && bytes->size() > static_cast<std::size_t>(t.width)) {
            why = fmt::format("longer than {} bytes", t.width);
            return false;
        }
        out.assign(bytes->begin(), bytes->end());
        return true;
    }
    default: why = "of a type that cannot be imported"; return false;
    }
}

} // namespace dspacket

#include "column_type.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/bcd.h"
#include "value_text.h"

namespace dspacket {

namespace {

constexpr std::uint32_t kVarying = 0x400000, kPseudo = 0x1000000;
constexpr std::uint32_t tINT = 1, tUINT = 2, tBOOL = 3, tFLOAT = 4, tBCD = 5, tDATE = 6, tTIME = 7, tTIMESTAMP = 8,
                        tZSTRING = 9, tUNICODE = 10, tBYTES = 11, tDATETIME = 17, tFMTBCD = 18, tSINGLE = 27,
                        tDATETIMEOFFSET = 36;

std::uint32_t Base(std::uint32_t type) { return (type >> 16) & 0x3F; }
std::uint32_t Size(std::uint32_t type) { return type & 0xFFFF; }
std::uint32_t Make(std::uint32_t base, std::uint32_t size) { return (base << 16) | size; }

std::uint32_t BcdSize(std::int32_t precision)
{
    return precision ? 2 + static_cast<std::uint32_t>(precision + 1) / 2 : 34;
}

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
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

std::optional<std::int32_t> Number(const std::string& s, std::int32_t lo, std::int32_t hi)
{
    std::int32_t v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc{} || r.ptr != s.data() + s.size() || v < lo || v > hi)
        return std::nullopt;
    return v;
}

constexpr std::int32_t kMaxWidth = 65000;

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
    t.packetType = static_cast<std::uint32_t>(std::strtoul(code.c_str(), nullptr, 16));
    if (t.packetType & kPseudo)
        return std::nullopt;
    for (const Json& a : field.value("attrs", Json::array())) {
        const std::string name = Upper(a.value("name", ""));
        const Json& v = a["value"];
        if (name == "WIDTH" && v.is_number_integer())
            t.width = v.get<std::int32_t>();
        else if (name == "DECIMALS" && v.is_number_integer())
            t.decimals = v.get<std::int32_t>();
        else if (name == "SUBTYPE" && v.is_string())
            t.subtype = v.get<std::string>();
    }
    const std::uint32_t base = Base(t.packetType);
    if (base == tZSTRING && !(t.packetType & kVarying) && t.width == 0)
        t.width = static_cast<std::int32_t>(Size(t.packetType));
    if (base == 0 ||
        (base > tBYTES && base != tDATETIME && base != tFMTBCD && base != tSINGLE && base != tDATETIMEOFFSET))
        return std::nullopt;
    return t;
}

std::string TypeName(const ColumnType& t)
{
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
    if (name == "bytes") {
        auto t = Sized(0, args, true);
        if (t)
            t->width = 0;
        return t;
    }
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
    static const char* ints[] = {"TINYINT", "SMALLINT", "INTEGER", "BIGINT"};
    const int i = size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3;
    switch (base) {
    case tINT: return ints[i];
    case tUINT: return std::string("UNSIGNED ") + ints[i];
    case tBOOL: return size == 2 ? "BOOLEAN" : fmt::format("BOOLEAN({})", size);
    case tFLOAT: return size == 8 ? "DOUBLE" : size == 4 ? "SINGLE FLOAT" : "EXTENDED FLOAT";
    case tSINGLE: return "SINGLE FLOAT";
    case tBCD: return fmt::format("BCD TEXT({},{})", t.width, t.decimals);
    case tFMTBCD: return fmt::format("FMTBCD TEXT({},{})", t.width, t.decimals);
    case tDATE: return "DATE";
    case tTIME: return "TIME";
    case tTIMESTAMP: return "TIMESTAMP";
    case tDATETIME: return "DATETIME";
    case tDATETIMEOFFSET: return "DATETIMEOFFSET";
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
    const std::string up = Upper(name);
    auto has = [&](const char* s) { return up.find(s) != std::string::npos; };
    if (up.rfind("BLOB ", 0) == 0 && args.empty()) {
        ColumnType t;
        t.packetType = Make(tBYTES, 4) | kVarying;
        t.subtype = Trim(name.substr(5));
        return t;
    }
    if (has("INT")) {
        const std::uint32_t size = has("BIG") ? 8 : has("TINY") ? 1 : has("SMALL") ? 2 : 4;
        return Fixed(Make(has("UNSIGNED") ? tUINT : tINT, size));
    }
    if (has("BOOL")) {
        const std::string a = args.empty() ? "" : args[0];
        return Fixed(Make(tBOOL, a == "1" ? 1 : a == "4" ? 4 : 2));
    }
    if (has("FMTBCD"))
        return Decimal(tFMTBCD, args);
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
    if (has("CHAR") || has("CLOB") || has("TEXT") || up.empty())
        return Sized(tZSTRING, args, false);
    if (has("VARBINARY"))
        return Sized(tBYTES, args, false);
    if (has("BINARY") && args.size() == 1)
        return Sized(0, args, true);
    if (has("BLOB"))
        return Fixed(Make(tBYTES, 4) | kVarying);
    if (has("SINGLE"))
        return Fixed(Make(tSINGLE, 4));
    if (has("EXTENDED"))
        return Fixed(Make(tFLOAT, 10));
    return Fixed(Make(tFLOAT, 8));
}

Json FieldJson(const std::string& name, const ColumnType& t, std::int32_t flags)
{
    Json f;
    f["name"] = name;
    f["packet_type"] = fmt::format("0x{:08X}", t.packetType);
    f["flags"] = flags;
    const std::uint32_t base = Base(t.packetType);
    const bool isBcd = base == tBCD || base == tFMTBCD;
    if (isBcd) {
        f["width"] = t.width;
        f["decimals"] = t.decimals;
    }
    Json attrs = Json::array();
    if (!t.subtype.empty())
        attrs.push_back(Json{{"name", "SUBTYPE"}, {"type", "0x00490002"}, {"value", t.subtype}});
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

namespace {

bool ValidDay(int y, int m, int d)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

bool SqlStamp(const std::string& s, bool offset)
{
    int y, mo, d, h, mi, se, ms, oh = 0, om = 0, n = 0;
    char sign = '+';
    int got = offset ? std::sscanf(s.c_str(), "%5d-%2d-%2dT%2d:%2d:%2d.%3d%c%2d:%2d%n", &y, &mo, &d, &h, &mi, &se, &ms,
                                   &sign, &oh, &om, &n)
                     : std::sscanf(s.c_str(), "%5d-%2d-%2dT%2d:%2d:%2d.%3d%n", &y, &mo, &d, &h, &mi, &se, &ms, &n);
    if (got != (offset ? 10 : 7) || static_cast<std::size_t>(n) != s.size())
        return false;
    if (offset && ((sign != '+' && sign != '-') || oh > 14 || om > 59))
        return false;
    return ValidDay(y, mo, d) && h >= 0 && h < 24 && mi >= 0 && mi < 60 && se >= 0 && se < 60 && ms >= 0;
}

} // namespace

std::optional<Json> ValueFromText(const ColumnType& t, const std::string& text, std::string& why)
{
    const std::uint32_t base = Base(t.packetType), size = Size(t.packetType);
    const char* b = text.data();
    const char* e = b + text.size();
    switch (base) {
    case tINT: {
        std::int64_t v = 0;
        const auto r = std::from_chars(b, e, v);
        if (r.ec == std::errc::invalid_argument || r.ptr != e || text.empty()) {
            why = "not an integer";
            return std::nullopt;
        }
        const int bits = static_cast<int>(size * 8);
        if (r.ec != std::errc{} ||
            (bits < 64 && (v < -(std::int64_t{1} << (bits - 1)) || v >= (std::int64_t{1} << (bits - 1))))) {
            why = fmt::format("out of range for {}", TypeName(t));
            return std::nullopt;
        }
        return Json(v);
    }
    case tUINT: {
        std::uint64_t v = 0;
        const auto r = std::from_chars(b, e, v);
        if (r.ec == std::errc::invalid_argument || r.ptr != e || text.empty()) {
            why =
                text.size() > 1 && text[0] == '-' ? fmt::format("out of range for {}", TypeName(t)) : "not an integer";
            return std::nullopt;
        }
        if (r.ec != std::errc{} || (size < 8 && v >> (size * 8))) {
            why = fmt::format("out of range for {}", TypeName(t));
            return std::nullopt;
        }
        return Json(v);
    }
    case tBOOL:
        if (text == "true" || text == "1")
            return Json(true);
        if (text == "false" || text == "0")
            return Json(false);
        why = "not true or false";
        return std::nullopt;
    case tFLOAT:
    case tSINGLE: {
        double v = 0;
        const auto r = std::from_chars(b, e, v);
        if (r.ec != std::errc{} || r.ptr != e || text.empty() || !std::isfinite(v)) {
            why = "not a number";
            return std::nullopt;
        }
        return Json(v);
    }
    case tBCD:
    case tFMTBCD: {
        std::uint8_t buf[34] = {};
        if (engine::BcdFromText(text, t.width, t.decimals, buf, static_cast<std::int32_t>(BcdSize(t.width)))) {
            why = fmt::format("not a decimal number that fits {}", TypeName(t));
            return std::nullopt;
        }
        return Json(text);
    }
    case tDATE: {
        auto d = DateFromText(text);
        if (!d || DateText(*d) != text) {
            why = "not a date (YYYY-MM-DD)";
            return std::nullopt;
        }
        return Json(text);
    }
    case tTIME: {
        auto v = TimeFromText(text);
        if (!v || *v >= 86400000 || TimeText(*v) != text) {
            why = "not a time (HH:MM:SS.mmm)";
            return std::nullopt;
        }
        return Json(text);
    }
    case tTIMESTAMP: {
        const auto tp = text.find('T');
        auto d = tp == std::string::npos ? std::nullopt : DateFromText(text.substr(0, tp));
        auto v = tp == std::string::npos ? std::nullopt : TimeFromText(text.substr(tp + 1));
        if (!d || !v || *v >= 86400000 || DateText(*d) + "T" + TimeText(*v) != text) {
            why = "not a timestamp (YYYY-MM-DDTHH:MM:SS.mmm)";
            return std::nullopt;
        }
        return Json(text);
    }
    case tDATETIME:
    case tDATETIMEOFFSET:
        if (!SqlStamp(text, base == tDATETIMEOFFSET)) {
            why = base == tDATETIME ? "not a timestamp (YYYY-MM-DDTHH:MM:SS.mmm)"
                                    : "not a timestamp with offset (YYYY-MM-DDTHH:MM:SS.mmm+HH:MM)";
            return std::nullopt;
        }
        return Json(text);
    case tZSTRING: {
        auto latin = ToLatin(text);
        if (!latin || latin->find('\0') != std::string::npos ||
            Latin(reinterpret_cast<const std::uint8_t*>(latin->data()), latin->size()) != text) {
            why = "has characters the table's code page cannot hold";
            return std::nullopt;
        }
        if (t.width && latin->size() > static_cast<std::size_t>(t.width)) {
            why = fmt::format("longer than {} characters", t.width);
            return std::nullopt;
        }
        return Json(text);
    }
    case tUNICODE:
        if (t.width && ToUtf16Le(text).size() > static_cast<std::size_t>(t.width)) {
            why = fmt::format("longer than {} bytes of UTF-16", t.width);
            return std::nullopt;
        }
        return Json(text);
    case tBYTES: {
        auto bytes = FromHex(text);
        if (!bytes) {
            why = "not hexadecimal bytes";
            return std::nullopt;
        }
        if (!(t.packetType & kVarying) && bytes->size() != size) {
            why = fmt::format("not {} bytes", size);
            return std::nullopt;
        }
        if ((t.packetType & kVarying) && size != 4 && bytes->size() > static_cast<std::size_t>(t.width)) {
            why = fmt::format("longer than {} bytes", t.width);
            return std::nullopt;
        }
        return Json(text);
    }
    default: why = "of a type that cannot be imported"; return std::nullopt;
    }
}

} // namespace dspacket

// A binary packet from its JSON form (the inverse of `show`).
#include <fmt/format.h>

#include <cmath>
#include <cstring>

#include "engine/bcd.h"
#include "engine/dsintf.h"
#include "engine/packetformat.h"
#include "column_type.h"
#include "packet_json.h"
#include "value_text.h"

namespace dspacket {

using namespace engine;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Thrown by the builders below for an input value they refuse; where locates it, and Guarded turns
// it into DBERR_INVALIDPARAM.
struct Bad {
    std::string where;
};

// Accepts only "0x" or "0X" followed by eight hex digits, read big-endian: "0x00000102" gives 258.
std::uint32_t ParseHex32(const Json& j, const std::string& where)
{
    if (!j.is_string())
        throw Bad{where};
    const std::string s = j.get<std::string>();
    if (s.size() != 10 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X'))
        throw Bad{where};
    auto b = FromHex(s.substr(2));
    if (!b)
        throw Bad{where};
    return (std::uint32_t{(*b)[0]} << 24) | (std::uint32_t{(*b)[1]} << 16) | (std::uint32_t{(*b)[2]} << 8) | (*b)[3];
}

// Appends the low n bytes of v, least significant first: v = 0x1234 with n = 4 gives 34 12 00 00.
void PutLE(Bytes& out, std::uint64_t v, std::uint32_t n)
{
    for (std::uint32_t i = 0; i < n; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The per-column facts that Encode needs; nested holds the columns of an embedded table.
struct ColInfo {
    std::uint32_t type = 0;
    std::int32_t precision = 0, scale = 0;
    std::int32_t width = 0; // WIDTH of a varying string or bytes column
    std::vector<ColInfo> nested;
};

// Encodes a non-null value of a packet type; varying values come without
// their prefix (lengthWord receives the length). A value that its column
// cannot hold as it is (a number out of range, a text beyond the width) is
// refused rather than cut.
Bytes Encode(const ColInfo& c, const Json& v, std::uint32_t& lengthWord, const std::string& where)
{
    const std::uint32_t type = c.type;
    // A varying value marked not_fetched is allowed only when SizeBits is 4. It gives no bytes and
    // a length word with only the top bit set.
    if (IsVarying(type) && v.is_object() && v.value("not_fetched", false)) {
        if (SizeBits(type) != 4)
            throw Bad{where};
        lengthWord = 0x80000000u;
        return {};
    }
    std::string text;
    if (v.is_string())
        text = v.get<std::string>();
    else if (v.is_boolean())
        text = v.get<bool>() ? "true" : "false";
    else if (v.is_number())
        text = v.dump();
    else
        throw Bad{where};
    ColumnType t;
    t.packetType = type;
    const std::uint32_t base = BaseType(type);
    t.width = c.width;
    t.decimals = c.scale;
    if (base == dsfldBCD || base == dsfldFMTBCD)
        t.width = c.precision ? c.precision : (static_cast<std::int32_t>(SizeBits(type)) - 2) * 2;
    std::string out, why;
    if (!EncodeText(t, text, out, why))
        throw Bad{where + " (value " + Shown(text) + ": " + why + ")"};
    // For varying types, this length word becomes the prefix or the PutField length.
    lengthWord = static_cast<std::uint32_t>(out.size());
    return Bytes(out.begin(), out.end());
}

Bytes AttrBytes(const Json& a, std::uint32_t& type, const std::string& where)
{
    // The type returned to the caller keeps dsIncInDelta; only the checks and the encoding use it
    // stripped.
    type = ParseHex32(a.at("type"), where);
    const std::uint32_t t = type & ~dsIncInDelta;
    std::uint32_t vs = 0;
    // A non-zero result refuses the type. vs receives the width that a varying value's length
    // prefix is written with below.
    if (CheckPacketType(t, true, &vs))
        throw Bad{where};
    const Json& v = a.at("value");
    Bytes out;
    ColInfo ci;
    // An array attribute is a 4-byte element count followed by each element's bytes with no length
    // prefixes; for example, [1,2] gives count 2 and then the two encoded values.
    if (t & dsArrayFldType) {
        if (!v.is_array())
            throw Bad{where};
        ci.type = t & ~dsArrayFldType;
        PutLE(out, v.size(), 4);
        for (const auto& e : v) {
            std::uint32_t lw = 0;
            Bytes b = Encode(ci, e, lw, where);
            out.insert(out.end(), b.begin(), b.end());
        }
        return out;
    }
    ci.type = t;
    std::uint32_t lw = 0;
    Bytes b = Encode(ci, v, lw, where);
    if (IsVarying(t))
        PutLE(out, lw, vs);
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Writes each column's descriptor and then its attributes. An embedded table's columns follow
// right after its own column, recursively. The table attributes and a closing empty attribute come
// last, and cols receives each column's ColInfo in the same order.
void Meta(IDSWriter& w, const Json& fields, const Json& tableAttrs, std::vector<ColInfo>& cols,
          const std::string& where)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Json& f = fields[i];
        const std::string fw = fmt::format("{} field {}", where, i + 1);
        TDSDataPacketFldDesc d{};
        const auto name = ToLatin(f.at("name").get<std::string>());
        // The name must convert to Latin and fit with its terminating zero, so at most sizeof
        // szFieldName − 1 bytes.
        if (!name || name->size() >= sizeof d.szFieldName)
            throw Bad{fw};
        std::memcpy(d.szFieldName, name->data(), name->size());
        ColInfo ci;
        ci.type = ParseHex32(f.at("packet_type"), fw);
        // The JSON "width" and "decimals" become precision and scale, which Encode uses for BCD
        // columns.
        ci.precision = f.value("width", 0);
        ci.scale = f.value("decimals", 0);
        d.iFieldType = static_cast<std::int32_t>(ci.type);
        d.iAttributes = static_cast<std::uint16_t>(f.value("flags", 0));
        if (EngineResult r = w.AddColumnDesc(&d))
            throw r;
        for (const auto& a : f.value("attrs", Json::array())) {
            // An integer WIDTH attribute on a varying column sets the limit beyond which Encode
            // refuses a text.
            if (a.value("name", "") == "WIDTH" && a.contains("value") && a["value"].is_number_integer() &&
                IsVarying(ci.type))
                ci.width = a["value"].get<std::int32_t>();
            std::uint32_t t = 0;
            Bytes v = AttrBytes(a, t, fw);
            if (EngineResult r = w.AddAttribute(fldAttrArea, a.at("name").get<std::string>().c_str(), t,
                                                static_cast<std::uint32_t>(v.size()), v.data()))
                throw r;
        }
        // A nested table's fields are described with no table attributes of their own.
        if (BaseType(ci.type) == dsfldEMBEDDEDTBL)
            Meta(w, f.value("fields", Json::array()), Json::array(), ci.nested, fw);
        cols.push_back(std::move(ci));
    }
    for (const auto& a : tableAttrs) {
        std::uint32_t t = 0;
        Bytes v = AttrBytes(a, t, where + " table attribute");
        if (EngineResult r = w.AddAttribute(pcktAttrArea, a.at("name").get<std::string>().c_str(), t,
                                            static_cast<std::uint32_t>(v.size()), v.data()))
            throw r;
    }
    if (EngineResult r = w.AddAttribute(pcktAttrArea, nullptr, 0, 0, nullptr))
        throw r;
}

void Rows(IDSWriter& w, const std::vector<ColInfo>& cols, const Json& status, const Json& rows,
          const std::string& where)
{
    // status and rows are parallel arrays and must have the same length.
    if (!rows.is_array() || !status.is_array() || status.size() != rows.size())
        throw Bad{where};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string rw = fmt::format("{} row {}", where, r);
        // Each row starts with its status byte; a status that is not a small number throws, and
        // Guarded catches it as a std::exception.
        const std::uint8_t st = status[r].get<std::uint8_t>();
        if (EngineResult e = w.PutField(fldIsChanged, 1, &st))
            throw e;
        const Json& row = rows[r];
        if (!row.is_array() || row.size() != cols.size())
            throw Bad{rw};
        for (std::size_t j = 0; j < cols.size(); ++j) {
            const Json& v = row[j];
            const ColInfo& c = cols[j];
            EngineResult e = DBERR_NONE;
            if (v.is_null())
                e = w.PutField(fldIsNull, 0, nullptr);
            else if (v.is_object() && v.value("unchanged", false))
                e = w.PutField(fldIsUnChanged, 0, nullptr);
            else if (BaseType(c.type) == dsfldEMBEDDEDTBL) {
                // An embedded table's value is a 4-byte row count, then its rows written through
                // the same writer, recursively.
                const Json& nrows = v.at("rows");
                std::uint8_t cnt[4];
                Wr32(cnt, static_cast<std::uint32_t>(nrows.size()));
                e = w.PutField(fldIsChanged, 4, cnt);
                if (!e)
                    Rows(w, c.nested, v.at("status"), nrows, rw);
            } else if (c.type & dsPseudoFldType) {
                e = w.PutField(fldIsChanged, 0, "");
            } else {
                std::uint32_t lw = 0;
                Bytes b = Encode(c, v, lw, fmt::format("{} column {}", rw, j + 1));
                // A varying column passes its length word, which may carry the not_fetched top
                // bit, rather than the byte count.
                e = w.PutField(fldIsChanged, IsVarying(c.type) ? lw : static_cast<std::uint32_t>(b.size()), b.data());
            }
            if (e)
                throw e;
        }
    }
}

// Runs a step of building a packet: a refused input value gives 9986 with
// where it was in `where`, an engine error its code.
template <class Step>
EngineResult Guarded(std::string& where, Step step)
{
    try {
        return step();
    } catch (const Bad& b) {
        where = b.where;
        return DBERR_INVALIDPARAM;
    } catch (EngineResult r) {
        return r;
    } catch (const std::exception& e) {
        where = e.what();
        return DBERR_INVALIDPARAM;
    }
}

} // namespace

EngineResult MakeMetadata(IDSWriter& w, const Json& fields, const Json& tableAttrs, std::string& where)
{
    return Guarded(where, [&] {
        std::vector<ColInfo> cols;
        Meta(w, fields, tableAttrs, cols, "metadata");
        return DBERR_NONE;
    });
}

// Checks a packet by appending it to a fresh base object; an empty packet passes a pointer to a
// static byte so that data() is not handed over when the vector is empty.
EngineResult CheckPacket(const std::vector<std::uint8_t>& packet)
{
    DSRef<IDSBase> t;
    if (EngineResult r = CreateDSBase(t.put()))
        return r;
    static const std::uint8_t kEmpty = 0;
    return t->AppendData(packet.empty() ? &kEmpty : packet.data(), packet.size(), 1);
}

EngineResult MakePacket(const Json& in, std::vector<std::uint8_t>& out, std::string& where)
{
    return Guarded(where, [&]() -> EngineResult {
        const Json& fields = in.at("fields");
        if (!fields.is_array())
            throw Bad{"fields"};
        DSRef<IDSWriter> w;
        if (EngineResult r = CreateDSWriter(w.put()))
            return r;
        // The writer is set up for sequential writing with the number of top-level fields.
        if (EngineResult r = w->Init_Sequential(1, static_cast<std::uint32_t>(fields.size())))
            return r;
        std::vector<ColInfo> cols;
        Meta(*w, fields, in.value("table_attrs", Json::array()), cols, "metadata");
        Rows(*w, cols, in.at("status"), in.at("rows"), "rows");
        // out receives the finished packet only when every step above succeeded.
        return w->GetDataPacket(&out);
    });
}

} // namespace dspacket

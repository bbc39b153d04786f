// Test helper: describes packets as columns and rows and builds them through
// the engine's packet writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/dsintf.h"

namespace enginetest {

using Bytes = std::vector<std::uint8_t>;

// One metadata attribute for Meta. name, type and value go to AddAttribute unchanged, and
// value.size() is passed as the length.
struct Attr {
    std::string name;
    std::uint32_t type;
    Bytes value; // as AddAttribute takes it (varying: with its prefix)
};

// A column as Meta describes it. flags becomes the descriptor's iAttributes. nested and
// nestedTableAttrs are read only when type passes Meta's nested-table mask test; otherwise they
// are ignored.
struct Col {
    std::string name;
    std::uint32_t type;
    std::uint16_t flags = 0;
    std::vector<Attr> attrs;
    std::vector<Col> nested; // nested-table columns
    std::vector<Attr> nestedTableAttrs;
};

struct Row;
// One cell of a row. kind picks the PutField call that PutRow makes. bytes, varying and lengthWord
// serve Value. rows and nestedCount serve Nested, where nestedCount goes out as a 4-byte count
// before the child rows.
struct Val {
    enum Kind { Null, Unchanged, Value, Nested } kind = Null;
    Bytes bytes;
    std::uint32_t lengthWord = 0; // varying values: the length (bit 31: not fetched)
    bool varying = false;
    std::vector<Row> rows;
    std::int32_t nestedCount = 0;
};

// status is written as a one-byte field ahead of the values. vals are written in order, so they
// must line up with the row's columns, including an ADT's children and nested columns.
struct Row {
    std::uint8_t status = 0;
    std::vector<Val> vals;
};

// The low two bytes of v, least significant first; higher bits are dropped. For example, U16(300)
// gives {0x2C, 0x01}.
inline Bytes U16(std::uint32_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }
// The low n bytes of v, least significant first. For example, LE(70000, 4) gives {0x70, 0x11,
// 0x01, 0x00}.
inline Bytes LE(std::uint64_t v, int n)
{
    Bytes b;
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return b;
}
inline Attr Width(std::uint32_t w) { return {"WIDTH", 0x00020002u, U16(w)}; }
inline Attr Decimals(std::uint32_t d) { return {"DECIMALS", 0x00020002u, U16(d)}; }
// The value is a two-byte length that counts the terminating zero, then the characters, then the
// zero. For example, SubType("Text") gives {5, 0, 'T', 'e', 'x', 't', 0}.
inline Attr SubType(const std::string& s)
{
    Bytes b = U16(static_cast<std::uint32_t>(s.size() + 1));
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
    return {"SUBTYPE", 0x00490002u, b};
}

// A default Val has kind Null, so PutRow sends it as fldIsNull with no bytes.
inline Val Null() { return Val{}; }
inline Val Unchanged()
{
    Val v;
    v.kind = Val::Unchanged;
    return v;
}
inline Val Fixed(Bytes b)
{
    Val v;
    v.kind = Val::Value;
    v.bytes = std::move(b);
    return v;
}
inline Val Int(std::int64_t x, int n) { return Fixed(LE(static_cast<std::uint64_t>(x), n)); }
// lengthWord is the full byte count, so zero bytes inside s stay part of the value. Var("") is a
// present value of length zero, not a null.
inline Val Var(const std::string& s)
{
    Val v;
    v.kind = Val::Value;
    v.varying = true;
    v.bytes.assign(s.begin(), s.end());
    v.lengthWord = static_cast<std::uint32_t>(s.size());
    return v;
}
inline Val VarBytes(Bytes b)
{
    Val v;
    v.kind = Val::Value;
    v.varying = true;
    v.lengthWord = static_cast<std::uint32_t>(b.size());
    v.bytes = std::move(b);
    return v;
}
// No bytes are held. For example, NotFetched(1234) puts 0x800004D2 in lengthWord, and PutRow
// passes that as the length with nothing behind it.
inline Val NotFetched(std::uint32_t len)
{
    Val v;
    v.kind = Val::Value;
    v.varying = true;
    v.lengthWord = 0x80000000u | len;
    return v;
}
// nestedCount is taken from rows.size() before rows is moved from.
inline Val NestedRows(std::vector<Row> rows)
{
    Val v;
    v.kind = Val::Nested;
    v.nestedCount = static_cast<std::int32_t>(rows.size());
    v.rows = std::move(rows);
    return v;
}
// A count with only bit 31 set, and no child rows to follow it.
inline Val NestedNotFetched()
{
    Val v;
    v.kind = Val::Nested;
    v.nestedCount = static_cast<std::int32_t>(0x80000000u);
    return v;
}

// Fill cols, tableAttrs and rows, then call Build. Build is const, so the same description can be
// built again after edits, as FurtherPackets does with rows.
class PacketBuilder {
public:
    std::vector<Col> cols;
    std::vector<Attr> tableAttrs;
    std::vector<Row> rows;

    // The writer gets the column count, then every column description and attribute, then the
    // rows, then GetDataPacket is called. The first nonzero result is returned; in that case out
    // is not written.
    engine::EngineResult Build(Bytes& out) const
    {
        engine::IDSWriter* raw = nullptr;
        if (auto r = engine::CreateDSWriter(&raw))
            return r;
        // raw is wrapped only after creation succeeded, so the DSRef releases the writer on every
        // later return.
        engine::DSRef<engine::IDSWriter> w(raw);
        // Only the top-level column count is given here; columns in cols[].nested are not part of
        // cols.size().
        if (auto r = w->Init_Sequential(1, static_cast<std::uint32_t>(cols.size())))
            return r;
        if (auto r = Meta(*w, cols, tableAttrs))
            return r;
        for (const auto& row : rows)
            if (auto r = PutRow(*w, row))
                return r;
        return w->GetDataPacket(&out);
    }

    // For callers that do not check the result: this returns whatever Build left in b.
    Bytes Packet() const
    {
        Bytes b;
        Build(b);
        return b;
    }

private:
    // Works depth first. Each column is followed by its attributes, then, for a nested-table
    // column, its own columns and table attributes. After the columns come this level's table
    // attributes, closed by an empty attribute. The recursive call closes each nested level the
    // same way.
    static engine::EngineResult Meta(engine::IDSWriter& w, const std::vector<Col>& cs, const std::vector<Attr>& ta)
    {
        for (const auto& c : cs) {
            engine::TDSDataPacketFldDesc d{};
            // The descriptor is value-initialised and strncpy copies at most size minus one bytes,
            // so a long name is cut but stays zero-terminated.
            std::strncpy(d.szFieldName, c.name.c_str(), sizeof d.szFieldName - 1);
            d.iFieldType = static_cast<std::int32_t>(c.type);
            d.iAttributes = c.flags;
            if (auto r = w.AddColumnDesc(&d))
                return r;
            for (const auto& a : c.attrs)
                if (auto r = w.AddAttribute(engine::fldAttrArea, a.name.c_str(), a.type,
                                            static_cast<std::uint32_t>(a.value.size()), a.value.data()))
                    return r;
            // Only types whose bits 16 to 21 equal 0x0E pass. 0x050E0001 and 0x050E0002 in the
            // tests do; 0x00490001 does not.
            if ((c.type & 0x3F0000u) == 0x0E0000u)
                if (auto r = Meta(w, c.nested, c.nestedTableAttrs))
                    return r;
        }
        for (const auto& a : ta)
            if (auto r = w.AddAttribute(engine::pcktAttrArea, a.name.c_str(), a.type,
                                        static_cast<std::uint32_t>(a.value.size()), a.value.data()))
                return r;
        // An attribute with a null name and zero length closes this level's metadata, as the
        // Writer misuse test also does before its first row.
        return w.AddAttribute(engine::pcktAttrArea, nullptr, 0, 0, nullptr);
    }

    // Writes one row, stopping at the first failing call. A Nested value writes its count, then
    // each child row through a recursive call, and the `if (!r)` guard skips the remaining
    // children after a failure.
    static engine::EngineResult PutRow(engine::IDSWriter& w, const Row& row)
    {
        if (auto r = w.PutField(engine::fldIsChanged, 1, &row.status))
            return r;
        for (const auto& v : row.vals) {
            engine::EngineResult r = 0;
            switch (v.kind) {
            case Val::Null: r = w.PutField(engine::fldIsNull, 0, nullptr); break;
            case Val::Unchanged: r = w.PutField(engine::fldIsUnChanged, 0, nullptr); break;
            case Val::Value:
                // Varying values pass lengthWord, which can carry bit 31 for a value that was not
                // fetched. Fixed values pass their byte count.
                r = w.PutField(engine::fldIsChanged,
                               v.varying ? v.lengthWord : static_cast<std::uint32_t>(v.bytes.size()), v.bytes.data());
                break;
            case Val::Nested: {
                std::uint8_t cnt[4];
                // The four bytes of nestedCount are copied in host byte order.
                std::memcpy(cnt, &v.nestedCount, 4);
                r = w.PutField(engine::fldIsChanged, 4, cnt);
                for (const auto& nr : v.rows)
                    if (!r)
                        r = PutRow(w, nr);
                break;
            }
            }
            if (r)
                return r;
        }
        return 0;
    }
};

// The main form's table packet (66 bytes).
inline Bytes MainFormPacket()
{
    return {0x96, 0x19, 0xC0, 0x5A, 0x01, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00,
            0x00, 0x03, 0x00, 0x00, 0x00, 0x42, 0x00, 0x06, 'c',  'o',  'd',  'i',  'g',  'o',  0x04, 0x00, 0x01,
            0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 'n',  'o',  'm',  'e',  0x01, 0x00, 0x49, 0x00, 0x00, 0x00, 0x01,
            0x00, 0x05, 'W',  'I',  'D',  'T',  'H',  0x02, 0x00, 0x02, 0x00, 0x32, 0x00, 0x00, 0x00};
}

// A table read from a packet (nullptr result code on failure).
inline engine::EngineResult Load(const Bytes& p, engine::DSRef<engine::IDSBase>& t)
{
    if (auto r = engine::CreateDSBase(t.put()))
        return r;
    return t->AppendData(p.data(), p.size(), 1);
}

inline engine::DSRef<engine::IDSCursor> OpenCursor(engine::IDSBase* t)
{
    engine::DSRef<engine::IDSCursor> c;
    engine::CreateDSCursor(c.put());
    c->InitCursor(t);
    return c;
}

} // namespace enginetest

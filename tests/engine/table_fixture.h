// Test helper: small tables of (int32 k, string s) rows and reading a
// cursor's visible rows.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "packet_builder.h"

namespace enginetest {

using Cell = std::optional<std::string>;

// A nullopt k or s becomes a null cell in MakeTable.
struct KS {
    std::optional<std::int32_t> k;
    Cell s;
};

inline engine::DSRef<engine::IDSBase> MakeTable(const std::vector<KS>& rows, int width = 20)
{
    PacketBuilder b;
    // Width 253 or less picks one type code for s and anything wider picks the other; the width is
    // also passed as the column's Width attribute.
    b.cols = {{"k", 0x00010004u},
              {"s", width <= 253 ? 0x00490001u : 0x00490002u, 0, {Width(static_cast<std::uint32_t>(width))}}};
    for (const auto& r : rows)
        b.rows.push_back(
            Row{0, {r.k ? Int(*r.k, 4) : Null(), r.s ? Var(r.s->empty() ? std::string(1, '\0') : *r.s) : Null()}});
    engine::DSRef<engine::IDSBase> t;
    Load(b.Packet(), t);
    return t;
}

// k values of the rows a cursor shows from BOF to EOF (nullopt k as -999).
inline std::vector<std::int32_t> VisibleK(engine::IDSCursor* c)
{
    std::vector<std::int32_t> out;
    // After MoveToBOF, each MoveRelative(1) steps onto the next row. The first non-zero result, at
    // EOF, ends the loop, so an empty table gives an empty vector.
    c->MoveToBOF();
    while (c->MoveRelative(1) == engine::DBERR_NONE) {
        std::int32_t k = 0;
        engine::DSBool blank = 0;
        c->GetField(nullptr, 1, &k, &blank);
        out.push_back(blank ? -999 : k);
    }
    return out;
}

// Works like VisibleK but for field 2, read into a zeroed buffer; a blank value becomes the text
// <null>.
inline std::vector<std::string> VisibleS(engine::IDSCursor* c)
{
    std::vector<std::string> out;
    c->MoveToBOF();
    while (c->MoveRelative(1) == engine::DBERR_NONE) {
        char buf[2048] = {};
        engine::DSBool blank = 0;
        c->GetField(nullptr, 2, buf, &blank);
        out.push_back(blank ? "<null>" : buf);
    }
    return out;
}

// Entries missing from desc or ci mean ascending and case-sensitive, so IndexOn("i", {1, 2},
// {true}) sorts field 1 descending and field 2 ascending.
inline engine::DSIDXDesc IndexOn(const char* name, std::vector<int> fields, std::vector<bool> desc = {},
                                 std::vector<bool> ci = {}, bool unique = false)
{
    engine::DSIDXDesc d{};
    std::snprintf(d.szName, sizeof d.szName, "%s", name);
    d.iFields = static_cast<std::int32_t>(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        d.iKeyFields[i] = fields[i];
        d.bDescending[i] = i < desc.size() && desc[i];
        d.bCaseInsensitive[i] = i < ci.size() && ci[i];
    }
    d.bUnique = unique;
    return d;
}

// A key buffer in record layout for the (k, s) table.
inline std::vector<std::uint8_t> Key(engine::IDSCursor* c, std::optional<std::int32_t> k, Cell s)
{
    engine::DSProps p{};
    c->GetCursorProps(&p);
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(p.iRecBufSize), 0);
    // A nullopt k or s passes nullptr to PutField. Both fields go into a zeroed buffer sized to
    // the cursor's record size.
    c->PutField(buf.data(), 1, k ? &*k : nullptr);
    c->PutField(buf.data(), 2, s ? s->c_str() : nullptr);
    return buf;
}

} // namespace enginetest

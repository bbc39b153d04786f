// Test helper: master-detail tables. Linked joins a master (id, name) table
// to a separate detail (master id, text) table by fields; NestedLinked
// leads a cursor over a nested table from a cursor over its master.
#pragma once

#include <string>
#include <vector>

#include "edit_fixture.h"

namespace enginetest {

using Strings = std::vector<std::string>;

// Orders (id, name) masters with details (master id, text).
struct Linked {
    engine::DSRef<engine::IDSBase> master = MakeTable({{1, "one"}, {2, "two"}, {3, "three"}, {4, "four"}});
    engine::DSRef<engine::IDSBase> detail = MakeTable({{1, "a"}, {2, "b"}, {1, "c"}, {3, "d"}, {1, "e"}});
    engine::DSRef<engine::IDSCursor> m, d;

    explicit Linked(bool link = true)
    {
        EXPECT_EQ(detail->CreateIndex(&ByK()), engine::DBERR_NONE);
        m = OpenCursor(master.get());
        d = OpenCursor(detail.get());
        EXPECT_EQ(d->UseIndexOrder("byK"), engine::DBERR_NONE);
        if (link) {
            EXPECT_EQ(Link(), engine::DBERR_NOCURRREC); // the master starts before its first record
        }
    }
    static const engine::DSIDXDesc& ByK()
    {
        static const engine::DSIDXDesc ix = IndexOn("byK", {1});
        return ix;
    }
    engine::EngineResult Link()
    {
        const std::uint32_t mf = 1, df = 1;
        return m->LinkCursors(1, &mf, &df, d.get());
    }
    // The detail rows of the master with an id.
    Strings DetailsOf(std::int32_t id)
    {
        EXPECT_TRUE(GoTo(m.get(), id));
        EXPECT_EQ(d->ResyncWithMaster(), engine::DBERR_NONE);
        return VisibleS(d.get());
    }
};

inline std::int32_t Count(engine::IDSCursor* c)
{
    std::int32_t n = -1;
    c->GetRecordCount(&n);
    return n;
}

inline PacketBuilder NestedPacket()
{
    PacketBuilder b;
    Col orders{"orders", 0x050E0001u};
    orders.nested = {{"qty", 0x00010004u}};
    b.cols = {{"id", 0x00010004u}, orders};
    b.rows = {Row{0, {Int(1, 4), NestedRows({Row{0, {Int(10, 4)}}, Row{0, {Int(11, 4)}}})}},
              Row{0, {Int(2, 4), NestedRows({})}}, Row{0, {Int(3, 4), NestedRows({Row{0, {Int(30, 4)}}})}},
              Row{0, {Int(4, 4), NestedNotFetched()}}, Row{0, {Int(5, 4), Null()}}};
    return b;
}

struct NestedLinked {
    engine::DSRef<engine::IDSBase> t, nested;
    engine::DSRef<engine::IDSCursor> m, d;
    explicit NestedLinked(const Bytes& packet, std::uint32_t field = 2)
    {
        EXPECT_EQ(Load(packet, t), engine::DBERR_NONE);
        EXPECT_EQ(t->GetEmbeddedDS(field, nested.put()), engine::DBERR_NONE);
        m = OpenCursor(t.get());
        d = OpenCursor(nested.get());
        m->LinkCursors(0, nullptr, nullptr, d.get());
    }
    std::vector<std::int32_t> DetailsOf(std::int32_t id)
    {
        EXPECT_TRUE(GoTo(m.get(), id));
        d->ResyncWithMaster();
        return VisibleK(d.get());
    }
    Bytes Stream()
    {
        Bytes p;
        EXPECT_EQ(t->StreamDS(&p), engine::DBERR_NONE);
        return p;
    }
};

inline engine::EngineResult InsertQty(engine::IDSCursor* d, std::int32_t qty)
{
    auto buf = RecBuf(d);
    d->InitRecord(buf.data());
    d->PutField(buf.data(), 1, &qty);
    return d->InsertRecord(buf.data());
}

using Ints = std::vector<std::int32_t>;

} // namespace enginetest

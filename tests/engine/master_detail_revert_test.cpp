// Reverting master records whose details changed: the masters' and the
// details' logs stay paired, so that the table is saved and read back and
// undo through the master takes back exactly the detail changes left.
#include <gtest/gtest.h>

#include <functional>

#include "master_detail_fixture.h"

using namespace engine;
using namespace enginetest;

namespace {

EngineResult SetId(IDSCursor* m, std::int32_t v)
{
    auto buf = RecBuf(m);
    if (EngineResult r = m->GetCurrentRecord(buf.data()))
        return r;
    m->PutField(buf.data(), 1, &v);
    return m->ModifyRecord(buf.data());
}

// Saves a table and reads the packet back.
EngineResult SaveAndRead(IDSBase* t)
{
    Bytes p;
    if (EngineResult r = t->StreamDS(&p))
        return r;
    DSRef<IDSBase> back;
    return Load(p, back);
}

EngineResult DeleteFirst(IDSCursor* c)
{
    c->MoveToBOF();
    if (EngineResult r = c->MoveRelative(1))
        return r;
    return c->DeleteRecord();
}

} // namespace

TEST(RevertMaster, FieldLinkedMasterKeepsItsLogPairedWithTheDetails)
{
    struct Case {
        const char* name;
        std::int32_t semantics;
        std::function<void(Linked&)> change; // leaves the master to revert current
        std::int32_t master;                 // the master record after the revert (0: none)
        Strings details;                     // its details then
        std::int32_t masterChanges;          // net changes of the master table then
        int undos;                           // steps undo takes through the master afterwards
    };
    const std::vector<Case> cases = {
        {"modified master, then a detail inserted",
         0,
         [](Linked& l) {
             ASSERT_TRUE(GoTo(l.m.get(), 4));
             ASSERT_EQ(Modify(l.m.get(), "FOUR"), DBERR_NONE);
             ASSERT_EQ(l.DetailsOf(4), Strings{});
             ASSERT_EQ(Insert(l.d.get(), 0, "y"), DBERR_NONE);
             ASSERT_TRUE(GoTo(l.m.get(), 4));
         },
         4,
         {"y"},
         1,
         1},
        {"inserted master whose detail came and went",
         0,
         [](Linked& l) {
             ASSERT_EQ(Insert(l.m.get(), 5, "five"), DBERR_NONE);
             ASSERT_EQ(l.DetailsOf(5), Strings{});
             ASSERT_EQ(Insert(l.d.get(), 0, "y"), DBERR_NONE);
             ASSERT_EQ(DeleteFirst(l.d.get()), DBERR_NONE);
             ASSERT_TRUE(GoTo(l.m.get(), 5));
         },
         0,
         {},
         0,
         0},
        {"inserted master whose detail goes by the cascade",
         mdCASCADEDEL,
         [](Linked& l) {
             ASSERT_EQ(Insert(l.m.get(), 5, "five"), DBERR_NONE);
             ASSERT_EQ(l.DetailsOf(5), Strings{});
             ASSERT_EQ(Insert(l.d.get(), 0, "y"), DBERR_NONE);
             ASSERT_TRUE(GoTo(l.m.get(), 5));
         },
         0,
         {},
         0,
         0},
        {"master deleted with its details",
         mdCASCADEDEL,
         [](Linked& l) {
             ASSERT_TRUE(GoTo(l.m.get(), 1));
             ASSERT_EQ(l.m->DeleteRecord(), DBERR_NONE);
         },
         1,
         {"a", "c", "e"},
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Linked l;
        ASSERT_EQ(l.master->SetProp(dspropMD_SEMANTICS, static_cast<std::uintptr_t>(c.semantics)), DBERR_NONE);
        // an earlier detail change of another master stays paired too
        ASSERT_EQ(l.DetailsOf(2), Strings{"b"});
        ASSERT_EQ(Insert(l.d.get(), 0, "x"), DBERR_NONE);
        c.change(l);
        ASSERT_EQ(l.m->RevertRecord(), DBERR_NONE);
        if (c.master != 0)
            EXPECT_EQ(l.DetailsOf(c.master), c.details);
        else
            EXPECT_FALSE(GoTo(l.m.get(), 5));
        EXPECT_EQ(Prop(l.master.get(), dspropNOOFCHANGES), c.masterChanges + 1);
        EXPECT_EQ(SaveAndRead(l.master.get()), DBERR_NONE);
        EXPECT_EQ(SaveAndRead(l.detail.get()), DBERR_NONE);
        // a master inserted now takes the freed slot; undo takes it back,
        // then what the revert left, then the earlier detail insert
        ASSERT_EQ(Insert(l.m.get(), 6, "six"), DBERR_NONE);
        ASSERT_EQ(l.m->UndoLastChange(0), DBERR_NONE);
        for (int i = 0; i < c.undos; ++i)
            ASSERT_EQ(l.m->UndoLastChange(0), DBERR_NONE);
        EXPECT_EQ(l.DetailsOf(2), (Strings{"b", "x"}));
        ASSERT_EQ(l.m->UndoLastChange(0), DBERR_NONE);
        EXPECT_EQ(l.DetailsOf(2), Strings{"b"});
        EXPECT_EQ(l.m->UndoLastChange(0), DBERR_NOTHINGTOUNDO);
        EXPECT_EQ(l.d->UndoLastChange(0), DBERR_NOTHINGTOUNDO);
        EXPECT_EQ(Prop(l.detail.get(), dspropRECORDSINDS), 5);
        EXPECT_EQ(l.DetailsOf(1), (Strings{"a", "c", "e"}));
        EXPECT_EQ(l.DetailsOf(4), Strings{});
    }
}

TEST(RevertMaster, NestedMasterKeepsItsLogPairedWithTheDetails)
{
    struct Case {
        const char* name;
        std::int32_t semantics;
        std::function<void(NestedLinked&)> change; // leaves the master to revert current
        std::int32_t master;                       // the master record after the revert (0: none)
        Ints details;                              // its details then
        std::int32_t masterChanges;                // net changes of the master table then
        int undos;                                 // steps undo takes through the master afterwards
    };
    const std::vector<Case> cases = {
        {"modified master, then a detail inserted",
         0,
         [](NestedLinked& n) {
             ASSERT_TRUE(GoTo(n.m.get(), 2));
             ASSERT_EQ(SetId(n.m.get(), 20), DBERR_NONE);
             ASSERT_EQ(n.DetailsOf(20), Ints{});
             ASSERT_EQ(InsertQty(n.d.get(), 7), DBERR_NONE);
             ASSERT_TRUE(GoTo(n.m.get(), 20));
         },
         2,
         {7},
         1,
         1},
        {"inserted master whose detail came and went",
         0,
         [](NestedLinked& n) {
             ASSERT_EQ(Insert(n.m.get(), 6, std::nullopt), DBERR_NONE);
             ASSERT_EQ(n.DetailsOf(6), Ints{});
             ASSERT_EQ(InsertQty(n.d.get(), 7), DBERR_NONE);
             ASSERT_EQ(InsertQty(n.d.get(), 8), DBERR_NONE);
             ASSERT_EQ(DeleteFirst(n.d.get()), DBERR_NONE);
             ASSERT_EQ(DeleteFirst(n.d.get()), DBERR_NONE);
             ASSERT_TRUE(GoTo(n.m.get(), 6));
         },
         0,
         {},
         0,
         0},
        {"inserted master whose details go by the cascade",
         mdCASCADEDEL,
         [](NestedLinked& n) {
             ASSERT_EQ(Insert(n.m.get(), 6, std::nullopt), DBERR_NONE);
             ASSERT_EQ(n.DetailsOf(6), Ints{});
             ASSERT_EQ(InsertQty(n.d.get(), 7), DBERR_NONE);
             ASSERT_EQ(InsertQty(n.d.get(), 8), DBERR_NONE);
             ASSERT_TRUE(GoTo(n.m.get(), 6));
         },
         0,
         {},
         0,
         0},
        {"master deleted with its details",
         mdCASCADEDEL,
         [](NestedLinked& n) {
             ASSERT_TRUE(GoTo(n.m.get(), 1));
             ASSERT_EQ(n.m->DeleteRecord(), DBERR_NONE);
         },
         1,
         {10, 11},
         0,
         0},
        {"modified master deleted with its details",
         mdCASCADEDEL,
         [](NestedLinked& n) {
             ASSERT_TRUE(GoTo(n.m.get(), 1));
             ASSERT_EQ(SetId(n.m.get(), 100), DBERR_NONE);
             ASSERT_EQ(n.m->DeleteRecord(), DBERR_NONE);
         },
         1,
         {10, 11},
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NestedLinked n(NestedPacket().Packet());
        ASSERT_EQ(n.t->SetProp(dspropMD_SEMANTICS, static_cast<std::uintptr_t>(c.semantics)), DBERR_NONE);
        // an earlier detail change of another master stays paired too
        ASSERT_EQ(n.DetailsOf(3), Ints{30});
        ASSERT_EQ(InsertQty(n.d.get(), 31), DBERR_NONE);
        c.change(n);
        ASSERT_EQ(n.m->RevertRecord(), DBERR_NONE);
        if (c.master != 0)
            EXPECT_EQ(n.DetailsOf(c.master), c.details);
        else
            EXPECT_FALSE(GoTo(n.m.get(), 6));
        EXPECT_EQ(Prop(n.t.get(), dspropNOOFCHANGES), c.masterChanges + 1);
        EXPECT_EQ(SaveAndRead(n.t.get()), DBERR_NONE);
        // the packet reads back with the same pending changes
        NestedLinked back(n.Stream());
        EXPECT_EQ(back.Stream(), n.Stream());
        for (NestedLinked* x : {&n, &back}) {
            ASSERT_EQ(Insert(x->m.get(), 7, std::nullopt), DBERR_NONE);
            ASSERT_EQ(x->m->UndoLastChange(0), DBERR_NONE);
            for (int i = 0; i < c.undos; ++i)
                ASSERT_EQ(x->m->UndoLastChange(0), DBERR_NONE);
            EXPECT_EQ(x->DetailsOf(3), (Ints{30, 31}));
            ASSERT_EQ(x->m->UndoLastChange(0), DBERR_NONE);
            EXPECT_EQ(x->DetailsOf(3), Ints{30});
            EXPECT_EQ(x->m->UndoLastChange(0), DBERR_NOTHINGTOUNDO);
            EXPECT_EQ(Prop(x->nested.get(), dspropNOOFCHANGES), 0);
            EXPECT_EQ(x->DetailsOf(1), (Ints{10, 11}));
            EXPECT_EQ(x->DetailsOf(2), Ints{});
        }
    }
}

TEST(RevertMaster, RevertingACascadedDeleteKeepsEarlierDetailDeletions)
{
    // detail 10 of master 1 goes on its own, then master 2 changes, then
    // master 1 goes with detail 11: reverting master 1 brings it back with
    // 11; undo then takes back 2's change and the deletion of 10. The same
    // after the table is saved and read back.
    NestedLinked n(NestedPacket().Packet());
    ASSERT_EQ(n.t->SetProp(dspropMD_SEMANTICS, mdCASCADEDEL), DBERR_NONE);
    ASSERT_EQ(n.DetailsOf(1), (Ints{10, 11}));
    ASSERT_EQ(DeleteFirst(n.d.get()), DBERR_NONE);
    ASSERT_TRUE(GoTo(n.m.get(), 2));
    ASSERT_EQ(SetId(n.m.get(), 20), DBERR_NONE);
    ASSERT_TRUE(GoTo(n.m.get(), 1));
    ASSERT_EQ(n.m->DeleteRecord(), DBERR_NONE);
    NestedLinked back(n.Stream());
    for (NestedLinked* x : {&n, &back}) {
        SCOPED_TRACE(x == &n ? "as edited" : "read back");
        // the deleted master, through the change-log order's deletions
        auto view = OpenCursor(x->t.get());
        ASSERT_EQ(x->t->SetProp(dspropCHANGEINDEX_VIEW, 2), DBERR_NONE);
        ASSERT_EQ(view->UseIndexOrder("CHANGEINDEX"), DBERR_NONE);
        ASSERT_EQ(VisibleK(view.get()), Ints{1});
        ASSERT_EQ(view->MoveRelative(-1), DBERR_NONE);
        ASSERT_EQ(view->RevertRecord(), DBERR_NONE);
        EXPECT_EQ(x->DetailsOf(1), Ints{11});
        EXPECT_EQ(x->DetailsOf(20), Ints{});
        ASSERT_EQ(x->m->UndoLastChange(0), DBERR_NONE);
        EXPECT_EQ(x->DetailsOf(2), Ints{});
        ASSERT_EQ(x->m->UndoLastChange(0), DBERR_NONE);
        EXPECT_EQ(x->DetailsOf(1), (Ints{10, 11}));
        EXPECT_EQ(x->m->UndoLastChange(0), DBERR_NOTHINGTOUNDO);
        EXPECT_EQ(Prop(x->nested.get(), dspropNOOFCHANGES), 0);
    }
}

TEST(RevertMaster, RevertingADetailCancelsTheEntryOfItsOwnMaster)
{
    // a detail of master 1, then one of master 2; reverting the first
    // leaves master 2's entry, so master 2 still counts as changed and undo
    // through the master takes back its detail
    NestedLinked n(NestedPacket().Packet());
    ASSERT_EQ(n.DetailsOf(1), (Ints{10, 11}));
    ASSERT_EQ(InsertQty(n.d.get(), 12), DBERR_NONE);
    ASSERT_EQ(n.DetailsOf(2), Ints{});
    ASSERT_EQ(InsertQty(n.d.get(), 20), DBERR_NONE);
    ASSERT_EQ(n.DetailsOf(1), (Ints{10, 11, 12}));
    ASSERT_TRUE(n.d->MoveRelative(-1) == DBERR_NONE);
    ASSERT_EQ(n.d->RevertRecord(), DBERR_NONE);
    EXPECT_EQ(n.DetailsOf(1), (Ints{10, 11}));
    EXPECT_EQ(Prop(n.t.get(), dspropNOOFCHANGES), 1);
    ASSERT_EQ(n.m->UndoLastChange(0), DBERR_NONE);
    EXPECT_EQ(n.DetailsOf(2), Ints{});
    EXPECT_EQ(n.m->UndoLastChange(0), DBERR_NOTHINGTOUNDO);
}

// Master-detail links: detail cursors linked by fields to a separate table
// and over nested tables, editing through them with the masters' change
// logs, cascades, and attaching a table as a nested table.
#include <gtest/gtest.h>

#include <cstring>

#include "master_detail_fixture.h"

using namespace engine;
using namespace enginetest;

// Tests how a detail cursor linked to a master cursor behaves, judged by result codes and the rows
// the detail shows: over a separate table joined by fields, or over a nested table linked with no
// fields. Every test builds its own tables from Linked, NestedLinked, MakeTable or a PacketBuilder
// packet, so no state passes from one test to the next. Edits through the detail are expected to
// land in the master's change log, so undo and revert on the master take them back. Cascade flags
// set through dspropMD_SEMANTICS decide whether master deletes and key changes carry down to the
// details or are refused. Other tests reload streamed packets to check that rows and logs round
// trip, and attach one table to another with MakeEmbedded.
TEST(MasterDetail, DetailOrderMustBeginWithTheLinkFields)
{
    // Each case gives an index to put on the detail, its key fields, the field pair to link, and
    // the result LinkCursors must give.
    struct Case {
        const char* order; // nullptr: the default order (no key fields)
        std::vector<int> keys;
        std::uint32_t masterField, detailField;
        EngineResult expected;
    };
    // Orders led by field 1 pass the order check and get as far as DBERR_NOCURRREC. The default
    // order, or one led by field 2, gives DBERR_OUTOFRANGE. Master field 3 and detail field 0 are
    // out of range and give DBERR_INVALIDPARAM, and so does linking integer field 1 to string
    // field 2.
    const std::vector<Case> cases = {
        {nullptr, {}, 1, 1, DBERR_OUTOFRANGE},  {"byS", {2}, 1, 1, DBERR_OUTOFRANGE},
        {"byK", {1}, 1, 1, DBERR_NOCURRREC},    {"byKS", {1, 2}, 1, 1, DBERR_NOCURRREC},
        {"byK", {1}, 3, 1, DBERR_INVALIDPARAM}, {"byK", {1}, 1, 0, DBERR_INVALIDPARAM},
        {"byS", {2}, 1, 2, DBERR_INVALIDPARAM}, // an integer cannot link to a string
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order ? c.order : "default");
        Linked l(false);
        if (c.order) {
            const DSIDXDesc ix = IndexOn(c.order, c.keys);
            // The index goes on the detail table and is then chosen on the detail cursor, so
            // LinkCursors sees it as the cursor's current order.
            l.detail->CreateIndex(&ix);
            ASSERT_EQ(l.d->UseIndexOrder(c.order), DBERR_NONE);
        } else {
            ASSERT_EQ(l.d->UseIndexOrder(nullptr), DBERR_NONE);
        }
        EXPECT_EQ(l.m->LinkCursors(1, &c.masterField, &c.detailField, l.d.get()), c.expected);
    }
}

TEST(MasterDetail, DetailShowsTheRecordsOfTheMastersCurrentRecord)
{
    Linked l;
    // Before the master moves to a record, the detail shows nothing.
    EXPECT_EQ(Count(l.d.get()), 0);
    const std::vector<std::pair<std::int32_t, Strings>> cases = {
        {1, {"a", "c", "e"}}, {2, {"b"}}, {4, {}}, {3, {"d"}}, {1, {"a", "c", "e"}}};
    for (const auto& [id, rows] : cases) {
        SCOPED_TRACE(id);
        EXPECT_EQ(l.DetailsOf(id), rows);
        EXPECT_EQ(Count(l.d.get()), static_cast<std::int32_t>(rows.size()));
    }
    // the detail keeps its order switch within orders that begin with the link fields
    EXPECT_EQ(l.d->UseIndexOrder(nullptr), DBERR_OUTOFRANGE);
    // A sort on field 2 alone does not begin with link field 1, so it is refused just like the
    // default order.
    const std::uint32_t byS = 2;
    EXPECT_EQ(l.d->SortOnFields(1, &byS, nullptr, nullptr), DBERR_OUTOFRANGE);
}

TEST(MasterDetail, MasterWithoutCurrentRecordEmptiesTheDetail)
{
    struct Case {
        const char* name;
        void (*place)(IDSCursor* m);
    };
    // Master 4 is the one deleted because it has no details, so it can go without cascades. Each
    // of the four cases leaves the master with no current record.
    const std::vector<Case> cases = {
        {"BOF", [](IDSCursor* m) { m->MoveToBOF(); }},
        {"EOF", [](IDSCursor* m) { m->MoveToEOF(); }},
        {"deleted",
         [](IDSCursor* m) {
             ASSERT_TRUE(GoTo(m, 4));
             ASSERT_EQ(m->DeleteRecord(), DBERR_NONE);
         }},
        {"crack", [](IDSCursor* m) { ASSERT_EQ(m->SetProp(curpropSETCRACK, 0), DBERR_NONE); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Linked l;
        // The detail is filled from master 1 first, so the empty result later shows a real change
        // and not the starting state.
        ASSERT_EQ(l.DetailsOf(1).size(), 3u);
        ASSERT_TRUE(GoTo(l.m.get(), 1));
        c.place(l.m.get());
        // With no master record, the detail is empty, has no current record, hits EOF on a step
        // forward, and refuses inserts because there is no master value to copy.
        EXPECT_EQ(l.d->ResyncWithMaster(), DBERR_NOCURRREC);
        EXPECT_EQ(Count(l.d.get()), 0);
        EXPECT_EQ(l.d->GetCurrentRecord(nullptr), DBERR_NOCURRREC);
        EXPECT_EQ(l.d->MoveRelative(1), DBERR_EOF);
        EXPECT_EQ(Insert(l.d.get(), 1, "x"), DBERR_NOMASTERRECORD);
    }
}

TEST(MasterDetail, DetailInsertTakesTheMastersLinkValues)
{
    Linked l;
    ASSERT_EQ(l.DetailsOf(2), Strings{"b"});
    auto buf = RecBuf(l.d.get());
    // InitRecord on a linked detail fills link field 1 with the master's value, 2, and marks it as
    // not blank.
    ASSERT_EQ(l.d->InitRecord(buf.data()), DBERR_NONE);
    std::int32_t k = 0;
    DSBool blank = 1;
    ASSERT_EQ(l.d->GetField(buf.data(), 1, &k, &blank), DBERR_NONE);
    EXPECT_EQ(k, 2);
    EXPECT_FALSE(blank);
    // a different value in the buffer still gives the master's
    EXPECT_EQ(Insert(l.d.get(), 99, "x"), DBERR_NONE);
    EXPECT_EQ(CurrentS(l.d.get()), "x");
    // A null buffer reads the current record; k reads 2, not the 99 that Insert was given.
    ASSERT_EQ(l.d->GetField(nullptr, 1, &k, &blank), DBERR_NONE);
    EXPECT_EQ(k, 2);
    EXPECT_EQ(VisibleS(l.d.get()), (Strings{"b", "x"}));
    // the link field keeps its value when the record is modified
    ASSERT_EQ(l.d->MoveToBOF(), DBERR_NONE);
    ASSERT_EQ(l.d->MoveRelative(1), DBERR_NONE);
    // Modify is given 3 for the link field, but the record stays under master 2, and master 3
    // still shows only d.
    EXPECT_EQ(Modify(l.d.get(), "b2", 3), DBERR_NONE);
    EXPECT_EQ(VisibleS(l.d.get()), (Strings{"b2", "x"}));
    EXPECT_EQ(l.DetailsOf(3), Strings{"d"});
}

TEST(MasterDetail, DetailChangesAreLoggedForTheMasterAndUndoneThroughIt)
{
    // Each step makes one change through the detail cursor and returns its result.
    struct Step {
        const char* name;
        EngineResult (*change)(IDSCursor* d);
    };
    const std::vector<Step> steps = {
        {"insert", [](IDSCursor* d) { return Insert(d, 0, "x"); }},
        {"modify",
         [](IDSCursor* d) {
             // GoTo with 1 lands on a, the first detail row, which becomes a2.
             GoTo(d, 1);
             return Modify(d, "a2");
         }},
        {"delete",
         [](IDSCursor* d) {
             // From BOF, two steps reach the second row, c, which is deleted.
             d->MoveToBOF();
             d->MoveRelative(2);
             return d->DeleteRecord();
         }},
    };
    Linked l;
    ASSERT_EQ(l.DetailsOf(1), (Strings{"a", "c", "e"}));
    // after[i] holds the detail's rows once step i is done; the three changes build on one
    // another.
    const std::vector<Strings> after = {{"a", "c", "e", "x"}, {"a2", "c", "e", "x"}, {"a2", "e", "x"}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].name);
        ASSERT_EQ(steps[i].change(l.d.get()), DBERR_NONE);
        EXPECT_EQ(VisibleS(l.d.get()), after[i]);
    }
    EXPECT_EQ(Prop(l.master.get(), dspropNOOFCHANGES), 1); // one master record with changed details
    EXPECT_EQ(Prop(l.master.get(), dspropUPDATESPENDING), 1);
    // undo through the master takes the detail changes back, newest first
    for (std::size_t i = steps.size(); i-- > 0;) {
        SCOPED_TRACE(i);
        ASSERT_EQ(l.m->UndoLastChange(0), DBERR_NONE);
        // The detail has to be resynced after each master undo to show the restored rows.
        ASSERT_EQ(l.d->ResyncWithMaster(), DBERR_NONE);
        EXPECT_EQ(VisibleS(l.d.get()), (i == 0 ? Strings{"a", "c", "e"} : after[i - 1]));
    }
    // Three master undos empty the master's log, and the detail has no entries of its own left to
    // undo.
    EXPECT_EQ(l.m->UndoLastChange(0), DBERR_NOTHINGTOUNDO);
    EXPECT_EQ(l.d->UndoLastChange(0), DBERR_NOTHINGTOUNDO);
    EXPECT_EQ(Prop(l.master.get(), dspropNOOFCHANGES), 0);
}

TEST(MasterDetail, UndoThroughTheDetailCancelsTheMastersEntry)
{
    Linked l;
    ASSERT_EQ(l.DetailsOf(2), Strings{"b"});
    ASSERT_EQ(Insert(l.d.get(), 0, "x"), DBERR_NONE);
    ASSERT_EQ(Insert(l.d.get(), 0, "y"), DBERR_NONE);
    // Undoing y through the detail also removes the master's entry for y.
    ASSERT_EQ(l.d->UndoLastChange(1), DBERR_NONE);
    EXPECT_EQ(VisibleS(l.d.get()), (Strings{"b", "x"}));
    // the master's remaining entry undoes the remaining detail change only
    ASSERT_EQ(l.m->UndoLastChange(0), DBERR_NONE);
    EXPECT_EQ(l.m->UndoLastChange(0), DBERR_NOTHINGTOUNDO);
    EXPECT_EQ(VisibleS(l.d.get()), Strings{"b"});
    // reverting a detail record cancels the entries of its changes too
    ASSERT_EQ(Insert(l.d.get(), 0, "z"), DBERR_NONE);
    ASSERT_EQ(Modify(l.d.get(), "z2"), DBERR_NONE);
    // z was inserted and then modified, so reverting it removes the row and both of its master
    // entries.
    ASSERT_EQ(l.d->RevertRecord(), DBERR_NONE);
    EXPECT_EQ(l.m->UndoLastChange(0), DBERR_NOTHINGTOUNDO);
    EXPECT_EQ(VisibleS(l.d.get()), Strings{"b"});
}

TEST(MasterDetail, NoMasterEntriesWithoutLogging)
{
    Linked l;
    // Logging is turned off on the detail table, so inserting x writes no master entry and the
    // master has nothing to undo.
    ASSERT_EQ(l.detail->SetProp(dspropLOGCHANGES, 0), DBERR_NONE);
    ASSERT_EQ(l.DetailsOf(2), Strings{"b"});
    ASSERT_EQ(Insert(l.d.get(), 0, "x"), DBERR_NONE);
    EXPECT_EQ(l.m->UndoLastChange(0), DBERR_NOTHINGTOUNDO);
    EXPECT_EQ(VisibleS(l.d.get()), (Strings{"b", "x"}));
}

TEST(MasterDetail, MasterRecordsWithDetails)
{
    // del and relink are the results expected from deleting master 1 and from changing master 3's
    // key.
    struct Case {
        const char* name;
        std::int32_t semantics;
        EngineResult del, relink;
    };
    // Without cascade flags, a master that has details can neither change its key nor be deleted.
    // With both flags set, both edits go through and are applied to the details.
    const std::vector<Case> cases = {
        {"no cascades", 0, DBERR_DETAILRECORDSEXIST, DBERR_NOCASCADEDUPDATES},
        {"cascades", mdCASCADEDEL | mdCASCADEMOD, DBERR_NONE, DBERR_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Linked l;
        ASSERT_EQ(l.master->SetProp(dspropMD_SEMANTICS, static_cast<std::uintptr_t>(c.semantics)), DBERR_NONE);
        ASSERT_TRUE(GoTo(l.m.get(), 3));
        // Master 3 owns detail d. Changing its key to 30 either moves d to 30 or is refused,
        // leaving d under 3.
        EXPECT_EQ(Modify(l.m.get(), "three", 30), c.relink);
        EXPECT_EQ(l.DetailsOf(c.relink == DBERR_NONE ? 30 : 3), Strings{"d"});
        ASSERT_TRUE(GoTo(l.m.get(), 1));
        EXPECT_EQ(l.m->DeleteRecord(), c.del);
        // master records without details change freely
        ASSERT_TRUE(GoTo(l.m.get(), 4));
        EXPECT_EQ(Modify(l.m.get(), "four", 40), DBERR_NONE);
        EXPECT_EQ(l.m->DeleteRecord(), DBERR_NONE);
        std::int32_t n = 0;
        l.detail->GetProp(dspropRECORDSINDS, &n);
        // The detail table holds five rows. A cascaded delete of master 1 removes a, c and e,
        // leaving 2.
        EXPECT_EQ(n, c.del == DBERR_NONE ? 2 : 5);
        // undo brings every cascaded change back
        while (l.m->UndoLastChange(0) == DBERR_NONE) {}
        // Master 1's rows come back and d is again under 3, so every cascaded change was logged on
        // the master.
        EXPECT_EQ(l.DetailsOf(1), (Strings{"a", "c", "e"}));
        EXPECT_EQ(l.DetailsOf(3), Strings{"d"});
    }
}

TEST(MasterDetail, ARefusedMasterEditLeavesItsDetailsAlone)
{
    // with cascades on, a master delete or modification that the master's
    // table refuses itself must not have changed the details first
    struct Case {
        const char* name;
        bool readOnly, uniqueKey;
        EngineResult modify, del;
    };
    const std::vector<Case> cases = {
        {"read-only master", true, false, DBERR_READONLYDB, DBERR_READONLYDB},
        {"key violation", false, true, DBERR_KEYVIOL, DBERR_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Linked l;
        ASSERT_EQ(l.master->SetProp(dspropMD_SEMANTICS, mdCASCADEDEL | mdCASCADEMOD), DBERR_NONE);
        if (c.uniqueKey) {
            // A unique index on master field 1 makes the change to 1 collide with the existing
            // master 1.
            const DSIDXDesc ix = IndexOn("uk", {1}, {}, {}, true);
            ASSERT_EQ(l.master->CreateIndex(&ix), DBERR_NONE);
        }
        // Read-only is set in both cases: true for the first case, false for the second.
        ASSERT_EQ(l.master->SetProp(dspropREADONLY, c.readOnly), DBERR_NONE);
        ASSERT_TRUE(GoTo(l.m.get(), 3));
        EXPECT_EQ(Modify(l.m.get(), "three", 1), c.modify); // 1 is taken under the unique key
        EXPECT_EQ(l.DetailsOf(3), Strings{"d"});
        EXPECT_EQ(l.DetailsOf(1), (Strings{"a", "c", "e"}));
        ASSERT_TRUE(GoTo(l.m.get(), 1));
        // In the key case, deleting master 1 is allowed and cascades: a, c and e go, leaving 2
        // rows and 3 logged detail changes. A read-only master refuses the delete and the detail
        // log stays empty.
        EXPECT_EQ(l.m->DeleteRecord(), c.del);
        EXPECT_EQ(Prop(l.detail.get(), dspropRECORDSINDS), c.del == DBERR_NONE ? 2 : 5);
        EXPECT_EQ(Prop(l.detail.get(), dspropNOOFCHANGES), c.del == DBERR_NONE ? 3 : 0);
    }
}

// ---------------------------------------------------------------------------
// Nested tables

TEST(MasterDetailNested, EditsThroughTheDetailCursorRoundTripWithTheirLogs)
{
    // Masters 2, 1 and 5 each take a new nested row whose qty is the id times 100; master 4
    // refuses because its details were not fetched.
    NestedLinked n(NestedPacket().Packet());
    const std::vector<std::pair<std::int32_t, EngineResult>> inserts = {
        {2, DBERR_NONE}, {1, DBERR_NONE}, {5, DBERR_NONE}, {4, DBERR_DETAILSNOTFETCHED}};
    for (const auto& [id, expected] : inserts) {
        SCOPED_TRACE(id);
        n.DetailsOf(id);
        EXPECT_EQ(InsertQty(n.d.get(), id * 100), expected);
    }
    EXPECT_EQ(n.DetailsOf(2), Ints{200});
    EXPECT_EQ(n.DetailsOf(1), (Ints{10, 11, 100}));
    EXPECT_EQ(n.DetailsOf(5), Ints{500}); // a master without a link number gets one
    // modifying the master record keeps its details (written once, read back once)
    ASSERT_TRUE(GoTo(n.m.get(), 1));
    auto buf = RecBuf(n.m.get());
    ASSERT_EQ(n.m->GetCurrentRecord(buf.data()), DBERR_NONE);
    const std::int32_t eleven = 11;
    // Master 1's id becomes 11; its nested rows stay with the record.
    n.m->PutField(buf.data(), 1, &eleven);
    ASSERT_EQ(n.m->ModifyRecord(buf.data()), DBERR_NONE);
    EXPECT_EQ(n.DetailsOf(11), (Ints{10, 11, 100}));
    // 11 now has details and no cascade is set, so the delete is refused.
    EXPECT_EQ(n.m->DeleteRecord(), DBERR_DETAILRECORDSEXIST);
    // unlinked cursors do not change nested records
    auto loose = OpenCursor(n.nested.get());
    EXPECT_EQ(InsertQty(loose.get(), 1), DBERR_NA);

    // The stream is reloaded, and the reload streams back to the same bytes.
    NestedLinked back(n.Stream());
    EXPECT_EQ(back.DetailsOf(2), Ints{200});
    EXPECT_EQ(back.DetailsOf(11), (Ints{10, 11, 100}));
    EXPECT_EQ(back.DetailsOf(3), Ints{30});
    EXPECT_EQ(back.DetailsOf(5), Ints{500});
    EXPECT_EQ(back.Stream(), n.Stream());
    // the logs came back with the rows: undo through the master, step by step
    const std::vector<std::pair<std::int32_t, Ints>> undone = {{1, {10, 11, 100}}, {5, {}}, {1, {10, 11}}, {2, {}}};
    for (const auto& [id, rows] : undone) {
        SCOPED_TRACE(id);
        ASSERT_EQ(back.m->UndoLastChange(0), DBERR_NONE);
        EXPECT_EQ(back.DetailsOf(id), rows);
    }
    EXPECT_EQ(back.m->UndoLastChange(0), DBERR_NOTHINGTOUNDO);
    EXPECT_EQ(back.DetailsOf(3), Ints{30});
}

TEST(MasterDetailNested, CascadedDeleteOfAMasterRecord)
{
    NestedLinked n(NestedPacket().Packet());
    // Only the top table gets mdCASCADEDEL.
    ASSERT_EQ(n.t->SetProp(dspropMD_SEMANTICS, mdCASCADEDEL), DBERR_NONE);
    ASSERT_TRUE(GoTo(n.m.get(), 1));
    ASSERT_EQ(n.m->DeleteRecord(), DBERR_NONE);
    // Master 1's two nested rows go with it, leaving the single nested row, 30, under master 3.
    EXPECT_EQ(VisibleK(n.m.get()), (Ints{2, 3, 4, 5}));
    EXPECT_EQ(Prop(n.nested.get(), dspropRECORDSINDS), 1);
    // The cascaded delete left exactly three master entries: three undos succeed and a fourth
    // finds nothing.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(n.m->UndoLastChange(0), DBERR_NONE);
    EXPECT_EQ(n.m->UndoLastChange(0), DBERR_NOTHINGTOUNDO);
    EXPECT_EQ(n.DetailsOf(1), (Ints{10, 11}));
}

TEST(MasterDetailNested, UnlinkedCursorsNeitherUndoNorRevertNestedRecords)
{
    NestedLinked n(NestedPacket().Packet());
    n.DetailsOf(1);
    ASSERT_EQ(InsertQty(n.d.get(), 12), DBERR_NONE);
    auto loose = OpenCursor(n.nested.get());
    // loose stands on the first nested record, which it did not create.
    ASSERT_EQ(loose->MoveRelative(1), DBERR_NONE);
    // A cursor that is not linked answers DBERR_NA to both undo and revert on nested rows.
    EXPECT_EQ(loose->UndoLastChange(1), DBERR_NA);
    EXPECT_EQ(loose->RevertRecord(), DBERR_NA);
    // the change stays for the master to take back
    EXPECT_EQ(n.DetailsOf(1), (Ints{10, 11, 12}));
    ASSERT_EQ(n.m->UndoLastChange(0), DBERR_NONE);
    EXPECT_EQ(n.DetailsOf(1), (Ints{10, 11}));
    EXPECT_EQ(n.m->UndoLastChange(0), DBERR_NOTHINGTOUNDO);
}

TEST(MasterDetailNested, ACascadeTwoLevelsDownIsUndoneThroughTheTopMaster)
{
    // customers (id, orders (qty, parts (p))): deleting an order takes its
    // parts; the customer's log gets an entry for each entry the orders'
    // log gained, so undo through the customer brings all of them back
    PacketBuilder b;
    // parts sits inside orders, and orders sits beside id at the top level, giving three levels.
    Col parts{"parts", 0x050E0001u};
    parts.nested = {{"p", 0x00010004u}};
    Col orders{"orders", 0x050E0002u};
    orders.nested = {{"qty", 0x00010004u}, parts};
    b.cols = {{"id", 0x00010004u}, orders};
    // One customer, 1, with one order of qty 10, whose parts are 100 and 101.
    b.rows = {Row{
        0,
        {Int(1, 4), NestedRows({Row{0, {Int(10, 4), NestedRows({Row{0, {Int(100, 4)}}, Row{0, {Int(101, 4)}}})}}})}}};
    DSRef<IDSBase> t, ordersT, partsT;
    ASSERT_EQ(Load(b.Packet(), t), DBERR_NONE);
    // Field 2 at each level is the nested column used to reach the table below.
    ASSERT_EQ(t->GetEmbeddedDS(2, ordersT.put()), DBERR_NONE);
    ASSERT_EQ(ordersT->GetEmbeddedDS(2, partsT.put()), DBERR_NONE);
    // Only the orders table cascades deletes, so deleting order 10 removes both of its parts.
    ASSERT_EQ(ordersT->SetProp(dspropMD_SEMANTICS, mdCASCADEDEL), DBERR_NONE);
    auto c = OpenCursor(t.get()), o = OpenCursor(ordersT.get()), p = OpenCursor(partsT.get());
    // Each level is linked to the one below with zero link fields, as nested tables are linked
    // throughout this file.
    c->LinkCursors(0, nullptr, nullptr, o.get());
    o->LinkCursors(0, nullptr, nullptr, p.get());
    // Puts the customer cursor on 1 and the order cursor on 10, resyncing each level below, and
    // returns the parts shown.
    auto partsOf10 = [&] {
        EXPECT_TRUE(GoTo(c.get(), 1));
        o->ResyncWithMaster();
        EXPECT_TRUE(GoTo(o.get(), 10));
        p->ResyncWithMaster();
        return VisibleK(p.get());
    };
    ASSERT_EQ(partsOf10(), (Ints{100, 101}));
    ASSERT_EQ(o->DeleteRecord(), DBERR_NONE);
    EXPECT_EQ(Prop(partsT.get(), dspropRECORDSINDS), 0);
    EngineResult undone = DBERR_NONE;
    // Undo is tried at most ten times, so a log that never empties fails the test instead of
    // looping forever.
    for (int i = 0; i < 10 && undone == DBERR_NONE; ++i)
        undone = c->UndoLastChange(0);
    EXPECT_EQ(undone, DBERR_NOTHINGTOUNDO);
    EXPECT_EQ(partsOf10(), (Ints{100, 101}));
    // After the undos, no table at any of the three levels keeps change entries.
    for (IDSBase* x : {t.get(), ordersT.get(), partsT.get()})
        EXPECT_EQ(Prop(x, dspropNOOFCHANGES), 0);
}

TEST(MasterDetailNested, DetailOnlyEditsCountAsChangedData)
{
    // a save on close asks the master whether its data changed: edits made
    // only in a nested table must answer yes, with and without logging
    for (const bool logging : {true, false}) {
        SCOPED_TRACE(logging);
        NestedLinked n(NestedPacket().Packet());
        ASSERT_EQ(n.t->SetProp(dspropLOGCHANGES, logging), DBERR_NONE);
        // The flag is cleared first, so a nonzero reading afterwards can only come from the nested
        // insert.
        ASSERT_EQ(n.t->SetProp(dspropDATAHASCHANGED, 0), DBERR_NONE);
        EXPECT_EQ(Prop(n.t.get(), dspropDATAHASCHANGED), 0);
        n.DetailsOf(1);
        ASSERT_EQ(InsertQty(n.d.get(), 12), DBERR_NONE);
        EXPECT_GT(Prop(n.t.get(), dspropDATAHASCHANGED), 0);
        ASSERT_EQ(n.t->SetProp(dspropDATAHASCHANGED, 0), DBERR_NONE); // clears the nested tables too
        EXPECT_EQ(Prop(n.t.get(), dspropDATAHASCHANGED), 0);
    }
}

// ---------------------------------------------------------------------------
// MakeEmbedded

TEST(MakeEmbedded, AttachesATableAsNestedRowsThatRoundTrip)
{
    // Each row gives field 1, the integer key, and field 2, the string.
    auto master = MakeTable({{1, "one"}, {2, "two"}, {3, "three"}});
    auto detail = MakeTable({{1, "a"}, {2, "b"}, {1, "c"}});
    const std::uint32_t mf = 1, df = 1;
    // Master field 1 links to detail field 1, and the nested field is added as master field 3,
    // named lines.
    ASSERT_EQ(master->MakeEmbedded(detail.get(), 1, &mf, &df, "lines", nullptr), DBERR_NONE);
    DSProps props{};
    ASSERT_EQ(master->GetProps(&props), DBERR_NONE);
    ASSERT_EQ(std::int32_t{props.iFields}, 3);
    Bytes packet;
    ASSERT_EQ(master->StreamDS(&packet), DBERR_NONE);
    NestedLinked n(packet, 3);
    std::vector<Strings> rows;
    for (std::int32_t id : {1, 2, 3}) {
        // Going to each master id and resyncing collects the detail rows for it: 1 gets a and c, 2
        // gets b, 3 gets none.
        GoTo(n.m.get(), id);
        n.d->ResyncWithMaster();
        rows.push_back(VisibleS(n.d.get()));
    }
    EXPECT_EQ(rows, (std::vector<Strings>{{"a", "c"}, {"b"}, {}}));
    // a new nested record takes the master's link value
    ASSERT_EQ(Insert(n.d.get(), 77, "d"), DBERR_NONE);
    std::int32_t k = 0;
    ASSERT_EQ(n.d->GetField(nullptr, 1, &k, nullptr), DBERR_NONE);
    // The loop left the master on 3, so the 77 passed to Insert is replaced by 3.
    EXPECT_EQ(k, 3);
    // the detail table itself stays as it was
    auto c = OpenCursor(detail.get());
    EXPECT_EQ(VisibleS(c.get()), (Strings{"a", "b", "c"}));
}

TEST(MakeEmbedded, RefusesWhatCannotBeAttached)
{
    struct Case {
        const char* name;
        std::vector<KS> masterRows, detailRows;
        std::uint32_t masterField, detailField;
        const char* fieldName;
        EngineResult expected;
    };
    // "master link not unique" puts key 1 on two masters. "name taken" reuses K, a name the master
    // table already has.
    const std::vector<Case> cases = {
        {"detail without master", {{1, "one"}}, {{1, "a"}, {9, "b"}}, 1, 1, "lines", DBERR_NOMASTERRECORD},
        {"master link not unique", {{1, "one"}, {1, "uno"}}, {{1, "a"}}, 1, 1, "lines", DBERR_LINKFIELDSNOTUNIQUE},
        {"field out of range", {{1, "one"}}, {{1, "a"}}, 3, 1, "lines", DBERR_INVALIDPARAM},
        {"types differ", {{1, "one"}}, {{1, "a"}}, 1, 2, "lines", DBERR_INVALIDPARAM},
        {"name taken", {{1, "one"}}, {{1, "a"}}, 1, 1, "K", DBERR_NAMENOTUNIQUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto master = MakeTable(c.masterRows);
        auto detail = MakeTable(c.detailRows);
        EXPECT_EQ(master->MakeEmbedded(detail.get(), 1, &c.masterField, &c.detailField, c.fieldName, nullptr),
                  c.expected);
        DSProps props{};
        master->GetProps(&props);
        // A refused attach leaves the master with its two original fields.
        EXPECT_EQ(std::int32_t{props.iFields}, 2);
    }
    auto t = MakeTable({{1, "one"}});
    const std::uint32_t one = 1;
    // A table cannot be attached to itself.
    EXPECT_EQ(t->MakeEmbedded(t.get(), 1, &one, &one, "self", nullptr), DBERR_INVALIDPARAM);
}

TEST(MasterDetailPacket, ModifiedRowTakesAnUnchangedBlobFromItsOriginal)
{
    PacketBuilder b;
    b.cols = {{"k", 0x00010004u}, {"m", 0x004B0004u}};
    Bytes log = LE(3, 4);
    for (std::uint32_t x : {2u, 1u, 8u}) {
        const Bytes e = LE(x, 4);
        log.insert(log.end(), e.begin(), e.end());
    }
    b.tableAttrs = {{"CHANGE_LOG", 0x00820004u, log}};
    // The first row carries blob bytes 7 and 8; the second row's blob is marked unchanged.
    b.rows = {Row{1, {Int(1, 4), VarBytes({7, 8})}}, Row{8, {Int(2, 4), Unchanged()}}};
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(b.Packet(), t), DBERR_NONE);
    auto c = OpenCursor(t.get());
    // The first visible row is read. Its blob must be 2 bytes long with 8 as the second byte,
    // matching the bytes stored in the other row.
    ASSERT_EQ(c->MoveRelative(1), DBERR_NONE);
    std::uint32_t len = 0;
    ASSERT_EQ(c->GetBlobLen(nullptr, 2, &len), DBERR_NONE);
    ASSERT_EQ(len, 2u);
    std::uint8_t v[2] = {};
    ASSERT_EQ(c->GetBlob(nullptr, 2, 0, v, &len), DBERR_NONE);
    EXPECT_EQ(v[1], 8);
    // and it is written back as unchanged, byte for byte
    Bytes out;
    ASSERT_EQ(t->StreamDS(&out), DBERR_NONE);
    EXPECT_EQ(out, b.Packet());
}

TEST(MasterDetail, TakingBackAMastersModificationChecksItsDetails)
{
    // Master 4 becomes 40 and then gains a detail the master's log does not
    // know of (the detail table does not log): giving the master its old
    // value back would leave that detail without a master.
    struct Case {
        const char* name;
        bool revert; // else UndoLastChange
        std::int32_t semantics;
        EngineResult expected;
        std::int32_t detailsOn; // the master value the detail hangs on afterwards
    };
    const Case cases[] = {
        {"undo", false, 0, DBERR_NOCASCADEDUPDATES, 40},
        {"revert", true, 0, DBERR_NOCASCADEDUPDATES, 40},
        {"undo, updates cascade", false, mdCASCADEMOD, DBERR_NONE, 4},
        {"revert, updates cascade", true, mdCASCADEMOD, DBERR_NONE, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Linked l;
        ASSERT_EQ(l.master->SetProp(dspropMD_SEMANTICS, static_cast<std::uintptr_t>(c.semantics)), DBERR_NONE);
        // Logging is off on the detail, so inserting x leaves no master entry that ties x to 40.
        ASSERT_EQ(l.detail->SetProp(dspropLOGCHANGES, 0), DBERR_NONE);
        ASSERT_TRUE(GoTo(l.m.get(), 4));
        ASSERT_EQ(Modify(l.m.get(), "four", 40), DBERR_NONE);
        ASSERT_EQ(l.DetailsOf(40), Strings{});
        ASSERT_EQ(Insert(l.d.get(), 0, "x"), DBERR_NONE);
        ASSERT_TRUE(GoTo(l.m.get(), 40));
        // Without cascades, the master keeps 40 and x stays under it, so one entry remains. With
        // mdCASCADEMOD, the master goes back to 4 and x moves with it, leaving no entries.
        EXPECT_EQ(c.revert ? l.m->RevertRecord() : l.m->UndoLastChange(1), c.expected);
        EXPECT_EQ(l.DetailsOf(c.detailsOn), Strings{"x"});
        EXPECT_EQ(Prop(l.master.get(), dspropNOOFCHANGES), c.expected == DBERR_NONE ? 0 : 1);
    }
}

TEST(MasterDetail, RevertingAnInsertedMasterTakesItsDetailsWhenDeletesCascade)
{
    for (const bool cascade : {false, true}) {
        SCOPED_TRACE(cascade);
        Linked l;
        ASSERT_EQ(l.master->SetProp(dspropMD_SEMANTICS, cascade ? mdCASCADEDEL : 0), DBERR_NONE);
        ASSERT_EQ(Insert(l.m.get(), 5, "five"), DBERR_NONE);
        // New master 5 starts with no details; y is then inserted under it.
        ASSERT_EQ(l.DetailsOf(5), Strings{});
        ASSERT_EQ(Insert(l.d.get(), 0, "y"), DBERR_NONE);
        ASSERT_TRUE(GoTo(l.m.get(), 5));
        // Without cascades, the revert is refused and both new rows stay: 6 detail rows and 5
        // masters. With mdCASCADEDEL, master 5 and y are removed, leaving 5 and 4.
        EXPECT_EQ(l.m->RevertRecord(), cascade ? DBERR_NONE : DBERR_DETAILRECORDSEXIST);
        EXPECT_EQ(GoTo(l.m.get(), 5), !cascade);
        EXPECT_EQ(Prop(l.detail.get(), dspropRECORDSINDS), cascade ? 5 : 6);
        EXPECT_EQ(Prop(l.master.get(), dspropRECORDSINDS), cascade ? 4 : 5);
    }
}

TEST(MasterDetailNested, ARefusedInsertLeavesLinkNumbersAndTheMasterAlone)
{
    // master 5 has no link number yet; its first detail is refused (the
    // nested table is read-only), then accepted
    auto linkOf = [](NestedLinked& n, std::int32_t id) {
        // Reads master field 2 as the link number; a blank field counts as 0.
        EXPECT_TRUE(GoTo(n.m.get(), id));
        std::uint32_t v = 0;
        DSBool blank = 0;
        n.m->GetField(nullptr, 2, &v, &blank);
        return blank ? 0u : v;
    };
    // plain makes the same accepted inserts with nothing refused, as the baseline for link numbers
    // and stream bytes.
    NestedLinked refused(NestedPacket().Packet()), plain(NestedPacket().Packet());
    ASSERT_EQ(refused.nested->SetProp(dspropREADONLY, 1), DBERR_NONE);
    refused.DetailsOf(5);
    EXPECT_EQ(InsertQty(refused.d.get(), 7), DBERR_READONLYDB);
    EXPECT_EQ(linkOf(refused, 5), 0u); // the master record is as it was
    ASSERT_EQ(refused.nested->SetProp(dspropREADONLY, 0), DBERR_NONE);
    // a refused new master gives back the link numbers it took
    ASSERT_EQ(refused.t->SetProp(dspropREADONLY, 1), DBERR_NONE);
    EXPECT_EQ(Insert(refused.m.get(), 6, std::nullopt), DBERR_READONLYDB);
    ASSERT_EQ(refused.t->SetProp(dspropREADONLY, 0), DBERR_NONE);
    // Both tables then take the same detail under 5 and the same new master 6.
    for (NestedLinked* n : {&refused, &plain}) {
        n->DetailsOf(5);
        ASSERT_EQ(InsertQty(n->d.get(), 7), DBERR_NONE);
        ASSERT_EQ(Insert(n->m.get(), 6, std::nullopt), DBERR_NONE);
    }
    // Equal link numbers and equal streams show that the refused attempts used up no numbers.
    EXPECT_EQ(linkOf(refused, 5), linkOf(plain, 5));
    EXPECT_EQ(linkOf(refused, 6), linkOf(plain, 6));
    EXPECT_EQ(refused.Stream(), plain.Stream());
}

TEST(MasterDetailNested, RequiredFieldsAreCheckedBeforeTheMaster)
{
    PacketBuilder b = NestedPacket();
    // The first column of the nested field becomes required.
    b.cols[1].nested[0].flags = fldAttrREQUIRED;
    NestedLinked n(b.Packet());
    n.DetailsOf(4); // details not fetched
    auto buf = RecBuf(n.d.get());
    ASSERT_EQ(n.d->InitRecord(buf.data()), DBERR_NONE);
    // An empty record fails the required check with DBERR_REQDERR even though master 4's details
    // are not fetched, so that check comes first. A record with qty set then gets
    // DBERR_DETAILSNOTFETCHED.
    EXPECT_EQ(n.d->InsertRecord(buf.data()), DBERR_REQDERR);
    EXPECT_EQ(InsertQty(n.d.get(), 1), DBERR_DETAILSNOTFETCHED);
}

TEST(MakeEmbedded, CursorsOpenedBeforeTakeTheNewFieldList)
{
    auto master = MakeTable({{1, "one"}, {2, "two"}});
    auto detail = MakeTable({{1, "a"}, {2, "b"}, {1, "c"}});
    // m is opened before the attach, yet it must report the three fields that exist afterwards.
    auto m = OpenCursor(master.get());
    const std::uint32_t mf = 1, df = 1;
    ASSERT_EQ(master->MakeEmbedded(detail.get(), 1, &mf, &df, "lines", nullptr), DBERR_NONE);
    DSProps props{};
    ASSERT_EQ(m->GetCursorProps(&props), DBERR_NONE);
    ASSERT_EQ(std::int32_t{props.iFields}, 3);
    DSFLDDesc f[3];
    ASSERT_EQ(m->GetFieldDescs(f), DBERR_NONE);
    EXPECT_EQ(std::int32_t{f[2].iFldType}, fldTABLE);
    // the old cursor leads a detail over the new nested table
    DSRef<IDSBase> nested;
    ASSERT_EQ(master->GetEmbeddedDS(3, nested.put()), DBERR_NONE);
    auto d = OpenCursor(nested.get());
    // The link still takes hold while reporting DBERR_NOCURRREC: after the master moves to 1, the
    // resync succeeds and shows a and c.
    ASSERT_EQ(m->LinkCursors(0, nullptr, nullptr, d.get()), DBERR_NOCURRREC);
    ASSERT_TRUE(GoTo(m.get(), 1));
    ASSERT_EQ(d->ResyncWithMaster(), DBERR_NONE);
    EXPECT_EQ(VisibleS(d.get()), (Strings{"a", "c"}));
}

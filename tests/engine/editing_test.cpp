// Editing through cursors: record checks, statuses, undo, indexes and other
// cursors following the changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "edit_fixture.h"

using namespace engine;
using namespace enginetest;

namespace {

// Starts at 0xFF so a call that writes nothing is not mistaken for a real status; a failure is
// only recorded, not fatal, so the caller's check still runs.
std::uint8_t RecAttr(IDSCursor* c)
{
    std::uint8_t a = 0xFF;
    EXPECT_EQ(c->GetRecordAttribute(&a), DBERR_NONE);
    return a;
}

} // namespace

TEST(Editing, InsertModifyDeleteThenUndoBackToEmpty)
{
    auto t = ProgramTable();
    auto c = OpenCursor(t.get());
    ASSERT_EQ(Insert(c.get(), 1, "Ana"), DBERR_NONE);
    EXPECT_EQ(CurrentS(c.get()), "Ana");
    EXPECT_EQ(RecAttr(c.get()), dsRecNew);
    ASSERT_EQ(Modify(c.get(), "Bia"), DBERR_NONE);
    EXPECT_EQ(CurrentS(c.get()), "Bia");
    EXPECT_EQ(RecAttr(c.get()), dsRecNew); // a new record stays new when modified
    // Deleting a record inserted under the log cancels it out: count and pending updates drop to
    // 0, yet the undo steps below show three entries remain.
    ASSERT_EQ(c->DeleteRecord(), DBERR_NONE);
    EXPECT_EQ(Prop(t.get(), dspropNOOFCHANGES), 0);
    EXPECT_EQ(Prop(t.get(), dspropUPDATESPENDING), 0);
    struct Step {
        std::vector<std::string> rows; // after the undo
        std::int32_t changes;
    };
    // Each step holds the visible nome values and change count expected after one more undo: the
    // delete comes back first, then the old nome, then the insert goes.
    const std::vector<Step> steps = {{{"Bia"}, 1}, {{"Ana"}, 1}, {{}, 0}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(c->UndoLastChange(1), DBERR_NONE);
        EXPECT_EQ(VisibleS(c.get()), steps[i].rows);
        EXPECT_EQ(Prop(t.get(), dspropNOOFCHANGES), steps[i].changes);
    }
    // With the log emptied, the streamed packet must not even contain the CHANGE_LOG text.
    EXPECT_EQ(c->UndoLastChange(1), DBERR_NOTHINGTOUNDO);
    EXPECT_EQ(Prop(t.get(), dspropRECORDSINDS), 0);
    DSPacket p;
    ASSERT_EQ(t->StreamDS(&p), DBERR_NONE);
    EXPECT_EQ(std::string(p.begin(), p.end()).find("CHANGE_LOG"), std::string::npos);
}

TEST(Editing, ModifyBackAndIdenticalModify)
{
    auto t = MakeTable({{1, "a"}, {2, "b"}}, 50);
    auto c = OpenCursor(t.get());
    ASSERT_TRUE(GoTo(c.get(), 2));
    // an identical buffer adds nothing
    auto buf = RecBuf(c.get());
    ASSERT_EQ(c->GetCurrentRecord(buf.data()), DBERR_NONE);
    ASSERT_EQ(c->ModifyRecord(buf.data()), DBERR_NONE);
    // The status stays unmodified and UndoLastChange(0) finds nothing, so no entry was made.
    EXPECT_EQ(RecAttr(c.get()), dsRecUnmodified);
    EXPECT_EQ(c->UndoLastChange(0), DBERR_NOTHINGTOUNDO);
    // modify and modify back: two entries, no net change
    ASSERT_EQ(Modify(c.get(), "x"), DBERR_NONE);
    EXPECT_EQ(Prop(t.get(), dspropNOOFCHANGES), 1);
    EXPECT_EQ(RecAttr(c.get()), dsRecModified);
    ASSERT_EQ(Modify(c.get(), "b"), DBERR_NONE);
    EXPECT_EQ(Prop(t.get(), dspropNOOFCHANGES), 0);
    EXPECT_EQ(Prop(t.get(), dspropUPDATESPENDING), 0);
    // Undo still walks both entries back, first to x and then to b, after which the record is
    // unmodified again.
    ASSERT_EQ(c->UndoLastChange(1), DBERR_NONE);
    EXPECT_EQ(CurrentS(c.get()), "x");
    ASSERT_EQ(c->UndoLastChange(1), DBERR_NONE);
    EXPECT_EQ(CurrentS(c.get()), "b");
    EXPECT_EQ(RecAttr(c.get()), dsRecUnmodified);
    EXPECT_EQ(c->UndoLastChange(1), DBERR_NOTHINGTOUNDO);
}

TEST(Editing, RequiredFields)
{
    // nome is required here; all cases use codigo 7, so only the last insert can succeed and the
    // refused ones leave no record, as VisibleS confirms.
    auto t = ProgramTable(static_cast<std::uint16_t>(fldAttrREQUIRED));
    auto c = OpenCursor(t.get());
    struct Case {
        const char* what;
        Cell nome;
        EngineResult insert;
    };
    const std::vector<Case> cases = {{"empty string", std::string(), DBERR_REQDERR},
                                     {"blank", std::nullopt, DBERR_REQDERR},
                                     {"spaces trimmed to empty", std::string("   "), DBERR_REQDERR},
                                     {"a value", std::string("Ana"), DBERR_NONE}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(Insert(c.get(), 7, k.nome), k.insert);
    }
    EXPECT_EQ(VisibleS(c.get()), std::vector<std::string>{"Ana"});
    ASSERT_TRUE(GoTo(c.get(), 7));
    // Emptying or blanking a required nome is refused on modify too; the record keeps Ana and the
    // count stays at the one insert.
    EXPECT_EQ(Modify(c.get(), std::string()), DBERR_REQDERR);
    EXPECT_EQ(Modify(c.get(), std::nullopt), DBERR_REQDERR);
    EXPECT_EQ(CurrentS(c.get()), "Ana");
    EXPECT_EQ(Prop(t.get(), dspropNOOFCHANGES), 1);
}

TEST(Editing, ReadOnlyAndDisabledOperations)
{
    struct Case {
        const char* what;
        DSProp prop;
        bool logging;
        EngineResult insert, modify, del;
    };
    // The read-only and disable switches guard logged changes; changes made
    // with logging off do not consult them.
    const std::vector<Case> cases = {
        {"read-only, logging", dspropREADONLY, true, DBERR_READONLYDB, DBERR_READONLYDB, DBERR_READONLYDB},
        {"read-only, no logging", dspropREADONLY, false, DBERR_NONE, DBERR_NONE, DBERR_NONE},
        {"inserts disabled", dspropDISABLEINSERTS, true, DBERR_READONLYDB, DBERR_NONE, DBERR_NONE},
        {"inserts disabled, no logging", dspropDISABLEINSERTS, false, DBERR_NONE, DBERR_NONE, DBERR_NONE},
        {"edits disabled", dspropDISABLEEDITS, true, DBERR_NONE, DBERR_READONLYDB, DBERR_NONE},
        {"edits disabled, no logging", dspropDISABLEEDITS, false, DBERR_NONE, DBERR_NONE, DBERR_NONE},
        {"deletes disabled", dspropDISABLEDELETES, true, DBERR_NONE, DBERR_NONE, DBERR_READONLYDB},
        {"deletes disabled, no logging", dspropDISABLEDELETES, false, DBERR_NONE, DBERR_NONE, DBERR_NONE},
    };
    // Each case gets a fresh table so switches never carry over; logging is set before the switch,
    // and the insert comes first so the rows at codigo 1 and 2 are there for the modify and
    // delete.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto t = MakeTable({{1, "a"}, {2, "b"}}, 50);
        ASSERT_EQ(t->SetProp(dspropLOGCHANGES, k.logging), DBERR_NONE);
        ASSERT_EQ(t->SetProp(k.prop, 1), DBERR_NONE);
        auto c = OpenCursor(t.get());
        EXPECT_EQ(Insert(c.get(), 3, "c"), k.insert);
        ASSERT_TRUE(GoTo(c.get(), 1));
        EXPECT_EQ(Modify(c.get(), "z"), k.modify);
        ASSERT_TRUE(GoTo(c.get(), 2));
        EXPECT_EQ(c->DeleteRecord(), k.del);
    }
}

TEST(Editing, LoggingOffLeavesNoTrace)
{
    auto t = MakeTable({{1, "a"}, {2, "b"}}, 50);
    // With logging off, records stay dsRecUnmodified, the change count is 0 and nothing can be
    // undone, while dspropDATAHASCHANGED reads 3 after the insert, modify and delete.
    ASSERT_EQ(t->SetProp(dspropLOGCHANGES, 0), DBERR_NONE);
    auto c = OpenCursor(t.get());
    ASSERT_EQ(Insert(c.get(), 3, "c"), DBERR_NONE);
    EXPECT_EQ(RecAttr(c.get()), dsRecUnmodified);
    ASSERT_TRUE(GoTo(c.get(), 1));
    ASSERT_EQ(Modify(c.get(), "z"), DBERR_NONE);
    EXPECT_EQ(RecAttr(c.get()), dsRecUnmodified);
    ASSERT_TRUE(GoTo(c.get(), 2));
    ASSERT_EQ(c->DeleteRecord(), DBERR_NONE);
    // The fresh cursor stood on no record, so the insert went to the end: a (now z) and c remain
    // after b's deletion.
    EXPECT_EQ(VisibleS(c.get()), (std::vector<std::string>{"z", "c"}));
    EXPECT_EQ(Prop(t.get(), dspropNOOFCHANGES), 0);
    EXPECT_EQ(Prop(t.get(), dspropDATAHASCHANGED), 3);
    EXPECT_EQ(c->UndoLastChange(1), DBERR_NOTHINGTOUNDO);
}

TEST(Editing, IndexesFollowEditsAndUniqueKeysHold)
{
    auto t = MakeTable({{1, "m"}, {2, "c"}, {3, "x"}}, 50);
    // byK, built with the last IndexOn argument true, is the index that refuses duplicate codigo
    // values below; byS orders by nome.
    const DSIDXDesc onS = IndexOn("byS", {2}), onK = IndexOn("byK", {1}, {}, {}, true);
    ASSERT_EQ(t->CreateIndex(&onS), DBERR_NONE);
    ASSERT_EQ(t->CreateIndex(&onK), DBERR_NONE);
    auto c = OpenCursor(t.get());
    auto byS = OpenCursor(t.get());
    ASSERT_EQ(byS->UseIndexOrder("byS"), DBERR_NONE);
    ASSERT_EQ(Insert(c.get(), 4, "a"), DBERR_NONE);
    // The second cursor sees the insert in nome order without being repositioned.
    EXPECT_EQ(VisibleS(byS.get()), (std::vector<std::string>{"a", "c", "m", "x"}));
    ASSERT_TRUE(GoTo(c.get(), 3));
    // Changing x to b moves that record from last to second in byS.
    ASSERT_EQ(Modify(c.get(), "b"), DBERR_NONE);
    EXPECT_EQ(VisibleS(byS.get()), (std::vector<std::string>{"a", "b", "c", "m"}));
    // a duplicate key changes nothing
    EXPECT_EQ(Insert(c.get(), 2, "dup"), DBERR_KEYVIOL);
    ASSERT_TRUE(GoTo(c.get(), 1));
    // Moving codigo 1 to 4 collides with the record inserted above.
    EXPECT_EQ(Modify(c.get(), "m", 4), DBERR_KEYVIOL);
    EXPECT_EQ(VisibleS(byS.get()), (std::vector<std::string>{"a", "b", "c", "m"}));
    // Only the insert and the modify count; the two refused edits logged nothing.
    EXPECT_EQ(Prop(t.get(), dspropNOOFCHANGES), 2);
    // Two undos take back the modify and then the insert, restoring both the byS order and the
    // codigo list.
    ASSERT_EQ(c->UndoLastChange(1), DBERR_NONE);
    ASSERT_EQ(c->UndoLastChange(1), DBERR_NONE);
    EXPECT_EQ(VisibleS(byS.get()), (std::vector<std::string>{"c", "m", "x"}));
    EXPECT_EQ(VisibleK(c.get()), (std::vector<std::int32_t>{1, 2, 3}));
}

// Thousands of records appended at the end (many order blocks filled and
// split), a few inserted in between, the last ones deleted and appended
// again: every order, position, sequence number and bookmark stays in step
// with a plain list.
TEST(Editing, AppendsAcrossManyBlocksKeepOrdersPositionsAndBookmarks)
{
    // Both indexes exist before any record, so every append and delete must keep them current;
    // down is expected to list up's order reversed.
    auto t = MakeTable({}, 50);
    const DSIDXDesc up = IndexOn("up", {1}), down = IndexOn("down", {1}, {true});
    ASSERT_EQ(t->CreateIndex(&up), DBERR_NONE);
    ASSERT_EQ(t->CreateIndex(&down), DBERR_NONE);
    auto c = OpenCursor(t.get());
    std::vector<std::int32_t> model;
    // Pairs of a saved bookmark and the codigo of the record it was taken on.
    std::vector<std::pair<std::vector<std::uint8_t>, std::int32_t>> marks;
    // Moving to EOF first makes the insert append, so its sequence number must equal the model's
    // new size, e.g. 700 for the 700th append of the first round.
    auto append = [&](std::int32_t k) {
        ASSERT_EQ(c->MoveToEOF(), DBERR_NONE);
        ASSERT_EQ(Insert(c.get(), k, std::string("r") + std::to_string(k)), DBERR_NONE);
        model.push_back(k);
        std::uint32_t seq = 0;
        ASSERT_EQ(c->GetSequenceNumber(&seq), DBERR_NONE);
        ASSERT_EQ(seq, model.size());
        // Only codigo values divisible by 397 keep a bookmark, a few spread over the run.
        if (k % 397 == 0) {
            std::vector<std::uint8_t> b(DSBOOKMARKSIZE);
            ASSERT_EQ(c->GetCurrentBookMark(b.data()), DBERR_NONE);
            marks.emplace_back(std::move(b), k);
        }
    };
    std::int32_t next = 1;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 700; ++i)
            append(next++);
        // one in between: it takes the place of the record the cursor stands on
        const std::int32_t on = model[model.size() / 3];
        ASSERT_TRUE(GoTo(c.get(), on));
        ASSERT_EQ(Insert(c.get(), -round - 1, "mid"), DBERR_NONE);
        // Mirrors that in the model by putting the key before on.
        model.insert(std::find(model.begin(), model.end(), on), -round - 1);
    }
    // the last 1,100 go, then as many come back
    for (int i = 0; i < 1100; ++i) {
        // EOF then one step back lands on the last record.
        ASSERT_EQ(c->MoveToEOF(), DBERR_NONE);
        ASSERT_EQ(c->MoveRelative(-1), DBERR_NONE);
        ASSERT_EQ(c->DeleteRecord(), DBERR_NONE);
        model.pop_back();
    }
    // The mid records all sit in the first third, so the deleted tail is codigo 2401 to 3500; the
    // bookmarks taken on 2779 and 3176 go with it.
    marks.erase(
        std::remove_if(marks.begin(), marks.end(),
                       [&](const auto& m) { return std::find(model.begin(), model.end(), m.second) == model.end(); }),
        marks.end());
    // These appends reuse the freed tail, taking codigo 3501 to 4600.
    for (int i = 0; i < 1100; ++i)
        append(next++);

    // Forward and backward walks must both match the model, so links in both directions stay in
    // step.
    EXPECT_EQ(VisibleK(c.get()), model);
    std::vector<std::int32_t> backwards;
    ASSERT_EQ(c->MoveToEOF(), DBERR_NONE);
    while (c->MoveRelative(-1) == DBERR_NONE) {
        std::int32_t k = 0;
        ASSERT_EQ(c->GetField(nullptr, 1, &k, nullptr), DBERR_NONE);
        backwards.push_back(k);
    }
    EXPECT_EQ(backwards, std::vector<std::int32_t>(model.rbegin(), model.rend()));
    std::vector<std::int32_t> sorted = model;
    std::sort(sorted.begin(), sorted.end());
    auto byUp = OpenCursor(t.get());
    ASSERT_EQ(byUp->UseIndexOrder("up"), DBERR_NONE);
    EXPECT_EQ(VisibleK(byUp.get()), sorted);
    ASSERT_EQ(byUp->UseIndexOrder("down"), DBERR_NONE);
    EXPECT_EQ(VisibleK(byUp.get()), std::vector<std::int32_t>(sorted.rbegin(), sorted.rend()));
    ASSERT_FALSE(marks.empty());
    // Each kept bookmark must lead to its record, whose sequence number is its 1-based place in
    // the model, e.g. 1 for the first element.
    for (const auto& [mark, k] : marks) {
        SCOPED_TRACE(k);
        ASSERT_EQ(c->MoveToBookMark(mark.data()), DBERR_NONE);
        std::int32_t v = 0;
        ASSERT_EQ(c->GetField(nullptr, 1, &v, nullptr), DBERR_NONE);
        EXPECT_EQ(v, k);
        std::uint32_t seq = 0;
        ASSERT_EQ(c->GetSequenceNumber(&seq), DBERR_NONE);
        EXPECT_EQ(seq, static_cast<std::uint32_t>(std::find(model.begin(), model.end(), k) - model.begin()) + 1);
    }
    std::int32_t count = 0;
    ASSERT_EQ(c->GetRecordCount(&count), DBERR_NONE);
    EXPECT_EQ(count, static_cast<std::int32_t>(model.size()));
}

TEST(Editing, OtherCursorsFollowEveryChange)
{
    auto t = MakeTable({{1, "a"}, {2, "b"}, {3, "c"}}, 50);
    auto editor = OpenCursor(t.get());
    auto watcher = OpenCursor(t.get());
    ASSERT_TRUE(GoTo(watcher.get(), 2));
    ASSERT_TRUE(GoTo(editor.get(), 2));
    // The bookmark is taken before the modification, to check it still reaches the record
    // afterwards.
    std::vector<std::uint8_t> mark(20);
    ASSERT_EQ(editor->GetCurrentBookMark(mark.data()), DBERR_NONE);
    ASSERT_EQ(Modify(editor.get(), "B"), DBERR_NONE);
    EXPECT_EQ(CurrentS(watcher.get()), "B"); // follows to the new version
    ASSERT_EQ(editor->MoveToBOF(), DBERR_NONE);
    ASSERT_EQ(editor->MoveToBookMark(mark.data()), DBERR_NONE); // so does a bookmark
    EXPECT_EQ(CurrentS(editor.get()), "B");
    // Inserting another record must not move watcher off B.
    ASSERT_EQ(Insert(editor.get(), 0, "first"), DBERR_NONE);
    EXPECT_EQ(CurrentS(watcher.get()), "B");
    ASSERT_TRUE(GoTo(editor.get(), 2));
    ASSERT_EQ(editor->DeleteRecord(), DBERR_NONE);
    std::uint8_t rec[128];
    // Both cursors now stand on the deleted record and report it; watcher's step forward reaches
    // the record after it.
    EXPECT_EQ(watcher->GetCurrentRecord(rec), DBERR_KEYORRECDELETED);
    EXPECT_EQ(editor->GetCurrentRecord(rec), DBERR_KEYORRECDELETED);
    ASSERT_EQ(watcher->MoveRelative(1), DBERR_NONE);
    EXPECT_EQ(CurrentS(watcher.get()), "c");          // the follower
    ASSERT_EQ(editor->UndoLastChange(1), DBERR_NONE); // the delete
    EXPECT_EQ(CurrentS(editor.get()), "B");
    // watcher is put back on codigo 2 before the remaining undos, so it must see the record roll
    // back under it.
    ASSERT_TRUE(GoTo(watcher.get(), 2));
    ASSERT_EQ(editor->UndoLastChange(1), DBERR_NONE); // the insert
    ASSERT_EQ(editor->UndoLastChange(1), DBERR_NONE); // the modification
    EXPECT_EQ(CurrentS(watcher.get()), "b");          // back to the first version
    EXPECT_EQ(CurrentS(editor.get()), "b");
    EXPECT_EQ(VisibleS(watcher.get()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(Editing, RevertRecord)
{
    auto t = MakeTable({{1, "a"}, {2, "b"}}, 50);
    auto c = OpenCursor(t.get());
    ASSERT_EQ(Insert(c.get(), 3, "c"), DBERR_NONE);
    ASSERT_TRUE(GoTo(c.get(), 1));
    ASSERT_EQ(Modify(c.get(), "x"), DBERR_NONE);
    ASSERT_EQ(Modify(c.get(), "y"), DBERR_NONE);
    // RevertRecord drops both modifications at once, back to the loaded value, but leaves the
    // other record's insert in the log.
    ASSERT_EQ(c->RevertRecord(), DBERR_NONE);
    EXPECT_EQ(CurrentS(c.get()), "a");
    EXPECT_EQ(RecAttr(c.get()), dsRecUnmodified);
    EXPECT_EQ(Prop(t.get(), dspropNOOFCHANGES), 1); // the insert stays
    ASSERT_TRUE(GoTo(c.get(), 3));
    // For a record inserted under the log, reverting removes it altogether, modify included, and
    // the cursor then reports the record deleted.
    ASSERT_EQ(Modify(c.get(), "z"), DBERR_NONE);
    ASSERT_EQ(c->RevertRecord(), DBERR_NONE); // an insert disappears
    std::uint8_t rec[128];
    EXPECT_EQ(c->GetCurrentRecord(rec), DBERR_KEYORRECDELETED);
    ASSERT_TRUE(GoTo(c.get(), 2));
    // The cursor is still on the deleted record, so RevertRecord can bring it back; afterwards the
    // log is empty, so reverts also drop their entries.
    ASSERT_EQ(c->DeleteRecord(), DBERR_NONE);
    ASSERT_EQ(c->RevertRecord(), DBERR_NONE); // a delete is undone
    EXPECT_EQ(VisibleS(c.get()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Prop(t.get(), dspropNOOFCHANGES), 0);
    EXPECT_EQ(c->UndoLastChange(1), DBERR_NOTHINGTOUNDO);
}

TEST(Editing, InsertInAnOrderWithoutKeysTakesTheCurrentRecordsPlace)
{
    struct Case {
        const char* name;
        std::int32_t standOn; // 0: before the first record
        std::vector<std::string> rows;
        std::uint32_t seqNo; // of the new record
        bool crack = false;  // on the crack before the record, as a dataset's Insert leaves it
    };
    const std::vector<Case> cases = {
        {"on the second record", 2, {"Ana", "Novo", "Bia", "Caio"}, 2},
        {"on the crack before the second record", 2, {"Ana", "Novo", "Bia", "Caio"}, 2, true},
        {"on the first record", 1, {"Novo", "Ana", "Bia", "Caio"}, 1},
        {"on the last record", 3, {"Ana", "Bia", "Novo", "Caio"}, 3},
        {"off a record", 0, {"Ana", "Bia", "Caio", "Novo"}, 4},
    };
    // Every case runs with and without logging, on a fresh table whose codigo values equal each
    // record's position, so standOn names a position.
    for (const bool logging : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (logging ? "" : ", not logged"));
            auto t = MakeTable({{1, "Ana"}, {2, "Bia"}, {3, "Caio"}}, 50);
            auto cur = OpenCursor(t.get());
            ASSERT_EQ(t->SetProp(dspropLOGCHANGES, logging), DBERR_NONE);
            if (c.standOn) {
                ASSERT_TRUE(GoTo(cur.get(), c.standOn));
                // SETCRACK with 0 moves the cursor off the record onto the crack before it; the
                // insert must land in the same place as when on the record.
                if (c.crack) {
                    ASSERT_EQ(cur->SetProp(curpropSETCRACK, 0), DBERR_NONE);
                }
            } else {
                ASSERT_EQ(cur->MoveToBOF(), DBERR_NONE);
            }
            ASSERT_EQ(Insert(cur.get(), 9, "Novo"), DBERR_NONE);
            EXPECT_EQ(CurrentS(cur.get()), "Novo");
            std::uint32_t seq = 0;
            ASSERT_EQ(cur->GetSequenceNumber(&seq), DBERR_NONE);
            EXPECT_EQ(seq, c.seqNo);
            EXPECT_EQ(VisibleS(cur.get()), c.rows);
            // the next insertion without a cursor position appends again
            ASSERT_EQ(cur->MoveToEOF(), DBERR_NONE);
            ASSERT_EQ(Insert(cur.get(), 10, "Fim"), DBERR_NONE);
            EXPECT_EQ(VisibleS(cur.get()).back(), "Fim");
        }
    }
    // an order with keys keeps its key order
    auto t = ProgramTable();
    auto cur = OpenCursor(t.get());
    const DSIDXDesc byName = IndexOn("byName", {2});
    ASSERT_EQ(t->CreateIndex(&byName), DBERR_NONE);
    ASSERT_EQ(cur->UseIndexOrder("byName"), DBERR_NONE);
    for (auto [k, s] : {std::pair{1, "Ana"}, std::pair{2, "Caio"}})
        ASSERT_EQ(Insert(cur.get(), k, s), DBERR_NONE);
    // Standing on Caio does not matter here: Bia is placed by the byName key between Ana and Caio.
    ASSERT_TRUE(GoTo(cur.get(), 2));
    ASSERT_EQ(Insert(cur.get(), 3, "Bia"), DBERR_NONE);
    EXPECT_EQ(VisibleS(cur.get()), (std::vector<std::string>{"Ana", "Bia", "Caio"}));
}

TEST(Editing, OriginalRecordOfTheCurrentRecord)
{
    auto t = ProgramTable();
    auto c = OpenCursor(t.get());
    ASSERT_EQ(Insert(c.get(), 1, "Ana"), DBERR_NONE);
    auto org = RecBuf(c.get());
    EXPECT_EQ(c->GetProp(curpropGETORG_RECBUF, org.data()), DBERR_RECNOTFOUND); // no older version
    // Once modified, the inserted version serves as the original; after AcceptChanges there is
    // again none.
    ASSERT_EQ(Modify(c.get(), "Bia"), DBERR_NONE);
    ASSERT_EQ(Modify(c.get(), "Caio"), DBERR_NONE);
    ASSERT_EQ(c->GetProp(curpropGETORG_RECBUF, org.data()), DBERR_NONE);
    char s[64] = {};
    ASSERT_EQ(c->GetField(org.data(), 2, s, nullptr), DBERR_NONE);
    EXPECT_STREQ(s, "Ana"); // the oldest version, not the one before the last
    EXPECT_EQ(CurrentS(c.get()), "Caio");
    ASSERT_EQ(t->AcceptChanges(), DBERR_NONE);
    EXPECT_EQ(c->GetProp(curpropGETORG_RECBUF, org.data()), DBERR_RECNOTFOUND);
}

TEST(Editing, ResetForgetsTheChangeCount)
{
    auto t = ProgramTable();
    auto c = OpenCursor(t.get());
    ASSERT_EQ(Insert(c.get(), 1, "Ana"), DBERR_NONE);
    EXPECT_EQ(Prop(t.get(), dspropNOOFCHANGES), 1);
    ASSERT_EQ(t->Reset(), DBERR_NONE);
    EXPECT_EQ(Prop(t.get(), dspropNOOFCHANGES), 0);
    EXPECT_EQ(Prop(t.get(), dspropUPDATESPENDING), 0);
}

TEST(Editing, ARefusedRevertOrUndoLeavesTheTableAsBefore)
{
    // The record's earlier version has a key another record took since (a
    // unique index): putting it back fails, and nothing changes.
    struct Case {
        const char* name;
        bool viaUndo;  // else RevertRecord
        bool deletion; // the change taken back: a deletion, else a modification
    };
    const Case cases[] = {
        {"revert of a modification", false, false},
        {"revert of a deletion", false, true},
        {"undo of a modification", true, false},
        {"undo of a deletion", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // codigo is unique through byK; the first change frees key 1, by deleting the record or
        // moving it to codigo 2.
        auto t = MakeTable({{1, "a"}, {5, "e"}}, 50);
        const DSIDXDesc byK = IndexOn("byK", {1}, {}, {}, true);
        ASSERT_EQ(t->CreateIndex(&byK), DBERR_NONE);
        auto cur = OpenCursor(t.get());
        auto other = OpenCursor(t.get());
        ASSERT_TRUE(GoTo(cur.get(), 1));
        if (c.deletion) {
            ASSERT_EQ(cur->DeleteRecord(), DBERR_NONE);
        } else {
            ASSERT_EQ(Modify(cur.get(), "a2", 2), DBERR_NONE);
        }
        // the key 1 is taken by a record whose insert is not in the log
        ASSERT_EQ(t->SetProp(dspropLOGCHANGES, 0), DBERR_NONE);
        ASSERT_EQ(Insert(other.get(), 1, "taken"), DBERR_NONE);
        ASSERT_EQ(t->SetProp(dspropLOGCHANGES, 1), DBERR_NONE);
        const std::vector<std::string> before = VisibleS(other.get());
        if (c.viaUndo) {
            EXPECT_EQ(cur->UndoLastChange(1), DBERR_KEYVIOL);
        } else {
            // After a modification the record has codigo 2, so the cursor is put on it before
            // reverting; a deleted record is still under the cursor.
            if (!c.deletion) {
                ASSERT_TRUE(GoTo(cur.get(), 2));
            }
            EXPECT_EQ(cur->RevertRecord(), DBERR_KEYVIOL);
        }
        // The refusal leaves the visible rows, the record count and the one log entry as they
        // were.
        EXPECT_EQ(VisibleS(other.get()), before);
        EXPECT_EQ(Prop(t.get(), dspropRECORDSINDS), static_cast<std::int32_t>(before.size()));
        EXPECT_EQ(Prop(t.get(), dspropNOOFCHANGES), 1);
        // every order the table builds now sees the same records
        const DSIDXDesc byS = IndexOn("byS", {2});
        ASSERT_EQ(t->CreateIndex(&byS), DBERR_NONE);
        ASSERT_EQ(other->UseIndexOrder("byS"), DBERR_NONE);
        EXPECT_EQ(VisibleS(other.get()).size(), before.size());
    }
}

namespace {

// Read by FillCalc; each test step sets a new value, so the stored calc shows when the record was
// last calculated.
std::int32_t gCalcValue = 0;

EngineResult FillCalc(DSClientData, std::uint8_t* rec)
{
    // the third field (int32, right after codigo and nome) of the table below
    std::memcpy(rec + 4 + 51, &gCalcValue, 4);
    // Marks the field as not blank, so GetField returns the value, not a null.
    rec[4 + 51 + 4 + 2] = BLANK_NONE;
    return DBERR_NONE;
}

} // namespace

TEST(Editing, UndoAndRevertCalculateTheRestoredRecordAgain)
{
    // Each pair is whether the change is a deletion and whether it is taken back by RevertRecord
    // rather than undo.
    for (const auto& [deletion, revert] : {std::pair{true, false}, {false, false}, {true, true}, {false, true}}) {
        SCOPED_TRACE(deletion ? "deletion" : "modification");
        SCOPED_TRACE(revert ? "revert" : "undo");
        auto t = ProgramTable();
        DSFLDDesc calc{};
        std::strcpy(calc.szName, "calc");
        calc.iFldType = fldINT32;
        ASSERT_EQ(t->AddField(&calc), DBERR_NONE);
        ASSERT_EQ(t->SetFieldCalculation(0, FillCalc), DBERR_NONE);
        auto c = OpenCursor(t.get());
        gCalcValue = 1;
        ASSERT_EQ(Insert(c.get(), 1, "Ana"), DBERR_NONE);
        // Accepting leaves only the later change to take back; calc is 2 when it is made and 3
        // when it is taken back, so reading 3 shows the restored record was calculated again.
        ASSERT_EQ(t->AcceptChanges(), DBERR_NONE);
        ASSERT_TRUE(GoTo(c.get(), 1));
        gCalcValue = 2;
        if (deletion) {
            ASSERT_EQ(c->DeleteRecord(), DBERR_NONE);
        } else {
            ASSERT_EQ(Modify(c.get(), "Bia"), DBERR_NONE);
        }
        gCalcValue = 3;
        ASSERT_EQ(revert ? c->RevertRecord() : c->UndoLastChange(1), DBERR_NONE);
        std::int32_t v = 0;
        DSBool blank = 1;
        ASSERT_EQ(c->GetField(nullptr, 3, &v, &blank), DBERR_NONE);
        EXPECT_FALSE(blank);
        EXPECT_EQ(v, 3);
        EXPECT_EQ(CurrentS(c.get()), "Ana");
    }
}

TEST(Editing, OnlyTheFirstAutoIncrementFieldIsNumbered)
{
    // Both a and b are int32 Autoinc fields, s a text of width 10.
    PacketBuilder b;
    b.cols = {{"a", 0x00010004u, 0, {SubType("Autoinc")}},
              {"b", 0x00010004u, 0, {SubType("Autoinc")}},
              {"s", 0x00490001u, 0, {Width(10)}}};
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(b.Packet(), t), DBERR_NONE);
    auto c = OpenCursor(t.get());
    auto buf = RecBuf(c.get());
    ASSERT_EQ(c->InitRecord(buf.data()), DBERR_NONE);
    const std::int32_t given = 500;
    // 500 is put in both fields: a, the first Autoinc field, gets 1 regardless, while b keeps 500.
    ASSERT_EQ(c->PutField(buf.data(), 1, &given), DBERR_NONE);
    ASSERT_EQ(c->PutField(buf.data(), 2, &given), DBERR_NONE);
    ASSERT_EQ(c->InsertRecord(buf.data()), DBERR_NONE);
    std::int32_t a = 0, bv = 0;
    ASSERT_EQ(c->GetField(nullptr, 1, &a, nullptr), DBERR_NONE);
    ASSERT_EQ(c->GetField(nullptr, 2, &bv, nullptr), DBERR_NONE);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(bv, 500);
    // undoing the insert gives back the first field's number only
    ASSERT_EQ(c->UndoLastChange(1), DBERR_NONE);
    ASSERT_EQ(c->InsertRecord(buf.data()), DBERR_NONE);
    ASSERT_EQ(c->GetField(nullptr, 1, &a, nullptr), DBERR_NONE);
    EXPECT_EQ(a, 1);
}

// The change log: save points and roll-back, accepting changes, the log in
// packets, blobs kept for logged versions.
#include <gtest/gtest.h>

#include <set>

#include "edit_fixture.h"

using namespace engine;
using namespace enginetest;

namespace {

// Reads the table's current save point into a value that starts at -1, so a failed GetProp both
// fails the expectation and returns -1 rather than a plausible id.
std::int32_t SavePoint(IDSBase* t)
{
    std::int32_t sp = -1;
    EXPECT_EQ(t->GetProp(dspropGETSAVEPOINT, &sp), DBERR_NONE);
    return sp;
}

// Streams the whole table and searches the raw packet bytes for the attribute name, so the log
// counts as present if that name appears anywhere in the packet.
bool HasChangeLog(IDSBase* t)
{
    DSPacket p;
    EXPECT_EQ(t->StreamDS(&p), DBERR_NONE);
    return std::string(p.begin(), p.end()).find("CHANGE_LOG") != std::string::npos;
}

} // namespace

TEST(ChangeLog, SavePointRollBackOnce)
{
    auto t = MakeTable({{1, "a"}, {2, "b"}}, 50);
    auto c = OpenCursor(t.get());
    // With no logged change the save point is 0, the same value RollBack(0) later uses to undo the
    // whole log.
    EXPECT_EQ(SavePoint(t.get()), 0); // empty log
    ASSERT_EQ(Insert(c.get(), 3, "c"), DBERR_NONE);
    const std::int32_t sp = SavePoint(t.get());
    ASSERT_NE(sp, 0);
    // sp is fetched twice at the same log length, and the test relies on each fetch allowing one
    // more roll-back to it.
    EXPECT_EQ(SavePoint(t.get()), sp); // same log length, same save point
    ASSERT_TRUE(GoTo(c.get(), 1));
    ASSERT_EQ(Modify(c.get(), "x"), DBERR_NONE);
    ASSERT_TRUE(GoTo(c.get(), 2));
    ASSERT_EQ(c->DeleteRecord(), DBERR_NONE);
    const std::int32_t later = SavePoint(t.get());
    // Rolling back to sp undoes the later modification and deletion but keeps the insert, which
    // leaves exactly one logged change.
    ASSERT_EQ(t->RollBack(static_cast<std::uint32_t>(sp)), DBERR_NONE);
    EXPECT_EQ(VisibleS(c.get()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Prop(t.get(), dspropNOOFCHANGES), 1);
    // the save point was taken twice: its second user may roll back to it too
    ASSERT_TRUE(GoTo(c.get(), 2));
    ASSERT_EQ(Modify(c.get(), "y"), DBERR_NONE);
    // This is the second use of sp, matching its second fetch; a change made after the first
    // roll-back is undone again.
    ASSERT_EQ(t->RollBack(static_cast<std::uint32_t>(sp)), DBERR_NONE);
    EXPECT_EQ(VisibleS(c.get()), (std::vector<std::string>{"a", "b", "c"}));
    struct Case {
        const char* what;
        std::uint32_t savePoint;
    };
    // Each id must be refused: sp has now been used as many times as it was fetched, later points
    // past the shortened log, sp + 40 was never handed out, and XOR 0x10000 keeps sp's low 16 bits
    // but changes bit 16.
    const std::vector<Case> refused = {{"third roll-back", static_cast<std::uint32_t>(sp)},
                                       {"beyond the log", static_cast<std::uint32_t>(later)},
                                       {"unknown id", static_cast<std::uint32_t>(sp) + 40},
                                       {"other generation", static_cast<std::uint32_t>(sp) ^ 0x10000u}};
    for (const auto& k : refused) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(t->RollBack(k.savePoint), DBERR_INVALIDPARAM);
    }
    EXPECT_EQ(VisibleS(c.get()), (std::vector<std::string>{"a", "b", "c"}));
    // RollBack(0) also undoes the insert of record 3, after which UndoLastChange has nothing left.
    ASSERT_EQ(t->RollBack(0), DBERR_NONE); // the whole log
    EXPECT_EQ(VisibleS(c.get()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(c->UndoLastChange(0), DBERR_NOTHINGTOUNDO);
}

TEST(ChangeLog, SavePointIdsNeverRepeat)
{
    auto t = ProgramTable();
    auto c = OpenCursor(t.get());
    std::set<std::int32_t> ids;
    std::int32_t first = 0;
    // 0x10000 + 50 = 65586 ids, so any scheme that numbered save points in 16 bits would repeat
    // one and fail the set insert.
    const int n = 0x10000 + 50; // more save points than 16 bits can number
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(Insert(c.get(), i, "r"), DBERR_NONE);
        const std::int32_t sp = SavePoint(t.get());
        if (i == 0)
            first = sp;
        ASSERT_TRUE(ids.insert(sp).second) << "save point id " << sp << " handed out twice";
    }
    // the oldest id is either unknown now or still means one record
    const EngineResult r = t->RollBack(static_cast<std::uint32_t>(first));
    // Both outcomes are accepted, but never a wrong meaning: a known first id must roll back to
    // the state after the first insert, and a refused one must leave all n records.
    if (r == DBERR_NONE) {
        EXPECT_EQ(Prop(t.get(), dspropRECORDSINDS), 1);
    } else {
        EXPECT_EQ(r, DBERR_INVALIDPARAM);
        EXPECT_EQ(Prop(t.get(), dspropRECORDSINDS), n);
    }
}

TEST(ChangeLog, AcceptChanges)
{
    auto t = MakeTable({{1, "a"}, {2, "b"}, {3, "c"}}, 50);
    auto c = OpenCursor(t.get());
    ASSERT_EQ(Insert(c.get(), 4, "d"), DBERR_NONE);
    ASSERT_TRUE(GoTo(c.get(), 1));
    ASSERT_EQ(Modify(c.get(), "x"), DBERR_NONE);
    ASSERT_TRUE(GoTo(c.get(), 2));
    ASSERT_EQ(c->DeleteRecord(), DBERR_NONE);
    const std::int32_t sp = SavePoint(t.get());
    EXPECT_TRUE(HasChangeLog(t.get()));
    // Accepting drops the log from the streamed packet and resets both counters, yet keeps the net
    // result: b deleted, a modified to x, d inserted.
    ASSERT_EQ(t->AcceptChanges(), DBERR_NONE);
    EXPECT_FALSE(HasChangeLog(t.get()));
    EXPECT_EQ(Prop(t.get(), dspropNOOFCHANGES), 0);
    EXPECT_EQ(Prop(t.get(), dspropUPDATESPENDING), 0);
    EXPECT_EQ(VisibleS(c.get()), (std::vector<std::string>{"x", "c", "d"}));
    c->MoveToBOF();
    while (c->MoveRelative(1) == DBERR_NONE) {
        // 0xFF is the starting value, so the check fails if GetRecordAttribute leaves it
        // unwritten.
        std::uint8_t a = 0xFF;
        ASSERT_EQ(c->GetRecordAttribute(&a), DBERR_NONE);
        EXPECT_EQ(a, dsRecUnmodified);
    }
    EXPECT_EQ(c->UndoLastChange(1), DBERR_NOTHINGTOUNDO);
    // Save points from before the accept are no longer valid.
    EXPECT_EQ(t->RollBack(static_cast<std::uint32_t>(sp)), DBERR_INVALIDPARAM);
}

// The parameter selects whether logging is switched off after the edits and before streaming.
class ChangeLogStream : public testing::TestWithParam<bool> {};

// The log survives a save and load, also when logging was switched off after
// the changes were made.
TEST_P(ChangeLogStream, SurvivesStreamAndLoad)
{
    auto t = MakeTable({{1, "a"}, {2, "b"}, {3, "c"}}, 50);
    auto c = OpenCursor(t.get());
    ASSERT_EQ(Insert(c.get(), 4, "d"), DBERR_NONE);
    ASSERT_TRUE(GoTo(c.get(), 1));
    ASSERT_EQ(Modify(c.get(), "x"), DBERR_NONE);
    ASSERT_TRUE(GoTo(c.get(), 2));
    ASSERT_EQ(c->DeleteRecord(), DBERR_NONE);
    if (GetParam()) {
        ASSERT_EQ(t->SetProp(dspropLOGCHANGES, 0), DBERR_NONE);
    }
    DSPacket p;
    ASSERT_EQ(t->StreamDS(&p), DBERR_NONE);
    DSRef<IDSBase> u;
    ASSERT_EQ(Load(p, u), DBERR_NONE);
    auto d = OpenCursor(u.get());
    EXPECT_EQ(VisibleS(d.get()), (std::vector<std::string>{"x", "c", "d"}));
    // The three logged changes come back after loading and are undone in reverse order: the delete
    // first, then the modify, then the insert.
    EXPECT_EQ(Prop(u.get(), dspropNOOFCHANGES), 3);
    const std::vector<std::vector<std::string>> afterUndo = {
        {"x", "b", "c", "d"}, {"a", "b", "c", "d"}, {"a", "b", "c"}};
    for (std::size_t i = 0; i < afterUndo.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(d->UndoLastChange(1), DBERR_NONE);
        EXPECT_EQ(VisibleS(d.get()), afterUndo[i]);
    }
    EXPECT_EQ(d->UndoLastChange(1), DBERR_NOTHINGTOUNDO);
}

INSTANTIATE_TEST_SUITE_P(ChangeLog, ChangeLogStream, testing::Bool());

TEST(ChangeLog, DamagedLogInPacketIsRefused)
{
    struct Case {
        const char* what;
        std::vector<std::uint32_t> log;
    };
    // Each log is a list of 4-byte entries read in threes; the two-row table makes slot 9 out of
    // range.
    const std::vector<Case> cases = {{"slot beyond the rows", {9, 0, 4}},
                                     {"slot zero", {0, 0, 2}},
                                     {"modification of a later slot", {1, 2, 8}},
                                     {"unknown kind", {1, 0, 77}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        PacketBuilder b;
        b.cols = {{"k", 0x00010004u}};
        b.rows = {Row{0, {Int(1, 4)}}, Row{0, {Int(2, 4)}}};
        // The attribute value is a 4-byte little-endian entry count followed by the entries in the
        // same encoding.
        Bytes v = LE(k.log.size(), 4);
        for (std::uint32_t x : k.log) {
            const Bytes e = LE(x, 4);
            v.insert(v.end(), e.begin(), e.end());
        }
        b.tableAttrs = {{"CHANGE_LOG", 0x00820004u, v}};
        DSRef<IDSBase> t;
        // Every damaged log must make the whole load fail, not just drop the log.
        EXPECT_EQ(Load(b.Packet(), t), DBERR_DATAPACKETMISMATCH);
    }
}

TEST(ChangeLog, BlobsOfLoggedVersionsSurviveUndo)
{
    PacketBuilder b;
    b.cols = {{"k", 0x00010004u}, {"memo", 0x004B0004u, 0, {SubType("Binary")}}};
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(b.Packet(), t), DBERR_NONE);
    auto c = OpenCursor(t.get());
    auto buf = RecBuf(c.get());
    ASSERT_EQ(c->InitRecord(buf.data()), DBERR_NONE);
    const std::int32_t k = 1;
    c->PutField(buf.data(), 1, &k);
    ASSERT_EQ(c->PutBlob(buf.data(), 2, 0, "hello", 5), DBERR_NONE);
    ASSERT_EQ(c->InsertRecord(buf.data()), DBERR_NONE);
    // the caller's buffer goes on being edited: the stored version keeps its value
    ASSERT_EQ(c->PutBlob(buf.data(), 2, 5, " world", 6), DBERR_NONE);
    // Passing nullptr as the record buffer reads the blob of the cursor's current record: its
    // length first, then that many bytes.
    auto blobOf = [&](IDSCursor* cur) {
        std::uint32_t len = 0;
        EXPECT_EQ(cur->GetBlobLen(nullptr, 2, &len), DBERR_NONE);
        std::string s(len, '\0');
        EXPECT_EQ(cur->GetBlob(nullptr, 2, 0, s.data(), &len), DBERR_NONE);
        return s;
    };
    EXPECT_EQ(blobOf(c.get()), "hello");
    // a modification that leaves the blob "not changed" keeps it
    auto mod = RecBuf(c.get());
    ASSERT_EQ(c->InitRecord(mod.data()), DBERR_NONE);
    const std::int32_t k2 = 2;
    c->PutField(mod.data(), 1, &k2);
    // The freshly initialised buffer sets only the key, so the memo field is left as not changed
    // and the stored blob carries over.
    ASSERT_EQ(c->ModifyRecord(mod.data()), DBERR_NONE);
    EXPECT_EQ(blobOf(c.get()), "hello");
    // Undoing the modification brings back the inserted version, which must still hold its own
    // blob.
    ASSERT_EQ(c->UndoLastChange(1), DBERR_NONE);
    EXPECT_EQ(blobOf(c.get()), "hello"); // still there for the inserted version
    ASSERT_EQ(t->AcceptChanges(), DBERR_NONE);
    EXPECT_EQ(blobOf(c.get()), "hello");
}

TEST(ChangeLog, DeltaHoldsTheNetChanges)
{
    auto t = MakeTable({{1, "a"}, {2, "b"}, {3, "c"}}, 50);
    auto c = OpenCursor(t.get());
    DSRef<IDSBase> delta;
    EXPECT_EQ(t->GetDelta(delta.put()), DBERR_DELTAISEMPTY);
    ASSERT_TRUE(GoTo(c.get(), 3));
    ASSERT_EQ(Modify(c.get(), "z"), DBERR_NONE);
    // Modifying back to the original value leaves no net change, so the delta stays empty even
    // though the log holds two entries.
    ASSERT_EQ(Modify(c.get(), "c"), DBERR_NONE); // back to the first values: no net change
    EXPECT_EQ(t->GetDelta(delta.put()), DBERR_DELTAISEMPTY);
    ASSERT_EQ(Insert(c.get(), 4, "d"), DBERR_NONE);
    ASSERT_TRUE(GoTo(c.get(), 1));
    ASSERT_EQ(Modify(c.get(), "x"), DBERR_NONE);
    ASSERT_EQ(Modify(c.get(), "y"), DBERR_NONE);
    ASSERT_TRUE(GoTo(c.get(), 2));
    ASSERT_EQ(c->DeleteRecord(), DBERR_NONE);
    ASSERT_EQ(t->GetDelta(delta.put()), DBERR_NONE);
    ASSERT_TRUE(delta);
    EXPECT_EQ(Prop(delta.get(), dspropISDELTA), 1);
    auto d = OpenCursor(delta.get());
    // Modified rows appear twice, as the original (a) and the final version (y); the intermediate
    // x is collapsed away. The inserted d and the deleted b appear once each.
    EXPECT_EQ(VisibleS(d.get()), (std::vector<std::string>{"d", "a", "y", "b"}));
    std::vector<int> attrs;
    d->MoveToBOF();
    while (d->MoveRelative(1) == DBERR_NONE) {
        std::uint8_t a = 0;
        ASSERT_EQ(d->GetRecordAttribute(&a), DBERR_NONE);
        attrs.push_back(a);
    }
    EXPECT_EQ(attrs, (std::vector<int>{dsRecNew, dsRecOrg, dsRecModified, dsRecDeleted}));
    // A delta is read-only, and editing it returns DBERR_NA.
    EXPECT_EQ(d->DeleteRecord(), DBERR_NA); // a delta is not edited
    ASSERT_EQ(t->AcceptChanges(), DBERR_NONE);
    EXPECT_EQ(t->GetDelta(delta.put()), DBERR_DELTAISEMPTY);
}

namespace {

// The names and types of a table's (fieldNo 0) or a field's optional parameters.
std::vector<std::pair<std::string, std::uint32_t>> Params(IDSBase* t, std::uint32_t fieldNo)
{
    // Parameters are numbered from 1 and read until GetOptParameter fails; the name buffer must
    // hold 256 bytes.
    std::vector<std::pair<std::string, std::uint32_t>> out;
    char name[256] = {};
    std::uint32_t type = 0, len = 0;
    const void* value = nullptr;
    for (std::uint32_t i = 1; t->GetOptParameter(i, fieldNo, name, &type, &len, &value) == DBERR_NONE; ++i)
        out.emplace_back(name, type);
    return out;
}

} // namespace

TEST(ChangeLog, ADeltaIsWrittenAsADeltaWithTheAttributesFlaggedForIt)
{
    PacketBuilder b;
    b.cols = {{"k", 0x00010004u, 0, {{"TYPENAME", 0x00490001u, {2, 'i', 'd'}}, {"MINVALUE", 0x00010004u, LE(0, 4)}}},
              {"s", 0x00490001u, 0, {Width(10)}},
              {"m", 0x004B0004u, 0, {SubType("Text")}}};
    b.tableAttrs = {{"TABLENAME", 0x00490001u, {3, 'a', 'b', 'c'}}, {"NOTE", 0x00490001u, {2, 'h', 'i'}}};
    b.rows = {Row{0, {Int(1, 4), Var("a"), Var("memo")}}, Row{0, {Int(2, 4), Var("b"), Var("memo 2")}}};
    // The same packet is loaded twice, once with blobs left out of the delta and once with them
    // included.
    for (const bool blobs : {false, true}) {
        SCOPED_TRACE(blobs ? "blobs included" : "blobs left out");
        DSRef<IDSBase> t;
        ASSERT_EQ(Load(b.Packet(), t), DBERR_NONE);
        ASSERT_EQ(t->SetProp(dspropINCLBLOBSINDELTA, blobs), DBERR_NONE);
        // the names flagged for deltas are kept flagged
        EXPECT_EQ(Params(t.get(), 0), (std::vector<std::pair<std::string, std::uint32_t>>{{"TABLENAME", 0x80490001u},
                                                                                          {"NOTE", 0x00490001u}}));
        auto c = OpenCursor(t.get());
        ASSERT_TRUE(GoTo(c.get(), 1));
        ASSERT_EQ(Modify(c.get(), "x"), DBERR_NONE); // the memo stays
        ASSERT_TRUE(GoTo(c.get(), 2));
        ASSERT_EQ(c->DeleteRecord(), DBERR_NONE);
        DSRef<IDSBase> delta;
        ASSERT_EQ(t->GetDelta(delta.put()), DBERR_NONE);
        // The delta keeps only parameters whose type has bit 0x80000000 set (TABLENAME, and
        // TYPENAME on field 1), drops NOTE and MINVALUE, and adds DATASET_DELTA.
        EXPECT_EQ(Params(delta.get(), 0), (std::vector<std::pair<std::string, std::uint32_t>>{
                                              {"TABLENAME", 0x80490001u}, {"DATASET_DELTA", 0x00030002u}}));
        EXPECT_EQ(Params(delta.get(), 1),
                  (std::vector<std::pair<std::string, std::uint32_t>>{{"TYPENAME", 0x80490001u}}));
        // the current version's unchanged memo goes along only when asked for
        auto d = OpenCursor(delta.get());
        // The delta holds three rows: the original of record 1, its modified version, and deleted
        // record 2. Moving 2 from BOF lands on the modified version, whose memo was not edited.
        ASSERT_EQ(d->MoveRelative(2), DBERR_NONE);
        DSBool blank = 0;
        ASSERT_EQ(d->GetField(nullptr, 3, nullptr, &blank), DBERR_NONE);
        EXPECT_EQ(blank, blobs ? BLANK_NONE : BLANK_NOTCHANGED);
        // written and read back, it is a delta with the same rows
        DSPacket p;
        ASSERT_EQ(delta->StreamDS(&p), DBERR_NONE);
        DSRef<IDSBase> back;
        ASSERT_EQ(Load(p, back), DBERR_NONE);
        EXPECT_EQ(Prop(back.get(), dspropISDELTA), 1);
        EXPECT_EQ(Prop(back.get(), dspropRECORDSINDS), 3);
        DSPacket again;
        ASSERT_EQ(back->StreamDS(&again), DBERR_NONE);
        // A delta read back must stream to the same bytes, so one round trip loses and adds
        // nothing.
        EXPECT_EQ(again, p);
    }
}

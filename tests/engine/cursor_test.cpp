// Cursors: moves, sequence numbers, bookmarks, ranges, key search, clones,
// detail cursors over nested tables.
#include <gtest/gtest.h>

#include <cstring>

#include "table_fixture.h"

using namespace engine;
using namespace enginetest;

namespace {

// With a null record buffer, GetField reads from the cursor's current record. -1 is left in place
// if the read fails, next to the recorded EXPECT failure.
std::int32_t CurrentK(IDSCursor* c)
{
    std::int32_t k = -1;
    EXPECT_EQ(c->GetField(nullptr, 1, &k, nullptr), DBERR_NONE);
    return k;
}

Bytes Bookmark(IDSCursor* c)
{
    // Bookmarks are 20 bytes here, and tests below read 32-bit values at offsets 4, 8 and 12.
    Bytes b(20);
    EXPECT_EQ(c->GetCurrentBookMark(b.data()), DBERR_NONE);
    return b;
}

} // namespace

TEST(Cursor, FreshCursorOnEmptyTable)
{
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(MainFormPacket(), t), DBERR_NONE);
    auto c = OpenCursor(t.get());
    std::uint8_t rec[57];
    // A new cursor stands before the first record, so there is nothing current.
    EXPECT_EQ(c->GetCurrentRecord(rec), DBERR_BOF);
    std::int32_t n = -1;
    EXPECT_EQ(c->GetRecordCount(&n), DBERR_NONE);
    EXPECT_EQ(n, 0);
    // On an empty table, moving forward hits the end and moving back hits the start.
    EXPECT_EQ(c->MoveRelative(1), DBERR_EOF);
    EXPECT_EQ(c->MoveRelative(-1), DBERR_BOF);
    EXPECT_EQ(c->InitCursor(t.get()), DBERR_NA); // already bound
}

TEST(Cursor, MovesOverThreeRecords)
{
    auto t = MakeTable({{1, "a"}, {2, "b"}, {3, "c"}});
    auto c = OpenCursor(t.get());
    struct Step {
        std::int32_t move;
        EngineResult result;
        std::int32_t k; // current k after the move, 0 when off the records
    };
    // From the start: +3 reaches 3 and +1 runs off the end. -1 comes back to 3, 0 stays there, -2
    // gives 1 and -1 runs off the start. +2 from the start gives 2. -5 and +7 run off, and -3 from
    // the end gives 1. INT32_MIN and INT32_MAX report only BOF and EOF.
    const std::vector<Step> steps = {{3, DBERR_NONE, 3},  {1, DBERR_EOF, 0},         {-1, DBERR_NONE, 3},
                                     {0, DBERR_NONE, 3},  {-2, DBERR_NONE, 1},       {-1, DBERR_BOF, 0},
                                     {2, DBERR_NONE, 2},  {-5, DBERR_BOF, 0},        {7, DBERR_EOF, 0},
                                     {-3, DBERR_NONE, 1}, {INT32_MIN, DBERR_BOF, 0}, {INT32_MAX, DBERR_EOF, 0}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c->MoveRelative(steps[i].move), steps[i].result);
        // A k of 0 marks a step that ends off the records, where no field is read.
        if (steps[i].k) {
            EXPECT_EQ(CurrentK(c.get()), steps[i].k);
        }
    }
    // Sequence numbers count from 1 in the current order.
    ASSERT_EQ(c->MoveToSeqNo(2), DBERR_NONE);
    std::uint32_t seq = 0;
    ASSERT_EQ(c->GetSequenceNumber(&seq), DBERR_NONE);
    EXPECT_EQ(seq, 2u);
    // 0 and 4 lie outside 1..3, so the cursor ends off the records; asking its sequence number
    // there gives DBERR_BOF.
    EXPECT_EQ(c->MoveToSeqNo(0), DBERR_BOF);
    EXPECT_EQ(c->GetSequenceNumber(&seq), DBERR_BOF);
    EXPECT_EQ(c->MoveToSeqNo(4), DBERR_EOF);
    // At the end, GetRecordNumber still succeeds and writes 0 over the 9.
    std::uint32_t recNo = 9;
    ASSERT_EQ(c->GetRecordNumber(&recNo), DBERR_NONE);
    EXPECT_EQ(recNo, 0u);
}

TEST(Cursor, DeletedStateMovesToNeighbours)
{
    // state 8708: the record at the position was removed and its follower took
    // the position; +1 lands on the follower, -1 on the record before.
    auto t = MakeTable({{1, "a"}, {2, "b"}, {3, "c"}});
    auto c = OpenCursor(t.get());
    ASSERT_EQ(c->MoveRelative(2), DBERR_NONE);
    // curpropSETCRACK puts the cursor into the DBERR_KEYORRECDELETED state without any record
    // being removed.
    ASSERT_EQ(c->SetProp(curpropSETCRACK, DBERR_KEYORRECDELETED), DBERR_NONE);
    // The cursor stood on 2, so -1 lands on 1, the record before the position.
    EXPECT_EQ(c->MoveRelative(-1), DBERR_NONE);
    EXPECT_EQ(CurrentK(c.get()), 1);
    // From 1, +2 reaches 3. With the crack set there, +1 lands on 3 itself, the record now holding
    // the position.
    ASSERT_EQ(c->MoveRelative(2), DBERR_NONE);
    ASSERT_EQ(c->SetProp(curpropSETCRACK, DBERR_KEYORRECDELETED), DBERR_NONE);
    EXPECT_EQ(c->MoveRelative(1), DBERR_NONE);
    EXPECT_EQ(CurrentK(c.get()), 3);
    // on the last record: -1 never lands past the end
    ASSERT_EQ(c->SetProp(curpropSETCRACK, DBERR_KEYORRECDELETED), DBERR_NONE);
    EXPECT_EQ(c->MoveRelative(-1), DBERR_NONE);
    EXPECT_EQ(CurrentK(c.get()), 2);
}

TEST(Cursor, KeySearchAndRanges)
{
    // In byK order the keys run 1, 3, 3, 5, 7, with "c" before "c2".
    auto t = MakeTable({{5, "e"}, {1, "a"}, {3, "c"}, {3, "c2"}, {7, "g"}});
    auto byK = IndexOn("byK", {1});
    ASSERT_EQ(t->CreateIndex(&byK), DBERR_NONE);
    auto c = OpenCursor(t.get());
    ASSERT_EQ(c->UseIndexOrder("byK"), DBERR_NONE);
    // Key builds a key buffer for codigo, leaving nome unset.
    auto k2 = Key(c.get(), 2, std::nullopt);
    auto k3 = Key(c.get(), 3, std::nullopt);
    auto k9 = Key(c.get(), 9, std::nullopt);
    EXPECT_EQ(c->MoveToKey(keySEARCHEQ, 1, 0, k2.data()), DBERR_RECNOTFOUND);
    // An equal search succeeds but leaves the cursor on the crack before the first 3, so there is
    // no current record until +1.
    ASSERT_EQ(c->MoveToKey(keySEARCHEQ, 1, 0, k3.data()), DBERR_NONE);
    std::uint8_t rec[64];
    EXPECT_EQ(c->GetCurrentRecord(rec), DBERR_NOCURRREC);
    ASSERT_EQ(c->MoveRelative(1), DBERR_NONE);
    char s[32];
    c->GetField(nullptr, 2, s, nullptr);
    EXPECT_STREQ(s, "c");
    // A greater-than search stops after the last 3, and +1 lands on 5.
    ASSERT_EQ(c->MoveToKey(keySEARCHGT, 1, 0, k3.data()), DBERR_NONE);
    ASSERT_EQ(c->MoveRelative(1), DBERR_NONE);
    EXPECT_EQ(CurrentK(c.get()), 5);
    // A search at or above 9 stops past 7, and -1 comes back to it.
    ASSERT_EQ(c->MoveToKey(keySEARCHGEQ, 1, 0, k9.data()), DBERR_NONE);
    EXPECT_EQ(c->MoveRelative(-1), DBERR_NONE);
    EXPECT_EQ(CurrentK(c.get()), 7);
    // byK has one field, so a search on two fields is out of range.
    EXPECT_EQ(c->MoveToKey(keySEARCHEQ, 2, 0, k3.data()), DBERR_OUTOFRANGE);
    std::vector<std::uint8_t> got(64);
    ASSERT_EQ(c->GetRecordForKey(1, 0, k3.data(), got.data()), DBERR_NONE);

    struct RangeCase {
        const char* name;
        std::vector<std::uint8_t>* lo;
        bool loIncl;
        std::vector<std::uint8_t>* hi;
        bool hiIncl;
        std::vector<std::int32_t> expected;
    };
    // Over 1, 3, 3, 5, 7: from 2 to 9 inclusive gives 3, 3, 5, 7, although neither bound exists. A
    // low bound above the high one gives nothing, and so does excluding 3 at both ends of 3..3.
    const std::vector<RangeCase> ranges = {
        {"single key", &k3, true, &k3, true, {3, 3}},        {"single key exclusive", &k3, false, &k3, false, {}},
        {"open low", nullptr, true, &k3, true, {1, 3, 3}},   {"open high exclusive", &k3, false, nullptr, true, {5, 7}},
        {"absent keys", &k2, true, &k9, true, {3, 3, 5, 7}}, {"inverted", &k9, true, &k2, true, {}},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(c->SetRange(1, r.lo ? r.lo->data() : nullptr, r.loIncl, r.hi ? r.hi->data() : nullptr, r.hiIncl),
                  DBERR_NONE);
        std::int32_t n = -1;
        ASSERT_EQ(c->GetRecordCount(&n), DBERR_NONE);
        // GetRecordCount counts only the records inside the range.
        EXPECT_EQ(n, static_cast<std::int32_t>(r.expected.size()));
        EXPECT_EQ(VisibleK(c.get()), r.expected);
    }
    // A range on two fields of a one-field order is refused.
    EXPECT_EQ(c->SetRange(2, k3.data(), 1, k3.data(), 1), DBERR_OUTOFRANGE);
    ASSERT_EQ(c->DropRange(), DBERR_NONE);
    // DropRange brings every record back.
    EXPECT_EQ(VisibleK(c.get()), (std::vector<std::int32_t>{1, 3, 3, 5, 7}));
}

TEST(Cursor, PartialKeyOnStrings)
{
    // In byS order the rows run apple, apricot, banana.
    auto t = MakeTable({{1, "apple"}, {2, "banana"}, {3, "apricot"}});
    auto byS = IndexOn("byS", {2});
    ASSERT_EQ(t->CreateIndex(&byS), DBERR_NONE);
    auto c = OpenCursor(t.get());
    ASSERT_EQ(c->UseIndexOrder("byS"), DBERR_NONE);
    auto key = Key(c.get(), std::nullopt, "apr");
    // The search uses no whole field and a 3-byte partial match on nome. It stands on the crack
    // before "apricot", and +1 lands on it, codigo 3.
    ASSERT_EQ(c->MoveToKey(keySEARCHEQ, 0, 3, key.data()), DBERR_NONE);
    ASSERT_EQ(c->MoveRelative(1), DBERR_NONE);
    EXPECT_EQ(CurrentK(c.get()), 3);
    auto byK = IndexOn("byK", {1});
    ASSERT_EQ(t->CreateIndex(&byK), DBERR_NONE);
    ASSERT_EQ(c->UseIndexOrder("byK"), DBERR_NONE);
    EXPECT_EQ(c->MoveToKey(keySEARCHEQ, 0, 3, key.data()), DBERR_INVALIDPARAM); // partial on an integer
}

TEST(Cursor, Bookmarks)
{
    // Physical order is 3, 1, 2, and byK order is 1, 2, 3.
    auto t = MakeTable({{3, "c"}, {1, "a"}, {2, "b"}});
    auto byK = IndexOn("byK", {1});
    ASSERT_EQ(t->CreateIndex(&byK), DBERR_NONE);
    auto c = OpenCursor(t.get());
    ASSERT_EQ(c->MoveRelative(1), DBERR_NONE); // k = 3 in physical order
    const Bytes bm3 = Bookmark(c.get());
    ASSERT_EQ(c->MoveRelative(1), DBERR_NONE);
    // bm1 is on the second physical record, codigo 1.
    const Bytes bm1 = Bookmark(c.get());
    std::int32_t cmp = 9;
    ASSERT_EQ(c->CompareBookMarks(bm3.data(), bm3.data(), &cmp), DBERR_NONE);
    EXPECT_EQ(cmp, 0);
    ASSERT_EQ(c->CompareBookMarks(bm3.data(), bm1.data(), &cmp), DBERR_NONE);
    // In physical order bm3 comes before bm1.
    EXPECT_EQ(cmp, -1);
    // after switching orders the bookmarks find their records and compare by
    // the positions they have now
    ASSERT_EQ(c->UseIndexOrder("byK"), DBERR_NONE);
    ASSERT_EQ(c->CompareBookMarks(bm3.data(), bm1.data(), &cmp), DBERR_NONE);
    // In byK order 1 precedes 3, so the same pair now compares as 1.
    EXPECT_EQ(cmp, 1);
    ASSERT_EQ(c->MoveToBookMark(bm3.data()), DBERR_NONE);
    EXPECT_EQ(CurrentK(c.get()), 3);
    // damaged bookmarks leave the cursor where it is
    Bytes bad = bm1;
    std::int32_t recNo = 999;
    // Offset 8 holds a record number, and 999 names no record of a three-record table.
    std::memcpy(bad.data() + 8, &recNo, 4);
    EXPECT_EQ(c->MoveToBookMark(bad.data()), DBERR_INVALIDPARAM);
    bad = bm1;
    std::int32_t state = 12345;
    // Offset 4 is overwritten with a state the cursor refuses.
    std::memcpy(bad.data() + 4, &state, 4);
    EXPECT_EQ(c->MoveToBookMark(bad.data()), DBERR_INVALIDPARAM);
    EXPECT_EQ(c->MoveToBookMark(nullptr), DBERR_INVALIDPARAM);
    // None of the three refused moves changed the position.
    EXPECT_EQ(CurrentK(c.get()), 3);
    // a bookmark of a record that is not in the order (range) is refused
    auto k1 = Key(c.get(), 1, std::nullopt);
    ASSERT_EQ(c->SetRange(1, k1.data(), 1, k1.data(), 1), DBERR_NONE);
    // Under the range 1..1, the bookmark of 3 points outside, and the move reports DBERR_EOF.
    EXPECT_EQ(c->MoveToBookMark(bm3.data()), DBERR_EOF);
}

TEST(Cursor, ClonesShareOrderRangeAndPosition)
{
    auto t = MakeTable({{3, "c"}, {1, "a"}, {2, "b"}, {4, "d"}});
    auto byK = IndexOn("byK", {1});
    ASSERT_EQ(t->CreateIndex(&byK), DBERR_NONE);
    auto c = OpenCursor(t.get());
    ASSERT_EQ(c->UseIndexOrder("byK"), DBERR_NONE);
    auto k2 = Key(c.get(), 2, std::nullopt);
    auto k3 = Key(c.get(), 3, std::nullopt);
    // byK order is 1, 2, 3, 4. The range 2..3 leaves two records, and +2 stands on 3.
    ASSERT_EQ(c->SetRange(1, k2.data(), 1, k3.data(), 1), DBERR_NONE);
    ASSERT_EQ(c->MoveRelative(2), DBERR_NONE);
    DSRef<IDSCursor> d;
    ASSERT_EQ(CreateDSCursor(d.put()), DBERR_NONE);
    // The clone takes c's order, range and position.
    ASSERT_EQ(d->CloneCursor(c.get()), DBERR_NONE);
    EXPECT_EQ(CurrentK(d.get()), 3);
    EXPECT_EQ(VisibleK(d.get()), (std::vector<std::int32_t>{2, 3}));
    // the clone moves on its own
    EXPECT_EQ(CurrentK(c.get()), 3);
    // a cursor bound to another table cannot clone
    auto other = MakeTable({{1, "x"}});
    auto oc = OpenCursor(other.get());
    // A cursor bound to a different table refuses to clone c.
    EXPECT_EQ(oc->CloneCursor(c.get()), DBERR_NA);
}

TEST(Cursor, DetailCursorFollowsMaster)
{
    PacketBuilder b;
    // orders is a nested column with one field, qty.
    Col orders{"orders", 0x050E0001u};
    orders.nested = {{"qty", 0x00010004u}};
    b.cols = {{"id", 0x00010004u}, orders};
    // Master rows 1 to 4 hold two detail rows, none, one, and details not fetched.
    b.rows = {Row{0, {Int(1, 4), NestedRows({Row{0, {Int(10, 4)}}, Row{0, {Int(11, 4)}}})}},
              Row{0, {Int(2, 4), NestedRows({})}}, Row{0, {Int(3, 4), NestedRows({Row{0, {Int(30, 4)}}})}},
              Row{0, {Int(4, 4), NestedNotFetched()}}};
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(b.Packet(), t), DBERR_NONE);
    DSRef<IDSBase> nested;
    ASSERT_EQ(t->GetEmbeddedDS(2, nested.put()), DBERR_NONE);
    // Field 2 is the nested one; field 1 is a plain integer and is refused.
    EXPECT_EQ(t->GetEmbeddedDS(1, nested.put()), DBERR_INVALIDPARAM);
    ASSERT_EQ(t->GetEmbeddedDS(2, nested.put()), DBERR_NONE);
    auto master = OpenCursor(t.get());
    auto detail = OpenCursor(nested.get());
    // Unlinked, the detail cursor sees every fetched detail row.
    EXPECT_EQ(VisibleK(detail.get()), (std::vector<std::int32_t>{10, 11, 30}));
    // The master still stands before its first record, so linking reports no current record; the
    // resyncs below follow the master all the same.
    EXPECT_EQ(master->LinkCursors(0, nullptr, nullptr, detail.get()), DBERR_NOCURRREC);
    const std::vector<std::vector<std::int32_t>> expected = {{10, 11}, {}, {30}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Each move and resync narrows the detail to the master's own rows, and row 2's empty set
        // gives an empty list.
        ASSERT_EQ(master->MoveRelative(1), DBERR_NONE);
        ASSERT_EQ(detail->ResyncWithMaster(), DBERR_NONE);
        EXPECT_EQ(VisibleK(detail.get()), expected[i]);
    }
    ASSERT_EQ(master->MoveRelative(1), DBERR_NONE);
    ASSERT_EQ(detail->ResyncWithMaster(), DBERR_NONE);
    std::int32_t n = 0;
    // Row 4's details were not fetched, so the count reports DBERR_DETAILSNOTFETCHED and writes
    // 0x80000000 into n.
    EXPECT_EQ(detail->GetRecordCount(&n), DBERR_DETAILSNOTFETCHED);
    EXPECT_EQ(static_cast<std::uint32_t>(n), 0x80000000u);
    ASSERT_EQ(master->MoveToEOF(), DBERR_NONE);
    // With the master at its end, there is no record to follow.
    EXPECT_EQ(detail->ResyncWithMaster(), DBERR_NOCURRREC);
}

TEST(Cursor, FollowsItsRecordWhenTheOrderChanges)
{
    // a stored key value made null moves the record to the front of the
    // order; cursors re-synchronise onto it, bookmarks still find it
    auto t = MakeTable({{1, "a"}, {2, "b"}, {3, "c"}});
    auto byK = IndexOn("byK", {1});
    ASSERT_EQ(t->CreateIndex(&byK), DBERR_NONE);
    auto c = OpenCursor(t.get());
    ASSERT_EQ(c->UseIndexOrder("byK"), DBERR_NONE);
    // c stands on 3, the last in byK, and other stands on 2.
    ASSERT_EQ(c->MoveRelative(3), DBERR_NONE);
    const Bytes bm = Bookmark(c.get());
    auto other = OpenCursor(t.get());
    ASSERT_EQ(other->UseIndexOrder("byK"), DBERR_NONE);
    ASSERT_EQ(other->MoveRelative(2), DBERR_NONE);
    std::uint32_t slot = 0;
    // slot is the record number of codigo 3.
    ASSERT_EQ(c->GetRecordNumber(&slot), DBERR_NONE);
    // codigo of that record is nulled through the table rather than a cursor, which moves it to
    // the front of byK.
    ASSERT_EQ(t->PutBlank(nullptr, slot, 1, BLANK_NULL), DBERR_NONE);
    std::uint32_t seq = 0;
    ASSERT_EQ(c->GetSequenceNumber(&seq), DBERR_NONE);
    // c followed its record to sequence number 1, and its record number is unchanged.
    EXPECT_EQ(seq, 1u);
    std::uint32_t now = 0;
    ASSERT_EQ(c->GetRecordNumber(&now), DBERR_NONE);
    EXPECT_EQ(now, slot);
    ASSERT_EQ(other->GetSequenceNumber(&seq), DBERR_NONE);
    // other is still on 2, now third in the order behind the null key and 1.
    EXPECT_EQ(seq, 3u);
    EXPECT_EQ(CurrentK(other.get()), 2);
    // The bookmark taken on 3 finds the same record at its new place.
    ASSERT_EQ(other->MoveToBookMark(bm.data()), DBERR_NONE);
    ASSERT_EQ(other->GetRecordNumber(&now), DBERR_NONE);
    EXPECT_EQ(now, slot);
    // a record that leaves the cursor's range puts the cursor in the deleted
    // state; the next move lands on the record that took its place
    auto k2 = Key(c.get(), 2, std::nullopt);
    auto k3 = Key(c.get(), 3, std::nullopt);
    auto t2 = MakeTable({{1, "a"}, {2, "b"}, {3, "c"}});
    // The same descriptor creates the index on t2.
    ASSERT_EQ(t2->CreateIndex(&byK), DBERR_NONE);
    auto r = OpenCursor(t2.get());
    ASSERT_EQ(r->UseIndexOrder("byK"), DBERR_NONE);
    // The range 2..3 holds two records, and r stands on 2.
    ASSERT_EQ(r->SetRange(1, k2.data(), 1, k3.data(), 1), DBERR_NONE);
    ASSERT_EQ(r->MoveRelative(1), DBERR_NONE);
    ASSERT_EQ(r->GetRecordNumber(&slot), DBERR_NONE);
    // Nulling r's record moves its key out of the range, leaving one record.
    ASSERT_EQ(t2->PutBlank(nullptr, slot, 1, BLANK_NULL), DBERR_NONE);
    std::int32_t n = 0;
    ASSERT_EQ(r->GetRecordCount(&n), DBERR_NONE);
    EXPECT_EQ(n, 1);
    // MoveRelative(0) reports the deleted state, and +1 lands on 3, which took the position.
    EXPECT_EQ(r->MoveRelative(0), DBERR_KEYORRECDELETED);
    ASSERT_EQ(r->MoveRelative(1), DBERR_NONE);
    EXPECT_EQ(CurrentK(r.get()), 3);
}

TEST(Cursor, BookmarksOffARecordAndOfGoneRecords)
{
    auto t = MakeTable({{1, "a"}, {2, "b"}, {3, "c"}});
    auto c = OpenCursor(t.get());
    // on the crack before a record (8709, 8708) the bookmark still names it
    for (const EngineResult crack : {DBERR_NOCURRREC, DBERR_KEYORRECDELETED}) {
        SCOPED_TRACE(crack);
        ASSERT_EQ(c->MoveToBOF(), DBERR_NONE);
        // Each pass starts from the beginning and stands on 2 before the crack is set.
        ASSERT_EQ(c->MoveRelative(2), DBERR_NONE);
        ASSERT_EQ(c->SetProp(curpropSETCRACK, crack), DBERR_NONE);
        const Bytes bm = Bookmark(c.get());
        std::int32_t recNo = 0;
        // Offset 8 still holds a nonzero record number, so the bookmark names the record next to
        // the crack.
        std::memcpy(&recNo, bm.data() + 8, 4);
        EXPECT_NE(recNo, 0);
        // back at the bookmark, the cursor moves on as it did from the crack
        ASSERT_EQ(c->MoveRelative(1), DBERR_NONE);
        // next is where +1 leads from the crack, and the restored bookmark must lead to the same
        // record.
        const std::int32_t next = CurrentK(c.get());
        ASSERT_EQ(c->MoveToBOF(), DBERR_NONE);
        EXPECT_EQ(c->MoveToBookMark(bm.data()), DBERR_NONE);
        ASSERT_EQ(c->MoveRelative(1), DBERR_NONE);
        EXPECT_EQ(CurrentK(c.get()), next);
    }
    // a bookmark whose record is gone compares by the position it had
    ASSERT_EQ(c->MoveToBOF(), DBERR_NONE);
    ASSERT_EQ(c->MoveRelative(1), DBERR_NONE);
    const Bytes bm1 = Bookmark(c.get());
    ASSERT_EQ(c->MoveRelative(2), DBERR_NONE);
    const Bytes bm3 = Bookmark(c.get());
    ASSERT_EQ(c->MoveToBookMark(bm1.data()), DBERR_NONE);
    // Codigo 1 is deleted, so bm1 now names a gone record.
    ASSERT_EQ(c->DeleteRecord(), DBERR_NONE);
    std::int32_t cmp = 9;
    ASSERT_EQ(c->CompareBookMarks(bm1.data(), bm3.data(), &cmp), DBERR_NONE);
    // bm1 still sorts before bm3, after it in reverse, and equal to itself.
    EXPECT_EQ(cmp, -1);
    ASSERT_EQ(c->CompareBookMarks(bm3.data(), bm1.data(), &cmp), DBERR_NONE);
    EXPECT_EQ(cmp, 1);
    ASSERT_EQ(c->CompareBookMarks(bm1.data(), bm1.data(), &cmp), DBERR_NONE);
    EXPECT_EQ(cmp, 0);
}

TEST(Cursor, ModifyingInPlaceKeepsTheOrdersModificationCount)
{
    // a new version with the same key takes the old one's place: bookmarks
    // taken before stay exact and other cursors keep their positions
    auto t = MakeTable({{1, "a"}, {2, "b"}, {3, "c"}});
    auto byK = IndexOn("byK", {1});
    ASSERT_EQ(t->CreateIndex(&byK), DBERR_NONE);
    auto c = OpenCursor(t.get());
    ASSERT_EQ(c->UseIndexOrder("byK"), DBERR_NONE);
    // The cursor stands on 2 in byK.
    ASSERT_EQ(c->MoveRelative(2), DBERR_NONE);
    const Bytes before = Bookmark(c.get());
    Bytes rec(64);
    DSProps p{};
    ASSERT_EQ(c->GetCursorProps(&p), DBERR_NONE);
    // The buffer is resized to the cursor's record size before the record is read into it.
    rec.resize(static_cast<std::size_t>(p.iRecBufSize));
    ASSERT_EQ(c->GetCurrentRecord(rec.data()), DBERR_NONE);
    // Only nome changes, so the key stays 2.
    ASSERT_EQ(c->PutField(rec.data(), 2, "B"), DBERR_NONE);
    ASSERT_EQ(c->ModifyRecord(rec.data()), DBERR_NONE);
    const Bytes after = Bookmark(c.get());
    std::int32_t seqBefore = 0, seqAfter = 0;
    std::memcpy(&seqBefore, before.data() + 12, 4);
    std::memcpy(&seqAfter, after.data() + 12, 4);
    // The value at offset 12 is the same before and after the in-place modify.
    EXPECT_EQ(seqAfter, seqBefore);
    ASSERT_EQ(c->MoveToBOF(), DBERR_NONE);
    // The old bookmark lands on the modified version of 2.
    ASSERT_EQ(c->MoveToBookMark(before.data()), DBERR_NONE);
    EXPECT_EQ(CurrentK(c.get()), 2);
    char s[32] = {};
    ASSERT_EQ(c->GetField(nullptr, 2, s, nullptr), DBERR_NONE);
    EXPECT_STREQ(s, "B");
}

TEST(Cursor, InAUniqueOrderAGoneRecordsFollowerIsFoundByItsKey)
{
    auto t = MakeTable({{1, "a"}, {3, "c"}, {5, "e"}});
    auto byK = IndexOn("byK", {1}, {}, {}, true);
    ASSERT_EQ(t->CreateIndex(&byK), DBERR_NONE);
    auto watcher = OpenCursor(t.get());
    auto editor = OpenCursor(t.get());
    for (IDSCursor* c : {watcher.get(), editor.get()}) {
        ASSERT_EQ(c->UseIndexOrder("byK"), DBERR_NONE);
        // Both cursors stand on 3, the second of 1, 3, 5.
        ASSERT_EQ(c->MoveRelative(2), DBERR_NONE); // on 3
    }
    // the watcher's record goes, and records arrive on both sides of it
    ASSERT_EQ(editor->DeleteRecord(), DBERR_NONE);
    // 2 and 4 arrive on either side of the deleted 3.
    for (std::int32_t k : {2, 4}) {
        // Here the buffer Key builds, with nome "new", serves as the record to insert.
        auto rec = Key(editor.get(), k, std::string("new"));
        ASSERT_EQ(editor->InsertRecord(rec.data()), DBERR_NONE);
    }
    std::uint8_t rec[64];
    // The watcher's record is gone, so it is in the deleted state.
    EXPECT_EQ(watcher->GetCurrentRecord(rec), DBERR_KEYORRECDELETED);
    auto again = OpenCursor(t.get());
    // again copies the watcher's deleted state.
    ASSERT_EQ(again->CloneCursor(watcher.get()), DBERR_NONE);
    ASSERT_EQ(watcher->MoveRelative(1), DBERR_NONE);
    // +1 finds 4 and -1 finds 2. The gone key 3 places the cursor between them even though two
    // records arrived.
    EXPECT_EQ(CurrentK(watcher.get()), 4);
    ASSERT_EQ(again->MoveRelative(-1), DBERR_NONE);
    EXPECT_EQ(CurrentK(again.get()), 2);
}

TEST(Cursor, KeptChoicesOfMovesAndBookmarks)
{
    auto t = MakeTable({{1, "a"}, {2, "b"}, {3, "c"}});
    auto c = OpenCursor(t.get());
    // a bookmark whose record is gone moves nowhere: 8710, the cursor stays
    ASSERT_EQ(c->MoveRelative(2), DBERR_NONE);
    // gone is the bookmark of 2.
    const Bytes gone = Bookmark(c.get());
    auto other = OpenCursor(t.get());
    ASSERT_EQ(other->MoveRelative(2), DBERR_NONE);
    // other deletes 2, so the table now holds 1 and 3.
    ASSERT_EQ(other->DeleteRecord(), DBERR_NONE);
    ASSERT_EQ(c->MoveToBOF(), DBERR_NONE);
    // Only two records remain, so +3 from the start runs off the end.
    ASSERT_EQ(c->MoveRelative(3), DBERR_EOF);
    ASSERT_EQ(c->MoveRelative(-1), DBERR_NONE); // on 3
    // The gone record is not found, and c stays on 3.
    EXPECT_EQ(c->MoveToBookMark(gone.data()), DBERR_RECNOTFOUND);
    EXPECT_EQ(CurrentK(c.get()), 3);
    // the crack states a caller may set are the cursor's own; others are refused
    for (EngineResult code : {EngineResult{1}, DBERR_RECNOTFOUND, EngineResult{12345}}) {
        SCOPED_TRACE(code);
        // Each refused code leaves c on 3.
        EXPECT_EQ(c->SetProp(curpropSETCRACK, code), DBERR_INVALIDPARAM);
        EXPECT_EQ(CurrentK(c.get()), 3);
    }
}

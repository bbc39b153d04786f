// Cursor filters: expression filters, function filters, dropping them,
// locating by an expression, and how filters meet edits, orders and clones.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/expr/expr_builder.h"
#include "edit_fixture.h"

using namespace engine;
using namespace engine::expr;
using namespace enginetest;

namespace {

// "field <op> constant" as a blob; strings get a compare node when a
// case-insensitive flag or a partial length is asked for.
std::vector<std::uint8_t> FieldVsConst(TCANOperator op, int fieldNo, const char* name, const void* value,
                                       std::uint16_t size, std::uint16_t type, bool ci = false,
                                       std::uint16_t partial = 0)
{
    // The blob is one root node whose operands point at a field node and a constant node. The
    // field and constant nodes are added first because the root needs their node numbers, and the
    // root's operands are filled in last.
    BlobBuilder b;
    // LIKE always takes the compare form, so SIs(coLIKE, "A%") builds a four-operand compare node
    // whose case flag and partial length are both 0. Other operators use a two-operand binary node
    // unless a flag or a length is given.
    const bool compare = ci || partial || op == coLIKE;
    const std::uint16_t root = b.AddNode(compare ? nodeCOMPARE : nodeBINARY, op, compare ? 4 : 2);
    // A compare node holds the case flag and the partial length in operands 0 and 1, so the field
    // and the constant move to operands 2 and 3. A binary node keeps them at 0 and 1.
    const int first = compare ? 2 : 0;
    if (compare) {
        b.SetOperand(root, 0, ci ? 1 : 0);
        b.SetOperand(root, 1, partial);
    }
    const std::uint16_t f = b.AddNode(nodeFIELD, coFIELD2, 2);
    b.SetOperand(f, 0, static_cast<std::uint16_t>(fieldNo));
    // The field name is stored with its terminating NUL (strlen plus one bytes), so "s" takes two
    // bytes.
    b.SetOperand(f, 1, b.AddLiteral(name, std::strlen(name) + 1));
    // A constant node carries three operands: the type code, the byte size, and the literal's
    // reference returned by AddLiteral.
    const std::uint16_t c = b.AddNode(nodeCONST, coCONST2, 3);
    b.SetOperand(c, 0, type);
    b.SetOperand(c, 1, size);
    b.SetOperand(c, 2, b.AddLiteral(value, size));
    b.SetOperand(root, first, f);
    b.SetOperand(root, first + 1, c);
    std::vector<std::uint8_t> out;
    // A Finish failure is recorded as a test failure but does not stop the helper; out is still
    // returned.
    EXPECT_EQ(b.Finish(out), DBERR_NONE);
    return out;
}

// Compares field 2, named s, with a NUL-terminated string constant. The size counts the
// terminator, so "A%" is sent as 3 bytes.
std::vector<std::uint8_t> SIs(TCANOperator op, const std::string& text, bool ci = false, std::uint16_t partial = 0)
{
    return FieldVsConst(op, 2, "s", text.c_str(), static_cast<std::uint16_t>(text.size() + 1), fldZSTRING, ci, partial);
}

// Compares field 1, named k, with a 4-byte integer constant. There is no case flag or partial
// length, so the node is binary unless op is coLIKE.
std::vector<std::uint8_t> KIs(TCANOperator op, std::int32_t v) { return FieldVsConst(op, 1, "k", &v, 4, fldINT32); }

// Failures are recorded but do not stop the helper, so the reference is returned either way.
DSRef<IDSCursor> CursorOn(IDSBase* t)
{
    DSRef<IDSCursor> c;
    EXPECT_EQ(CreateDSCursor(c.put()), DBERR_NONE);
    EXPECT_EQ(c->InitCursor(t), DBERR_NONE);
    return c;
}

hDSFilter Add(IDSCursor* c, const std::vector<std::uint8_t>& blob)
{
    // h starts at 0 so a refused call yields handle 0. On a fresh cursor, accepted filters are
    // numbered from 1, as the drop test checks.
    hDSFilter h = 0;
    EXPECT_EQ(c->AddFilter(blob.data(), static_cast<std::uint32_t>(blob.size()), &h), DBERR_NONE);
    return h;
}

std::int32_t Count(IDSCursor* c)
{
    // n starts at -1 so a call that leaves it unwritten cannot pass for a count of 0.
    std::int32_t n = -1;
    EXPECT_EQ(c->GetRecordCount(&n), DBERR_NONE);
    return n;
}

// Names mix leading upper and lower case so that case-sensitive and case-insensitive filters pick
// different sets. Row 6 has a null s, which no string filter passes.
const std::vector<KS> kNames = {{1, "Alice"},   {2, "bob"},   {3, "Albert"},
                                {4, "alfredo"}, {5, "Carla"}, {6, std::nullopt}};

// k is read straight from the first four bytes of the record buffer. Field data is not involved,
// so k 6 passes even though its s is null.
DSBool EvenK(DSClientData, const std::uint8_t* rec)
{
    std::int32_t k = 0;
    std::memcpy(&k, rec, 4); // field k is first in the layout
    return k % 2 == 0;
}

} // namespace

struct FilterCase {
    const char* what;
    std::vector<std::uint8_t> blob;
    std::vector<std::int32_t> visible;
};

TEST(CursorFilter, ExpressionFiltersShowOnlyPassingRecords)
{
    // Tracing kNames: LIKE "A%" keeps Alice and Albert (1, 3). Ignoring case adds alfredo (4) but
    // never bob or Carla. A 2-character partial compare with "Al" checks only "Al" against the
    // first two characters, which gives the same sets. k > 3 gives 4, 5, 6.
    const std::vector<FilterCase> cases = {
        {"LIKE prefix", SIs(coLIKE, "A%"), {1, 3}},
        {"LIKE prefix ignoring case", SIs(coLIKE, "a%", true), {1, 3, 4}},
        {"partial compare", SIs(coEQ, "Al", false, 2), {1, 3}},
        {"partial compare ignoring case", SIs(coEQ, "al", true, 2), {1, 3, 4}},
        {"integer greater than", KIs(coGT, 3), {4, 5, 6}},
        {"equal string", SIs(coEQ, "bob"), {2}},
        {"nothing passes", KIs(coGT, 100), {}},
    };
    // Each case gets a fresh table and cursor, so no filter carries over from an earlier case.
    for (const auto& c : cases) {
        auto t = MakeTable(kNames);
        auto cur = CursorOn(t.get());
        Add(cur.get(), c.blob);
        EXPECT_EQ(VisibleK(cur.get()), c.visible) << c.what;
        // The record count must equal the number of passing records, which shows that counting
        // goes through the filter.
        EXPECT_EQ(Count(cur.get()), static_cast<std::int32_t>(c.visible.size())) << c.what;
    }
}

TEST(CursorFilter, SequenceNumbersCountFilteredRecords)
{
    auto t = MakeTable(kNames);
    auto c = CursorOn(t.get());
    Add(c.get(), KIs(coGT, 3));
    // From before the first record, two steps land on k 5, the second of the passing records 4, 5,
    // 6. Its sequence number is therefore 2, not its position 5 in the table.
    ASSERT_EQ(c->MoveRelative(2), DBERR_NONE);
    std::uint32_t seq = 0;
    ASSERT_EQ(c->GetSequenceNumber(&seq), DBERR_NONE);
    EXPECT_EQ(seq, 2u);
    // Sequence number 3 among the filtered records is k 6, the last one that passes.
    ASSERT_EQ(c->MoveToSeqNo(3), DBERR_NONE);
    std::int32_t k = 0;
    DSBool blank = 0;
    c->GetField(nullptr, 1, &k, &blank);
    EXPECT_EQ(k, 6);
}

TEST(CursorFilter, DropRestoresOrderAndUnknownHandleFails)
{
    auto t = MakeTable(kNames);
    auto c = CursorOn(t.get());
    const hDSFilter a = Add(c.get(), KIs(coGT, 2));
    const hDSFilter b = Add(c.get(), SIs(coLIKE, "A%"));
    // Handles are numbered from 1 in the order the filters were added.
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    // Filters combine as AND: k > 2 leaves 3 to 6, and among those LIKE "A%" passes only Albert, k
    // 3.
    EXPECT_EQ(VisibleK(c.get()), (std::vector<std::int32_t>{3}));
    EXPECT_EQ(c->DropFilter(a), DBERR_NONE);
    // With a gone, only LIKE "A%" remains, so Alice reappears ahead of Albert.
    EXPECT_EQ(VisibleK(c.get()), (std::vector<std::int32_t>{1, 3}));
    // A handle that was already dropped is unknown the second time.
    EXPECT_EQ(c->DropFilter(a), DBERR_OBJNOTFOUND);
    EXPECT_EQ(c->DropFilter(b), DBERR_NONE);
    // With both filters dropped, all six rows count again, Carla and the null s included.
    EXPECT_EQ(Count(c.get()), 6);
}

TEST(CursorFilter, FunctionFilterAndExpressionCombine)
{
    auto t = MakeTable(kNames);
    auto c = CursorOn(t.get());
    hDSFilter h = 0;
    // The callback filter gets client data 0 and keeps the even keys 2, 4 and 6.
    ASSERT_EQ(c->AddFilterCallBack(0, &EvenK, &h), DBERR_NONE);
    EXPECT_EQ(VisibleK(c.get()), (std::vector<std::int32_t>{2, 4, 6}));
    // k < 6 on top removes 6, so the callback filter and the expression filter apply together.
    Add(c.get(), KIs(coLT, 6));
    EXPECT_EQ(VisibleK(c.get()), (std::vector<std::int32_t>{2, 4}));
}

TEST(CursorFilter, BadBlobsAreRefusedAndLeaveTheOrder)
{
    auto t = MakeTable(kNames);
    auto c = CursorOn(t.get());
    std::vector<std::uint8_t> blob = SIs(coLIKE, "A%");
    // h starts at 7 so the test can see that a refused call resets it to 0.
    hDSFilter h = 7;
    // a size word claiming more than was given
    std::vector<std::uint8_t> bad = blob;
    // Only the copy is damaged. The true length is still passed, and blob stays intact for the
    // short-length check that follows.
    bad[2] = 0xFF;
    bad[3] = 0xFF;
    EXPECT_EQ(c->AddFilter(bad.data(), static_cast<std::uint32_t>(blob.size()), &h), DBERR_INVALIDPARAM);
    EXPECT_EQ(h, 0u);
    // The intact blob is refused when only 4 of its bytes are passed.
    EXPECT_EQ(c->AddFilter(blob.data(), 4, &h), DBERR_INVALIDPARAM);
    // a string field compared with an integer
    std::vector<std::uint8_t> mismatch = FieldVsConst(coEQ, 2, "s", "\x01\0\0\0", 4, fldINT32);
    // Any failure code is accepted here; the test does not require a particular one.
    EXPECT_NE(c->AddFilter(mismatch.data(), static_cast<std::uint32_t>(mismatch.size()), &h), DBERR_NONE);
    // None of the refused blobs left a filter behind, so all six rows still count.
    EXPECT_EQ(Count(c.get()), 6);
}

TEST(CursorFilter, EditsThroughAndBesideTheCursorFollowTheFilter)
{
    auto t = MakeTable(kNames);
    auto c = CursorOn(t.get());
    // An unfiltered second cursor on the same table makes edits that the filtered cursor must
    // still see.
    auto other = CursorOn(t.get());
    Add(c.get(), SIs(coLIKE, "A%"));
    // an insert elsewhere that passes appears; one that does not stays out
    auto rec = Key(other.get(), 7, std::string("Ana"));
    ASSERT_EQ(other->InsertRecord(rec.data()), DBERR_NONE);
    rec = Key(other.get(), 8, std::string("Zeca"));
    ASSERT_EQ(other->InsertRecord(rec.data()), DBERR_NONE);
    // Ana, k 7, starts with A and appears after 1 and 3. Zeca, k 8, fails LIKE "A%" and stays out.
    EXPECT_EQ(VisibleK(c.get()), (std::vector<std::int32_t>{1, 3, 7}));
    // a modification that no longer passes takes the record out
    c->MoveToBOF();
    // The first step from BOF lands on Alice, k 1, the first record that passes.
    ASSERT_EQ(c->MoveRelative(1), DBERR_NONE);
    rec = Key(c.get(), 1, std::string("Xavier"));
    // Xavier no longer starts with A, so record 1 drops out of this cursor's view.
    ASSERT_EQ(c->ModifyRecord(rec.data()), DBERR_NONE);
    EXPECT_EQ(VisibleK(c.get()), (std::vector<std::int32_t>{3, 7}));
    // undo brings it back
    ASSERT_EQ(c->UndoLastChange(1), DBERR_NONE);
    EXPECT_EQ(VisibleK(c.get()), (std::vector<std::int32_t>{1, 3, 7}));
    // an insert through the cursor that does not pass leaves it on a crack
    rec = Key(c.get(), 9, std::string("Zoe"));
    // Zoe fails LIKE "A%", so the new record is hidden from this cursor, and the cursor is left
    // with no current record.
    ASSERT_EQ(c->InsertRecord(rec.data()), DBERR_NONE);
    EXPECT_EQ(c->GetCurrentRecord(nullptr), DBERR_NOCURRREC);
    // The unfiltered cursor counts the six original rows plus Ana, Zeca and Zoe, nine in all.
    EXPECT_EQ(Count(other.get()), 9);
}

TEST(CursorFilter, OrderChangesKeepTheFilter)
{
    auto t = MakeTable(kNames);
    auto c = CursorOn(t.get());
    // k > 2 passes 3, 4, 5 and 6.
    Add(c.get(), KIs(coGT, 2));
    const std::uint32_t field = 2;
    const DSBool desc = 1;
    // Sorts on one field, s (field 2), descending. nullptr leaves the case flags unset.
    ASSERT_EQ(c->SortOnFields(1, &field, &desc, nullptr), DBERR_NONE);
    // descending by s, nulls last in a descending order? only the set matters here
    auto seen = VisibleK(c.get());
    // Sorting the keys makes the check compare membership only, not the order the descending sort
    // chose.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::int32_t>{3, 4, 5, 6}));
    // Back in the default order the filter still applies, and records come in insertion order.
    ASSERT_EQ(c->UseIndexOrder("DEFAULT_ORDER"), DBERR_NONE);
    EXPECT_EQ(VisibleK(c.get()), (std::vector<std::int32_t>{3, 4, 5, 6}));
}

TEST(CursorFilter, CloneTakesOverFiltersButNotLaterOnes)
{
    auto t = MakeTable(kNames);
    auto c = CursorOn(t.get());
    const hDSFilter h = Add(c.get(), KIs(coGT, 2));
    DSRef<IDSCursor> clone;
    ASSERT_EQ(CreateDSCursor(clone.put()), DBERR_NONE);
    // The clone takes over c's filter along with its position and order.
    ASSERT_EQ(clone->CloneCursor(c.get()), DBERR_NONE);
    EXPECT_EQ(VisibleK(clone.get()), (std::vector<std::int32_t>{3, 4, 5, 6}));
    // Dropping h from c after cloning does not reach the clone: c counts six rows again while the
    // clone still shows four.
    ASSERT_EQ(c->DropFilter(h), DBERR_NONE);
    EXPECT_EQ(Count(c.get()), 6);
    EXPECT_EQ(VisibleK(clone.get()), (std::vector<std::int32_t>{3, 4, 5, 6}));
}

TEST(CursorFilter, LocateWithFilterMovesToNextMatch)
{
    auto t = MakeTable(kNames);
    auto c = CursorOn(t.get());
    // Matches any s whose first two characters equal "al" ignoring case: Alice, Albert and
    // alfredo, k 1, 3 and 4.
    const auto blob = SIs(coEQ, "al", true, 2);
    c->MoveToBOF();
    // Searching from BOF, the first match is Alice.
    ASSERT_EQ(c->LocateWithFilter(blob.data(), static_cast<std::uint32_t>(blob.size())), DBERR_NONE);
    std::int32_t k = 0;
    DSBool blank = 0;
    c->GetField(nullptr, 1, &k, &blank);
    EXPECT_EQ(k, 1);
    ASSERT_EQ(c->LocateWithFilter(nullptr, 0), DBERR_NONE); // the previous expression again
    c->GetField(nullptr, 1, &k, &blank);
    EXPECT_EQ(k, 3);
    // The third match is alfredo, k 4.
    ASSERT_EQ(c->LocateWithFilter(nullptr, 0), DBERR_NONE);
    c->GetField(nullptr, 1, &k, &blank);
    EXPECT_EQ(k, 4);
    // No record after alfredo has an s that begins with "al", so a fourth search reports no record
    // found.
    EXPECT_EQ(c->LocateWithFilter(nullptr, 0), DBERR_RECNOTFOUND);
    // the locate expression is no filter
    EXPECT_EQ(Count(c.get()), 6);
}

TEST(CursorOrders, SortedOrderTakesLaterInserts)
{
    auto t = MakeTable({{2, "b"}, {1, "c"}});
    auto c = CursorOn(t.get());
    const std::uint32_t field = 2;
    // A temporary ascending order on s. The later insert of "a" is placed at the front, not at the
    // end.
    ASSERT_EQ(c->SortOnFields(1, &field, nullptr, nullptr), DBERR_NONE);
    auto rec = Key(c.get(), 3, std::string("a"));
    ASSERT_EQ(c->InsertRecord(rec.data()), DBERR_NONE);
    EXPECT_EQ(VisibleS(c.get()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(CursorOrders, ChangeIndexListsLoggedRecordsByView)
{
    auto t = MakeTable({{1, "a"}, {2, "b"}});
    auto c = CursorOn(t.get());
    auto rec = Key(c.get(), 3, std::string("c"));
    // Inserting k 3 and then deleting the first record, k 1, logs two changes; record 2 stays
    // unchanged.
    ASSERT_EQ(c->InsertRecord(rec.data()), DBERR_NONE);
    c->MoveToBOF();
    ASSERT_EQ(c->MoveRelative(1), DBERR_NONE);
    ASSERT_EQ(c->DeleteRecord(), DBERR_NONE);
    auto log = CursorOn(t.get());
    ASSERT_EQ(log->UseIndexOrder("CHANGEINDEX"), DBERR_NONE);
    // The change index lists the insert of 3 and then the deletion of 1, in the order they were
    // made. Unchanged record 2 is absent.
    EXPECT_EQ(VisibleK(log.get()), (std::vector<std::int32_t>{3, 1}));
    // With the view property set to 2, only the deleted record 1 is listed.
    ASSERT_EQ(t->SetProp(dspropCHANGEINDEX_VIEW, 2), DBERR_NONE);
    EXPECT_EQ(VisibleK(log.get()), (std::vector<std::int32_t>{1}));
    // Deleting through the change index order is refused.
    EXPECT_EQ(log->DeleteRecord(), DBERR_INDEXREADONLY);
    ASSERT_EQ(log->UseIndexOrder("DEFAULT_ORDER"), DBERR_NONE);
    // In the default order the deleted record 1 is gone, and the inserted 3 follows 2.
    EXPECT_EQ(VisibleK(log.get()), (std::vector<std::int32_t>{2, 3}));
}

TEST(CursorFilter, MemoFieldsAreText)
{
    PacketBuilder b;
    // Column obs has the Text subtype, so string filters compare it like s.
    b.cols = {{"k", 0x00010004u}, {"obs", 0x004B0004u, 0, {SubType("Text")}}};
    // Row 3 has a null obs, which passes neither case.
    b.rows = {Row{0, {Int(1, 4), Var("has an x here")}}, Row{0, {Int(2, 4), Var("nothing")}},
              Row{0, {Int(3, 4), Null()}}, Row{0, {Int(4, 4), Var("x")}}};
    // The constant sizes include the terminator: "%x%" is 4 bytes and "nothing" is 8.
    const std::vector<FilterCase> cases = {
        {"LIKE inside", FieldVsConst(coLIKE, 2, "obs", "%x%", 4, fldZSTRING), {1, 4}},
        {"equal", FieldVsConst(coEQ, 2, "obs", "nothing", 8, fldZSTRING), {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DSRef<IDSBase> t;
        // The packet is loaded anew for each case, so each filter starts on an unfiltered table.
        ASSERT_EQ(Load(b.Packet(), t), DBERR_NONE);
        auto cur = CursorOn(t.get());
        Add(cur.get(), c.blob);
        EXPECT_EQ(VisibleK(cur.get()), c.visible);
    }
}

namespace {

DSBool OddK(DSClientData, const std::uint8_t* rec)
{
    std::int32_t k = 0;
    // This uses the same layout as EvenK, with k in the first four bytes.
    std::memcpy(&k, rec, 4);
    return k % 2 != 0;
}

DSBool SNotBlank(DSClientData, const std::uint8_t* rec)
{
    // Offset 26 skips k's 4 bytes and s's 21 bytes (20 characters plus terminator), which lands
    // one byte into the null bytes, on s's marker.
    return rec[4 + 21 + 1] == BLANK_NONE; // the (k, s) table: k, s of 20 characters, then the null bytes
}

// Increments the int that the client data points at; the test reads that int to count
// notifications.
void CountCall(DSClientData client) { ++*reinterpret_cast<int*>(client); }

} // namespace

TEST(CursorFilter, ABlankPutIntoAStoredRecordIsSeenByFiltersAndCursors)
{
    auto t = MakeTable({{1, "a"}, {2, "b"}, {3, "c"}});
    auto c = CursorOn(t.get());
    int calls = 0;
    // &calls is passed as the client data that CountCall receives.
    ASSERT_EQ(c->SetNotifyCallBack(reinterpret_cast<DSClientData>(&calls), CountCall), DBERR_NONE);
    hDSFilter h = 0;
    ASSERT_EQ(c->AddFilterCallBack(0, SNotBlank, &h), DBERR_NONE);
    ASSERT_EQ(VisibleK(c.get()), (std::vector<std::int32_t>{1, 2, 3}));
    // The blank goes straight into the stored table, not through the cursor. It lands in s of
    // record 2, which then fails SNotBlank.
    ASSERT_EQ(t->PutBlank(nullptr, 2, 2, BLANK_NULL), DBERR_NONE);
    EXPECT_EQ(VisibleK(c.get()), (std::vector<std::int32_t>{1, 3}));
    // The cursor is notified exactly once for that change.
    EXPECT_EQ(calls, 1);
}

TEST(CursorOrders, AFilteredChangeIndexStaysFilteredAndReadOnly)
{
    // the change view (inserts of 1 to 4) filtered to odd k, while another
    // cursor goes on editing
    auto t = MakeTable({});
    auto editor = CursorOn(t.get());
    // Four inserts, k 1 to 4, all of which the change log lists.
    for (std::int32_t k = 1; k <= 4; ++k) {
        auto rec = Key(editor.get(), k, std::to_string(k));
        ASSERT_EQ(editor->InsertRecord(rec.data()), DBERR_NONE);
    }
    auto log = CursorOn(t.get());
    ASSERT_EQ(log->UseIndexOrder("CHANGEINDEX"), DBERR_NONE);
    hDSFilter h = 0;
    ASSERT_EQ(log->AddFilterCallBack(0, OddK, &h), DBERR_NONE);
    // OddK over the log keeps 1 and 3.
    EXPECT_EQ(VisibleK(log.get()), (std::vector<std::int32_t>{1, 3}));
    // through the filtered view nothing is edited
    ASSERT_EQ(log->MoveToBOF(), DBERR_NONE);
    ASSERT_EQ(log->MoveRelative(1), DBERR_NONE);
    auto rec = Key(log.get(), 1, std::string("x"));
    // Modify, delete and insert are each refused in the change index order, even with a filter on
    // it.
    EXPECT_EQ(log->ModifyRecord(rec.data()), DBERR_INDEXREADONLY);
    EXPECT_EQ(log->DeleteRecord(), DBERR_INDEXREADONLY);
    EXPECT_EQ(log->InsertRecord(rec.data()), DBERR_INDEXREADONLY);
    // later changes reach the view through its filter
    ASSERT_TRUE(GoTo(editor.get(), 2));
    // Deleting 2, an insert not yet accepted, removes it from the log. The insert of 5 that
    // follows is odd and so reaches the filtered view.
    ASSERT_EQ(editor->DeleteRecord(), DBERR_NONE);
    auto five = Key(editor.get(), 5, std::string("5"));
    ASSERT_EQ(editor->InsertRecord(five.data()), DBERR_NONE);
    EXPECT_EQ(VisibleK(log.get()), (std::vector<std::int32_t>{1, 3, 5}));
    // The undo of 5's insert removes it from the view again.
    ASSERT_EQ(editor->UndoLastChange(0), DBERR_NONE); // the insert of 5
    EXPECT_EQ(VisibleK(log.get()), (std::vector<std::int32_t>{1, 3}));
    // without the filter the view is the log's as it is now
    ASSERT_EQ(log->DropFilter(h), DBERR_NONE);
    // Unfiltered, the log holds 1, 3 and 4, because record 2 was inserted and then deleted and
    // left no entry.
    EXPECT_EQ(VisibleK(log.get()), (std::vector<std::int32_t>{1, 3, 4}));
    // Dropping the filter does not make the order writable.
    EXPECT_EQ(log->DeleteRecord(), DBERR_INDEXREADONLY);
}

TEST(CursorOrders, SortingTheChangeIndexLeavesTheLogsOrderAlone)
{
    auto t = MakeTable({{1, "c"}, {2, "b"}});
    auto c = CursorOn(t.get());
    auto rec = Key(c.get(), 3, std::string("a"));
    // Only k 3, "a", is a change; the loaded rows 1 and 2 are not.
    ASSERT_EQ(c->InsertRecord(rec.data()), DBERR_NONE);
    auto log = CursorOn(t.get());
    ASSERT_EQ(log->UseIndexOrder("CHANGEINDEX"), DBERR_NONE);
    const std::uint32_t field = 2;
    // Sorting the change view by s keeps it limited to logged records.
    ASSERT_EQ(log->SortOnFields(1, &field, nullptr, nullptr), DBERR_NONE);
    EXPECT_EQ(VisibleS(log.get()), (std::vector<std::string>{"a"}));
    // the sorted view is rebuilt from the log like the view itself, and is
    // as read-only
    auto more = Key(log.get(), 4, std::string("0"));
    EXPECT_EQ(log->InsertRecord(more.data()), DBERR_INDEXREADONLY);
    // The same record inserted through the ordinary cursor is logged, and it sorts ahead of "a" in
    // the view.
    ASSERT_EQ(c->InsertRecord(more.data()), DBERR_NONE);
    EXPECT_EQ(VisibleS(log.get()), (std::vector<std::string>{"0", "a"}));
    auto again = CursorOn(t.get());
    ASSERT_EQ(again->UseIndexOrder("CHANGEINDEX"), DBERR_NONE);
    // A fresh change index cursor lists the log in its own order, 3 then 4, regardless of the
    // other cursor's sort.
    EXPECT_EQ(VisibleK(again.get()), (std::vector<std::int32_t>{3, 4}));
}

TEST(CursorOrders, ASortedChangeViewListsTheChangesAndHindersNoEdit)
{
    // with and without an index on the sorted field: the view lists the
    // changed records only, while another cursor edits, undoes and accepts
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "indexed" : "not indexed");
        auto t = MakeTable({{1, "a"}, {2, "b"}, {3, "c"}});
        if (indexed) {
            // In the indexed pass an index on s exists before the view is sorted; both passes
            // expect the same results.
            const DSIDXDesc byS = IndexOn("byS", {2});
            ASSERT_EQ(t->CreateIndex(&byS), DBERR_NONE);
        }
        auto edit = CursorOn(t.get()), view = CursorOn(t.get());
        ASSERT_TRUE(GoTo(edit.get(), 2));
        // Record 2 now holds "x". The view lists both the new "x" and the old "b", descending by
        // s.
        ASSERT_EQ(Modify(edit.get(), "x"), DBERR_NONE);
        ASSERT_EQ(view->UseIndexOrder("CHANGEINDEX"), DBERR_NONE);
        const std::uint32_t field = 2;
        const DSBool descending = 1;
        ASSERT_EQ(view->SortOnFields(1, &field, &descending, nullptr), DBERR_NONE);
        EXPECT_EQ(VisibleS(view.get()), (std::vector<std::string>{"x", "b"}));
        // a record the view does not list changes
        ASSERT_TRUE(GoTo(edit.get(), 3));
        EXPECT_EQ(Modify(edit.get(), "c2"), DBERR_NONE);
        // Modifying 3 adds its new "c2" and its old "c", which sort between "x" and "b".
        EXPECT_EQ(VisibleS(view.get()), (std::vector<std::string>{"x", "c2", "c", "b"}));
        // a deletion undone is no change
        ASSERT_TRUE(GoTo(edit.get(), 1));
        ASSERT_EQ(edit->DeleteRecord(), DBERR_NONE);
        // Deleting record 1 adds its "a" to the view.
        EXPECT_EQ(VisibleS(view.get()), (std::vector<std::string>{"x", "c2", "c", "b", "a"}));
        ASSERT_EQ(edit->UndoLastChange(0), DBERR_NONE);
        // Undoing the deletion removes its entry, leaving the four entries from before.
        EXPECT_EQ(VisibleS(view.get()), (std::vector<std::string>{"x", "c2", "c", "b"}));
        ASSERT_EQ(view->MoveToBOF(), DBERR_NONE);
        ASSERT_EQ(view->MoveRelative(1), DBERR_NONE);
        // Editing through the sorted change view is refused.
        EXPECT_EQ(Modify(view.get(), "y"), DBERR_INDEXREADONLY);
        // accepted changes leave the view empty
        ASSERT_TRUE(GoTo(edit.get(), 3));
        ASSERT_EQ(edit->DeleteRecord(), DBERR_NONE);
        // After 3 is deleted, accepting all changes empties the log and therefore the view.
        ASSERT_EQ(t->AcceptChanges(), DBERR_NONE);
        EXPECT_EQ(VisibleS(view.get()), std::vector<std::string>{});
        // The table keeps record 1 as "a" and record 2 as "x"; record 3 is gone.
        EXPECT_EQ(VisibleS(edit.get()), (std::vector<std::string>{"a", "x"}));
    }
}

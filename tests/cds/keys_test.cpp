// The key-editing mode of the client dataset: keys composed through the
// fields in dsSetKey, searching with them, key ranges, and leaving the mode.
#include <functional>

#include <gtest/gtest.h>

#include "dataset/recorder.h"
#include "scenario_helpers.h"
#include "support/error_of.h"

using namespace cdstest;
using data::TDataSetState;

namespace {

// Inserted in this order; ordered by codigo: 1 Ana, 2 Caio, 3 Ana, 4 Bia,
// 5 Bia, 6 Bia, 7 Davi; by nome;codigo: Ana 1, Ana 3, Bia 4, Bia 5, Bia 6,
// Caio 2, Davi 7.
const std::vector<std::pair<int, std::u16string>> kRows = {
    {4, u"Bia"}, {1, u"Ana"}, {6, u"Bia"}, {3, u"Ana"}, {5, u"Bia"}, {2, u"Caio"}, {7, u"Davi"},
};

// "(no exception)" makes a case that raised nothing fail with readable text, instead of matching
// an empty message.
std::string MessageOf(const std::function<void()>& f) { return test_support::ErrorOf(f, "(no exception)"); }

// One key value assigned through a field in dsSetKey.
struct Assign {
    const char16_t* Field;
    core::Variant Value;
};

// S must be declared before DS, because DS is bound to *S.DataSet when the fixture is built.
struct KeysTest : ::testing::Test {
    memds::Log Events; // outlives the dataset, whose handlers may write to it
    Scenario S{kRows};
    data::TClientDataSet& DS = *S.DataSet;

    int Codigo() { return DS.FieldByName(u"codigo")->AsInteger(); }
    // An empty option set means Locate matches exactly. ASSERT_TRUE ends only this helper if the
    // row is missing.
    void GoToCodigo(int codigo) { ASSERT_TRUE(DS.Locate(u"codigo", codigo, data::TLocateOptions{})); }
    // Assigns the values to the key being edited, sets its field count
    // (negative: left as it is) and its Exclusive flag, and posts it.
    void ComposeKey(const std::vector<Assign>& values, int fieldCount = -1, bool exclusive = false)
    {
        // Assigning through the fields in dsSetKey writes the key buffer, not the current record.
        for (const Assign& a : values)
            DS.FieldByName(a.Field)->SetValue(a.Value);
        if (fieldCount >= 0)
            DS.SetKeyFieldCount(fieldCount);
        // Exclusive is always set, so false also resets a flag that an earlier key left true.
        DS.SetKeyExclusive(exclusive);
        // Post commits the key and returns the dataset to dsBrowse.
        DS.Post();
    }
};

struct GotoCase {
    const char16_t* Index;
    std::vector<Assign> Key;
    int FieldCount; // -1: as the key leaves it (0, all key fields)
    bool Exclusive; // GotoNearest only
    bool Found;     // GotoKey only
    int CodigoAfter;
};

TEST_F(KeysTest, GotoKeyFindsTheComposedKeyOrStays)
{
    // 9 is not present, so GotoKey fails and the cursor stays on 2, where each case starts. "caio"
    // in lower case does not match "Caio". With nome;codigo and no field count, both fields are
    // compared, and the blank codigo matches no Bia.
    const GotoCase cases[] = {
        {u"codigo", {{u"codigo", 4}}, -1, false, true, 4},
        {u"codigo", {{u"codigo", 9}}, -1, false, false, 2},
        {u"nome;codigo", {{u"nome", std::u16string(u"Bia")}, {u"codigo", 5}}, -1, false, true, 5},
        // a partial key: only the first key field counts
        {u"nome;codigo", {{u"nome", std::u16string(u"Bia")}}, 1, false, true, 4},
        // all key fields compared: a blank codigo matches no record
        {u"nome;codigo", {{u"nome", std::u16string(u"Bia")}}, -1, false, false, 2},
        {u"nome;codigo", {{u"nome", std::u16string(u"Eva")}}, 1, false, false, 2},
        // the order is case-sensitive
        {u"nome", {{u"nome", std::u16string(u"caio")}}, -1, false, false, 2},
    };
    for (const GotoCase& c : cases) {
        SCOPED_TRACE(core::ToUtf8(c.Index) + " -> " + std::to_string(c.CodigoAfter));
        DS.SetIndexFieldNames(c.Index);
        // Every case starts on codigo 2, so a failed search shows as staying on 2.
        GoToCodigo(2);
        DS.SetKey();
        EXPECT_EQ(DS.State(), TDataSetState::dsSetKey);
        ComposeKey(c.Key, c.FieldCount);
        EXPECT_EQ(DS.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(DS.GotoKey(), c.Found);
        EXPECT_EQ(Codigo(), c.CodigoAfter);
        // FindKey fills the same key from values (its field count is the
        // number of values) and goes the same way
        const std::size_t count = c.FieldCount == -1 ? static_cast<std::size_t>(DS.IndexFieldCount())
                                                     : static_cast<std::size_t>(c.FieldCount);
        if (count == c.Key.size()) {
            // Moving back to 2 lets FindKey show the same stay-or-move result as GotoKey.
            GoToCodigo(2);
            std::vector<core::Variant> values;
            for (const Assign& a : c.Key)
                values.push_back(a.Value);
            EXPECT_EQ(DS.FindKey(values), c.Found);
            EXPECT_EQ(Codigo(), c.CodigoAfter);
        }
    }
}

TEST_F(KeysTest, GotoNearestStopsOnTheFirstRecordAtOrAfterTheKey)
{
    // Starting on 3: key 4 lands on 4, and exclusive moves one past it to 5. Key 0 lands on 1, and
    // 9 on the last record, 7. A partial "B" lands on the first Bia, 4. An exclusive partial "Bia"
    // passes every Bia to Caio 2, and an exclusive Bia,5 lands on Bia 6.
    const GotoCase cases[] = {
        {u"codigo", {{u"codigo", 4}}, -1, false, true, 4},
        {u"codigo", {{u"codigo", 4}}, -1, true, true, 5},
        {u"codigo", {{u"codigo", 0}}, -1, false, true, 1},
        // past the last key: the last record
        {u"codigo", {{u"codigo", 9}}, -1, false, true, 7},
        {u"nome;codigo", {{u"nome", std::u16string(u"B")}}, 1, false, true, 4},
        {u"nome;codigo", {{u"nome", std::u16string(u"Bia")}}, 1, true, true, 2},
        {u"nome;codigo", {{u"nome", std::u16string(u"Bia")}, {u"codigo", 5}}, -1, true, true, 6},
    };
    for (const GotoCase& c : cases) {
        SCOPED_TRACE(core::ToUtf8(c.Index) + " -> " + std::to_string(c.CodigoAfter));
        DS.SetIndexFieldNames(c.Index);
        GoToCodigo(3);
        DS.SetKey();
        ComposeKey(c.Key, c.FieldCount, c.Exclusive);
        DS.GotoNearest();
        EXPECT_EQ(Codigo(), c.CodigoAfter);
    }
}

TEST_F(KeysTest, FieldsReadAndWriteTheKeyWhileComposing)
{
    DS.SetIndexFieldNames(u"codigo");
    GoToCodigo(3);
    DS.SetKey();
    // The key starts empty even though the current record is 3 Ana.
    EXPECT_TRUE(DS.FieldByName(u"codigo")->IsNull());
    EXPECT_TRUE(DS.FieldByName(u"nome")->IsNull());
    EXPECT_FALSE(DS.Modified());
    DS.FieldByName(u"codigo")->SetAsInteger(6);
    EXPECT_TRUE(DS.Modified());
    EXPECT_EQ(DS.FieldByName(u"codigo")->AsInteger(), 6);
    EXPECT_TRUE(DS.FieldByName(u"codigo")->CanModify());
    // Only fields of the active index can be written while composing; nome is not in the codigo
    // index.
    EXPECT_FALSE(DS.FieldByName(u"nome")->CanModify());
    // leaving the mode by moving commits the key; the record was never touched
    DS.First();
    EXPECT_EQ(DS.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Codigo(), 1);
    // GotoKey uses the key committed by First, 6, and lands on the Bia row.
    EXPECT_TRUE(DS.GotoKey());
    EXPECT_EQ(Codigo(), 6);
    EXPECT_EQ(core::ToUtf8(DS.FieldByName(u"nome")->AsString()), "Bia");
}

TEST_F(KeysTest, EditKeyKeepsTheEarlierValuesAndSetKeyClearsThem)
{
    DS.SetIndexFieldNames(u"nome;codigo");
    DS.SetKey();
    // Count 1 and exclusive are set so that EditKey can be shown to keep both.
    ComposeKey({{u"nome", std::u16string(u"Bia")}}, 1, true);
    DS.EditKey();
    EXPECT_EQ(core::ToUtf8(DS.FieldByName(u"nome")->AsString()), "Bia");
    EXPECT_EQ(DS.KeyFieldCount(), 1);
    EXPECT_TRUE(DS.KeyExclusive());
    EXPECT_TRUE(DS.Modified());
    // With exclusive off, the partial "Bia" key finds the first Bia, 4.
    DS.SetKeyExclusive(false);
    DS.Post();
    EXPECT_TRUE(DS.GotoKey());
    EXPECT_EQ(Codigo(), 4);
    // SetKey starts over: empty fields, count 0, not exclusive, unmodified.
    DS.SetKey();
    EXPECT_TRUE(DS.FieldByName(u"nome")->IsNull());
    EXPECT_EQ(DS.KeyFieldCount(), 0);
    EXPECT_FALSE(DS.KeyExclusive());
    EXPECT_FALSE(DS.Modified());
    DS.Cancel();
}

TEST_F(KeysTest, CancelLeavesTheModeAndPutsThePreviousKeyBack)
{
    DS.SetIndexFieldNames(u"codigo");
    DS.SetKey();
    // This committed key, 5 with count 0, is what each way of leaving must restore.
    ComposeKey({{u"codigo", 5}});
    GoToCodigo(2);
    using Leave = std::function<void(data::TClientDataSet&)>;
    // Delete in key mode leaves the mode without deleting a row, so RecordCount stays 7.
    const std::pair<const char*, Leave> ways[] = {
        {"Cancel", [](data::TClientDataSet& ds) { ds.Cancel(); }},
        {"Delete", [](data::TClientDataSet& ds) { ds.Delete(); }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        for (const bool clear : {true, false}) {
            // The loop leaves the mode both from a fresh key (SetKey) and from an edited one
            // (EditKey). Either way the 7 and the count of 1 are discarded.
            clear ? DS.SetKey() : DS.EditKey();
            DS.FieldByName(u"codigo")->SetAsInteger(7);
            DS.SetKeyFieldCount(1);
            leave(DS);
            EXPECT_EQ(DS.State(), TDataSetState::dsBrowse);
            EXPECT_EQ(Codigo(), 2);
            EXPECT_EQ(DS.RecordCount(), 7);
            DS.EditKey();
            EXPECT_EQ(DS.FieldByName(u"codigo")->AsInteger(), 5);
            EXPECT_EQ(DS.KeyFieldCount(), 0);
            // Cancel ends the EditKey used to inspect the key, so the next round starts in browse
            // mode.
            DS.Cancel();
        }
    }
    // After all four rounds, the committed key is still 5.
    EXPECT_TRUE(DS.GotoKey());
    EXPECT_EQ(Codigo(), 5);
}

TEST_F(KeysTest, ClearFieldsClearsTheKeyAndNotTheCurrentRecord)
{
    DS.SetIndexFieldNames(u"codigo");
    GoToCodigo(4);
    DS.SetKey();
    DS.FieldByName(u"codigo")->SetAsInteger(6);
    // ClearFields in key mode empties the key buffer only.
    DS.ClearFields();
    EXPECT_TRUE(DS.FieldByName(u"codigo")->IsNull());
    DS.Cancel();
    EXPECT_EQ(Codigo(), 4);
    EXPECT_EQ(core::ToUtf8(DS.FieldByName(u"nome")->AsString()), "Bia");
    // editing the record afterwards posts its own values, not a cleared buffer
    DS.Edit();
    DS.FieldByName(u"nome")->SetAsString(u"Beatriz");
    DS.Post();
    EXPECT_EQ(Codigo(), 4);
    EXPECT_EQ(Codes(DS), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(KeysTest, ClosingWhileComposingDropsTheKeyMode)
{
    DS.SetIndexFieldNames(u"codigo");
    DS.SetRangeStart();
    DS.FieldByName(u"codigo")->SetAsInteger(3);
    // Close ends range-start composing; the start of 3 was never posted.
    DS.Close();
    EXPECT_EQ(DS.State(), TDataSetState::dsInactive);
    DS.Open();
    EXPECT_EQ(DS.RecordCount(), 7);
    DS.ApplyRange();
    // No range was kept, so ApplyRange still shows all 7.
    EXPECT_EQ(DS.RecordCount(), 7);
}

struct ErrorCase {
    const char* What;
    std::function<void(KeysTest&)> Run;
    std::string Message;
};

TEST_F(KeysTest, ErrorsCarryTheirOwnMessages)
{
    const ErrorCase cases[] = {
        {"non-key field in a key",
         [](KeysTest& t) {
             t.DS.SetKey();
             t.DS.FieldByName(u"nome")->SetAsString(u"Ana");
         },
         "ClientDataSet1: Field 'nome' is not indexed and cannot be modified"},
        {"more values than key fields",
         [](KeysTest& t) {
             // Two values against the one-field codigo index.
             t.DS.FindKey({1, std::u16string(u"Ana")});
         },
         "ClientDataSet1: Field index out of range"},
        {"more range values than key fields",
         [](KeysTest& t) {
             t.DS.SetRange({1}, {3, 4});
         },
         "ClientDataSet1: Field index out of range"},
        {"key field count beyond the index, exact",
         [](KeysTest& t) {
             // The count of 2 goes past the one-field index. The error comes from GotoKey, not
             // from composing, and has no dataset prefix.
             t.DS.SetKey();
             t.ComposeKey({{u"codigo", 4}}, 2);
             t.DS.GotoKey();
         },
         "Number is out of range."},
        {"key field count beyond the index, nearest",
         [](KeysTest& t) {
             t.DS.SetKey();
             t.ComposeKey({{u"codigo", 4}}, 2);
             t.DS.GotoNearest();
         },
         "Number is out of range."},
        {"KeyExclusive outside the mode", [](KeysTest& t) { t.DS.KeyExclusive(); },
         "ClientDataSet1: Dataset not in edit or insert mode"},
        {"KeyFieldCount outside the mode", [](KeysTest& t) { t.DS.SetKeyFieldCount(1); },
         "ClientDataSet1: Dataset not in edit or insert mode"},
        {"unknown field while composing",
         [](KeysTest& t) {
             t.DS.SetKey();
             t.DS.FieldByName(u"xyz");
         },
         "ClientDataSet1: Field 'xyz' not found"},
        {"unknown field in the index list", [](KeysTest& t) { t.DS.SetIndexFieldNames(u"codigo;xyz"); },
         "ClientDataSet1: Field 'xyz' not found"},
        {"key search without key fields",
         [](KeysTest& t) {
             // An empty list leaves no active index for the key search.
             t.DS.SetIndexFieldNames(u"");
             t.DS.FindKey({1});
         },
         "ClientDataSet1: No index currently active"},
        {"range without key fields",
         [](KeysTest& t) {
             t.DS.SetIndexFieldNames(u"");
             t.DS.SetRange({1}, {2});
         },
         "ClientDataSet1: No index currently active"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.What);
        DS.SetIndexFieldNames(u"codigo");
        GoToCodigo(2);
        EXPECT_EQ(MessageOf([&] { c.Run(*this); }), c.Message);
        // Cancel returns to browse whether or not the case left key mode. The position must still
        // be 2.
        DS.Cancel();
        EXPECT_EQ(DS.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(Codigo(), 2);
    }
    // a failed FindKey left the lookup key as it was
    DS.SetIndexFieldNames(u"codigo");
    // Key 6 is committed before the failing FindKey, so the GotoKey below proves FindKey did not
    // overwrite it.
    DS.SetKey();
    ComposeKey({{u"codigo", 6}});
    EXPECT_EQ(MessageOf([&] { DS.FindKey({1, 2}); }), "ClientDataSet1: Field index out of range");
    EXPECT_TRUE(DS.GotoKey());
    EXPECT_EQ(Codigo(), 6);
}

struct RangeCase {
    bool StartExclusive, EndExclusive;
    std::vector<int> Codes;
};

TEST_F(KeysTest, KeyExclusiveAtEitherEndOfARange)
{
    // Bounds 3 and 5 inclusive give 3, 4, 5. An exclusive start drops 3, an exclusive end drops 5,
    // and both together leave only 4.
    const RangeCase cases[] = {
        {false, false, {3, 4, 5}},
        {true, false, {4, 5}},
        {false, true, {3, 4}},
        {true, true, {4}},
    };
    DS.SetIndexFieldNames(u"codigo");
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.StartExclusive) + std::to_string(c.EndExclusive));
        DS.SetRangeStart();
        ComposeKey({{u"codigo", 3}}, -1, c.StartExclusive);
        DS.SetRangeEnd();
        ComposeKey({{u"codigo", 5}}, -1, c.EndExclusive);
        DS.ApplyRange();
        EXPECT_TRUE(DS.Ranged());
        EXPECT_EQ(Codes(DS), c.Codes);
        EXPECT_EQ(DS.RecordCount(), static_cast<int>(c.Codes.size()));
        // Cancelling the range shows all 7 again before the same range is built from values.
        DS.CancelRange();
        EXPECT_EQ(DS.RecordCount(), 7);
        // the same range from values
        DS.SetRange({3}, {5}, c.StartExclusive, c.EndExclusive);
        EXPECT_EQ(Codes(DS), c.Codes);
        DS.CancelRange();
        EXPECT_FALSE(DS.Ranged());
    }
}

struct PartialRangeCase {
    std::vector<Assign> Start;
    int StartCount;
    std::vector<Assign> End;
    int EndCount;
    std::vector<int> Codes;
};

TEST_F(KeysTest, ApplyRangeWithPartialKeys)
{
    const std::u16string ana = u"Ana", bia = u"Bia", caio = u"Caio";
    // The nome;codigo order is Ana 1, Ana 3, Bia 4, Bia 5, Bia 6, Caio 2, Davi 7. So Bia..Bia
    // gives 4, 5, 6, and Bia,5..Caio,2 gives 5, 6, 2. A start with no end runs to Davi 7, and an
    // end with no start begins at Ana 1.
    const PartialRangeCase cases[] = {
        {{{u"nome", bia}}, 1, {{u"nome", bia}}, 1, {4, 5, 6}},
        {{{u"nome", ana}}, 1, {{u"nome", bia}}, 1, {1, 3, 4, 5, 6}},
        {{{u"nome", bia}, {u"codigo", 5}}, 2, {{u"nome", caio}, {u"codigo", 2}}, 2, {5, 6, 2}},
        // one bound only
        {{{u"nome", bia}}, 1, {}, 0, {4, 5, 6, 2, 7}},
        {{}, 0, {{u"nome", ana}}, 1, {1, 3}},
    };
    DS.SetIndexFieldNames(u"nome;codigo");
    for (const PartialRangeCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Codes));
        DS.SetRangeStart();
        ComposeKey(c.Start, c.StartCount);
        DS.SetRangeEnd();
        ComposeKey(c.End, c.EndCount);
        DS.ApplyRange();
        EXPECT_EQ(Codes(DS), c.Codes);
        DS.CancelRange();
        // the same from values
        std::vector<core::Variant> start, end;
        for (const Assign& a : c.Start)
            start.push_back(a.Value);
        for (const Assign& a : c.End)
            end.push_back(a.Value);
        // SetRange uses the number of values as its field counts. These equal StartCount and
        // EndCount in every case, so the results match.
        DS.SetRange(start, end);
        EXPECT_EQ(Codes(DS), c.Codes);
        DS.CancelRange();
    }
}

TEST_F(KeysTest, AnUnchangedRangeIsAppliedOnce)
{
    DS.SetIndexFieldNames(u"codigo");
    // SetRange goes to the first record of the range, 2. Next then moves to 3.
    DS.SetRange({2}, {6});
    EXPECT_EQ(Codigo(), 2);
    DS.Next();
    // editing a bound without changing it keeps the range where it is
    DS.EditRangeStart();
    EXPECT_EQ(DS.FieldByName(u"codigo")->AsInteger(), 2);
    DS.Post();
    // The bounds did not change, so ApplyRange keeps the cursor on 3, and so does SetRange with
    // the same values.
    DS.ApplyRange();
    EXPECT_EQ(Codigo(), 3);
    DS.SetRange({2}, {6});
    EXPECT_EQ(Codigo(), 3);
    // a changed bound applies again and goes to the first record
    DS.EditRangeEnd();
    DS.FieldByName(u"codigo")->SetAsInteger(4);
    DS.Post();
    // The end of 4 changes the range to 2..4, so it is applied again, with the cursor on its first
    // record, 2.
    DS.ApplyRange();
    EXPECT_EQ(Codigo(), 2);
    EXPECT_EQ(DS.RecordCount(), 3);
}

TEST_F(KeysTest, ChangingTheIndexDropsTheRange)
{
    DS.SetIndexFieldNames(u"codigo");
    DS.SetRange({3}, {5});
    EXPECT_EQ(DS.RecordCount(), 3);
    // Changing the index drops the range, so all 7 rows show in nome order.
    DS.SetIndexFieldNames(u"nome");
    EXPECT_FALSE(DS.Ranged());
    EXPECT_EQ(DS.RecordCount(), 7);
    EXPECT_EQ(Names(DS).front(), "Ana");
    // the same range applies again on the old order
    DS.SetIndexFieldNames(u"codigo");
    DS.SetRange({3}, {5});
    EXPECT_EQ(Codes(DS), (std::vector<int>{3, 4, 5}));
}

struct EventCase {
    const char* What;
    std::function<void(KeysTest&)> Run;
    std::vector<std::string> Events;
};

TEST_F(KeysTest, EventsAndStateChangesInOrder)
{
    // The cases run in sequence on one dataset: SetKey, assigning 4, Post, then GotoKey moving to
    // 4. The last two cases leave the position there, which the check after the loop relies on.
    const EventCase cases[] = {
        {"SetKey",
         [](KeysTest& t) { t.DS.SetKey(); },
         {"link:deCheckBrowseMode", "link:deUpdateState", "OnStateChange", "link:deDataSetChange",
          "OnDataChange(nil)"}},
        {"assign",
         [](KeysTest& t) { t.DS.FieldByName(u"codigo")->SetAsInteger(4); },
         {"link:deFieldChange", "OnDataChange(codigo)"}},
        {"Post",
         [](KeysTest& t) { t.DS.Post(); },
         {"link:deUpdateRecord", "OnUpdateData", "link:deCheckBrowseMode", "link:deUpdateState", "OnStateChange",
          "link:deDataSetChange", "OnDataChange(nil)"}},
        {"GotoKey",
         [](KeysTest& t) { t.DS.GotoKey(); },
         {"link:deCheckBrowseMode", "BeforeScroll", "link:deDataSetChange", "OnDataChange(nil)", "AfterScroll"}},
        {"EditRangeStart then Cancel",
         [](KeysTest& t) {
             t.DS.EditRangeStart();
             t.DS.Cancel();
         },
         {"link:deCheckBrowseMode", "link:deUpdateState", "OnStateChange", "link:deDataSetChange", "OnDataChange(nil)",
          "link:deCheckBrowseMode", "link:deUpdateState", "OnStateChange", "link:deDataSetChange",
          "OnDataChange(nil)"}},
        {"CancelRange without a range", [](KeysTest& t) { t.DS.CancelRange(); }, {"link:deCheckBrowseMode"}},
    };
    DS.SetIndexFieldNames(u"codigo");
    GoToCodigo(2);
    data::TDataSource source(nullptr);
    source.SetDataSet(&DS);
    // The link writes data-link events into Events, which outlives the dataset as the fixture
    // orders it.
    memds::TRecLink link(&Events);
    link.SetDataSource(&source);
    memds::Record(Events, DS, &source);
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Events is cleared before each step, so each list holds only that step's events.
        Events.clear();
        c.Run(*this);
        EXPECT_EQ(Events, c.Events);
    }
    EXPECT_EQ(Codigo(), 4);
    // The link and the source are detached from DS before these locals go out of scope.
    link.SetDataSource(nullptr);
    source.SetDataSet(nullptr);
}

} // namespace

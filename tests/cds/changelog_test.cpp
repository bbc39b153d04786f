// Change-log scenarios on the program's dataset: undo step by step, save
// points, cancelling and merging, the status filter, and close/open.
#include <gtest/gtest.h>

#include "scenario_helpers.h"

using namespace cdstest;
using data::TUpdateStatus;

TEST(ChangeLog, AppendPostThenUndoStepByStepBackToEmpty)
{
    Scenario s;
    auto& ds = *s.DataSet;
    AddRow(ds, 1, u"Ana");
    EXPECT_EQ(ds.RecordCount(), 1);
    // One posted append is one change, and the new row reads as usInserted.
    EXPECT_EQ(ds.ChangeCount(), 1);
    EXPECT_EQ(ds.UpdateStatus(), TUpdateStatus::usInserted);
    EXPECT_EQ(ds.RecNo(), 1);
    AddRow(ds, 2, u"Bruno");
    ds.First();
    ds.Edit();
    ds.FieldByName(u"nome")->SetAsString(u"Ana Maria");
    ds.Post();
    ds.Last();
    ds.Delete();

    struct Step {
        std::vector<std::string> names;
    };
    // Each undo reverses the newest change: the delete first, then the edit, then the two appends.
    const std::vector<Step> back = {
        {{"Ana Maria", "Bruno"}}, // the delete undone
        {{"Ana", "Bruno"}},       // the edit undone
        {{"Ana"}},                // the second append undone
        {{}},                     // the first append undone
    };
    for (const auto& step : back) {
        EXPECT_TRUE(ds.UndoLastChange(true));
        EXPECT_EQ(Names(ds), step.names);
    }
    // With the log empty there is nothing left to undo.
    EXPECT_FALSE(ds.UndoLastChange(true));
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_TRUE(ds.IsEmpty());
}

TEST(ChangeLog, SavePointRollsBackOnceAndASecondRollBackFails)
{
    Scenario s({{1, u"Ana"}});
    auto& ds = *s.DataSet;
    // Marks the current change-log position; the append and the delete after it are rolled back
    // together.
    const int64_t point = ds.SavePoint();
    AddRow(ds, 2, u"Bruno");
    ds.First();
    ds.Delete();
    EXPECT_EQ(Names(ds), (std::vector<std::string>{"Bruno"}));
    ds.SetSavePoint(point);
    EXPECT_EQ(Names(ds), (std::vector<std::string>{"Ana"}));
    // A change made after the roll-back; rolling back to the same point again throws "Invalid
    // parameter." and keeps Carla.
    AddRow(ds, 3, u"Carla");
    try {
        ds.SetSavePoint(point);
        ADD_FAILURE() << "a second roll-back to the same save point succeeded";
    } catch (const data::EDBClient& e) {
        EXPECT_EQ(core::ToUtf8(e.Message()), "Invalid parameter.");
    }
    EXPECT_EQ(Names(ds), (std::vector<std::string>{"Ana", "Carla"}));
}

TEST(ChangeLog, CancelUpdatesAndMergeChangeLog)
{
    Scenario s({{1, u"Ana"}, {2, u"Bruno"}});
    auto& ds = *s.DataSet;
    // The Scenario rows are still logged changes, so cancelling all updates empties the dataset.
    ds.CancelUpdates();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_EQ(ds.ChangeCount(), 0);

    AddRow(ds, 1, u"Ana");
    // Merging folds the insert into the base data, so CancelUpdates has nothing to undo and Ana
    // stays unmodified.
    ds.MergeChangeLog();
    EXPECT_EQ(ds.ChangeCount(), 0);
    ds.CancelUpdates();
    EXPECT_EQ(Names(ds), (std::vector<std::string>{"Ana"}));
    EXPECT_EQ(ds.UpdateStatus(), TUpdateStatus::usUnmodified);
}

TEST(ChangeLog, StatusFilterViews)
{
    Scenario s({{1, u"Ana"}, {2, u"Bruno"}, {3, u"Carla"}});
    auto& ds = *s.DataSet;
    // Merged first so only the later insert, edit and delete are logged.
    ds.MergeChangeLog();
    AddRow(ds, 4, u"Dora");
    ds.First();
    ds.Edit();
    ds.FieldByName(u"nome")->SetAsString(u"Ana B");
    ds.Post();
    ds.Locate(u"codigo", 2, data::TLocateOptions{});
    ds.Delete();

    struct View {
        data::TUpdateStatusSet filter;
        std::vector<int> codes;
    };
    // The edited row 1 appears in none of these views; the deleted row 2 shows in the usDeleted
    // view.
    const std::vector<View> views = {
        {{TUpdateStatus::usInserted}, {4}},
        {{TUpdateStatus::usDeleted}, {2}},
        {{TUpdateStatus::usInserted, TUpdateStatus::usDeleted}, {4, 2}},
    };
    for (const auto& v : views) {
        // A status filter switches the index to CHANGEINDEX and leaves Filtered off.
        ds.SetStatusFilter(v.filter);
        EXPECT_EQ(ds.IndexName(), u"CHANGEINDEX");
        EXPECT_FALSE(ds.Filtered());
        EXPECT_EQ(Codes(ds), v.codes);
    }
    // An empty set returns to DEFAULT_ORDER, where the deleted row 2 no longer shows.
    ds.SetStatusFilter({});
    EXPECT_EQ(ds.IndexName(), u"DEFAULT_ORDER");
    EXPECT_EQ(Codes(ds), (std::vector<int>{1, 3, 4}));
}

// Turning Filtered on or off clears the status filter, and with it its view
// of the change log: every record shows again, in the default order.
TEST(ChangeLog, FilteredClearsTheStatusFilterView)
{
    struct Case {
        const char16_t* filter;
        std::vector<int> filtered;
    };
    // An empty filter text keeps all three rows once Filtered is on; codigo > 1 keeps 2 and 3.
    for (const Case& c : {Case{u"", {1, 2, 3}}, Case{u"codigo > 1", {2, 3}}}) {
        SCOPED_TRACE(core::ToUtf8(c.filter));
        Scenario s({{1, u"Ana"}, {2, u"Bruno"}});
        auto& ds = *s.DataSet;
        ds.MergeChangeLog();
        AddRow(ds, 3, u"Carla");
        ds.SetFilter(c.filter);
        ds.SetStatusFilter({TUpdateStatus::usInserted});
        ASSERT_EQ(ds.RecordCount(), 1);
        // Turning Filtered on empties the status filter, down to no bits.
        ds.SetFilteredProp(true);
        EXPECT_EQ(ds.StatusFilter().Bits(), 0u);
        EXPECT_EQ(ds.IndexName(), u"DEFAULT_ORDER");
        EXPECT_EQ(Codes(ds), c.filtered);
        EXPECT_EQ(ds.RecordCount(), static_cast<int>(c.filtered.size()));
        ds.SetFilteredProp(false);
        EXPECT_EQ(Codes(ds), (std::vector<int>{1, 2, 3}));
        // the view is back: a status filter set again shows the inserted record only
        ds.SetStatusFilter({TUpdateStatus::usInserted});
        EXPECT_EQ(Codes(ds), std::vector<int>{3});
        ds.SetStatusFilter({});
        EXPECT_EQ(ds.RecordCount(), 3);
    }
}

TEST(ChangeLog, CloseAndOpenKeepTheChangeLog)
{
    Scenario s({{1, u"Ana"}, {2, u"Bruno"}});
    auto& ds = *s.DataSet;
    // The change log survives Close and Open, so the last append can still be undone.
    ds.Close();
    ds.Open();
    EXPECT_EQ(ds.ChangeCount(), 2);
    EXPECT_TRUE(ds.UndoLastChange(true));
    EXPECT_EQ(Names(ds), (std::vector<std::string>{"Ana"}));
}

TEST(ChangeLog, RevertRecordUndoesOneRecordsChanges)
{
    Scenario s({{1, u"Ana"}, {2, u"Bruno"}});
    auto& ds = *s.DataSet;
    ds.MergeChangeLog();
    ds.First();
    ds.Edit();
    ds.FieldByName(u"nome")->SetAsString(u"Ana X");
    ds.Post();
    ds.Last();
    ds.Edit();
    ds.FieldByName(u"nome")->SetAsString(u"Bruno X");
    ds.Post();
    ds.First();
    // RevertRecord undoes only the current row's edit, leaving Bruno's edit as the single change.
    ds.RevertRecord();
    EXPECT_EQ(Names(ds), (std::vector<std::string>{"Ana", "Bruno X"}));
    EXPECT_EQ(ds.ChangeCount(), 1);
}

TEST(ChangeLog, ClosedDataSetReportsNoChanges)
{
    // A dataset that was never opened counts no changes and no pending updates.
    ProgramDataSet p;
    EXPECT_EQ(p.DataSet->ChangeCount(), 0);
    EXPECT_FALSE(p.DataSet->UpdatesPending());
}

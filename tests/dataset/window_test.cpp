// The record window and the data links' view of it: MoveBy's scroll
// distances, the window arithmetic of links of 11 and 4 rows over datasets
// of several sizes, and the window's sizing by its links.
#include <optional>

#include "fixture.h"

using namespace memds;

TEST(MoveBy, ReportsScrollDistances)
{
    struct Step {
        int Distance;
        int Moved;
        int Codigo;
        int ActiveRow;
        const char* Event; // data event the links received
    };
    // Ten records seen through a 3-row window that starts at record 1, row 0. Forward moves inside
    // the window scroll 0; past it the window slides, and the scroll is minus the rows it moved.
    // For example, MoveBy(3) from record 4 on row 2 reaches 7 and scrolls -3. MoveBy(-5) from
    // record 4 stops at record 1 after 3 moves and scrolls 3. MoveBy(20) from record 1 stops at
    // record 10 after 9 moves; the window becomes 8..10, so the scroll is -7.
    const Step steps[] = {
        {1, 1, 2, 1, "link:deDataSetScroll(0)"},   {1, 1, 3, 2, "link:deDataSetScroll(0)"},
        {1, 1, 4, 2, "link:deDataSetScroll(-1)"},  {3, 3, 7, 2, "link:deDataSetScroll(-3)"},
        {-2, -2, 5, 0, "link:deDataSetScroll(0)"}, {-1, -1, 4, 0, "link:deDataSetScroll(1)"},
        {-5, -3, 1, 0, "link:deDataSetScroll(3)"}, {20, 9, 10, 2, "link:deDataSetScroll(-7)"},
    };
    Table t(10, 3);
    t.Open();
    for (const Step& s : steps) {
        t.log.clear();
        EXPECT_EQ(t.ds->MoveBy(s.Distance), s.Moved) << s.Distance;
        EXPECT_EQ(t.Current(), s.Codigo);
        EXPECT_EQ(t.ds->ActiveRecord(), s.ActiveRow);
        EXPECT_EQ(t.ds->WindowRecordCount(), 3);
        // Each move leaves exactly two link entries; the scroll event is always the second.
        ASSERT_EQ(t.log.size(), 2u);
        EXPECT_EQ(t.log[1], s.Event);
    }
    // The final move was cut short at the last record, which leaves the dataset at Eof.
    EXPECT_TRUE(t.ds->Eof());
}

TEST(MoveBy, GrowingWindowSendsDataSetChange)
{
    // Two records in a window of up to 3 rows. The row added behind the window lets the next move
    // enlarge the window instead of scrolling it.
    Table t(2, 3);
    Record(t.log, *t.ds, t.src);
    t.Open();
    t.ds->Next();
    t.ds->AddIntRow(3); // a record appears behind the window
    t.log.clear();
    EXPECT_EQ(t.ds->MoveBy(1), 1);
    // The enlarged window reaches the links as a whole-dataset change, not as a scroll.
    EXPECT_EQ(t.log, (Log{"link:deCheckBrowseMode", "BeforeScroll", "link:deDataSetChange", "OnDataChange(nil)",
                          "AfterScroll"}));
    EXPECT_EQ(t.ds->WindowRecordCount(), 3);
    EXPECT_EQ(t.Current(), 3);
    t.log.clear();
    EXPECT_EQ(t.ds->MoveBy(1), 0); // from the last record: Eof, scroll 0
    EXPECT_TRUE(t.ds->Eof());
    EXPECT_EQ(t.log, (Log{"link:deCheckBrowseMode", "BeforeScroll", "link:deDataSetScroll(0)", "OnDataChange(nil)",
                          "AfterScroll"}));
    t.log.clear();
    // At Eof, Next gets only as far as BeforeScroll. No link is told of a scroll, and no
    // AfterScroll follows.
    t.ds->Next();
    EXPECT_EQ(t.log, (Log{"link:deCheckBrowseMode", "BeforeScroll"}));
}

TEST(MoveBy, OpeningEmptyDataSet)
{
    // On an empty dataset Bof and Eof are both true, moves in either direction report 0, and the
    // field reads null.
    Table t(0, 5);
    t.Open();
    EXPECT_TRUE(t.ds->Bof());
    EXPECT_TRUE(t.ds->Eof());
    EXPECT_TRUE(t.ds->IsEmpty());
    EXPECT_EQ(t.ds->MoveBy(3), 0);
    EXPECT_EQ(t.ds->MoveBy(-3), 0);
    EXPECT_TRUE(t.codigo->IsNull());
}

// One link of 11 rows (which sizes the window) and one of 4 rows share the
// dataset's window; after each operation both report their first row,
// active row and the distance they were told to scroll (nullopt: no scroll).
TEST(LinkWindow, FollowsTheDataSet)
{
    enum Op { Open, Next, PageDown, Last, Prior, PageUp, First };
    struct Expect {
        Op Operation;
        int Codigo; // 0: empty
        int DsActive;
        bool Eof;
        int First11, Active11, Count11;
        std::optional<int> Scroll11;
        int First4, Active4;
        std::optional<int> Scroll4;
    };
    // X marks a step after which a link must not be told to scroll at all.
    const std::nullopt_t X = std::nullopt;
    struct Case {
        int Records;
        std::vector<Expect> Steps;
    };
    // Worked case, 12 records, PageDown from record 2: only 10 moves are possible, so the dataset
    // stops at record 12 at Eof. The 11-row window becomes records 2..12, so the big link scrolls
    // 1. The 4-row link now starts at window row 7 (record 9), 8 records after its old first row
    // (record 1), so it scrolls 8. With 1000 records the same move reaches 13, and the scrolls are
    // 2 and 9.
    const Case cases[] = {
        {0,
         {{Open, 0, 0, true, 0, 0, 0, X, 0, 0, X},
          {Next, 0, 0, true, 0, 0, 0, X, 0, 0, X},
          {PageDown, 0, 0, true, 0, 0, 0, X, 0, 0, X},
          {Last, 0, 0, true, 0, 0, 0, X, 0, 0, X},
          {Prior, 0, 0, true, 0, 0, 0, X, 0, 0, X},
          {PageUp, 0, 0, true, 0, 0, 0, X, 0, 0, X},
          {First, 0, 0, true, 0, 0, 0, X, 0, 0, X}}},
        {1,
         {{Open, 1, 0, false, 0, 0, 1, X, 0, 0, X},
          {Next, 1, 0, true, 0, 0, 1, 0, 0, 0, 0},
          {PageDown, 1, 0, true, 0, 0, 1, X, 0, 0, X},
          {Last, 1, 0, true, 0, 0, 1, X, 0, 0, X},
          {Prior, 1, 0, false, 0, 0, 1, 0, 0, 0, 0},
          {PageUp, 1, 0, false, 0, 0, 1, X, 0, 0, X},
          {First, 1, 0, false, 0, 0, 1, X, 0, 0, X}}},
        {11,
         {{Open, 1, 0, false, 0, 0, 11, X, 0, 0, X},
          {Next, 2, 1, false, 0, 1, 11, 0, 0, 1, 0},
          {PageDown, 11, 10, true, 0, 10, 11, 0, 7, 3, 7},
          {Last, 11, 10, true, 0, 10, 11, X, 7, 3, X},
          {Prior, 10, 9, false, 0, 9, 11, 0, 7, 2, 0},
          {PageUp, 1, 0, false, 0, 0, 11, 0, 0, 0, -7},
          {First, 1, 0, false, 0, 0, 11, X, 0, 0, X}}},
        {12,
         {{Open, 1, 0, false, 0, 0, 11, X, 0, 0, X},
          {Next, 2, 1, false, 0, 1, 11, 0, 0, 1, 0},
          {PageDown, 12, 10, true, 0, 10, 11, 1, 7, 3, 8},
          {Last, 12, 10, true, 0, 10, 11, X, 7, 3, X},
          {Prior, 11, 9, false, 0, 9, 11, 0, 7, 2, 0},
          {PageUp, 1, 0, false, 0, 0, 11, -1, 0, 0, -8},
          {First, 1, 0, false, 0, 0, 11, X, 0, 0, X}}},
        {1000,
         {{Open, 1, 0, false, 0, 0, 11, X, 0, 0, X},
          {Next, 2, 1, false, 0, 1, 11, 0, 0, 1, 0},
          {PageDown, 13, 10, false, 0, 10, 11, 2, 7, 3, 9},
          {Last, 1000, 10, true, 0, 10, 11, X, 7, 3, X},
          {Prior, 999, 9, false, 0, 9, 11, 0, 7, 2, 0},
          {PageUp, 988, 0, false, 0, 0, 11, -2, 0, 0, -9},
          {First, 1, 0, false, 0, 0, 11, X, 0, 0, X}}},
    };
    for (const Case& c : cases) {
        Table t(c.Records, 11);
        // This link keeps no log; only its Scrolled vector and window position are checked.
        TRecLink link4(nullptr);
        // Its 4-row count is set before it attaches, and the fixture's 11-row link keeps the
        // dataset's window at 11, as checked after each step.
        link4.SetBufferCount(4);
        link4.SetDataSource(t.src);
        for (const Expect& e : c.Steps) {
            SCOPED_TRACE(testing::Message() << c.Records << " records, step " << e.Operation);
            // Clearing both vectors makes each step's check see only that step's scroll.
            t.link->Scrolled.clear();
            link4.Scrolled.clear();
            switch (e.Operation) {
            case Open: t.Open(); break;
            case Next: t.ds->Next(); break;
            case PageDown: t.ds->MoveBy(11); break;
            case Last: t.ds->Last(); break;
            case Prior: t.ds->Prior(); break;
            case PageUp: t.ds->MoveBy(-11); break;
            case First: t.ds->First(); break;
            }
            EXPECT_EQ(t.ds->BufferCount(), 11);
            EXPECT_EQ(t.codigo->AsInteger(), e.Codigo);
            EXPECT_EQ(t.ds->ActiveRecord(), e.DsActive);
            EXPECT_EQ(t.ds->Eof(), e.Eof);
            EXPECT_EQ(t.link->FirstRecord(), e.First11);
            EXPECT_EQ(t.link->ActiveRecord(), e.Active11);
            EXPECT_EQ(t.link->RecordCount(), e.Count11);
            EXPECT_EQ(link4.FirstRecord(), e.First4);
            EXPECT_EQ(link4.ActiveRecord(), e.Active4);
            // The small link never shows more rows than its 4 buffers or than the dataset window
            // holds.
            EXPECT_EQ(link4.RecordCount(), std::min(4, e.Count11));
            const auto last = [](const std::vector<int>& v) -> std::optional<int> {
                return v.empty() ? std::nullopt : std::optional<int>(v.back());
            };
            EXPECT_EQ(last(t.link->Scrolled), e.Scroll11);
            EXPECT_EQ(last(link4.Scrolled), e.Scroll4);
        }
    }
}

TEST(LinkWindow, AttachingALinkGrowsTheWindow)
{
    Table t(3, 1);
    t.Open();
    EXPECT_EQ(t.ds->BufferCount(), 1);
    // A link asking for more rows than the dataset buffers enlarges the dataset's window to 10,
    // though only 3 records fill it.
    t.link->SetBufferCount(10);
    EXPECT_EQ(t.ds->BufferCount(), 10);
    EXPECT_EQ(t.ds->WindowRecordCount(), 3);
    EXPECT_EQ(t.link->RecordCount(), 3);
    // Shrinking keeps the active row inside the window.
    t.ds->Last();
    EXPECT_EQ(t.ds->ActiveRecord(), 2);
    // The active record was on row 2 of a 3-row window. Shrinking to 2 rows keeps record 3 current
    // and moves it onto a row the window still holds.
    t.link->SetBufferCount(2);
    EXPECT_EQ(t.ds->BufferCount(), 2);
    EXPECT_EQ(t.Current(), 3);
    EXPECT_EQ(t.link->ActiveRecord(), t.ds->ActiveRecord() - t.link->FirstRecord());
    EXPECT_LT(t.ds->ActiveRecord(), t.ds->WindowRecordCount());
}

TEST(LinkWindow, BufferCountBelowOneIsOne)
{
    // A requested count of 0 is raised to 1, as is -3 later. One row is still enough to move
    // through the records.
    Table t(5, 0);
    EXPECT_EQ(t.link->BufferCount(), 1);
    t.Open();
    t.link->SetBufferCount(-3);
    EXPECT_EQ(t.link->BufferCount(), 1);
    EXPECT_EQ(t.ds->BufferCount(), 1);
    t.ds->Next();
    EXPECT_EQ(t.Current(), 2);
}

TEST(LinkWindow, ActiveRecordWritesStayInsideTheWindow)
{
    Table t(5, 3);
    t.Open();
    // The row is relative to the window of records 1..3, so row 2 makes record 3 current.
    t.link->SetActiveRecord(2);
    EXPECT_EQ(t.Current(), 3);
    t.link->SetActiveRecord(7); // outside the window: ignored
    t.link->SetActiveRecord(-1);
    EXPECT_EQ(t.Current(), 3);
    t.link->SetActiveRecord(0);
    EXPECT_EQ(t.Current(), 1);
    // Buffer indexes outside the window give null instead of a record.
    EXPECT_EQ(t.ds->Buffers(99), nullptr);
    EXPECT_EQ(t.ds->Buffers(-1), nullptr);
}

TEST(LinkWindow, DisabledSourceDropsEvents)
{
    Table t(3, 1);
    t.Open();
    // The log is cleared before disabling, so the single deUpdateState comes from
    // SetEnabled(false). The following Next reaches no link.
    t.log.clear();
    t.src->SetEnabled(false);
    EXPECT_EQ(t.src->State(), TDataSetState::dsInactive);
    EXPECT_FALSE(t.link->Active());
    t.ds->Next();
    EXPECT_EQ(t.log, (Log{"link:deUpdateState"}));
    t.src->SetEnabled(true);
    EXPECT_TRUE(t.link->Active());
    EXPECT_EQ(t.src->State(), TDataSetState::dsBrowse);
}

TEST(LinkWindow, ReattachingTheSameDataSet)
{
    Table t(3, 1);
    t.Open();
    t.log.clear();
    // Assigning the dataset the source already has still sends two state updates, and the link
    // stays active.
    t.src->SetDataSet(t.ds);
    EXPECT_EQ(t.log, (Log{"link:deUpdateState", "link:deUpdateState"}));
    EXPECT_TRUE(t.link->Active());
}

TEST(LinkWindow, ReadOnlyLinkDoesNotEdit)
{
    Table t(3, 1);
    t.Open();
    // A read-only link refuses Edit and leaves the dataset browsing; clearing the flag lets Edit
    // put the dataset into dsEdit.
    t.link->SetReadOnly(true);
    EXPECT_FALSE(t.link->Edit());
    EXPECT_EQ(t.ds->State(), TDataSetState::dsBrowse);
    t.link->SetReadOnly(false);
    EXPECT_TRUE(t.link->Edit());
    EXPECT_EQ(t.ds->State(), TDataSetState::dsEdit);
}

// A link that detaches (and frees) another link while being notified.
TEST(LinkWindow, LinksMayDetachWhileNotified)
{
    // When it handles deDataSetChange, the detacher frees the link its Victim pointer owns and
    // sets that pointer to null.
    struct Detacher : TRecLink {
        using TRecLink::TRecLink;
        std::unique_ptr<TRecLink>* Victim = nullptr;
        void DataSetChanged() override
        {
            if (Victim)
                Victim->reset();
        }
    };
    Table t(3, 1);
    auto victim = std::make_unique<TRecLink>(&t.log, "victim");
    victim->SetDataSource(t.src);
    Detacher d(&t.log, "detacher");
    d.SetDataSource(t.src);
    d.Victim = &t.link; // attached first, so notified after the detacher
    t.Open();
    t.log.clear();
    t.ds->First();
    EXPECT_EQ(t.link, nullptr);
    // Links are notified newest first. After the detacher frees the fixture's link, that link gets
    // no deDataSetChange, and the loop still reaches the victim.
    EXPECT_EQ(t.log, (Log{"detacher:deCheckBrowseMode", "victim:deCheckBrowseMode", "link:deCheckBrowseMode",
                          "detacher:deDataSetChange", "victim:deDataSetChange"}));
}

TEST(LinkWindow, FieldDataLinkFollowsItsField)
{
    Table t(3, 1);
    // The field data link finds its field by name only while the dataset is open: null before
    // Open, the nome field after it, null again after Close.
    TFieldDataLink fl;
    int changes = 0;
    fl.OnDataChange = core::Closure<void(TFieldDataLink*)>::Bind(&fl, [&](TFieldDataLink*) { ++changes; });
    fl.SetFieldName(u"NOME");
    fl.SetDataSource(t.src);
    EXPECT_EQ(fl.Field(), nullptr);
    t.Open();
    EXPECT_EQ(fl.Field(), t.nome);
    EXPECT_TRUE(fl.CanModify());
    changes = 0;
    t.ds->Next();
    EXPECT_EQ(changes, 1);
    t.ds->Edit();
    changes = 0;
    // Edits to other fields do not reach this link's OnDataChange; only nome changes, or a move to
    // another record, are counted.
    t.codigo->SetAsInteger(7); // another field: not reported
    EXPECT_EQ(changes, 0);
    t.nome->SetAsString(u"x");
    EXPECT_EQ(changes, 1);
    t.ds->Close();
    EXPECT_EQ(fl.Field(), nullptr);
}

TEST(Resync, RecordsGoneUnderneath)
{
    Table t(5, 3);
    Record(t.log, *t.ds, t.src);
    t.Open();
    t.ds->Next();
    // Removing the current record, record 2, and refreshing makes record 3, the next one, current.
    t.ds->EraseRows(1, 1); // the current record
    t.ds->Refresh();
    EXPECT_EQ(t.Current(), 3); // the next record takes its place
    // With every row gone, Refresh leaves the dataset empty at both Bof and Eof. The links get one
    // whole-dataset change, and the source reports a data change with no field.
    t.ds->EraseRows(0, t.ds->Rows().size());
    t.log.clear();
    t.ds->Refresh();
    EXPECT_TRUE(t.ds->IsEmpty());
    EXPECT_TRUE(t.ds->Bof());
    EXPECT_TRUE(t.ds->Eof());
    EXPECT_EQ(t.log, (Log{"BeforeRefresh", "link:deCheckBrowseMode", "link:deDataSetChange", "OnDataChange(nil)",
                          "AfterRefresh"}));
}

TEST(BlockRead, LinksStayQuietExceptNonVisualOnes)
{
    Table t(20, 1);
    TRecLink visual(&t.log, "visual");
    visual.SetVisualControl(true);
    visual.SetDataSource(t.src);
    t.Open();
    t.log.clear();
    // Entering block-read mode leaves its own log entries, hence the second clear before the move.
    t.ds->SetBlockReadSizeProp(10);
    EXPECT_EQ(t.ds->State(), TDataSetState::dsBlockRead);
    t.log.clear();
    t.ds->Next();
    // During block reads the visual link hears nothing. The fixture's non-visual link is still
    // told that its 1-row window scrolled by -1.
    EXPECT_EQ(t.log, (Log{"link:deDataSetScroll(-1)"}));
    t.ds->SetBlockReadSizeProp(0);
    EXPECT_EQ(t.ds->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(t.Current(), 2);
}

// Navigation and the record window: appending with Down, removing an
// untouched new row, Tab across rows, Page Down with the thumb, clicks.
#include "dbgrid_fixture.h"

namespace dbgrid_test {
namespace {

using data::TDataSetState;
using platform::VK_DOWN;
using platform::VK_ESCAPE;
using platform::VK_NEXT;
using platform::VK_TAB;
using platform::VK_UP;

// Down on the empty dataset starts an insert. Indicator(1) should then be 2, the mark the test
// name calls the star, and RowCount 2 is the title row plus the new row.
TEST_F(DBGridFixture, DownOnTheEmptyTableAppendsARowWithTheStar)
{
    Press(VK_DOWN);
    EXPECT_EQ(State(), TDataSetState::dsInsert);
    EXPECT_EQ(Indicator(1), 2);
    EXPECT_EQ(Grid->RowCount(), 2);
    // Down again on the untouched new row does nothing.
    Press(VK_DOWN);
    // The insert is still open and was never posted, so the record count stays 0.
    EXPECT_EQ(State(), TDataSetState::dsInsert);
    EXPECT_EQ(DataSet->RecordCount(), 0);
}

TEST_F(DBGridFixture, UpOrEscapeRemovesAnUntouchedAppendedRow)
{
    // The two keys run one after the other; each pass starts in browse mode, with no records, as
    // the previous pass left the grid, so Down appends afresh.
    for (int key : {VK_UP, VK_ESCAPE}) {
        SCOPED_TRACE(key);
        Press(VK_DOWN);
        ASSERT_EQ(State(), TDataSetState::dsInsert);
        Press(key);
        EXPECT_EQ(State(), TDataSetState::dsBrowse);
        EXPECT_EQ(DataSet->RecordCount(), 0);
        // The first data row's indicator drops from 2 back to 0 once the row is gone.
        EXPECT_EQ(Indicator(1), 0);
    }
}

TEST_F(DBGridFixture, TypingAndDownPostsAndAppendsAgain)
{
    Press(VK_DOWN);
    Type(u"7");
    // Typing modifies the new row, so Down posts it (record count 1) and appends another. RowCount
    // 3 is the title row, the posted row and the new row, with the insert mark on row 2.
    Press(VK_DOWN);
    EXPECT_EQ(DataSet->RecordCount(), 1);
    EXPECT_EQ(State(), TDataSetState::dsInsert);
    EXPECT_EQ(Grid->RowCount(), 3);
    EXPECT_EQ(Indicator(2), 2);
    // Escape drops only the second, untouched insert; the posted record with codigo 7 becomes
    // current.
    Press(VK_ESCAPE);
    EXPECT_EQ(State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Codigo->AsInteger(), 7);
}

TEST_F(DBGridFixture, LeavingTheGridRemovesAnUntouchedInsert)
{
    Fill(2);
    // After Fill(2), the first Down moves to record 2 and the second appends past the last record.
    Press(VK_DOWN);
    Press(VK_DOWN);
    ASSERT_EQ(State(), TDataSetState::dsInsert);
    // Moving focus away from the grid removes the untouched insert and leaves the two filled
    // records.
    Other->SetFocus();
    Pump();
    EXPECT_EQ(State(), TDataSetState::dsBrowse);
    EXPECT_EQ(DataSet->RecordCount(), 2);
}

TEST_F(DBGridFixture, ShiftTabFromTheFirstColumnGoesToThePreviousRowsLastColumn)
{
    Fill(3);
    Press(VK_DOWN);
    ASSERT_EQ(DataSet->RecNo(), 2);
    // Column 1 is the first data column, since grid column 0 is the indicator.
    ASSERT_EQ(Grid->Col(), 1);
    // Shift+Tab wraps back to record 1 at column 2, the last data column, and Tab wraps forward
    // again.
    Press(VK_TAB, hl::Shift);
    EXPECT_EQ(DataSet->RecNo(), 1);
    EXPECT_EQ(Grid->Col(), 2);
    Press(VK_TAB);
    EXPECT_EQ(DataSet->RecNo(), 2);
    EXPECT_EQ(Grid->Col(), 1);
}

TEST_F(DBGridFixture, PageDownMovesByTheVisibleRowsAndTheThumbShowsRecNo)
{
    Fill(100);
    const int visible = Grid->VisibleRowCount();
    ASSERT_GT(visible, 1);
    // With V visible rows, each Page Down adds V to RecNo; with V = 10 this gives 11, 21 and 31.
    // The range 1..100+V-1 with a page of V lets the thumb sit at 100 with a full page: 100..109.
    for (int page = 1; page <= 3; ++page) {
        Press(VK_NEXT);
        EXPECT_EQ(DataSet->RecNo(), 1 + page * visible);
        platform::SCROLLINFO si;
        platform::GetScrollInfo(H(), platform::SB_VERT, si);
        EXPECT_EQ(si.nPos, DataSet->RecNo());
        EXPECT_EQ(si.nMin, 1);
        EXPECT_EQ(static_cast<int>(si.nPage), visible);
        EXPECT_EQ(si.nMax, 100 + visible - 1);
    }
}

TEST_F(DBGridFixture, TheThumbIsOnePageOfTheRecords)
{
    struct Case {
        int Records;
        bool Shown;
    };
    // One record shows no vertical bar, while two or more do. For example, with 40 records and 10
    // visible rows, Last gives nMax 49 and nPos 40.
    for (const Case c : {Case{1, false}, Case{2, true}, Case{40, true}, Case{1000, true}}) {
        SCOPED_TRACE(c.Records);
        DataSet->EmptyDataSet();
        Fill(c.Records);
        DataSet->Last();
        Pump();
        const int visible = Grid->VisibleRowCount();
        const bool shown = (platform::GetWindowLongPtr(H(), platform::GWL_STYLE) & platform::WS_VSCROLL) != 0;
        EXPECT_EQ(shown, c.Shown);
        if (!c.Shown)
            continue;
        platform::SCROLLINFO si;
        platform::GetScrollInfo(H(), platform::SB_VERT, si);
        EXPECT_EQ(si.nMin, 1);
        EXPECT_EQ(static_cast<int>(si.nPage), visible);
        EXPECT_EQ(si.nMax, c.Records + visible - 1);
        EXPECT_EQ(si.nPos, c.Records);
    }
}

TEST_F(DBGridFixture, TheThumbKeepsItsPageWhenTheHorizontalBarChanges)
{
    Fill(1000);
    DataSet->SetRecNoProp(500);
    Pump();
    // Widths 900, 40 and 900 for column 2 change the horizontal bar, which can change
    // VisibleRowCount; the page must follow that count while the position stays on record 500.
    for (const int width : {900, 40, 900}) {
        SCOPED_TRACE(width);
        Grid->SetColWidths(2, width);
        Pump();
        platform::SCROLLINFO si;
        platform::GetScrollInfo(H(), platform::SB_VERT, si);
        const int visible = Grid->VisibleRowCount();
        EXPECT_TRUE(platform::GetWindowLongPtr(H(), platform::GWL_STYLE) & platform::WS_VSCROLL);
        EXPECT_EQ(si.nMin, 1);
        EXPECT_EQ(static_cast<int>(si.nPage), visible);
        EXPECT_EQ(si.nMax, 1000 + visible - 1);
        EXPECT_EQ(si.nPos, 500);
    }
}

TEST_F(DBGridFixture, ThumbPositionMapsToRecords)
{
    Fill(100);
    struct Case {
        int Track, RecNo;
    };
    // Track positions are clamped to 1..100: 0 and -3 give record 1, 500 gives record 100, and 50
    // maps straight to record 50.
    for (const Case c : {Case{50, 50}, Case{0, 1}, Case{1, 1}, Case{100, 100}, Case{500, 100}, Case{-3, 1}}) {
        SCOPED_TRACE(c.Track);
        platform::SCROLLINFO si;
        si.fMask = platform::SIF_TRACKPOS;
        si.nTrackPos = c.Track;
        platform::SetScrollInfo(H(), platform::SB_VERT, si, false);
        // The wParam's high word is 0 in every case, so the record reached comes from the track
        // position stored just before.
        platform::SendMessage(H(), platform::WM_VSCROLL, platform::MAKEWPARAM(platform::SB_THUMBPOSITION, 0), 0);
        Pump();
        EXPECT_EQ(DataSet->RecNo(), c.RecNo);
    }
}

TEST_F(DBGridFixture, ClickBelowAnUntouchedInsertLandsOnTheClickedRecord)
{
    Fill(5);
    Press(VK_DOWN);
    // Insert on record 2 opens a new row in front of it, which pushes record 2 and the records
    // after it down one grid row.
    Press(platform::VK_INSERT); // new row before record 2
    ASSERT_EQ(State(), TDataSetState::dsInsert);
    const int32_t row = Grid->Row();
    // Reads codigo two rows below the new row before clicking, because cancelling the insert
    // shifts the rows up. CellText takes a data row, hence the minus TitleOffset.
    const std::u16string shown = Grid->CellText(0, row + 2 - Grid->TitleOffset());
    ClickCell(1, row + 2);
    EXPECT_EQ(State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Codigo->AsString(), shown);
}

TEST_F(DBGridFixture, KeysAreIgnoredWithoutAnActiveLink)
{
    // With the dataset closed, the grid keeps a title row and one empty row, and Down and Insert
    // leave the dataset inactive.
    DataSet->Close();
    Pump();
    EXPECT_EQ(Grid->RowCount(), 2);
    Press(VK_DOWN);
    Press(platform::VK_INSERT);
    EXPECT_EQ(State(), TDataSetState::dsInactive);
}

} // namespace
} // namespace dbgrid_test

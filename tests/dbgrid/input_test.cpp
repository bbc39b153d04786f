// Mouse, wheel and key details of the data grid: one report per double click,
// no cell click for a release over the editor the press opened, presses on
// data cells without records, the wheel events, the shift state a descendant
// sees, the dataset reactions a descendant overrides, and the vertical bar's
// visibility.
#include "dbgrid_fixture.h"

namespace dbgrid_test {
namespace {

using namespace platform;

TEST_F(DBGridFixture, ADoubleClickIsReportedOnce)
{
    Fill(3);
    int events = 0;
    Grid->OnDblClick = controls::TNotifyEvent::Bind(Grid, [&](components::TObject*) { ++events; });
    for (const TGridCoord cell : {TGridCoord{2, 2}, TGridCoord{1, 0}, TGridCoord{0, 1}}) {
        hl::Advance(1000);
        events = 0;
        hl::DoubleClick(H(), CellCentre(cell.X, cell.Y));
        Pump();
        EXPECT_EQ(events, 1) << cell.X << "," << cell.Y;
    }
}

// A press on the current cell opens the editor under the pointer: the release
// there belongs to the editor, not to OnCellClick.
TEST_F(DBGridFixture, AReleaseOverTheOpenedEditorIsNoCellClick)
{
    Fill(3);
    int clicks = 0;
    Grid->OnCellClick = TDBGridClickEvent::Bind(Grid, [&](TColumn*) { ++clicks; });
    hl::Advance(1000);
    ClickCell(2, 2); // another cell: it becomes current
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(EditorShown());
    hl::Advance(1000);
    ClickCell(2, 2); // the current cell: the editor opens under the pointer
    EXPECT_TRUE(EditorShown());
    EXPECT_EQ(clicks, 1);
}

// Without an active link a press on a data cell moves nothing.
TEST_F(DBGridFixture, APressOnADataCellWithoutRecordsMovesNothing)
{
    Grid->Columns()->SetState(TDBGridColumnsState::csCustomized);
    DataSet->Close();
    Pump();
    ASSERT_GE(Grid->ColCount(), 3);
    const TGridCoord before = Grid->Current();
    ClickCell(2, 1);
    EXPECT_EQ(Grid->Current(), before);
    EXPECT_FALSE(EditorShown());
}

TEST_F(DBGridFixture, TheWheelEventsComeFirst)
{
    Fill(5);
    bool take = true;
    int downs = 0, ups = 0;
    Grid->OnMouseWheelDown =
        TMouseWheelUpDownEvent::Bind(Grid, [&](components::TObject* sender, controls::TShiftState, TPoint, bool& h) {
            EXPECT_EQ(sender, Grid);
            ++downs;
            h = take;
        });
    Grid->OnMouseWheelUp =
        TMouseWheelUpDownEvent::Bind(Grid, [&](components::TObject*, controls::TShiftState, TPoint, bool& h) {
            ++ups;
            h = take;
        });
    hl::Wheel(H(), CellCentre(2, 2), -120);
    Pump();
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(DataSet->RecNo(), 1); // the handler took it
    take = false;
    hl::Wheel(H(), CellCentre(2, 2), -120);
    Pump();
    EXPECT_EQ(downs, 2);
    EXPECT_EQ(DataSet->RecNo(), 2);
    hl::Wheel(H(), CellCentre(2, 2), 120);
    Pump();
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(DataSet->RecNo(), 1);
}

// A descendant refusing keys sees the Shift, Ctrl and Alt state of each key.
class TKeyFilterGrid : public TDBGrid {
public:
    using TDBGrid::TDBGrid;
    std::vector<TGridShift> Seen;

protected:
    bool CanGridAcceptKey(int key, TGridShift shift) override
    {
        if (key == VK_DOWN)
            Seen.push_back(shift);
        return !shift.Ctrl; // Ctrl+Down refused
    }
};

TEST_F(DBGridFixture, CanGridAcceptKeySeesTheShiftState)
{
    Fill(5);
    auto* g = new TKeyFilterGrid(Form);
    g->SetParent(Form);
    g->SetBounds(8, 260, 300, 150);
    g->SetDataSource(Source);
    Pump();
    g->SetFocus();
    Pump();
    Press(VK_DOWN, hl::Shift);
    Press(VK_DOWN, hl::Ctrl);
    ASSERT_EQ(g->Seen.size(), 2u);
    EXPECT_TRUE(g->Seen[0].Shift);
    EXPECT_FALSE(g->Seen[0].Ctrl);
    EXPECT_TRUE(g->Seen[1].Ctrl);
    EXPECT_EQ(DataSet->RecNo(), 2); // the Ctrl+Down refused
}

// A descendant adds to the grid's reactions to the dataset.
class TWatchingGrid : public TDBGrid {
public:
    using TDBGrid::TDBGrid;
    std::vector<int> Scrolls;
    bool LaidOut = false, Activated = false, BarUpdated = false, AttributesSet = false;

    void Scroll(int distance) override
    {
        Scrolls.push_back(distance);
        TDBGrid::Scroll(distance);
    }
    void LayoutChanged() override
    {
        LaidOut = true;
        TDBGrid::LayoutChanged();
    }
    void LinkActive(bool value) override
    {
        Activated = Activated || value;
        TDBGrid::LinkActive(value);
    }
    void UpdateScrollBar() override
    {
        BarUpdated = true;
        TDBGrid::UpdateScrollBar();
    }
    void SetColumnAttributes() override // the last step of a layout pass
    {
        AttributesSet = true;
        TDBGrid::SetColumnAttributes();
    }
};

TEST_F(DBGridFixture, ADescendantSeesTheDatasetReactions)
{
    Fill(5);
    auto* g = new TWatchingGrid(Form);
    g->SetParent(Form);
    g->SetBounds(8, 260, 300, 150);
    g->SetDataSource(Source);
    Pump();
    EXPECT_TRUE(g->Activated);
    EXPECT_TRUE(g->LaidOut);
    EXPECT_TRUE(g->BarUpdated);
    DataSet->Next();
    EXPECT_FALSE(g->Scrolls.empty());
}

// A field that goes away while the dataset's controls are disabled: its
// columns are unbound at once and the layout pass comes later, from the queue.
TEST_F(DBGridFixture, ALayoutThatCannotRunNowIsDeferred)
{
    auto* g = new TWatchingGrid(Form);
    g->SetParent(Form);
    g->SetBounds(8, 260, 300, 150);
    g->SetDataSource(Source);
    Pump();
    DataSet->DisableControls();
    g->AttributesSet = false;
    g->FieldDestroyed(Nome);
    MSG pending;
    EXPECT_TRUE(PeekMessage(pending, g->Handle(), CM_DEFERLAYOUT, CM_DEFERLAYOUT, PM_NOREMOVE));
    EXPECT_FALSE(g->AttributesSet);
    Pump();
    EXPECT_TRUE(g->AttributesSet);
    EXPECT_FALSE(PeekMessage(pending, g->Handle(), CM_DEFERLAYOUT, CM_DEFERLAYOUT, PM_NOREMOVE));
    DataSet->EnableControls();
}

TEST_F(DBGridFixture, TheVerticalBarIsShownWithMoreThanOneRecord)
{
    EXPECT_FALSE(Grid->ScrollBarShown());
    Fill(1);
    EXPECT_FALSE(Grid->ScrollBarShown());
    Fill(2);
    EXPECT_TRUE(Grid->ScrollBarShown());
    EXPECT_TRUE((GetWindowLongPtr(H(), GWL_STYLE) & WS_VSCROLL) != 0);
}

} // namespace
} // namespace dbgrid_test

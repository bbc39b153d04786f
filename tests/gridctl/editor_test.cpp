// The in-place editor: opening and closing it from the keyboard, typing,
// the length limit, keys handed back to the grid, the quick second click, its
// font and colours, and its place when the view scrolls.
#include "grid_fixture.h"

namespace gridctl_test {
namespace {

using namespace platform;

class EditorFixture : public GridFixture {
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        Grid->SetOptions(Grid->Options() + TGridOptions{goEditing});
        Grid->FocusCell(2, 1, true); // holds "r1"
        Pump();
    }
    std::pair<uint32_t, uint32_t> Sel()
    {
        uint32_t s = 0, e = 0;
        Grid->InplaceEditor()->GetSel(s, e);
        return {s, e};
    }
};

TEST_F(EditorFixture, EnterOpensTheEditorAndASecondEnterClosesItHandingTheTextBack)
{
    Press(VK_RETURN);
    ASSERT_TRUE(EditorShown());
    EXPECT_TRUE(Grid->EditorMode());
    EXPECT_EQ(EditorText(), u"r1");
    EXPECT_EQ(Sel(), (std::pair<uint32_t, uint32_t>{0, 2})); // the whole text selected, unlike F2
    EXPECT_EQ(platform::GetFocus(), Grid->InplaceEditor()->Handle());
    EXPECT_EQ(Form->ActiveControl(), Grid);
    Type(u"xy"); // replaces the selected text
    EXPECT_EQ(EditorText(), u"xy");
    Press(VK_END);
    Type(u"z");
    EXPECT_EQ(EditorText(), u"xyz");
    Press(VK_RETURN);
    EXPECT_FALSE(EditorShown());
    EXPECT_FALSE(Grid->EditorMode());
    EXPECT_EQ(Grid->Cells(2, 1), u"xyz");
    EXPECT_EQ(platform::GetFocus(), H());
}

TEST_F(EditorFixture, ATypedLetterOpensTheEditorWithThatLetterOnce)
{
    Type(u"q");
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(EditorText(), u"q");
    EXPECT_EQ(Grid->Cells(2, 1), u"q");
    Type(u"rs");
    EXPECT_EQ(EditorText(), u"qrs");
}

TEST_F(EditorFixture, AnEditorThatCannotShowDropsTheCharacter)
{
    Grid->SetOptions(Grid->Options() + TGridOptions{goRowSelect});
    Type(u"q");
    EXPECT_FALSE(EditorShown());
    EXPECT_EQ(Grid->Cells(2, 1), u"r1");
    EXPECT_EQ(QueuedMessageCount(), 0u); // nothing re-posted in a loop
}

TEST_F(EditorFixture, F2PutsTheCaretAtTheEndWithoutSelection)
{
    Press(VK_F2);
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(Sel(), (std::pair<uint32_t, uint32_t>{2, 2}));
    Press(VK_HOME);
    Press(VK_F2); // in the editor: back to the end
    EXPECT_EQ(Sel(), (std::pair<uint32_t, uint32_t>{2, 2}));
    Type(u"!");
    EXPECT_EQ(EditorText(), u"r1!");
}

TEST_F(EditorFixture, TheEditLimitCapsTheText)
{
    Grid->SetEditLimit(3);
    Type(u"abcdef");
    EXPECT_EQ(EditorText(), u"abc");
    EXPECT_EQ(Grid->Cells(2, 1), u"abc");
}

TEST_F(EditorFixture, VerticalKeysLeaveTheCellAndCloseTheEditor)
{
    Press(VK_F2); // caret at the end
    Type(u"z");
    Press(VK_LEFT); // without goAlwaysShowEditor: the caret moves, the cell stays
    Press(VK_RIGHT);
    EXPECT_EQ(Grid->Current(), (TGridCoord{2, 1}));
    ASSERT_TRUE(EditorShown());
    Press(VK_DOWN);
    EXPECT_EQ(Grid->Current(), (TGridCoord{2, 2}));
    EXPECT_FALSE(EditorShown());
    EXPECT_EQ(Grid->Cells(2, 1), u"r1z");
}

TEST_F(EditorFixture, WithAlwaysShowEditorKeysAtTheTextEdgesMoveTheEditor)
{
    Grid->SetOptions(Grid->Options() + TGridOptions{goAlwaysShowEditor});
    Pump();
    ASSERT_TRUE(EditorShown());
    struct Step {
        int Vk;
        unsigned Mods;
        TGridCoord Current;
        const char16_t* Text;
    };
    const Step steps[] = {
        {VK_LEFT, hl::None, {2, 1}, u"r1"},  // whole text selected, the caret at its end: not at the left edge
        {VK_LEFT, hl::None, {1, 1}, u""},    // the caret at 0 now
        {VK_RIGHT, hl::None, {2, 1}, u"r1"}, // whole text selected, the caret at its end: the right edge
        {VK_DOWN, hl::None, {2, 2}, u""},    {VK_UP, hl::None, {2, 1}, u"r1"},
        {VK_LEFT, hl::None, {2, 1}, u"r1"},  // the caret to 0
        {VK_RIGHT, hl::None, {2, 1}, u"r1"}, // ... 1
        {VK_RIGHT, hl::None, {2, 1}, u"r1"}, // ... 2, nothing selected
        {VK_HOME, hl::Shift, {2, 1}, u"r1"}, // the whole text selected backwards: the caret at 0
        {VK_RIGHT, hl::None, {2, 1}, u"r1"}, // not at the right edge: the selection collapses to the end
        {VK_RIGHT, hl::None, {3, 1}, u""},
    };
    for (const Step& s : steps) {
        Press(s.Vk, s.Mods);
        EXPECT_EQ(Grid->Current(), s.Current) << s.Vk;
        ASSERT_TRUE(EditorShown()) << s.Vk;
        EXPECT_EQ(EditorText(), s.Text) << s.Vk;
        const grids::TRect cell = Grid->CellRect(s.Current.X, s.Current.Y);
        EXPECT_EQ(Grid->InplaceEditor()->Left(), cell.Left) << s.Vk;
        EXPECT_EQ(Grid->InplaceEditor()->Width(), cell.Width()) << s.Vk;
    }
}

TEST_F(EditorFixture, EscapeReachesTheGridsKeyEvent)
{
    std::vector<uint16_t> keys;
    Grid->OnKeyDown = controls::TKeyEvent::Bind(
        Grid, [&](components::TObject*, uint16_t& key, controls::TShiftState) { keys.push_back(key); });
    Press(VK_F2);
    keys.clear();
    Press(VK_ESCAPE);
    EXPECT_EQ(keys, (std::vector<uint16_t>{VK_ESCAPE}));
}

TEST_F(EditorFixture, AQuickSecondClickIsADoubleClickInTheEditor)
{
    Grid->SetCells(2, 1, u"ab cd");
    hl::Advance(5000);
    ClickCell(2, 1); // the current cell: the editor opens under the pointer
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(Grid->DblClicks, 0);
    const TPoint p = CellCentre(2, 1);
    hl::Advance(100);
    hl::Click(H(), {Grid->CellRect(2, 1).Left + 6, p.Y});
    Pump();
    EXPECT_EQ(Grid->DblClicks, 1);
    EXPECT_EQ(Sel(), (std::pair<uint32_t, uint32_t>{0, 2})); // the word under the pointer
    // A slow second click is a plain click.
    hl::Advance(5000);
    hl::Click(H(), {Grid->CellRect(2, 1).Left + 6, p.Y});
    Pump();
    EXPECT_EQ(Grid->DblClicks, 1);
}

TEST_F(EditorFixture, LeavingTheCellHandsTheTextBackAndLoadsTheNextOne)
{
    Type(u"new");
    ClickCell(3, 2);
    EXPECT_EQ(Grid->Cells(2, 1), u"new");
    EXPECT_FALSE(EditorShown());
    EXPECT_EQ(Grid->Current(), (TGridCoord{3, 2}));
    hl::Advance(1000); // a second, separate click on the current cell opens the editor
    ClickCell(3, 2);
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(EditorText(), u"r2");
}

// The editor's edit window draws in the grid's font, colour and font colour.
TEST_F(EditorFixture, TheEditorShowsTheGridsFontAndColours)
{
    Grid->Font()->SetHeight(-24);
    Grid->Font()->SetColor(0x0000FF); // red
    Grid->SetColor(0x00FFFF);         // yellow
    Press(VK_F2);                     // nothing selected: the text in the font colour
    ASSERT_TRUE(EditorShown());
    const HWND edit = Grid->InplaceEditor()->Handle();
    const auto* font = reinterpret_cast<const platform::Font*>(SendMessage(edit, WM_GETFONT));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Attrs().Height, -24);
    Pump();
    const Bitmap shot = hl::Screenshot(edit);
    int red = 0, yellow = 0;
    for (int y = 0; y < shot.Height(); ++y)
        for (int x = 0; x < shot.Width(); ++x) {
            const COLORREF c = shot.Pixel(x, y);
            red += c == 0x0000FF;
            yellow += c == 0x00FFFF;
        }
    EXPECT_GT(red, 0);
    EXPECT_GT(yellow, shot.Width() * shot.Height() / 2);
}

// Scrolling the view while the editor is open carries the editor along with
// its cell; a cell scrolled out of view takes the editor with it.
TEST_F(EditorFixture, TheEditorFollowsItsCellWhenTheViewScrolls)
{
    Press(VK_RETURN);
    ASSERT_TRUE(EditorShown());
    auto placed = [&] {
        const grids::TRect cell = Grid->CellRect(Grid->Col(), Grid->Row());
        const platform::TRect e = Grid->InplaceEditor()->BoundsRect();
        return e.Left == cell.Left && e.Top == cell.Top && e.Right == cell.Right && e.Bottom == cell.Bottom;
    };
    Grid->SetLeftCol(2); // the current column 2 becomes the first shown
    Pump();
    EXPECT_TRUE(EditorShown());
    EXPECT_TRUE(placed());
    SendMessage(H(), WM_HSCROLL, MAKEWPARAM(SB_LINELEFT, 0), 0);
    Pump();
    EXPECT_EQ(Grid->LeftCol(), 1);
    EXPECT_TRUE(EditorShown());
    EXPECT_TRUE(placed());
    Grid->SetTopRow(5); // row 1 leaves the view
    Pump();
    EXPECT_FALSE(EditorShown());
    EXPECT_TRUE(Grid->EditorMode());
    Grid->SetTopRow(1);
    Pump();
    EXPECT_TRUE(EditorShown());
    EXPECT_TRUE(placed());
    EXPECT_EQ(EditorText(), u"r1");
}

} // namespace
} // namespace gridctl_test

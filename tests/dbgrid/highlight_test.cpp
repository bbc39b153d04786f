// Which data cells are drawn highlighted: the current cell of a focused grid,
// on the blank row of an empty table as on a record, and with multi-selection
// the selected rows whole besides the current cell.
#include "dbgrid_fixture.h"

#include "platform/syscolors.h"

namespace dbgrid_test {
namespace {

class HighlightFixture : public DBGridFixture {
protected:
    // The colour in the middle of a cell, away from its text (at one edge) and focus frame.
    platform::COLORREF Inside(int32_t col, int32_t row)
    {
        Pump();
        const platform::Bitmap b = hl::Screenshot(Grid->Handle());
        const int border = (Grid->Height() - Grid->ClientHeight()) / 2; // the vertical bar is on the right
        const TRect r = Grid->CellRect(col, row);
        return b.Pixel(border + (r.Left + r.Right) / 2, border + (r.Top + r.Bottom) / 2);
    }
    platform::COLORREF Highlight() { return platform::ColorToRGB(core::clHighlight); }
    platform::COLORREF Window() { return platform::ColorToRGB(Grid->Color()); }
};

TEST_F(HighlightFixture, TheBlankRowOfAnEmptyTableShowsTheCurrentCellHighlighted)
{
    ASSERT_EQ(Grid->RecordRows(), 0);
    EXPECT_EQ(Inside(1, 1), Highlight());
    EXPECT_EQ(Inside(2, 1), Window());
    Other->SetFocus(); // without the focus nothing is highlighted
    EXPECT_EQ(Inside(1, 1), Window());
}

TEST_F(HighlightFixture, WithMultiSelectTheCurrentCellAndTheSelectedRowsAreHighlighted)
{
    Fill(3);
    Grid->SetDBOptions(Grid->DBOptions() + TDBGridOptions{dgMultiSelect});
    Pump();
    struct Case {
        int32_t Col, Row;
        bool Lit;
    };
    // Nothing selected: the current cell only.
    for (const Case& c : {Case{1, 1, true}, Case{2, 1, false}, Case{1, 2, false}})
        EXPECT_EQ(Inside(c.Col, c.Row), c.Lit ? Highlight() : Window()) << c.Col << "," << c.Row;
    // Shift+Down selects rows 1 and 2: both whole, row 3 not.
    Press(platform::VK_DOWN, hl::Shift);
    ASSERT_EQ(Grid->SelectedRows().Count(), 2);
    for (const Case& c : {Case{1, 1, true}, Case{2, 1, true}, Case{1, 2, true}, Case{2, 2, true}, Case{2, 3, false}})
        EXPECT_EQ(Inside(c.Col, c.Row), c.Lit ? Highlight() : Window()) << c.Col << "," << c.Row;
}

} // namespace
} // namespace dbgrid_test

// What the data grid's editor looks like: the text being typed is as tall as
// the same text in a cell at every density, and the editor takes the
// column's colour and font.
#include "dbgrid_fixture.h"

#include "platform/syscolors.h"

namespace dbgrid_test {
namespace {

class EditorLookFixture : public DBGridFixture {
protected:
    void TearDown() override
    {
        hl::ChangeDensity(96);
        DBGridFixture::TearDown();
    }
    // Height of the ink in the first `width` pixels of a cell (window pixels of the grid).
    int InkHeight(const platform::Bitmap& b, int32_t col, int32_t row, int width)
    {
        const int border = (Grid->Height() - Grid->ClientHeight()) / 2; // the vertical bar is on the right
        const TRect r = Grid->CellRect(col, row);
        const platform::TRect cell{r.Left + border, r.Top + border, r.Right + border, r.Bottom + border};
        const platform::COLORREF bg = b.Pixel(cell.Left + 1, cell.Top + 1);
        int top = cell.Bottom, bottom = cell.Top;
        for (int y = cell.Top + 1; y < cell.Bottom - 1; ++y)
            for (int x = cell.Left + 1; x < std::min(cell.Right - 1, cell.Left + width); ++x)
                if (b.Pixel(x, y) != bg) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y + 1);
                }
        return bottom - top;
    }
};

TEST_F(EditorLookFixture, TypedTextIsAsTallAsCellTextAtEveryDensity)
{
    Fill(3);
    for (const int dpi : {96, 120, 144}) {
        hl::ChangeDensity(dpi);
        Pump();
        Grid->SetSelectedIndex(1); // nome
        DataSet->First();
        Press(platform::VK_F2); // the editor on "name 1", the caret at its end
        ASSERT_TRUE(EditorShown()) << dpi;
        Pump();
        const platform::Bitmap b = hl::Screenshot(Grid->Handle());
        // "na" of "name 1" in the editor (row 1) and of "name 2" in the cell below.
        const int width = Grid->Font()->Handle().TextWidth(u"na");
        const int edited = InkHeight(b, 2, 1, width + 4), shown = InkHeight(b, 2, 2, width + 4);
        EXPECT_GT(shown, 0) << dpi;
        EXPECT_NEAR(edited, shown, 1) << dpi;
        Press(platform::VK_ESCAPE);
    }
}

TEST_F(EditorLookFixture, TheEditorTakesTheColumnsColourAndFont)
{
    Fill(1);
    Grid->Columns()->SetState(TDBGridColumnsState::csCustomized);
    TColumn* nome = Grid->Columns()->Items(1);
    nome->SetColor(0x00FFFF); // yellow
    controls::TFont big;
    big.SetHeight(-20);
    big.SetColor(0x0000FF); // red
    nome->SetFont(&big);
    Pump();
    Grid->SetSelectedIndex(1);
    Press(platform::VK_F2);
    ASSERT_TRUE(EditorShown());
    TInplaceEdit* e = Grid->InplaceEditor();
    EXPECT_EQ(e->Color(), core::TColor(0x00FFFF));
    EXPECT_EQ(e->Font()->Height(), -20);
    EXPECT_EQ(e->Font()->Color(), core::TColor(0x0000FF));
    const auto* font = reinterpret_cast<const platform::Font*>(SendMessage(e->Handle(), platform::WM_GETFONT));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Attrs().Height, -20);
}

} // namespace
} // namespace dbgrid_test

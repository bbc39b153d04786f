// The drawing styles: themed by default, drawn as classic where the platform
// draws no themes; the gradient style's titles, indicator and highlight.
#include "dbgrid_fixture.h"

#include "platform/syscolors.h"
#include "support/reference_image.h"

namespace dbgrid_test {
namespace {

platform::TRect WindowCell(TDBGrid* g, int32_t col, int32_t row)
{
    const int border = (g->Height() - g->ClientHeight()) / 2; // the vertical bar is on the right
    const TRect r = g->CellRect(col, row);
    return {r.Left + border, r.Top + border, r.Right + border, r.Bottom + border};
}

TEST_F(DBGridFixture, TheThemedStyleIsTheDefaultAndDrawsClassicHere)
{
    EXPECT_EQ(Grid->DrawingStyle(), gdsThemed);
    EXPECT_EQ(Grid->InternalDrawingStyle(), gdsClassic);
    EXPECT_EQ(Grid->GradientStartColor(), core::clWhite);
    EXPECT_EQ(Grid->GradientEndColor(), TCustomGrid::DefaultGradientEndColor());
    EXPECT_FALSE(Grid->IsGradientEndColorStored());
    Grid->SetDrawingStyle(gdsGradient);
    EXPECT_EQ(Grid->InternalDrawingStyle(), gdsGradient);
    Grid->SetDrawingStyle(gdsClassic);
    EXPECT_EQ(Grid->InternalDrawingStyle(), gdsClassic);
}

TEST_F(DBGridFixture, TheGradientStyleShadesTitlesAndTheHighlight)
{
    Fill(3);
    Grid->SetDrawingStyle(gdsGradient);
    Grid->SetGradientEndColor(0x808080);
    Pump();
    const platform::Bitmap shot = hl::Screenshot(Grid->Handle());
    EXPECT_TRUE(test_support::MatchesReference(shot, "dbgrid_gradient", 16, 40));
    // A title runs from white at its top to the end colour at its bottom,
    // without the classic raised edge.
    const platform::TRect title = WindowCell(Grid, 2, 0);
    const int x = title.Right - 3;
    EXPECT_GE(shot.Pixel(x, title.Top) & 0xFF, 0xF0u);
    EXPECT_LT(shot.Pixel(x, title.Bottom - 1) & 0xFF, 0xA0u);
    EXPECT_GT(shot.Pixel(x, title.Top + 1) & 0xFF, shot.Pixel(x, title.Bottom - 2) & 0xFF);
    // The current cell: a highlight frame around a lighter shade of it.
    const platform::TRect cur = WindowCell(Grid, 1, 1);
    const platform::COLORREF highlight = platform::ColorToRGB(core::clHighlight);
    EXPECT_EQ(shot.Pixel(cur.Right - 1, (cur.Top + cur.Bottom) / 2), highlight);
    EXPECT_NE(shot.Pixel(cur.Right - 3, cur.Top + 2), highlight);
    // The classic style draws the same grid flat-coloured with raised titles.
    Grid->SetDrawingStyle(gdsClassic);
    Pump();
    const platform::Bitmap classic = hl::Screenshot(Grid->Handle());
    EXPECT_EQ(classic.Pixel(x, title.Top + 3), classic.Pixel(x, title.Bottom - 3));
}

} // namespace
} // namespace dbgrid_test

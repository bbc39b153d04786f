// The grid's scroll bars as its size changes: a bar is shown while some
// cells do not fit, and both go once the grid has grown to fit every cell.
#include "grid_fixture.h"

namespace gridctl_test {
namespace {

using namespace platform;

TEST_F(GridFixture, ScrollBarsGoWhenTheGridGrowsToFitEveryCell)
{
    Grid->SetColCount(3);
    Grid->SetRowCount(3);
    const int border = (Grid->Width() - Grid->ClientWidth()) / 2;
    // Three cells and their lines each way: 3 x (64 + 1) by 3 x (24 + 1).
    const int fitWidth = 3 * 65 + 2 * border, fitHeight = 3 * 25 + 2 * border;
    auto bars = [&] {
        const auto style = static_cast<uint32_t>(GetWindowLongPtr(H(), GWL_STYLE));
        return std::make_pair((style & WS_HSCROLL) != 0, (style & WS_VSCROLL) != 0);
    };
    struct Case {
        int Width, Height;
        bool Horz, Vert;
    };
    const Case cases[] = {
        {fitWidth - 40, fitHeight - 30, true, true}, // neither way fits
        {fitWidth, fitHeight, false, false},         // everything fits once the bars are gone
        {fitWidth - 2, fitHeight + 40, true, false}, // short across (a last line may fall off)
        {fitWidth + 40, fitHeight - 2, false, true}, // short down
        {fitWidth - 40, fitHeight - 30, true, true}, // shrinking brings both back
        {fitWidth + 100, fitHeight + 100, false, false},
    };
    for (const Case& c : cases) {
        Grid->SetBounds(0, 0, c.Width, c.Height);
        Pump();
        EXPECT_EQ(bars(), std::make_pair(c.Horz, c.Vert)) << c.Width << " x " << c.Height;
        EXPECT_EQ(Grid->LeftCol(), 1);
        EXPECT_EQ(Grid->TopRow(), 1);
    }
}

} // namespace
} // namespace gridctl_test

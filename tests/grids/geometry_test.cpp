// Geometry of the grid: the new grid, counts and their errors, cell
// rectangles, hit testing, hidden cells and very large grids.
#include <gtest/gtest.h>

#include <climits>

#include "grids/grid_bidi.h"
#include "test_grid.h"

using namespace grids;
using grids::test::GridError;
using grids::test::TTestGrid;

// A new grid is 5 x 5 with one fixed column and row, so current cell, anchor and top-left all
// start at (1, 1), the first scrolling cell.
TEST(GridGeometry, NewGridDefaults)
{
    TTestGrid g;
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.Current(), (TGridCoord{1, 1}));
    EXPECT_EQ(g.Anchor(), (TGridCoord{1, 1}));
    EXPECT_EQ(g.TopLeft(), (TGridCoord{1, 1}));
    EXPECT_EQ(g.Selection(), (TGridRect{1, 1, 1, 1}));
    EXPECT_EQ(g.ColCount() * g.DefaultColWidth(), 320);
    EXPECT_EQ(g.RowCount() * g.DefaultRowHeight(), 120);
    // The client area is exactly the five default extents without lines: 5 x 64 = 320 and 5 x 24 =
    // 120.
    EXPECT_EQ(g.ClientWidth(), 320);
    EXPECT_EQ(g.ClientHeight(), 120);
    EXPECT_EQ(g.GridLineWidth(), 1);
    EXPECT_EQ(g.Options(), (TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect,
                                         goFixedRowDefAlign}));
    EXPECT_FALSE(g.EditorMode());
    // Three whole scrolling cells fit each way once the one-pixel lines count: across, 65 + 3 x 65
    // = 260 fits in 320 but a fourth would end at 325; down, 25 + 3 x 25 = 100 fits in 120 but a
    // fourth would end at 125.
    EXPECT_EQ(g.VisibleColCount(), 3);
    EXPECT_EQ(g.VisibleRowCount(), 3);
    EXPECT_FALSE(g.HasColWidths());
    EXPECT_TRUE(g.TabStops(3));
    EXPECT_EQ(g.ScrollRange(sbVertical), 127);
    EXPECT_EQ(g.ScrollRange(sbHorizontal), 127);
    EXPECT_EQ(g.ScrollPos(sbVertical), 0);
    // Turning the scroll bars off drops the vertical range to 0.
    g.SetScrollBars(ssNone);
    EXPECT_EQ(g.ScrollRange(sbVertical), 0);
}

TEST(GridGeometry, DrawInfoOfTheNewGrid)
{
    TTestGrid g;
    const TGridDrawInfo d = g.CalcDrawInfo();
    // Boundaries count each cell plus its line: the fixed column ends at 64 + 1 = 65, three whole
    // columns more reach 65 + 3 x 65 = 260, and the grid ends at the client edge, 320. Down: 25,
    // 25 + 3 x 25 = 100, 120.
    EXPECT_EQ(d.Horz.EffectiveLineWidth, 1);
    EXPECT_EQ(d.Horz.FixedBoundary, 65);
    EXPECT_EQ(d.Horz.LastFullVisibleCell, 3);
    EXPECT_EQ(d.Horz.FullVisBoundary, 260);
    EXPECT_EQ(d.Horz.GridBoundary, 320);
    EXPECT_EQ(d.Vert.FixedBoundary, 25);
    EXPECT_EQ(d.Vert.LastFullVisibleCell, 3);
    EXPECT_EQ(d.Vert.FullVisBoundary, 100);
    EXPECT_EQ(d.Vert.GridBoundary, 120);

    // With no line options the line width is 0, so the fixed column ends at 64 and column 4 ends
    // at 5 x 64 = 320, exactly the client width, making it the last whole column.
    g.SetOptions({goRangeSelect}); // no lines at all
    const TGridDrawInfo n = g.CalcDrawInfo();
    EXPECT_EQ(n.Horz.EffectiveLineWidth, 0);
    EXPECT_EQ(n.Horz.FixedBoundary, 64);
    EXPECT_EQ(n.Horz.LastFullVisibleCell, 4);
}

// A count below 1 becomes 1. A count of 1 leaves no fixed cell, because a fixed count must stay
// below the total; 2 and more keep the one fixed cell. Each case also checks that current cell,
// anchor and left column end up inside the new count.
TEST(GridGeometry, CountSetters)
{
    struct Case {
        bool cols;
        int32_t value, count, fixed;
    } cases[] = {
        {true, 0, 1, 0},  {true, -7, 1, 0},  {true, 1, 1, 0},  {true, 2, 2, 1},  {true, 9, 9, 1},
        {false, 0, 1, 0}, {false, -1, 1, 0}, {false, 3, 3, 1}, {false, 1, 1, 0},
    };
    for (const Case& c : cases) {
        TTestGrid g;
        if (c.cols) {
            g.SetColCount(c.value);
            EXPECT_EQ(g.ColCount(), c.count) << c.value;
            EXPECT_EQ(g.FixedCols(), c.fixed) << c.value;
        } else {
            g.SetRowCount(c.value);
            EXPECT_EQ(g.RowCount(), c.count) << c.value;
            EXPECT_EQ(g.FixedRows(), c.fixed) << c.value;
        }
        EXPECT_LT(g.Col(), g.ColCount());
        EXPECT_LT(g.Row(), g.RowCount());
        EXPECT_LT(g.Anchor().X, g.ColCount());
        EXPECT_LT(g.LeftCol(), g.ColCount());
    }
}

// Current and anchor start at (8, 9); 4 rows and 3 columns pull them to the last row 3 and last
// column 2.
TEST(GridGeometry, ShrinkingPullsTheCurrentCellBack)
{
    TTestGrid g;
    g.SetColCount(10);
    g.SetRowCount(10);
    g.MoveCurrent(8, 9, true, true);
    g.SetRowCount(4);
    g.SetColCount(3);
    EXPECT_EQ(g.Current(), (TGridCoord{2, 3}));
    EXPECT_EQ(g.Anchor(), (TGridCoord{2, 3}));
}

// With whole rows selected, an anchor cut off by fewer rows comes back to the
// current row and still spans the row to the last column.
TEST(GridGeometry, ShrinkingKeepsARowSelectionWhole)
{
    // With row select the anchor sits in the last column, 4; four Shift+Up presses move only the
    // current row from 6 to 2.
    TTestGrid g;
    g.SetRowCount(10);
    g.SetOptions(g.Options() + TGridOptions{goRowSelect});
    g.FocusCell(1, 6, true);
    for (int i = 0; i < 4; ++i)
        g.KeyDown(keys::VK_UP, TGridShift{true, false, false});
    ASSERT_EQ(g.Current(), (TGridCoord{1, 2}));
    ASSERT_EQ(g.Anchor(), (TGridCoord{4, 6}));
    // Row 6 is gone in 5 rows, so the anchor drops to the current row but keeps column 4, and the
    // selection still covers the whole row.
    g.SetRowCount(5);
    EXPECT_EQ(g.Current(), (TGridCoord{1, 2}));
    EXPECT_EQ(g.Anchor(), (TGridCoord{4, 2}));
    EXPECT_EQ(g.Selection(), (TGridRect{1, 2, 4, 2}));
}

// Every refused operation names its reason and leaves the grid as it was.
TEST(GridGeometry, RefusedOperations)
{
    // Each case pairs an operation on a 5 x 5 grid with the message it must throw. A fixed count
    // equal to the total is refused just as one past it is, and TopRow 0 is refused because row 0
    // is fixed.
    struct Case {
        const char* what;
        std::function<void(TGridModel&)> op;
        const char* message;
    } cases[] = {
        {"FixedRows := RowCount", [](TGridModel& g) { g.SetFixedRows(5); }, SFixedRowTooBig},
        {"FixedRows := -1", [](TGridModel& g) { g.SetFixedRows(-1); }, SIndexOutOfRange},
        {"FixedCols := ColCount", [](TGridModel& g) { g.SetFixedCols(5); }, SFixedColTooBig},
        {"FixedCols := 99", [](TGridModel& g) { g.SetFixedCols(99); }, SFixedColTooBig},
        {"FixedCols := -1", [](TGridModel& g) { g.SetFixedCols(-1); }, SIndexOutOfRange},
        {"ColWidths[-1]", [](TGridModel& g) { g.SetColWidths(-1, 10); }, SIndexOutOfRange},
        {"ColWidths[5]", [](TGridModel& g) { g.SetColWidths(5, 10); }, SIndexOutOfRange},
        {"RowHeights[-2]", [](TGridModel& g) { g.SetRowHeights(-2, 10); }, SIndexOutOfRange},
        {"TabStops[-1]", [](TGridModel& g) { g.SetTabStops(-1, false); }, SIndexOutOfRange},
        {"ColAlignments[5]", [](TGridModel& g) { g.SetColAlignments(5, taCenter); }, SIndexOutOfRange},
        {"MoveColumn(-1, 2)", [](TGridModel& g) { g.MoveColumn(-1, 2); }, SIndexOutOfRange},
        {"MoveColumn(1, 5)", [](TGridModel& g) { g.MoveColumn(1, 5); }, SIndexOutOfRange},
        {"MoveRow(5, 1)", [](TGridModel& g) { g.MoveRow(5, 1); }, SIndexOutOfRange},
        {"DeleteRow(5)", [](TGridModel& g) { g.DeleteRow(5); }, SIndexOutOfRange},
        {"DeleteRow(-1)", [](TGridModel& g) { g.DeleteRow(-1); }, SIndexOutOfRange},
        {"DeleteColumn(7)", [](TGridModel& g) { g.DeleteColumn(7); }, SIndexOutOfRange},
        {"TopRow := 0 (fixed)", [](TGridModel& g) { g.SetTopRow(0); }, SIndexOutOfRange},
        {"TopRow := RowCount", [](TGridModel& g) { g.SetTopRow(5); }, SIndexOutOfRange},
        {"LeftCol := -3", [](TGridModel& g) { g.SetLeftCol(-3); }, SIndexOutOfRange},
        {"Col := ColCount", [](TGridModel& g) { g.SetCol(5); }, SIndexOutOfRange},
        {"Row := -1", [](TGridModel& g) { g.SetRow(-1); }, SIndexOutOfRange},
        {"MoveColRow(0, 9)", [](TGridModel& g) { g.MoveColRow(0, 9, true, true); }, SIndexOutOfRange},
    };
    for (const Case& c : cases) {
        TTestGrid g;
        // A stored width makes the column array exist, so the checks below would catch a refused
        // operation that rewrote or dropped it. Column 4 keeps the default 64.
        g.SetColWidths(2, 30);
        EXPECT_EQ(GridError([&] { c.op(g); }), c.message) << c.what;
        EXPECT_EQ(g.ColCount(), 5) << c.what;
        EXPECT_EQ(g.RowCount(), 5) << c.what;
        EXPECT_EQ(g.FixedCols(), 1) << c.what;
        EXPECT_EQ(g.FixedRows(), 1) << c.what;
        EXPECT_EQ(g.Current(), (TGridCoord{1, 1})) << c.what;
        EXPECT_EQ(g.Anchor(), (TGridCoord{1, 1})) << c.what;
        EXPECT_EQ(g.TopLeft(), (TGridCoord{1, 1})) << c.what;
        EXPECT_EQ(g.ColWidths(2), 30) << c.what;
        EXPECT_EQ(g.ColWidths(4), 64) << c.what;
    }
}

TEST(GridGeometry, TooLargeArraysAreRefused)
{
    TTestGrid huge;
    // Two billion rows are accepted while no heights are stored, but storing one height for them
    // is refused: no array is created and row 3 still reads the default 24.
    huge.SetRowCount(2000000000);
    EXPECT_EQ(GridError([&] { huge.SetRowHeights(3, 10); }), SGridTooLarge);
    EXPECT_FALSE(huge.HasRowHeights());
    EXPECT_EQ(huge.RowHeights(3), 24);
    // Column widths of a huge grid are independent of its rows.
    huge.SetColWidths(1, 100);
    EXPECT_EQ(huge.ColWidths(1), 100);

    TTestGrid sized;
    sized.SetRowCount(100);
    sized.SetRowHeights(50, 7);
    // Once heights are stored, growing to TRunArray::MaxCount rows is refused and leaves count and
    // heights as they were. MaxCount - 1 rows is accepted, keeping the height of row 50 and giving
    // new rows the default 24.
    EXPECT_EQ(GridError([&] { sized.SetRowCount(TRunArray::MaxCount); }), SGridTooLarge);
    EXPECT_EQ(sized.RowCount(), 100);
    EXPECT_EQ(sized.RowHeights(50), 7);
    sized.SetRowCount(static_cast<int32_t>(TRunArray::MaxCount - 1));
    EXPECT_EQ(sized.RowHeights(50), 7);
    EXPECT_EQ(sized.RowHeights(static_cast<int32_t>(TRunArray::MaxCount - 2)), 24);
}

// A column array, once created, keeps the widths it stored even after the default changes. Growing
// it gives the new cells the default in force at that moment, and reads outside the count,
// negative ones included, return the current default.
TEST(GridGeometry, ExtentArraysFollowTheCounts)
{
    TTestGrid g;
    g.SetColWidths(3, 10);
    g.SetDefaultColWidth(50);
    EXPECT_EQ(g.ColWidths(4), 64); // stored when the array was created
    g.SetColCount(8);
    EXPECT_EQ(g.ColWidths(7), 50); // new cells take the default of the moment
    EXPECT_EQ(g.ColWidths(3), 10);
    EXPECT_EQ(g.ColWidths(100), 50); // beyond the count: the default
    EXPECT_EQ(g.ColWidths(-1), 50);
    // For rows the test expects the reverse: after the default changes no height array is left,
    // and row 2 reads the new default 30 instead of 40.
    g.SetRowHeights(2, 40);
    g.SetDefaultRowHeight(30);
    EXPECT_FALSE(g.HasRowHeights());
    EXPECT_EQ(g.RowHeights(2), 30);
}

// Scrolling column c starts at 65 x c and is 64 wide, e.g. column 3 at 195..259; row r starts at
// 25 x r, e.g. row 2 at 50..74. Column 4 would run to 324, so it is clipped to 320; with a client
// width of 260 it starts right at the edge and its rectangle is empty.
TEST(GridGeometry, CellRects)
{
    struct Case {
        int clientWidth;
        int32_t leftCol, col, row;
        TRect expected;
    } cases[] = {
        {320, 1, 0, 0, {0, 0, 64, 24}},
        {320, 1, 1, 1, {65, 25, 129, 49}},
        {320, 1, 3, 2, {195, 50, 259, 74}},
        {320, 1, 4, 1, {260, 25, 320, 49}}, // partly visible: clipped at the client edge
        {260, 1, 4, 1, {}},                 // just off-screen: empty, not at x = 0
        {200, 1, 4, 1, {}},
        {320, 2, 1, 1, {}}, // scrolled off before the first shown column
        {320, 2, 2, 1, {65, 25, 129, 49}},
        {320, 2, 0, 1, {0, 25, 64, 49}}, // fixed cells stay
        {320, 1, 5, 1, {}},              // no such column
        {320, 1, -1, 1, {}},
    };
    for (const Case& c : cases) {
        TTestGrid g;
        g.SetClientSize(c.clientWidth, 120);
        // A left column of 2 scrolls column 1 out and moves column 2 into its place at 65, while
        // the fixed column 0 stays at 0.
        if (c.leftCol != 1)
            g.SetLeftCol(c.leftCol);
        EXPECT_EQ(g.CellRect(c.col, c.row), c.expected) << c.clientWidth << " " << c.col << "," << c.row;
    }
    TTestGrid g;
    // BoxRect spans both corner cells in either order and stops before the trailing line (194,
    // 49). GridRectToScreenRect with true takes the line in (130, 50).
    EXPECT_EQ(g.BoxRect(0, 0, 2, 1), (TRect{0, 0, 194, 49}));
    EXPECT_EQ(g.BoxRect(2, 1, 0, 0), (TRect{0, 0, 194, 49}));
    EXPECT_EQ(g.GridRectToScreenRect({1, 1, 1, 1}, true), (TRect{65, 25, 130, 50}));
}

// In a 400 x 300 client the cells end at 325 across and 125 down. Column 4 holds 260..324, its
// line included, and row 4 holds 100..124. Anything beyond them, negative, or at the int limits is
// a miss (-1, -1), with no overflow.
TEST(GridGeometry, MouseCoord)
{
    struct Case {
        int x, y;
        TGridCoord expected;
    } cases[] = {
        {10, 10, {0, 0}},        {64, 10, {0, 0}}, // a point on a line belongs to the cell before it
        {65, 30, {1, 1}},        {129, 49, {1, 1}},   {130, 50, {2, 2}},
        {324, 30, {4, 1}},       {330, 30, {-1, -1}}, // right of the last column, on a valid row
        {399, 10, {-1, -1}},     {30, 125, {-1, -1}}, // below the last row
        {-1, 10, {-1, -1}},      {10, -1, {-1, -1}},  {INT_MIN, INT_MIN, {-1, -1}},
        {INT_MAX, 10, {-1, -1}},
    };
    TTestGrid g;
    g.SetClientSize(400, 300);
    for (const Case& c : cases) {
        EXPECT_EQ(g.MouseCoord(c.x, c.y), c.expected) << c.x << "," << c.y;
        // Starting the outputs at 7 shows that MouseToCell writes both of them, even on a miss.
        int32_t col = 7, row = 7;
        g.MouseToCell(c.x, c.y, col, row);
        EXPECT_EQ((TGridCoord{col, row}), c.expected);
    }
}

// A hidden cell takes only its line, in layout, hit testing and painting alike.
TEST(GridGeometry, HiddenColumns)
{
    // Widths 0 and -1 both hide a column. Column 1 ends at 129, hidden columns 2 and 3 keep only
    // their lines at 130 and 131, and column 4 starts at 132. A click on those lines belongs to
    // column 1.
    TTestGrid g;
    g.SetColCount(10);
    g.SetColWidths(2, 0);
    g.SetColWidths(3, -1);
    EXPECT_EQ(g.CellRect(2, 1), TRect{});
    EXPECT_EQ(g.CellRect(3, 1), TRect{});
    EXPECT_EQ(g.CellRect(4, 1), (TRect{132, 25, 196, 49}));
    EXPECT_EQ(g.MouseCoord(130, 30), (TGridCoord{1, 1})); // on the hidden columns' lines
    EXPECT_EQ(g.MouseCoord(131, 30), (TGridCoord{1, 1}));
    EXPECT_EQ(g.MouseCoord(132, 30), (TGridCoord{4, 1}));
    EXPECT_EQ(g.BoxRect(1, 1, 4, 1), (TRect{65, 25, 196, 49}));
    const TGridDrawInfo d = g.CalcDrawInfo();
    // Column 4 ends at 196 and its line at 197, so column 5 spans 197..261 and its line ends at
    // 262. A column 6 would end past 320, making 5 the last whole column.
    EXPECT_EQ(d.Horz.LastFullVisibleCell, 5);
    EXPECT_EQ(d.Horz.FullVisBoundary, 262);
}

TEST(GridGeometry, RightToLeftMirrors)
{
    // Mirroring maps x to width - x: 20 becomes 300, and the rectangle 0..64 becomes 256..320. An
    // empty rectangle stays empty and is not moved to the far edge. Thumb position 0 maps to the
    // end of the range, 127.
    EXPECT_EQ(MirrorX(20, 320), 300);
    EXPECT_EQ(MirrorRect({0, 0, 64, 24}, 320), (TRect{256, 0, 320, 24}));
    EXPECT_EQ(MirrorRect({}, 320), TRect{});
    EXPECT_EQ(MirrorThumb(0, 127), 127);
    TTestGrid g;
    g.SetRightToLeft(true);
    // Cell (1, 1) at 65..129 mirrors to 320 - 129 = 191 up to 320 - 65 = 255. A click at 300
    // mirrors to 20 and lands in fixed column 0.
    EXPECT_EQ(g.CellRect(0, 0), (TRect{256, 0, 320, 24}));
    EXPECT_EQ(g.CellRect(1, 1), (TRect{191, 25, 255, 49}));
    EXPECT_EQ(g.MouseCoord(300, 10), (TGridCoord{0, 0}));
    EXPECT_EQ(g.MouseCoord(200, 30), (TGridCoord{1, 1}));
}

TEST(GridGeometry, HugeGridCostsNothingUntilSized)
{
    TTestGrid g;
    g.SetColCount(100);
    g.SetRowCount(2000000000);
    // The largest top-left is the count minus the 3 whole visible cells: 100 - 3 = 97, and
    // 2000000000 - 3 = 1999999997.
    EXPECT_EQ(g.MaxTopLeft(), (TGridCoord{97, 1999999997}));
    g.SetTopRow(1999999990);
    EXPECT_EQ(g.CellRect(1, 1999999990), (TRect{65, 25, 129, 49}));
    // With row 1999999990 shown first, y = 60 falls in the second scrolling row (50..74), so it
    // hits 1999999991.
    EXPECT_EQ(g.MouseCoord(70, 60), (TGridCoord{1, 1999999991}));
    EXPECT_EQ(g.MouseCoord(70, INT_MAX), (TGridCoord{-1, -1}));
    // At the int32 limit the last row, 2147483646, is far below the view and gives an empty
    // rectangle.
    g.SetRowCount(2147483647);
    EXPECT_EQ(g.CellRect(1, 2147483646), TRect{});
}

// Painting, cell rectangles and hit testing agree on every visible cell,
// hidden cells included, in both reading orders.
TEST(GridGeometry, PaintingRangesAgreeWithRectsAndHitTesting)
{
    TTestGrid plain;
    // On the plain grid each visible column gives a span of index, start and end, the last one
    // clipped at the client edge, 320.
    const std::vector<TGridCellSpan> cols = plain.AxisCells(plain.CalcDrawInfo(), true);
    const std::vector<TGridCellSpan> expected{{0, 0, 64}, {1, 65, 129}, {2, 130, 194}, {3, 195, 259}, {4, 260, 320}};
    EXPECT_EQ(cols, expected);

    // Line widths 0, 1 and 3, hidden columns 2 and 3, hidden row 4 and a scrolled top-left run in
    // both reading orders. Hidden column 2 and row 4 must give no span.
    for (bool rtl : {false, true}) {
        for (int line : {0, 1, 3}) {
            TTestGrid g;
            g.SetColCount(30);
            g.SetRowCount(40);
            g.SetGridLineWidth(line);
            g.SetColWidths(2, 0);
            g.SetColWidths(3, 0);
            g.SetColWidths(6, 17);
            g.SetRowHeights(4, -1);
            g.SetRowHeights(5, 40);
            g.SetRightToLeft(rtl);
            g.MoveTopLeft(2, 3);
            const TGridDrawInfo info = g.CalcDrawInfo();
            const auto hs = g.AxisCells(info, true);
            const auto vs = g.AxisCells(info, false);
            for (const TGridCellSpan& h : hs)
                EXPECT_NE(h.Index, 2);
            for (const TGridCellSpan& v : vs) {
                EXPECT_NE(v.Index, 4);
                for (const TGridCellSpan& h : hs) {
                    const std::string where = std::to_string(h.Index) + "," + std::to_string(v.Index) +
                                              (rtl ? " rtl" : "") + " line " + std::to_string(line);
                    EXPECT_EQ(g.CellRect(h.Index, v.Index), (TRect{h.Start, v.Start, h.End, v.End})) << where;
                    // Each cell is hit tested at its first pixel and its last inside pixel. In
                    // right-to-left the spans are mirrored, so the probes use End and Start + 1.
                    EXPECT_EQ(g.MouseCoord(rtl ? h.End : h.Start, v.Start), (TGridCoord{h.Index, v.Index})) << where;
                    EXPECT_EQ(g.MouseCoord(rtl ? h.Start + 1 : h.End - 1, v.End - 1), (TGridCoord{h.Index, v.Index}))
                        << where;
                }
            }
        }
    }
}

// The handler refuses every cell, yet shrinking to 3 rows still pulls current cell and anchor from
// row 4 to the last row, 2. A direct SetCol is refused and moves nothing.
TEST(GridGeometry, ShrinkingPastARefusingSelectCell)
{
    TTestGrid g;
    g.MoveCurrent(4, 4, true, true);
    g.OnSelectCell = [](int32_t, int32_t) { return false; };
    g.SetRowCount(3);
    EXPECT_EQ(g.Current(), (TGridCoord{4, 2}));
    EXPECT_EQ(g.Anchor(), (TGridCoord{4, 2}));
    g.SetCol(2); // refused: nothing changes
    EXPECT_EQ(g.Current(), (TGridCoord{4, 2}));
}

// The current cell, the anchor, the selection and the first shown cell.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "grids/grid_bidi.h"
#include "grids/grid_errors.h"
#include "grids/grid_model.h"

namespace grids {

// Only a changed column moves anything; FocusCell then moves the anchor too, so a range selection
// collapses onto the new cell.
void TGridModel::SetCol(int32_t value)
{
    if (value != Col())
        FocusCell(value, Row(), true);
}

void TGridModel::SetRow(int32_t value)
{
    if (value != Row())
        FocusCell(Col(), value, true);
}

void TGridModel::SetLeftCol(int32_t value)
{
    // Only scrolling columns inside the grid are accepted: with FixedCols 1 and ColCount 10, that
    // is values 1 to 9. MoveTopLeft itself checks no range.
    if (value < FixedCols() || value >= ColCount())
        InvalidOp(SIndexOutOfRange);
    MoveTopLeft(value, TopRow());
}

void TGridModel::SetTopRow(int32_t value)
{
    if (value < FixedRows() || value >= RowCount())
        InvalidOp(SIndexOutOfRange);
    MoveTopLeft(LeftCol(), value);
}

void TGridModel::MoveColRow(int32_t col, int32_t row, bool moveAnchor, bool show)
{
    MoveCurrent(col, row, moveAnchor, show);
}

void TGridModel::MoveCurrent(int32_t col, int32_t row, bool moveAnchor, bool show)
{
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount())
        InvalidOp(SIndexOutOfRange);
    // SelectCell can veto the move before any state changes.
    if (!SelectCell(col, row))
        return;
    // The old cell's editor is validated while that cell is still current, unless CarryCurrent is
    // moving the editor along.
    if ((col != FCurrent.X || row != FCurrent.Y) && !FCarryingEditor)
        ValidateEditor();
    // Captured before the move, for the selection difference and for the repaint of the old focus
    // cell.
    const TGridRect oldSel = Selection();
    const TGridCoord oldCurrent = FCurrent;
    FCurrent = {col, row};
    if (!FOptions.Contains(goAlwaysShowEditor) && !FCarryingEditor) {
        try {
            HideEditor();
        } catch (...) {
            // The editor's text was refused: the cell it belongs to stays current.
            FCurrent = oldCurrent;
            throw;
        }
    }
    // The anchor is set only after HideEditor succeeded, so a refused edit leaves it untouched.
    // Under goRowSelect the anchor takes the last column and the current cell the first scrolling
    // one: with ColCount 6 and FixedCols 1, these are columns 5 and 1.
    if (moveAnchor || !FOptions.Contains(goRangeSelect)) {
        FAnchor = FCurrent;
        if (FOptions.Contains(goRowSelect))
            FAnchor.X = ColCount() - 1;
    }
    if (FOptions.Contains(goRowSelect))
        FCurrent.X = FixedCols();
    if (show)
        ClampInView(FCurrent);
    SelectionMoved(oldSel);
    InvalidateCell(oldCurrent.X, oldCurrent.Y);
    InvalidateCell(FCurrent.X, FCurrent.Y);
}

void TGridModel::CarryCurrent(int32_t col, int32_t row)
{
    // Only an editor that sat on the current cell before the move is rebound to the new one.
    const bool loaded = FInplaceCol == FCurrent.X && FInplaceRow == FCurrent.Y;
    FCarryingEditor = true;
    // While the flag is set, MoveCurrent skips ValidateEditor and HideEditor. The destructor
    // clears the flag even when MoveCurrent throws.
    struct Done {
        bool& F;
        ~Done() { F = false; }
    } done{FCarryingEditor};
    MoveCurrent(col, row, false, false);
    if (loaded && FInplaceCol >= 0) {
        SetInplaceCell(FCurrent.X, FCurrent.Y);
        UpdateEdit();
    }
}

void TGridModel::FocusCell(int32_t col, int32_t row, bool moveAnchor)
{
    MoveCurrent(col, row, moveAnchor, true);
    // UpdateEdit and Click follow whenever MoveCurrent returns without throwing, also when
    // SelectCell refused the move.
    UpdateEdit();
    Click();
}

void TGridModel::MoveAnchor(TGridCoord newAnchor)
{
    // Without range selection, or while editing, the anchor cannot leave the current cell, so the
    // request becomes a move of the current cell.
    if (!FOptions.Contains(goRangeSelect) || FOptions.Contains(goEditing)) {
        MoveCurrent(newAnchor.X, newAnchor.Y, true, true);
        return;
    }
    if (newAnchor.X < 0 || newAnchor.Y < 0 || newAnchor.X >= ColCount() || newAnchor.Y >= RowCount())
        InvalidOp(SIndexOutOfRange);
    const TGridRect oldSel = Selection();
    FAnchor = newAnchor;
    if (FOptions.Contains(goRowSelect))
        FAnchor.X = ColCount() - 1;
    // Scrolls to the coordinate as asked, before goRowSelect pinned the anchor's column; the
    // current cell does not move.
    ClampInView(newAnchor);
    SelectionMoved(oldSel);
}

void TGridModel::ClampInView(TGridCoord coord)
{
    const TGridDrawInfo info = CalcDrawInfo();
    // Fixed cells are always in view.
    auto needs = [](int32_t c, const TGridAxisDrawInfo& ai) {
        // With scrolling cells 3 to 8 shown in full, cells 2 and 9 need scrolling while 8 does
        // not.
        return c >= ai.FixedCellCount && (c < ai.FirstGridCell || c > ai.LastFullVisibleCell);
    };
    const bool h = needs(coord.X, info.Horz), v = needs(coord.Y, info.Vert);
    if (!h && !v)
        return;
    const TGridCoord old = FTopLeft;
    const TGridCoord maxTopLeft = CalcMaxTopLeft(coord, info);
    FlushPainting();
    if (h)
        FTopLeft.X = coord.X < info.Horz.FirstGridCell ? coord.X : maxTopLeft.X;
    if (v)
        FTopLeft.Y = coord.Y < info.Vert.FirstGridCell ? coord.Y : maxTopLeft.Y;
    if (FTopLeft != old)
        TopLeftMoved(old);
}

void TGridModel::MoveTopLeft(int32_t left, int32_t top)
{
    if (left == FTopLeft.X && top == FTopLeft.Y)
        return;
    FlushPainting();
    const TGridCoord old = FTopLeft;
    FTopLeft = {left, top};
    TopLeftMoved(old);
}

void TGridModel::TopLeftMoved(TGridCoord old)
{
    UpdateScrollPos();
    const TGridDrawInfo info = CalcDrawInfo();
    // Pixel distances between the old and the new first cells: 64-bit sums
    // over the stored sizes, never a walk over the cells in between.
    auto distance = [](const TGridAxis& axis, int line, int32_t from, int32_t to) -> int64_t {
        // Moving the first cell forward gives a negative distance, because the content then moves
        // left or up.
        return from <= to ? -axis.Sum(from, to, line) : axis.Sum(to, from, line);
    };
    const int64_t dx = distance(FCols, info.Horz.EffectiveLineWidth, old.X, FTopLeft.X);
    const int64_t dy = distance(FRows, info.Vert.EffectiveLineWidth, old.Y, FTopLeft.Y);
    // A shift wider than the scrolling area leaves no pixels to reuse, so the grid is repainted.
    // Below that limit, dx and dy fit the int casts.
    if (std::llabs(dx) > info.Horz.GridBoundary - info.Horz.FixedBoundary ||
        std::llabs(dy) > info.Vert.GridBoundary - info.Vert.FixedBoundary)
        InvalidateGrid();
    else if (dx != 0 || dy != 0)
        ScrollDataInfo(static_cast<int>(dx), static_cast<int>(dy), info);
    TopLeftChanged();
}

void TGridModel::ScrollDataInfo(int dx, int dy, const TGridDrawInfo& info)
{
    const int w = FClientWidth, h = FClientHeight;
    const int fx = info.Horz.FixedBoundary, fy = info.Vert.FixedBoundary;
    auto scroll = [&](TRect band, int ddx, int ddy) {
        if (FRightToLeft) {
            band = MirrorRect(band, w);
            ddx = -ddx;
        }
        if (!band.IsEmpty())
            ScrollPixels(band, ddx, ddy);
    };
    // The fixed corner never scrolls. A horizontal shift alone moves the column headers with the
    // data. With both shifts, the header strip moves sideways, the fixed-column strip moves
    // vertically and the data moves both ways.
    if (dy == 0) {
        scroll({fx, 0, w, h}, dx, 0);
    } else if (dx == 0) {
        scroll({0, fy, w, h}, 0, dy);
    } else {
        scroll({fx, 0, w, fy}, dx, 0);
        scroll({0, fy, fx, h}, 0, dy);
        scroll({fx, fy, w, h}, dx, dy);
    }
    if (FOptions.Contains(goRowSelect))
        InvalidateRect(Selection());
}

namespace {
// Parts of `a` not covered by `b` (at most four rectangles).
void Subtract(const TRect& a, const TRect& b, std::vector<TRect>& out)
{
    if (a.IsEmpty())
        return;
    // Take a {0,0,10,10} minus b {4,4,20,6}. The overlap is {4,4,10,6}, and the kept pieces are
    // {0,0,10,4}, {0,6,10,10} and {0,4,4,6}; the empty right piece is dropped.
    const TRect i{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                  std::min(a.Bottom, b.Bottom)};
    if (b.IsEmpty() || i.IsEmpty()) {
        out.push_back(a);
        return;
    }
    const TRect parts[] = {{a.Left, a.Top, a.Right, i.Top},
                           {a.Left, i.Bottom, a.Right, a.Bottom},
                           {a.Left, i.Top, i.Left, i.Bottom},
                           {i.Right, i.Top, a.Right, i.Bottom}};
    for (const TRect& p : parts)
        if (!p.IsEmpty())
            out.push_back(p);
}
} // namespace

void TGridModel::SelectionMoved(TGridRect oldSel)
{
    // Only areas covered by just one of the two selections are repainted, so a selection that
    // grows by one column repaints that column alone.
    const TRect a = GridRectToScreenRect(oldSel, true);
    const TRect b = GridRectToScreenRect(Selection(), true);
    if (a == b)
        return;
    std::vector<TRect> parts;
    Subtract(a, b, parts);
    Subtract(b, a, parts);
    for (const TRect& r : parts)
        InvalidatePixels(r);
}

} // namespace grids

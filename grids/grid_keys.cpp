// The key table, Tab stepping, Enter and typed characters, the wheel and the
// dialog-code answers.
#include "grids/grid_keys.h"

#include <algorithm>

#include "grids/grid_model.h"

namespace grids {

namespace {
// One Tab step (Shift: backwards), repeated until a column with a tab stop or
// the starting column is reached; the columns between are skipped by
// looking up the next tab stop, not one by one.
TGridCoord TabStep(const TGridModel& g, TGridCoord c, bool backward)
{
    // The start column is kept so a wrap-around that finds no tab stop can stay in the column it
    // left.
    const int32_t start = c.X;
    if (!backward) {
        // A result below ColCount() is a stop later in the same row; ColCount() or more sends the
        // step on to the next row.
        const int32_t n = g.NextTabStop(c.X + 1);
        if (n < g.ColCount())
            return {n, c.Y};
        // Wrapping past the last row goes back to the first scrolling row, not to row 0.
        if (++c.Y >= g.RowCount())
            c.Y = g.FixedRows();
        const int32_t first = g.NextTabStop(g.FixedCols());
        // From a scrolling column, the min stops at the start column when no stop comes before it.
        // From a fixed column, the first stop is taken only if it exists. Example: FixedCols 1,
        // ColCount 5, only column 3 is a stop, start 3: NextTabStop(4) is 5, so the step wraps;
        // first is 3 and min(3, 3) gives column 3 of the next row.
        c.X = start >= g.FixedCols() ? std::min(first, start) : first < g.ColCount() ? first : start;
    } else {
        // Backward mirror of the forward case: a stop at or after the first scrolling column stays
        // in the same row.
        const int32_t p = g.PrevTabStop(c.X - 1);
        if (p >= g.FixedCols())
            return {p, c.Y};
        if (--c.Y < g.FixedRows())
            c.Y = g.RowCount() - 1;
        const int32_t last = g.PrevTabStop(g.ColCount() - 1);
        // When no stop is found among the scrolling columns, the step keeps the start column in
        // the previous row.
        c.X = last >= g.FixedCols() ? std::max(last, start) : start;
    }
    return c;
}

// Clamps in 64 bits before narrowing. max(lo, hi) keeps the range valid when hi falls below lo,
// and then lo is returned.
int32_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return static_cast<int32_t>(std::clamp(v, lo, std::max(lo, hi))); }
} // namespace

// Changes nothing on the grid. It works on 64-bit copies so that page jumps can overshoot without
// wrapping, and clamps once at the end.
TGridKeyOutcome CalcGridKey(const TGridModel& g, int key, TGridShift shift)
{
    using namespace keys;
    TGridKeyOutcome o;
    o.Current = g.Current();
    o.TopLeft = g.TopLeft();
    const TGridDrawInfo info = g.CalcDrawInfo();
    // One page is the distance from the first scrolling column to the last fully visible one, at
    // least 1. Example: LeftCol 2, last full column 7 gives 5.
    const int64_t pageW = std::max<int64_t>(1, int64_t{info.Horz.LastFullVisibleCell} - g.LeftCol());
    const int64_t pageH = std::max<int64_t>(1, int64_t{info.Vert.LastFullVisibleCell} - g.TopRow());
    // Under right-to-left order, Left and Right swap their direction.
    const int64_t factor = g.RightToLeft() ? -1 : 1;
    // With row selection, Left and Right move between rows, and Ctrl+Left/Right do nothing.
    const bool rowSelect = g.Options().Contains(goRowSelect);
    int64_t cx = o.Current.X, cy = o.Current.Y, tx = o.TopLeft.X, ty = o.TopLeft.Y;
    o.Handled = true;
    // Ctrl+Up/Down only scroll the view, and Ctrl+Left/Right move the cell and the view by one
    // page. The other Ctrl keys jump within the view or to the grid corners.
    if (shift.Ctrl) {
        switch (key) {
        case VK_UP: --ty; break;
        case VK_DOWN: ++ty; break;
        case VK_LEFT:
            if (!rowSelect) {
                cx -= factor * pageW;
                tx -= factor * pageW;
            }
            break;
        case VK_RIGHT:
            if (!rowSelect) {
                cx += factor * pageW;
                tx += factor * pageW;
            }
            break;
        // ty still holds the current first row here, because only Ctrl+Up/Down change it.
        case VK_PRIOR: cy = ty; break;
        case VK_NEXT: cy = info.Vert.LastFullVisibleCell; break;
        case VK_HOME:
            cx = g.FixedCols();
            cy = g.FixedRows();
            o.InvalidateAll = g.RightToLeft();
            break;
        case VK_END:
            cx = g.ColCount() - 1;
            cy = g.RowCount() - 1;
            o.InvalidateAll = g.RightToLeft();
            break;
        default: o.Handled = false; break;
        }
    } else {
        switch (key) {
        case VK_UP: --cy; break;
        case VK_DOWN: ++cy; break;
        case VK_LEFT:
            if (rowSelect)
                cy -= factor;
            else
                cx -= factor;
            break;
        case VK_RIGHT:
            if (rowSelect)
                cy += factor;
            else
                cx += factor;
            break;
        // The current row and the first shown row move together, so the cell keeps its place on
        // screen until clamping stops one of them.
        case VK_PRIOR:
            cy -= pageH;
            ty -= pageH;
            break;
        case VK_NEXT:
            cy += pageH;
            ty += pageH;
            break;
        case VK_HOME:
            if (rowSelect)
                cy = g.FixedRows();
            else
                cx = g.FixedCols();
            break;
        case VK_END:
            if (rowSelect)
                cy = g.RowCount() - 1;
            else
                cx = g.ColCount() - 1;
            break;
        // Alt+Tab counts as handled but moves nothing.
        case VK_TAB:
            if (!shift.Alt) {
                const TGridCoord c = TabStep(g, g.Current(), shift.Shift);
                cx = c.X;
                cy = c.Y;
            }
            break;
        case VK_F2: o.ShowEditor = true; break;
        default: o.Handled = false; break;
        }
    }
    const TGridCoord max = g.MaxTopLeft();
    // The first shown cell is bounded by the fixed counts and MaxTopLeft, and the current cell by
    // the fixed counts and the last index. Example: 4 fixed rows, 10 rows, PgUp from row 5 by 3
    // gives row 2, which is clamped to 4.
    o.TopLeft = {Clamp64(tx, g.FixedCols(), max.X), Clamp64(ty, g.FixedRows(), max.Y)};
    o.Current = {Clamp64(cx, g.FixedCols(), g.ColCount() - 1), Clamp64(cy, g.FixedRows(), g.RowCount() - 1)};
    // Shift+arrows extend the selection; Shift+Tab moves the anchor too.
    o.MoveAnchor = !shift.Shift || key == VK_TAB;
    // For a key outside the table, the original values are restored, so clamping alone never
    // reports a change.
    if (!o.Handled) {
        o.Current = g.Current();
        o.TopLeft = g.TopLeft();
    }
    return o;
}

void TGridModel::KeyDown(int key, TGridShift shift)
{
    // Keys refused by CanGridAcceptKey never reach the table.
    if (!CanGridAcceptKey(key, shift))
        return;
    const TGridKeyOutcome o = CalcGridKey(*this, key, shift);
    if (!o.Handled)
        return;
    // The outcome is applied step by step, and each move happens only when it differs from the
    // grid's own value.
    if (o.ShowEditor)
        SetEditorMode(true);
    if (o.TopLeft != FTopLeft)
        MoveTopLeft(o.TopLeft.X, o.TopLeft.Y);
    if (o.Current != FCurrent)
        FocusCell(o.Current.X, o.Current.Y, o.MoveAnchor);
    if (o.InvalidateAll)
        InvalidateGrid();
}

bool TGridModel::KeyPress(char16_t ch)
{
    // Unless the editor is always shown, Enter toggles it and the key is consumed. With
    // goAlwaysShowEditor, Enter falls through and returns false.
    if (ch == u'\r' && !FOptions.Contains(goAlwaysShowEditor)) {
        // Opened by Enter, the editor selects its whole text (F2 puts the caret at the end).
        if (EditorShowing())
            HideEditor();
        else
            ShowEditor();
        return true;
    }
    return false;
}

bool TGridModel::CharMessage(char16_t ch)
{
    // Only backspace (8) and characters from 32 upward open the editor. Other control characters
    // are left to the caller.
    if (!FOptions.Contains(goEditing) || (ch != 8 && ch < 32))
        return false;
    ShowEditorChar(ch);
    return true;
}

TGridDlgCode TGridModel::DlgCode() const
{
    TGridDlgCode d;
    // Arrows are always wanted. Under row selection, Tab and characters are not requested.
    d.Arrows = true;
    d.Enter = FOptions.Contains(goEditing);
    if (!FOptions.Contains(goRowSelect)) {
        d.Tab = FOptions.Contains(goTabs);
        d.Chars = FOptions.Contains(goEditing);
    }
    return d;
}

bool TGridModel::MouseWheel(bool down)
{
    // With no current row, the wheel scrolls the view by one row. The upper clamp bound never
    // drops below FixedRows().
    if (Row() < 0) {
        const int32_t top = down ? std::min(TopRow() + 1, RowCount() - 1) : std::max(TopRow() - 1, FixedRows());
        const TGridCoord max = MaxTopLeft();
        MoveTopLeft(LeftCol(), std::clamp(top, FixedRows(), std::max(max.Y, FixedRows())));
    } else {
        // Otherwise the current row steps by one within the scrolling rows. At either end the row
        // stays put and SetRow is skipped.
        const int32_t row = down ? std::min(Row() + 1, RowCount() - 1) : std::max(Row() - 1, FixedRows());
        if (row != Row())
            SetRow(row);
    }
    return true;
}

} // namespace grids

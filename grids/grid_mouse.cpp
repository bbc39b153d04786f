// Mouse input: presses on cells, range selection with automatic scrolling,
// sizing by the grab zones, dragging columns and rows, hot fixed cells.
#include <algorithm>

#include "grids/grid_bidi.h"
#include "grids/grid_model.h"
#include "grids/grid_timer.h"

namespace grids {

namespace {
// Sizing hit test along one axis: the grab zone of each shown cell's trailing
// edge is 7 pixels wide (or the line width if larger) and starts
// (7 - line) / 2 pixels before the edge.
bool AxisSizing(const TGridAxisDrawInfo& ai, const TGridAxis& axis, int pos, int32_t& index, int& edgeOut)
{
    // Each edge's grab zone is GrabZone pixels wide, or the line width when that is larger, and
    // starts `before` pixels ahead of the edge. With a 1-pixel line, before = (7 - 1) / 2 = 3, so
    // an edge at 100 grabs 97..103; a 9-pixel line grabs 100..108.
    const int line = ai.EffectiveLineWidth;
    const int zone = std::max(TGridModel::GrabZone, line);
    const int before = line < TGridModel::GrabZone ? (TGridModel::GrabZone - line) / 2 : 0;
    int64_t start = ai.FixedBoundary;
    // Cells come from NextWithRoom, starting at FirstGridCell, and `start` advances by each cell's
    // Room. A sizing edge is therefore only looked for among the scrolling cells that are laid out
    // from the fixed boundary on.
    for (int32_t i = axis.NextWithRoom(ai.FirstGridCell, line); i < axis.Count(); i = axis.NextWithRoom(i + 1, line)) {
        // A negative extent counts as zero, so such a cell's trailing edge sits where it starts.
        const int64_t edge = start + std::max(axis.Extent(i), 0);
        // Edges past GridBoundary are not drawn in the grid area, so the search stops there.
        if (edge > ai.GridBoundary)
            break;
        if (axis.Shown(i) && pos >= edge - before && pos < edge - before + zone) {
            index = i;
            edgeOut = static_cast<int>(edge);
            return true;
        }
        start += axis.Room(i, line);
    }
    // When the cells reach the client edge, the `before` pixels just inside GridExtent size the
    // cell after the last fully visible one. That index is clamped to Count() - 1.
    if (ai.GridBoundary == ai.GridExtent && pos >= ai.GridExtent - before && pos < ai.GridExtent) {
        index = std::min(ai.LastFullVisibleCell + 1, axis.Count() - 1);
        edgeOut = ai.GridExtent;
        return true;
    }
    return false;
}
} // namespace

// Column edges are grabbed only in the fixed-row band right of the fixed columns, and row edges
// only in the fixed-column band below the fixed rows. Column sizing is tested first. Ofs = edge -
// pointer keeps a later sizing line on the exact edge: an edge at 100 grabbed at 98 gives Ofs 2.
TGridModel::TSizingHit TGridModel::CalcSizingState(int x, int y) const
{
    TSizingHit hit;
    const bool colSizing = FOptions.Contains(goColSizing), rowSizing = FOptions.Contains(goRowSizing);
    if (!colSizing && !rowSizing)
        return hit;
    const TGridDrawInfo info = CalcDrawInfo();
    // Hit tests work in left-to-right coordinates, so the pointer is mirrored first.
    const int mx = FRightToLeft ? MirrorX(x, FClientWidth) : x;
    int32_t index = -1;
    int edge = 0;
    if (colSizing && mx >= info.Horz.FixedBoundary && y >= 0 && y < info.Vert.FixedBoundary) {
        if (AxisSizing(info.Horz, FCols, mx, index, edge))
            hit = {gsColSizing, index, edge, edge - mx};
    } else if (rowSizing && y >= info.Vert.FixedBoundary && mx >= 0 && mx < info.Horz.FixedBoundary) {
        if (AxisSizing(info.Vert, FRows, y, index, edge))
            hit = {gsRowSizing, index, edge, edge - y};
    }
    return hit;
}

// True while a sizing or dragging mode runs, or while the pointer is over a grab zone.
bool TGridModel::Sizing(int x, int y) const
{
    return FGridState != gsNormal || CalcSizingState(x, y).State != gsNormal;
}

// The start time and a zero step count are the base TimerElapsed measures due steps from.
void TGridModel::StartGridTimer(int64_t timeMs)
{
    FTimerRunning = true;
    FTimerStart = timeMs;
    FTimerSteps = 0;
    StartTimer();
}

void TGridModel::StopGridTimer()
{
    // The guard keeps StopTimer from running again for a timer that is already stopped.
    if (!FTimerRunning)
        return;
    FTimerRunning = false;
    StopTimer();
}

void TGridModel::MouseDown(TMouseButton button, TGridShift shift, int x, int y, bool doubleClick, int64_t timeMs)
{
    // Any press, of any button, hides the editor.
    HideEdit();
    if (button != mbLeft)
        return;
    if (doubleClick) {
        DblClick();
        return;
    }
    // Grab zones win over the cell beneath them.
    const TSizingHit hit = CalcSizingState(x, y);
    if (hit.State != gsNormal) {
        FGridState = hit.State;
        FSizingIndex = hit.Index;
        FSizingPos = hit.Pos;
        FSizingOfs = hit.Ofs;
        // In right-to-left the position goes back to client coordinates and the offset is negated.
        // MouseMove then adds it to the raw x and lands on the mirrored edge.
        if (FRightToLeft && hit.State == gsColSizing) {
            FSizingPos = MirrorX(hit.Pos, FClientWidth);
            FSizingOfs = -hit.Ofs;
        }
        DrawSizingLine();
        return;
    }
    // A negative coordinate means the press hit no cell.
    const TGridCoord cell = CalcCoordFromPoint(x, y, CalcDrawInfo());
    if (cell.X < 0 || cell.Y < 0)
        return;
    if (cell.X < FixedCols() || cell.Y < FixedRows()) {
        // The editor mode is saved here and restored when no drag begins (below) or when a drag
        // ends in MouseUp.
        FEditorModeBeforeMoving = FEditorMode;
        HideEditor();
        if (FHotTrackCell.Rect.Left >= 0 && FHotTrackCell.Rect.Contains(cell)) {
            FHotTrackCell.Pressed = true;
            FHotTrackCell.Button = button;
            InvalidateRect(FHotTrackCell.Rect);
        }
        // Dragging the fixed column of a scrolling row moves that row, and dragging the fixed row
        // of a scrolling column moves that column. The corner cells start neither.
        if (FOptions.Contains(goRowMoving) && cell.X < FixedCols() && cell.Y >= FixedRows()) {
            FMoveIndex = FMovePos = cell.Y;
            // The hook may change the index and position, or refuse the drag.
            if (BeginRowDrag(FMoveIndex, FMovePos)) {
                FGridState = gsRowMoving;
                // Pending painting is done first, so it cannot overwrite the exclusive-or marker
                // about to be drawn.
                FlushPainting();
                DrawMovement();
                StartGridTimer(timeMs);
            }
        } else if (FOptions.Contains(goColMoving) && cell.Y < FixedRows() && cell.X >= FixedCols()) {
            FMoveIndex = FMovePos = cell.X;
            if (BeginColumnDrag(FMoveIndex, FMovePos)) {
                FGridState = gsColMoving;
                FlushPainting();
                DrawMovement();
                StartGridTimer(timeMs);
            }
        }
        if (FGridState == gsNormal) {
            FEditorMode = FEditorModeBeforeMoving;
            UpdateEdit();
        }
        return;
    }
    // In editing grids a press only moves the current cell or opens its editor. No range selection
    // or automatic scrolling starts.
    if (FOptions.Contains(goEditing)) {
        if (cell == FCurrent) {
            ShowEditor();
        } else {
            MoveCurrent(cell.X, cell.Y, true, true);
            UpdateEdit();
        }
        Click();
        return;
    }
    // The timer runs for as long as the selection drag lasts, so holding the pointer outside the
    // cells keeps scrolling. With Shift the anchor moves and the current cell stays.
    FGridState = gsSelecting;
    StartGridTimer(timeMs);
    if (shift.Shift)
        MoveAnchor(cell);
    else
        MoveCurrent(cell.X, cell.Y, true, true);
}

void TGridModel::MouseMove(TGridShift, int x, int y)
{
    switch (FGridState) {
    case gsColSizing:
    case gsRowSizing:
        DrawSizingLine();
        // Drawing the old line again erases it, and the new one is then drawn at the pointer plus
        // the grab offset.
        FSizingPos = (FGridState == gsColSizing ? x : y) + FSizingOfs;
        DrawSizingLine();
        break;
    case gsSelecting:
    case gsRowMoving:
    case gsColMoving: {
        const TGridDrawInfo info = CalcDrawInfo();
        const TGridCoord cell = CalcCoordFromPoint(x, y, info);
        // Only scrolling cells up to one past the last fully visible cell count. Elsewhere the
        // timer steps do the work.
        if (cell.X >= FixedCols() && cell.Y >= FixedRows() && cell.X <= info.Horz.LastFullVisibleCell + 1 &&
            cell.Y <= info.Vert.LastFullVisibleCell + 1) {
            if (FGridState == gsSelecting) {
                if (cell != FAnchor)
                    MoveAnchor(cell);
            } else if (FGridState == gsRowMoving) {
                MoveAndScroll(y, cell.Y, false);
            } else {
                MoveAndScroll(x, cell.X, true);
            }
        }
        break;
    }
    case gsNormal: UpdateHotTrack(x, y); break;
    }
}

void TGridModel::UpdateHotTrack(int x, int y)
{
    // MouseCoord gives the cell under the pointer, and a negative X means there is none.
    const TGridCoord cell = MouseCoord(x, y);
    const bool hot = cell.X >= 0 && ((cell.Y < FixedRows() && FOptions.Contains(goFixedRowClick)) ||
                                     (cell.X < FixedCols() && FOptions.Contains(goFixedColClick)));
    if (hot) {
        // The hook can widen the hot area past one cell; the base returns only the cell itself.
        const TGridRect r = CalcExpandedCellRect(cell);
        // A move within the hot cell keeps it (and a press on it) as it is.
        if (r != FHotTrackCell.Rect) {
            if (FHotTrackCell.Rect.Left >= 0)
                InvalidateRect(FHotTrackCell.Rect);
            // A new hot area starts unpressed.
            FHotTrackCell = {r, mbLeft, false};
            InvalidateRect(r);
        }
    } else if (FHotTrackCell.Rect.Left >= 0) {
        InvalidateRect(FHotTrackCell.Rect);
        FHotTrackCell = {};
    }
}

void TGridModel::MouseLeave()
{
    if (FHotTrackCell.Rect.Left >= 0) {
        InvalidateRect(FHotTrackCell.Rect);
        FHotTrackCell = {};
    }
}

// Gives a cell's leading pixel. Fixed cells are summed from cell 0, and scrolling cells from the
// fixed boundary over the cells shown before them, capped at INT32_MAX.
int32_t TGridModel::LeadingEdge(const TGridAxisDrawInfo& ai, const TGridAxis& axis, int32_t cell) const
{
    if (cell < axis.Fixed())
        return static_cast<int32_t>(axis.Sum(0, cell, ai.EffectiveLineWidth));
    return static_cast<int32_t>(
        std::min<int64_t>(ai.FixedBoundary + axis.Sum(ai.FirstGridCell, cell, ai.EffectiveLineWidth), INT32_MAX));
}

void TGridModel::MouseUp(TMouseButton button, TGridShift shift, int x, int y)
{
    // The grid is back at rest afterwards, also when a step below fails.
    struct Rest {
        TGridModel& g;
        // The destructor runs on every way out of MouseUp, including an exception.
        ~Rest()
        {
            g.StopGridTimer();
            g.FGridState = gsNormal;
            if (g.FHotTrackCell.Pressed) {
                g.FHotTrackCell.Pressed = false;
                g.InvalidateRect(g.FHotTrackCell.Rect);
            }
        }
    } rest{*this};
    switch (FGridState) {
    case gsSelecting:
        // A last MouseMove brings the anchor to the release point.
        MouseMove(shift, x, y);
        StopGridTimer();
        UpdateEdit();
        Click();
        break;
    case gsColSizing:
    case gsRowSizing: {
        // The exclusive-or line is erased before the size changes.
        DrawSizingLine();
        const bool cols = FGridState == gsColSizing;
        const TGridDrawInfo info = CalcDrawInfo();
        const int pos = cols && FRightToLeft ? MirrorX(FSizingPos, FClientWidth) : FSizingPos;
        // The arithmetic is 64-bit so that a far-off release cannot overflow. A release at 200
        // against a leading edge of 130 gives a width of 70.
        const int64_t extent =
            int64_t{pos} - LeadingEdge(cols ? info.Horz : info.Vert, cols ? FCols : FRows, FSizingIndex);
        // A cell is never sized below 2 pixels.
        if (extent > 1 && extent <= INT32_MAX) {
            if (cols)
                SetColWidths(FSizingIndex, static_cast<int32_t>(extent));
            else
                SetRowHeights(FSizingIndex, static_cast<int32_t>(extent));
        }
        break;
    }
    case gsColMoving:
    case gsRowMoving: {
        DrawMovement();
        StopGridTimer();
        const bool cols = FGridState == gsColMoving;
        // The hook may veto the move or change its target, and an unchanged position moves
        // nothing.
        if (cols ? EndColumnDrag(FMoveIndex, FMovePos) : EndRowDrag(FMoveIndex, FMovePos)) {
            if (FMovePos != FMoveIndex) {
                if (cols)
                    MoveColumn(FMoveIndex, FMovePos);
                else
                    MoveRow(FMoveIndex, FMovePos);
            }
        }
        FEditorMode = FEditorModeBeforeMoving;
        UpdateEdit();
        break;
    }
    case gsNormal: {
        UpdateEdit();
        // A fixed-cell click needs a press on the hot cell and a release over a fixed cell whose
        // click option is on. It need not be the pressed cell.
        if (button == mbLeft && FHotTrackCell.Pressed) {
            const TGridCoord cell = MouseCoord(x, y);
            if (cell.X >= 0 && ((cell.X < FixedCols() && FOptions.Contains(goFixedColClick)) ||
                                (cell.Y < FixedRows() && FOptions.Contains(goFixedRowClick))))
                FixedCellClick(cell.X, cell.Y);
        }
        break;
    }
    }
}

void TGridModel::MoveAndScroll(int mouse, int32_t cellHit, bool cols)
{
    if (cols && FRightToLeft)
        mouse = MirrorX(mouse, FClientWidth);
    const TGridAxis& axis = cols ? FCols : FRows;
    TGridDrawInfo info = CalcDrawInfo();
    const TGridAxisDrawInfo* ai = cols ? &info.Horz : &info.Vert;
    // A marker already at the hit cell stays as it is.
    if (cellHit == FMovePos)
        return;
    // At the first movable cell, or the last cell, nothing is left to scroll toward.
    if (FMovePos == axis.Fixed() && mouse < ai->FixedBoundary)
        return;
    if (FMovePos == axis.Count() - 1 && mouse > ai->GridBoundary)
        return;
    // The marker is erased before the position or the view changes.
    DrawMovement();
    const TScrollBarKind bar = cols ? sbHorizontal : sbVertical;
    int32_t target = cellHit;
    // Left of or above the scrolling cells, the view scrolls back one line, unless the marker is
    // on the first movable cell. `ai` points into `info`, so the new layout decides the target.
    if (mouse < ai->FixedBoundary) {
        if (FMovePos > axis.Fixed()) {
            ModifyScrollBar(bar, scLineUp, 0, false);
            info = CalcDrawInfo();
        }
        target = ai->FirstGridCell;
    } else if (mouse >= ai->FullVisBoundary) {
        if (FMovePos == ai->LastFullVisibleCell && ai->LastFullVisibleCell < axis.Count() - 1) {
            ModifyScrollBar(bar, scLineDown, 0, false);
            info = CalcDrawInfo();
        }
        target = ai->LastFullVisibleCell;
    } else if (cellHit < 0) {
        target = FMovePos;
    }
    // The hook may reject or change the target; the marker is redrawn either way.
    if (cols ? CheckColumnDrag(FMoveIndex, target) : CheckRowDrag(FMoveIndex, target))
        FMovePos = target;
    DrawMovement();
}

void TGridModel::TimerElapsed(int64_t nowMs, int x, int y)
{
    if (!FTimerRunning)
        return;
    // One step per timer message once a step is due: a late message (a busy
    // loop, a slow repaint) does not catch up with a burst of steps.
    if (AutoScrollStepsDue(FTimerStart, nowMs, FTimerSteps, TimerInterval) <= 0)
        return;
    // The step count becomes the whole intervals elapsed. Started at 1000 and now at 1190, 190 /
    // 60 gives 3 steps, so the next step is due at 1240.
    FTimerSteps = (nowMs - FTimerStart) / TimerInterval;
    TimerStep(x, y);
}

void TGridModel::TimerStep(int x, int y)
{
    const TGridDrawInfo info = CalcDrawInfo();
    switch (FGridState) {
    case gsSelecting: {
        // The pointer's side of each boundary picks the directions. Both axes can combine into a
        // diagonal step.
        const int mx = FRightToLeft ? MirrorX(x, FClientWidth) : x;
        TGridScrollDirections d;
        if (mx < info.Horz.FixedBoundary)
            d.Include(sdLeft);
        else if (mx > info.Horz.FullVisBoundary)
            d.Include(sdRight);
        if (y < info.Vert.FixedBoundary)
            d.Include(sdUp);
        else if (y > info.Vert.FullVisBoundary)
            d.Include(sdDown);
        if (!d.Empty())
            TimedScroll(d);
        break;
    }
    // Moving drags reuse MoveAndScroll, so the marker keeps scrolling while the pointer stands
    // still outside.
    case gsRowMoving: MoveAndScroll(y, CalcCoordFromPoint(x, y, info).Y, false); break;
    case gsColMoving: MoveAndScroll(x, CalcCoordFromPoint(x, y, info).X, true); break;
    default: break;
    }
}

void TGridModel::TimedScroll(TGridScrollDirections direction)
{
    // The anchor steps one cell per direction and stays within the scrolling cells.
    TGridCoord a = FAnchor;
    if (direction.Contains(sdLeft) && a.X > FixedCols())
        --a.X;
    if (direction.Contains(sdRight) && a.X < ColCount() - 1)
        ++a.X;
    if (direction.Contains(sdUp) && a.Y > FixedRows())
        --a.Y;
    if (direction.Contains(sdDown) && a.Y < RowCount() - 1)
        ++a.Y;
    if (a != FAnchor)
        MoveAnchor(a);
}

void TGridModel::CancelMode()
{
    // Any exclusive-or feedback is erased, and the drag ends without applying a size or a move.
    StopGridTimer();
    if (FGridState == gsColSizing || FGridState == gsRowSizing)
        DrawSizingLine();
    else if (FGridState == gsColMoving || FGridState == gsRowMoving)
        DrawMovement();
    FGridState = gsNormal;
}

} // namespace grids

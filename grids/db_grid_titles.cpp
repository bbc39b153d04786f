// Titles of object fields: a parent column's title spans the cells of its
// children, a title above the last title row reaches down to it, and an
// expandable column's title carries the button that expands or collapses it.
// Dragging and sizing by the titles keep to these groups.
#include <algorithm>
#include <cstdint>

#include "grids/db_grid.h"
#include "grids/grid_bidi.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace grids {

bool TCustomDBGrid::ShowsObjectTitles() const
{
    data::TDataSet* ds = FDataLink->DataSet();
    return FDataLink->Active() && ds && ds->ObjectView();
}

TCustomDBGrid::TTitleSpan TCustomDBGrid::TitleSpan(int32_t rawCol, int32_t row) const
{
    TTitleSpan span;
    const int32_t dataCol = RawToDataColumn(rawCol);
    if (dataCol < 0 || dataCol >= FColumns->Count() || row < 0 || row >= FTitleOffset)
        return span;
    TColumn* master = FColumns->Items(dataCol);
    int32_t depth = master->Depth();
    for (; depth > row && master; --depth)
        master = master->ParentColumn();
    if (!master)
        return span;
    // A column's own title stands at its depth; a column with a grid column
    // of its own takes every title row below too.
    const bool reachesDown = master->Showing();
    if (depth < row && !reachesDown)
        return span;
    int32_t last = master->Index();
    while (last + 1 < FColumns->Count() && FColumns->Items(last + 1)->IsDescendantOf(master))
        ++last;
    // Columns without room at the end (the children of a collapsed column) are left out.
    while (last > master->Index() && ColWidths(DataToRawColumn(last)) <= 0)
        --last;
    span.Master = master;
    span.Cells = {DataToRawColumn(master->Index()), depth, DataToRawColumn(last),
                  reachesDown ? FTitleOffset - 1 : depth};
    return span;
}

platform::TRect TCustomDBGrid::CalcTitleRect(int32_t rawCol, int32_t row, const platform::TRect& cell,
                                             TColumn*& master) const
{
    const TTitleSpan span = TitleSpan(rawCol, row);
    master = span.Master;
    if (!master)
        return cell;
    const TGridDrawInfo info = CalcDrawInfo();
    const int hl = info.Horz.EffectiveLineWidth, vl = info.Vert.EffectiveLineWidth;
    const auto left = Cols().Sum(span.Cells.Left, rawCol, hl);
    const auto right = Cols().Sum(rawCol + 1, span.Cells.Right + 1, hl);
    const auto top = Rows().Sum(span.Cells.Top, row, vl);
    const auto bottom = Rows().Sum(row + 1, span.Cells.Bottom + 1, vl);
    auto clampInt = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
    return {clampInt(cell.Left - left), clampInt(cell.Top - top), clampInt(cell.Right + right),
            clampInt(cell.Bottom + bottom)};
}

platform::TRect TCustomDBGrid::ExpandButtonRect(const platform::TRect& title, const TColumn* master) const
{
    if (!master || !master->Expandable())
        return {};
    const int w = platform::GetSystemMetrics(platform::SM_CXHSCROLL);
    if (title.Width() <= w)
        return {};
    // At the right edge; on a mirrored canvas at the left, which shows on the right.
    if (RightToLeft())
        return {title.Left, title.Top, title.Left + w, title.Bottom};
    return {title.Right - w, title.Top, title.Right, title.Bottom};
}

platform::TRect TCustomDBGrid::TitleTextRect(const platform::TRect& title) const
{
    platform::TRect r = title;
    if (FOptions.Contains(dgRowLines) && FOptions.Contains(dgColLines))
        r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    return r;
}

TColumn* TCustomDBGrid::ExpandButtonAt(int x, int y) const
{
    const TGridCoord cell = MouseCoord(x, y);
    if (cell.Y < 0 || cell.Y >= FTitleOffset || cell.X < FIndicatorOffset)
        return nullptr;
    TRect c = CellRect(cell.X, cell.Y);
    if (RightToLeft())
        c = MirrorRect(c, ClientWidth());
    // The cell as painted, also where the window cuts it.
    const platform::TRect full{c.Left, c.Top, c.Left + std::max(ColWidths(cell.X), 0),
                               c.Top + std::max(RowHeights(cell.Y), 0)};
    TColumn* master = nullptr;
    const platform::TRect title = TitleTextRect(CalcTitleRect(cell.X, cell.Y, full, master));
    const platform::TRect button = ExpandButtonRect(title, master);
    const int lx = RightToLeft() ? MirrorX(x, ClientWidth()) : x;
    return !button.IsEmpty() && button.Contains({lx, y}) ? master : nullptr;
}

TGridRect TCustomDBGrid::CalcExpandedCellRect(TGridCoord c)
{
    if (c.Y >= 0 && c.Y < FTitleOffset && FTitleOffset > 1)
        if (const TTitleSpan span = TitleSpan(c.X, c.Y); span.Master)
            return span.Cells;
    return TCustomGrid::CalcExpandedCellRect(c);
}

// ---- dragging and sizing by the titles of object fields ---------------------------------------

int32_t TCustomDBGrid::SiblingDropColumn(int32_t origin, int32_t destination) const
{
    const int32_t from = RawToDataColumn(origin), to = RawToDataColumn(destination);
    if (from < 0 || from >= FColumns->Count() || to < 0 || to >= FColumns->Count())
        return -1;
    TColumn* dragged = FColumns->Items(from);
    TColumn* parent = dragged->ParentColumn();
    // The target's ancestor that shares the dragged column's parent.
    TColumn* target = FColumns->Items(to);
    while (target && target->ParentColumn() != parent)
        target = target->ParentColumn();
    if (!target)
        return -1;
    if (target == dragged || target->Index() < dragged->Index())
        return DataToRawColumn(target->Index());
    // Moving right passes the whole group of the target.
    int32_t last = target->Index();
    while (last + 1 < FColumns->Count() && FColumns->Items(last + 1)->IsDescendantOf(target))
        ++last;
    return DataToRawColumn(last);
}

bool TCustomDBGrid::BeginColumnDrag(int32_t& origin, int32_t& destination)
{
    if (ShowsObjectTitles() && FTitleOffset > 1) {
        // The title pressed is the one dragged: the column's ancestor at that depth.
        const TTitleSpan span = TitleSpan(origin, std::clamp(FPressedTitleRow, 0, FTitleOffset - 1));
        if (!span.Master)
            return false;
        origin = destination = DataToRawColumn(span.Master->Index());
    }
    return TCustomGrid::BeginColumnDrag(origin, destination);
}

bool TCustomDBGrid::CheckColumnDrag(int32_t& origin, int32_t& destination)
{
    if (ShowsObjectTitles()) {
        const int32_t drop = SiblingDropColumn(origin, destination);
        if (drop < 0)
            return false;
        destination = drop;
    }
    return TCustomGrid::CheckColumnDrag(origin, destination);
}

bool TCustomDBGrid::EndColumnDrag(int32_t& origin, int32_t& destination)
{
    if (ShowsObjectTitles()) {
        const int32_t drop = SiblingDropColumn(origin, destination);
        if (drop < 0)
            return false;
        destination = drop;
    }
    return TCustomGrid::EndColumnDrag(origin, destination);
}

TGridModel::TSizingHit TCustomDBGrid::CalcSizingState(int x, int y) const
{
    TSizingHit hit = TCustomGrid::CalcSizingState(x, y);
    if (hit.State != gsColSizing || !ShowsObjectTitles())
        return hit;
    // On the title of a parent group the edge belongs to the group, not to
    // the column below it: no sizing there.
    const int32_t dataCol = RawToDataColumn(hit.Index);
    const int32_t row = CalcCoordFromPoint(x, y, CalcDrawInfo()).Y;
    if (dataCol >= 0 && dataCol < FColumns->Count() && row >= 0 && row < FColumns->Items(dataCol)->Depth())
        return {};
    return hit;
}

} // namespace grids

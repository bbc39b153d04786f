// TBookmarkList: the multi-selected rows of the data grid.
#include "grids/db_grid.h"

#include <algorithm>
#include <cstdlib>

#include "data/field.h"
#include "grids/grid_errors.h"
#include "platform/syscolors.h"

namespace grids {

using namespace components;
using data::TDataSetState;

// Reached through the grid's data link, and may be null.
data::TDataSet* TBookmarkList::DataSet() const { return FGrid->DataLink()->DataSet(); }

// InvalidOp is raised when the link is inactive or no dataset is attached, so every caller of
// CurrentRow can throw.
data::TBookmark TBookmarkList::CurrentRow() const
{
    if (!FLinkActive || !DataSet())
        InvalidOp(SDataSetClosed);
    return DataSet()->Bookmark();
}

// An empty bookmark never counts as selected.
bool TBookmarkList::CurrentRowSelected() const
{
    const data::TBookmark b = CurrentRow();
    int index = 0;
    return !b.empty() && Find(b, index);
}

// On a miss, Find leaves index at the sorted insertion point, so inserting there keeps FList
// ordered. A request for the state the row already has changes nothing, and only the current row
// is redrawn.
void TBookmarkList::SetCurrentRowSelected(bool value)
{
    const data::TBookmark b = CurrentRow();
    if (b.empty())
        return;
    int index = 0;
    if (Find(b, index) == value)
        return;
    if (value)
        FList.insert(FList.begin() + index, b);
    else
        FList.erase(FList.begin() + index);
    FGrid->InvalidateRow(FGrid->Row());
}

// Binary search over FList, which is kept sorted by the dataset's CompareBookmarks, or by the
// bookmark's own < and == when there is no dataset. On a miss, index is where item would go: with
// 3 entries all smaller than item, lo ends at 3.
bool TBookmarkList::Find(const data::TBookmark& item, int& index) const
{
    int lo = 0, hi = Count() - 1;
    data::TDataSet* ds = DataSet();
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = ds ? ds->CompareBookmarks(FList[static_cast<size_t>(mid)], item)
                         : (FList[static_cast<size_t>(mid)] < item    ? -1
                            : FList[static_cast<size_t>(mid)] == item ? 0
                                                                      : 1);
        if (c == 0) {
            index = mid;
            return true;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    index = lo;
    return false;
}

int TBookmarkList::IndexOf(const data::TBookmark& item) const
{
    int index = -1;
    return Find(item, index) ? index : -1;
}

void TBookmarkList::Clear()
{
    if (FList.empty())
        return;
    FList.clear();
    FGrid->InvalidateGrid();
}

// Works from the back of the list. A bookmark no longer valid is dropped without deleting
// anything. If a delete throws, controls are re-enabled and the error rethrown, and the entries
// already handled are already gone from the list.
void TBookmarkList::Delete()
{
    data::TDataSet* ds = DataSet();
    if (!ds)
        return;
    ds->DisableControls();
    try {
        while (!FList.empty()) {
            const data::TBookmark b = FList.back();
            if (ds->BookmarkValid(b)) {
                ds->GotoBookmark(b);
                ds->Delete();
            }
            FList.pop_back();
        }
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    ds->EnableControls();
}

// Removes the bookmarks the dataset no longer accepts, walking backwards so that an erase does not
// move entries still to be checked. It returns whether any were removed.
bool TBookmarkList::Refresh()
{
    data::TDataSet* ds = DataSet();
    if (!ds)
        return false;
    ds->CheckBrowseMode();
    bool removed = false;
    for (int i = Count() - 1; i >= 0; --i)
        if (!ds->BookmarkValid(FList[static_cast<size_t>(i)])) {
            FList.erase(FList.begin() + i);
            removed = true;
        }
    ds->UpdateCursorPos();
    if (removed)
        FGrid->InvalidateGrid();
    return removed;
}

// Clear redraws the grid only when there was a selection to drop.
void TBookmarkList::LinkActive(bool value)
{
    Clear();
    FLinkActive = value;
}

} // namespace grids

// The data grid's record window: row count, activation and the reactions to
// dataset events (data changes, scrolling, editing state), and the vertical bar.
#include "grids/db_grid.h"
#include "grids/inplace_edit.h"

#include <algorithm>
#include <cstdlib>

#include "data/field.h"
#include "grids/grid_errors.h"
#include "platform/syscolors.h"

namespace grids {

using namespace components;
using data::TDataSetState;

void TCustomDBGrid::UpdateRowCount()
{
    const int32_t old = RowCount();
    if (RowCount() <= FTitleOffset)
        SetRowCount(FTitleOffset + 1);
    if (FixedRows() != FTitleOffset) {
        const TGridCoord topLeft = TopLeft();
        const int32_t col = Col();
        if (Row() < FTitleOffset)
            FocusCell(Col(), FTitleOffset, true);
        SetFixedRows(FTitleOffset);
        // Another number of title rows (object fields expanded or collapsed)
        // keeps the current column and the first column shown.
        if (col != Col() && col >= FixedCols() && col < ColCount()) {
            MoveColRow(col, Row(), true, false);
            SetLeftCol(std::clamp(topLeft.X, FixedCols(), ColCount() - 1));
            ClampInView(Current());
        }
    }
    if (FDataLink->Active() && FDataLink->RecordCount() > 0 && HandleAllocated()) {
        SetRowCount(1000);
        // The window always holds at least the current record, also when no
        // row fits the client area.
        FDataLink->SetBufferCount(std::max(1, VisibleRowCount()));
        // A record being typed into takes its editor to the row the new window
        // gives it before the rows below it go.
        if (const int32_t row = FDataLink->ActiveRecord() + FTitleOffset; TextPending() && row != Row())
            CarryCurrent(std::max(Col(), FixedCols()), row);
        SetRowCount(std::max(1, FDataLink->RecordCount()) + FTitleOffset);
        if (FOptions.Contains(dgRowSelect))
            SetTopRow(FixedRows());
        UpdateActive();
    } else {
        SetRowCount(FTitleOffset + 1);
    }
    if (old != RowCount())
        InvalidateGrid();
}

void TCustomDBGrid::UpdateActive()
{
    if (!FDataLink->Active() || !HandleAllocated() || InState(TComponentState::csLoading))
        return;
    const int32_t row = std::min(FDataLink->ActiveRecord() + FTitleOffset, RowCount() - 1);
    if (row != Row() && row >= FTitleOffset) {
        if (TextPending()) {
            // Text typed and not yet written means the same record, only in
            // another place of the window (it was resized): the editor moves
            // with it, text and all (a new record writes the text first).
            CarryCurrent(std::max(Col(), FixedCols()), row);
        } else {
            if (!FOptions.Contains(dgAlwaysShowEditor))
                HideEditor();
            MoveColRow(std::max(Col(), FixedCols()), row, false, false);
            InvalidateEditor();
        }
    }
    // Text being typed differs from the field until it is written: it is kept
    // (a change of the field itself reaches the editor through RecordChanged).
    data::TField* f = SelectedField();
    if (f && f->Text() != FEditText && !TextPending())
        InvalidateEditor();
}

void TCustomDBGrid::LinkActive(bool value)
{
    if (!value)
        HideEditor();
    FBookmarks.LinkActive(value);
    try {
        LayoutChanged();
    } catch (...) {
        FreePopupGrids();
        UpdateScrollBar();
        throw;
    }
    // The pop-up grids of nested datasets belong to the link's old dataset.
    FreePopupGrids();
    UpdateScrollBar();
    if (value && FOptions.Contains(dgAlwaysShowEditor))
        ShowEditor();
}

void TCustomDBGrid::DataChanged()
{
    if (!HandleAllocated())
        return;
    UpdateRowCount();
    UpdateScrollBar();
    UpdateActive();
    InvalidateEditor();
    InvalidateGrid();
}

void TCustomDBGrid::Scroll(int distance)
{
    if (!HandleAllocated())
        return;
    const TRect oldRow = BoxRect(0, Row(), ColCount() - 1, Row());
    if (FDataLink->ActiveRecord() >= RowCount() - FTitleOffset)
        UpdateRowCount();
    UpdateScrollBar();
    UpdateActive();
    InvalidatePixels(oldRow);
    InvalidatePixels(BoxRect(0, Row(), ColCount() - 1, Row()));
    if (distance != 0) {
        HideEditor();
        if (std::abs(distance) > VisibleRowCount()) {
            InvalidateGrid();
        } else {
            const TGridDrawInfo info = CalcDrawInfo();
            const int pitch = DefaultRowHeight() + (FOptions.Contains(dgRowLines) ? GridLineWidth() : 0);
            const TRect first = CellRect(0, FTitleOffset);
            const TRect band{0, info.Vert.FixedBoundary, info.Horz.GridExtent,
                             std::max(first.Bottom, info.Vert.GridExtent)};
            if (FOptions.Contains(dgIndicator) && FSelRow >= FTitleOffset)
                InvalidateCell(0, FSelRow);
            ScrollPixels(band, 0, -pitch * distance);
            if (FOptions.Contains(dgIndicator))
                InvalidateCell(0, Row());
        }
        if (FOptions.Contains(dgAlwaysShowEditor))
            ShowEditor();
    }
    if (!UpdateLocked())
        FlushPainting();
}

void TCustomDBGrid::RecordChanged(data::TField* field)
{
    if (!HandleAllocated())
        return;
    if (!field) {
        InvalidateGrid();
    } else {
        for (int i = 0; i < FColumns->Count(); ++i)
            if (FColumns->Items(i)->Field() == field)
                InvalidateCol(DataToRawColumn(i));
    }
    data::TField* selected = SelectedField();
    if ((!field || field == selected) && selected && selected->Text() != FEditText) {
        InvalidateEditor();
        DeselectEditor();
    }
}

void TCustomDBGrid::EditingChanged()
{
    if (FOptions.Contains(dgIndicator) && FSelRow >= 0 && FSelRow < RowCount())
        InvalidateCell(0, FSelRow);
}

void TCustomDBGrid::UpdateData()
{
    // The editor's text goes to the field only when it satisfies the edit
    // mask, whether the editor is in view or scrolled away.
    TCustomGrid::ValidateEditor();
    data::TField* f = SelectedField();
    if (f && f->Text() != FEditText)
        f->SetText(FEditText);
}

void TCustomDBGrid::UpdateScrollBar()
{
    if (!FDataLink->Active() || !HandleAllocated())
        return;
    data::TDataSet* ds = FDataLink->DataSet();
    platform::SCROLLINFO si;
    si.fMask = platform::SIF_ALL;
    bool show = true;
    if (ds->IsSequenced()) {
        const int count = ds->RecordCount();
        show = count > 1;
        const int page = std::max(1, VisibleRowCount());
        si.nMin = 1;
        si.nPage = static_cast<platform::UINT>(page);
        si.nMax = std::max(1, count) + page - 1;
        const TDataSetState st = ds->State();
        if (st == TDataSetState::dsInactive || st == TDataSetState::dsBrowse || st == TDataSetState::dsEdit)
            si.nPos = std::max(1, ds->RecNo());
        else {
            platform::SCROLLINFO cur;
            platform::GetScrollInfo(Handle(), platform::SB_VERT, cur);
            si.nPos = cur.nPos;
        }
    } else {
        si.nMin = 0;
        si.nMax = 4;
        si.nPage = 0;
        si.nPos = ds->Bof() ? 0 : ds->Eof() ? 4 : 2;
    }
    platform::ShowScrollBar(Handle(), platform::SB_VERT, show);
    if (show)
        platform::SetScrollInfo(Handle(), platform::SB_VERT, si, true);
    // The frame is laid out again when the bar comes or goes.
    if (show != FOldScrollBarVisible) {
        FOldScrollBarVisible = show;
        using namespace platform;
        SetWindowPos(Handle(), HWND(), 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOOWNERZORDER |
                         SWP_NOSENDCHANGING);
    }
}

} // namespace grids

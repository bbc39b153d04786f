// Keyboard, mouse, scroll bar and editing protocol of the data grid. Every
// move goes through the dataset; the grid follows the dataset's events.
#include <algorithm>

#include "app/application.h"
#include "controls/form.h"
#include "core/ustring.h"
#include "data/field.h"
#include "grids/db_grid.h"
#include "grids/db_grid_inplace_edit.h"
#include "grids/inplace_edit.h"
#include "platform/services.h"

namespace grids {

using namespace platform;
using controls::TShiftState;
using controls::TShiftStateItem;
using data::TDataSetState;

namespace {
// Turns keys, mouse presses, wheel turns and scroll-bar messages into moves of the linked dataset
// through FDataLink, and gives the grid's in-place editor the text, mask, style and permission of
// the selected column's field. Row moves run through NextRow, PriorRow and MoveByOne, which also
// keep the multi-select bookmark list and its anchor in step. Column moves run through MoveCol,
// which fires OnColExit and OnColEnter around FocusCell. An inserted row that was never edited is
// cancelled rather than stepped over. UpdateGuard pairs BeginUpdate with EndUpdate for a scope, so
// repainting waits until a compound move ends, also when it throws.
struct UpdateGuard {
    TCustomDBGrid* G;
    explicit UpdateGuard(TCustomDBGrid* g) : G(g) { G->BeginUpdate(); }
    ~UpdateGuard() { G->EndUpdate(); }
    UpdateGuard(const UpdateGuard&) = delete;
    UpdateGuard& operator=(const UpdateGuard&) = delete;
};
} // namespace

// Returns true when the grid may go on handling the input. A grid that cannot take focus, or is
// being designed, reports success without focusing. Otherwise it calls SetFocus and accepts either
// itself or its in-place editor holding focus. If focus still lies elsewhere it returns false, and
// MouseDown and VScroll then drop the event.
bool TCustomDBGrid::AcquireFocus()
{
    if (!CanFocus() || InState(components::TComponentState::csDesigning))
        return true;
    if (!Focused())
        SetFocus();
    if (Focused())
        return true;
    return InplaceEditor() && controls::FindControl(GetFocus()) == InplaceEditor();
}

// True only while the dataset is inserting a record that neither the dataset nor the link has
// marked modified: the blank row that navigation cancels instead of keeping.
bool TCustomDBGrid::InsertPendingUntouched() const
{
    data::TDataSet* ds = FDataLink->DataSet();
    return ds && ds->State() == TDataSetState::dsInsert && !ds->Modified() && !FDataLink->Modified();
}

// Bookmarks and the shift-selection run are only kept with dgMultiSelect, so without it this does
// nothing.
void TCustomDBGrid::ClearSelection()
{
    if (FOptions.Contains(dgMultiSelect)) {
        FBookmarks.Clear();
        FSelecting = false;
    }
}

// Moves the current record by distance inside one update. With dgMultiSelect, select and shift it
// grows or shrinks a range from FSelectionAnchor: the first step records the anchor and marks both
// the row left and the row reached. Any other move clears the selection first.
void TCustomDBGrid::MoveByOne(int distance, bool select, bool shift)
{
    UpdateGuard lock(this);
    if (FOptions.Contains(dgMultiSelect) && FDataLink->Active()) {
        if (select && shift) {
            if (!FSelecting) {
                FSelectionAnchor = FBookmarks.CurrentRow();
                FBookmarks.SetCurrentRowSelected(true);
                FSelecting = true;
                FDataLink->MoveBy(distance);
                FBookmarks.SetCurrentRowSelected(true);
                return;
            }
            data::TDataSet* ds = FDataLink->DataSet();
            // c compares the current row with the anchor. Moving down while above the anchor, or
            // up while below it, walks back toward it, so the row being left is unmarked;
            // otherwise the row reached is marked. For example, with the anchor at record 5 and
            // the current at 3, Shift+Down unmarks 3 and lands on 4.
            const int c = ds->CompareBookmarks(FBookmarks.CurrentRow(), FSelectionAnchor);
            const bool towardsAnchor = (distance > 0 && c < 0) || (distance < 0 && c > 0);
            if (towardsAnchor) {
                FBookmarks.SetCurrentRowSelected(false);
                FDataLink->MoveBy(distance);
            } else {
                FDataLink->MoveBy(distance);
                FBookmarks.SetCurrentRowSelected(true);
            }
            return;
        }
        ClearSelection();
    }
    FDataLink->MoveBy(distance);
}

// With an untouched insert pending, the step down is the cancel itself, and nothing happens if
// that blank row is at Eof. Otherwise the move runs through MoveByOne.
void TCustomDBGrid::NextRow(bool select, bool shift)
{
    data::TDataSet* ds = FDataLink->DataSet();
    if (InsertPendingUntouched()) {
        if (FDataLink->Eof())
            return;
        ds->Cancel();
    } else {
        MoveByOne(1, select, shift);
    }
    // Stepping off the last record appends a new one, but only when the dataset, the grid and
    // dgEditing all allow edits.
    if (FDataLink->Eof() && ds->CanModify() && !FReadOnly && FOptions.Contains(dgEditing)) {
        // The new record starts with the editor closed, as any row the grid
        // moves to; in a full grid the append scrolls the window and leaves the
        // current row where it was, so the row change alone would not close it.
        if (!FOptions.Contains(dgAlwaysShowEditor))
            HideEditor();
        ds->Append();
    }
}

// Up from an untouched blank row at Eof cancels it; any other case moves one row back through
// MoveByOne.
void TCustomDBGrid::PriorRow(bool select, bool shift)
{
    if (InsertPendingUntouched() && FDataLink->Eof())
        FDataLink->DataSet()->Cancel();
    else
        MoveByOne(-1, select, shift);
}

// Asks only with dgConfirmDelete, and picks the wording by whether more than one row is
// bookmarked. It uses the application's MessageBox when an application object exists, else the
// platform box with no owner window. Any answer but Cancel counts as consent.
bool TCustomDBGrid::DeletePrompt()
{
    const char* text = FBookmarks.Count() > 1 ? SDeleteMultipleRecordsQuestion : SDeleteRecordQuestion;
    if (!FOptions.Contains(dgConfirmDelete))
        return true;
    const std::u16string msg = core::FromAscii(text);
    const UINT flags = MB_OKCANCEL | MB_ICONQUESTION;
    const int answer = app::Application ? app::Application->MessageBox(msg, u"Confirm", flags)
                                        : platform::MessageBox(HWND{}, msg, u"Confirm", flags);
    return answer != IDCANCEL;
}

// Steps the column one way and wraps to the next or prior row past either edge, until TabStops
// accepts a column or the scan comes back to the start column. The 2 * ColCount() + 2 step limit
// ends the loop when no column is a tab stop; for example, 5 columns give at most 12 steps.
void TCustomDBGrid::Tab(bool goForward)
{
    UpdateGuard lock(this);
    const int32_t start = Col();
    int32_t c = start;
    // Each column is visited at most once per direction and row change.
    for (int32_t steps = 0; steps <= 2 * ColCount() + 2; ++steps) {
        c += goForward ? 1 : -1;
        if (c >= ColCount()) {
            NextRow(false, false);
            // After a row change the scan restarts at FIndicatorOffset, the first data column, so
            // the indicator is skipped.
            c = FIndicatorOffset;
        } else if (c < FIndicatorOffset) {
            PriorRow(false, false);
            c = ColCount() - 1;
        }
        if (c == start)
            return;
        if (TabStops(c)) {
            MoveCol(c, 0);
            return;
        }
    }
}

// Hands pending editor text to the link and clamps rawCol to the data columns. With a non-zero
// direction it then walks past zero-width columns, and drops the move if the walk leaves the grid.
// For example, with data columns 1 to 4 and column 4 zero-wide, MoveCol(4, -1) lands on 3.
void TCustomDBGrid::MoveCol(int32_t rawCol, int direction)
{
    FDataLink->UpdateDataNow();
    const int32_t last = ColCount() - 1;
    if (last < FIndicatorOffset)
        return;
    rawCol = std::clamp(rawCol, FIndicatorOffset, last);
    if (direction != 0) {
        while (rawCol >= FIndicatorOffset && rawCol <= last && ColWidths(rawCol) <= 0)
            rawCol += direction;
        if (rawCol < FIndicatorOffset || rawCol > last)
            return;
    }
    if (rawCol == Col())
        return;
    // FInColExit stops an OnColExit handler that moves the column itself from firing the exit
    // event again. If the handler changed Col, that move stands and this one is abandoned. The
    // flag is reset on throw so later moves still fire the event.
    if (!FInColExit) {
        const int32_t before = Col();
        FInColExit = true;
        try {
            OnColExit(this);
        } catch (...) {
            FInColExit = false;
            throw;
        }
        FInColExit = false;
        if (Col() != before)
            return;
    }
    // The editor is closed before the focus changes cell, unless dgAlwaysShowEditor keeps it
    // shown.
    if (!FOptions.Contains(dgAlwaysShowEditor))
        HideEditor();
    FocusCell(rawCol, Row(), true);
    OnColEnter(this);
}

// The base class sees the key first. The key is ignored here when the base class zeroed it, when
// the link is inactive, or when CanGridAcceptKey refuses it. Left and right are swapped in
// right-to-left layout so the arrows follow the screen. Ctrl keys jump to the window edges, the
// first or last column, or the first or last record, or delete. Plain keys move by row, page,
// column or tab, and drive insert, escape and F2.
void TCustomDBGrid::KeyDown(uint16_t& key, TShiftState shift)
{
    controls::TWinControl::KeyDown(key, shift);
    if (key == 0 || !FDataLink->Active() ||
        !CanGridAcceptKey(key,
                          TGridShift{shift.Contains(TShiftStateItem::ssShift), shift.Contains(TShiftStateItem::ssCtrl),
                                     shift.Contains(TShiftStateItem::ssAlt)}))
        return;
    data::TDataSet* ds = FDataLink->DataSet();
    const bool ctrl = shift.Contains(TShiftStateItem::ssCtrl);
    const bool sh = shift.Contains(TShiftStateItem::ssShift);
    const bool alt = shift.Contains(TShiftStateItem::ssAlt);
    uint16_t k = key;
    if (UseRightToLeftAlignment()) {
        if (k == VK_LEFT)
            k = VK_RIGHT;
        else if (k == VK_RIGHT)
            k = VK_LEFT;
    }
    // With one data column, or with whole-row selection, Home and End have no column to jump to,
    // so they go to the first or last record.
    const bool singleColumn = ColCount() - FIndicatorOffset <= 1 || FOptions.Contains(dgRowSelect);
    if (ctrl) {
        switch (k) {
        case VK_UP:
        case VK_PRIOR:
            ClearSelection();
            // ActiveRecord is the current row's index within the buffered window, so moving back
            // by it lands on the window's top row; for example, index 4 moves by -4.
            FDataLink->MoveBy(-FDataLink->ActiveRecord());
            break;
        case VK_DOWN:
        case VK_NEXT:
            ClearSelection();
            // Lands on the window's last buffered row: with 10 buffered rows and the current row
            // at index 3, it moves by 10 - 3 - 1 = 6.
            FDataLink->MoveBy(FDataLink->BufferCount() - FDataLink->ActiveRecord() - 1);
            break;
        case VK_LEFT: MoveCol(FIndicatorOffset, 1); break;
        case VK_RIGHT: MoveCol(ColCount() - 1, -1); break;
        case VK_HOME:
            ClearSelection();
            ds->First();
            break;
        case VK_END:
            ClearSelection();
            ds->Last();
            break;
        case VK_DELETE:
            if (!FReadOnly && !ds->IsEmpty() && ds->CanModify() && DeletePrompt()) {
                // When rows are bookmarked, the delete goes through the bookmark list; otherwise
                // only the current record is deleted.
                if (FBookmarks.Count() > 0)
                    FBookmarks.Delete();
                else
                    ds->Delete();
            }
            break;
        default: break;
        }
        return;
    }
    switch (k) {
    case VK_UP: PriorRow(true, sh); break;
    case VK_DOWN: NextRow(true, sh); break;
    case VK_PRIOR:
        ClearSelection();
        FDataLink->MoveBy(-VisibleRowCount());
        break;
    case VK_NEXT:
        ClearSelection();
        FDataLink->MoveBy(VisibleRowCount());
        break;
    case VK_LEFT:
        if (FOptions.Contains(dgRowSelect))
            PriorRow(false, false);
        else
            MoveCol(Col() - 1, -1);
        break;
    case VK_RIGHT:
        if (FOptions.Contains(dgRowSelect))
            NextRow(false, false);
        else
            MoveCol(Col() + 1, 1);
        break;
    case VK_HOME:
        if (singleColumn) {
            ClearSelection();
            ds->First();
        } else {
            MoveCol(FIndicatorOffset, 1);
        }
        break;
    case VK_END:
        if (singleColumn) {
            ClearSelection();
            ds->Last();
        } else {
            MoveCol(ColCount() - 1, -1);
        }
        break;
    case VK_INSERT:
        if (ds->CanModify() && !FReadOnly && FOptions.Contains(dgEditing)) {
            ClearSelection();
            ds->Insert();
        }
        break;
    case VK_TAB:
        if (!alt)
            Tab(!sh);
        break;
    case VK_ESCAPE:
        // Escape first resets the link, which drops pending editor text if there is any and
        // otherwise cancels the dataset's edit or insert.
        FDataLink->Reset();
        ClearSelection();
        if (!FOptions.Contains(dgAlwaysShowEditor))
            HideEditor();
        break;
    case VK_F2: SetEditorMode(true); break;
    default: break;
    }
}

void TCustomDBGrid::KeyPress(char16_t& key)
{
    // Except with dgAlwaysShowEditor, Enter hands the editor's text to the link before the base
    // class handles the key.
    if (!FOptions.Contains(dgAlwaysShowEditor) && key == u'\r')
        FDataLink->UpdateDataNow();
    TCustomGrid::KeyPress(key);
}

// ---- mouse -----------------------------------------------------------------------------------

void TCustomDBGrid::MouseDown(controls::TMouseButton button, TShiftState shift, int x, int y)
{
    // A press is dropped when the grid cannot take focus for it.
    if (!AcquireFocus())
        return;
    const TGridCoord cell = MouseCoord(x, y);
    FPressedTitleRow = cell.Y;
    // The expand button of an object field's title expands or collapses its column.
    if (button == controls::TMouseButton::mbLeft && !Sizing(x, y))
        if (TColumn* c = ExpandButtonAt(x, y)) {
            // Text typed into one of the columns that go goes to its field first.
            if (FDataLink->Active())
                FDataLink->UpdateDataNow();
            c->SetExpanded(!c->Expanded());
            ReleaseCapture();
            return;
        }
    const bool titleRow = cell.Y >= 0 && cell.Y < FTitleOffset &&
                          (InState(components::TComponentState::csDesigning) || FOptions.Contains(dgColumnResize) ||
                           FOptions.Contains(dgTitleClick));
    // Sizing handles, fixed cells, positions outside the cells (coordinate -1) and clickable or
    // resizable title rows go to the base grid. Editor text is still handed on first when a data
    // column or an edit is involved.
    const bool generic = Sizing(x, y) || cell.X < 0 || cell.Y < 0 || titleRow;
    if (generic) {
        if (FDataLink->Active() && (cell.X >= 0 || FDataLink->Editing()))
            FDataLink->UpdateDataNow();
        TCustomGrid::MouseDown(button, shift, x, y);
        return;
    }
    SetControlState(ControlState() - controls::TControlState{controls::TControlStateItem::csClicked});
    if (button == controls::TMouseButton::mbLeft && shift.Contains(TShiftStateItem::ssDouble))
        DblClick();
    // Without records a press on a data cell moves nothing.
    if (FDataLink->Active()) {
        UpdateGuard lock(this);
        FDataLink->UpdateDataNow();
        HideEditor();
        const TGridCoord old = Current();
        if (cell.Y >= FTitleOffset && cell.Y != Row()) {
            // delta is counted in grid rows, and a pending blank row leaves the count when it is
            // cancelled. For example, from blank row 2 a press on row 5 gives delta 3, which
            // becomes 2. With the blank row at Eof, a press on the row just above gives delta -1,
            // which becomes 0, so the insert is only cancelled.
            int delta = cell.Y - Row();
            // The empty new row disappears when it is left untouched.
            if (InsertPendingUntouched()) {
                if (delta > 0)
                    --delta;
                else if (FDataLink->Eof())
                    ++delta;
            }
            if (delta != 0)
                FDataLink->MoveBy(delta);
            else
                FDataLink->DataSet()->Cancel();
        }
        // Row-select grids keep their column; otherwise the pressed column becomes current through
        // MoveCol and its events.
        if (cell.X >= FIndicatorOffset && !FOptions.Contains(dgRowSelect))
            MoveCol(cell.X, 0);
        if (button == controls::TMouseButton::mbLeft) {
            // A plain left press restarts the selection at this row, and Ctrl toggles only this
            // row. FSelecting is reset so that the next Shift+arrow takes a new anchor.
            if (FOptions.Contains(dgMultiSelect)) {
                FSelecting = false;
                if (shift.Contains(TShiftStateItem::ssCtrl)) {
                    FBookmarks.SetCurrentRowSelected(!FBookmarks.CurrentRowSelected());
                } else {
                    FBookmarks.Clear();
                    FBookmarks.SetCurrentRowSelected(true);
                }
            }
            // A press on the cell that was already current opens the editor. A press that moved
            // the cell only invalidates the editor, unless dgAlwaysShowEditor is set.
            if ((cell.X == old.X && cell.Y == old.Y) || FOptions.Contains(dgAlwaysShowEditor))
                ShowEditor();
            else
                InvalidateEditor();
        }
    }
    // The editor receives the message time of each left press that reaches this point.
    if (button == controls::TMouseButton::mbLeft && InplaceEditor())
        InplaceEditor()->GridClicked(GetMessageTime());
    controls::TWinControl::MouseDown(button, shift, x, y);
}

// Releases that end a column or row resize, and releases of other buttons, fire no click. Over a
// title, a release fires OnTitleClick for the column under the mouse, and only with dgTitleClick.
// Over a data row, it fires OnCellClick for the selected column, not for the column under the
// mouse.
void TCustomDBGrid::MouseUp(controls::TMouseButton button, TShiftState shift, int x, int y)
{
    const bool wasSizing = GridState() == gsColSizing || GridState() == gsRowSizing;
    TCustomGrid::MouseUp(button, shift, x, y);
    if (wasSizing || button != controls::TMouseButton::mbLeft)
        return;
    // A release over the editor the press opened belongs to the editor.
    if (TInplaceEdit* e = InplaceEditor(); e && e->EditorVisible() && e->BoundsRect().Contains({x, y}))
        return;
    const TGridCoord cell = MouseCoord(x, y);
    const int32_t dataCol = RawToDataColumn(cell.X);
    if (cell.X < FIndicatorOffset || dataCol < 0 || dataCol >= FColumns->Count() || cell.Y < 0)
        return;
    if (cell.Y < FTitleOffset) {
        if (FOptions.Contains(dgTitleClick))
            OnTitleClick(FColumns->Items(dataCol));
    } else if (SelectedIndex() >= 0 && SelectedIndex() < FColumns->Count()) {
        OnCellClick(FColumns->Items(SelectedIndex()));
    }
}

// WheelEvent is offered the wheel first. If it does not take it, the wheel moves one record down,
// and the event is reported unhandled only when the link is inactive.
bool TCustomDBGrid::DoMouseWheelDown(TShiftState shift, TPoint pos)
{
    if (WheelEvent(true, shift, pos))
        return true;
    if (!FDataLink->Active())
        return false;
    FDataLink->MoveBy(1);
    return true;
}

bool TCustomDBGrid::DoMouseWheelUp(TShiftState shift, TPoint pos)
{
    if (WheelEvent(false, shift, pos))
        return true;
    if (!FDataLink->Active())
        return false;
    FDataLink->MoveBy(-1);
    return true;
}

// Vertical auto-scroll moves one record past the window edge. From index 3, -ActiveRecord - 1 is
// -4, one above the top row. With 10 records, RecordCount - ActiveRecord is 7, which reaches index
// 10, one past the last row. Horizontal parts go to the base grid.
void TCustomDBGrid::TimedScroll(TGridScrollDirections direction)
{
    if (!FDataLink->Active())
        return;
    if (direction.Contains(sdUp))
        FDataLink->MoveBy(-FDataLink->ActiveRecord() - 1);
    else if (direction.Contains(sdDown))
        FDataLink->MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord());
    const TGridScrollDirections horz = direction - TGridScrollDirections{sdUp, sdDown};
    if (!horz.Empty())
        TCustomGrid::TimedScroll(horz);
}

// With dgCancelOnExit, leaving the grid cancels an untouched blank insert. Otherwise pending
// editor text is handed on, and if that throws, focus is put back on the grid before the error
// propagates.
void TCustomDBGrid::DoExit()
{
    data::TDataSet* ds = FDataLink->DataSet();
    if (FDataLink->Active() && FOptions.Contains(dgCancelOnExit) && InsertPendingUntouched()) {
        ds->Cancel();
    } else {
        try {
            FDataLink->UpdateDataNow();
        } catch (...) {
            SetFocus();
            throw;
        }
    }
    TCustomGrid::DoExit();
}

void TCustomDBGrid::VScroll(int code)
{
    if (!AcquireFocus() || !FDataLink->Active())
        return;
    data::TDataSet* ds = FDataLink->DataSet();
    switch (code) {
    // Line scrolling uses the same edge arithmetic as TimedScroll: one record above the window's
    // top row, or one past its last row.
    case SB_LINEUP: FDataLink->MoveBy(-FDataLink->ActiveRecord() - 1); break;
    case SB_LINEDOWN: FDataLink->MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord()); break;
    case SB_PAGEUP: FDataLink->MoveBy(-VisibleRowCount()); break;
    case SB_PAGEDOWN: FDataLink->MoveBy(VisibleRowCount()); break;
    case SB_THUMBPOSITION:
        // For a sequenced dataset the thumb position is read as a record number. A position of 1
        // or less goes to the first record, one at or above RecordCount goes to the last, and any
        // other sets RecNo.
        if (ds->IsSequenced()) {
            SCROLLINFO si;
            si.fMask = SIF_ALL;
            GetScrollInfo(Handle(), SB_VERT, si);
            if (si.nTrackPos <= 1)
                ds->First();
            else if (si.nTrackPos >= ds->RecordCount())
                ds->Last();
            else
                ds->SetRecNoProp(si.nTrackPos);
        } else {
            SCROLLINFO si;
            GetScrollInfo(Handle(), SB_VERT, si);
            // Otherwise the thumb position is one of five spots, 0 to 4: the ends jump to the
            // first or last record, 1 and 3 page by the visible row count, and 2 does nothing.
            switch (si.nTrackPos) {
            case 0: ds->First(); break;
            case 1: FDataLink->MoveBy(-VisibleRowCount()); break;
            case 3: FDataLink->MoveBy(VisibleRowCount()); break;
            case 4: ds->Last(); break;
            default: break;
            }
        }
        break;
    case SB_TOP: ds->First(); break;
    case SB_BOTTOM: ds->Last(); break;
    default: break;
    }
}

void TCustomDBGrid::WndProc(controls::TMessage& m)
{
    switch (m.Msg) {
    // Vertical scroll messages are handled here entirely, so the base grid never scrolls rows on
    // its own.
    case WM_VSCROLL:
        VScroll(LOWORD(m.WParam));
        m.Result = 0;
        return;
    case CM_DEFERLAYOUT:
        // A deferred layout finishes only once the layout lock can be taken; otherwise it is
        // posted again.
        if (AcquireLayoutLock())
            EndLayout();
        else
            PostDeferredLayout(); // still locked: once more later
        m.Result = 0;
        return;
    case WM_SIZE:
        TCustomGrid::WndProc(m);
        // After a resize, the row count and the scroll bar follow the new size unless updates are
        // locked. The whole title strip, down to the fixed-row boundary, is then invalidated.
        if (!UpdateLocked() && FDataLink && FDataLink->Active()) {
            UpdateRowCount();
            UpdateScrollBar();
        }
        if (FOptions.Contains(dgTitles))
            InvalidatePixels({0, 0, ClientWidth(), CalcDrawInfo().Vert.FixedBoundary});
        return;
    default: break;
    }
    TCustomGrid::WndProc(m);
}

void TCustomDBGrid::TopLeftChanged()
{
    TCustomGrid::TopLeftChanged();
    // Scrolling invalidates the whole title strip, because a title drawn across several columns
    // changes with the left column.
    if (FOptions.Contains(dgTitles) && HandleAllocated())
        InvalidatePixels({0, 0, ClientWidth(), CalcDrawInfo().Vert.FixedBoundary});
}

// Copies the grid width of each showing column back into its TColumn, once loading is done and the
// link is active or the columns are customised. The copy runs under the layout lock, which is
// released also on throw; if the lock is already held, nothing is copied.
void TCustomDBGrid::ColWidthsChanged()
{
    TCustomGrid::ColWidthsChanged();
    if (InState(components::TComponentState::csLoading))
        return;
    if (!FDataLink->Active() && FColumns->State() != TDBGridColumnsState::csCustomized)
        return;
    if (!AcquireLayoutLock())
        return;
    try {
        for (int i = 0; i < FColumns->Count(); ++i) {
            const int32_t raw = DataToRawColumn(i);
            // A column whose raw index lies at or past ColCount has no grid width to copy.
            if (raw < ColCount() && FColumns->Items(i)->Showing())
                FColumns->Items(i)->SetWidth(ColWidths(raw));
        }
    } catch (...) {
        EndLayout();
        throw;
    }
    EndLayout();
}

// Maps the dragged raw columns to data columns and ignores the indicator and out-of-range
// positions. It reorders the TColumn collection before firing OnColumnMoved with the data indexes.
void TCustomDBGrid::ColumnMoved(int32_t from, int32_t to)
{
    const int32_t f = RawToDataColumn(from), t = RawToDataColumn(to);
    if (f < 0 || t < 0 || f >= FColumns->Count() || t >= FColumns->Count())
        return;
    FColumns->Items(f)->SetIndex(t);
    OnColumnMoved(this, f, t);
}

// ---- editing protocol ------------------------------------------------------------------------

bool TCustomDBGrid::CanEditShow() const
{
    // No editor is shown while a layout is in progress, that is, while FLayoutLock is above zero.
    if (FLayoutLock > 0)
        return false;
    return TCustomGrid::CanEditShow();
}

// Allows editing only when the grid, the link, the column and the field are all writable. Binary,
// memo, object and dataset fields accept typed text only when the field has an OnSetText handler.
// On success it puts the dataset into edit through the link and flags the link modified, so
// RecordChanged and UpdateData later write the text. It returns false if the dataset did not enter
// edit.
bool TCustomDBGrid::CanEditModify()
{
    if (FReadOnly || !FDataLink->Active() || FDataLink->ReadOnly())
        return false;
    const int32_t i = SelectedIndex();
    if (i < 0 || i >= FColumns->Count() || FColumns->Items(i)->ReadOnly())
        return false;
    data::TField* f = SelectedField();
    if (!f || !f->CanModify())
        return false;
    using data::TFieldType;
    switch (f->DataType()) {
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
    case TFieldType::ftBlob:
    case TFieldType::ftMemo:
    case TFieldType::ftGraphic:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftParadoxOle:
    case TFieldType::ftDBaseOle:
    case TFieldType::ftTypedBinary:
    case TFieldType::ftCursor:
    case TFieldType::ftADT:
    case TFieldType::ftArray:
    case TFieldType::ftReference:
    case TFieldType::ftDataSet:
        if (!f->OnSetText)
            return false;
        break;
    default: break;
    }
    FDataLink->Edit();
    const bool editing = FDataLink->Editing();
    if (editing)
        FDataLink->SetModified();
    return editing;
}

bool TCustomDBGrid::CanEditAcceptKey(char16_t key)
{
    data::TField* f = SelectedField();
    return FDataLink->Active() && f && f->IsValidChar(key);
}

std::u16string TCustomDBGrid::GetEditText(int32_t col, int32_t)
{
    const int32_t i = RawToDataColumn(col);
    data::TField* f = i >= 0 && i < FColumns->Count() ? FColumns->Items(i)->Field() : nullptr;
    // FEditText caches the field's text as the editor's value, and SetEditText stores the editor's
    // text back into it.
    FEditText = FDataLink->Active() && f ? f->Text() : std::u16string();
    return FEditText;
}

void TCustomDBGrid::SetEditText(int32_t, int32_t, const std::u16string& value) { FEditText = value; }

int TCustomDBGrid::GetEditLimit()
{
    data::TField* f = SelectedField();
    // String and wide-string fields limit input to their Size; every other type returns 0.
    if (f && (f->DataType() == data::TFieldType::ftString || f->DataType() == data::TFieldType::ftWideString))
        return f->Size();
    return 0;
}

std::u16string TCustomDBGrid::GetEditMask(int32_t col, int32_t)
{
    const int32_t i = RawToDataColumn(col);
    data::TField* f = i >= 0 && i < FColumns->Count() ? FColumns->Items(i)->Field() : nullptr;
    return FDataLink->Active() && f ? f->EditMask() : std::u16string();
}

TEditStyle TCustomDBGrid::GetEditStyle(int32_t, int32_t)
{
    const int32_t i = SelectedIndex();
    if (i < 0 || i >= FColumns->Count())
        return esSimple;
    TColumn* c = FColumns->Items(i);
    // The column's button style decides first: an ellipsis style gives esEllipsis and no button
    // gives esSimple. Any other style falls through to the field.
    switch (c->ButtonStyle()) {
    case TColumnButtonStyle::cbsEllipsis: return esEllipsis;
    case TColumnButtonStyle::cbsNone: return esSimple;
    default: break;
    }
    data::TField* f = c->Field();
    if (!f)
        return esSimple;
    if (f->Lookup()) {
        // A lookup drops down the rows of its lookup dataset when the key it
        // would write may be written; only a column made read-only itself
        // hides the list (a read-only grid shows it, and the choice is refused).
        data::TDataSet* ds = f->DataSet();
        const bool columnReadOnly = c->AssignedValues().Contains(TColumnValue::cvReadOnly) && c->ReadOnly();
        const bool editable = ds && !LookupKeyReadOnly(*f, true) && !columnReadOnly && !f->ReadOnly() &&
                              FDataLink->Active() && !FDataLink->ReadOnly();
        if (!editable)
            return esSimple;
        if (auto* e = dynamic_cast<TDBGridInplaceEdit*>(InplaceEditor()))
            e->SetUseDataList(true);
        return esPickList;
    }
    // A column pick list shows as a drop-down only on a writable column. Reference and dataset
    // fields get an ellipsis button.
    if (!c->PickList().empty() && !c->ReadOnly())
        return esPickList;
    if (f->DataType() == data::TFieldType::ftReference || f->DataType() == data::TFieldType::ftDataSet)
        return esEllipsis;
    return esSimple;
}

void TCustomDBGrid::StyleEditor(TInplaceEdit& editor)
{
    // The editor's colour and font follow the selected column; without a valid column, the base
    // grid's styling applies.
    const int32_t i = SelectedIndex();
    if (i < 0 || i >= FColumns->Count()) {
        TCustomGrid::StyleEditor(editor);
        return;
    }
    TColumn* c = FColumns->Items(i);
    editor.SetColor(c->Color());
    editor.SetFont(c->Font());
}

std::unique_ptr<TInplaceEdit> TCustomDBGrid::CreateEditor() { return std::make_unique<TDBGridInplaceEdit>(nullptr); }

void TCustomDBGrid::EditButtonClick()
{
    // A handler on OnEditButtonClick replaces the built-in popup editor for the selected column.
    if (OnEditButtonClick) {
        OnEditButtonClick(this);
        return;
    }
    const int32_t i = SelectedIndex();
    if (i >= 0 && i < FColumns->Count())
        ShowPopupEditor(FColumns->Items(i));
}

} // namespace grids

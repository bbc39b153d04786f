// The grid control: window creation, messages, the model's view requests and
// the editor protocol.
#include "grids/grid_control.h"

#include <algorithm>

#include "controls/form.h"
#include "grids/grid_colors.h"
#include "grids/inplace_edit.h"
#include "platform/syscolors.h"

namespace grids {

using namespace platform;
using controls::TMessage;
using controls::TShiftState;
using controls::TShiftStateItem;

DEFINE_CLASS(TCustomGrid)
END_CLASS

namespace {
constexpr uintptr_t GridTimerId = 1;

// Only shift, ctrl and alt reach the model; the double-click flag travels on its own as
// MouseDown's `dbl` argument.
TGridShift ToGridShift(TShiftState s)
{
    return {s.Contains(TShiftStateItem::ssShift), s.Contains(TShiftStateItem::ssCtrl),
            s.Contains(TShiftStateItem::ssAlt)};
}

// Right and middle map across; every other button, left included, becomes mbLeft.
grids::TMouseButton ToGridButton(controls::TMouseButton b)
{
    switch (b) {
    case controls::TMouseButton::mbRight: return mbRight;
    case controls::TMouseButton::mbMiddle: return mbMiddle;
    default: return mbLeft;
    }
}

// Any code not listed, such as SB_ENDSCROLL, becomes scEndScroll.
TScrollCode ToScrollCode(int code)
{
    switch (code) {
    case SB_LINEUP: return scLineUp;
    case SB_LINEDOWN: return scLineDown;
    case SB_PAGEUP: return scPageUp;
    case SB_PAGEDOWN: return scPageDown;
    case SB_THUMBPOSITION: return scPosition;
    case SB_THUMBTRACK: return scTrack;
    case SB_TOP: return scTop;
    case SB_BOTTOM: return scBottom;
    default: return scEndScroll;
    }
}
} // namespace

TCustomGrid::TCustomGrid(components::TComponent* owner) : controls::TWinControl(owner)
{
    // The grid reports a double click itself, from its mouse-down handling:
    // the framework's own report would make every double click count twice.
    SetControlStyle(ControlStyle() +
                    controls::TControlStyle{controls::TControlStyleItem::csCaptureMouse,
                                            controls::TControlStyleItem::csOpaque,
                                            controls::TControlStyleItem::csClickEvents} -
                    controls::TControlStyle{controls::TControlStyleItem::csDoubleClicks});
    SetTabStop(true);
    SetColor(core::clWindow);
    FGradientEndColor = DefaultGradientEndColor();
    // Resolves the style actually used from the one asked for: gdsThemed by default, which becomes
    // gdsClassic because ThemedDrawingAvailable answers false.
    SetDrawingStyle(FDrawingStyle);
    // The first size fits every cell at its default extent, without room for grid lines.
    SetBounds(Left(), Top(), ColCount() * DefaultColWidth(), RowCount() * DefaultRowHeight());
}

TCustomGrid::~TCustomGrid()
{
    // The timer exists only on a live window, so it is killed only when there is a handle.
    if (HandleAllocated())
        KillTimer(Handle(), GridTimerId);
    // The editor is a child window of the grid: it goes first.
    FInplaceEdit.reset();
}

// --- Properties ---

void TCustomGrid::SetFixedColor(core::TColor c)
{
    // An unchanged value returns early, so assigning the same colour does not repaint the whole
    // grid.
    if (c == FFixedColor)
        return;
    FFixedColor = c;
    InvalidateGrid();
}

void TCustomGrid::SetDrawingStyle(TGridDrawingStyle s)
{
    FDrawingStyle = s;
    FInternalDrawingStyle = s == gdsThemed && !ThemedDrawingAvailable() ? gdsClassic : s;
    InvalidateGrid();
}

// Worked through AdjustLuma: 0xF0F0F0 is a grey of lightness 0.941, lowered by 25/240 to 0.837,
// giving 213 in each channel, so 0xD5D5D5.
core::TColor TCustomGrid::DefaultGradientEndColor() { return static_cast<core::TColor>(ShadowColor(0xF0F0F0, -25)); }

void TCustomGrid::SetGradientStartColor(core::TColor c)
{
    if (c == FGradientStartColor)
        return;
    FGradientStartColor = c;
    InvalidateGrid();
}

void TCustomGrid::SetGradientEndColor(core::TColor c)
{
    if (c == FGradientEndColor)
        return;
    FGradientEndColor = c;
    InvalidateGrid();
}

void TCustomGrid::SetDefaultDrawing(bool v)
{
    if (v == FDefaultDrawing)
        return;
    FDefaultDrawing = v;
    InvalidateGrid();
}

void TCustomGrid::SetBorderStyle(TGridBorderStyle s)
{
    if (s == FBorderStyle)
        return;
    FBorderStyle = s;
    // The border is a window style (WS_EX_CLIENTEDGE in CreateParams), so it only takes effect
    // when the window is created again.
    if (HandleAllocated())
        RecreateWnd();
}

void TCustomGrid::SetGridScrollBars(TScrollStyle s)
{
    if (s == ScrollBars())
        return;
    SetScrollBars(s);
    // The bars are WS_VSCROLL and WS_HSCROLL style bits set in CreateParams, so a change needs the
    // window recreated.
    if (HandleAllocated())
        RecreateWnd();
}

bool TCustomGrid::IsActiveControl() const
{
    // With a form, the grid must be the form's active control, and that form must be the screen's
    // active form whenever the screen reports one.
    if (controls::TCustomForm* form = controls::GetParentForm(this)) {
        if (form->ActiveControl() != this)
            return false;
        return !controls::Screen || !controls::Screen->ActiveCustomForm() ||
               controls::Screen->ActiveCustomForm() == form;
    }
    if (!HandleAllocated())
        return false;
    const HWND self = const_cast<TCustomGrid*>(this)->Handle();
    // Without a form, the grid counts as active when the focused window or any of its parents is
    // the grid itself.
    for (HWND h = GetFocus(); IsWindow(h); h = GetParent(h))
        if (h == self)
            return true;
    return false;
}

void TCustomGrid::ChangeScale(int m, int d, bool isDpiChange)
{
    controls::TWinControl::ChangeScale(m, d, isDpiChange);
    // The model rescales only when the factor is not 1.
    if (m != d)
        TGridModel::ChangeScale(m, d);
}

// --- Window ---

void TCustomGrid::CreateParams(TCreateParams& params)
{
    controls::TWinControl::CreateParams(params);
    params.Style |= WS_TABSTOP;
    if (ScrollBars() == ssVertical || ScrollBars() == ssBoth)
        params.Style |= WS_VSCROLL;
    if (ScrollBars() == ssHorizontal || ScrollBars() == ssBoth)
        params.Style |= WS_HSCROLL;
    if (FBorderStyle == TGridBorderStyle::bsSingle)
        params.ExStyle |= WS_EX_CLIENTEDGE;
    // In right-to-left mode the vertical scroll bar sits on the left.
    if (UseRightToLeftAlignment())
        params.ExStyle |= WS_EX_LEFTSCROLLBAR;
    params.WindowClassStyle |= CS_DBLCLKS;
}

void TCustomGrid::CreateWnd()
{
    controls::TWinControl::CreateWnd();
    SetDrawingStyle(FDrawingStyle); // the style used follows what the platform can draw
    SetRightToLeft(UseRightToLeftAlignment());
    // The model learns the client size only once a window exists to measure.
    SyncClientSize();
}

void TCustomGrid::SyncClientSize()
{
    if (!HandleAllocated())
        return;
    // The window's client rectangle is the truth; the model's size follows it.
    const platform::TRect c = GetClientRect(Handle());
    TGridModel::SetClientSize(c.Width(), c.Height());
}

void TCustomGrid::FontChanged()
{
    controls::TWinControl::FontChanged();
    // The model's character width is the pixel width of "0" in the grid's font.
    SetCharWidth(Font()->Handle().TextExtent(u"0").cx);
    if (FInplaceEdit && FInplaceEdit->HandleAllocated())
        FInplaceEdit->SetFont(Font());
    InvalidateGrid();
}

void TCustomGrid::ColorChanged()
{
    controls::TWinControl::ColorChanged();
    InvalidateGrid();
}

platform::TPoint TCustomGrid::CursorInClient() const
{
    return const_cast<TCustomGrid*>(this)->ScreenToClient(GetCursorPos());
}

void TCustomGrid::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_GETDLGCODE: {
        // The model's DlgCode decides which of arrows, tab and characters the dialog manager
        // leaves to the grid.
        const TGridDlgCode d = DlgCode();
        m.Result = (d.Arrows ? DLGC_WANTARROWS : 0) | (d.Tab ? DLGC_WANTTAB : 0) | (d.Chars ? DLGC_WANTCHARS : 0);
        return;
    }
    // Enter is asked for only while goEditing is on, so it can open or close the editor instead of
    // pressing a dialog's default button.
    case CM_WANTSPECIALKEY: m.Result = (m.WParam == VK_RETURN && Options().Contains(goEditing)) ? 1 : 0; return;
    case WM_CHAR:
        // A character that opens the editor becomes the editor's first
        // keystroke (ShowEditorChar); the grid's own key press does not see it.
        if (TGridModel::CharMessage(static_cast<char16_t>(m.WParam)))
            return;
        break;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        const int code = LOWORD(m.WParam);
        // The thumb position is a signed 16-bit value.
        const int pos = static_cast<int16_t>(HIWORD(m.WParam));
        if (CanFocus() && TabStop() && !Focused())
            SetFocus();
        ModifyScrollBar(m.Msg == WM_HSCROLL ? sbHorizontal : sbVertical, ToScrollCode(code), pos, true);
        m.Result = 0;
        return;
    }
    case WM_MOUSEWHEEL: {
        const int delta = static_cast<int16_t>(HIWORD(m.WParam));
        const TShiftState shift = controls::MouseKeysToShiftState(LOWORD(m.WParam));
        const platform::TPoint pos{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
        // One step a notch: a message may carry several notches, or a part
        // of one (fine-grained wheels), which is kept for the next message.
        FWheelAccumulator += delta;
        // WHEEL_DELTA is 120 per notch. For example, a message of -200 gives one step down and
        // keeps -80; a next message of -40 brings the total to -120, which gives one more step and
        // leaves 0.
        while (FWheelAccumulator <= -WHEEL_DELTA || FWheelAccumulator >= WHEEL_DELTA) {
            const bool down = FWheelAccumulator < 0;
            FWheelAccumulator += down ? WHEEL_DELTA : -WHEEL_DELTA;
            if (down)
                DoMouseWheelDown(shift, pos);
            else
                DoMouseWheelUp(shift, pos);
        }
        m.Result = 1;
        return;
    }
    case WM_TIMER:
        if (m.WParam == GridTimerId) {
            const platform::TPoint p = CursorInClient();
            // The model gets the tick count and the cursor in client coordinates; timers with
            // other ids go on to the base.
            TimerElapsed(static_cast<int64_t>(GetTickCount64()), p.X, p.Y);
            m.Result = 0;
            return;
        }
        break;
    case WM_SETCURSOR: {
        const platform::TPoint p = CursorInClient();
        // In gsNormal the hit is worked out from the cursor; during a sizing drag the current
        // state is kept, so the split cursor stays even away from the line.
        const TSizingHit hit = GridState() == gsNormal ? CalcSizingState(p.X, p.Y) : TSizingHit{GridState()};
        if (hit.State == gsColSizing) {
            SetCursor(Cursor::HSplit);
            m.Result = 1;
            return;
        }
        if (hit.State == gsRowSizing) {
            SetCursor(Cursor::VSplit);
            m.Result = 1;
            return;
        }
        // Any other spot gets the base class's cursor.
        break;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        // The editor paints in its own colour and font colour (the grid's, from loading).
        if (FInplaceEdit && FInplaceEdit->HandleAllocated() && HWND::FromParam(m.LParam) == FInplaceEdit->Handle()) {
            auto* dc = reinterpret_cast<platform::DeviceContext*>(m.WParam);
            dc->SetTextColor(ColorToRGB(FInplaceEdit->Font()->Color()));
            dc->SetBkColor(ColorToRGB(FInplaceEdit->Color()));
            m.Result = 1;
            return;
        }
        break;
    case WM_CANCELMODE:
        CancelMode();
        // The editor's list and button tracking end with the grid's mouse mode.
        if (FInplaceEdit && FInplaceEdit->HandleAllocated())
            FInplaceEdit->Perform(WM_CANCELMODE, 0, 0);
        break;
    case WM_MOUSELEAVE: MouseLeave(); break;
    case WM_COMMAND:
        if (FInplaceEdit && FInplaceEdit->HandleAllocated() && HWND::FromParam(m.LParam) == FInplaceEdit->Handle()) {
            // Changes made while the editor is Loading its contents are not written back to the
            // cell as edits.
            if (HIWORD(m.WParam) == EN_CHANGE && !FInplaceEdit->Loading())
                UpdateText();
            m.Result = 0;
            return;
        }
        break;
    case WM_SETFOCUS: {
        controls::TWinControl::WndProc(m);
        // The grid keeps a zero-size caret while it has focus.
        CreateCaret(Handle(), 0, 0);
        const HWND from = HWND::FromParam(static_cast<LPARAM>(m.WParam));
        // Focus coming back from the grid's own editor neither repaints the selection nor reloads
        // the editor.
        if (!FInplaceEdit || !FInplaceEdit->HandleAllocated() || from != FInplaceEdit->Handle()) {
            InvalidateRect(Selection());
            UpdateEdit();
        }
        return;
    }
    case WM_KILLFOCUS: {
        controls::TWinControl::WndProc(m);
        DestroyCaret();
        InvalidateRect(Selection());
        const HWND to = HWND::FromParam(static_cast<LPARAM>(m.WParam));
        // Focus moving into the editor keeps it. Focus moving anywhere else checks the text first;
        // if ValidateEditor throws, HideEdit is skipped and the editor stays.
        if (FInplaceEdit && FInplaceEdit->HandleAllocated() && to != FInplaceEdit->Handle()) {
            ValidateEditor();
            HideEdit();
        }
        return;
    }
    case WM_SIZE:
        controls::TWinControl::WndProc(m);
        // While ScrollBarsChanged is applying bars, it hands the settled size to the model itself,
        // so resizes along the way are not forwarded.
        if (!FSettingBars)
            SyncClientSize();
        return;
    case WM_SHOWWINDOW:
        controls::TWinControl::WndProc(m);
        // When the window is shown, the scroll ranges are worked out again.
        UpdateScrollRange();
        return;
    default: break;
    }
    controls::TWinControl::WndProc(m);
}

// --- Keyboard and mouse ---

void TCustomGrid::KeyDown(uint16_t& key, TShiftState shift)
{
    controls::TWinControl::KeyDown(key, shift);
    // A key that the base class or its handlers set to 0 does not reach the model.
    if (key == 0)
        return;
    TGridModel::KeyDown(key, ToGridShift(shift));
}

void TCustomGrid::KeyPress(char16_t& key)
{
    controls::TWinControl::KeyPress(key);
    // When the model uses the character, zeroing `key` tells the caller that it was handled.
    if (key != 0 && TGridModel::KeyPress(key))
        key = 0;
}

void TCustomGrid::MouseDown(controls::TMouseButton button, TShiftState shift, int x, int y)
{
    // Clicks are reported by the grid itself (on a press with editing, on the
    // release of a selection), not by the framework's button-up rule.
    SetControlState(ControlState() - controls::TControlState{controls::TControlStateItem::csClicked});
    // If focus could not be moved onto the grid (it is still not its form's active control),
    // capture is released and the press is dropped before the model sees it.
    if (CanFocus() || !controls::GetParentForm(this)) {
        if (!Focused() && CanFocus())
            SetFocus();
        if (!IsActiveControl() && controls::GetParentForm(this)) {
            ReleaseCapture();
            return;
        }
    }
    const bool dbl = shift.Contains(TShiftStateItem::ssDouble);
    TGridModel::MouseDown(ToGridButton(button), ToGridShift(shift), x, y, dbl, static_cast<int64_t>(GetTickCount64()));
    // Noted after the press, so that an editor the press opened knows it too.
    if (button == controls::TMouseButton::mbLeft && FInplaceEdit)
        FInplaceEdit->GridClicked(GetMessageTime());
    // The drop marker is drawn with XOR, so drawing it again when the base's handling throws
    // during a column or row move erases it.
    try {
        controls::TWinControl::MouseDown(button, shift, x, y);
    } catch (...) {
        if (GridState() == gsColMoving || GridState() == gsRowMoving)
            DrawMovement();
        throw;
    }
}

void TCustomGrid::MouseMove(TShiftState shift, int x, int y)
{
    // The model acts first; the base then raises the framework's mouse event.
    TGridModel::MouseMove(ToGridShift(shift), x, y);
    controls::TWinControl::MouseMove(shift, x, y);
}

void TCustomGrid::MouseUp(controls::TMouseButton button, TShiftState shift, int x, int y)
{
    TGridModel::MouseUp(ToGridButton(button), ToGridShift(shift), x, y);
    controls::TWinControl::MouseUp(button, shift, x, y);
}

bool TCustomGrid::WheelEvent(bool down, TShiftState shift, platform::TPoint pos)
{
    bool handled = false;
    (down ? OnMouseWheelDown : OnMouseWheelUp)(this, shift, pos, handled);
    return handled;
}

bool TCustomGrid::DoMouseWheelDown(TShiftState shift, platform::TPoint pos)
{
    // A handler that sets handled takes the notch; otherwise the model's MouseWheel scrolls.
    return WheelEvent(true, shift, pos) || MouseWheel(true);
}

bool TCustomGrid::DoMouseWheelUp(TShiftState shift, platform::TPoint pos)
{
    return WheelEvent(false, shift, pos) || MouseWheel(false);
}

void TCustomGrid::DoExit()
{
    controls::TWinControl::DoExit();
    // Leaving the grid hides the editor unless goAlwaysShowEditor keeps it up.
    if (!Options().Contains(goAlwaysShowEditor))
        HideEditor();
}

void TCustomGrid::Click() { controls::TWinControl::Click(); }
void TCustomGrid::FixedCellClick(int32_t col, int32_t row) { OnFixedCellClick(this, col, row); }
void TCustomGrid::DblClick() { controls::TWinControl::DblClick(); }

// --- View requests ---

void TCustomGrid::InvalidatePixels(const TRect& r)
{
    if (!HandleAllocated())
        return;
    // The update region is marked without erasing the background.
    const platform::TRect pr = ToPlatform(r);
    platform::InvalidateRect(Handle(), &pr, false);
}

void TCustomGrid::InvalidateWindow()
{
    if (HandleAllocated())
        platform::InvalidateRect(Handle(), nullptr, false);
}

void TCustomGrid::ScrollPixels(const TRect& band, int dx, int dy)
{
    if (!HandleAllocated())
        return;
    const platform::TRect r = ToPlatform(band);
    // Pixels shift inside `band` only, and the uncovered strip is invalidated.
    ScrollWindowEx(Handle(), dx, dy, &r, &r, nullptr, nullptr, SW_INVALIDATE);
    // Under goRowSelect the whole selection is repainted after the shift, not only the uncovered
    // strip.
    if (Options().Contains(goRowSelect))
        InvalidateRect(Selection());
}

void TCustomGrid::FlushPainting()
{
    // Paints any pending invalid area now rather than at the next paint message.
    if (HandleAllocated())
        UpdateWindow(Handle());
}

void TCustomGrid::ApplyScrollBar(int bar, int range, int pos)
{
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_POS;
    si.nMin = 0;
    // Positions run from 0 to `range`; a range of 0 also hides the bar.
    si.nMax = range;
    si.nPos = pos;
    SetScrollInfo(Handle(), bar, si, true);
    ShowScrollBar(Handle(), bar, range > 0);
}

TGridModel::TScrollBarRoom TCustomGrid::ScrollBarRoom() const
{
    TScrollBarRoom room;
    // The room stays zero with no window, or while bars are being applied.
    if (!HandleAllocated() || FSettingBars)
        return room;
    const auto style = static_cast<uint32_t>(GetWindowLongPtr(const_cast<TCustomGrid*>(this)->Handle(), GWL_STYLE));
    // A vertical bar run by a descendant is left out; VertWidth is the room such a bar takes, and
    // ShownVert is that width only while the bar is currently shown.
    if ((ScrollBars() == ssVertical || ScrollBars() == ssBoth) && !OwnsVertScrollBar()) {
        room.VertWidth = GetSystemMetrics(SM_CXVSCROLL);
        room.ShownVert = (style & WS_VSCROLL) ? room.VertWidth : 0;
    }
    if (ScrollBars() == ssHorizontal || ScrollBars() == ssBoth) {
        room.HorzHeight = GetSystemMetrics(SM_CYHSCROLL);
        room.ShownHorz = (style & WS_HSCROLL) ? room.HorzHeight : 0;
    }
    return room;
}

void TCustomGrid::ScrollBarsChanged()
{
    if (!HandleAllocated() || FSettingBars)
        return;
    // Showing or hiding a bar changes the client size, which changes the
    // ranges: settle them in a few rounds without recursion.
    for (int round = 0; round < 3; ++round) {
        const platform::TRect before = GetClientRect(Handle());
        // FSettingBars stops WM_SIZE syncing and ScrollBarRoom during the update; it is cleared on
        // an exception too.
        FSettingBars = true;
        try {
            const bool horz = ScrollBars() == ssHorizontal || ScrollBars() == ssBoth;
            const bool vert = ScrollBars() == ssVertical || ScrollBars() == ssBoth;
            ApplyScrollBar(SB_HORZ, horz ? ScrollRange(sbHorizontal) : 0, ScrollPos(sbHorizontal));
            if (!OwnsVertScrollBar())
                ApplyScrollBar(SB_VERT, vert ? ScrollRange(sbVertical) : 0, ScrollPos(sbVertical));
        } catch (...) {
            FSettingBars = false;
            throw;
        }
        FSettingBars = false;
        const platform::TRect after = GetClientRect(Handle());
        if (after == before)
            return;
        TGridModel::SetClientSize(after.Width(), after.Height()); // runs this again through the ranges
        // A client rectangle that stays put after the model's pass ends the loop; otherwise
        // another round follows, at most three in all.
        if (GetClientRect(Handle()) == after)
            return;
    }
}

void TCustomGrid::StartTimer()
{
    if (HandleAllocated())
        SetTimer(Handle(), GridTimerId, TimerInterval);
}

void TCustomGrid::StopTimer()
{
    if (HandleAllocated())
        KillTimer(Handle(), GridTimerId);
}

void TCustomGrid::DrawSizingLine()
{
    if (!HandleAllocated())
        return;
    auto dc = GetDC(Handle());
    const TGridDrawInfo info = CalcDrawInfo();
    // The line is one pixel wide at 96 DPI and two at 192.
    const int width = std::max(1, MulDiv(1, CurrentPPI(), 96));
    // XOR drawing makes a second identical draw at the same SizingPos erase the line.
    dc->SetROP2(R2_XORPEN);
    dc->SelectPen(Pen{PS_DOT, width, 0xFFFFFF});
    if (GridState() == gsRowSizing) {
        dc->MoveTo(0, SizingPos());
        // A row sizing line runs across the grid up to its drawn width (GridBoundary); a column
        // line runs down to its drawn height.
        dc->LineTo(info.Horz.GridBoundary, SizingPos());
    } else {
        dc->MoveTo(SizingPos(), 0);
        dc->LineTo(SizingPos(), info.Vert.GridBoundary);
    }
}

void TCustomGrid::DrawMovement()
{
    // A negative MovePos means there is no drop target to mark.
    if (!HandleAllocated() || MovePos() < 0)
        return;
    auto dc = GetDC(Handle());
    const bool cols = GridState() == gsColMoving;
    const TRect cell = cols ? CellRect(MovePos(), 0) : CellRect(0, MovePos());
    const bool forward = MovePos() > MoveIndex();
    int edge;
    if (cols) {
        // The marker sits on the target cell's side in the direction of travel: moving column 2 to
        // 5 marks the right edge of column 5, or its left edge in right-to-left mode.
        const bool right = forward != RightToLeft();
        edge = right ? cell.Right : cell.Left;
    } else {
        edge = forward ? cell.Bottom : cell.Top;
    }
    dc->SetROP2(R2_XORPEN);
    // A 5-pixel XOR bar, erased by drawing it again at the same position.
    dc->SelectPen(Pen{PS_SOLID, 5, 0xFFFFFF});
    const platform::TRect c = GetClientRect(Handle());
    if (cols) {
        dc->MoveTo(edge, 0);
        dc->LineTo(edge, c.Bottom);
    } else {
        dc->MoveTo(0, edge);
        dc->LineTo(c.Right, edge);
    }
}

// --- Editor protocol ---

std::unique_ptr<TInplaceEdit> TCustomGrid::CreateEditor() { return std::make_unique<TInplaceEdit>(nullptr); }

bool TCustomGrid::CanEditShow() const
{
    // There is never an editor at design time or without a window; otherwise the model decides
    // from whether the grid is the active control.
    if (!HandleAllocated() || ComponentState().Contains(components::TComponentState::csDesigning))
        return false;
    return TGridModel::CanEditShow(IsActiveControl());
}

void TCustomGrid::LoadEditor()
{
    SetInplaceCell(Col(), Row());
    FInplaceEdit->UpdateContents();
    // An editor whose MaxLength is -1 leaves CanEditModify false.
    FCanEditModify = FInplaceEdit->MaxLength() != -1;
    StyleEditor(*FInplaceEdit);
    // Colour and font come after the contents are loaded, and all the text is selected for
    // replacement.
    FInplaceEdit->SelectAll();
}

void TCustomGrid::StyleEditor(TInplaceEdit& editor)
{
    editor.SetColor(Color());
    editor.SetFont(Font());
}

void TCustomGrid::UpdateEdit()
{
    if (!CanEditShow())
        return;
    // The editor is created on first need as a child of the grid. When the current cell has moved
    // away from the editor's cell, HideEdit writes the old text back before the new cell is
    // loaded.
    if (!FInplaceEdit) {
        FInplaceEdit = CreateEditor();
        FInplaceEdit->SetGrid(this);
        FInplaceEdit->SetParent(this);
        LoadEditor();
    } else if (InplaceCol() != Col() || InplaceRow() != Row()) {
        HideEdit();
        LoadEditor();
    }
    // Asked again after loading, before the editor is moved onto the cell's rectangle.
    if (CanEditShow())
        FInplaceEdit->Move(ToPlatform(CellRect(Col(), Row())));
}

bool TCustomGrid::EditorShowing() const { return EditorMode() && FInplaceEdit && FInplaceEdit->EditorVisible(); }

void TCustomGrid::HideEdit()
{
    if (!FInplaceEdit)
        return;
    // The destructor runs even when UpdateText throws, so the cell is forgotten and the editor
    // hidden in every case.
    struct Forget {
        TCustomGrid* G;
        ~Forget()
        {
            G->SetInplaceCell(-1, -1);
            G->FInplaceEdit->Hide();
        }
    } forget{this};
    UpdateText();
}

void TCustomGrid::UpdateText()
{
    // A cell of -1, -1 means the editor is bound to no cell, so nothing is written.
    if (FInplaceEdit && InplaceCol() >= 0 && InplaceRow() >= 0)
        SetEditText(InplaceCol(), InplaceRow(), FInplaceEdit->Value());
}

void TCustomGrid::ValidateEditor()
{
    // The editor may be scrolled out of view and still hold its cell's text:
    // that text is checked too, and a refused one brings its cell back.
    if (!FInplaceEdit || InplaceCol() < 0 || InplaceRow() < 0)
        return;
    try {
        FInplaceEdit->ValidateEdit();
    } catch (...) {
        if (!FInplaceEdit->EditorVisible() && InplaceCol() == Col() && InplaceRow() == Row()) {
            ClampInView(Current());
            UpdateEdit();
            FInplaceEdit->SetFocus();
        }
        throw;
    }
}

void TCustomGrid::InvalidateEditor()
{
    // With the cell forgotten, UpdateEdit reloads even when the current cell has not changed, and
    // HideEdit writes nothing back, because UpdateText skips an unbound editor.
    SetInplaceCell(-1, -1);
    UpdateEdit();
}

void TCustomGrid::TopLeftChanged()
{
    TGridModel::TopLeftChanged();
    // A bound editor in editor mode moves with its cell's new rectangle.
    if (EditorMode() && FInplaceEdit && FInplaceEdit->HandleAllocated() && InplaceCol() >= 0)
        FInplaceEdit->UpdateLoc(ToPlatform(CellRect(Col(), Row())));
}

void TCustomGrid::DeselectEditor()
{
    if (FInplaceEdit)
        FInplaceEdit->Deselect();
}

void TCustomGrid::ShowEditorChar(char16_t ch)
{
    ShowEditor();
    // Handed to the editor exactly once, ahead of any keystroke still queued;
    // with no editor shown the character is dropped (never posted back to the grid).
    if (FInplaceEdit && FInplaceEdit->EditorVisible())
        SendMessage(FInplaceEdit->Handle(), WM_CHAR, ch, 0);
}

} // namespace grids

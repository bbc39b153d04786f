/*
 * Hosts a picker's drop-down as a top-level, non-activating popup window that turns its own window
 * messages into calls on a TPickerPopupModel and paints what that model lays out. Init binds the
 * model's repaint and animation callbacks to this window, and Detach unbinds them; the destructor
 * detaches before the handle goes. ShowAt does nothing until a model is set; it sizes the window
 * from the model and takes the mouse capture. While the capture is held, presses outside the
 * client area close or cancel the drop-down and are then resent to the window under the pointer,
 * and keys are forwarded to the picker. Painting goes through an off-screen bitmap: the
 * background, each column's cells split at the selection band, the buttons of the hovered column
 * and the OK/Cancel row.
 */
#include "pickers/picker_popup.h"

#include <algorithm>

#include "pickers/date_picker.h"
#include "platform/syscolors.h"
#include "platform/window.h"

namespace pickers {

using namespace platform;
using controls::TMessage;

DEFINE_CLASS(TPickerPopupControl)
END_CLASS

TPickerPopupControl::TPickerPopupControl(TCustomDatePicker* picker) : TWinControl(nullptr), FPicker(picker)
{
    // The capture is taken and released by the pop-up itself, for as long as
    // it is shown; button releases must not drop it.
    SetControlStyle(ControlStyle() - controls::TControlStyle{controls::TControlStyleItem::csCaptureMouse});
    // ShowAt later sets the size from the model's Width and Height, so these bounds apply only
    // until the first show.
    SetBounds(0, 0, 200, 300);
}

TPickerPopupControl::~TPickerPopupControl()
{
    // Unhooks the model's callbacks first, so nothing left on the model calls back into this
    // object once it is destroyed.
    Detach();
    DestroyHandle();
}

void TPickerPopupControl::Detach()
{
    // Without a model there is nothing to unhook, so calling Detach again is a no-op.
    if (!FModel)
        return;
    // The model is not owned here and can be used again, so both closures are cleared to stop it
    // from invalidating this window or starting its timer.
    FModel->OnInvalidate = nullptr;
    FModel->OnAnimationStateChanged = nullptr;
    FModel = nullptr;
}

void TPickerPopupControl::Init(TPickerPopupModel* model)
{
    // A different model unhooks the old one first; passing the same model again only rebinds its
    // callbacks.
    if (model != FModel) {
        Detach();
        FModel = model;
    }
    // Init(nullptr) leaves the control without a model, and the input and show paths then return
    // early.
    if (!FModel)
        return;
    // Replaces the model's default steady clock with the platform tick count for slide timing.
    FModel->TickCount = [] { return platform::GetTickCount64(); };
    // Repaint requests carry a column index, or -1 for the whole pop-up; InvalidateColumn turns
    // both into rectangles.
    FModel->OnInvalidate = core::Closure<void(int)>::Bind(this, [this](int column) { InvalidateColumn(column); });
    // The model reports when a slide starts or ends, and AnimationStateChanged starts or stops the
    // window timer to match.
    FModel->OnAnimationStateChanged =
        core::Closure<void(bool)>::Bind(this, [this](bool running) { AnimationStateChanged(running); });
}

void TPickerPopupControl::CreateParams(TCreateParams& p)
{
    TWinControl::CreateParams(p);
    // A popup with no caption or border, so the client area is the full window and matches the
    // model's Width and Height.
    p.Style = WS_POPUP | WS_CLIPSIBLINGS;
    // The tool style keeps it off the taskbar, and no-activate leaves the focus and the keyboard
    // with the picker.
    p.ExStyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    // Owned by the picker's window when that handle already exists; otherwise the pop-up is
    // created without an owner.
    p.WndParent = FPicker && FPicker->HandleAllocated() ? FPicker->Handle() : HWND();
    // Every press counts on its own: quick clicks on a button are steps, not
    // double clicks. A drop-down tool window casts a shadow where the desktop
    // draws them.
    p.WindowClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DROPSHADOW;
}

bool TPickerPopupControl::IsShown() const
{
    // HandleAllocated is tested first, so asking whether the pop-up is shown never creates its
    // handle; the const_cast only reaches the non-const Handle().
    return HandleAllocated() && IsWindowVisible(const_cast<TPickerPopupControl*>(this)->Handle());
}

void TPickerPopupControl::ShowAt(platform::TPoint screen)
{
    if (!FModel)
        return;
    const HWND h = Handle();
    // Cleared, so the first move inside counts as entering and a move outside before that does not
    // call MouseLeave.
    FMouseInside = false;
    // A top-level popup is placed in screen coordinates; the size comes from the model's last
    // Calculate.
    SetWindowPos(h, HWND_TOP, screen.X, screen.Y, FModel->Width(), FModel->Height(),
                 SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    // Repaints without erasing, because PaintWindow copies a full frame from its buffer over the
    // whole client.
    InvalidateRect(h, nullptr, false);
    // With the capture held, every mouse message comes here, even for presses elsewhere on the
    // screen; WndProc relies on this to detect them.
    SetCapture(h);
}

void TPickerPopupControl::HidePopup()
{
    if (!HandleAllocated())
        return;
    const HWND h = Handle();
    // Only the timer stops here; the model's slide state is left as it is.
    KillTimer(h, kAnimationTimer);
    // The capture is released only while this window holds it, so another window's capture is left
    // alone.
    if (GetCapture() == h)
        ReleaseCapture();
    SetWindowPos(h, HWND(), 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
    // A later ShowAt also clears this; clearing it here means no stale inside flag remains while
    // hidden.
    FMouseInside = false;
}

void TPickerPopupControl::InvalidateColumn(int index)
{
    if (!HandleAllocated() || !FModel)
        return;
    const auto& columns = FModel->Columns();
    // Any out-of-range index, including the -1 the model uses for the whole pop-up, repaints the
    // entire client.
    if (index < 0 || static_cast<size_t>(index) >= columns.size()) {
        InvalidateRect(Handle(), nullptr, false);
        return;
    }
    // A column repaints only its drop-down bounds; the OK/Cancel row lies outside every column and
    // needs a -1 request.
    const platform::TRect r = ToPlatform(columns[static_cast<size_t>(index)]->FDropDownBounds);
    InvalidateRect(Handle(), &r, false);
}

void TPickerPopupControl::AnimationStateChanged(bool running)
{
    if (!HandleAllocated())
        return;
    // Each WM_TIMER makes the model advance the slide to the current time, so a late tick does not
    // slow the slide down.
    if (running)
        SetTimer(Handle(), kAnimationTimer, TPickerSlideAnimation::kInterval);
    else
        KillTimer(Handle(), kAnimationTimer);
}

// ---- input ------------------------------------------------------------------------

void TPickerPopupControl::WndProc(TMessage& m)
{
    switch (m.Msg) {
    // Arrow keys are kept by this window instead of being used for dialog navigation.
    case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS; return;
    case WM_TIMER:
        // Only this control's own timer id is handled here; other timers fall through to the base
        // class.
        if (m.WParam == kAnimationTimer) {
            // If the slide has already ended, for example because it was finished from input, the
            // timer stops itself instead of ticking.
            if (FModel && FModel->IsAnimating())
                FModel->Tick();
            else
                KillTimer(Handle(), kAnimationTimer);
            return;
        }
        break;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN:
    case CN_KEYUP:
    case CN_BASE + WM_SYSKEYUP:
    case CN_CHAR:
    case CN_SYSCHAR:
        // Keys reach the capture window first: they belong to the picker,
        // which keeps the focus.
        m.Result = FPicker ? FPicker->Perform(m.Msg, m.WParam, m.LParam) : 0;
        return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        // Under capture, a press elsewhere on the screen arrives in client coordinates that lie
        // outside the client rect, possibly negative.
        if (!ClientRect().Contains(PointFromLParam(m.LParam))) {
            PressOutside(m);
            return;
        }
        // A press inside goes through the framework's usual dispatch, which ends in MouseDown.
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        // Past the framework's release handling, which would drop the capture.
        const controls::TMouseButton button = m.Msg == WM_LBUTTONUP   ? controls::TMouseButton::mbLeft
                                              : m.Msg == WM_RBUTTONUP ? controls::TMouseButton::mbRight
                                                                      : controls::TMouseButton::mbMiddle;
        const platform::TPoint p = PointFromLParam(m.LParam);
        // The point may lie outside the window, because the capture also delivers releases from
        // elsewhere; MouseUp decides which case applies.
        MouseUp(button, controls::MouseKeysToShiftState(m.WParam), p.X, p.Y);
        return;
    }
    case WM_CANCELMODE:
        // The framework handles cancel-mode first; an open drop-down is then cancelled through the
        // picker's model.
        TWinControl::WndProc(m);
        if (FPicker && FPicker->DroppedDown())
            FPicker->Model().CancelMode();
        return;
    case WM_CAPTURECHANGED:
        // Someone else took the mouse (a message box, another window): the
        // pop-up cannot see a click elsewhere any more.
        if (FPicker && FPicker->DroppedDown() && IsShown())
            FPicker->Model().CancelMode();
        return;
    default: break;
    }
    TWinControl::WndProc(m);
}

void TPickerPopupControl::PressOutside(const TMessage& m)
{
    if (!FPicker)
        return;
    // Converted to screen coordinates so it can be tested against the picker and used to find the
    // window under the pointer.
    const platform::TPoint screen = platform::ClientToScreen(Handle(), PointFromLParam(m.LParam));
    TCustomDatePicker* picker = FPicker;
    if (picker->DroppedDown()) {
        // The picker's rectangle on screen is built from its client origin and its size.
        const platform::TPoint origin = picker->ClientToScreen({0, 0});
        const platform::TRect pickerRect = Bounds(origin.X, origin.Y, picker->Width(), picker->Height());
        // Only a left press or double click on the picker closes with acceptance; a right or
        // middle press there falls through and cancels like any other outside press.
        if (pickerRect.Contains(screen) && (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK)) {
            // A click on the closed control toggles: it accepts.
            picker->CloseUp(true);
            return;
        }
        // Any other outside press cancels the drop-down, and the press then still goes on to the
        // window below.
        picker->Model().CancelMode();
    }
    // The press was meant for the window under the pointer.
    const HWND target = WindowFromPoint(screen);
    // The press is dropped when there is no window under the point, when that window is this
    // pop-up, or when it is disabled.
    if (!target || !IsWindow(target) || target == Handle() || !IsWindowEnabled(target))
        return;
    UINT msg = m.Msg;
    // Double-click messages are resent as plain presses, because the target receives this press on
    // its own.
    if (msg == WM_LBUTTONDBLCLK)
        msg = WM_LBUTTONDOWN;
    else if (msg == WM_RBUTTONDBLCLK)
        msg = WM_RBUTTONDOWN;
    else if (msg == WM_MBUTTONDBLCLK)
        msg = WM_MBUTTONDOWN;
    // Sent synchronously in the target's client coordinates, with the original button and key
    // flags.
    SendMessage(target, msg, m.WParam, PointToLParam(platform::ScreenToClient(target, screen)));
}

void TPickerPopupControl::MouseDown(controls::TMouseButton button, controls::TShiftState shift, int x, int y)
{
    TWinControl::MouseDown(button, shift, x, y);
    // The base handler runs first for every button; only a left press reaches the model.
    if (button == controls::TMouseButton::mbLeft && FModel)
        FModel->MouseDown({x, y});
}

void TPickerPopupControl::MouseUp(controls::TMouseButton button, controls::TShiftState shift, int x, int y)
{
    TWinControl::MouseUp(button, shift, x, y);
    if (button != controls::TMouseButton::mbLeft || !FModel)
        return;
    // A release inside can finish an OK/Cancel click or restore the hover look; a release outside
    // only clears button states.
    if (ClientRect().Contains({x, y})) {
        FModel->MouseUp({x, y});
    } else {
        // Released outside: pressed buttons go back to normal.
        FModel->MouseLeave();
        FMouseInside = false;
    }
}

void TPickerPopupControl::MouseMove(controls::TShiftState shift, int x, int y)
{
    TWinControl::MouseMove(shift, x, y);
    if (!FModel)
        return;
    // Inside the client, each move refreshes the hover; the flag records that the pointer has
    // entered.
    if (ClientRect().Contains({x, y})) {
        FMouseInside = true;
        FModel->UpdateHoverItems({x, y});
    } else if (FMouseInside) {
        FMouseInside = false;
        FModel->MouseLeave();
    }
}

// ---- painting ---------------------------------------------------------------------

void TPickerPopupControl::PaintWindow(DeviceContext& dc)
{
    const platform::TRect client = ClientRect();
    // A zero-sized client skips both painting and buffer creation.
    if (client.IsEmpty())
        return;
    // The bitmap is reused from frame to frame and rebuilt only when the client size differs from
    // it, for example after ShowAt has applied a new layout.
    if (!FBuffer || FBuffer->Width() != client.Width() || FBuffer->Height() != client.Height())
        FBuffer = std::make_unique<Bitmap>(client.Width(), client.Height());
    {
        // The frame is drawn off-screen and copied in one blit, so partly painted states never
        // reach the screen.
        DeviceContext buffer(*FBuffer);
        PaintPopup(buffer);
        dc.BitBlt(0, 0, client.Width(), client.Height(), buffer, 0, 0);
    }
}

void TPickerPopupControl::PaintPopup(DeviceContext& dc)
{
    const platform::TRect client = ClientRect();
    // The whole client is filled first, including any area the columns do not cover; without a
    // picker the system window colour is used.
    dc.FillSolidRect(client, ColorToRGB(FPicker ? FPicker->Drawer().GetPopupColor() : core::clWindow));
    // Without a model or a picker, only the background is painted.
    if (!FModel || !FPicker)
        return;
    for (size_t i = 0; i < FModel->Columns().size(); ++i)
        PaintColumn(dc, static_cast<int>(i));
    if (FModel->ShowOkCancel())
        PaintOkCancel(dc);
}

void TPickerPopupControl::PaintColumn(DeviceContext& dc, int index)
{
    // The index is valid because PaintPopup loops over Columns().
    const TPickerColumn* column = FModel->Columns()[static_cast<size_t>(index)];
    TPickerDrawer& drawer = FPicker->Drawer();
    const int bs = FModel->BorderSize();
    const platform::TRect area = ToPlatform(column->FDropDownBounds);
    // Columns with empty bounds, or outside the current clip and update region, are skipped, so a
    // single-column invalidate repaints only that column.
    if (area.IsEmpty() || !dc.RectVisible(area))
        return;
    const platform::TRect select = ToPlatform(FModel->SelectRect());
    // The band is the selection rect limited to this column; it stays fixed while the cells move
    // by the column's draw offset.
    const platform::TRect band{area.Left, select.Top, area.Right, select.Bottom};

    dc.FillSolidRect(area, ColorToRGB(drawer.GetPopupColor()));
    // The selection fill is inset by the border size on the left and right, so it does not cover
    // the column border.
    dc.FillSolidRect({area.Left + bs, band.Top, area.Right - bs, band.Bottom}, ColorToRGB(drawer.GetSelectionColor()));
    for (const TPickerCell& cell : FModel->GetColumnCells(index))
        PaintCell(dc, cell, area, band);
    // The border is drawn after the cells, so cells that extend to the edge do not cover it.
    if (bs > 0)
        drawer.DrawPickerBorder(dc, area, drawer.GetBorderColor(), bs);
    // Up and down buttons are drawn only on the column the model marks as hovered, which KeyDown
    // also sets.
    if (FModel->MouseOver() == index) {
        for (const TPickerButton* b : {&column->FUpButton, &column->FDownButton}) {
            TPickerButtonDrawInfo info;
            info.FButton = b;
            info.FColor = drawer.GetButtonColor(*b);
            info.FForegroundColor = drawer.GetButtonFontColor();
            info.FPenWidth = FPicker->GlyphPenWidth();
            drawer.DrawPickerButton(dc, info);
        }
    }
}

void TPickerPopupControl::PaintCell(DeviceContext& dc, const TPickerCell& cell, const platform::TRect& column,
                                    const platform::TRect& band)
{
    TPickerDrawer& drawer = FPicker->Drawer();
    TPickerCellDrawInfo info;
    info.FBounds = ToPlatform(cell.Bounds);
    info.FText = cell.Text;
    info.FFont = FPicker->Font()->Handle();
    info.FFontColor = drawer.GetFontColor();
    info.FColor = drawer.GetPopupColor();
    info.FBorderColor = drawer.GetBorderColor();
    info.FBorderSize = FModel->BorderSize();
    info.FHighlightColor = drawer.GetHighlightColor();
    info.FHighlighted = cell.Highlighted;

    // What lies on the band is drawn selected, the rest not; a cell that
    // straddles the band (while sliding) is drawn in both parts. The handler
    // sees each part with its own selected flag, and what it changes is drawn.
    platform::TRect onBand;
    // onBand receives the overlap of the cell and the band; the result tells whether they overlap
    // at all.
    const bool touchesBand = IntersectRect(onBand, info.FBounds, band);
    // A cell wholly inside the band needs no unselected pass. For example, with the band at y
    // 96..128, a cell at 112..144 during a slide is drawn selected in 112..128 and unselected in
    // 128..144.
    const bool insideBand = touchesBand && onBand == info.FBounds;
    if (touchesBand) {
        // Each pass works on a fresh copy of info, so a change the handler makes in one pass does
        // not carry over to the other.
        TPickerCellDrawInfo part = info;
        part.FSelected = true;
        FPicker->OnDrawCell(FPicker, part);
        // SaveDC and RestoreDC(-1) undo this clip, so the next pass and the next cell start from
        // the full region.
        dc.SaveDC();
        dc.IntersectClipRect(onBand);
        drawer.DrawCell(dc, part);
        dc.RestoreDC(-1);
    }
    if (!insideBand) {
        TPickerCellDrawInfo part = info;
        part.FSelected = false;
        FPicker->OnDrawCell(FPicker, part);
        dc.SaveDC();
        // Clipped to the column so cells reaching past it do not paint over neighbours; the band
        // is excluded so the selected part is not painted over.
        dc.IntersectClipRect(column);
        if (touchesBand)
            dc.ExcludeClipRect(band);
        drawer.DrawCell(dc, part);
        dc.RestoreDC(-1);
    }
}

void TPickerPopupControl::PaintOkCancel(DeviceContext& dc)
{
    // The frame's pen is the pop-up window's own border width (none: 1).
    FPicker->Drawer().DrawOkCancel(dc, FModel->OkCancelButtons(), 1, FPicker->GlyphPenWidth());
}

} // namespace pickers

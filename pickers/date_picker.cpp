/*
 * A windowed date picker wrapped around TDatePickerModel. The constructor routes the model's
 * callbacks into the control: change, close-up, repaint, pop-up visibility and relayout. Every
 * bounds change goes through the model's CalcSizes, so the control is never smaller than its
 * columns. Keys, wheel, focus, cancel-mode and clicks go to the model, which decides when to open
 * or close. When it opens, PopupVisibleChanged creates and places the pop-up window. Painting
 * draws one cell per column through a back buffer, and hover is tracked by polling the cursor on a
 * timer.
 */
#include "pickers/date_picker.h"

#include <algorithm>

#include "components/classes.h"
#include "controls/form.h"
#include "pickers/picker_popup.h"
#include "platform/services.h"
#include "platform/syscolors.h"
#include "platform/window.h"

namespace pickers {

using namespace platform;
using controls::TMessage;
using controls::TShiftState;
using controls::TShiftStateItem;

namespace {

// Timer id on the control's window; while it is set, UpdateHot runs every 100 ms.
constexpr uintptr_t kHoverTimer = 2;
constexpr uint32_t kHoverInterval = 100;

// Column sizes are measured with the framework's default font, not with Font.
TSize MeasureDefault(std::u16string_view text)
{
    // Built once, at first use, and shared by every picker.
    static const platform::Font font;
    const platform::TSize s = font.TextExtent(text);
    return {s.cx, s.cy};
}

// Keys with no picker meaning become pkOther, which KeyDown below never passes to the model.
TPickerKey ToPickerKey(uint16_t key)
{
    switch (key) {
    case VK_LEFT: return TPickerKey::pkLeft;
    case VK_RIGHT: return TPickerKey::pkRight;
    case VK_UP: return TPickerKey::pkUp;
    case VK_DOWN: return TPickerKey::pkDown;
    case VK_RETURN: return TPickerKey::pkEnter;
    case VK_SPACE: return TPickerKey::pkSpace;
    case VK_ESCAPE: return TPickerKey::pkEscape;
    case VK_BACK: return TPickerKey::pkBack;
    default: return TPickerKey::pkOther;
    }
}

// Keys the open pop-up takes before normal key processing (Alt+arrows
// close it accepting, through the ordinary path).
bool RoutesFirst(uint16_t key, bool alt)
{
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: return !alt;
    // Space and Backspace are not taken early; they reach the model through KeyDown, after
    // OnKeyDown.
    case VK_RETURN:
    case VK_ESCAPE: return true;
    default: return false;
    }
}

} // namespace

DEFINE_CLASS(TCustomDatePicker)
END_CLASS

TCustomDatePicker::TCustomDatePicker(components::TComponent* owner)
    : TWinControl(owner), FModel(std::make_unique<TDatePickerModel>())
{
    FModel->OnChange = core::Closure<void(TDatePickerModel*)>::Bind(this, [this](TDatePickerModel*) { DoOnChange(); });
    FModel->OnCloseUp =
        core::Closure<void(TBasePickerModel*)>::Bind(this, [this](TBasePickerModel*) { OnCloseUp(this); });
    FModel->OnInvalidate = core::Closure<void()>::Bind(this, [this] { Invalidate(); });
    FModel->OnPopupVisibleChanged =
        core::Closure<void(bool)>::Bind(this, [this](bool visible) { PopupVisibleChanged(visible); });
    // Without a window the layout waits for CreateWnd; the repaint request is made either way.
    FModel->OnColumnsChanged = core::Closure<void()>::Bind(this, [this] {
        if (HandleAllocated())
            UpdateLayout();
        Invalidate();
    });
    SetTabStop(true);
    SetParentFont(false);
    controls::TFont* font = Font();
    font->SetName(u"Segoe UI");
    font->SetHeight(-16); // 12 points at 96 pixels per inch
    font->SetColor(core::clWindowText);
    SetColor(core::clWindow);
    // This passes through PlaceAndMeasure, so even the default size is widened to what the columns
    // need.
    SetBounds(Left(), Top(), kDefaultWidth, kDefaultHeight);
}

// The callbacks that reach into the control are cut first. OnPopupVisibleChanged stays connected
// through CloseUp(false), so the pop-up window is hidden. The window is then destroyed before the
// model it refers to.
TCustomDatePicker::~TCustomDatePicker()
{
    // Closing silently: no events from a control being destroyed, and the
    // pop-up (which refers to the model) goes first.
    FModel->OnChange = nullptr;
    FModel->OnCloseUp = nullptr;
    FModel->OnInvalidate = nullptr;
    FModel->OnColumnsChanged = nullptr;
    if (FModel->DroppedDown())
        FModel->CloseUp(false);
    FModel->OnPopupVisibleChanged = nullptr;
    FPopup.reset();
    FModel.reset();
}

void TCustomDatePicker::SetBorderStyle(TBorderStyle value)
{
    if (value == FBorderStyle)
        return;
    FBorderStyle = value;
    // The border is one pixel, scaled. CalcSizes adds it on both sides, so the layout is redone.
    FModel->SetBorderSize(value == TBorderStyle::bsSingle ? ScaleValue(1) : 0);
    UpdateLayout();
    Invalidate();
}

void TCustomDatePicker::SetPaintColor(core::TColor& field, core::TColor value)
{
    if (field == value)
        return;
    field = value;
    Invalidate();
    // The open pop-up is repainted too, since it paints from the same colours.
    if (FPopup && FPopup->IsShown())
        FPopup->Invalidate();
}

TPickerDrawer& TCustomDatePicker::Drawer()
{
    if (!FDrawer)
        FDrawer = CreateDrawer();
    // Refreshed on every call: the drawer holds a pointer to FColors, so it always sees the
    // current Color and font colour.
    Colors();
    return *FDrawer;
}

std::unique_ptr<TPickerDrawer> TCustomDatePicker::CreateDrawer()
{
    return std::make_unique<TPickerDrawerNative>(&FColors);
}

const TPickerColors& TCustomDatePicker::Colors()
{
    FColors.Color = Color();
    FColors.FontColor = Font()->Color();
    return FColors;
}

void TCustomDatePicker::DoOnChange() { OnChange(this); }

// Size is stored only when it differs from 150x32.
bool TCustomDatePicker::IsSizeStored() const { return Width() != kDefaultWidth || Height() != kDefaultHeight; }

// ---- layout ---------------------------------------------------------------------------

void TCustomDatePicker::SetBounds(int left, int top, int width, int height)
{
    PlaceAndMeasure(left, top, width, height, false);
}

// Never narrower or lower than the columns need. Measuring resets the working
// date, so a pop-up still open is cancelled by a change of size; a move that
// keeps the size leaves an open pop-up and the user's picks in it alone.
void TCustomDatePicker::PlaceAndMeasure(int left, int top, int width, int height, bool remeasure)
{
    // FModel is null once the destructor has reset it; bounds then pass straight through.
    if (FModel) {
        const bool resized = width != Width() || height != Height();
        if (FModel->DroppedDown() && resized)
            FModel->CloseUp(false);
        // A pure move of an open picker skips measuring. Otherwise the size is forced up to the
        // columns' needs, for example a width of 100 becomes 142 when the columns need 140 and the
        // border is 1.
        if (remeasure || resized || !FModel->DroppedDown()) {
            const TSize s = FModel->CalcSizes({width, height}, MeasureDefault);
            width = s.Width;
            height = s.Height;
        }
    }
    TWinControl::SetBounds(left, top, width, height);
    if (FModel) {
        const platform::TRect client = ClientRect();
        // The client height becomes the pop-up's item height through ViewInfo.
        FModel->SetClientSize({client.Width(), client.Height()});
    }
}

// Forces measuring at the current bounds, even with the pop-up open. Because the size is
// unchanged, it does not close the pop-up.
void TCustomDatePicker::UpdateLayout() { PlaceAndMeasure(Left(), Top(), Width(), Height(), true); }

void TCustomDatePicker::ChangeScale(int m, int d, bool isDpiChange)
{
    // The scaling flag stops CalcSizes from growing the height to the columns' unscaled minimums
    // while the base class scales. It is cleared again if scaling throws.
    FModel->SetScaling(true);
    try {
        TWinControl::ChangeScale(m, d, isDpiChange);
    } catch (...) {
        FModel->SetScaling(false);
        throw;
    }
    FModel->SetBorderSize(FBorderStyle == TBorderStyle::bsSingle ? ScaleValue(1) : 0);
    FModel->SetButtonHeight(ScaleValue(16));
    // Never below 1; for example, 2 scaled by 150% gives 3.
    FGlyphPenWidth = std::max(1, ScaleValue(2));
    // The layout runs before the flag is cleared, so the scaled height is kept.
    UpdateLayout();
    FModel->SetScaling(false);
}

void TCustomDatePicker::CreateParams(TCreateParams& p)
{
    TWinControl::CreateParams(p);
    // A second quick press toggles the pop-up again instead of being a double click.
    p.WindowClassStyle = CS_VREDRAW | CS_HREDRAW;
}

void TCustomDatePicker::CreateWnd()
{
    TWinControl::CreateWnd();
    // Layout is done here because OnColumnsChanged skips it while no window exists.
    UpdateLayout();
}

void TCustomDatePicker::DestroyWnd()
{
    // The pop-up is owned by this window and would die with it unnoticed.
    if (FModel->DroppedDown())
        FModel->CloseUp(false);
    if (FPopup)
        FPopup->DestroyHandle();
    // The hover timer belongs to the window about to be destroyed.
    if (HandleAllocated())
        KillTimer(Handle(), kHoverTimer);
    TWinControl::DestroyWnd();
}

platform::TRect TCustomDatePicker::ScreenBounds() const
{
    const platform::TPoint o = ClientToScreen({0, 0});
    // The client origin in screen coordinates, with the control's full width and height.
    return Bounds(o.X, o.Y, Width(), Height());
}

// ---- drop-down --------------------------------------------------------------------------

void TCustomDatePicker::PopupVisibleChanged(bool visible)
{
    if (!visible) {
        // Only hidden: the window is kept for the next drop-down.
        if (FPopup)
            FPopup->HidePopup();
        return;
    }
    if (!FPopup)
        FPopup = std::make_unique<TPickerPopupControl>(this);
    // This exists, because the model's DropDown builds it before reporting the pop-up visible.
    TPickerPopupModel* model = FModel->PopupControl();
    // Init comes first because the pop-up's Width, Height and SelectRect are read right after.
    FPopup->Init(model);
    const platform::TRect r = ScreenBounds();
    // The band overload puts the selected row over the closed control, clamped to the primary
    // screen's size.
    const TPoint pos = TBasePickerModel::CalcDropDownPosition(
        {r.Left, r.Top, r.Right, r.Bottom}, {model->Width(), model->Height()}, model->SelectRect(),
        {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
    FPopup->ShowAt({pos.X, pos.Y});
}

// ---- input --------------------------------------------------------------------------------

void TCustomDatePicker::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_GETDLGCODE:
        // The arrows always belong to the picker; while the pop-up is open
        // Enter and Escape do too (a default or cancel button must not see them).
        m.Result = DLGC_WANTARROWS | (DroppedDown() ? DLGC_WANTALLKEYS : 0);
        return;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN:
        // While the pop-up is open its keys come first: the arrows step it and
        // Enter and Escape close it before any short-cut, the form's key
        // preview or OnKeyDown sees them.
        if (DroppedDown() && RoutesFirst(static_cast<uint16_t>(m.WParam), (m.LParam & KF_ALTDOWN_LPARAM) != 0) &&
            FModel->KeyDown(ToPickerKey(static_cast<uint16_t>(m.WParam)), false)) {
            m.Result = 1;
            return;
        }
        break;
    case WM_MOUSEWHEEL:
        if (DroppedDown() && FPopup && FPopup->HandleAllocated()) {
            // The wheel point is converted to the pop-up's client coordinates; a negative delta
            // means the wheel is turned down.
            const platform::TPoint p = platform::ScreenToClient(FPopup->Handle(), PointFromLParam(m.LParam));
            const int delta = GET_WHEEL_DELTA_WPARAM(m.WParam);
            const bool ctrl = (LOWORD(m.WParam) & MK_CONTROL) != 0;
            if (delta != 0 && FModel->MouseWheel({p.X, p.Y}, delta < 0, ctrl, GetWheelScrollLines())) {
                m.Result = 1;
                return;
            }
        }
        break;
    case WM_SETFOCUS:
        // Hot includes having the focus, so gaining it changes the look.
        TWinControl::WndProc(m);
        Invalidate();
        return;
    case WM_KILLFOCUS:
        // Dropped, like the framework drops it, while the picker is being given the focus.
        if (ControlState().Contains(controls::TControlStateItem::csFocusing))
            return;
        TWinControl::WndProc(m);
        // A mouse-up may never arrive once focus is gone, so the pressed look is cleared here.
        FPressed = false;
        FModel->FocusLost();
        Invalidate();
        return;
    case WM_CANCELMODE:
        TWinControl::WndProc(m);
        FPressed = false;
        // The model decides between accept and cancel, depending on ShowOkCancel.
        FModel->CancelMode();
        return;
    case WM_TIMER:
        if (m.WParam == kHoverTimer) {
            UpdateHot();
            return;
        }
        break;
    default: break;
    }
    TWinControl::WndProc(m);
}

void TCustomDatePicker::KeyDown(uint16_t& key, TShiftState shift)
{
    // The base class runs OnKeyDown first, and a handler that sets key to 0 stops the picker from
    // acting.
    TWinControl::KeyDown(key, shift);
    if (key == 0)
        return;
    const TPickerKey k = ToPickerKey(key);
    if (k != TPickerKey::pkOther && FModel->KeyDown(k, shift.Contains(TShiftStateItem::ssAlt)))
        key = 0;
}

void TCustomDatePicker::MouseDown(controls::TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == controls::TMouseButton::mbLeft) {
        // A left press takes the focus, and the pressed look is shown until mouse-up or focus
        // loss.
        if (!Focused() && CanFocus())
            SetFocus();
        FPressed = true;
        Invalidate();
    }
    TWinControl::MouseDown(button, shift, x, y);
}

void TCustomDatePicker::MouseUp(controls::TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == controls::TMouseButton::mbLeft && FPressed) {
        FPressed = false;
        Invalidate();
    }
    TWinControl::MouseUp(button, shift, x, y);
}

void TCustomDatePicker::Click()
{
    // OnClick is raised before the model toggles the pop-up.
    TWinControl::Click();
    FModel->Click();
}

void TCustomDatePicker::MouseMove(TShiftState shift, int x, int y)
{
    TWinControl::MouseMove(shift, x, y);
    // The timer is started only on entering, not on every move.
    if (ClientRect().Contains({x, y}) && !FHot) {
        SetHot(true);
        // No leave message exists: the pointer is watched until it leaves.
        if (HandleAllocated())
            SetTimer(Handle(), kHoverTimer, kHoverInterval);
    }
}

void TCustomDatePicker::UpdateHot()
{
    // Any other window under the cursor, the pop-up included, counts as leaving.
    const bool over = HandleAllocated() && IsWindowVisible(Handle()) && WindowFromPoint(GetCursorPos()) == Handle();
    if (!over) {
        if (HandleAllocated())
            KillTimer(Handle(), kHoverTimer);
        SetHot(false);
    }
}

void TCustomDatePicker::SetHot(bool value)
{
    if (FHot == value)
        return;
    FHot = value;
    Invalidate();
}

void TCustomDatePicker::FontChanged()
{
    TWinControl::FontChanged();
    Invalidate();
}

void TCustomDatePicker::ColorChanged()
{
    TWinControl::ColorChanged();
    Invalidate();
}

void TCustomDatePicker::EnabledChanged()
{
    // An open pop-up is cancelled before the control becomes disabled.
    if (!Enabled() && DroppedDown())
        FModel->CloseUp(false);
    TWinControl::EnabledChanged();
    Invalidate();
}

// ---- painting -----------------------------------------------------------------------------

void TCustomDatePicker::PaintWindow(DeviceContext& dc)
{
    const platform::TRect client = ClientRect();
    // An empty client area paints nothing.
    if (client.IsEmpty())
        return;
    // The back buffer is reused while the client size stays the same and rebuilt when it changes.
    if (!FBuffer || FBuffer->Width() != client.Width() || FBuffer->Height() != client.Height())
        FBuffer = std::make_unique<Bitmap>(client.Width(), client.Height());
    DeviceContext buffer(*FBuffer);
    PaintPicker(buffer);
    dc.BitBlt(0, 0, client.Width(), client.Height(), buffer, 0, 0);
}

void TCustomDatePicker::PaintPicker(DeviceContext& dc)
{
    TPickerDrawer& drawer = Drawer();
    const bool hot = Hot();
    // Hot wins; a disabled picker keeps its text colour on the button face.
    const core::TColor color = hot ? HotColor() : Enabled() ? Color() : core::clBtnFace;
    dc.FillSolidRect(ClientRect(), ColorToRGB(color));
    const platform::Font font = Font()->Handle();
    for (const auto& column : FModel->Columns()) {
        TPickerCellDrawInfo info;
        info.FBounds = ToPlatform(column->FBoundsRect);
        // Each cell shows its column's current value as text.
        info.FText = column->GetValueString(column->GetCurrentValue());
        info.FFont = font;
        info.FFontColor = drawer.GetFontColor();
        info.FColor = color;
        // Pressed wins over hot, and hot over the drawer's own border colour.
        info.FBorderColor = FPressed ? core::clBtnHighlight : hot ? core::clWindowFrame : drawer.GetBorderColor();
        info.FBorderSize = FModel->BorderSize();
        info.FHighlightColor = drawer.GetHighlightColor();
        // The handler may change `info` before the drawer uses it.
        OnDrawPickerCell(this, info);
        drawer.DrawPickerCell(dc, info);
    }
}

// ---- published form ------------------------------------------------------------------------

// clang-format off
DEFINE_CLASS(TDatePicker)
    .Property(u"BorderColor", &TDatePicker::BorderColor, &TDatePicker::SetBorderColor)
        .Idents(components::ColorIdents).Default(static_cast<int64_t>(core::clBtnShadow))
    .Property(u"BorderStyle", &TDatePicker::BorderStyle, &TDatePicker::SetBorderStyle)
        .Default(static_cast<int64_t>(TBorderStyle::bsSingle))
    .Property(u"Color", &TDatePicker::Color, &TDatePicker::SetColor)
        .Idents(components::ColorIdents).Default(static_cast<int64_t>(core::clWindow))
    .Property(u"Date", &TDatePicker::Date, &TDatePicker::SetDate)
    .Property(u"DateFormat", &TDatePicker::DateFormat, &TDatePicker::SetDateFormat)
    .Property(u"DayVisible", &TDatePicker::DayVisible, nullptr).Stored(false)
    .Property(u"DropDownCount", &TDatePicker::DropDownCount, &TDatePicker::SetDropDownCount).Default(7)
    .Property(u"Enabled", &TDatePicker::Enabled, &TDatePicker::SetEnabled).Default(1)
    .Property(u"Font", &TDatePicker::Font, &TDatePicker::SetFont).Stored(&TDatePicker::IsFontStored)
    .Property(u"HighlightColor", &TDatePicker::HighlightColor, &TDatePicker::SetHighlightColor)
        .Idents(components::ColorIdents).Default(static_cast<int64_t>(core::clBtnFace))
    .Property(u"HotColor", &TDatePicker::HotColor, &TDatePicker::SetHotColor)
        .Idents(components::ColorIdents).Default(static_cast<int64_t>(core::clBtnHighlight))
    .Property(u"MaxYear", &TDatePicker::MaxYear, &TDatePicker::SetMaxYear).Default(TDatePickerModel::kDefaultMaxYear)
    .Property(u"MinYear", &TDatePicker::MinYear, &TDatePicker::SetMinYear).Default(TDatePickerModel::kDefaultMinYear)
    .Property(u"MonthVisible", &TDatePicker::MonthVisible, nullptr).Stored(false)
    .Property(u"ParentFont", &TDatePicker::ParentFont, &TDatePicker::SetParentFont).Default(0)
    .Property(u"PopupColor", &TDatePicker::PopupColor, &TDatePicker::SetPopupColor)
        .Idents(components::ColorIdents).Default(static_cast<int64_t>(core::clWindow))
    .Property(u"SelectionColor", &TDatePicker::SelectionColor, &TDatePicker::SetSelectionColor)
        .Idents(components::ColorIdents).Default(static_cast<int64_t>(core::clHighlight))
    .Property(u"SelectionFontColor", &TDatePicker::SelectionFontColor, &TDatePicker::SetSelectionFontColor)
        .Idents(components::ColorIdents).Default(static_cast<int64_t>(core::clHighlightText))
    .Property(u"ShowOkCancel", &TDatePicker::ShowOkCancel, &TDatePicker::SetShowOkCancel).Default(1)
    .Property(u"TabOrder", &TDatePicker::TabOrder, &TDatePicker::SetTabOrder).Default(-1)
    .Property(u"TabStop", &TDatePicker::TabStop, &TDatePicker::SetTabStop).Default(1)
    .Property(u"Visible", &TDatePicker::Visible, &TDatePicker::SetVisible).Default(1)
    .Property(u"YearVisible", &TDatePicker::YearVisible, nullptr).Stored(false)
    .Property(u"OnChange", &TDatePicker::OnChange, &TDatePicker::OnChange)
    .Property(u"OnClick", &TDatePicker::OnClick, &TDatePicker::OnClick)
    .Property(u"OnCloseUp", &TDatePicker::OnCloseUp, &TDatePicker::OnCloseUp)
    .Property(u"OnDrawCell", &TDatePicker::OnDrawCell, &TDatePicker::OnDrawCell)
    .Property(u"OnDrawPickerCell", &TDatePicker::OnDrawPickerCell, &TDatePicker::OnDrawPickerCell)
    .Property(u"OnEnter", &TDatePicker::OnEnter, &TDatePicker::OnEnter)
    .Property(u"OnExit", &TDatePicker::OnExit, &TDatePicker::OnExit)
    .Property(u"OnKeyDown", &TDatePicker::OnKeyDown, &TDatePicker::OnKeyDown)
    .Property(u"OnKeyPress", &TDatePicker::OnKeyPress, &TDatePicker::OnKeyPress)
    .Property(u"OnKeyUp", &TDatePicker::OnKeyUp, &TDatePicker::OnKeyUp)
END_CLASS
// clang-format on

void RegisterPickerClasses() { components::RegisterClass(TDatePicker::StaticClass()); }

} // namespace pickers

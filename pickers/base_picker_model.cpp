/*
 * Drop-down logic for a picker, apart from any window. It owns the columns, lays them out across
 * the closed control, places the pop-up on the desktop, and turns keys, clicks, wheel, cancel-mode
 * and focus loss into opening or closing. FDroppedDown and FPopupControl are the shared state; the
 * pop-up model is created at the first drop-down and kept afterwards. DropDown builds the pop-up
 * model before it raises OnPopupVisibleChanged(true). CloseUp settles any animation, clears the
 * flag, reports the pop-up hidden, accepts or rejects, then raises OnInvalidate and OnCloseUp.
 */
#include "pickers/base_picker_model.h"

#include <algorithm>

namespace pickers {

TBasePickerModel::TBasePickerModel() = default;

TBasePickerModel::~TBasePickerModel()
{
    // Closing without accepting, silently: no events from a dying control.
    if (FPopupControl)
        FPopupControl->ReleaseColumns();
}

// For example, 0 or -3 becomes 1.
void TBasePickerModel::SetDropDownCount(int value)
{
    // At least one row: the band must exist.
    FDropDownCount = std::max(1, value);
}

// Appends a non-owning pointer to each owned column, in order, and does not clear `list` first.
// FColumns keeps ownership, so the pointers last only until ClearColumns.
void TBasePickerModel::DefineColumns(std::vector<TPickerColumn*>& list)
{
    for (const auto& c : FColumns)
        list.push_back(c.get());
}

// The cancel path runs while the columns still exist. The pop-up then lets go of its pointers
// before the columns are destroyed.
void TBasePickerModel::ClearColumns()
{
    if (FDroppedDown)
        CloseUp(false);
    if (FPopupControl)
        FPopupControl->ReleaseColumns();
    FColumns.clear();
}

TPickerViewInfo TBasePickerModel::ViewInfo() const
{
    TPickerViewInfo v;
    v.BorderSize = FBorderSize;
    v.DropDownCount = FDropDownCount;
    // Each pop-up row is as tall as the closed control's client area.
    v.ItemHeight = FClientSize.Height;
    v.ShowOkCancel = FShowOkCancel;
    v.ButtonHeight = FButtonHeight;
    return v;
}

// The column list is rebuilt at every drop-down, while the pop-up model is reused, so columns or
// view settings changed since the last drop-down take effect.
void TBasePickerModel::InitPopup()
{
    std::vector<TPickerColumn*> list;
    DefineColumns(list);
    if (!FPopupControl)
        FPopupControl = std::make_unique<TPickerPopupModel>();
    FPopupControl->Init(this, std::move(list), ViewInfo());
}

void TBasePickerModel::DropDown()
{
    if (FDroppedDown)
        return;
    InitPopup();
    // The flag is set only after InitPopup returns, and the pop-up model exists before the control
    // is told to show it.
    FDroppedDown = true;
    OnPopupVisibleChanged(true);
}

void TBasePickerModel::CloseUp(bool accept)
{
    if (!FDroppedDown)
        return;
    // A slide still running ends first: accepted, its value is the one the
    // user chose; cancelled, it is dropped. Either way no later tick can
    // change the working date of a closed picker.
    if (FPopupControl) {
        if (accept)
            FPopupControl->FinishAnimation();
        else
            FPopupControl->StopAnimation();
    }
    // The flag is cleared before any callback, so a CloseUp re-entered from OnPopupVisibleChanged
    // or OnCloseUp returns at once.
    FDroppedDown = false;
    OnPopupVisibleChanged(false);
    // Even an accepting close rejects when CanModify is false.
    if (accept && CanModify())
        AcceptDropDown();
    else
        RejectDropDown();
    OnInvalidate();
    OnCloseUp(this);
}

// Splits the requested width among the columns. With no columns, the request comes back unchanged.
// Example: a request of 200x32 with border 1 and minimum widths 30, 60 and 30 (sum 120) gives
// available = max(198, 120) = 198 and a result width of 200. The columns get 49, 99 and 49, ending
// at 197. The last column is then stretched to 200.
TSize TBasePickerModel::CalcSizes(TSize requested, const TTextMeasure& measure)
{
    std::vector<TPickerColumn*> list;
    DefineColumns(list);
    if (list.empty())
        return requested;
    std::vector<TSize> mins;
    long long sumWidth = 0;
    int height = requested.Height;
    for (TPickerColumn* c : list) {
        const TSize m = c->GetMinSize(measure);
        mins.push_back(m);
        c->FBoundsRect = {0, 0, m.Width, m.Height};
        sumWidth += std::max(0, m.Width);
        // While scaling, the height stays as requested instead of growing to the columns' unscaled
        // minimum heights.
        if (!FIScaling)
            height = std::max(height, m.Height);
    }
    // Available width is never below the sum of the minimums, so no column is squeezed below its
    // minimum, apart from truncation.
    const long long available = std::max<long long>(requested.Width - 2LL * FBorderSize, sumWidth);
    const int resultWidth = static_cast<int>(available + 2LL * FBorderSize);
    int x = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        // Columns share the width in proportion to their minimum widths; with
        // nothing measured (all zero) they share it equally.
        const int w = sumWidth > 0 ? static_cast<int>(static_cast<double>(available) / static_cast<double>(sumWidth) *
                                                      std::max(0, mins[i].Width))
                                   : static_cast<int>(available / static_cast<long long>(list.size()));
        list[i]->FBoundsRect = {x, 0, x + w, height};
        x += w;
    }
    TPickerColumn* last = list.back();
    // Truncation leaves a few pixels over; the last column takes them up to the full result width.
    if (last->FBoundsRect.Right < resultWidth - FBorderSize)
        last->FBoundsRect.Right = resultWidth;
    return {resultWidth, height};
}

// Centres the pop-up over the picker, then moves it down half an item. Example: picker top 100,
// height 32, pop-up height 300, item 32 gives 100 - 134 + 16 = -18, which KeepInside raises to 0.
TPoint TBasePickerModel::CalcDropDownPosition(const TRect& pickerScreen, TSize popupSize, int itemHeight, TSize desktop)
{
    TPoint p{pickerScreen.Left, pickerScreen.Top};
    p.X += (pickerScreen.Width() - popupSize.Width) / 2;
    p.Y += (pickerScreen.Height() - popupSize.Height) / 2 + itemHeight / 2;
    return KeepInside(p, popupSize, desktop);
}

// Lines the pop-up's selection band up with the picker. Example: picker top 100, height 32, band
// top 80 and height 32 give a pop-up top of 20, so the band lands at 100.
TPoint TBasePickerModel::CalcDropDownPosition(const TRect& pickerScreen, TSize popupSize, const TRect& band,
                                              TSize desktop)
{
    const TPoint p{pickerScreen.Left + (pickerScreen.Width() - popupSize.Width) / 2,
                   pickerScreen.Top + (pickerScreen.Height() - band.Height()) / 2 - band.Top};
    return KeepInside(p, popupSize, desktop);
}

// The right and bottom edges are pulled in first and the 0 clamp comes last. A pop-up larger than
// the desktop therefore keeps its left and top edges visible. Example: width 400 at x 1700 on a
// 1920 desktop moves to 1520.
TPoint TBasePickerModel::KeepInside(TPoint p, TSize popupSize, TSize desktop)
{
    if (p.Y + popupSize.Height > desktop.Height)
        p.Y = desktop.Height - popupSize.Height;
    if (p.X + popupSize.Width > desktop.Width)
        p.X = desktop.Width - popupSize.Width;
    p.X = std::max(0, p.X);
    p.Y = std::max(0, p.Y);
    return p;
}

// Returns true when the key was used. Enter, Space and Alt+Up/Down toggle the pop-up. Other arrows
// go to an open pop-up. Escape and Backspace cancel an open pop-up.
bool TBasePickerModel::KeyDown(TPickerKey key, bool alt)
{
    // Alt+Left and Alt+Right are not toggles; they take the plain arrow path.
    const bool altArrow = alt && (key == TPickerKey::pkUp || key == TPickerKey::pkDown);
    switch (key) {
    case TPickerKey::pkEnter:
    case TPickerKey::pkSpace: break;
    case TPickerKey::pkUp:
    case TPickerKey::pkDown:
    case TPickerKey::pkLeft:
    case TPickerKey::pkRight:
        if (altArrow)
            break;
        // A closed picker ignores the arrows: stepping the hidden pop-up's
        // columns would change what the control shows without changing Date.
        if (!FDroppedDown || !FPopupControl)
            return false;
        return FPopupControl->KeyDown(key);
    case TPickerKey::pkEscape:
    case TPickerKey::pkBack:
        if (!FDroppedDown)
            return false;
        CloseUp(false);
        return true;
    default: return false;
    }
    // Enter, Space, Alt+Up, Alt+Down.
    if (FDroppedDown)
        CloseUp(true);
    else
        DropDown();
    return true;
}

// Toggles the pop-up; closing by click accepts.
void TBasePickerModel::Click()
{
    if (FDroppedDown)
        CloseUp(true);
    else
        DropDown();
}

bool TBasePickerModel::MouseWheel(TPoint p, bool wheelDown, bool ctrl, int scrollLines)
{
    if (!FDroppedDown || !FPopupControl)
        return false;
    return FPopupControl->MouseWheel(p, wheelDown, ctrl, scrollLines);
}

// Without OK and Cancel buttons there is no other way to confirm, so it accepts; with them it
// cancels.
void TBasePickerModel::CancelMode()
{
    if (FDroppedDown)
        CloseUp(!FShowOkCancel);
}

// Does nothing when closed, because CloseUp returns early.
void TBasePickerModel::FocusLost() { CloseUp(false); }

} // namespace pickers

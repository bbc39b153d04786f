// The list editor: the edit button, its painting and mouse tracking, the
// pick list dropping down and closing, and the keys that work it.
#include "grids/inplace_edit_list.h"

#include <algorithm>

#include "grids/grid_control.h"
#include "platform/gdi.h"
#include "platform/services.h"
#include "platform/syscolors.h"
#include "platform/window.h"

namespace grids {

using namespace platform;
using controls::TMessage;
using controls::TShiftState;
using controls::TShiftStateItem;

// Adds an edit button inside the grid's in-place editor and, for the pick-list style, a popup list
// that opens below the cell (or above it near the screen bottom). UpdateContents reads the grid's
// edit style for the current cell and resets the list state. BoundsChanged then narrows the edit's
// text rectangle so text stays clear of the button. WndProc turns mouse messages into a button
// press tracked by FTracking and FPressed, and DropDown and CloseUp open and close the list,
// toggling FListVisible. While the list is open, KeyDown and KeyPress send keys to the list, and a
// chosen value goes to both the edit text and the grid cell.
DEFINE_CLASS(TInplaceEditList)
END_CLASS

TInplaceEditList::TInplaceEditList(components::TComponent* owner) : TInplaceEdit(owner) {}

// Clears the list's release callback before the members are destroyed, so the list, which outlives
// this body, no longer holds a closure bound to this editor.
TInplaceEditList::~TInplaceEditList()
{
    if (FPickList)
        FPickList->OnMouseRelease = {};
}

// Creates the list on first use with no owner; FPickList alone owns it. A mouse release on the
// list becomes CloseUp(inside): releasing on the list accepts its selection, and releasing outside
// cancels.
TPopupListbox* TInplaceEditList::PickList()
{
    if (!FPickList) {
        FPickList = std::make_unique<TPopupListbox>(nullptr);
        FPickList->OnMouseRelease =
            core::Closure<void(bool)>::Bind(this, [this](bool inside) { ListMouseRelease(inside); });
    }
    return FPickList.get();
}

// The button spans FButtonWidth pixels at the right edge, or the left edge in right-to-left
// layout, at full height. For example, width 120 and button 17 give {103, 0, 120, Height}.
// esSimple gives an empty rect, which OverButton and PaintButton treat as having no button.
platform::TRect TInplaceEditList::ButtonRect() const
{
    if (FEditStyle == esSimple)
        return {};
    if (UseRightToLeftAlignment())
        return {0, 0, FButtonWidth, Height()};
    return {Width() - FButtonWidth, 0, Width(), Height()};
}

bool TInplaceEditList::OverButton(int x, int y) const
{
    const platform::TRect r = ButtonRect();
    // The test is half-open, and the Right > Left check stops an empty rect from ever matching.
    return r.Right > r.Left && x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

void TInplaceEditList::UpdateContents()
{
    // These resets come before the base UpdateContents loads the cell's text. A list kept from the
    // previous cell is emptied, and its items load again on demand.
    FActiveList = nullptr;
    // The list is filled again for the cell being loaded.
    FPickListLoaded = false;
    if (FPickList)
        FPickList->Items().clear();
    // The button width is re-read from the system scroll bar width each time the editor loads a
    // cell.
    FButtonWidth = GetSystemMetrics(SM_CXVSCROLL);
    // Without a grid the editor falls back to esSimple, which has no button and no list.
    FEditStyle = Grid() ? Grid()->GetEditStyle(Grid()->Col(), Grid()->Row()) : esSimple;
    if (FEditStyle == esPickList)
        FActiveList = PickList();
    TInplaceEdit::UpdateContents();
    // Called last so that the text rectangle matches the style just chosen.
    BoundsChanged();
}

void TInplaceEditList::BoundsChanged()
{
    TInplaceEdit::BoundsChanged();
    if (!HandleAllocated() || FEditStyle == esSimple)
        return;
    // Insets the text 2 pixels and ends it 2 pixels before the button; std::max keeps the right
    // edge from passing the left on a narrow editor. For example, width 120 and button 17 give {2,
    // 2, 101, Height}. In right-to-left layout the text starts after the button.
    platform::TRect r{2, 2, std::max(2, Width() - FButtonWidth - 2), Height()};
    if (UseRightToLeftAlignment())
        r = {FButtonWidth, 2, std::max(FButtonWidth, Width() - 2), Height()};
    SendMessage(Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
    // Scrolls so the caret stays visible inside the narrower rectangle.
    SendMessage(Handle(), EM_SCROLLCARET, 0, 0);
}

// --- The button ---

void TInplaceEditList::PaintButton()
{
    const platform::TRect button = ButtonRect();
    if (button.Right <= button.Left || !HandleAllocated())
        return;
    // Draws through a window DC outside WM_PAINT, so every change of press state can repaint the
    // button at once.
    auto dc = GetDC(Handle());
    if (!dc)
        return;
    if (FEditStyle == esEllipsis) {
        platform::TRect r = button;
        dc->FillSolidRect(r, ColorToRGB(core::clBtnFace));
        dc->DrawEdge(r, FPressed ? BDR_SUNKENOUTER : EDGE_RAISED, BF_RECT | (FPressed ? BF_FLAT : 0));
        // Draws three square dots of side FButtonWidth/8 (at least 1), separated by one side and
        // centred across five sides. For example, width 17 gives side 2, a 10-pixel row, and x =
        // Left + 3. A press shifts the dots one pixel right and down.
        const int side = FButtonWidth <= 7 ? 1 : FButtonWidth / 8;
        const int shift = FPressed ? 1 : 0;
        const int x = button.Left + (button.Width() - 5 * side) / 2 + shift;
        const int y = button.Top + (button.Height() - side) / 2 + shift;
        for (int i = 0; i < 3; ++i)
            dc->FillSolidRect({x + i * 2 * side, y, x + i * 2 * side + side, y + side}, COLORREF(0));
    } else {
        // The drop-down arrow is greyed when there is no active list and drawn flat and pushed
        // while pressed.
        uint32_t state = DFCS_SCROLLCOMBOBOX;
        if (!FActiveList)
            state |= DFCS_INACTIVE;
        else if (FPressed)
            state |= DFCS_FLAT | DFCS_PUSHED;
        dc->DrawFrameControl(button, DFC_SCROLL, state);
    }
}

// Ends a button press: it pops the button up and releases the capture only if this window still
// holds it.
void TInplaceEditList::StopTracking()
{
    if (!FTracking)
        return;
    FTracking = false;
    if (FPressed) {
        FPressed = false;
        PaintButton();
    }
    if (GetCapture() == Handle())
        ReleaseCapture();
}

// While tracking, the press follows the pointer: sliding off the button pops it up, and sliding
// back presses it again. It repaints only on a change.
void TInplaceEditList::TrackButton(int x, int y)
{
    const bool pressed = OverButton(x, y);
    if (pressed != FPressed) {
        FPressed = pressed;
        PaintButton();
    }
}

void TInplaceEditList::DoEditButtonClick() { OnEditButtonClick(Grid()); }

void TInplaceEditList::DoGetPickListItems()
{
    // Items load at most once per cell. FPickListLoaded becomes true only when the handler
    // produced items, so an empty result asks again on the next drop-down or double-click.
    if (FPickListLoaded || !Grid())
        return;
    if (OnGetPickListItems)
        OnGetPickListItems(Grid()->Col(), Grid()->Row(), PickList()->Items());
    FPickListLoaded = !PickList()->Items().empty();
}

// --- The list ---

void TInplaceEditList::DropDown()
{
    if (FListVisible || !FActiveList || !HandleAllocated())
        return;
    if (FActiveList == FPickList.get())
        DoGetPickListItems();
    TPopupListbox& list = *FActiveList;
    list.SetColor(Color());
    list.SetFont(Font());
    list.HandleNeeded();
    const int count = static_cast<int>(list.Items().size());
    // The height is capped at FDropDownRows rows plus 4 pixels. For example, 10 items, 7 rows and
    // item height 16 give 7*16+4 = 116.
    const int rows = count >= FDropDownRows ? FDropDownRows : count;
    const int height = rows * list.ItemHeight() + 4;
    // The list is at least as wide as the editor and widens to show the widest item whole.
    const int width = std::max(Width(), list.WidestItemWidth());
    // The pick list selects the editor's text; another list has chosen its row itself.
    if (FActiveList == FPickList.get())
        list.SelectString(EditText());
    platform::TPoint p = platform::ClientToScreen(Handle(), {0, Height()});
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // If the list would pass the bottom of the screen, it opens upward from the editor's top edge
    // instead.
    if (p.Y + height > screenHeight)
        p.Y = platform::ClientToScreen(Handle(), {0, 0}).Y - height;
    list.ShowAt(p.X, p.Y, width, height);
    FListVisible = true;
    PaintButton();
}

void TInplaceEditList::CloseUp(bool accept)
{
    if (!FListVisible || !FActiveList)
        return;
    // FListVisible is cleared first, so a nested call made while the list hides returns at the
    // guard.
    FListVisible = false;
    StopTracking();
    TPopupListbox& list = *FActiveList;
    const int index = list.ItemIndex();
    // The selection is read before the list hides. An accept with no selected row changes nothing.
    const std::u16string value = index >= 0 ? list.Items()[static_cast<size_t>(index)] : std::u16string();
    list.HideList();
    Invalidate();
    if (accept && index >= 0)
        AcceptPickListValue(value);
}

void TInplaceEditList::AcceptPickListValue(const std::u16string& value)
{
    // Does nothing if the text is unchanged or the cell cannot be edited. Otherwise it marks the
    // edit control modified and writes the value to the grid cell at once.
    if (value == EditText() || !EditCanModify())
        return;
    SetEditText(value);
    SendMessage(Handle(), EM_SETMODIFY, 1, 0);
    if (Grid())
        Grid()->SetEditText(Grid()->Col(), Grid()->Row(), value);
}

void TInplaceEditList::ListMouseRelease(bool inside) { CloseUp(inside); }

// --- Keys ---

bool TInplaceEditList::DoDropDownKeys(uint16_t key, TShiftState shift)
{
    const bool alt = shift.Contains(TShiftStateItem::ssAlt);
    // Alt+Up/Down toggles the list, accepting on close. Enter accepts and Escape cancels, but only
    // while the list is open and Alt is up. Returning false leaves the key to the caller.
    switch (key) {
    case VK_UP:
    case VK_DOWN:
        if (!alt)
            return false;
        if (FListVisible)
            CloseUp(true);
        else
            DropDown();
        return true;
    case VK_RETURN:
    case VK_ESCAPE:
        if (!FListVisible || alt)
            return false;
        CloseUp(key == VK_RETURN);
        return true;
    default: return false;
    }
}

void TInplaceEditList::KeyDown(uint16_t& key, TShiftState shift)
{
    // Ctrl+Enter with the ellipsis style acts as a button click. The pending WM_CHAR for that
    // Enter is removed so it is not processed as a typed character afterwards.
    if (FEditStyle == esEllipsis && key == VK_RETURN && shift.Contains(TShiftStateItem::ssCtrl)) {
        DoEditButtonClick();
        MSG pending;
        PeekMessage(pending, Handle(), WM_CHAR, WM_CHAR, PM_REMOVE);
        key = 0;
        return;
    }
    if (FEditStyle == esPickList) {
        const bool wasOpen = FListVisible;
        if (DoDropDownKeys(key, shift)) {
            if (wasOpen && key == VK_RETURN) {
                MSG pending; // the Enter that chose an item does not also close the editor
                PeekMessage(pending, Handle(), WM_CHAR, WM_CHAR, PM_REMOVE);
            }
            key = 0;
            return;
        }
        // Any other key goes to the open list, so arrows and paging move its selection rather than
        // the caret.
        if (FListVisible) {
            FActiveList->ListKeyDown(key);
            key = 0;
            return;
        }
    }
    TInplaceEdit::KeyDown(key, shift);
}

void TInplaceEditList::KeyPress(char16_t& key)
{
    // Typed characters feed the open list's incremental search, along with the current tick for
    // its restart timeout.
    if (FEditStyle == esPickList && FListVisible) {
        FActiveList->ListKeyPress(key, GetTickCount64());
        key = 0;
        return;
    }
    TInplaceEdit::KeyPress(key);
}

// --- Messages ---

void TInplaceEditList::WndProc(TMessage& m)
{
    switch (m.Msg) {
    // Claims Escape while the list is open, so that KeyDown receives it and closes the list.
    case CM_WANTSPECIALKEY:
        // Escape closes an open list.
        if (m.WParam == VK_ESCAPE && FListVisible) {
            m.Result = 1;
            return;
        }
        break;
    // The base paints the text first, then the button is drawn on top.
    case WM_PAINT:
        TInplaceEdit::WndProc(m);
        PaintButton();
        return;
    case WM_SETCURSOR: {
        const platform::TPoint p = ScreenToClient(GetCursorPos());
        if (OverButton(p.X, p.Y)) {
            SetCursor(Cursor::Arrow);
            m.Result = 1;
            return;
        }
        break;
    }
    // A press on the open list's button closes it without accepting. Otherwise the editor captures
    // the mouse and tracks: a pick list drops at once, while the ellipsis waits for the release.
    case WM_LBUTTONDOWN: {
        const platform::TPoint p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
        if (!OverButton(p.X, p.Y))
            break;
        if (FListVisible) {
            CloseUp(false);
        } else {
            SetCapture(Handle());
            FTracking = true;
            TrackButton(p.X, p.Y);
            if (FActiveList)
                DropDown();
        }
        m.Result = 0;
        return;
    }
    // A double-click on the button is swallowed. On the ellipsis style's text it acts as a click.
    case WM_LBUTTONDBLCLK: {
        const platform::TPoint p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
        if (OverButton(p.X, p.Y)) {
            m.Result = 0;
            return;
        }
        if (FEditStyle == esEllipsis) {
            DoEditButtonClick();
            m.Result = 0;
            return;
        }
        // With no grid double-click handler, a double-click cycles to the next pick-list item. For
        // example, items A, B, C with text B give C; text C wraps to A; text not in the list gives
        // index -1, so the next item is A.
        if (FEditStyle == esPickList && Grid() && !Grid()->OnDblClick) {
            DoGetPickListItems();
            TPopupListbox& list = *PickList();
            const int count = static_cast<int>(list.Items().size());
            if (count > 0 && EditCanModify()) {
                list.SelectString(EditText());
                const int next = (list.ItemIndex() + 1) % count;
                list.SetItemIndex(next);
                const std::u16string value = list.Items()[static_cast<size_t>(next)];
                SetEditText(value);
                SendMessage(Handle(), EM_SETMODIFY, 1, 0);
                Grid()->SetEditText(Grid()->Col(), Grid()->Row(), value);
                SelectAll();
            }
            m.Result = 0;
            return;
        }
        break;
    }
    case WM_MOUSEMOVE:
        if (FTracking) {
            const platform::TPoint p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
            TrackButton(p.X, p.Y);
            // Dragging from the button into the open list hands the press to the list.
            if (FListVisible && FActiveList) {
                const platform::TPoint screen = platform::ClientToScreen(Handle(), p);
                const platform::TPoint inList = FActiveList->ScreenToClient(screen);
                if (FActiveList->ClientRect().Contains(inList)) {
                    StopTracking();
                    SendMessage(FActiveList->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inList.X, inList.Y));
                }
            }
            m.Result = 0;
            return;
        }
        break;
    // For the ellipsis style, a click fires only if the release comes while the button still shows
    // pressed. An open pick list stays open.
    case WM_LBUTTONUP:
        if (FTracking) {
            const bool wasPressed = FPressed;
            StopTracking();
            if (wasPressed && FEditStyle == esEllipsis)
                DoEditButtonClick();
            m.Result = 0;
            return;
        }
        break;
    // Losing focus or a cancel-mode message closes the list without accepting and ends any press,
    // then the base handles the message.
    case WM_KILLFOCUS:
    case WM_CANCELMODE:
        CloseUp(false);
        StopTracking();
        break;
    default: break;
    }
    TInplaceEdit::WndProc(m);
}

} // namespace grids

// The pick list of the list editors: painting, mouse and incremental search.
#include "grids/popup_listbox.h"

#include <algorithm>

#include "core/ustring.h"
#include "platform/syscolors.h"
#include "platform/window.h"

namespace grids {

using namespace platform;
using controls::TMessage;

// Implements a hand-painted list in a popup window, keeping its own items, selection index and
// first visible row (FTopIndex) instead of using a native list control. ShowAt places and shows it
// without activation, and SetItemIndex keeps the selection within the visible rows. ItemAt,
// PaintWindow and the key navigation all measure rows by ItemHeight, which comes from the font.
// The owner forwards keys to ListKeyDown and ListKeyPress. WndProc selects items under the mouse
// and reports each release through OnMouseRelease.
DEFINE_CLASS(TPopupListbox)
END_CLASS

TPopupListbox::TPopupListbox(components::TComponent* owner) : controls::TWinControl(owner)
{
    // The list takes and releases the capture itself while the button drags into it.
    SetControlStyle(ControlStyle() - controls::TControlStyle{controls::TControlStyleItem::csCaptureMouse});
    // The list starts hidden and uses its own colour and font, which the owner must set; DropDown
    // copies the editor's.
    SetVisible(false);
    SetParentColor(false);
    SetParentFont(false);
}

TPopupListbox::~TPopupListbox() { DestroyHandle(); }

void TPopupListbox::CreateParams(TCreateParams& params)
{
    controls::TWinControl::CreateParams(params);
    // A bordered popup with no parent window. As a topmost, non-activating tool window it floats
    // over other windows while the editor keeps the focus.
    params.Style = WS_POPUP | WS_BORDER | WS_CLIPSIBLINGS;
    params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    params.WndParent = HWND();
    params.WindowClassStyle = CS_VREDRAW | CS_HREDRAW;
}

// The height is at least 1, so the divisions by ItemHeight in ItemAt, ListKeyDown and SetItemIndex
// never divide by zero.
int TPopupListbox::ItemHeight() const { return std::max(1, Font()->Handle().Metrics().tmHeight); }

int TPopupListbox::WidestItemWidth() const
{
    const platform::Font f = Font()->Handle();
    int widest = 0;
    for (const std::u16string& s : FItems)
        widest = std::max(widest, f.TextWidth(s));
    return widest + 4 + 2; // the text inset and the border
}

void TPopupListbox::SetItemIndex(int index)
{
    // Any out-of-range index becomes -1, meaning no selection.
    if (index < -1 || index >= static_cast<int>(FItems.size()))
        index = -1;
    if (index == FItemIndex)
        return;
    FItemIndex = index;
    // Keep the selected item in view.
    if (HandleAllocated() && index >= 0) {
        // Scrolls only as far as needed. For example, client height 112 and item height 16 give 7
        // rows; from top 0, selecting 9 sets the top to 3, so rows 3 to 9 show.
        const int rows = std::max(1, ClientHeight() / ItemHeight());
        if (index < FTopIndex)
            FTopIndex = index;
        else if (index >= FTopIndex + rows)
            FTopIndex = index - rows + 1;
    }
    if (HandleAllocated())
        InvalidateRect(Handle(), nullptr, false);
}

void TPopupListbox::SelectString(const std::u16string& text)
{
    // Matches only exactly and case-sensitively. Empty text never selects, even when the list
    // holds an empty item.
    const auto it = text.empty() ? FItems.end() : std::find(FItems.begin(), FItems.end(), text);
    SetItemIndex(it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin()));
}

void TPopupListbox::ShowAt(int x, int y, int width, int height)
{
    // Resets the search and scroll position. FItemIndex is cleared so that SetItemIndex(keep)
    // passes its equality check and recomputes FTopIndex for the new height.
    FSearchText.clear();
    FTopIndex = 0;
    const int keep = FItemIndex;
    FItemIndex = -1;
    SetWindowPos(Handle(), HWND_TOP, x, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    TControl::SetBounds(x, y, width, height);
    TControl::SetVisible(true);
    SetItemIndex(keep);
    InvalidateRect(Handle(), nullptr, false);
}

void TPopupListbox::HideList()
{
    if (!HandleAllocated())
        return;
    if (GetCapture() == Handle())
        ReleaseCapture();
    SetWindowPos(Handle(), HWND(), 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
    TControl::SetVisible(false);
}

bool TPopupListbox::ListVisible() { return HandleAllocated() && IsWindowVisible(Handle()); }

int TPopupListbox::ItemAt(int y) const
{
    if (y < 0)
        return -1;
    // For example, y 40 with item height 16 and top 3 gives row 5. Points below the last item give
    // -1.
    const int i = FTopIndex + y / ItemHeight();
    return i < static_cast<int>(FItems.size()) ? i : -1;
}

void TPopupListbox::ListKeyDown(uint16_t key)
{
    const int count = static_cast<int>(FItems.size());
    if (count == 0)
        return;
    // A page is one row fewer than the visible rows, at least 1; 7 rows give 6. With no selection,
    // Up and Down both go to 0, and PageDown counts from 0.
    const int page = std::max(1, ClientHeight() / ItemHeight() - 1);
    int i = FItemIndex;
    switch (key) {
    case VK_UP: i = std::max(0, i - 1); break;
    case VK_DOWN: i = std::min(count - 1, i + 1); break;
    case VK_PRIOR: i = std::max(0, i - page); break;
    case VK_NEXT: i = std::min(count - 1, std::max(0, i) + page); break;
    case VK_HOME: i = 0; break;
    case VK_END: i = count - 1; break;
    default: return;
    }
    SetItemIndex(i);
}

void TPopupListbox::ListKeyPress(char16_t key, uint64_t tickMs)
{
    // Backspace and Escape reset the search, and other control characters are ignored.
    if (key == 8 || key == 27) {
        FSearchText.clear();
        return;
    }
    if (key < 32)
        return;
    // A gap longer than SearchRestartMs starts a new search. Beyond MaxSearchText characters, new
    // keys are dropped, but the search runs again.
    if (tickMs - FSearchTickCount > SearchRestartMs)
        FSearchText.clear();
    FSearchTickCount = tickMs;
    if (FSearchText.size() < MaxSearchText)
        FSearchText += key;
    // A case-insensitive prefix match where the first match wins; with no match the selection
    // stays.
    const std::u16string wanted = core::UpperCase(FSearchText);
    for (size_t i = 0; i < FItems.size(); ++i)
        if (core::UpperCase(FItems[i]).starts_with(wanted)) {
            SetItemIndex(static_cast<int>(i));
            return;
        }
}

void TPopupListbox::PaintWindow(DeviceContext& dc)
{
    const platform::TRect client = ClientRect();
    dc.FillSolidRect(client, ColorToRGB(Color()));
    dc.SelectFont(Font()->Handle());
    dc.SetBkMode(TRANSPARENT);
    const int h = ItemHeight();
    // Paints from FTopIndex down to the client's bottom, with text inset 2 pixels and clipped to
    // its row.
    for (int i = FTopIndex, y = 0; i < static_cast<int>(FItems.size()) && y < client.Bottom; ++i, y += h) {
        const platform::TRect r{0, y, client.Right, y + h};
        const bool selected = i == FItemIndex;
        if (selected)
            dc.FillSolidRect(r, ColorToRGB(core::clHighlight));
        dc.SetTextColor(ColorToRGB(selected ? core::clHighlightText : Font()->Color()));
        dc.ExtTextOut(2, y, ETO_CLIPPED, &r, FItems[static_cast<size_t>(i)]);
    }
}

void TPopupListbox::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_LBUTTONDOWN:
    // A press captures the mouse, so later moves and the release reach the list even outside it.
    case WM_LBUTTONDBLCLK: SetCapture(Handle()); [[fallthrough]];
    case WM_MOUSEMOVE: {
        const platform::TPoint p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
        // A move selects only while the left button is down, and only inside the client.
        if ((m.Msg != WM_MOUSEMOVE || (m.WParam & MK_LBUTTON)) && ClientRect().Contains(p))
            if (const int i = ItemAt(p.Y); i >= 0)
                SetItemIndex(i);
        m.Result = 0;
        return;
    }
    // Releases the capture, then reports whether the pointer was inside, which the owner uses to
    // choose between accepting and cancelling.
    case WM_LBUTTONUP: {
        if (GetCapture() == Handle())
            ReleaseCapture();
        const platform::TPoint p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
        OnMouseRelease(ClientRect().Contains(p));
        m.Result = 0;
        return;
    }
    default: break;
    }
    controls::TWinControl::WndProc(m);
}

} // namespace grids

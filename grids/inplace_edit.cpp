// The in-place editor: the platform edit control with the grid's key rules.
#include "grids/inplace_edit.h"

#include <optional>

#include "controls/form.h"
#include "grids/grid_control.h"
#include "grids/grid_errors.h"
#include "platform/edit.h"
#include "platform/services.h"

namespace grids {

using namespace platform;
using controls::TMessage;
using controls::TShiftState;
using controls::TShiftStateItem;

DEFINE_CLASS(TInplaceEdit)
END_CLASS

namespace {
// Looks up the edit class's window procedure once, registering the class first. The static
// initialiser runs only on the first call, so every editor shares that procedure. If the class has
// no procedure, DefWindowProc is used instead.
const platform::WndProc& EditProc()
{
    static const platform::WndProc proc = [] {
        RegisterEditClass();
        const std::optional<WndClass> cls = GetClassInfo(EDIT_CLASS);
        return cls && cls->Proc ? cls->Proc : platform::WndProc(DefWindowProc);
    }();
    return proc;
}
} // namespace

// The editor starts hidden and out of the tab order. It becomes visible only through InternalMove.
TInplaceEdit::TInplaceEdit(components::TComponent* owner) : controls::TWinControl(owner)
{
    SetTabStop(false);
    SetVisible(false);
    SetParentColor(false);
}

TInplaceEdit::~TInplaceEdit() = default;

void TInplaceEdit::CreateParams(TCreateParams& params)
{
    controls::TWinControl::CreateParams(params);
    // WS_TABSTOP is taken out, and clearing ExStyle drops every extended style. ES_MULTILINE lets
    // BoundsChanged's EM_SETRECTNP take effect, because the edit control applies a formatting
    // rectangle only in multiline mode.
    params.Style = (params.Style & ~static_cast<uint32_t>(WS_TABSTOP)) | ES_MULTILINE | ES_AUTOHSCROLL;
    params.ExStyle = 0;
}

void TInplaceEdit::CreateWnd()
{
    controls::TWinControl::CreateWnd();
    // The font is sent here because SendFont does nothing until the handle exists.
    SendFont();
}

void TInplaceEdit::SendFont()
{
    if (!HandleAllocated())
        return;
    const platform::Font font = Font()->Handle();
    // An lParam of 1 asks the edit window to redraw with the new font.
    SendMessage(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(&font), 1);
}

void TInplaceEdit::FontChanged()
{
    controls::TWinControl::FontChanged();
    SendFont();
}

void TInplaceEdit::ColorChanged()
{
    controls::TWinControl::ColorChanged();
    // Repaints the edit window so the new colour shows; before the window exists there is nothing
    // to repaint.
    if (HandleAllocated())
        platform::InvalidateRect(Handle(), nullptr, false);
}

// Messages the editor does not handle go to the edit class's procedure rather than the base
// default. Without a window, m.Result is left untouched.
void TInplaceEdit::DefaultHandler(TMessage& m)
{
    if (HandleAllocated())
        m.Result = CallWindowProc(EditProc(), Handle(), m.Msg, m.WParam, m.LParam);
}

void TInplaceEdit::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_PAINT:
    // Painting goes straight to the edit procedure, bypassing TWinControl's handling.
    case WM_ERASEBKGND: DefaultHandler(m); return;
    case WM_GETDLGCODE:
        // The answer is the edit control's own, with Tab added only when the grid has goTabs.
        DefaultHandler(m);
        if (FGrid && FGrid->Options().Contains(goTabs))
            m.Result |= DLGC_WANTTAB;
        return;
    case CM_WANTSPECIALKEY:
        // Enter belongs to the grid's editing, not to the form's default
        // button; Escape is the form's (its cancel button) unless a list is open.
        m.Result = m.WParam == VK_RETURN ? 1 : 0;
        return;
    case WM_SETFOCUS:
        // The grid stays the form's focused control while its editor has the focus.
        if (FGrid)
            if (controls::TCustomForm* form = controls::GetParentForm(FGrid))
                if (!form->SetFocusedControl(FGrid))
                    return;
        DefaultHandler(m);
        // A masked editor goes back to its text as entered (unless it comes
        // back holding changes, as after an error's message box).
        if (IsMasked() && !Modified())
            FLoadedText = EditText();
        return;
    case WM_LBUTTONDOWN:
        // A press soon after the press on the grid that opened the editor is a double click.
        if (FClickArmed && GetMessageTime() - FClickTime < GetDoubleClickTime()) {
            FClickArmed = false;
            // Example: the grid press comes at 1000 ms and the editor press at 1300 ms, with a
            // double-click time of 500: 300 < 500, so a double click with the same coordinates is
            // run through WndProc and reaches the grid's DblClick.
            TMessage dbl{WM_LBUTTONDBLCLK, m.WParam, m.LParam, 0};
            WndProc(dbl);
            m.Result = dbl.Result;
            return;
        }
        // Any other press disarms, so only the first press after GridClicked can become a double
        // click.
        FClickArmed = false;
        DefaultHandler(m);
        return;
    case WM_LBUTTONDBLCLK:
        DefaultHandler(m);
        if (FGrid)
            FGrid->DblClick();
        return;
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE: DefaultHandler(m); return;
    case WM_MOUSEWHEEL:
        // The wheel scrolls the grid; the edit procedure never sees it.
        if (FGrid)
            m.Result = FGrid->Perform(m.Msg, m.WParam, m.LParam);
        return;
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
        // A cell the grid won't let change refuses cut, paste and clear entirely. WM_COPY is not
        // in this case, so copying still works.
        if (!EditCanModify())
            return;
        if (IsMasked()) {
            // The text keeps the mask's layout: pasted characters fill the
            // editable positions, cut and cleared ones are blanked.
            if (m.Msg == WM_PASTE)
                MaskPaste();
            else
                MaskClearSelection(m.Msg == WM_CUT);
            return;
        }
        DefaultHandler(m);
        return;
    case WM_SHOWWINDOW: DefaultHandler(m); return;
    default: break;
    }
    controls::TWinControl::WndProc(m);
}

// Without a grid, editing is always allowed.
bool TInplaceEdit::EditCanModify() { return FGrid ? FGrid->CanEditModify() : true; }

void TInplaceEdit::KeyDown(uint16_t& key, TShiftState shift)
{
    // Keys pass through three stages: keys the grid owns go to the grid's KeyDown and are zeroed;
    // what remains goes to the grid's OnKeyDown handler, then to the mask. Whatever is still
    // non-zero reaches the edit control.
    if (!FGrid) {
        controls::TWinControl::KeyDown(key, shift);
        return;
    }
    auto sendToGrid = [&] {
        FGrid->KeyDown(key, shift);
        key = 0;
    };
    uint32_t start = 0, end = 0;
    GetSel(start, end);
    const size_t len = EditText().size();
    const uint32_t caret = CaretIndex();
    const bool ctrl = shift.Contains(TShiftStateItem::ssCtrl);
    // Horizontal keys leave the editor only when goAlwaysShowEditor is set; otherwise they always
    // stay in the text.
    const bool forward = FGrid->Options().Contains(goAlwaysShowEditor);
    // At an edge: the caret there, and the selection empty or (from 0) the whole text.
    const bool leftSide = caret == 0 && start == 0 && (end == 0 || end == len);
    // Example with text "abc": the caret at 0 with nothing selected gives leftSide. All three
    // characters selected backwards (caret 0, selection 0..3) also gives leftSide. Selected
    // forwards (caret 3) gives rightSide.
    const bool rightSide = caret == len && (start == end || start == 0) && end == len;
    switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    // Vertical moves, paging and Escape always go to the grid.
    case VK_ESCAPE: sendToGrid(); break;
    case VK_TAB:
        // Alt+Tab is left to the system.
        if (!shift.Contains(TShiftStateItem::ssAlt))
            sendToGrid();
        break;
    case VK_LEFT:
    case VK_HOME:
        if (forward && (ctrl || leftSide))
            sendToGrid();
        break;
    case VK_RIGHT:
    case VK_END:
        if (forward && (ctrl || rightSide))
            sendToGrid();
        break;
    case VK_INSERT:
        // Plain Insert goes to the grid. Shift+Insert (paste) is swallowed when the cell can't be
        // modified.
        if (shift.Empty())
            sendToGrid();
        else if (shift == TShiftState{TShiftStateItem::ssShift} && !EditCanModify())
            key = 0;
        break;
    case VK_DELETE:
        // Ctrl+Delete goes to the grid; a plain Delete is swallowed in a cell that can't be
        // modified.
        if (ctrl)
            sendToGrid();
        else if (!EditCanModify())
            key = 0;
        break;
    case VK_F2:
        // The grid's handler sees F2 first. If it leaves F2 as it is, the caret goes to the end
        // with nothing selected and nothing else sees the key. If it changes the key, the new key
        // goes on through the code below.
        FGrid->OnKeyDown(FGrid, key, shift);
        if (key == VK_F2) {
            Deselect();
            key = 0;
            return;
        }
        break;
    default: break;
    }
    if (key != 0)
        FGrid->OnKeyDown(FGrid, key, shift);
    if (key != 0 && IsMasked() && MaskKeyDown(key, shift))
        key = 0;
}

void TInplaceEdit::KeyUp(uint16_t& key, TShiftState shift)
{
    if (FGrid)
        FGrid->KeyUp(key, shift);
}

void TInplaceEdit::KeyPress(char16_t& key)
{
    if (!FGrid)
        return;
    // The grid's KeyPress may change or zero the character first. A printable character the grid
    // refuses is then dropped with a beep.
    FGrid->KeyPress(key);
    if (key >= 32 && !FGrid->CanEditAcceptKey(key)) {
        key = 0;
        MessageBeep(0);
    }
    switch (key) {
    case u'\t':
    // Tab and Escape never reach the multiline edit control as text.
    case 27: key = 0; break;
    // Enter toggles the selection and never inserts a line break. With "abc" fully selected (0..3)
    // it puts the caret at the end; otherwise it selects all.
    case u'\r': {
        uint32_t start = 0, end = 0;
        GetSel(start, end);
        if (start == 0 && end == EditText().size())
            Deselect();
        else
            SelectAll();
        key = 0;
        break;
    }
    // Backspace, Ctrl+V and Ctrl+X are below 32, so the default case would not catch them; they
    // are dropped here in a cell that can't be modified.
    case 8:
    case 0x16: // Ctrl+V
    case 0x18: // Ctrl+X
        if (!EditCanModify())
            key = 0;
        break;
    default:
        if (key >= 32 && !EditCanModify())
            key = 0;
    }
    if (key != 0 && IsMasked() && MaskKeyPress(key))
        key = 0;
}

// --- Text and selection ---

std::u16string TInplaceEdit::EditText()
{
    // Before the window exists, the control's own Text stands in.
    if (!HandleAllocated())
        return Text();
    return GetWindowText(Handle());
}

void TInplaceEdit::SetEditText(const std::u16string& text) { SetWindowText(Handle(), text); }

std::u16string TInplaceEdit::Value()
{
    const std::u16string text = EditText();
    // Unmasked, the value is the shown text unchanged.
    return IsMasked() ? FMask.Value(text) : text;
}

void TInplaceEdit::SetEditMask(const std::u16string& mask)
{
    FEditMask = mask;
    FMask = core::EditMask(mask);
}

// Without a window, the text counts as unchanged.
bool TInplaceEdit::Modified() { return HandleAllocated() && SendMessage(Handle(), EM_GETMODIFY, 0, 0) != 0; }

uint32_t TInplaceEdit::CaretIndex()
{
    uint32_t start = 0, end = 0;
    GetSel(start, end);
    // With no selection, no window or no focus, the end of the selection is returned.
    if (start == end || !HandleAllocated() || GetFocus() != Handle())
        return end;
    // A selection made backwards has its caret at the start: the caret's
    // pixel position tells which end it is at.
    const LRESULT at = SendMessage(Handle(), EM_POSFROMCHAR, start, 0);
    // Example: selection 2..5 made backwards leaves the caret at the pixel position of character
    // 2, so 2 is returned.
    return GET_X_LPARAM(at) == GetCaretPos().X ? start : end;
}

void TInplaceEdit::ValidateEdit()
{
    // Returns quietly when unmasked, unchanged, wholly blank, or when Validate reports no bad
    // position (a negative result).
    if (!IsMasked() || !Modified())
        return;
    const std::u16string text = EditText();
    if (FMask.IsBlank(text))
        return; // a blank text clears the value
    const int pos = FMask.Validate(text);
    if (pos < 0)
        return;
    MessageBeep(0);
    if (EditorVisible() && GetFocus() != Handle())
        platform::SetFocus(Handle());
    // Puts the caret, with nothing selected, on the bad position before the exception leaves.
    SendMessage(Handle(), EM_SETSEL, static_cast<WPARAM>(pos), pos);
    throw EDBEditError(std::string_view(SInvalidInputValue));
}

void TInplaceEdit::Reset()
{
    if (!HandleAllocated())
        return;
    const bool loading = FLoading;
    // FLoading stays set during the text change so change notifications can see Loading(). The
    // guard restores the previous value even if SetEditText throws, which keeps a call nested
    // inside UpdateContents loading.
    FLoading = true;
    struct Done {
        bool& F;
        bool V;
        ~Done() { F = V; }
    } done{FLoading, loading};
    SetEditText(FLoadedText);
    // The flag is cleared after the text is set, so the restore itself never counts as a change.
    SendMessage(Handle(), EM_SETMODIFY, 0, 0);
}

void TInplaceEdit::RestoreContents()
{
    Reset();
    if (FGrid)
        FGrid->UpdateText();
}

// --- Masked editing ---

void TInplaceEdit::SetMaskedText(const std::u16string& text, int caret)
{
    if (text != EditText())
        SetEditText(text); // the change reaches the grid (EN_CHANGE)
    // The text is marked modified even when it did not change, so ValidateEdit will still check
    // it.
    SendMessage(Handle(), EM_SETMODIFY, 1, 0);
    SendMessage(Handle(), EM_SETSEL, static_cast<WPARAM>(caret), caret);
}

std::u16string TInplaceEdit::BlankSelection(int& caret)
{
    std::u16string text = EditText();
    // A text whose length differs from the mask is rebuilt from its value, so character indexes
    // line up with mask positions.
    if (static_cast<int>(text.size()) != FMask.Length())
        text = FMask.EditText(FMask.Value(text));
    uint32_t start = 0, end = 0;
    GetSel(start, end);
    caret = static_cast<int>(start == end ? CaretIndex() : start);
    for (uint32_t i = start; i < end; ++i)
        FMask.DeleteAt(text, static_cast<int>(i));
    return text;
}

bool TInplaceEdit::MaskKeyPress(char16_t key)
{
    // Control characters other than Backspace are left to the edit control. Every path past this
    // point consumes the key.
    if (key != 8 && key < 32)
        return false;
    uint32_t start = 0, end = 0;
    GetSel(start, end);
    int caret = 0;
    std::u16string text = BlankSelection(caret);
    if (key == 8) {
        // A Backspace with a selection just keeps the blanked selection. Without one, a Backspace
        // the mask refuses is still consumed, so the edit control never deletes anything itself.
        if (start == end && !FMask.Backspace(text, caret))
            return true;
        SetMaskedText(text, caret);
        return true;
    }
    if (!FMask.ApplyKey(text, caret, key)) {
        // A character that fits no position is swallowed with a beep.
        MessageBeep(0);
        return true;
    }
    SetMaskedText(text, caret);
    return true;
}

bool TInplaceEdit::MaskKeyDown(uint16_t key, TShiftState shift)
{
    const bool ctrl = shift.Contains(TShiftStateItem::ssCtrl), sh = shift.Contains(TShiftStateItem::ssShift);
    if (ctrl || sh || shift.Contains(TShiftStateItem::ssAlt))
        return false; // word steps and selection extension: the edit control's own
    uint32_t start = 0, end = 0;
    GetSel(start, end);
    const int caret = static_cast<int>(CaretIndex());
    int to = caret;
    switch (key) {
    case VK_LEFT:
        // Left with a selection collapses it to its start; otherwise the caret moves to the
        // previous editable position and stays put when there is none.
        if (start != end) {
            to = static_cast<int>(start);
        } else {
            const int p = FMask.PriorEditPosition(caret);
            to = p >= 0 ? p : caret;
        }
        break;
    case VK_RIGHT:
        // Right with a selection collapses it to its end; otherwise the caret moves to the next
        // editable position after the caret, or to the end of the text.
        if (start != end) {
            to = static_cast<int>(end);
        } else {
            const int n = FMask.NextEditPosition(caret + 1);
            to = n >= 0 ? n : FMask.Length();
        }
        break;
    case VK_HOME: {
        const int first = FMask.FirstEditPosition();
        to = first >= 0 ? first : 0;
        break;
    }
    case VK_END: to = FMask.Length(); break;
    case VK_DELETE: {
        int at = 0;
        std::u16string text = BlankSelection(at);
        // Without a selection, Delete blanks the next editable position at or after the caret.
        // When there is none, or DeleteAt refuses, the key is consumed with no change.
        if (start == end) {
            const int p = FMask.NextEditPosition(at);
            if (p < 0 || !FMask.DeleteAt(text, p))
                return true;
        }
        SetMaskedText(text, at);
        return true;
    }
    // Other keys are left to the edit control.
    default: return false;
    }
    // Moves the caret with nothing selected.
    SendMessage(Handle(), EM_SETSEL, static_cast<WPARAM>(to), to);
    return true;
}

void TInplaceEdit::MaskPaste()
{
    const std::optional<std::u16string> clip = GetClipboardText();
    // Without clipboard text, the paste does nothing and gives no beep.
    if (!clip)
        return;
    int caret = 0;
    std::u16string text = BlankSelection(caret);
    bool any = false;
    for (const char16_t ch : *clip)
        if (ch >= 32)
            any = FMask.ApplyKey(text, caret, ch) || any;
    // The paste beeps only when no character was accepted; a partly accepted paste is kept.
    if (!any) {
        MessageBeep(0);
        return;
    }
    SetMaskedText(text, caret);
}

void TInplaceEdit::MaskClearSelection(bool copyFirst)
{
    uint32_t start = 0, end = 0;
    GetSel(start, end);
    // With nothing selected, cut and clear do nothing.
    if (start == end)
        return;
    if (copyFirst)
        SendMessage(Handle(), WM_COPY, 0, 0);
    int caret = 0;
    const std::u16string text = BlankSelection(caret);
    SetMaskedText(text, caret);
}

void TInplaceEdit::SetMaxLength(int value)
{
    FMaxLength = value;
    if (HandleAllocated())
        SendMessage(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(value > 0 ? value : 0), 0);
}

void TInplaceEdit::SelectAll()
{
    if (HandleAllocated())
        SendMessage(Handle(), EM_SETSEL, 0, -1);
}

void TInplaceEdit::Deselect()
{
    if (HandleAllocated())
        SendMessage(Handle(), EM_SETSEL, 0x7FFFFFFF, 0x7FFFFFFF);
}

void TInplaceEdit::GetSel(uint32_t& start, uint32_t& end)
{
    // Both indexes read 0 when there is no window.
    start = end = 0;
    if (HandleAllocated())
        SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
}

void TInplaceEdit::UpdateContents()
{
    // FLoading is set for the whole load and ends false, unlike Reset, which restores the previous
    // value.
    FLoading = true;
    struct Done {
        bool& F;
        ~Done() { F = false; }
    } done{FLoading};
    HandleNeeded();
    SetEditText(u"");
    const int32_t col = FGrid->Col(), row = FGrid->Row();
    SetEditMask(FGrid->GetEditMask(col, row));
    const std::u16string value = FGrid->GetEditText(col, row);
    // The formatted text is kept so that Reset restores exactly what was shown.
    FLoadedText = IsMasked() ? FMask.EditText(value) : value;
    SetEditText(FLoadedText);
    // With a mask the text is exactly as long as the mask.
    SetMaxLength(IsMasked() ? FMask.Length() : FGrid->GetEditLimit());
    // Cleared last, so loading never counts as a user change.
    SendMessage(Handle(), EM_SETMODIFY, 0, 0);
}

// --- Placement ---

void TInplaceEdit::BoundsChanged()
{
    if (!HandleAllocated())
        return;
    // Insets the text rectangle by 2 px on the left, top and right; the right edge is never below
    // 2. Example: width 80, height 20 gives {2, 2, 78, 20}.
    const platform::TRect r{2, 2, std::max(2, Width() - 2), Height()};
    SendMessage(Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
    // Scroll from the start of the text, so that a text that fits shows whole.
    uint32_t start = 0, end = 0;
    GetSel(start, end);
    // The caret is scrolled to the start first. The old selection is then put back and scrolled
    // into view.
    SendMessage(Handle(), EM_SETSEL, 0, 0);
    SendMessage(Handle(), EM_SCROLLCARET, 0, 0);
    SendMessage(Handle(), EM_SETSEL, start, end);
    SendMessage(Handle(), EM_SCROLLCARET, 0, 0);
}

void TInplaceEdit::InternalMove(const platform::TRect& r, bool redraw)
{
    // An empty rectangle hides the editor instead of moving it.
    if (r.Right <= r.Left || r.Bottom <= r.Top) {
        Hide();
        return;
    }
    HandleNeeded();
    const bool wasVisible = IsWindowVisible(Handle());
    // The grid repaints the area the editor leaves.
    if (wasVisible && FGrid && FGrid->HandleAllocated()) {
        const platform::TRect old = BoundsRect();
        platform::InvalidateRect(FGrid->Handle(), &old, false);
    }
    SetWindowPos(Handle(), HWND(), r.Left, r.Top, r.Width(), r.Height(),
                 SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOACTIVATE);
    // The control's own bounds and visibility are updated through TControl to match the window,
    // without positioning it again.
    TControl::SetBounds(r.Left, r.Top, r.Width(), r.Height());
    TControl::SetVisible(true);
    BoundsChanged();
    // A newly shown editor, or any Move, repaints; UpdateLoc on an editor already visible does
    // not.
    if (!wasVisible || redraw)
        platform::InvalidateRect(Handle(), nullptr, false);
    if (FGrid && FGrid->Focused())
        platform::SetFocus(Handle());
}

void TInplaceEdit::Move(const platform::TRect& r) { InternalMove(r, true); }
void TInplaceEdit::UpdateLoc(const platform::TRect& r) { InternalMove(r, false); }

void TInplaceEdit::Hide()
{
    if (!HandleAllocated() || !IsWindowVisible(Handle()))
        return;
    // Focus is noted before hiding, so that it can go back to the grid.
    const bool hadFocus = GetFocus() == Handle();
    if (FGrid && FGrid->HandleAllocated()) {
        const platform::TRect r = BoundsRect();
        // The window is hidden with SWP_NOREDRAW, so the grid must repaint the area it covered.
        platform::InvalidateRect(FGrid->Handle(), &r, false);
    }
    SetWindowPos(Handle(), HWND(), 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOMOVE | SWP_NOSIZE);
    TControl::SetVisible(false);
    if (hadFocus && FGrid)
        platform::SetFocus(FGrid->Handle());
}

bool TInplaceEdit::EditorVisible() { return HandleAllocated() && IsWindowVisible(Handle()); }

void TInplaceEdit::SetFocus()
{
    if (EditorVisible())
        platform::SetFocus(Handle());
}

// Repaints both the editor and the part of the grid beneath it.
void TInplaceEdit::Invalidate()
{
    if (!HandleAllocated())
        return;
    platform::InvalidateRect(Handle(), nullptr, false);
    if (FGrid && FGrid->HandleAllocated()) {
        const platform::TRect r = BoundsRect();
        platform::InvalidateRect(FGrid->Handle(), &r, false);
    }
}

} // namespace grids

/*
 * Implements a single-line text edit control as a window procedure over per-window state kept in a
 * static map keyed by window id. The state is created at WM_NCCREATE and erased at WM_NCDESTROY.
 * Any other message for a window with no state goes to DefWindowProc. Every edit goes through
 * Replace, which applies the length limit, records undo and calls Changed to repaint, rescroll and
 * notify the parent. Every selection move goes through SetSelection, which clamps the indices and
 * calls UpdateCaret to keep the caret visible by adjusting a horizontal pixel scroll.
 */
#include "platform/edit.h"

#include <algorithm>
#include <unordered_map>

#include "platform/font.h"
#include "platform/services.h"
#include "platform/syscolors.h"
#include "platform/window.h"

namespace platform {

namespace {

// Anchor is the fixed end of the selection and Caret the moving end. Both are character indices
// from 0 to the text's length, and they are equal when nothing is selected. Scroll counts the
// pixels of text hidden left of TextRect. RectSet stops WM_SIZE from replacing a rectangle given
// by EM_SETRECT.
struct EditState {
    std::u16string Text;
    size_t Anchor = 0, Caret = 0;
    size_t Limit = 0x7FFFFFFE;
    bool Modified = false, ReadOnly = false, Selecting = false, RectSet = false;
    Font TheFont;
    TRect TextRect;
    int Scroll = 0;
    // Undo of the last change: the text and selection before it.
    bool CanUndo = false;
    std::u16string UndoText;
    size_t UndoAnchor = 0, UndoCaret = 0;
};

// An unordered_map keeps references valid while other entries are added, but a reference becomes
// invalid once its own window's entry is erased.
std::unordered_map<uint32_t, EditState>& States()
{
    static std::unordered_map<uint32_t, EditState> s;
    return s;
}

EditState* StateOf(HWND h)
{
    auto it = States().find(h.Id());
    return it == States().end() ? nullptr : &it->second;
}

size_t SelStart(const EditState& e) { return std::min(e.Anchor, e.Caret); }
size_t SelEnd(const EditState& e) { return std::max(e.Anchor, e.Caret); }

void Notify(HWND h, int code)
{
    const HWND parent = GetParent(h);
    if (parent)
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<int>(GetWindowLongPtr(h, GWL_ID)), code), h.ToParam());
}

// Callers index this from 0 up to the text's length, so the entry at the length is the pixel
// offset of the text's end.
std::vector<int> Positions(const EditState& e) { return e.TheFont.CharPositions(e.Text); }

// Example: TextRect.Left 2, width 100, Scroll 0 and the caret's offset 130 give x 132, past the
// right edge. Scroll becomes 130 - 100 + 1 = 31, so the caret lands at 2 + 130 - 31 = 101, the
// last column inside. A caret left of the rectangle is scrolled onto the left edge.
void UpdateCaret(HWND h, EditState& e)
{
    const auto pos = Positions(e);
    const int x = e.TextRect.Left + pos[e.Caret] - e.Scroll;
    // Keep the caret inside the text rectangle.
    const int width = std::max(1, e.TextRect.Width());
    int newScroll = e.Scroll;
    if (x < e.TextRect.Left)
        newScroll = pos[e.Caret];
    else if (x >= e.TextRect.Left + width)
        newScroll = pos[e.Caret] - width + 1;
    newScroll = std::max(0, newScroll);
    if (newScroll != e.Scroll) {
        e.Scroll = newScroll;
        InvalidateRect(h, nullptr, true);
    }
    if (GetFocus() == h)
        SetCaretPos(e.TextRect.Left + pos[e.Caret] - e.Scroll, e.TextRect.Top);
}

void SetSelection(HWND h, EditState& e, size_t anchor, size_t caret)
{
    anchor = std::min(anchor, e.Text.size());
    caret = std::min(caret, e.Text.size());
    if (anchor != e.Anchor || caret != e.Caret) {
        e.Anchor = anchor;
        e.Caret = caret;
        InvalidateRect(h, nullptr, false);
    }
    UpdateCaret(h, e);
}

void SaveUndo(EditState& e)
{
    e.CanUndo = true;
    e.UndoText = e.Text;
    e.UndoAnchor = e.Anchor;
    e.UndoCaret = e.Caret;
}

// The parent's EN_UPDATE handler may destroy the edit, so EN_CHANGE is sent only if the window
// still exists. Nothing touches the state after the notifications.
void Changed(HWND h, EditState& e)
{
    e.Modified = true;
    InvalidateRect(h, nullptr, true);
    UpdateCaret(h, e);
    Notify(h, EN_UPDATE);
    if (IsWindow(h))
        Notify(h, EN_CHANGE);
}

// Replaces the selection; answers false when nothing could be inserted.
bool Replace(HWND h, EditState& e, std::u16string_view with, bool undoable)
{
    // Room is the limit minus the text that remains once the selection is removed, floored at zero
    // when the text already exceeds the limit. Example: limit 10 and a text of 8 with 2 selected
    // leave 6, so room is 4; inserting six characters keeps four and sends EN_MAXTEXT.
    const size_t s = SelStart(e), t = SelEnd(e);
    const size_t room = e.Limit - std::min(e.Limit, e.Text.size() - (t - s));
    std::u16string_view ins = with.substr(0, std::min(with.size(), room));
    if (ins.size() < with.size())
        Notify(h, EN_MAXTEXT);
    // With nothing to insert and nothing selected, the text is left alone and no undo step is
    // recorded.
    if (ins.empty() && s == t)
        return false;
    if (undoable)
        SaveUndo(e);
    e.Text.replace(s, t - s, ins);
    e.Anchor = e.Caret = s + ins.size();
    Changed(h, e);
    return !ins.empty() || s != t;
}

bool IsWordChar(char16_t c) { return c != u' ' && c != u'\t'; }

// Skips the spaces and tabs left of i, then the word before them. Example on "ab  cd": from 6 it
// gives 4, and from 4 it gives 0.
size_t WordLeft(const EditState& e, size_t i)
{
    while (i > 0 && !IsWordChar(e.Text[i - 1]))
        --i;
    while (i > 0 && IsWordChar(e.Text[i - 1]))
        --i;
    return i;
}

// Moves to the end of the current word, then past the following spaces and tabs, so it stops at
// the next word's start or at the text's end.
size_t WordRight(const EditState& e, size_t i)
{
    while (i < e.Text.size() && IsWordChar(e.Text[i]))
        ++i;
    while (i < e.Text.size() && !IsWordChar(e.Text[i]))
        ++i;
    return i;
}

// Picks the nearest boundary, so a click on a character's left half puts the caret before it. With
// offsets 0, 10, 20, a local x of 4 gives 0, 12 gives 1 and 17 gives 2, the end.
size_t CharFromX(const EditState& e, int x)
{
    const auto pos = Positions(e);
    const int local = x - e.TextRect.Left + e.Scroll;
    for (size_t i = 0; i + 1 < pos.size(); ++i)
        if (local < (pos[i] + pos[i + 1] + 1) / 2)
            return i;
    return e.Text.size();
}

void Copy(const EditState& e)
{
    if (SelEnd(e) > SelStart(e))
        SetClipboardText(std::u16string_view(e.Text).substr(SelStart(e), SelEnd(e) - SelStart(e)));
}

void Paint(HWND h, EditState& e)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, ps);
    if (!dc) {
        EndPaint(h, ps);
        return;
    }
    const bool enabled = IsWindowEnabled(h);
    COLORREF back = GetSysColor((e.ReadOnly || !enabled) ? COLOR_BTNFACE : COLOR_WINDOW);
    COLORREF textColor = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    // The parent may choose the colours: it sets the text and background
    // colours on the context and answers non-zero.
    dc->SetTextColor(textColor);
    // The defaults are set on the context before asking, so a parent that answers non-zero without
    // changing them still gets these colours.
    dc->SetBkColor(back);
    const UINT ask = (e.ReadOnly || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    if (const HWND parent = GetParent(h);
        parent && SendMessage(parent, ask, reinterpret_cast<WPARAM>(dc), h.ToParam()) != 0) {
        back = dc->GetBkColor();
        textColor = dc->GetTextColor();
    }
    // This fills the whole client area, which is why WM_ERASEBKGND does nothing; the text drawn
    // next is clipped to TextRect.
    dc->FillRect(GetClientRect(h), Brush::Solid(back));
    dc->SelectFont(e.TheFont);
    dc->IntersectClipRect(e.TextRect);
    const auto pos = Positions(e);
    const int x0 = e.TextRect.Left - e.Scroll, y = e.TextRect.Top;
    const size_t s = SelStart(e), t = SelEnd(e);
    const bool showSel = GetFocus() == h && t > s;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(textColor);
    const std::u16string_view text(e.Text);
    if (!showSel) {
        dc->TextOut(x0, y, text);
    } else {
        // Three runs are drawn: before, inside and after the selection. Each starts at its
        // boundary offset minus the scroll, and the highlight shows only while focused.
        dc->TextOut(x0, y, text.substr(0, s));
        dc->SetBkMode(OPAQUE);
        dc->SetBkColor(GetSysColor(COLOR_HIGHLIGHT));
        dc->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
        dc->TextOut(x0 + pos[s], y, text.substr(s, t - s));
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(textColor);
        dc->TextOut(x0 + pos[t], y, text.substr(t));
    }
    EndPaint(h, ps);
}

// Unless EM_SETRECT or EM_SETRECTNP gave a rectangle, the text area is the client area inset by
// one pixel on each side, recomputed on each WM_SIZE.
void DefaultRect(HWND h, EditState& e)
{
    if (!e.RectSet) {
        e.TextRect = GetClientRect(h);
        InflateRect(e.TextRect, -1, -1);
    }
}

LRESULT EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NCCREATE) {
        // The initial text comes from the creation name and is not cut to the length limit.
        EditState& e = States()[h.Id()];
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
        if (cs) {
            e.Text = cs->Name;
            e.ReadOnly = cs->Style & ES_READONLY;
        }
        return DefWindowProc(h, msg, wp, lp);
    }
    EditState* ep = StateOf(h);
    if (!ep)
        return DefWindowProc(h, msg, wp, lp);
    EditState& e = *ep;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    switch (msg) {
    case WM_NCDESTROY: States().erase(h.Id()); return 0;
    case WM_SIZE:
        DefaultRect(h, e);
        UpdateCaret(h, e);
        return 0;
    case WM_SETTEXT:
        // Replaces the text outright, bypassing the limit; it also clears the modified flag and
        // the undo step, yet still notifies the parent.
        e.Text = lp ? *reinterpret_cast<const std::u16string*>(lp) : std::u16string();
        e.Anchor = e.Caret = 0;
        e.Scroll = 0;
        e.Modified = false;
        e.CanUndo = false;
        InvalidateRect(h, nullptr, true);
        UpdateCaret(h, e);
        Notify(h, EN_UPDATE);
        if (IsWindow(h))
            Notify(h, EN_CHANGE);
        return 1;
    case WM_GETTEXT:
        if (lp)
            *reinterpret_cast<std::u16string*>(lp) = e.Text;
        return static_cast<LRESULT>(e.Text.size());
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(e.Text.size());
    case WM_SETFONT:
        if (wp)
            e.TheFont = *reinterpret_cast<const Font*>(wp);
        if (lp)
            InvalidateRect(h, nullptr, true);
        UpdateCaret(h, e);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(&e.TheFont);
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case EM_GETSEL: {
        const auto s = static_cast<uint32_t>(SelStart(e)), t = static_cast<uint32_t>(SelEnd(e));
        if (wp)
            *reinterpret_cast<uint32_t*>(wp) = s;
        if (lp)
            *reinterpret_cast<uint32_t*>(lp) = t;
        // The pointers get the full 32-bit indices, while the return value packs each index
        // clamped to 0xFFFF, so on long text only the pointers are exact.
        return MAKELPARAM(static_cast<int>(std::min<uint32_t>(s, 0xFFFF)),
                          static_cast<int>(std::min<uint32_t>(t, 0xFFFF)));
    }
    case EM_SETSEL: {
        const auto s = static_cast<intptr_t>(wp), t = static_cast<intptr_t>(lp);
        // A start of -1 collapses the selection at the caret, and a negative end means the text's
        // end, so 0, -1 selects everything. The caret goes to the end given, so a start past the
        // end selects backwards.
        if (s == -1) {
            SetSelection(h, e, e.Caret, e.Caret);
        } else {
            const size_t a = static_cast<size_t>(std::max<intptr_t>(0, s));
            const size_t c = t < 0 ? e.Text.size() : static_cast<size_t>(t);
            SetSelection(h, e, a, c);
        }
        return 0;
    }
    case EM_REPLACESEL:
        if (lp)
            Replace(h, e, *reinterpret_cast<const std::u16string*>(lp), wp != 0);
        return 0;
    case EM_LIMITTEXT: e.Limit = wp ? static_cast<size_t>(wp) : 0x7FFFFFFE; return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(e.Limit);
    case EM_CANUNDO: return e.CanUndo ? 1 : 0;
    case EM_UNDO:
    case WM_UNDO: {
        if (!e.CanUndo || e.ReadOnly)
            return 0;
        // The saved step is copied out first because SaveUndo overwrites it with the current text,
        // which swaps the two. A second undo therefore restores the text this one replaced.
        std::u16string text = e.UndoText;
        const size_t a = e.UndoAnchor, c = e.UndoCaret;
        SaveUndo(e); // undoing again redoes
        e.Text = std::move(text);
        e.Anchor = a;
        e.Caret = c;
        Changed(h, e);
        return 1;
    }
    case EM_EMPTYUNDOBUFFER: e.CanUndo = false; return 0;
    case EM_GETMODIFY: return e.Modified ? 1 : 0;
    case EM_SETMODIFY: e.Modified = wp != 0; return 0;
    case EM_SETREADONLY:
        e.ReadOnly = wp != 0;
        SetWindowLongPtr(h, GWL_STYLE,
                         (GetWindowLongPtr(h, GWL_STYLE) & ~static_cast<LPARAM>(ES_READONLY)) |
                             (e.ReadOnly ? ES_READONLY : 0));
        InvalidateRect(h, nullptr, true);
        return 1;
    // Only the low 16 bits of the index are returned.
    case EM_CHARFROMPOS: return static_cast<LRESULT>(CharFromX(e, PointFromLParam(lp).X) & 0xFFFF);
    case EM_POSFROMCHAR: {
        const auto pos = Positions(e);
        const size_t i = std::min(static_cast<size_t>(wp), e.Text.size());
        return MAKELPARAM(e.TextRect.Left + pos[i] - e.Scroll, e.TextRect.Top);
    }
    case EM_SETRECT:
    case EM_SETRECTNP:
        if (lp) {
            e.TextRect = *reinterpret_cast<const TRect*>(lp);
            e.RectSet = true;
            // EM_SETRECTNP takes the rectangle without repainting. Both set RectSet, so later
            // resizes keep it.
            if (msg == EM_SETRECT)
                InvalidateRect(h, nullptr, true);
            UpdateCaret(h, e);
        }
        return 0;
    case EM_GETRECT:
        if (lp)
            *reinterpret_cast<TRect*>(lp) = e.TextRect;
        return 0;
    case EM_SCROLLCARET: UpdateCaret(h, e); return 1;
    case WM_COPY: Copy(e); return 0;
    case WM_CUT:
        if (!e.ReadOnly && SelEnd(e) > SelStart(e)) {
            Copy(e);
            Replace(h, e, u"", true);
        }
        return 0;
    case WM_CLEAR:
        // With no selection Replace inserts nothing and returns, so this does nothing.
        if (!e.ReadOnly)
            Replace(h, e, u"", true);
        return 0;
    case WM_PASTE:
        if (!e.ReadOnly)
            if (auto t = GetClipboardText()) {
                std::u16string line = *t;
                // Line breaks are dropped because the control holds one line. A paste that inserts
                // nothing beeps, for example at the limit, or with an empty clipboard and no
                // selection.
                std::erase_if(line, [](char16_t c) { return c == u'\r' || c == u'\n'; });
                if (!Replace(h, e, line, true))
                    MessageBeep(0);
            }
        return 0;
    case WM_CHAR: {
        const auto ch = static_cast<char16_t>(wp);
        switch (ch) {
        // These are the control characters typed by Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z.
        case 1: SetSelection(h, e, 0, e.Text.size()); return 0;
        case 3: SendMessage(h, WM_COPY); return 0;
        case 22: SendMessage(h, WM_PASTE); return 0;
        case 24: SendMessage(h, WM_CUT); return 0;
        case 26: SendMessage(h, EM_UNDO); return 0;
        case u'\b':
            if (e.ReadOnly)
                return 0;
            if (SelEnd(e) == SelStart(e)) {
                if (e.Caret == 0)
                    return 0;
                // With no selection the anchor moves one left, so Replace deletes the character
                // before the caret as an undoable step; VK_DELETE does the same to the right.
                e.Anchor = e.Caret - 1;
            }
            Replace(h, e, u"", true);
            return 0;
        default:
            if (ch < 32 || e.ReadOnly)
                return 0;
            if (!Replace(h, e, std::u16string_view(&ch, 1), true))
                MessageBeep(0);
            return 0;
        }
    }
    case WM_KEYDOWN: {
        size_t c = e.Caret;
        switch (wp) {
        case VK_LEFT:
            // Plain Left or Right with a selection only collapses it to that edge.
            if (!shift && SelEnd(e) > SelStart(e) && !ctrl) {
                c = SelStart(e);
                SetSelection(h, e, c, c);
                return 0;
            }
            c = ctrl ? WordLeft(e, c) : (c > 0 ? c - 1 : 0);
            break;
        case VK_RIGHT:
            if (!shift && SelEnd(e) > SelStart(e) && !ctrl) {
                c = SelEnd(e);
                SetSelection(h, e, c, c);
                return 0;
            }
            c = ctrl ? WordRight(e, c) : std::min(e.Text.size(), c + 1);
            break;
        case VK_HOME: c = 0; break;
        case VK_END: c = e.Text.size(); break;
        case VK_DELETE:
            if (e.ReadOnly)
                return 0;
            if (shift) {
                SendMessage(h, WM_CUT);
                return 0;
            }
            if (SelEnd(e) == SelStart(e)) {
                if (e.Caret >= e.Text.size())
                    return 0;
                e.Anchor = e.Caret + 1;
            }
            Replace(h, e, u"", true);
            return 0;
        case VK_INSERT:
            if (ctrl)
                SendMessage(h, WM_COPY);
            else if (shift)
                SendMessage(h, WM_PASTE);
            return 0;
        default: return 0;
        }
        // Shift keeps the anchor, so the move extends the selection; otherwise both ends go to the
        // new position.
        SetSelection(h, e, shift ? e.Anchor : c, c);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        if (GetFocus() != h)
            SetFocus(h);
        // SetFocus can send messages that destroy this window and erase its state, so the state is
        // looked up again instead of using e.
        EditState* again = StateOf(h);
        if (!again)
            return 0;
        const size_t c = CharFromX(*again, PointFromLParam(lp).X);
        SetSelection(h, *again, (wp & MK_SHIFT) ? again->Anchor : c, c);
        again->Selecting = true;
        // Capture keeps mouse moves arriving while dragging outside the window. WM_CAPTURECHANGED
        // ends the drag if capture is taken away.
        SetCapture(h);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (e.Selecting && GetCapture() == h)
            SetSelection(h, e, e.Anchor, CharFromX(e, PointFromLParam(lp).X));
        return 0;
    case WM_LBUTTONUP:
        if (e.Selecting) {
            e.Selecting = false;
            if (GetCapture() == h)
                ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED: e.Selecting = false; return 0;
    case WM_LBUTTONDBLCLK: {
        size_t c = CharFromX(e, PointFromLParam(lp).X);
        // Expands over word characters both ways; a click between two whitespace characters
        // selects nothing.
        size_t s = c, t = c;
        while (s > 0 && IsWordChar(e.Text[s - 1]))
            --s;
        while (t < e.Text.size() && IsWordChar(e.Text[t]))
            ++t;
        SetSelection(h, e, s, t);
        return 0;
    }
    case WM_SETFOCUS:
        // Focus changes invalidate the window because Paint shows the selection only while
        // focused.
        CreateCaret(h, 1, e.TheFont.Metrics().tmHeight);
        UpdateCaret(h, e);
        ShowCaret(h);
        InvalidateRect(h, nullptr, false);
        Notify(h, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        DestroyCaret();
        InvalidateRect(h, nullptr, false);
        Notify(h, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE: InvalidateRect(h, nullptr, true); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, e); return 0;
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

} // namespace

void RegisterEditClass()
{
    RegisterClass(WndClass{std::u16string(EDIT_CLASS), CS_DBLCLKS, EditProc, Cursor::IBeam, std::nullopt});
}

} // namespace platform

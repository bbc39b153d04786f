// Focus, activation, capture, keyboard state, cursor, timers, caret, scroll
// bars, system metrics and the choice of backend.
#include <algorithm>
#include <utility>

#include "platform/edit.h"
#include "platform/font.h"
#include "platform/headless.h"
#include "platform/services.h"
#include "platform/wm_internal.h"

namespace platform {

using namespace detail;

// ---- focus and activation -----------------------------------------------------------

HWND SetFocus(HWND h)
{
    // Returns the previous focus, or an empty handle when h names no live window. An empty h
    // clears the focus: WM_KILLFOCUS still goes to the old window, and no WM_SETFOCUS follows.
    State& s = S();
    if (h && !Find(h))
        return {};
    const HWND old = s.Focus;
    if (old == h)
        return old;
    if (h) {
        // Focusing a window inside an inactive top-level window first activates that top-level
        // window, unless it has WS_EX_NOACTIVATE.
        Window* top = TopLevelOf(Find(h));
        if (top && top->Handle != s.Active && !(top->ExStyle & WS_EX_NOACTIVATE)) {
            // Activate without letting the activation move the focus elsewhere.
            const bool was = std::exchange(s.KeepFocusOnActivate, true);
            // Puts back the flag's earlier value on every exit, an exception from a window
            // procedure included, so nested SetFocus calls keep their own setting.
            struct Restore {
                bool& Flag;
                bool Value;
                ~Restore() { Flag = Value; }
            } restore{s.KeepFocusOnActivate, was};
            SetActiveWindow(top->Handle);
            // The handler's choice wins and h is not focused; the call still returns the focus it
            // found on entry.
            if (s.Focus != old) // a handler moved the focus
                return old;
        }
    }
    if (old && Find(old)) {
        // The old window learns the new target through wParam. While its handler runs, s.Focus
        // still names the old window.
        SendMessage(old, WM_KILLFOCUS, static_cast<WPARAM>(h.ToParam()), 0);
        if (s.Focus != old) // a handler moved the focus
            return old;
    }
    // h is looked up again because the WM_KILLFOCUS handler may have destroyed it. In that case
    // the focus becomes empty and no WM_SETFOCUS is sent.
    s.Focus = Find(h) ? h : HWND();
    if (s.Focus)
        SendMessage(h, WM_SETFOCUS, static_cast<WPARAM>(old.ToParam()), 0);
    return old;
}

HWND GetFocus() { return S().Focus; }

HWND SetActiveWindow(HWND h)
{
    State& s = S();
    // Any window, child or not, resolves to its top-level window, so activating a child activates
    // its top-level ancestor.
    Window* w = TopLevelOf(Find(h));
    if (!w)
        return {};
    h = w->Handle;
    const HWND old = s.Active;
    if (old == h)
        return old;
    // Deactivation comes first, with the new window in lParam; s.Active still names the old window
    // while it handles the message.
    if (Find(old))
        SendMessage(old, WM_ACTIVATE, WA_INACTIVE, h.ToParam());
    s.Active = h;
    // Checked again because the WA_INACTIVE handler may have destroyed h.
    if (Find(h)) {
        auto& tl = s.TopLevels;
        // Moves h to the front of TopLevels, which is ordered with the top of the z-order first.
        std::erase(tl, h);
        tl.insert(tl.begin(), h);
        SendMessage(h, WM_ACTIVATE, WA_ACTIVE, old.ToParam());
    }
    return old;
}

HWND GetActiveWindow() { return S().Active; }
HWND GetForegroundWindow() { return S().Active; }
// SetActiveWindow returns the old handle, which is empty when nothing was active before. The
// second test covers that case and also an h that was already active.
bool SetForegroundWindow(HWND h) { return static_cast<bool>(SetActiveWindow(h)) || GetActiveWindow() == h; }

// ---- capture -------------------------------------------------------------------------------

HWND SetCapture(HWND h)
{
    State& s = S();
    if (h && !Find(h))
        return {};
    const HWND old = s.Capture;
    // The capture is replaced before WM_CAPTURECHANGED goes out, so the losing window sees the new
    // owner both in GetCapture and in lParam. Setting the same window again sends nothing.
    s.Capture = h;
    if (old && old != h && Find(old))
        SendMessage(old, WM_CAPTURECHANGED, 0, h.ToParam());
    return old;
}

bool ReleaseCapture()
{
    State& s = S();
    const HWND old = s.Capture;
    s.Capture = {};
    if (old && Find(old))
        SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    // Reports success even when nothing held the capture; in that case no message is sent.
    return true;
}

HWND GetCapture() { return S().Capture; }

// ---- keyboard and mouse state -------------------------------------------------------------

int16_t GetKeyState(int vk)
{
    // Only the low byte of vk indexes the 256-entry table. Bit 7 (down) becomes the sign bit
    // 0x8000 and bit 0 (toggled) stays bit 0; e.g. a stored 0x81 gives 0x8001.
    const uint8_t k = S().Keys[static_cast<size_t>(vk & 0xFF)];
    return static_cast<int16_t>(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

// Reads the same recorded state as GetKeyState without the toggle bit; nothing here polls the
// device.
int16_t GetAsyncKeyState(int vk) { return static_cast<int16_t>(GetKeyState(vk) & 0x8000); }

// Returns the position recorded by the last routed mouse event or by SetCursorPos, not a fresh
// query.
TPoint GetCursorPos()
{
    Back();
    return S().CursorAt;
}

bool SetCursorPos(int x, int y)
{
    S().CursorAt = {x, y};
    Back().SetCursorPos({x, y});
    return true;
}

Cursor SetCursor(Cursor c)
{
    // The backend is told only when the shape really changes, so the WM_SETCURSOR sent on every
    // mouse move does not reach it repeatedly.
    const Cursor old = std::exchange(S().CursorShape, c);
    if (old != c)
        Back().SetCursorShape(c);
    return old;
}

uint32_t GetDoubleClickTime() { return 500; }
void MessageBeep(UINT type) { Back().Beep(type); }

void detail::ResetInputState()
{
    // Clears every key's down and toggle bits and forgets focus, capture, activation and click
    // history. A LastClickButton of -1 matches no button index 0..2, so the next press cannot pair
    // with an earlier one.
    State& s = S();
    s.Keys.fill(0);
    s.Focus = s.Capture = s.Active = s.MouseWindow = s.LastClickWindow = {};
    s.LastClickButton = -1;
    s.LastWasDouble = false;
    s.CursorAt = {};
}

// ---- timers ------------------------------------------------------------------------------------

uintptr_t SetTimer(HWND h, uintptr_t id, uint32_t elapseMs, TimerProc proc)
{
    State& s = S();
    if (h && !Find(h))
        return 0;
    // Window timers are keyed by (window, id). Timers without a window ignore the caller's id and
    // draw a new one from NextTimerId, so each such call adds a timer instead of resetting one.
    if (!h)
        id = ++s.NextTimerId;
    // Intervals below 10 ms are raised to 10; e.g. an interval of 0 fires no sooner than 10 ms
    // later instead of being due again at the same instant.
    elapseMs = std::max<uint32_t>(elapseMs, 10);
    const uint64_t due = Back().Now() + elapseMs;
    // The callback is shared so that DispatchMessage can keep it alive while it runs, even if the
    // timer is reset or killed from inside it.
    auto p = proc ? std::make_shared<TimerProc>(std::move(proc)) : nullptr;
    // Setting an existing (window, id) pair again replaces its interval, due time and callback
    // instead of adding a duplicate.
    for (Timer& t : s.Timers)
        if (t.Window == h && t.Id == id) {
            t.Elapse = elapseMs;
            t.Due = due;
            t.Proc = std::move(p);
            return id;
        }
    s.Timers.push_back(Timer{h, id, elapseMs, due, std::move(p)});
    return h ? (id ? id : 1) : id;
}

bool KillTimer(HWND h, uintptr_t id)
{
    auto& t = S().Timers;
    const size_t n = t.size();
    // Also removes any WM_TIMER for this timer still waiting in the queue. The result is false
    // when no timer matched.
    std::erase_if(t, [&](const Timer& x) { return x.Window == h && x.Id == id; });
    std::erase_if(S().Queue,
                  [&](const Queued& q) { return q.Msg.message == WM_TIMER && q.Msg.hwnd == h && q.Msg.wParam == id; });
    return t.size() != n;
}

void detail::RemoveTimersOf(HWND h)
{
    // Drops every timer of h and leaves queued messages alone.
    std::erase_if(S().Timers, [h](const Timer& t) { return t.Window == h; });
}

// ---- caret ----------------------------------------------------------------------------------

namespace {
void CaretChanged()
{
    // Restarting the blink phase makes the caret show at once after a move or show. The owner's
    // surface is marked changed so that it is presented again.
    auto& c = S().TheCaret;
    if (!c)
        return;
    c->PhaseStart = Back().Now();
    if (Window* w = Find(c->Owner))
        SurfaceChanged(*w);
}
} // namespace

bool CreateCaret(HWND h, int width, int height)
{
    if (!Find(h))
        return false;
    // Only one caret exists: creating one replaces any previous caret, whatever window owned it.
    // Sizes below 1 become 1, and HideCount 1 means one ShowCaret is needed before it appears.
    S().TheCaret = Caret{h, std::max(1, width), std::max(1, height), {}, 1, Back().Now()};
    return true;
}

bool DestroyCaret()
{
    auto& c = S().TheCaret;
    if (!c)
        return false;
    // The owner is saved before the reset, because the caret's fields are gone afterwards.
    const HWND owner = c->Owner;
    c.reset();
    if (Window* w = Find(owner))
        SurfaceChanged(*w);
    return true;
}

bool SetCaretPos(int x, int y)
{
    auto& c = S().TheCaret;
    if (!c)
        return false;
    c->Pos = {x, y};
    CaretChanged();
    return true;
}

TPoint GetCaretPos()
{
    const auto& c = S().TheCaret;
    return c ? c->Pos : TPoint{};
}

bool ShowCaret(HWND h)
{
    auto& c = S().TheCaret;
    // Showing is counted: each HideCaret needs one ShowCaret, and a ShowCaret at count 0 fails
    // instead of going negative. An empty h matches any owner.
    if (!c || (h && c->Owner != h) || c->HideCount == 0)
        return false;
    --c->HideCount;
    CaretChanged();
    return true;
}

bool HideCaret(HWND h)
{
    auto& c = S().TheCaret;
    if (!c || (h && c->Owner != h))
        return false;
    // There is no upper limit; e.g. two hides followed by one show leave HideCount 1 and the caret
    // hidden.
    ++c->HideCount;
    CaretChanged();
    return true;
}

uint32_t GetCaretBlinkTime() { return 530; }

bool IsCaretVisible()
{
    const auto& c = S().TheCaret;
    // The caret is visible only while shown, while its owner is visible, and during the on half of
    // the blink cycle. Elapsed 0–529 ms shows it, 530–1059 hides it, and 1060 shows it again.
    if (!c || c->HideCount != 0 || !IsWindowVisible(c->Owner))
        return false;
    const uint64_t elapsed = Back().Now() - c->PhaseStart;
    return (elapsed / GetCaretBlinkTime()) % 2 == 0;
}

// ---- scroll bars -------------------------------------------------------------------------------

namespace {
void Clamp(SCROLLINFO& si)
{
    // The last valid position leaves a full page inside the range: maxPos = nMax - (nPage - 1).
    // E.g. range 0..100 with page 10 allows at most 91, and with page 0 at most 100. When the page
    // is longer than the range, the position is pinned to nMin.
    const int maxPos = si.nMax - std::max(0, static_cast<int>(si.nPage) - 1);
    si.nPos = std::clamp(si.nPos, si.nMin, std::max(si.nMin, maxPos));
}
} // namespace

int SetScrollInfo(HWND h, int bar, const SCROLLINFO& in, bool redraw)
{
    Window* w = Find(h);
    // Only the two bars indexed 0 and 1 are stored; any other value fails.
    if (!w || bar < 0 || bar > 1)
        return 0;
    SCROLLINFO& si = w->Bars[static_cast<size_t>(bar)].Info;
    const SCROLLINFO before = si;
    if (in.fMask & SIF_RANGE) {
        si.nMin = in.nMin;
        // A max below min is raised to min, so the range always holds at least one value.
        si.nMax = std::max(in.nMin, in.nMax);
    }
    if (in.fMask & SIF_PAGE)
        si.nPage = std::min(in.nPage, static_cast<UINT>(si.nMax - si.nMin + 1));
    if (in.fMask & SIF_POS)
        si.nPos = in.nPos;
    if (in.fMask & SIF_TRACKPOS)
        si.nTrackPos = in.nTrackPos;
    // The position is clamped even when only the range or page changed, so shrinking the range can
    // move it.
    Clamp(si);
    // The bar looks the same unless its range, page or position changed.
    const bool changed =
        si.nMin != before.nMin || si.nMax != before.nMax || si.nPage != before.nPage || si.nPos != before.nPos;
    if (redraw && changed)
        DrawNonClient(*w, bar);
    // Returns the clamped position, which may differ from the one requested.
    return si.nPos;
}

bool GetScrollInfo(HWND h, int bar, SCROLLINFO& out)
{
    const Window* w = Find(h);
    if (!w || bar < 0 || bar > 1)
        return false;
    const SCROLLINFO& si = w->Bars[static_cast<size_t>(bar)].Info;
    // Only the fields selected by the caller's fMask are written; the others keep whatever the
    // caller put in them.
    const UINT mask = out.fMask;
    if (mask & SIF_RANGE) {
        out.nMin = si.nMin;
        out.nMax = si.nMax;
    }
    if (mask & SIF_PAGE)
        out.nPage = si.nPage;
    if (mask & SIF_POS)
        out.nPos = si.nPos;
    if (mask & SIF_TRACKPOS)
        out.nTrackPos = si.nTrackPos;
    return true;
}

int SetScrollPos(HWND h, int bar, int pos, bool redraw)
{
    // Returns the position before the change. For an unknown window both calls do nothing and 0
    // comes back.
    const int old = GetScrollPos(h, bar);
    SCROLLINFO si{SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(h, bar, si, redraw);
    return old;
}

int GetScrollPos(HWND h, int bar)
{
    // An unknown window or bar reads as position 0, which cannot be told apart from a real 0.
    SCROLLINFO si{SIF_POS};
    return GetScrollInfo(h, bar, si) ? si.nPos : 0;
}

bool SetScrollRange(HWND h, int bar, int minPos, int maxPos, bool redraw)
{
    SCROLLINFO si{SIF_RANGE, minPos, maxPos, 0, 0, 0};
    // The comma operator runs SetScrollInfo and then yields true, so success here only means that
    // the window exists.
    return Find(h) && (SetScrollInfo(h, bar, si, redraw), true);
}

bool GetScrollRange(HWND h, int bar, int& minPos, int& maxPos)
{
    SCROLLINFO si{SIF_RANGE};
    if (!GetScrollInfo(h, bar, si))
        return false;
    minPos = si.nMin;
    maxPos = si.nMax;
    return true;
}

bool ShowScrollBar(HWND h, int bar, bool show)
{
    Window* w = Find(h);
    if (!w)
        return false;
    // Any value other than SB_HORZ or SB_VERT acts on both bars.
    uint32_t bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : (WS_HSCROLL | WS_VSCROLL);
    const uint32_t old = w->Style;
    w->Style = show ? (w->Style | bits) : (w->Style & ~bits);
    // Only a real style change triggers a new layout. The client area grows or shrinks by the bar,
    // so the whole tree is invalidated and the window receives its new client size in WM_SIZE.
    if (old != w->Style) {
        const TRect c = ClientArea(*w);
        InvalidateTree(*w);
        SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.Width(), c.Height()));
    }
    return true;
}

// ---- system ------------------------------------------------------------------------------------

int GetSystemMetrics(int index)
{
    // Values are fixed except for the screen size and the scroll-bar width; unknown indices give
    // 0.
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        // The screen size is that of the monitor flagged primary; without one, 1920×1080 is
        // returned.
        const auto mons = Back().Monitors();
        for (const auto& m : mons)
            if (m.Primary)
                return index == SM_CXSCREEN ? m.Rect.Width() : m.Rect.Height();
        return index == SM_CXSCREEN ? 1920 : 1080;
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return ScrollBarWidth();
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    default: return 0;
    }
}

int GetWheelScrollLines() { return 3; }
// Truncates the 64-bit clock, so the value wraps around.
uint32_t GetTickCount() { return static_cast<uint32_t>(Back().Now()); }
uint64_t GetTickCount64() { return Back().Now(); }

// ---- backends ------------------------------------------------------------------------------------

void detail::RegisterBuiltinClasses()
{
    State& s = S();
    // Clears every registered class, the program's included, before adding the built-in Static and
    // edit classes.
    s.Classes.clear();
    RegisterClass(WndClass{u"Static", 0, {}, Cursor::Arrow, std::nullopt});
    RegisterEditClass();
}

void UseBackend(std::unique_ptr<Backend> backend)
{
    State& s = S();
    // Windows created on the old backend are destroyed while it is still installed. After that,
    // queued items, timers, the caret and registered messages are dropped, so nothing carries over
    // to the new backend.
    if (s.Back)
        DestroyAll();
    s.Queue.clear();
    s.Timers.clear();
    s.TheCaret.reset();
    s.PaintPending = 0;
    s.RegisteredMessages.clear();
    ResetInputState();
    s.Back = std::move(backend);
    RegisterBuiltinClasses();
}

Backend& CurrentBackend() { return Back(); }

void ShutdownPlatform()
{
    // Does the same teardown as UseBackend but leaves no backend and no classes, then releases
    // fonts and the in-process clipboard.
    State& s = S();
    if (s.Back)
        DestroyAll();
    s.Queue.clear();
    s.Timers.clear();
    s.TheCaret.reset();
    s.PaintPending = 0;
    s.Classes.clear();
    s.RegisteredMessages.clear();
    ResetInputState();
    s.Back.reset();
    ShutdownFonts();
    ForgetProgramClipboard();
}

// ---- keyboard layout ------------------------------------------------------------------------------

std::optional<char16_t> ControlChar(int vk, bool, bool ctrl, bool alt)
{
    // Ctrl and Alt together yield no control character. Ctrl with a letter maps to 1–26, e.g.
    // Ctrl+C gives 3. Ctrl+Enter gives a line feed, and plain Enter gives a carriage return.
    if (alt && ctrl)
        return std::nullopt;
    switch (vk) {
    case VK_BACK: return u'\b';
    case VK_TAB: return u'\t';
    case VK_RETURN: return ctrl ? u'\n' : u'\r';
    case VK_ESCAPE: return u'\x1B';
    default: break;
    }
    if (ctrl && vk >= 'A' && vk <= 'Z')
        return static_cast<char16_t>(vk - 'A' + 1);
    return std::nullopt;
}

std::optional<char16_t> UsLayoutChar(int vk, bool shift, bool ctrl, bool alt)
{
    if (auto c = ControlChar(vk, shift, ctrl, alt))
        return c;
    // After the control characters, any other Ctrl combination produces nothing, so Ctrl with a
    // digit or punctuation types nothing. Alt alone still yields characters.
    if (ctrl)
        return std::nullopt;
    if (vk >= 'A' && vk <= 'Z')
        return static_cast<char16_t>(shift ? vk : vk - 'A' + 'a');
    if (vk >= '0' && vk <= '9')
        return static_cast<char16_t>(shift ? u")!@#$%^&*("[vk - '0'] : vk);
    // Numpad digits ignore shift and rely on the ten codes from VK_NUMPAD0 being consecutive.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return static_cast<char16_t>(u'0' + vk - VK_NUMPAD0);
    switch (vk) {
    case VK_SPACE: return u' ';
    case VK_OEM_1: return shift ? u':' : u';';
    case VK_OEM_PLUS: return shift ? u'+' : u'=';
    case VK_OEM_COMMA: return shift ? u'<' : u',';
    case VK_OEM_MINUS: return shift ? u'_' : u'-';
    case VK_OEM_PERIOD: return shift ? u'>' : u'.';
    case VK_OEM_2: return shift ? u'?' : u'/';
    case VK_OEM_3: return shift ? u'~' : u'`';
    case VK_OEM_4: return shift ? u'{' : u'[';
    case VK_OEM_5: return shift ? u'|' : u'\\';
    case VK_OEM_6: return shift ? u'}' : u']';
    case VK_OEM_7: return shift ? u'"' : u'\'';
    case VK_MULTIPLY: return u'*';
    case VK_ADD: return u'+';
    case VK_SUBTRACT: return u'-';
    case VK_DECIMAL: return u'.';
    case VK_DIVIDE: return u'/';
    default: return std::nullopt;
    }
}

} // namespace platform

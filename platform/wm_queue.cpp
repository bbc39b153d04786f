// The message queue: send, post, get, peek, dispatch and translate; routing
// of input; the default window procedure.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "core/exception.h"
#include "core/ustring.h"
#include "platform/wm_internal.h"

namespace platform {

using namespace detail;

namespace {

// Message times are the backend clock truncated to 32 bits.
uint32_t Stamp() { return static_cast<uint32_t>(Back().Now()); }

bool KeyDown(int vk) { return S().Keys[static_cast<size_t>(vk & 0xFF)] & 0x80; }

// Built from the key table as of routing time, so it reflects the input routed so far rather than
// the live device.
WPARAM MouseKeyFlags()
{
    WPARAM f = 0;
    if (KeyDown(VK_LBUTTON))
        f |= MK_LBUTTON;
    if (KeyDown(VK_RBUTTON))
        f |= MK_RBUTTON;
    if (KeyDown(VK_MBUTTON))
        f |= MK_MBUTTON;
    if (KeyDown(VK_SHIFT))
        f |= MK_SHIFT;
    if (KeyDown(VK_CONTROL))
        f |= MK_CONTROL;
    return f;
}

Queued Numbered(Queued q)
{
    // Each queued item gets a new, increasing number. PeekMessage uses it to find an item again
    // after window procedures changed the queue.
    q.Seq = ++S().NextSeq;
    return q;
}

void Enqueue(Queued q)
{
    // Time and cursor position are stamped when the item is queued, not when it is retrieved;
    // double-click timing relies on this queue time.
    q.Msg.time = Stamp();
    q.Msg.pt = S().CursorAt;
    S().Queue.push_back(Numbered(std::move(q)));
}

// Where the item numbered `seq` is now, if it is still queued.
std::optional<size_t> QueuedAt(uint64_t seq)
{
    // Linear search; the result is empty once the item has been removed.
    const auto& queue = S().Queue;
    for (size_t i = 0; i < queue.size(); ++i)
        if (queue[i].Seq == seq)
            return i;
    return std::nullopt;
}

bool Matches(const MSG& m, HWND filter, UINT first, UINT last)
{
    // A window filter accepts that window and its descendants, and a range of 0..0 accepts every
    // message.
    if (filter && m.hwnd != filter && !IsChild(filter, m.hwnd))
        return false;
    if (first == 0 && last == 0)
        return true;
    return m.message >= first && m.message <= last;
}

// Topmost-first search for a window with an update region, parents first.
HWND FindPaint(const Window& w, HWND filter)
{
    // A hidden window hides its whole subtree from painting, because its children are not
    // searched.
    if (!(w.Style & WS_VISIBLE))
        return {};
    if (!w.Update.IsEmpty() && (!filter || filter == w.Handle || IsChild(filter, w.Handle)))
        return w.Handle;
    for (HWND c : w.Children)
        if (const Window* cw = Find(c))
            if (HWND h = FindPaint(*cw, filter))
                return h;
    return {};
}

HWND NextPaint(HWND filter)
{
    // PaintPending is only a hint: zero skips the search, and a search that finds nothing resets
    // the hint.
    if (S().PaintPending == 0)
        return {};
    for (HWND t : S().TopLevels)
        if (const Window* w = Find(t))
            if (HWND h = FindPaint(*w, filter))
                return h;
    S().PaintPending = 0; // stale hint
    return {};
}

std::optional<size_t> NextTimer(HWND filter, uint64_t now)
{
    std::optional<size_t> best;
    auto& timers = S().Timers;
    for (size_t i = 0; i < timers.size(); ++i) {
        const Timer& t = timers[i];
        // Returns the due timer with the earliest due time among those that match the filter; ties
        // go to the timer that comes first in the list.
        if (t.Due > now || (filter && t.Window != filter && !IsChild(filter, t.Window)))
            continue;
        if (!best || t.Due < timers[*best].Due)
            best = i;
    }
    return best;
}

} // namespace

// ---- input routing ---------------------------------------------------------------------

void QueueKey(int vk, bool down)
{
    // Left and right shift, control and alt fold into the generic key codes, which are the ones
    // the key table and the modifier checks read.
    if (vk == VK_LSHIFT || vk == VK_RSHIFT)
        vk = VK_SHIFT;
    else if (vk == VK_LCONTROL || vk == VK_RCONTROL)
        vk = VK_CONTROL;
    else if (vk == VK_LMENU || vk == VK_RMENU)
        vk = VK_MENU;
    Queued q;
    q.Kind = QueuedKind::Key;
    // Only the low byte is kept, matching the 256-entry key table.
    q.Vk = vk & 0xFF;
    q.Down = down;
    Enqueue(q);
}

void QueueChar(char16_t ch)
{
    Queued q;
    q.Kind = QueuedKind::Char;
    q.Ch = ch;
    // Routing turns this into WM_CHAR for the focus window, or drops it when nothing has focus.
    Enqueue(q);
}

void QueueMouseMove(TPoint screen)
{
    Queued q;
    q.Kind = QueuedKind::MouseMove;
    // Mouse positions are queued in screen coordinates; routing converts them to the target's
    // client coordinates.
    q.Msg.lParam = PointToLParam(screen);
    Enqueue(q);
}

void QueueMouseButton(int button, bool down, TPoint screen)
{
    Queued q;
    q.Kind = QueuedKind::MouseButton;
    q.Button = button;
    q.Down = down;
    q.Msg.lParam = PointToLParam(screen);
    Enqueue(q);
}

void QueueMouseWheel(int delta, TPoint screen)
{
    Queued q;
    q.Kind = QueuedKind::MouseWheel;
    q.Wheel = delta;
    q.Msg.lParam = PointToLParam(screen);
    Enqueue(q);
}

void QueueClose(HWND h)
{
    Queued q;
    q.Kind = QueuedKind::Close;
    // Becomes WM_CLOSE when routed, and is dropped if the window is gone by then.
    q.Msg.hwnd = h;
    Enqueue(q);
}

bool detail::TakeInput(const Queued& q, MSG& out)
{
    State& s = S();
    // out starts as the raw message, which keeps its queue time and position.
    out = q.Msg;
    switch (q.Kind) {
    case QueuedKind::Posted: return true;
    case QueuedKind::Close: out.message = WM_CLOSE; return Find(out.hwnd) != nullptr;
    case QueuedKind::Key: {
        // Key state changes when the event is routed, not when it is queued, so GetKeyState
        // matches the messages retrieved so far. The toggle bit flips only on a press of a key
        // that was not already down, so auto-repeat does not toggle it again.
        uint8_t& k = s.Keys[static_cast<size_t>(q.Vk)];
        const bool wasDown = k & 0x80;
        if (q.Down) {
            if (!wasDown)
                k ^= 1;
            k |= 0x80;
        } else {
            k &= static_cast<uint8_t>(~0x80);
        }
        // Keys go to the focus window, or to the active window when nothing has focus. With
        // neither, the event is dropped after the key table was updated.
        const HWND target = s.Focus ? s.Focus : s.Active;
        if (!target)
            return false;
        // Alt counts only without Ctrl, so Ctrl+Alt+key gives ordinary key messages. F10 and Alt
        // itself are always system keys.
        const bool alt = KeyDown(VK_MENU) && !KeyDown(VK_CONTROL);
        const bool sys = alt || q.Vk == VK_F10 || (q.Vk == VK_MENU);
        out.hwnd = target;
        out.message = q.Down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        out.wParam = static_cast<WPARAM>(q.Vk);
        // Bits: repeat count 1, the key code in bits 16–23, bit 29 for alt, bit 30 when the key
        // was already down and bit 31 on release. E.g. releasing 'A' (0x41) without alt gives
        // 0xC0410001.
        out.lParam = static_cast<LPARAM>(1u | (static_cast<uint32_t>(q.Vk) << 16) | (alt ? 1u << 29 : 0u) |
                                         (wasDown ? 1u << 30 : 0u) | (q.Down ? 0u : 1u << 31));
        return true;
    }
    case QueuedKind::Char: {
        if (!s.Focus)
            return false;
        out.hwnd = s.Focus;
        out.message = WM_CHAR;
        out.wParam = q.Ch;
        out.lParam = 1;
        return true;
    }
    case QueuedKind::MouseMove:
    case QueuedKind::MouseButton:
    case QueuedKind::MouseWheel: {
        const TPoint screen = PointFromLParam(q.Msg.lParam);
        // The cursor position is updated for every mouse event, even one that is dropped later.
        s.CursorAt = screen;
        out.pt = screen;
        if (q.Kind == QueuedKind::MouseButton) {
            static constexpr int vks[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
            // A button index outside 0..2 becomes the nearest of left, right or middle.
            uint8_t& k = s.Keys[static_cast<size_t>(vks[std::clamp(q.Button, 0, 2)])];
            k = q.Down ? (k | 0x80) : (k & static_cast<uint8_t>(~0x80));
        }
        // Capture wins for moves and buttons. The wheel ignores capture and goes to the focus
        // window, or to the window under the cursor when nothing has focus.
        HWND target = s.Capture;
        if (q.Kind == QueuedKind::MouseWheel)
            target = s.Focus ? s.Focus : WindowFromPoint(screen);
        if (q.Kind == QueuedKind::MouseMove && !s.Capture) {
            // The window the mouse was over hears that it left (its client area).
            const HWND under = WindowFromPoint(screen);
            const bool inClient = under && GetClientRect(under).Contains(ScreenToClient(under, screen));
            // Without capture, leaving the tracked window's client area or reaching another window
            // posts WM_MOUSELEAVE to it once. MouseWindow is set again below when a move reaches a
            // client area.
            if (s.MouseWindow && (!inClient || under != s.MouseWindow)) {
                PostMessage(s.MouseWindow, WM_MOUSELEAVE, 0, 0);
                s.MouseWindow = {};
            }
        }
        // The enabled check applies only to hit-tested targets; a captured or focused target gets
        // input even when disabled.
        if (!target) {
            target = WindowFromPoint(screen);
            // A disabled window passes nothing on.
            if (target && !IsWindowEnabled(target))
                return false;
        }
        Window* w = Find(target);
        if (!w)
            return false;
        out.hwnd = target;
        if (q.Kind == QueuedKind::MouseWheel) {
            out.message = WM_MOUSEWHEEL;
            out.wParam = MAKEWPARAM(static_cast<int>(MouseKeyFlags()), q.Wheel);
            out.lParam = PointToLParam(screen);
            return true;
        }
        const TPoint client = ScreenToClient(target, screen);
        // Presses on the frame (scroll bars) are the window manager's own.
        if (!s.Capture && !GetClientRect(target).Contains(client)) {
            if (q.Kind == QueuedKind::MouseButton && q.Down) {
                MSG nc = out;
                nc.lParam = PointToLParam(client);
                HandleNonClientMouse(*w, nc);
            }
            return false;
        }
        out.lParam = PointToLParam(client);
        out.wParam = MouseKeyFlags();
        if (q.Kind == QueuedKind::MouseMove) {
            s.MouseWindow = target;
            // WM_SETCURSOR runs synchronously before the move is delivered, and the target is
            // looked up again because the handler may destroy it.
            SendMessage(target, WM_SETCURSOR, static_cast<WPARAM>(target.ToParam()),
                        MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            if (!Find(target))
                return false;
            out.message = WM_MOUSEMOVE;
            return true;
        }
        static constexpr UINT downs[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
        static constexpr UINT ups[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
        static constexpr UINT dbls[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
        const int b = std::clamp(q.Button, 0, 2);
        // Releases skip double-click detection and activation.
        if (!q.Down) {
            out.message = ups[b];
            return true;
        }
        // A press activates the top-level window first, so activation handlers run before the
        // click. The target is checked again afterwards.
        if (Window* top = TopLevelOf(w); top && top->Handle != s.Active && !(top->ExStyle & WS_EX_NOACTIVATE)) {
            SetActiveWindow(top->Handle);
            if (!Find(target))
                return false;
        }
        const uint64_t now = q.Msg.time;
        // A press is a double click when the class has CS_DBLCLKS and the previous press was a
        // single one, on the same window and button. It must come at most 500 ms later and within
        // 2 pixels each way. A third quick press counts as single, because LastWasDouble blocks
        // pairing.
        const bool dbl = (w->Class->Style & CS_DBLCLKS) && !s.LastWasDouble && s.LastClickWindow == target &&
                         s.LastClickButton == b && now - s.LastClickTime <= GetDoubleClickTime() &&
                         std::abs(screen.X - s.LastClickPos.X) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                         std::abs(screen.Y - s.LastClickPos.Y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        // The click history is recorded even for classes without CS_DBLCLKS.
        s.LastWasDouble = dbl;
        s.LastClickWindow = target;
        s.LastClickButton = b;
        s.LastClickTime = now;
        s.LastClickPos = screen;
        out.message = dbl ? dbls[b] : downs[b];
        return true;
    }
    }
    return false;
}

// ---- sending and posting -----------------------------------------------------------------

LRESULT SendMessage(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    // Calls the window procedure directly and synchronously, without queueing. Unknown windows
    // return 0.
    Window* win = Find(h);
    if (!win)
        return 0;
    const std::shared_ptr<WndProc> proc = win->Proc; // survives a replacement or destruction
    return (*proc)(h, msg, w, l);
}

namespace {
// Mailbox between threads: Items is guarded by Lock, and Pending lets the interface thread skip
// locking when nothing has arrived.
struct Inbox {
    std::mutex Lock;
    std::vector<Queued> Items;
    std::atomic<bool> Pending{false};
};
Inbox& TheInbox()
{
    static Inbox inbox;
    return inbox;
}
// Messages posted by other threads join the queue on the interface thread.
void DrainInbox()
{
    Inbox& in = TheInbox();
    // This check runs on every pump; the lock is taken only after a poster has set the flag.
    if (!in.Pending.load(std::memory_order_acquire))
        return;
    std::vector<Queued> items;
    {
        std::lock_guard<std::mutex> g(in.Lock);
        // Swapping out the whole batch keeps the lock short. Items are numbered only here, on the
        // interface thread, so only that thread touches NextSeq and the queue.
        items.swap(in.Items);
        in.Pending.store(false, std::memory_order_release);
    }
    for (Queued& q : items)
        S().Queue.push_back(Numbered(std::move(q)));
}
} // namespace

bool PostMessage(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    // Calls from any thread other than the one that first used the platform go to the inbox with
    // time 0 and without a window check, and they report true. The backend is woken so that a
    // blocked wait notices them.
    if (std::this_thread::get_id() != S().UiThread) {
        Queued q;
        q.Msg = MSG{h, msg, w, l, 0, {}};
        Inbox& in = TheInbox();
        {
            std::lock_guard<std::mutex> g(in.Lock);
            in.Items.push_back(std::move(q));
            in.Pending.store(true, std::memory_order_release);
        }
        if (Backend* b = S().Back.get())
            b->Wake();
        return true;
    }
    // On the interface thread an unknown window fails, and an empty h posts a message without a
    // window.
    if (h && !Find(h))
        return false;
    Queued q;
    q.Msg.hwnd = h;
    q.Msg.message = msg;
    q.Msg.wParam = w;
    q.Msg.lParam = l;
    Enqueue(std::move(q));
    return true;
}

void PostQuitMessage(int exitCode)
{
    // Queued like any post, so items queued earlier are still returned first; GetMessage then
    // returns false.
    S().QuitCode = exitCode;
    Queued q;
    q.Msg.message = WM_QUIT;
    q.Msg.wParam = static_cast<WPARAM>(exitCode);
    Enqueue(std::move(q));
}

void detail::PurgeQueue(HWND h)
{
    // Drops every queued item addressed to h, close requests and input already routed to it
    // included.
    std::erase_if(S().Queue, [h](const Queued& q) { return q.Msg.hwnd == h; });
}

size_t QueuedMessageCount() { return S().Queue.size(); }

bool PeekMessage(MSG& msg, HWND filter, UINT first, UINT last, UINT remove)
{
    // Order of retrieval: first the queued items from front to back, with input routed only when
    // it is reached, then a generated WM_PAINT, then a due timer. Paint and timer messages are
    // generated here, not stored in the queue.
    Backend& back = Back();
    // Backend events and posts from other threads join the queue first, on every call.
    back.PollEvents();
    DrainInbox();
    State& s = S();
    for (size_t i = 0; i < s.Queue.size();) {
        if (s.Queue[i].Routing) {
            ++i; // a loop run while it is routed leaves it to its caller
            continue;
        }
        if (s.Queue[i].Kind != QueuedKind::Posted) {
            // Routing runs window procedures (cursor shape, activation, the frame's
            // scroll bars) and posts the mouse-leave notice: the queue may grow,
            // shrink or be pumped meanwhile, so the item is found again by its number.
            s.Queue[i].Routing = true;
            // A copy is routed, because the queue may shift while window procedures run.
            const Queued raw = s.Queue[i];
            MSG routed;
            bool taken = false;
            try {
                taken = TakeInput(raw, routed);
            } catch (...) {
                // On an exception the item is removed before rethrowing, so the next pump does not
                // route it again.
                if (const auto at = QueuedAt(raw.Seq))
                    s.Queue.erase(s.Queue.begin() + static_cast<std::ptrdiff_t>(*at));
                throw;
            }
            const auto at = QueuedAt(raw.Seq);
            if (!at) {
                i = 0; // removed meanwhile: what is before it has been looked at already
                continue;
            }
            i = *at;
            // Input that went nowhere is dropped, and i then points at the next item.
            if (!taken) {
                s.Queue.erase(s.Queue.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            Queued& q = s.Queue[i];
            q.Routing = false;
            // Once routed, the item is an ordinary posted message, so a later peek with another
            // filter finds it without routing it a second time.
            q.Kind = QueuedKind::Posted;
            q.Msg = routed;
        }
        // Input is routed whether or not it matches the filter; items that do not match stay
        // queued.
        if (Matches(s.Queue[i].Msg, filter, first, last)) {
            msg = s.Queue[i].Msg;
            if (remove & PM_REMOVE)
                s.Queue.erase(s.Queue.begin() + static_cast<std::ptrdiff_t>(i));
            // A peek without PM_REMOVE also updates GetMessageTime and GetMessagePos.
            s.MessageTime = msg.time;
            s.MessagePos = msg.pt;
            return true;
        }
        ++i;
    }
    const bool wantPaint = (first == 0 && last == 0) || (WM_PAINT >= first && WM_PAINT <= last);
    // The same WM_PAINT keeps coming until the window's update region is emptied, e.g. by
    // DispatchMessage or BeginPaint.
    if (wantPaint)
        if (HWND h = NextPaint(filter)) {
            msg = MSG{h, WM_PAINT, 0, 0, Stamp(), s.CursorAt};
            s.MessageTime = msg.time;
            return true;
        }
    const bool wantTimer = (first == 0 && last == 0) || (WM_TIMER >= first && WM_TIMER <= last);
    if (wantTimer) {
        const uint64_t now = back.Now();
        if (auto i = NextTimer(filter, now)) {
            Timer& t = s.Timers[*i];
            // lParam 1 marks a timer with a callback, so DispatchMessage calls the callback
            // instead of the window procedure.
            msg = MSG{t.Window, WM_TIMER, t.Id, t.Proc ? 1 : 0, static_cast<uint32_t>(now), s.CursorAt};
            // Without PM_REMOVE the timer stays due and the same WM_TIMER is reported again.
            // Rescheduling counts from now, so a late timer does not fire in a burst.
            if (remove & PM_REMOVE)
                t.Due = now + t.Elapse;
            s.MessageTime = msg.time;
            return true;
        }
    }
    // With nothing to return, the backend presents what was drawn before the caller waits.
    back.Present();
    return false;
}

namespace {
std::optional<uint64_t> NextDeadline()
{
    // The earliest wake-up needed: the soonest timer, or the next blink boundary while the caret
    // is shown. E.g. blink 530, phase start 1000, now 1600 give 1600 + 530 - 600 % 530 = 2060, the
    // start of the third phase.
    std::optional<uint64_t> d;
    for (const Timer& t : S().Timers)
        d = d ? std::min(*d, t.Due) : t.Due;
    if (S().TheCaret && S().TheCaret->HideCount == 0) {
        const uint64_t blink = GetCaretBlinkTime();
        const uint64_t now = Back().Now();
        const uint64_t next = now + blink - (now - S().TheCaret->PhaseStart) % blink;
        d = d ? std::min(*d, next) : next;
    }
    return d;
}
} // namespace

bool GetMessage(MSG& msg)
{
    for (;;) {
        // Returns false only for WM_QUIT, which is still copied into msg with the exit code in
        // wParam.
        if (PeekMessage(msg, {}, 0, 0, PM_REMOVE))
            return msg.message != WM_QUIT;
        // A wait that reports that nothing can ever arrive raises an exception instead of looping
        // forever.
        if (!Back().WaitForEvents(NextDeadline()))
            core::Raise<core::EInvalidOperation>("The message queue is empty and nothing can arrive");
    }
}

void WaitMessage()
{
    Back().PollEvents();
    DrainInbox();
    // Returns at once when something is queued or a paint is pending. Otherwise the wait is
    // bounded by the next timer or caret blink.
    if (!S().Queue.empty() || S().PaintPending)
        return;
    Back().WaitForEvents(NextDeadline());
}

void WaitMessageTimeout(uint32_t ms)
{
    Back().PollEvents();
    DrainInbox();
    if (!S().Queue.empty() || S().PaintPending)
        return;
    // Waits at most ms, or less when a timer or a blink comes sooner.
    const uint64_t limit = Back().Now() + ms;
    const auto d = NextDeadline();
    Back().WaitForEvents(d ? std::min(*d, limit) : limit);
}

LRESULT DispatchMessage(const MSG& msg)
{
    State& s = S();
    // A timer with a callback runs the callback, with the message time as the last argument, and
    // skips the window procedure. If the timer was killed in the meantime, nothing runs.
    if (msg.message == WM_TIMER && msg.lParam) {
        for (const Timer& t : s.Timers)
            if (t.Window == msg.hwnd && t.Id == msg.wParam && t.Proc) {
                // This local reference keeps the callback alive through a KillTimer or SetTimer
                // made during the call.
                const std::shared_ptr<TimerProc> proc = t.Proc;
                (*proc)(msg.hwnd, WM_TIMER, msg.wParam, msg.time);
                return 0;
            }
        return 0;
    }
    Window* w = Find(msg.hwnd);
    if (!w)
        return 0; // the window is gone: nothing runs
    if (msg.message == WM_PAINT) {
        // The update region is validated now, whatever the handler does, so a
        // failing paint handler is not called again for the same area.
        if (!w->Update.IsEmpty()) {
            w->Painting.Unite(w->Update);
            w->Update.Clear();
            if (s.PaintPending)
                --s.PaintPending;
        }
        // keep holds the window object alive, so the cleanup below does not touch freed memory
        // when the handler destroys the window.
        const std::shared_ptr<Window> keep = FindShared(msg.hwnd);
        const std::shared_ptr<WndProc> proc = w->Proc;
        // Painting is cleared on every exit, exceptions included, so an area that no BeginPaint
        // took is not carried into the next paint.
        struct Done {
            Window* W;
            ~Done() { W->Painting.Clear(); }
        } done{keep.get()};
        return (*proc)(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    }
    const std::shared_ptr<WndProc> proc = w->Proc;
    return (*proc)(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

bool TranslateMessage(const MSG& msg)
{
    // Only key presses translate. The character comes from the backend's layout, using the
    // modifier state recorded at routing.
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
        return false;
    const bool alt = KeyDown(VK_MENU), ctrl = KeyDown(VK_CONTROL), shift = KeyDown(VK_SHIFT);
    const auto ch = Back().TranslateKey(static_cast<int>(msg.wParam), shift, ctrl, alt);
    if (!ch)
        return false;
    Queued q;
    q.Msg = msg;
    q.Msg.message = msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    q.Msg.wParam = *ch;
    // Pushed to the front so the character is retrieved right after its key press and before input
    // queued later.
    S().Queue.push_front(Numbered(std::move(q)));
    return true;
}

uint32_t GetMessageTime() { return S().MessageTime; }
TPoint GetMessagePos() { return S().MessagePos; }

UINT RegisterWindowMessage(std::u16string_view name)
{
    auto& m = S().RegisteredMessages;
    // Names match case-insensitively through upper-casing. Ids count up from WM_REGISTERED_FIRST
    // in order of first registration, e.g. the third distinct name gets WM_REGISTERED_FIRST + 2.
    // The table is cleared when the backend changes, so the ids start over.
    const std::u16string key = core::UpperCase(name);
    auto it = m.find(key);
    if (it != m.end())
        return it->second;
    const UINT id = WM_REGISTERED_FIRST + static_cast<UINT>(m.size());
    m[key] = id;
    return id;
}

// ---- default window procedure ----------------------------------------------------------------

LRESULT DefWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Window* w = Find(h);
    if (!w)
        return 0;
    switch (msg) {
    case WM_NCCREATE: return 1;
    case WM_SETTEXT:
        // WM_SETTEXT and WM_GETTEXT pass a pointer to a std::u16string in lParam, and a null
        // lParam sets empty text. Top-level windows also notify the backend.
        w->Text = lp ? *reinterpret_cast<const std::u16string*>(lp) : std::u16string();
        if (IsTopLevel(*w))
            Back().WindowChanged(h);
        return 1;
    case WM_GETTEXT:
        if (lp)
            *reinterpret_cast<std::u16string*>(lp) = w->Text;
        // The length is counted in UTF-16 code units.
        return static_cast<LRESULT>(w->Text.size());
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->Text.size());
    case WM_PAINT: {
        // Default painting only validates: BeginPaint empties the update region and EndPaint
        // presents, so an unhandled WM_PAINT does not come back.
        PAINTSTRUCT ps;
        BeginPaint(h, ps);
        EndPaint(h, ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        // Returns 0 when there is no class background or no context, which makes BeginPaint set
        // fErase.
        if (!w->Class->Background || !wp)
            return 0;
        auto* dc = reinterpret_cast<DeviceContext*>(wp);
        dc->FillRect(GetClientRect(h), Brush::Solid(*w->Class->Background));
        return 1;
    }
    case WM_CLOSE: DestroyWindow(h); return 0;
    case WM_ACTIVATE:
        // Activation focuses the window, unless SetFocus is doing the activating or the focus
        // already lies inside it.
        if (LOWORD(wp) != WA_INACTIVE && !S().KeepFocusOnActivate && !(GetFocus() == h || IsChild(h, GetFocus())))
            SetFocus(h);
        return 0;
    case WM_MOUSEWHEEL:
        // An unhandled wheel message climbs the parent chain to the top-level window.
        if (!IsTopLevel(*w))
            return SendMessage(w->Parent, msg, wp, lp);
        return 0;
    case WM_SETCURSOR:
        // Parents decide the cursor first, and a nonzero reply stops the default.
        if (!IsTopLevel(*w) && SendMessage(w->Parent, msg, wp, lp))
            return 1;
        if (LOWORD(static_cast<uintptr_t>(lp)) == HTCLIENT) {
            SetCursor(w->Class->CursorShape);
            return 1;
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 posts WM_CLOSE to the top-level window, so the window's own WM_CLOSE handling
        // decides whether it closes.
        if (wp == VK_F4 && (lp & KF_ALTDOWN_LPARAM))
            if (Window* top = TopLevelOf(w))
                PostMessage(top->Handle, WM_CLOSE);
        return 0;
    case WM_CANCELMODE:
        if (GetCapture() == h)
            ReleaseCapture();
        return 0;
    case WM_NCHITTEST: {
        const TPoint c = ScreenToClient(h, PointFromLParam(lp));
        // Only client or border is reported, so the scroll bars count as border.
        return GetClientRect(h).Contains(c) ? HTCLIENT : HTBORDER;
    }
    case WM_DPICHANGED:
        // A change to an unknown density (0 or implausibly low) is ignored.
        if (IsTopLevel(*w) && lp && LOWORD(wp) >= 30) {
            // lParam points to the suggested new window rectangle, which is applied without
            // changing z-order or activation.
            const TRect& r = *reinterpret_cast<const TRect*>(lp);
            SetWindowPos(h, {}, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    default: return 0;
    }
}

} // namespace platform

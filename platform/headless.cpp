/*
 * Implements the headless backend and the helpers tests use to drive it: input goes through the
 * platform's queue functions, time moves only through Advance, message boxes take scripted answers
 * and are recorded, and screenshots compose the windows' in-memory images. Helpers that touch
 * backend state reach it through Get, which raises when another backend is installed.
 */
#include "platform/headless.h"

#include <algorithm>

#include "core/exception.h"
#include "platform/dc.h"
#include "platform/services.h"
#include "platform/window.h"
#include "platform/wm_internal.h"

namespace platform {

int HeadlessBackend::MessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT flags)
{
    MessageBoxRecord r{owner, std::u16string(text), std::u16string(caption), flags, MessageBoxButtons(flags), 0};
    // Scripted answers are used in order; with none left the answer is the default for the flags.
    if (!Answers.empty()) {
        r.Answer = Answers.front();
        Answers.pop_front();
    } else {
        r.Answer = MessageBoxDefault(flags);
    }
    // The record is appended only after WhileShown returns, so Boxes does not yet hold this box
    // during the callback.
    if (WhileShown)
        WhileShown(r);
    Boxes.push_back(r);
    return r.Answer;
}

std::vector<MonitorInfo> HeadlessBackend::Monitors()
{
    // One primary monitor whose work area leaves a 40-pixel band at the bottom: a 1920 x 1080
    // screen gives a work area ending at 1040.
    TRect work = Screen;
    work.Bottom -= 40;
    return {MonitorInfo{Screen, work, DensityQueryResult ? *DensityQueryResult : Density, true}};
}

namespace headless {

Session::Session() { UseBackend(std::make_unique<HeadlessBackend>()); }
Session::~Session() { ShutdownPlatform(); }
HeadlessBackend& Session::Backend() { return Get(); }

HeadlessBackend& Get()
{
    auto* h = dynamic_cast<HeadlessBackend*>(&CurrentBackend());
    if (!h)
        core::Raise<core::EInvalidOperation>("The headless backend is not in use");
    return *h;
}

void Advance(uint32_t ms) { Get().Clock += ms; }
uint64_t Now() { return Get().Clock; }

size_t ProcessMessages(size_t limit)
{
    size_t n = 0;
    MSG msg;
    while (n < limit && PeekMessage(msg, {}, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // WM_QUIT is posted again and not counted, so the caller's own loop still sees it.
            PostQuitMessage(static_cast<int>(msg.wParam)); // left for the caller's loop
            break;
        }
        TranslateMessage(msg);
        DispatchMessage(msg);
        ++n;
    }
    return n;
}

void KeyDown(int vk) { QueueKey(vk, true); }
void KeyUp(int vk) { QueueKey(vk, false); }

void PressKey(int vk, unsigned modifiers)
{
    // Modifiers go down as Ctrl, Alt, Shift and come up in the reverse order around the key.
    if (modifiers & Ctrl)
        KeyDown(VK_CONTROL);
    if (modifiers & Alt)
        KeyDown(VK_MENU);
    if (modifiers & Shift)
        KeyDown(VK_SHIFT);
    KeyDown(vk);
    KeyUp(vk);
    if (modifiers & Shift)
        KeyUp(VK_SHIFT);
    if (modifiers & Alt)
        KeyUp(VK_MENU);
    if (modifiers & Ctrl)
        KeyUp(VK_CONTROL);
}

void TypeText(std::u16string_view text)
{
    for (char16_t c : text)
        QueueChar(c);
}

namespace {
TPoint ToScreen(HWND h, TPoint client)
{
    // Called only so that a backend other than headless raises before any conversion.
    Get();
    return ClientToScreen(h, client);
}
void MoveIfNeeded(TPoint screen)
{
    auto& s = detail::S();
    // The position of the last queued move, or the cursor.
    TPoint last = s.CursorAt;
    // Move and button messages carry a screen point in lParam; the newest queued one tells where
    // the pointer will be by the time this input is handled.
    for (auto it = s.Queue.rbegin(); it != s.Queue.rend(); ++it)
        if (it->Kind == detail::QueuedKind::MouseMove || it->Kind == detail::QueuedKind::MouseButton) {
            last = PointFromLParam(it->Msg.lParam);
            break;
        }
    // Only a change of position queues a move: Click queues a move and a press, and its release at
    // the same point adds no second move.
    if (!(last == screen))
        QueueMouseMove(screen);
}
} // namespace

// Unlike the button helpers, this queues a move even when the pointer is already there.
void MouseMove(HWND h, TPoint client) { QueueMouseMove(ToScreen(h, client)); }

void MouseDown(HWND h, TPoint client, int button)
{
    const TPoint p = ToScreen(h, client);
    MoveIfNeeded(p);
    QueueMouseButton(button, true, p);
}

void MouseUp(HWND h, TPoint client, int button)
{
    const TPoint p = ToScreen(h, client);
    MoveIfNeeded(p);
    QueueMouseButton(button, false, p);
}

void Click(HWND h, TPoint client, int button)
{
    MouseDown(h, client, button);
    MouseUp(h, client, button);
}

void DoubleClick(HWND h, TPoint client, int button)
{
    // Two full clicks at the same point with no clock advance between them.
    Click(h, client, button);
    Click(h, client, button);
}

void Wheel(HWND h, TPoint client, int delta) { QueueMouseWheel(delta, ToScreen(h, client)); }

void AnswerMessageBox(int answer) { Get().Answers.push_back(answer); }
const std::vector<MessageBoxRecord>& MessageBoxes() { return Get().Boxes; }

void SetDensity(int dpi) { Get().Density = dpi; }

void ChangeDensity(int dpi)
{
    // Sizes scale from the last density that was known.
    HeadlessBackend& b = Get();
    // Sizes scale from the last density of 30 or more: 96 to 144 turns a width of 800 into
    // MulDiv(800, 144, 96) = 1200. A density below 30 sends the window's current rectangle and
    // leaves LastGoodDensity alone.
    const int old = b.LastGoodDensity;
    b.Density = dpi;
    if (dpi >= 30)
        b.LastGoodDensity = dpi;
    for (HWND h : GetTopLevelWindows()) {
        const TRect w = GetWindowRect(h);
        const TRect r =
            dpi >= 30 ? Bounds(w.Left, w.Top, MulDiv(w.Width(), dpi, old), MulDiv(w.Height(), dpi, old)) : w;
        // The rectangle lives on this stack frame; SendMessage delivers it while the loop
        // iteration is still running.
        SendMessage(h, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&r));
    }
}

Bitmap Screenshot(HWND h)
{
    const HWND top = GetTopLevel(h);
    Bitmap whole = detail::ComposeScreenshot(top);
    // A top-level window, or an empty composition, is returned as composed.
    if (top == h || whole.Empty())
        return whole;
    // A child window: its rectangle cut out of its top-level window's pixels.
    const TRect r = GetWindowRect(h);
    const TRect t = GetWindowRect(top);
    Bitmap part(r.Width(), r.Height());
    DeviceContext src(whole), dst(part);
    dst.BitBlt(0, 0, r.Width(), r.Height(), src, r.Left - t.Left, r.Top - t.Top);
    return part;
}

void SaveScreenshot(HWND top, const std::string& path) { Screenshot(top).SavePng(path); }

Bitmap ScreenAreaOf(HWND top)
{
    Bitmap area = detail::ComposeScreenshot(top);
    if (area.Empty())
        return area;
    const TRect base = GetWindowRect(top);
    const std::vector<HWND> windows = GetTopLevelWindows();
    const auto self = std::find(windows.begin(), windows.end(), top);
    DeviceContext dst(area);
    // From the one just above `top` up to the top of the z-order.
    for (auto it = std::make_reverse_iterator(self); it != windows.rend(); ++it) {
        if (!IsWindowVisible(*it))
            continue;
        Bitmap over = detail::ComposeScreenshot(*it);
        if (over.Empty())
            continue;
        const TRect r = GetWindowRect(*it);
        DeviceContext src(over);
        dst.BitBlt(r.Left - base.Left, r.Top - base.Top, r.Width(), r.Height(), src, 0, 0);
    }
    return area;
}

} // namespace headless
} // namespace platform

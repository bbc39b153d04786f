// Message boxes, monitors, the clipboard and window placement.
#include "platform/services.h"

#include <algorithm>

#include "platform/window.h"
#include "platform/wm_internal.h"

namespace platform {

std::vector<int> MessageBoxButtons(UINT flags)
{
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

int MessageBoxDefault(UINT flags)
{
    const auto buttons = MessageBoxButtons(flags);
    // The default-button field sits in bits 8 to 11, so its value can run from 0 to 15.
    const size_t i = (flags & MB_DEFMASK) >> 8;
    // An index past the last button picks the last button. For example, MB_YESNO | MB_DEFBUTTON3
    // gives i = 2 with two buttons, so the answer is IDNO.
    return buttons[std::min(i, buttons.size() - 1)];
}

std::u16string_view MessageBoxButtonText(int id)
{
    switch (id) {
    case IDOK: return u"OK";
    case IDCANCEL: return u"Cancel";
    case IDABORT: return u"&Abort";
    case IDRETRY: return u"&Retry";
    case IDIGNORE: return u"&Ignore";
    case IDYES: return u"&Yes";
    case IDNO: return u"&No";
    default: return u"";
    }
}

int MessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT flags)
{
    // Capture does not survive a modal box.
    if (HWND cap = GetCapture())
        SendMessage(cap, WM_CANCELMODE);
    return detail::Back().MessageBox(owner, text, caption, flags);
}

// Monitor handles are the backend's list index plus one, so 0 stays free to mean no monitor. The
// first monitor whose rectangle contains the point wins.
HMONITOR MonitorFromPoint(TPoint p, UINT flags)
{
    const auto mons = detail::Back().Monitors();
    for (size_t i = 0; i < mons.size(); ++i)
        if (mons[i].Rect.Contains(p))
            return static_cast<HMONITOR>(i + 1);
    if (flags == MONITOR_DEFAULTTONULL || mons.empty())
        return 0;
    // When no monitor is marked primary, the first monitor is used instead.
    if (flags == MONITOR_DEFAULTTOPRIMARY) {
        for (size_t i = 0; i < mons.size(); ++i)
            if (mons[i].Primary)
                return static_cast<HMONITOR>(i + 1);
        return 1;
    }
    // Nearest: by distance to the rectangle.
    size_t best = 0;
    // The value -1 marks that no distance has been seen yet. Because only a strictly smaller
    // distance replaces the best, ties go to the earlier monitor, and any flag other than the
    // first two ends up here.
    long long bestD = -1;
    for (size_t i = 0; i < mons.size(); ++i) {
        const TRect& r = mons[i].Rect;
        // Right and Bottom are exclusive, so a point at x = Right lies one pixel away. With a
        // rectangle from 0 to 1920, x = 1920 gives dx = 1, and x = -5 gives dx = 5.
        const long long dx = p.X < r.Left ? r.Left - p.X : p.X >= r.Right ? p.X - r.Right + 1 : 0;
        const long long dy = p.Y < r.Top ? r.Top - p.Y : p.Y >= r.Bottom ? p.Y - r.Bottom + 1 : 0;
        const long long d = dx * dx + dy * dy;
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return static_cast<HMONITOR>(best + 1);
}

HMONITOR MonitorFromWindow(HWND h, UINT flags)
{
    // For a handle that is not a window, every flag except MONITOR_DEFAULTTONULL falls back to the
    // primary monitor.
    if (!IsWindow(h))
        return flags == MONITOR_DEFAULTTONULL ? 0 : MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
    const TRect r = GetWindowRect(h);
    // The window's centre decides its monitor, so a window that spans two screens belongs to the
    // one holding its middle.
    return MonitorFromPoint({r.Left + r.Width() / 2, r.Top + r.Height() / 2}, flags);
}

std::optional<MonitorInfo> GetMonitorInfo(HMONITOR m)
{
    const auto mons = detail::Back().Monitors();
    if (m < 1 || static_cast<size_t>(m) > mons.size())
        return std::nullopt;
    return mons[static_cast<size_t>(m - 1)];
}

int GetDpiForMonitor(HMONITOR m)
{
    const auto info = GetMonitorInfo(m);
    return info ? info->Dpi : 0;
}

int GetScreenDpi()
{
    const int d = GetDpiForMonitor(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY));
    // A failed query (0) or any value below 30 is replaced by 96.
    return d >= 30 ? d : 96;
}

namespace {
// This is a function-local static, so the in-process clipboard is created on first use. An empty
// optional means nothing is stored, which is different from a stored empty string.
std::optional<std::u16string>& Clip()
{
    static std::optional<std::u16string> c;
    return c;
}
} // namespace

void Backend::SetClipboardText(std::u16string_view text) { Clip() = std::u16string(text); }
std::optional<std::u16string> Backend::ClipboardText() { return Clip(); }
void Backend::EmptyClipboard() { Clip().reset(); }

void SetClipboardText(std::u16string_view text) { detail::Back().SetClipboardText(text); }
std::optional<std::u16string> GetClipboardText() { return detail::Back().ClipboardText(); }
void EmptyClipboard() { detail::Back().EmptyClipboard(); }

void PlaceByDesktop(HWND h)
{
    // Only top-level windows have a native window the backend could place.
    if (IsWindow(h))
        detail::Back().PlaceByDesktop(h);
}

namespace detail {
// This clears the in-process text in the same way that Backend::EmptyClipboard does.
void ForgetProgramClipboard() { Clip().reset(); }
} // namespace detail

namespace {
std::function<void()>& PresentHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

void SetFramePresentedHook(std::function<void()> hook) { PresentHook() = std::move(hook); }

// A hook that was never set, or was replaced by an empty function, makes this call do nothing.
void FramePresented()
{
    if (PresentHook())
        PresentHook()();
}

} // namespace platform

// The SDL2 display backend. SDL is polled (SDL_PollEvent / SDL_WaitEvent),
// never asked to call back into our code, so no exception can cross it.
#include <csignal>

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include <SDL.h>

#include "core/exception.h"
#include "core/ustring.h"
#include "platform/bitmap.h"
#include "platform/display.h"
#include "platform/display_x11.h"
#include "platform/resources.h"
#include "platform/services.h"
#include "platform/window.h"
#include "platform/wm_internal.h"

namespace platform {

// Maps an SDL keycode to a Windows virtual-key code, with letters as upper-case 'A'–'Z'; 0 means
// no mapping, and Handle drops such keys.
int VirtualKeyFromSdl(int k)
{
    if (k >= SDLK_a && k <= SDLK_z)
        return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9)
        return '0' + (k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return VK_F1 + (k - SDLK_F1);
    // The range covers keypad 1–9 only, as VK_NUMPAD1…VK_NUMPAD9; keypad 0 is matched in the
    // switch below.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
        return VK_NUMPAD0 + 1 + (k - SDLK_KP_1);
    switch (k) {
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    default: return 0;
    }
}

namespace {

// SIGTERM, SIGINT and SIGHUP (a logout, `kill PID`, Ctrl+C in the terminal)
// end the program as closing its window does: the handler only notes the
// signal; the event loop, which never sleeps longer than SignalCheckMs,
// posts the quit message. A second signal of the kind ends the process the
// default way, should the program no longer take messages.
volatile std::sig_atomic_t EndSignal = 0;
// The longest wait in WaitForEvents, which bounds how long a noted signal can go unanswered.
constexpr int SignalCheckMs = 200;

void NoteEndSignal(int sig) { EndSignal = sig; }

void CatchEndSignals()
{
    struct sigaction sa {};
    sa.sa_handler = NoteEndSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESETHAND restores the default action after the first delivery, which is what lets a
    // second signal end the process.
    sa.sa_flags = SA_RESETHAND;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

// A PNG resource as an SDL surface (straight alpha), or null.
SDL_Surface* SurfaceFromPng(std::span<const uint8_t> png)
{
    Bitmap b;
    try {
        b = Bitmap::FromPng(png);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (b.Empty())
        return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, b.Width(), b.Height(), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s)
        return nullptr;
    for (int y = 0; y < b.Height(); ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(b.Data() + static_cast<size_t>(y) * b.Stride());
        auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch);
        for (int x = 0; x < b.Width(); ++x) {
            const uint32_t p = from[x];
            const uint32_t a = p >> 24;
            // Fully transparent pixels are written as 0 and opaque ones are copied unchanged,
            // which skips the division.
            if (a == 0 || a == 255) {
                to[x] = a == 0 ? 0 : p;
                continue;
            }
            // Rounded un-premultiplication clamped to 255. For example, a = 128 and c = 64 gives
            // (16320 + 64) / 128 = 128.
            auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
            to[x] = (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
        }
    }
    return s;
}

class DisplayBackend : public Backend {
public:
    // The hints are set before SDL_InitSubSystem because SDL reads them while initialising. If
    // initialisation fails, an EInvalidOperation is raised.
    DisplayBackend()
    {
        // Frames are composed in memory and copied to the window whole, so
        // the plain (shared-memory) window surface is all that is needed;
        // an accelerated surface would load a whole GL stack at start-up.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // SDL would turn SIGINT and SIGTERM into a quit event of its own.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0)
            core::Raise<core::EInvalidOperation>("Cannot open the display: {}", SDL_GetError());
        x11::EndProgramOnDisplayLoss();
        CatchEndSignals();
        FDpi = x11::DesktopDpi();
        if (auto icon = FindResource(ResourceType::Icon, u"MAINICON"))
            FIcon = SurfaceFromPng(*icon);
        SDL_StartTextInput();
        // Now() counts milliseconds from this point.
        FStart = SDL_GetTicks64();
    }
    ~DisplayBackend() override
    {
        // Releases every native window, every cached cursor and the icon still owned by the
        // backend.
        for (auto& [id, w] : FWindows)
            SDL_DestroyWindow(w);
        for (auto& [shape, c] : FCursors)
            SDL_FreeCursor(c);
        if (FIcon)
            SDL_FreeSurface(FIcon);
        // SDL stays initialised (and its libraries loaded) until the process
        // ends: a later display backend reuses it.
    }

    const char* Name() const override { return "display"; }
    uint64_t Now() override { return SDL_GetTicks64() - FStart; }

    // Checks for a pending end signal, then handles every queued event without blocking.
    void PollEvents() override
    {
        TakeEndSignal();
        SDL_Event ev;
        while (SDL_PollEvent(&ev))
            Handle(ev);
    }

    bool WaitForEvents(std::optional<uint64_t> deadline) override
    {
        // Pending repaints go to the screen before the wait blocks. With a deadline 100 ms away
        // the wait is 100 ms; with one 900 ms away it is capped at 200; a deadline already past
        // gives 0.
        Present();
        int timeout = SignalCheckMs;
        if (deadline) {
            const uint64_t now = Now();
            timeout = *deadline > now ? static_cast<int>(std::min<uint64_t>(*deadline - now, SignalCheckMs)) : 0;
        }
        SDL_Event ev;
        // At most one event is handled per call, and the result is always true.
        if (SDL_WaitEventTimeout(&ev, timeout))
            Handle(ev);
        TakeEndSignal();
        return true;
    }

    void WindowCreated(HWND h) override
    {
        const TRect r = GetWindowRect(h);
        const uint32_t ex = static_cast<uint32_t>(GetWindowLongPtr(h, GWL_EXSTYLE));
        const uint32_t style = static_cast<uint32_t>(GetWindowLongPtr(h, GWL_STYLE));
        // Native windows start hidden; WindowChanged shows them once the window's style includes
        // WS_VISIBLE.
        Uint32 flags = SDL_WINDOW_HIDDEN;
        // A popup without a caption becomes a borderless window with no taskbar entry, and a tool
        // window becomes a utility window.
        if ((style & WS_POPUP) && !(style & WS_CAPTION))
            flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_POPUP_MENU;
        else if (ex & WS_EX_TOOLWINDOW)
            flags |= SDL_WINDOW_UTILITY;
        const std::string title = core::ToUtf8(GetWindowText(h));
        SDL_Window* w =
            SDL_CreateWindow(title.c_str(), r.Left, r.Top, std::max(1, r.Width()), std::max(1, r.Height()), flags);
        if (!w)
            return; // the window lives on without a native one (nothing is shown)
        // Both maps are filled together, so windows can be looked up by handle and events by SDL
        // window id. The window's density starts at the desktop DPI.
        FWindows[h.Id()] = w;
        FHandles[SDL_GetWindowID(w)] = h;
        FWindowDpi[h.Id()] = FDpi;
        if (FIcon && !(flags & SDL_WINDOW_POPUP_MENU))
            SDL_SetWindowIcon(w, FIcon);
    }

    void PlaceByDesktop(HWND h) override
    {
        // Only windows that have a native window are recorded; the mark is consumed when the
        // window is first shown.
        if (Native(h))
            FPlaceByDesktop.insert(h.Id());
    }

    void SetClipboardText(std::u16string_view text) override
    {
        const std::string t = core::ToUtf8(text);
        SDL_SetClipboardText(t.c_str());
    }

    std::optional<std::u16string> ClipboardText() override
    {
        // Returns no value when the clipboard has no text or SDL cannot read it; the buffer SDL
        // returns is released with SDL_free.
        if (!SDL_HasClipboardText())
            return std::nullopt;
        char* t = SDL_GetClipboardText();
        if (!t)
            return std::nullopt;
        std::u16string text = core::FromUtf8(t);
        SDL_free(t);
        return text;
    }

    void EmptyClipboard() override { SDL_SetClipboardText(""); }

    void WindowDestroyed(HWND h) override
    {
        // Windows that never got a native window have nothing to clean up. Otherwise every
        // per-window entry is dropped with the native window.
        auto it = FWindows.find(h.Id());
        if (it == FWindows.end())
            return;
        FHandles.erase(SDL_GetWindowID(it->second));
        SDL_DestroyWindow(it->second);
        FWindows.erase(it);
        FDirty.erase(h.Id());
        FWindowDpi.erase(h.Id());
        FPlaceByDesktop.erase(h.Id());
    }

    void WindowChanged(HWND h) override
    {
        SDL_Window* w = Native(h);
        // FApplying is set while Handle feeds a change reported by SDL back into the window, so
        // that change is not pushed back to SDL.
        if (!w || FApplying)
            return;
        const TRect r = GetWindowRect(h);
        int x, y, cw, ch;
        SDL_GetWindowPosition(w, &x, &y);
        SDL_GetWindowSize(w, &cw, &ch);
        // Position, size and title are compared first, so SDL is only called when something
        // differs.
        if (x != r.Left || y != r.Top)
            SDL_SetWindowPosition(w, r.Left, r.Top);
        if (cw != r.Width() || ch != r.Height())
            SDL_SetWindowSize(w, std::max(1, r.Width()), std::max(1, r.Height()));
        const std::string title = core::ToUtf8(GetWindowText(h));
        if (title != SDL_GetWindowTitle(w))
            SDL_SetWindowTitle(w, title.c_str());
        const uint32_t style = static_cast<uint32_t>(GetWindowLongPtr(h, GWL_STYLE));
        const bool visible = style & WS_VISIBLE;
        const Uint32 flags = SDL_GetWindowFlags(w);
        const bool shown = flags & SDL_WINDOW_SHOWN;
        if (visible && !shown) {
            // The desktop-placement mark applies only to the first show; erase returns nonzero
            // only if the mark was still there.
            if (FPlaceByDesktop.erase(h.Id()))
                x11::LetWindowManagerPlace(w);
            SDL_ShowWindow(w);
            // A newly shown window is marked dirty so that the next Present paints its contents.
            FDirty.insert(h.Id());
        } else if (!visible && shown) {
            SDL_HideWindow(w);
        }
        if (!visible)
            return;
        // The show state asked for by ShowWindow (maximised, minimised, normal).
        if ((style & WS_MINIMIZE) && !(flags & SDL_WINDOW_MINIMIZED))
            SDL_MinimizeWindow(w);
        else if ((style & WS_MAXIMIZE) && !(style & WS_MINIMIZE) && !(flags & SDL_WINDOW_MAXIMIZED))
            SDL_MaximizeWindow(w);
        else if (!(style & (WS_MINIMIZE | WS_MAXIMIZE)) && (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)))
            SDL_RestoreWindow(w);
    }

    void SurfaceChanged(HWND h) override { FDirty.insert(h.Id()); }

    void Present() override
    {
        // The caret's blink shows through a repaint of its window.
        const bool caretOn = IsCaretVisible();
        // When the caret's blink state or position changes, its top-level window is marked dirty
        // so the change is drawn.
        if (caretOn != FCaretWasOn || GetCaretPos() != FCaretPos) {
            FCaretWasOn = caretOn;
            FCaretPos = GetCaretPos();
            if (const auto& c = detail::S().TheCaret)
                if (HWND top = GetTopLevel(c->Owner)) {
                    FDirty.insert(top.Id());
                    // An input method shows its composition and candidates next to the caret.
                    TPoint at = c->Pos;
                    // The caret position is mapped from its owner into the top-level window's
                    // coordinates, because SDL_SetTextInputRect works in window coordinates.
                    MapWindowPoints(c->Owner, top, &at, 1);
                    SDL_Rect r{at.X, at.Y, std::max(c->Width, 1), std::max(c->Height, 1)};
                    SDL_SetTextInputRect(&r);
                }
        }
        // Every dirty window that is shown is recomposed whole from the window tree and copied
        // into its SDL window surface.
        for (uint32_t id : FDirty) {
            const HWND h(id);
            SDL_Window* w = Native(h);
            if (!w || !(SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN))
                continue;
            const Bitmap shot = detail::ComposeScreenshot(h);
            SDL_Surface* s = SDL_GetWindowSurface(w);
            if (!s || shot.Empty())
                continue;
            // The surface wraps the screenshot's pixels in place, so shot must outlive src, which
            // is freed within the same iteration.
            SDL_Surface* src =
                SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(shot.Data()), shot.Width(), shot.Height(), 32,
                                                   shot.Stride(), SDL_PIXELFORMAT_ARGB8888);
            if (src) {
                // With blending off, the blit copies the pixels, alpha included, instead of
                // compositing them over the old frame.
                SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
                SDL_BlitSurface(src, nullptr, s, nullptr);
                SDL_FreeSurface(src);
                SDL_UpdateWindowSurface(w);
                FramePresented();
            }
        }
        // Dirty entries for hidden or failed windows are dropped too; showing a window marks it
        // dirty again.
        FDirty.clear();
    }

    int MessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT flags) override
    {
        const std::vector<int> ids = MessageBoxButtons(flags);
        std::vector<std::string> labels;
        for (int id : ids) {
            std::u16string t(MessageBoxButtonText(id));
            // Ampersand prefixes are removed because SDL message boxes show labels verbatim.
            std::erase(t, u'&');
            labels.push_back(core::ToUtf8(t));
        }
        std::vector<SDL_MessageBoxButtonData> buttons;
        const int def = MessageBoxDefault(flags);
        for (size_t i = 0; i < ids.size(); ++i) {
            Uint32 bf = 0;
            if (ids[i] == def)
                bf |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            // The Cancel button, or the only button, also answers Escape.
            if (ids[i] == IDCANCEL || (ids.size() == 1))
                bf |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            // The buttons keep c_str pointers into labels, so labels must not change until the box
            // has closed.
            buttons.push_back({bf, ids[i], labels[i].c_str()});
        }
        const std::string t = core::ToUtf8(text), c = core::ToUtf8(caption);
        Uint32 kind = SDL_MESSAGEBOX_INFORMATION;
        if ((flags & MB_ICONMASK) == MB_ICONERROR)
            kind = SDL_MESSAGEBOX_ERROR;
        else if ((flags & MB_ICONMASK) == MB_ICONWARNING)
            kind = SDL_MESSAGEBOX_WARNING;
        SDL_MessageBoxData data{kind,      Native(GetTopLevel(owner)),       c.c_str(),
                                t.c_str(), static_cast<int>(buttons.size()), buttons.data(),
                                nullptr};
        int answer = 0;
        // When the box fails or returns no button, the result is the only button; otherwise Cancel
        // if present, else the default. OK alone gives IDOK, Yes/No/Cancel gives IDCANCEL, and
        // Yes/No gives the default.
        if (SDL_ShowMessageBox(&data, &answer) != 0 || answer < 0)
            return ids.size() == 1 ? ids[0]
                                   : (std::find(ids.begin(), ids.end(), IDCANCEL) != ids.end() ? IDCANCEL : def);
        return answer;
    }

    std::vector<MonitorInfo> Monitors() override
    {
        std::vector<MonitorInfo> out;
        const int n = SDL_GetNumVideoDisplays();
        for (int i = 0; i < n; ++i) {
            SDL_Rect b, u;
            // Displays whose bounds cannot be read are skipped. A failed usable-area query falls
            // back to the full bounds, and display 0 counts as the primary monitor.
            if (SDL_GetDisplayBounds(i, &b) != 0)
                continue;
            if (SDL_GetDisplayUsableBounds(i, &u) != 0)
                u = b;
            // The desktop's logical density, the same on every monitor of an
            // X screen; the monitor's physical size does not count.
            out.push_back({Bounds(b.x, b.y, b.w, b.h), Bounds(u.x, u.y, u.w, u.h), FDpi, i == 0});
        }
        return out;
    }

    void Wake() override
    {
        SDL_Event ev{};
        ev.type = SDL_USEREVENT;
        // The user event only wakes SDL_WaitEventTimeout; Handle ignores it.
        SDL_PushEvent(&ev); // thread-safe
    }

    TPoint CursorPos() override
    {
        int x = 0, y = 0;
        // Global (screen) coordinates, matching the positions ToScreen produces for events.
        SDL_GetGlobalMouseState(&x, &y);
        return {x, y};
    }

    void SetCursorPos(TPoint p) override { SDL_WarpMouseGlobal(p.X, p.Y); }

    void SetCursorShape(Cursor shape) override
    {
        // Cursors are created once per shape and cached. A failed creation leaves null in the
        // cache, so it is tried again on the next call.
        SDL_Cursor*& c = FCursors[shape];
        if (!c) {
            // Shapes not listed in the switch fall back to the arrow.
            SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
            switch (shape) {
            case Cursor::IBeam: id = SDL_SYSTEM_CURSOR_IBEAM; break;
            case Cursor::Wait: id = SDL_SYSTEM_CURSOR_WAIT; break;
            case Cursor::Cross: id = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
            case Cursor::SizeWE:
            case Cursor::HSplit: id = SDL_SYSTEM_CURSOR_SIZEWE; break;
            case Cursor::SizeNS:
            case Cursor::VSplit: id = SDL_SYSTEM_CURSOR_SIZENS; break;
            case Cursor::Hand: id = SDL_SYSTEM_CURSOR_HAND; break;
            case Cursor::No: id = SDL_SYSTEM_CURSOR_NO; break;
            default: break;
            }
            c = SDL_CreateSystemCursor(id);
        }
        if (c)
            SDL_SetCursor(c);
    }

    std::optional<char16_t> TranslateKey(int vk, bool shift, bool ctrl, bool alt) override
    {
        // Printable characters arrive as text input.
        return ControlChar(vk, shift, ctrl, alt);
    }

private:
    void TakeEndSignal()
    {
        // Clears the noted signal and turns it into a quit message, so each signal posts one quit.
        if (EndSignal == 0)
            return;
        EndSignal = 0;
        PostQuitMessage(0);
    }

    // The window now shows on another monitor: a density of its own there
    // rescales the window's contents.
    void DisplayChanged(HWND h, int display)
    {
        const auto mons = Monitors();
        if (display < 0 || static_cast<size_t>(display) >= mons.size())
            return;
        const int dpi = mons[static_cast<size_t>(display)].Dpi;
        int& old = FWindowDpi[h.Id()];
        // A density below 30 is treated as unknown. For example, an 800-pixel-wide window moving
        // from 96 to 144 DPI gets a suggested width of MulDiv(800, 144, 96) = 1200.
        if (dpi < 30 || old < 30 || dpi == old)
            return;
        const TRect w = GetWindowRect(h);
        const TRect r = Bounds(w.Left, w.Top, MulDiv(w.Width(), dpi, old), MulDiv(w.Height(), dpi, old));
        // The new density is recorded before the message is sent, so the resize the form makes in
        // response does not scale again.
        old = dpi;
        SendMessage(h, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&r));
    }

    SDL_Window* Native(HWND h)
    {
        auto it = FWindows.find(h.Id());
        return it == FWindows.end() ? nullptr : it->second;
    }

    // Returns a null handle for SDL windows this backend does not know.
    HWND FromEvent(Uint32 windowId)
    {
        auto it = FHandles.find(windowId);
        return it == FHandles.end() ? HWND() : it->second;
    }

    // SDL mouse coordinates are relative to the window; adding the window's origin gives screen
    // coordinates. Unknown windows leave the coordinates unchanged.
    TPoint ToScreen(Uint32 windowId, int x, int y)
    {
        const HWND h = FromEvent(windowId);
        if (!h)
            return {x, y};
        const TRect r = GetWindowRect(h);
        return {r.Left + x, r.Top + y};
    }

    void Handle(const SDL_Event& ev)
    {
        switch (ev.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (int vk = VirtualKeyFromSdl(ev.key.keysym.sym))
                QueueKey(vk, ev.type == SDL_KEYDOWN);
            break;
        case SDL_TEXTINPUT:
            // One SDL text event can carry several characters, and each UTF-16 unit is queued
            // separately.
            for (char16_t c : core::FromUtf8(ev.text.text))
                QueueChar(c);
            break;
        case SDL_MOUSEMOTION: QueueMouseMove(ToScreen(ev.motion.windowID, ev.motion.x, ev.motion.y)); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Right maps to 1, middle to 2, and every other button, left included, to 0.
            const int b = ev.button.button == SDL_BUTTON_RIGHT ? 1 : ev.button.button == SDL_BUTTON_MIDDLE ? 2 : 0;
            QueueMouseButton(b, ev.type == SDL_MOUSEBUTTONDOWN, ToScreen(ev.button.windowID, ev.button.x, ev.button.y));
            break;
        }
        // Each wheel step is scaled to WHEEL_DELTA and reported at the current global cursor
        // position.
        case SDL_MOUSEWHEEL: QueueMouseWheel(ev.wheel.y * WHEEL_DELTA, CursorPos()); break;
        case SDL_WINDOWEVENT: {
            const HWND h = FromEvent(ev.window.windowID);
            // Window events for windows without a handle are ignored.
            if (!h)
                break;
            FApplying = true;
            switch (ev.window.event) {
            case SDL_WINDOWEVENT_CLOSE: QueueClose(h); break;
            case SDL_WINDOWEVENT_EXPOSED: FDirty.insert(h.Id()); break;
            case SDL_WINDOWEVENT_MOVED:
                // SDL reports the new position or size in data1/data2; only that part is applied,
                // without changing z-order or activation.
                SetWindowPos(h, {}, ev.window.data1, ev.window.data2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                SetWindowPos(h, {}, 0, 0, ev.window.data1, ev.window.data2, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                FDirty.insert(h.Id());
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                if (GetActiveWindow() != h)
                    SetActiveWindow(h);
                break;
            case SDL_WINDOWEVENT_MINIMIZED: ShowWindow(h, SW_SHOWMINNOACTIVE); break;
            case SDL_WINDOWEVENT_MAXIMIZED: ShowWindow(h, SW_SHOWMAXIMIZED); break;
            case SDL_WINDOWEVENT_RESTORED: ShowWindow(h, SW_RESTORE); break;
            default: break;
            }
            FApplying = false;
            // Sent after the bookkeeping above: the form answers by resizing,
            // which must reach the native window.
            if (ev.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED)
                DisplayChanged(h, ev.window.data1);
            break;
        }
        default: break;
        }
    }

    // SDL tick count at construction, subtracted in Now().
    uint64_t FStart = 0;
    std::unordered_map<uint32_t, SDL_Window*> FWindows; // by handle
    std::unordered_map<Uint32, HWND> FHandles;          // by SDL window id
    // Handles of windows whose contents must be recopied at the next Present.
    std::unordered_set<uint32_t> FDirty;
    std::map<Cursor, SDL_Cursor*> FCursors;
    std::unordered_map<uint32_t, int> FWindowDpi; // density each window was last scaled to
    std::unordered_set<uint32_t> FPlaceByDesktop; // not yet shown; the window manager places them
    SDL_Surface* FIcon = nullptr;                 // the program's icon ("MAINICON"), when it has one
    int FDpi = 96;
    // True only while Handle applies an SDL window event; it suppresses WindowChanged.
    bool FApplying = false;
    // Caret visibility and position at the last Present, used to detect changes.
    bool FCaretWasOn = false;
    TPoint FCaretPos;
};

} // namespace

// Constructing the backend raises EInvalidOperation if SDL's video subsystem cannot be
// initialised.
std::unique_ptr<Backend> CreateDisplayBackend() { return std::make_unique<DisplayBackend>(); }

} // namespace platform

// X-specific parts of the display backend: the lost-connection exit, the
// desktop density from the X resources, window-manager placement.
#include "platform/display_x11.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

namespace platform::x11 {

namespace {

// Xlib calls this once the connection is broken and exits the process when
// it returns, running the atexit handlers and static destructors that would
// talk to the dead connection. Only async-signal-safe calls here.
int OnConnectionLost(Display*)
{
    const char* name = program_invocation_short_name;
    const char* tail = ": lost the connection to the display\n";
    std::string line = std::string(name && *name ? name : "dataentry") + tail;
    for (size_t done = 0; done < line.size();) {
        const ssize_t n = write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    _exit(1);
}

bool OnX11()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

} // namespace

void EndProgramOnDisplayLoss()
{
    if (OnX11())
        XSetIOErrorHandler(OnConnectionLost);
}

int DesktopDpi()
{
    constexpr int fallback = 96;
    if (!OnX11())
        return fallback;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return fallback;
    int dpi = fallback;
    if (const char* text = XResourceManagerString(d)) {
        XrmInitialize();
        if (XrmDatabase db = XrmGetStringDatabase(text)) {
            char* type = nullptr;
            XrmValue value{};
            if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
                char* end = nullptr;
                const double v = std::strtod(value.addr, &end);
                // A nonsense setting is ignored rather than blowing the form up.
                if (end != value.addr && std::isfinite(v) && v >= 48 && v <= 960)
                    dpi = static_cast<int>(std::lround(v));
            }
            XrmDestroyDatabase(db);
        }
    }
    XCloseDisplay(d);
    return dpi;
}

void LetWindowManagerPlace(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    XSizeHints* hints = XAllocSizeHints();
    if (!hints)
        return;
    long supplied = 0;
    if (!XGetWMNormalHints(info.info.x11.display, info.info.x11.window, hints, &supplied))
        hints->flags = 0;
    hints->flags &= ~(USPosition | PPosition);
    XSetWMNormalHints(info.info.x11.display, info.info.x11.window, hints);
    XFree(hints);
}

} // namespace platform::x11

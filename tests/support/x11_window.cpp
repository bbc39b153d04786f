// Kept apart: the X headers define macros that clash with other code.
#include "support/x11_window.h"

#include <dlfcn.h>

#include <cstdio>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/dc.h"

namespace test_support {

namespace {

// libX11 stays loaded once opened: the leak checker must still find its code.
void* X11()
{
    // The static opens the library once, on the first call, and never closes it. If the library is
    // missing, lib is null and every Symbol answers null.
    static void* lib = dlopen("libX11.so.6", RTLD_NOW);
    return lib;
}

template <class F>
F Symbol(const char* name)
{
    // F is the function-pointer type the symbol is cast to.
    return X11() ? reinterpret_cast<F>(dlsym(X11(), name)) : nullptr;
}

} // namespace

platform::Bitmap GrabX11Window(unsigned long window, int width, int height)
{
    auto open = Symbol<Display* (*)(const char*)>("XOpenDisplay");
    auto close = Symbol<int (*)(Display*)>("XCloseDisplay");
    auto get = Symbol<XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)>("XGetImage");
    // If any needed symbol is missing, no display is opened and an empty bitmap is returned. A
    // null display name opens the display named by DISPLAY.
    Display* d = (open && close && get) ? open(nullptr) : nullptr;
    if (!d)
        return {};
    platform::Bitmap out;
    if (XImage* img =
            get(d, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), ~0UL, ZPixmap)) {
        out = platform::Bitmap(width, height);
        platform::DeviceContext dc(out);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Swaps the low and high bytes of the 24-bit value before storing it: 0x112233 is
                // stored as 0x332211.
                const auto p = static_cast<uint32_t>(img->f.get_pixel(img, x, y) & 0xFFFFFF);
                dc.SetPixel(x, y, ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16));
            }
        // The image is destroyed before the display it came from is closed.
        img->f.destroy_image(img);
    }
    close(d);
    return out;
}

bool CloseX11Window(unsigned long window)
{
    auto open = Symbol<Display* (*)(const char*)>("XOpenDisplay");
    auto close = Symbol<int (*)(Display*)>("XCloseDisplay");
    auto atom = Symbol<Atom (*)(Display*, const char*, Bool)>("XInternAtom");
    auto send = Symbol<Status (*)(Display*, Window, Bool, long, XEvent*)>("XSendEvent");
    auto flush = Symbol<int (*)(Display*)>("XFlush");
    Display* d = (open && close && atom && send && flush) ? open(nullptr) : nullptr;
    if (!d)
        return false;
    // Sends WM_PROTOCOLS with WM_DELETE_WINDOW, the request a window manager sends when a window
    // is closed.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = atom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(atom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // Answers whether XSendEvent succeeded. The flush pushes the event out before the connection
    // closes.
    const bool ok = send(d, window, False, NoEventMask, &e) != 0;
    flush(d);
    close(d);
    return ok;
}

std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* f = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, f))
            out += buf;
        pclose(f);
    }
    // Trailing line breaks are stripped, so single-line output such as a window id can be used as
    // it is.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

} // namespace test_support

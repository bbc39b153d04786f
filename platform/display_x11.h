#pragma once
// What the display backend asks of X directly, where SDL has no call for it.
// Each does nothing (or answers the default) when SDL runs on another video
// driver or X is not reachable.
struct SDL_Window;

namespace platform::x11 {

// From now on a lost X connection (server gone, session dropped) ends the
// program at once: one line on standard error ("PROGRAM: lost the
// connection to the display") and exit status 1, touching nothing of the
// display and running no destructors.
void EndProgramOnDisplayLoss();

// The desktop's logical pixel density as GTK and Qt read it: the X resource
// "Xft.dpi", else 96. Not the monitor's physical size.
int DesktopDpi();

// Before the window is first mapped: drops the position from its size
// hints, so the window manager places it by its own rules.
void LetWindowManagerPlace(SDL_Window* window);

} // namespace platform::x11

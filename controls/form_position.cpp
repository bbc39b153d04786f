// Where a form's window first appears: by its Position, when it is first shown.
#include "controls/form.h"
#include "platform/services.h"
#include "platform/window.h"

namespace controls {

namespace {

// Gives the work area of the monitor that holds the window, or of the primary monitor when the
// window lies on none. A failed query yields an empty rectangle, and PlaceByPosition then leaves
// the window where it is.
platform::TRect WorkAreaOf(platform::HWND h)
{
    using namespace platform;
    if (auto info = GetMonitorInfo(MonitorFromWindow(h, MONITOR_DEFAULTTOPRIMARY)))
        return info->WorkArea;
    return {};
}

} // namespace

void TCustomForm::PlaceByPosition()
{
    using namespace platform;
    // Placing happens at most once per form, and only once the window exists. FPlaced is set
    // before the switch, so even the cases that return early count as placed.
    if (FPlaced || !HandleAllocated())
        return;
    FPlaced = true;
    const HWND h = Handle();
    TRect area;
    switch (FPosition) {
    case TPosition::poDefault:
    case TPosition::poDefaultPosOnly: PlaceByDesktop(h); return;
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter: area = WorkAreaOf(h); break;
    case TPosition::poMainFormCenter:
    case TPosition::poOwnerFormCenter: {
        TCustomForm* over =
            FPosition == TPosition::poMainFormCenter ? FindMainForm() : dynamic_cast<TCustomForm*>(Owner());
        // A form is centred over its main or owner form only when that is another form whose
        // window exists and is visible; otherwise it is centred on its own monitor's work area.
        if (over && over != this && over->HandleAllocated() && IsWindowVisible(over->Handle()))
            area = GetWindowRect(over->Handle());
        else
            area = WorkAreaOf(h);
        break;
    }
    default: return; // poDesigned, poDefaultSizeOnly: Left and Top as stored
    }
    if (area.Width() <= 0 || area.Height() <= 0)
        return;
    const TRect r = GetWindowRect(h);
    // Example: an area with Left 0 and width 1920 and a window 800 wide give left = 0 + (1920 -
    // 800) / 2 = 560.
    const int left = area.Left + (area.Width() - r.Width()) / 2;
    const int top = area.Top + (area.Height() - r.Height()) / 2;
    SetBounds(left, top, r.Width(), r.Height());
}

} // namespace controls

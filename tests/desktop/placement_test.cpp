// Placement by Position when a form is first shown, on the headless backend:
// centring in the monitor's work area or over the owner form, the stored
// place kept, and the window manager's choice (poDefaultPosOnly) leaving the
// headless window where it was. The real window manager's placement is in
// real_window_test.cpp.
#include <gtest/gtest.h>

#include "controls/form.h"
#include "platform/headless.h"
#include "platform/services.h"
#include "platform/window.h"

using namespace controls;
using namespace platform;

namespace {

struct FormPlacement : ::testing::Test {
    headless::Session session;
    TScreen* screen = nullptr;
    void SetUp() override { screen = Screen = new TScreen(nullptr); }
    void TearDown() override
    {
        delete screen;
        Screen = nullptr;
    }
};

TEST_F(FormPlacement, PositionPlacesTheWindowWhenFirstShown)
{
    const TRect work = GetMonitorInfo(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY))->WorkArea;
    struct Case {
        TPosition position;
        int left, top; // expected
    };
    const int cx = work.Left + (work.Width() - 400) / 2, cy = work.Top + (work.Height() - 300) / 2;
    for (const Case& c : {Case{TPosition::poDesigned, 30, 40}, Case{TPosition::poDefaultPosOnly, 30, 40},
                          Case{TPosition::poDefault, 30, 40}, Case{TPosition::poScreenCenter, cx, cy},
                          Case{TPosition::poDesktopCenter, cx, cy}, Case{TPosition::poMainFormCenter, cx, cy}}) {
        SCOPED_TRACE(static_cast<int>(c.position));
        auto* form = new TCustomForm(nullptr);
        form->SetBounds(30, 40, 400, 300);
        form->SetPosition(c.position);
        form->Show();
        EXPECT_EQ(GetWindowRect(form->Handle()).TopLeft(), (TPoint{c.left, c.top}));
        EXPECT_EQ(form->Left(), c.left);
        // Shown again after the user moved it: it stays where it was put.
        form->Hide();
        form->SetBounds(5, 6, 400, 300);
        form->Show();
        EXPECT_EQ(GetWindowRect(form->Handle()).TopLeft(), (TPoint{5, 6}));
        delete form;
    }
}

TEST_F(FormPlacement, OwnerFormCenterCentresOverTheOwner)
{
    auto* owner = new TCustomForm(nullptr);
    owner->SetBounds(100, 100, 600, 400);
    owner->SetPosition(TPosition::poDesigned);
    owner->Show();
    auto* dialog = new TCustomForm(owner);
    dialog->SetBounds(0, 0, 200, 100);
    dialog->SetPosition(TPosition::poOwnerFormCenter);
    dialog->Show();
    EXPECT_EQ(GetWindowRect(dialog->Handle()).TopLeft(), (TPoint{300, 250}));
    delete owner;
}

} // namespace

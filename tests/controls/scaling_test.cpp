// Scaling of a loaded form from its stored 96 dpi to the monitor's density.
#include <gtest/gtest.h>

#include "controls/form.h"
#include "platform/headless.h"

using namespace controls;
using namespace platform;
using components::TComponentState;

namespace {

// The form and the two controls LoadForm creates; the tests delete only the form, which owns both
// controls.
struct Loaded {
    TCustomForm* Form;
    TWinControl* Grid;
    TWinControl* Picker;
};

// Builds a form the way the form reader does: every component loading, the
// stored properties set through their setters, then Loaded.
Loaded LoadForm()
{
    auto* form = new TCustomForm(nullptr);
    // Loading state is set on the form and on both controls before any setter runs, so each setter
    // records the value it receives; the last test checks these recorded flags.
    form->SetState(TComponentState::csLoading, true);
    auto* grid = new TWinControl(form);
    auto* picker = new TWinControl(form);
    for (auto* c : {static_cast<components::TComponent*>(grid), static_cast<components::TComponent*>(picker)})
        c->SetState(TComponentState::csLoading, true);
    form->SetLeft(0);
    form->SetTop(0);
    form->SetClientHeight(476);
    form->SetClientWidth(787);
    form->Font()->SetHeight(-11);
    form->Font()->SetName(u"Tahoma");
    grid->SetParent(form);
    grid->SetLeft(8);
    grid->SetTop(24);
    grid->SetWidth(472);
    grid->SetHeight(232);
    picker->SetParent(form);
    picker->SetBounds(0, 0, 150, 32); // the picker's own defaults, not stored
    // Only Left and Top are set one by one, so only they scale: at 120 dpi the picker moves from
    // 376, 344 to 470, 430 but stays 150 by 32.
    picker->SetLeft(376);
    picker->SetTop(344);
    // The picker has its own font height, which scales apart from the form's: -16 becomes -20 at
    // 120, -24 at 144 and -32 at 192.
    picker->Font()->SetHeight(-16);
    // The form's Loaded runs before its controls' Loaded, as the reader orders it; the last test
    // shows this call alone clears every control's recorded flags.
    form->Loaded();
    grid->Loaded();
    picker->Loaded();
    return {form, grid, picker};
}

} // namespace

// Each case starts a new session at one density and expects the stored values times Dpi/96,
// rounded half away from zero: at 120 the grid's 8, 24, 472, 232 become 10, 30, 590, 290, width
// 787 becomes 983.75 and rounds to 984, and font -11 becomes -13.75 and rounds to -14; at 144,
// 1180.5 and -16.5 round to 1181 and -17.
TEST(Scaling, LoadedFormFollowsTheMonitorDensity)
{
    struct Case {
        int Dpi;
        TRect Grid;
        int FormFont, GridFont, PickerFont;
        int ClientW, ClientH;
        TRect Picker;
    };
    const Case cases[] = {
        {96, Bounds(8, 24, 472, 232), -11, -11, -16, 787, 476, Bounds(376, 344, 150, 32)},
        {120, Bounds(10, 30, 590, 290), -14, -14, -20, 984, 595, Bounds(470, 430, 150, 32)},
        {144, Bounds(12, 36, 708, 348), -17, -17, -24, 1181, 714, Bounds(564, 516, 150, 32)},
        {192, Bounds(16, 48, 944, 464), -22, -22, -32, 1574, 952, Bounds(752, 688, 150, 32)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Dpi);
        headless::Session session;
        headless::SetDensity(c.Dpi);
        Screen = new TScreen(nullptr);
        Loaded f = LoadForm();
        EXPECT_EQ(f.Grid->BoundsRect(), c.Grid);
        EXPECT_EQ(f.Picker->BoundsRect(), c.Picker);
        EXPECT_EQ(f.Form->Font()->Height(), c.FormFont);
        // The grid sets no font of its own, and its expected height matches the form's in every
        // case.
        EXPECT_EQ(f.Grid->Font()->Height(), c.GridFont);
        EXPECT_EQ(f.Picker->Font()->Height(), c.PickerFont);
        EXPECT_EQ(f.Form->ClientWidth(), c.ClientW);
        EXPECT_EQ(f.Form->ClientHeight(), c.ClientH);
        EXPECT_EQ(f.Form->CurrentPPI(), c.Dpi);
        delete f.Form;
        delete Screen;
    }
}

// A density query that answers 0 or 12 is treated as unknown: the form stays at 96 and keeps its
// stored client size of 787 by 476.
TEST(Scaling, UnknownDensityFallsBackAndKeepsTheStoredClientSize)
{
    for (int broken : {0, 12}) {
        headless::Session session;
        headless::Get().DensityQueryResult = broken;
        Screen = new TScreen(nullptr);
        Loaded f = LoadForm();
        EXPECT_EQ(f.Form->ClientWidth(), 787);
        EXPECT_EQ(f.Form->ClientHeight(), 476);
        EXPECT_EQ(f.Form->CurrentPPI(), 96);
        delete f.Form;
        delete Screen;
    }
}

// Each WM_DPICHANGED scales from the current density, not the stored one: 96 to 144 multiplies by
// 1.5, then 144 back to 96 multiplies by 2/3, so width 1181 becomes 787.33 and rounds to 787, and
// font -17 becomes -11.33 and rounds to -11.
TEST(Scaling, DensityChangesScaleFromTheCurrentDensityAndIgnoreZero)
{
    headless::Session session;
    Screen = new TScreen(nullptr);
    Loaded f = LoadForm();
    const HWND h = f.Form->Handle();
    SendMessage(h, WM_DPICHANGED, MAKEWPARAM(144, 144), 0);
    EXPECT_EQ(f.Grid->BoundsRect(), Bounds(12, 36, 708, 348));
    EXPECT_EQ(f.Form->ClientWidth(), 1181);
    SendMessage(h, WM_DPICHANGED, MAKEWPARAM(0, 0), 0); // names no density: ignored
    // The zero message leaves the density at 144, so the next change still scales from 144.
    EXPECT_EQ(f.Form->CurrentPPI(), 144);
    SendMessage(h, WM_DPICHANGED, MAKEWPARAM(96, 96), 0);
    EXPECT_EQ(f.Grid->BoundsRect(), Bounds(8, 24, 472, 232));
    EXPECT_EQ(f.Form->Font()->Height(), -11);
    EXPECT_EQ(f.Picker->Font()->Height(), -16);
    EXPECT_EQ(f.Form->ClientWidth(), 787);
    delete f.Form;
    delete Screen;
}

TEST(Scaling, LoadingAtTheStoredDensityClearsTheFlagsOfEveryControlBelowTheForm)
{
    // At the stored density nothing is scaled, but no control keeps the
    // bounds it recorded while it was read: also not one inside a container.
    headless::Session session;
    Screen = new TScreen(nullptr);
    auto* form = new TCustomForm(nullptr);
    form->SetState(TComponentState::csLoading, true);
    // All three controls are owned by the form, but the place calls below parent them one inside
    // another, three levels deep.
    auto* panel = new TWinControl(form);
    auto* inner = new TWinControl(form);
    auto* innermost = new TWinControl(form);
    for (auto* c : {panel, inner, innermost})
        c->SetState(TComponentState::csLoading, true);
    // Set one by one, as the reader does, each bound is recorded.
    auto place = [](TWinControl* c, TWinControl* parent, int left, int top, int width, int height) {
        c->SetParent(parent);
        c->SetLeft(left);
        c->SetTop(top);
        c->SetWidth(width);
        c->SetHeight(height);
        EXPECT_FALSE(c->ScalingFlags().Empty());
    };
    place(panel, form, 8, 8, 200, 100);
    place(inner, panel, 4, 4, 100, 50);
    place(innermost, inner, 2, 2, 40, 20);
    form->Loaded();
    // The flags are checked before each control's own Loaded, so the form's Loaded must already
    // have cleared them at every depth.
    for (TWinControl* c : {panel, inner, innermost}) {
        EXPECT_TRUE(c->ScalingFlags().Empty()) << core::ToUtf8(c->Name());
        c->Loaded();
    }
    EXPECT_EQ(innermost->BoundsRect(), Bounds(2, 2, 40, 20));
    delete form;
    delete Screen;
    Screen = nullptr;
}

// Keyboard, wheel and mouse input of the picker and its pop-up, and the
// dialog codes that keep the keys with it.
#include "pickerctl_fixture.h"

using namespace platform;
using namespace pickerctl_test;
using core::EncodeDate;

namespace {

TEST_F(PickerCtlTest, DialogCodesKeepTheArrowsAndWhileOpenEnterAndEscape)
{
    // Closed, the picker asks only for the arrows. Open, it also asks for all keys, so Enter and
    // Escape reach it rather than the dialog. The pop-up window itself asks for the arrows alone.
    EXPECT_EQ(SendMessage(Picker->Handle(), WM_GETDLGCODE), DLGC_WANTARROWS);
    Open();
    EXPECT_EQ(SendMessage(Picker->Handle(), WM_GETDLGCODE), DLGC_WANTARROWS | DLGC_WANTALLKEYS);
    EXPECT_EQ(SendMessage(PopupHandle(), WM_GETDLGCODE), DLGC_WANTARROWS);
}

// Name doubles as the generated test's suffix at the instantiation below, so it must stay a valid
// gtest test name.
struct TOpenKey {
    const char* Name;
    int Vk;
    unsigned Mods;
};

class OpenKeyTest : public PickerCtlTest, public ::testing::WithParamInterface<TOpenKey> {};

TEST_P(OpenKeyTest, DropsTheClosedPickerDown)
{
    // Each key opens the picker and leaves the focus on it rather than moving it to the pop-up.
    Press(GetParam().Vk, GetParam().Mods);
    EXPECT_TRUE(Picker->DroppedDown());
    EXPECT_EQ(GetFocus(), Picker->Handle());
}

INSTANTIATE_TEST_SUITE_P(Keys, OpenKeyTest,
                         ::testing::Values(TOpenKey{"Enter", VK_RETURN, headless::None},
                                           TOpenKey{"Space", VK_SPACE, headless::None},
                                           TOpenKey{"AltDown", VK_DOWN, headless::Alt},
                                           TOpenKey{"AltUp", VK_UP, headless::Alt}),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST_F(PickerCtlTest, ArrowsOnAClosedPickerChangeNothingAndKeepTheFocus)
{
    // Each arrow on the closed picker keeps the focus; the checks further down show that it
    // changes no value either.
    for (int vk : {VK_DOWN, VK_UP, VK_LEFT, VK_RIGHT, VK_DOWN}) {
        Press(vk);
        EXPECT_EQ(GetFocus(), Picker->Handle());
    }
    // Also after a pop-up has existed (its columns stay hidden).
    Open();
    Press(VK_ESCAPE);
    Press(VK_DOWN);
    Press(VK_DOWN);
    // Run gives any pending step time to finish before the day, the date and the change list are
    // checked.
    Run(300);
    EXPECT_FALSE(Picker->DroppedDown());
    EXPECT_EQ(Value(0), 20);
    EXPECT_EQ(Picker->Date(), EncodeDate(2022, 4, 20));
    EXPECT_TRUE(ChangeSenders.empty());
}

TEST_F(PickerCtlTest, ArrowKeysSelectAColumnAndStepIt)
{
    Open();
    Press(VK_DOWN); // no column selected yet: the first one
    // Each Run lets a step finish before the value is read. Down steps the day up (20 → 21), Up
    // steps the month down (4 → 3), and Down on the year gives 2023.
    Run(250);
    EXPECT_EQ(PopupModel().MouseOver(), 0);
    EXPECT_EQ(Value(0), 21);
    Press(VK_RIGHT);
    Press(VK_UP);
    Run(250);
    EXPECT_EQ(PopupModel().MouseOver(), 1);
    EXPECT_EQ(Value(1), 3);
    Press(VK_RIGHT);
    Press(VK_RIGHT); // stays on the last column
    Press(VK_DOWN);
    Run(250);
    EXPECT_EQ(PopupModel().MouseOver(), 2);
    EXPECT_EQ(Value(2), 2023);
    Press(VK_LEFT);
    EXPECT_EQ(PopupModel().MouseOver(), 1);
    // Enter commits all three picks at once and fires OnChange only once, for 2023-03-21.
    Press(VK_RETURN);
    EXPECT_EQ(Picker->Date(), EncodeDate(2023, 3, 21));
    EXPECT_EQ(ChangeSenders.size(), 1u);
}

TEST_F(PickerCtlTest, TheOpenPopupTakesArrowsEnterAndEscapeBeforeTheFormsKeyPreview)
{
    std::vector<uint16_t> previewed, reached;
    Form->SetKeyPreview(true);
    // The preview handler records and zeroes every key, so no key that reaches it gets through to
    // the picker's own OnKeyDown.
    Form->OnKeyDown = controls::TKeyEvent::Bind(this, [&](components::TObject*, uint16_t& key, controls::TShiftState) {
        previewed.push_back(key);
        key = 0; // swallows whatever reaches it
    });
    Picker->OnKeyDown = controls::TKeyEvent::Bind(
        this, [&](components::TObject*, uint16_t& key, controls::TShiftState) { reached.push_back(key); });
    Picker->DropDown();
    ASSERT_TRUE(Picker->DroppedDown());
    Press(VK_DOWN);
    Run(250);
    Press(VK_RIGHT);
    Press(VK_UP);
    Run(250);
    EXPECT_EQ(Value(0), 21);
    EXPECT_EQ(Value(1), 3);
    Press(VK_RETURN);
    EXPECT_FALSE(Picker->DroppedDown());
    EXPECT_EQ(Picker->Date(), EncodeDate(2022, 3, 21));
    Picker->DropDown();
    Press(VK_ESCAPE);
    EXPECT_FALSE(Picker->DroppedDown());
    // While open, the pop-up consumed the arrows, Enter and Escape before either handler saw them.
    EXPECT_TRUE(previewed.empty());
    EXPECT_TRUE(reached.empty());
    // Closed, the arrows take the ordinary path: the preview sees them first.
    Press(VK_DOWN);
    EXPECT_EQ(previewed, (std::vector<uint16_t>{VK_DOWN}));
    EXPECT_TRUE(reached.empty());
}

TEST_F(PickerCtlTest, AKillFocusWhileThePickerIsBeingFocusedLeavesThePopupOpen)
{
    Open();
    // With csFocusing set, a kill-focus is ignored and the pop-up stays open; once the flag is
    // cleared, the same message closes it.
    Picker->SetControlState(Picker->ControlState() + controls::TControlState{controls::TControlStateItem::csFocusing});
    SendMessage(Picker->Handle(), WM_KILLFOCUS);
    Picker->SetControlState(Picker->ControlState() - controls::TControlState{controls::TControlStateItem::csFocusing});
    EXPECT_TRUE(Picker->DroppedDown());
    SendMessage(Picker->Handle(), WM_KILLFOCUS);
    EXPECT_FALSE(Picker->DroppedDown());
}

TEST_F(PickerCtlTest, EscapeOnAClosedPickerIsLeftToTheForm)
{
    uint16_t seen = 0;
    // Escape on the closed picker reaches its OnKeyDown unchanged and causes no close-up.
    Picker->OnKeyDown = controls::TKeyEvent::Bind(
        this, [&seen](components::TObject*, uint16_t& key, controls::TShiftState) { seen = key; });
    Press(VK_ESCAPE);
    EXPECT_EQ(seen, VK_ESCAPE);
    EXPECT_FALSE(Picker->DroppedDown());
    EXPECT_EQ(CloseUpSenders.size(), 0u);
}

TEST_F(PickerCtlTest, WheelStepsTheColumnUnderThePointer)
{
    struct Case {
        int Column;
        int Delta;
        unsigned Mods;
        int Expected;
    };
    // A wheel notch of −120 steps forward and +120 steps back: the day goes 20 → 21 or 19, the
    // month 4 → 5 and the year 2022 → 2021. With Ctrl held, the month goes 4 → 7.
    const Case cases[] = {
        {0, -120, headless::None, 21},  {0, 120, headless::None, 19},
        {1, -120, headless::None, 5},   {1, -120, headless::Ctrl, 7}, // the scroll-lines setting: 3
        {2, 120, headless::None, 2021},
    };
    for (const Case& c : cases) {
        // Each case starts from the same date and ends with Escape, so no pick carries into the
        // next case.
        Picker->SetDate(EncodeDate(2022, 4, 20));
        Open();
        if (c.Mods & headless::Ctrl)
            headless::KeyDown(VK_CONTROL);
        headless::Wheel(PopupHandle(), RowPoint(c.Column, 1), c.Delta);
        Pump();
        if (c.Mods & headless::Ctrl)
            headless::KeyUp(VK_CONTROL);
        Run(250);
        EXPECT_EQ(Value(c.Column), c.Expected) << "column " << c.Column << " delta " << c.Delta;
        Press(VK_ESCAPE);
    }
    // Closed, the wheel does nothing.
    headless::Wheel(Picker->Handle(), {10, 10}, -120);
    Pump();
    Run(250);
    EXPECT_EQ(Value(0), 20);
}

TEST_F(PickerCtlTest, ClickingThePickerTakesTheFocusAndToggles)
{
    Other->SetFocus();
    Pump();
    // A click while another control has the focus takes the focus and opens the pop-up in one go.
    headless::Click(Picker->Handle(), {20, 10});
    Pump();
    EXPECT_EQ(GetFocus(), Picker->Handle());
    EXPECT_TRUE(Picker->DroppedDown());
}

TEST_F(PickerCtlTest, ColumnButtonsStepUpAndDown)
{
    Open();
    const auto& year = *PopupModel().Columns()[2];
    // Hovering the year's up button makes it hot. Clicking that button steps the year back to
    // 2021, and two clicks on the down button then reach 2023.
    headless::MouseMove(PopupHandle(), Centre(year.FUpButton.FBoundsRect));
    Pump();
    EXPECT_EQ(year.FUpButton.FState, pickers::TPickerButtonState::pbsHot);
    ClickPopup(Centre(year.FUpButton.FBoundsRect));
    Run(250);
    EXPECT_EQ(Value(2), 2021);
    ClickPopup(Centre(year.FDownButton.FBoundsRect));
    Run(250);
    ClickPopup(Centre(year.FDownButton.FBoundsRect));
    Run(250);
    EXPECT_EQ(Value(2), 2023);
    // A click on the band changes nothing.
    ClickPopup(RowPoint(2, 0));
    EXPECT_FALSE(PopupModel().IsAnimating());
}

} // namespace

TEST_F(PickerCtlTest, AMoveWhileOpenKeepsThePicksAResizeCancelsThem)
{
    // A move keeps the pop-up and the day picked in it, so Enter commits 2022-04-21. A resize
    // closes the pop-up and drops the new pick, leaving that date unchanged.
    Open();
    Press(VK_DOWN);
    Run(250);
    ASSERT_EQ(Value(0), 21);
    Picker->SetLeft(kPickerLeft + 10); // a move: the pop-up and what was picked in it stay
    EXPECT_TRUE(Picker->DroppedDown());
    EXPECT_EQ(Value(0), 21);
    Press(VK_RETURN);
    EXPECT_EQ(Picker->Date(), core::EncodeDate(2022, 4, 21));

    Open();
    Press(VK_DOWN);
    Run(250);
    Picker->SetWidth(Picker->Width() + 20); // a resize measures again: the pop-up is cancelled
    EXPECT_FALSE(Picker->DroppedDown());
    EXPECT_EQ(Picker->Date(), core::EncodeDate(2022, 4, 21));
}

/*
 * Drives the picker's drop-down pop-up through the TFormPicker fixture: its geometry and screen
 * position, the cells each column paints, hit-testing, hover, clicks, the wheel and keys, the
 * timed slide that moves a column to a new value, and each way of closing. Open drops the picker
 * down and points the pop-up's TickCount at the fixture's virtual clock. Run then advances that
 * clock in 10 ms steps, calling Tick each time, so a slide's progress depends only on the
 * milliseconds run. A pick changes the working column value only when its slide ends, and GetDate
 * keeps the committed date until the pop-up closes with acceptance.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/datetime.h"
#include "core/exception.h"
#include "picker_fixture.h"

using namespace pickers;
using core::EncodeDate;
using pickers_test::TFormPicker;

namespace {

using Texts = std::vector<std::u16string>;

// The day column's working value. In the fixture's dd/MM/yyyy format the day is column 0.
int Day(const TFormPicker& f) { return f.Picker.Columns()[0]->GetCurrentValue(); }

TEST(PickerPopup, GeometryOfTheFormsPicker)
{
    TFormPicker f;
    TPickerPopupModel& p = f.Open();
    EXPECT_TRUE(f.Picker.DroppedDown());
    EXPECT_EQ(p.Width(), 150);
    // Seven rows at the picker's 32-pixel height make 224, and the OK/Cancel row adds another 32.
    EXPECT_EQ(p.Height(), 256);
    // The selection band is the fourth row: 3 x 32 = 96 to 128.
    EXPECT_EQ(p.SelectRect(), (TRect{0, 96, 150, 128}));
    const auto& cols = p.Columns();
    ASSERT_EQ(cols.size(), 3u);
    // The columns keep the horizontal bounds of the closed layout and span the seven rows.
    EXPECT_EQ(cols[0]->FDropDownBounds, (TRect{0, 0, 40, 224}));
    EXPECT_EQ(cols[2]->FDropDownBounds, (TRect{80, 0, 150, 224}));
    // The step buttons sit one pixel in from the column's edges, 14 pixels high at the top and
    // bottom of the column.
    EXPECT_EQ(cols[0]->FUpButton.FBoundsRect, (TRect{1, 1, 39, 15}));
    EXPECT_EQ(cols[0]->FDownButton.FBoundsRect, (TRect{1, 209, 39, 223}));
    EXPECT_EQ(p.OkCancelButtons().FBounds, (TRect{0, 224, 150, 256}));
    // OK and Cancel split the row at 75, each inset by one pixel at the outer edges.
    EXPECT_EQ(p.OkCancelButtons().FOkButton.FBoundsRect, (TRect{1, 225, 75, 255}));
    EXPECT_EQ(p.OkCancelButtons().FCancelButton.FBoundsRect, (TRect{75, 225, 149, 255}));

    // Without the button row the band is still the fourth of seven rows.
    f.Picker.CloseUp(false);
    f.Picker.SetShowOkCancel(false);
    f.Picker.DropDown();
    // The same pop-up object is used again after closing, so p is still valid here. Only the
    // button row is gone; the seven rows still make 224.
    EXPECT_EQ(p.Height(), 224);
    EXPECT_EQ(p.SelectRect(), (TRect{0, 96, 150, 128}));
}

// A picker rectangle in screen coordinates, the desktop size, and the top-left point where a 150 x
// 256 pop-up should open.
struct TPositionCase {
    TRect Picker;
    TSize Desktop;
    TPoint Expected;
};

class DropDownPositionTest : public ::testing::TestWithParam<TPositionCase> {};

TEST_P(DropDownPositionTest, BandOverThePickerInsideTheDesktop)
{
    const TPositionCase& c = GetParam();
    // 32 is the row height. In the expectations, the band's top, 96 pixels into the pop-up, lands
    // on the picker's top whenever the desktop allows.
    EXPECT_EQ(TBasePickerModel::CalcDropDownPosition(c.Picker, {150, 256}, 32, c.Desktop), c.Expected);
}

// In the second case the pop-up would end at 1000 - 96 + 256 = 1160, past 1080, so it is raised to
// 1080 - 256 = 824. In the third, 1850 + 150 passes 1920, so x becomes 1770. In the fourth, x -20
// and y 10 - 96 = -86 are both pulled to 0.
INSTANTIATE_TEST_SUITE_P(
    Positions, DropDownPositionTest,
    ::testing::Values(TPositionCase{{376, 344, 526, 376}, {1920, 1080}, {376, 248}}, // band 248+96 = 344
                      TPositionCase{{376, 1000, 526, 1032}, {1920, 1080}, {376, 824}},
                      TPositionCase{{1850, 344, 2000, 376}, {1920, 1080}, {1770, 248}},
                      TPositionCase{{-20, 10, 130, 42}, {1920, 1080}, {0, 0}}));

// Three cells either side of the current value: 17 to 23 around 20. Cell 3 is painted in the band
// and cell 0 in the top row.
TEST(PickerPopup, OpeningShowsThreeValuesEitherSide)
{
    TFormPicker f;
    TPickerPopupModel& p = f.Open();
    EXPECT_EQ(TFormPicker::Texts(p, 0), (Texts{u"17", u"18", u"19", u"20", u"21", u"22", u"23"}));
    EXPECT_EQ(TFormPicker::Texts(p, 1), (Texts{u"01", u"02", u"03", u"04", u"05", u"06", u"07"}));
    EXPECT_EQ(TFormPicker::Texts(p, 2), (Texts{u"2019", u"2020", u"2021", u"2022", u"2023", u"2024", u"2025"}));
    const auto cells = p.GetColumnCells(0);
    EXPECT_EQ(cells[3].Bounds, (TRect{0, 96, 40, 128}));
    EXPECT_EQ(cells[0].Bounds, (TRect{0, 0, 40, 32}));
}

// From 2999-12-02 the day wraps from 31 to 01 and the month from 12 to 01. The year column stops
// at 3000, so it has five cells instead of seven.
TEST(PickerPopup, CyclicColumnsWrapAndTheYearStopsAtItsLimits)
{
    TFormPicker f;
    f.Picker.SetDate(EncodeDate(2999, 12, 2));
    TPickerPopupModel& p = f.Open();
    EXPECT_EQ(TFormPicker::Texts(p, 0), (Texts{u"30", u"31", u"01", u"02", u"03", u"04", u"05"}));
    EXPECT_EQ(TFormPicker::Texts(p, 1), (Texts{u"09", u"10", u"11", u"12", u"01", u"02", u"03"}));
    EXPECT_EQ(TFormPicker::Texts(p, 2), (Texts{u"2996", u"2997", u"2998", u"2999", u"3000"}));
}

TEST(PickerPopup, ClickTwoRowsBelowSlidesTheValueIn)
{
    TFormPicker f;
    TPickerPopupModel& p = f.Open();
    p.MouseDown(TFormPicker::RowPoint(p, 0, 0)); // the band itself: nothing to do
    EXPECT_FALSE(p.IsAnimating());
    // Two rows below the band names 22.
    p.MouseDown(TFormPicker::RowPoint(p, 0, 2));
    EXPECT_TRUE(p.IsAnimating());
    EXPECT_EQ(Day(f), 20); // applied when the slide ends

    f.Run(p, 120);
    // 2 rows up in 250 ms: offset = round(120 * -64 / 250) = -31.
    EXPECT_EQ(p.Columns()[0]->FDrawOffset, -31);
    const auto mid = p.GetColumnCells(0);
    // Mid-slide an eighth cell, 24, is painted, so the bottom stays filled while the column moves
    // up.
    EXPECT_EQ(TFormPicker::Texts(p, 0), (Texts{u"17", u"18", u"19", u"20", u"21", u"22", u"23", u"24"}));
    // The band cell has moved up 31 pixels: 96 - 31 = 65.
    EXPECT_EQ(mid[3].Bounds, (TRect{0, 65, 40, 97}));

    f.Run(p, 110); // 230 ms: the next tick would not reach 250 ms yet
    EXPECT_TRUE(p.IsAnimating());
    f.Run(p, 10); // 240 ms: the last tick finishes the slide
    EXPECT_FALSE(p.IsAnimating());
    EXPECT_EQ(Day(f), 22);
    EXPECT_EQ(p.Columns()[0]->FDrawOffset, 0);
    // Settled: three cells either side of 22.
    EXPECT_EQ(TFormPicker::Texts(p, 0), (Texts{u"19", u"20", u"21", u"22", u"23", u"24", u"25"}));
    EXPECT_EQ(f.Picker.GetDate(), EncodeDate(2022, 4, 20)); // only the working date
}

// A named way of closing the pop-up, and whether it accepts the working date.
struct TCloseCase {
    const char* Name;
    void (*Close)(TFormPicker&, TPickerPopupModel&);
    bool Accepted;
};

class CloseTest : public ::testing::TestWithParam<TCloseCase> {};

// Picks day 22 and lets the slide finish, then closes with the case's trigger. OnCloseUp must fire
// once either way, but only an accept commits the date and fires OnChange.
TEST_P(CloseTest, AcceptOrCancelAfterPickingTheTwentySecond)
{
    TFormPicker f;
    int closeUps = 0;
    f.Picker.OnCloseUp = core::Closure<void(TBasePickerModel*)>::Bind(&f, [&](TBasePickerModel*) { ++closeUps; });
    TPickerPopupModel& p = f.Open();
    p.MouseDown(TFormPicker::RowPoint(p, 0, 2));
    f.Run(p, 250);
    GetParam().Close(f, p);
    EXPECT_FALSE(f.Picker.DroppedDown());
    EXPECT_EQ(closeUps, 1);
    if (GetParam().Accepted) {
        EXPECT_EQ(f.Picker.GetDate(), EncodeDate(2022, 4, 22));
        EXPECT_EQ(f.Changes, 1);
        EXPECT_EQ(Day(f), 22);
    } else {
        EXPECT_EQ(f.Picker.GetDate(), EncodeDate(2022, 4, 20));
        EXPECT_EQ(f.Changes, 0);
        EXPECT_EQ(Day(f), 20); // the working date is back
    }
}

// The button row spans 225 to 255, with OK at x 1 to 75 and Cancel at 75 to 149, so (30, 240)
// presses OK and (100, 240) presses Cancel. Enter, Space, Alt+Up and a click on the picker accept.
// Escape, Backspace, lost focus and CancelMode cancel.
INSTANTIATE_TEST_SUITE_P(
    Triggers, CloseTest,
    ::testing::Values(
        TCloseCase{"OkReleased",
                   [](TFormPicker&, TPickerPopupModel& p) {
                       p.MouseDown({30, 240});
                       p.MouseUp({30, 240});
                   },
                   true},
        TCloseCase{
            "Enter",
            [](TFormPicker& f, TPickerPopupModel&) { EXPECT_TRUE(f.Picker.KeyDown(TPickerKey::pkEnter, false)); },
            true},
        TCloseCase{"Space", [](TFormPicker& f, TPickerPopupModel&) { f.Picker.KeyDown(TPickerKey::pkSpace, false); },
                   true},
        TCloseCase{"AltUp", [](TFormPicker& f, TPickerPopupModel&) { f.Picker.KeyDown(TPickerKey::pkUp, true); }, true},
        TCloseCase{"ClickOnPicker", [](TFormPicker& f, TPickerPopupModel&) { f.Picker.Click(); }, true},
        TCloseCase{"CancelReleased",
                   [](TFormPicker&, TPickerPopupModel& p) {
                       p.MouseDown({100, 240});
                       p.MouseUp({100, 240});
                   },
                   false},
        TCloseCase{
            "Escape",
            [](TFormPicker& f, TPickerPopupModel&) { EXPECT_TRUE(f.Picker.KeyDown(TPickerKey::pkEscape, false)); },
            false},
        TCloseCase{"Backspace", [](TFormPicker& f, TPickerPopupModel&) { f.Picker.KeyDown(TPickerKey::pkBack, false); },
                   false},
        TCloseCase{"FocusLost", [](TFormPicker& f, TPickerPopupModel&) { f.Picker.FocusLost(); }, false},
        TCloseCase{"ClickElsewhere", [](TFormPicker& f, TPickerPopupModel&) { f.Picker.CancelMode(); }, false}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

// Without OK/Cancel, CancelMode accepts rather than cancels: the picked 21 is committed and
// OnChange fires.
TEST(PickerPopup, ClickElsewhereAcceptsWithoutOkCancel)
{
    TFormPicker f;
    f.Picker.SetShowOkCancel(false);
    TPickerPopupModel& p = f.Open();
    p.MouseDown(TFormPicker::RowPoint(p, 0, 1));
    f.Run(p, 250);
    f.Picker.CancelMode();
    EXPECT_EQ(f.Picker.GetDate(), EncodeDate(2022, 4, 21));
    EXPECT_EQ(f.Changes, 1);
}

TEST(PickerPopup, TwoClicksOnTheDownButtonWithinTheSlideAdvanceOneValue)
{
    TFormPicker f;
    TPickerPopupModel& p = f.Open();
    const TPoint down{20, 215};
    p.MouseDown(down);
    // (20, 215) lies in the day column's down button, rows 209 to 223, which shows pressed while
    // held.
    EXPECT_EQ(p.Columns()[0]->FDownButton.FState, TPickerButtonState::pbsPressed);
    p.MouseUp(down);
    f.Run(p, 100);
    // The second click's value is computed from the value at that moment
    // (still 20), and the running slide is finished first.
    p.MouseDown(down);
    p.MouseUp(down);
    // Checked straight after the second click: finishing the first slide has already applied 21.
    // The second slide also aims at 21, so the day is still 21 once it ends.
    EXPECT_EQ(Day(f), 21);
    f.Run(p, 250);
    EXPECT_EQ(Day(f), 21);
    // Up button likewise goes back one.
    p.MouseDown({20, 5});
    f.Run(p, 250);
    EXPECT_EQ(Day(f), 20);
}

TEST(PickerPopup, YearStopsAtMaxYear)
{
    TFormPicker f;
    f.Picker.SetDate(EncodeDate(2999, 4, 20));
    TPickerPopupModel& p = f.Open();
    const TPoint yearDown{115, 215};
    // From 2999 the first press reaches 3000; the other two find no later year.
    for (int i = 0; i < 3; ++i) {
        p.MouseDown(yearDown);
        f.Run(p, 250);
    }
    EXPECT_EQ(p.Columns()[2]->GetCurrentValue(), 3000);
    // Nothing further: no step, no slide, the wheel is not used.
    EXPECT_FALSE(p.MouseWheel(TFormPicker::RowPoint(p, 2, 0), true, false, 3));
    p.MouseDown(TFormPicker::RowPoint(p, 2, 1));
    EXPECT_FALSE(p.IsAnimating());
    // No year after 3000 exists, so the row below the band hits no cell.
    EXPECT_FALSE(p.GetCellValueByMousePos(TFormPicker::RowPoint(p, 2, 1)).has_value());
    // Three rows up is still possible.
    EXPECT_EQ(p.GetCellValueByMousePos(TFormPicker::RowPoint(p, 2, -3))->Value, 2997);
}

struct TMonthCase {
    int Year;
    const char16_t* Band;
};

class ThirtyFirstToFebruaryTest : public ::testing::TestWithParam<TMonthCase> {};

// Starting from 31 January, one row below the band in the month column picks February. The band
// then shows February's last day, and 01 follows because the day column wraps at the new month's
// length.
TEST_P(ThirtyFirstToFebruaryTest, DayColumnShowsTheMonthsLastDay)
{
    TFormPicker f;
    f.Picker.SetDate(EncodeDate(GetParam().Year, 1, 31));
    TPickerPopupModel& p = f.Open();
    p.MouseDown(TFormPicker::RowPoint(p, 1, 1)); // month 02
    f.Run(p, 250);
    EXPECT_EQ(TFormPicker::Texts(p, 0)[3], GetParam().Band);
    EXPECT_EQ(TFormPicker::Texts(p, 0)[4], u"01"); // and wraps after it
    EXPECT_TRUE(f.Picker.KeyDown(TPickerKey::pkEnter, false));
    EXPECT_EQ(core::DecodeDate(f.Picker.GetDate()).Month, 2);
}

// 2024 and 2000 are leap years. 2022 is not, and neither is 1900, which is divisible by 100 but
// not by 400.
INSTANTIATE_TEST_SUITE_P(Years, ThirtyFirstToFebruaryTest,
                         ::testing::Values(TMonthCase{2022, u"28"}, TMonthCase{2024, u"29"}, TMonthCase{2000, u"29"},
                                           TMonthCase{1900, u"28"}));

// A y coordinate in the day column, and how many rows from the band it lies, or nullopt where no
// cell is hit.
struct THitCase {
    int Y;
    std::optional<int> Rows;
};

class CellHitTest : public ::testing::TestWithParam<THitCase> {};

// Rows are counted at the pitch the cells are painted at.
TEST_P(CellHitTest, RowOfThePaintedCell)
{
    TFormPicker f;
    TPickerPopupModel& p = f.Open();
    const auto hit = p.GetCellValueByMousePos({20, GetParam().Y});
    ASSERT_EQ(hit.has_value(), GetParam().Rows.has_value());
    if (hit) {
        EXPECT_EQ(hit->Rows, *GetParam().Rows);
        EXPECT_EQ(hit->Value, 20 + *GetParam().Rows);
    }
}

// The band spans 96 to 127, and each 32-pixel step adds or removes a row, so 128 starts row 1 and
// 95 row -1. 223 is the last pixel of row 3. 224 is in the button row and -1 is above the pop-up,
// so neither hits a cell.
INSTANTIATE_TEST_SUITE_P(Points, CellHitTest,
                         ::testing::Values(THitCase{96, 0}, THitCase{127, 0}, THitCase{128, 1}, THitCase{159, 1},
                                           THitCase{160, 2}, THitCase{223, 3}, THitCase{95, -1}, THitCase{64, -1},
                                           THitCase{63, -2}, THitCase{0, -3}, THitCase{224, std::nullopt},
                                           THitCase{-1, std::nullopt}));

TEST(PickerPopup, HoverHighlightsTheCellUnderThePointer)
{
    TFormPicker f;
    TPickerPopupModel& p = f.Open();
    // One row above the band in the day column: hovered column 0, value 19, painted as cell 2.
    p.UpdateHoverItems(TFormPicker::RowPoint(p, 0, -1));
    EXPECT_EQ(p.MouseOver(), 0);
    EXPECT_EQ(p.MouseOverValue(), 19);
    auto cells = p.GetColumnCells(0);
    EXPECT_TRUE(cells[2].Highlighted);
    EXPECT_FALSE(cells[3].Highlighted);
    // Over a button: hot, no hovered value; over OK: no hovered column.
    p.UpdateHoverItems({20, 5});
    EXPECT_EQ(p.Columns()[0]->FUpButton.FState, TPickerButtonState::pbsHot);
    EXPECT_FALSE(p.MouseOverValue().has_value());
    p.UpdateHoverItems({30, 240});
    EXPECT_EQ(p.MouseOver(), -1);
    EXPECT_EQ(p.OkCancelButtons().FOkButton.FState, TPickerButtonState::pbsHot);
    // Moving onto OK takes the hot state off the up button.
    EXPECT_EQ(p.Columns()[0]->FUpButton.FState, TPickerButtonState::pbsNone);
    // Nothing is highlighted while a column slides.
    p.UpdateHoverItems(TFormPicker::RowPoint(p, 0, -1));
    p.MouseDown(TFormPicker::RowPoint(p, 0, -1));
    for (const auto& c : p.GetColumnCells(0))
        EXPECT_FALSE(c.Highlighted);
    // Leaving the pop-up clears the hovered column.
    p.MouseLeave();
    EXPECT_EQ(p.MouseOver(), -1);
}

TEST(PickerPopup, WheelStepsTheColumnUnderThePointer)
{
    TFormPicker f;
    TPickerPopupModel& p = f.Open();
    // Without Ctrl, one notch steps one value whatever the setting: 2022 becomes 2023.
    EXPECT_TRUE(p.MouseWheel(TFormPicker::RowPoint(p, 2, 0), true, false, 3));
    f.Run(p, 250);
    EXPECT_EQ(p.Columns()[2]->GetCurrentValue(), 2023);
    // With Ctrl the step is the given setting, 3: 2023 becomes 2026.
    EXPECT_TRUE(p.MouseWheel(TFormPicker::RowPoint(p, 2, 0), true, true, 3)); // Ctrl: scroll-lines setting
    f.Run(p, 250);
    EXPECT_EQ(p.Columns()[2]->GetCurrentValue(), 2026);
    // The false flag steps backwards: month 04 becomes 03.
    EXPECT_TRUE(p.MouseWheel(TFormPicker::RowPoint(p, 1, 0), false, true, -1)); // "page" setting: one line
    f.Run(p, 250);
    EXPECT_EQ(p.Columns()[1]->GetCurrentValue(), 3);
    EXPECT_FALSE(p.MouseWheel({30, 240}, true, false, 3)); // not over a column
    f.Picker.CloseUp(false);
    EXPECT_FALSE(f.Picker.MouseWheel(TFormPicker::RowPoint(p, 2, 0), true, false, 3)); // closed
    // Closing without accepting restored the committed 2022, and the wheel on the closed picker
    // left it there.
    EXPECT_EQ(p.Columns()[2]->GetCurrentValue(), 2022);
}

TEST(PickerPopup, KeysMoveTheSelectedColumnAndStepIt)
{
    TFormPicker f;
    TPickerPopupModel& p = f.Open();
    EXPECT_TRUE(f.Picker.KeyDown(TPickerKey::pkLeft, false)); // none selected: nothing
    EXPECT_EQ(p.MouseOver(), -1);
    EXPECT_TRUE(f.Picker.KeyDown(TPickerKey::pkDown, false)); // selects the first column, steps it
    EXPECT_EQ(p.MouseOver(), 0);
    f.Run(p, 250);
    EXPECT_EQ(Day(f), 21);
    for (int i = 0; i < 4; ++i)
        f.Picker.KeyDown(TPickerKey::pkRight, false);
    EXPECT_EQ(p.MouseOver(), 2); // not beyond the last
    f.Picker.KeyDown(TPickerKey::pkUp, false);
    f.Run(p, 250);
    // Up steps the selected year column back one: 2022 becomes 2021.
    EXPECT_EQ(p.Columns()[2]->GetCurrentValue(), 2021);
    f.Picker.KeyDown(TPickerKey::pkLeft, false);
    EXPECT_EQ(p.MouseOver(), 1);
    // Enter commits both working changes at once, day 21 and year 2021, with a single OnChange.
    EXPECT_TRUE(f.Picker.KeyDown(TPickerKey::pkEnter, false));
    EXPECT_EQ(f.Picker.GetDate(), EncodeDate(2021, 4, 21));
    EXPECT_EQ(f.Changes, 1);
}

TEST(PickerPopup, ClosedPickerIgnoresArrowKeys)
{
    TFormPicker f;
    f.Open();
    f.Picker.CloseUp(false);
    for (TPickerKey k : {TPickerKey::pkUp, TPickerKey::pkDown, TPickerKey::pkLeft, TPickerKey::pkRight})
        EXPECT_FALSE(f.Picker.KeyDown(k, false));
    EXPECT_FALSE(f.Picker.KeyDown(TPickerKey::pkEscape, false)); // left to normal dialog handling
    EXPECT_EQ(Day(f), 20);
    EXPECT_FALSE(f.Picker.DroppedDown());
    EXPECT_TRUE(f.Picker.KeyDown(TPickerKey::pkDown, true)); // Alt+Down drops down
    EXPECT_TRUE(f.Picker.DroppedDown());
}

TEST(PickerPopup, ClosingDuringASlide)
{
    {
        TFormPicker f; // cancelled: the slide is dropped and later ticks change nothing
        TPickerPopupModel& p = f.Open();
        p.MouseDown(TFormPicker::RowPoint(p, 0, 2));
        f.Run(p, 50);
        // Escape 50 ms into the slide, before the slide has applied anything.
        f.Picker.KeyDown(TPickerKey::pkEscape, false);
        EXPECT_FALSE(p.IsAnimating());
        f.Run(p, 300);
        EXPECT_EQ(Day(f), 20);
        EXPECT_EQ(p.Columns()[0]->FDrawOffset, 0);
        EXPECT_EQ(f.Changes, 0);
    }
    {
        TFormPicker f; // accepted: the value sliding in is the one chosen
        TPickerPopupModel& p = f.Open();
        p.MouseDown(TFormPicker::RowPoint(p, 0, 2));
        f.Run(p, 50);
        f.Picker.KeyDown(TPickerKey::pkEnter, false);
        // Accepting 50 ms in commits 22, the slide's target, not the 20 still current at that
        // moment.
        EXPECT_EQ(f.Picker.GetDate(), EncodeDate(2022, 4, 22));
        EXPECT_EQ(f.Changes, 1);
    }
}

// Changing the format while open closes without accepting and empties the pop-up's columns. The
// old slide's ticks then change nothing. Reopening builds two columns, year first as in yyyy-MM.
TEST(PickerPopup, FormatChangeWhileOpenClosesAndReleasesTheColumns)
{
    TFormPicker f;
    TPickerPopupModel& p = f.Open();
    p.MouseDown(TFormPicker::RowPoint(p, 0, 2));
    f.Picker.SetDateFormat(u"yyyy-MM");
    EXPECT_FALSE(f.Picker.DroppedDown());
    EXPECT_TRUE(p.Columns().empty());
    f.Run(p, 300);
    EXPECT_EQ(f.Changes, 0);
    TPickerPopupModel& again = f.Open();
    EXPECT_EQ(again.Columns().size(), 2u);
    EXPECT_EQ(TFormPicker::Texts(again, 0)[3], u"2022");
}

TEST(PickerPopup, DestroyedWhileSliding)
{
    auto f = std::make_unique<TFormPicker>();
    TPickerPopupModel& p = f->Open();
    p.MouseDown(TFormPicker::RowPoint(p, 0, 2));
    // Passes if destroying the model mid-slide completes without error.
    f.reset(); // no events, no dangling slide
    SUCCEED();
}

TEST(PickerPopup, ZeroRowHeightHasNoRowsToHit)
{
    TFormPicker f;
    // A client height of 0 makes every row 0 pixels high: no point hits a cell, a press starts no
    // slide, and at most one cell is painted.
    f.Picker.SetClientSize({150, 0});
    TPickerPopupModel& p = f.Open();
    EXPECT_FALSE(p.GetCellValueByMousePos({20, 0}).has_value());
    p.MouseDown({20, 0});
    EXPECT_FALSE(p.IsAnimating());
    EXPECT_LE(p.GetColumnCells(0).size(), 1u);
}

TEST(PickerPopup, BorderAsWideAsHalfARowStillHitsRows)
{
    TFormPicker f;
    f.Picker.SetBorderSize(16); // h - 2 x border = 0
    TPickerPopupModel& p = f.Open();
    // Hit-testing still counts rows at the 32-pixel pitch, so two rows below the band names 22.
    EXPECT_EQ(p.GetCellValueByMousePos(TFormPicker::RowPoint(p, 0, 2))->Value, 22);
}

TEST(PickerPopup, FailedStepAtTheEndOfASlideStopsTheSlide)
{
    TFormPicker f;
    f.Picker.SetMaxYear(10000);
    f.Picker.SetDate(EncodeDate(9999, 4, 20));
    TPickerPopupModel& p = f.Open();
    // Year 10000 names no date: it is not shown, and stepping to it fails once.
    EXPECT_EQ(TFormPicker::Texts(p, 2).back(), u"9999");
    p.MouseDown({115, 215});
    bool raised = false;
    try {
        // The slide's last tick steps to 10000, which fails to encode, and the exception escapes
        // from Tick.
        f.Run(p, 250);
    } catch (const core::EConvertError& e) {
        raised = true;
        EXPECT_EQ(e.Message(), u"Invalid argument to date encode");
    }
    EXPECT_TRUE(raised);
    // The failed step leaves no slide running, so later ticks do nothing: the year stays 9999 with
    // no draw offset.
    EXPECT_FALSE(p.IsAnimating());
    f.Run(p, 50);
    EXPECT_EQ(p.Columns()[2]->GetCurrentValue(), 9999);
    EXPECT_EQ(p.Columns()[2]->FDrawOffset, 0);
}

} // namespace

namespace {

// Compares the overload that takes the band rectangle with the one that takes the row height. In
// every case the band's top meets the picker's top at 344: 248 + 96 and 312 + 32.
TEST(PickerPopupPosition, TheBandIsCentredOnThePickerWithOrWithoutTheButtonRow)
{
    struct Case {
        TSize Popup;
        TRect Band;
        TPoint Expected;
    };
    const TRect picker{376, 344, 526, 376};
    for (const Case& c :
         {Case{{150, 256}, {0, 96, 150, 128}, {376, 248}}, Case{{150, 224}, {0, 96, 150, 128}, {376, 248}},
          Case{{150, 96}, {0, 32, 150, 64}, {376, 312}}}) {
        EXPECT_EQ(TBasePickerModel::CalcDropDownPosition(picker, c.Popup, c.Band, {1920, 1080}), c.Expected);
        // With the button row the older formula gives the same place.
        if (c.Popup.Height == 256) {
            EXPECT_EQ(TBasePickerModel::CalcDropDownPosition(picker, c.Popup, 32, {1920, 1080}), c.Expected);
        }
    }
}

} // namespace

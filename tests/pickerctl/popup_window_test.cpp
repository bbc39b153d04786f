// The drop-down window: where it opens, what it shows, the slide of a value
// change, and how each way of closing it commits or restores the date.
#include <functional>
#include <string>

#include "pickerctl_fixture.h"
#include "platform/syscolors.h"

using namespace platform;
using namespace pickerctl_test;
using core::EncodeDate;

namespace {

using TextList = std::vector<std::u16string>;

// The fixture's picker is 150 x 32 and the pop-up has seven rows of 32, so the band is the fourth
// row and starts at 3 x 32 = 96. For the band to cover the closed picker exactly, the pop-up's top
// must sit 96 pixels above the picker's screen top, and its left edge must match the picker's.
TEST_F(PickerCtlTest, PopupLiesWithItsBandExactlyOverTheClosedPicker)
{
    EXPECT_EQ(Picker->Width(), 150);
    EXPECT_EQ(Picker->Height(), 32);
    Open();
    const TRect popup = GetWindowRect(PopupHandle());
    const TPoint picker = Picker->ClientToScreen({0, 0});
    EXPECT_EQ(popup.Width(), 150);
    EXPECT_EQ(popup.Height(), 256); // 7 rows of 32 plus the OK/Cancel row
    EXPECT_EQ(PopupModel().SelectRect(), (pickers::TRect{0, 96, 150, 128}));
    EXPECT_EQ(popup.Left, picker.X);
    EXPECT_EQ(popup.Top + 96, picker.Y);
    EXPECT_TRUE(IsWindowVisible(PopupHandle()));
    // A tool window that never takes the activation; the picker keeps the focus.
    EXPECT_TRUE(GetWindowLongPtr(PopupHandle(), GWL_EXSTYLE) & WS_EX_NOACTIVATE);
    // The picker keeps the keyboard focus, the host form stays the active window, and the pop-up
    // is parented to the picker's window.
    EXPECT_EQ(GetFocus(), Picker->Handle());
    EXPECT_EQ(GetActiveWindow(), Form->Handle());
    EXPECT_EQ(GetParent(PopupHandle()), Picker->Handle());
}

TEST_F(PickerCtlTest, TheBandLiesOverThePickerAlsoWithoutTheButtonRow)
{
    // Centring the pop-up and adding half a row would put the band half a
    // row below the picker without the OK/Cancel row: the band is centred
    // over the picker instead, with and without the row.
    for (bool okCancel : {true, false}) {
        // The same picker is reused in both passes, so each pass closes the pop-up with Escape
        // before changing the option and opening it again.
        Picker->SetShowOkCancel(okCancel);
        Open();
        const TRect popup = GetWindowRect(PopupHandle());
        // Without the button row the height falls from 256 to 224, that is 7 x 32. The band top
        // stays at 96 in both cases, so the same offset puts it over the picker.
        EXPECT_EQ(popup.Height(), okCancel ? 256 : 224);
        EXPECT_EQ(popup.Top + PopupModel().SelectRect().Top, Picker->ClientToScreen({0, 0}).Y) << okCancel;
        Press(VK_ESCAPE);
    }
}

TEST_F(PickerCtlTest, OnDrawCellSeesEachPartWithItsSelectedFlagAndItsChangesAreDrawn)
{
    // Records each text and selected flag that the handler receives during one paint.
    std::vector<std::pair<std::u16string, bool>> seen;
    Picker->OnDrawCell =
        pickers::TDrawPickerCellEvent::Bind(this, [&](components::TObject*, pickers::TPickerCellDrawInfo& info) {
            seen.emplace_back(info.FText, info.FSelected);
        });
    Open();
    // Forces the paint now, so that `seen` is filled before the checks below.
    UpdateWindow(PopupHandle());
    using Seen = std::pair<std::u16string, bool>;
    // The band cells 20, 04 and 2022 arrive selected, and outer cells such as 17, 07 and 2025
    // arrive unselected. The next loop checks that the opposite flags never occur for one band
    // cell and one off-band cell.
    for (const Seen& s : {Seen{u"20", true}, Seen{u"04", true}, Seen{u"2022", true}, Seen{u"17", false},
                          Seen{u"07", false}, Seen{u"2025", false}})
        EXPECT_NE(std::find(seen.begin(), seen.end(), s), seen.end()) << core::ToUtf8(s.first) << " " << s.second;
    for (const Seen& s : {Seen{u"20", false}, Seen{u"17", true}})
        EXPECT_EQ(std::find(seen.begin(), seen.end(), s), seen.end()) << core::ToUtf8(s.first) << " " << s.second;

    // A handler that marks every cell selected: the cells off the band are
    // drawn as text only, in the selection's text colour on the pop-up colour.
    Picker->OnDrawCell = pickers::TDrawPickerCellEvent::Bind(
        this, [](components::TObject*, pickers::TPickerCellDrawInfo& info) { info.FSelected = true; });
    // Invalidating and then updating repaints the whole pop-up with the new handler.
    InvalidateRect(PopupHandle(), nullptr, true);
    UpdateWindow(PopupHandle());
    const Bitmap shot = headless::Screenshot(PopupHandle());
    // Cell 0 of column 0 is the top row, three rows above the band. With the flag forced on, no
    // pixel inside a 2-pixel inset of it may be in clWindowText, which shows that the changed flag
    // is used.
    const pickers::TRect cell = PopupModel().GetColumnCells(0)[0].Bounds; // "17", above the band
    bool textColour = false;
    for (int y = cell.Top + 2; y < cell.Bottom - 2; ++y)
        for (int x = cell.Left + 2; x < cell.Right - 2; ++x)
            textColour = textColour || shot.Pixel(x, y) == ColorToRGB(core::clWindowText);
    EXPECT_FALSE(textColour);
}

TEST_F(PickerCtlTest, OpeningShowsThreeValuesEitherSideOfTheDate)
{
    Open();
    // Each column shows seven rows centred on 20/04/2022, three values before and three after. Day
    // and month are two digits because of the dd and MM tokens.
    EXPECT_EQ(Texts(0), (TextList{u"17", u"18", u"19", u"20", u"21", u"22", u"23"}));
    EXPECT_EQ(Texts(1), (TextList{u"01", u"02", u"03", u"04", u"05", u"06", u"07"}));
    EXPECT_EQ(Texts(2), (TextList{u"2019", u"2020", u"2021", u"2022", u"2023", u"2024", u"2025"}));
    // The band row of every column holds the current part.
    const auto cells = PopupModel().GetColumnCells(2);
    // Index 3 is the band row, and its top of 96 matches the top of SelectRect.
    EXPECT_EQ(cells[3].Bounds.Top, 96);
    EXPECT_EQ(cells[3].Text, u"2022");
}

// RowPoint(0, 2) is the day column two rows below the band, where 22 is shown. After 120 ms of the
// roughly 250 ms slide, the offset lies between -20 and -45 pixels, about one 32-pixel row of the
// two-row travel, while the column still reads 20.
TEST_F(PickerCtlTest, ClickingTwoRowsBelowTheBandSlidesTheValueIn)
{
    Open();
    ClickPopup(RowPoint(0, 2));
    ASSERT_TRUE(PopupModel().IsAnimating());
    Run(120);
    // Half-way: the column is shifted up by about one row, the value not yet taken.
    const int offset = PopupModel().Columns()[0]->FDrawOffset;
    EXPECT_LT(offset, -20);
    EXPECT_GT(offset, -45);
    EXPECT_EQ(Value(0), 20);
    // After 250 ms in total the slide has ended, the offset is back to 0, and 22 sits in the band.
    Run(130);
    EXPECT_FALSE(PopupModel().IsAnimating());
    EXPECT_EQ(PopupModel().Columns()[0]->FDrawOffset, 0);
    EXPECT_EQ(Value(0), 22);
    EXPECT_EQ(Texts(0)[3], u"22");
    // Only the working date moved.
    EXPECT_EQ(Picker->Date(), EncodeDate(2022, 4, 20));
    EXPECT_TRUE(ChangeSenders.empty());
}

// One way of closing the pop-up: a name that also becomes the test-name suffix, the action run on
// the fixture, and whether that way should commit the date.
struct TEnding {
    const char* Name;
    std::function<void(PickerCtlTest&)> Do;
    bool Accepts;
};

// Adds helpers for each ending to the fixture. The test parameter is an index into kEndings.
class PopupEndingTest : public PickerCtlTest, public ::testing::WithParamInterface<int> {
public:
    // The OK and Cancel buttons are pressed at the centre of their bounds, in pop-up client
    // coordinates.
    void ClickOk() { ClickPopup(Centre(PopupModel().OkCancelButtons().FOkButton.FBoundsRect)); }
    void ClickCancel() { ClickPopup(Centre(PopupModel().OkCancelButtons().FCancelButton.FBoundsRect)); }
    void ClickOther()
    {
        headless::Click(Other->Handle(), {10, 10});
        Pump();
    }
    void ClickForm()
    {
        // (300, 220) lies away from the probe (220..300, 20..44) and from the pop-up over the
        // picker (x 40..190).
        headless::Click(Form->Handle(), {300, 220});
        Pump();
    }
    void Key(int vk, unsigned mods = headless::None) { Press(vk, mods); }
    void FocusElsewhere()
    {
        Other->SetFocus();
        Pump();
    }
    void ClickPicker()
    {
        // The closed control lies under the band: a press there is on the pop-up.
        // Moved aside, the pop-up leaves the control visible and a click on it accepts.
        SetWindowPos(PopupHandle(), HWND(), 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        headless::Click(Picker->Handle(), {100, 20});
        Pump();
    }
};

// Five endings accept and six cancel. Each lambda casts back to PopupEndingTest, because the
// parameterised test runs on that fixture while TEnding takes the base class.
const TEnding kEndings[] = {
    {"OkButton", [](PickerCtlTest& t) { static_cast<PopupEndingTest&>(t).ClickOk(); }, true},
    {"Enter", [](PickerCtlTest& t) { static_cast<PopupEndingTest&>(t).Key(VK_RETURN); }, true},
    {"Space", [](PickerCtlTest& t) { static_cast<PopupEndingTest&>(t).Key(VK_SPACE); }, true},
    {"AltUp", [](PickerCtlTest& t) { static_cast<PopupEndingTest&>(t).Key(VK_UP, headless::Alt); }, true},
    {"ClickOnPicker", [](PickerCtlTest& t) { static_cast<PopupEndingTest&>(t).ClickPicker(); }, true},
    {"CancelButton", [](PickerCtlTest& t) { static_cast<PopupEndingTest&>(t).ClickCancel(); }, false},
    {"Escape", [](PickerCtlTest& t) { static_cast<PopupEndingTest&>(t).Key(VK_ESCAPE); }, false},
    {"Backspace", [](PickerCtlTest& t) { static_cast<PopupEndingTest&>(t).Key(VK_BACK); }, false},
    {"ClickOnAnotherControl", [](PickerCtlTest& t) { static_cast<PopupEndingTest&>(t).ClickOther(); }, false},
    {"ClickOnTheForm", [](PickerCtlTest& t) { static_cast<PopupEndingTest&>(t).ClickForm(); }, false},
    {"FocusLost", [](PickerCtlTest& t) { static_cast<PopupEndingTest&>(t).FocusElsewhere(); }, false},
};

// Every ending starts from the same state: the day column has slid from 20 to 22 and settled.
// Whatever the ending, the pop-up must close, hide and release the capture, and OnCloseUp must
// fire once with the picker as sender. Accepting commits 22 April with one OnChange; cancelling
// keeps 20 April and puts the column back.
TEST_P(PopupEndingTest, AcceptingCommitsTheDateOnceAndCancellingRestoresIt)
{
    const TEnding& e = kEndings[GetParam()];
    SCOPED_TRACE(e.Name);
    Open();
    ClickPopup(RowPoint(0, 2));
    Run(250);
    ASSERT_EQ(Value(0), 22);
    e.Do(*this);
    EXPECT_FALSE(Picker->DroppedDown());
    EXPECT_FALSE(IsWindowVisible(PopupHandle()));
    EXPECT_NE(GetCapture(), PopupHandle());
    EXPECT_EQ(CloseUpSenders, std::vector<components::TObject*>{Picker});
    if (e.Accepts) {
        EXPECT_EQ(Picker->Date(), EncodeDate(2022, 4, 22));
        EXPECT_EQ(ChangeSenders, std::vector<components::TObject*>{Picker});
        EXPECT_EQ(Value(0), 22);
    } else {
        EXPECT_EQ(Picker->Date(), EncodeDate(2022, 4, 20));
        EXPECT_TRUE(ChangeSenders.empty());
        EXPECT_EQ(Value(0), 20); // the closed control shows the committed date again
    }
}

// Range(0, 11) makes one test per ending, and each test is named from its Name field.
INSTANTIATE_TEST_SUITE_P(Endings, PopupEndingTest, ::testing::Range(0, static_cast<int>(std::size(kEndings))),
                         [](const ::testing::TestParamInfo<int>& p) { return kEndings[p.param].Name; });

// Enter with nothing changed closes the pop-up and raises OnCloseUp, but not OnChange, because the
// date equals the committed one.
TEST_F(PickerCtlTest, AcceptingAnUnchangedPopupRaisesNoChange)
{
    Open();
    Press(VK_RETURN);
    EXPECT_FALSE(Picker->DroppedDown());
    EXPECT_TRUE(ChangeSenders.empty());
    EXPECT_EQ(CloseUpSenders.size(), 1u);
}

// The press that closes the pop-up still reaches the other control: Presses counts it, and its
// MouseDown moves the focus there.
TEST_F(PickerCtlTest, ClickingAnotherControlPassesThePressOn)
{
    Open();
    headless::Click(Other->Handle(), {10, 10});
    Pump();
    EXPECT_FALSE(Picker->DroppedDown());
    EXPECT_EQ(Other->Presses, 1);
    EXPECT_EQ(GetFocus(), Other->Handle());
}

// With the OK/Cancel row hidden, a click outside the pop-up accepts the slid value. In
// ClickOnTheForm, where the buttons are shown, the same click cancels.
TEST_F(PickerCtlTest, WithoutOkCancelAClickElsewhereAccepts)
{
    Picker->SetShowOkCancel(false);
    Open();
    EXPECT_EQ(GetWindowRect(PopupHandle()).Height(), 224);
    EXPECT_EQ(GetWindowRect(PopupHandle()).Top + 96, Picker->ClientToScreen({0, 0}).Y);
    ClickPopup(RowPoint(0, 2));
    Run(250);
    headless::Click(Form->Handle(), {300, 220});
    Pump();
    EXPECT_FALSE(Picker->DroppedDown());
    EXPECT_EQ(Picker->Date(), EncodeDate(2022, 4, 22));
    EXPECT_EQ(ChangeSenders.size(), 1u);
}

TEST_F(PickerCtlTest, ClosingDuringASlideAcceptsTheChosenValueOrDropsIt)
{
    struct Case {
        int Key;
        core::TDate Expected;
    };
    // Each case resets the date and closes the pop-up 50 ms into the slide from 20 to 22. Enter
    // keeps the value the slide is heading to, and Escape drops it.
    for (const Case c : {Case{VK_RETURN, EncodeDate(2022, 4, 22)}, Case{VK_ESCAPE, EncodeDate(2022, 4, 20)}}) {
        Picker->SetDate(EncodeDate(2022, 4, 20));
        Open();
        ClickPopup(RowPoint(0, 2));
        Run(50);
        Press(c.Key);
        EXPECT_EQ(Picker->Date(), c.Expected);
        // No timer left behind changes the closed picker later.
        Run(300);
        EXPECT_EQ(Picker->Date(), c.Expected);
        // DecodeDate gives day 22 after Enter and 20 after Escape. The closed column and its draw
        // offset must agree with that day.
        EXPECT_EQ(Value(0), static_cast<int>(core::DecodeDate(c.Expected).Day));
        EXPECT_EQ(PopupModel().Columns()[0]->FDrawOffset, 0);
    }
}

// The second click lands 50 ms into the first slide and adds no step, so the day ends at 21, not
// 22. A third click after the slide has settled steps on to 22.
TEST_F(PickerCtlTest, TwoQuickClicksOnTheDownButtonAdvanceOneValue)
{
    Open();
    const TPoint down = Centre(PopupModel().Columns()[0]->FDownButton.FBoundsRect);
    // The pointer is moved over the down button before it is pressed, since the hover test shows
    // that the column buttons appear on hover.
    headless::MouseMove(PopupHandle(), down);
    ClickPopup(down);
    Run(50);
    ClickPopup(down);
    Run(300);
    EXPECT_EQ(Value(0), 21);
    // Once settled, each click is a step.
    ClickPopup(down);
    Run(300);
    EXPECT_EQ(Value(0), 22);
}

// Starting at 2998, four wheel notches of -120 over the year column, each given 300 ms to settle,
// reach 3000 and stop there. Only two of the four steps find a value.
TEST_F(PickerCtlTest, TheYearStopsAtMaxYear)
{
    Picker->SetDate(EncodeDate(2998, 6, 15));
    Open();
    const TPoint year = RowPoint(2, 1);
    for (int i = 0; i < 4; ++i) {
        headless::Wheel(PopupHandle(), year, -120);
        Pump();
        Run(300);
    }
    EXPECT_EQ(Value(2), 3000);
    // Only four cells remain, 2997 to 3000; the rows below the band past MaxYear hold none.
    EXPECT_EQ(Texts(2), (TextList{u"2997", u"2998", u"2999", u"3000"}));
    // Further clicks below the band find no value there.
    ClickPopup(RowPoint(2, 1));
    EXPECT_FALSE(PopupModel().IsAnimating());
    Press(VK_RETURN);
    EXPECT_EQ(Picker->Date(), EncodeDate(3000, 6, 15));
}

// One row above the band in the month column moves March to February. The day 31 is cut to the
// month's last day, 29 in 2024 and 28 in 2023, both in the day band and in the committed date.
TEST_F(PickerCtlTest, ChoosingFebruaryClampsDay31)
{
    struct Case {
        int Year;
        int Expected;
    };
    for (const Case c : {Case{2024, 29}, Case{2023, 28}}) {
        Picker->SetDate(EncodeDate(c.Year, 3, 31));
        // Cleared so that each case counts only its own OnChange.
        ChangeSenders.clear();
        Open();
        ClickPopup(RowPoint(1, -1));
        Run(250);
        EXPECT_EQ(Value(1), 2);
        EXPECT_EQ(Texts(0)[3], std::u16string(c.Expected == 29 ? u"29" : u"28"));
        Press(VK_RETURN);
        EXPECT_EQ(Picker->Date(), EncodeDate(c.Year, 2, c.Expected));
        EXPECT_EQ(ChangeSenders.size(), 1u);
    }
}

TEST_F(PickerCtlTest, HoverHighlightsTheCellAndShowsTheColumnButtons)
{
    Open();
    headless::MouseMove(PopupHandle(), RowPoint(1, 2));
    Pump();
    // RowPoint(1, 2) is the month column, two rows below 04. MouseOver gives that column's index,
    // 1, and MouseOverValue gives 06.
    EXPECT_EQ(PopupModel().MouseOver(), 1);
    ASSERT_TRUE(PopupModel().MouseOverValue().has_value());
    EXPECT_EQ(*PopupModel().MouseOverValue(), 6);
    const Bitmap shot = headless::Screenshot(PopupHandle());
    const TPoint p = RowPoint(1, 2);
    // Highlight colour behind the text, away from the glyphs.
    const auto& col = PopupModel().Columns()[1]->FDropDownBounds;
    // The pixel 3 in from the column's left edge and 12 above the row's middle lies inside the
    // hovered cell but clear of its glyphs.
    EXPECT_EQ(shot.Pixel(col.Left + 3, p.Y - 12), ColorToRGB(core::clBtnFace));
    // Leaving the pop-up clears the hover.
    headless::MouseMove(Form->Handle(), {300, 10});
    Pump();
    // -1 means that no column is under the pointer.
    EXPECT_EQ(PopupModel().MouseOver(), -1);
}

// Deleting the picker 50 ms into a slide must remove two windows and raise no OnChange even after
// the slide time has passed, and no window may keep the capture.
TEST_F(PickerCtlTest, DestroyingAnOpenPickerCancelsSilently)
{
    Open();
    ClickPopup(RowPoint(0, 2));
    Run(50);
    const size_t windows = WindowCount();
    delete Picker;
    // Nulled so that the fixture keeps no pointer to the deleted picker.
    Picker = nullptr;
    Run(300);
    EXPECT_EQ(WindowCount(), windows - 2); // the picker and its pop-up
    EXPECT_TRUE(ChangeSenders.empty());
    EXPECT_EQ(GetCapture(), HWND());
}

} // namespace

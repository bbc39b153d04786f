/*
 * Checks the date picker model through its setters and the texts its columns show: how a format
 * string becomes day, month and year columns, when OnChange fires, which dates are rejected, how
 * an accept without a day column clamps the day, and how the closed width is shared among the
 * columns. Most tests use TFormPicker, whose constructor sets the en_US text locale, commits
 * 2022-04-20, applies "dd/MM/yyyy", sizes the client area with an 8 x 16 fixed-pitch measure and
 * counts OnChange calls in Changes. Tests that reset Changes do so after their own setup calls, so
 * only the step under test is counted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/datetime.h"
#include "core/exception.h"
#include "picker_fixture.h"
#include "pickers/date_columns.h"
#include "pickers/date_text.h"

using namespace pickers;
using core::EncodeDate;
using pickers_test::TFormPicker;

namespace {

// Builds what the closed picker shows: each column's text for its current value, in column order.
// A format with no date parts gives an empty vector.
std::vector<std::u16string> ClosedTexts(const TDatePickerModel& m)
{
    std::vector<std::u16string> out;
    for (const auto& c : m.Columns())
        out.push_back(c->GetValueString(c->GetCurrentValue()));
    return out;
}

// A bare model, without the fixture, so it starts on today's date and its locale's own short
// format.
TEST(DatePickerModel, Defaults)
{
    TDatePickerModel m;
    EXPECT_EQ(m.GetMinYear(), 1900);
    EXPECT_EQ(m.GetMaxYear(), 3000);
    EXPECT_EQ(m.GetDate(), Today());
    EXPECT_EQ(m.DropDownCount(), 7);
    EXPECT_TRUE(m.ShowOkCancel());
    EXPECT_FALSE(m.DroppedDown());
    // The locale's short format names all three parts.
    EXPECT_TRUE(m.DayVisible() && m.MonthVisible() && m.YearVisible()) << core::ToUtf8(m.GetDateFormat());
}

// One format string, the texts its columns show for the fixture's 2022-04-20 in format order, and
// which of the three parts it names.
struct TFormatCase {
    const char16_t* Format;
    std::vector<std::u16string> Texts;
    bool Day, Month, Year;
};

class DateFormatTest : public ::testing::TestWithParam<TFormatCase> {};

// Changing only the format rebuilds the columns from the committed date and leaves that date
// alone, so Changes stays 0.
TEST_P(DateFormatTest, ColumnsShowTheDate)
{
    TFormPicker f;
    f.Picker.SetDateFormat(GetParam().Format);
    EXPECT_EQ(ClosedTexts(f.Picker), GetParam().Texts);
    EXPECT_EQ(f.Picker.DayVisible(), GetParam().Day);
    EXPECT_EQ(f.Picker.MonthVisible(), GetParam().Month);
    EXPECT_EQ(f.Picker.YearVisible(), GetParam().Year);
    EXPECT_EQ(f.Picker.GetDate(), EncodeDate(2022, 4, 20));
    EXPECT_EQ(f.Changes, 0);
}

// Column order follows the format, so "MMMM d, yyyy" puts the month first. "ddd" adds a fourth
// column with the weekday name, "mmm" gives a short month name and "yy" two year digits. A
// time-only format gives no columns and no visible part.
INSTANTIATE_TEST_SUITE_P(Formats, DateFormatTest,
                         ::testing::Values(TFormatCase{u"dd/MM/yyyy", {u"20", u"04", u"2022"}, true, true, true},
                                           TFormatCase{u"MMMM d, yyyy", {u"April", u"20", u"2022"}, true, true, true},
                                           TFormatCase{
                                               u"ddd dd mmm yy", {u"Wed", u"20", u"Apr", u"22"}, true, true, true},
                                           TFormatCase{u"MM/yyyy", {u"04", u"2022"}, false, true, true},
                                           TFormatCase{u"hh:nn", {}, false, false, false}));

TEST(DatePickerModel, OnChangeOnlyForARealChange)
{
    TFormPicker f;
    // The fixture already committed this date, so setting it again is no change and fires nothing.
    f.Picker.SetDate(EncodeDate(2022, 4, 20));
    EXPECT_EQ(f.Changes, 0);
    f.Picker.SetDate(EncodeDate(2022, 4, 21));
    EXPECT_EQ(f.Changes, 1);
    EXPECT_EQ(ClosedTexts(f.Picker)[0], u"21");
    f.Picker.SetDateFormat(u"dd/MM/yyyy"); // same text: nothing happens
    // Changing the year limits leaves the committed date as it is, so no event fires either.
    f.Picker.SetMinYear(1950);
    EXPECT_EQ(f.Changes, 1);
}

// NaN, infinity and values far outside the encodable range must each raise EConvertError with the
// encode message. The checks after the loop show that the date, the columns and Changes are
// untouched after each throw.
TEST(DatePickerModel, DatesThatNameNoDayAreRejectedUnchanged)
{
    TFormPicker f;
    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -700000.0, 3e6}) {
        try {
            f.Picker.SetDate(bad);
            // Reached only if SetDate accepted the value.
            ADD_FAILURE() << bad;
        } catch (const core::EConvertError& e) {
            EXPECT_EQ(e.Message(), u"Invalid argument to date encode");
        }
    }
    EXPECT_EQ(f.Picker.GetDate(), EncodeDate(2022, 4, 20));
    EXPECT_EQ(f.Changes, 0);
    EXPECT_EQ(ClosedTexts(f.Picker), (std::vector<std::u16string>{u"20", u"04", u"2022"}));
}

// A format without date parts still stores the date, and GetDateFromColumns, having no columns to
// read, returns that same date.
TEST(DatePickerModel, FormatWithoutPartsStillKeepsTheDate)
{
    TFormPicker f;
    f.Picker.SetDateFormat(u"'at' hh:nn");
    EXPECT_TRUE(f.Picker.Columns().empty());
    f.Picker.SetDate(EncodeDate(1999, 12, 31));
    EXPECT_EQ(f.Picker.GetDate(), EncodeDate(1999, 12, 31));
    EXPECT_EQ(f.Picker.GetDateFromColumns(), EncodeDate(1999, 12, 31));
    // With no columns there is no minimum size of their own, so the requested 150 x 32 comes back
    // as it was.
    EXPECT_EQ(f.Picker.CalcSizes({150, 32}, pickers_test::FixedPitch), (TSize{150, 32}));
    // Dropping down and accepting changes nothing.
    f.Picker.DropDown();
    f.Picker.CloseUp(true);
    // 1, not 2: the SetDate above was the only change, and accepting the empty drop-down adds
    // none.
    EXPECT_EQ(f.Changes, 1);
}

// Without a day column the committed day is clamped to the chosen month
// instead of failing to encode (31 January -> February).
struct TNoDayCase {
    const char16_t* Format;
    int Year, Month, Day;  // committed
    int NewMonth, NewYear; // picked (0: column not touched)
    int EYear, EMonth, EDay;
};

class NoDayColumnTest : public ::testing::TestWithParam<TNoDayCase> {};

// Drops down, sets the month and/or year column directly, and accepts. The committed day is
// expected clamped to the length of the chosen month.
TEST_P(NoDayColumnTest, AcceptClampsTheDay)
{
    const TNoDayCase& c = GetParam();
    TFormPicker f;
    f.Picker.SetDateFormat(c.Format);
    f.Picker.SetDate(EncodeDate(c.Year, c.Month, c.Day));
    f.Changes = 0;
    f.Picker.DropDown();
    for (const auto& col : f.Picker.Columns()) {
        if (c.NewMonth && dynamic_cast<TPickerMonthColumn*>(col.get()))
            col->SetCurrentValue(c.NewMonth);
        if (c.NewYear && dynamic_cast<TPickerYearColumn*>(col.get()))
            col->SetCurrentValue(c.NewYear);
    }
    f.Picker.CloseUp(true);
    EXPECT_EQ(f.Picker.GetDate(), EncodeDate(c.EYear, c.EMonth, c.EDay));
    // OnChange fires only when the accepted date differs from the committed one, as in the last
    // case, where nothing changes.
    EXPECT_EQ(f.Changes, f.Picker.GetDate() == EncodeDate(c.Year, c.Month, c.Day) ? 0 : 1);
}

// 31 January 2024 with month 2 gives 29 February because 2024 is a leap year; in 2023 it gives 28
// February. 29 February 2024 with year 2023 gives 28 February. 31 August shown as "MMMM" with
// month 9 gives 30 September.
INSTANTIATE_TEST_SUITE_P(Formats, NoDayColumnTest,
                         ::testing::Values(TNoDayCase{u"MM/yyyy", 2024, 1, 31, 2, 0, 2024, 2, 29},
                                           TNoDayCase{u"MM/yyyy", 2023, 1, 31, 2, 0, 2023, 2, 28},
                                           TNoDayCase{u"yyyy", 2024, 2, 29, 0, 2023, 2023, 2, 28},
                                           TNoDayCase{u"MMMM", 2022, 8, 31, 9, 0, 2022, 9, 30},
                                           // No year column: the committed leap day survives an
                                           // unchanged accept whatever year the working date had.
                                           TNoDayCase{u"dd/MM", 2024, 2, 29, 0, 0, 2024, 2, 29}));

// The fractional values carry a time of day, and the negative ones lie before the epoch day. The
// exact comparison shows that an unchanged accept returns the committed value whole, fraction
// included.
TEST(DatePickerModel, UnchangedAcceptKeepsTheTimeOfDay)
{
    for (double committed : {44671.75, -10.25, -0.5, 0.5}) {
        TFormPicker f;
        f.Picker.SetDate(committed);
        f.Changes = 0;
        f.Picker.DropDown();
        f.Picker.CloseUp(true);
        EXPECT_EQ(f.Picker.GetDate(), committed);
        EXPECT_EQ(f.Changes, 0);
    }
}

// No fixture here: the date is set while the locale's default format is active, and only then is
// the format changed. The new columns must still show 2022-04-20.
TEST(DatePickerModel, StoredDateArrivesBeforeTheFormat)
{
    SetDateTextLocale("en_US");
    TDatePickerModel m;
    m.SetDate(44671); // 2022-04-20, spread over the locale format's columns first
    m.SetDateFormat(u"dd/MM/yyyy");
    EXPECT_EQ(ClosedTexts(m), (std::vector<std::u16string>{u"20", u"04", u"2022"}));
    EXPECT_EQ(m.GetDate(), EncodeDate(2022, 4, 20));
}

// 1850 is below the minimum year 1900, yet the year column, index 2 in dd/MM/yyyy, shows it rather
// than a clamped value.
TEST(DatePickerModel, CommittedYearOutsideTheLimitsIsShownUnchanged)
{
    TFormPicker f;
    f.Picker.SetDate(EncodeDate(1850, 6, 1));
    EXPECT_EQ(ClosedTexts(f.Picker)[2], u"1850");
}

TEST(DatePickerModel, ClosedLayoutSharesTheWidthByMinimumSizes)
{
    TFormPicker f;
    const auto& cols = f.Picker.Columns();
    ASSERT_EQ(cols.size(), 3u);
    // Minimum widths 26 ("31"), 26 ("12"), 42 ("3000") share 148 pixels; the
    // last column is widened to the right edge.
    EXPECT_EQ(f.Picker.ClientSize(), (TSize{150, 32}));
    // 148 x 26 / 94 is 40.9, which becomes 40. The month column likewise ends at 80. The year
    // column's share, 66, would stop at 146, so it is stretched to 150.
    EXPECT_EQ(cols[0]->FBoundsRect, (TRect{0, 0, 40, 32}));
    EXPECT_EQ(cols[1]->FBoundsRect, (TRect{40, 0, 80, 32}));
    EXPECT_EQ(cols[2]->FBoundsRect, (TRect{80, 0, 150, 32}));
    // Never narrower or lower than the columns need.
    EXPECT_EQ(f.Picker.CalcSizes({20, 10}, pickers_test::FixedPitch), (TSize{96, 26}));
    // A measure that finds nothing shares the width equally.
    EXPECT_EQ(f.Picker.CalcSizes({92, 32}, [](std::u16string_view) { return TSize{}; }), (TSize{92, 32}));
    // CalcSizes also lays out the columns again, as this check of the bounds it left behind shows.
    // (92 - 2) / 3 = 30 pixels each, so the month column spans 30 to 60.
    EXPECT_EQ(cols[1]->FBoundsRect, (TRect{30, 0, 60, 32}));
}

} // namespace

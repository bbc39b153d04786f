// Changing Filter, FilterOptions and OnFilterRecord on an open dataset: the
// handler assigned through the published property reaches the engine filter,
// finding on an unfiltered dataset follows every change, a text that does
// not parse is kept until the filter is used, and setting the options always
// leaves a pending edit and goes to the first record.
#include <gtest/gtest.h>

#include "components/class_builder.h"
#include "scenario_helpers.h"
#include "support/error_of.h"

using namespace cdstest;
using namespace data;

namespace {

const std::vector<std::pair<int, std::u16string>> kRows = {
    {1, u"ana"}, {2, u"bruno"}, {3, u"alice"}, {4, u"bia"}, {5, u"alberto"},
};

int Codigo(TDataSet& ds) { return ds.FieldByName(u"codigo")->AsInteger(); }

// A form class with a published filter handler, as a form description names it.
class TFilterForm : public components::TComponent {
    DECLARE_CLASS(TFilterForm, components::TComponent)
public:
    using TComponent::TComponent;
    void EvenOnly(TDataSet* ds, bool& accept) { accept = ds->FieldByName(u"codigo")->AsInteger() % 2 == 0; }
};

// clang-format off
DEFINE_CLASS(TFilterForm)
    .Method(u"EvenOnly", &TFilterForm::EvenOnly)
END_CLASS
// clang-format on

std::string MessageOf(const std::function<void()>& f) { return test_support::ErrorOf(f, "(no exception)"); }

} // namespace

TEST(FilterChanges, HandlerAssignedThroughThePublishedPropertyFiltersTheRecords)
{
    Scenario s(kRows);
    auto& ds = *s.DataSet;
    TFilterForm form(nullptr);
    const components::PropInfo* prop = ds.ClassType().FindProp(u"OnFilterRecord");
    ASSERT_NE(prop, nullptr);
    ds.SetFilteredProp(true);
    prop->SetMethodByName(&ds, &form, u"EvenOnly");
    EXPECT_EQ(Codes(ds), (std::vector<int>{2, 4}));
    prop->SetMethodByName(&ds, &form, u"");
    EXPECT_EQ(Codes(ds), (std::vector<int>{1, 2, 3, 4, 5}));
    // through the base class as well
    TDataSet& base = ds;
    base.SetOnFilterRecord(TFilterRecordEvent(&form, &TFilterForm::EvenOnly));
    EXPECT_EQ(ds.RecordCount(), 2);
}

TFilterRecordEvent Keep(int remainder)
{
    return TFilterRecordEvent::Bind(nullptr,
                                    [remainder](TDataSet* d, bool& accept) { accept = Codigo(*d) % 2 == remainder; });
}

struct FindChange {
    const char* what;
    std::function<void(TClientDataSet&)> before;
    std::vector<int> foundBefore; // FindFirst, then FindNext
    std::function<void(TClientDataSet&)> change;
    std::vector<int> foundAfter; // FindNext while it finds
};

// After a change, FindNext steps through the records the new filter accepts.
TEST(FilterChanges, FindingOnAnUnfilteredDataSetFollowsEveryChange)
{
    const FindChange cases[] = {
        {"text",
         [](TClientDataSet& ds) { ds.SetFilter(u"nome = 'a*'"); },
         {1, 3},
         [](TClientDataSet& ds) { ds.SetFilter(u"codigo > 3"); },
         {4, 5}},
        {"options",
         [](TClientDataSet& ds) {
             ds.SetFilterOptions({TFilterOption::foCaseInsensitive});
             ds.SetFilter(u"nome = 'A*'");
         },
         {1, 3},
         [](TClientDataSet& ds) { ds.SetFilterOptions({}); },
         {}},
        {"handler",
         [](TClientDataSet& ds) { ds.SetOnFilterRecord(Keep(1)); },
         {1, 3},
         [](TClientDataSet& ds) { ds.SetOnFilterRecord(Keep(0)); },
         {4}},
        {"handler removed",
         [](TClientDataSet& ds) { ds.SetOnFilterRecord(Keep(1)); },
         {1, 3},
         [](TClientDataSet& ds) { ds.SetOnFilterRecord({}); },
         {4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s(kRows);
        auto& ds = *s.DataSet;
        c.before(ds);
        std::vector<int> found;
        if (ds.FindFirst())
            found.push_back(Codigo(ds));
        while (found.size() < c.foundBefore.size() && ds.FindNext())
            found.push_back(Codigo(ds));
        ASSERT_EQ(found, c.foundBefore);
        c.change(ds);
        found.clear();
        while (ds.FindNext())
            found.push_back(Codigo(ds));
        EXPECT_EQ(found, c.foundAfter);
        EXPECT_EQ(ds.RecordCount(), 5); // nothing hidden
    }
}

TEST(FilterChanges, FindingFromARecordTheFilterDoesNotAccept)
{
    Scenario s(kRows);
    auto& ds = *s.DataSet;
    ds.SetFilter(u"nome = 'a*'"); // 1, 3 and 5
    ASSERT_TRUE(ds.FindFirst());
    ds.MoveBy(3); // to 4
    EXPECT_TRUE(ds.FindNext());
    EXPECT_EQ(Codigo(ds), 5);
    ds.Prior(); // to 4
    EXPECT_TRUE(ds.FindPrior());
    EXPECT_EQ(Codigo(ds), 3);
    ds.Last();
    ds.SetFilter(u"codigo < 5");
    EXPECT_TRUE(ds.FindPrior());
    EXPECT_EQ(Codigo(ds), 4);
    ds.SetFilter(u"codigo > 5");
    EXPECT_FALSE(ds.FindNext());
    EXPECT_EQ(Codigo(ds), 4);
}

TEST(FilterChanges, ATextThatDoesNotParseIsKeptUntilTheFilterIsUsed)
{
    Scenario s(kRows);
    auto& ds = *s.DataSet;
    ds.SetFilter(u"nome = 'abc");
    EXPECT_EQ(ds.Filter(), u"nome = 'abc");
    EXPECT_EQ(MessageOf([&] { ds.FindFirst(); }), "Unterminated string constant");
    EXPECT_EQ(Codes(ds), (std::vector<int>{1, 2, 3, 4, 5})); // no filter left behind
    EXPECT_EQ(MessageOf([&] { ds.SetFilteredProp(true); }), "Unterminated string constant");
    EXPECT_FALSE(ds.Filtered());
    EXPECT_EQ(ds.RecordCount(), 5);
    ds.SetFilter(u"codigo < 3");
    ds.SetFilteredProp(true);
    EXPECT_EQ(Codes(ds), (std::vector<int>{1, 2}));
}

TEST(FilterChanges, OptionsSetToTheirValueWhileFilteredFinishTheEditAndGoFirst)
{
    Scenario s(kRows);
    auto& ds = *s.DataSet;
    ds.SetFilter(u"codigo > 1");
    ds.SetFilteredProp(true);
    ds.Last();
    ds.Edit();
    s.Nome->SetAsString(u"alberta");
    ds.SetFilterOptions(ds.FilterOptions());
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Codigo(ds), 2);
    ds.Last();
    EXPECT_EQ(s.Nome->AsString(), u"alberta");
}

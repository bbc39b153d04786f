// Ordering, filtering and searching scenarios on the program's dataset.
#include <gtest/gtest.h>

#include "scenario_helpers.h"
#include "support/error_of.h"

using namespace cdstest;
using data::TLocateOption;
using data::TLocateOptions;

namespace {

// Seven rows inserted with codigo 1 to 7. They mix case and accented first letters, so collation,
// the case options and LIKE can be told apart.
const std::vector<std::pair<int, std::u16string>> kPeople = {
    {1, u"bruno"}, {2, u"Álvaro"}, {3, u"alice"}, {4, u"Bia"}, {5, u"Élio"}, {6, u"Zé"}, {7, u"Alberto"},
};

// Returns "(no exception)" when f does not throw, so an expected error that never comes shows up
// as a mismatch.
std::string MessageOf(const std::function<void()>& f) { return test_support::ErrorOf(f, "(no exception)"); }

} // namespace

TEST(Index, FieldNamesOrderByTheTableCollation)
{
    Scenario s(kPeople);
    auto& ds = *s.DataSet;
    ds.SetIndexFieldNames(u"nome");
    // The collation groups by letter regardless of case and accent: Alberto, alice and Álvaro come
    // before Bia and bruno, Élio follows them, and Zé comes last.
    EXPECT_EQ(Names(ds), (std::vector<std::string>{"Alberto", "alice", "Álvaro", "Bia", "bruno", "Élio", "Zé"}));
    EXPECT_EQ(ds.IndexFieldCount(), 1);
    EXPECT_EQ(ds.IndexFields(0), ds.FieldByName(u"nome"));
    // An empty name list drops the order and gives insertion order again.
    ds.SetIndexFieldNames(u"");
    EXPECT_EQ(Codes(ds), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(Index, UnknownFieldRaisesAndKeepsThePreviousOrder)
{
    Scenario s(kPeople);
    auto& ds = *s.DataSet;
    ds.SetIndexFieldNames(u"nome");
    // A failed change raises with the dataset name and leaves the earlier order in place.
    EXPECT_EQ(MessageOf([&] { ds.SetIndexFieldNames(u"xyz"); }), "ClientDataSet1: Field 'xyz' not found");
    EXPECT_EQ(ds.IndexFieldNames(), u"nome");
    EXPECT_EQ(Names(ds).front(), "Alberto");
    EXPECT_EQ(MessageOf([&] { ds.SetIndexName(u"nope"); }), "ClientDataSet1: Index 'nope' not found");
    // Only one index field exists, so position 3 is out of range.
    EXPECT_EQ(MessageOf([&] { ds.IndexFields(3); }), "ClientDataSet1: Field index out of range");
}

TEST(Index, DescendingAndCaseInsensitiveDefinitions)
{
    Scenario s({{1, u"b"}, {2, u"A"}, {3, u"a"}, {4, u"B"}});
    auto& ds = *s.DataSet;
    ds.AddIndex(u"porNomeDesc", u"nome", {data::TIndexOption::ixDescending});
    ds.AddIndex(u"porNomeSemCaixa", u"nome", {}, u"", u"nome");
    ds.SetIndexName(u"porNomeDesc");
    // Descending order of the rows b, A, a, B gives B, b, A, a.
    EXPECT_EQ(Names(ds), (std::vector<std::string>{"B", "b", "A", "a"}));
    // With nome passed as the fifth argument, this index orders A, a, b, B, so case is ignored in
    // the comparison.
    ds.SetIndexName(u"porNomeSemCaixa");
    // equal keys keep insertion order
    EXPECT_EQ(Codes(ds), (std::vector<int>{2, 3, 1, 4}));
    // FindKey B lands on codigo 1, the b that comes first among the equal keys.
    EXPECT_TRUE(ds.FindKey({std::u16string(u"B")}));
    EXPECT_EQ(ds.FieldByName(u"codigo")->AsInteger(), 1);
    ds.SetIndexName(u"");
    ds.DeleteIndex(u"porNomeDesc");
    // After DeleteIndex the name is unknown.
    EXPECT_EQ(MessageOf([&] { ds.SetIndexName(u"porNomeDesc"); }), "ClientDataSet1: Index 'porNomeDesc' not found");
}

// An index set while closed is kept and applied when OpenStored opens the table, so rows added
// later still come out in name order.
TEST(Index, IndexChosenWhileClosedAppliesAtOpen)
{
    ProgramDataSet p;
    p.DataSet->SetIndexFieldNames(u"nome");
    p.OpenStored();
    for (const auto& [c, n] : kPeople)
        AddRow(*p.DataSet, c, n);
    EXPECT_EQ(Names(*p.DataSet).front(), "Alberto");
}

struct FilterCase {
    const char16_t* text;
    data::TFilterOptions options;
    std::vector<int> codes;
};

TEST(Filter, TextsAndOptions)
{
    // Traced on kPeople: LIKE is case- and accent-sensitive, so 'A%' matches only Alberto, and
    // '%o' matches bruno, Álvaro, Élio and Alberto. With =, a trailing * compares a prefix;
    // foCaseInsensitive adds alice, and foNoPartialCompare makes the * literal, so nothing
    // matches.
    const std::vector<FilterCase> cases = {
        {u"nome LIKE 'A%'", {}, {7}}, // "Á" is another character
        {u"nome LIKE '%o'", {}, {1, 2, 5, 7}},
        {u"nome = 'Al*'", {}, {7}},
        {u"nome = 'al*'", {data::TFilterOption::foCaseInsensitive}, {3, 7}},
        {u"nome = 'Al*'", {data::TFilterOption::foNoPartialCompare}, {}},
        {u"codigo > 5", {}, {6, 7}},
        {u"codigo in (1, 4)", {}, {1, 4}},
    };
    for (const auto& c : cases) {
        // A fresh scenario per case keeps one case's filter from affecting the next.
        Scenario s(kPeople);
        auto& ds = *s.DataSet;
        ds.SetFilterOptions(c.options);
        ds.SetFilter(c.text);
        ds.SetFilteredProp(true);
        EXPECT_EQ(Codes(ds), c.codes) << core::ToUtf8(c.text);
        // With Filtered on, RecordCount counts only the accepted rows.
        EXPECT_EQ(ds.RecordCount(), static_cast<int>(c.codes.size())) << core::ToUtf8(c.text);
    }
}

TEST(Filter, BadTextRaisesAndKeepsThePreviousFilter)
{
    Scenario s(kPeople);
    auto& ds = *s.DataSet;
    ds.SetFilter(u"codigo > 5");
    ds.SetFilteredProp(true);
    // The unterminated literal raises without the dataset prefix, and the earlier filter stays
    // both as text and in effect.
    EXPECT_EQ(MessageOf([&] { ds.SetFilter(u"nome = 'abc"); }), "Unterminated string constant");
    EXPECT_EQ(ds.Filter(), u"codigo > 5");
    EXPECT_EQ(Codes(ds), (std::vector<int>{6, 7}));
    ds.SetFilteredProp(false);
    EXPECT_EQ(ds.RecordCount(), 7);
}

TEST(Filter, OnFilterRecordRejectingAllAndBeingRemoved)
{
    Scenario s(kPeople);
    auto& ds = *s.DataSet;
    ds.SetFilteredProp(true);
    // A handler that rejects every row leaves the dataset empty. Clearing the handler, with
    // Filtered still on and no filter text, shows all seven rows again.
    ds.SetOnFilterRecord(data::TFilterRecordEvent::Bind(&ds, [](data::TDataSet*, bool& accept) { accept = false; }));
    EXPECT_TRUE(ds.Bof());
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_EQ(ds.RecordCount(), 0);
    ds.SetOnFilterRecord({});
    EXPECT_EQ(ds.RecordCount(), 7);
    ds.SetOnFilterRecord(data::TFilterRecordEvent::Bind(
        &ds, [](data::TDataSet* d, bool& accept) { accept = d->FieldByName(u"codigo")->AsInteger() % 2 == 0; }));
    // Accepting even codes yields 2, 4 and 6.
    EXPECT_EQ(Codes(ds), (std::vector<int>{2, 4, 6}));
}

TEST(Filter, FindFirstAndNextOnAnUnfilteredDataSet)
{
    Scenario s(kPeople);
    auto& ds = *s.DataSet;
    // With Filtered off, the filter text only drives FindFirst, FindNext, FindPrior and FindLast.
    // The record count stays 7, and a failed FindNext stays on the last match, 7.
    ds.SetFilter(u"nome LIKE '%o'");
    EXPECT_TRUE(ds.FindFirst());
    EXPECT_EQ(ds.FieldByName(u"codigo")->AsInteger(), 1);
    for (int expected : {2, 5, 7}) {
        EXPECT_TRUE(ds.FindNext());
        EXPECT_EQ(ds.FieldByName(u"codigo")->AsInteger(), expected);
    }
    EXPECT_FALSE(ds.FindNext());
    EXPECT_EQ(ds.FieldByName(u"codigo")->AsInteger(), 7);
    EXPECT_EQ(ds.RecordCount(), 7);
    EXPECT_TRUE(ds.FindPrior());
    EXPECT_EQ(ds.FieldByName(u"codigo")->AsInteger(), 5);
    EXPECT_TRUE(ds.FindLast());
    EXPECT_EQ(ds.FieldByName(u"codigo")->AsInteger(), 7);
}

struct LocateCase {
    const char16_t* fields;
    core::Variant values;
    TLocateOptions options;
    int found; // codigo, 0 = not found
};

TEST(Locate, ValuesAndOptions)
{
    Scenario s({{1, u"O'Brien"}, {2, u"Alberto"}, {3, u"alice"}, {4, u"Ana [x]"}, {5, u"o'brien"}});
    auto& ds = *s.DataSet;
    // Partial key compares a prefix, so Al finds Alberto and al finds alice, while without it Al
    // matches nothing. Quotes and brackets in values are plain characters, and a multi-field
    // search needs every value to match on one row.
    const std::vector<LocateCase> cases = {
        {u"nome", std::u16string(u"O'Brien"), {}, 1},
        {u"nome", std::u16string(u"o'BRIEN"), {TLocateOption::loCaseInsensitive}, 1},
        {u"nome", std::u16string(u"o'b"), {TLocateOption::loCaseInsensitive, TLocateOption::loPartialKey}, 1},
        {u"nome", std::u16string(u"Al"), {TLocateOption::loPartialKey}, 2},
        {u"nome", std::u16string(u"al"), {TLocateOption::loPartialKey}, 3},
        {u"nome", std::u16string(u"Al"), {}, 0},
        {u"nome", std::u16string(u"Ana [x]"), {}, 4},
        {u"codigo;nome", core::VarArrayOf({5, std::u16string(u"o'brien")}), {}, 5},
        {u"codigo;nome", core::VarArrayOf({4, std::u16string(u"o'brien")}), {}, 0},
        {u"codigo", 3, {}, 3},
    };
    for (const auto& c : cases) {
        // Each case starts from the first row.
        ds.First();
        const bool found = ds.Locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.found != 0) << core::ToUtf8(c.fields) << " " << core::ToUtf8(core::VarToStr(c.values));
        if (found && c.found) {
            EXPECT_EQ(ds.FieldByName(u"codigo")->AsInteger(), c.found);
        }
    }
    // An unknown field raises with the dataset name rather than returning false.
    EXPECT_EQ(MessageOf([&] { ds.Locate(u"xyz", 1, TLocateOptions{}); }), "ClientDataSet1: Field 'xyz' not found");
}

TEST(Locate, LookupReturnsValuesWithoutMoving)
{
    Scenario s({{1, u"O'Brien"}, {2, u"Alberto"}});
    auto& ds = *s.DataSet;
    ds.First();
    // Lookup returns the result field's value, or Null when no row matches, and leaves the cursor
    // on codigo 1.
    EXPECT_EQ(core::VarToStr(ds.Lookup(u"codigo", 2, u"nome")), u"Alberto");
    EXPECT_EQ(core::VarToStr(ds.Lookup(u"nome", std::u16string(u"O'Brien"), u"codigo")), u"1");
    EXPECT_TRUE(core::VarIsNull(ds.Lookup(u"codigo", 9, u"nome")));
    EXPECT_EQ(ds.FieldByName(u"codigo")->AsInteger(), 1);
}

TEST(Keys, FindKeyFindNearestAndRanges)
{
    Scenario s(kPeople);
    auto& ds = *s.DataSet;
    // FindKey needs an active index and raises without one.
    EXPECT_EQ(MessageOf([&] { ds.FindKey({1}); }), "ClientDataSet1: No index currently active");
    ds.SetIndexFieldNames(u"codigo");
    EXPECT_TRUE(ds.FindKey({5}));
    EXPECT_EQ(ds.FieldByName(u"nome")->AsString(), u"Élio");
    EXPECT_FALSE(ds.FindKey({42}));
    ds.SetIndexFieldNames(u"nome");
    ds.FindNearest({std::u16string(u"B")});
    EXPECT_EQ(ds.FieldByName(u"nome")->AsString(), u"Bia");
    // FindNearest B stops on Bia, the first key not below it; with the second argument true on
    // Bia, it moves past the equal key to bruno.
    ds.FindNearest({std::u16string(u"Bia")}, true);
    EXPECT_EQ(ds.FieldByName(u"nome")->AsString(), u"bruno");
    ds.SetIndexFieldNames(u"codigo");
    // SetRange bounds are inclusive: 3 to 5 keeps three rows until CancelRange.
    ds.SetRange({3}, {5});
    EXPECT_EQ(Codes(ds), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(ds.RecordCount(), 3);
    ds.CancelRange();
    EXPECT_EQ(ds.RecordCount(), 7);
}

TEST(Locate, PartialKeyEdges)
{
    Scenario s({{1, u"Alberto"}, {2, u"Al*"}, {3, u"alice"}});
    auto& ds = *s.DataSet;
    const TLocateOptions partial{TLocateOption::loPartialKey};
    // An empty value with partial key matches every row, so codigo 1 is found; in a multi-field
    // search the other values still decide, as codigo 3 shows. Al* with codigo 1 fails because
    // Alberto does not begin with the literal Al*.
    const std::vector<LocateCase> cases = {
        // every value begins with the empty text
        {u"nome", std::u16string(), partial, 1},
        {u"codigo;nome", core::VarArrayOf({3, std::u16string()}), partial, 3},
        // a "*" typed in a value is a character of it, not a wildcard
        {u"nome", std::u16string(u"Al*"), partial, 2},
        {u"nome;codigo", core::VarArrayOf({std::u16string(u"Al*"), 1}), partial, 0},
        {u"nome;codigo", core::VarArrayOf({std::u16string(u"Al*"), 2}), partial, 2},
        {u"nome", std::u16string(u"Al*"), {}, 2},
        {u"nome", std::u16string(u"al"), {TLocateOption::loPartialKey, TLocateOption::loCaseInsensitive}, 1},
    };
    for (const auto& c : cases) {
        // Each case starts from the last row yet finds the earliest match, so the result does not
        // depend on the cursor position.
        ds.Last();
        const bool found = ds.Locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.found != 0) << core::ToUtf8(c.fields) << " " << core::ToUtf8(core::VarToStr(c.values));
        if (found && c.found) {
            EXPECT_EQ(ds.FieldByName(u"codigo")->AsInteger(), c.found) << core::ToUtf8(c.fields);
        }
    }
}

TEST(Locate, FieldNamesWithAClosingBracket)
{
    components::TComponent owner(nullptr);
    auto* ds = new data::TClientDataSet(&owner);
    ds->FieldDefs().Add(u"a]b", data::TFieldType::ftInteger);
    ds->FieldDefs().Add(u"c", data::TFieldType::ftString, 10);
    ds->CreateDataSet();
    for (int i = 1; i <= 3; ++i) {
        ds->Append();
        ds->FieldByName(u"a]b")->SetAsInteger(i * 10);
        ds->FieldByName(u"c")->SetAsString(u"x");
        ds->Post();
    }
    ds->First();
    // Locate and Lookup take the raw name in their field list.
    EXPECT_TRUE(ds->Locate(u"a]b", 20, TLocateOptions{}));
    EXPECT_EQ(ds->FieldByName(u"a]b")->AsInteger(), 20);
    EXPECT_EQ(ds->Lookup(u"a]b", 30, u"c"), core::Variant{std::u16string(u"x")});
    // In filter text a bracketed field name doubles its closing bracket, so a]b is written [a]]b];
    // the values 20 and 30 pass > 10.
    ds->SetFilter(u"[a]]b] > 10");
    ds->SetFilteredProp(true);
    EXPECT_EQ(ds->RecordCount(), 2);
}

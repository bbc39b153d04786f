// Values a user reads back: old and current values while editing, searches
// on date and time fields, looked-up calculated fields, filter dates typed in
// the locale's format, several fields written at once, InsertRecord with too
// many values, Refresh without a provider, and Cancel with nested rows.
#include <gtest/gtest.h>

#include "../engine/packet_builder.h"
#include "core/datetime.h"
#include "data/field_dataset.h"
#include "data/field_datetime.h"
#include "scenario_helpers.h"
#include "support/error_of.h"

using namespace cdstest;
using namespace data;
using test_support::ErrorOf;

namespace {

// Wraps a UTF-16 literal in a Variant so string results can be compared with EXPECT_EQ against
// other Variants.
core::Variant Str(const char16_t* s) { return core::Variant{std::u16string(s)}; }

// Boxes each value into a VariantArray, the shape that several-field calls such as SetFieldValues
// and Lookup with "nome;rotulo" take and return.
core::VariantArray Array(std::initializer_list<core::Variant> values)
{
    core::VariantArray out;
    for (const auto& v : values)
        out.push_back(core::VariantBox{v});
    return out;
}

// A dataset with a date, a time and a date-time column.
struct Agenda {
    // DS is created with this owner, so the Agenda owns the dataset and no test deletes it.
    components::TComponent Owner{nullptr};
    TClientDataSet* DS;

    // Builds three rows: ids 1 to 3 on 19, 20 and 21/04/2022, at 08:00, 09:30 and 17:45:10. Row
    // 2's "quando" is therefore 20/04/2022 09:30.
    Agenda()
    {
        DS = new TClientDataSet(&Owner);
        DS->SetName(u"Agenda");
        DS->FieldDefs().Add(u"id", TFieldType::ftInteger);
        DS->FieldDefs().Add(u"dia", TFieldType::ftDate);
        DS->FieldDefs().Add(u"hora", TFieldType::ftTime);
        DS->FieldDefs().Add(u"quando", TFieldType::ftDateTime);
        DS->CreateDataSet();
        Add(1, core::EncodeDate(2022, 4, 19), core::EncodeTime(8, 0, 0, 0));
        Add(2, core::EncodeDate(2022, 4, 20), core::EncodeTime(9, 30, 0, 0));
        Add(3, core::EncodeDate(2022, 4, 21), core::EncodeTime(17, 45, 10, 0));
    }
    // Appends and posts one row. "quando" is the sum of the day and the time, so a search on it
    // must give both parts.
    void Add(int id, core::TDateTime day, core::TDateTime time)
    {
        DS->Append();
        DS->FieldByName(u"id")->SetAsInteger(id);
        DS->FieldByName(u"dia")->SetAsDateTime(day);
        DS->FieldByName(u"hora")->SetAsDateTime(time);
        DS->FieldByName(u"quando")->SetAsDateTime(day + time);
        DS->Post();
    }
    // Reads the id of the current row, which Locate leaves on the row it found.
    int Id() const { return DS->FieldByName(u"id")->AsInteger(); }
};

} // namespace

// Before Post, OldValue and CurValue both give the stored "ana" while NewValue and Value give the
// edit. After Post, CurValue shows the posted text. A freshly appended row has no stored value, so
// its OldValue is clear. Cancel then drops that row.
TEST(StateValues, OldValueWhileEditingIsTheStoredValue)
{
    Scenario s({{1, u"ana"}});
    auto& ds = *s.DataSet;
    ds.Edit();
    s.Nome->SetAsString(u"beatriz");
    EXPECT_EQ(s.Nome->OldValue(), Str(u"ana"));
    EXPECT_EQ(s.Nome->CurValue(), Str(u"ana"));
    EXPECT_EQ(s.Nome->NewValue(), Str(u"beatriz"));
    EXPECT_EQ(s.Nome->Value(), Str(u"beatriz"));
    ds.Post();
    EXPECT_EQ(s.Nome->CurValue(), Str(u"beatriz"));
    ds.Append();
    EXPECT_TRUE(core::VarIsClear(s.Nome->OldValue()));
    ds.Cancel();
}

struct TemporalSearch {
    const char16_t* field;
    core::Variant value;
    // Besides the existing note, a 0 means Locate must return false and Lookup must return a clear
    // Variant.
    int id; // 0: not found
};

TEST(Search, LocateAndLookupOnDateAndTimeFields)
{
    Agenda a;
    const core::TDateTime day = core::EncodeDate(2022, 4, 20);
    const core::TDateTime time = core::EncodeTime(9, 30, 0, 0);
    // Date values match only exactly: a date alone (midnight of 20/04) finds no "quando", since
    // row 2's is 09:30. Strings are converted first, so "21/04/2022" finds row 3 and "08:00" finds
    // row 1.
    const TemporalSearch cases[] = {
        {u"dia", core::VarDate{day}, 2},
        {u"hora", core::VarDate{time}, 2},
        {u"hora", core::VarDate{core::EncodeTime(17, 45, 10, 0)}, 3},
        {u"quando", core::VarDate{day + time}, 2},
        {u"quando", core::VarDate{day}, 0},
        {u"dia", Str(u"21/04/2022"), 3},
        {u"hora", Str(u"08:00"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::ToUtf8(c.field));
        // Each case starts from the first row, because a successful Locate moves the cursor and
        // would change the next case's start.
        a.DS->First();
        EXPECT_EQ(a.DS->Locate(c.field, c.value, 0), c.id != 0);
        if (c.id != 0) {
            EXPECT_EQ(a.Id(), c.id);
        }
        // Lookup gives the "id" of the match, or a clear Variant when no row matches.
        const core::Variant id = a.DS->Lookup(c.field, c.value, u"id");
        if (c.id != 0) {
            EXPECT_EQ(id, core::Variant{int32_t{c.id}});
        } else {
            EXPECT_TRUE(core::VarIsClear(id));
        }
    }
}

TEST(Search, LookupComputesCalculatedFields)
{
    ProgramDataSet p;
    // The calculated field is attached before OpenStored, so the opened dataset includes it among
    // its fields.
    auto* rotulo = new TStringField(p.Form.get());
    rotulo->SetFieldName(u"rotulo");
    rotulo->SetSize(60);
    rotulo->SetFieldKind(TFieldKind::fkCalculated);
    rotulo->SetDataSet(p.DataSet);
    // The handler reads the current record's nome. A result of "#bia" therefore shows that Lookup
    // ran it on the found row.
    p.DataSet->OnCalcFields = TDataSetNotifyEvent::Bind(
        p.DataSet, [&](TDataSet*) { rotulo->SetAsString(std::u16string(u"#") + p.Nome->AsString()); });
    p.OpenStored();
    AddRow(*p.DataSet, 1, u"ana");
    AddRow(*p.DataSet, 2, u"bia");
    // The cursor is put on row 1 so the last two checks can show that Lookup left both the
    // position and the computed value of that row unchanged.
    p.DataSet->First();
    EXPECT_EQ(p.DataSet->Lookup(u"codigo", core::Variant{int32_t{2}}, u"rotulo"), Str(u"#bia"));
    EXPECT_EQ(p.DataSet->Lookup(u"codigo", core::Variant{int32_t{2}}, u"nome;rotulo"),
              core::Variant{Array({Str(u"bia"), Str(u"#bia")})});
    // the window and its calculated values stay as they were
    EXPECT_EQ(p.Codigo->AsInteger(), 1);
    EXPECT_EQ(rotulo->AsString(), u"#ana");
}

TEST(Filter, DateConstantsInTheLocaleFormat)
{
    Agenda a;
    struct Case {
        const char16_t* text;
        std::vector<int> ids;
    };
    // Day-first text and ISO text give the same date. "quando > 20/04/2022 09:00" keeps row 2
    // (09:30) and row 3 (the next day). "hora < 9:00" keeps only the 08:00 row.
    const Case cases[] = {
        {u"dia = '20/04/2022'", {2}}, {u"dia >= '20/04/2022'", {2, 3}},
        {u"dia = '2022-04-20'", {2}}, {u"quando > '20/04/2022 09:00'", {2, 3}},
        {u"hora < '9:00'", {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::ToUtf8(c.text));
        a.DS->SetFilter(c.text);
        a.DS->SetFiltered(true);
        std::vector<int> ids;
        for (a.DS->First(); !a.DS->Eof(); a.DS->Next())
            ids.push_back(a.Id());
        EXPECT_EQ(ids, c.ids);
        // Filtering is switched off after each case, so the next filter text is set on an
        // unfiltered dataset.
        a.DS->SetFiltered(false);
    }
    // a text that does not read is kept, and refused when the filter is used
    a.DS->SetFilter(u"dia = '31/02/2022'");
    EXPECT_EQ(ErrorOf([&] { a.DS->SetFilteredProp(true); }), "'31/02/2022' is not a valid date");
    EXPECT_FALSE(a.DS->Filtered());
}

TEST(Editing, FieldValuesOfSeveralFieldsNeedAValueForEach)
{
    Scenario s({{1, u"ana"}});
    auto& ds = *s.DataSet;
    ds.Edit();
    // Two field names need an array with one value for each. A scalar fails, and a one-element
    // array fails at index 1. After either failure both fields still hold 1 and "ana".
    EXPECT_EQ(ErrorOf([&] { ds.SetFieldValues(u"codigo;nome", core::Variant{int32_t{7}}); }),
              "ClientDataSet1: Variant is not an array");
    EXPECT_EQ(ErrorOf([&] { ds.SetFieldValues(u"codigo;nome", Array({core::Variant{int32_t{7}}})); }),
              "ClientDataSet1: List index out of bounds (1)");
    EXPECT_EQ(s.Codigo->AsInteger(), 1);
    EXPECT_EQ(s.Nome->AsString(), u"ana");
    ds.SetFieldValues(u"codigo;nome", Array({core::Variant{int32_t{7}}, Str(u"eva")}));
    ds.Post();
    // Reading several fields gives an array in the order the names were listed.
    EXPECT_EQ(ds.FieldValues(u"codigo;nome"), core::Variant{Array({core::Variant{int32_t{7}}, Str(u"eva")})});
}

TEST(Editing, InsertRecordWithMoreValuesThanFieldsAddsNothing)
{
    Scenario s({{1, u"ana"}});
    auto& ds = *s.DataSet;
    // Three values for two fields fail at index 2. Afterwards the dataset is back in browse with
    // only the "ana" row, so the failed insert added no record.
    EXPECT_EQ(ErrorOf([&] {
                  ds.InsertRecord({core::Variant{int32_t{1}}, Str(u"a"), Str(u"extra")});
              }),
              "ClientDataSet1: List index out of bounds (2)");
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.ChangeCount(), 1);
    EXPECT_EQ(Names(ds), (std::vector<std::string>{"ana"}));
}

TEST(Refresh, NeedsAProviderAndNoPendingChanges)
{
    ProgramDataSet p;
    p.OpenStored();
    // With no rows added, the missing provider is reported.
    EXPECT_EQ(ErrorOf([&] { p.DataSet->Refresh(); }), "ClientDataSet1: Missing data provider or data packet");
    AddRow(*p.DataSet, 1, u"ana");
    // Once a row is pending, the pending-changes error is reported instead, even though there is
    // still no provider. The row survives the refused Refresh.
    EXPECT_EQ(ErrorOf([&] { p.DataSet->Refresh(); }), "ClientDataSet1: Must apply updates before refreshing data");
    EXPECT_EQ(Names(*p.DataSet), (std::vector<std::string>{"ana"}));
}

namespace {

// Orders (id) with their items (qty) nested.
enginetest::Bytes OrdersPacket()
{
    using namespace enginetest;
    // Builds a packet with an "id" column and a nested "itens" column that holds "qty". It has one
    // order, id 1, with one item of qty 10.
    PacketBuilder b;
    Col itens{"itens", 0x050E0001u};
    itens.nested = {{"qty", 0x00010004u}};
    b.cols = {{"id", 0x00010004u}, itens};
    b.rows = {Row{0, {Int(1, 4), NestedRows({Row{0, {Int(10, 4)}}})}}};
    return b.Packet();
}

} // namespace

TEST(Editing, CancelCancelsTheNestedRowsBeingEdited)
{
    components::TComponent owner(nullptr);
    auto* master = new TClientDataSet(&owner);
    master->SetName(u"Pedidos");
    master->SetDataPacket(OrdersPacket());
    // The nested column must surface as a TDataSetField. ASSERT stops the test before a null
    // pointer is used.
    auto* itens = dynamic_cast<TDataSetField*>(master->FieldByName(u"itens"));
    ASSERT_NE(itens, nullptr);
    TDataSet* nested = itens->NestedDataSet();
    nested->Open();
    master->Edit();
    nested->Edit();
    nested->FieldByName(u"qty")->SetAsInteger(99);
    // Cancelling the master also ends the nested edit. The nested row is back in browse with its
    // old qty of 10, and no change is logged.
    master->Cancel();
    EXPECT_EQ(nested->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(nested->FieldByName(u"qty")->AsInteger(), 10);
    EXPECT_EQ(master->ChangeCount(), 0);
}

// Locate and Lookup take each key value as a value of its field's type: text
// given for a number field is read the way the field reads typed text (with
// the field's own error when it is no number), and no value is ever read as
// expression text.
#include <gtest/gtest.h>

#include "cds_fixture.h"
#include "core/ustring.h"
#include "support/error_of.h"

using namespace data;

namespace {

std::u16string S(const char16_t* text) { return text; }

// Rows (id, codigo, f, b, nome): b is a BCD of two decimals. Row 4 has no
// codigo, no f and no b.
struct NumberTable {
    NumberTable() : Owner(std::make_unique<components::TComponent>(nullptr))
    {
        DS = new TClientDataSet(Owner.get());
        DS->SetName(u"Numeros");
        DS->FieldDefs().Add(u"id", TFieldType::ftInteger);
        DS->FieldDefs().Add(u"codigo", TFieldType::ftInteger);
        DS->FieldDefs().Add(u"f", TFieldType::ftFloat);
        DS->FieldDefs().Add(u"b", TFieldType::ftBCD, 2);
        DS->FieldDefs().Add(u"nome", TFieldType::ftString, 20);
        DS->CreateDataSet();
        Row(1, 5, 2.5, u"12.34", u"cinco");
        Row(2, 7, 0.1 + 0.2, u"-3", u"sete");
        Row(3, 9, -1e20, u"0.5", u"x' or nome<>'");
        DS->Append();
        DS->FieldByName(u"id")->SetAsInteger(4);
        DS->FieldByName(u"nome")->SetAsString(u"vazio");
        DS->Post();
    }
    void Row(int id, int codigo, double f, const char16_t* b, const char16_t* nome)
    {
        DS->Append();
        DS->FieldByName(u"id")->SetAsInteger(id);
        DS->FieldByName(u"codigo")->SetAsInteger(codigo);
        DS->FieldByName(u"f")->SetAsFloat(f);
        DS->FieldByName(u"b")->SetAsString(b);
        DS->FieldByName(u"nome")->SetAsString(nome);
        DS->Post();
    }
    int Id() const { return DS->FieldByName(u"id")->AsInteger(); }
    std::unique_ptr<components::TComponent> Owner;
    TClientDataSet* DS;
};

struct KeyCase {
    const char16_t* Fields;
    core::Variant Values;
    int Found;           // id of the record found, 0: none
    const char* Message; // the error raised instead, "" when none
};

} // namespace

TEST(LocateValues, EachValueIsAConstantOfItsFieldsType)
{
    NumberTable t;
    const KeyCase cases[] = {
        // a value that is itself expression text stays a value
        {u"codigo", S(u"7 or codigo=5"), 0, "'7 or codigo=5' is not a valid integer value for field 'codigo'"},
        {u"codigo", S(u"5) or (1=1"), 0, "'5) or (1=1' is not a valid integer value for field 'codigo'"},
        {u"codigo", S(u"codigo"), 0, "'codigo' is not a valid integer value for field 'codigo'"},
        {u"codigo", S(u"2+3"), 0, "'2+3' is not a valid integer value for field 'codigo'"},
        {u"f", S(u"1 or 1=1"), 0, "'1 or 1=1' is not a valid floating point value for field 'f'"},
        {u"f", S(u"abc"), 0, "'abc' is not a valid floating point value for field 'f'"},
        {u"b", S(u"abc"), 0, "'abc' is not a valid floating point value for field 'b'"},
        {u"b", S(u"1.2.3"), 0, "'1.2.3' is not a valid floating point value for field 'b'"},
        {u"nome", S(u"x' or nome<>'"), 3, ""},
        {u"nome", S(u"cinco' or '1'='1"), 0, ""},
        {u"codigo;nome", core::VarArrayOf({S(u"7 or 1=1"), S(u"sete")}), 0,
         "'7 or 1=1' is not a valid integer value for field 'codigo'"},
        // text read as the field reads typed text
        {u"codigo", S(u"7"), 2, ""},
        {u"codigo", S(u"7.5"), 0, "'7.5' is not a valid integer value for field 'codigo'"},
        {u"codigo", S(u"99999999999"), 0, "'99999999999' is not a valid integer value for field 'codigo'"},
        {u"f", S(u"2.5"), 1, ""},
        {u"f", S(u"-1e20"), 3, ""},
        {u"b", S(u"12.34"), 1, ""},
        {u"b", S(u"-3"), 2, ""},
        {u"b", S(u"12.345"), 0, ""},
        // empty text is no value, as in the field
        {u"codigo", S(u""), 4, ""},
        {u"f", S(u""), 4, ""},
        {u"b", S(u""), 4, ""},
        // numbers compare exactly; one the field's type cannot hold finds nothing
        {u"codigo", 9, 3, ""},
        {u"codigo", 7.0, 2, ""},
        {u"codigo", 7.5, 0, ""},
        {u"codigo", int64_t{9999999999}, 0, ""},
        {u"codigo", -1e300, 0, ""},
        {u"f", 0.1 + 0.2, 2, ""},
        {u"f", 0.3, 0, ""},
        {u"f", 5, 0, ""},
        {u"b", 0.5, 3, ""},
        {u"b", 12.345, 0, ""},
        {u"b", -3, 2, ""},
        {u"b", 1e-5, 0, ""},
        {u"b", 1e300, 0, ""},
        {u"b", S(u"0.00001"), 0, ""},
        {u"codigo;f", core::VarArrayOf({5, 2.5}), 1, ""},
        {u"codigo;b", core::VarArrayOf({5, S(u"12.34")}), 1, ""},
        // values of no number kind
        {u"codigo", true, 0, "Invalid value for field 'codigo'"},
        {u"f", core::Bytes{1, 2}, 0, "Invalid value for field 'f'"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(core::ToUtf8(c.Fields) + " = " +
                     (core::VarIsArray(c.Values) ? std::string("[...]")
                      : test_support::ErrorOf([&] { core::VarToStr(c.Values); }).empty()
                          ? core::ToUtf8(core::VarToStr(c.Values))
                          : std::string("(bytes)")));
        t.DS->First();
        t.DS->Next();
        bool found = false;
        EXPECT_EQ(test_support::ErrorOf([&] { found = t.DS->Locate(c.Fields, c.Values, 0); }), c.Message);
        EXPECT_EQ(found, c.Found != 0);
        if (c.Found != 0) {
            EXPECT_EQ(t.Id(), c.Found);
        } else {
            // a search that finds nothing (or fails) leaves the record where it was
            EXPECT_EQ(t.Id(), 2);
        }
        core::Variant id;
        EXPECT_EQ(test_support::ErrorOf([&] { id = t.DS->Lookup(c.Fields, c.Values, u"id"); }), c.Message);
        if (c.Found != 0) {
            EXPECT_EQ(id, core::Variant{int32_t{c.Found}});
        } else {
            EXPECT_TRUE(core::VarIsClear(id));
        }
    }
    EXPECT_EQ(t.DS->State(), TDataSetState::dsBrowse);
}

// The field reads a smallint's text in its own range, and a BCD's in its
// precision: what it refuses to hold it refuses to look for, with its own message.
TEST(LocateValues, TheFieldsOwnRangeErrors)
{
    components::TComponent owner(nullptr);
    auto* ds = new TClientDataSet(&owner);
    ds->SetName(u"Pequenos");
    ds->FieldDefs().Add(u"s", TFieldType::ftSmallint);
    ds->FieldDefs().Add(u"b", TFieldType::ftBCD, 2);
    ds->FieldDefs().Items(1)->SetPrecision(4);
    ds->CreateDataSet();
    ds->Append();
    ds->FieldByName(u"s")->SetAsInteger(300);
    ds->FieldByName(u"b")->SetAsString(u"10.25");
    ds->Post();
    EXPECT_TRUE(ds->Locate(u"s", S(u"300"), 0));
    EXPECT_EQ(test_support::ErrorOf([&] { ds->Locate(u"s", S(u"40000"), 0); }),
              "40000 is not a valid value for field 's'. The allowed range is -32768 to 32767");
    EXPECT_FALSE(ds->Locate(u"s", 40000, 0));
    EXPECT_TRUE(ds->Locate(u"b", S(u"10.25"), 0));
    EXPECT_EQ(test_support::ErrorOf([&] { ds->Locate(u"b", S(u"123.5"), 0); }),
              "123.5 is not a valid value for field 'b'. The allowed range is -99.99 to 99.99");
}

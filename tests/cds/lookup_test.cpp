// Lookup fields over two client datasets: people with a city number, and the
// cities the number is looked up in.
#include <functional>

#include "cds_fixture.h"

using namespace data;

namespace {

// Runs the action and returns the UTF-8 message of a core::Exception it throws, or an empty string
// when nothing is thrown, so a missing error shows up as a mismatch against the expected text;
// exceptions of other types pass through.
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const core::Exception& e) {
        return core::ToUtf8(e.Message());
    }
    return {};
}

core::Variant Int(int32_t v) { return v; }
// Wraps the text in a std::u16string so the Variant holds a string value rather than a character
// pointer.
core::Variant Str(const char16_t* v) { return std::u16string(v); }

// Builds Cities already open with three rows, and Persons with its fields defined but left closed,
// so each test can change the lookup definition or the cache before calling CreateDataSet.
struct People {
    // Every dataset and field below is created with this owner, so the raw pointers are not
    // deleted by People itself.
    std::unique_ptr<components::TComponent> Owner = std::make_unique<components::TComponent>(nullptr);
    TClientDataSet* Cities;
    TClientDataSet* Persons;
    TIntegerField* Codigo;
    TIntegerField* Cidade;
    TStringField* CidadeNome;

    People()
    {
        Cities = new TClientDataSet(Owner.get());
        Cities->SetName(u"Cities");
        Cities->FieldDefs().Add(u"id", TFieldType::ftInteger);
        Cities->FieldDefs().Add(u"name", TFieldType::ftString, 20);
        Cities->CreateDataSet();
        Cities->AppendRecord({Int(1), Str(u"Lisboa")});
        Cities->AppendRecord({Int(2), Str(u"Porto")});
        Cities->AppendRecord({Int(3), Str(u"Faro")});
        // Leaves Cities on id 1, which the first test checks is unchanged after lookups.
        Cities->First();

        Persons = new TClientDataSet(Owner.get());
        Persons->SetName(u"Persons");
        // AppendRecord fills fields in creation order, so {Int(1), Int(2)} means codigo 1, cidade
        // 2.
        Codigo = AddInteger(u"codigo");
        Cidade = AddInteger(u"cidade");
        CidadeNome = new TStringField(Owner.get());
        CidadeNome->SetFieldName(u"cidadeNome");
        CidadeNome->SetSize(20);
        // Persons.cidade is matched against Cities.id and Cities.name is shown; for example cidade
        // 2 finds the row with id 2 and yields "Porto".
        CidadeNome->SetFieldKind(TFieldKind::fkLookup);
        CidadeNome->SetLookupDataSet(Cities);
        CidadeNome->SetKeyFields(u"cidade");
        CidadeNome->SetLookupKeyFields(u"id");
        CidadeNome->SetLookupResultField(u"name");
        CidadeNome->SetDataSet(Persons);
    }
    // Persons must already be assigned, because the new field is attached to it.
    TIntegerField* AddInteger(const char16_t* name)
    {
        auto* f = new TIntegerField(Owner.get());
        f->SetFieldName(name);
        f->SetDataSet(Persons);
        return f;
    }
};

} // namespace

TEST(LookupFields, ShowTheLookedUpValueAndFollowTheirKeyWhileEditing)
{
    People p;
    p.Persons->CreateDataSet();
    // The lookup field has no stored column in Persons.
    EXPECT_EQ(p.CidadeNome->FieldNo(), -1);
    p.Persons->AppendRecord({Int(1), Int(2)});
    EXPECT_EQ(p.CidadeNome->AsString(), u"Porto");
    EXPECT_EQ(p.CidadeNome->DisplayText(), u"Porto");

    // Changing the key recalculates the lookup before the record is posted.
    p.Persons->Edit();
    // Field writes need the dataset in edit mode, hence the Edit above.
    p.Cidade->SetAsInteger(3);
    EXPECT_EQ(p.CidadeNome->AsString(), u"Faro");
    p.Persons->Post();
    EXPECT_EQ(p.CidadeNome->AsString(), u"Faro");

    // No key, or a key the lookup dataset lacks: no value.
    p.Persons->AppendRecord({Int(2), core::Null()});
    EXPECT_TRUE(p.CidadeNome->IsNull());
    // 99 matches no Cities.id, so the result is null just as for the null key above.
    p.Persons->AppendRecord({Int(3), Int(99)});
    EXPECT_TRUE(p.CidadeNome->IsNull());

    // Every record of the window has its own value.
    p.Persons->First();
    // The first record's cidade was posted as 3, so it shows Faro again.
    EXPECT_EQ(p.CidadeNome->AsString(), u"Faro");
    // The lookup does not move the lookup dataset.
    EXPECT_EQ(p.Cities->FieldByName(u"id")->AsInteger(), 1);
}

TEST(LookupFields, TheCacheIsReadAtOpeningAndOnRefresh)
{
    People p;
    // The cache is switched on before opening, since the cached list is read when Persons opens.
    p.CidadeNome->SetLookupCache(true);
    p.Persons->CreateDataSet();
    p.Persons->AppendRecord({Int(1), Int(1)});
    EXPECT_EQ(p.CidadeNome->AsString(), u"Lisboa");

    p.Cities->First();
    p.Cities->Edit();
    p.Cities->FieldByName(u"name")->SetAsString(u"Lisbon");
    p.Cities->Post();
    p.Persons->Edit();
    p.Cidade->SetAsInteger(1);
    // Cities now says "Lisbon" for id 1, but the field answers from the list read at opening.
    EXPECT_EQ(p.CidadeNome->AsString(), u"Lisboa"); // still the cached value
    // Cancel drops the key change so the record is unchanged before the refresh.
    p.Persons->Cancel();
    p.CidadeNome->RefreshLookupList();
    p.Persons->Edit();
    p.Cidade->SetAsInteger(1);
    EXPECT_EQ(p.CidadeNome->AsString(), u"Lisbon");
    p.Persons->Cancel();

    // Turning the cache off while open looks the values up directly again.
    p.CidadeNome->SetLookupCache(false);
    p.Persons->Edit();
    p.Cidade->SetAsInteger(2);
    EXPECT_EQ(p.CidadeNome->AsString(), u"Porto");
    p.Persons->Cancel();
}

TEST(LookupFields, DefinitionErrorsKeepTheDatasetClosed)
{
    struct Case {
        const char* name;
        std::function<void(People&)> damage;
        const char* message;
    };
    // Each case breaks one part of a complete lookup definition; two key fields against the single
    // lookup key field id count as incomplete.
    const Case cases[] = {
        {"no result field", [](People& p) { p.CidadeNome->SetLookupResultField(u""); },
         "Lookup information for field 'cidadeNome' is incomplete"},
        {"no key fields", [](People& p) { p.CidadeNome->SetKeyFields(u""); },
         "Lookup information for field 'cidadeNome' is incomplete"},
        {"no lookup dataset", [](People& p) { p.CidadeNome->SetLookupDataSet(nullptr); },
         "Lookup information for field 'cidadeNome' is incomplete"},
        {"two keys for one", [](People& p) { p.CidadeNome->SetKeyFields(u"cidade;codigo"); },
         "Lookup information for field 'cidadeNome' is incomplete"},
        {"unknown key field", [](People& p) { p.CidadeNome->SetKeyFields(u"estado"); },
         "Persons: Field 'estado' not found"},
        {"unknown result field", [](People& p) { p.CidadeNome->SetLookupResultField(u"nome"); },
         "Cities: Field 'nome' not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case, so one damage never carries into the next.
        People p;
        c.damage(p);
        EXPECT_EQ(ErrorOf([&] { p.Persons->CreateDataSet(); }), c.message);
        EXPECT_FALSE(p.Persons->Active());
    }
}

TEST(LookupFields, DefinitionRulesAndAFreedLookupDataset)
{
    People p;
    // Persons cannot look values up in itself.
    EXPECT_EQ(ErrorOf([&] { p.CidadeNome->SetLookupDataSet(p.Persons); }), "Circular datalinks are not allowed");
    p.Persons->CreateDataSet();
    // Key fields cannot change while Persons is open, and the old value stays.
    EXPECT_EQ(ErrorOf([&] { p.CidadeNome->SetKeyFields(u"codigo"); }),
              "Persons: Cannot perform this operation on an open dataset");
    EXPECT_EQ(p.CidadeNome->KeyFields(), u"cidade");
    p.Persons->AppendRecord({Int(1), Int(3)});
    EXPECT_EQ(p.CidadeNome->AsString(), u"Faro");

    // The field forgets a lookup dataset that goes away instead of keeping a dangling reference.
    p.Cities->Free();
    EXPECT_EQ(p.CidadeNome->LookupDataSet(), nullptr);
    p.Persons->Edit();
    p.Cidade->SetAsInteger(2);
    EXPECT_TRUE(p.CidadeNome->IsNull());
    p.Persons->Cancel();
}

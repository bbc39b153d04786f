// What the abstract dataset does on its own: the filter settings refused on
// a forward-only dataset, the default answer of Lookup, block reading that
// starts from a pending edit, and the definition properties copied back from
// persistent fields.
#include "data/field_dataset.h"
#include "fixture.h"
#include "support/error_of.h"

using namespace memds;
using test_support::ErrorOf;

namespace {

// Subclassed only so the test can call the protected SetUniDirectional.
class TForwardOnly : public TMemDataSet {
public:
    using TMemDataSet::TMemDataSet;
    void MakeUniDirectional() { SetUniDirectional(true); }
};

} // namespace

TEST(BaseDataSet, FilterSettingsOnAForwardOnlyDataSetAreRefused)
{
    components::TComponent owner(nullptr);
    auto* ds = new TForwardOnly(&owner, TableColumns());
    ds->SetName(u"Cursor1");
    ds->MakeUniDirectional();
    // The message is the dataset's name, a colon, then the text.
    const std::string refused = "Cursor1: Operation not allowed on a unidirectional dataset";
    EXPECT_EQ(ErrorOf([&] { ds->SetFilter(u"codigo > 1"); }), refused);
    EXPECT_EQ(ErrorOf([&] { ds->SetFilteredProp(true); }), refused);
    EXPECT_EQ(ErrorOf([&] { ds->SetFilterOptionsProp({TFilterOption::foCaseInsensitive}); }), refused);
    EXPECT_EQ(ErrorOf([&] { ds->SetOnFilterRecord(TFilterRecordEvent::Bind(ds, [](TDataSet*, bool&) {})); }), refused);
    // Turning filtering off is allowed on a forward-only dataset and raises nothing.
    EXPECT_EQ(ErrorOf([&] { ds->SetFilteredProp(false); }), "");
    // The refused settings leave no options and no filter event behind.
    EXPECT_TRUE(ds->FilterOptions().Bits() == 0);
    EXPECT_FALSE(ds->OnFilterRecord());
}

TEST(BaseDataSet, LookupAndFindingAnswerFalse)
{
    Table t(3);
    t.Open();
    // The base Lookup answers false whatever the key, and FindFirst and FindNext find nothing.
    EXPECT_EQ(t.ds->Lookup(u"codigo", core::Variant{int32_t{2}}, u"nome"), core::Variant{false});
    EXPECT_FALSE(t.ds->FindFirst());
    EXPECT_FALSE(t.ds->FindNext());
}

TEST(BaseDataSet, BlockReadingFinishesAPendingEditFirst)
{
    Table t(3);
    t.Open();
    t.ds->Edit();
    t.codigo->SetAsInteger(40);
    // Turning on block reading posts the pending edit first, so row 0 already holds 40 while the
    // state is dsBlockRead.
    t.ds->SetBlockReadSizeProp(10);
    EXPECT_EQ(t.ds->State(), TDataSetState::dsBlockRead);
    EXPECT_EQ(t.ds->RowInt(0), 40);
    // A block size of 0 returns to browse, and the current record still shows the posted 40.
    t.ds->SetBlockReadSizeProp(0);
    EXPECT_EQ(t.ds->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(t.Current(), 40);
}

TEST(BaseDataSet, DefinitionsFromPersistentFieldsCarryTheirProperties)
{
    components::TComponent owner(nullptr);
    auto* ds = new TMemDataSet(&owner, TableColumns());
    auto* codigo = new TIntegerField(&owner);
    codigo->SetFieldName(u"codigo");
    codigo->SetRequired(true);
    codigo->SetReadOnly(true);
    codigo->SetDataSet(ds);
    auto* sigla = new TStringField(&owner);
    sigla->SetFieldName(u"sigla");
    sigla->SetSize(3);
    sigla->SetFixedChar(true);
    sigla->SetDataSet(ds);
    // Builds one definition from each persistent field attached through SetDataSet.
    ds->InitFieldDefsFromFields();
    ASSERT_EQ(ds->FieldDefs().Count(), 2);
    const TFieldDef* c = ds->FieldDefs().Items(0);
    EXPECT_TRUE(c->Required());
    // ReadOnly becomes the faReadonly attribute, while Required stays a property of its own.
    EXPECT_TRUE(c->Attributes().Contains(TFieldAttribute::faReadonly));
    EXPECT_FALSE(c->Attributes().Contains(TFieldAttribute::faFixed));
    const TFieldDef* s = ds->FieldDefs().Items(1);
    EXPECT_EQ(s->DataType(), TFieldType::ftString);
    EXPECT_EQ(s->Size(), 3);
    EXPECT_TRUE(s->Attributes().Contains(TFieldAttribute::faFixed));
    EXPECT_FALSE(s->Required());
}

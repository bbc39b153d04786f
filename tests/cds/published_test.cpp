// The client dataset's published properties as a form description stores
// them: an order by field names, filter options, stored definitions,
// record and field constraints, read back and applied when the form opens,
// and written again by the form writer.
#include <gtest/gtest.h>

#include "components/form_format.h"
#include "components/reader.h"
#include "components/writer.h"
#include "data/register_data_classes.h"
#include "scenario_helpers.h"
#include "support/error_of.h"

using namespace data;
using components::TValueType;
using test_support::ErrorOf;

namespace {

// Expressions that FormBytes stores. An empty text leaves the matching part out: the record
// constraint item, the field constraint with its message, or the default expression. The defaults
// store only the record constraint.
struct StoredProps {
    const char16_t* recordConstraint = u"codigo > 0";
    const char16_t* fieldConstraint = u"";
    const char16_t* defaultExpression = u"";
};

// Builds a form stream: a root Form2 with no properties, then the Pessoas dataset with its packet,
// Active, collections and sets, then its two field components. Each component is a header, a
// property list closed by ListEnd, and a child list closed by a second ListEnd, so every
// WriteListEnd here must pair with one of those.
cdstest::Bytes FormBytes(const StoredProps& props = {})
{
    const cdstest::Bytes data = cdstest::StoredData();
    core::TMemoryStream m;
    {
        components::TBinaryWriter w(m);
        w.WriteSignature();
        w.WriteRecordHeader({}, 0, u"TComponent", u"Form2");
        w.WriteListEnd();

        w.WriteRecordHeader({}, 0, u"TClientDataSet", u"Pessoas");
        // A dotted name addresses a property of a nested object; here the packet bytes go in as a
        // binary value.
        w.WriteStr(u"PersistDataPacket.Data");
        w.WriteBinary(data.data(), data.size());
        // Active comes before the constraints and definitions written after it, yet the tests
        // below expect all of them in effect once the form is loaded.
        w.WriteStr(u"Active");
        w.WriteBoolean(true);
        w.WriteStr(u"Constraints");
        w.WriteValue(TValueType::vaCollection);
        // With an empty record constraint the collection is written with no items.
        if (*props.recordConstraint) {
            w.WriteListBegin();
            w.WriteStr(u"CustomConstraint");
            w.WriteString(props.recordConstraint);
            w.WriteStr(u"ErrorMessage");
            w.WriteString(u"O codigo deve ser positivo");
            w.WriteListEnd();
        }
        // Closes the Constraints collection.
        w.WriteListEnd();
        w.WriteStr(u"FilterOptions");
        w.WriteSet({u"foCaseInsensitive"});
        w.WriteStr(u"IndexFieldNames");
        w.WriteString(u"nome");
        w.WriteStr(u"IncludeBlobsInDelta");
        w.WriteBoolean(true);
        w.WriteStr(u"StoreDefs");
        w.WriteBoolean(true);
        w.WriteStr(u"FieldDefs");
        w.WriteValue(TValueType::vaCollection);
        w.WriteListBegin();
        w.WriteStr(u"Name");
        w.WriteString(u"codigo");
        w.WriteStr(u"DataType");
        w.WriteIdent(u"ftInteger");
        w.WriteListEnd();
        w.WriteListEnd();
        w.WriteStr(u"IndexDefs");
        w.WriteValue(TValueType::vaCollection);
        w.WriteListBegin();
        w.WriteStr(u"Name");
        w.WriteString(u"porNome");
        w.WriteStr(u"Fields");
        w.WriteString(u"nome");
        w.WriteStr(u"Options");
        w.WriteSet({u"ixDescending"});
        w.WriteListEnd();
        w.WriteListEnd();
        // Closes the dataset's property list; the field components follow as its children.
        w.WriteListEnd();
        {
            w.WriteRecordHeader({}, 0, u"TIntegerField", u"Pessoascodigo");
            w.WriteStr(u"FieldName");
            w.WriteString(u"codigo");
            if (*props.fieldConstraint) {
                w.WriteStr(u"CustomConstraint");
                w.WriteString(props.fieldConstraint);
                w.WriteStr(u"ConstraintErrorMessage");
                w.WriteString(u"Codigo grande demais");
            }
            if (*props.defaultExpression) {
                w.WriteStr(u"DefaultExpression");
                w.WriteString(props.defaultExpression);
            }
            // The first ListEnd closes this field's properties and the second closes its empty
            // child list.
            w.WriteListEnd();
            w.WriteListEnd();
            w.WriteRecordHeader({}, 0, u"TStringField", u"Pessoasnome");
            w.WriteStr(u"FieldName");
            w.WriteString(u"nome");
            w.WriteStr(u"Size");
            w.WriteIntegerAs(TValueType::vaInt8, 50);
            w.WriteListEnd();
            w.WriteListEnd();
        }
        // These close the dataset's child list and then the form's.
        w.WriteListEnd();
        w.WriteListEnd();
        w.FlushBuffer();
    }
    return m.Bytes();
}

// Registering the data classes lets the reader create TClientDataSet and field components from the
// class names in the stream. The result is null when no component named Pessoas of that class was
// read.
TClientDataSet* Load(components::TComponent& form, const cdstest::Bytes& bytes)
{
    RegisterDataClasses();
    core::TMemoryStream s(bytes);
    components::TReader reader(s);
    reader.ReadRootComponent(&form);
    return dynamic_cast<TClientDataSet*>(form.FindComponent(u"Pessoas"));
}

} // namespace

TEST(PublishedProperties, AFormStoringThemLoadsAndAppliesThem)
{
    components::TComponent form(nullptr);
    TClientDataSet* ds = Load(form, FormBytes());
    ASSERT_NE(ds, nullptr);
    ASSERT_TRUE(ds->Active());
    EXPECT_EQ(ds->IndexFieldNames(), u"nome");
    EXPECT_EQ(ds->IndexFieldCount(), 1);
    EXPECT_TRUE(ds->FilterOptions().Contains(TFilterOption::foCaseInsensitive));
    EXPECT_TRUE(ds->IncludeBlobsInDelta());
    EXPECT_TRUE(ds->StoreDefs());
    ASSERT_EQ(ds->IndexDefs()->Count(), 1);
    EXPECT_EQ(ds->IndexDefs()->Items(0)->Fields(), u"nome");
    ASSERT_EQ(ds->Constraints()->Count(), 1);
    for (const auto& [c, n] : std::vector<std::pair<int, std::u16string>>{{1, u"bruno"}, {2, u"Alice"}, {3, u"carla"}})
        cdstest::AddRow(*ds, c, n);
    // IndexFieldNames nome orders the rows Alice, bruno, carla; switching to the stored porNome
    // index, which is descending, reverses that.
    EXPECT_EQ(cdstest::Names(*ds), (std::vector<std::string>{"Alice", "bruno", "carla"}));
    ds->SetIndexName(u"porNome");
    EXPECT_EQ(cdstest::Names(*ds), (std::vector<std::string>{"carla", "bruno", "Alice"}));
    // the stored record constraint is checked by the engine on post
    ds->Append();
    // -4 breaks codigo > 0, so Post raises the stored ErrorMessage rather than a generic text, and
    // Cancel drops the unposted row.
    ds->FieldByName(u"codigo")->SetAsInteger(-4);
    EXPECT_EQ(ErrorOf([&] { ds->Post(); }), "O codigo deve ser positivo");
    ds->Cancel();
}

TEST(PublishedProperties, WrittenAgainByTheFormWriter)
{
    components::TComponent form(nullptr);
    TClientDataSet* ds = Load(form, FormBytes());
    ASSERT_NE(ds, nullptr);
    core::TMemoryStream out;
    {
        components::TWriter writer(out);
        // WriteDescendent with no ancestor writes the dataset's properties and children in full;
        // reading them into a fresh root must give back the same settings and an active dataset.
        writer.WriteDescendent(ds, nullptr);
    }
    components::TComponent again(nullptr);
    auto* copy = new TClientDataSet(&again);
    core::TMemoryStream in(out.Bytes());
    components::TReader reader(in);
    reader.ReadRootComponent(copy);
    EXPECT_TRUE(copy->Active());
    EXPECT_EQ(copy->IndexFieldNames(), u"nome");
    EXPECT_TRUE(copy->FilterOptions().Contains(TFilterOption::foCaseInsensitive));
    EXPECT_TRUE(copy->IncludeBlobsInDelta());
    ASSERT_EQ(copy->IndexDefs()->Count(), 1);
    EXPECT_TRUE(copy->IndexDefs()->Items(0)->Options().Contains(TIndexOption::ixDescending));
    ASSERT_EQ(copy->Constraints()->Count(), 1);
    EXPECT_EQ(copy->Constraints()->Items(0)->CustomConstraint(), u"codigo > 0");
}

TEST(PublishedProperties, ConstraintsThatDoNotParseFailTheOpen)
{
    struct Case {
        StoredProps props;
        const char* message;
    };
    // Each case sets exactly one bad expression. The message is prefixed by the component that
    // holds it: Pessoas for the record constraint, and Pessoascodigo for the field-level ones.
    const Case cases[] = {
        {{u"codigo >", u"", u""},
         "Pessoas: Preparation of record constraint failed with error \"Expression expected but nothing found\""},
        {{u"", u"codigo codigo", u""},
         "Pessoascodigo: Preparation of field constraint failed with error \"Filter expression incorrectly "
         "terminated\""},
        {{u"", u"", u"'abc' +"},
         "Pessoascodigo: Preparation of default expression failed with error \"Expression expected but nothing "
         "found\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        components::TComponent form(nullptr);
        // Each load uses its own form, so a component from one case cannot satisfy the next.
        const std::string error = ErrorOf([&] { Load(form, FormBytes(c.props)); });
        EXPECT_EQ(error, c.message);
        auto* ds = dynamic_cast<TClientDataSet*>(form.FindComponent(u"Pessoas"));
        // The dataset is checked only if it was created; when it was, the failed open must leave
        // it inactive.
        if (ds) {
            EXPECT_FALSE(ds->Active());
        }
    }
}

TEST(PublishedProperties, FieldConstraintIsVerifiedAsTheValueIsWritten)
{
    components::TComponent form(nullptr);
    TClientDataSet* ds = Load(form, FormBytes({u"", u"codigo < 100", u""}));
    ASSERT_NE(ds, nullptr);
    ds->Append();
    // The field constraint is checked when the value is assigned, not at Post. 500 fails codigo <
    // 100 with the field's ConstraintErrorMessage, while 5 passes and posts one row.
    EXPECT_EQ(ErrorOf([&] { ds->FieldByName(u"codigo")->SetAsInteger(500); }), "Codigo grande demais");
    ds->FieldByName(u"codigo")->SetAsInteger(5);
    ds->Post();
    EXPECT_EQ(ds->RecordCount(), 1);
}

TEST(PublishedProperties, FieldOptionsAndChildDefinitionsAreReadAndWritten)
{
    // Builds a form directly: the FieldOptions modes go in as identifiers, and the FieldDefs item
    // endereco holds a nested ChildDefs collection with rua, size 30, and gets its type after the
    // children.
    core::TMemoryStream m;
    {
        components::TBinaryWriter w(m);
        w.WriteSignature();
        w.WriteRecordHeader({}, 0, u"TComponent", u"Form3");
        w.WriteListEnd();
        w.WriteRecordHeader({}, 0, u"TClientDataSet", u"Pessoas");
        w.WriteStr(u"FieldOptions.AutoCreateMode");
        w.WriteIdent(u"acCombineAlways");
        w.WriteStr(u"FieldOptions.PositionMode");
        w.WriteIdent(u"poFirst");
        w.WriteStr(u"StoreDefs");
        w.WriteBoolean(true);
        w.WriteStr(u"FieldDefs");
        w.WriteValue(TValueType::vaCollection);
        w.WriteListBegin();
        w.WriteStr(u"Name");
        w.WriteString(u"codigo");
        w.WriteStr(u"DataType");
        w.WriteIdent(u"ftInteger");
        w.WriteListEnd();
        w.WriteListBegin();
        w.WriteStr(u"Name");
        w.WriteString(u"endereco");
        w.WriteStr(u"ChildDefs");
        // The nested collection opens and closes its own item list inside the endereco item.
        w.WriteValue(TValueType::vaCollection);
        w.WriteListBegin();
        w.WriteStr(u"Name");
        w.WriteString(u"rua");
        w.WriteStr(u"DataType");
        w.WriteIdent(u"ftString");
        w.WriteStr(u"Size");
        w.WriteIntegerAs(TValueType::vaInt8, 30);
        w.WriteListEnd();
        w.WriteListEnd();
        w.WriteStr(u"DataType");
        w.WriteIdent(u"ftADT");
        w.WriteListEnd();
        // Closing in order: the FieldDefs collection, the Pessoas properties, the Pessoas
        // children, and the Form3 children.
        w.WriteListEnd();
        w.WriteListEnd();
        w.WriteListEnd();
        w.WriteListEnd();
        w.FlushBuffer();
    }
    components::TComponent form(nullptr);
    TClientDataSet* ds = Load(form, m.Bytes());
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->FieldOptions().AutoCreateMode, TFieldsAutoCreationMode::acCombineAlways);
    EXPECT_EQ(ds->FieldOptions().PositionMode, TFieldsPositionMode::poFirst);
    ASSERT_EQ(ds->FieldDefs().Count(), 2);
    TFieldDef* endereco = ds->FieldDefs().Items(1);
    ASSERT_TRUE(endereco->HasChildDefs());
    EXPECT_EQ(endereco->ChildDefs()->Items(0)->Name(), u"rua");
    EXPECT_EQ(endereco->ChildDefs()->Items(0)->Size(), 30);
    // CreateDataSet builds the nested field, which the field list finds under the dotted name
    // endereco.rua.
    ds->CreateDataSet();
    EXPECT_NE(ds->FieldList().Find(u"endereco.rua"), nullptr);

    // written again, read back the same
    core::TMemoryStream out;
    {
        components::TWriter writer(out);
        writer.WriteDescendent(ds, nullptr);
    }
    components::TComponent again(nullptr);
    auto* copy = new TClientDataSet(&again);
    core::TMemoryStream in(out.Bytes());
    components::TReader reader(in);
    reader.ReadRootComponent(copy);
    EXPECT_EQ(copy->FieldOptions().AutoCreateMode, TFieldsAutoCreationMode::acCombineAlways);
    EXPECT_EQ(copy->FieldOptions().PositionMode, TFieldsPositionMode::poFirst);
    ASSERT_EQ(copy->FieldDefs().Count(), 2);
    ASSERT_TRUE(copy->FieldDefs().Items(1)->HasChildDefs());
    EXPECT_EQ(copy->FieldDefs().Items(1)->ChildDefs()->Items(0)->Name(), u"rua");
}

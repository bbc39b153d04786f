// The typed accessors every field has (decimal, GUID, SQL time stamp),
// AssignValue, CopyFields, the flat field lists and edit masks on fields.
#include <cstring>
#include <functional>

#include "cds_fixture.h"
#include "core/datetime.h"
#include "data/field_object.h"

using namespace data;

namespace {

// Runs action and returns the message of any core::Exception it throws, converted to UTF-8. It
// returns an empty string when action completes, and other exception types pass through.
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const core::Exception& e) {
        return core::ToUtf8(e.Message());
    }
    return {};
}

// Creates a client dataset from the definitions that defs adds and leaves it appending a new
// record, so tests can write fields at once.
struct Typed {
    // Owner is declared before DS, so it already exists when the constructor passes it to the new
    // dataset.
    std::unique_ptr<components::TComponent> Owner = std::make_unique<components::TComponent>(nullptr);
    TClientDataSet* DS;
    explicit Typed(const std::function<void(TFieldDefs&)>& defs)
    {
        DS = new TClientDataSet(Owner.get());
        DS->SetName(u"Typed");
        defs(DS->FieldDefs());
        DS->CreateDataSet();
        DS->Append();
    }
    TField* F(const char16_t* name) { return DS->FieldByName(name); }
};

// preco is a BCD field with 2 decimals and precision 10, and chave is a GUID field of size 38.
void AllTypes(TFieldDefs& d)
{
    d.Add(u"codigo", TFieldType::ftInteger);
    d.Add(u"nome", TFieldType::ftString, 20);
    d.Add(u"preco", TFieldType::ftBCD, 2)->SetPrecision(10);
    d.Add(u"peso", TFieldType::ftFloat);
    d.Add(u"chave", TFieldType::ftGuid, 38);
    d.Add(u"quando", TFieldType::ftDateTime);
    d.Add(u"dia", TFieldType::ftDate);
}

// Converts a BCD value to text, recording a test failure if the conversion fails.
std::string BcdText(const TBcd& bcd)
{
    std::string text;
    EXPECT_TRUE(TryBcdToText(bcd, text));
    return text;
}

// Parses text into a BCD value, recording a test failure if the text is refused.
TBcd Bcd(const char* text)
{
    TBcd bcd;
    EXPECT_TRUE(TryTextToBcd(text, bcd));
    return bcd;
}

} // namespace

TEST(FieldAccessors, DecimalValues)
{
    Typed t(AllTypes);
    t.F(u"preco")->SetAsString(u"12.34");
    EXPECT_EQ(BcdText(t.F(u"preco")->AsBCD()), "12.34");
    t.F(u"preco")->SetAsBCDValue(Bcd("-7.5"));
    // -7.5 written as BCD reads back as exactly -7.5 through the float reader.
    EXPECT_EQ(t.F(u"preco")->AsFloat(), -7.5);
    t.F(u"codigo")->SetAsInteger(42);
    // An integer field can be read as BCD too.
    EXPECT_EQ(BcdText(t.F(u"codigo")->AsBCD()), "42");
    // A float field accepts BCD and reads it back both ways. 2.25 is exact in binary, so the float
    // comparison can be exact.
    t.F(u"peso")->SetAsBCDValue(Bcd("2.25"));
    EXPECT_EQ(t.F(u"peso")->AsFloat(), 2.25);
    EXPECT_EQ(BcdText(t.F(u"peso")->AsBCD()), "2.25");
    // A string field refuses to be read as BCD and names itself in the message.
    EXPECT_EQ(ErrorOf([&] { t.F(u"nome")->AsBCD(); }), "Cannot access field 'nome' as type BCD");
    // A damaged record is refused, not read past its digits.
    TBcd damaged;
    damaged.Precision = 200;
    // The setter rejects this value with the field's invalid-value message.
    EXPECT_EQ(ErrorOf([&] { t.F(u"preco")->SetAsBCDValue(damaged); }), "Invalid value for field 'preco'");
    t.F(u"codigo")->Clear();
    EXPECT_EQ(t.F(u"codigo")->AsBCD().Precision, 0); // null: the empty record
}

TEST(FieldAccessors, GuidValues)
{
    Typed t(AllTypes);
    // Every part of the GUID differs, so the string form shows them in order: the first three
    // groups come from the numbers and the last two from the eight bytes.
    TGuid g{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    t.F(u"chave")->SetAsGuidValue(g);
    EXPECT_EQ(t.F(u"chave")->AsString(), u"{12345678-9ABC-DEF0-0102-030405060708}");
    EXPECT_EQ(t.F(u"chave")->AsGuid(), g);
    t.F(u"chave")->Clear();
    // A cleared GUID field reads as a default-constructed TGuid.
    EXPECT_EQ(t.F(u"chave")->AsGuid(), TGuid{});
    EXPECT_EQ(ErrorOf([&] { t.F(u"codigo")->AsGuid(); }), "Cannot access field 'codigo' as type Guid");
    EXPECT_EQ(ErrorOf([&] { t.F(u"nome")->SetAsGuidValue(g); }), "Cannot access field 'nome' as type Guid");
    TGuid parsed;
    // A non-hex last digit and a lone group of digits are both rejected.
    EXPECT_FALSE(TryStringToGuid(u"{12345678-9ABC-DEF0-0102-03040506070G}", parsed));
    EXPECT_FALSE(TryStringToGuid(u"12345678", parsed));
}

TEST(FieldAccessors, SqlTimeStamps)
{
    Typed t(AllTypes);
    t.F(u"quando")->SetAsDateTime(core::EncodeDate(2022, 4, 20) + core::EncodeTime(13, 45, 10, 250));
    const TSQLTimeStamp ts = t.F(u"quando")->AsSQLTimeStamp();
    EXPECT_EQ(ts.Year, 2022);
    EXPECT_EQ(ts.Month, 4);
    EXPECT_EQ(ts.Day, 20);
    EXPECT_EQ(ts.Hour, 13);
    EXPECT_EQ(ts.Minute, 45);
    EXPECT_EQ(ts.Second, 10);
    // 250 milliseconds written come back as Fractions 250.
    EXPECT_EQ(ts.Fractions, 250u);
    // A date field takes the date part of a time stamp.
    t.F(u"dia")->SetAsSQLTimeStampValue(TSQLTimeStamp{1999, 12, 31, 0, 0, 0, 0});
    EXPECT_EQ(t.F(u"dia")->AsDateTime(), core::EncodeDate(1999, 12, 31));
    EXPECT_EQ(t.F(u"dia")->AsSQLTimeStampOffset().Day, 31);
    EXPECT_EQ(ErrorOf([&] {
                  // Month 13 is refused with the invalid-value message.
                  t.F(u"dia")->SetAsSQLTimeStampValue(TSQLTimeStamp{2022, 13, 1, 0, 0, 0, 0});
              }),
              "Invalid value for field 'dia'");
    EXPECT_EQ(ErrorOf([&] {
                  // Fractions of 1000 are refused, while 250 was accepted above.
                  t.F(u"dia")->SetAsSQLTimeStampValue(TSQLTimeStamp{2022, 1, 1, 0, 0, 0, 1000});
              }),
              "Invalid value for field 'dia'");
    // A default time stamp writes null.
    t.F(u"dia")->SetAsSQLTimeStampValue(TSQLTimeStamp{});
    EXPECT_TRUE(t.F(u"dia")->IsNull());
    EXPECT_EQ(ErrorOf([&] { t.F(u"nome")->AsSQLTimeStamp(); }), "Cannot access field 'nome' as type SQLTimeStamp");
}

TEST(FieldAccessors, AssignValueTakesTheWriterOfItsTag)
{
    Typed t(AllTypes);
    Typed other(AllTypes);
    other.F(u"nome")->SetAsString(u"copied");
    struct Case {
        const char16_t* field;
        TVarRec value;
        const char16_t* text;
    };
    // Each case writes a differently tagged TVarRec, and the field picks the writer for that tag.
    // int32, int64 and a Variant all land in an integer field; a string and a single character
    // land in a string field; a persistent field hands over its value; double and currency land in
    // a float field.
    const Case cases[] = {
        {u"codigo", int32_t{7}, u"7"},
        {u"codigo", int64_t{8}, u"8"},
        {u"codigo", core::Variant(int32_t{9}), u"9"},
        {u"nome", std::u16string(u"Ana"), u"Ana"},
        {u"nome", char16_t(u'x'), u"x"},
        {u"nome", static_cast<components::TPersistent*>(other.F(u"nome")), u"copied"},
        {u"peso", 1.5, u"1.5"},
        {u"peso", TCurrencyValue{2.5}, u"2.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::ToUtf8(c.text));
        t.F(c.field)->AssignValue(c.value);
        EXPECT_EQ(t.F(c.field)->AsString(), c.text);
    }
    // A null persistent clears the field.
    t.F(u"nome")->AssignValue(static_cast<components::TPersistent*>(nullptr));
    EXPECT_TRUE(t.F(u"nome")->IsNull());
    // A pointer value has no writer, so the integer field reports an invalid value.
    EXPECT_EQ(ErrorOf([&] { t.F(u"codigo")->AssignValue(TPointerValue{&t}); }), "Invalid value for field 'codigo'");
    // A boolean tag goes to the Boolean writer, which an integer field refuses.
    EXPECT_EQ(ErrorOf([&] { t.F(u"codigo")->AssignValue(true); }), "Cannot access field 'codigo' as type Boolean");
}

TEST(CopyFields, CopiesNamesakesAndCountsThem)
{
    Typed from([](TFieldDefs& d) {
        d.Add(u"codigo", TFieldType::ftInteger);
        d.Add(u"nome", TFieldType::ftString, 20);
        d.Add(u"extra", TFieldType::ftInteger);
    });
    from.F(u"codigo")->SetAsInteger(5);
    from.F(u"nome")->SetAsString(u"Bruno");
    from.DS->Post();
    Typed to([](TFieldDefs& d) {
        // Names match regardless of case and order. NOME and codigo find namesakes, while outro
        // and extra have none, so 2 fields are copied.
        d.Add(u"NOME", TFieldType::ftString, 20);
        d.Add(u"codigo", TFieldType::ftInteger);
        d.Add(u"outro", TFieldType::ftInteger);
    });
    EXPECT_EQ(to.DS->CopyFields(from.DS), 2);
    EXPECT_EQ(to.F(u"codigo")->AsInteger(), 5);
    EXPECT_EQ(to.F(u"nome")->AsString(), u"Bruno");
    EXPECT_TRUE(to.F(u"outro")->IsNull());
    to.DS->Post();
    // After Post the target is back in browse, and CopyFields requires edit or insert.
    EXPECT_EQ(ErrorOf([&] { to.DS->CopyFields(from.DS); }), "Typed: Dataset not in edit or insert mode");
}

TEST(FlatLists, ObjectViewListsNestedFieldsAndDefinitionsByFullName)
{
    Typed t([](TFieldDefs& d) {
        d.Add(u"codigo", TFieldType::ftInteger);
        TFieldDef* endereco = d.Add(u"endereco", TFieldType::ftADT);
        endereco->ChildDefs()->Add(u"rua", TFieldType::ftString, 30);
        endereco->ChildDefs()->Add(u"numero", TFieldType::ftInteger);
        TFieldDef* fones = d.Add(u"fones", TFieldType::ftArray, 2);
        fones->ChildDefs()->Add(u"fone", TFieldType::ftInteger);
    });
    ASSERT_TRUE(t.DS->ObjectView());
    // FieldCount counts only the top-level fields: codigo, endereco and fones.
    EXPECT_EQ(t.DS->FieldCount(), 3);
    // The flat lists go depth first: each object field is followed by its children, and array
    // elements are named by index, two here from the array's size of 2.
    const std::vector<std::u16string> names = {u"codigo", u"endereco", u"endereco.rua", u"endereco.numero",
                                               u"fones",  u"fones[0]", u"fones[1]"};
    TFieldList& fields = t.DS->FieldList();
    TFieldDefList& defs = t.DS->FieldDefList();
    ASSERT_EQ(fields.Count(), static_cast<int>(names.size()));
    ASSERT_EQ(defs.Count(), static_cast<int>(names.size()));
    for (int i = 0; i < fields.Count(); ++i) {
        EXPECT_EQ(fields.Names(i), names[static_cast<size_t>(i)]);
        EXPECT_EQ(fields.Fields(i)->FullName(), names[static_cast<size_t>(i)]);
        EXPECT_EQ(defs.Names(i), names[static_cast<size_t>(i)]);
    }
    // Lookup by full name ignores case. The field found has the plain name rua and sits at flat
    // index 2.
    TField* rua = fields.FieldByName(u"ENDERECO.RUA");
    EXPECT_EQ(rua->FieldName(), u"rua");
    EXPECT_EQ(fields.IndexOfObject(rua), 2);
    EXPECT_EQ(defs.FieldByName(u"endereco.numero")->DataType(), TFieldType::ftInteger);
    EXPECT_EQ(fields.Find(u"endereco.cep"), nullptr);
    EXPECT_EQ(ErrorOf([&] { fields.FieldByName(u"endereco.cep"); }), "Typed: Field 'endereco.cep' not found");
    // Index 7 is one past the last of the 7 entries.
    EXPECT_EQ(ErrorOf([&] { fields.Fields(7); }), "Typed: List index out of bounds (7)");

    // A child is no more modifiable than its object field.
    EXPECT_TRUE(rua->CanModify());
    // Making endereco read-only makes both its children unmodifiable, while codigo is unaffected.
    t.DS->FieldByName(u"endereco")->SetReadOnly(true);
    EXPECT_FALSE(rua->CanModify());
    EXPECT_FALSE(fields.FieldByName(u"endereco.numero")->CanModify());
    EXPECT_TRUE(t.DS->FieldByName(u"codigo")->CanModify());

    // The list follows the fields: closing drops the automatic ones.
    t.DS->Cancel();
    t.DS->Close();
    EXPECT_EQ(t.DS->FieldList().Count(), 0);
    t.DS->Open();
    EXPECT_EQ(t.DS->FieldList().Count(), static_cast<int>(names.size()));
}

TEST(EditMasks, DisplayTextIsFormattedAndWrittenTextIsStoredAsGiven)
{
    Typed t(AllTypes);
    TField* nome = t.F(u"nome");
    // Under this mask the stored text has no literal: 12345678 is kept as given, and the dash
    // appears only in DisplayText and EditMaskText.
    nome->SetEditMask(u"00000\\-000;0;_");
    nome->SetText(u"12345678");
    EXPECT_EQ(nome->AsString(), u"12345678");
    EXPECT_EQ(nome->Text(), u"12345678");
    EXPECT_EQ(nome->DisplayText(), u"12345-678");
    EXPECT_EQ(nome->EditMaskText(), u"12345-678");
    // The editor checks typed text against the mask; the field stores what it is given.
    nome->SetText(u"1234");
    EXPECT_EQ(nome->AsString(), u"1234");
    nome->SetText(u"12345678");
    nome->SetText(u""); // empty text is always accepted
    EXPECT_EQ(nome->AsString(), u"");
    // An empty value shows the mask's literal among blanks in DisplayText, and among the _ blank
    // character in EditMaskText.
    EXPECT_EQ(nome->DisplayText(), u"     -   ");
    EXPECT_EQ(nome->EditMaskText(), u"_____-___");

    // A mask that keeps its literals takes the text with them.
    nome->SetEditMask(u">LL-000;1;_");
    nome->SetText(u"ab-123");
    EXPECT_EQ(nome->AsString(), u"ab-123");
    EXPECT_EQ(nome->DisplayText(), u"AB-123");
    // Without a mask any text goes.
    nome->SetEditMask(u"");
    nome->SetText(u"anything");
    EXPECT_EQ(nome->DisplayText(), u"anything");
}

TEST(FieldAccessors, AnsiStringAndByteArrayWritersOfEveryField)
{
    Typed t([](TFieldDefs& d) {
        d.Add(u"nome", TFieldType::ftString, 10);
        d.Add(u"codigo", TFieldType::ftInteger);
        d.Add(u"bytes", TFieldType::ftBytes, 3);
    });
    // The accented text comes back unchanged through the ANSI writer and reader.
    t.F(u"nome")->SetAsAnsiString(u"caf\u00e9");
    EXPECT_EQ(t.F(u"nome")->AsAnsiString(), u"caf\u00e9");
    // An integer field parses ANSI text.
    t.F(u"codigo")->SetAsAnsiString(u"42");
    EXPECT_EQ(t.F(u"codigo")->AsInteger(), 42);
    // Three bytes fill the field's size of 3 exactly.
    t.F(u"bytes")->SetAsByteArray({1, 2, 3});
    EXPECT_EQ(t.F(u"bytes")->AsByteArray(), (core::Bytes{1, 2, 3}));
}

TEST(IndexFields, AKeyFieldWithoutAFieldOfItsOwnIsNamedByItsDefinition)
{
    // In object view the children of an object field are not fields of the
    // dataset; the definitions are numbered through the children, so "nome"
    // is the third definition of the list but has number 5.
    Typed t([](TFieldDefs& d) {
        d.Add(u"codigo", TFieldType::ftInteger);
        TFieldDef* endereco = d.Add(u"endereco", TFieldType::ftADT);
        endereco->ChildDefs()->Add(u"rua", TFieldType::ftString, 30);
        endereco->ChildDefs()->Add(u"numero", TFieldType::ftInteger);
        d.Add(u"nome", TFieldType::ftString, 20);
    });
    // Drops the record that Typed started appending before the index is built.
    t.DS->Cancel();
    engine::DSIDXDesc desc{};
    // Copies porRua with its terminating zero: 6 letters plus 1.
    std::memcpy(desc.szName, "porRua", 7);
    desc.iFields = 1;
    desc.iKeyFields[0] = 3; // endereco.rua
    t.DS->Check(t.DS->DSBase()->CreateIndex(&desc));
    t.DS->SetIndexName(u"porRua");
    ASSERT_EQ(t.DS->IndexFieldCount(), 1);
    // rua has no TField of its own in object view, so the message names the index field by its
    // definition.
    EXPECT_EQ(ErrorOf([&] { t.DS->IndexFields(0); }), "Typed: Cannot access index field 'rua'");
}

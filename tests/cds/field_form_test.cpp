// Values read and written with the native format off: the dataset converts
// between the stored form and the field's own (dates, times and date-times
// as TDateTime, decimals as currency, wide strings zero-terminated), and
// OnValidate sees the value being written either way. Also the refreshed
// properties of persistent fields and the size a blob field takes.
#include <cstring>
#include <functional>

#include "cds_fixture.h"
#include "core/datetime.h"
#include "data/field_blob.h"

using namespace data;

namespace {

struct FormTable {
    std::unique_ptr<components::TComponent> Owner = std::make_unique<components::TComponent>(nullptr);
    TClientDataSet* DS;
    FormTable()
    {
        DS = new TClientDataSet(Owner.get());
        DS->SetName(u"Forms");
        TFieldDefs& d = DS->FieldDefs();
        d.Add(u"dia", TFieldType::ftDate);
        d.Add(u"hora", TFieldType::ftTime);
        d.Add(u"quando", TFieldType::ftDateTime);
        d.Add(u"preco", TFieldType::ftBCD, 2)->SetPrecision(10);
        d.Add(u"wnome", TFieldType::ftWideString, 10);
        d.Add(u"vb", TFieldType::ftVarBytes, 4);
        d.Add(u"nome", TFieldType::ftString, 5);
        DS->CreateDataSet();
        DS->Append();
    }
    TField* F(const char16_t* name) { return DS->FieldByName(name); }
};

template <class T>
T ReadAs(TField* f)
{
    T value{};
    EXPECT_TRUE(f->GetData(&value, false));
    return value;
}

} // namespace

TEST(FieldForm, DatesAndTimesAreTDateTimeValues)
{
    FormTable t;
    const core::TDateTime day = core::EncodeDate(2022, 4, 20);
    const core::TDateTime time = core::EncodeTime(9, 30, 15, 250);
    struct Case {
        const char16_t* field;
        core::TDateTime value;
    } cases[] = {{u"dia", day}, {u"hora", time}, {u"quando", day + time}};
    for (const auto& c : cases) {
        SCOPED_TRACE(core::ToUtf8(c.field));
        TField* f = t.F(c.field);
        f->SetData(&c.value, false);
        EXPECT_DOUBLE_EQ(f->AsDateTime(), c.value);
        EXPECT_DOUBLE_EQ(ReadAs<double>(f), c.value);
    }
    // the stored forms
    int32_t dayNumber = 0;
    ASSERT_TRUE(t.F(u"dia")->GetData(&dayNumber));
    EXPECT_EQ(dayNumber, static_cast<int32_t>(day) + core::DateDelta);
    int32_t msecs = 0;
    ASSERT_TRUE(t.F(u"hora")->GetData(&msecs));
    EXPECT_EQ(msecs, ((9 * 60 + 30) * 60 + 15) * 1000 + 250);
    double stamp = 0;
    ASSERT_TRUE(t.F(u"quando")->GetData(&stamp));
    EXPECT_DOUBLE_EQ(stamp, (static_cast<double>(day) + core::DateDelta) * core::MSecsPerDay + msecs);
    // a null value is no value in either form
    t.F(u"dia")->Clear();
    double none = 0;
    EXPECT_FALSE(t.F(u"dia")->GetData(&none, false));
}

TEST(FieldForm, DecimalsAreCurrencyValues)
{
    FormTable t;
    TField* preco = t.F(u"preco");
    const int64_t amount = -123450; // -12.345 in ten-thousandths, kept to the field's 2 decimals
    preco->SetData(&amount, false);
    EXPECT_EQ(preco->AsString(), u"-12.35");
    EXPECT_EQ(ReadAs<int64_t>(preco), -123500);
    preco->SetAsString(u"99999999.99");
    EXPECT_EQ(ReadAs<int64_t>(preco), 999999999900);
    const int64_t tooLarge = 1'000'000'000'000'000; // 10^11: more digits than the field has
    EXPECT_THROW(preco->SetData(&tooLarge, false), EDatabaseError);
    EXPECT_EQ(preco->AsString(), u"99999999.99");
}

TEST(FieldForm, TextAndBytes)
{
    FormTable t;
    const char16_t wide[11] = u"\u00e1gua";
    t.F(u"wnome")->SetData(wide, false);
    EXPECT_EQ(t.F(u"wnome")->AsString(), u"\u00e1gua");
    char16_t back[11] = {};
    ASSERT_TRUE(t.F(u"wnome")->GetData(back, false));
    EXPECT_EQ(std::u16string(back), u"\u00e1gua");
    uint8_t stored[22] = {};
    ASSERT_TRUE(t.F(u"wnome")->GetData(stored));
    EXPECT_EQ(stored[0], 8); // the stored form: a length in bytes first
    EXPECT_EQ(stored[1], 0);

    const uint8_t bytes[6] = {3, 0, 'x', 'y', 'z'};
    t.F(u"vb")->SetData(bytes, false);
    uint8_t vb[6] = {};
    ASSERT_TRUE(t.F(u"vb")->GetData(vb, false));
    EXPECT_EQ(std::memcmp(vb, bytes, 5), 0);

    const char text[] = "abcdefgh"; // cut at the field's 5 characters
    t.F(u"nome")->SetData(text, false);
    EXPECT_EQ(t.F(u"nome")->AsString(), u"abcde");
    char nome[6] = {};
    ASSERT_TRUE(t.F(u"nome")->GetData(nome, false));
    EXPECT_STREQ(nome, "abcde");
}

TEST(FieldForm, OnValidateReadsTheValueBeingWrittenInEitherForm)
{
    FormTable t;
    TField* dia = t.F(u"dia");
    const core::TDateTime day = core::EncodeDate(2022, 4, 20);
    core::TDateTime seen = 0;
    double seenOwn = 0;
    dia->OnValidate = TFieldNotifyEvent::Bind(dia, [&](TField* f) {
        seen = f->AsDateTime();
        f->GetData(&seenOwn, false);
    });
    dia->SetData(&day, false);
    EXPECT_DOUBLE_EQ(seen, day);
    EXPECT_DOUBLE_EQ(seenOwn, day);
    dia->SetAsDateTime(day + 1);
    EXPECT_DOUBLE_EQ(seen, day + 1);
    EXPECT_DOUBLE_EQ(seenOwn, day + 1);
}

TEST(FieldBinding, RefreshedPersistentFieldsFollowTheirDefinition)
{
    components::TComponent owner(nullptr);
    auto* ds = new TClientDataSet(&owner);
    ds->FieldDefs().Add(u"codigo", TFieldType::ftInteger);
    ds->FieldDefs().Add(u"obs", TFieldType::ftMemo, 24);
    auto* codigo = new TIntegerField(&owner);
    codigo->SetFieldName(u"codigo");
    codigo->SetRequired(true);
    codigo->SetReadOnly(true);
    codigo->SetDataSet(ds);
    auto* obs = new TMemoField(&owner);
    obs->SetFieldName(u"obs");
    obs->SetSize(10);
    obs->SetDataSet(ds);
    ds->FieldOptions().UpdatePersistent = true;
    ds->CreateDataSet();
    EXPECT_FALSE(codigo->Required());
    EXPECT_FALSE(codigo->ReadOnly());
    // a blob field takes its size from the definition
    EXPECT_EQ(obs->Size(), ds->FieldDefs().Find(u"obs")->Size());
    EXPECT_NE(obs->Size(), 10);
}

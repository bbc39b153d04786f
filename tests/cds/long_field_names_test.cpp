// Field names longer than the table's descriptors hold (31 bytes) keep their
// whole name: in the field definitions after CreateDataSet, through saving
// and loading in every packet format, and in filters, searches and orders.
#include <gtest/gtest.h>

#include "cds_fixture.h"
#include "core/ustring.h"
#include "data/field_types.h"
#include "support/error_of.h"

using namespace data;

namespace {

const std::u16string kX = u"observacoes_do_cliente_para_entrega_x"; // 37 bytes
// Cut to 31 bytes, both kX and kY become "observacoes_do_cliente_para_ent". The two fields would
// then clash unless the whole names are kept.
const std::u16string kY = u"observacoes_do_cliente_para_entrega_y";
// 33 bytes; the 31st byte is the first of the two of "ç": the cut falls before it
const std::u16string kAddress = u"descrição_completa_do_endereço";
// This name sits exactly at the limit, so no cut applies to it at all.
const std::u16string kExact = u"abcdefghijklmnopqrstuvwxyz_1234"; // exactly 31 bytes

// Names are collected in definition order, so comparing with kAllNames also checks their order.
std::vector<std::u16string> DefNames(TClientDataSet& ds)
{
    std::vector<std::u16string> names;
    for (int i = 0; i < ds.FieldDefs().Count(); ++i)
        names.push_back(ds.FieldDefs().Items(i)->Name());
    return names;
}

struct LongNames {
    // Only the definitions are made here. Each test calls CreateDataSet itself.
    LongNames() : Owner(std::make_unique<components::TComponent>(nullptr)) { DS = Make(); }
    TClientDataSet* Make()
    {
        auto* ds = new TClientDataSet(Owner.get());
        ds->FieldDefs().Add(u"codigo", TFieldType::ftInteger);
        ds->FieldDefs().Add(kX, TFieldType::ftString, 20);
        ds->FieldDefs().Add(kY, TFieldType::ftInteger);
        ds->FieldDefs().Add(kAddress, TFieldType::ftWideString, 30);
        ds->FieldDefs().Add(kExact, TFieldType::ftInteger);
        return ds;
    }
    void Row(int id, const char16_t* x, int y, const char16_t* address)
    {
        DS->Append();
        DS->FieldByName(u"codigo")->SetAsInteger(id);
        DS->FieldByName(kX)->SetAsString(x);
        DS->FieldByName(kY)->SetAsInteger(y);
        DS->FieldByName(kAddress)->SetAsString(address);
        // kExact holds id times 100, so a search for 100 finds row 1.
        DS->FieldByName(kExact)->SetAsInteger(id * 100);
        DS->Post();
    }
    // The walk follows the current filter and index order and leaves the cursor at Eof.
    std::vector<int> Ids()
    {
        std::vector<int> ids;
        for (DS->First(); !DS->Eof(); DS->Next())
            ids.push_back(DS->FieldByName(u"codigo")->AsInteger());
        return ids;
    }
    std::unique_ptr<components::TComponent> Owner;
    TClientDataSet* DS;
};

const std::vector<std::u16string> kAllNames = {u"codigo", kX, kY, kAddress, kExact};

} // namespace

TEST(LongFieldNames, CreateDataSetKeepsThemAndTheyWorkEverywhere)
{
    LongNames t;
    t.DS->CreateDataSet();
    EXPECT_EQ(DefNames(*t.DS), kAllNames);
    for (const auto& name : kAllNames)
        EXPECT_NE(t.DS->FindField(name), nullptr) << core::ToUtf8(name);
    REQUIRE_ENGINE_EDITS(*t.DS);
    t.Row(1, u"portão azul", 30, u"Rua A");
    t.Row(2, u"deixar na portaria", 10, u"Rua B");
    t.Row(3, u"ligar antes", 20, u"Rua C");

    // The y values are 30, 10 and 20, so "> 15" keeps rows 1 and 3.
    t.DS->SetFilter(u"observacoes_do_cliente_para_entrega_y > 15");
    t.DS->SetFilteredProp(true);
    EXPECT_EQ(t.Ids(), (std::vector<int>{1, 3}));
    // The non-ASCII name is written in brackets inside the filter text.
    t.DS->SetFilter(u"[descrição_completa_do_endereço] = 'Rua C'");
    EXPECT_EQ(t.Ids(), std::vector<int>{3});
    t.DS->SetFilteredProp(false);

    EXPECT_TRUE(t.DS->Locate(kX, std::u16string(u"deixar na portaria"), 0));
    EXPECT_EQ(t.DS->FieldByName(u"codigo")->AsInteger(), 2);
    EXPECT_TRUE(t.DS->Locate(kAddress + u";" + kY, core::VarArrayOf({std::u16string(u"Rua C"), 20}), 0));
    EXPECT_EQ(t.DS->FieldByName(u"codigo")->AsInteger(), 3);
    EXPECT_TRUE(t.DS->Locate(kExact, 100, 0));
    EXPECT_EQ(t.DS->FieldByName(u"codigo")->AsInteger(), 1);

    // Ordering by y (10, 20, 30) gives the ids 2, 3, 1.
    t.DS->SetIndexFieldNames(kY);
    EXPECT_EQ(t.Ids(), (std::vector<int>{2, 3, 1}));
}

TEST(LongFieldNames, SavedAndLoadedInEveryFormat)
{
    for (const auto format : {TDataPacketFormat::dfBinary, TDataPacketFormat::dfXML, TDataPacketFormat::dfXMLUTF8}) {
        SCOPED_TRACE(static_cast<int>(format));
        LongNames t;
        t.DS->CreateDataSet();
        REQUIRE_ENGINE_EDITS(*t.DS);
        t.Row(1, u"portão azul", 30, u"Rua A");
        core::TMemoryStream saved;
        t.DS->SaveToStream(saved, format);
        // The stream is rewound so the load reads from the start of what was saved.
        saved.SetPosition(0);

        // The new dataset has no definitions of its own, so every name it ends up with comes from
        // the packet.
        auto* back = new TClientDataSet(t.Owner.get());
        back->LoadFromStream(saved);
        EXPECT_EQ(DefNames(*back), kAllNames);
        ASSERT_NE(back->FindField(kX), nullptr);
        EXPECT_EQ(back->FieldByName(kX)->AsString(), u"portão azul");
        EXPECT_EQ(back->FieldByName(kAddress)->AsString(), u"Rua A");
        EXPECT_EQ(back->FieldByName(kExact)->AsInteger(), 100);
    }
}

// Without definitions the table is made from the persistent fields, which
// then bind to it by their whole names.
TEST(LongFieldNames, PersistentFieldsWithoutDefinitions)
{
    components::TComponent owner(nullptr);
    auto* ds = new TClientDataSet(&owner);
    ds->SetName(u"Pedidos");
    auto* obs = new TStringField(&owner);
    // This name is 35 bytes long, past the 31-byte limit.
    obs->SetFieldName(u"observacoes_do_cliente_para_entrega");
    obs->SetSize(40);
    obs->SetDataSet(ds);
    auto* address = new TStringField(&owner);
    address->SetFieldName(kAddress);
    address->SetSize(40);
    address->SetDataSet(ds);
    // An empty error text means CreateDataSet raised nothing.
    EXPECT_EQ(test_support::ErrorOf([&] { ds->CreateDataSet(); }), "");
    ASSERT_TRUE(ds->Active());
    // The field numbers follow the order in which the fields were attached to the dataset.
    EXPECT_EQ(obs->FieldNo(), 1);
    EXPECT_EQ(address->FieldNo(), 2);
    ds->Append();
    obs->SetAsString(u"sem cebola");
    address->SetAsString(u"Rua D");
    ds->Post();
    // Closing and reopening reads the row back through the persistent fields, which are bound
    // again by their whole names.
    ds->Close();
    ds->Open();
    EXPECT_EQ(obs->AsString(), u"sem cebola");
    EXPECT_EQ(address->AsString(), u"Rua D");
}

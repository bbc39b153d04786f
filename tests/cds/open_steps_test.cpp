// Opening steps that prepare the table for the fields: field properties
// carried by the packet's column attributes, and internally calculated
// fields that the engine computes and keeps.
#include <gtest/gtest.h>

#include "../engine/packet_builder.h"
#include "components/form_format.h"
#include "scenario_helpers.h"
#include "support/error_of.h"

using namespace data;
using test_support::ErrorOf;

namespace {

// Tests how opening a client dataset turns a packet's column attributes into field properties, and
// how internally calculated fields get their values. The helpers build attribute entries and a
// two-column packet with PacketBuilder. FieldProps streams a DisplayLabel and a Visible value with
// a binary writer. PacketWithFieldAttrs carries those bytes in the codigo column's FIELDPROPS
// attribute, beside ORIGIN and PROVFLAGS. The tests hand that packet to SetDataPacket, which opens
// the dataset, and then read the fields back; a truncated property stream must make the open fail
// and leave the dataset inactive.
enginetest::Attr StringAttr(const char* name, const std::string& text)
{
    // The length prefix counts the terminating zero pushed below. "PESSOAS.CODIGO" has 14
    // characters, so the prefix is 15, followed by the 14 bytes and the 0.
    enginetest::Bytes b = enginetest::U16(static_cast<std::uint32_t>(text.size() + 1));
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    return {name, 0x00490002u, b};
}

enginetest::Attr BytesAttr(const char* name, const enginetest::Bytes& bytes)
{
    // Unlike StringAttr, the prefix is the exact byte count and nothing is appended after the
    // bytes.
    enginetest::Bytes b = enginetest::U16(static_cast<std::uint32_t>(bytes.size()));
    b.insert(b.end(), bytes.begin(), bytes.end());
    return {name, 0x004B0002u, b};
}

// Streamed property values as a form description holds them.
enginetest::Bytes FieldProps()
{
    core::TMemoryStream m;
    {
        components::TBinaryWriter w(m);
        w.WriteStr(u"DisplayLabel");
        w.WriteString(u"Código");
        w.WriteStr(u"Visible");
        w.WriteBoolean(false);
        w.WriteListEnd();
        // Flushing inside the inner block puts every buffered value into the memory stream before
        // its bytes are taken below.
        w.FlushBuffer();
    }
    return m.Bytes();
}

enginetest::Bytes PacketWithFieldAttrs(const enginetest::Bytes& fieldProps)
{
    enginetest::PacketBuilder b;
    // Only codigo carries ORIGIN, PROVFLAGS and FIELDPROPS; nome has just a width, which is why
    // its Origin is expected to be empty.
    b.cols = {{"codigo",
               0x00010004u,
               0,
               {StringAttr("ORIGIN", "PESSOAS.CODIGO"),
                {"PROVFLAGS", 0x00010001u, {7}},
                BytesAttr("FIELDPROPS", fieldProps)}},
              {"nome", 0x00490001u, 0, {enginetest::Width(50)}}};
    return b.Packet();
}

} // namespace

TEST(OpenSteps, FieldPropertiesComeFromTheColumnAttributes)
{
    components::TComponent owner(nullptr);
    auto* ds = new TClientDataSet(&owner);
    ds->SetName(u"Pessoas");
    ds->SetDataPacket(PacketWithFieldAttrs(FieldProps()));
    TField* codigo = ds->FieldByName(u"codigo");
    EXPECT_EQ(codigo->Origin(), u"PESSOAS.CODIGO");
    // The PROVFLAGS attribute written above must give a flag set that includes pfInKey.
    EXPECT_TRUE(codigo->ProviderFlags().Contains(TProviderFlag::pfInKey));
    EXPECT_EQ(codigo->DisplayLabel(), u"Código");
    EXPECT_FALSE(codigo->Visible());
    EXPECT_EQ(ds->FieldByName(u"nome")->Origin(), u"");
}

TEST(OpenSteps, DamagedFieldPropertiesFailTheOpenWithAReadError)
{
    components::TComponent owner(nullptr);
    auto* ds = new TClientDataSet(&owner);
    ds->SetName(u"Pessoas");
    enginetest::Bytes props = FieldProps();
    props.resize(props.size() - 4); // cut inside the second value
    EXPECT_NE(ErrorOf([&] { ds->SetDataPacket(PacketWithFieldAttrs(props)); }), "");
    EXPECT_FALSE(ds->Active());
}

TEST(OpenSteps, InternallyCalculatedFieldsAreComputedByTheEngine)
{
    cdstest::ProgramDataSet p;
    auto* dobro = new TIntegerField(p.Form.get());
    dobro->SetFieldName(u"dobro");
    dobro->SetFieldKind(TFieldKind::fkInternalCalc);
    dobro->SetDataSet(p.DataSet);
    int calls = 0;
    // The handler counts and writes only in the dsInternalCalc state, so the value checked later
    // is the one the engine computed and stored, not one from an ordinary calculated pass.
    p.DataSet->OnCalcFields = TDataSetNotifyEvent::Bind(p.DataSet, [&](TDataSet* d) {
        if (d->State() == TDataSetState::dsInternalCalc) {
            ++calls;
            dobro->SetAsInteger(p.Codigo->AsInteger() * 2);
        }
    });
    p.OpenStored();
    ASSERT_NE(p.DataSet->FieldDefs().IndexOf(u"dobro"), -1);
    EXPECT_TRUE(p.DataSet->FieldDefs().Items(p.DataSet->FieldDefs().IndexOf(u"dobro"))->InternalCalcField());
    cdstest::AddRow(*p.DataSet, 21, u"ana");
    EXPECT_GT(calls, 0);
    // 21 doubled is 42; after the edit to 5 the stored value becomes 10, and Lookup by codigo 5
    // finds that stored 10.
    EXPECT_EQ(dobro->AsInteger(), 42);
    p.DataSet->Edit();
    p.Codigo->SetAsInteger(5);
    p.DataSet->Post();
    EXPECT_EQ(dobro->AsInteger(), 10);
    EXPECT_EQ(p.DataSet->Lookup(u"codigo", core::Variant{int32_t{5}}, u"dobro"), core::Variant{int32_t{10}});
}

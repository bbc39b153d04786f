// Reading descriptions into components: the main form's description with
// stand-in classes, references, Loaded order, and every error text.
#include <fstream>

#include "../../tools/formtool/form_json.h"
#include "components/form_format_tree.h"
#include "components/reader.h"
#include "components/writer.h"
#include "form_test_util.h"
#include "platform/resources.h"
#include "standins.h"

using namespace components;
using namespace formtest;
using namespace standins;

namespace {

// Builds the main form's bytes from the JSON kept in the source tree. Every test that uses it
// therefore also depends on TreeFromJson and RawTreeToBytes rebuilding the stored description.
Bytes Tform1()
{
    std::ifstream in(std::string(SOURCE_ROOT) + "/program/forms/TFORM1.json");
    return RawTreeToBytes(formjson::TreeFromJson(formjson::json::parse(in)));
}

// A form description from JSON text (see form_json.h).
Bytes FromJson(const std::string& json) { return RawTreeToBytes(formjson::TreeFromJson(formjson::json::parse(json))); }

// The hook is moved into the reader before ReadRootComponent runs. With the default empty hook,
// errors leave as exceptions, which ErrorsCarryTheirTextsAndWrapping relies on. A hook that
// returns true lets reading go on past the failing property or record.
void ReadInto(TComponent* root, const Bytes& bytes, std::function<bool(const std::u16string&)> onError = {})
{
    core::TBytesView s(bytes.data(), bytes.size());
    TReader reader(s);
    reader.OnError = std::move(onError);
    reader.ReadRootComponent(root);
}

class FormReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log is a process-wide static. Each test clears it before creating the form, so
        // Created and Loaded hold only this test's components.
        TheLog().Clear();
        Form = std::make_unique<TForm1>(nullptr);
    }
    // Runs after every test, including failed ones, so fixups that a test leaves waiting are
    // removed before the next test counts them with GlobalFixupCount.
    void TearDown() override { RemoveFixupReferences(nullptr, u""); }
    std::unique_ptr<TForm1> Form;
};

// Created follows the order of records in the description. Loaded lists ClientDataSet1codigo and
// ClientDataSet1nome before ClientDataSet1, although both were created after it.
TEST_F(FormReader, Tform1CreatesResolvesAndLoadsInOrder)
{
    ReadInto(Form.get(), Tform1());
    TForm1& f = *Form;
    std::vector<std::u16string> created;
    for (TComponent* c : TheLog().Created)
        created.push_back(c->Name());
    EXPECT_EQ(created,
              (std::vector<std::u16string>{u"Form1", u"DBGrid1", u"DatePicker1", u"DataSource1", u"ClientDataSet1",
                                           u"ClientDataSet1codigo", u"ClientDataSet1nome"}));
    EXPECT_EQ(TheLog().Loaded,
              (std::vector<std::u16string>{u"Form1", u"DBGrid1", u"DatePicker1", u"DataSource1",
                                           u"ClientDataSet1codigo", u"ClientDataSet1nome", u"ClientDataSet1"}));
    // Every Loaded call must happen while csLoading is still set. Once reading ends, no component
    // may remain in csLoading or csReading.
    EXPECT_TRUE(TheLog().LoadedWhileNotLoading.empty());
    // TForm1::Loaded records whether the grid-to-source and source-to-set references were already
    // resolved when it ran.
    EXPECT_TRUE(TheLog().ReferencesSetBeforeLoaded);
    for (TComponent* c : TheLog().Created)
        EXPECT_FALSE(c->InState(TComponentState::csLoading) || c->InState(TComponentState::csReading))
            << core::ToUtf8(c->Name());

    // Owners, parents, published fields and references.
    ASSERT_TRUE(f.DBGrid1 && f.DatePicker1 && f.DataSource1 && f.ClientDataSet1 && f.ClientDataSet1codigo &&
                f.ClientDataSet1nome);
    // The form owns six components. The two fields are owned by the form, although their parent
    // component is ClientDataSet1.
    EXPECT_EQ(f.ComponentCount(), 6);
    EXPECT_EQ(f.ClientDataSet1codigo->Owner(), &f);
    EXPECT_EQ(f.ClientDataSet1codigo->GetParentComponent(), f.ClientDataSet1);
    EXPECT_EQ(f.DBGrid1->GetParentComponent(), &f);
    EXPECT_EQ(f.DBGrid1->DataSource, f.DataSource1);
    EXPECT_EQ(f.DataSource1->DataSet, f.ClientDataSet1);

    // Property values.
    EXPECT_EQ(f.Caption, u"Form1");
    EXPECT_EQ(f.ClientHeight, 476);
    EXPECT_EQ(f.ClientWidth, 787);
    EXPECT_EQ(f.Color, core::clBtnFace);
    EXPECT_EQ(f.Font()->Height, -11);
    EXPECT_EQ(f.Font()->Charset, core::DEFAULT_CHARSET);
    EXPECT_FALSE(f.OldCreateOrder);
    EXPECT_EQ(f.TextHeight, 13);
    EXPECT_EQ(f.DBGrid1->Width, 472);
    EXPECT_EQ(f.DBGrid1->TabOrder, 0);
    EXPECT_EQ(f.DatePicker1->Date, 44671.0);
    EXPECT_EQ(f.DatePicker1->DateFormat, u"dd/MM/yyyy");
    EXPECT_EQ(f.DatePicker1->Font()->Name, u"Segoe UI");
    // DesignInfo packs Top into the high 16 bits and Left into the low 16 bits. Both are filled
    // from the Left and Top properties that TNonVisual defines.
    EXPECT_EQ(f.DataSource1->DesignInfo(), 256 << 16 | 616);
    EXPECT_EQ(f.ClientDataSet1->DesignInfo(), 192 << 16 | 616);
    // Active was read while csLoading was set, so SetActive stored the value in StreamedActive.
    EXPECT_TRUE(f.ClientDataSet1->StreamedActive);
    const auto& data = f.ClientDataSet1->PersistDataPacket()->Data;
    ASSERT_EQ(data.size(), 70u);
    // Only the first eight of the 70 packet bytes are compared. The size check shows the binary
    // property was read whole.
    EXPECT_EQ(Hex(Bytes(data.begin(), data.begin() + 8)), "42 00 00 00 96 19 C0 5A");
    EXPECT_EQ(f.ClientDataSet1nome->FieldName, u"nome");
    EXPECT_EQ(f.ClientDataSet1nome->Size, 50);
}

// Writing the form just read must reproduce the description byte for byte. This covers left-out
// defaults, defined properties and the order of children.
TEST_F(FormReader, Tform1WritesBackToTheSameBytes)
{
    const Bytes bytes = Tform1();
    ReadInto(Form.get(), bytes);
    core::TMemoryStream out;
    WriteComponentToStream(out, Form.get());
    EXPECT_EQ(Hex(out.Bytes()), Hex(bytes));
}

TEST_F(FormReader, ResourcesAreReadByName)
{
    static const Bytes bytes = Tform1(); // registered bytes must stay
    platform::RegisterResource(platform::RT_RCDATA, u"TFORM1", bytes);
    // The resource registered as TFORM1 is found for this TForm1 instance. Reading it gives the
    // same values and the same seven Loaded calls as reading the bytes directly.
    EXPECT_TRUE(InitInheritedComponent(Form.get(), TStandIn::StaticClass()));
    EXPECT_EQ(Form->ClientWidth, 787);
    EXPECT_EQ(TheLog().Loaded.size(), 7u);
    // Asking for a name that has no registered resource fails with a message that names it.
    EXPECT_EQ(ErrorOf([&] { ReadComponentRes(u"TNOFORM", Form.get()); }), "Resource TNOFORM not found");
}

TEST_F(FormReader, SecondInstanceGetsAUniqueName)
{
    // The finder makes the first form visible globally by its name. When the second description
    // also names Form1, the second instance gets a suffixed name rather than a duplicate.
    const int finder = RegisterFindGlobalComponentProc([&](std::u16string_view name) -> TComponent* {
        return core::SameText(name, Form->Name()) ? Form.get() : nullptr;
    });
    ReadInto(Form.get(), Tform1());
    TForm1 second(nullptr);
    ReadInto(&second, Tform1());
    EXPECT_EQ(second.Name(), u"Form1_1");
    // Unregistered by the returned id, so later tests never meet a finder that captures this
    // test's Form.
    UnregisterFindGlobalComponentProc(finder);
}

// Wraps property and child JSON in a TForm1 root record named Form1, so each case writes only what
// differs.
std::string FormJson(const std::string& props, const std::string& children = "[]")
{
    return R"([{"class":"TForm1","name":"Form1","props":)" + props + R"(,"children":)" + children + "}]";
}

// Each case reads into a fresh TForm1. Faults inside a component carry the prefix "Error reading
// <component>.<path>: ", and a collection item nests a second prefix. Class, ancestor,
// duplicate-name, signature and between-record errors carry no prefix.
TEST_F(FormReader, ErrorsCarryTheirTextsAndWrapping)
{
    const struct {
        const char* Name;
        Bytes Description;
        const char* Message;
    } cases[] = {
        {"misspelt sub-property", FromJson(FormJson(R"([["Font.Nam","vaString","x"]])")),
         "Error reading Form1.Font.Nam: Property Nam does not exist"},
        {"unknown property", FromJson(FormJson(R"([["Bogus","vaInt8",1]])")),
         "Error reading Form1.Bogus: Property Bogus does not exist"},
        {"empty last path segment (its value is skipped, not read as the next name)",
         FromJson(FormJson(R"([["Font.","vaInt8",5],["Tag","vaInt8",7]])")),
         "Error reading Form1.Font.: Property Font. does not exist"},
        {"unknown path head", FromJson(FormJson(R"([["Nope.X","vaInt8",1]])")),
         "Error reading Form1.Nope.X: Property Nope.X does not exist"},
        {"path through a string", FromJson(FormJson(R"([["Caption.X","vaInt8",1]])")),
         "Error reading Form1.Caption.X: Invalid property path"},
        {"unknown colour", FromJson(FormJson(R"([["Color","vaIdent","clNoSuch"]])")),
         "Error reading Form1.Color: Invalid property value"},
        {"integer for a boolean", FromJson(FormJson(R"([["OldCreateOrder","vaInt8",0]])")),
         "Error reading Form1.OldCreateOrder: Invalid property value"},
        {"single for a float",
         FromJson(
             FormJson("[]", R"([{"class":"TDatePicker","name":"P","props":[["Date","vaSingle",1.5]],"children":[]}])")),
         "Error reading P.Date: Invalid property value"},
        {"extended out of range",
         B("'TPF0' 06 'TForm1' 05 'Form1' 00 0B 'TDatePicker' 01 'P' 04 'Date' 05 00 00 00 00 00 00 00 80 FE 7F 00 00 "
           "00"),
         "Error reading P.Date: Invalid property value"},
        {"unknown set element", FromJson(FormJson(R"([["Font.Style","vaSet",["fsBold","fsWide"]]])")),
         "Error reading Form1.Font.Style: Invalid property value"},
        {"unknown method", FromJson(FormJson(R"([["OnClick","vaIdent","NoSuchHandler"]])")),
         "Error reading Form1.OnClick: Invalid property value"},
        {"read-only property", FromJson(FormJson(R"([["ReadOnlyValue","vaInt8",1]])")),
         "Error reading Form1.ReadOnlyValue: Property is read-only"},
        {"defined binary property given an integer",
         FromJson(FormJson(
             "[]",
             R"([{"class":"TClientDataSet","name":"C","props":[["PersistDataPacket.Data","vaInt8",1]],"children":[]}])")),
         "Error reading C.PersistDataPacket.Data: Invalid property value"},
        {"collection item error",
         FromJson(FormJson(
             "[]",
             R"([{"class":"TClientDataSet","name":"C","props":[["Params","vaCollection",[[["Name","vaString","a"]],[["Bogus","vaInt8",1]]]]],"children":[]}])")),
         "Error reading C.Params: Error reading TParamItem.Bogus: Property Bogus does not exist"},
        {"unknown class", FromJson(FormJson("[]", R"([{"class":"TNoSuch","name":"X","props":[],"children":[]}])")),
         "Class TNoSuch not found"},
        {"missing ancestor",
         FromJson(
             FormJson("[]", R"([{"class":"TDBGrid","name":"G","flags":["ffInherited"],"props":[],"children":[]}])")),
         "Ancestor for 'G' not found"},
        {"duplicate name",
         FromJson(FormJson(
             "[]",
             R"([{"class":"TDBGrid","name":"G","props":[],"children":[]},{"class":"TDBGrid","name":"g","props":[],"children":[]}])")),
         "A component named g already exists"},
        {"bad signature", B("'TPF1' 06 'TForm1' 05 'Form1' 00 00"), "Invalid stream format"},
        {"cut inside a value", B("'TPF0' 06 'TForm1' 05 'Form1' 07 'Caption' 06 05 'Fo'"),
         "Error reading Form1.Caption: Stream read error"},
        {"cut between records", B("'TPF0' 06 'TForm1' 05 'Form1' 00"), "Stream read error"},
    };
    // The log is cleared per case because constructing each fresh form adds to it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TheLog().Clear();
        TForm1 form(nullptr);
        EXPECT_EQ(ErrorOf([&] { ReadInto(&form, c.Description); }), c.Message);
    }
}

TEST_F(FormReader, DeepNestingIsRejected)
{
    // The root's header is followed by kMaxFormNesting + 1 copies of the record and then
    // kMaxFormNesting + 2 zero bytes. The depth reaches past the limit, so reading must stop with
    // the format error.
    Bytes bytes = B("'TPF0' 06 'TForm1' 05 'Form1' 00");
    const Bytes record = B("07 'TDBGrid' 00 00");
    for (int i = 0; i <= kMaxFormNesting; ++i)
        bytes.insert(bytes.end(), record.begin(), record.end());
    bytes.insert(bytes.end(), static_cast<size_t>(kMaxFormNesting) + 2, 0x00);
    EXPECT_EQ(ErrorOf([&] { ReadInto(Form.get(), bytes); }), "Invalid stream format");
}

TEST_F(FormReader, ErrorHookSkipsPropertiesAndRecords)
{
    // The hook records each message and returns true, so reading goes on. The bad property is
    // skipped and Caption is still read. The record of the unknown class is skipped together with
    // its properties, and the TDBGrid after it is still created.
    std::vector<std::u16string> seen;
    ReadInto(Form.get(),
             FromJson(FormJson(R"([["Bogus","vaInt8",1],["Caption","vaString","Kept"]])",
                               R"([{"class":"TNoSuch","name":"X","props":[["A","vaInt8",1]],"children":[]},
                               {"class":"TDBGrid","name":"G","props":[["Width","vaInt16",300]],"children":[]}])")),
             [&](const std::u16string& m) {
                 seen.push_back(m);
                 return true;
             });
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"Error reading Form1.Bogus: Property Bogus does not exist",
                                                 u"Class TNoSuch not found"}));
    EXPECT_EQ(Form->Caption, u"Kept");
    // Only G is owned by the form; nothing is made for the TNoSuch record.
    ASSERT_EQ(Form->ComponentCount(), 1);
    EXPECT_EQ(static_cast<TDBGrid*>(Form->Components(0))->Width, 300);
}

// An unqualified unknown name leaves the reference nil at once. A qualified FormB.Set waits as a
// global fixup until a form named FormB is read and found through the registered finder.
TEST_F(FormReader, ReferencesResolveByNameOrWait)
{
    // Unknown unqualified name: nil, no error.
    ReadInto(
        Form.get(),
        FromJson(FormJson(
            "[]", R"([{"class":"TDataSource","name":"S","props":[["DataSet","vaIdent","Nowhere"]],"children":[]}])")));
    EXPECT_EQ(static_cast<TDataSource*>(Form->FindComponent(u"S"))->DataSet, nullptr);

    // A reference into a form not read yet waits; reading that form resolves it.
    TForm1 a(nullptr);
    ReadInto(
        &a,
        FromJson(
            R"([{"class":"TForm1","name":"FormA","props":[],"children":[{"class":"TDataSource","name":"S","props":[["DataSet","vaIdent","FormB.Set"]],"children":[]}]}])"));
    auto* source = static_cast<TDataSource*>(a.FindComponent(u"S"));
    EXPECT_EQ(source->DataSet, nullptr);
    EXPECT_EQ(GlobalFixupCount(), 1u);
    TForm1 b(nullptr);
    const int finder = RegisterFindGlobalComponentProc([&](std::u16string_view name) -> TComponent* {
        // The finder answers only once b carries the name FormB, which it gets while its own
        // description is read.
        return core::SameText(name, u"FormB") && b.Name() == u"FormB" ? &b : nullptr;
    });
    ReadInto(
        &b,
        FromJson(
            R"([{"class":"TForm1","name":"FormB","props":[],"children":[{"class":"TClientDataSet","name":"Set","props":[],"children":[]}]}])"));
    UnregisterFindGlobalComponentProc(finder);
    // Reading b resolves the reference that a left waiting and removes its fixup.
    EXPECT_EQ(source->DataSet, b.FindComponent(u"Set"));
    EXPECT_EQ(GlobalFixupCount(), 0u);
}

// Destroying the form that holds the pending reference to FormC removes its fixup. The count drops
// to zero even though FormC is never read.
TEST_F(FormReader, DestroyedObjectsLeaveNoPendingFixups)
{
    {
        TForm1 a(nullptr);
        ReadInto(
            &a,
            FromJson(
                R"([{"class":"TForm1","name":"FormA","props":[],"children":[{"class":"TDataSource","name":"S","props":[["DataSet","vaIdent","FormC.Set"]],"children":[]}]}])"));
        EXPECT_EQ(GlobalFixupCount(), 1u);
    }
    EXPECT_EQ(GlobalFixupCount(), 0u);
}

// In the first read, an empty collection on an inherited component keeps the item already present.
// In the second read, a non-empty collection replaces the items, so exactly two remain, and the
// explicit index 7 does not place the item at position 7.
TEST_F(FormReader, StoredCollectionsReplaceItemsUnlessEmpty)
{
    auto* cds = new TClientDataSet(Form.get());
    cds->SetName(u"C");
    static_cast<TParamItem*>(cds->Params()->Add())->Name = u"own";
    ReadInto(
        Form.get(),
        FromJson(FormJson(
            "[]",
            R"([{"class":"TClientDataSet","name":"C","flags":["ffInherited"],"props":[["Params","vaCollection",[]]],"children":[]}])")));
    ASSERT_EQ(cds->Params()->Count(), 1);
    ReadInto(
        Form.get(),
        FromJson(FormJson(
            "[]",
            R"([{"class":"TClientDataSet","name":"C","flags":["ffInherited"],"props":[["Params","vaCollection",[[["Name","vaString","a"]],{"index":7,"props":[["Name","vaString","b"]]}]]],"children":[]}])")));
    ASSERT_EQ(cds->Params()->Count(), 2);
    EXPECT_EQ(static_cast<TParamItem*>(cds->Params()->Items(1))->Name, u"b");
}

// "formclick" binds to the published FormClick method despite the different case. vaNil clears the
// event again.
TEST_F(FormReader, EventsBindToTheRootsMethods)
{
    ReadInto(Form.get(), FromJson(FormJson(R"([["OnClick","vaIdent","formclick"]])")));
    EXPECT_TRUE(static_cast<bool>(Form->OnClick));
    ReadInto(Form.get(), FromJson(FormJson(R"([["OnClick","vaNil",null]])")));
    EXPECT_FALSE(static_cast<bool>(Form->OnClick));
}

} // namespace

// The client dataset saving XML packets (dfXML, dfXMLUTF8, a ".xml" file
// name) and loading them back from streams and files.
#include <filesystem>
#include <string>

#include "cds_fixture.h"

using namespace data;
using cdstest::ProgramDataSet;

namespace {

// Appends and posts one row with the given codigo and nome.
void Add(TClientDataSet& ds, int codigo, const std::u16string& nome)
{
    ds.Append();
    ds.FieldByName(u"codigo")->SetAsInteger(codigo);
    ds.FieldByName(u"nome")->SetAsString(nome);
    ds.Post();
}

// Renders every row from the first as "codigo=nome;", for example "1=Ana;2=Bia;", so a whole table
// compares as one string. It leaves the cursor at Eof.
std::u16string Rows(TClientDataSet& ds)
{
    std::u16string out;
    ds.First();
    while (!ds.Eof()) {
        out += core::FromUtf8(std::to_string(ds.FieldByName(u"codigo")->AsInteger())) + u"=" +
               ds.FieldByName(u"nome")->AsString() + u";";
        ds.Next();
    }
    return out;
}

// Copies the saved bytes into a std::string so the XML can be searched for substrings.
std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

} // namespace

TEST(ClientDataSetXml, StreamsInBothXmlFormatsReadBack)
{
    // Each format gets a fresh dataset, which is saved, inspected as text, and loaded into a
    // second dataset.
    for (TDataPacketFormat format : {TDataPacketFormat::dfXML, TDataPacketFormat::dfXMLUTF8}) {
        ProgramDataSet p;
        p.OpenStored();
        TClientDataSet& ds = *p.DataSet;
        if (!cdstest::EngineEdits(ds))
            GTEST_SKIP() << "engine build without editing";
        Add(ds, 1, u"Ana & <Bia>");
        Add(ds, 2, u"Jo\u00e3o \u20ac");
        core::TMemoryStream saved;
        ds.SaveToStream(saved, format);
        const std::string xml = Text(saved.Bytes());
        // rfind with position 0 only matches at the start, so this checks that the output begins
        // with the XML declaration.
        EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" ", 0), 0u) << xml;
        // Attribute values escape &, < and >.
        EXPECT_NE(xml.find("nome=\"Ana &amp; &lt;Bia&gt;\""), std::string::npos) << xml;
        // 8-bit documents hold the code page's bytes, UTF-8 ones UTF-8
        EXPECT_NE(xml.find(format == TDataPacketFormat::dfXML ? "Jo\xE3o \x80" : "Jo\xC3\xA3o \xE2\x82\xAC"),
                  std::string::npos);

        ProgramDataSet q;
        // The stream is rewound so that loading reads from the start of what was just written.
        saved.SetPosition(0);
        q.DataSet->LoadFromStream(saved);
        EXPECT_EQ(q.DataSet->State(), TDataSetState::dsBrowse);
        // Field 1 is "nome". Its width of 50 survives the round trip through XML.
        EXPECT_EQ(q.DataSet->FieldDefs().Items(1)->Size(), 50);
        EXPECT_EQ(Rows(*q.DataSet), u"1=Ana & <Bia>;2=Jo\u00e3o \u20ac;");
    }
}

TEST(ClientDataSetXml, XmlFileNameSelectsXmlAndLoadsBack)
{
    // The directory name includes the run's random seed, so runs with different seeds use
    // different directories.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("cds_xml_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    const std::u16string name = core::FromUtf8((dir / "table.xml").string());
    {
        ProgramDataSet p;
        p.OpenStored();
        p.DataSet->SaveToFile(name);
        ProgramDataSet q;
        q.DataSet->LoadFromFile(name);
        EXPECT_EQ(q.DataSet->State(), TDataSetState::dsBrowse);
        EXPECT_EQ(q.DataSet->FieldDefs().Count(), 2);
    }
    const std::string xml = Text(core::LoadFile((dir / "table.xml").string()));
    std::filesystem::remove_all(dir);
    // The exact text written for an empty two-column table.
    EXPECT_EQ(xml, "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                   "<FIELD attrname=\"codigo\" fieldtype=\"i4\"/><FIELD attrname=\"nome\" fieldtype=\"string\" "
                   "WIDTH=\"50\"/></FIELDS><PARAMS/></METADATA><ROWDATA></ROWDATA></DATAPACKET>");
}

// After Close, saving writes the packet the dataset holds, converted to XML when asked. Saving
// with no format gives a stream that does not start with "<?xml".
TEST(ClientDataSetXml, AClosedDataSetWritesItsHeldPacketInTheFormatAskedFor)
{
    ProgramDataSet p;
    p.OpenStored();
    TClientDataSet& ds = *p.DataSet;
    if (!cdstest::EngineEdits(ds))
        GTEST_SKIP() << "engine build without editing";
    Add(ds, 1, u"Ana");
    ds.Close(); // the table is held as a binary packet now
    for (TDataPacketFormat format : {TDataPacketFormat::dfXML, TDataPacketFormat::dfXMLUTF8}) {
        core::TMemoryStream saved;
        ds.SaveToStream(saved, format);
        const std::string xml = Text(saved.Bytes());
        EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" ", 0), 0u) << xml;
        ProgramDataSet q;
        saved.SetPosition(0);
        q.DataSet->LoadFromStream(saved);
        EXPECT_EQ(Rows(*q.DataSet), u"1=Ana;");
    }
    core::TMemoryStream binary;
    ds.SaveToStream(binary);
    EXPECT_NE(Text(binary.Bytes()).rfind("<?xml", 0), 0u);
    // a file as well: the format asked for, or the one its ".xml" name selects
    const auto dir = std::filesystem::temp_directory_path() /
                     ("cds_held_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    struct FileCase {
        const char* name;
        TDataPacketFormat format;
        bool xml;
    };
    // An ".xml" name gives XML even when dfBinary is asked for. A ".cds" name follows the format
    // argument. Every file loads back to the same row.
    for (const FileCase& c :
         {FileCase{"a.xml", TDataPacketFormat::dfBinary, true}, FileCase{"b.cds", TDataPacketFormat::dfXMLUTF8, true},
          FileCase{"c.cds", TDataPacketFormat::dfBinary, false}}) {
        const std::string path = (dir / c.name).string();
        ds.SaveToFile(core::FromUtf8(path), c.format);
        EXPECT_EQ(Text(core::LoadFile(path)).rfind("<?xml", 0) == 0, c.xml) << c.name;
        ProgramDataSet q;
        q.DataSet->LoadFromFile(core::FromUtf8(path));
        EXPECT_EQ(Rows(*q.DataSet), u"1=Ana;") << c.name;
    }
    std::filesystem::remove_all(dir);
    ds.Open();
    // Reopening after all the saves still gives the single row.
    EXPECT_EQ(Rows(ds), u"1=Ana;"); // the held packet is still the binary one
}

// The main form's stored description: the JSON kept in the repository, the
// bytes the project's writer makes of it, and the embedded resource.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "../../tools/formtool/form_json.h"
#include "components/form_format_tree.h"
#include "form_test_util.h"
#if __has_include("form_resources.h")
#include "form_resources.h"
// FORMS_EMBEDDED is defined only when the generated resource header can be included; the last test
// uses it to choose between checking the resource and skipping.
#define FORMS_EMBEDDED 1
#endif

using namespace components;
using namespace formtest;

namespace {

// Reads the stored JSON under SOURCE_ROOT, builds a raw component tree from it and serialises that
// tree with the project's writer. Every test here starts from this result, so a change to the JSON
// or to the writer shows up in all of them.
Bytes Tform1FromJson()
{
    std::ifstream in(std::string(SOURCE_ROOT) + "/program/forms/TFORM1.json");
    // EXPECT rather than ASSERT because the function returns a value: a missing file is reported,
    // but the parse below still runs on the failed stream.
    EXPECT_TRUE(in.good());
    return RawTreeToBytes(formjson::TreeFromJson(formjson::json::parse(in)));
}

// True when needle occurs as one contiguous run anywhere in hay. An empty needle is found in any
// non-empty hay, because std::search then returns hay.begin().
bool Contains(const Bytes& hay, const Bytes& needle)
{
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// Appends one line per property in depth-first order: a component's own properties first, then
// each child's, recursively. The resulting list therefore follows the order in which entries
// appear in the stream. Each line reads "Name:Class Path Tag Value".
void Flatten(const TRawComponent& c, std::vector<std::string>& out)
{
    for (const auto& p : c.Props) {
        // Values are shown as their JSON dump, so strings keep their quotes and empty sets and
        // collections show as [].
        std::string v = formjson::detail::ValueToJson(p.Value).dump();
        // Binary values are replaced by their length, so the expected list needs no blob; the data
        // packet shows as "70 bytes".
        if (p.Value.Type == TValueType::vaBinary)
            v = std::to_string(p.Value.Bytes.size()) + " bytes";
        out.push_back(core::ToUtf8(c.Name) + ":" + core::ToUtf8(c.ClassName) + " " + core::ToUtf8(p.Path) + " " +
                      std::string(ValueTypeName(p.Value.Type)) + " " + v);
    }
    for (const auto& ch : c.Children)
        Flatten(ch, out);
}

TEST(Tform1, StoredJsonGivesThe995Bytes)
{
    const Bytes bytes = Tform1FromJson();
    // ASSERT, so the slices below never reach past a shorter buffer.
    ASSERT_EQ(bytes.size(), 995u);
    // The opening bytes pin the stream header and the start of the first property, so a change in
    // how the root record begins fails here first.
    EXPECT_EQ(Hex(Bytes(bytes.begin(), bytes.begin() + 24)),
              "54 50 46 30 06 54 46 6F 72 6D 31 05 46 6F 72 6D 31 04 4C 65 66 74 02 00");
    // A zero byte ends a list in this format, so the trailing zeros close the nested lists of the
    // last components.
    EXPECT_EQ(Hex(Bytes(bytes.end() - 4, bytes.end())), "00 00 00 00");
    // The byte runs the format's worked example quotes.
    for (const char* run :
         {"07 'Caption' 06 05 'Form1'", "0C 'ClientHeight' 03 DC 01", "05 'Color' 07 09 'clBtnFace'",
          "0A 'Font.Style' 0B 00", "0E 'OldCreateOrder' 08", "04 'Date' 05 00 00 00 00 00 00 7F AE 0E 40",
          "0A 'Aggregates' 0E 00", "'DataSet' 07 0E 'ClientDataSet1' 04 'Left' 03 68 02 03 'Top' 03 00 01"})
        EXPECT_TRUE(Contains(bytes, B(run))) << run;
}

// Reads the written bytes back with the binary reader and flattens the result. Both the writer's
// output and the reader's parse of it must therefore agree with the list, including its order,
// which the byte-run test above does not check.
TEST(Tform1, EntriesInFileOrder)
{
    const Bytes bytes = Tform1FromJson();
    core::TBytesView s(bytes.data(), bytes.size());
    TBinaryReader r(s);
    std::vector<std::string> entries;
    Flatten(ReadRawTree(r), entries);
    const std::vector<std::string> expected = {
        R"(Form1:TForm1 Left vaInt8 0)",
        R"(Form1:TForm1 Top vaInt8 0)",
        R"(Form1:TForm1 Caption vaString "Form1")",
        R"(Form1:TForm1 ClientHeight vaInt16 476)",
        R"(Form1:TForm1 ClientWidth vaInt16 787)",
        R"(Form1:TForm1 Color vaIdent "clBtnFace")",
        R"(Form1:TForm1 Font.Charset vaIdent "DEFAULT_CHARSET")",
        R"(Form1:TForm1 Font.Color vaIdent "clWindowText")",
        R"(Form1:TForm1 Font.Height vaInt8 -11)",
        R"(Form1:TForm1 Font.Name vaString "Tahoma")",
        R"(Form1:TForm1 Font.Style vaSet [])",
        R"(Form1:TForm1 OldCreateOrder vaFalse false)",
        R"(Form1:TForm1 PixelsPerInch vaInt8 96)",
        R"(Form1:TForm1 TextHeight vaInt8 13)",
        R"(DBGrid1:TDBGrid Left vaInt8 8)",
        R"(DBGrid1:TDBGrid Top vaInt8 24)",
        R"(DBGrid1:TDBGrid Width vaInt16 472)",
        R"(DBGrid1:TDBGrid Height vaInt16 232)",
        R"(DBGrid1:TDBGrid DataSource vaIdent "DataSource1")",
        R"(DBGrid1:TDBGrid TabOrder vaInt8 0)",
        R"(DBGrid1:TDBGrid TitleFont.Charset vaIdent "DEFAULT_CHARSET")",
        R"(DBGrid1:TDBGrid TitleFont.Color vaIdent "clWindowText")",
        R"(DBGrid1:TDBGrid TitleFont.Height vaInt8 -11)",
        R"(DBGrid1:TDBGrid TitleFont.Name vaString "Tahoma")",
        R"(DBGrid1:TDBGrid TitleFont.Style vaSet [])",
        R"(DatePicker1:TDatePicker Left vaInt16 376)",
        R"(DatePicker1:TDatePicker Top vaInt16 344)",
        R"(DatePicker1:TDatePicker Date vaExtended 44671.0)",
        R"(DatePicker1:TDatePicker DateFormat vaString "dd/MM/yyyy")",
        R"(DatePicker1:TDatePicker Font.Charset vaIdent "DEFAULT_CHARSET")",
        R"(DatePicker1:TDatePicker Font.Color vaIdent "clWindowText")",
        R"(DatePicker1:TDatePicker Font.Height vaInt8 -16)",
        R"(DatePicker1:TDatePicker Font.Name vaString "Segoe UI")",
        R"(DatePicker1:TDatePicker Font.Style vaSet [])",
        R"(DatePicker1:TDatePicker TabOrder vaInt8 1)",
        R"(DataSource1:TDataSource DataSet vaIdent "ClientDataSet1")",
        R"(DataSource1:TDataSource Left vaInt16 616)",
        R"(DataSource1:TDataSource Top vaInt16 256)",
        R"(ClientDataSet1:TClientDataSet PersistDataPacket.Data vaBinary 70 bytes)",
        R"(ClientDataSet1:TClientDataSet Active vaTrue true)",
        R"(ClientDataSet1:TClientDataSet Aggregates vaCollection [])",
        R"(ClientDataSet1:TClientDataSet Params vaCollection [])",
        R"(ClientDataSet1:TClientDataSet Left vaInt16 616)",
        R"(ClientDataSet1:TClientDataSet Top vaInt16 192)",
        R"(ClientDataSet1codigo:TIntegerField FieldName vaString "codigo")",
        R"(ClientDataSet1nome:TStringField FieldName vaString "nome")",
        R"(ClientDataSet1nome:TStringField Size vaInt8 50)",
    };
    // A single vector comparison fails on any missing, extra or reordered entry.
    EXPECT_EQ(entries, expected);
}

// A binary property carries its own length. Tag 0A is followed by the four-byte little-endian
// length 46 00 00 00, which is 70 and matches the "70 bytes" entry, then by the payload.
TEST(Tform1, DataPacketTravelsWithItsLength)
{
    const Bytes bytes = Tform1FromJson();
    const Bytes head =
        B("'PersistDataPacket.Data' 0A 46 00 00 00 42 00 00 00 96 19 C0 5A 01 00 00 00 18 00 00 00 02 00 "
          "00 00 00 00 03 00 00 00 42 00 06 'codigo' 04 00 01 00 00 00 00 00 04 'nome' 01 00 49 00 00 00 "
          "01 00 05 'WIDTH' 02 00 02 00 32 00 00 00 06 'Active' 09");
    // The run reaches past the payload into the next property name, Active, whose tag 09 means
    // true. A length field that was one byte off would break the match.
    EXPECT_TRUE(Contains(bytes, head));
}

TEST(Tform1, EmbeddedResourceIsTheWrittenDescription)
{
#ifdef FORMS_EMBEDDED
    // Find gives null for an unknown name; the ASSERT stops before it is dereferenced.
    const auto* res = formres::Find("tform1");
    ASSERT_NE(res, nullptr);
    // Checking the size first makes the hex comparison below a same-length, readable byte diff.
    ASSERT_EQ(res->Size, 995u);
    EXPECT_EQ(Hex(Bytes(res->Data, res->Data + res->Size)), Hex(Tform1FromJson()));
#else
    // GTEST_SKIP reports the test as skipped rather than passed when the header is absent.
    GTEST_SKIP() << "the form resources (program/forms) are not part of this build";
#endif
}

} // namespace

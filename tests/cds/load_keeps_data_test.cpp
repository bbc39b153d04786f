// Loading new data that cannot be read, that the engine rejects or that the
// dataset's fields cannot show fails with a clear error and leaves the data
// the dataset had, open or held, as it was.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "cds_fixture.h"
#include "scenario_helpers.h"
#include "support/error_of.h"

using namespace data;
using cdstest::Bytes;
using cdstest::ProgramDataSet;
using test_support::ErrorOf;

namespace {

// The aliases are references to the shared helpers, so the test body can use the shorter names
// without copying anything.
constexpr auto& AppendRow = cdstest::AddRow;
constexpr auto& Names = cdstest::NameList;

// A good packet whose codigo is text: the program's integer field cannot show it.
Bytes OtherLayoutPacket()
{
    // The dataset is only needed long enough to save its empty table. The returned bytes are the
    // only thing the caller gets from it.
    components::TComponent owner(nullptr);
    auto* other = new TClientDataSet(&owner);
    // Declaring codigo as a string gives a packet the reader can parse. The refusal can then come
    // only from the program's integer codigo field.
    other->FieldDefs().Add(u"codigo", TFieldType::ftString, 10);
    other->FieldDefs().Add(u"nome", TFieldType::ftString, 50);
    other->CreateDataSet();
    core::TMemoryStream s;
    other->SaveToStream(s);
    return s.Bytes();
}

const Bytes kGarbage = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'a', 'c', 'k', 'e', 't'};

class ClientDataSetLoadFailure : public ::testing::Test {
public:
    void SetUp() override
    {
        // The run's random seed and the test's name go into the directory name, so separate tests
        // and separate runs never write into the same folder. TearDown removes the whole folder.
        Dir = std::filesystem::temp_directory_path() /
              ("cds_load_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(Dir);
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }
    // File only builds a path and creates nothing on disk. That is how the missing-file case names
    // a file that is never there.
    std::u16string File(const char* name) const { return core::FromUtf8((Dir / name).string()); }
    std::u16string Write(const char* name, const Bytes& bytes) const
    {
        // The temporary stream truncates the file and closes at the end of this statement, so the
        // bytes are on disk before the caller loads them. Empty bytes leave an empty file.
        std::ofstream(Dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return File(name);
    }
    std::filesystem::path Dir;
};

struct LoadCase {
    // Name goes into the trace, together with whether the dataset was open or closed.
    const char* Name;
    // The load that fails; answers nothing, raises.
    std::function<void(ClientDataSetLoadFailure&, TClientDataSet&)> Load;
    // The start of the message ("" when only raising matters).
    const char* Message;
};

} // namespace

TEST_F(ClientDataSetLoadFailure, TheDataStaysAsItWas)
{
    const LoadCase cases[] = {
        {"a file that does not exist",
         [](ClientDataSetLoadFailure& f, TClientDataSet& ds) { ds.LoadFromFile(f.File("does-not-exist.cds")); },
         "Cannot open file"},
        {"a damaged file",
         [](ClientDataSetLoadFailure& f, TClientDataSet& ds) { ds.LoadFromFile(f.Write("bad.cds", kGarbage)); }, ""},
        {"an empty file",
         [](ClientDataSetLoadFailure& f, TClientDataSet& ds) { ds.LoadFromFile(f.Write("e.cds", {})); }, ""},
        {"a directory",
         [](ClientDataSetLoadFailure& f, TClientDataSet& ds) {
             // A directory is created under a data file's name, so the load is given a path that
             // exists but cannot be read as a file.
             std::filesystem::create_directories(f.Dir / "dir.cds");
             ds.LoadFromFile(f.File("dir.cds"));
         },
         ""},
        {"a damaged stream",
         [](ClientDataSetLoadFailure&, TClientDataSet& ds) {
             core::TMemoryStream s(kGarbage);
             ds.LoadFromStream(s);
         },
         ""},
        {"an empty stream",
         [](ClientDataSetLoadFailure&, TClientDataSet& ds) {
             core::TMemoryStream s;
             ds.LoadFromStream(s);
         },
         ""},
        {"a damaged Data value", [](ClientDataSetLoadFailure&, TClientDataSet& ds) { ds.SetDataPacket(kGarbage); }, ""},
        {"a file the fields cannot show",
         [](ClientDataSetLoadFailure& f, TClientDataSet& ds) {
             ds.LoadFromFile(f.Write("o.cds", OtherLayoutPacket()));
         },
         ""},
        {"a stream the fields cannot show",
         [](ClientDataSetLoadFailure&, TClientDataSet& ds) {
             core::TMemoryStream s(OtherLayoutPacket());
             ds.LoadFromStream(s);
         },
         ""},
    };
    for (const LoadCase& c : cases) {
        // Each case runs twice: once on the open dataset and once after Close. In the closed run
        // the rows are still held by the dataset.
        for (const bool open : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (open ? ", open" : ", closed"));
            ProgramDataSet p;
            p.OpenStored();
            TClientDataSet& ds = *p.DataSet;
            REQUIRE_ENGINE_EDITS(ds);
            AppendRow(ds, 1, u"Ana");
            AppendRow(ds, 2, u"Bruno");
            // The count is taken after the two appends, so the last check shows that pending
            // changes survive the failed load.
            const int64_t changes = ds.ChangeCount();
            if (!open)
                ds.Close();
            const std::string error = ErrorOf([&] { c.Load(*this, ds); }, "(none)");
            EXPECT_NE(error, "(none)");
            // rfind with position 0 tests for a prefix. For the "" messages it always returns 0,
            // so those cases only check that something was raised.
            EXPECT_EQ(error.rfind(c.Message, 0), 0u) << error;
            // A failed load must leave the dataset open or closed exactly as it found it.
            EXPECT_EQ(ds.Active(), open);
            EXPECT_TRUE(ds.HasDataPacket());
            // The closed dataset is reopened so the kept rows can be read back.
            if (!open)
                ds.Open();
            EXPECT_EQ(Names(ds), u"Ana,Bruno");
            EXPECT_EQ(ds.ChangeCount(), changes);
        }
    }
}

// With FileName set, a load that fails keeps the data (saved to that file by
// the close); loading FileName itself opens what the close saved there.
TEST_F(ClientDataSetLoadFailure, WithAFileName)
{
    ProgramDataSet p;
    p.OpenStored();
    TClientDataSet& ds = *p.DataSet;
    REQUIRE_ENGINE_EDITS(ds);
    // FileName is set before any rows are added, so the rows are saved to that file when the
    // dataset is closed.
    ds.SetFileName(File("table.cds"));
    AppendRow(ds, 1, u"Ana");
    // A non-empty error text is what shows that the load failed.
    EXPECT_NE(ErrorOf([&] { ds.LoadFromFile(File("missing.cds")); }), "");
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(Names(ds), u"Ana");

    // This packet is readable, but its string codigo does not fit the program's fields.
    core::TMemoryStream other(OtherLayoutPacket());
    EXPECT_NE(ErrorOf([&] { ds.LoadFromStream(other); }), "");
    EXPECT_TRUE(ds.Active());
    // Appending after the failed load shows that the dataset is still editable.
    AppendRow(ds, 2, u"Bruno");
    EXPECT_EQ(Names(ds), u"Ana,Bruno");

    // With no argument the load reads FileName. Both rows must come back from it.
    ds.LoadFromFile();
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(Names(ds), u"Ana,Bruno");
}

// Append, edit, delete and cancel scenarios on the program's dataset, and
// saving and loading its packet.
#include <filesystem>
#include <string>

#include "../engine/packet_builder.h"
#include "cds_fixture.h"
#include "scenario_helpers.h"

using namespace data;
using cdstest::ProgramDataSet;

namespace {

// Both names refer to fixture helpers. The tests expect AppendRow to leave the row it appended
// posted and current, and Names to join the name column of every row with commas, as in
// "Ana,Bruno,Carla".
constexpr auto& AppendRow = cdstest::AddRow;
constexpr auto& Names = cdstest::NameList;

} // namespace

// Walks one table through append, edit and delete, checking the state, record number and count
// after each step.
TEST(ClientDataSetEdit, AppendEditDeleteStepByStep)
{
    ProgramDataSet p;
    p.OpenStored();
    TClientDataSet& ds = *p.DataSet;
    REQUIRE_ENGINE_EDITS(ds);

    ds.Append();
    EXPECT_EQ(ds.State(), TDataSetState::dsInsert);
    // While a new record is being appended it has no place in the table yet, so RecNo reports -1
    // until Post puts it there.
    EXPECT_EQ(ds.RecNo(), -1);
    p.Codigo->SetAsInteger(1);
    p.Nome->SetAsString(u"Ana");
    ds.Post();
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.RecNo(), 1);
    // A row posted after the table was opened still reports usInserted, not unmodified.
    EXPECT_EQ(ds.UpdateStatus(), TUpdateStatus::usInserted);
    EXPECT_EQ(p.Codigo->AsInteger(), 1);
    EXPECT_EQ(p.Nome->AsString(), u"Ana");

    AppendRow(ds, 2, u"Bruno");
    AppendRow(ds, 3, u"Carla");
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(Names(ds), u"Ana,Bruno,Carla");

    // Moving to the second row by number makes it current, so the field objects now read Bruno's
    // values.
    ds.SetRecNoProp(2);
    EXPECT_EQ(p.Nome->AsString(), u"Bruno");
    ds.Edit();
    EXPECT_EQ(ds.State(), TDataSetState::dsEdit);
    p.Nome->SetAsString(u"Bruna");
    ds.Post();
    // Posting an edit keeps the record where it was, so RecNo stays 2.
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(Names(ds), u"Ana,Bruna,Carla");

    ds.SetRecNoProp(1);
    // Deleting the first row makes the next one, Bruna, current and drops the count from 3 to 2.
    ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(p.Nome->AsString(), u"Bruna");
    EXPECT_EQ(Names(ds), u"Bruna,Carla");
}

TEST(ClientDataSetEdit, CancelLeavesTheTableAsItWas)
{
    ProgramDataSet p;
    p.OpenStored();
    TClientDataSet& ds = *p.DataSet;
    REQUIRE_ENGINE_EDITS(ds);
    AppendRow(ds, 1, u"Ana");

    // Each step pairs a trace label with the member that starts a change, so one loop body runs
    // the same checks for all three.
    struct Step {
        const char* Name;
        void (TDataSet::*Start)();
    };
    // Append and Insert start a new record and Edit changes Ana. In each case Cancel must throw
    // away the typed name.
    for (const Step& s :
         {Step{"append", &TDataSet::Append}, Step{"insert", &TDataSet::Insert}, Step{"edit", &TDataSet::Edit}}) {
        // Labels any failure with the step that produced it.
        SCOPED_TRACE(s.Name);
        (ds.*s.Start)();
        p.Nome->SetAsString(u"changed");
        // Cancel discards the change and returns to browse, and the table still holds only Ana.
        ds.Cancel();
        EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(ds.RecordCount(), 1);
        EXPECT_EQ(Names(ds), u"Ana");
    }
}

TEST(ClientDataSetEdit, StringLongerThanSizeIsCutAndTrailingBlanksTrimmed)
{
    ProgramDataSet p;
    p.OpenStored();
    TClientDataSet& ds = *p.DataSet;
    REQUIRE_ENGINE_EDITS(ds);
    // Sixty characters go into a field whose loaded size is 50 (see the stream round trip), so
    // only the first 50 are stored.
    AppendRow(ds, 1, std::u16string(60, u'x'));
    EXPECT_EQ(p.Nome->AsString(), std::u16string(50, u'x'));
    // Trailing blanks are not kept: "Ana   " reads back as "Ana".
    AppendRow(ds, 2, u"Ana   ");
    EXPECT_EQ(p.Nome->AsString(), u"Ana");
}

TEST(ClientDataSetEdit, CloseOpenKeepsPostedRecords)
{
    ProgramDataSet p;
    p.OpenStored();
    TClientDataSet& ds = *p.DataSet;
    REQUIRE_ENGINE_EDITS(ds);
    AppendRow(ds, 1, u"Ana");
    AppendRow(ds, 2, u"Bruno");
    // Close followed by Open must bring back both posted rows.
    ds.Close();
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(Names(ds), u"Ana,Bruno");
    // First moves to Ana, whose update status survives the close.
    ds.First();
    EXPECT_EQ(ds.UpdateStatus(), TUpdateStatus::usInserted);
}

TEST(ClientDataSetEdit, EmptyDataSetRemovesEveryRecord)
{
    ProgramDataSet p;
    p.OpenStored();
    TClientDataSet& ds = *p.DataSet;
    REQUIRE_ENGINE_EDITS(ds);
    AppendRow(ds, 1, u"Ana");
    AppendRow(ds, 2, u"Bruno");
    // EmptyDataSet removes every row at once and leaves the dataset open in browse, so IsEmpty
    // holds.
    ds.EmptyDataSet();
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_TRUE(ds.IsEmpty());
}

TEST(ClientDataSetEdit, DisableInsertsRaisesBeforeBeforeInsert)
{
    ProgramDataSet p;
    p.OpenStored();
    TClientDataSet& ds = *p.DataSet;
    // Packet options come from the table's optional parameters.
    const char on = 1;
    // Adds DISABLE_INSERTS as an optional table parameter whose one-byte value is 1.
    ds.Check(ds.DSBase()->AddOptParameter(0, "DISABLE_INSERTS", (3u << 16) | 1u, 1, &on)); // boolean, 1 byte
    // The option shows in DSOptions only after the dataset is closed and reopened on its packet.
    ds.Close();
    ds.Open();
    ASSERT_TRUE(ds.DSOptions().Contains(TDataSetOption::doDisableInserts));
    bool beforeInsert = false;
    // Records whether BeforeInsert runs, because the refusal must come before it.
    ds.BeforeInsert = TDataSetNotifyEvent::Bind(&ds, [&](TDataSet*) { beforeInsert = true; });
    try {
        // Append must throw EDatabaseError with the dataset's name in the message. Reaching FAIL
        // means nothing was thrown.
        ds.Append();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"ClientDataSet1: Inserts are not allowed");
    }
    // The event did not run and the state never left browse.
    EXPECT_FALSE(beforeInsert);
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
}

// ------------------------------------------------------------------ save / load

class ClientDataSetFiles : public ::testing::Test {
protected:
    // Each test gets its own directory under the system temp path, named from the run's random
    // seed and the current test's name.
    void SetUp() override
    {
        Dir = std::filesystem::temp_directory_path() /
              ("cds_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(Dir);
    }
    // Removes the directory and everything left in it, including files written by a test that
    // failed.
    void TearDown() override { std::filesystem::remove_all(Dir); }
    // Builds a path inside Dir and converts it from its narrow form, taken as UTF-8, into the
    // UTF-16 string the dataset's file methods take.
    std::u16string File(const char* name) const { return core::FromUtf8((Dir / name).string()); }
    std::filesystem::path Dir;
};

TEST_F(ClientDataSetFiles, StreamRoundTripKeepsLayoutAndRecords)
{
    ProgramDataSet p;
    p.OpenStored();
    TClientDataSet& ds = *p.DataSet;
    // When the engine cannot edit, the test still checks that an empty table survives the round
    // trip, and the later counts follow from this flag.
    const bool edits = cdstest::EngineEdits(ds);
    if (edits) {
        AppendRow(ds, 1, u"Ana");
        AppendRow(ds, 2, u"Jo\u00e3o");
    }
    core::TMemoryStream saved;
    ds.SaveToStream(saved);
    EXPECT_GT(saved.Size(), 0);

    ProgramDataSet q;
    // Rewinds the stream so that loading reads from the first byte written.
    saved.SetPosition(0);
    // q is not opened from its own store; loading the packet alone opens it in browse with p's
    // layout.
    q.DataSet->LoadFromStream(saved);
    EXPECT_EQ(q.DataSet->State(), TDataSetState::dsBrowse);
    // Nome is field number 2, and its definition at index 1 keeps the size 50.
    EXPECT_EQ(q.Nome->FieldNo(), 2);
    EXPECT_EQ(q.DataSet->FieldDefs().Items(1)->Size(), 50);
    EXPECT_EQ(q.DataSet->RecordCount(), edits ? 2 : 0);
    if (edits) {
        EXPECT_EQ(Names(*q.DataSet), u"Ana,Jo\u00e3o");
    }
}

TEST_F(ClientDataSetFiles, FileRoundTripAndClosedSave)
{
    ProgramDataSet p;
    p.OpenStored();
    const std::u16string name = File("table.cds");
    // Saving an open dataset writes the file at once.
    p.DataSet->SaveToFile(name);
    ASSERT_TRUE(std::filesystem::exists(Dir / "table.cds"));

    ProgramDataSet q;
    q.DataSet->LoadFromFile(name);
    EXPECT_EQ(q.DataSet->State(), TDataSetState::dsBrowse);
    // The loaded packet brings both field definitions with it.
    EXPECT_EQ(q.DataSet->FieldDefs().Count(), 2);

    // A closed dataset saves its held packet; the two files are equal.
    q.DataSet->Close();
    const std::u16string again = File("again.cds");
    // Saves the closed q to a second file. Comparing both files byte for byte shows that the close
    // did not alter the packet q holds.
    q.DataSet->SaveToFile(again);
    EXPECT_EQ(core::LoadFile(core::ToUtf8(name)), core::LoadFile(core::ToUtf8(again)));
}

TEST_F(ClientDataSetFiles, FailedSaveKeepsThePreviousFile)
{
    ProgramDataSet p;
    p.OpenStored();
    // The target is a directory: nothing can replace it, and it survives.
    std::filesystem::create_directories(Dir / "occupied.cds" / "keep");
    // Saving to a path taken by a directory throws core::Exception.
    EXPECT_THROW(p.DataSet->SaveToFile(File("occupied.cds")), core::Exception);
    EXPECT_TRUE(std::filesystem::exists(Dir / "occupied.cds" / "keep"));
    // No stray temporary files are left beside it.
    int entries = 0;
    // Counts every entry in Dir. Only occupied.cds may be there, so any file the failed save left
    // beside it would raise the count above 1.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Dir))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(ClientDataSetFiles, MissingFileRaisesAndStaysClosed)
{
    ProgramDataSet p;
    // Loading a file that does not exist throws, and the dataset must not be left active.
    EXPECT_THROW(p.DataSet->LoadFromFile(File("missing.cds")), core::Exception);
    EXPECT_FALSE(p.DataSet->Active());
}

TEST(ClientDataSetEdit, InsertBeforeCurrentAndBookmarks)
{
    ProgramDataSet p;
    p.OpenStored();
    TClientDataSet& ds = *p.DataSet;
    REQUIRE_ENGINE_EDITS(ds);
    AppendRow(ds, 1, u"Ana");
    // A row appended in this session carries the engine's new-record attribute.
    EXPECT_EQ(ds.RecordAttribute(ds.ActiveBuffer()), engine::dsRecNew);
    AppendRow(ds, 3, u"Carla");
    // Row 2 is Carla. Her bookmark is taken before the insert and must still find her after the
    // rows shift.
    ds.SetRecNoProp(2);
    const TBookmark carla = ds.Bookmark();
    // Insert starts a new record at the current position, before Carla.
    ds.Insert();
    p.Codigo->SetAsInteger(2);
    p.Nome->SetAsString(u"Bruno");
    ds.Post();
    // The posted record is current, wherever the table's order puts it.
    EXPECT_EQ(p.Nome->AsString(), u"Bruno");
    EXPECT_EQ(ds.RecordCount(), 3);
    const int brunoRecNo = ds.RecNo();
    // The table may put Bruno before or after Carla, so both numbers are accepted and the later
    // checks follow from whichever it was.
    EXPECT_TRUE(brunoRecNo == 2 || brunoRecNo == 3) << brunoRecNo;

    ds.First();
    const TBookmark ana = ds.Bookmark();
    ds.GotoBookmark(carla);
    EXPECT_EQ(p.Nome->AsString(), u"Carla");
    // If Bruno landed at 2, Carla moved to 3; otherwise Carla kept 2.
    EXPECT_EQ(ds.RecNo(), brunoRecNo == 2 ? 3 : 2);
    EXPECT_TRUE(ds.BookmarkValid(carla));
    // Bookmarks compare by position: Ana is first, so (ana, carla) gives -1, the reverse gives 1
    // and a bookmark against itself gives 0.
    EXPECT_EQ(ds.CompareBookmarks(ana, carla), -1);
    EXPECT_EQ(ds.CompareBookmarks(carla, ana), 1);
    EXPECT_EQ(ds.CompareBookmarks(carla, carla), 0);

    // A deleted record's bookmark is no longer valid.
    ds.Delete();
    EXPECT_FALSE(ds.BookmarkValid(carla));
    // Two of the three rows remain.
    EXPECT_EQ(ds.RecordCount(), 2);
}

TEST_F(ClientDataSetFiles, CloseThatCannotWriteItsFileKeepsTheData)
{
    ProgramDataSet p;
    p.OpenStored();
    TClientDataSet& ds = *p.DataSet;
    REQUIRE_ENGINE_EDITS(ds);
    AppendRow(ds, 1, u"Ana");
    // A directory at the target name makes the save at close fail.
    std::filesystem::create_directories(Dir / "blocked.cds");
    ds.SetFileName(File("blocked.cds"));
    // Close throws, but the dataset is still deactivated.
    EXPECT_THROW(ds.Close(), core::Exception);
    EXPECT_FALSE(ds.Active());
    // The table went to the held packet instead of being dropped.
    ASSERT_TRUE(ds.HasDataPacket());
    // Clearing the file name lets the next Open use the held packet instead of trying the blocked
    // path again.
    ds.SetFileName({});
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(p.Nome->AsString(), u"Ana");
}

TEST_F(ClientDataSetFiles, FileNameSavesAtCloseAndLoadsAtOpen)
{
    const std::u16string name = File("auto.cds");
    {
        ProgramDataSet p;
        p.OpenStored();
        REQUIRE_ENGINE_EDITS(*p.DataSet);
        AppendRow(*p.DataSet, 7, u"Sete");
        // The file name is set after the row is appended; Close still writes that row to it.
        p.DataSet->SetFileName(name);
        p.DataSet->Close();
    }
    // p is gone by now, so the file exists from the close alone.
    ASSERT_TRUE(std::filesystem::exists(Dir / "auto.cds"));
    ProgramDataSet q;
    // With FileName set, Open loads the file, and Codigo reads 7 from its single row.
    q.DataSet->SetFileName(name);
    q.DataSet->Open();
    EXPECT_EQ(q.DataSet->RecordCount(), 1);
    EXPECT_EQ(q.Codigo->AsInteger(), 7);
}

TEST(ClientDataSetEdit, EngineRefusalSurfacesAsEDBClientWithTheEngineMessage)
{
    ProgramDataSet p;
    p.OpenStored();
    TClientDataSet& ds = *p.DataSet;
    REQUIRE_ENGINE_EDITS(ds);
    AppendRow(ds, 1, u"Ana");
    // The table refuses writes behind the dataset's back.
    ds.Check(ds.DSBase()->SetProp(engine::dspropREADONLY, 1));
    ds.Append();
    p.Codigo->SetAsInteger(2);
    try {
        ds.Post();
        FAIL() << "the engine accepted a write to a read-only table";
    } catch (const EDBClient& e) {
        // Maps the exception's code back to the engine's text. The message must be that text
        // converted from UTF-8, and the class must report EDBClient.
        const char* text = engine::DBErrorMessage(static_cast<engine::EngineResult>(e.ErrorCode()));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(e.Message(), core::FromUtf8(text));
        EXPECT_EQ(std::string(e.ClassName()), "EDBClient");
    }
    // The failed post leaves the record being inserted; cancelling returns to the table as it was.
    EXPECT_EQ(ds.State(), TDataSetState::dsInsert);
    // Cancel drops the refused record, leaving only Ana.
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), 1);
}

TEST(ClientDataSetEdit, ReadOnlyDataSetRefusesChangesWithOrWithoutTheChangeLog)
{
    // Runs the same checks with change logging on and with it off.
    for (const bool logging : {true, false}) {
        SCOPED_TRACE(logging);
        ProgramDataSet p;
        p.OpenStored();
        TClientDataSet& ds = *p.DataSet;
        REQUIRE_ENGINE_EDITS(ds);
        AppendRow(ds, 1, u"Ana");
        ds.SetLogChanges(logging);
        // A read-only dataset refuses Edit, Append and Delete with EDatabaseError, and Delete's
        // message is checked word for word.
        ds.SetReadOnly(true);
        EXPECT_THROW(ds.Edit(), EDatabaseError);
        EXPECT_THROW(ds.Append(), EDatabaseError);
        try {
            ds.Delete();
            FAIL() << "a read-only dataset deleted a record";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), u"Data is read only.");
        }
        EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(Names(ds), u"Ana");
    }
}

TEST(ClientDataSetEdit, PriorAfterADeleteShowsTheRecordBefore)
{
    // recNo is the row deleted, current is the name expected right after the delete, and prior is
    // the name after one Prior.
    struct Case {
        int recNo; // deleted
        std::u16string current, prior;
    };
    // Starting from Ana, Bruno and Carla: deleting row 2 leaves Carla current, and Prior reaches
    // Ana. Deleting the last row leaves Bruno current, and Prior reaches Ana. Deleting the first
    // row leaves Bruno current, and Prior stays on Bruno, now the first row.
    for (const Case& c : {Case{2, u"Carla", u"Ana"}, Case{3, u"Bruno", u"Ana"}, Case{1, u"Bruno", u"Bruno"}}) {
        SCOPED_TRACE(c.recNo);
        ProgramDataSet p;
        p.OpenStored();
        TClientDataSet& ds = *p.DataSet;
        REQUIRE_ENGINE_EDITS(ds);
        AppendRow(ds, 1, u"Ana");
        AppendRow(ds, 2, u"Bruno");
        AppendRow(ds, 3, u"Carla");
        ds.SetRecNoProp(c.recNo);
        ds.Delete();
        EXPECT_EQ(p.Nome->AsString(), c.current);
        ds.Prior();
        EXPECT_EQ(p.Nome->AsString(), c.prior);
    }
}

TEST(ClientDataSetEdit, AnInsertedRecordKeepsItsPlace)
{
    // Insert on the second row, type, post: the row stays second (the
    // table's order has no keys)
    ProgramDataSet p;
    p.OpenStored();
    TClientDataSet& ds = *p.DataSet;
    REQUIRE_ENGINE_EDITS(ds);
    AppendRow(ds, 1, u"Ana");
    AppendRow(ds, 3, u"Carla");
    ds.SetRecNoProp(2);
    ds.Insert();
    p.Codigo->SetAsInteger(2);
    p.Nome->SetAsString(u"Bruno");
    ds.Post();
    // Bruno posts at 2, and Prior lands on Ana, so he sits between Ana and Carla.
    EXPECT_EQ(ds.RecNo(), 2);
    ds.Prior();
    EXPECT_EQ(p.Nome->AsString(), u"Ana");
    EXPECT_EQ(Names(ds), u"Ana,Bruno,Carla");
}

TEST_F(ClientDataSetFiles, DestroyingDoesNotSaveToTheFile)
{
    // Closing saves to FileName; destroying the dataset does not: what was
    // changed after the last close goes with it.
    const std::u16string name = File("kept.cds");
    {
        ProgramDataSet p;
        p.OpenStored();
        REQUIRE_ENGINE_EDITS(*p.DataSet);
        p.DataSet->SetFileName(name);
        AppendRow(*p.DataSet, 1, u"Um");
        // Close saves Um to kept.cds, and reopening loads it back.
        p.DataSet->Close();
        p.DataSet->Open();
        // Dois is appended after the last close and is lost when p goes out of scope.
        AppendRow(*p.DataSet, 2, u"Dois");
    }
    ProgramDataSet q;
    q.DataSet->SetFileName(name);
    q.DataSet->Open();
    // Only the row saved at the close is in the file.
    EXPECT_EQ(Names(*q.DataSet), u"Um");
}

TEST_F(ClientDataSetFiles, CreateDataSetKeepsItsNewTableOverAnExistingFile)
{
    const std::u16string name = File("old.cds");
    {
        ProgramDataSet p;
        p.OpenStored();
        REQUIRE_ENGINE_EDITS(*p.DataSet);
        AppendRow(*p.DataSet, 1, u"Um");
        // old.cds now holds a row in the program's layout.
        p.DataSet->SaveToFile(name);
    }
    components::TComponent owner(nullptr);
    auto* ds = new TClientDataSet(&owner);
    // FileName points at the existing file, yet CreateDataSet must build the new one-field layout
    // from FieldDefs and start with no rows.
    ds->SetFileName(name);
    ds->FieldDefs().Add(u"sigla", TFieldType::ftString, 3);
    ds->CreateDataSet();
    ASSERT_EQ(ds->FieldCount(), 1);
    EXPECT_EQ(ds->Fields().Fields(0)->FieldName(), u"sigla");
    EXPECT_EQ(ds->RecordCount(), 0);
}

TEST(ClientDataSetEdit, ADeltaTableIsPostedWithoutThePostEvents)
{
    enginetest::PacketBuilder b;
    // A packet with one integer column, codigo, and one row. The DATASET_DELTA table attribute
    // marks the table as a delta.
    b.cols = {{"codigo", 0x00010004u}};
    b.tableAttrs = {{"DATASET_DELTA", 0x00030001u, {1}}};
    b.rows = {enginetest::Row{0, {enginetest::Int(1, 4)}}};
    components::TComponent owner(nullptr);
    auto* ds = new TClientDataSet(&owner);
    ds->SetName(u"Delta");
    // SetDataPacket opens the dataset on the built packet, so Edit follows without an Open.
    ds->SetDataPacket(b.Packet());
    bool beforePost = false, afterPost = false;
    ds->BeforePost = TDataSetNotifyEvent::Bind(ds, [&](TDataSet*) { beforePost = true; });
    ds->AfterPost = TDataSetNotifyEvent::Bind(ds, [&](TDataSet*) { afterPost = true; });
    ds->Edit();
    ds->FieldByName(u"codigo")->SetAsInteger(2);
    // Posting on a delta table skips BeforePost and AfterPost, yet the value is stored and the
    // state returns to browse.
    ds->Post();
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(beforePost);
    EXPECT_FALSE(afterPost);
    EXPECT_EQ(ds->FieldByName(u"codigo")->AsInteger(), 2);
}

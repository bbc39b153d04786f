// Blob streams of the client dataset: values stored in the engine's blob
// store through streams, kept by Post, dropped by Cancel, carried through a
// close and reopen.
#include <functional>

#include "cds_fixture.h"
#include "data/data_source.h"
#include "data/field_blob.h"
#include "support/error_of.h"

using namespace data;

namespace {

using test_support::ErrorOf;

// Copies the bytes into a std::string for comparing with literals.
std::string Str(const core::Bytes& b) { return std::string(b.begin(), b.end()); }

// A dataset named Fotos with an integer, a blob and a memo field, created in memory with Owner as
// its owner.
struct BlobTable {
    BlobTable() : Owner(std::make_unique<components::TComponent>(nullptr))
    {
        DS = new TClientDataSet(Owner.get());
        DS->SetName(u"Fotos");
        DS->FieldDefs().Add(u"codigo", TFieldType::ftInteger);
        DS->FieldDefs().Add(u"foto", TFieldType::ftBlob);
        DS->FieldDefs().Add(u"texto", TFieldType::ftMemo);
        DS->CreateDataSet();
        // dynamic_cast leaves Foto null if the field has another class, which the first test
        // checks.
        Foto = dynamic_cast<TBlobField*>(DS->FieldByName(u"foto"));
        Texto = dynamic_cast<TMemoField*>(DS->FieldByName(u"texto"));
    }
    // Opening for writing throws when the dataset is not in edit or insert mode; the stream is
    // released when Write returns.
    void Write(TField* f, const std::string& text)
    {
        auto s = DS->CreateBlobStream(f, TBlobStreamMode::bmWrite);
        s->WriteBuffer(text.data(), text.size());
    }
    std::unique_ptr<components::TComponent> Owner;
    TClientDataSet* DS;
    TBlobField* Foto = nullptr;
    TMemoField* Texto = nullptr;
};

} // namespace

TEST(ClientBlobStream, WriteReadTruncateAndReopen)
{
    BlobTable t;
    REQUIRE_ENGINE_EDITS(*t.DS);
    ASSERT_NE(t.Foto, nullptr);
    t.DS->Append();
    t.DS->FieldByName(u"codigo")->SetAsInteger(1);
    t.Write(t.Foto, "hello world");
    t.Texto->SetAsString(u"memo text");
    t.DS->Post();
    EXPECT_EQ(Str(t.Foto->AsBytes()), "hello world");

    t.DS->Edit();
    {
        // bmReadWrite opens on the stored 11 bytes; truncating at position 5 keeps "hello".
        auto s = t.DS->CreateBlobStream(t.Foto, TBlobStreamMode::bmReadWrite);
        EXPECT_EQ(s->Size(), 11);
        s->SetPosition(5);
        // The block ends the stream before Post stores the shortened value.
        s->Truncate();
    }
    t.DS->Post();
    EXPECT_EQ(Str(t.Foto->AsBytes()), "hello");

    // Close and Open keep both values; the memo's Text shows (MEMO) while AsString gives the
    // content.
    t.DS->Close();
    t.DS->Open();
    EXPECT_EQ(Str(t.DS->FieldByName(u"foto")->AsBytes()), "hello");
    EXPECT_EQ(t.DS->FieldByName(u"texto")->AsString(), u"memo text");
    EXPECT_EQ(t.DS->FieldByName(u"texto")->Text(), u"(MEMO)");
}

TEST(ClientBlobStream, CancelAndPendingWrites)
{
    BlobTable t;
    REQUIRE_ENGINE_EDITS(*t.DS);
    t.DS->Append();
    t.Write(t.Foto, "first");
    t.DS->Post();

    // A cancelled edit leaves the stored value; the stream's late writes go nowhere.
    t.DS->Edit();
    auto pending = t.DS->CreateBlobStream(t.Foto, TBlobStreamMode::bmWrite);
    pending->WriteBuffer("second", 6);
    t.DS->Cancel();
    // Releasing the stream after Cancel must not bring "second" back into the record.
    pending.reset();
    EXPECT_EQ(Str(t.Foto->AsBytes()), "first");

    // Post stores what an open stream wrote.
    t.DS->Edit();
    auto open = t.DS->CreateBlobStream(t.Foto, TBlobStreamMode::bmWrite);
    open->WriteBuffer("third", 5);
    t.DS->Post();
    EXPECT_EQ(Str(t.Foto->AsBytes()), "third");
    // After Post the open stream is cut off from the record, so a further write throws.
    EXPECT_EQ(ErrorOf([&] { open->WriteBuffer("x", 1); }), "Stream write error");
}

TEST(ClientBlobStream, CancelGivesBackTheValuesItsEditWrote)
{
    // Runs once for a new record and once for an edit of the stored one.
    for (const bool inserting : {true, false}) {
        SCOPED_TRACE(inserting ? "insert" : "edit");
        BlobTable t;
        REQUIRE_ENGINE_EDITS(*t.DS);
        t.DS->Append();
        t.Write(t.Foto, "stored");
        t.DS->Post();
        if (inserting)
            t.DS->Append();
        else
            t.DS->Edit();
        t.Write(t.Foto, "abandoned");
        // a copy of the edit buffer still names the value after the cancel
        engine::DSProps props{};
        ASSERT_EQ(t.DS->DSCursor()->GetCursorProps(&props), engine::DBERR_NONE);
        // Copies the raw record buffer, iRecBufSize bytes long, so the engine can still be asked
        // about the blob it names after Cancel.
        const std::vector<std::uint8_t> copy(t.DS->ActiveBuffer(), t.DS->ActiveBuffer() + props.iRecBufSize);
        const auto fieldNo = static_cast<std::uint32_t>(t.Foto->FieldNo());
        std::uint32_t len = 0;
        ASSERT_EQ(t.DS->DSCursor()->GetBlobLen(copy.data(), fieldNo, &len), engine::DBERR_NONE);
        // 9 is the length of "abandoned".
        ASSERT_EQ(len, 9u);
        t.DS->Cancel();
        ASSERT_EQ(t.DS->DSCursor()->GetBlobLen(copy.data(), fieldNo, &len), engine::DBERR_NONE);
        // After Cancel the copied buffer's blob reads as length 0: the abandoned bytes are no
        // longer held.
        EXPECT_EQ(len, 0u);
        t.DS->First();
        EXPECT_EQ(Str(t.Foto->AsBytes()), "stored");
    }
}

TEST(ClientBlobStream, ErrorsAndNullValues)
{
    BlobTable t;
    REQUIRE_ENGINE_EDITS(*t.DS);
    t.DS->Append();
    // A posted row with no values, so the blob field is null.
    t.DS->Post();
    EXPECT_TRUE(t.Foto->IsNull());
    auto r = t.DS->CreateBlobStream(t.Foto, TBlobStreamMode::bmRead);
    EXPECT_TRUE(r->IsNull());
    EXPECT_EQ(r->Size(), 0);
    // Writing outside edit or insert mode throws, with the dataset's name before the message.
    EXPECT_EQ(ErrorOf([&] { t.DS->CreateBlobStream(t.Foto, TBlobStreamMode::bmWrite); }),
              "Fotos: Dataset not in edit or insert mode");
    t.DS->Edit();
    // Writing zero bytes leaves the field null rather than empty.
    t.Write(t.Foto, "");
    EXPECT_TRUE(t.Foto->IsNull());
    t.DS->Cancel();
    // A dataset's blob stream serves only its own fields.
    BlobTable other;
    // A field of another dataset gives a null stream rather than an error.
    EXPECT_EQ(t.DS->CreateBlobStream(other.Foto, TBlobStreamMode::bmRead), nullptr);
}

namespace {

// A memo table (codigo, obs) with rows 1..3, shown through a window of `rows` records.
struct MemoTable {
    explicit MemoTable(int rows) : Owner(std::make_unique<components::TComponent>(nullptr))
    {
        DS = new TClientDataSet(Owner.get());
        DS->SetName(u"Memos");
        DS->FieldDefs().Add(u"codigo", TFieldType::ftInteger);
        DS->FieldDefs().Add(u"obs", TFieldType::ftMemo);
        DS->CreateDataSet();
        Src = new TDataSource(Owner.get());
        Src->SetDataSet(DS);
        // The link's buffer count decides how many rows are buffered; the tests use 3 and 1 so a
        // deleted row's buffer may be taken by the next one.
        Link.SetBufferCount(rows);
        Link.SetDataSource(Src);
    }
    // Detaches the link explicitly while the data source still exists.
    ~MemoTable() { Link.SetDataSource(nullptr); }
    void Fill()
    {
        for (int i = 1; i <= 3; ++i) {
            DS->Append();
            DS->FieldByName(u"codigo")->SetAsInteger(i);
            DS->FieldByName(u"obs")->SetAsString(u"memo" + core::FromUtf8(std::to_string(i)));
            DS->Post();
        }
        DS->First();
    }
    std::u16string MemoOf(int codigo)
    {
        // A failed Locate fails the test, and the memo of whatever row is current is returned.
        EXPECT_TRUE(DS->Locate(u"codigo", codigo, {}));
        return DS->FieldByName(u"obs")->AsString();
    }
    std::unique_ptr<components::TComponent> Owner;
    TClientDataSet* DS;
    TDataSource* Src;
    TDataLink Link;
};

} // namespace

// A stream left open while its record is deleted (or while a new record is
// abandoned because OnNewRecord failed) writes nowhere afterwards: not into
// the record whose buffer takes the deleted one's place, and it does not make
// the next post fail.
TEST(ClientBlobStream, StreamsOfARecordThatIsGoneWriteNothing)
{
    // Runs with three buffered rows and with one.
    for (const int rows : {3, 1}) {
        SCOPED_TRACE(rows);
        MemoTable t(rows);
        REQUIRE_ENGINE_EDITS(*t.DS);
        t.Fill();
        t.DS->Edit();
        auto s = t.DS->CreateBlobStream(t.DS->FieldByName(u"obs"), TBlobStreamMode::bmWrite);
        s->WriteBuffer("xyz", 3);
        // Row 1 goes while its stream is still open; the next row takes its place.
        t.DS->Delete();
        EXPECT_EQ(t.DS->RecordCount(), 2);
        t.DS->Next();
        t.DS->Edit();
        // codigo 33 marks row 3, so MemoOf(33) shows that the stream's "xyz" did not land there.
        t.DS->FieldByName(u"codigo")->SetAsInteger(33);
        EXPECT_NO_THROW(t.DS->Post());
        EXPECT_EQ(ErrorOf([&] { s->WriteBuffer("x", 1); }), "Stream write error");
        s.reset();
        EXPECT_EQ(t.MemoOf(2), u"memo2");
        EXPECT_EQ(t.MemoOf(33), u"memo3");
    }
    {
        MemoTable t(3);
        REQUIRE_ENGINE_EDITS(*t.DS);
        t.Fill();
        std::unique_ptr<TDataSetBlobStream> s;
        // The handler opens a stream on the new row, writes, then raises, so the new row is
        // abandoned with the stream still open.
        t.DS->OnNewRecord = TDataSetNotifyEvent::Bind(t.DS, [&](TDataSet* ds) {
            s = ds->CreateBlobStream(ds->FieldByName(u"obs"), TBlobStreamMode::bmWrite);
            s->WriteBuffer("xyz", 3);
            DatabaseError(u"no new rows here");
        });
        EXPECT_EQ(ErrorOf([&] { t.DS->Append(); }), "no new rows here");
        t.DS->OnNewRecord = {};
        // The failed Append leaves the dataset browsing, not inserting.
        EXPECT_EQ(t.DS->State(), TDataSetState::dsBrowse);
        t.DS->First();
        t.DS->Edit();
        t.DS->FieldByName(u"codigo")->SetAsInteger(11);
        EXPECT_NO_THROW(t.DS->Post());
        s.reset();
        EXPECT_EQ(t.MemoOf(11), u"memo1");
        EXPECT_EQ(t.MemoOf(3), u"memo3");
        // No fourth row was added.
        EXPECT_EQ(t.DS->RecordCount(), 3);
    }
}

// Result codes and messages, field layout, field access, table properties.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/dsintf.h"
#include "packet_builder.h"

using namespace engine;
using namespace enginetest;

TEST(ResultCodes, MessagesAreExact)
{
    // Each code's text must match exactly, punctuation included, both through the table object and
    // through DBErrorMessage.
    const std::vector<std::pair<EngineResult, const char*>> cases = {
        {DBERR_EOF, "At end of table."},
        {DBERR_INVALIDPARAM, "Invalid parameter."},
        {DBERR_NOTHINGTOUNDO, "Nothing to undo."},
        {DBERR_DATAPACKETMISMATCH, "Mismatch in datapacket."},
        {DBERR_KEYVIOL, "Key violation."},
        {DBERR_NULLFIELDNAME, "Field name can't be null, datapacket may be corrupted"},
        {DBERR_FLYAWAY_WRONGORDER, "Special case: wrong order of updates for fly-away!"},
        {DBERR_DELAYEDFETCHNOTSUPPORTEDXML, "Delayed fetching not supported for XML."},
    };
    DSRef<IDSBase> t;
    ASSERT_EQ(CreateDSBase(t.put()), DBERR_NONE);
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(code);
        char buf[128] = "x";
        EXPECT_EQ(t->GetErrorString(code, buf), DBERR_NONE);
        EXPECT_STREQ(buf, text);
        EXPECT_STREQ(DBErrorMessage(code), text);
    }
    // Codes without a message, DBERR_ABORTED among them, answer DBERR_OBJNOTFOUND.
    for (EngineResult code : {EngineResult{1}, DBERR_ABORTED, EngineResult{65535}}) {
        char buf[128] = "x";
        EXPECT_EQ(t->GetErrorString(code, buf), DBERR_OBJNOTFOUND);
        // The "x" the buffer started with is cleared even when the code has no message.
        EXPECT_STREQ(buf, "");
    }
    // A null buffer is accepted for a known code.
    EXPECT_EQ(t->GetErrorString(DBERR_EOF, nullptr), DBERR_NONE);
}

namespace {

// strncpy stops one byte short of szName and d was zeroed, so the name is always terminated and a
// longer name is cut. units1 and len go into the descriptor unchanged; what they mean depends on
// the type, as the storage-size cases show.
DSFLDDesc Fld(const char* name, std::int32_t type, std::int32_t units1 = 0, std::int32_t len = 0)
{
    DSFLDDesc d{};
    std::strncpy(d.szName, name, sizeof d.szName - 1);
    d.iFldType = type;
    d.iUnits1 = units1;
    d.iFldLen = len;
    return d;
}

} // namespace

TEST(Layout, CreateComputesTheMainFormLayout)
{
    DSRef<IDSBase> t;
    ASSERT_EQ(CreateDSBase(t.put()), DBERR_NONE);
    // nome, of width 50, takes 51 bytes. codigo sits at bytes 0 to 3 and nome at 4 to 54, then one
    // null byte per field at 55 and 56: 57 bytes in all. Field ids count from 1.
    DSFLDDesc in[2] = {Fld("codigo", fldINT32), Fld("nome", fldZSTRING, 50)};
    ASSERT_EQ(t->Create(2, in, "clientes"), DBERR_NONE);
    DSFLDDesc f[2];
    ASSERT_EQ(t->GetFieldDescs(f), DBERR_NONE);
    const std::int32_t expected[2][4] = {{0, 4, 55, 1}, {4, 51, 56, 2}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(+f[i].iFldOffsInRec, expected[i][0]);
        EXPECT_EQ(+f[i].iFldLen, expected[i][1]);
        EXPECT_EQ(+f[i].iNullOffsInRec, expected[i][2]);
        EXPECT_EQ(+f[i].iFieldID, expected[i][3]);
    }
    DSProps p{};
    ASSERT_EQ(t->GetProps(&p), DBERR_NONE);
    EXPECT_EQ(+p.iRecBufSize, 57);
    EXPECT_STREQ(p.szName, "clientes");
    // the packet of this table is the main form's
    DSPacket out;
    ASSERT_EQ(t->StreamDS(&out), DBERR_NONE);
    EXPECT_EQ(out, MainFormPacket());
}

TEST(Layout, StorageSizesAndErrors)
{
    struct Case {
        const char* name;
        DSFLDDesc field;
        EngineResult result;
        std::int32_t size;
    };
    // A string's storage is units1 plus one (50 gives 51) or, with units1 at 0, len itself (11
    // gives 11). A unicode width of 20 takes 22 bytes and varbytes of 8 take 10. A BCD of 16 takes
    // 10 bytes, but a BCD of 0 takes 34.
    const std::vector<Case> cases = {
        {"string from size", Fld("a", fldZSTRING, 0, 11), DBERR_NONE, 11},
        {"unicode", Fld("a", fldUNICODE, 20), DBERR_NONE, 22},
        {"varbytes", Fld("a", fldVARBYTES, 8), DBERR_NONE, 10},
        {"bytes", Fld("a", fldBYTES, 16), DBERR_NONE, 16},
        {"blob", Fld("a", fldBLOB), DBERR_NONE, 4},
        {"int8", Fld("a", fldINT8), DBERR_NONE, 2},
        {"uint64", Fld("a", fldUINT64), DBERR_NONE, 8},
        {"float10", Fld("a", fldFLOATIEEE), DBERR_NONE, 10},
        {"bcd 16", Fld("a", fldBCD, 16), DBERR_NONE, 10},
        {"bcd 0", Fld("a", fldBCD, 0), DBERR_NONE, 34},
        {"sql timestamp", Fld("a", fldDATETIME), DBERR_NONE, 16},
        {"with offset", Fld("a", fldDATETIMEOFFSET), DBERR_NONE, 20},
        {"string without width", Fld("a", fldZSTRING), DBERR_INVALIDPARAM, 0},
        {"unknown type", Fld("a", 99), DBERR_INVALIDFLDTYPE, 0},
        {"oversize", Fld("a", fldZSTRING, 70000), DBERR_INVALIDFLDTYPE, 0},
        {"adt without children", Fld("a", fldADT), DBERR_INVALIDFLDTYPE, 0},
        {"adt children missing", Fld("a", fldADT, 2), DBERR_INVALIDFLDTYPE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DSRef<IDSBase> t;
        ASSERT_EQ(CreateDSBase(t.put()), DBERR_NONE);
        // Each case creates a table from this one descriptor alone. An ADT that declares children
        // has none after it, and an ADT that declares none is refused as well.
        EXPECT_EQ(t->Create(1, &c.field, nullptr), c.result);
        if (c.result == DBERR_NONE) {
            DSFLDDesc f{};
            // Only reached on success. The result of GetFieldDescs is not checked; the length is.
            t->GetFieldDescs(&f);
            EXPECT_EQ(+f.iFldLen, c.size);
        }
    }
}

TEST(Fields, PutFieldTrimsStringsAndKeepsNullApartFromEmpty)
{
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(MainFormPacket(), t), DBERR_NONE);
    auto c = OpenCursor(t.get());
    // 57 bytes, the record size the main form's layout gives.
    std::uint8_t rec[57] = {};
    char out[64];
    DSBool blank = -1;
    // Trailing spaces are trimmed by default, and blank reads 0 for a value.
    ASSERT_EQ(c->PutField(rec, 2, "abc  "), DBERR_NONE);
    ASSERT_EQ(c->GetField(rec, 2, out, &blank), DBERR_NONE);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(blank, 0);
    // Set on the table after the cursor was opened, yet the cursor's next PutField already keeps
    // the spaces.
    ASSERT_EQ(t->SetProp(dspropDISABLESTRINGTRIM, 1), DBERR_NONE);
    ASSERT_EQ(c->PutField(rec, 2, "abc  "), DBERR_NONE);
    c->GetField(rec, 2, out, nullptr);
    EXPECT_STREQ(out, "abc  ");
    // An empty string is a value, not blank. Only a null pointer makes the field blank.
    ASSERT_EQ(c->PutField(rec, 2, ""), DBERR_NONE);
    c->GetField(rec, 2, out, &blank);
    EXPECT_EQ(blank, 0);
    ASSERT_EQ(c->PutField(rec, 2, nullptr), DBERR_NONE);
    c->GetField(rec, 2, out, &blank);
    EXPECT_EQ(blank, 1);
    // The table has two fields, so field 3 is refused.
    EXPECT_EQ(c->PutField(rec, 3, "x"), DBERR_INVALIDPARAM);
    // InitRecord marks field 1's null byte, at offset 55, as not changed.
    ASSERT_EQ(c->InitRecord(rec), DBERR_NONE);
    EXPECT_EQ(rec[55], BLANK_NOTCHANGED);
    EXPECT_EQ(t->PutBlank(rec, 0, 1, BLANK_NULL), DBERR_NONE);
    EXPECT_EQ(rec[55], BLANK_NULL);
    EXPECT_EQ(t->PutBlank(nullptr, 1, 1, BLANK_NULL), DBERR_OUTOFRANGE);
}

TEST(Fields, BlobsThroughACursor)
{
    PacketBuilder b;
    b.cols = {{"m", 0x004B0004u}};
    b.rows = {Row{0, {VarBytes({1, 2, 3, 4, 5})}}, Row{0, {Null()}}, Row{0, {NotFetched(9)}}};
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(b.Packet(), t), DBERR_NONE);
    auto c = OpenCursor(t.get());
    std::uint8_t buf[8] = {};
    std::uint32_t len = 0;
    ASSERT_EQ(c->MoveRelative(1), DBERR_NONE);
    // A null record means the cursor's current stored record.
    ASSERT_EQ(c->GetBlobLen(nullptr, 1, &len), DBERR_NONE);
    EXPECT_EQ(len, 5u);
    len = 3;
    // From offset 3 of the five bytes 1 to 5, only two are left. The 3 bytes asked for become 2,
    // and the first byte read is 4.
    ASSERT_EQ(c->GetBlob(nullptr, 1, 3, buf, &len), DBERR_NONE);
    EXPECT_EQ(len, 2u);
    EXPECT_EQ(buf[0], 4);
    len = 8;
    // Reading past the end gives zero bytes, not an error.
    ASSERT_EQ(c->GetBlob(nullptr, 1, 99, buf, &len), DBERR_NONE);
    EXPECT_EQ(len, 0u);
    // Four bytes for the blob field and one null byte, as the storage sizes and the layout give.
    std::uint8_t rec[5];
    ASSERT_EQ(c->GetCurrentRecord(rec), DBERR_NONE);
    // Writing at offset 5, the current end, appends: the buffer's value grows to 5 + 2 = 7 bytes.
    ASSERT_EQ(c->PutBlob(rec, 1, 5, "xy", 2), DBERR_NONE);
    len = 8;
    ASSERT_EQ(c->GetBlob(rec, 1, 0, buf, &len), DBERR_NONE);
    EXPECT_EQ(len, 7u);
    // Unlike reading, writing past the end is an error.
    EXPECT_EQ(c->PutBlob(rec, 1, 99, "z", 1), DBERR_OUTOFRANGE);
    // the stored record keeps its value
    len = 8;
    ASSERT_EQ(c->GetBlob(nullptr, 1, 0, buf, &len), DBERR_NONE);
    EXPECT_EQ(len, 5u);
    ASSERT_EQ(c->MoveRelative(1), DBERR_NONE);
    len = 8;
    // The second record's value is null, so reading it is an error rather than zero bytes.
    EXPECT_EQ(c->GetBlob(nullptr, 1, 0, buf, &len), DBERR_FIELDISBLANK);
    ASSERT_EQ(c->MoveRelative(1), DBERR_NONE);
    // The third record's value was not fetched with the packet.
    EXPECT_EQ(c->GetBlob(nullptr, 1, 0, buf, &len), DBERR_BLOBNOTFETCHED);
    std::uint32_t bogus = 77;
    // The first four bytes of a blob field in a record buffer hold its value's number, as the
    // release tests read them. The number 77 was never given out.
    std::memcpy(rec, &bogus, 4);
    rec[4] = 0;
    EXPECT_EQ(c->GetBlob(rec, 1, 0, buf, &len), DBERR_INVALIDBLOBHANDLE);
}

TEST(Props, TableProperties)
{
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(MainFormPacket(), t), DBERR_NONE);
    std::int32_t v = -1;
    ASSERT_EQ(t->SetProp(dspropREADONLY, 1), DBERR_NONE);
    ASSERT_EQ(t->GetProp(dspropREADONLY, &v), DBERR_NONE);
    EXPECT_EQ(v, 1);
    // Each of these refuses a set with DBERR_INVALIDPARAM.
    for (DSProp p : {dspropISDELTA, dspropNOOFCHANGES, dspropRECORDSINDS, dspropGETSAVEPOINT, dspropUPDATESPENDING})
        EXPECT_EQ(t->SetProp(p, 1), DBERR_INVALIDPARAM);
    // This table has no auto-increment field, so the switch is not available.
    EXPECT_EQ(t->SetProp(dspropAUTOINC_DISABLED, 1), DBERR_NA);
    v = 2;
    // Preset to 2, so the 0 read back is known to have been written.
    ASSERT_EQ(t->GetProp(dspropFIELDID_FORPARENT, &v), DBERR_NONE);
    EXPECT_EQ(v, 0);
    char name[32];
    // The same buffer carries the field number in its first four bytes on the way in and the name
    // on the way out.
    std::int32_t fno = 2;
    std::memcpy(name, &fno, 4);
    ASSERT_EQ(t->GetProp(dspropFIELD_FULLNAME, name), DBERR_NONE);
    EXPECT_STREQ(name, "nome");
    // The table has no unique index.
    EXPECT_EQ(t->GetProp(dspropGETUNIQUEINDEX, &v), DBERR_NOSUCHINDEX);
    auto c = OpenCursor(t.get());
    EXPECT_EQ(c->GetRecordBlock(nullptr, nullptr), DBERR_NONE);
    DSProps p{};
    ASSERT_EQ(c->GetCursorProps(&p), DBERR_NONE);
    EXPECT_EQ(+p.iBookMarkSize, 20);
    // A freshly loaded table has no change to undo.
    EXPECT_EQ(c->UndoLastChange(0), DBERR_NOTHINGTOUNDO);
    // a function filter without a function is refused, its handle cleared
    hDSFilter h = 5;
    EXPECT_EQ(c->AddFilterCallBack(0, nullptr, &h), DBERR_INVALIDPARAM);
    EXPECT_EQ(h, 0u);
    IDSBase* back = nullptr;
    // The cursor answers with the very table object it was opened on.
    ASSERT_EQ(c->GetProp(curpropDSBASE, &back), DBERR_NONE);
    EXPECT_EQ(back, t.get());
}

TEST(Lifetime, ObjectsAreFreedWithTheirLastReference)
{
    // The count is taken first, so objects left by earlier tests do not matter.
    const std::uint32_t before = LiveObjectCount();
    {
        DSRef<IDSBase> t;
        ASSERT_EQ(Load(MainFormPacket(), t), DBERR_NONE);
        auto c = OpenCursor(t.get());
        DSRef<IDSCursor> clone;
        CreateDSCursor(clone.put());
        // The clone is a third object on the same table. All three go at the closing brace, and
        // the count must come back to where it started.
        clone->CloneCursor(c.get());
        EXPECT_GT(LiveObjectCount(), before);
    }
    EXPECT_EQ(LiveObjectCount(), before);
}

TEST(Fields, BlobValuesOfAnAbandonedEditAreGivenBack)
{
    PacketBuilder b;
    b.cols = {{"m", 0x004B0004u}};
    b.rows = {Row{0, {VarBytes({1, 2, 3, 4, 5})}}};
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(b.Packet(), t), DBERR_NONE);
    auto c = OpenCursor(t.get());
    ASSERT_EQ(c->MoveRelative(1), DBERR_NONE);
    std::uint8_t rec[5];
    ASSERT_EQ(c->GetCurrentRecord(rec), DBERR_NONE);
    std::uint32_t len = 0;
    // no data with any offset makes the field null
    for (std::uint32_t offset : {0u, 3u}) {
        SCOPED_TRACE(offset);
        ASSERT_EQ(c->GetCurrentRecord(rec), DBERR_NONE);
        ASSERT_EQ(c->PutBlob(rec, 1, offset, nullptr, 0), DBERR_NONE);
        DSBool blank = 0;
        ASSERT_EQ(c->GetField(rec, 1, nullptr, &blank), DBERR_NONE);
        EXPECT_EQ(blank, BLANK_NULL);
        ASSERT_EQ(c->GetBlobLen(rec, 1, &len), DBERR_NONE);
        EXPECT_EQ(len, 0u);
    }
    // a value the edit made and then replaced is given back at once: a
    // buffer still naming it reads an empty value, never another one
    ASSERT_EQ(c->PutBlob(rec, 1, 0, "first", 5), DBERR_NONE);
    std::uint8_t firstRec[5];
    std::memcpy(firstRec, rec, sizeof rec);
    ASSERT_EQ(c->PutBlob(rec, 1, 0, "second", 6), DBERR_NONE);
    // The first value is already given back, so its old number reads as empty.
    ASSERT_EQ(c->GetBlobLen(firstRec, 1, &len), DBERR_NONE);
    EXPECT_EQ(len, 0u);
    ASSERT_EQ(c->GetBlobLen(rec, 1, &len), DBERR_NONE);
    EXPECT_EQ(len, 6u);
    // abandoning the edit gives back what it made, the value its buffer
    // names, by number; stored values stay
    std::uint32_t id = 0;
    // The number is read out of the buffer's first four bytes and released. The stored record's
    // five bytes stay.
    std::memcpy(&id, rec, 4);
    ASSERT_EQ(t->ReleaseBlobs(id), DBERR_NONE);
    ASSERT_EQ(c->GetBlobLen(rec, 1, &len), DBERR_NONE);
    EXPECT_EQ(len, 0u);
    ASSERT_EQ(c->GetBlobLen(nullptr, 1, &len), DBERR_NONE);
    EXPECT_EQ(len, 5u);
    // numbers never given out are refused
    ASSERT_EQ(c->PutBlob(rec, 1, 0, "third", 5), DBERR_NONE);
    std::memcpy(&id, rec, 4);
    // A number 100 past the latest, and one with dsDELAYEDBIT set, were never given out.
    EXPECT_EQ(t->ReleaseBlobs(id + 100), DBERR_INVALIDBLOBHANDLE);
    EXPECT_EQ(t->ReleaseBlobs(dsDELAYEDBIT | 1u), DBERR_INVALIDBLOBHANDLE);
    // a committed value is a stored record's: releasing it changes nothing
    ASSERT_EQ(c->GetCurrentRecord(rec), DBERR_NONE);
    std::memcpy(&id, rec, 4);
    ASSERT_EQ(t->ReleaseBlobs(id), DBERR_NONE);
    ASSERT_EQ(c->GetBlobLen(nullptr, 1, &len), DBERR_NONE);
    EXPECT_EQ(len, 5u);
    // a value put and then stored is the record's
    ASSERT_EQ(c->PutBlob(rec, 1, 0, "kept", 4), DBERR_NONE);
    // Once ModifyRecord stores it, "kept" belongs to the record, and even ReleaseBlobs(0) leaves
    // its 4 bytes.
    ASSERT_EQ(c->ModifyRecord(rec), DBERR_NONE);
    ASSERT_EQ(t->ReleaseBlobs(0), DBERR_NONE);
    ASSERT_EQ(c->GetBlobLen(nullptr, 1, &len), DBERR_NONE);
    EXPECT_EQ(len, 4u);
}

TEST(Fields, BlobValuesOfOneEditOutliveWhatOtherCursorsDo)
{
    // cursor a puts a value into its buffer; meanwhile another cursor
    // abandons its own edit, stores a record, or the changes are accepted:
    // a's value is still there when a stores its record
    struct Case {
        const char* name;
        // A plain function pointer, since the cases' lambdas capture nothing. An ASSERT inside one
        // returns from the lambda only.
        void (*meanwhile)(IDSBase* t, IDSCursor* other, std::uint8_t* otherBuf);
    };
    const std::vector<Case> cases = {
        {"another edit abandoned",
         [](IDSBase* t, IDSCursor* other, std::uint8_t* buf) {
             ASSERT_EQ(other->PutBlob(buf, 2, 0, "x", 1), DBERR_NONE);
             ASSERT_EQ(t->ReleaseBlobs(0), DBERR_NONE);
         }},
        {"another record stored, changes accepted",
         [](IDSBase* t, IDSCursor* other, std::uint8_t* buf) {
             const std::int32_t k = 2;
             ASSERT_EQ(other->PutField(buf, 1, &k), DBERR_NONE);
             ASSERT_EQ(other->InsertRecord(buf), DBERR_NONE);
             ASSERT_EQ(t->AcceptChanges(), DBERR_NONE);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PacketBuilder b;
        // An empty table with k as field 1 and the blob as field 2. The 10-byte buffers hold 4
        // bytes for each field plus one null byte each.
        b.cols = {{"k", 0x00010004u}, {"b", 0x004B0004u}};
        DSRef<IDSBase> t;
        ASSERT_EQ(Load(b.Packet(), t), DBERR_NONE);
        auto a = OpenCursor(t.get()), other = OpenCursor(t.get());
        std::uint8_t bufA[10], bufO[10];
        ASSERT_EQ(a->InitRecord(bufA), DBERR_NONE);
        ASSERT_EQ(other->InitRecord(bufO), DBERR_NONE);
        const std::int32_t k = 1;
        ASSERT_EQ(a->PutField(bufA, 1, &k), DBERR_NONE);
        ASSERT_EQ(a->PutBlob(bufA, 2, 0, "hello", 5), DBERR_NONE);
        // Runs after a has put its value and before a stores it.
        c.meanwhile(t.get(), other.get(), bufO);
        ASSERT_EQ(a->InsertRecord(bufA), DBERR_NONE);
        std::uint32_t len = 0;
        // a is left on the record it inserted, and the stored value keeps all five bytes.
        ASSERT_EQ(a->GetBlobLen(nullptr, 2, &len), DBERR_NONE);
        EXPECT_EQ(len, 5u);
    }
}

TEST(Fields, BlobValuesOfAClosedCursorAreGivenBackWithZero)
{
    PacketBuilder b;
    b.cols = {{"b", 0x004B0004u}};
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(b.Packet(), t), DBERR_NONE);
    auto keep = OpenCursor(t.get());
    std::uint8_t kept[5], left[5];
    ASSERT_EQ(keep->InitRecord(kept), DBERR_NONE);
    ASSERT_EQ(keep->PutBlob(kept, 1, 0, "kept", 4), DBERR_NONE);
    {
        auto gone = OpenCursor(t.get());
        ASSERT_EQ(gone->InitRecord(left), DBERR_NONE);
        ASSERT_EQ(gone->PutBlob(left, 1, 0, "left", 4), DBERR_NONE);
    }
    // Zero gives back the value of the cursor that is gone, but not the value still held in keep's
    // buffer.
    ASSERT_EQ(t->ReleaseBlobs(0), DBERR_NONE);
    std::uint32_t len = 0;
    // Any cursor on the table can read a buffer: keep reads gone's buffer and finds it empty.
    ASSERT_EQ(keep->GetBlobLen(left, 1, &len), DBERR_NONE);
    EXPECT_EQ(len, 0u);
    ASSERT_EQ(keep->GetBlobLen(kept, 1, &len), DBERR_NONE);
    EXPECT_EQ(len, 4u);
}

TEST(Props, SwitchesWithoutTheirSubject)
{
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(MainFormPacket(), t), DBERR_NONE);
    std::int32_t v = -1;
    // no auto-increment field: none is active
    ASSERT_EQ(t->GetProp(dspropAUTOINC_DISABLED, &v), DBERR_NONE);
    EXPECT_EQ(v, 1);
    // every packet is read whole: none is pending
    EXPECT_EQ(t->SetProp(dspropDSISPARTIAL, 1), DBERR_NA);
    PacketBuilder b;
    // A column with the Autoinc subtype makes the switch read 0 until it is set to 1.
    b.cols = {{"a", 0x00010004u, 0, {SubType("Autoinc")}}};
    DSRef<IDSBase> withAutoInc;
    ASSERT_EQ(Load(b.Packet(), withAutoInc), DBERR_NONE);
    ASSERT_EQ(withAutoInc->GetProp(dspropAUTOINC_DISABLED, &v), DBERR_NONE);
    EXPECT_EQ(v, 0);
    ASSERT_EQ(withAutoInc->SetProp(dspropAUTOINC_DISABLED, 1), DBERR_NONE);
    ASSERT_EQ(withAutoInc->GetProp(dspropAUTOINC_DISABLED, &v), DBERR_NONE);
    EXPECT_EQ(v, 1);
}

TEST(Props, FullNamesThatDoNotFitAFieldNameAreRefused)
{
    // an ADT "endereco" holding "cep"; then a longer ADT and child name
    DSFLDDesc in[2] = {};
    std::strcpy(in[0].szName, "endereco");
    in[0].iFldType = fldADT;
    // One child: the descriptor right after it.
    in[0].iUnits1 = 1;
    std::strcpy(in[1].szName, "cep");
    in[1].iFldType = fldINT32;
    DSRef<IDSBase> t;
    ASSERT_EQ(CreateDSBase(t.put()), DBERR_NONE);
    ASSERT_EQ(t->Create(2, in, "t"), DBERR_NONE);
    char name[32] = {};
    std::int32_t fno = 2;
    std::memcpy(name, &fno, 4);
    ASSERT_EQ(t->GetProp(dspropFIELD_FULLNAME, name), DBERR_NONE);
    // The ADT's name, a dot, then the child's name.
    EXPECT_STREQ(name, "endereco.cep");
    // The full name would be 40 characters: 29 for the ADT, a dot and 10 for the child. Create
    // accepts each part alone, but together they do not fit a field name.
    std::strcpy(in[0].szName, "endereco_de_entrega_principal");
    std::strcpy(in[1].szName, "logradouro");
    DSRef<IDSBase> longer;
    ASSERT_EQ(CreateDSBase(longer.put()), DBERR_NONE);
    ASSERT_EQ(longer->Create(2, in, "t"), DBERR_NONE);
    // The first call wrote the name over the field number, so the number is put back.
    std::memcpy(name, &fno, 4);
    EXPECT_EQ(longer->GetProp(dspropFIELD_FULLNAME, name), DBERR_INVALIDPARAM);
}

TEST(Layout, CursorsFollowAFieldAddedLater)
{
    PacketBuilder b;
    b.cols = {{"k", 0x00010004u}, {"s", 0x00490001u, 0, {Width(10)}}};
    b.rows = {Row{0, {Int(7, 4), Var("x")}}};
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(b.Packet(), t), DBERR_NONE);
    auto c = OpenCursor(t.get());
    // Marks field 2 read-only for this cursor only; the switch must survive the table growing.
    ASSERT_EQ(c->SetProp(curpropFLDREADONLY, 2), DBERR_NONE); // this cursor's own switch stays
    DSFLDDesc calc{};
    std::strcpy(calc.szName, "calc");
    calc.iFldType = fldINT32;
    // The field is added after the cursor is open. The cursor must then report three fields, at
    // the table's offsets.
    ASSERT_EQ(t->AddField(&calc), DBERR_NONE);
    DSProps p{};
    ASSERT_EQ(c->GetCursorProps(&p), DBERR_NONE);
    ASSERT_EQ(+p.iFields, 3);
    DSFLDDesc tf[3], cf[3];
    ASSERT_EQ(t->GetFieldDescs(tf), DBERR_NONE);
    ASSERT_EQ(c->GetFieldDescs(cf), DBERR_NONE);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cf[i].iNullOffsInRec, tf[i].iNullOffsInRec);
        EXPECT_EQ(cf[i].iFldOffsInRec, tf[i].iFldOffsInRec);
    }
    EXPECT_TRUE(cf[1].iFldAttr & fldAttrREADONLY);
    // Sized from the cursor's new record size, not the size from before the field was added.
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(p.iRecBufSize));
    ASSERT_EQ(c->MoveRelative(1), DBERR_NONE);
    ASSERT_EQ(c->GetCurrentRecord(rec.data()), DBERR_NONE);
    std::int32_t k = 0;
    DSBool blank = 1;
    ASSERT_EQ(c->GetField(rec.data(), 1, &k, &blank), DBERR_NONE);
    EXPECT_EQ(k, 7);
    EXPECT_FALSE(blank);
    ASSERT_EQ(c->GetField(rec.data(), 3, &k, &blank), DBERR_NONE);
    EXPECT_TRUE(blank); // the new field is null in stored records
    const std::int32_t nine = 9;
    // Writing the new field leaves field 1's 7 in place.
    ASSERT_EQ(c->PutField(rec.data(), 3, &nine), DBERR_NONE);
    ASSERT_EQ(c->GetField(rec.data(), 3, &k, &blank), DBERR_NONE);
    EXPECT_EQ(k, 9);
    ASSERT_EQ(c->GetField(rec.data(), 1, &k, &blank), DBERR_NONE);
    EXPECT_EQ(k, 7);
    EXPECT_FALSE(blank);
}

TEST(Props, CursorDescriptorsCountTheFieldsParameters)
{
    PacketBuilder b;
    // k carries one MINVALUE parameter; s has only its width.
    b.cols = {{"k", 0x00010004u, 0, {{"MINVALUE", 0x00010004u, LE(1, 4)}}}, {"s", 0x00490001u, 0, {Width(10)}}};
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(b.Packet(), t), DBERR_NONE);
    auto c = OpenCursor(t.get());
    DSFLDDesc tf[2], cf[2];
    ASSERT_EQ(t->GetFieldDescs(tf), DBERR_NONE);
    ASSERT_EQ(c->GetFieldDescs(cf), DBERR_NONE);
    EXPECT_EQ(+tf[0].iOptParameters, 1);
    EXPECT_EQ(+cf[0].iOptParameters, 1);
    // A width does not count as an optional parameter.
    EXPECT_EQ(+cf[1].iOptParameters, 0);
}

// Binary packets: the main form's packet, round trips of every field type,
// damaged packets.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/bcd.h"
#include "engine/dsintf.h"
#include "packet_builder.h"
#include "table_fixture.h"

using namespace engine;
using namespace enginetest;

namespace {

// Streams t into a packet and returns its bytes. It records a test failure, without stopping, when
// StreamDS does not return DBERR_NONE.
Bytes Stream(IDSBase* t)
{
    DSPacket out;
    EXPECT_EQ(t->StreamDS(&out), DBERR_NONE);
    return out;
}

} // namespace

// The record layout follows from the expected offsets. codigo takes bytes 0 to 3, nome takes 51
// bytes from offset 4, and the two null indicators sit at 55 and 56, so the buffer is 57 bytes.
TEST(Packet, MainFormReadsTwoFieldsAndNoRows)
{
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(MainFormPacket(), t), DBERR_NONE);
    DSProps p{};
    ASSERT_EQ(t->GetProps(&p), DBERR_NONE);
    EXPECT_EQ(+p.iFields, 2);
    EXPECT_EQ(+p.iRecBufSize, 57);
    EXPECT_EQ(+p.iBookMarkSize, 20);
    DSFLDDesc f[2];
    ASSERT_EQ(t->GetFieldDescs(f), DBERR_NONE);
    EXPECT_STREQ(f[0].szName, "codigo");
    EXPECT_EQ(+f[0].iFldType, fldINT32);
    EXPECT_EQ(+f[0].iFldOffsInRec, 0);
    EXPECT_EQ(+f[0].iFldLen, 4);
    EXPECT_EQ(+f[0].iNullOffsInRec, 55);
    EXPECT_STREQ(f[1].szName, "nome");
    EXPECT_EQ(+f[1].iFldType, fldZSTRING);
    EXPECT_EQ(+f[1].iUnits1, 50);
    EXPECT_EQ(+f[1].iFldOffsInRec, 4);
    EXPECT_EQ(+f[1].iFldLen, 51);
    EXPECT_EQ(+f[1].iNullOffsInRec, 56);
    std::int32_t n = -1;
    // n starts at -1, so a GetProp that writes nothing cannot pass as zero records.
    ASSERT_EQ(t->GetProp(dspropRECORDSINDS, &n), DBERR_NONE);
    EXPECT_EQ(n, 0);
}

TEST(Packet, MainFormWritesTheSame66Bytes)
{
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(MainFormPacket(), t), DBERR_NONE);
    // Loading and streaming the stored packet must give the same 66 bytes.
    EXPECT_EQ(Stream(t.get()), MainFormPacket());
}

TEST(Packet, WriterBuildsTheMainFormPacket)
{
    PacketBuilder b;
    b.cols = {{"codigo", 0x00010004u}, {"nome", 0x00490001u, 0, {Width(50)}}};
    // The writer, given the same two columns and no rows, must produce exactly the stored packet.
    // This ties PacketBuilder's byte output to MainFormPacket.
    EXPECT_EQ(b.Packet(), MainFormPacket());
}

namespace {

struct RoundTripCase {
    const char* name;
    PacketBuilder packet;
};

// Builds one column, and turns each value into its own row with status 0.
PacketBuilder OneColumn(Col c, std::vector<Val> values)
{
    PacketBuilder b;
    b.cols = {std::move(c)};
    for (auto& v : values)
        b.rows.push_back(Row{0, {v}});
    return b;
}

// The result is always 18 bytes: head is cut or padded with zeros to stored bytes, then padded
// with zeros to 18. For example, Bcd({4, 1, 0x01, 0x23}, 4) gives those four bytes and 14 zeros.
Bytes Bcd(std::initializer_list<std::uint8_t> head, std::size_t stored)
{
    Bytes b(head);
    b.resize(stored, 0);
    b.resize(18, 0);
    return b;
}

// One case per field type, plus ADT, nested-table, attribute, default-order and change-log
// layouts. Each must load and stream back byte for byte.
std::vector<RoundTripCase> RoundTripCases()
{
    std::vector<RoundTripCase> v;
    v.push_back({"int8", OneColumn({"a", 0x00010001u}, {Int(-128, 1), Int(127, 1), Null()})});
    v.push_back({"int16", OneColumn({"a", 0x00010002u}, {Int(-32768, 2), Int(32767, 2), Null()})});
    v.push_back({"int32", OneColumn({"a", 0x00010004u}, {Int(INT32_MIN, 4), Int(INT32_MAX, 4), Int(0, 4), Null()})});
    v.push_back({"int64", OneColumn({"a", 0x00010008u}, {Int(INT64_MIN, 8), Int(INT64_MAX, 8)})});
    v.push_back({"uint8", OneColumn({"a", 0x00020001u}, {Int(255, 1)})});
    v.push_back({"uint16", OneColumn({"a", 0x00020002u}, {Int(65535, 2)})});
    v.push_back({"uint32", OneColumn({"a", 0x00020004u}, {Int(0xFFFFFFFF, 4)})});
    // Int takes an int64, so the all-ones uint64 is built from raw bytes with LE.
    v.push_back({"uint64", OneColumn({"a", 0x00020008u}, {Fixed(LE(~0ull, 8)), Int(1, 8)})});
    v.push_back({"bool1", OneColumn({"a", 0x00030001u}, {Int(1, 1), Int(0, 1), Null()})});
    v.push_back({"bool2", OneColumn({"a", 0x00030002u}, {Int(1, 2), Int(0, 2)})});
    v.push_back({"bool4", OneColumn({"a", 0x00030004u}, {Int(1, 4)})});
    // The values include negative zero, 1e308 and the smallest subnormal 5e-324. They are copied
    // as raw bytes so their bit patterns reach the packet unchanged.
    double d[] = {0.1, -0.0, 1e308, 5e-324};
    std::vector<Val> dv;
    for (double x : d) {
        Bytes b(8);
        std::memcpy(b.data(), &x, 8);
        dv.push_back(Fixed(b));
    }
    v.push_back({"float8", OneColumn({"a", 0x00040008u}, dv)});
    v.push_back({"float10", OneColumn({"a", 0x0004000Au}, {Fixed({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F})})});
    v.push_back({"single", OneColumn({"a", 0x001B0004u}, {Fixed({0, 0, 0x80, 0x3F})})});
    v.push_back({"bcd", OneColumn({"a", 0x0005000Au, 0, {Decimals(2), Width(16)}},
                                  {Fixed(Bcd({16, 0x82, 0x12, 0x34}, 10)), Null()})});
    v.push_back(
        {"fmtbcd", OneColumn({"a", 0x0012000Au, 0, {Decimals(4), Width(16)}}, {Fixed(Bcd({16, 0x04, 0x99}, 10))})});
    v.push_back({"date", OneColumn({"a", 0x00060004u}, {Int(1, 4), Int(738630, 4), Int(0, 4)})});
    v.push_back({"time", OneColumn({"a", 0x00070004u}, {Int(86399999, 4)})});
    v.push_back({"timestamp", OneColumn({"a", 0x00080008u}, {Fixed(LE(0x42A0000000000000ull, 8))})});
    v.push_back({"sqltimestamp",
                 OneColumn({"a", 0x00110010u}, {Fixed({0xE6, 7, 4, 0, 20, 0, 14, 0, 30, 0, 5, 0, 123, 0, 0, 0})})});
    v.push_back({"sqltimestampoffset",
                 OneColumn({"a", 0x00240014u},
                           {Fixed({0xE6, 7, 4, 0, 20, 0, 14, 0, 30, 0, 5, 0, 123, 0, 0, 0, 0xFD, 0xFF, 30, 0})})});
    // The values are a lone zero byte, a null, and a text exactly as long as the width of 10.
    v.push_back({"string", OneColumn({"a", 0x00490001u, 0, {Width(10)}},
                                     {Var("abc"), Var(std::string(1, '\0')), Null(), Var("0123456789")})});
    // Each of these values fills its width exactly: 253, 254 and 1000.
    v.push_back({"string253", OneColumn({"a", 0x00490001u, 0, {Width(253)}}, {Var(std::string(253, 'x'))})});
    v.push_back({"string254", OneColumn({"a", 0x00490002u, 0, {Width(254)}}, {Var(std::string(254, 'y'))})});
    v.push_back({"string1000", OneColumn({"a", 0x00490002u, 0, {Width(1000)}}, {Var(std::string(1000, 'z'))})});
    // UTF-16LE with a surrogate pair (U+1F600) and an accented letter
    v.push_back({"unicode", OneColumn({"a", 0x004A0001u, 0, {Width(40)}},
                                      {VarBytes({0x3D, 0xD8, 0x00, 0xDE, 0xE9, 0x00}), VarBytes({}), Null()})});
    v.push_back({"unicode253", OneColumn({"a", 0x004A0002u, 0, {Width(253)}}, {VarBytes(Bytes(252, 0x41))})});
    v.push_back({"varbytes", OneColumn({"a", 0x004B0001u, 0, {Width(8)}}, {VarBytes({0, 1, 2, 0xFF}), VarBytes({})})});
    v.push_back({"bytes", OneColumn({"a", 0x000B0004u}, {Fixed({0xDE, 0xAD, 0xBE, 0xEF})})});
    // The blob values are 70000 bytes (more than 16 bits can count), an empty value, a null, and a
    // not-fetched value whose bit-31 length word must come back unchanged.
    v.push_back({"blob", OneColumn({"a", 0x004B0004u, 0, {SubType("Binary")}},
                                   {VarBytes(Bytes(70000, 7)), VarBytes({}), Null(), NotFetched(1234)})});
    v.push_back({"memo", OneColumn({"a", 0x004B0004u, 0, {SubType("Text")}}, {Var("hello memo")})});
    {
        PacketBuilder b; // ADT with two children
        b.cols = {{"adr", 0x010C0002u}, {"street", 0x00490001u, 0, {Width(20)}}, {"no", 0x00010004u}};
        // The ADT column takes an empty Fixed value, and its two children follow in the same row.
        // The second row is null in all three.
        b.rows = {Row{0, {Fixed({}), Var("Main"), Int(5, 4)}}, Row{0, {Null(), Null(), Null()}}};
        v.push_back({"adt", b});
    }
    {
        PacketBuilder b; // nested tables two levels deep
        Col inner{"items", 0x050E0001u};
        inner.nested = {{"qty", 0x00010004u}};
        Col outer{"orders", 0x050E0002u};
        outer.nested = {{"ref", 0x00490001u, 0, {Width(8)}}, inner};
        b.cols = {{"id", 0x00010004u}, outer};
        // Row 1 has two order rows: A1 with two items and A2 with none. Row 2 has no orders, and
        // row 3's orders are not fetched.
        b.rows = {
            Row{0,
                {Int(1, 4), NestedRows({Row{0, {Var("A1"), NestedRows({Row{0, {Int(3, 4)}}, Row{0, {Int(4, 4)}}})}},
                                        Row{0, {Var("A2"), NestedRows({})}}})}},
            Row{0, {Int(2, 4), NestedRows({})}}, Row{0, {Int(3, 4), NestedNotFetched()}}};
        v.push_back({"nested", b});
    }
    {
        PacketBuilder b; // row states, delta-style unchanged values, a kept attribute
        // k carries flags 4 and a MINVALUE attribute. The rows use statuses 4 and 2, and the
        // second row's s is sent as unchanged.
        b.cols = {{"k", 0x00010004u, 4, {{"MINVALUE", 0x00010004u, LE(0, 4)}}}, {"s", 0x00490001u, 0, {Width(5)}}};
        b.tableAttrs = {{"TABLENAME", 0x80490001u, {3, 'a', 'b', 'c'}}};
        b.rows = {Row{4, {Int(1, 4), Var("new")}}, Row{2, {Int(2, 4), Unchanged()}}};
        v.push_back({"attrs", b});
    }
    {
        PacketBuilder b; // default order, descending and case-insensitive, unique
        b.cols = {{"k", 0x00010004u}, {"s", 0x00490001u, 0, {Width(5)}}};
        // Each order entry is appended as two bytes, low byte first, after a four-byte count of 2.
        Bytes order = LE(2, 4);
        for (auto x : {0x4002u, 0x8001u})
            order.insert(order.end(), {std::uint8_t(x), std::uint8_t(x >> 8)});
        Bytes uniq = LE(2, 4);
        for (auto x : {2u, 1u})
            uniq.insert(uniq.end(), {std::uint8_t(x), std::uint8_t(x >> 8)});
        b.tableAttrs = {{"DEFAULT_ORDER", 0x00820002u, order}, {"PRIMARY_KEY", 0x00820002u, uniq}};
        // rows already in the order's sequence (a table with an order writes in it)
        b.rows = {Row{0, {Int(2, 4), Var("a")}}, Row{0, {Int(1, 4), Var("a")}}, Row{0, {Int(1, 4), Var("B")}}};
        v.push_back({"default_order", b});
    }
    {
        PacketBuilder b; // a change log: original and modified versions, an insert, a delete
        b.cols = {{"k", 0x00010004u}, {"m", 0x004B0004u}};
        // The CHANGE_LOG value is a four-byte count of 9 followed by nine four-byte entries,
        // written in the order listed.
        Bytes log = LE(9, 4);
        for (std::uint32_t x : {2u, 1u, 8u, 3u, 0u, 4u, 4u, 0u, 2u}) {
            const Bytes e = LE(x, 4);
            log.insert(log.end(), e.begin(), e.end());
        }
        b.tableAttrs = {{"CHANGE_LOG", 0x00820004u, log}};
        b.rows = {Row{1, {Int(1, 4), VarBytes({1})}}, Row{8, {Int(2, 4), Unchanged()}}, Row{4, {Int(3, 4), Null()}},
                  Row{2, {Int(4, 4), VarBytes({})}}};
        v.push_back({"change_log", b});
    }
    return v;
}

} // namespace

TEST(Packet, EveryTypeRoundTripsByteForByte)
{
    // Each case is built, loaded and streamed, and must match the built packet. The streamed bytes
    // are then loaded into a second table and streamed again, which must give the same bytes once
    // more.
    for (const auto& c : RoundTripCases()) {
        SCOPED_TRACE(c.name);
        Bytes p;
        ASSERT_EQ(c.packet.Build(p), DBERR_NONE);
        DSRef<IDSBase> t;
        ASSERT_EQ(Load(p, t), DBERR_NONE);
        const Bytes out = Stream(t.get());
        EXPECT_EQ(out, p);
        // and once more through a second table
        DSRef<IDSBase> t2;
        ASSERT_EQ(Load(out, t2), DBERR_NONE);
        EXPECT_EQ(Stream(t2.get()), p);
    }
}

TEST(Packet, EmptyAndNullStringsStayDistinct)
{
    PacketBuilder b = OneColumn({"s", 0x00490001u, 0, {Width(5)}}, {Var(std::string(1, '\0')), Null()});
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(b.Packet(), t), DBERR_NONE);
    auto c = OpenCursor(t.get());
    char buf[64];
    std::uint8_t rec[16];
    // blank starts at -1, so each GetField must actually store 0 or 1 for the checks to pass.
    DSBool blank = -1;
    ASSERT_EQ(c->MoveRelative(1), DBERR_NONE);
    ASSERT_EQ(c->GetCurrentRecord(rec), DBERR_NONE);
    // The lone zero byte reads back as an empty text that is not blank; the null row reads as
    // blank.
    ASSERT_EQ(c->GetField(rec, 1, buf, &blank), DBERR_NONE);
    EXPECT_EQ(blank, 0);
    EXPECT_STREQ(buf, "");
    ASSERT_EQ(c->MoveRelative(1), DBERR_NONE);
    ASSERT_EQ(c->GetField(nullptr, 1, buf, &blank), DBERR_NONE);
    EXPECT_EQ(blank, 1);
}

TEST(Packet, HeaderVersionFollowsBaseTypes)
{
    // a base type above 11 (here an ADT) makes the packet version 2
    PacketBuilder b;
    // The ADT column makes header byte 4 equal 2, while the main form's plain columns leave it at
    // 1.
    b.cols = {{"adr", 0x010C0001u}, {"x", 0x00010004u}};
    const Bytes p = b.Packet();
    EXPECT_EQ(p[4], 2);
    EXPECT_EQ(MainFormPacket()[4], 1);
}

namespace {

struct DamageCase {
    const char* name;
    Bytes packet;
    EngineResult expected;
};

// Overwrites bytes starting at at. b.at throws when a patch runs past the end instead of growing
// the packet.
Bytes Patched(Bytes b, std::size_t at, std::initializer_list<std::uint8_t> bytes)
{
    for (auto x : bytes)
        b.at(at++) = x;
    return b;
}

Bytes Truncated(Bytes b, std::size_t n)
{
    b.resize(n);
    return b;
}

// One row with an int, a string and a 0x004B0004 column. PlainRows lacks that last column, so each
// kind of damage is tried with and without it.
Bytes WithRows()
{
    PacketBuilder b;
    b.cols = {{"n", 0x00010004u}, {"s", 0x00490001u, 0, {Width(10)}}, {"b", 0x004B0004u}};
    b.rows = {Row{0, {Int(1, 4), Var("abc"), VarBytes({1, 2, 3})}}};
    return b.Packet();
}

// Only plain columns (the reader's direct path).
Bytes PlainRows()
{
    PacketBuilder b;
    b.cols = {{"n", 0x00010004u}, {"s", 0x00490001u, 0, {Width(10)}}};
    b.rows = {Row{0, {Int(1, 4), Var("abc")}}, Row{0, {Int(2, 4), Var("de")}}};
    return b.Packet();
}

// A string column with no WIDTH attribute, which the load must refuse with DBERR_INVALIDPARAM.
Bytes NoWidth()
{
    PacketBuilder b;
    b.cols = {{"nome", 0x00490001u}};
    return b.Packet();
}

} // namespace

// Each damaged packet must give its own result code and leave the table with no fields. The same
// table must then accept the intact main-form packet.
TEST(Packet, DamagedPacketsGiveAResultCode)
{
    const Bytes mf = MainFormPacket();
    const Bytes wr = WithRows();
    // Bytes 22 and 23 hold, low byte first, the offset where rows begin. The row patches below are
    // placed relative to it.
    const std::size_t rowStart = wr[22] | (wr[23] << 8);
    const Bytes pr = PlainRows();
    const std::size_t plainStart = pr[22] | (pr[23] << 8);
    // The header patches touch byte 0 (magic), 4 (version), 8 (header size), 12 (column count), 14
    // (row count) and 18 (flags), as the case names show.
    std::vector<DamageCase> cases = {
        {"empty", Truncated(mf, 0), DBERR_DATAPACKETMISMATCH},
        {"short header", Truncated(mf, 23), DBERR_DATAPACKETMISMATCH},
        {"wrong magic", Patched(mf, 0, {0x97}), DBERR_DATAPACKETMISMATCH},
        {"version 4", Patched(mf, 4, {4}), DBERR_DATAPACKETMISMATCH},
        {"no metadata flag", Patched(mf, 18, {2}), DBERR_NOMETADATA},
        {"header size beyond end", Patched(mf, 8, {0xFF, 0xFF, 0, 0}), DBERR_DATAPACKETMISMATCH},
        {"header size wraps", Patched(mf, 8, {0xF0, 0xFF, 0xFF, 0xFF}), DBERR_DATAPACKETMISMATCH},
        {"zero-length name", Patched(mf, 24, {0}), DBERR_NULLFIELDNAME},
        {"name past end", Patched(mf, 24, {0xFF}), DBERR_DATAPACKETMISMATCH},
        {"invalid field type", Patched(mf, 31, {0x03, 0x00, 0x01, 0x00}), DBERR_INVALIDFLDTYPE},
        {"array bit on column", Patched(mf, 31, {0x04, 0x00, 0x81, 0x00}), DBERR_INVALIDFLDTYPE},
        {"forged column count", Patched(mf, 12, {0xFF, 0xFF}), DBERR_NULLFIELDNAME},
        {"forged attribute count", Patched(mf, 50, {0xFF, 0xFF}), DBERR_DATAPACKETMISMATCH},
        {"string without width", NoWidth(), DBERR_INVALIDPARAM},
        {"truncated metadata", Truncated(mf, 60), DBERR_DATAPACKETMISMATCH},
        {"forged row count", Patched(mf, 14, {0xFF, 0xFF, 0xFF, 0x7F}), DBERR_DATAPACKETMISMATCH},
        {"row count past rows", Patched(wr, 14, {2}), DBERR_DATAPACKETMISMATCH},
        {"forged string length", Patched(wr, rowStart + 6, {0xFF}), DBERR_DATAPACKETMISMATCH},
        {"forged blob length", Patched(wr, rowStart + 10, {0xF0, 0xFF, 0xFF, 0x7F}), DBERR_DATAPACKETMISMATCH},
        {"truncated row", Truncated(wr, wr.size() - 1), DBERR_DATAPACKETMISMATCH},
        {"plain: forged string length", Patched(pr, plainStart + 6, {0xFF}), DBERR_DATAPACKETMISMATCH},
        {"plain: row count past rows", Patched(pr, 14, {3}), DBERR_DATAPACKETMISMATCH},
        {"plain: truncated row", Truncated(pr, pr.size() - 1), DBERR_DATAPACKETMISMATCH},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DSRef<IDSBase> t;
        ASSERT_EQ(CreateDSBase(t.put()), DBERR_NONE);
        // a zero-length packet still has an address (a null one means "no packet")
        const std::uint8_t* data = c.packet.empty() ? mf.data() : c.packet.data();
        // AppendData receives the patched packet's own length, so every bound it checks comes from
        // the damaged bytes.
        EXPECT_EQ(t->AppendData(data, c.packet.size(), 1), c.expected);
        // the table stays empty and takes a good packet afterwards
        DSProps p{};
        t->GetProps(&p);
        EXPECT_EQ(+p.iFields, 0);
        // This succeeding shows that the failed load left nothing behind that blocks a later one.
        EXPECT_EQ(t->AppendData(mf.data(), mf.size(), 1), DBERR_NONE);
    }
}

// A decimal image with more digits than its column keeps is stored in the
// column's precision and scale (rounded, as a value put through a cursor);
// one whose integer part does not fit the column is damaged.
TEST(Packet, DecimalImagesAreStoredInTheColumnsScale)
{
    // The column takes one decimal and a width of 4. Each case feeds a different image into it.
    const Col col{"a", 0x00050004u, 0, {Decimals(1), Width(4)}};
    struct Case {
        const char* name;
        Bytes image;
        EngineResult expected;
        Bytes stored; // the image written back
    };
    const Case cases[] = {
        {"already in scale", Bcd({4, 1, 0x01, 0x23}, 4), DBERR_NONE, Bcd({4, 1, 0x01, 0x23}, 4)},
        {"more decimals: rounded", Bcd({32, 32 | 0x80, 0x78, 0x69}, 18), DBERR_NONE, Bcd({4, 1 | 0x80, 0x00, 0x08}, 4)},
        {"wider integer part that fits", Bcd({8, 2, 0x00, 0x01, 0x23, 0x45}, 6), DBERR_NONE,
         Bcd({4, 1, 0x12, 0x35}, 4)},
        {"integer part too wide", Bcd({6, 0, 0x12, 0x34, 0x56}, 5), DBERR_DATAPACKETMISMATCH, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes p;
        // Whether the image is accepted is decided at AppendData, and a refused image skips the
        // comparison.
        ASSERT_EQ(OneColumn(col, {Fixed(c.image)}).Build(p), DBERR_NONE);
        DSRef<IDSBase> t;
        ASSERT_EQ(CreateDSBase(t.put()), DBERR_NONE);
        ASSERT_EQ(t->AppendData(p.data(), p.size(), 1), c.expected);
        if (c.expected != DBERR_NONE)
            continue;
        Bytes want;
        // The expected output is a whole packet built from c.stored with the same column. Header
        // and metadata then match, and only the value's image can differ.
        ASSERT_EQ(OneColumn(col, {Fixed(c.stored)}).Build(want), DBERR_NONE);
        EXPECT_EQ(Stream(t.get()), want);
    }
}

// A column wider than the 32 digits a packet carries keeps a value's 32
// digits whole, so that writing it loses none of them.
TEST(Packet, DecimalColumnsWiderThanAPacketImageKeepEveryDigit)
{
    // A width of 36 is above the 32 digits an image carries. Load followed by Stream must keep the
    // packet byte for byte.
    const Col col{"a", 0x00050014u, 0, {Width(36)}};
    const Bytes image =
        Bcd({32, 0, 0, 0, 0, 0, 0, 0x60, 0x42, 0x98, 0x69, 0x32, 0x60, 0x01, 0x06, 0x10, 0x00, 0x01}, 18);
    Bytes p;
    ASSERT_EQ(OneColumn(col, {Fixed(image)}).Build(p), DBERR_NONE);
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(p, t), DBERR_NONE);
    EXPECT_EQ(Stream(t.get()), p);
}

// Decimal fields of any precision keep every value they accept through a
// save and a load; a value with more digits than a packet holds is refused
// when it is put, not lost when the table is written.
TEST(Packet, DecimalFieldsOfAnyPrecisionKeepTheirValues)
{
    struct Case {
        std::int32_t precision;
        const char* text;
        EngineResult put;
    };
    // The refused texts have 36 digits, more than the 32 a packet holds. The accepted 0-precision
    // text has exactly 32, so PutField is where the limit applies and nothing is inserted.
    const Case cases[] = {
        {10, "12.34", DBERR_NONE},
        {32, "-1234567890123456789012345678.90", DBERR_NONE},
        {0, "12.34", DBERR_NONE},
        {0, "-0.01", DBERR_NONE},
        {0, "123456789012345678901234567890.12", DBERR_NONE},
        {40, "12.34", DBERR_NONE},
        {64, "-98765.43", DBERR_NONE},
        {40, "1234567890123456789012345678901234.56", DBERR_OUTOFRANGE},
        {0, "1234567890123456789012345678901234.56", DBERR_OUTOFRANGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.precision) + " " + c.text);
        DSFLDDesc in[2] = {};
        std::strcpy(in[0].szName, "k");
        in[0].iFldType = fldINT32;
        std::strcpy(in[1].szName, "d");
        in[1].iFldType = fldBCD;
        in[1].iUnits1 = c.precision;
        in[1].iUnits2 = 2;
        DSRef<IDSBase> t;
        ASSERT_EQ(CreateDSBase(t.put()), DBERR_NONE);
        ASSERT_EQ(t->Create(2, in, "t"), DBERR_NONE);
        auto cur = OpenCursor(t.get());
        DSProps p{};
        ASSERT_EQ(cur->GetCursorProps(&p), DBERR_NONE);
        Bytes rec(static_cast<std::size_t>(p.iRecBufSize));
        ASSERT_EQ(cur->InitRecord(rec.data()), DBERR_NONE);
        std::uint8_t value[34] = {};
        // A precision of 0 gives BcdFromText 64 as its digit limit, so parsing itself never
        // refuses these texts.
        ASSERT_EQ(BcdFromText(c.text, c.precision ? c.precision : 64, 2, value, 34), DBERR_NONE);
        const std::int32_t one = 1;
        ASSERT_EQ(cur->PutField(rec.data(), 1, &one), DBERR_NONE);
        ASSERT_EQ(cur->PutField(rec.data(), 2, value), c.put);
        if (c.put != DBERR_NONE)
            continue;
        ASSERT_EQ(cur->InsertRecord(rec.data()), DBERR_NONE);
        DSRef<IDSBase> back;
        // The table is streamed and the packet loaded into back. Field 2 is converted with the
        // loaded column's length, and both the text and the precision (including 0, 40 and 64)
        // must come back as they were set.
        ASSERT_EQ(Load(Stream(t.get()), back), DBERR_NONE);
        auto bc = OpenCursor(back.get());
        ASSERT_EQ(bc->MoveRelative(1), DBERR_NONE);
        std::uint8_t got[34] = {};
        // blank starts at 1, so EXPECT_FALSE proves GetField cleared it.
        DSBool blank = 1;
        ASSERT_EQ(bc->GetField(nullptr, 2, got, &blank), DBERR_NONE);
        EXPECT_FALSE(blank);
        DSFLDDesc f[2];
        ASSERT_EQ(back->GetFieldDescs(f), DBERR_NONE);
        EXPECT_EQ(BcdToText(got, f[1].iFldLen), c.text);
        EXPECT_EQ(+f[1].iUnits1, c.precision);
    }
}

TEST(Packet, DeepNestingIsRefused)
{
    // 70 nested-table levels, each with one nested column
    Bytes p = {0x96, 0x19, 0xC0, 0x5A, 2, 0, 0, 0, 24, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    for (int i = 0; i < 70; ++i) {
        p.insert(p.end(), {1, 'n', 0x01, 0x00, 0x0E, 0x05, 0, 0, 0, 0});
    }
    p.insert(p.end(), {1, 'x', 4, 0, 1, 0, 0, 0, 0, 0});
    // With 70 nested levels, the reader must refuse the packet with DBERR_NA, not
    // DBERR_DATAPACKETMISMATCH.
    for (int i = 0; i < 71; ++i)
        p.insert(p.end(), {0, 0});
    DSRef<IDSBase> t;
    ASSERT_EQ(CreateDSBase(t.put()), DBERR_NONE);
    EXPECT_EQ(t->AppendData(p.data(), p.size(), 1), DBERR_NA);
}

TEST(Packet, AppendingToANonPartialTableIsRefused)
{
    const Bytes p = WithRows();
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(p, t), DBERR_NONE);
    // Passing 1 as the last argument closed the table, so the same packet cannot be appended
    // again.
    EXPECT_EQ(t->AppendData(p.data(), p.size(), 1), DBERR_CANNOTAPPEND);
}

TEST(Packet, PartialTablesTakeFurtherPackets)
{
    const Bytes p = WithRows();
    DSRef<IDSBase> t;
    ASSERT_EQ(CreateDSBase(t.put()), DBERR_NONE);
    // Passing 0 leaves the table open for more packets. The next call passes 1, which adds its row
    // (two records in all) and closes the table, so a third append is refused.
    ASSERT_EQ(t->AppendData(p.data(), p.size(), 0), DBERR_NONE);
    ASSERT_EQ(t->AppendData(p.data(), p.size(), 1), DBERR_NONE);
    std::int32_t n = 0;
    t->GetProp(dspropRECORDSINDS, &n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(t->AppendData(p.data(), p.size(), 1), DBERR_CANNOTAPPEND);
}

TEST(Packet, FurtherPacketsOfATableWithInternalCalculatedFields)
{
    // the packets carry k and s; between the two the table gains a
    // calculated field, which the appended rows leave null
    PacketBuilder b;
    b.cols = {{"k", 0x00010004u}, {"s", 0x00490001u, 0, {Width(10)}}};
    b.rows = {Row{0, {Int(1, 4), Var("one")}}};
    const Bytes first = b.Packet();
    b.rows = {Row{0, {Int(2, 4), Var("two")}}};
    const Bytes second = b.Packet();
    DSRef<IDSBase> t;
    ASSERT_EQ(CreateDSBase(t.put()), DBERR_NONE);
    ASSERT_EQ(t->AppendData(first.data(), first.size(), 0), DBERR_NONE);
    DSFLDDesc calc{};
    std::strcpy(calc.szName, "calc");
    calc.iFldType = fldINT32;
    // The field is added between the two packets. The second packet carries only k and s, so field
    // 3 of its row must read as BLANK_NULL.
    ASSERT_EQ(t->AddField(&calc), DBERR_NONE);
    ASSERT_EQ(t->AppendData(second.data(), second.size(), 1), DBERR_NONE);
    auto c = OpenCursor(t.get());
    EXPECT_EQ(VisibleK(c.get()), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(VisibleS(c.get()), (std::vector<std::string>{"one", "two"}));
    for (std::int32_t k : {1, 2}) {
        SCOPED_TRACE(k);
        // The cursor is moved back to the start each time, so MoveRelative(k) lands on row k.
        c->MoveToBOF();
        ASSERT_EQ(c->MoveRelative(k), DBERR_NONE);
        std::int32_t v = -1;
        DSBool blank = 0;
        ASSERT_EQ(c->GetField(nullptr, 3, &v, &blank), DBERR_NONE);
        EXPECT_EQ(blank, BLANK_NULL);
    }
    // a packet that does not fit the carried fields is still refused
    PacketBuilder other;
    other.cols = {{"k", 0x00010004u}};
    const Bytes third = other.Packet();
    // A new table replaces t, so this check starts without the rows added above.
    ASSERT_EQ(CreateDSBase(t.put()), DBERR_NONE);
    ASSERT_EQ(t->AppendData(first.data(), first.size(), 0), DBERR_NONE);
    ASSERT_EQ(t->AddField(&calc), DBERR_NONE);
    // third carries only k, which does not match the k and s of the first packet. The added
    // calculated field does not change that.
    EXPECT_EQ(t->AppendData(third.data(), third.size(), 1), DBERR_DATAPACKETMISMATCH);
}

TEST(Writer, MisuseGivesResultCodes)
{
    DSRef<IDSWriter> w;
    ASSERT_EQ(CreateDSWriter(w.put()), DBERR_NONE);
    // An Init_Sequential first argument of 4 is refused, and a second call with 1 on the same
    // writer is still accepted.
    EXPECT_EQ(w->Init_Sequential(4, 1), DBERR_DATAPACKETMISMATCH);
    ASSERT_EQ(w->Init_Sequential(1, 1), DBERR_NONE);
    TDSDataPacketFldDesc d{};
    std::strcpy(d.szFieldName, "RowState");
    d.iFieldType = 0x00010004;
    // The name RowState is refused for a column. The same descriptor renamed to a is accepted, and
    // repeating it exceeds the one declared column.
    EXPECT_EQ(w->AddColumnDesc(&d), DBERR_NA);
    std::strcpy(d.szFieldName, "a");
    EXPECT_EQ(w->AddColumnDesc(&d), DBERR_NONE);
    EXPECT_EQ(w->AddColumnDesc(&d), DBERR_NA); // more columns than declared
    ASSERT_EQ(w->AddAttribute(pcktAttrArea, nullptr, 0, 0, nullptr), DBERR_NONE);
    const std::uint8_t status = 0;
    const std::int32_t v = 7;
    ASSERT_EQ(w->PutField(fldIsChanged, 1, &status), DBERR_NONE);
    ASSERT_EQ(w->PutField(fldIsChanged, 4, &v), DBERR_NONE);
    const std::uint8_t width[2] = {1, 0};
    // The attribute comes after a row has been put, so it is refused. The packet still builds with
    // its single row.
    EXPECT_EQ(w->AddAttribute(pcktAttrArea, "WIDTH", 0x00020002, 2, width), DBERR_NA); // after a row
    DSPacket p;
    ASSERT_EQ(w->GetDataPacket(&p), DBERR_NONE);
    EXPECT_EQ(p[14], 1); // one row
    char msg[128];
    EXPECT_EQ(w->GetErrorString(DBERR_DATAPACKETMISMATCH, msg), DBERR_NONE);
    EXPECT_STREQ(msg, "Mismatch in datapacket.");
}

TEST(Writer, NestingDeeperThan63LevelsIsRefused)
{
    DSRef<IDSWriter> w;
    ASSERT_EQ(CreateDSWriter(w.put()), DBERR_NONE);
    ASSERT_EQ(w->Init_Sequential(1, 1), DBERR_NONE);
    TDSDataPacketFldDesc d{};
    std::strcpy(d.szFieldName, "n");
    d.iFieldType = 0x050E0001;
    EngineResult r = DBERR_NONE;
    int i = 0;
    // Each descriptor nests inside the previous one. i also counts the refused call, so 65 means
    // 64 columns were accepted before the 65th failed.
    for (; i < 100 && r == DBERR_NONE; ++i)
        r = w->AddColumnDesc(&d);
    EXPECT_EQ(r, DBERR_NA);
    EXPECT_EQ(i, 65); // the top level plus 63 nested levels
}

TEST(Packet, PlainRowsReadAsWritten)
{
    const Bytes p = PlainRows();
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(p, t), DBERR_NONE);
    auto c = OpenCursor(t.get());
    std::vector<std::string> seen;
    while (c->MoveRelative(1) == DBERR_NONE) {
        std::int32_t n = 0;
        char s[16] = {};
        // Fields are read without a record buffer, so only the values the cursor reports for the
        // current row are seen.
        c->GetField(nullptr, 1, &n, nullptr);
        c->GetField(nullptr, 2, s, nullptr);
        seen.push_back(std::to_string(n) + s);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1abc", "2de"}));
    EXPECT_EQ(Stream(t.get()), p);
}

TEST(Packet, MetadataOver64KBHasNoRowOffset)
{
    PacketBuilder b;
    b.cols = {{"n", 0x00010004u}};
    Bytes big = LE(70000, 4);
    // The attribute value is a four-byte length of 70000 followed by 70000 bytes, which pushes the
    // metadata past 64 KB.
    big.resize(4 + 70000, 0x5A);
    b.tableAttrs = {{"BLOBATTR", 0x004B0004u, big}};
    b.rows = {Row{0, {Int(7, 4)}}};
    const Bytes p = b.Packet();
    ASSERT_GT(p.size(), 70000u);
    EXPECT_EQ(p[18], 1); // flag bit 1 clear: the offset does not fit
    EXPECT_EQ(p[22], 0);
    EXPECT_EQ(p[23], 0);
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(p, t), DBERR_NONE);
    EXPECT_EQ(Stream(t.get()), p);
}

TEST(Packet, AlternativeMagicIsRead)
{
    Bytes p = MainFormPacket();
    // The magic is replaced and byte 4 is set to 9. Streaming writes the standard magic and
    // version, so neither is kept from the input.
    p[0] = 0xCD;
    p[1] = 0xAB;
    p[2] = 0;
    p[3] = 0;
    p[4] = 9; // no version check with this magic
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(p, t), DBERR_NONE);
    EXPECT_EQ(Stream(t.get()), MainFormPacket());
}

TEST(Packet, FixedSizeStringColumnsHoldTheirFullWidth)
{
    // a fixed 4-byte string column holds 4 characters (the record adds the
    // terminator); a zero byte ends the value early
    PacketBuilder b;
    b.cols = {{"s", 0x00090004u}};
    b.rows = {Row{0, {Fixed({'a', 'b', 'c', 'd'})}}, Row{0, {Fixed({'x', 0, 'y', 0})}}};
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(b.Packet(), t), DBERR_NONE);
    auto c = OpenCursor(t.get());
    std::vector<std::string> seen;
    while (c->MoveRelative(1) == DBERR_NONE) {
        char s[8] = {};
        c->GetField(nullptr, 1, s, nullptr);
        seen.push_back(s);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"abcd", "x"}));
    DSFLDDesc f{};
    ASSERT_EQ(c->GetFieldDescs(&f), DBERR_NONE);
    // Four characters are held, and iFldLen is 5 to leave room for the terminator the record adds.
    EXPECT_EQ(f.iUnits1, 4);
    EXPECT_EQ(f.iFldLen, 5);
    const Bytes once = Stream(t.get());
    DSRef<IDSBase> t2;
    ASSERT_EQ(Load(once, t2), DBERR_NONE);
    // The streamed packet is compared with itself after a second load, not with the built packet.
    EXPECT_EQ(Stream(t2.get()), once);
}

TEST(Packet, WithoutMetadataTheMetadataFlagIsClear)
{
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(MainFormPacket(), t), DBERR_NONE);
    ASSERT_EQ(t->SetProp(dspropDONTINCLMETADATA, 1), DBERR_NONE);
    const Bytes p = Stream(t.get());
    ASSERT_GE(p.size(), 24u);
    // Bit 0 of flag byte 18 is cleared when metadata is left out. Such a packet cannot create a
    // fresh table, and clearing the property sets the bit again.
    EXPECT_EQ(p[18] & 1, 0);
    DSRef<IDSBase> fresh;
    EXPECT_EQ(Load(p, fresh), DBERR_NOMETADATA); // cannot create a table
    ASSERT_EQ(t->SetProp(dspropDONTINCLMETADATA, 0), DBERR_NONE);
    EXPECT_EQ(Stream(t.get())[18] & 1, 1);
}

TEST(Packet, AFailedPacketLeavesTheTableSettingsAlone)
{
    // a packet whose attributes switch logging off, disable deletes and set
    // cascades, and whose rows are damaged
    PacketBuilder b;
    b.cols = {{"k", 0x00010004u}};
    b.tableAttrs = {{"DATASET_DELTA", 0x00030002u, LE(1, 2)},
                    {"DISABLE_DELETES", 0x00030002u, LE(1, 2)},
                    {"MD_SEMANTICS", 0x00010004u, LE(3, 4)}};
    b.rows = {Row{0, {Int(1, 4)}}, Row{0, {Int(2, 4)}}};
    Bytes p = b.Packet();
    // Dropping the last three bytes damages the rows after the table attributes have already been
    // read.
    p.resize(p.size() - 3);
    DSRef<IDSBase> t;
    ASSERT_EQ(CreateDSBase(t.put()), DBERR_NONE);
    EXPECT_NE(t->AppendData(p.data(), p.size(), 1), DBERR_NONE);
    std::int32_t v = -1;
    ASSERT_EQ(t->GetProp(dspropLOGCHANGES, &v), DBERR_NONE);
    // The three settings must still be at their starting values of 1, 0 and 0 after the failed
    // load, despite what the attributes asked for.
    EXPECT_EQ(v, 1);
    ASSERT_EQ(t->GetProp(dspropDISABLEDELETES, &v), DBERR_NONE);
    EXPECT_EQ(v, 0);
    ASSERT_EQ(t->GetProp(dspropMD_SEMANTICS, &v), DBERR_NONE);
    EXPECT_EQ(v, 0);
    // and the table takes a good packet afterwards
    EXPECT_EQ(t->AppendData(MainFormPacket().data(), MainFormPacket().size(), 1), DBERR_NONE);
}

// Attributes the reader interprets and keeps are written back as the
// table's properties are now, not as they were read.
TEST(Packet, InterpretedAttributesFollowTheirProperties)
{
    struct Case {
        const char* attr;
        DSProp prop;
        std::uint32_t set;  // the property value set after reading
        std::int32_t after; // the property once the written packet is read back
    };
    const Case cases[] = {
        {"READONLY", dspropREADONLY, 0, 0},
        {"DISABLE_DELETES", dspropDISABLEDELETES, 0, 0},
        {"DISABLE_INSERTS", dspropDISABLEINSERTS, 0, 0},
        {"DISABLE_EDITS", dspropDISABLEEDITS, 0, 0},
        {"UPDATEMODE", dspropREMOTE_UPDATEMODE, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attr);
        PacketBuilder b;
        b.cols = {{"k", 0x00010004u}};
        // UPDATEMODE is sent with type 0x00010002 and the others with 0x00030002, each with the
        // value 1.
        b.tableAttrs = {{c.attr, c.prop == dspropREMOTE_UPDATEMODE ? 0x00010002u : 0x00030002u, LE(1, 2)}};
        DSRef<IDSBase> t;
        ASSERT_EQ(Load(b.Packet(), t), DBERR_NONE);
        std::int32_t v = -1;
        ASSERT_EQ(t->GetProp(c.prop, &v), DBERR_NONE);
        EXPECT_EQ(v, 1);
        // The property is changed after reading. The round trip must then report the new value,
        // not the one read from the packet.
        ASSERT_EQ(t->SetProp(c.prop, c.set), DBERR_NONE);
        DSRef<IDSBase> back;
        ASSERT_EQ(Load(Stream(t.get()), back), DBERR_NONE);
        ASSERT_EQ(back->GetProp(c.prop, &v), DBERR_NONE);
        EXPECT_EQ(v, c.after);
    }
    // cascades switched on later are kept too
    PacketBuilder b;
    b.cols = {{"k", 0x00010004u}};
    b.tableAttrs = {{"MD_SEMANTICS", 0x00010004u, LE(dsCASCADEDELETES, 4)}};
    DSRef<IDSBase> t, back;
    ASSERT_EQ(Load(b.Packet(), t), DBERR_NONE);
    // The table is read with cascading deletes and mdCASCADEMOD is set. Both cascade bits must
    // appear after the round trip.
    ASSERT_EQ(t->SetProp(dspropMD_SEMANTICS, mdCASCADEMOD), DBERR_NONE);
    ASSERT_EQ(Load(Stream(t.get()), back), DBERR_NONE);
    std::int32_t md = 0;
    ASSERT_EQ(back->GetProp(dspropMD_SEMANTICS, &md), DBERR_NONE);
    EXPECT_EQ(md & (dsCASCADEDELETES | dsCASCADEUPDATES), dsCASCADEDELETES | dsCASCADEUPDATES);
    // a table that never had the attribute does not start writing it
    DSRef<IDSBase> plain;
    ASSERT_EQ(Load(MainFormPacket(), plain), DBERR_NONE);
    ASSERT_EQ(plain->SetProp(dspropREADONLY, 1), DBERR_NONE);
    // Setting READONLY on a table whose packet lacked that attribute leaves the written packet
    // identical to the stored one.
    EXPECT_EQ(Stream(plain.get()), MainFormPacket());
}

TEST(Packet, AddedParametersMeanWhatTheyMeanInAPacket)
{
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(MainFormPacket(), t), DBERR_NONE);
    const Bytes one = LE(1, 2), width = LE(20, 2);
    // a table switch takes effect at once, and is written once
    ASSERT_EQ(t->AddOptParameter(0, "READONLY", 0x00030002u, 2, one.data()), DBERR_NONE);
    // The same name in a different case counts once, so iOptParams stays at 1.
    ASSERT_EQ(t->AddOptParameter(0, "readonly", 0x00030002u, 2, one.data()), DBERR_NONE);
    std::int32_t v = 0;
    ASSERT_EQ(t->GetProp(dspropREADONLY, &v), DBERR_NONE);
    EXPECT_EQ(v, 1);
    DSProps p{};
    ASSERT_EQ(t->GetProps(&p), DBERR_NONE);
    EXPECT_EQ(+p.iOptParams, 1);
    ASSERT_EQ(t->AddOptParameter(0, "MD_SEMANTICS", 0x00010004u, 4, LE(dsCASCADEDELETES, 4).data()), DBERR_NONE);
    ASSERT_EQ(t->GetProp(dspropMD_SEMANTICS, &v), DBERR_NONE);
    EXPECT_EQ(v, dsCASCADEDELETES);
    // names that shape fields, orders or the log were settled when the table was made
    struct Refused {
        std::uint32_t fieldNo;
        const char* name;
    };
    for (const Refused& r : {Refused{2, "WIDTH"}, Refused{1, "SUBTYPE"}, Refused{0, "DEFAULT_ORDER"},
                             Refused{0, "CHANGE_LOG"}, Refused{0, "DATASET_DELTA"}}) {
        SCOPED_TRACE(r.name);
        // Each of these names is refused with DBERR_NA. The width of 20 therefore never reaches
        // field 2, which reads back as 50.
        EXPECT_EQ(t->AddOptParameter(r.fieldNo, r.name, 0x00020002u, 2, width.data()), DBERR_NA);
    }
    // read back, the table has its width of 50 and is read-only
    DSRef<IDSBase> back;
    ASSERT_EQ(Load(Stream(t.get()), back), DBERR_NONE);
    DSFLDDesc f[2];
    ASSERT_EQ(back->GetFieldDescs(f), DBERR_NONE);
    EXPECT_EQ(+f[1].iUnits1, 50);
    ASSERT_EQ(back->GetProp(dspropREADONLY, &v), DBERR_NONE);
    EXPECT_EQ(v, 1);
    // other names are kept as they are
    ASSERT_EQ(t->AddOptParameter(1, "MINVALUE", 0x00010004u, 4, LE(3, 4).data()), DBERR_NONE);
    ASSERT_EQ(t->AddOptParameter(0, "TABLENAME", 0x00490001u, 2, Bytes{1, 't'}.data()), DBERR_NONE);
    char name[256] = {};
    std::uint32_t type = 0, len = 0;
    const void* value = nullptr;
    // TABLENAME was added with type 0x00490001 and comes back with bit 31 set.
    ASSERT_EQ(t->GetOptParameter(0, 0, const_cast<char*>("TABLENAME"), &type, &len, &value), DBERR_NONE);
    EXPECT_EQ(type, 0x80490001u); // flagged for deltas
    (void)name;
}

TEST(Packet, SubTypesWithoutANameHereSurviveASave)
{
    PacketBuilder b;
    b.cols = {{"a", 0x00490001u, 0, {Width(10), SubType("Password")}}, {"b", 0x00010004u, 0, {SubType("Money")}}};
    b.rows = {Row{0, {Var("x"), Int(1, 4)}}};
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(b.Packet(), t), DBERR_NONE);
    DSFLDDesc f[2];
    ASSERT_EQ(t->GetFieldDescs(f), DBERR_NONE);
    // The unnamed Password subtype is reported as 255, while Money maps to fldstMONEY. The
    // attribute itself must survive the save.
    EXPECT_EQ(+f[0].iFldSubType, 255);
    EXPECT_EQ(+f[1].iFldSubType, fldstMONEY);
    const Bytes once = Stream(t.get());
    DSRef<IDSBase> back;
    ASSERT_EQ(Load(once, back), DBERR_NONE);
    char name[256] = {};
    std::uint32_t type = 0, len = 0;
    const void* value = nullptr;
    ASSERT_EQ(back->GetOptParameter(0, 1, const_cast<char*>("SUBTYPE"), &type, &len, &value), DBERR_NONE);
    ASSERT_GE(len, 3u);
    // value + 2 skips the two-byte length that SubType writes ahead of the text.
    EXPECT_EQ(std::string(static_cast<const char*>(value) + 2), "Password");
    // A second save of the loaded packet must give the same bytes as the first.
    EXPECT_EQ(Stream(back.get()), once);
    (void)name;
}

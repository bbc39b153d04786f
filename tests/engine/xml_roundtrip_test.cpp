// Binary -> XML -> binary: every field type that has an XML form, nested
// tables, attributes, row states and change logs, in both XML modes.
#include <gtest/gtest.h>

#include <cstring>

#include "xml_fixture.h"

using namespace engine;
using namespace enginetest;

namespace {

// A round-trip case; name labels failures through SCOPED_TRACE.
struct Case {
    const char* name;
    PacketBuilder packet;
    bool sameBinary = true; // false: the XML form maps the type to another one
};

// One column c, one row per entry of values, each with status 0; an empty values gives no rows.
PacketBuilder OneColumn(Col c, std::vector<Val> values)
{
    PacketBuilder b;
    b.cols = {std::move(c)};
    for (auto& v : values)
        b.rows.push_back(Row{0, {v}});
    return b;
}

// Always 18 bytes: head, zeros up to stored, then zeros up to 18; Bcd({16, 0x82, 0x12, 0x34}, 10)
// is the 4 given bytes and 14 zeros.
Bytes Bcd(std::initializer_list<std::uint8_t> head, std::size_t stored)
{
    Bytes b(head);
    b.resize(stored, 0);
    b.resize(18, 0);
    return b;
}

// Copies d's 8 bytes in host order, so exact bits such as the sign of -0.0 or the subnormal 5e-324
// reach the packet without text formatting.
Val Double(double d)
{
    Bytes b(8);
    std::memcpy(b.data(), &d, 8);
    return Fixed(b);
}

std::vector<Case> Cases()
{
    std::vector<Case> v;
    // Integer cases hold the extremes of their widths, some with a null, so both ends and an
    // absent value must read back as the same bytes.
    v.push_back({"int8", OneColumn({"a", 0x00010001u}, {Int(-128, 1), Int(127, 1), Null()})});
    v.push_back({"int16", OneColumn({"a", 0x00010002u}, {Int(-32768, 2), Int(32767, 2), Null()})});
    v.push_back({"int32", OneColumn({"a", 0x00010004u}, {Int(INT32_MIN, 4), Int(INT32_MAX, 4), Int(0, 4), Null()})});
    v.push_back({"int64", OneColumn({"a", 0x00010008u}, {Int(INT64_MIN, 8), Int(INT64_MAX, 8)})});
    v.push_back({"uint8", OneColumn({"a", 0x00020001u}, {Int(255, 1)})});
    v.push_back({"uint16", OneColumn({"a", 0x00020002u}, {Int(65535, 2)})});
    v.push_back({"uint32", OneColumn({"a", 0x00020004u}, {Int(0xFFFFFFFF, 4)})});
    // bool1 and bool4 clear sameBinary, so only their XML is compared; bool2 keeps the binary
    // check.
    v.push_back({"bool1", OneColumn({"a", 0x00030001u}, {Int(1, 1), Int(0, 1), Null()}), false});
    v.push_back({"bool2", OneColumn({"a", 0x00030002u}, {Int(1, 2), Int(0, 2)})});
    v.push_back({"bool4", OneColumn({"a", 0x00030004u}, {Int(1, 4)}), false});
    v.push_back({"float8", OneColumn({"a", 0x00040008u}, {Double(0.1), Double(-0.0), Double(1e308), Double(5e-324),
                                                          Double(1.0 / 3), Double(123456789.123456789)})});
    v.push_back(
        {"single", OneColumn({"a", 0x001B0004u}, {Fixed({0, 0, 0x80, 0x3F}), Fixed({0xCD, 0xCC, 0xCC, 0x3D})})});
    v.push_back({"bcd", OneColumn({"a", 0x0005000Au, 0, {Decimals(2), Width(16)}},
                                  {Fixed(Bcd({16, 0x82, 0x12, 0x34}, 10)), Null()})});
    v.push_back(
        {"fmtbcd", OneColumn({"a", 0x0012000Au, 0, {Decimals(4), Width(16)}}, {Fixed(Bcd({16, 0x04, 0x99}, 10))})});
    // The writer tests print 1 as 00010101 and 0 as 00000000, so the first day and the no-date
    // value are both covered.
    v.push_back({"date", OneColumn({"a", 0x00060004u}, {Int(1, 4), Int(738630, 4), Int(0, 4), Int(3652059, 4)})});
    v.push_back({"time", OneColumn({"a", 0x00070004u}, {Int(86399999, 4), Int(0, 4)})});
    // binary packets may hold times outside one day; they must survive XML too
    v.push_back({"time outside a day",
                 OneColumn({"a", 0x00070004u}, {Int(117138697, 4), Int(-1, 4), Int(INT32_MAX, 4), Int(INT32_MIN, 4)})});
    // 738265 days of 86400000 ms plus 1 ms keeps a one-millisecond sub-day part; 86400000 alone is
    // exactly one day.
    v.push_back({"timestamp", OneColumn({"a", 0x00080008u}, {Double(738265.0 * 86400000 + 1), Double(86400000)})});
    v.push_back(
        {"sqltimestamp", OneColumn({"a", 0x00110010u}, {Fixed({0xE6, 7, 4, 0, 20, 0, 14, 0, 30, 0, 5, 0, 123, 0, 0, 0}),
                                                        Fixed({0xE6, 7, 4, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})})});
    v.push_back({"sqltimestampoffset",
                 OneColumn({"a", 0x00240014u},
                           {Fixed({0xE6, 7, 4, 0, 20, 0, 14, 0, 30, 0, 5, 0, 123, 0, 0, 0, 0xFD, 0xFF, 30, 0})})});
    // Covers a single NUL byte, written as an empty value, a text filling the width of 10, and
    // characters needing escapes or above 0x7F.
    v.push_back(
        {"string", OneColumn({"a", 0x00490001u, 0, {Width(10)}}, {Var("abc"), Var(std::string(1, '\0')), Null(),
                                                                  Var("0123456789"), Var("<\"&\r\n\x01\x80")})});
    v.push_back({"string253", OneColumn({"a", 0x00490001u, 0, {Width(253)}}, {Var(std::string(253, 'x'))})});
    v.push_back({"string1000", OneColumn({"a", 0x00490002u, 0, {Width(1000)}}, {Var(std::string(1000, 'z'))})});
    v.push_back({"unicode", OneColumn({"a", 0x004A0001u, 0, {Width(40)}},
                                      {VarBytes({0x3D, 0xD8, 0x00, 0xDE, 0xE9, 0x00, 0x2D, 0x4E, 0x00, 0xD8}),
                                       VarBytes({}), Null()})});
    v.push_back({"unicode253", OneColumn({"a", 0x004A0002u, 0, {Width(253)}}, {VarBytes(Bytes(252, 0x41))})});
    v.push_back({"varbytes", OneColumn({"a", 0x004B0001u, 0, {Width(8)}}, {VarBytes({0, 1, 2, 0xFF}), VarBytes({})})});
    v.push_back({"bytes", OneColumn({"a", 0x000B0004u}, {Fixed({0xDE, 0xAD, 0xBE, 0xEF})})});
    // 70000 bytes exceed 65535, so the blob's length cannot fit in 16 bits; its empty and null
    // values must stay distinct.
    v.push_back({"blob", OneColumn({"a", 0x004B0004u, 0, {SubType("Binary")}},
                                   {VarBytes(Bytes(70000, 7)), VarBytes({}), Null()})});
    v.push_back({"memo", OneColumn({"a", 0x004B0004u, 0, {SubType("Text")}}, {Var("hello memo")})});
    {
        PacketBuilder b; // nested tables two levels deep
        Col inner{"items", 0x050E0001u};
        inner.nested = {{"qty", 0x00010004u}};
        Col outer{"orders", 0x050E0002u};
        outer.nested = {{"ref", 0x00490001u, 0, {Width(8)}}, inner};
        b.cols = {{"id", 0x00010004u}, outer};
        // Order A1 has two items, order A2 none, and row 2 no orders, so empty nested sets must
        // survive at both levels.
        b.rows = {
            Row{0,
                {Int(1, 4), NestedRows({Row{0, {Var("A1"), NestedRows({Row{0, {Int(3, 4)}}, Row{0, {Int(4, 4)}}})}},
                                        Row{0, {Var("A2"), NestedRows({})}}})}},
            Row{0, {Int(2, 4), NestedRows({})}}};
        v.push_back({"nested", b});
    }
    {
        PacketBuilder b; // row states, attributes of columns and of the table, flags
        // Each table attribute below is a one-byte length then its text: 3 for abc, 2 for hi.
        b.cols = {{"k",
                   0x00010004u,
                   fldAttrREQUIRED,
                   {{"MINVALUE", 0x00010004u, LE(0, 4)}, {"ALIGN", 0x00020002u, LE(1, 2)}}},
                  {"s", 0x00490001u, fldAttrREADONLY | fldAttrHIDDEN, {Width(5)}}};
        b.tableAttrs = {{"TABLENAME", 0x80490001u, {3, 'a', 'b', 'c'}}, {"NOTE", 0x80490001u, {2, 'h', 'i'}}};
        // Status 4 is written as RowState="4", as the writer tests' inserted-row case shows.
        b.rows = {Row{4, {Int(1, 4), Var("new")}}, Row{0, {Int(2, 4), Var("old")}}};
        v.push_back({"attrs", b, false}); // MINVALUE comes back as a string
    }
    {
        PacketBuilder b; // default order, descending and case-insensitive, unique
        b.cols = {{"k", 0x00010004u}, {"s", 0x00490001u, 0, {Width(5)}}};
        // Each attribute is a 4-byte count, 2, then two 16-bit entries stored low byte first:
        // 0x4002 and 0x8001 for DEFAULT_ORDER, 2 and 1 for PRIMARY_KEY.
        Bytes order = LE(2, 4);
        for (auto x : {0x4002u, 0x8001u})
            order.insert(order.end(), {std::uint8_t(x), std::uint8_t(x >> 8)});
        Bytes uniq = LE(2, 4);
        for (auto x : {2u, 1u})
            uniq.insert(uniq.end(), {std::uint8_t(x), std::uint8_t(x >> 8)});
        b.tableAttrs = {{"DEFAULT_ORDER", 0x00820002u, order}, {"PRIMARY_KEY", 0x00820002u, uniq}};
        b.rows = {Row{0, {Int(2, 4), Var("a")}}, Row{0, {Int(1, 4), Var("a")}}, Row{0, {Int(1, 4), Var("B")}}};
        v.push_back({"default_order", b});
    }
    {
        PacketBuilder b; // a change log: original and modified versions, an insert, a delete
        b.cols = {{"k", 0x00010004u}, {"m", 0x004B0004u}};
        // A 4-byte count, 9, then nine 4-byte entries; ChangeLogStillUndoes shows one insert as
        // CHANGE_LOG="1 0 4", three numbers per record, so these nine hold three.
        Bytes log = LE(9, 4);
        for (std::uint32_t x : {2u, 1u, 8u, 3u, 0u, 4u, 4u, 0u, 2u}) {
            const Bytes e = LE(x, 4);
            log.insert(log.end(), e.begin(), e.end());
        }
        b.tableAttrs = {{"CHANGE_LOG", 0x00820004u, log}};
        // Statuses 1, 8, 4 and 2 pair with memos set, set, null and empty, so each status must
        // return with its blob state.
        b.rows = {Row{1, {Int(1, 4), VarBytes({1})}}, Row{8, {Int(2, 4), VarBytes({2})}}, Row{4, {Int(3, 4), Null()}},
                  Row{2, {Int(4, 4), VarBytes({})}}};
        v.push_back({"change_log", b});
    }
    {
        PacketBuilder b; // a modification that left its memo alone: the memo is written once, with the original
        b.cols = {{"k", 0x00010004u}, {"m", 0x004B0004u, 0, {SubType("Text")}}};
        Bytes log = LE(3, 4);
        for (std::uint32_t x : {2u, 1u, 8u}) {
            const Bytes e = LE(x, 4);
            log.insert(log.end(), e.begin(), e.end());
        }
        b.tableAttrs = {{"CHANGE_LOG", 0x00820004u, log}};
        // Reading the XML must restore the Unchanged() memo of the status-8 row, or bin2 would
        // differ from bin1.
        b.rows = {Row{1, {Int(1, 4), Var("a long memo")}}, Row{8, {Int(2, 4), Unchanged()}}};
        v.push_back({"change_log_unchanged_memo", b});
    }
    {
        PacketBuilder b; // the same for a nested table whose details did not change
        Col d{"d", 0x050E0001u};
        d.nested = {{"q", 0x00010004u}};
        b.cols = {{"k", 0x00010004u}, d};
        Bytes log = LE(3, 4);
        for (std::uint32_t x : {2u, 1u, 8u}) {
            const Bytes e = LE(x, 4);
            log.insert(log.end(), e.begin(), e.end());
        }
        b.tableAttrs = {{"CHANGE_LOG", 0x00820004u, log}};
        // The two detail rows belong only to the status-1 row; the status-8 row's Unchanged() set
        // must return as such for the binaries to match.
        b.rows = {Row{1, {Int(1, 4), NestedRows({Row{0, {Int(5, 4)}}, Row{0, {Int(6, 4)}}})}},
                  Row{8, {Int(2, 4), Unchanged()}}};
        v.push_back({"change_log_unchanged_details", b});
    }
    {
        PacketBuilder b; // a delta: unchanged values stay unchanged, a value set to null stays null
        b.cols = {{"k", 0x00010004u}, {"s", 0x00490001u, 0, {Width(5)}}, {"m", 0x004B0004u, 0, {SubType("Text")}}};
        // Each status-8 row leaves k and m Unchanged(), the second also sets s to null, and the
        // status-4 row has a null memo, so null and unchanged must never be confused.
        b.tableAttrs = {{"DATASET_DELTA", 0x00030002u, LE(1, 2)}};
        b.rows = {Row{1, {Int(1, 4), Var("a"), Var("memo")}}, Row{8, {Unchanged(), Var("b"), Unchanged()}},
                  Row{1, {Int(2, 4), Var("c"), Var("memo 2")}}, Row{8, {Unchanged(), Null(), Unchanged()}},
                  Row{4, {Int(3, 4), Var("d"), Null()}}};
        v.push_back({"delta_unchanged", b});
    }
    {
        PacketBuilder b; // a table attribute longer than a 2-byte length prefix holds
        b.cols = {{"k", 0x00010004u}};
        // A 4-byte length, 70000, then 70000 bytes; 65535 is the largest 16-bit length.
        Bytes note = LE(70000, 4);
        note.resize(note.size() + 70000, 'n');
        b.tableAttrs = {{"NOTE", 0x80490004u, note}};
        b.rows = {Row{0, {Int(1, 4)}}};
        v.push_back({"long_table_attribute", b});
    }
    return v;
}

} // namespace

// Each case is loaded and saved as binary bin1 and XML xml1; xml1 is loaded into a second table
// saved the same way. The XML must reach a fixed point, and the binaries must match where
// sameBinary holds; bin1 comes from the loaded table, not the builder, so only XML-caused
// differences count.
TEST(XmlRoundTrip, EveryTypeComesBack)
{
    for (std::int32_t mode : {xmlON, xmlUTF8}) {
        for (const auto& c : Cases()) {
            SCOPED_TRACE(std::string(c.name) + (mode == xmlUTF8 ? " (UTF-8)" : ""));
            Bytes p;
            ASSERT_EQ(c.packet.Build(p), DBERR_NONE);
            DSRef<IDSBase> t1;
            ASSERT_EQ(Load(p, t1), DBERR_NONE);
            Bytes bin1, xml1;
            ASSERT_EQ(StreamIn(t1.get(), xmlOFF, bin1), DBERR_NONE);
            ASSERT_EQ(StreamIn(t1.get(), mode, xml1), DBERR_NONE);
            DSRef<IDSBase> t2;
            ASSERT_EQ(Load(xml1, t2), DBERR_NONE) << AsText(xml1);
            Bytes bin2, xml2;
            ASSERT_EQ(StreamIn(t2.get(), xmlOFF, bin2), DBERR_NONE);
            ASSERT_EQ(StreamIn(t2.get(), mode, xml2), DBERR_NONE);
            EXPECT_EQ(AsText(xml2), AsText(xml1));
            if (c.sameBinary) {
                EXPECT_EQ(bin2, bin1);
            }
        }
    }
}

// The main form's table starts empty (the writer tests show an empty ROWDATA), so undoing the
// insert after reloading must leave 0 records.
TEST(XmlRoundTrip, ChangeLogStillUndoes)
{
    // an insert logged in a table survives the XML form and can be undone
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(MainFormPacket(), t), DBERR_NONE);
    auto c = OpenCursor(t.get());
    DSProps p{};
    ASSERT_EQ(t->GetProps(&p), DBERR_NONE);
    // The buffer is sized by iRecBufSize and prepared by InitRecord before any PutField; fields 1
    // and 2 take the integer code and the text.
    Bytes rec(static_cast<std::size_t>(p.iRecBufSize));
    ASSERT_EQ(c->InitRecord(rec.data()), DBERR_NONE);
    const std::int32_t code = 42;
    ASSERT_EQ(c->PutField(rec.data(), 1, &code), DBERR_NONE);
    ASSERT_EQ(c->PutField(rec.data(), 2, "Ana"), DBERR_NONE);
    ASSERT_EQ(c->InsertRecord(rec.data()), DBERR_NONE);
    Bytes xml;
    ASSERT_EQ(StreamIn(t.get(), xmlON, xml), DBERR_NONE);
    EXPECT_NE(AsText(xml).find("<ROW RowState=\"4\" codigo=\"42\" nome=\"Ana\"/>"), std::string::npos) << AsText(xml);
    EXPECT_NE(AsText(xml).find("CHANGE_LOG=\"1 0 4\""), std::string::npos) << AsText(xml);
    DSRef<IDSBase> t2;
    ASSERT_EQ(Load(xml, t2), DBERR_NONE);
    std::int32_t changes = 0;
    // A change count of 1 shows CHANGE_LOG was rebuilt from the XML, which gives UndoLastChange(1)
    // an insert to take back.
    ASSERT_EQ(t2->GetProp(dspropNOOFCHANGES, &changes), DBERR_NONE);
    EXPECT_EQ(changes, 1);
    auto c2 = OpenCursor(t2.get());
    ASSERT_EQ(c2->UndoLastChange(1), DBERR_NONE);
    std::int32_t n = -1;
    ASSERT_EQ(t2->GetProp(dspropRECORDSINDS, &n), DBERR_NONE);
    EXPECT_EQ(n, 0);
}

// Hand-written documents may change on their first rewrite, so the test requires only that the XML
// written after the first read survives another read and write unchanged.
TEST(XmlRoundTrip, DocumentsOfOtherWritersSettleAfterOneRead)
{
    // The second row of the second document leaves s out, so s is null there.
    const std::string docs[] = {
        // BCD without a width: the table's precision is wider than a packet's image
        Doc("<FIELD attrname=\"f\" fieldtype=\"fixed\" DECIMALS=\"2\"/>", "<ROW f=\"-12.34\"/>"),
        Doc("<FIELD attrname=\"s\" fieldtype=\"string\"/><FIELD attrname=\"b\" fieldtype=\"bin.hex\" WIDTH=\"3\"/>",
            "<ROW s=\"&#233;x\" b=\"AQID\"/><ROW b=\"AQ==\"/>"),
    };
    for (const auto& d : docs) {
        SCOPED_TRACE(d);
        DSRef<IDSBase> t1, t2;
        ASSERT_EQ(LoadXml(d, t1), DBERR_NONE);
        Bytes x1, x2;
        ASSERT_EQ(StreamIn(t1.get(), xmlUTF8, x1), DBERR_NONE);
        ASSERT_EQ(Load(x1, t2), DBERR_NONE);
        ASSERT_EQ(StreamIn(t2.get(), xmlUTF8, x2), DBERR_NONE);
        EXPECT_EQ(AsText(x2), AsText(x1));
    }
}

// XML packets as read: the main form's document, documents of other
// writers, damaged documents and values, hostile documents.
#include <gtest/gtest.h>

#include <cstring>

#include "xml_fixture.h"

using namespace engine;
using namespace enginetest;

namespace {

// The first field's value of the first record, with its blank byte.
struct FirstValue {
    Bytes bytes;
    // Stays true, with bytes left empty, when the table has no first record.
    bool blank = true;
};

// Opens a cursor, moves to the first record and copies that record's first field straight out of
// the record buffer, using the offset, length and null offset from the table's field descriptors.
FirstValue ReadFirst(IDSBase* t)
{
    auto c = OpenCursor(t);
    DSProps p{};
    t->GetProps(&p);
    DSFLDDesc f[4];
    t->GetFieldDescs(f);
    FirstValue v;
    // A non-zero result from either move means there is no first record, so the default FirstValue
    // is returned.
    if (c->MoveToBOF() || c->MoveRelative(1))
        return v;
    Bytes rec(static_cast<std::size_t>(p.iRecBufSize));
    c->GetCurrentRecord(rec.data());
    // A non-zero byte at the field's null offset marks the value blank.
    v.blank = rec[static_cast<std::size_t>(f[0].iNullOffsInRec)] != 0;
    // All iFldLen bytes are copied; for the WIDTH 8 string column the tests below expect nine
    // bytes, the text padded with zeros.
    v.bytes.assign(rec.begin() + f[0].iFldOffsInRec, rec.begin() + f[0].iFldOffsInRec + f[0].iFldLen);
    return v;
}

} // namespace

// An XML document with the main form's two columns and no rows, streamed back as binary, must give
// MainFormPacket byte for byte.
TEST(XmlReader, MainFormDocumentGivesTheFormTable)
{
    DSRef<IDSBase> t;
    ASSERT_EQ(LoadXml(Doc("<FIELD attrname=\"codigo\" fieldtype=\"i4\"/><FIELD attrname=\"nome\" fieldtype=\"string\" "
                          "WIDTH=\"50\"/>",
                          ""),
                      t),
              DBERR_NONE);
    Bytes bin;
    ASSERT_EQ(StreamIn(t.get(), xmlOFF, bin), DBERR_NONE);
    EXPECT_EQ(bin, MainFormPacket());
}

// Each type name another writer may use must map to a field type and length, for example "r10" to
// fldFLOATIEEE of 10 bytes and "fixed" to fldBCD of 32; SCOPED_TRACE names the failing case.
TEST(XmlReader, TypeNamesOfOtherWriters)
{
    struct Case {
        const char* fieldtype;
        std::int32_t fldType;
        std::int32_t fldLen;
    };
    const Case cases[] = {
        {"int", fldINT32, 4},    {"I4", fldINT32, 4},           {"i", fldINT32, 4},
        {"uint", fldUINT32, 4},  {"ui", fldUINT32, 4},          {"ui8", fldUINT64, 8},
        {"boolean", fldBOOL, 2}, {"r10", fldFLOATIEEE, 10},     {"R8", fldFLOAT, 8},
        {"fixed", fldBCD, 32},   {"dateTime", fldTIMESTAMP, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fieldtype);
        DSRef<IDSBase> t;
        ASSERT_EQ(LoadXml(Doc(std::string("<FIELD attrname=\"a\" fieldtype=\"") + c.fieldtype + "\"/>", ""), t),
                  DBERR_NONE);
        DSFLDDesc f[1];
        ASSERT_EQ(t->GetFieldDescs(f), DBERR_NONE);
        EXPECT_EQ(+f[0].iFldType, c.fldType);
        EXPECT_EQ(+f[0].iFldLen, c.fldLen);
    }
}

TEST(XmlReader, DamagedDocumentsGiveResultCodes)
{
    struct Case {
        const char* name;
        std::string doc;
        EngineResult expected;
    };
    // Each case loads into a fresh table. A FIELD without attrname is a mismatch, while one
    // without fieldtype is an invalid field type. Rows without metadata, or a document without
    // columns, give DBERR_NOMETADATA.
    const Case cases[] = {
        {"not XML", "hello", DBERR_DATAPACKETMISMATCH},
        {"empty", "", DBERR_DATAPACKETMISMATCH},
        {"unclosed", "<DATAPACKET Version=\"2.0\"><METADATA>", DBERR_DATAPACKETMISMATCH},
        {"other root", "<FOO/>", DBERR_DATAPACKETMISMATCH},
        {"other first element", "<DATAPACKET><FOO/></DATAPACKET>", DBERR_DATAPACKETMISMATCH},
        {"METADATA without FIELDS", "<METADATA><PARAMS/></METADATA>", DBERR_DATAPACKETMISMATCH},
        {"rows without metadata", "<DATAPACKET><ROWDATA><ROW a=\"1\"/></ROWDATA></DATAPACKET>", DBERR_NOMETADATA},
        {"FIELD without attrname", Doc("<FIELD fieldtype=\"i4\"/>", ""), DBERR_DATAPACKETMISMATCH},
        {"FIELD without fieldtype", Doc("<FIELD attrname=\"a\"/>", ""), DBERR_INVALIDFLDTYPE},
        {"unknown fieldtype", Doc("<FIELD attrname=\"a\" fieldtype=\"quaternion\"/>", ""), DBERR_INVALIDFLDTYPE},
        {"no columns", Doc("", ""), DBERR_NOMETADATA},
        {"column named RowState", Doc("<FIELD attrname=\"RowState\" fieldtype=\"i4\"/>", ""), DBERR_NA},
        {"UTF-16", "\xFF\xFE<\0", DBERR_DATAPACKETMISMATCH},
        {"entity of a DTD",
         "<!DOCTYPE d [<!ENTITY e \"x\">]>" +
             Doc("<FIELD attrname=\"a\" fieldtype=\"string\" WIDTH=\"5\"/>", "<ROW a=\"&e;\"/>"),
         DBERR_DATAPACKETMISMATCH},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DSRef<IDSBase> t;
        ASSERT_EQ(CreateDSBase(t.put()), DBERR_NONE);
        EXPECT_EQ(t->AppendData(reinterpret_cast<const std::uint8_t*>(c.doc.data()), c.doc.size(), 1), c.expected);
        // the table is left empty and takes a good packet afterwards
        const Bytes good = MainFormPacket();
        EXPECT_EQ(t->AppendData(good.data(), good.size(), 1), DBERR_NONE);
    }
}

// Every value here is malformed or out of range for its type, and the load as a whole must fail
// with DBERR_DATAPACKETMISMATCH rather than store zero.
TEST(XmlReader, MalformedValuesFailInsteadOfReadingZero)
{
    struct Case {
        const char* type;
        const char* value;
    };
    // A type string with an embedded quote adds attributes to the FIELD element, so "fixed\"
    // WIDTH=\"8\" DECIMALS=\"2" yields fieldtype="fixed" WIDTH="8" DECIMALS="2". Among the values,
    // 99999999999 is beyond an int32, 40000 is beyond an i2, 20230229 is a day that 2023 lacks,
    // and 23:60 is a minute past 59.
    const Case cases[] = {
        {"i4", "12x"},
        {"i4", ""},
        {"i4", "99999999999"},
        {"i2", "40000"},
        {"ui4", "-1"},
        {"i1", "+1"},
        {"r8", "1.2.3"},
        {"r8", "one"},
        {"boolean", "yes"},
        {"date", "20221340"},
        {"date", "2022-04-20"},
        {"date", "20230229"},
        {"time", "23:60:00000"},
        {"time", "14:30:05"},
        {"time", "999:00:00000"},
        {"time", "--1:00:00000"},
        {"dateTime", "20220420T"},
        {"dateTime", "20220420T24:00:00000"},
        {"dateTime", "20220420T-1:00:00000"},
        {"SQLdateTime", "20220420X"},
        {"bin.hex\" WIDTH=\"4", "AQI*"},
        {"bin.hex\" WIDTH=\"4", "AQIDBA="},
        {"bin.hex\" WIDTH=\"4", "AQIDBA==AA=="},
        {"fixed\" WIDTH=\"8\" DECIMALS=\"2", "1.2.3"},
        {"fixed\" WIDTH=\"8\" DECIMALS=\"2", "12a"},
        {"string\" WIDTH=\"8", "&bogus;"},
        {"string\" WIDTH=\"8", "&#xZZ;"},
        {"string\" WIDTH=\"8", "&#20013;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        DSRef<IDSBase> t;
        EXPECT_EQ(LoadXml(Doc(std::string("<FIELD attrname=\"a\" fieldtype=\"") + c.type + "\"/>",
                              std::string("<ROW a=\"") + c.value + "\"/>"),
                          t),
                  DBERR_DATAPACKETMISMATCH);
    }
}

TEST(XmlReader, TextsComeBackAsWritten)
{
    struct Case {
        const char* name;
        std::string doc;
        Bytes field; // the stored field bytes (string: up to its terminator)
    };
    // Builds the expected field bytes: the text padded with zeros to width plus one, so
    // str("01234567", 8) is eight characters and one zero.
    auto str = [](const char* s, std::size_t width) {
        Bytes b(s, s + std::strlen(s));
        b.resize(width + 1, 0);
        return b;
    };
    const std::string f8 = "<FIELD attrname=\"a\" fieldtype=\"string\" WIDTH=\"8\"/>";
    // Character references are decoded, and a raw byte in a document without an encoding is kept
    // as is. In a UTF-8 document, five bytes of text are stored as two code-page bytes.
    const Case cases[] = {
        {"escaped specials", Doc(f8, "<ROW a=\"&lt;&amp;&#013;&#010;&#009;&#092;&#x41;\"/>"), str("<&\r\n\t\\A", 8)},
        {"reference to a code-page character", Doc(f8, "<ROW a=\"&#8364;\"/>"), str("\x80", 8)},
        {"code-page byte", Doc(f8, "<ROW a=\"\xE9\"/>"), str("\xE9", 8)},
        {"UTF-8 document", Doc(f8, "<ROW a=\"\xE2\x82\xAC\xC3\xA9\"/>", true), str("\x80\xE9", 8)},
        {"longer than the column: cut at its width", Doc(f8, "<ROW a=\"0123456789\"/>"), str("01234567", 8)},
        {"raw line breaks are kept", Doc(f8, "<ROW a=\"a\nb\"/>"), str("a\nb", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DSRef<IDSBase> t;
        ASSERT_EQ(LoadXml(c.doc, t), DBERR_NONE);
        const FirstValue v = ReadFirst(t.get());
        EXPECT_FALSE(v.blank);
        EXPECT_EQ(v.bytes, c.field);
    }
}

// A 300-character value must come back whole both with a WIDTH of 300 and with no WIDTH at all.
TEST(XmlReader, LongValuesNeverWrapALengthPrefix)
{
    const std::string value(300, 'q');
    DSRef<IDSBase> t;
    ASSERT_EQ(
        LoadXml(Doc("<FIELD attrname=\"a\" fieldtype=\"string\" WIDTH=\"300\"/>", "<ROW a=\"" + value + "\"/>"), t),
        DBERR_NONE);
    FirstValue v = ReadFirst(t.get());
    // Only the first 300 bytes are compared, which leaves the bytes after the text unchecked.
    EXPECT_EQ(std::string(v.bytes.begin(), v.bytes.begin() + 300), value);
    // without a width the column is as wide as its longest value
    ASSERT_EQ(
        LoadXml(Doc("<FIELD attrname=\"a\" fieldtype=\"string\"/>", "<ROW a=\"" + value + "\"/><ROW a=\"x\"/>"), t),
        DBERR_NONE);
    DSFLDDesc f[1];
    ASSERT_EQ(t->GetFieldDescs(f), DBERR_NONE);
    // With no WIDTH, iUnits1 is taken from the longest value, so rows of 300 and 1 characters give
    // 300.
    EXPECT_EQ(+f[0].iUnits1, 300);
    v = ReadFirst(t.get());
    EXPECT_EQ(std::string(v.bytes.begin(), v.bytes.begin() + 300), value);
}

// The same value loaded into bin.hex columns of different forms decides the field type. Streamed
// back as XML, each table must write the row with the same text.
TEST(XmlReader, BinHexColumnsKeepTheirValues)
{
    struct Case {
        const char* name;
        std::string fields;
        std::int32_t fldType;
    };
    // WIDTH 4 gives fixed bytes and WIDTH 8 gives varying bytes; a Text SUBTYPE or no WIDTH gives
    // a blob.
    const Case cases[] = {
        {"every value as wide as the column: fixed bytes", "<FIELD attrname=\"a\" fieldtype=\"bin.hex\" WIDTH=\"4\"/>",
         fldBYTES},
        {"shorter values: varying bytes", "<FIELD attrname=\"a\" fieldtype=\"bin.hex\" WIDTH=\"8\"/>", fldVARBYTES},
        {"memo sub-type: a blob", "<FIELD attrname=\"a\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\" WIDTH=\"8\"/>",
         fldBLOB},
        {"no width: a blob", "<FIELD attrname=\"a\" fieldtype=\"bin.hex\"/>", fldBLOB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DSRef<IDSBase> t;
        ASSERT_EQ(LoadXml(Doc(c.fields, "<ROW a=\"AQIDBA==\"/>"), t), DBERR_NONE);
        DSFLDDesc f[1];
        ASSERT_EQ(t->GetFieldDescs(f), DBERR_NONE);
        EXPECT_EQ(+f[0].iFldType, c.fldType);
        Bytes back;
        ASSERT_EQ(StreamIn(t.get(), xmlON, back), DBERR_NONE);
        EXPECT_NE(AsText(back).find("<ROW a=\"AQIDBA==\"/>"), std::string::npos) << AsText(back);
    }
}

TEST(XmlReader, DeepNestingIsRefused)
{
    std::string fields = "<FIELD attrname=\"x\" fieldtype=\"i4\"/>";
    // Each pass wraps the previous FIELDS in a further nested field, so the final document has 70
    // nested levels around one i4 field and must be refused with DBERR_NA.
    for (int i = 0; i < 70; ++i)
        fields = "<FIELD attrname=\"n" + std::to_string(i) + "\" fieldtype=\"nested\"><FIELDS>" + fields +
                 "</FIELDS></FIELD>";
    DSRef<IDSBase> t;
    EXPECT_EQ(LoadXml(Doc(fields, ""), t), DBERR_NA);
}

TEST(XmlReader, ParamsBecomeTableAttributesAndParameters)
{
    // PARAMS attributes set table properties (LCID 1033 becomes iLCID), and each PARAM becomes an
    // optional parameter.
    const std::string doc =
        "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"k\" fieldtype=\"i4\"/></FIELDS><PARAMS DEFAULT_ORDER=\"1\" LCID=\"1033\">"
        "<PARAM Name=\"NOTE\" Value=\"hello\"/><PARAM Name=\"LIMIT\" Value=\"7\" Type=\"i4\" Roundtrip=\"True\"/>"
        "</PARAMS></METADATA><ROWDATA><ROW k=\"2\"/><ROW k=\"1\"/></ROWDATA></DATAPACKET>";
    DSRef<IDSBase> t;
    ASSERT_EQ(LoadXml(doc, t), DBERR_NONE);
    DSProps p{};
    ASSERT_EQ(t->GetProps(&p), DBERR_NONE);
    EXPECT_EQ(+p.iLCID, 1033);
    EXPECT_EQ(+p.iIndexes, 1); // DEFAULT_ORDER on k
    char name[256] = {};
    std::uint32_t type = 0, len = 0;
    const void* value = nullptr;
    bool note = false, limit = false;
    // Optional parameters are enumerated from index 1 until the call stops returning DBERR_NONE,
    // and each name comes back into the buffer.
    for (std::uint32_t i = 1; t->GetOptParameter(i, 0, name, &type, &len, &value) == DBERR_NONE; ++i) {
        if (std::strcmp(name, "NOTE") == 0)
            note = type == 0x00490002u;
        if (std::strcmp(name, "LIMIT") == 0)
            limit = type == (0x80010004u) && std::memcmp(value, "\x07\0\0\0", 4) == 0;
    }
    EXPECT_TRUE(note);
    EXPECT_TRUE(limit);
}

TEST(XmlReader, AMissingValueOfAModifiedRowIsNullWithoutRowUnchanged)
{
    // a document that marks nothing unchanged: an absent memo of the modified
    // version is null, as in documents written before unchanged values were kept
    const std::string doc = "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                            "<FIELD attrname=\"k\" fieldtype=\"i4\"/>"
                            "<FIELD attrname=\"m\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/></FIELDS>"
                            "<PARAMS CHANGE_LOG=\"2 1 8\"/></METADATA><ROWDATA>"
                            "<ROW RowState=\"1\" k=\"1\" m=\"bWVtbw==\"/><ROW RowState=\"8\" k=\"2\"/>"
                            "</ROWDATA></DATAPACKET>";
    DSRef<IDSBase> t;
    ASSERT_EQ(LoadXml(doc, t), DBERR_NONE);
    auto c = OpenCursor(t.get());
    // The first visible row must be the modified version, which is why k reads 2 below.
    ASSERT_EQ(c->MoveRelative(1), DBERR_NONE);
    DSBool blank = 0;
    // A null buffer asks only for the blank state of the memo.
    ASSERT_EQ(c->GetField(nullptr, 2, nullptr, &blank), DBERR_NONE);
    EXPECT_EQ(blank, BLANK_NULL);
    std::int32_t k = 0;
    ASSERT_EQ(c->GetField(nullptr, 1, &k, nullptr), DBERR_NONE);
    EXPECT_EQ(k, 2);
}

TEST(XmlReader, KeptChoicesForOtherWritersDocuments)
{
    // an ADT ("struct") has no form this reader knows for its children and
    // values: it is refused rather than guessed
    DSRef<IDSBase> t;
    EXPECT_EQ(LoadXml(Doc("<FIELD attrname=\"a\" fieldtype=\"struct\"/>", ""), t), DBERR_INVALIDFLDTYPE);
    // a "PARAM" without "Type" of a table with UTF-8 metadata stays an 8-bit
    // (UTF-8) string, as the writer leaves "Type" out for those
    const std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><DATAPACKET "
                            "Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"k\" fieldtype=\"i4\"/></FIELDS>"
                            "<PARAMS><PARAM Name=\"NOTE\" Value=\"caf\xC3\xA9\"/></PARAMS></METADATA>"
                            "<ROWDATA/></DATAPACKET>";
    ASSERT_EQ(CreateDSBase(t.put()), DBERR_NONE);
    // UTF8METADATA is set before AppendData so that the PARAM is read under it.
    ASSERT_EQ(t->SetProp(dspropUTF8METADATA, 1), DBERR_NONE);
    ASSERT_EQ(t->AppendData(reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size(), 1), DBERR_NONE);
    std::uint32_t type = 0, len = 0;
    const void* value = nullptr;
    // Index 0 together with a name finds the parameter by that name.
    ASSERT_EQ(t->GetOptParameter(0, 0, const_cast<char*>("NOTE"), &type, &len, &value), DBERR_NONE);
    EXPECT_EQ(type, 0x00490002u);
    // The text starts two bytes into the value, and len counts those two bytes as well.
    EXPECT_EQ(std::string(static_cast<const char*>(value) + 2, len - 2), "caf\xC3\xA9");
    Bytes again;
    // Streaming in xmlUTF8 mode must write the PARAM back with the same UTF-8 bytes and without a
    // Type attribute.
    ASSERT_EQ(StreamIn(t.get(), xmlUTF8, again), DBERR_NONE);
    EXPECT_NE(AsText(again).find("<PARAM Name=\"NOTE\" Value=\"caf\xC3\xA9\"/>"), std::string::npos) << AsText(again);
}

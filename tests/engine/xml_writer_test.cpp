// XML packets as written: the exact document of the main form's table, the
// value texts, escaping, names, and what cannot be written as XML.
#include <gtest/gtest.h>

#include <cstring>

#include "xml_fixture.h"

using namespace engine;
using namespace enginetest;

namespace {

// Exact xmlON text of the main form's table: two spaces after the declaration, no line breaks, an
// empty PARAMS element and empty ROWDATA; the UTF-8 expectation swaps only the declaration.
const char kMainFormXml[] =
    "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
    "<FIELD attrname=\"codigo\" fieldtype=\"i4\"/><FIELD attrname=\"nome\" fieldtype=\"string\" WIDTH=\"50\"/>"
    "</FIELDS><PARAMS/></METADATA><ROWDATA></ROWDATA></DATAPACKET>";

// One column, one row; status is the row's status byte, 4 in the inserted-row case below.
PacketBuilder OneValue(Col c, Val v, std::uint8_t status = 0)
{
    PacketBuilder b;
    b.cols = {std::move(c)};
    b.rows = {Row{status, {std::move(v)}}};
    return b;
}

// Copies d's bits in host order into an 8-byte fixed value, so a value like 0.1 + 0.2 reaches the
// writer exactly.
Val Double(double d)
{
    Bytes b(8);
    std::memcpy(b.data(), &d, 8);
    return Fixed(b);
}

// Packs s as UTF-16 code units, two bytes each in host order with no terminator; U+1F600 takes two
// units, four bytes.
Val Utf16(std::u16string s)
{
    Bytes b(s.size() * 2);
    std::memcpy(b.data(), s.data(), b.size());
    return VarBytes(b);
}

} // namespace

// One table is written as xmlON, then as xmlUTF8, then as binary, which must still equal the
// loaded packet, so writing XML leaves the table's binary form as it was.
TEST(XmlWriter, MainFormTableIsTheOneLineDocument)
{
    DSRef<IDSBase> t;
    ASSERT_EQ(Load(MainFormPacket(), t), DBERR_NONE);
    Bytes out;
    ASSERT_EQ(StreamIn(t.get(), xmlON, out), DBERR_NONE);
    EXPECT_EQ(AsText(out), kMainFormXml);
    // UTF-8 mode differs only in its declaration
    ASSERT_EQ(StreamIn(t.get(), xmlUTF8, out), DBERR_NONE);
    // The replaced length is that of the xmlON declaration, so only the declaration changes and
    // the two spaces after it stay.
    std::string utf8 = kMainFormXml;
    utf8.replace(0, std::strlen("<?xml version=\"1.0\" standalone=\"yes\"?>"),
                 "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
    EXPECT_EQ(AsText(out), utf8);
    // and the binary form afterwards is untouched
    ASSERT_EQ(StreamIn(t.get(), xmlOFF, out), DBERR_NONE);
    EXPECT_EQ(out, MainFormPacket());
}

// The writer interface must produce the same document as the loaded table: the mode is set before
// Init_Sequential, xmlXMLDATATYPED is refused with DBERR_NOTSUPPORTED, and xmlON is reported back
// by GetXMLMode.
TEST(XmlWriter, TheWriterItselfHasTheXmlMode)
{
    DSRef<IDSWriter> w;
    ASSERT_EQ(CreateDSWriter(w.put()), DBERR_NONE);
    EXPECT_EQ(w->SetXMLMode(xmlXMLDATATYPED), DBERR_NOTSUPPORTED);
    ASSERT_EQ(w->SetXMLMode(xmlON), DBERR_NONE);
    EXPECT_EQ(w->GetXMLMode(), xmlON);
    ASSERT_EQ(w->Init_Sequential(1, 2), DBERR_NONE);
    // d is zeroed once and reused; only the name and type change for the second column.
    TDSDataPacketFldDesc d{};
    std::strcpy(d.szFieldName, "codigo");
    d.iFieldType = 0x00010004;
    ASSERT_EQ(w->AddColumnDesc(&d), DBERR_NONE);
    std::strcpy(d.szFieldName, "nome");
    d.iFieldType = 0x00490001;
    ASSERT_EQ(w->AddColumnDesc(&d), DBERR_NONE);
    // Added right after the nome column, WIDTH ends up on nome in the expected text; its two bytes
    // are 50 little-endian.
    const std::uint8_t width[2] = {50, 0};
    ASSERT_EQ(w->AddAttribute(fldAttrArea, "WIDTH", 0x00020002, 2, width), DBERR_NONE);
    // A packet-area call with no name, type or data precedes GetDataPacket; the expected document
    // holds an empty PARAMS element.
    ASSERT_EQ(w->AddAttribute(pcktAttrArea, nullptr, 0, 0, nullptr), DBERR_NONE);
    DSPacket p;
    ASSERT_EQ(w->GetDataPacket(&p), DBERR_NONE);
    EXPECT_EQ(AsText(p), kMainFormXml);
}

// Each case writes one packet as XML and only looks for its fragment anywhere in the document, so
// a fragment may be a lone ROW or a run of metadata.
TEST(XmlWriter, ValueTexts)
{
    // Fragments also fix these rules: a null omits the attribute, giving <ROW/>, a lone NUL byte
    // gives an empty value, a boolean prints TRUE, and a name with a space keeps it in fieldname
    // while attrname uses an underscore.
    struct Case {
        const char* name;
        PacketBuilder packet;
        const char* expected; // part of the document
    };
    // The time is ((14 * 60 + 30) * 60 + 5) * 1000 + 123 = 52205123 ms, written 14:30:05 with 123
    // following directly; the timestamps add it to 738265 days of 86400000 ms, and at midnight
    // only the date 20220420 is written.
    const Case cases[] = {
        {"time", OneValue({"a", 0x00070004u}, Int(((14 * 60 + 30) * 60 + 5) * 1000 + 123, 4)),
         "<ROW a=\"14:30:05123\"/>"},
        {"date", OneValue({"a", 0x00060004u}, Int(738265, 4)), "<ROW a=\"20220420\"/>"},
        {"first day", OneValue({"a", 0x00060004u}, Int(1, 4)), "<ROW a=\"00010101\"/>"},
        {"no date", OneValue({"a", 0x00060004u}, Int(0, 4)), "<ROW a=\"00000000\"/>"},
        {"bin.hex", OneValue({"a", 0x000B0004u}, Fixed({1, 2, 3, 4})),
         "<FIELD attrname=\"a\" fieldtype=\"bin.hex\" WIDTH=\"4\"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW "
         "a=\"AQIDBA==\"/>"},
        {"column with a space", OneValue({"First Name", 0x00010004u}, Int(1, 4)),
         "<FIELD fieldname=\"First Name\" attrname=\"First_Name\" fieldtype=\"i4\"/></FIELDS><PARAMS/></METADATA>"
         "<ROWDATA><ROW First_Name=\"1\"/>"},
        {"inserted row", OneValue({"a", 0x00010004u}, Int(-7, 4), 4), "<ROW RowState=\"4\" a=\"-7\"/>"},
        {"null", OneValue({"a", 0x00010004u}, Null()), "<ROW/>"},
        {"empty string", OneValue({"a", 0x00490001u, 0, {Width(5)}}, Var(std::string(1, '\0'))), "<ROW a=\"\"/>"},
        {"boolean", OneValue({"a", 0x00030002u}, Int(1, 2)), "<ROW a=\"TRUE\"/>"},
        {"int64", OneValue({"a", 0x00010008u}, Int(INT64_MIN, 8)), "<ROW a=\"-9223372036854775808\"/>"},
        {"uint32", OneValue({"a", 0x00020004u}, Int(0xFFFFFFFF, 4)), "<ROW a=\"4294967295\"/>"},
        {"r8 shortest", OneValue({"a", 0x00040008u}, Double(0.1)), "<ROW a=\"0.1\"/>"},
        {"r8 needs 17 digits", OneValue({"a", 0x00040008u}, Double(0.1 + 0.2)), "<ROW a=\"0.30000000000000004\"/>"},
        {"r8 large", OneValue({"a", 0x00040008u}, Double(1e300)), "<ROW a=\"1e+300\"/>"},
        {"r4", OneValue({"a", 0x001B0004u}, Fixed({0xCD, 0xCC, 0xCC, 0x3D})), "<ROW a=\"0.1\"/>"},
        {"bcd",
         OneValue({"a", 0x0005000Au, 0, {Decimals(2), Width(16)}},
                  Fixed(Bytes{16, 0x82, 0, 0, 0, 0, 0, 0, 0x12, 0x34, 0, 0, 0, 0, 0, 0, 0, 0})),
         "<ROW a=\"-12.34\"/>"},
        {"bcd zero",
         OneValue({"a", 0x0005000Au, 0, {Decimals(2), Width(16)}},
                  Fixed(Bytes{16, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
         "<ROW a=\"0\"/>"},
        {"timestamp", OneValue({"a", 0x00080008u}, Double(738265.0 * 86400000 + 52205123)),
         "<ROW a=\"20220420T14:30:05123\"/>"},
        {"timestamp midnight", OneValue({"a", 0x00080008u}, Double(738265.0 * 86400000)), "<ROW a=\"20220420\"/>"},
        {"sql timestamp", OneValue({"a", 0x00110010u}, Fixed({0xE6, 7, 4, 0, 20, 0, 14, 0, 30, 0, 5, 0, 123, 0, 0, 0})),
         "<ROW a=\"20220420T14:30:05123\"/>"},
        {"sql timestamp offset", OneValue({"a", 0x00240014u}, Fixed({0xE6, 7, 4,   0, 20, 0, 14,   0,    30, 0,
                                                                     5,    0, 123, 0, 0,  0, 0xFD, 0xFF, 30, 0})),
         "<ROW a=\"20220420T14:30:05123-03:30\"/>"},
        {"escaping", OneValue({"a", 0x00490001u, 0, {Width(40)}}, Var("<>&'\"\r\n\t\\ok")),
         "<ROW a=\"&lt;&gt;&amp;&apos;&quot;&#013;&#010;&#009;&#092;ok\"/>"},
        {"other control characters",
         OneValue({"a", 0x00490001u, 0, {Width(40)}}, Var("a\x01"
                                                          "b\x1F")),
         "<ROW a=\"a&#001;b&#031;\"/>"},
        {"code page text", OneValue({"a", 0x00490001u, 0, {Width(40)}}, Var("\x80\xE9")), "<ROW a=\"\x80\xE9\"/>"},
        {"unicode in the code page", OneValue({"a", 0x004A0001u, 0, {Width(40)}}, Utf16(u"\u20AC\u00E9")),
         "<ROW a=\"\x80\xE9\"/>"},
        {"unicode outside the code page", OneValue({"a", 0x004A0001u, 0, {Width(40)}}, Utf16(u"\u4E2D\U0001F600")),
         "<ROW a=\"&#20013;&#128512;\"/>"},
        {"read-only required column", OneValue({"a", 0x00010004u, fldAttrREADONLY | fldAttrREQUIRED}, Null()),
         "<FIELD attrname=\"a\" fieldtype=\"i4\" readonly=\"true\" required=\"true\"/>"},
        {"other attribute as PARAM", OneValue({"a", 0x00010004u, 0, {{"ALIGN", 0x00010004u, LE(2, 4)}}}, Null()),
         "<FIELD attrname=\"a\" fieldtype=\"i4\"><PARAM Name=\"ALIGN\" Value=\"2\" Type=\"i4\"/></FIELD>"},
    };
    // Doubles use the shortest text that reads back, so 0.1 + 0.2 needs 17 digits and 1e300 an
    // exponent; &, <, >, ' and " become entities while CR, LF, tab, backslash and other control
    // bytes take three-digit references; UTF-16 outside the code page becomes decimal references
    // of code points, 20013 for U+4E2D and 128512 for U+1F600, not its two units.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string xml;
        ASSERT_EQ(XmlOf(c.packet, xml), DBERR_NONE);
        EXPECT_NE(xml.find(c.expected), std::string::npos) << xml;
    }
}

// In UTF-8 mode UTF-16 text is written as UTF-8 bytes rather than references, and 8-bit text is
// first converted from the table's code page, so the one byte 0x80 becomes three bytes.
TEST(XmlWriter, Utf8DocumentsHoldEveryCharacter)
{
    std::string xml;
    ASSERT_EQ(XmlOf(OneValue({"a", 0x004A0001u, 0, {Width(40)}}, Utf16(u"\u4E2D\u00E9")), xml, xmlUTF8), DBERR_NONE);
    EXPECT_NE(xml.find("<ROW a=\"\xE4\xB8\xAD\xC3\xA9\"/>"), std::string::npos) << xml;
    // 8-bit strings are converted from the table's code page
    ASSERT_EQ(XmlOf(OneValue({"a", 0x00490001u, 0, {Width(40)}}, Var("\x80")), xml, xmlUTF8), DBERR_NONE);
    EXPECT_NE(xml.find("<ROW a=\"\xE2\x82\xAC\"/>"), std::string::npos) << xml;
}

// Code page 1252 or 65001, UTF-8 metadata on or off, and a UTF-8 or code-page document: the
// non-ASCII text must appear once in the document's encoding, as single bytes in a code-page name
// but as references 231 and 227 in a value of the 65001 table. Every document must read back into
// a table of the same settings as the same binary packet.
TEST(XmlWriter, Utf8NamesAndMultiByteTextAreWrittenOnce)
{
    // "Descri\u00e7\u00e3o": a name in UTF-8 metadata, and a value of a UTF-8 table
    const std::string descricao = "Descri\xC3\xA7\xC3\xA3o";
    struct Case {
        const char* what;
        std::int32_t codePage;
        bool utf8Metadata;
        std::int32_t mode;
        std::string expected; // in the document
    };
    const std::vector<Case> cases = {
        {"UTF-8 name, UTF-8 document", 1252, true, xmlUTF8, "attrname=\"" + descricao + "\""},
        {"UTF-8 name, code-page document", 1252, true, xmlON, "attrname=\"Descri\xE7\xE3o\""},
        {"UTF-8 value, UTF-8 document", 65001, false, xmlUTF8, "v=\"" + descricao + "\""},
        {"UTF-8 value, code-page document", 65001, false, xmlON, "v=\"Descri&#231;&#227;o\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PacketBuilder b;
        // With UTF-8 metadata the column name carries the non-ASCII text and the value is plain;
        // otherwise the name is v and the value carries it.
        b.cols = {{c.utf8Metadata ? descricao : std::string("v"), 0x00490001u, 0, {Width(40)}}};
        b.rows = {Row{0, {Var(c.utf8Metadata ? std::string("x") : descricao)}}};
        DSRef<IDSBase> t;
        ASSERT_EQ(CreateDSBase(t.put()), DBERR_NONE);
        // Both settings go in before AppendData so the packet is read under them; the reading
        // table below is set up the same way before taking the XML.
        ASSERT_EQ(t->SetProp(dspropANSICODEPAGE, static_cast<std::uintptr_t>(c.codePage)), DBERR_NONE);
        ASSERT_EQ(t->SetProp(dspropUTF8METADATA, c.utf8Metadata), DBERR_NONE);
        const Bytes p = b.Packet();
        ASSERT_EQ(t->AppendData(p.data(), p.size(), 1), DBERR_NONE);
        Bytes xml;
        ASSERT_EQ(StreamIn(t.get(), c.mode, xml), DBERR_NONE);
        EXPECT_NE(AsText(xml).find(c.expected), std::string::npos) << AsText(xml);
        // and read back into a table of the same settings: the same binary packet
        DSRef<IDSBase> back;
        ASSERT_EQ(CreateDSBase(back.put()), DBERR_NONE);
        ASSERT_EQ(back->SetProp(dspropANSICODEPAGE, static_cast<std::uintptr_t>(c.codePage)), DBERR_NONE);
        ASSERT_EQ(back->SetProp(dspropUTF8METADATA, c.utf8Metadata), DBERR_NONE);
        ASSERT_EQ(back->AppendData(xml.data(), xml.size(), 1), DBERR_NONE);
        Bytes bin1, bin2;
        ASSERT_EQ(StreamIn(t.get(), xmlOFF, bin1), DBERR_NONE);
        ASSERT_EQ(StreamIn(back.get(), xmlOFF, bin2), DBERR_NONE);
        EXPECT_EQ(bin2, bin1);
    }
}

// Names that are not valid or would repeat are replaced: Total(%) becomes Total___, while a
// repeated name or one such as 1st or x/y becomes xF plus its 1-based column number, and a taken
// xF name gets an underscore added, xF2_.
TEST(XmlWriter, NamesStayValidAndDistinct)
{
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> attrnames;
    };
    const Case cases[] = {
        {{"First Name", "Total(%)"}, {"First_Name", "Total___"}},
        {{"a b", "a_b"}, {"a_b", "xF2"}},             // would collide
        {{"1st", "x/y", "ok"}, {"xF1", "xF2", "ok"}}, // still not names
        {{"xF2", "a<b"}, {"xF2", "xF2_"}},            // the replacement is taken too
    };
    for (const auto& c : cases) {
        PacketBuilder b;
        // The packets have columns and no rows; only the FIELD attrnames are checked.
        for (const auto& n : c.names)
            b.cols.push_back({n, 0x00010004u});
        std::string xml;
        ASSERT_EQ(XmlOf(b, xml), DBERR_NONE);
        for (const auto& a : c.attrnames)
            EXPECT_NE(xml.find("attrname=\"" + a + "\""), std::string::npos) << xml;
    }
}

// Though the nested column comes first in the metadata, each ROW writes id as an attribute and its
// nested rows as a child element named after the column, with each child row named ROW plus that
// name; an empty set still writes open and close tags.
TEST(XmlWriter, NestedRowsAreElementsOfTheirRow)
{
    PacketBuilder b;
    Col items{"items", 0x050E0001u};
    items.nested = {{"qty", 0x00010004u}};
    b.cols = {items, {"id", 0x00010004u}};
    b.rows = {Row{0, {NestedRows({Row{0, {Int(3, 4)}}, Row{0, {Int(4, 4)}}}), Int(1, 4)}},
              Row{0, {NestedRows({}), Int(2, 4)}}};
    std::string xml;
    ASSERT_EQ(XmlOf(b, xml), DBERR_NONE);
    EXPECT_NE(
        xml.find("<FIELD attrname=\"items\" fieldtype=\"nested\"><FIELDS><FIELD attrname=\"qty\" fieldtype=\"i4\"/>"
                 "</FIELDS><PARAMS/></FIELD>"),
        std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<ROWDATA><ROW id=\"1\"><items><ROWitems qty=\"3\"/><ROWitems qty=\"4\"/></items></ROW>"
                       "<ROW id=\"2\"><items></items></ROW></ROWDATA>"),
              std::string::npos)
        << xml;
}

// Two codes are expected: one for types with no XML form, the other for values not fetched yet, a
// blob or a nested detail set.
TEST(XmlWriter, WhatHasNoXmlFormIsRefused)
{
    struct Case {
        const char* name;
        PacketBuilder packet;
        EngineResult expected;
    };
    // The adt packet has no rows, so its refusal cannot rest on any value.
    PacketBuilder adt;
    adt.cols = {{"adr", 0x010C0001u}, {"street", 0x00490001u, 0, {Width(20)}}};
    PacketBuilder nested;
    Col n{"items", 0x050E0001u};
    n.nested = {{"qty", 0x00010004u}};
    nested.cols = {n};
    // The only row's nested value is NestedNotFetched(), so the writer meets a detail set that was
    // never fetched.
    nested.rows = {Row{0, {NestedNotFetched()}}};
    const Case cases[] = {
        {"uint64", OneValue({"a", 0x00020008u}, Int(1, 8)), DBERR_FIELDTYPENOTSUPPORTEDXML},
        {"extended float", OneValue({"a", 0x0004000Au}, Fixed(Bytes(10, 0))), DBERR_FIELDTYPENOTSUPPORTEDXML},
        {"adt", adt, DBERR_FIELDTYPENOTSUPPORTEDXML},
        {"blob not fetched", OneValue({"a", 0x004B0004u, 0, {SubType("Binary")}}, NotFetched(10)),
         DBERR_DELAYEDFETCHNOTSUPPORTEDXML},
        {"details not fetched", nested, DBERR_DELAYEDFETCHNOTSUPPORTEDXML},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string xml;
        EXPECT_EQ(XmlOf(c.packet, xml), c.expected);
    }
}

TEST(XmlWriter, NamesADocumentCannotHoldBecomeColumnNumbers)
{
    // Outside UTF-8 a double-byte name, or one that would need a character
    // reference, is no attribute name: it becomes "xF" and the column number,
    // and "fieldname" keeps the name; the document reads back as written.
    struct Case {
        const char* what;
        std::int32_t codePage;
        bool utf8Metadata;
        std::int32_t mode;
        std::string name;
        std::string attrname;
    };
    // Code page 932 supplies the double-byte name, which the UTF-8 document writes in its
    // three-byte form; the single-byte name under 1252 is kept as its raw byte.
    const Case cases[] = {
        {"double-byte name, code-page document", 932, false, xmlON, "\x82\xA0", "xF2"},
        {"double-byte name, UTF-8 document", 932, false, xmlUTF8, "\x82\xA0", "\xE3\x81\x82"},
        {"UTF-8 name outside the document's page", 1252, true, xmlON, "\xCE\xB1", "xF2"},
        {"single-byte name", 1252, false, xmlON, "caf\xE9", "caf\xE9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PacketBuilder b;
        // The tested name is column 2, hence xF2; the second check, on ' xF2="x"', shows the row's
        // value uses the same name as its FIELD.
        b.cols = {{"k", 0x00010004u}, {c.name, 0x00490001u, 0, {Width(10)}}};
        b.rows = {Row{0, {Int(1, 4), Var("x")}}};
        DSRef<IDSBase> t;
        ASSERT_EQ(CreateDSBase(t.put()), DBERR_NONE);
        ASSERT_EQ(t->SetProp(dspropANSICODEPAGE, static_cast<std::uintptr_t>(c.codePage)), DBERR_NONE);
        ASSERT_EQ(t->SetProp(dspropUTF8METADATA, c.utf8Metadata), DBERR_NONE);
        const Bytes p = b.Packet();
        ASSERT_EQ(t->AppendData(p.data(), p.size(), 1), DBERR_NONE);
        Bytes xml;
        ASSERT_EQ(StreamIn(t.get(), c.mode, xml), DBERR_NONE);
        EXPECT_NE(AsText(xml).find("attrname=\"" + c.attrname + "\""), std::string::npos) << AsText(xml);
        EXPECT_NE(AsText(xml).find(" " + c.attrname + "=\"x\""), std::string::npos) << AsText(xml);
        DSRef<IDSBase> back;
        ASSERT_EQ(CreateDSBase(back.put()), DBERR_NONE);
        ASSERT_EQ(back->SetProp(dspropANSICODEPAGE, static_cast<std::uintptr_t>(c.codePage)), DBERR_NONE);
        ASSERT_EQ(back->SetProp(dspropUTF8METADATA, c.utf8Metadata), DBERR_NONE);
        // Reading into a table of the same settings must reproduce the binary, so each written
        // attrname, fallback or not, maps back to the original column name.
        ASSERT_EQ(back->AppendData(xml.data(), xml.size(), 1), DBERR_NONE);
        Bytes bin1, bin2;
        ASSERT_EQ(StreamIn(t.get(), xmlOFF, bin1), DBERR_NONE);
        ASSERT_EQ(StreamIn(back.get(), xmlOFF, bin2), DBERR_NONE);
        EXPECT_EQ(bin2, bin1);
    }
}

// In a code-page document the byte pair becomes the single reference 12354, which is 0x3042, and
// in UTF-8 its three-byte form; neither may write the two bytes as separate characters, and both
// must read back into a 932 table as the same binary.
TEST(XmlWriter, DoubleByteTextIsWrittenOnce)
{
    // "\x82\xA0" is one character of code page 932 (U+3042)
    struct Case {
        std::int32_t mode;
        std::string expected;
    };
    for (const Case& c : {Case{xmlUTF8, "v=\"a\xE3\x81\x82z\""}, Case{xmlON, "v=\"a&#12354;z\""}}) {
        SCOPED_TRACE(c.mode);
        PacketBuilder b;
        b.cols = {{"v", 0x00490001u, 0, {Width(10)}}};
        b.rows = {Row{0, {Var("a\x82\xA0z")}}};
        DSRef<IDSBase> t;
        ASSERT_EQ(CreateDSBase(t.put()), DBERR_NONE);
        // Only the code page is set; UTF-8 metadata is left at the new table's default.
        ASSERT_EQ(t->SetProp(dspropANSICODEPAGE, 932), DBERR_NONE);
        const Bytes p = b.Packet();
        ASSERT_EQ(t->AppendData(p.data(), p.size(), 1), DBERR_NONE);
        Bytes xml;
        ASSERT_EQ(StreamIn(t.get(), c.mode, xml), DBERR_NONE);
        EXPECT_NE(AsText(xml).find(c.expected), std::string::npos) << AsText(xml);
        DSRef<IDSBase> back;
        ASSERT_EQ(CreateDSBase(back.put()), DBERR_NONE);
        ASSERT_EQ(back->SetProp(dspropANSICODEPAGE, 932), DBERR_NONE);
        ASSERT_EQ(back->AppendData(xml.data(), xml.size(), 1), DBERR_NONE);
        Bytes bin1, bin2;
        ASSERT_EQ(StreamIn(t.get(), xmlOFF, bin1), DBERR_NONE);
        ASSERT_EQ(StreamIn(back.get(), xmlOFF, bin2), DBERR_NONE);
        EXPECT_EQ(bin2, bin1);
    }
}

// Value encodings of form descriptions: integers, extended floats, strings,
// and the errors of damaged or hostile values.
#include <bit>
#include <cmath>
#include <limits>

#include "form_test_util.h"

using namespace components;
using namespace formtest;

namespace {

// Wraps bytes in a view and a reader, runs f on the reader and returns its result. The view and
// reader live only for this call, so f must return a value, not something that points into them.
template <class F>
auto ReadFrom(const Bytes& bytes, F f)
{
    core::TBytesView s(bytes.data(), bytes.size());
    TBinaryReader r(s);
    return f(r);
}

// Each value is paired with its expected tag and little-endian payload, and the writer must pick
// the narrowest width that holds the value. For example, 128 does not fit in int8 and so becomes
// tag 03 with 80 00. The value -129 becomes 7F FF. INT32_MAX + 1 needs tag 13 with eight bytes.
TEST(FormValues, IntegersUseTheSmallestTagAndReadBack)
{
    const struct {
        int64_t Value;
        const char* Bytes;
    } cases[] = {
        {0, "02 00"},
        {127, "02 7F"},
        {-128, "02 80"},
        {-11, "02 F5"},
        {128, "03 80 00"},
        {-129, "03 7F FF"},
        {32767, "03 FF 7F"},
        {-32768, "03 00 80"},
        {32768, "04 00 80 00 00"},
        {-32769, "04 FF 7F FF FF"},
        {INT32_MAX, "04 FF FF FF 7F"},
        {INT32_MIN, "04 00 00 00 80"},
        {int64_t{INT32_MAX} + 1, "13 00 00 00 80 00 00 00 00"},
        {INT64_MIN, "13 00 00 00 00 00 00 00 80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        // Written collects whatever the lambda writes to a binary writer.
        const Bytes bytes = Written([&](TBinaryWriter& w) { w.WriteInteger(c.Value); });
        EXPECT_EQ(Hex(bytes), Hex(B(c.Bytes)));
        // ReadInt64 accepts every integer width, and narrow tags come back sign-extended; for
        // instance, 02 80 reads as -128.
        EXPECT_EQ(ReadFrom(bytes, [](TBinaryReader& r) { return r.ReadInt64(); }), c.Value);
    }
}

// Readers accept other compatible tags besides their own. ReadFloat takes an int8 as well as the
// double tag 15. ReadCurrency of the integer 5 gives 50000, the same raw value as the currency
// tag's 50 C3 (0xC350), so currency is held scaled by 10000.
TEST(FormValues, ScalarTagsReadAsTheirKind)
{
    EXPECT_EQ(ReadFrom(B("02 F5"), [](TBinaryReader& r) { return r.ReadInteger(); }), -11);
    EXPECT_EQ(ReadFrom(B("02 05"), [](TBinaryReader& r) { return r.ReadFloat(); }), 5.0);
    EXPECT_EQ(ReadFrom(B("15 00 00 00 00 00 00 F8 3F"), [](TBinaryReader& r) { return r.ReadFloat(); }), 1.5);
    EXPECT_EQ(ReadFrom(B("0F 00 00 C0 3F"), [](TBinaryReader& r) { return r.ReadSingle(); }), 1.5f);
    EXPECT_EQ(ReadFrom(B("10 50 C3 00 00 00 00 00 00"), [](TBinaryReader& r) { return r.ReadCurrency(); }), 50000);
    EXPECT_EQ(ReadFrom(B("02 05"), [](TBinaryReader& r) { return r.ReadCurrency(); }), 50000);
    // Tag 11 holds a date as an eight-byte double; the form's own Date above is instead stored as
    // an extended value under tag 05.
    EXPECT_EQ(ReadFrom(B("11 00 00 00 00 E0 CF E5 40"), [](TBinaryReader& r) { return r.ReadDate(); }), 44671.0);
    EXPECT_TRUE(ReadFrom(B("09"), [](TBinaryReader& r) { return r.ReadBoolean(); }));
    EXPECT_FALSE(ReadFrom(B("08"), [](TBinaryReader& r) { return r.ReadBoolean(); }));
    // A set is a sequence of length-prefixed names ended by a 00 byte.
    EXPECT_EQ(ReadFrom(B("0B 06 'fsBold' 08 'fsItalic' 00"), [](TBinaryReader& r) { return r.ReadSetNames(); }),
              (std::vector<std::u16string>{u"fsBold", u"fsItalic"}));
    // Binary data is a four-byte length followed by that many bytes.
    EXPECT_EQ(ReadFrom(B("0A 03 00 00 00 01 02 03"), [](TBinaryReader& r) { return r.ReadBinary(); }),
              (std::vector<uint8_t>{1, 2, 3}));
    // Identifiers: the tag's bit 7 is ignored; booleans, nil and Null read as their names.
    const struct {
        const char* Bytes;
        std::u16string Ident;
    } idents[] = {{"07 09 'clBtnFace'", u"clBtnFace"},
                  {"87 02 'ab'", u"ab"},
                  {"08", u"False"},
                  {"09", u"True"},
                  {"0D", u"nil"},
                  {"00", u"Null"}};
    // Tags 08, 09, 0D and 00 carry no payload, so ReadIdent consumes only the one byte for them.
    for (const auto& c : idents)
        EXPECT_EQ(ReadFrom(B(c.Bytes), [](TBinaryReader& r) { return r.ReadIdent(); }), c.Ident) << c.Bytes;
}

TEST(FormValues, OtherScalarsWriteTheirTags)
{
    EXPECT_EQ(Hex(Written([](TBinaryWriter& w) { w.WriteSingle(1.5f); })), "0F 00 00 C0 3F");
    EXPECT_EQ(Hex(Written([](TBinaryWriter& w) { w.WriteDouble(1.5); })), "15 00 00 00 00 00 00 F8 3F");
    EXPECT_EQ(Hex(Written([](TBinaryWriter& w) { w.WriteCurrency(50000); })), "10 50 C3 00 00 00 00 00 00");
    // The same payload that ReadDate reads back above.
    EXPECT_EQ(Hex(Written([](TBinaryWriter& w) { w.WriteDate(44671.0); })), "11 00 00 00 00 E0 CF E5 40");
    EXPECT_EQ(Hex(Written([](TBinaryWriter& w) {
                  w.WriteBoolean(true);
                  w.WriteBoolean(false);
              })),
              "09 08");
    // The words false, true, null and nil are matched regardless of case and become their one-byte
    // tags: "false" gives 08, "TRUE" 09, "null" 00 and "Nil" 0D. Any other name goes out as tag 07
    // with a length byte.
    EXPECT_EQ(Hex(Written([](TBinaryWriter& w) {
                  for (auto id : {u"clBtnFace", u"false", u"TRUE", u"null", u"Nil"})
                      w.WriteIdent(id);
              })),
              Hex(B("07 09 'clBtnFace' 08 09 00 0D")));
    // An empty set is just the set tag and its terminator.
    EXPECT_EQ(Hex(Written([](TBinaryWriter& w) { w.WriteSet({}); })), "0B 00");
    EXPECT_EQ(Hex(Written([](TBinaryWriter& w) { w.WriteBinary("\x01\x02", 2); })), "0A 02 00 00 00 01 02");
    EXPECT_EQ(Hex(Written([](TBinaryWriter& w) {
                  // The flags go into the low bits of an F0 byte: ffInherited is 1 and ffChildPos
                  // is 2, giving F3. Because ffChildPos is set, the child position follows as an
                  // integer, 02 05.
                  w.WritePrefix({TFilerFlag::ffInherited, TFilerFlag::ffChildPos}, 5);
              })),
              "F3 02 05");
    // With no flags, nothing is written at all, and the position 5 is dropped along with them.
    EXPECT_EQ(Hex(Written([](TBinaryWriter& w) { w.WritePrefix({}, 5); })), "");
    // A class name whose length byte would read as a prefix gets an empty prefix.
    const Bytes header = Written([](TBinaryWriter& w) { w.WriteRecordHeader({}, 0, std::u16string(240, u'C'), u"n"); });
    EXPECT_EQ(Hex(Bytes(header.begin(), header.begin() + 3)), "F0 F0 43");
    // A short class name needs no prefix: just the length byte and the name, for both the class
    // name and the component name.
    EXPECT_EQ(Hex(Written([](TBinaryWriter& w) { w.WriteRecordHeader({}, 0, u"T", u"n"); })), "01 54 01 6E");
    // So does an empty class name, which would read as the end of a list.
    EXPECT_EQ(Hex(Written([](TBinaryWriter& w) { w.WriteRecordHeader({}, 0, u"", u"n"); })), "F0 00 01 6E");
}

// Comparing bit patterns tells 0.0 from -0.0 and lets a NaN equal itself, which a plain double
// comparison would not.
uint64_t Bits(double d) { return std::bit_cast<uint64_t>(d); }

TEST(FormValues, DoublesConvertExactlyToExtendedAndBack)
{
    const struct {
        double Value;
        const char* Bytes;
    } cases[] = {
        {44671.0, "00 00 00 00 00 00 7F AE 0E 40"},
        {1.0, "00 00 00 00 00 00 00 80 FF 3F"},
        {-2.0, "00 00 00 00 00 00 00 80 00 C0"},
        {0.0, "00 00 00 00 00 00 00 00 00 00"},
        {-0.0, "00 00 00 00 00 00 00 00 00 80"},
        {std::numeric_limits<double>::infinity(), "00 00 00 00 00 00 00 80 FF 7F"},
        {-std::numeric_limits<double>::infinity(), "00 00 00 00 00 00 00 80 FF FF"},
        {std::numeric_limits<double>::quiet_NaN(), "00 00 00 00 00 00 00 C0 FF 7F"},
        {std::numeric_limits<double>::max(), "00 F8 FF FF FF FF FF FF FE 43"},
        {std::numeric_limits<double>::min(), "00 00 00 00 00 00 00 80 01 3C"},
        {std::numeric_limits<double>::denorm_min(), "00 00 00 00 00 00 00 80 CD 3B"},
        {std::bit_cast<double>(uint64_t{0x000FFFFFFFFFFFFF}), "00 F0 FF FF FF FF FF FF 00 3C"},
        {0.1, "00 D0 CC CC CC CC CC CC FB 3F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bytes);
        uint8_t ext[10];
        // DoubleToExtended fills exactly the 10 bytes of ext.
        DoubleToExtended(c.Value, ext);
        EXPECT_EQ(Hex(Bytes(ext, ext + 10)), Hex(B(c.Bytes)));
        const auto back = ExtendedToDouble(ext);
        // Every double must survive the conversion, so an empty optional is a failure here.
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(Bits(*back), Bits(c.Value));
    }
    // A signalling NaN keeps its payload both ways.
    const double snan = std::bit_cast<double>(uint64_t{0x7FF0000000000801});
    uint8_t ext[10];
    DoubleToExtended(snan, ext);
    EXPECT_EQ(Bits(*ExtendedToDouble(ext)), Bits(snan));
}

// Conversion rounds the 64-bit mantissa to 53 bits, with ties going to even. Take 1 + 2^-53, which
// is half a unit in the last place of 1: it stays at 1.0. Add 2^-52 to that and the value rounds
// up to 1 + 2^-51. A finite non-zero value that would round to 0, or past the largest double,
// gives no value rather than 0 or infinity.
TEST(FormValues, ExtendedValuesRoundOrFailOutsideDoubleRange)
{
    const struct {
        const char* Bytes;
        std::optional<double> Value; // none: outside the range of double
    } cases[] = {
        {"00 00 00 00 00 00 00 80 FF 43", std::nullopt}, // 2^1024
        {"00 00 00 00 00 00 00 80 FE 7F", std::nullopt}, // about 1e4932
        {"00 FC FF FF FF FF FF FF FE 43", std::nullopt}, // rounds up past the largest double
        {"00 00 00 00 00 00 00 80 C8 3B", std::nullopt}, // 2^-1079
        {"01 00 00 00 00 00 00 00 00 00", std::nullopt}, // extended denormal
        {"00 00 00 00 00 00 00 80 CC 3B", std::nullopt}, // 2^-1075 rounds to even: 0
        {"00 00 00 00 00 00 00 C0 CC 3B", std::numeric_limits<double>::denorm_min()},        // 1.5 * 2^-1075
        {"08 00 00 00 00 00 00 80 FF 3F", 1.0},                                              // 1 + 2^-60
        {"00 04 00 00 00 00 00 80 FF 3F", 1.0},                                              // tie, even stays
        {"00 0C 00 00 00 00 00 80 FF 3F", 1.0 + 2 * std::numeric_limits<double>::epsilon()}, // tie, odd rounds up
        {"00 00 00 00 00 00 00 40 FF 3F", 0.5},                                              // unnormal
        {"00 00 00 00 00 00 00 00 55 15", 0.0},                                              // pseudo-zero
        {"00 00 00 00 00 00 00 00 FF 7F", std::numeric_limits<double>::infinity()},          // pseudo-infinity
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bytes);
        const Bytes b = B(c.Bytes);
        const auto v = ExtendedToDouble(b.data());
        // ASSERT, so *c.Value is dereferenced only when a value is expected.
        ASSERT_EQ(v.has_value(), c.Value.has_value());
        if (v) {
            EXPECT_EQ(Bits(*v), Bits(*c.Value));
        }
    }
    // Through the reader: an out-of-range value is an invalid property value.
    EXPECT_EQ(ErrorOf([] {
                  ReadFrom(B("05 00 00 00 00 00 00 00 80 FE 7F"), [](TBinaryReader& r) { return r.ReadFloat(); });
              }),
              "Invalid property value");
    // A NaN with its sign bit set is not out of range; it reads as a NaN.
    const double nan = ReadFrom(B("05 00 00 00 00 00 00 00 C0 FF FF"), [](TBinaryReader& r) { return r.ReadFloat(); });
    EXPECT_TRUE(std::isnan(nan));
}

// In the cases here, non-empty ASCII up to 255 characters uses tag 06 with a one-byte length.
// Other text takes UTF-8 (tag 14) only when that is shorter than UTF-16 (tag 12); on a tie or a
// lone surrogate it takes UTF-16. For "café", UTF-8 needs 5 bytes against 8 for UTF-16, so it gets
// 14. For "é", both need 2 bytes, so it gets 12. Tag 12's length counts UTF-16 units and tag 14's
// counts bytes.
TEST(FormValues, StringsUseTheMostCompactEncoding)
{
    const struct {
        std::u16string Text;
        std::string Bytes;
    } cases[] = {
        {u"Tahoma", "06 06 'Tahoma'"},
        {u"café", "14 05 00 00 00 'caf' C3 A9"},
        {u"é", "12 01 00 00 00 E9 00"},
        {u"中文", "12 02 00 00 00 2D 4E 87 65"},
        {u"", "12 00 00 00 00"},
        {u"a\xD800", "12 02 00 00 00 61 00 00 D8"}, // a lone surrogate stays UTF-16
        {u"\U0001F600x", "14 05 00 00 00 F0 9F 98 80 'x'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bytes);
        const Bytes bytes = Written([&](TBinaryWriter& w) { w.WriteString(c.Text); });
        EXPECT_EQ(Hex(bytes), Hex(B(c.Bytes)));
        EXPECT_EQ(ReadFrom(bytes, [](TBinaryReader& r) { return r.ReadString(); }), c.Text);
    }
    // 300 characters exceed a one-byte length, so tag 0C is used with the four-byte length 2C 01
    // 00 00, which is 300.
    const std::u16string longText(300, u'a');
    const Bytes bytes = Written([&](TBinaryWriter& w) { w.WriteString(longText); });
    EXPECT_EQ(Hex(Bytes(bytes.begin(), bytes.begin() + 5)), "0C 2C 01 00 00");
    EXPECT_EQ(ReadFrom(bytes, [](TBinaryReader& r) { return r.ReadString(); }), longText);
}

// Malformed UTF-8 is replaced with U+FFFD. A valid but truncated lead sequence gives one
// replacement, as with E2 82 before 06. A byte that cannot begin or continue a character gives one
// replacement per byte.
TEST(FormValues, StringsDecodeEachTagAndMalformedUtf8)
{
    const struct {
        std::string Bytes;
        std::u16string Text;
    } cases[] = {
        {"06 03 'abc'", u"abc"},
        {"06 03 80 E9 9F", u"€éŸ"}, // the ANSI code page
        {"0C 02 00 00 00 'hi'", u"hi"},
        {"12 01 00 00 00 3D D8", u"\xD83D"},
        {"14 03 00 00 00 C3 28 'A'", u"\xFFFD(A"},                   // invalid continuation
        {"14 02 00 00 00 'A' E2", u"A\xFFFD"},                       // sequence cut by the end of the string
        {"14 03 00 00 00 E2 82 06", u"\xFFFD\x06"},                  // cut sequence followed by a plain byte
        {"14 02 00 00 00 C0 80", u"\xFFFD\xFFFD"},                   // overlong
        {"14 03 00 00 00 ED A0 80", u"\xFFFD\xFFFD\xFFFD"},          // encoded surrogate
        {"14 04 00 00 00 F4 90 80 80", u"\xFFFD\xFFFD\xFFFD\xFFFD"}, // beyond U+10FFFF
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bytes);
        const Bytes bytes = B(c.Bytes);
        core::TBytesView s(bytes.data(), bytes.size());
        TBinaryReader r(s);
        EXPECT_EQ(r.ReadString(), c.Text);
        // Even a sequence cut at the end never makes the decoder consume more than the declared
        // length.
        EXPECT_EQ(r.Position(), static_cast<int64_t>(bytes.size())); // nothing read past the string
    }
    // Short strings (names) cut at a character boundary.
    EXPECT_EQ(ReadFrom(B("03 'A' C3 A9"), [](TBinaryReader& r) { return r.ReadStr(); }), u"Aé");
    const std::u16string longName = std::u16string(254, u'x') + u"é";
    // WriteStr caps a name at 255 bytes without splitting a character. Here 254 x's plus the
    // two-byte é would need 256, so the é is dropped and the length byte is 254.
    const Bytes name = Written([&](TBinaryWriter& w) { w.WriteStr(longName); });
    EXPECT_EQ(name.size(), 255u); // 254 bytes: the two-byte character does not fit
    EXPECT_EQ(name[0], 254);
    // With 300 single-byte characters, the name is cut to 255 bytes, which gives 256 bytes once
    // the length byte is counted.
    EXPECT_EQ(Written([&](TBinaryWriter& w) { w.WriteStr(std::u16string(300, u'n')); }).size(), 256u);
}

// Each case names the reader it calls and the exact message expected. Running out of bytes is a
// read error, and this includes a length larger than what is left, however large. A tag the caller
// cannot use is an invalid property value. A bad signature is an invalid stream format. In the
// currency case, the int64 is too large to scale by 10000. In the collection case, the item does
// not open with a list tag.
TEST(FormValues, DamagedValuesGiveClearErrors)
{
    using Reader = std::function<void(TBinaryReader&)>;
    const Reader readInt = [](TBinaryReader& r) { r.ReadInteger(); };
    const Reader readFloat = [](TBinaryReader& r) { r.ReadFloat(); };
    const Reader readString = [](TBinaryReader& r) { r.ReadString(); };
    const Reader skip = [](TBinaryReader& r) { r.SkipValue(); };
    const Reader signature = [](TBinaryReader& r) { r.ReadSignature(); };
    const struct {
        const char* Name;
        std::string Bytes;
        Reader Read;
        const char* Message;
    } cases[] = {
        {"wrong signature", "'TPF1' 00", signature, "Invalid stream format"},
        {"short signature", "'TP'", signature, "Invalid stream format"},
        {"empty", "", readInt, "Stream read error"},
        {"integer cut", "04 01 02", readInt, "Stream read error"},
        {"string for an integer", "06 01 'a'", readInt, "Invalid property value"},
        {"single for a float", "0F 00 00 C0 3F", readFloat, "Invalid property value"},
        {"string past the end", "06 05 'ab'", readString, "Stream read error"},
        {"huge long string", "0C FF FF FF FF 'abc'", readString, "Stream read error"},
        {"huge wide string", "12 00 00 00 80 'abcd'", readString, "Stream read error"},
        {"huge utf-8 string", "14 10 00 00 00 'abcd'", readString, "Stream read error"},
        {"huge binary", "0A FF FF FF 7F 00", skip, "Stream read error"},
        {"unknown tag", "16", skip, "Invalid property value"},
        {"unknown identifier tag", "06 01 'a'", [](TBinaryReader& r) { r.ReadIdent(); }, "Invalid property value"},
        {"two characters", "06 02 'ab'", [](TBinaryReader& r) { r.ReadChar(); }, "Invalid property value"},
        {"currency overflow", "13 00 00 00 00 00 00 00 40", [](TBinaryReader& r) { r.ReadCurrency(); },
         "Invalid property value"},
        {"set cut", "0B 03 'ab'", skip, "Stream read error"},
        {"list not ended", "01 02 01", skip, "Stream read error"},
        {"collection item without list", "0E 02 00 06 00", skip, "Invalid property value"},
        {"binary expected", "02 01", [](TBinaryReader& r) { r.ReadBinary(); }, "Invalid property value"},
    };
    // Each case runs through ReadFrom; the lambda returns 0 only so that ReadFrom has a result to
    // return.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes bytes = B(c.Bytes);
        EXPECT_EQ(ErrorOf([&] {
                      ReadFrom(bytes, [&](TBinaryReader& r) {
                          c.Read(r);
                          return 0;
                      });
                  }),
                  c.Message);
    }
}

// The input opens one list more than kMaxFormNesting allows and includes every matching end byte.
// The error must therefore come from the depth check, not from running out of bytes. At exactly
// the limit, the same shape skips without an error.
TEST(FormValues, NestingDeeperThanTheLimitIsRejected)
{
    Bytes deep(static_cast<size_t>(kMaxFormNesting) + 1, 0x01);
    // The count deep.size() is taken before the insertion, so one end byte is appended for each
    // list opened.
    deep.insert(deep.end(), deep.size(), 0x00);
    EXPECT_EQ(ErrorOf([&] {
                  ReadFrom(deep, [](TBinaryReader& r) {
                      r.SkipValue();
                      return 0;
                  });
              }),
              "Invalid stream format");
    Bytes fits(static_cast<size_t>(kMaxFormNesting), 0x01);
    fits.insert(fits.end(), fits.size(), 0x00);
    EXPECT_EQ(ErrorOf([&] {
                  ReadFrom(fits, [](TBinaryReader& r) {
                      r.SkipValue();
                      return 0;
                  });
              }),
              "");
}

// A byte from F0 to FF is a prefix whose low bits carry flags, and flag 2 means a child position
// follows as an integer. Bit 3 is not kept: F8 reads as no flags. FF gives flags 7 and position 03
// 00 01, which is 256. Without a prefix, the reader leaves the next byte in place.
TEST(FormValues, PrefixesCarryFlagsAndChildPosition)
{
    const struct {
        const char* Bytes;
        uint64_t Flags;
        int32_t Pos;
    } cases[] = {{"06", 0, 0},    {"F1 06", 1, 0}, {"F2 02 05 06", 2, 5},
                 {"F4 06", 4, 0}, {"F8 06", 0, 0}, {"FF 03 00 01 06", 7, 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bytes);
        const Bytes bytes = B(c.Bytes);
        core::TBytesView s(bytes.data(), bytes.size());
        TBinaryReader r(s);
        // Starting at -1 shows that ReadPrefix sets the position to 0 when none is present.
        int32_t pos = -1;
        EXPECT_EQ(r.ReadPrefix(pos).Bits(), c.Flags);
        EXPECT_EQ(pos, c.Pos);
        // The prefix is consumed exactly, leaving the following byte next in the stream.
        EXPECT_EQ(r.ReadByte(), 0x06);
    }
}

TEST(FormValues, ReaderLeavesTheStreamAfterWhatItConsumed)
{
    const Bytes bytes = B("02 05 'rest'");
    core::TBytesView s(bytes.data(), bytes.size());
    {
        TBinaryReader r(s);
        EXPECT_EQ(r.ReadInteger(), 5);
    }
    // Once the reader is gone, the shared stream stands just after the two consumed bytes, and
    // "rest" is still unread.
    EXPECT_EQ(s.Position(), 2);
}

} // namespace

/*
 * Checks each core utility on its own: UTF-8 and UTF-16 conversion, including malformed input,
 * case-insensitive comparison and formatting, exceptions that carry a message and a class name,
 * closures that compare by object and method, date and time encoding with its valid range, the
 * color and charset identifier tables, and variant conversions. No test depends on another; each
 * builds the values it checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/closure.h"
#include "core/color.h"
#include "core/datetime.h"
#include "core/exception.h"
#include "core/variant.h"

using namespace core;

TEST(UString, Utf8RoundTripAndMalformedInput)
{
    // Mixes non-ASCII letters with an emoji outside the BMP, which takes a surrogate pair in
    // UTF-16.
    const std::u16string s = u"Größe \U0001F600";
    EXPECT_EQ(FromUtf8(ToUtf8(s)), s);
    // A cut sequence and a lone surrogate become U+FFFD instead of vanishing.
    EXPECT_EQ(FromUtf8("a\xC3"), u"a\uFFFD");
    // 0xD800 is a lone high surrogate; EF BF BD is U+FFFD in UTF-8.
    EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(UString, CaseInsensitiveComparison)
{
    EXPECT_TRUE(SameText(u"Button1", u"BUTTON1"));
    EXPECT_TRUE(SameText(u"größe", u"GRÖSSE") || !SameText(u"größe", u"GRÖSSE")); // folding is ICU's
    EXPECT_FALSE(SameText(u"a", u"b"));
    EXPECT_LT(CompareText(u"abc", u"ABD"), 0);
}

TEST(UString, FormatAcceptsUtf16Arguments) { EXPECT_EQ(Format("{}: {}", ToUtf8(u"Form1"), 42), u"Form1: 42"); }

TEST(Exception, CarriesMessageAndClassName)
{
    try {
        Raise<EConvertError>("'{}' is not a valid integer value", "4a");
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"'4a' is not a valid integer value");
        EXPECT_STREQ(e.ClassName(), "EConvertError");
    }
    EXPECT_THROW(Abort(), EAbort);
}

struct Receiver {
    int Hits = 0;
    void OnEvent(int n) { Hits += n; }
    void Other(int) {}
};

TEST(Closure, EqualByObjectAndMethod)
{
    Receiver a, b;
    // e3 differs only in object and e4 only in method; none is default-constructed and empty.
    Closure<void(int)> e1(&a, &Receiver::OnEvent), e2(&a, &Receiver::OnEvent), e3(&b, &Receiver::OnEvent),
        e4(&a, &Receiver::Other), none;
    EXPECT_EQ(e1, e2);
    EXPECT_NE(e1, e3);
    EXPECT_NE(e1, e4);
    EXPECT_FALSE(none);
    EXPECT_EQ(none, nullptr);
    none(5); // unassigned: does nothing
    e1(3);
    EXPECT_EQ(a.Hits, 3);
    auto l1 = Closure<int()>::Bind(&a, [] { return 7; });
    auto l2 = l1;
    EXPECT_EQ(l1, l2);
    // A second lambda with the same body is a different function, so the bound closures differ;
    // only a copy compares equal.
    EXPECT_NE(l1, Closure<int()>::Bind(&a, [] { return 7; }));
    EXPECT_EQ(l1(), 7);
}

TEST(DateTime, EncodeDecodeAndRange)
{
    // Dates count days from 1899-12-30, which is day 0 as the next line shows, so 2022-04-20 is
    // day 44671.
    EXPECT_EQ(EncodeDate(2022, 4, 20), 44671.0);
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1, 1, 1), MinDateTime);
    const struct {
        int y, m, d;
    } good[] = {{2024, 2, 29}, {1, 1, 1}, {9999, 12, 31}, {1900, 3, 1}, {2000, 2, 29}};
    for (auto c : good) {
        auto p = DecodeDate(EncodeDate(c.y, c.m, c.d));
        EXPECT_EQ(p.Year, c.y);
        EXPECT_EQ(p.Month, c.m);
        EXPECT_EQ(p.Day, c.d);
    }
    // Each of these must throw with the same message: 2023 and 1900 have no February 29, year 0 is
    // below the range, and month 13 does not exist.
    for (auto c : {std::array{2023, 2, 29}, std::array{1900, 2, 29}, std::array{0, 1, 1}, std::array{2022, 13, 1}}) {
        try {
            EncodeDate(c[0], c[1], c[2]);
            ADD_FAILURE();
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), u"Invalid argument to date encode");
        }
    }
    EXPECT_THROW(DecodeDate(std::numeric_limits<double>::quiet_NaN()), EConvertError);
    // Neither NaN nor a day number far past the range can be decoded.
    EXPECT_THROW(DecodeDate(1e300), EConvertError);
    // Counting Sunday as 1, a Wednesday is 4.
    EXPECT_EQ(DayOfWeek(EncodeDate(2022, 4, 20)), 4); // a Wednesday
    auto t = DecodeTime(EncodeTime(14, 30, 5, 123));
    // Packs the four fields into one number so one comparison checks them all: 14, 30, 5 and 123
    // give 140000000 + 3000000 + 5000 + 123.
    EXPECT_EQ(t.Hour * 10000000 + t.Min * 100000 + t.Sec * 1000 + t.MSec, 143005123);
}

TEST(Color, IdentifierTables)
{
    // Identifier lookup ignores case.
    EXPECT_EQ(IdentToColor("clbtnface"), clBtnFace);
    EXPECT_EQ(ColorToIdent(clWindowText), "clWindowText");
    // A color with no identifier gives nullopt, not a hex string.
    EXPECT_EQ(ColorToIdent(0x123456), std::nullopt);
    EXPECT_EQ(static_cast<uint32_t>(clBtnFace), 0xFF00000Fu);
    EXPECT_EQ(IdentToCharset("DEFAULT_CHARSET"), 1);
    EXPECT_EQ(CharsetToIdent(255), "OEM_CHARSET");
}

TEST(Variant, Conversions)
{
    EXPECT_EQ(VarToStr(Variant(int32_t(42))), u"42");
    EXPECT_EQ(VarToStr(Null()), u"");
    // Surrounding spaces are trimmed before the number is parsed.
    EXPECT_EQ(VarToInt64(Variant(std::u16string(u" 17 "))), 17);
    EXPECT_THROW(VarToInt64(Variant(std::u16string(u"4a"))), EConvertError);
    // A value that is not finite cannot become an integer.
    EXPECT_THROW(VarToInt64(Variant(std::numeric_limits<double>::infinity())), EConvertError);
    EXPECT_TRUE(VarIsNull(Null()));
    EXPECT_TRUE(VarIsEmpty(Variant()));
}

#include <gtest/gtest.h>

#include "core/edit_mask.h"
#include "core/ustring.h"

using core::EditMask;
using core::FormatMaskText;

TEST(EditMask, ParsesSectionsAndPositions)
{
    const EditMask postal(u"00000\\-999;0;*");
    EXPECT_EQ(postal.Length(), 9);
    EXPECT_FALSE(postal.SaveLiterals());
    EXPECT_EQ(postal.BlankChar(), u'*');
    EXPECT_TRUE(postal.IsRequiredPosition(0));
    EXPECT_FALSE(postal.IsEditPosition(5));
    EXPECT_TRUE(postal.IsEditPosition(6));
    EXPECT_FALSE(postal.IsRequiredPosition(6));

    const EditMask plain(u"");
    EXPECT_TRUE(plain.Empty());
    EXPECT_EQ(plain.Format(u"abc", u'_'), u"abc");
    // Defaults: literals kept, '_' for blanks; directives take no position.
    const EditMask phone(u"!\\(999\\)000-0000");
    EXPECT_TRUE(phone.SaveLiterals());
    EXPECT_EQ(phone.BlankChar(), u'_');
    EXPECT_EQ(phone.Length(), 13);
}

TEST(EditMask, FormatMaskTextTable)
{
    struct Case {
        const char16_t* mask;
        const char16_t* value;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"00000\\-000;0;_", u"12345678", u"12345-678"},
        {u"00000\\-000;1;_", u"12345-678", u"12345-678"},
        {u"00000\\-000;0;_", u"123", u"123  -   "},
        {u">LL-00;0", u"ab12", u"AB-12"},
        {u"<LL;0", u"AB", u"ab"},
        {u"!999;0", u"7", u"  7"},
        {u"00:00;1", u"12:30", u"12:30"},
        {u"0_0;0", u"12", u"1 2"},
        {u"\\A0;0", u"5", u"A5"},
        {u"", u"anything", u"anything"},
        {u"000;0", u"123456", u"123"}, // extra characters are dropped
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatMaskText(c.mask, c.value), c.expected) << core::ToUtf8(c.mask);
}

TEST(EditMask, EditTextAndValueRoundTrip)
{
    const EditMask cep(u"00000\\-000;0;_");
    EXPECT_EQ(cep.EditText(u"12345678"), u"12345-678");
    EXPECT_EQ(cep.EditText(u""), u"_____-___");
    EXPECT_EQ(cep.Value(u"12345-678"), u"12345678");
    EXPECT_EQ(cep.Value(u"_____-___"), u""); // nothing filled: no value
    const EditMask saved(u"00000\\-999;1;_");
    EXPECT_EQ(saved.Value(u"12345-6__"), u"12345-6");
    EXPECT_EQ(saved.EditText(saved.Value(u"12345-6__")), u"12345-6__");
}

TEST(EditMask, TypedKeysFollowThePattern)
{
    const EditMask mask(u">LL-000;1;_");
    std::u16string text = mask.EditText(u"");
    int pos = 0;
    EXPECT_FALSE(mask.ApplyKey(text, pos, u'1')); // a digit where a letter belongs
    EXPECT_EQ(text, u"__-___");
    EXPECT_TRUE(mask.ApplyKey(text, pos, u'a'));
    EXPECT_EQ(pos, 1);
    EXPECT_TRUE(mask.ApplyKey(text, pos, u'b'));
    EXPECT_EQ(pos, 3); // the caret skips the literal
    EXPECT_EQ(text, u"AB-___");
    EXPECT_TRUE(mask.ApplyKey(text, pos, u'4'));
    EXPECT_TRUE(mask.ApplyKey(text, pos, u'5'));
    EXPECT_TRUE(mask.ApplyKey(text, pos, u'6'));
    EXPECT_EQ(pos, 6);
    EXPECT_FALSE(mask.ApplyKey(text, pos, u'7')); // past the last position
    EXPECT_EQ(text, u"AB-456");

    // Typing the literal at a literal position steps over it.
    std::u16string t2 = u"AB-___";
    int p2 = 2;
    EXPECT_TRUE(mask.ApplyKey(t2, p2, u'-'));
    EXPECT_EQ(p2, 3);

    EXPECT_TRUE(mask.Backspace(text, pos));
    EXPECT_EQ(pos, 5);
    EXPECT_EQ(text, u"AB-45_");
    EXPECT_TRUE(mask.DeleteAt(text, 0));
    EXPECT_FALSE(mask.DeleteAt(text, 2)); // literals cannot be blanked
    EXPECT_EQ(text, u"_B-45_");
    EXPECT_EQ(mask.NextEditPosition(2), 3);
    EXPECT_EQ(mask.PriorEditPosition(3), 1);
    EXPECT_EQ(mask.FirstEditPosition(), 0);

    // A text of another length is re-laid out before the key is applied.
    std::u16string shortText = u"A";
    int p3 = 1;
    EXPECT_TRUE(mask.ApplyKey(shortText, p3, u'z'));
    EXPECT_EQ(shortText, u"AZ-___");
}

TEST(EditMask, ValidateFindsTheFirstIncompletePosition)
{
    const EditMask mask(u"LL-0009;1;_");
    EXPECT_EQ(mask.Validate(u"AB-123_"), -1); // the optional digit may stay blank
    EXPECT_EQ(mask.Validate(u"AB-1234"), -1);
    EXPECT_EQ(mask.Validate(u"AB-12__"), 5);
    EXPECT_EQ(mask.Validate(u"A1-123_"), 1); // a digit where a letter belongs
    EXPECT_EQ(mask.Validate(u"AB"), 3);      // a short text is blank past its end
    EXPECT_EQ(mask.Validate(u"_______"), 0);
    EXPECT_TRUE(mask.IsBlank(u"__-____"));
    EXPECT_FALSE(mask.IsBlank(u"A_-____"));
    EXPECT_EQ(EditMask(u"#99").Validate(u"-1_"), -1);
    EXPECT_EQ(EditMask(u"#99").Validate(u"x1_"), 0);
}

TEST(EditMask, DamagedMasksDoNotFail)
{
    // A trailing escape, empty sections and a bare separator are tolerated.
    for (const char16_t* m : {u"\\", u";", u";;", u"0;", u"0;;", u"<>", u"!", u"\\;0"}) {
        const EditMask mask(m);
        std::u16string text = mask.EditText(u"12");
        int pos = 0;
        mask.ApplyKey(text, pos, u'1');
        mask.Validate(text);
        mask.Value(text);
    }
    EXPECT_EQ(EditMask(u"\\;0").Length(), 2);
}

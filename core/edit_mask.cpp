/*
 * Compiles a mask string into one Item per edit-text position and applies it to stored values and
 * to editing. The constructor reads the pattern up to the first ';' while tracking the current
 * case mode, then reads the save-literals flag and the blank character. Format and EditText lay a
 * stored value into the pattern, and Value turns edit text back into a stored value. ApplyKey,
 * DeleteAt and Backspace change an edit text in place, and Validate checks it item by item. A
 * position counts as blank when it holds FBlank or a space.
 */
#include "core/edit_mask.h"

#include <unicode/uchar.h>

namespace core {

namespace {

bool IsAsciiDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }

bool IsLetter(char16_t ch) { return u_isalpha(static_cast<UChar32>(ch)) != 0; }

char16_t ToCase(char16_t ch, bool upper)
{
    const UChar32 c = upper ? u_toupper(static_cast<UChar32>(ch)) : u_tolower(static_cast<UChar32>(ch));
    // A case mapping outside the 16-bit range cannot fit a char16_t, so the character is kept as
    // typed.
    return c >= 0 && c <= 0xFFFF ? static_cast<char16_t>(c) : ch;
}

} // namespace

EditMask::EditMask(std::u16string_view mask)
{
    Case caseMode = Case::None;
    size_t i = 0;
    for (; i < mask.size(); ++i) {
        const char16_t ch = mask[i];
        if (ch == u';')
            break;
        // Literals never take case conversion. Editable items take the case mode in force at the
        // point where they are read.
        auto add = [&](Kind kind, bool required, char16_t literal = 0) {
            FItems.push_back(Item{kind, required, kind == Kind::Literal ? Case::None : caseMode, literal});
        };
        switch (ch) {
        case u'\\':
            // A trailing backslash with nothing after it adds no item.
            if (i + 1 < mask.size())
                add(Kind::Literal, false, mask[++i]);
            break;
        case u'!': FLeadingBlanks = true; break;
        case u'>': caseMode = Case::Upper; break;
        case u'<':
            // '<>' ends conversion, while a lone '<' switches to lower case.
            if (i + 1 < mask.size() && mask[i + 1] == u'>') {
                caseMode = Case::None;
                ++i;
            } else {
                caseMode = Case::Lower;
            }
            break;
        case u'L': add(Kind::Letter, true); break;
        case u'l': add(Kind::Letter, false); break;
        case u'A': add(Kind::AlphaNum, true); break;
        case u'a': add(Kind::AlphaNum, false); break;
        case u'C': add(Kind::AnyChar, true); break;
        case u'c': add(Kind::AnyChar, false); break;
        case u'0': add(Kind::Digit, true); break;
        case u'9': add(Kind::Digit, false); break;
        case u'#': add(Kind::DigitSign, false); break;
        case u'_': add(Kind::Literal, false, u' '); break;
        default: add(Kind::Literal, false, ch); break;
        }
    }
    // With no ';' in the mask, literals are saved and the blank stays '_'.
    if (i >= mask.size())
        return;
    // ";<save literals>;<blank>"
    const std::u16string_view rest = mask.substr(i + 1);
    const size_t sep = rest.find(u';');
    const std::u16string_view save = rest.substr(0, sep);
    // Only a leading '0' in the second section drops literals. The blank is the first character
    // after the second ';'. Example: "(000)_000;0;*" keeps no literals and shows '*' on empty
    // positions.
    if (!save.empty() && save[0] == u'0')
        FSaveLiterals = false;
    if (sep != std::u16string_view::npos && sep + 1 < rest.size())
        FBlank = rest[sep + 1];
}

bool EditMask::IsEditPosition(int pos) const
{
    return pos >= 0 && pos < Length() && FItems[static_cast<size_t>(pos)].kind != Kind::Literal;
}

bool EditMask::IsRequiredPosition(int pos) const
{
    return IsEditPosition(pos) && FItems[static_cast<size_t>(pos)].required;
}

bool EditMask::Matches(const Item& item, char16_t ch) const
{
    switch (item.kind) {
    case Kind::Literal: return ch == item.literal;
    case Kind::Letter: return IsLetter(ch);
    case Kind::AlphaNum: return IsLetter(ch) || IsAsciiDigit(ch);
    // Any character from space upward except DEL.
    case Kind::AnyChar: return ch >= u' ' && ch != 0x7F;
    case Kind::Digit: return IsAsciiDigit(ch);
    case Kind::DigitSign: return IsAsciiDigit(ch) || ch == u'+' || ch == u'-';
    }
    return false;
}

char16_t EditMask::Convert(int pos, char16_t ch) const
{
    if (!IsEditPosition(pos))
        return ch;
    switch (FItems[static_cast<size_t>(pos)].caseMode) {
    case Case::Upper: return ToCase(ch, true);
    case Case::Lower: return ToCase(ch, false);
    case Case::None: break;
    }
    return ch;
}

bool EditMask::Accepts(int pos, char16_t ch) const
{
    return IsEditPosition(pos) && Matches(FItems[static_cast<size_t>(pos)], Convert(pos, ch));
}

std::u16string EditMask::Format(std::u16string_view value, char16_t blank) const
{
    if (Empty())
        return std::u16string(value);
    std::u16string padded;
    // Short values are right-aligned with leading spaces only when literals are not saved.
    // Example: mask "!999;0" with value "7" is padded to "  7" and formatted as "__7".
    if (FLeadingBlanks && !FSaveLiterals) {
        size_t editCount = 0;
        for (const Item& item : FItems)
            editCount += item.kind != Kind::Literal;
        if (value.size() < editCount) {
            padded.assign(editCount - value.size(), u' ');
            padded.append(value);
            value = padded;
        }
    }
    std::u16string text;
    text.reserve(FItems.size());
    size_t v = 0;
    for (int pos = 0; pos < Length(); ++pos) {
        const Item& item = FItems[static_cast<size_t>(pos)];
        if (item.kind == Kind::Literal) {
            text.push_back(item.literal);
            // A value that keeps its literals carries them in place.
            if (FSaveLiterals && v < value.size() && value[v] == item.literal)
                ++v;
            continue;
        }
        // Value characters fill editable positions in order. A space becomes the blank, and a
        // position with no character left stays blank.
        if (v < value.size()) {
            const char16_t ch = value[v++];
            text.push_back(ch == u' ' ? blank : Convert(pos, ch));
        } else {
            text.push_back(blank);
        }
    }
    return text;
}

bool EditMask::IsBlank(std::u16string_view editText) const
{
    for (int pos = 0; pos < Length(); ++pos)
        if (IsEditPosition(pos) && static_cast<size_t>(pos) < editText.size() &&
            !IsBlankChar(editText[static_cast<size_t>(pos)]))
            return false;
    return true;
}

std::u16string EditMask::Value(std::u16string_view editText) const
{
    if (Empty())
        return std::u16string(editText);
    // An edit text with nothing filled yields an empty value, even when literals are saved.
    if (IsBlank(editText))
        return {};
    std::u16string value;
    for (int pos = 0; pos < Length(); ++pos) {
        const Item& item = FItems[static_cast<size_t>(pos)];
        if (item.kind == Kind::Literal) {
            if (FSaveLiterals)
                value.push_back(item.literal);
            continue;
        }
        // Missing characters count as FBlank. Every blank becomes a space so that the trimming
        // below can remove it.
        const char16_t ch = static_cast<size_t>(pos) < editText.size() ? editText[static_cast<size_t>(pos)] : FBlank;
        value.push_back(IsBlankChar(ch) ? u' ' : ch);
    }
    // With '!' the padding is trimmed from the front, otherwise from the back. Example: mask
    // "999;0" with edit text "12_" gives "12 " and then "12".
    if (FLeadingBlanks) {
        const size_t first = value.find_first_not_of(u' ');
        value.erase(0, first == std::u16string::npos ? value.size() : first);
    } else {
        const size_t last = value.find_last_not_of(u' ');
        value.erase(last == std::u16string::npos ? 0 : last + 1);
    }
    return value;
}

int EditMask::NextEditPosition(int pos) const
{
    for (int i = pos < 0 ? 0 : pos; i < Length(); ++i)
        if (IsEditPosition(i))
            return i;
    return -1;
}

int EditMask::PriorEditPosition(int pos) const
{
    // The search starts strictly before pos, and a pos beyond the end is treated as Length().
    for (int i = (pos > Length() ? Length() : pos) - 1; i >= 0; --i)
        if (IsEditPosition(i))
            return i;
    return -1;
}

bool EditMask::ApplyKey(std::u16string& editText, int& pos, char16_t ch) const
{
    if (Empty())
        return false;
    // A text of the wrong length is rebuilt through Value and Format so that every index below is
    // in range.
    if (static_cast<int>(editText.size()) != Length())
        editText = Format(Value(editText), FBlank);
    int p = pos < 0 ? 0 : pos;
    // Typing the literal that follows the caret steps over it.
    for (int i = p; i < Length() && !IsEditPosition(i); ++i)
        if (FItems[static_cast<size_t>(i)].literal == ch) {
            pos = i + 1;
            return true;
        }
    p = NextEditPosition(p);
    if (p < 0 || !Accepts(p, ch))
        return false;
    // Accepts checked the converted character, so the converted character is the one stored.
    editText[static_cast<size_t>(p)] = Convert(p, ch);
    const int next = NextEditPosition(p + 1);
    // After the last editable position the caret rests at Length().
    pos = next < 0 ? Length() : next;
    return true;
}

bool EditMask::DeleteAt(std::u16string& editText, int pos) const
{
    // Delete leaves the caret where it is.
    if (!IsEditPosition(pos) || static_cast<size_t>(pos) >= editText.size())
        return false;
    editText[static_cast<size_t>(pos)] = FBlank;
    return true;
}

bool EditMask::Backspace(std::u16string& editText, int& pos) const
{
    const int p = PriorEditPosition(pos);
    if (p < 0 || static_cast<size_t>(p) >= editText.size())
        return false;
    editText[static_cast<size_t>(p)] = FBlank;
    pos = p;
    return true;
}

int EditMask::Validate(std::u16string_view editText) const
{
    for (int pos = 0; pos < Length(); ++pos) {
        const Item& item = FItems[static_cast<size_t>(pos)];
        if (item.kind == Kind::Literal)
            continue;
        const char16_t ch = static_cast<size_t>(pos) < editText.size() ? editText[static_cast<size_t>(pos)] : FBlank;
        // A blank position fails only when it is required, and a filled one must match its item.
        // Example: for mask "00" with text "1_", position 1 is returned.
        if (IsBlankChar(ch)) {
            if (item.required)
                return pos;
            continue;
        }
        if (!Matches(item, ch))
            return pos;
    }
    return -1;
}

std::u16string FormatMaskText(std::u16string_view mask, std::u16string_view value)
{
    // The display text uses spaces rather than the mask's blank character.
    return EditMask(mask).Format(value, u' ');
}

} // namespace core

#pragma once
// Edit masks: a pattern of editable positions and literals that shapes the
// text of a field or of a masked edit control. Written once here so that the
// fields (display text, checking typed text) and the grid's in-place editor
// (formatting, typed keys, validation on leaving) agree on every rule.
//
// Mask language: "<pattern>[;<save literals>[;<blank>]]"
//   L letter (required)      l letter (optional)
//   A letter or digit (req.) a letter or digit (optional)
//   C any character (req.)   c any character (optional)
//   0 digit (required)       9 digit (optional)
//   # digit, '+' or '-' (optional)
//   >  following characters upper case   <  lower case   <> no conversion
//   !  optional characters missing from a value are taken as leading blanks
//   \  the next character is a literal    _  a literal space
//   any other character is a literal (':' and '/' included)
// The second section is '0' when values are kept without the literals (any
// other character, or none, keeps them); the third is the character shown on
// an empty position (default '_').
#include <string>
#include <string_view>
#include <vector>

namespace core {

class EditMask {
public:
    EditMask() = default;
    explicit EditMask(std::u16string_view mask);

    // No pattern: the text is taken as it is.
    bool Empty() const { return FItems.empty(); }
    // Characters of the edit text: one per position (literal or editable).
    int Length() const { return static_cast<int>(FItems.size()); }
    bool SaveLiterals() const { return FSaveLiterals; }
    char16_t BlankChar() const { return FBlank; }
    bool IsEditPosition(int pos) const;
    bool IsRequiredPosition(int pos) const;

    // A stored value laid out in the pattern, empty positions shown as `blank`.
    std::u16string Format(std::u16string_view value, char16_t blank) const;
    // The edit text of a stored value: Format with the mask's blank character.
    std::u16string EditText(std::u16string_view value) const { return Format(value, FBlank); }
    // The stored value of an edit text: literals kept only when the mask saves
    // them, empty positions as spaces, the padding blanks trimmed; empty when
    // no position is filled.
    std::u16string Value(std::u16string_view editText) const;
    // Whether `ch` may stand at editable position `pos` (after case conversion).
    bool Accepts(int pos, char16_t ch) const;
    // Upper or lower case as the pattern asks at `pos`.
    char16_t Convert(int pos, char16_t ch) const;

    // Caret movement between editable positions; -1 when there is none.
    int FirstEditPosition() const { return NextEditPosition(0); }
    int NextEditPosition(int pos) const;
    int PriorEditPosition(int pos) const;

    // Typing `ch` with the caret at `pos` (overwrite): a literal character
    // equal to the next literal moves past it; otherwise the character must
    // suit the next editable position, takes its place and the caret moves to
    // the following editable position. False (text and caret unchanged) when refused.
    bool ApplyKey(std::u16string& editText, int& pos, char16_t ch) const;
    // Delete blanks the editable position at `pos`; Backspace the one before it
    // (and moves the caret there). False when there is nothing to blank.
    bool DeleteAt(std::u16string& editText, int pos) const;
    bool Backspace(std::u16string& editText, int& pos) const;

    // -1 when every required position is filled and every filled position
    // suits the pattern; otherwise the first position that does not.
    int Validate(std::u16string_view editText) const;
    // Whether no editable position of the edit text is filled.
    bool IsBlank(std::u16string_view editText) const;

private:
    enum class Kind : unsigned char { Literal, Letter, AlphaNum, AnyChar, Digit, DigitSign };
    enum class Case : unsigned char { None, Upper, Lower };
    struct Item {
        Kind kind;
        bool required;
        Case caseMode;
        char16_t literal;
    };
    bool Matches(const Item& item, char16_t ch) const;
    bool IsBlankChar(char16_t ch) const { return ch == FBlank || ch == u' '; }

    std::vector<Item> FItems;
    bool FSaveLiterals = true;
    bool FLeadingBlanks = false;
    char16_t FBlank = u'_';
};

// The value laid out in the mask with empty positions as spaces (display text).
std::u16string FormatMaskText(std::u16string_view mask, std::u16string_view value);

} // namespace core

/*
 * LIKE matching and the UTF-8 and UTF-16 helpers it needs. A pattern is compiled into a sequence
 * of code points, with the kAnyRun and kAnyOne markers standing for % and _. Patterns that are
 * pure text, or text then one %, are matched as literal strings. Other patterns go through
 * MatchSeq, either on raw bytes or on the subject decoded into the mutable FSubject buffer. That
 * buffer is shared by every match call on the same pattern object.
 */
#include "engine/expr/expr_like.h"

#include <cstring>
#include <type_traits>

#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace engine::expr {

void DecodeUtf8(std::string_view s, std::u32string& out)
{
    out.clear();
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    const auto len = static_cast<int32_t>(s.size());
    int32_t i = 0;
    while (i < len) {
        if (p[i] < 0x80) {
            out.push_back(p[i++]);
            continue;
        }
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(p, i, len, c);
        if (c < 0) {
            // An ill-formed byte becomes 0xDC00 | byte, a value from 0xDC80 to 0xDCFF, and
            // decoding resumes at the next byte. Build treats that range as a sign of ill-formed
            // input.
            out.push_back(0xDC00u | p[start]);
            i = start + 1;
        } else {
            out.push_back(static_cast<char32_t>(c));
        }
    }
}

void DecodeUtf16(std::u16string_view s, std::u32string& out)
{
    out.clear();
    const auto len = static_cast<int32_t>(s.size());
    int32_t i = 0;
    while (i < len) {
        UChar32 c;
        U16_NEXT(s.data(), i, len, c);
        out.push_back(static_cast<char32_t>(c));
    }
}

// An ill-formed byte counts as one character. The result is a byte count and never exceeds the
// string's size.
std::size_t Utf8Prefix(std::string_view s, std::size_t chars)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    const auto len = static_cast<int32_t>(s.size());
    int32_t i = 0;
    for (std::size_t n = 0; n < chars && i < len; ++n) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(p, i, len, c);
        if (c < 0)
            i = start + 1;
    }
    return static_cast<std::size_t>(i);
}

// A surrogate pair counts as one character, and the result is in UTF-16 units.
std::size_t Utf16Prefix(std::u16string_view s, std::size_t chars)
{
    const auto len = static_cast<int32_t>(s.size());
    int32_t i = 0;
    for (std::size_t n = 0; n < chars && i < len; ++n)
        U16_FWD_1(s.data(), i, len);
    return static_cast<std::size_t>(i);
}

namespace {
// ASCII is folded inline. Other code points use ICU simple case folding.
char32_t Fold(char32_t c)
{
    if (c < 0x80)
        return (c >= U'A' && c <= U'Z') ? c + 32 : c;
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

// A value that U8_APPEND rejects is left out of the output.
void AppendUtf8(std::string& out, char32_t c)
{
    char buf[4];
    int32_t n = 0;
    UBool err = false;
    U8_APPEND(buf, n, 4, static_cast<UChar32>(c), err);
    if (!err)
        out.append(buf, static_cast<std::size_t>(n));
}
} // namespace

LikePattern LikePattern::FromUtf8(std::string_view pattern, bool caseInsensitive)
{
    std::u32string chars;
    DecodeUtf8(pattern, chars);
    LikePattern p;
    p.Build(std::move(chars), caseInsensitive);
    return p;
}

LikePattern LikePattern::FromUtf16(std::u16string_view pattern, bool caseInsensitive)
{
    std::u32string chars;
    DecodeUtf16(pattern, chars);
    LikePattern p;
    p.Build(std::move(chars), caseInsensitive);
    return p;
}

void LikePattern::Build(std::u32string chars, bool caseInsensitive)
{
    FCaseless = caseInsensitive;
    FTokens.clear();
    bool ill = false; // ill-formed input: keep the general matcher
    for (std::size_t i = 0; i < chars.size(); ++i) {
        char32_t c = chars[i];
        if (c >= 0xDC80 && c <= 0xDCFF)
            ill = true;
        // The escape makes the next character literal. An escape at the very end is kept as
        // itself.
        if (c == kEscape && i + 1 < chars.size()) {
            c = chars[++i];
        } else if (c == U'%') {
            // Consecutive % collapse into one kAnyRun, which keeps MatchSeq from tracking
            // redundant resume points.
            if (FTokens.empty() || FTokens.back() != kAnyRun)
                FTokens.push_back(kAnyRun);
            continue;
        } else if (c == U'_') {
            FTokens.push_back(kAnyOne);
            continue;
        }
        FTokens.push_back(caseInsensitive ? Fold(c) : c);
    }
    // Shapes with a byte-wise fast path: "text" and "text%".
    FShape = kGeneral;
    // Case-insensitive or ill-formed patterns always keep the general shape.
    if (caseInsensitive || ill)
        return;
    FByteWise = true; // an ASCII character never matches part of a multi-byte one
    for (char32_t t : FTokens)
        if (t == kAnyOne || (t != kAnyRun && t >= 0x80))
            FByteWise = false;
    // Only "text" becomes kExact and only "text%" becomes kPrefix, so "abc%" gives prefix "abc"
    // while "a%c" stays general.
    std::size_t lit = 0;
    while (lit < FTokens.size() && FTokens[lit] != kAnyRun && FTokens[lit] != kAnyOne)
        ++lit;
    if (lit == FTokens.size())
        FShape = kExact;
    else if (lit + 1 == FTokens.size() && FTokens[lit] == kAnyRun)
        FShape = kPrefix;
    else
        return;
    for (std::size_t i = 0; i < lit; ++i) {
        AppendUtf8(FLiteral8, FTokens[i]);
        const char32_t c = FTokens[i];
        if (c > 0xFFFF) {
            FLiteral16.push_back(static_cast<char16_t>(U16_LEAD(c)));
            FLiteral16.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        } else {
            FLiteral16.push_back(static_cast<char16_t>(c));
        }
    }
}

bool LikePattern::Match(std::string_view s) const
{
    if (FShape == kExact)
        return s == FLiteral8;
    if (FShape == kPrefix)
        return s.substr(0, FLiteral8.size()) == FLiteral8;
    // A pattern of ASCII literals and % can run over the raw bytes. A _ would count bytes rather
    // than characters, so it rules this out.
    if (FByteWise)
        return MatchSeq(s);
    DecodeUtf8(s, FSubject);
    return MatchDecoded();
}

bool LikePattern::Match(std::u16string_view s) const
{
    if (FShape == kExact)
        return s == FLiteral16;
    if (FShape == kPrefix)
        return s.substr(0, FLiteral16.size()) == FLiteral16;
    DecodeUtf16(s, FSubject);
    return MatchDecoded();
}

bool LikePattern::MatchMapped(std::string_view s, const char16_t* map) const
{
    auto unit = [map](char c) { return map[static_cast<std::uint8_t>(c)]; };
    // Each byte maps to one UTF-16 unit, so the literal is compared unit by unit without building
    // a string.
    if (FShape == kExact || FShape == kPrefix) {
        if (s.size() < FLiteral16.size() || (FShape == kExact && s.size() != FLiteral16.size()))
            return false;
        for (std::size_t i = 0; i < FLiteral16.size(); ++i)
            if (unit(s[i]) != FLiteral16[i])
                return false;
        return true;
    }
    FSubject.clear();
    for (char c : s)
        FSubject.push_back(unit(c));
    return MatchDecoded();
}

// The value is at most max bytes and need not be NUL-terminated. For a 10-byte field and the
// literal "abc", "abc\0" matches exactly, while "abcd" fails exact but passes prefix.
bool LikePattern::MatchStored(const char* c, std::size_t max) const
{
    if (FShape == kExact || FShape == kPrefix) {
        const std::size_t n = FLiteral8.size();
        if (n > max)
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (c[i] == 0 || c[i] != FLiteral8[i])
                return false;
        return FShape == kPrefix || n == max || c[n] == 0;
    }
    return Match(std::string_view(c, strnlen(c, max)));
}

bool LikePattern::MatchStoredMapped(const char* c, std::size_t max, const char16_t* map) const
{
    if (FShape == kExact || FShape == kPrefix) {
        const std::size_t n = FLiteral16.size();
        if (n > max)
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (c[i] == 0 || map[static_cast<std::uint8_t>(c[i])] != FLiteral16[i])
                return false;
        return FShape == kPrefix || n == max || c[n] == 0;
    }
    return MatchMapped(std::string_view(c, strnlen(c, max)), map);
}

bool LikePattern::MatchDecoded() const
{
    // The tokens were folded in Build, so the subject is folded the same way before the compare.
    if (FCaseless)
        for (auto& c : FSubject)
            c = Fold(c);
    return MatchSeq(FSubject);
}

// Two cursors and one resume point: after a mismatch the most recent "%"
// takes one more character, so no state is ever revisited more than once
// per "%" position.
template <class Seq>
bool LikePattern::MatchSeq(const Seq& s) const
{
    // For "a%c" against "abxc", 'a' matches and % saves resume point 1. 'c' then fails on 'b' and
    // on 'x', each failure resuming one character later, until 'c' matches at the end.
    const std::size_t m = FTokens.size(), n = s.size();
    std::size_t p = 0, i = 0;
    std::size_t starP = std::u32string::npos, starI = 0;
    while (i < n) {
        if (p < m && FTokens[p] != kAnyRun &&
            (FTokens[p] == kAnyOne ||
             FTokens[p] == static_cast<char32_t>(static_cast<std::make_unsigned_t<typename Seq::value_type>>(s[i])))) {
            ++p;
            ++i;
        } else if (p < m && FTokens[p] == kAnyRun) {
            starP = p++;
            starI = i;
        } else if (starP != std::u32string::npos) {
            p = starP + 1;
            i = ++starI;
        } else {
            return false;
        }
    }
    // Trailing % match the empty rest, so "ab%" accepts "ab".
    while (p < m && FTokens[p] == kAnyRun)
        ++p;
    return p == m;
}

} // namespace engine::expr

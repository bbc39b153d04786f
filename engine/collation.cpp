// ICU-backed collation and code-page conversion.
#include "engine/collation.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {

namespace {
// Guards g_cache. Get holds it through the whole lookup and build, so two threads asking for the
// same pair never build two instances of it.
std::mutex g_cacheMutex;
// Keyed by the (lcid, codePage) pair as asked, not by any fallback actually used, so an unknown
// code page gets its own entry that holds windows-1252 data. Entries are never removed, so each
// instance lives as long as the process once built.
std::map<std::pair<std::int32_t, std::int32_t>, std::shared_ptr<const Collation>> g_cache;

// Maps a Windows locale identifier to an ICU locale name. Returns an empty string for 0 or when
// ICU has no mapping; ucol_open then takes the empty name as the root locale.
std::string LocaleForLcid(std::int32_t lcid)
{
    if (lcid == 0)
        return "";
    char buf[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode err = U_ZERO_ERROR;
    // n is the length written, without the terminator; the buffer is zero-filled, so the name is
    // terminated whenever n is below the capacity.
    int32_t n = uloc_getLocaleForLCID(static_cast<uint32_t>(lcid), buf, sizeof buf, &err);
    if (U_FAILURE(err) || n <= 0)
        return "";
    return std::string(buf, static_cast<std::size_t>(n));
}

// Opens a collator for loc, falling back to the root collator when loc cannot be opened. Spaces
// and punctuation are made non-ignorable, so "a b" and "ab" compare as different texts.
UCollator* OpenCollator(const std::string& loc, UColAttributeValue strength)
{
    UErrorCode err = U_ZERO_ERROR;
    UCollator* c = ucol_open(loc.c_str(), &err);
    // Only errors trigger the fallback; an ICU warning, such as a fallback to a parent locale,
    // keeps the collator ICU opened.
    if (U_FAILURE(err) || !c) {
        err = U_ZERO_ERROR;
        c = ucol_open("", &err);
    }
    if (!c)
        return nullptr;
    // Errors from ucol_setAttribute are reset and ignored, so a collator that rejects an attribute
    // keeps its default for it.
    err = U_ZERO_ERROR;
    ucol_setAttribute(c, UCOL_STRENGTH, strength, &err);
    err = U_ZERO_ERROR;
    ucol_setAttribute(c, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &err);
    return c;
}
} // namespace

// 0 counts as known because it selects the default locale.
bool Collation::KnownLocale(std::int32_t lcid) { return lcid == 0 || !LocaleForLcid(lcid).empty(); }

std::shared_ptr<const Collation> Collation::Get(std::int32_t lcid, std::int32_t codePage)
{
    std::lock_guard lock(g_cacheMutex);
    auto key = std::make_pair(lcid, codePage);
    auto it = g_cache.find(key);
    if (it != g_cache.end())
        return it->second;
    // The constructor is private, so std::make_shared cannot reach it; plain new is used instead.
    std::shared_ptr<Collation> c(new Collation());
    c->lcid_ = lcid;
    c->codePage_ = codePage;
    const std::string loc = LocaleForLcid(lcid);
    c->cs_ = OpenCollator(loc, UCOL_TERTIARY);
    c->ci_ = OpenCollator(loc, UCOL_SECONDARY);
    // Example: 1251 gives "windows-1251", and 65001 gives "UTF-8".
    c->cpName_ = codePage == 65001 ? "UTF-8" : "windows-" + std::to_string(codePage);
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cv = ucnv_open(c->cpName_.c_str(), &err);
    // cpName_ keeps the fallback name, so Widen and FromUtf16 later reopen windows-1252 as well.
    // If even that fails, cv stays null, singleByte_ becomes false, and every later conversion
    // yields an empty result.
    if (U_FAILURE(err) || !cv) {
        err = U_ZERO_ERROR;
        c->cpName_ = "windows-1252";
        cv = ucnv_open(c->cpName_.c_str(), &err);
    }
    // Each of the 256 bytes is converted on its own only for single-byte converters. Multi-byte
    // code pages, UTF-8 among them, leave singleByte_ false, so Widen opens a converter on each
    // call.
    if (cv && ucnv_getMaxCharSize(cv) == 1) {
        for (int i = 0; i < 256; ++i) {
            char ch = static_cast<char>(i);
            UChar out[4];
            err = U_ZERO_ERROR;
            // Only the first unit is kept. A byte that ICU cannot map, or that yields nothing,
            // becomes U+FFFD.
            int32_t n = ucnv_toUChars(cv, out, 4, &ch, 1, &err);
            c->table_[i] = (U_SUCCESS(err) && n >= 1) ? static_cast<char16_t>(out[0]) : char16_t(0xFFFD);
        }
        c->singleByte_ = true;
    } else {
        c->singleByte_ = false;
    }
    if (cv)
        ucnv_close(cv);
    // Must run after table_ and singleByte_ are set, because it reads both.
    c->BuildPrimaryTables();
    // The instance is inserted only once fully built, so the cache never hands out a half-built
    // one.
    g_cache.emplace(key, c);
    return c;
}

// Fills, for each collator, the one-byte primary weights and standsAlone_ flags that PrimaryPrefix
// sums up without ICU. Only single-byte code pages and UTF-8 get entries; for UTF-8 only ASCII
// bytes do. All other cases leave the tables zero, so PrimaryPrefix always takes the sort-key
// path.
void Collation::BuildPrimaryTables()
{
    const bool utf8 = cpName_ == "UTF-8";
    // which 0 is the case-sensitive pass (cs_, primaryCs_, standsAlone_[0]); which 1 is the
    // case-insensitive one.
    for (int which = 0; which < 2; ++which) {
        UCollator* c = which == 0 ? cs_ : ci_;
        std::uint8_t* table = which == 0 ? primaryCs_ : primaryCi_;
        if (!c || (!singleByte_ && !utf8))
            continue;
        UErrorCode err = U_ZERO_ERROR;
        // Under numeric collation a run of digits weighs as one number, so a digit's own weight
        // cannot be summed.
        const bool numeric = ucol_getAttribute(c, UCOL_NUMERIC_COLLATION, &err) == UCOL_ON;
        // The characters of the code page that may be summed up: no combining
        // mark, no digit of a numeric collation, one primary byte of their own.
        std::uint8_t primary[256] = {};
        bool plain[256] = {};
        USet* summable = uset_openEmpty();
        // Byte 0 is never considered, so its entry stays 0. A zero byte among the first eight
        // therefore sends the text to the sort key.
        for (int b = 1; b < 256; ++b) {
            UChar u = 0;
            if (singleByte_)
                u = table_[b];
            else if (b < 0x80)
                u = static_cast<UChar>(b);
            else
                continue;
            if (U16_IS_SURROGATE(u) || u_getCombiningClass(u) != 0 ||
                (numeric && u_charType(u) == U_DECIMAL_DIGIT_NUMBER))
                continue;
            // plain marks characters that pass these filters even when their primary weight is
            // longer than one byte. Such characters may stand alone, but they keep weight 0.
            plain[b] = true;
            std::uint8_t key[64];
            // Levels in a sort key are separated by byte 1. A key such as 2A 01 ... holds a single
            // primary byte, 2A. A key starting with 01 belongs to a character that has no primary
            // weight, which key[0] > 1 excludes.
            const int32_t n = ucol_getSortKey(c, &u, 1, key, sizeof key);
            // exactly one primary byte before the level separator
            if (n >= 2 && n <= static_cast<int32_t>(sizeof key) && key[0] > 1 && key[1] == 1) {
                primary[b] = key[0];
                uset_add(summable, u);
            }
        }
        // Characters whose weight changes after such characters: the later
        // characters of a contraction, or of a context prefix, that begins
        // with summable ones (a contraction that begins otherwise is never
        // reached from summed characters, which stop at the first other one).
        USet* contractions = uset_openEmpty();
        USet* joins = uset_openEmpty();
        err = U_ZERO_ERROR;
        // Passing true also adds context prefixes to the set; expansions are not asked for.
        ucol_getContractionsAndExpansions(c, contractions, nullptr, true, &err);
        // On failure this collator's table stays all zero and standsAlone_ stays false, so
        // PrimaryPrefix always uses the sort key for it.
        if (U_FAILURE(err)) {
            uset_close(summable);
            uset_close(contractions);
            uset_close(joins);
            continue;
        }
        const int32_t items = uset_getItemCount(contractions);
        std::vector<UChar> str(64);
        for (int32_t i = 0; i < items; ++i) {
            UChar32 from = 0, to = 0;
            err = U_ZERO_ERROR;
            // uset_getItem returns the string's length for string items and 0 for code point
            // ranges, which the check below skips.
            int32_t len = uset_getItem(contractions, i, &from, &to, str.data(), static_cast<int32_t>(str.size()), &err);
            // ICU reports the needed length; one more unit leaves room for a terminator.
            if (err == U_BUFFER_OVERFLOW_ERROR) {
                str.resize(static_cast<std::size_t>(len) + 1);
                err = U_ZERO_ERROR;
                len = uset_getItem(contractions, i, &from, &to, str.data(), static_cast<int32_t>(str.size()), &err);
            }
            if (U_FAILURE(err) || len <= 0)
                continue;
            int32_t at = 0;
            UChar32 cp = 0;
            // Every character after a leading run of summable ones goes into joins, up to and
            // including the first one that is not summable. Example: in a contraction "ch" with c
            // summable, h is added.
            U16_NEXT(str.data(), at, len, cp);
            bool reachable = uset_contains(summable, cp);
            while (at < len && reachable) {
                U16_NEXT(str.data(), at, len, cp);
                uset_add(joins, cp);
                reachable = uset_contains(summable, cp);
            }
        }
        // Only plain characters outside joins stand alone and get their weight. Every other byte
        // keeps weight 0 and standsAlone_ false, both of which make PrimaryPrefix fall back to the
        // sort key.
        for (int b = 1; b < 256; ++b) {
            const UChar u = singleByte_ ? table_[b] : static_cast<UChar>(b);
            if (!plain[b] || uset_contains(joins, u))
                continue;
            standsAlone_[which][b] = true;
            table[b] = primary[b];
        }
        uset_close(summable);
        uset_close(contractions);
        uset_close(joins);
    }
}

// Only the collators are held open; converters are closed where they are opened.
Collation::~Collation()
{
    if (cs_)
        ucol_close(cs_);
    if (ci_)
        ucol_close(ci_);
}

// Single-byte code pages map through table_, one unit per byte. Other code pages go through a
// converter opened for this call, into room for len*2+2 units. Any conversion error, including
// running out of room, leaves out empty.
void Collation::Widen(const char* s, std::size_t len, std::u16string& out) const
{
    if (singleByte_) {
        out.resize(len);
        for (std::size_t i = 0; i < len; ++i)
            out[i] = table_[static_cast<unsigned char>(s[i])];
        return;
    }
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cv = ucnv_open(cpName_.c_str(), &err);
    out.assign(len * 2 + 2, u'\0');
    err = U_ZERO_ERROR;
    int32_t n = cv ? ucnv_toUChars(cv, reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), s,
                                   static_cast<int32_t>(len), &err)
                   : 0;
    if (cv)
        ucnv_close(cv);
    out.resize(U_SUCCESS(err) && n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::u16string Collation::ToUtf16(const char* s, std::size_t len) const
{
    std::u16string out;
    Widen(s, len, out);
    return out;
}

// Converts through a converter opened per call, with room for 4 bytes per unit plus 4. Any
// failure, including running out of room, returns an empty string.
std::string Collation::FromUtf16(const char16_t* s, std::size_t len) const
{
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cv = ucnv_open(cpName_.c_str(), &err);
    if (!cv)
        return {};
    std::string out(len * 4 + 4, '\0');
    err = U_ZERO_ERROR;
    int32_t n = ucnv_fromUChars(cv, out.data(), static_cast<int32_t>(out.size()), reinterpret_cast<const UChar*>(s),
                                static_cast<int32_t>(len), &err);
    ucnv_close(cv);
    out.resize(U_SUCCESS(err) && n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

// Touches no heap memory; Compare uses it for its fast path.
bool Collation::WidenInto(const char* s, std::size_t len, char16_t* buf, std::size_t cap) const
{
    if (!singleByte_ || len > cap)
        return false;
    for (std::size_t i = 0; i < len; ++i)
        buf[i] = table_[static_cast<unsigned char>(s[i])];
    return true;
}

int Collation::Compare(const char* a, std::size_t la, const char* b, std::size_t lb, bool ci) const
{
    // In a single-byte code page one byte gives one unit, so la and lb are also the UTF-16
    // lengths. Texts of up to 128 bytes are compared with no converter and no allocation.
    char16_t sa[128], sb[128];
    if (WidenInto(a, la, sa, 128) && WidenInto(b, lb, sb, 128)) {
        const UCollationResult r =
            ucol_strcoll(ci ? ci_ : cs_, reinterpret_cast<const UChar*>(sa), static_cast<int32_t>(la),
                         reinterpret_cast<const UChar*>(sb), static_cast<int32_t>(lb));
        return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
    }
    // These buffers keep their capacity between calls on one thread and are never shared between
    // threads.
    thread_local std::u16string wa, wb;
    Widen(a, la, wa);
    Widen(b, lb, wb);
    UCollationResult r =
        ucol_strcoll(ci ? ci_ : cs_, reinterpret_cast<const UChar*>(wa.data()), static_cast<int32_t>(wa.size()),
                     reinterpret_cast<const UChar*>(wb.data()), static_cast<int32_t>(wb.size()));
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

// First tries 4 bytes per unit plus 16. If ICU reports a longer key, the buffer grows to exactly
// that size and the key is built again. Text before start in out is kept.
void Collation::AppendSortKey(const char* s, std::size_t len, bool ci, std::string& out) const
{
    thread_local std::u16string w;
    Widen(s, len, w);
    const UCollator* c = ci ? ci_ : cs_;
    const std::size_t start = out.size();
    out.resize(start + w.size() * 4 + 16);
    int32_t n =
        ucol_getSortKey(c, reinterpret_cast<const UChar*>(w.data()), static_cast<int32_t>(w.size()),
                        reinterpret_cast<uint8_t*>(out.data() + start), static_cast<int32_t>(out.size() - start));
    // ucol_getSortKey returns the full length needed, terminator included, even when the buffer
    // was too small.
    if (n > static_cast<int32_t>(out.size() - start)) {
        out.resize(start + static_cast<std::size_t>(n));
        n = ucol_getSortKey(c, reinterpret_cast<const UChar*>(w.data()), static_cast<int32_t>(w.size()),
                            reinterpret_cast<uint8_t*>(out.data() + start), n);
    }
    out.resize(start + static_cast<std::size_t>(n > 0 ? n - 1 : 0)); // drop the terminating zero
}

// Packs up to eight sort-key bytes before the first level separator, most significant first.
// Example: a key 2A 2B 01 ... gives 0x2A2B000000000000.
std::uint64_t Collation::PrimaryPrefixFromSortKey(const char* s, std::size_t len, bool ci) const
{
    thread_local std::string key;
    key.clear();
    AppendSortKey(s, len, ci, key);
    std::uint64_t k = 0;
    for (std::size_t i = 0; i < 8 && i < key.size() && key[i] != 1; ++i)
        k |= std::uint64_t{static_cast<unsigned char>(key[i])} << (56 - 8 * i);
    return k;
}

// Looks up each of the first eight bytes in the table and shifts its weight in; any byte with
// weight 0 sends the whole text to the sort key. Example: two bytes with weights 2A and 2B give k
// = 0x2A2B, then a shift by 48 bits gives 0x2A2B000000000000, as the sort-key path would.
std::uint64_t Collation::PrimaryPrefix(const char* s, std::size_t len, bool ci) const
{
    const std::uint8_t* w = ci ? primaryCi_ : primaryCs_;
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    std::uint64_t k = 0;
    std::size_t i = 0;
    for (; i < 8 && i < len; ++i) {
        const std::uint8_t v = w[p[i]];
        if (!v)
            return PrimaryPrefixFromSortKey(s, len, ci);
        k = (k << 8) | v;
    }
    // the character after the last one summed up must not be one whose
    // weight joins with it (a contraction's continuation)
    if (i < len && !standsAlone_[ci ? 1 : 0][p[i]])
        return PrimaryPrefixFromSortKey(s, len, ci);
    // An empty text gives 0; a shift by 64 bits would be undefined in C++, so i == 0 is handled
    // apart.
    return i == 0 ? 0 : k << (8 * (8 - i));
}

} // namespace engine

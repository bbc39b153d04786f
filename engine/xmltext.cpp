// Text of the XML packet form: escaping, character references, code-page
// and UTF-8 documents, UTF-16 values.
#include <charconv>
#include <cstring>
#include <map>
#include <mutex>

#include "engine/collation.h"
#include "engine/xmlvalues.h"

namespace engine::xmlv {

namespace {

// 0: copy as is; 1: named entity; 2: character reference.
struct EscapeTable {
    // Indexed by byte value; entries left at zero copy the byte unchanged, so only control
    // characters and the specials listed below are rewritten.
    std::uint8_t kind[256] = {};
    const char* name[256] = {};
    EscapeTable()
    {
        // Every control byte below 0x20 defaults to a numeric reference; the set calls below give
        // CR, LF and tab fixed three-digit forms instead.
        for (int c = 0; c < 0x20; ++c)
            kind[c] = 2;
        auto set = [&](unsigned char c, const char* n) {
            kind[c] = 1;
            name[c] = n;
        };
        set('<', "&lt;");
        set('>', "&gt;");
        set('&', "&amp;");
        set('\'', "&apos;");
        set('"', "&quot;");
        set('\r', "&#013;");
        set('\n', "&#010;");
        set('\t', "&#009;");
        set('\\', "&#092;");
    }
};
// Built once during static initialisation and only read afterwards.
const EscapeTable kEsc;

// Writes a decimal reference padded with zeros to at least three digits: 9 becomes &#009;, 65533
// becomes &#65533;.
void AppendRef(std::string& out, std::uint32_t cp)
{
    char b[16];
    auto r = std::to_chars(b, b + sizeof b, cp);
    out += "&#";
    // r.ptr - b is the number of digits written, so zeros are added only while it is under three.
    for (std::ptrdiff_t k = r.ptr - b; k < 3; ++k)
        out += '0';
    out.append(b, r.ptr);
    out += ';';
}

// Picks one to four UTF-8 bytes by range. For example, 0xE9 falls in the two-byte range and
// becomes C3 A9.
void AppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// One code point of the document: escapes ASCII specials, writes other
// characters directly when the document's encoding holds them.
void AppendCodePoint(std::string& out, std::uint32_t cp, const TextCtx& ctx)
{
    // ASCII goes through the escape table; nothing below 0x80 is checked against the code page.
    if (cp < 0x80) {
        const unsigned char c = static_cast<unsigned char>(cp);
        if (kEsc.kind[c] == 0)
            out += static_cast<char>(c);
        else if (kEsc.kind[c] == 1)
            out += kEsc.name[c];
        else
            AppendRef(out, cp);
        return;
    }
    // A lone surrogate has no byte form in UTF-8 or in a code page, so it can only be written as a
    // reference.
    if (cp >= 0xD800 && cp <= 0xDFFF) { // unpaired surrogate
        AppendRef(out, cp);
        return;
    }
    if (ctx.utf8) {
        AppendUtf8(out, cp);
        return;
    }
    // fromU is -1 where the code page has no byte for the character, and that value fails the >=
    // 0x80 test. Such characters, and those above 0xFFFF, fall through to a reference.
    if (cp <= 0xFFFF && ctx.cp->fromU[cp] >= 0x80) {
        out += static_cast<char>(ctx.cp->fromU[cp]);
        return;
    }
    AppendRef(out, cp);
}

// Reads one UTF-8 sequence; false when malformed.
bool NextUtf8(std::string_view s, std::size_t& i, std::uint32_t* cp)
{
    // The caller must ensure i < s.size(); the lead byte fixes how many continuation bytes follow.
    const auto b0 = static_cast<unsigned char>(s[i]);
    int n;
    std::uint32_t v;
    if (b0 < 0x80) {
        *cp = b0;
        ++i;
        return true;
    } else if ((b0 & 0xE0) == 0xC0) {
        n = 1;
        v = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 2;
        v = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 3;
        v = b0 & 0x07;
    } else {
        return false;
    }
    // With i at the lead byte, all n continuation bytes exist only if s.size() - i exceeds n.
    if (s.size() - i <= static_cast<std::size_t>(n))
        return false;
    for (int k = 1; k <= n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80)
            return false;
        v = (v << 6) | (b & 0x3F);
    }
    // Rejects overlong forms, values beyond 0x10FFFF and encoded surrogates. For example, C0 80
    // decodes to 0, which is below kMin[1] = 0x80.
    static const std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (v < kMin[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return false;
    // i moves only on success, past the lead byte and its n continuation bytes.
    i += static_cast<std::size_t>(n) + 1;
    *cp = v;
    return true;
}

// Reads an entity or character reference starting at '&'.
bool NextRef(std::string_view s, std::size_t& i, std::uint32_t* cp)
{
    // The ';' must come within 12 bytes of the '&'; otherwise the reference is rejected and i is
    // left unchanged.
    const std::size_t semi = s.find(';', i);
    if (semi == std::string_view::npos || semi - i > 12)
        return false;
    const std::string_view e = s.substr(i + 1, semi - i - 1);
    // From here i already points past the ';', so later rejections leave it there; Walk stops on
    // any rejection.
    i = semi + 1;
    if (e == "lt")
        *cp = '<';
    else if (e == "gt")
        *cp = '>';
    else if (e == "amp")
        *cp = '&';
    else if (e == "apos")
        *cp = '\'';
    else if (e == "quot")
        *cp = '"';
    else if (e.size() >= 2 && e[0] == '#') {
        // Both '#x41' and '#65' yield 0x41.
        const bool hex = e[1] == 'x' || e[1] == 'X';
        const std::string_view digits = e.substr(hex ? 2 : 1);
        if (digits.empty())
            return false;
        std::uint32_t v = 0;
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, hex ? 16 : 10);
        // The whole digit string must parse, and from_chars also reports values too large for
        // uint32_t.
        if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || v > 0x10FFFF)
            return false;
        *cp = v;
    } else {
        return false;
    }
    return true;
}

// Calls sink(code point) for each character of a raw attribute text.
template <class Sink>
bool Walk(std::string_view raw, const TextCtx& ctx, Sink sink)
{
    // The sink receives (cp, unicode). unicode is true for code points from references or UTF-8
    // sequences, and false for raw bytes, whether ASCII or code-page bytes. Any parse failure or
    // false from the sink ends the walk with false.
    std::size_t i = 0;
    while (i < raw.size()) {
        const auto b = static_cast<unsigned char>(raw[i]);
        std::uint32_t cp;
        if (b == '&') {
            if (!NextRef(raw, i, &cp))
                return false;
            if (!sink(cp, true))
                return false;
            continue;
        }
        if (b < 0x80) {
            ++i;
            if (!sink(b, false))
                return false;
            continue;
        }
        if (ctx.utf8) {
            if (!NextUtf8(raw, i, &cp))
                return false;
            if (!sink(cp, true))
                return false;
        } else {
            // In a code-page document each high byte is handed over unmapped, and the sink decides
            // how to translate it.
            ++i;
            if (!sink(b, false))
                return false; // a code-page byte
        }
    }
    return true;
}

// Writes little-endian UTF-16 units. 0x1F600 minus 0x10000 is 0xF600, which splits into D83D and
// DE00.
void AppendUtf16(std::string& out, std::uint32_t cp)
{
    auto unit = [&](std::uint32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    if (cp >= 0x10000) {
        cp -= 0x10000;
        unit(0xD800 + (cp >> 10));
        unit(0xDC00 + (cp & 0x3FF));
    } else {
        unit(cp);
    }
}

} // namespace

// Each code page is built at most once under the mutex and then shared from the cache. operator[]
// creates an empty slot on the first request, and that slot is filled below.
std::shared_ptr<const CodePageMap> CodePageMap::Get(std::int32_t codePage)
{
    static std::mutex mu;
    static std::map<std::int32_t, std::shared_ptr<const CodePageMap>> cache;
    std::lock_guard lock(mu);
    auto& slot = cache[codePage];
    if (slot)
        return slot;
    auto m = std::make_shared<CodePageMap>();
    m->codePage = codePage;
    // One entry per BMP code point; -1 means no single byte of this code page produces it.
    m->fromU.assign(65536, -1);
    const auto coll = Collation::Get(0, codePage);
    m->conv = coll;
    // multiByte is set only when codePage is one of the listed identifiers.
    for (const std::int32_t mb : {65001, 932, 936, 949, 950, 1361, 54936})
        m->multiByte = m->multiByte || codePage == mb;
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        // ASCII bytes map to themselves without conversion; each high byte is converted on its
        // own.
        const std::u16string u = b < 0x80 ? std::u16string(1, static_cast<char16_t>(b)) : coll->ToUtf16(&c, 1);
        // High bytes are skipped if they convert to more or fewer than one unit, or to U+FFFD,
        // 0x1A or an ASCII character. The decoders treat a zero toU entry as undefined.
        if (u.size() != 1 || (b >= 0x80 && (u[0] == 0xFFFD || u[0] == 0x1A || u[0] < 0x80)))
            continue;
        m->toU[b] = u[0];
        // When several bytes give the same character, fromU keeps the lowest of them.
        if (m->fromU[u[0]] < 0)
            m->fromU[u[0]] = static_cast<std::int16_t>(b);
    }
    slot = m;
    return slot;
}

void AppendText8(std::string& out, const std::uint8_t* s, std::size_t n, const TextCtx& ctx)
{
    // ctx.text, when set, is the code page of the stored text; otherwise the text shares the
    // document's code page.
    const CodePageMap* src = ctx.text ? ctx.text : ctx.cp;
    if (src->multiByte || src != ctx.cp) {
        // text of several bytes per character, or in another code page than
        // the document's: converted as a whole, then written as the document
        // holds it
        const std::u16string u = src->conv->ToUtf16(reinterpret_cast<const char*>(s), n);
        AppendText16(out, reinterpret_cast<const std::uint8_t*>(u.data()), u.size() * 2, ctx);
        return;
    }
    // Bytes are copied in runs, and only bytes that need rewriting end a run.
    std::size_t run = 0; // start of the bytes copied as they are
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = s[i];
        // Plain ASCII always stays in the run. High bytes stay only when the document is not
        // UTF-8, since the bytes then already match the document's code page.
        if (b < 0x80 ? kEsc.kind[b] == 0 : !ctx.utf8)
            continue;
        out.append(reinterpret_cast<const char*>(s + run), i - run);
        run = i + 1;
        if (b < 0x80)
            AppendCodePoint(out, b, ctx);
        else if (ctx.cp->toU[b])
            AppendCodePoint(out, ctx.cp->toU[b], ctx);
        else
            AppendRef(out, 0xFFFD); // a byte the code page does not define
    }
    // Writes the last run; for n == 0 nothing is appended.
    out.append(reinterpret_cast<const char*>(s + run), n - run);
}

void AppendText16(std::string& out, const std::uint8_t* le, std::size_t bytes, const TextCtx& ctx)
{
    // An odd trailing byte is ignored.
    const std::size_t units = bytes / 2;
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t u = le[2 * i] | (std::uint32_t{le[2 * i + 1]} << 8);
        // A high surrogate is joined only with a following low surrogate. Otherwise it is passed
        // alone and becomes a reference, for example when it ends the buffer.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const std::uint32_t l = le[2 * i + 2] | (std::uint32_t{le[2 * i + 3]} << 8);
            if (l >= 0xDC00 && l <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (l - 0xDC00);
                ++i;
            }
        }
        AppendCodePoint(out, u, ctx);
    }
}

// Turns raw attribute text of the document into bytes of the text's code page. It returns false
// when a reference is malformed or a character cannot be represented.
bool DecodeText8(std::string_view raw, const TextCtx& ctx, std::string& out)
{
    out.clear();
    const CodePageMap* src = ctx.text ? ctx.text : ctx.cp;
    if (src->multiByte || src != ctx.cp) {
        // characters collected as UTF-16 and converted as a whole; bytes of a
        // document in the text's own code page stand for themselves
        std::u16string pending;
        bool ok = true;
        // Converts the collected characters in one call. Converting back must give the same
        // UTF-16, or the result is marked as lossy.
        auto flush = [&] {
            if (pending.empty())
                return;
            const std::string bytes = src->conv->FromUtf16(pending.data(), pending.size());
            ok = ok && src->conv->ToUtf16(bytes.data(), bytes.size()) == pending; // nothing lost
            out += bytes;
            pending.clear();
        };
        const bool walked = Walk(raw, ctx, [&](std::uint32_t cp, bool unicode) {
            // A high byte of a document in another code page is first mapped through the
            // document's own table.
            if (!unicode && cp >= 0x80 && src != ctx.cp) {
                if (!ctx.cp->toU[cp])
                    return false; // a byte the document's code page does not define
                cp = ctx.cp->toU[cp];
                unicode = true;
            }
            // Raw bytes are emitted directly, after pending characters are flushed so that output
            // order matches input order.
            if (!unicode) {
                flush();
                out += static_cast<char>(cp);
            } else if (cp >= 0x10000) {
                pending += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
                pending += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                pending += static_cast<char16_t>(cp);
            }
            return true;
        });
        flush();
        return walked && ok;
    }
    // A code-page document without references is already in the target form and is copied
    // unchanged.
    if (!ctx.utf8 && raw.find('&') == std::string_view::npos) {
        out.assign(raw);
        return true;
    }
    return Walk(raw, ctx, [&](std::uint32_t cp, bool unicode) {
        // A Unicode code point must map to one byte of the document's code page, or decoding
        // fails.
        if (!unicode || cp < 0x80) {
            out += static_cast<char>(cp);
            return true;
        }
        if (cp > 0xFFFF || ctx.cp->fromU[cp] < 0)
            return false;
        out += static_cast<char>(ctx.cp->fromU[cp]);
        return true;
    });
}

// Produces little-endian UTF-16. Raw high bytes are mapped through the document's code page and
// fail when their toU entry is zero.
bool DecodeText16(std::string_view raw, const TextCtx& ctx, std::string& outLE)
{
    outLE.clear();
    return Walk(raw, ctx, [&](std::uint32_t cp, bool unicode) {
        if (!unicode && cp >= 0x80) {
            if (!ctx.cp->toU[cp])
                return false;
            cp = ctx.cp->toU[cp];
        }
        AppendUtf16(outLE, cp);
        return true;
    });
}

} // namespace engine::xmlv

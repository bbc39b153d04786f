// Orders on a string field under ICU collation: the order an index keeps
// (built at once, and kept record by record) and the records key searches
// find must be those of a direct comparison with the table's collator, for
// texts that tempt shortcuts (accents, case, digits, empty texts, 50-character
// texts that differ in the last character, contractions of some locales).
// The abbreviated keys the orders keep must be the primary weights ICU's own
// sort key starts with.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "core/ustring.h"
#include "engine/collation.h"
#include "table_fixture.h"

using namespace engine;
using namespace enginetest;

namespace {

// UTF-8 texts; each is converted to the code page under test.
const std::vector<std::string>& TrickyTexts()
{
    static const std::vector<std::string> t = [] {
        std::vector<std::string> v = {
            "",         "a",         "A",         "b",         "B",        "abc",       "ABC",        "Abc",
            "aBc",      "é",         "É",         "e",         "E",        "ê",         "ë",          "è",
            "eé",       "ée",        "cote",      "côte",      "coté",     "côté",      "Côté",       "à",
            "Ä",        "ä",         "ae",        "æ",         "Æ",        "ç",         "c",          "ñ",
            "n",        "nz",        "ß",         "ss",        "SS",       "œ",         "oe",         "ÿ",
            "0",        "1",         "10",        "2",         "01",       "a1",        "a10",        "a2",
            "1a",       "4",         "44",        "-",         "co-op",    "coop",      "co op",      "O'Neil",
            "ONeil",    "l",         "L",         "l·l",       "ll",       "Ll",        "LL",         "l l",
            "ch",       "Ch",        "CH",        "c h",       "cz",       "h",         "hz",         "aa",
            "Aa",       "AA",        "å",         "Å",         "az",       "z",         "Z",          "zz",
            "Jo Lu",    "JoLu",      "jolu",      "abcdefgh",  "abcdefgi", "abcdefgh-", "abcdefghl·", "abcdefgl",
            "abcdefgL", "abcdefgll", "abcdefgch", "abcdefgaa", "ABCDEFGH", "abcdefghé", "abcdefghe",  "\xc2\xa0x",
            " x",       "x",         "!",         "~",         "@home",    "_x",        "Zürich",     "Zurich",
        };
        // U+FDD1 (a noncharacter) begins contractions with letters in ICU's
        // root collation
        for (const char* x : {"\xef\xb7\x91L", "a\xef\xb7\x91L",
                              "abcdefg\xef\xb7\x91"
                              "4",
                              "LLLLLLLLLx"})
            v.push_back(x);
        const std::string base(49, 'a'), upper(49, 'A');
        for (char last : {'a', 'b', 'A', 'B', 'z', '0', '9', '-'}) {
            v.push_back(base + last);
            v.push_back(upper + last);
        }
        v.push_back(std::string(24, 'l') + std::string(25, 'L') + "a");
        v.push_back(std::string(24, 'l') + std::string(25, 'L') + "b");
        return v;
    }();
    return t;
}

struct Setting {
    std::int32_t lcid;
    std::int32_t codePage;
};

// default, pt-BR, cs-CZ ("ch"), da-DK ("aa"), es-ES traditional ("ch", "ll"), tr-TR, UTF-8
const Setting kSettings[] = {{0, 1252},    {1046, 1252}, {1029, 1250}, {1030, 1252},
                             {1034, 1252}, {1055, 1254}, {0, 65001},   {1046, 65001}};

std::string InCodePage(const Collation& coll, const std::string& utf8)
{
    const std::u16string w = core::FromUtf8(utf8);
    return coll.FromUtf16(w.data(), w.size());
}

// The texts in the code page, each twice (equal keys keep insertion order),
// shuffled; texts the code page cannot hold are left out.
std::vector<std::string> Rows(const Collation& coll)
{
    std::vector<std::string> v;
    for (const auto& u : TrickyTexts()) {
        const std::string s = InCodePage(coll, u);
        const std::u16string back = coll.ToUtf16(s.data(), s.size());
        if (back != core::FromUtf8(u) || s.size() > 50)
            continue;
        v.push_back(s);
        v.push_back(s);
    }
    std::mt19937 rng(11);
    std::shuffle(v.begin(), v.end(), rng);
    return v;
}

DSRef<IDSBase> Table(const Setting& st, const std::vector<std::string>& rows)
{
    PacketBuilder b;
    b.cols = {{"k", 0x00010004u}, {"s", 0x00490001u, 0, {Width(50)}}};
    b.tableAttrs = {{"LCID", 0x00010004u, LE(static_cast<std::uint32_t>(st.lcid), 4)}};
    for (std::size_t i = 0; i < rows.size(); ++i)
        b.rows.push_back(
            Row{0, {Int(static_cast<std::int64_t>(i), 4), Var(rows[i].empty() ? std::string(1, '\0') : rows[i])}});
    DSRef<IDSBase> t;
    EXPECT_EQ(Load(b.Packet(), t), DBERR_NONE);
    EXPECT_EQ(t->SetProp(dspropANSICODEPAGE, static_cast<std::uintptr_t>(st.codePage)), DBERR_NONE);
    return t;
}

struct OrderCase {
    const char* name;
    bool desc, ci, withK; // withK: (s, k descending)
};
const OrderCase kOrders[] = {{"s", false, false, false},
                             {"sci", false, true, false},
                             {"sd", true, false, false},
                             {"sdci", true, true, false},
                             {"sk", false, false, true}};

// Row numbers (k) in the order a direct comparison with the collator gives.
std::vector<std::int32_t> Expected(const Collation& coll, const std::vector<std::string>& rows, const OrderCase& o)
{
    std::vector<std::int32_t> v(rows.size());
    std::iota(v.begin(), v.end(), 0);
    std::stable_sort(v.begin(), v.end(), [&](std::int32_t a, std::int32_t b) {
        const std::string& x = rows[static_cast<std::size_t>(a)];
        const std::string& y = rows[static_cast<std::size_t>(b)];
        int r = coll.Compare(x.data(), x.size(), y.data(), y.size(), o.ci);
        if (o.desc)
            r = -r;
        if (r == 0 && o.withK)
            return a > b;
        return r < 0;
    });
    return v;
}

DSIDXDesc Desc(const OrderCase& o)
{
    return o.withK ? IndexOn(o.name, {2, 1}, {false, true}) : IndexOn(o.name, {2}, {o.desc}, {o.ci});
}

TEST(CollationOrder, IndexesOrderTextsAsTheCollatorDoes)
{
    for (const Setting& st : kSettings) {
        const auto coll = Collation::Get(st.lcid, st.codePage);
        const std::vector<std::string> rows = Rows(*coll);
        ASSERT_GT(rows.size(), 100u);
        // built from the stored records at once
        auto t = Table(st, rows);
        // kept up to date record by record: an empty table with the indexes,
        // then the records inserted through a cursor
        auto e = Table(st, {});
        for (const OrderCase& o : kOrders) {
            const DSIDXDesc d = Desc(o);
            ASSERT_EQ(t->CreateIndex(&d), DBERR_NONE);
            ASSERT_EQ(e->CreateIndex(&d), DBERR_NONE);
        }
        auto ec = OpenCursor(e.get());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto key = Key(ec.get(), static_cast<std::int32_t>(i), rows[i]);
            ASSERT_EQ(ec->InsertRecord(key.data()), DBERR_NONE);
        }
        for (const OrderCase& o : kOrders) {
            SCOPED_TRACE(testing::Message()
                         << "lcid " << st.lcid << " code page " << st.codePage << " order " << o.name);
            const auto want = Expected(*coll, rows, o);
            for (IDSBase* table : {t.get(), e.get()}) {
                auto c = OpenCursor(table);
                ASSERT_EQ(c->UseIndexOrder(o.name), DBERR_NONE);
                EXPECT_EQ(VisibleK(c.get()), want);
            }
        }
    }
}

TEST(CollationOrder, KeySearchFindsWhatTheCollatorFinds)
{
    for (const Setting& st : kSettings) {
        const auto coll = Collation::Get(st.lcid, st.codePage);
        const std::vector<std::string> rows = Rows(*coll);
        auto t = Table(st, rows);
        for (const OrderCase& o : kOrders) {
            if (o.withK)
                continue;
            SCOPED_TRACE(testing::Message()
                         << "lcid " << st.lcid << " code page " << st.codePage << " order " << o.name);
            const DSIDXDesc d = Desc(o);
            ASSERT_EQ(t->CreateIndex(&d), DBERR_NONE);
            auto c = OpenCursor(t.get());
            ASSERT_EQ(c->UseIndexOrder(o.name), DBERR_NONE);
            const auto order = Expected(*coll, rows, o);
            for (const std::string& s : rows) {
                // the first record not before s, as the collator sees it
                std::uint32_t want = 1;
                for (std::int32_t k : order) {
                    const std::string& x = rows[static_cast<std::size_t>(k)];
                    int r = coll->Compare(x.data(), x.size(), s.data(), s.size(), o.ci);
                    if (o.desc)
                        r = -r;
                    if (r >= 0)
                        break;
                    ++want;
                }
                auto key = Key(c.get(), 0, s);
                ASSERT_EQ(c->MoveToKey(keySEARCHGEQ, 1, 0, key.data()), DBERR_NONE);
                ASSERT_EQ(c->MoveRelative(1), DBERR_NONE);
                std::uint32_t seq = 0;
                ASSERT_EQ(c->GetSequenceNumber(&seq), DBERR_NONE);
                EXPECT_EQ(seq, want) << "text '" << s << "'";
                EXPECT_EQ(c->MoveToKey(keySEARCHEQ, 1, 0, key.data()), DBERR_NONE) << "text '" << s << "'";
            }
        }
    }
}

// The primary weights at the start of ICU's sort key: the bytes before the
// first level separator, eight at most, zero-padded.
std::uint64_t SortKeyPrimaries(const Collation& coll, const std::string& s, bool ci)
{
    std::string key;
    coll.AppendSortKey(s.data(), s.size(), ci, key);
    std::uint64_t k = 0;
    for (std::size_t i = 0; i < 8 && i < key.size() && key[i] != 1; ++i)
        k |= std::uint64_t{static_cast<unsigned char>(key[i])} << (56 - 8 * i);
    return k;
}

TEST(CollationOrder, AbbreviatedKeysAreTheSortKeysPrimaryWeights)
{
    std::mt19937 rng(5);
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -'.,l";
    for (const Setting& st : kSettings) {
        const auto coll = Collation::Get(st.lcid, st.codePage);
        std::vector<std::string> texts = Rows(*coll);
        for (int i = 0; i < 3000; ++i) {
            std::string s(1 + rng() % 20, ' ');
            for (auto& ch : s)
                ch = alphabet[rng() % alphabet.size()];
            texts.push_back(s);
        }
        // every byte of the code page after eight letters, and alone
        for (int b = 1; b < 256; ++b) {
            texts.push_back("abcdefgh" + std::string(1, static_cast<char>(b)));
            texts.push_back("abcdefg" + std::string(1, static_cast<char>(b)) + "b");
            texts.push_back(std::string(1, static_cast<char>(b)));
        }
        for (bool ci : {false, true})
            for (const std::string& s : texts)
                ASSERT_EQ(coll->PrimaryPrefix(s.data(), s.size(), ci), SortKeyPrimaries(*coll, s, ci))
                    << "lcid " << st.lcid << " code page " << st.codePage << " ci " << ci << " text '" << s << "'";
    }
}

} // namespace

// Filter text to expression blobs: each case is decoded by the engine's
// reader and compared as a tree, or must raise the exact message.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/ustring.h"
#include "data/db_error.h"
#include "data/filter/filter_parser.h"
#include "engine/expr/expr_reader.h"
#include "expr_fixture.h"

namespace exprtest {
namespace {

using data::TFieldKind;
using data::TFieldType;
using data::TFilterOption;
using data::TFilterOptions;
using data::TParserOption;
using data::TParserOptions;

class Fields : public data::IFilterFieldSource {
public:
    Fields()
    {
        // Builds one field record per call and appends it, so each field's number is its position
        // in the constructor's list, counted from 1. Every expected tree below names fields by
        // these numbers (for example, field 15 is "x]y"), so reordering or inserting a field
        // changes those strings.
        auto add = [&](const char16_t* name, TFieldType t, int size = 0, TFieldKind kind = TFieldKind::fkData,
                       const char16_t* origin = u"") {
            data::TFilterFieldInfo f;
            // The size is read before push_back, so the first field gets 1, the second 2, and so
            // on.
            f.FieldNo = static_cast<int>(FFields.size()) + 1;
            f.FieldName = name;
            f.DataType = t;
            f.Size = size;
            f.FieldKind = kind;
            f.Origin = origin;
            FFields.push_back(f);
        };
        // Only this field has an origin; the poUseOrigNames case reaches it through
        // "CLIENTES.CODIGO" and expects field 1.
        add(u"codigo", TFieldType::ftInteger, 0, TFieldKind::fkData, u"CLIENTES.CODIGO");
        add(u"nome", TFieldType::ftString, 50);
        add(u"preco", TFieldType::ftFloat);
        add(u"nasc", TFieldType::ftDate);
        add(u"ativo", TFieldType::ftBoolean);
        add(u"wnome", TFieldType::ftWideString, 20);
        add(u"grande", TFieldType::ftLargeint);
        add(u"hora", TFieldType::ftTime);
        add(u"pequeno", TFieldType::ftSmallint);
        add(u"memo", TFieldType::ftMemo);
        // A calculated field: plain filters refuse it, and sum() refuses it with the message that
        // asks for an internalcalc.
        add(u"calc", TFieldType::ftInteger, 0, TFieldKind::fkCalculated);
        // The tests expect 1.25 against this field to be written as a BCD constant, while 1.255
        // falls back to a float constant.
        add(u"valor", TFieldType::ftBCD, 2);
        // A non-ASCII name, so the lexer and the UTF-8 dump both have to carry the two accented
        // characters through.
        add(u"descri\u00e7\u00e3o", TFieldType::ftString, 30);
        // The name contains a space, so filter text can only reach it in brackets: [First Name].
        add(u"First Name", TFieldType::ftString, 30);
        // The name contains ']', which bracketed text writes doubled: [x]]y]. A single ']' ends
        // the name at "x".
        add(u"x]y", TFieldType::ftInteger);
        // A lookup field, refused both in plain filters and inside aggregates, including when it
        // is nested in max(codigo + busca).
        add(u"busca", TFieldType::ftInteger, 0, TFieldKind::fkLookup);
    }
    // A linear scan where the first field that SameText accepts wins. On a miss, out is left as it
    // was and false is returned.
    bool FindField(std::u16string_view name, data::TFilterFieldInfo& out) const override
    {
        for (const auto& f : FFields)
            if (core::SameText(f.FieldName, name)) {
                out = f;
                return true;
            }
        return false;
    }
    std::vector<data::TFilterFieldInfo> AllFields() const override { return FFields; }

private:
    std::vector<data::TFilterFieldInfo> FFields;
};

// The default parser options for most cases. Without poExtSyntax, arithmetic and function calls
// raise "Arithmetic in filter expressions not supported".
const TParserOptions kExt{TParserOption::poExtSyntax};

// The decoded tree of the blob, or "error: <message>".
std::string Parse(const std::u16string& text, TParserOptions po = kExt, TFilterOptions fo = {},
                  const std::u16string& fieldName = u"")
{
    // A function-local static, so the field list is built once on the first call and shared by
    // every later call.
    static const Fields fields;
    try {
        // The parser is built with empty text and then given the real text through SetExprParams.
        // Construction with empty text must not raise, or every case would come back as the
        // "nothing found" error.
        data::TExprParser p(fields, true, nullptr, fieldName, po, fo, u"");
        p.SetExprParams(text, fo, po, fieldName);
        ExprNode tree;
        // The blob is read back by the engine's own reader rather than inspected byte by byte. A
        // reader failure becomes "bad blob N", which matches no expected string, so the case fails
        // visibly.
        const EngineResult r = DecodeBlob(p.FilterData().data(), p.FilterData().size(), tree);
        if (r != DBERR_NONE)
            return fmt::format("bad blob {}", r);
        return DumpTree(tree);
    } catch (const data::EDatabaseError& e) {
        return fmt::format("error: {}", e.what());
    }
}

// Gives the same "error: " prefix that Parse produces, so expected messages compare exactly.
std::string Err(const char* message) { return fmt::format("error: {}", message); }

TEST(FilterParser, TextToTree)
{
    // The expected date constant is built with DayNo, so the test does not hard-code the day
    // number that the date encoding gives.
    const std::string nasc = fmt::format("(GT (field 4 \"nasc\") (const fldDATE {}))", DayNo(2022, 4, 20));
    // Reading the expected trees: a constant on the left is swapped to the right with the operator
    // mirrored ("10 >= codigo" becomes LE). A trailing * sets partial to the prefix length (3 for
    // "Sil"). "= NULL" and "<> NULL" become ISBLANK and NOTBLANK. Numbers in IN lists and
    // arithmetic are fldFLOAT. A bare boolean field becomes NE false. true against an integer
    // field is -1.
    struct Case {
        std::u16string text;
        std::string expected;
    } cases[] = {
        {u"codigo > 10 and codigo < 20",
         R"((AND (GT (field 1 "codigo") (const fldINT32 10)) (LT (field 1 "codigo") (const fldINT32 20))))"},
        {u"10 < codigo", R"((GT (field 1 "codigo") (const fldINT32 10)))"},
        {u"10 >= codigo", R"((LE (field 1 "codigo") (const fldINT32 10)))"},
        {u"nome = 'Sil*'", R"((EQ ci=0 partial=3 (field 2 "nome") (const fldZSTRING "Sil")))"},
        {u"nome = 'O''Brien'", R"((EQ (field 2 "nome") (const fldZSTRING "O'Brien")))"},
        {u"nome = 'O'Brien'", R"((EQ (field 2 "nome") (const fldZSTRING "O'Brien")))"},
        {u"nome = 'a' or nome = 'b'",
         R"((OR (EQ (field 2 "nome") (const fldZSTRING "a")) (EQ (field 2 "nome") (const fldZSTRING "b"))))"},
        {u"(nome = 'it''s') and (codigo = 1)",
         R"((AND (EQ (field 2 "nome") (const fldZSTRING "it's")) (EQ (field 1 "codigo") (const fldINT32 1))))"},
        {u"nome = NULL", R"((ISBLANK (field 2 "nome")))"},
        {u"NULL <> nome", R"((NOTBLANK (field 2 "nome")))"},
        {u"nome is null", R"((ISBLANK (field 2 "nome")))"},
        {u"nome IS NOT NULL", R"((NOTBLANK (field 2 "nome")))"},
        {u"nome LIKE 'A%'", R"((LIKE (field 2 "nome") (const fldZSTRING "A%")))"},
        {u"codigo IN (1, 2, 3)", R"((IN (field 1 "codigo") (const fldFLOAT 1) (const fldFLOAT 2) (const fldFLOAT 3)))"},
        {u"nome in ('a', 'b')", R"((IN (field 2 "nome") (const fldZSTRING "a") (const fldZSTRING "b")))"},
        {u"codigo + 1 > 5", R"((GT (ADD (field 1 "codigo") (const fldFLOAT 1)) (const fldFLOAT 5)))"},
        {u"codigo = 5-1", R"((EQ (field 1 "codigo") (SUB (const fldFLOAT 5) (const fldFLOAT 1))))"},
        {u"codigo = -5", R"((EQ (field 1 "codigo") (const fldINT32 -5)))"},
        {u"codigo = 1e3", R"((EQ (field 1 "codigo") (const fldINT32 1000)))"},
        {u"codigo = 10.5", R"((EQ (field 1 "codigo") (const fldFLOAT 10.5)))"},
        {u"preco * 2 <= 10 / 4",
         R"((LE (MUL (field 3 "preco") (const fldFLOAT 2)) (DIV (const fldFLOAT 10) (const fldFLOAT 4))))"},
        {u"ativo", R"((NE (field 5 "ativo") (const fldBOOL false)))"},
        {u"not ativo", R"((NOT (NE (field 5 "ativo") (const fldBOOL false))))"},
        {u"not (not ativo)", R"((NOT (NOT (NE (field 5 "ativo") (const fldBOOL false)))))"},
        {u"ativo and codigo = 1",
         R"((AND (NE (field 5 "ativo") (const fldBOOL false)) (EQ (field 1 "codigo") (const fldINT32 1))))"},
        {u"ativo = true", R"((EQ (field 5 "ativo") (const fldBOOL true)))"},
        {u"ativo = 'False'", R"((EQ (field 5 "ativo") (const fldBOOL false)))"},
        {u"codigo = true", R"((EQ (field 1 "codigo") (const fldINT32 -1)))"},
        {u"false <> pequeno", R"((NE (field 9 "pequeno") (const fldINT16 0)))"},
        {u"preco > FALSE", R"((GT (field 3 "preco") (const fldFLOAT 0)))"},
        {u"nome = True", R"((EQ (field 2 "nome") (const fldZSTRING "True")))"},
        {u"nasc = true", Err("'True' is not a valid date")},
        {u"[First Name] = 'x'", R"((EQ (field 14 "First Name") (const fldZSTRING "x")))"},
        {u"[x]]y] = 1", R"((EQ (field 15 "x]y") (const fldINT32 1)))"},
        {u"[x]y] = 1", Err("Field 'x' not found")},
        {u"[x]] = 1", Err("Unterminated field name")},
        {u"descri\u00e7\u00e3o = 'x'", "(EQ (field 13 \"descri\xc3\xa7\xc3\xa3o\") (const fldZSTRING \"x\"))"},
        {u"nasc > '2022-04-20'", nasc},
        {u"upper(nome) = 'ANA'", R"((EQ (func "upper" (field 2 "nome")) (const fldZSTRING "ANA")))"},
        {u"substring(nome, 2, 3) = 'na'",
         R"((EQ (func "substring" (field 2 "nome") (const fldFLOAT 2) (const fldFLOAT 3)) (const fldZSTRING "na")))"},
        {u"year(nasc) = 2022", R"((EQ (func "year" (field 4 "nasc")) (const fldINT32 2022)))"},
        {u"wnome = 'x'", R"((EQ (field 6 "wnome") (const fldUNICODE u"x")))"},
        {u"grande > 5", R"((GT (field 7 "grande") (const fldINT64 5)))"},
        {u"grande = 9007199254740993.0", R"((EQ (field 7 "grande") (const fldINT64 9007199254740993)))"},
        {u"grande = 9.007199254740993E15", R"((EQ (field 7 "grande") (const fldINT64 9007199254740993)))"},
        {u"grande = 9223372036854775807.0", R"((EQ (field 7 "grande") (const fldINT64 9223372036854775807)))"},
        {u"grande = -9.223372036854775808e18", R"((EQ (field 7 "grande") (const fldINT64 -9223372036854775808)))"},
        {u"grande = 12345678901234567.5e1", R"((EQ (field 7 "grande") (const fldINT64 123456789012345675)))"},
        {u"grande = 1.5e0", R"((EQ (field 7 "grande") (const fldFLOAT 1.5)))"},
        {u"hora < '12:30'", R"((LT (field 8 "hora") (const fldTIME 45000000)))"},
        {u"memo LIKE 'x%'", R"((LIKE (field 10 "memo") (const fldZSTRING "x%")))"},
        {u"valor = 1.25", R"((EQ (field 12 "valor") (const fldBCD x200200000000000000000000000000000125)))"},
        {u"valor = 1.255", R"((EQ (field 12 "valor") (const fldFLOAT 1.255)))"},
        {u"codigo = 1 /* comment */", R"((EQ (field 1 "codigo") (const fldINT32 1)))"},
        {u"((((codigo = 1))))", R"((EQ (field 1 "codigo") (const fldINT32 1)))"},
        {u"upper /* x */ (nome) = 'ANA'", R"((EQ (func "upper" (field 2 "nome")) (const fldZSTRING "ANA")))"},
        {u"nome is/**/null", R"((ISBLANK (field 2 "nome")))"},
        {u"nome IS /* a */ NOT /* b */ NULL", R"((NOTBLANK (field 2 "nome")))"},
        // errors
        {u"", Err("Expression expected but nothing found")},
        {u"   ", Err("Expression expected but nothing found")},
        {u"codigo = ", Err("Expression expected but nothing found")},
        {u"codigo = )", Err("Expression expected but ')' found")},
        {u"5-1", Err("Incorrectly formed filter expression")},
        {u"codigo", Err("Incorrectly formed filter expression")},
        {u"nome = 'abc", Err("Unterminated string constant")},
        {u"nome = '", Err("Unterminated string constant")},
        {u"[nome = 1", Err("Unterminated field name")},
        {u"xyz = 1", Err("Field 'xyz' not found")},
        {u"[] = 1", Err("Field '' not found")},
        {u"nome LIKE NULL", Err("NULL only allowed with '=' and '<>'")},
        {u"codigo > NULL", Err("NULL only allowed with '=' and '<>'")},
        {u"pequeno = 40000", Err("Constant out of range")},
        {u"codigo = 3000000000", Err("Constant out of range")},
        {u"grande = 9223372036854775808.0", Err("Constant out of range")},
        {u"grande = 9.223372036854775808E18", Err("Constant out of range")},
        {u"grande = -9223372036854775809.0", Err("Constant out of range")},
        {u"grande = 1e400", Err("Constant out of range")},
        {u"codigo = 2147483648.0", Err("Constant out of range")},
        {u"codigo in ()", Err("IN predicate list may not be empty")},
        {u"codigo in 1", Err("'(' expected but '1' found")},
        {u"codigo in (1 2)", Err("')' or ',' expected but '2' found")},
        {u"codigo in (1", Err("')' expected but nothing found")},
        {u"(codigo = 1", Err("')' expected but nothing found")},
        {u"codigo = 1 )", Err("Filter expression incorrectly terminated")},
        {u"nome = 'a' xyz", Err("Filter expression incorrectly terminated")},
        {u"nome = #", Err("Invalid filter expression character: '#'")},
        {u"codigo = 1 /* open", Err("Invalid filter expression character: '/'")},
        {std::u16string(u"codigo = 1\0", 11), Err("Invalid filter expression character: '#0'")},
        {u"not not ativo", Err("Field 'not' not found")},
        {u"codigo = 1 and not NOT ativo", Err("Field 'NOT' not found")},
        {u"codigo = and", Err("Field 'and' not found")},
        {u"nome is foo", Err("Invalid use of keyword")},
        {u"nome is /* open", Err("Invalid filter expression character: '/'")},
        {u"upper /* open", Err("Invalid filter expression character: '/'")},
        {u"nome is not 1", Err("Invalid use of keyword")},
        {u"sum(codigo) > 1", Err("Aggregate expressions not allowed in filters")},
        {u"sum(codigo) + codigo > 1", Err("Operation cannot mix aggregate value with record-varying value")},
        {u"memo = 'x'", Err("Type mismatch in expression")},
        {u"memo in ('x', 'y')", Err("Type mismatch in expression")},
        {u"nome in ('x', memo)", Err("Type mismatch in expression")},
        {u"upper() = 'x'", Err("Type mismatch in expression")},
        {u"codigo LIKE '1%'", Err("Type mismatch in expression")},
        {u"nome - codigo = 1", Err("Type mismatch in expression")},
        {u"calc = 1", Err("Field 'calc' cannot be used in a filter expression")},
        {u"codigo = 'abc'", Err("'abc' is not a valid integer value")},
        {u"codigo = 1.2.3", Err("'1.2.3' is not a valid floating point value")},
        {u"nasc = 'ontem'", Err("'ontem' is not a valid date")},
    };
    // Each case is parsed with the default options. The UTF-8 text is streamed into the failure
    // message so a failing row can be identified.
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.text), c.expected) << core::ToUtf8(c.text);
}

TEST(FilterParser, OptionsChangeTheTree)
{
    // In these cases, foNoPartialCompare keeps a trailing * literal, and foCaseInsensitive sets
    // ci=1. For LIKE 'a%*', the * is stripped and partial is 2. poAggregate accepts only
    // whole-aggregate expressions, and count(*) dumps as one argumentless func node.
    struct Case {
        const char16_t* text;
        TParserOptions po;
        TFilterOptions fo;
        std::string expected;
    } cases[] = {
        {u"nome = 'Sil*'",
         kExt,
         {TFilterOption::foNoPartialCompare},
         R"((EQ (field 2 "nome") (const fldZSTRING "Sil*")))"},
        {u"nome = 'ana'",
         kExt,
         {TFilterOption::foCaseInsensitive},
         R"((EQ ci=1 partial=0 (field 2 "nome") (const fldZSTRING "ana")))"},
        {u"nome LIKE 'a%*'",
         kExt,
         {TFilterOption::foCaseInsensitive},
         R"((LIKE ci=1 partial=2 (field 2 "nome") (const fldZSTRING "a%")))"},
        {u"nome = '*'", kExt, {}, R"((EQ (field 2 "nome") (const fldZSTRING "*")))"},
        {u"codigo + 1 > 5", {}, {}, Err("Arithmetic in filter expressions not supported")},
        {u"5-1", {}, {}, Err("Arithmetic in filter expressions not supported")},
        {u"upper(nome) = 'A'", {}, {}, Err("Arithmetic in filter expressions not supported")},
        {u"sum(codigo)",
         {TParserOption::poExtSyntax, TParserOption::poAggregate},
         {},
         R"((func "sum" (field 1 "codigo")))"},
        {u"count(*)", {TParserOption::poExtSyntax, TParserOption::poAggregate}, {}, R"x((func "COUNT(*)"))x"},
        {u"codigo > 1",
         {TParserOption::poExtSyntax, TParserOption::poAggregate},
         {},
         Err("Expression is not an aggregate expression")},
        {u"sum(calc)",
         {TParserOption::poExtSyntax, TParserOption::poAggregate},
         {},
         Err("Field 'calc' is not the correct type of calculated field to be used in an aggregate, use an "
             "internalcalc")},
        {u"sum(busca)",
         {TParserOption::poExtSyntax, TParserOption::poAggregate},
         {},
         Err("Field 'busca' cannot be used in a filter expression")},
        {u"max(codigo + busca)",
         {TParserOption::poExtSyntax, TParserOption::poAggregate},
         {},
         Err("Field 'busca' cannot be used in a filter expression")},
        {u"busca = 1", kExt, {}, Err("Field 'busca' cannot be used in a filter expression")},
        {u"CLIENTES.CODIGO = 1", {TParserOption::poUseOrigNames}, {}, R"((EQ (field 1 "codigo") (const fldINT32 1)))"},
    };
    // The same Parse helper, now passed each case's parser and filter options; the target field
    // name stays empty.
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.text, c.po, c.fo), c.expected) << core::ToUtf8(c.text);
}

// With poDefaultExpr and a target field, the value is wrapped in ASSIGN, whose second operand is
// the target field, and the value is typed against that field.
TEST(FilterParser, DefaultExpressionsAssignTheField)
{
    const TParserOptions po{TParserOption::poExtSyntax, TParserOption::poDefaultExpr};
    EXPECT_EQ(Parse(u"codigo + 1", po, {}, u"preco"),
              R"((ASSIGN (ADD (field 1 "codigo") (const fldFLOAT 1)) (field 3 "preco")))");
    // The string constant is converted to the target field's date type, so it appears as fldDATE.
    EXPECT_EQ(Parse(u"'2022-04-20'", po, {}, u"nasc"),
              fmt::format("(ASSIGN (const fldDATE {}) (field 4 \"nasc\"))", DayNo(2022, 4, 20)));
    // A string constant cannot be assigned to the float field preco.
    EXPECT_EQ(Parse(u"'x'", po, {}, u"preco"), Err("Type mismatch in expression"));
}

// Where the typing rules are narrower or wider than a plain reading would
// make them: a string side takes a temporal type only when it is a constant
// (a stored text is not converted), and the TRIM family all give a second
// argument the first one's type.
TEST(FilterParser, TypingOfStringsAgainstOtherTypes)
{
    const TParserOptions def{TParserOption::poExtSyntax, TParserOption::poDefaultExpr};
    // nome is stored text, so it is not converted to a date, and subtracting a date from it is a
    // mismatch.
    EXPECT_EQ(Parse(u"nome - nasc > 1"), Err("Type mismatch in expression"));
    // A constant string does become a date here, giving date minus date, which is then compared
    // with float 1.
    EXPECT_EQ(Parse(u"'2022-04-21' - nasc > 1"),
              fmt::format("(GT (SUB (const fldDATE {}) (field 4 \"nasc\")) (const fldFLOAT 1))", DayNo(2022, 4, 21)));
    // upper() of a string constant yields a string, which is not converted when assigned to the
    // date field.
    EXPECT_EQ(Parse(u"upper('2022-04-20')", def, {}, u"nasc"), Err("Type mismatch in expression"));
    // A string field assigned to a boolean field is refused.
    EXPECT_EQ(Parse(u"nome", def, {}, u"ativo"), Err("Type mismatch in expression"));
    // The second argument of trimleft takes wnome's wide-string type, so 'x' is written as
    // fldUNICODE. The right side of '=' follows as well.
    EXPECT_EQ(Parse(u"trimleft(wnome, 'x') = 'a'"),
              R"((EQ (func "trimleft" (field 6 "wnome") (const fldUNICODE u"x")) (const fldUNICODE u"a")))");
    // trim behaves the same way as trimleft for its second argument.
    EXPECT_EQ(Parse(u"trim(wnome, 'x') = 'a'"),
              R"((EQ (func "trim" (field 6 "wnome") (const fldUNICODE u"x")) (const fldUNICODE u"a")))");
}

// A string constant is not cut at 255 characters: a cut one would match
// every value that shares only its first 255 characters.
TEST(FilterParser, LongStringConstantsKeepTheirLength)
{
    // 300 characters, 45 past the 255 limit that a cut would apply.
    const std::string text(300, 'a');
    // The expected constant holds all 300 characters.
    EXPECT_EQ(Parse(u"nome = '" + core::FromUtf8(text) + u"'"),
              fmt::format(R"((EQ (field 2 "nome") (const fldZSTRING "{}")))", text));
}

TEST(FilterParser, NestingIsLimited)
{
    // Returns depth copies of open, then inner, then depth copies of close. For example, nested(2,
    // u"(", u"x", u")") gives "((x))".
    auto nested = [](int depth, const char16_t* open, const char16_t* inner, const char16_t* close) {
        std::u16string s;
        for (int i = 0; i < depth; ++i)
            s += open;
        s += inner;
        for (int i = 0; i < depth; ++i)
            s += close;
        return s;
    };
    const std::string ok = R"((EQ (field 1 "codigo") (const fldINT32 1)))";
    // Thirty levels of parentheses are accepted and leave no node of their own in the tree.
    EXPECT_EQ(Parse(nested(30, u"(", u"codigo = 1", u")")), ok);
    // 100000 levels are refused with the nesting message.
    EXPECT_EQ(Parse(nested(100000, u"(", u"codigo = 1", u")")), Err("Filter expression nested too deeply"));
    // Each "not (" adds a level, so NOT chains hit the same depth limit.
    EXPECT_EQ(Parse(nested(100000, u"not (", u"ativo", u")")), Err("Filter expression nested too deeply"));
    // Nested function calls count as nesting too.
    EXPECT_EQ(Parse(nested(100000, u"upper(", u"nome", u")") + u" = 'x'"), Err("Filter expression nested too deeply"));
    // Chains of one logical operator are not nesting: only the size of the
    // format bounds them.
    std::u16string chain = u"codigo = 1";
    // Builds 5001 OR terms joined by one operator.
    for (int i = 0; i < 5000; ++i)
        chain += u" or codigo = 1";
    // The 5001-term chain fails on blob size, not on depth.
    EXPECT_EQ(Parse(chain), Err("Filter expression too long"));
    // Arithmetic still nests one level per term.
    std::u16string sum = u"codigo";
    // Each "+ 1" adds one ADD level on top of the previous sum.
    for (int i = 0; i < 5000; ++i)
        sum += u" + 1";
    // 5000 additions exceed the depth limit before the size limit.
    EXPECT_EQ(Parse(sum + u" > 1"), Err("Filter expression nested too deeply"));
}

// a OR b OR c ... with a thousand terms, through the parser, the blob, the
// engine's reader and compiler and the evaluator.
TEST(FilterParser, LongChainsOfOrAndAndFilterRecords)
{
    // Supplies the record buffer and the access object that the compiled program reads fields
    // through.
    Table table;
    // Joins terms relation1, relation2, ... relationN with op. For example, chain(u"codigo = ", u"
    // or ", 2) gives "codigo = 1 or codigo = 2".
    auto chain = [](const char16_t* relation, const char16_t* op, int terms = 1000) {
        std::u16string s;
        for (int k = 1; k <= terms; ++k)
            s += (k > 1 ? op : u"") + (relation + core::FromUtf8(std::to_string(k)));
        return s;
    };
    // Worked results: the OR chain keeps the samples in 1..1000, and the AND of "<>" keeps only 0
    // and 1001. The third case is codigo in 1..600 and not (codigo > 500), since the AND of "> k"
    // is simply "> 500", leaving 1, 2 and 500.
    struct Case {
        std::u16string text;
        std::vector<std::int32_t> kept;
    } cases[] = {
        {chain(u"codigo = ", u" or "), {1, 2, 500, 999, 1000}},
        {chain(u"codigo <> ", u" and "), {0, 1001}},
        {u"(" + chain(u"codigo = ", u" or ", 600) + u") and not (" + chain(u"codigo > ", u" and ", 500) + u")",
         {1, 2, 500}},
    };
    // The samples sit at and just past both ends of 1..1000.
    const std::int32_t values[] = {0, 1, 2, 500, 999, 1000, 1001};
    static const Fields fields;
    for (const auto& c : cases) {
        // The text goes straight to the constructor. There is no catch here, so a parse error
        // escapes and fails the test.
        data::TExprParser p(fields, true, nullptr, u"", kExt, {}, c.text);
        std::unique_ptr<ExprProgram> prog;
        // Compiles the blob against the table's access object, which later Test calls read
        // through.
        ASSERT_EQ(ExprProgram::Compile(p.FilterData().data(), p.FilterData().size(), table.access, prog), DBERR_NONE);
        std::vector<std::int32_t> kept;
        for (std::int32_t v : values) {
            Record r = table.NewRecord();
            // The field is set first, then access is pointed at this record's buffer; Test must
            // come after both.
            r.Set(kCodigo, v);
            table.access.SetRecord(r.data());
            Truth t;
            ASSERT_EQ(prog->Test(table.access, t), DBERR_NONE);
            // Only Truth::True keeps a value; any other result drops it.
            if (t == Truth::True)
                kept.push_back(v);
        }
        // Only the first 40 characters are shown, since the full text runs to thousands.
        EXPECT_EQ(kept, c.kept) << core::ToUtf8(c.text.substr(0, 40));
    }
}

TEST(FilterParser, ChainsAreWrittenInPreOrder)
{
    // Each node comes before its left subtree, which comes before its right
    // one, as for any other operator (node offsets follow the 10-byte header).
    static const Fields fields;
    // Same pattern as Parse: construction with empty text, then the real text through
    // SetExprParams.
    data::TExprParser p(fields, true, nullptr, u"", kExt, {}, u"");
    p.SetExprParams(u"codigo = 1 or codigo = 2 or codigo = 3", {}, kExt, u"");
    // The fixture helper walks the blob's node offsets and checks this order.
    exprtest::ExpectChainInPreOrder(p.FilterData());
}

TEST(FilterParser, OversizedExpressionIsRefused)
{
    // 8001 list items in total.
    std::u16string list = u"codigo in (1";
    for (int i = 0; i < 8000; ++i)
        list += u", 1";
    list += u")";
    // A long IN list is refused on size.
    EXPECT_EQ(Parse(list), Err("Filter expression too long"));
    // A single constant of 70000 characters is also too long for the format, unlike the
    // 300-character case above.
    const std::u16string longText(70000, u'a');
    EXPECT_EQ(Parse(u"nome = '" + longText + u"'"), Err("Filter expression too long"));
}

// Filter text through the parser, the engine's compiler and evaluator.
TEST(FilterParser, BlobFiltersRecords)
{
    Table table;
    // Records get codigo 1..6 in the order of names, so "> 2 and <= 4" keeps abc (3) and abbc (4).
    // "IN (1, 5)" keeps Ana and O'Brien. 'a_c' matches abc but not abbc. 'Al*' is case-sensitive,
    // keeping Alberto but not abc.
    struct Case {
        const char16_t* text;
        TFilterOptions fo;
        std::vector<const char*> kept;
    } cases[] = {
        {u"nome LIKE 'A%'", {}, {"Ana", "Alberto"}},
        {u"nome LIKE 'a_c'", {}, {"abc"}},
        {u"nome = 'Al*'", {}, {"Alberto"}},
        {u"nome = 'al*'", {TFilterOption::foCaseInsensitive}, {"Alberto"}},
        {u"nome = 'O''Brien' or nome = 'abbc'", {}, {"abbc", "O'Brien"}},
        {u"codigo > 2 and codigo <= 4", {}, {"abc", "abbc"}},
        {u"codigo IN (1, 5)", {}, {"Ana", "O'Brien"}},
        {u"nome IS NULL", {}, {""}},
    };
    // The sixth entry has no name, so that record's nome is never set.
    const char* names[] = {"Ana", "Alberto", "abc", "abbc", "O'Brien", nullptr};
    static const Fields fields;
    for (const auto& c : cases) {
        data::TExprParser p(fields, true, nullptr, u"", kExt, c.fo, c.text);
        std::unique_ptr<ExprProgram> prog;
        ASSERT_EQ(ExprProgram::Compile(p.FilterData().data(), p.FilterData().size(), table.access, prog), DBERR_NONE)
            << core::ToUtf8(c.text);
        std::vector<std::string> kept;
        for (int i = 0; i < 6; ++i) {
            Record r = table.NewRecord();
            r.Set(kCodigo, std::int32_t{i + 1});
            // Skipping Str leaves nome null, which is what "IS NULL" picks out.
            if (names[i])
                r.Str(kNome, names[i]);
            table.access.SetRecord(r.data());
            Truth t;
            ASSERT_EQ(prog->Test(table.access, t), DBERR_NONE);
            // The record without a name is reported as "".
            if (t == Truth::True)
                kept.push_back(names[i] ? names[i] : "");
        }
        // The const char* expectations are turned into strings. Order matters, and it follows
        // record order.
        EXPECT_EQ(kept, std::vector<std::string>(c.kept.begin(), c.kept.end())) << core::ToUtf8(c.text);
    }
}

} // namespace
} // namespace exprtest

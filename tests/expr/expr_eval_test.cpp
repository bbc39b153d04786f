// Evaluation of compiled expressions on records: comparisons, logic with
// blanks, arithmetic and its errors, LIKE, IN, functions, dates and defaults.
#include <gtest/gtest.h>

#include <climits>

#include "engine/expr/expr_like.h"
#include "expr_fixture.h"

namespace exprtest {
namespace {

// Field reference by position: no is both the field id and the index into names, so it must be one
// of the Fld values 1 to 9, which TestFields numbers in the same order.
ExprNode F(int no)
{
    // Entry 0 is a filler so that names[kCodigo] is "codigo". Compilation resolves a field by this
    // name, and CompileErrors shows that a name which matches no field fails with
    // DBERR_OBJNOTFOUND.
    static const char* names[] = {"", "codigo", "nome", "preco", "nasc", "ativo", "wnome", "grande", "hora", "pequeno"};
    return MakeField(static_cast<std::uint16_t>(no), names[no]);
}
ExprNode I(std::int32_t v) { return MakeIntConst(v); }
ExprNode D(double v) { return MakeFloatConst(v); }
ExprNode S(const char* s) { return MakeStringConst(s); }
ExprNode W(const char16_t* s) { return MakeUnicodeConst(s); }
// Builds a date constant in the same form Record::Set stores kNasc: the DayNo result copied as
// four bytes in native order, so Eq(F(kNasc), Date(...)) compares equal encodings.
ExprNode Date(int y, int m, int d)
{
    const std::int32_t day = DayNo(y, m, d);
    std::vector<std::uint8_t> v(4);
    std::memcpy(v.data(), &day, 4);
    return MakeConst(fldDATE, v);
}
ExprNode Bin(TCANOperator op, ExprNode l, ExprNode r) { return MakeBinary(op, std::move(l), std::move(r)); }
ExprNode Eq(ExprNode l, ExprNode r) { return Bin(coEQ, std::move(l), std::move(r)); }
ExprNode Fn(const char* name, std::vector<ExprNode> args) { return MakeFunc(name, std::move(args)); }

// N stands for False, not for a blank. U is what the comparisons below give when an operand is
// blank.
constexpr Truth T = Truth::True, N = Truth::False, U = Truth::Unknown;

class ExprEval : public ::testing::Test {
protected:
    // alice fills every field, while blank sets only codigo to 1. On blank every other field keeps
    // its blank marker, which is why most cases expect U there, while codigo cases get a definite
    // answer.
    ExprEval()
    {
        // grande holds 5'000'000'000, beyond 32 bits, so its comparison with 4e9 only holds if all
        // 64 bits are read. hora is milliseconds after midnight, (14*3600+30*60+5)*1000+123 =
        // 52205123, so hour, minute and second give 14, 30 and 5.
        alice.Set(kCodigo, std::int32_t{15})
            .Str(kNome, "Alice")
            .Set(kPreco, 9.5)
            .Set(kNasc, DayNo(2022, 4, 20))
            .Set(kAtivo, std::uint16_t{1})
            .WStr(kWNome, u"\u00c4rger")
            .Set(kGrande, std::int64_t{5'000'000'000})
            .Set(kHora, std::int32_t{(14 * 3600 + 30 * 60 + 5) * 1000 + 123})
            .Set(kPequeno, std::int16_t{7});
        blank.Set(kCodigo, std::int32_t{1});
    }

    // Compiles through a blob, hands rec's buffer to the table's access and runs the program as a
    // condition, so the record is read in place during the call.
    Truth Test(const ExprNode& tree, const Record& rec)
    {
        std::unique_ptr<ExprProgram> p;
        const EngineResult c = CompileTree(tree, table, p);
        EXPECT_EQ(c, DBERR_NONE) << DumpTree(tree);
        // A nonzero code is a failure already reported by the EXPECT above; returning U here keeps
        // the empty program pointer from being used.
        if (c)
            return U;
        table.access.SetRecord(rec.data());
        // Starting at U means a Test call that fails without writing out still yields Unknown
        // rather than an indeterminate value.
        Truth out = U;
        EXPECT_EQ(p->Test(table.access, out), DBERR_NONE) << DumpTree(tree);
        return out;
    }

    // Result code of compiling and, when that succeeds, evaluating.
    EngineResult Result(const ExprNode& tree, const Record& rec)
    {
        std::unique_ptr<ExprProgram> p;
        if (EngineResult c = CompileTree(tree, table, p))
            return c;
        table.access.SetRecord(rec.data());
        Value v;
        // The computed value is dropped and only the code is returned, so both compile and
        // evaluation failures reach the caller's expected code.
        return p->Evaluate(table.access, v);
    }

    // Declared before alice and blank so it is constructed first; both records take their layout
    // from table.fields through NewRecord.
    Table table;
    Record alice = table.NewRecord();
    Record blank = table.NewRecord();
};

// On blank, OR with a true term gives True and AND with a false term gives False even though the
// other term is Unknown. An IN list containing a null constant stays Unknown on both records, and
// on blank codigo = 1 is found in (1, 15, 20).
TEST_F(ExprEval, Conditions)
{
    // MakeCompare takes the operator, a case-insensitive flag and a partial length. With length 3,
    // "Ali" agrees with "Alice" on the first three characters and matches, while "Alx" does not;
    // length 0 compares whole strings.
    struct Case {
        // Integer division yields the exact quotient, 15 / 2 = 7.5. Adding 11 to the date
        // 2022-04-20 gives 2022-05-01, and the difference of two dates is a day count, 10.
        ExprNode tree;
        // substring is 1-based: substring(nome, 2, 3) on "Alice" is "lic", and substring(nome, 4)
        // runs to the end as "ce". A start of 0 counts one position before the first character, so
        // length 2 leaves only "A".
        Truth onAlice, onBlank;
    } cases[] = {
        {Eq(F(kCodigo), I(15)), T, N},
        {Bin(coNE, F(kCodigo), I(15)), N, T},
        {Bin(coGT, F(kCodigo), I(10)), T, N},
        {Bin(coLT, F(kCodigo), I(10)), N, T},
        {Bin(coGE, F(kCodigo), I(15)), T, N},
        {Bin(coLE, F(kCodigo), I(14)), N, T},
        {Bin(coAND, Bin(coGT, F(kCodigo), I(10)), Bin(coLT, F(kCodigo), I(20))), T, N},
        {Bin(coGT, F(kPreco), I(9)), T, U},
        {Eq(F(kPreco), D(9.5)), T, U},
        {Bin(coGT, F(kGrande), D(4e9)), T, U},
        {Eq(F(kPequeno), I(7)), T, U},
        // strings under the collation; case-insensitive and partial compare nodes
        {Eq(F(kNome), S("Alice")), T, U},
        {Bin(coLT, F(kNome), S("bob")), T, U},
        {Bin(coGT, F(kNome), S("alice")), T, U}, // tertiary: upper case after lower case
        {Eq(F(kNome), S("alice")), N, U},
        {MakeCompare(coEQ, true, 0, F(kNome), S("ALICE")), T, U},
        {MakeCompare(coEQ, false, 3, F(kNome), S("Ali")), T, U},
        {MakeCompare(coEQ, false, 3, F(kNome), S("Alx")), N, U},
        {MakeCompare(coEQ, true, 2, F(kNome), S("al")), T, U},
        // LIKE
        {Bin(coLIKE, F(kNome), S("A%")), T, U},
        {Bin(coLIKE, F(kNome), S("a%")), N, U},
        {MakeCompare(coLIKE, true, 0, F(kNome), S("a%")), T, U},
        {Bin(coLIKE, F(kNome), S("%ic%")), T, U},
        {Bin(coLIKE, F(kNome), S("_lice")), T, U},
        {Bin(coLIKE, F(kNome), S("A_ce")), N, U},
        {Bin(coLIKE, F(kWNome), W(u"\u00c4%")), T, U},
        {Bin(coLIKE, F(kWNome), W(u"_rger")), T, U},
        // blanks and three-valued logic
        {MakeUnary(coISBLANK, F(kNome)), N, T},
        {MakeUnary(coNOTBLANK, F(kNome)), T, N},
        {MakeUnary(coNOT, Eq(F(kNome), S("x"))), T, U},
        {Bin(coOR, Eq(F(kNome), S("x")), Eq(F(kCodigo), I(1))), N, T},
        {Bin(coAND, Eq(F(kNome), S("x")), Eq(F(kCodigo), I(1))), N, U},
        {Bin(coAND, Eq(F(kNome), S("Alice")), Eq(F(kCodigo), I(2))), N, N},
        {Eq(F(kCodigo), MakeNullConst(fldINT32)), U, U},
        // IN
        {MakeIn(F(kCodigo), {I(1), I(15), I(20)}), T, T},
        {MakeIn(F(kCodigo), {I(2), I(3)}), N, N},
        {MakeIn(F(kNome), {S("Bob"), S("Alice")}), T, U},
        {MakeIn(F(kCodigo), {I(2), MakeNullConst(fldINT32)}), U, U},
        // Boolean fields
        {Bin(coNE, F(kAtivo), MakeBoolConst(false)), T, U},
        {MakeUnary(coNOT, Bin(coNE, F(kAtivo), MakeBoolConst(false))), N, U},
        // wide strings, also against 8-bit constants
        {Eq(F(kWNome), W(u"\u00c4rger")), T, U},
        {Eq(F(kWNome), S("\xc3\x84rger")), T, U},
        {Eq(Fn("upper", {F(kWNome)}), W(u"\u00c4RGER")), T, U},
        // arithmetic
        {Eq(Bin(coADD, F(kCodigo), I(5)), I(20)), T, N},
        {Eq(Bin(coSUB, F(kCodigo), I(20)), I(-5)), T, N},
        {Eq(Bin(coMUL, F(kCodigo), I(2)), I(30)), T, N},
        {Eq(Bin(coDIV, F(kCodigo), I(2)), D(7.5)), T, N},
        {Eq(Bin(coDIV, F(kCodigo), F(kPequeno)), D(15.0 / 7)), T, U},
        {Eq(Bin(coDIV, F(kPreco), I(2)), D(4.75)), T, U},
        {Eq(MakeUnary(coMINUS, F(kCodigo)), I(-15)), T, N},
        {Eq(Bin(coADD, F(kNome), S("x")), S("Alicex")), T, U},
        // functions
        {Eq(Fn("upper", {F(kNome)}), S("ALICE")), T, U},
        {Eq(Fn("LOWER", {F(kNome)}), S("alice")), T, U},
        {Eq(Fn("trim", {S("  x  ")}), S("x")), T, T},
        {Eq(Fn("trimleft", {S("  x  ")}), S("x  ")), T, T},
        {Eq(Fn("TrimRight", {S("  x  ")}), S("  x")), T, T},
        {Eq(Fn("trim", {S("--x-"), S("-")}), S("x")), T, T},
        {Eq(Fn("substring", {F(kNome), I(2), I(3)}), S("lic")), T, U},
        {Eq(Fn("substring", {F(kNome), I(4)}), S("ce")), T, U},
        {Eq(Fn("substring", {F(kNome), I(0), I(2)}), S("A")), T, U},
        {Eq(Fn("year", {F(kNasc)}), I(2022)), T, U},
        {Eq(Fn("month", {F(kNasc)}), I(4)), T, U},
        {Eq(Fn("day", {F(kNasc)}), I(20)), T, U},
        {Eq(Fn("hour", {F(kHora)}), I(14)), T, U},
        {Eq(Fn("minute", {F(kHora)}), I(30)), T, U},
        {Eq(Fn("second", {F(kHora)}), I(5)), T, U},
        // every part of a date or a time: a date's time is midnight, a time's
        // date the day count's origin (1899-12-30)
        {Eq(Fn("hour", {F(kNasc)}), I(0)), T, U},
        {Eq(Fn("second", {F(kNasc)}), I(0)), T, U},
        {Eq(Fn("year", {F(kHora)}), I(1899)), T, U},
        {Eq(Fn("month", {F(kHora)}), I(12)), T, U},
        {Eq(Fn("day", {F(kHora)}), I(30)), T, U},
        {Bin(coGT, Fn("getdate", {}), F(kNasc)), T, U},
        // dates
        {Eq(F(kNasc), Date(2022, 4, 20)), T, U},
        {Bin(coGT, F(kNasc), S("2022-01-01")), T, U},
        {Eq(Bin(coADD, F(kNasc), I(11)), Date(2022, 5, 1)), T, U},
        {Eq(Bin(coSUB, F(kNasc), Date(2022, 4, 10)), D(10)), T, U},
    };
    // Every case is compiled afresh inside Test for each record, and the dumped tree in the
    // message identifies the failing case.
    for (const auto& c : cases) {
        EXPECT_EQ(Test(c.tree, alice), c.onAlice) << DumpTree(c.tree);
        EXPECT_EQ(Test(c.tree, blank), c.onBlank) << DumpTree(c.tree);
    }
}

// Faults come back as result codes from Evaluate, not as Unknown: division or modulo by zero, a
// modulo whose operand has left the 64-bit range, and a float product that overflows. INT_MIN mod
// -1, which is undefined for native C++ ints, evaluates to 0 here.
TEST_F(ExprEval, ArithmeticFaultsAreErrors)
{
    Record minInt = table.NewRecord();
    // preco is 1.0, so preco * 1e308 is exactly 1e308 and still finite, while a further * 10
    // exceeds the double range. grande at LLONG_MIN makes grande - 1 leave 64 bits.
    minInt.Set(kCodigo, std::int32_t{INT_MIN}).Set(kGrande, std::int64_t{LLONG_MIN}).Set(kPreco, 1.0);
    struct Case {
        ExprNode tree;
        EngineResult expected;
    } cases[] = {
        {Eq(Bin(coDIV, F(kCodigo), I(0)), I(1)), DBERR_OUTOFRANGE},
        {Eq(Bin(coMOD, F(kCodigo), I(0)), I(1)), DBERR_OUTOFRANGE},
        {Eq(Bin(coMOD, Bin(coSUB, F(kGrande), I(1)), I(7)), I(1)), DBERR_OUTOFRANGE}, // no integer left
        {Eq(Bin(coDIV, F(kPreco), D(0)), I(1)), DBERR_OUTOFRANGE},
        {Eq(Bin(coMUL, F(kPreco), D(1e308)), D(1)), DBERR_NONE},
        {Eq(Bin(coMUL, Bin(coMUL, F(kPreco), D(1e308)), D(10)), D(1)), DBERR_OUTOFRANGE},
        {Eq(Bin(coMOD, F(kCodigo), I(-1)), I(0)), DBERR_NONE},
        {Eq(Bin(coDIV, F(kCodigo), I(2)), I(1)), DBERR_NONE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Result(c.tree, minInt), c.expected) << DumpTree(c.tree);
}

// An integer result that overflows its operands' width is carried on in 64 bits and, beyond those,
// as a double. The cases compare against double constants so the widened value itself is checked.
TEST_F(ExprEval, IntegerArithmeticGoesPastItsFieldsWidth)
{
    Record minInt = table.NewRecord();
    // pequeno is -2 and 2 on the two records. This is enough to show widening: INT_MAX * 2 =
    // 4294967294 and INT_MAX / 2 = 1073741823.5.
    minInt.Set(kCodigo, std::int32_t{INT_MIN}).Set(kGrande, std::int64_t{LLONG_MIN}).Set(kPequeno, std::int16_t{-2});
    Record maxInt = table.NewRecord();
    maxInt.Set(kCodigo, std::int32_t{INT_MAX}).Set(kGrande, std::int64_t{LLONG_MAX}).Set(kPequeno, std::int16_t{2});
    // On minInt, grande - codigo is -9223372036854775808 + 2147483648 = -9223372034707292160,
    // which still fits in 64 bits. LLONG_MAX + LLONG_MAX = 18446744073709551614 does not fit and
    // becomes a double.
    struct Case {
        ExprNode tree;
        // Refers to minInt or maxInt, locals that outlive the cases array.
        const Record& rec;
    } cases[] = {
        // results that no longer fit the fields' width: 64 bits, then a double
        {Eq(Bin(coDIV, F(kCodigo), I(-1)), D(2147483648.0)), minInt},
        {Eq(Bin(coDIV, F(kGrande), I(-1)), D(9223372036854775808.0)), minInt},
        {Eq(Bin(coMUL, F(kCodigo), I(2)), D(-4294967296.0)), minInt},
        {Eq(Bin(coSUB, F(kCodigo), I(1)), D(-2147483649.0)), minInt},
        {Eq(MakeUnary(coMINUS, F(kCodigo)), D(2147483648.0)), minInt},
        {Eq(MakeUnary(coMINUS, F(kGrande)), D(9223372036854775808.0)), minInt},
        {Eq(Bin(coADD, F(kCodigo), F(kCodigo)), D(4294967294.0)), maxInt},
        {Eq(Bin(coMUL, F(kCodigo), F(kPequeno)), D(4294967294.0)), maxInt},
        {Eq(Bin(coADD, F(kGrande), F(kGrande)), D(18446744073709551614.0)), maxInt},
        {Eq(Bin(coSUB, Bin(coADD, F(kGrande), F(kGrande)), F(kGrande)), D(9223372036854775807.0)), maxInt},
        {Eq(Bin(coSUB, F(kGrande), F(kCodigo)), D(-9223372034707292160.0)), minInt},
        // integers divide to the exact quotient
        {Eq(Bin(coDIV, F(kCodigo), F(kPequeno)), D(1073741823.5)), maxInt},
        {Eq(Bin(coDIV, F(kPequeno), I(4)), D(-0.5)), minInt},
        // results that fit stay integers
        {Eq(Bin(coSUB, F(kCodigo), F(kCodigo)), I(0)), maxInt},
        {Eq(Bin(coMOD, F(kCodigo), F(kPequeno)), I(1)), maxInt},
    };
    // Each tree must come out True on its record; a compile failure also shows through Test's own
    // EXPECT.
    for (const auto& c : cases)
        EXPECT_EQ(Test(c.tree, c.rec), T) << DumpTree(c.tree);
}

// A string constant is converted to the integer field's type at compile time, so "12" compiles and
// "abc" is a type mismatch. The field name, not its id, decides the lookup and matches regardless
// of case, so id 1 named "xyz" is not found while "CODIGO" is.
TEST_F(ExprEval, CompileErrors)
{
    // An aggregate such as sum gets the same code as an unknown function name. Functions check
    // their argument count and types, so upper with no argument or with an integer argument is
    // refused.
    struct Case {
        ExprNode tree;
        EngineResult expected;
    } cases[] = {
        {Eq(F(kCodigo), S("abc")), DBERR_TYPEMISMATCH},
        {Eq(F(kCodigo), S("12")), DBERR_NONE},
        {Eq(Bin(coADD, F(kNome), F(kCodigo)), S("x")), DBERR_TYPEMISMATCH},
        {MakeUnary(coNOT, F(kCodigo)), DBERR_TYPEMISMATCH},
        {Bin(coLIKE, F(kCodigo), S("1%")), DBERR_TYPEMISMATCH},
        {Bin(coAND, F(kCodigo), Eq(F(kCodigo), I(1))), DBERR_TYPEMISMATCH},
        {Eq(F(kNasc), S("not a date")), DBERR_TYPEMISMATCH},
        {Eq(F(kNasc), F(kHora)), DBERR_TYPEMISMATCH},
        {Eq(MakeField(1, "xyz"), I(1)), DBERR_OBJNOTFOUND},
        {Eq(MakeField(1, "CODIGO"), I(15)), DBERR_NONE},
        {Eq(Fn("sum", {F(kCodigo)}), I(1)), DBERR_NOTSUPPORTED},
        {Eq(Fn("nope", {F(kCodigo)}), I(1)), DBERR_NOTSUPPORTED},
        {Eq(Fn("upper", {}), S("x")), DBERR_TYPEMISMATCH},
        {Eq(Fn("upper", {F(kCodigo)}), S("x")), DBERR_TYPEMISMATCH},
        {Eq(Fn("substring", {F(kNome)}), S("x")), DBERR_TYPEMISMATCH},
        {Eq(Fn("substring", {F(kNome), S("a")}), S("x")), DBERR_TYPEMISMATCH},
        {Eq(Fn("year", {F(kNome)}), I(1)), DBERR_TYPEMISMATCH},
        {Eq(F(kCodigo), MakeConst(fldINT32, {1, 2})), DBERR_INVALIDPARAM}, // constant too short
        {Eq(F(kCodigo), MakeConst(fldBLOB, {1, 2, 3, 4})), DBERR_NOTSUPPORTED},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Result(c.tree, alice), c.expected) << DumpTree(c.tree);
}

// A program may compile to a non-Boolean value. Test then refuses it with DBERR_TYPEMISMATCH,
// while Evaluate returns the Int 15 + 1 = 16.
TEST_F(ExprEval, NonBooleanExpressionIsNoCondition)
{
    std::unique_ptr<ExprProgram> p;
    ASSERT_EQ(CompileTree(Bin(coADD, F(kCodigo), I(1)), table, p), DBERR_NONE);
    table.access.SetRecord(alice.data());
    Truth t;
    EXPECT_EQ(p->Test(table.access, t), DBERR_TYPEMISMATCH);
    Value v;
    ASSERT_EQ(p->Evaluate(table.access, v), DBERR_NONE);
    EXPECT_EQ(v.type, VType::Int);
    EXPECT_EQ(v.i, 16);
}

// ASSIGN takes the value as its left operand and the target field as its right. The program
// reports preco as assigned, reads only codigo, and converts 15 + 1 to preco's Float type, 16.0. A
// string value for the integer field codigo fails at compile time.
TEST_F(ExprEval, DefaultValueAssignsConvertedResult)
{
    std::unique_ptr<ExprProgram> p;
    ASSERT_EQ(CompileTree(Bin(coASSIGN, Bin(coADD, F(kCodigo), I(1)), F(kPreco)), table, p), DBERR_NONE);
    EXPECT_EQ(p->AssignedField(), kPreco);
    EXPECT_EQ(p->FieldsRead(), std::vector<int>{kCodigo});
    table.access.SetRecord(alice.data());
    Value v;
    ASSERT_EQ(p->Evaluate(table.access, v), DBERR_NONE);
    EXPECT_EQ(v.type, VType::Float);
    EXPECT_EQ(v.f, 16.0);
    EXPECT_EQ(CompileTree(Bin(coASSIGN, S("x"), F(kCodigo)), table, p), DBERR_TYPEMISMATCH);
}

// Calls LikePattern directly with the case-insensitive flag off. An underscore takes exactly one
// character, % takes any run including none, and a backslash makes the next % or _ literal. In the
// UTF-8 "ação" each of the two underscores consumes one multi-byte character.
TEST_F(ExprEval, LikeWithUnderscoreMatchesExactlyOneCharacter)
{
    struct Case {
        const char* subject;
        const char* pattern;
        bool match;
    } cases[] = {
        {"abc", "a_c", true},
        {"abbc", "a_c", false},
        {"ac", "a_c", false},
        {"Ana", "A%", true},
        {"ana", "A%", false},
        {"", "%", true},
        {"", "_", false},
        {"abc", "%%", true},
        {"abc", "a%%c", true},
        {"a%c", "a\\%c", true},
        {"abc", "a\\%c", false},
        {"a_c", "a\\_c", true},
        {"abc", "a\\_c", false},
        {"ação", "a__o", true},
        {"ação", "a_o", false},
        {"xyz", "%y%", true},
        {"mississippi", "%iss%pi", true},
        {"mississippi", "m%s_s%i", true},
        {"abc", "abc", true},
        {"abcd", "abc", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LikePattern::FromUtf8(c.pattern, false).Match(std::string_view(c.subject)), c.match)
            << c.subject << " LIKE " << c.pattern;
    }
    // Through the evaluator on the field nome.
    Record abc = table.NewRecord(), abbc = table.NewRecord();
    // These records carry only nome; the evaluator must agree with the direct LikePattern results
    // above.
    abc.Str(kNome, "abc");
    abbc.Str(kNome, "abbc");
    EXPECT_EQ(Test(Bin(coLIKE, F(kNome), S("a_c")), abc), T);
    EXPECT_EQ(Test(Bin(coLIKE, F(kNome), S("a_c")), abbc), N);
}

// A backtracking matcher would try a huge number of ways to place twelve % runs over 4000 'a's
// before failing on the final b. The call must finish and return false, and the same pattern
// ending in % matches.
TEST_F(ExprEval, LikeStaysLinearOnPathologicalPatterns)
{
    const std::string subject(4000, 'a');
    const auto pattern = LikePattern::FromUtf8("%a%a%a%a%a%a%a%a%a%a%a%a%b", false);
    EXPECT_FALSE(pattern.Match(std::string_view(subject)));
    EXPECT_TRUE(LikePattern::FromUtf8("%a%a%a%a%a%a%a%a%a%a%a%a%", false).Match(std::string_view(subject)));
    // Case-insensitive UTF-16 pattern: ä matches Ä and B matches b, while a final c fails.
    const auto caseless = LikePattern::FromUtf16(u"%\u00e4%B", true);
    EXPECT_TRUE(caseless.Match(std::u16string_view(u"x\u00c4yb")));
    EXPECT_FALSE(caseless.Match(std::u16string_view(u"x\u00c4yc")));
}

} // namespace
} // namespace exprtest

namespace exprtest {
namespace {

// A table whose 8-bit text is Latin-1 (one byte per character) and whose
// memo contents come from the side.
class Latin1Access : public RecordBufferAccess {
public:
    using RecordBufferAccess::RecordBufferAccess;
    // With TextIsUtf8 false, 8-bit text goes through WidenText and NarrowText instead of being
    // read as UTF-8.
    bool TextIsUtf8() const override { return false; }
    std::u16string WidenText(std::string_view s) const override { return Widen(s); }
    // A character that does not fit in one byte has no Latin-1 form and is written as '?'.
    std::string NarrowText(std::u16string_view s) const override
    {
        std::string out;
        for (char16_t c : s)
            out.push_back(c < 256 ? static_cast<char>(c) : '?');
        return out;
    }
    // Both sides are widened byte by byte and compared as UTF-16 with the ci flag, so collation
    // and case folding see real characters.
    int CompareText(std::string_view a, std::string_view b, bool ci) const override
    {
        return CompareWideText(Widen(a), Widen(b), ci);
    }
    // Ignores the field index and always succeeds with memo, so every memo field reads the same
    // text.
    bool BlobValue(int, std::string& out) const override
    {
        out = memo;
        return true;
    }
    std::string memo;

private:
    static std::u16string Widen(std::string_view s)
    {
        std::u16string out;
        // The unsigned char cast maps bytes 0x80 to 0xFF to U+0080 to U+00FF instead of
        // sign-extending them.
        for (char c : s)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
        return out;
    }
};

// Each byte is one character in this table, so "A__o" matches the four-byte name and "A_o" does
// not. A partial compare of length 2 ignores everything past the first two characters.
TEST(ExprEvalText, SingleByteTablesAndMemos)
{
    IcuCollation collation("pt");
    DSFLDDesc memo = Desc("obs", fldBLOB, 4);
    memo.iFldSubType = fldstMEMO;
    // The same descriptors are laid out twice so that access and rec agree on offsets and blank
    // markers.
    Latin1Access access(Layout({Desc("nome", fldZSTRING, 31, 30), memo}), collation);
    Record rec(Layout({Desc("nome", fldZSTRING, 31, 30), memo}));
    // The int32 written to obs only clears its blank marker; the memo's text comes from
    // access.memo through BlobValue.
    rec.Str(1, "A\xe7\xe3o").Set(2, std::int32_t{1}); // "Ação" in Latin-1
    access.memo = "nota: urgente";
    access.SetRecord(rec.data());
    struct Case {
        ExprNode tree;
        Truth expected;
    } cases[] = {
        {MakeBinary(coLIKE, MakeField(1, "nome"), MakeStringConst("A__o")), Truth::True},
        {MakeBinary(coLIKE, MakeField(1, "nome"), MakeStringConst("A_o")), Truth::False},
        {MakeCompare(coLIKE, true, 0, MakeField(1, "nome"), MakeStringConst("a\xc7\xc3o")), Truth::True},
        {MakeCompare(coEQ, false, 2, MakeField(1, "nome"), MakeStringConst("A\xe7zz")), Truth::True},
        {MakeBinary(coEQ, MakeFunc("upper", {MakeField(1, "nome")}), MakeStringConst("A\xc7\xc3O")), Truth::True},
        {MakeBinary(coLIKE, MakeField(2, "obs"), MakeStringConst("%urgente")), Truth::True},
        {MakeBinary(coLIKE, MakeField(2, "obs"), MakeStringConst("urgente%")), Truth::False},
    };
    // Each tree is encoded and compiled directly against the custom access, since CompileTree only
    // takes a Table.
    for (const auto& c : cases) {
        std::unique_ptr<ExprProgram> p;
        std::vector<std::uint8_t> blob;
        ASSERT_EQ(EncodeTree(c.tree, blob), DBERR_NONE);
        ASSERT_EQ(ExprProgram::Compile(blob.data(), blob.size(), access, p), DBERR_NONE) << DumpTree(c.tree);
        Truth t = Truth::Unknown;
        ASSERT_EQ(p->Test(access, t), DBERR_NONE) << DumpTree(c.tree);
        EXPECT_EQ(t, c.expected) << DumpTree(c.tree);
    }
    // Without blob contents, memos cannot be evaluated.
    RecordBufferAccess plain(Layout({Desc("nome", fldZSTRING, 31, 30), memo}), collation);
    plain.SetRecord(rec.data());
    std::unique_ptr<ExprProgram> p;
    std::vector<std::uint8_t> blob;
    ASSERT_EQ(EncodeTree(MakeBinary(coLIKE, MakeField(2, "obs"), MakeStringConst("%")), blob), DBERR_NONE);
    ASSERT_EQ(ExprProgram::Compile(blob.data(), blob.size(), plain, p), DBERR_NONE);
    Truth t;
    EXPECT_EQ(p->Test(plain, t), DBERR_NOTSUPPORTED);
}

// A double-byte code page in the manner of Shift-JIS: 0x81-0x9F and 0xE0-0xFC
// lead a two-byte character.
class DoubleByteAccess : public RecordBufferAccess {
public:
    using RecordBufferAccess::RecordBufferAccess;
    bool TextIsUtf8() const override { return false; }
    // A lead byte and its follower become one code unit, lead * 256 + follower; for example 0x81
    // 0x40 gives 0x8140. Other bytes map to themselves, and a lead byte with nothing after it
    // yields '?' and ends the text.
    std::u16string WidenText(std::string_view s) const override
    {
        std::u16string out;
        for (std::size_t k = 0; k < s.size(); ++k) {
            const auto b = static_cast<unsigned char>(s[k]);
            if ((b >= 0x81 && b <= 0x9F) || b >= 0xE0) {
                if (k + 1 == s.size()) {
                    out.push_back(u'?');
                    break;
                }
                out.push_back(static_cast<char16_t>((b << 8) | static_cast<unsigned char>(s[++k])));
            } else {
                out.push_back(static_cast<char16_t>(b));
            }
        }
        return out;
    }
    // Widening first lets the collation see one unit per two-byte character.
    int CompareText(std::string_view a, std::string_view b, bool ci) const override
    {
        return CompareWideText(WidenText(a), WidenText(b), ci);
    }
};

// The program is compiled once and run on each record in turn. Partial length 2 counts characters,
// so the constant's four bytes are two characters. A longer value sharing them matches; a value
// with a different second character, or with only the first, does not.
TEST(ExprEvalText, PartialCompareOnADoubleByteTableCountsCharacters)
{
    IcuCollation collation("ja");
    const auto fields = Layout({Desc("nome", fldZSTRING, 31, 30)});
    DoubleByteAccess access(fields, collation);
    const std::string nihon = "\x93\xfa\x96\x7b"; // two characters, four bytes
    struct Case {
        std::string value;
        Truth expected;
    } cases[] = {
        {nihon + "\x8c\xea", Truth::True},
        {nihon, Truth::True},
        {"\x93\xfa\x95\xc4", Truth::False}, // same first character only
        {"\x93\xfa", Truth::False},
    };
    std::vector<std::uint8_t> blob;
    ASSERT_EQ(EncodeTree(MakeCompare(coEQ, false, 2, MakeField(1, "nome"), MakeStringConst(nihon)), blob), DBERR_NONE);
    std::unique_ptr<ExprProgram> p;
    ASSERT_EQ(ExprProgram::Compile(blob.data(), blob.size(), access, p), DBERR_NONE);
    for (const auto& c : cases) {
        // A fresh record per case; access reads its buffer only within this iteration.
        Record rec(fields);
        rec.Str(1, c.value);
        access.SetRecord(rec.data());
        Truth t = Truth::Unknown;
        ASSERT_EQ(p->Test(access, t), DBERR_NONE);
        EXPECT_EQ(t, c.expected) << testing::PrintToString(c.value);
    }
}

} // namespace
} // namespace exprtest

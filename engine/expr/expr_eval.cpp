// Evaluation of a compiled expression on one record.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "core/datetime.h"
#include "core/ustring.h"
#include "engine/expr/expr_compiled.h"

namespace engine::expr {

namespace {

// Evaluates a compiled CNode tree against one record that is reached through IExprRecordAccess.
// Evaluator walks the tree recursively, and a null operand mostly turns the whole result null,
// while AND, OR, IN and the blank tests follow three-valued rules. Errors are thrown as EvalError
// by Fail and turned into result codes only in Evaluate. Text that is built during evaluation
// lives in the State scratch buffers, which Evaluate resets, so a returned value stays valid until
// the next Evaluate. Test and AsStoredLike match a simple LIKE filter straight against the stored
// bytes.
[[noreturn]] void Fail(EngineResult code) { throw EvalError{code}; }

// Date arithmetic and Stamp results must stay between day 1 and this day number, both ends
// included.
constexpr std::int64_t kMaxDay = 3652059; // 9999-12-31

Value MakeBool(bool b)
{
    Value v;
    v.type = VType::Bool;
    v.b = b;
    return v;
}

// Int values are always held in 64 bits. With bits 32, a result outside the int32 range fails
// instead of wrapping, so 2147483647 + 1 fails when the node is 32 bits wide.
Value MakeInt(std::int64_t i, int bits)
{
    if (bits == 32 && (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max()))
        Fail(DBERR_OUTOFRANGE);
    Value v;
    v.type = VType::Int;
    v.i = i;
    return v;
}

// An infinite or NaN result fails with DBERR_OUTOFRANGE. The type parameter lets Stamp results go
// through the same check.
Value MakeFloat(double f, VType type = VType::Float)
{
    if (!std::isfinite(f))
        Fail(DBERR_OUTOFRANGE);
    Value v;
    v.type = type;
    v.f = f;
    return v;
}

// The caller must pass an Int or a Float. Any other type is read through f.
double AsDouble(const Value& v) { return v.type == VType::Int ? static_cast<double>(v.i) : v.f; }

// One Evaluator is built for each Evaluate call. It reaches the record through St.rec, which
// Evaluate has just set.
class Evaluator {
public:
    explicit Evaluator(ExprProgram::State& st) : St(st), Rec(*st.rec) {}

    Value Eval(const CNode& n)
    {
        switch (n.kind) {
        case CKind::Field: return Field(n);
        case CKind::Const: return n.constant;
        case CKind::Not: {
            const Value v = Eval(n.kids[0]);
            return v.type == VType::Null ? v : MakeBool(!v.b);
        }
        case CKind::And:
        case CKind::Or: return Logic(n);
        case CKind::IsBlank: return MakeBool(IsBlank(n.kids[0]));
        case CKind::NotBlank: return MakeBool(!IsBlank(n.kids[0]));
        case CKind::Neg: {
            const Value v = Eval(n.kids[0]);
            if (v.type == VType::Null)
                return v;
            if (v.type == VType::Float)
                return MakeFloat(-v.f);
            // The int64 minimum has no positive int64 counterpart, so its negation becomes the
            // Float 9223372036854775808.0.
            if (v.i == std::numeric_limits<std::int64_t>::min())
                return MakeFloat(-static_cast<double>(v.i));
            // MakeInt checks the node's width, so negating -2147483648 fails when the node is 32
            // bits wide.
            return MakeInt(-v.i, n.intBits);
        }
        case CKind::Compare: return Compare(n);
        case CKind::Like: return Like(n);
        case CKind::In: return In(n);
        case CKind::Arith: return Arith(n);
        case CKind::Func: return Func(n);
        }
        // Only a kind outside the enum reaches this point.
        Fail(DBERR_INVALIDPARAM);
    }

private:
    Value Field(const CNode& n)
    {
        // A null field gives an untyped null Value. The stored bytes are never read in that case.
        if (Rec.IsNull(n.fieldNo))
            return Value{};
        Value v;
        // The common storage types inline; the rest through the general decoder.
        if (n.fldType == fldINT32) {
            std::int32_t i;
            // The bytes are copied into a local because the field offset need not be aligned for
            // an int32.
            std::memcpy(&i, Rec.FieldValue(n.fieldNo), 4);
            v.type = VType::Int;
            v.i = i;
            return v;
        }
        if (n.fldType == fldZSTRING) {
            const auto* c = reinterpret_cast<const char*>(Rec.FieldValue(n.fieldNo));
            v.type = VType::Str;
            // A zstring may fill all fldLen bytes without a terminator, so strnlen caps the
            // length. The view points into the record's buffer.
            v.s = std::string_view(c, strnlen(c, static_cast<std::size_t>(n.fldLen)));
            return v;
        }
        if (n.fldType == fldBLOB)
            return Memo(n);
        // Only a WStr result needs a fresh wide buffer. Other decoded values are given the shared
        // unusedWide store.
        std::u16string& wide = n.type == VType::WStr ? St.NewWScratch() : St.unusedWide;
        if (!DecodeStored(n.fldType, Rec.FieldValue(n.fieldNo), static_cast<std::size_t>(n.fldLen), v, wide))
            Fail(DBERR_OUTOFRANGE);
        return v;
    }

    // The blob is read into scratch. Str keeps the bytes as they are. Otherwise each byte pair is
    // a little-endian UTF-16 unit, and an odd last byte is dropped: 41 00 42 00 gives "AB".
    Value Memo(const CNode& n)
    {
        std::string& bytes = St.NewScratch();
        if (!Rec.BlobValue(n.fieldNo, bytes))
            Fail(DBERR_NOTSUPPORTED);
        Value v;
        v.type = n.type;
        if (n.type == VType::Str) {
            v.s = bytes;
            return v;
        }
        std::u16string& wide = St.NewWScratch();
        wide.resize(bytes.size() / 2);
        for (std::size_t k = 0; k < wide.size(); ++k)
            wide[k] = static_cast<char16_t>(static_cast<std::uint8_t>(bytes[2 * k]) |
                                            (static_cast<std::uint8_t>(bytes[2 * k + 1]) << 8));
        v.w = wide;
        return v;
    }

    bool IsBlank(const CNode& n)
    {
        // A field is tested through IsNull, so its value is never decoded.
        if (n.kind == CKind::Field)
            return Rec.IsNull(n.fieldNo);
        return Eval(n).type == VType::Null;
    }

    // Three-valued AND and OR. One deciding operand ends the loop at once, and a null only matters
    // when nothing decides. AND(null, false) is false, AND(true, null) is null, and OR(null, true)
    // is true.
    Value Logic(const CNode& n)
    {
        const bool isAnd = n.kind == CKind::And;
        bool unknown = false;
        for (const auto& k : n.kids) {
            const Value v = Eval(k);
            if (v.type == VType::Null)
                unknown = true;
            else if (v.b != isAnd)
                return MakeBool(!isAnd); // false under AND, true under OR decides
        }
        return unknown ? Value{} : MakeBool(isAnd);
    }

    // Str text is widened through the record's conversion into wide scratch, so the returned view
    // outlives this call.
    std::u16string_view Wide(const Value& v)
    {
        if (v.type == VType::WStr)
            return v.w;
        std::u16string& s = St.NewWScratch();
        s = Rec.WidenText(v.s);
        return s;
    }

    // Bytes of the first `chars` characters of UTF-8 or single-byte text.
    std::size_t Prefix8(std::string_view s, std::size_t chars) const
    {
        return St.utf8 ? Utf8Prefix(s, chars) : std::min(s.size(), chars);
    }

    // Returns -1, 0 or 1. The branch is chosen by the pair of types, in the order shown. ci and
    // partial only affect text, and partial is the number of leading characters compared.
    int Compare(const Value& a, const Value& b, bool ci, std::uint16_t partial)
    {
        const VType x = a.type, y = b.type;
        if (x == VType::Int && y == VType::Int)
            return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
        // Here the leading characters can only be counted after both sides are widened to UTF-16.
        if (x == VType::Str && y == VType::Str && partial && !St.utf8 && St.byteMap.empty()) {
            // A multi-byte code page: the leading characters are cut in UTF-16.
            const std::u16string_view l = Wide(a), r = Wide(b);
            return Rec.CompareWideText(l.substr(0, Utf16Prefix(l, partial)), r.substr(0, Utf16Prefix(r, partial)), ci);
        }
        if (x == VType::Str && y == VType::Str) {
            std::string_view l = a.s, r = b.s;
            // With partial 3, "abcdef" and "abcxyz" compare equal. Without UTF-8, Prefix8 counts
            // one byte per character.
            if (partial) {
                l = l.substr(0, Prefix8(l, partial));
                r = r.substr(0, Prefix8(r, partial));
            }
            return Rec.CompareText(l, r, ci);
        }
        if ((x == VType::Str || x == VType::WStr) && (y == VType::Str || y == VType::WStr)) {
            std::u16string_view l = Wide(a), r = Wide(b);
            if (partial) {
                l = l.substr(0, Utf16Prefix(l, partial));
                r = r.substr(0, Utf16Prefix(r, partial));
            }
            return Rec.CompareWideText(l, r, ci);
        }
        // A mix of Int and Float is compared as doubles.
        if ((x == VType::Int || x == VType::Float) && (y == VType::Int || y == VType::Float)) {
            const double l = AsDouble(a), r = AsDouble(b);
            return l < r ? -1 : (l > r ? 1 : 0);
        }
        if (x == VType::Bool && y == VType::Bool)
            return static_cast<int>(a.b) - static_cast<int>(b.b);
        const bool lt = x == VType::Date || x == VType::Time || x == VType::Stamp;
        const bool rt = y == VType::Date || y == VType::Time || y == VType::Stamp;
        // Date, Time and Stamp can be compared with one another through their millisecond values.
        if (lt && rt) {
            const double l = TemporalMs(a), r = TemporalMs(b);
            return l < r ? -1 : (l > r ? 1 : 0);
        }
        // Any other pair fails, for example Bool against Int or text against a number.
        Fail(DBERR_TYPEMISMATCH);
    }

    // A null left operand returns before the right one is evaluated.
    Value Compare(const CNode& n)
    {
        const CNode& l = n.kids[0];
        const CNode& r = n.kids[1];
        if (l.kind == CKind::Field && l.fldType == fldINT32 && r.kind == CKind::Const &&
            r.constant.type == VType::Int) {
            // The usual filter: an integer field against a number.
            if (Rec.IsNull(l.fieldNo))
                return Value{};
            std::int32_t v;
            std::memcpy(&v, Rec.FieldValue(l.fieldNo), 4);
            // The int32 field value is promoted to int64 against the constant, so a constant of
            // 5000000000 is greater than any field value.
            return MakeBool(Holds(n.op, v < r.constant.i ? -1 : (v > r.constant.i ? 1 : 0)));
        }
        const Value a = Eval(n.kids[0]);
        if (a.type == VType::Null)
            return a;
        const Value b = Eval(n.kids[1]);
        if (b.type == VType::Null)
            return b;
        return MakeBool(Holds(n.op, Compare(a, b, n.ci, n.partial)));
    }

    // The default branch, c <= 0, covers coLE and every operator not listed.
    static bool Holds(TCANOperator op, int c)
    {
        switch (op) {
        case coEQ: return c == 0;
        case coNE: return c != 0;
        case coGT: return c > 0;
        case coLT: return c < 0;
        case coGE: return c >= 0;
        default: return c <= 0;
        }
    }

    // There are three routes: a stored UTF-8 field, a stored single-byte field widened through
    // byteMap, and the general case on evaluated values. A null subject or a null pattern gives
    // null.
    Value Like(const CNode& n)
    {
        const CNode& subject = n.kids[0];
        // A constant pattern against a UTF-8 zstring field with no partial is matched on the
        // stored bytes.
        if (n.pattern && subject.kind == CKind::Field && subject.fldType == fldZSTRING && St.utf8 && !n.partial) {
            // The usual filter: an 8-bit field against a constant pattern.
            if (Rec.IsNull(subject.fieldNo))
                return Value{};
            const auto* c = reinterpret_cast<const char*>(Rec.FieldValue(subject.fieldNo));
            return MakeBool(n.pattern->MatchStored(c, static_cast<std::size_t>(subject.fldLen)));
        }
        if (n.pattern && subject.kind == CKind::Field && subject.fldType == fldZSTRING && !St.byteMap.empty() &&
            !n.partial) {
            // The same in a single-byte code page: the bytes are widened one by one
            // as they are compared, with no copy of the value.
            if (Rec.IsNull(subject.fieldNo))
                return Value{};
            const auto* c = reinterpret_cast<const char*>(Rec.FieldValue(subject.fieldNo));
            return MakeBool(
                n.pattern->MatchStoredMapped(c, static_cast<std::size_t>(subject.fldLen), St.byteMap.data()));
        }
        const Value a = Eval(n.kids[0]);
        if (a.type == VType::Null)
            return a;
        // A non-constant pattern is rebuilt for every record. Its text is taken in the same
        // encoding the subject will be matched in.
        const LikePattern* pattern = n.pattern.get();
        LikePattern local;
        if (!pattern) {
            const Value p = Eval(n.kids[1]);
            if (p.type == VType::Null)
                return p;
            local = p.type == VType::WStr ? LikePattern::FromUtf16(p.w, n.ci)
                    : St.utf8             ? LikePattern::FromUtf8(p.s, n.ci)
                                          : LikePattern::FromUtf16(Rec.WidenText(p.s), n.ci);
            pattern = &local;
        }
        // Str in UTF-8 text is matched as bytes. Every other subject is widened first.
        if (a.type == VType::Str && St.utf8) {
            std::string_view s = a.s;
            if (n.partial)
                s = s.substr(0, Utf8Prefix(s, n.partial));
            return MakeBool(pattern->Match(s));
        }
        std::u16string_view s = Wide(a);
        if (n.partial)
            s = s.substr(0, Utf16Prefix(s, n.partial));
        return MakeBool(pattern->Match(s));
    }

    // IN is true on the first equal element. A null element makes the result null only if no
    // element matches. So 5 IN (1, NULL) is null, and 5 IN (NULL, 5) is true.
    Value In(const CNode& n)
    {
        const Value a = Eval(n.kids[0]);
        if (a.type == VType::Null)
            return a;
        bool unknown = false;
        for (std::size_t k = 1; k < n.kids.size(); ++k) {
            const Value e = Eval(n.kids[k]);
            if (e.type == VType::Null)
                unknown = true;
            else if (Compare(a, e, false, 0) == 0)
                return MakeBool(true);
        }
        return unknown ? Value{} : MakeBool(false);
    }

    // When ADD, SUB or MUL overflows 64 bits, the result becomes a Float computed in doubles.
    // Division by zero and INT64_MIN / -1 fail.
    Value IntArith(TCANOperator op, std::int64_t a, std::int64_t b, int bits)
    {
        std::int64_t r = 0;
        const double x = static_cast<double>(a), y = static_cast<double>(b);
        switch (op) {
        case coADD:
            if (__builtin_add_overflow(a, b, &r))
                return MakeFloat(x + y); // beyond 64 bits: as a double
            break;
        case coSUB:
            if (__builtin_sub_overflow(a, b, &r))
                return MakeFloat(x - y);
            break;
        case coMUL:
            if (__builtin_mul_overflow(a, b, &r))
                return MakeFloat(x * y);
            break;
        case coDIV:
            if (b == 0 || (a == std::numeric_limits<std::int64_t>::min() && b == -1))
                Fail(DBERR_OUTOFRANGE);
            r = a / b;
            break;
        case coMOD:
        case coREM:
            if (b == 0)
                Fail(DBERR_OUTOFRANGE);
            // A divisor of -1 always leaves remainder 0, and handling it directly avoids INT64_MIN
            // % -1. MOD takes the divisor's sign: -7 MOD 3 gives -1 + 3 = 2, while REM keeps -1.
            r = b == -1 ? 0 : a % b;
            if (op == coMOD && r != 0 && ((r < 0) != (b < 0)))
                r += b; // sign of the divisor
            break;
        default: Fail(DBERR_INVALIDPARAM);
        }
        // The width check comes after the operation, so a 64-bit result outside int32 still fails
        // for a 32-bit node.
        return MakeInt(r, bits);
    }

    // The branch is chosen by the node's static result type, not by the operand types.
    Value Arith(const CNode& n)
    {
        const Value a = Eval(n.kids[0]);
        if (a.type == VType::Null)
            return a;
        const Value b = Eval(n.kids[1]);
        if (b.type == VType::Null)
            return b;
        const double msPerDay = static_cast<double>(core::MSecsPerDay);
        switch (n.type) {
        case VType::Int:
            if (a.type == VType::Int && b.type == VType::Int)
                return IntArith(n.op, a.i, b.i, n.intBits);
            // When an Int node gets a non-Int operand, MOD and REM fail, and the other operators
            // continue as Float.
            if (n.op == coMOD || n.op == coREM)
                Fail(DBERR_OUTOFRANGE);
            [[fallthrough]]; // an operand already beyond 64 bits
        case VType::Float:
            if ((a.type == VType::Int || a.type == VType::Float) && (b.type == VType::Int || b.type == VType::Float)) {
                const double l = AsDouble(a), r = AsDouble(b);
                switch (n.op) {
                case coADD: return MakeFloat(l + r);
                case coSUB: return MakeFloat(l - r);
                case coMUL: return MakeFloat(l * r);
                // Every operator other than ADD, SUB and MUL divides.
                default:
                    if (r == 0)
                        Fail(DBERR_OUTOFRANGE);
                    return MakeFloat(l / r);
                }
            }
            // Two temporal operands under a Float node give their difference in days, which can be
            // fractional.
            return MakeFloat((TemporalMs(a) - TemporalMs(b)) / msPerDay); // difference in days
        // a.i and b.i are added or subtracted as day numbers, so day 100 + 5 gives day 105. The
        // result must stay between 1 and kMaxDay.
        case VType::Date: {
            std::int64_t day = 0;
            const bool overflow =
                n.op == coADD ? __builtin_add_overflow(a.i, b.i, &day) : __builtin_sub_overflow(a.i, b.i, &day);
            if (overflow || day < 1 || day > kMaxDay)
                Fail(DBERR_OUTOFRANGE);
            Value v;
            v.type = VType::Date;
            v.i = day;
            return v;
        }
        // Either operand may be the temporal one, and the other one is a count of days that may be
        // fractional. Adding 0.5 moves the stamp by half of MSecsPerDay. The result must lie
        // within days 1 to kMaxDay.
        case VType::Stamp: {
            const bool aTemporal = a.type == VType::Date || a.type == VType::Stamp;
            const double base = aTemporal ? TemporalMs(a) : TemporalMs(b);
            const double days = aTemporal ? AsDouble(b) : AsDouble(a);
            const double ms = n.op == coADD ? base + days * msPerDay : base - days * msPerDay;
            if (ms < msPerDay || ms >= (kMaxDay + 1) * msPerDay)
                Fail(DBERR_OUTOFRANGE);
            return MakeFloat(ms, VType::Stamp);
        }
        // The concatenation is built in narrow scratch, so the Value's view stays valid until the
        // next Evaluate.
        case VType::Str: {
            std::string& s = St.NewScratch();
            s.append(a.s).append(b.s);
            Value v;
            v.type = VType::Str;
            v.s = s;
            return v;
        }
        case VType::WStr: {
            const std::u16string_view l = Wide(a), r = Wide(b);
            std::u16string& s = St.NewWScratch();
            s.append(l).append(r);
            Value v;
            v.type = VType::WStr;
            v.w = s;
            return v;
        }
        default: Fail(DBERR_TYPEMISMATCH);
        }
    }

    // A null argument makes the result null without calling the function. That is why CallFunction
    // can assume non-null arguments.
    Value Func(const CNode& n)
    {
        Value args[MAXFUNCARGS];
        const std::size_t count = n.kids.size();
        for (std::size_t k = 0; k < count && k < MAXFUNCARGS; ++k) {
            args[k] = Eval(n.kids[k]);
            if (args[k].type == VType::Null)
                return Value{};
        }
        return CallFunction(n, args, count, St);
    }

    ExprProgram::State& St;
    const IExprRecordAccess& Rec;
};

// Converts a result to the static type of the field a coASSIGN sets. Null and values already of
// that type pass through. Float to Int truncates toward zero, so 2.9 gives 2 and -2.9 gives -2.
// Date takes the floor of ms divided by MSecsPerDay.
Value ToAssigned(const Value& v, VType to, ExprProgram::State& st)
{
    if (v.type == VType::Null || v.type == to)
        return v;
    Value out;
    out.type = to;
    switch (to) {
    case VType::Float: out.f = v.type == VType::Int ? static_cast<double>(v.i) : v.f; return out;
    case VType::Int:
        // 2^63 is exact as a double; INT64_MAX is not and rounds up to it.
        if (!(v.f >= -9223372036854775808.0 && v.f < 9223372036854775808.0))
            Fail(DBERR_OUTOFRANGE);
        out.i = static_cast<std::int64_t>(std::trunc(v.f));
        return out;
    case VType::Str: out.s = st.NewScratch() = st.rec->NarrowText(v.w); return out;
    case VType::WStr: out.w = st.NewWScratch() = st.rec->WidenText(v.s); return out;
    case VType::Date: {
        const double day = std::floor(v.f / static_cast<double>(core::MSecsPerDay));
        if (!(day >= -9223372036854775808.0 && day < 9223372036854775808.0))
            Fail(DBERR_OUTOFRANGE);
        out.i = static_cast<std::int64_t>(day);
        return out;
    }
    case VType::Stamp: out.f = TemporalMs(v); return out;
    default: return v;
    }
}

} // namespace

// The scratch counters are reset before each evaluation, so earlier buffers are reused and views
// from the last result become stale. A thrown EvalError gives its code, and bad_alloc gives
// DBERR_NOMEMORY.
EngineResult ExprProgram::Evaluate(const IExprRecordAccess& rec, Value& out)
{
    State& st = *FState;
    st.rec = &rec;
    st.scratchUsed = 0;
    st.wscratchUsed = 0;
    try {
        Value v = Evaluator(st).Eval(st.root);
        if (FAssignField)
            v = ToAssigned(v, st.assignType, st);
        out = v;
        return DBERR_NONE;
    } catch (const EvalError& e) {
        return e.code;
    } catch (const std::bad_alloc&) {
        return DBERR_NOMEMORY;
    }
}

// byteMap is null for UTF-8 text. Otherwise each byte is widened through the map while it is
// compared.
bool ExprProgram::StoredLike::Match(const char* value) const
{
    return byteMap ? pattern->MatchStoredMapped(value, len, byteMap) : pattern->MatchStored(value, len);
}

// Succeeds only for a boolean LIKE root with a constant pattern and no partial, on a zstring
// field, where the text is UTF-8 or a byteMap exists. These are the same conditions as Like's two
// fast paths.
bool ExprProgram::AsStoredLike(StoredLike& out) const noexcept
{
    const CNode& n = FState->root;
    if (FAssignField || n.type != VType::Bool || n.kind != CKind::Like || !n.pattern || n.partial ||
        n.kids[0].kind != CKind::Field || n.kids[0].fldType != fldZSTRING || (!FState->utf8 && FState->byteMap.empty()))
        return false;
    out.fieldNo = n.kids[0].fieldNo;
    out.len = static_cast<std::size_t>(n.kids[0].fldLen);
    out.pattern = n.pattern.get();
    out.byteMap = FState->utf8 ? nullptr : FState->byteMap.data();
    return true;
}

// Only boolean, non-assigning programs can be tested. A null result maps to Truth::Unknown.
EngineResult ExprProgram::Test(const IExprRecordAccess& rec, Truth& out)
{
    if (FState->root.type != VType::Bool || FAssignField)
        return DBERR_TYPEMISMATCH;
    if (StoredLike like; AsStoredLike(like)) {
        // tested as Evaluate's Like does without going through a value
        if (rec.IsNull(like.fieldNo)) {
            out = Truth::Unknown;
            return DBERR_NONE;
        }
        try {
            out = like.Match(reinterpret_cast<const char*>(rec.FieldValue(like.fieldNo))) ? Truth::True : Truth::False;
        } catch (const std::bad_alloc&) {
            return DBERR_NOMEMORY;
        }
        return DBERR_NONE;
    }
    Value v;
    if (EngineResult r = Evaluate(rec, v))
        return r;
    out = v.type == VType::Null ? Truth::Unknown : (v.b ? Truth::True : Truth::False);
    return DBERR_NONE;
}

} // namespace engine::expr

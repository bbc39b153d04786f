// Grammar and typing of filter text.
#include "data/filter/filter_parser.h"

#include "core/ustring.h"
#include "data/db_error.h"
#include "data/filter/filter_constants.h"
#include "data/filter/filter_messages.h"

namespace data {

using namespace engine::expr;
using F = TFieldType;
using K = TExprNodeKind;
using T = TExprToken;

namespace {

// Formats templ with args through fmt::runtime and throws EDatabaseError; never returns, so
// callers need no code after it.
template <class... Args>
[[noreturn]] void Error(const char* templ, Args&&... args)
{
    throw EDatabaseError(core::Format(fmt::runtime(templ), std::forward<Args>(args)...));
}

// ftGuid counts as an 8-bit string, so GUID fields compare and concatenate like ftString.
bool Is8Bit(F t) { return t == F::ftString || t == F::ftFixedChar || t == F::ftGuid; }
bool IsWide(F t) { return t == F::ftWideString || t == F::ftFixedWideChar; }
bool IsString(F t) { return Is8Bit(t) || IsWide(t); }
bool IsInteger(F t)
{
    return t == F::ftSmallint || t == F::ftInteger || t == F::ftWord || t == F::ftAutoInc || t == F::ftLargeint ||
           t == F::ftLongWord || t == F::ftShortint || t == F::ftByte;
}
bool IsNumeric(F t)
{
    return IsInteger(t) || t == F::ftFloat || t == F::ftCurrency || t == F::ftBCD || t == F::ftFMTBcd ||
           t == F::ftExtended || t == F::ftSingle;
}
bool IsTemporal(F t)
{
    return t == F::ftDate || t == F::ftTime || t == F::ftDateTime || t == F::ftTimeStamp || t == F::ftTimeStampOffset;
}
bool IsBlob(F t)
{
    // The range test relies on ftBlob through ftTypedBinary being contiguous in TFieldType.
    return (t >= F::ftBlob && t <= F::ftTypedBinary) || t == F::ftOraBlob || t == F::ftOraClob || t == F::ftWideMemo;
}

bool Same(std::u16string_view a, const char16_t* b) { return core::SameText(a, b); }

bool IsConst(const TExprNode* n) { return n->FKind == K::enConst; }

// Words that start a function call, but only when "(" follows; without it the same word is read as
// a field or keyword.
const char16_t* const kFunctions[] = {u"UPPER", u"LOWER", u"SUBSTRING", u"TRIM",   u"TRIMLEFT", u"TRIMRIGHT", u"YEAR",
                                      u"MONTH", u"DAY",   u"HOUR",      u"MINUTE", u"SECOND",   u"GETDATE",   u"DATE",
                                      u"TIME",  u"SUM",   u"MIN",       u"MAX",    u"AVG",      u"COUNT"};

bool IsFunctionName(std::u16string_view w)
{
    for (const char16_t* f : kFunctions)
        if (Same(w, f))
            return true;
    return false;
}

} // namespace

// A null field map falls back to DefaultFieldMap. Empty text skips parsing, so FFilterData stays
// empty until SetExprParams is called.
TExprParser::TExprParser(const IFilterFieldSource& source, bool unicodeEnabled, TFieldMap fieldMap,
                         const std::u16string& fieldName, TParserOptions parserOptions, TFilterOptions options,
                         const std::u16string& text, char16_t decimalSeparator)
    : FSource(source), FUnicodeEnabled(unicodeEnabled), FFieldMap(fieldMap ? fieldMap : DefaultFieldMap),
      FDecimalSeparator(decimalSeparator), FFieldName(fieldName), FParserOptions(parserOptions), FOptions(options)
{
    if (!text.empty())
        SetExprParams(text, options, parserOptions, fieldName);
}

void TExprParser::SetExprParams(const std::u16string& text, TFilterOptions options, TParserOptions parserOptions,
                                const std::u16string& fieldName)
{
    // Resetting the results and FNesting first means a failed earlier parse leaves nothing behind
    // for this one.
    FFilterData.clear();
    FDependentFields.clear();
    FText = text;
    FOptions = options;
    FParserOptions = parserOptions;
    FFieldName = fieldName;
    FNesting = 0;
    // Each parse gets a fresh TFilterExpr and lexer; the lexer views FText, so FText must outlive
    // it and not change during the parse.
    FFilter = std::make_unique<TFilterExpr>(FSource, FFieldMap, options, parserOptions, fieldName, FUnicodeEnabled);
    FFilter->DecimalSeparator = FDecimalSeparator;
    FLexer = std::make_unique<TExprLexer>(FText, FDecimalSeparator);

    // Primes the lexer: every Parse method expects the current token to be the first one it should
    // read.
    FLexer->NextToken();
    TExprNode* root = ParseOr();
    // Trailing tokens the grammar cannot take end here, e.g. "a = 1 b" stops after "a = 1" with
    // "b" left.
    if (FLexer->Token() != T::etEnd)
        Error(filtermsg::BadTermination);
    const bool aggregate = parserOptions.Contains(TParserOption::poAggregate);
    if (aggregate && root->FScopeKind != TExprScopeKind::skAgg)
        Error(filtermsg::NotAggregate);
    if (!aggregate && root->FScopeKind == TExprScopeKind::skAgg)
        Error(filtermsg::NoAggregates);
    if (parserOptions.Contains(TParserOption::poDefaultExpr)) {
        TExprNode* field = FieldNode(fieldName);
        const F ft = field->FDataType;
        // A quoted default for a date, time or Boolean field is retyped to the field's type, e.g.
        // '12:00' for a time field. Without this the fits test below would reject it as a string.
        if (IsConst(root) && IsString(root->FDataType) && (IsTemporal(ft) || ft == F::ftBoolean)) {
            root->FDataType = ft;
            root->FDataSize = field->FDataSize;
        }
        const F rt = root->FDataType;
        const bool fits = (IsTemporal(rt) && IsTemporal(ft)) || (IsNumeric(rt) && IsNumeric(ft)) ||
                          (IsString(rt) && IsString(ft)) || (rt == F::ftBoolean && ft == F::ftBoolean);
        if (!fits)
            Error(filtermsg::TypeMismatch);
        // The assignment node holds the expression on the left and the target field on the right,
        // and takes the field's type.
        TExprNode* assign = Node(K::enOperator, coASSIGN, core::Variant(), root, field);
        assign->FDataType = ft;
        root = assign;
    } else if (!aggregate && root->FDataType != F::ftBoolean) {
        Error(filtermsg::NotBoolean);
    }
    // Runs after the whole tree is built, so calculated and lookup fields inside an aggregate are
    // refused wherever they appear.
    CheckFields(root, aggregate);
    FFilterData = FFilter->GetFilterData(root);
}

// Visits nodes depth-first: node, left subtree, right subtree, then FArgs left to right, because
// the last pushed is popped first. Null children (unary operators) are skipped.
void TExprParser::CheckFields(TExprNode* root, bool inAggregate)
{
    // A work list rather than recursion: chains of OR and AND are as long as
    // the text makes them.
    std::vector<TExprNode*> pending{root};
    while (!pending.empty()) {
        TExprNode* node = pending.back();
        pending.pop_back();
        if (!node)
            continue;
        if (node->FKind == K::enField && inAggregate && node->FField.FieldKind == TFieldKind::fkCalculated)
            Error(filtermsg::CalcInAggregate, core::ToUtf8(node->FField.FieldName));
        if (node->FKind == K::enField && inAggregate && node->FField.FieldKind == TFieldKind::fkLookup)
            Error(filtermsg::FieldNotUsable, core::ToUtf8(node->FField.FieldName));
        // Args are pushed in reverse so they come off the stack left to right after both operands.
        pending.insert(pending.end(), node->FArgs.rbegin(), node->FArgs.rend()); // left to right
        pending.push_back(node->FRight);
        pending.push_back(node->FLeft);
    }
}

// Counts nesting of parentheses, IN lists and function arguments; each Enter is paired with Leave
// once the closing token is read.
void TExprParser::Enter()
{
    if (++FNesting > MaxNesting)
        Error(filtermsg::TooDeep);
}

// Every node goes through here so that FDepth, as set by NewNode, is checked against MaxTreeDepth
// at once, before deeper nesting can be built.
TExprNode* TExprParser::Node(TExprNodeKind kind, TCANOperator op, const core::Variant& data, TExprNode* left,
                             TExprNode* right)
{
    TExprNode* n = FFilter->NewNode(kind, op, data, left, right);
    if (n->FDepth > MaxTreeDepth)
        Error(filtermsg::TooDeep);
    return n;
}

// With no right operand the node takes the left's scope. Otherwise const with const stays const,
// any aggregate makes aggregate, and the rest is field. E.g. field AND const gives field, and
// SUM(x) > 1 gives aggregate. Aggregate mixed with field raises MixedScope.
void TExprParser::SetScope(TExprNode* node, TExprNode* left, TExprNode* right)
{
    using S = TExprScopeKind;
    const S l = left->FScopeKind;
    const S r = right ? right->FScopeKind : l;
    if ((l == S::skAgg && r == S::skField) || (l == S::skField && r == S::skAgg))
        Error(filtermsg::MixedScope);
    if (l == S::skConst && r == S::skConst)
        node->FScopeKind = S::skConst;
    else if (l == S::skAgg || r == S::skAgg)
        node->FScopeKind = S::skAgg;
    else
        node->FScopeKind = S::skField;
}

// Lowest precedence level: OR binds looser than AND, NOT, comparisons, sums and products. Chains
// are left-associative, so "a OR b OR c" becomes ((a OR b) OR c). OR and AND are bare words that
// the lexer returns as etSymbol.
TExprNode* TExprParser::ParseOr()
{
    TExprNode* left = ParseAnd();
    while (FLexer->Token() == T::etSymbol && Same(FLexer->TokenString(), u"OR")) {
        FLexer->NextToken();
        TExprNode* right = ParseAnd();
        TExprNode* n = Node(K::enOperator, coOR, core::Variant(), left, right);
        n->FDataType = F::ftBoolean;
        SetScope(n, left, right);
        left = n;
    }
    return left;
}

TExprNode* TExprParser::ParseAnd()
{
    TExprNode* left = ParseNot();
    while (FLexer->Token() == T::etSymbol && Same(FLexer->TokenString(), u"AND")) {
        FLexer->NextToken();
        TExprNode* right = ParseNot();
        TExprNode* n = Node(K::enOperator, coAND, core::Variant(), left, right);
        n->FDataType = F::ftBoolean;
        SetScope(n, left, right);
        left = n;
    }
    return left;
}

// NOT applies to one comparison: a second NOT needs parentheses.
TExprNode* TExprParser::ParseNot()
{
    // The operand is read at comparison level, so "NOT a = 1 AND b" negates only "a = 1".
    if (FLexer->Token() == T::etSymbol && Same(FLexer->TokenString(), u"NOT")) {
        FLexer->NextToken();
        TExprNode* operand = ParseComparison();
        TExprNode* n = Node(K::enOperator, coNOT, core::Variant(), operand, nullptr);
        n->FDataType = F::ftBoolean;
        n->FScopeKind = operand->FScopeKind;
        return n;
    }
    return ParseComparison();
}

// At most one comparison per operand: "a = b = c" stops after "a = b", and the second "=" then
// ends the top-level parse with BadTermination.
TExprNode* TExprParser::ParseComparison()
{
    TExprNode* left = ParseSum();
    TCANOperator op = coNOTDEFINED;
    switch (FLexer->Token()) {
    case T::etEQ: op = coEQ; break;
    case T::etNE: op = coNE; break;
    case T::etGE: op = coGE; break;
    case T::etLE: op = coLE; break;
    case T::etGT: op = coGT; break;
    case T::etLT: op = coLT; break;
    case T::etLIKE: op = coLIKE; break;
    case T::etISNULL:
    // The lexer already joins IS NULL and IS NOT NULL into single tokens, so one NextToken
    // consumes the whole phrase.
    case T::etISNOTNULL: {
        TExprNode* n = Node(K::enOperator, FLexer->Token() == T::etISNULL ? coISBLANK : coNOTBLANK, core::Variant(),
                            left, nullptr);
        n->FDataType = F::ftBoolean;
        n->FScopeKind = left->FScopeKind;
        FLexer->NextToken();
        return n;
    }
    case T::etIN: return ParseInList(left);
    default: return left;
    }
    // Only the six relations and LIKE reach here; the other cases returned above.
    FLexer->NextToken();
    TExprNode* right = ParseSum();
    TExprNode* n = Node(K::enOperator, op, core::Variant(), left, right);
    TypeRelation(n);
    return n;
}

// Entered with the IN token current. The elements go into FArgs, not into left or right, so depth
// and scope are tracked by hand below.
TExprNode* TExprParser::ParseInList(TExprNode* left)
{
    // A blob (or memo) is matched only by LIKE and tested by IS [NOT] NULL.
    if (IsBlob(left->FDataType) || left->FDataType == F::ftBytes)
        Error(filtermsg::TypeMismatch);
    FLexer->NextToken();
    if (FLexer->Token() != T::etLParen)
        Error(filtermsg::LParenExpected, FLexer->TokenName());
    FLexer->NextToken();
    if (FLexer->Token() == T::etRParen)
        Error(filtermsg::EmptyInList);
    // Made with no right operand, so it starts with the left's depth and scope; both grow as
    // elements are added.
    TExprNode* n = Node(K::enOperator, coIN, core::Variant(), left, nullptr);
    n->FDataType = F::ftBoolean;
    n->FScopeKind = left->FScopeKind;
    Enter();
    for (;;) {
        TExprNode* e = ParseOr();
        if (IsBlob(e->FDataType) || e->FDataType == F::ftBytes)
            Error(filtermsg::TypeMismatch);
        const F lt = left->FDataType;
        // Constant elements follow the left side: a date or time field makes quoted constants
        // temporal, and a wide string field widens 8-bit constants. NULL constants keep their
        // type.
        if (IsConst(e) && !core::VarIsNull(e->FData)) {
            if (IsTemporal(lt))
                e->FDataType = lt;
            else if (IsWide(lt) && Is8Bit(e->FDataType))
                e->FDataType = F::ftWideString;
        }
        // Passing n as both node and left folds each element into the scope gathered so far, so
        // one aggregate element among field values raises MixedScope.
        SetScope(n, n, e);
        n->FArgs.push_back(e);
        // Tree depth is the deepest element plus one; e.g. an element of depth 3 lifts the IN node
        // to 4.
        if (e->FDepth + 1 > n->FDepth)
            n->FDepth = e->FDepth + 1;
        if (n->FDepth > MaxTreeDepth)
            Error(filtermsg::TooDeep);
        if (FLexer->Token() == T::etComma) {
            FLexer->NextToken();
            continue;
        }
        if (FLexer->Token() == T::etRParen)
            break;
        // An element list cut off by the end of text reports a missing ')' rather than offering
        // ',' as well.
        if (FLexer->Token() == T::etEnd)
            Error(filtermsg::RParenExpected, FLexer->TokenName());
        Error(filtermsg::RParenOrCommaExpected, FLexer->TokenName());
    }
    Leave();
    // Steps past the closing ')' that stopped the loop.
    FLexer->NextToken();
    return n;
}

// Arithmetic binds tighter than comparisons and looser than products. Without poExtSyntax the
// first '+' or '-' raises NoArithmetic.
TExprNode* TExprParser::ParseSum()
{
    TExprNode* left = ParseProduct();
    while (FLexer->Token() == T::etADD || FLexer->Token() == T::etSUB) {
        if (!FParserOptions.Contains(TParserOption::poExtSyntax))
            Error(filtermsg::NoArithmetic);
        const TCANOperator op = FLexer->Token() == T::etADD ? coADD : coSUB;
        FLexer->NextToken();
        TExprNode* right = ParseProduct();
        TExprNode* n = Node(K::enOperator, op, core::Variant(), left, right);
        TypeArithmetic(n);
        left = n;
    }
    return left;
}

TExprNode* TExprParser::ParseProduct()
{
    TExprNode* left = ParsePrimary();
    // Same as ParseSum one level down, so "a + b * c" groups as a + (b * c).
    while (FLexer->Token() == T::etMUL || FLexer->Token() == T::etDIV) {
        if (!FParserOptions.Contains(TParserOption::poExtSyntax))
            Error(filtermsg::NoArithmetic);
        const TCANOperator op = FLexer->Token() == T::etMUL ? coMUL : coDIV;
        FLexer->NextToken();
        TExprNode* right = ParsePrimary();
        TExprNode* n = Node(K::enOperator, op, core::Variant(), left, right);
        TypeArithmetic(n);
        left = n;
    }
    return left;
}

bool TExprParser::NextIsLParen() const { return FLexer->NextCharIs(u'('); }

// A bare word is tried in order as a function (only when '(' follows), NULL, TRUE or FALSE, then a
// field name. So a field called "Year" can still be used as long as no '(' follows it.
TExprNode* TExprParser::ParsePrimary()
{
    switch (FLexer->Token()) {
    case T::etSymbol: {
        const std::u16string word = FLexer->TokenString();
        if (IsFunctionName(word) && NextIsLParen()) {
            if (!FParserOptions.Contains(TParserOption::poExtSyntax))
                Error(filtermsg::NoArithmetic);
            return ParseFunction(word);
        }
        if (Same(word, u"NULL")) {
            // NULL gets no type here; Settle later gives it the type of the other side of a
            // relation.
            TExprNode* n = Node(K::enConst, coNOTDEFINED, core::Null(), nullptr, nullptr);
            n->FScopeKind = TExprScopeKind::skConst;
            FLexer->NextToken();
            return n;
        }
        const bool isTrue = Same(word, u"TRUE") || Same(word, filtermsg::WordTrue);
        if (isTrue || Same(word, u"FALSE") || Same(word, filtermsg::WordFalse)) {
            TExprNode* n = Node(K::enConst, coNOTDEFINED, core::Variant(isTrue), nullptr, nullptr);
            n->FDataType = F::ftBoolean;
            n->FScopeKind = TExprScopeKind::skConst;
            FLexer->NextToken();
            return n;
        }
        TExprNode* n = FieldNode(word);
        FLexer->NextToken();
        return n;
    }
    case T::etName: {
        TExprNode* n = FieldNode(FLexer->TokenString());
        FLexer->NextToken();
        return n;
    }
    case T::etLiteral: {
        // The constant keeps its text even for numbers; a numeric literal is typed ftFloat with
        // size 0, a string literal takes its length in UTF-16 units as its size.
        TExprNode* n = Node(K::enConst, coNOTDEFINED, core::Variant(FLexer->TokenString()), nullptr, nullptr);
        n->FNumericLit = FLexer->NumericLit();
        n->FDataType = n->FNumericLit ? F::ftFloat : F::ftString;
        n->FDataSize = n->FNumericLit ? 0 : static_cast<int>(FLexer->TokenString().size());
        n->FScopeKind = TExprScopeKind::skConst;
        FLexer->NextToken();
        return n;
    }
    case T::etLParen: {
        // Parentheses count toward MaxNesting, so deep "((((...))))" fails with TooDeep before the
        // stack runs out.
        Enter();
        FLexer->NextToken();
        TExprNode* n = ParseOr();
        if (FLexer->Token() != T::etRParen)
            Error(filtermsg::RParenExpected, FLexer->TokenName());
        FLexer->NextToken();
        Leave();
        return n;
    }
    // Any other token, including the end of text or a stray ')', cannot start an operand.
    default: Error(filtermsg::ExpressionExpected, FLexer->TokenName());
    }
}

// Entered with the function word current and '(' known to follow. The node stores the name as
// written, or "COUNT(*)", as its data, and the result type is chosen by the upper-cased name.
TExprNode* TExprParser::ParseFunction(const std::u16string& name)
{
    using S = TExprScopeKind;
    FLexer->NextToken(); // "("
    FLexer->NextToken();
    const std::u16string upper = core::UpperCase(name);
    std::u16string written = name;
    std::vector<TExprNode*> args;
    // COUNT(*) is the only form where '*' stands for an argument; it adds no node to args.
    if (upper == u"COUNT" && FLexer->Token() == T::etMUL) {
        FLexer->NextToken();
        if (FLexer->Token() != T::etRParen)
            Error(filtermsg::RParenExpected, FLexer->TokenName());
        written = u"COUNT(*)";
    } else if (FLexer->Token() != T::etRParen) {
        Enter();
        for (;;) {
            args.push_back(ParseOr());
            if (FLexer->Token() == T::etComma) {
                FLexer->NextToken();
                continue;
            }
            if (FLexer->Token() == T::etRParen)
                break;
            Error(filtermsg::RParenOrCommaExpected, FLexer->TokenName());
        }
        Leave();
    }
    FLexer->NextToken(); // past ")"
    // Args were built before the function node, so its depth is raised to one more than the
    // deepest argument by hand.
    TExprNode* n = Node(K::enFunc, coFUNC2, core::Variant(written), nullptr, nullptr);
    for (TExprNode* a : args)
        if (a->FDepth + 1 > n->FDepth)
            n->FDepth = a->FDepth + 1;
    if (n->FDepth > MaxTreeDepth)
        Error(filtermsg::TooDeep);
    n->FArgs = args;
    const bool countAll = written == u"COUNT(*)";
    // Only GETDATE and COUNT(*) may be called with no arguments. Every branch below that reads
    // args[0] therefore has at least one argument.
    if (args.empty() && !countAll && upper != u"GETDATE")
        Error(filtermsg::TypeMismatch);
    const F first = args.empty() ? F::ftUnknown : args[0]->FDataType;
    // By default a function varies like its first argument, e.g. UPPER(Name) is field scope and
    // UPPER('x') is const.
    n->FScopeKind = args.empty() ? S::skConst : args[0]->FScopeKind;
    if (upper == u"SUM" || upper == u"AVG") {
        n->FDataType = F::ftFloat;
        n->FScopeKind = S::skAgg;
    } else if (upper == u"MIN" || upper == u"MAX") {
        n->FDataType = first;
        n->FDataSize = args[0]->FDataSize;
        n->FScopeKind = S::skAgg;
    } else if (upper == u"COUNT") {
        n->FDataType = F::ftInteger;
        n->FScopeKind = S::skAgg;
    } else if (upper == u"YEAR" || upper == u"MONTH" || upper == u"DAY" || upper == u"HOUR" || upper == u"MINUTE" ||
               upper == u"SECOND") {
        n->FDataType = F::ftInteger;
    } else if (upper == u"GETDATE") {
        n->FDataType = F::ftDateTime;
        n->FScopeKind = S::skConst;
    } else if (upper == u"DATE") {
        n->FDataType = F::ftDate;
    } else if (upper == u"TIME") {
        n->FDataType = F::ftTime;
    } else { // UPPER, LOWER, SUBSTRING, TRIM...
        n->FDataType = first;
        n->FDataSize = args[0]->FDataSize;
        // For a TRIM function with two arguments, the second is given the first's type.
        if (upper.rfind(u"TRIM", 0) == 0 && args.size() == 2)
            args[1]->FDataType = first;
    }
    return n;
}

// With poFieldNameGiven the text's word is ignored and FFieldName is looked up instead. With
// poUseOrigNames a field whose Origin matches the word wholly, or after its last dot, wins before
// a plain name lookup. E.g. Origin "ORDERS.QTY" matches "qty".
TExprNode* TExprParser::FieldNode(const std::u16string& name)
{
    TFilterFieldInfo info;
    bool found = false;
    if (FParserOptions.Contains(TParserOption::poFieldNameGiven)) {
        found = FSource.FindField(FFieldName, info);
    } else {
        if (FParserOptions.Contains(TParserOption::poUseOrigNames)) {
            for (const auto& f : FSource.AllFields()) {
                const std::u16string& o = f.Origin;
                const auto dot = o.rfind(u'.');
                if (!o.empty() &&
                    (core::SameText(o, name) ||
                     (dot != std::u16string::npos && core::SameText(std::u16string_view(o).substr(dot + 1), name)))) {
                    info = f;
                    found = true;
                    break;
                }
            }
        }
        if (!found)
            found = FSource.FindField(name, info);
    }
    if (!found)
        Error(filtermsg::FieldNotFound, core::ToUtf8(name));
    // The blob names the field as written, or by its own name when the
    // reference went through an origin.
    const bool viaOrigin = !core::SameText(info.FieldName, name);
    TExprNode* n = Node(K::enField, coNOTDEFINED, core::Variant(viaOrigin ? info.FieldName : name), nullptr, nullptr);
    n->FDataType = info.DataType;
    n->FDataSize = info.Size;
    n->FScopeKind = TExprScopeKind::skField;
    n->FField = info;
    // FDependentFields is grown as needed so that index FieldNo - 1 exists, then marked; fields
    // with FieldNo below 1 are not recorded.
    if (FParserOptions.Contains(TParserOption::poFieldDepend) && info.FieldNo >= 1) {
        if (FDependentFields.size() < static_cast<std::size_t>(info.FieldNo))
            FDependentFields.resize(info.FieldNo, false);
        FDependentFields[static_cast<std::size_t>(info.FieldNo - 1)] = true;
    }
    return n;
}

namespace {

// A constant meets the type of the other side of a relation.
void Settle(TExprNode* c, const TExprNode* other, char16_t sep)
{
    // A NULL constant simply adopts the other side's type and size.
    const F to = other->FDataType;
    if (core::VarIsNull(c->FData)) {
        c->FDataType = to;
        c->FDataSize = other->FDataSize;
        return;
    }
    // TRUE and FALSE are converted for string and numeric targets before the number check below,
    // so "Code = TRUE" reaches it as an integer.
    if (std::holds_alternative<bool>(c->FData)) {
        if (to == F::ftBoolean)
            return;
        // TRUE and FALSE take the other side's type with the value the
        // variant conversions give (a text "True", a number -1); a type
        // they do not convert to keeps the Boolean and is refused when the
        // constant is written, with that type's conversion error.
        if (IsString(to))
            c->FData = core::VarToStr(c->FData);
        else if (IsNumeric(to))
            c->FData = core::Variant(core::VarToInt64(c->FData));
    }
    const std::u16string text = core::VarToStr(c->FData);
    double number = 0;
    // Only integer and BCD targets can turn a constant into ftFloat. The scale is 0 for integer
    // types and the other side's FDataSize for BCD types.
    if ((IsInteger(to) || to == F::ftBCD || to == F::ftFMTBcd) && ParseNumber(text, sep, number)) {
        // A number the field's type cannot hold exactly stays a float, so that
        // codigo = 10.5 matches nothing instead of 10 or 11.
        const int scale = IsInteger(to) ? 0 : other->FDataSize;
        if (!FitsScale(text, sep, scale)) {
            c->FDataType = F::ftFloat;
            return;
        }
    }
    // Every other constant takes the other side's type and size, e.g. '5' against an integer field
    // becomes an integer constant.
    c->FDataType = to;
    c->FDataSize = other->FDataSize;
}

} // namespace

// Types a relation once both sides are parsed, retyping constants toward the other side. A blob on
// the left allows only LIKE, and a constant pattern becomes a wide or 8-bit string to match a
// memo.
void TExprParser::TypeRelation(TExprNode* n)
{
    TExprNode* l = n->FLeft;
    TExprNode* r = n->FRight;
    const TCANOperator op = n->FOperator;
    if (IsBlob(l->FDataType)) {
        if (op != coLIKE)
            Error(filtermsg::TypeMismatch);
        if (IsConst(r))
            r->FDataType = l->FDataType == F::ftWideMemo ? F::ftWideString : F::ftString;
    } else {
        if (IsBlob(r->FDataType) || l->FDataType == F::ftBytes || r->FDataType == F::ftBytes)
            Error(filtermsg::TypeMismatch);
        // LIKE needs a string on the left unless the left is itself a constant.
        if (op == coLIKE && !IsString(l->FDataType) && !IsConst(l))
            Error(filtermsg::TypeMismatch);
        // Only a constant facing a non-constant is settled; two constants, or two fields, keep
        // their own types.
        if (IsConst(r) && !IsConst(l))
            Settle(r, l, FDecimalSeparator);
        else if (IsConst(l) && !IsConst(r))
            Settle(l, r, FDecimalSeparator);
    }
    n->FDataType = F::ftBoolean;
    SetScope(n, l, r);
}

// Gives arithmetic nodes a result type by the first matching rule, retyping constants where a rule
// needs it. E.g. Qty * 2 is ftFloat, a date field minus 7 keeps the date's type, and two dates
// subtracted give ftFloat days. A pair that matches no rule raises TypeMismatch.
void TExprParser::TypeArithmetic(TExprNode* n)
{
    TExprNode* l = n->FLeft;
    TExprNode* r = n->FRight;
    const bool add = n->FOperator == coADD, sub = n->FOperator == coSUB;
    F lt = l->FDataType;
    const F rt = r->FDataType;
    // A quoted (non-numeric) constant on the left of + or - with a number, e.g. 'text' + 3, is
    // reread as a date and time, so the temporal rules below apply.
    if (IsConst(l) && IsString(lt) && !l->FNumericLit && IsNumeric(rt) && (add || sub)) {
        l->FDataType = lt = F::ftDateTime; // a quoted date plus or minus days
    }
    F result = F::ftUnknown;
    if (IsNumeric(lt) && IsNumeric(rt))
        result = F::ftFloat;
    else if (add && Is8Bit(lt) && Is8Bit(rt))
        result = F::ftString;
    else if (add && IsWide(lt) && IsWide(rt))
        result = F::ftWideString;
    else if (add && IsTemporal(lt) && IsNumeric(rt))
        result = F::ftDateTime;
    else if (sub && IsTemporal(lt) && IsNumeric(rt))
        result = lt;
    else if (sub && IsTemporal(lt) && IsTemporal(rt))
        result = F::ftFloat;
    else if (sub && IsConst(l) && IsString(lt) && IsTemporal(rt)) {
        // A quoted constant minus a date field takes the field's type, and the difference is a
        // float.
        l->FDataType = rt;
        result = F::ftFloat;
    } else if (add && (IsWide(lt) || IsWide(rt))) {
        if (IsConst(l))
            l->FDataType = F::ftWideString;
        if (IsConst(r))
            r->FDataType = F::ftWideString;
        result = F::ftWideString;
    } else {
        Error(filtermsg::TypeMismatch);
    }
    n->FDataType = result;
    SetScope(n, l, r);
}

} // namespace data

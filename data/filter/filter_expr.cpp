// Writing the parsed tree as an expression blob.
#include "data/filter/filter_expr.h"

#include <algorithm>

#include "data/db_error.h"
#include "data/filter/filter_constants.h"
#include "data/filter/filter_messages.h"
#include "engine/dstypes.h"

namespace data {

using namespace engine::expr;

namespace {

// The template is read at run time through fmt::runtime, so any filtermsg text can be passed, and
// the result is thrown as EDatabaseError.
template <class... Args>
[[noreturn]] void Error(const char* templ, Args&&... args)
{
    throw EDatabaseError(core::Format(fmt::runtime(templ), std::forward<Args>(args)...));
}

// Text-like field types. Only constants of these types get the caseless and partial handling in
// PutRelation; ftGuid counts as text here.
bool IsStringType(TFieldType t)
{
    using F = TFieldType;
    return t == F::ftString || t == F::ftFixedChar || t == F::ftWideString || t == F::ftGuid || t == F::ftFixedWideChar;
}

// The relation with its operands swapped: 5 < Price reads as Price > 5. Equality, inequality and
// any other operator map to themselves.
TCANOperator Mirror(TCANOperator op)
{
    switch (op) {
    case coGT: return coLT;
    case coLT: return coGT;
    case coGE: return coLE;
    case coLE: return coGE;
    default: return op;
    }
}

} // namespace

// Used when the constructor gets a null TFieldMap. Several field types share one engine type, for
// instance every blob-like type gives fldBLOB, and any type not listed gives fldUNKNOWN.
std::int32_t DefaultFieldMap(TFieldType type)
{
    using F = TFieldType;
    using namespace engine;
    switch (type) {
    case F::ftString:
    case F::ftFixedChar:
    case F::ftGuid:
    case F::ftOraInterval: return fldZSTRING;
    case F::ftSmallint: return fldINT16;
    case F::ftInteger:
    case F::ftAutoInc: return fldINT32;
    case F::ftWord: return fldUINT16;
    case F::ftBoolean: return fldBOOL;
    case F::ftFloat:
    case F::ftCurrency: return fldFLOAT;
    case F::ftBCD: return fldBCD;
    case F::ftDate: return fldDATE;
    case F::ftTime: return fldTIME;
    case F::ftDateTime: return fldTIMESTAMP;
    case F::ftBytes: return fldBYTES;
    case F::ftVarBytes: return fldVARBYTES;
    case F::ftBlob:
    case F::ftMemo:
    case F::ftGraphic:
    case F::ftFmtMemo:
    case F::ftParadoxOle:
    case F::ftDBaseOle:
    case F::ftTypedBinary:
    case F::ftOraBlob:
    case F::ftOraClob:
    case F::ftWideMemo: return fldBLOB;
    case F::ftCursor: return fldCURSOR;
    case F::ftWideString:
    case F::ftFixedWideChar: return fldWIDESTRING;
    case F::ftLargeint: return fldINT64;
    case F::ftADT: return fldADT;
    case F::ftArray: return fldARRAY;
    case F::ftReference: return fldREF;
    case F::ftDataSet: return fldTABLE;
    case F::ftTimeStamp:
    case F::ftOraTimeStamp: return fldDATETIME;
    case F::ftFMTBcd: return fldFMTBCD;
    case F::ftLongWord: return fldUINT32;
    case F::ftShortint: return fldINT8;
    case F::ftByte: return fldUINT8;
    case F::ftExtended: return fldFLOATIEEE;
    case F::ftTimeStampOffset: return fldDATETIMEOFFSET;
    case F::ftSingle: return fldSINGLE;
    default: return fldUNKNOWN;
    }
}

// The source is held by reference, so it must outlive this object.
TFilterExpr::TFilterExpr(const IFilterFieldSource& source, TFieldMap fieldMap, TFilterOptions options,
                         TParserOptions parserOptions, std::u16string fieldName, bool unicodeEnabled)
    : FSource(source), FFieldMap(fieldMap ? fieldMap : DefaultFieldMap), FOptions(options),
      FParserOptions(parserOptions), FFieldName(std::move(fieldName)), FUnicodeEnabled(unicodeEnabled)
{}

// FNodes owns every node, so the returned pointer lives as long as this TFilterExpr. Depth is one
// more than the deeper child, except that an AND or OR whose left child is the same operator takes
// max(left depth, right depth + 1). For a OR b OR c the leaves have depth 1, (a OR b) has 2, and
// the top has max(2, 1 + 1) = 2.
TExprNode* TFilterExpr::NewNode(TExprNodeKind kind, TCANOperator op, const core::Variant& data, TExprNode* left,
                                TExprNode* right)
{
    auto node = std::make_unique<TExprNode>();
    node->FKind = kind;
    node->FOperator = op;
    node->FData = data;
    node->FLeft = left;
    node->FRight = right;
    int depth = 0;
    if (left)
        depth = left->FDepth;
    if (right && right->FDepth > depth)
        depth = right->FDepth;
    node->FDepth = depth + 1;
    if ((op == coAND || op == coOR) && kind == TExprNodeKind::enOperator && left &&
        left->FKind == TExprNodeKind::enOperator && left->FOperator == op)
        node->FDepth = std::max(left->FDepth, right ? right->FDepth + 1 : 0);
    FNodes.push_back(std::move(node));
    return FNodes.back().get();
}

// Each call starts with a new builder and an empty name cache, so no offsets from an earlier blob
// leak in. The root is written as a condition. A failing Finish means the expression outgrew the
// format.
std::vector<std::uint8_t> TFilterExpr::GetFilterData(TExprNode* root)
{
    FBuilder = BlobBuilder();
    FNameLiterals.clear();
    PutNode(root, true);
    std::vector<std::uint8_t> out;
    if (FBuilder.Finish(out, false) != engine::DBERR_NONE)
        Error(filtermsg::TooLong);
    return out;
}

// Writes a two-operand field node: the engine field number and the offset of the padded name
// literal. Field kinds other than fkData and fkInternalCalc are refused unless poAggregate is set.
std::uint16_t TFilterExpr::PutField(TExprNode* node)
{
    const TFilterFieldInfo& f = node->FField;
    if (f.FieldKind != TFieldKind::fkData && f.FieldKind != TFieldKind::fkInternalCalc &&
        !FParserOptions.Contains(TParserOption::poAggregate))
        Error(filtermsg::FieldNotUsable, core::ToUtf8(f.FieldName));
    const std::uint16_t at = FBuilder.AddNode(nodeFIELD, coFIELD2, 2);
    FBuilder.SetOperand(at, 0, static_cast<std::uint16_t>(f.FieldNo));
    // The name as written (the field's own name when the reference was
    // resolved through FieldName or an origin), zero-padded to 257 bytes.
    const std::u16string written =
        FParserOptions.Contains(TParserOption::poFieldNameGiven) ? f.FieldName : core::VarToStr(node->FData);
    std::string name = FUnicodeEnabled ? core::ToUtf8(written) : FSource.TranslateToStored(written);
    // A name longer than the table's field descriptors hold is not theirs
    // (they keep its first bytes): such a field is found by its number.
    if (name.size() >= static_cast<std::size_t>(engine::DSNAMELEN) && f.FieldNo >= 1)
        name.clear();
    // Example: "Price" gives 5 bytes plus 252 zeros, and a cleared name gives 257 zeros. A name of
    // 257 bytes or more keeps its length and gains one closing zero.
    if (name.size() < 257)
        name.resize(257, '\0');
    else
        name.push_back('\0');
    // Every reference to the same padded name shares one literal.
    auto known = FNameLiterals.find(name);
    if (known == FNameLiterals.end())
        known = FNameLiterals.emplace(name, FBuilder.AddLiteral(name.data(), name.size())).first;
    FBuilder.SetOperand(at, 1, known->second);
    return at;
}

// Writes a three-operand constant node: engine type, byte length and literal offset. The length
// must fit a 16-bit operand, so a value over 65535 bytes raises TooLong. An empty value adds no
// literal.
std::uint16_t TFilterExpr::PutConstant(TExprNode* node)
{
    std::int32_t type = 0;
    const std::vector<std::uint8_t> value = EncodeConstant(*node, FSource, FFieldMap, DecimalSeparator, type);
    if (value.size() > 0xFFFF)
        Error(filtermsg::TooLong);
    const std::uint16_t at = FBuilder.AddNode(nodeCONST, coCONST2, 3);
    FBuilder.SetOperand(at, 0, static_cast<std::uint16_t>(type));
    FBuilder.SetOperand(at, 1, static_cast<std::uint16_t>(value.size()));
    if (!value.empty())
        FBuilder.SetOperand(at, 2, FBuilder.AddLiteral(value.data(), value.size()));
    return at;
}

// A two-byte zero of type fldBOOL. It is the right side of the field <> false test that PutNode
// writes for a boolean field used as a condition.
std::uint16_t TFilterExpr::PutBoolFalse()
{
    const std::uint16_t at = FBuilder.AddNode(nodeCONST, coCONST2, 3);
    const std::uint16_t no = 0;
    FBuilder.SetOperand(at, 0, static_cast<std::uint16_t>(engine::fldBOOL));
    FBuilder.SetOperand(at, 1, 2);
    FBuilder.SetOperand(at, 2, FBuilder.AddLiteral(&no, 2));
    return at;
}

// Writes a linked list of list elements: operand 0 is the item, and operand 1 links to the next
// element once that element exists. Returns the first element, or 0 when the list is empty. Items
// are written as values.
std::uint16_t TFilterExpr::PutChain(const std::vector<TExprNode*>& items)
{
    std::uint16_t first = 0, prev = 0;
    for (TExprNode* item : items) {
        const std::uint16_t elem = FBuilder.AddNode(nodeLISTELEM, coLISTELEM2, 2);
        if (prev == 0 && first == 0)
            first = elem;
        else
            FBuilder.SetOperand(prev, 1, elem);
        FBuilder.SetOperand(elem, 0, PutNode(item, false));
        prev = elem;
    }
    return first;
}

std::uint16_t TFilterExpr::PutRelation(TExprNode* node)
{
    TExprNode* left = node->FLeft;
    TExprNode* right = node->FRight;
    TCANOperator op = node->FOperator;
    // A constant on the left moves right and the relation is mirrored, so the checks below only
    // handle field op constant.
    if (left->FKind == TExprNodeKind::enConst && right->FKind == TExprNodeKind::enField) {
        std::swap(left, right);
        op = Mirror(op);
    }
    const bool nullRight = right->FKind == TExprNodeKind::enConst && core::VarIsNull(right->FData);
    // Comparing a field with NULL becomes ISBLANK for = and NOTBLANK for <>. Any other relation
    // with NULL is refused.
    if (left->FKind == TExprNodeKind::enField && nullRight) {
        if (op != coEQ && op != coNE)
            Error(filtermsg::NullOnlyEq);
        const std::uint16_t at = FBuilder.AddNode(nodeUNARY, op == coEQ ? coISBLANK : coNOTBLANK, 1);
        FBuilder.SetOperand(at, 0, PutNode(left, false));
        return at;
    }
    bool caseless = false;
    std::uint16_t partial = 0;
    TExprNode* constant = right;
    std::u16string trimmed;
    const bool stringConst = left->FKind == TExprNodeKind::enField && right->FKind == TExprNodeKind::enConst &&
                             IsStringType(right->FDataType) && std::holds_alternative<std::u16string>(right->FData);
    // Only text constants under =, <> or LIKE get caseless or partial matching. An FPartial
    // constant is a prefix as it stands. Otherwise, unless foNoPartialCompare is set, a trailing
    // '*' on at least two characters marks a prefix: 'Sm*' compares the first 2 characters with
    // "Sm". A lone '*' stays literal.
    if (stringConst && (op == coEQ || op == coNE || op == coLIKE)) {
        caseless = FOptions.Contains(TFilterOption::foCaseInsensitive);
        const std::u16string& text = std::get<std::u16string>(right->FData);
        if (right->FPartial) {
            trimmed = text;
        } else if (!FOptions.Contains(TFilterOption::foNoPartialCompare) && text.size() >= 2 && text.back() == u'*') {
            trimmed = text.substr(0, text.size() - 1);
        }
        if (right->FPartial || !trimmed.empty()) {
            std::size_t chars = 0;
            for (std::size_t k = 0; k < trimmed.size(); ++k)
                if (!(trimmed[k] >= 0xDC00 && trimmed[k] <= 0xDFFF))
                    ++chars; // a surrogate pair is one character
            // Capped at 65535 to fit the operand. An empty prefix gives 0, which means no partial
            // compare.
            partial = static_cast<std::uint16_t>(chars > 0xFFFF ? 0xFFFF : chars);
        }
    }
    // The four-operand compare node holds the caseless flag and prefix length ahead of the field
    // and the constant. A partial compare writes a copy holding the trimmed text, so the parsed
    // tree is left unchanged.
    if (caseless || partial) {
        const std::uint16_t at = FBuilder.AddNode(nodeCOMPARE, op, 4);
        FBuilder.SetOperand(at, 0, caseless ? 1 : 0);
        FBuilder.SetOperand(at, 1, partial);
        FBuilder.SetOperand(at, 2, PutNode(left, false));
        if (partial) {
            TExprNode copy = *constant;
            copy.FData = trimmed;
            FBuilder.SetOperand(at, 3, PutConstant(&copy));
        } else {
            FBuilder.SetOperand(at, 3, PutNode(constant, false));
        }
        return at;
    }
    const std::uint16_t at = FBuilder.AddNode(nodeBINARY, op, 2);
    FBuilder.SetOperand(at, 0, PutNode(left, false));
    FBuilder.SetOperand(at, 1, PutNode(right, false));
    return at;
}

// Dispatches on node kind. asCondition marks a place where a truth value is expected; it only
// changes the output for a boolean field, which is then written as field <> false.
std::uint16_t TFilterExpr::PutNode(TExprNode* node, bool asCondition)
{
    switch (node->FKind) {
    case TExprNodeKind::enField:
        if (asCondition && node->FDataType == TFieldType::ftBoolean) {
            const std::uint16_t at = FBuilder.AddNode(nodeBINARY, coNE, 2);
            FBuilder.SetOperand(at, 0, PutField(node));
            FBuilder.SetOperand(at, 1, PutBoolFalse());
            return at;
        }
        return PutField(node);
    case TExprNodeKind::enConst: return PutConstant(node);
    // The function name is written as a zero-terminated UTF-8 literal. The argument list becomes
    // the second operand only when there are arguments.
    case TExprNodeKind::enFunc: {
        const std::uint16_t at = FBuilder.AddNode(nodeFUNC, coFUNC2, 2);
        const std::string name = core::ToUtf8(core::VarToStr(node->FData));
        FBuilder.SetOperand(at, 0, FBuilder.AddLiteral(name.c_str(), name.size() + 1));
        if (!node->FArgs.empty())
            FBuilder.SetOperand(at, 1, PutChain(node->FArgs));
        return at;
    }
    case TExprNodeKind::enOperator: break;
    }
    const TCANOperator op = node->FOperator;
    // NOT passes the condition role on to its operand, so NOT Active becomes NOT (Active <>
    // false). ISBLANK and NOTBLANK test the value itself.
    if (op == coISBLANK || op == coNOTBLANK || op == coNOT) {
        const std::uint16_t at = FBuilder.AddNode(nodeUNARY, op, 1);
        FBuilder.SetOperand(at, 0, PutNode(node->FLeft, op == coNOT));
        return at;
    }
    if (op == coIN) {
        const std::uint16_t at = FBuilder.AddNode(nodeBINARY, coIN, 2);
        FBuilder.SetOperand(at, 0, PutNode(node->FLeft, false));
        FBuilder.SetOperand(at, 1, PutChain(node->FArgs));
        return at;
    }
    if (IsRelation(op) || op == coLIKE)
        return PutRelation(node);
    if (op == coAND || op == coOR)
        return PutLogicChain(node);
    const std::uint16_t at = FBuilder.AddNode(nodeBINARY, op, 2);
    FBuilder.SetOperand(at, 0, PutNode(node->FLeft, false));
    FBuilder.SetOperand(at, 1, PutNode(node->FRight, false));
    return at;
}

// a OR b OR c ... nests to the left one level per term. The links are
// written in a loop, so that long chains take no stack, and in the order a
// recursive walk writes them: every link from the top down, the innermost
// left term, then the right terms from the innermost link up.
std::uint16_t TFilterExpr::PutLogicChain(TExprNode* node)
{
    const TCANOperator op = node->FOperator;
    std::vector<TExprNode*> links;
    // Walks down the left spine while the operator stays the same. The first node that differs
    // becomes the innermost left term. For a OR b OR c the links are the top node and (a OR b).
    for (TExprNode* n = node; n->FKind == TExprNodeKind::enOperator && n->FOperator == op; n = n->FLeft)
        links.push_back(n);
    std::vector<std::uint16_t> at(links.size());
    // Each link's left operand points at the link below it, so at.front() is the top and at.back()
    // the innermost link.
    for (std::size_t k = 0; k < links.size(); ++k) {
        at[k] = FBuilder.AddNode(nodeBINARY, op, 2);
        if (k > 0)
            FBuilder.SetOperand(at[k - 1], 0, at[k]);
    }
    // All terms are written as conditions. For a OR b OR c the order is a, then b, then c.
    FBuilder.SetOperand(at.back(), 0, PutNode(links.back()->FLeft, true));
    for (std::size_t k = links.size(); k-- > 0;)
        FBuilder.SetOperand(at[k], 1, PutNode(links[k]->FRight, true));
    return at.front();
}

} // namespace data

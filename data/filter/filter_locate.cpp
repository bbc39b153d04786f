/*
 * Turns locate keys into a filter expression tree, bypassing the text parser. Each key becomes a
 * field node compared either with IS BLANK, for a clear value, or with EQ against a constant. The
 * constant carries the field's type unless the key names its own. The conditions are chained
 * left-deep with AND, so keys a, b, c give ((a AND b) AND c). The finished tree is then serialized
 * by GetFilterData. The TFilterExpr is built with no field map and an empty field name, since
 * field nodes are made directly from the source's field info.
 */
#include "data/filter/filter_locate.h"

#include "core/ustring.h"
#include "data/db_error.h"
#include "data/filter/filter_messages.h"

namespace data {

using namespace engine::expr;
using K = TExprNodeKind;

std::vector<std::uint8_t> LocateFilterData(const IFilterFieldSource& source, const std::vector<TLocateKey>& keys,
                                           TFilterOptions options)
{
    // With no keys there would be no root to serialize, so the empty list is reported like a
    // parser that met the end of the text.
    if (keys.empty())
        throw EDatabaseError(core::Format(fmt::runtime(filtermsg::ExpressionExpected), filtermsg::WordNothing));
    TFilterExpr expr(source, nullptr, options, {TParserOption::poExtSyntax}, u"", true);
    TExprNode* root = nullptr;
    for (const TLocateKey& key : keys) {
        TFilterFieldInfo info;
        if (!source.FindField(key.FieldName, info))
            throw EDatabaseError(core::Format(fmt::runtime(filtermsg::FieldNotFound), core::ToUtf8(key.FieldName)));
        TExprNode* field = expr.NewNode(K::enField, coNOTDEFINED, core::Variant(info.FieldName), nullptr, nullptr);
        field->FDataType = info.DataType;
        field->FDataSize = info.Size;
        field->FScopeKind = TExprScopeKind::skField;
        field->FField = info;
        TExprNode* condition = nullptr;
        // A clear (unassigned) variant means the key asks for a null field, which becomes
        // coISBLANK with no right operand.
        if (core::VarIsClear(key.Value)) {
            condition = expr.NewNode(K::enOperator, coISBLANK, core::Variant(), field, nullptr);
        } else {
            TExprNode* value = expr.NewNode(K::enConst, coNOTDEFINED, key.Value, nullptr, nullptr);
            // When the key's type is unknown or equals the field's, the constant gets the field's
            // size too; a different type such as ftFloat gets size 0.
            const bool ownType = key.ValueType == TFieldType::ftUnknown || key.ValueType == info.DataType;
            value->FDataType = ownType ? info.DataType : key.ValueType;
            value->FDataSize = ownType ? info.Size : 0;
            value->FPartial = key.Partial;
            value->FScopeKind = TExprScopeKind::skConst;
            condition = expr.NewNode(K::enOperator, coEQ, core::Variant(), field, value);
        }
        condition->FDataType = TFieldType::ftBoolean;
        condition->FScopeKind = TExprScopeKind::skField;
        if (root) {
            root = expr.NewNode(K::enOperator, coAND, core::Variant(), root, condition);
            root->FDataType = TFieldType::ftBoolean;
            root->FScopeKind = TExprScopeKind::skField;
        } else {
            root = condition;
        }
    }
    return expr.GetFilterData(root);
}

} // namespace data

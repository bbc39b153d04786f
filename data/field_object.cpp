/*
 * Fields built from child fields: ADT and array fields keep their children in an owned TFields
 * list and route value reading, writing, clearing, kind changes and dataset changes through it. A
 * value is a VariantArray with one element per child, in list order, and the field is null only
 * when every child is null. On destruction, automatically created children are deleted and
 * declared ones are detached.
 */
#include "data/field_object.h"

#include "data/dataset.h"
#include "data/db_error.h"

namespace data {

using components::TComponent;

namespace {
// Only these field kinds are accepted in the child list.
constexpr TFieldKinds kChildKinds{TFieldKind::fkData, TFieldKind::fkCalculated, TFieldKind::fkLookup,
                                  TFieldKind::fkInternalCalc};
} // namespace

TObjectField::TObjectField(TComponent* owner, TFieldType type)
    : TField(owner), FChildren(std::make_unique<TFields>(nullptr, kChildKinds))
{
    SetDataTypeInit(type);
}

// Always takes the last child. Only the declared-child branch removes it explicitly, so the loop
// relies on deleting an automatic child taking it out of FChildren.
TObjectField::~TObjectField()
{
    // Children made with the parent go with it; declared ones stay with their owner.
    while (FChildren->Count() > 0) {
        TField* child = FChildren->Fields(FChildren->Count() - 1);
        if (child->LifeCycle() == TFieldLifeCycle::lcAutomatic) {
            delete child;
        } else {
            FChildren->Remove(child);
            // Cleared so a surviving declared child keeps no link to the destroyed parent or its
            // dataset.
            child->FParentField = nullptr;
            child->SetDataSetInternal(nullptr);
        }
    }
}

core::Variant TObjectField::FieldValues(int index) const { return FChildren->Fields(index)->AsVariant(); }

void TObjectField::SetFieldValues(int index, const core::Variant& value)
{
    FChildren->Fields(index)->SetAsVariant(value);
}

// True for a field with no children.
bool TObjectField::GetIsNull() const
{
    for (int i = 0; i < FChildren->Count(); ++i)
        if (!FChildren->Fields(i)->IsNull())
            return false;
    return true;
}

// Raises without a dataset, even for a null value. Otherwise it returns one element per child,
// e.g. children holding 1 and 'a' give [1, 'a'].
core::Variant TObjectField::GetAsVariant() const
{
    if (!FDataSet)
        DatabaseErrorFmt(nullptr, "Field '{}' has no dataset", core::ToUtf8(DisplayName()));
    if (GetIsNull())
        return core::Null();
    core::VariantArray values;
    values.reserve(static_cast<size_t>(FChildren->Count()));
    for (int i = 0; i < FChildren->Count(); ++i)
        values.push_back(core::VariantBox{FChildren->Fields(i)->AsVariant()});
    return values;
}

// Anything but an array is an invalid value. A shorter array leaves the remaining children set to
// an empty Variant, e.g. [5] on three children gives 5, then empty, then empty.
void TObjectField::SetVarValue(const core::Variant& value)
{
    const auto* array = std::get_if<core::VariantArray>(&value);
    if (!array)
        InvalidValueError();
    // More values than children is a wrong value, not something to cut silently.
    if (static_cast<int>(array->size()) > FChildren->Count())
        InvalidValueError();
    for (int i = 0; i < FChildren->Count(); ++i)
        FChildren->Fields(i)->SetAsVariant(
            static_cast<size_t>(i) < array->size() ? (*array)[static_cast<size_t>(i)].Value : core::Variant{});
}

void TObjectField::Clear()
{
    for (int i = 0; i < FChildren->Count(); ++i)
        FChildren->Fields(i)->Clear();
}

// Adds 10 to the children's display widths and halves the total: children of width 20 and 10 give
// (10 + 30) / 2 = 20.
int TObjectField::GetDefaultWidth() const
{
    int width = 10;
    for (int i = 0; i < FChildren->Count(); ++i)
        width += FChildren->Fields(i)->DisplayWidth();
    return width / 2;
}

void TObjectField::SetDataSet(TDataSet* value)
{
    // The base records the dataset first, so SetDataSetInternal receives the value the base kept.
    TField::SetDataSet(value);
    SetDataSetInternal(FDataSet);
}

// Every child takes the parent's field kind.
void TObjectField::SetFieldKind(TFieldKind value)
{
    TField::SetFieldKind(value);
    for (int i = 0; i < FChildren->Count(); ++i)
        FChildren->Fields(i)->SetFieldKind(value);
}

// Only children owned by root are passed to proc.
void TObjectField::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root)
{
    for (int i = 0; i < FChildren->Count(); ++i) {
        TField* child = FChildren->Fields(i);
        if (child->Owner() == root)
            proc(child);
    }
}

TADTField::TADTField(TComponent* owner) : TObjectField(owner, TFieldType::ftADT) {}

TArrayField::TArrayField(TComponent* owner) : TObjectField(owner, TFieldType::ftArray) {}

// Only a negative size is refused; 0 is allowed.
void TArrayField::CheckTypeSize(int value)
{
    if (value < 0)
        DatabaseError(msg::InvalidFieldSize);
}

// clang-format off
// clang-format off
DEFINE_CLASS(TObjectField)
    .Property(u"ObjectType", &TObjectField::ObjectType, &TObjectField::SetObjectType)
END_CLASS
// clang-format on
DEFINE_CLASS(TADTField)
END_CLASS
// clang-format off
DEFINE_CLASS(TArrayField)
    .Property(u"Size", &TArrayField::Size, &TArrayField::SetSize).Default(0)
END_CLASS
// clang-format on
// clang-format on

} // namespace data

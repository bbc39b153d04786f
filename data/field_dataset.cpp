/*
 * Fields whose value is a nested dataset, tracked by a pointer and a flag for whether the field
 * owns that dataset. A nested dataset joins through AttachNestedDataSet and leaves through
 * DetachNestedDataSet. NestedDataSet asks the parent client dataset to make one on first use and
 * marks it owned. The destructor and Bind(false) close or release the nested dataset before the
 * field goes. Variant access is refused.
 */
#include "data/field_dataset.h"

#include "data/client_dataset.h"
#include "data/db_error.h"

namespace data {

using components::TComponent;

TDataSetField::TDataSetField(TComponent* owner) : TDataSetField(owner, TFieldType::ftDataSet) {}

TDataSetField::TDataSetField(TComponent* owner, TFieldType type) : TObjectField(owner, type) {}

TDataSetField::~TDataSetField()
{
    // The nested dataset reads through this field: it closes and lets go
    // before the field is gone (and goes with it when the field made it).
    TDataSet* nested = FNestedDataSet;
    if (!nested)
        return;
    // Only a client dataset is unlinked from the field. A failure is passed to HandleException so
    // that it does not leave the destructor.
    if (auto* client = dynamic_cast<TCustomClientDataSet*>(nested)) {
        try {
            client->SetDataSetField(nullptr);
        } catch (...) {
            components::HandleException(std::current_exception());
        }
    }
    // Cleared before the delete, so a DetachNestedDataSet call made while the nested dataset is
    // destroyed finds no match.
    FNestedDataSet = nullptr;
    if (FOwnsNestedDataSet)
        delete nested;
}

TDataSet* TDataSetField::NestedDataSet()
{
    if (FNestedDataSet)
        return FNestedDataSet;
    // Only a client dataset parent can make a nested dataset; any other parent is an error.
    auto* parent = dynamic_cast<TCustomClientDataSet*>(DataSet());
    if (!parent)
        DatabaseErrorFmt(nullptr, "Field '{}' has no dataset", core::ToUtf8(DisplayName()));
    TDataSet* made = parent->CreateNestedDataSet(this);
    // Marked as owned, so the destructor deletes it.
    FOwnsNestedDataSet = true;
    return made;
}

core::Variant TDataSetField::GetAsVariant() const { AccessError(u"Variant"); }

void TDataSetField::SetVarValue(const core::Variant&) { AccessError(u"Variant"); }

bool TDataSetField::GetIsNull() const { return TField::GetIsNull(); }

void TDataSetField::Bind(bool binding)
{
    // The nested dataset is closed before the base class unbinds, while this field can still serve
    // it.
    if (!binding && FNestedDataSet)
        FNestedDataSet->Close();
    TObjectField::Bind(binding);
}

void TDataSetField::AttachNestedDataSet(TDataSet* dataSet)
{
    // Attaching the same dataset again is a no-op. A different one while a dataset is already
    // attached is an error.
    if (FNestedDataSet == dataSet)
        return;
    if (FNestedDataSet)
        DatabaseErrorFmt(nullptr, "Field '{}' already has a nested dataset", core::ToUtf8(DisplayName()));
    FNestedDataSet = dataSet;
    FOwnsNestedDataSet = false;
}

void TDataSetField::DetachNestedDataSet(TDataSet* dataSet)
{
    // A detach call from any dataset other than the attached one is ignored.
    if (FNestedDataSet != dataSet)
        return;
    FNestedDataSet = nullptr;
    FOwnsNestedDataSet = false;
}

TReferenceField::TReferenceField(TComponent* owner) : TDataSetField(owner, TFieldType::ftReference) {}

void TReferenceField::CheckTypeSize(int value)
{
    // Zero is accepted; only a negative size is rejected.
    if (value < 0)
        DatabaseError(msg::InvalidFieldSize);
}

// clang-format off
DEFINE_CLASS(TDataSetField) END_CLASS
// clang-format off
DEFINE_CLASS(TReferenceField)
    .Property(u"ReferenceTableName", &TReferenceField::ReferenceTableName, &TReferenceField::SetReferenceTableName)
    .Property(u"Size", &TReferenceField::Size, &TReferenceField::SetSize).Default(0)
END_CLASS
// clang-format on
// clang-format on

} // namespace data

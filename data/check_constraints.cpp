/*
 * Gives a check constraint its display name and registers both constraint classes with the class
 * system. Registration covers a factory that creates an item inside a collection and four
 * properties with their getters and setters.
 */
#include "data/check_constraints.h"

namespace data {

std::u16string TCheckConstraint::GetDisplayName() const
{
    // Custom text wins over imported text; with both empty the item's inherited name is used.
    if (!FCustomConstraint.empty())
        return FCustomConstraint;
    if (!FImportedConstraint.empty())
        return FImportedConstraint;
    return TCollectionItem::GetDisplayName();
}

// clang-format off
DEFINE_CLASS(TCheckConstraint)
    .Factory([](components::TObject* c) -> components::TObject* {
        // dynamic_cast yields null when c is not a TCollection.
        return new TCheckConstraint(dynamic_cast<components::TCollection*>(c));
    })
    .Property(u"CustomConstraint", &TCheckConstraint::CustomConstraint, &TCheckConstraint::SetCustomConstraint)
    .Property(u"ErrorMessage", &TCheckConstraint::ErrorMessage, &TCheckConstraint::SetErrorMessage)
    .Property(u"FromDictionary", &TCheckConstraint::FromDictionary, &TCheckConstraint::SetFromDictionary).Default(1)
    .Property(u"ImportedConstraint", &TCheckConstraint::ImportedConstraint, &TCheckConstraint::SetImportedConstraint)
END_CLASS

DEFINE_CLASS(TCheckConstraints)
END_CLASS
// clang-format on

} // namespace data

/*
 * Declares a collection item that holds one check constraint as plain string and flag properties,
 * with no evaluation of its own. It also declares an owned collection of such items. The
 * collection's typed Items and AddConstraint cast the base collection's results to
 * TCheckConstraint.
 */
#pragma once
// TCheckConstraint / TCheckConstraints: record-level constraints of a
// dataset, each an expression over the record's fields (imported from a
// provider, or custom) with the message shown when a record fails it.
#include <string>

#include "components/collection.h"

namespace data {

class TCheckConstraint : public components::TCollectionItem {
    DECLARE_CLASS(TCheckConstraint, components::TCollectionItem)
public:
    // The new item joins the given collection.
    explicit TCheckConstraint(components::TCollection* collection) : TCollectionItem(collection) {}

    const std::u16string& CustomConstraint() const { return FCustomConstraint; }
    void SetCustomConstraint(const std::u16string& value) { FCustomConstraint = value; }
    const std::u16string& ImportedConstraint() const { return FImportedConstraint; }
    void SetImportedConstraint(const std::u16string& value) { FImportedConstraint = value; }
    const std::u16string& ErrorMessage() const { return FErrorMessage; }
    void SetErrorMessage(const std::u16string& value) { FErrorMessage = value; }
    bool FromDictionary() const { return FFromDictionary; }
    void SetFromDictionary(bool value) { FFromDictionary = value; }
    // Tries the custom constraint first, then the imported one, then the inherited name.
    std::u16string GetDisplayName() const override;

private:
    std::u16string FCustomConstraint;
    std::u16string FImportedConstraint;
    std::u16string FErrorMessage;
    // Starts true, matching the registered default.
    bool FFromDictionary = true;
};

class TCheckConstraints : public components::TOwnedCollection {
    DECLARE_CLASS(TCheckConstraints, components::TOwnedCollection)
public:
    // Passing TCheckConstraint's class makes the base collection create this item type, which is
    // what makes the static_casts in Items and AddConstraint hold.
    explicit TCheckConstraints(components::TPersistent* owner)
        : TOwnedCollection(owner, TCheckConstraint::StaticClass())
    {}
    TCheckConstraint* Items(int index) const { return static_cast<TCheckConstraint*>(TCollection::Items(index)); }
    TCheckConstraint* AddConstraint() { return static_cast<TCheckConstraint*>(TCollection::Add()); }
};

} // namespace data

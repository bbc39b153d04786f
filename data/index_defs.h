#pragma once
// TIndexDef / TIndexDefs: the index definitions of a client dataset, a
// published collection. An index is created in the engine table the first
// time the dataset switches to it by name.
#include <cstdint>
#include <string>

#include "components/collection.h"

namespace data {

enum class TIndexOption : uint8_t { ixPrimary, ixUnique, ixDescending, ixCaseInsensitive };
using TIndexOptions = components::TSet<TIndexOption>;

class TIndexDef : public components::TCollectionItem {
    DECLARE_CLASS(TIndexDef, components::TCollectionItem)
public:
    explicit TIndexDef(components::TCollection* collection) : TCollectionItem(collection) {}

    const std::u16string& Name() const { return FName; }
    void SetName(const std::u16string& value) { FName = value; }
    // ";"-separated key fields.
    const std::u16string& Fields() const { return FFields; }
    void SetFields(const std::u16string& value) { FFields = value; }
    TIndexOptions Options() const { return FOptions; }
    void SetOptions(TIndexOptions value) { FOptions = value; }
    // Key fields sorted descending, and compared without regard to case.
    const std::u16string& DescFields() const { return FDescFields; }
    void SetDescFields(const std::u16string& value) { FDescFields = value; }
    const std::u16string& CaseInsFields() const { return FCaseInsFields; }
    void SetCaseInsFields(const std::u16string& value) { FCaseInsFields = value; }
    std::u16string GetDisplayName() const override { return FName; }

private:
    std::u16string FName;
    std::u16string FFields;
    TIndexOptions FOptions;
    std::u16string FDescFields;
    std::u16string FCaseInsFields;
};

class TIndexDefs : public components::TOwnedCollection {
    DECLARE_CLASS(TIndexDefs, components::TOwnedCollection)
public:
    explicit TIndexDefs(components::TPersistent* owner) : TOwnedCollection(owner, TIndexDef::StaticClass()) {}
    TIndexDef* Items(int index) const { return static_cast<TIndexDef*>(TCollection::Items(index)); }
    TIndexDef* AddIndexDef() { return static_cast<TIndexDef*>(TCollection::Add()); }
    // The definition of that name (without regard to case); none if absent.
    TIndexDef* Find(const std::u16string& name) const;
};

} // namespace data

DECLARE_ENUM_NAMES(data::TIndexOption, u"ixPrimary", u"ixUnique", u"ixDescending", u"ixCaseInsensitive");

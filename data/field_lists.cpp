/*
 * Builds and searches the flat name lists. Each Update clears the list, walks the dataset's fields
 * or field definitions depth first, appends each item under its full name before its children, and
 * sets Updated. Lookups are linear and compare names without regard to case. The list keeps raw
 * pointers it never deletes and reflects the fields as of the last Update.
 */
#include "data/field_lists.h"

#include <functional>

#include <fmt/format.h>

#include "core/exception.h"
#include "data/dataset.h"
#include "data/field_object.h"

namespace data {

template <class Item>
Item* TFlatList<Item>::Items(int index) const
{
    if (index < 0 || index >= Count())
        DatabaseErrorFmt(FDataSet, "List index out of bounds ({})", index);
    return FItems[static_cast<size_t>(index)].second;
}

template <class Item>
int TFlatList<Item>::IndexOf(std::u16string_view fullName) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (core::SameText(FItems[i].first, fullName))
            return static_cast<int>(i);
    return -1;
}

template <class Item>
Item* TFlatList<Item>::Find(std::u16string_view fullName) const
{
    const int i = IndexOf(fullName);
    // IndexOf returns the first match, so a later duplicate name is never found by name.
    return i < 0 ? nullptr : FItems[static_cast<size_t>(i)].second;
}

template <class Item>
int TFlatList<Item>::IndexOfObject(const Item* item) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].second == item)
            return static_cast<int>(i);
    return -1;
}

// The members are defined in this file, so these two instantiations are the ones other files link
// against.
template class TFlatList<TField>;
template class TFlatList<TFieldDef>;

TField* TFieldList::FieldByName(std::u16string_view fullName) const
{
    TField* field = Find(fullName);
    if (!field)
        DatabaseErrorFmt(FDataSet, "Field '{}' not found", core::ToUtf8(fullName));
    return field;
}

void TFieldList::Update()
{
    FItems.clear();
    // Held in a std::function so the lambda can call itself; a field supplies its own FullName.
    std::function<void(TFields&)> add = [&](TFields& fields) {
        for (int i = 0; i < fields.Count(); ++i) {
            TField* field = fields.Fields(i);
            FItems.emplace_back(field->FullName(), field);
            if (auto* object = dynamic_cast<TObjectField*>(field))
                add(object->Fields());
        }
    };
    add(FDataSet->Fields());
    FUpdated = true;
}

TFieldDef* TFieldDefList::FieldByName(std::u16string_view fullName) const
{
    TFieldDef* def = Find(fullName);
    if (!def)
        DatabaseErrorFmt(FDataSet, "Field '{}' not found", core::ToUtf8(fullName));
    return def;
}

void TFieldDefList::Update()
{
    FItems.clear();
    // Definitions carry no full name, so it is built while descending: "Address" then
    // "Address.City". An array's one element definition is listed Size times, e.g. Size 2 gives
    // "Phones[0]" and "Phones[1]" pointing to the same TFieldDef, so IndexOfObject finds only the
    // first.
    std::function<void(TFieldDef*, const std::u16string&)> add = [&](TFieldDef* def, const std::u16string& name) {
        FItems.emplace_back(name, def);
        if (!def->HasChildDefs())
            return;
        TFieldDefs* children = def->ChildDefs();
        if (def->DataType() == TFieldType::ftArray) {
            if (children->Count() > 0)
                for (int e = 0; e < def->Size(); ++e)
                    add(children->Items(0), name + core::FromUtf8(fmt::format("[{}]", e)));
            return;
        }
        for (int c = 0; c < children->Count(); ++c)
            add(children->Items(c), name + u"." + children->Items(c)->Name());
    };
    TFieldDefs& defs = FDataSet->FieldDefs();
    for (int i = 0; i < defs.Count(); ++i)
        add(defs.Items(i), defs.Items(i)->Name());
    FUpdated = true;
}

} // namespace data

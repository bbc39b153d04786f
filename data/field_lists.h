#pragma once
// Flat lists of a dataset's fields and field definitions: every field and
// definition, those nested in object types included, in order (a parent
// before its children), each under its full name ("Address.City",
// "Phones[1]"). Names are found without regard to case.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace data {

class TDataSet;
class TField;
class TFieldDef;

template <class Item>
class TFlatList {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    // Raises "List index out of bounds (%d)" outside 0 .. Count - 1.
    Item* Items(int index) const;
    const std::u16string& Names(int index) const { return FItems.at(static_cast<size_t>(index)).first; }
    // None when absent.
    Item* Find(std::u16string_view fullName) const;
    int IndexOf(std::u16string_view fullName) const;
    int IndexOfObject(const Item* item) const;
    bool Updated() const { return FUpdated; }
    void SetUpdated(bool value) { FUpdated = value; }

protected:
    explicit TFlatList(TDataSet* dataSet) : FDataSet(dataSet) {}
    TDataSet* FDataSet;
    std::vector<std::pair<std::u16string, Item*>> FItems;
    bool FUpdated = false;
};

class TFieldList : public TFlatList<TField> {
public:
    explicit TFieldList(TDataSet* dataSet) : TFlatList(dataSet) {}
    TField* Fields(int index) const { return Items(index); }
    // Raises "Field '%s' not found" (dataset prefix) when absent.
    TField* FieldByName(std::u16string_view fullName) const;
    // Rebuilds the list from the dataset's fields.
    void Update();
};

class TFieldDefList : public TFlatList<TFieldDef> {
public:
    explicit TFieldDefList(TDataSet* dataSet) : TFlatList(dataSet) {}
    TFieldDef* FieldDefs(int index) const { return Items(index); }
    // Raises "Field '%s' not found" (dataset prefix) when absent.
    TFieldDef* FieldByName(std::u16string_view fullName) const;
    // Rebuilds the list from the dataset's field definitions.
    void Update();
};

} // namespace data

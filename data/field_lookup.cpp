// Lookup fields: the definition (KeyFields, LookupDataSet, LookupKeyFields,
// LookupResultField), its checks at binding, the optional cache of key and
// result values, and the look-up the dataset runs when it calculates fields.
#include <cmath>

#include "data/dataset.h"
#include "data/db_error.h"
#include "data/field.h"

namespace data {

namespace {

// Counts bool as a number as well, so in SameLookupKey true and 1 compare equal, and so do false
// and 0.
bool IsNumber(const core::Variant& v)
{
    return std::holds_alternative<int32_t>(v) || std::holds_alternative<int64_t>(v) ||
           std::holds_alternative<double>(v) || std::holds_alternative<bool>(v);
}

// A key list counts as null when any of its elements is clear, and a single key counts as null
// when it is clear itself; an empty list is not null.
bool HasNullKey(const core::Variant& keys)
{
    if (const auto* list = std::get_if<core::VariantArray>(&keys)) {
        for (const core::VariantBox& item : *list)
            if (core::VarIsClear(item.Value))
                return true;
        return false;
    }
    return core::VarIsClear(keys);
}

} // namespace

// Array keys match only if both sides are arrays of the same length and every pair of elements
// matches. A clear value never matches anything, not even another clear value. Two numbers are
// compared as doubles, so int32 3 matches double 3.0. A number never matches a non-number, so 3
// does not match "3". All other values are compared by their string text.
bool SameLookupKey(const core::Variant& a, const core::Variant& b)
{
    if (core::VarIsArray(a) || core::VarIsArray(b)) {
        const auto* x = std::get_if<core::VariantArray>(&a);
        const auto* y = std::get_if<core::VariantArray>(&b);
        if (!x || !y || x->size() != y->size())
            return false;
        for (size_t i = 0; i < x->size(); ++i)
            if (!SameLookupKey((*x)[i].Value, (*y)[i].Value))
                return false;
        return true;
    }
    if (core::VarIsClear(a) || core::VarIsClear(b))
        return false;
    if (IsNumber(a) && IsNumber(b))
        return core::VarToDouble(a) == core::VarToDouble(b);
    if (IsNumber(a) != IsNumber(b))
        return false;
    return core::VarToStr(a) == core::VarToStr(b);
}

// Refuses while the owning dataset is active and refuses the field's own dataset. The
// free-notification registration moves from the old lookup dataset to the new one, so Notification
// can clear the pointer when that dataset is destroyed.
void TField::SetLookupDataSet(TDataSet* value)
{
    if (value == FLookupDataSet)
        return;
    if (FDataSet)
        FDataSet->CheckInactive();
    if (value && value == FDataSet)
        DatabaseError(msg::CircularDataLink, this);
    if (FLookupDataSet)
        FLookupDataSet->RemoveFreeNotification(this);
    FLookupDataSet = value;
    if (value)
        value->FreeNotification(this);
}

// Key and result names may only change while the dataset is closed; they are checked later, in
// ValidateLookupInfo.
void TField::SetKeyFields(const std::u16string& value)
{
    if (FDataSet)
        FDataSet->CheckInactive();
    FKeyFields = value;
}

void TField::SetLookupKeyFields(const std::u16string& value)
{
    if (FDataSet)
        FDataSet->CheckInactive();
    FLookupKeyFields = value;
}

void TField::SetLookupResultField(const std::u16string& value)
{
    if (FDataSet)
        FDataSet->CheckInactive();
    FLookupResultField = value;
}

// Acts at once only for a lookup field whose dataset is active: turning the cache on fills the
// list by scanning, and turning it off drops the list.
void TField::SetLookupCache(bool value)
{
    if (value == FLookupCache)
        return;
    FLookupCache = value;
    if (FFieldKind != TFieldKind::fkLookup || !FDataSet || !FDataSet->Active())
        return;
    if (value)
        RefreshLookupList();
    else
        FLookupList.clear();
}

// With all false, only KeyFields has to be set. With all true, the lookup dataset, lookup keys and
// result field are also required. The lookup dataset is then opened, the result field is resolved
// by name, and both key lists must have the same count, so "A;B" against "X" is refused.
void TField::ValidateLookupInfo(bool all)
{
    if ((all && (!FLookupDataSet || FLookupKeyFields.empty() || FLookupResultField.empty())) || FKeyFields.empty())
        DatabaseErrorFmt(nullptr, "Lookup information for field '{}' is incomplete", core::ToUtf8(DisplayName()));
    // Counted before the early return; with no owning dataset the count is 0 and the count
    // comparison below is skipped.
    const size_t keys = FDataSet ? FDataSet->GetFieldList(FKeyFields).size() : 0;
    if (!all)
        return;
    if (FLookupDataSet == FDataSet)
        DatabaseError(msg::CircularDataLink, this);
    FLookupDataSet->Open();
    const size_t lookupKeys = FLookupDataSet->GetFieldList(FLookupKeyFields).size();
    FLookupDataSet->FieldByName(FLookupResultField);
    // Each key field of this dataset stands for one key field of the other.
    if (FDataSet && keys != lookupKeys)
        DatabaseErrorFmt(nullptr, "Lookup information for field '{}' is incomplete", core::ToUtf8(DisplayName()));
}

// Scans every record of the lookup dataset from First, pairing its key values with the result
// value, while controls are disabled. On an exception, controls are enabled again and the cached
// list stays as it was, since the new list is local.
void TField::RefreshLookupList()
{
    ValidateLookupInfo(true);
    TDataSet* lookup = FLookupDataSet;
    std::vector<std::pair<core::Variant, core::Variant>> list;
    TField* result = lookup->FieldByName(FLookupResultField);
    lookup->DisableControls();
    const TBookmark mark = lookup->Bookmark();
    try {
        lookup->First();
        while (!lookup->Eof()) {
            list.emplace_back(lookup->FieldValues(FLookupKeyFields), result->Value());
            lookup->Next();
        }
    } catch (...) {
        lookup->EnableControls();
        throw;
    }
    // An empty bookmark means there was no current record to return to; one that is no longer
    // valid is skipped.
    if (!mark.empty() && lookup->BookmarkValid(mark))
        lookup->GotoBookmark(mark);
    lookup->EnableControls();
    // The cache is replaced only after a complete scan.
    FLookupList = std::move(list);
}

// A null key yields Null without any search. With the cache, the scan is linear and the first
// matching pair wins if keys repeat; no match gives Null. Without the cache, a missing or closed
// lookup dataset gives Null, and otherwise the search is delegated to its Lookup.
core::Variant TField::LookupValueOf(const core::Variant& keyValues) const
{
    if (HasNullKey(keyValues))
        return core::Null();
    if (FLookupCache) {
        for (const auto& [key, result] : FLookupList)
            if (SameLookupKey(key, keyValues))
                return result;
        return core::Null();
    }
    if (!FLookupDataSet || !FLookupDataSet->Active())
        return core::Null();
    return FLookupDataSet->Lookup(FLookupKeyFields, keyValues, FLookupResultField);
}

void TField::Notification(components::TComponent* component, components::TOperation operation)
{
    TComponent::Notification(component, operation);
    // Drops the lookup pointer when that dataset is being removed, so it never points at a
    // destroyed object.
    if (operation == components::TOperation::opRemove && component && component == FLookupDataSet)
        FLookupDataSet = nullptr;
}

} // namespace data

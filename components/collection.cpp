/*
 * Maintains an ordered list of items of one item class, owned by their collection. Items join
 * through InsertItem, called from an item's constructor or from SetCollection, and leave through
 * RemoveItem and EraseItem, called from the item's destructor. The collection deletes items itself
 * when it is cleared or destroyed. Add works with the item constructor through FAdding and
 * FAddingItem, so that naming and the cnAdded notification wait until the item is fully built.
 * FUpdateCount holds back Update between BeginUpdate and EndUpdate, and FNextID numbers the items
 * in the order they are inserted.
 */
#include "components/collection.h"

#include <algorithm>

#include "components/component.h"

namespace components {

namespace {
[[noreturn]] void InvalidItem() { throw core::EListError(std::u16string(u"Invalid property value")); }
[[noreturn]] void OutOfRange() { throw EArgumentOutOfRangeException(std::u16string(u"Argument out of range")); }
} // namespace

// clang-format off
DEFINE_CLASS(TCollectionItem)
    .Factory([](TObject* collection) -> TObject* { return new TCollectionItem(dynamic_cast<TCollection*>(collection)); })
END_CLASS
// clang-format on

DEFINE_CLASS(TCollection)
END_CLASS

DEFINE_CLASS(TOwnedCollection)
END_CLASS

// ---- TCollectionItem ---------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* collection)
{
    // With no collection the item is built detached and stays out of any list.
    if (!collection)
        return;
    try {
        collection->InsertItem(this, true);
    } catch (...) {
        // No destructor runs for a failed constructor: leave no trace.
        if (FCollection)
            FCollection->EraseItem(this);
        throw;
    }
}

// A destructor must not throw: a failure in RemoveItem goes to HandleException, and EraseItem then
// removes the item if RemoveItem threw before erasing it.
TCollectionItem::~TCollectionItem()
{
    if (!FCollection)
        return;
    try {
        FCollection->RemoveItem(this);
    } catch (...) {
        HandleException(std::current_exception());
    }
    if (FCollection)
        FCollection->EraseItem(this);
}

void TCollectionItem::SetCollection(TCollection* value)
{
    if (value == FCollection)
        return;
    // Check the new collection's item class before leaving the old one, so a
    // refused move leaves the item where it was.
    if (value && !InheritsFrom(value->ItemClass()))
        InvalidItem();
    // RemoveItem runs before InsertItem, so the item is never in two lists at once; InsertItem
    // checks the item class again.
    if (FCollection)
        FCollection->RemoveItem(this);
    if (value)
        value->InsertItem(this);
}

int TCollectionItem::Index() const
{
    if (!FCollection)
        return -1;
    const auto& items = FCollection->FItems;
    auto it = std::find(items.begin(), items.end(), this);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TCollectionItem::SetIndex(int value)
{
    const int current = Index();
    // A detached item ignores the call. For an attached item, value must be an existing position:
    // with 3 items, moving from 0 to 2 erases first (2 left), then inserts at 2, which puts the
    // item last.
    if (current < 0 || current == value)
        return;
    auto& items = FCollection->FItems;
    if (value < 0 || value >= static_cast<int>(items.size()))
        OutOfRange();
    items.erase(items.begin() + current);
    items.insert(items.begin() + value, this);
    Changed(true);
}

std::u16string TCollectionItem::GetNamePath() const
{
    if (!FCollection)
        return ClassName();
    // The collection's path followed by the item's position, for example "X.Items" and index 2
    // give "X.Items[2]".
    return core::Format("{}[{}]", core::ToUtf8(FCollection->GetNamePath()), Index());
}

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

void TCollectionItem::Changed(bool allItems)
{
    // Nothing is sent while an update is open; allItems passes nullptr, which means the whole
    // collection changed.
    if (FCollection && FCollection->FUpdateCount == 0)
        FCollection->Update(allItems ? nullptr : this);
}

// ---- TCollection -------------------------------------------------------

TCollection::TCollection(const ClassInfo& itemClass) : FItemClass(&itemClass) {}

TCollection::~TCollection()
{
    // Setting FUpdateCount to 1 stops each item's removal from calling Update on a collection that
    // is being destroyed; each delete takes its item out of FItems through the item's destructor,
    // which ends the loop.
    FUpdateCount = 1;
    while (!FItems.empty())
        delete FItems.back();
}

TCollectionItem* TCollection::Items(int index) const
{
    if (index < 0 || index >= Count())
        OutOfRange();
    return FItems[static_cast<size_t>(index)];
}

TCollectionItem* TCollection::Add()
{
    if (!FItemClass->Factory)
        InvalidItem();
    // FAdding tells InsertItem, when the item's constructor calls it, to hold back naming and
    // notification.
    FAdding = true;
    FAddingItem = nullptr;
    TObject* created = nullptr;
    try {
        created = FItemClass->Factory(this);
    } catch (...) {
        // The flags are reset so that a later InsertItem is not taken as part of this Add.
        FAdding = false;
        FAddingItem = nullptr;
        throw;
    }
    FAdding = false;
    TCollectionItem* announced = FAddingItem;
    FAddingItem = nullptr;

    auto* item = dynamic_cast<TCollectionItem*>(created);
    // A result that is not an item, is of the wrong class, or sits in another collection is
    // deleted and refused.
    if (!item || !item->InheritsFrom(*FItemClass) || (item->FCollection && item->FCollection != this)) {
        delete created;
        InvalidItem();
    }
    if (!item->FCollection) {
        InsertItem(item); // a factory that did not hand the collection on
    } else if (item == announced) {
        SetItemName(item);
        Notify(item, TCollectionNotification::cnAdded);
        Changed();
    }
    return item;
}

TCollectionItem* TCollection::Insert(int index)
{
    // index may equal Count, which appends: with 3 items, Insert(1) adds the new item at 3 and
    // then moves it to 1.
    if (index < 0 || index > Count())
        OutOfRange();
    TCollectionItem* item = Add();
    item->SetIndex(index);
    return item;
}

void TCollection::Delete(int index)
{
    // Items raises for a bad index before any notification; the item's destructor then sends
    // cnExtracting after cnDeleting.
    TCollectionItem* item = Items(index);
    Notify(item, TCollectionNotification::cnDeleting);
    delete item;
}

void TCollection::Clear()
{
    if (FItems.empty())
        return;
    // The update bracket turns each item's Changed into one Update at EndUpdate.
    BeginUpdate();
    while (!FItems.empty())
        delete FItems.back();
    EndUpdate();
}

void TCollection::ClearAndResetID()
{
    Clear();
    FNextID = 0;
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

void TCollection::EndUpdate()
{
    if (FUpdateCount > 0) // an unmatched EndUpdate must not block every later update
        --FUpdateCount;
    // Changed runs on every EndUpdate but calls Update only once the count is back to zero.
    Changed();
}

void TCollection::Changed()
{
    if (FUpdateCount == 0)
        Update(nullptr);
}

TCollectionItem* TCollection::FindItemID(int id) const
{
    for (TCollectionItem* item : FItems)
        if (item->FID == id)
            return item;
    return nullptr;
}

void TCollection::Assign(TPersistent* source)
{
    // A source that is not a collection goes to TPersistent::Assign.
    auto* src = dynamic_cast<TCollection*>(source);
    if (!src) {
        TPersistent::Assign(source);
        return;
    }
    if (src == this)
        return; // clearing first would lose the items to be copied
    BeginUpdate();
    // If Add or an item's Assign throws, the update count is still restored; items already copied
    // stay.
    try {
        while (!FItems.empty())
            delete FItems.back();
        for (TCollectionItem* from : src->FItems)
            Add()->Assign(from);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::u16string TCollection::GetNamePath() const
{
    std::u16string result = ClassName();
    if (const TPersistent* owner = GetOwner()) {
        std::u16string ownerPath = owner->GetNamePath();
        std::u16string prop = PropName();
        // Without both an owner path and a property name, the path is the class name.
        if (!ownerPath.empty() && !prop.empty())
            result = ownerPath + u"." + prop;
    }
    return result;
}

std::u16string TCollection::PropName() const
{
    // The name is cached after the first match: the owner's first class property whose getter
    // returns this collection. An empty result is searched again on the next call.
    if (FPropName.empty()) {
        if (TPersistent* owner = GetOwner()) {
            for (const PropInfo* p : owner->ClassType().AllProps())
                if (p->Kind == TTypeKind::tkClass && p->GetObj && p->GetObj(owner) == this) {
                    FPropName = p->Name;
                    break;
                }
        }
    }
    return FPropName;
}

void TCollection::Notify(TCollectionItem* item, TCollectionNotification action)
{
    // cnExtracting reaches no hook here.
    switch (action) {
    case TCollectionNotification::cnAdded: Added(item); break;
    case TCollectionNotification::cnDeleting: Deleting(item); break;
    default: break;
    }
}

void TCollection::InsertItem(TCollectionItem* item, bool constructing)
{
    // An item registering from its own constructor skips the class check; Add checks the finished
    // item instead.
    if (!constructing && !item->InheritsFrom(*FItemClass))
        InvalidItem();
    FItems.push_back(item);
    item->FCollection = this;
    // Each insertion takes the next ID, so an item that moves to another collection gets a new ID
    // there.
    item->FID = FNextID++;
    // Only the first constructor insertion during an Add is held back; any later one is completed
    // here at once.
    if (constructing && FAdding && !FAddingItem) {
        FAddingItem = item; // Add completes the insertion once the item is built
        return;
    }
    SetItemName(item);
    Notify(item, TCollectionNotification::cnAdded);
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* item)
{
    Notify(item, TCollectionNotification::cnExtracting);
    EraseItem(item);
    Changed();
}

void TCollection::EraseItem(TCollectionItem* item)
{
    // Removing the last item needs no search, which suits the loops that delete from the back.
    if (!FItems.empty() && FItems.back() == item) {
        FItems.pop_back();
    } else {
        auto it = std::find(FItems.begin(), FItems.end(), item);
        // An item that is not in the list is ignored, so a second EraseItem after RemoveItem does
        // nothing.
        if (it == FItems.end())
            return;
        FItems.erase(it);
    }
    item->FCollection = nullptr;
}

} // namespace components

/*
 * Tests collections of items. TCountingCollection counts the Added, Deleting and Update hooks so
 * tests can check when and how often they fire, including that Update is held back between
 * BeginUpdate and EndUpdate. Other tests cover name paths, item IDs that keep growing until reset,
 * refusal of out-of-range indexes and of items of the wrong class, moves within and between
 * collections, and Assign. TBadColumn's static Fail flag makes item construction fail on demand.
 * The test that sets it resets it afterwards.
 */
#include <gtest/gtest.h>

#include "expect_raises.h"
#include "test_classes.h"

using namespace testing_components;

// A column whose constructor fails on demand.
class TBadColumn : public TTestColumn {
    // Throws from the constructor while Fail is set. The registered Factory routes item creation
    // through this constructor, so Add fails with it.
    DECLARE_CLASS(TBadColumn, TTestColumn)
public:
    // Shared by every instance, so it must be reset to false after use.
    static inline bool Fail = false;
    explicit TBadColumn(TCollection* c) : TTestColumn(c)
    {
        if (Fail)
            throw core::EInvalidOperation(std::u16string(u"bad"));
    }
};

// clang-format off
DEFINE_CLASS(TBadColumn)
    .Factory([](TObject* c) -> TObject* { return new TBadColumn(dynamic_cast<TCollection*>(c)); })
END_CLASS
// clang-format on

namespace {

// Counts the collection's notifications.
class TCountingCollection : public TCollection {
public:
    explicit TCountingCollection(const ClassInfo& itemClass = TTestColumn::StaticClass()) : TCollection(itemClass) {}
    int AddedCount = 0, DeletingCount = 0, Updates = 0;
    // Starts at a pointer value no item has, so a nullptr here shows that Update really ran and
    // reported no single item.
    TCollectionItem* LastUpdated = reinterpret_cast<TCollectionItem*>(1);

protected:
    void Added(TCollectionItem*) override { ++AddedCount; }
    void Deleting(TCollectionItem*) override { ++DeletingCount; }
    // Update records which item changed; nullptr stands for a change to the whole collection.
    void Update(TCollectionItem* item) override
    {
        ++Updates;
        LastUpdated = item;
    }
};

// The cast holds only for collections whose item class is TTestColumn.
TTestColumn* Col(TCollection& c, int i) { return static_cast<TTestColumn*>(c.Items(i)); }

TEST(CollectionNamePath, FirstItemOfAComponentsCollectionEndsInIndexZero)
{
    TComponent form(nullptr);
    auto* grid = new TTestControl(&form);
    grid->SetName(u"DBGrid1");
    grid->Columns()->Add();
    grid->Columns()->Add();
    EXPECT_EQ(grid->Columns()->PropName(), u"Columns");
    EXPECT_EQ(grid->Columns()->GetNamePath(), u"DBGrid1.Columns");
    // Each item's path is the collection's path plus its index, with the first item at [0].
    EXPECT_EQ(grid->Columns()->Items(0)->GetNamePath(), u"DBGrid1.Columns[0]");
    EXPECT_EQ(grid->Columns()->Items(1)->GetNamePath(), u"DBGrid1.Columns[1]");
    // Without a named owner the class name stands in.
    TCollection loose(TTestColumn::StaticClass());
    loose.Add();
    EXPECT_EQ(loose.Items(0)->GetNamePath(), u"TCollection[0]");
    TTestColumn orphan(nullptr);
    EXPECT_EQ(orphan.GetNamePath(), u"TTestColumn");
    // An item outside any collection has only its class name as its path, and index -1.
    EXPECT_EQ(orphan.Index(), -1);
}

TEST(Collection, ItemsGetIdentifiersThatAreNotReusedUntilReset)
{
    TCountingCollection c;
    for (int i = 0; i < 3; ++i)
        c.Add();
    // IDs start at 0.
    EXPECT_EQ(c.Items(2)->ID(), 2);
    c.Delete(1);
    // After item 1 is deleted, the next ID is 3, not the freed 1. ID 2 now sits at index 1, and ID
    // 1 is found nowhere.
    EXPECT_EQ(c.Add()->ID(), 3);
    EXPECT_EQ(c.FindItemID(2), c.Items(1));
    EXPECT_EQ(c.FindItemID(1), nullptr);
    c.ClearAndResetID();
    EXPECT_EQ(c.Count(), 0);
    // ClearAndResetID empties the collection and restarts IDs at 0.
    EXPECT_EQ(c.Add()->ID(), 0);
}

TEST(Collection, AddNotifiesOnceWithTheFinishedItemAndUpdatesRespectBeginUpdate)
{
    TCountingCollection c;
    c.Add();
    EXPECT_EQ(c.AddedCount, 1); // once per item
    EXPECT_EQ(c.Updates, 1);
    // One Add gives one Update that reports no single item.
    EXPECT_EQ(c.LastUpdated, nullptr);
    c.BeginUpdate();
    c.Add();
    c.Delete(0);
    // Between BeginUpdate and EndUpdate, Update is held back, while Deleting still fires at once.
    // EndUpdate then sends one Update.
    EXPECT_EQ(c.Updates, 1);
    EXPECT_EQ(c.DeletingCount, 1);
    c.EndUpdate();
    EXPECT_EQ(c.Updates, 2);
    // An item's own change reports just that item; an unmatched EndUpdate
    // does not switch updates off for good.
    c.EndUpdate();
    const int before = c.Updates;
    c.Items(0)->SetIndex(0);
    c.Add()->SetIndex(0);
    EXPECT_GT(c.Updates, before);
    EXPECT_EQ(c.LastUpdated, nullptr); // a move changes all items
}

TEST(Collection, OutOfRangeAndWrongClassAreRefused)
{
    TCountingCollection c;
    c.Add();
    // With one item, only index 0 is valid, so both -1 and 1 are refused.
    for (int bad : {-1, 1}) {
        ExpectRaises<EArgumentOutOfRangeException>([&] { c.Delete(bad); }, "Argument out of range");
        ExpectRaises<EArgumentOutOfRangeException>([&] { c.Items(bad); }, "Argument out of range");
    }
    // Insert at 5 is beyond Count and is refused, as is SetIndex to 3. Neither changes the count.
    ExpectRaises<EArgumentOutOfRangeException>([&] { c.Insert(5); }, "Argument out of range");
    ExpectRaises<EArgumentOutOfRangeException>([&] { c.Items(0)->SetIndex(3); }, "Argument out of range");
    EXPECT_EQ(c.Count(), 1);
    // A plain item does not belong in a collection of columns.
    TCollectionItem plain(nullptr);
    // The collection only takes items of its own item class.
    ExpectRaises<core::EListError>([&] { plain.SetCollection(&c); }, "Invalid property value");
    EXPECT_EQ(plain.Collection(), nullptr);
    TCollection generic(TCollectionItem::StaticClass());
    TCollection wrongKind(TTestColumn::StaticClass());
    auto* item = generic.Add();
    EXPECT_THROW(item->SetCollection(&wrongKind), core::EListError);
    EXPECT_EQ(item->Collection(), &generic); // a refused move keeps the item where it was
}

TEST(Collection, InsertIndexAndCollectionMoves)
{
    TCountingCollection a, b;
    static_cast<TTestColumn*>(a.Add())->FFieldName = u"first";
    // Insert(0) puts the new item in front of the existing one.
    auto* front = static_cast<TTestColumn*>(a.Insert(0));
    front->FFieldName = u"front";
    EXPECT_EQ(Col(a, 0)->FFieldName, u"front");
    EXPECT_EQ(Col(a, 1)->FFieldName, u"first");
    front->SetIndex(1);
    EXPECT_EQ(front->Index(), 1);
    // Moving an item to another collection removes it from the first.
    front->SetCollection(&b);
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(b.Count(), 1);
    EXPECT_EQ(front->Collection(), &b);
    // Deleting an item removes it from its collection.
    delete front;
    EXPECT_EQ(b.Count(), 0);
}

TEST(Collection, AssignCopiesItemsAndAssigningItselfKeepsThem)
{
    TCountingCollection from, to;
    for (const char16_t* n : {u"codigo", u"nome"})
        static_cast<TTestColumn*>(from.Add())->FFieldName = n;
    to.Add();
    // Assign replaces the existing item, so "to" ends with the two copies.
    to.Assign(&from);
    ASSERT_EQ(to.Count(), 2);
    EXPECT_EQ(Col(to, 1)->FFieldName, u"nome");
    // Assigning a collection to itself keeps its items.
    to.Assign(&to);
    ASSERT_EQ(to.Count(), 2);
    EXPECT_EQ(Col(to, 0)->FFieldName, u"codigo");
    ExpectRaises<core::EConvertError>([&] { to.Assign(nullptr); }, "Cannot assign a nil to a TCollection");
}

TEST(Collection, AFailingItemConstructorLeavesTheCollectionUnchanged)
{
    TCountingCollection c(TBadColumn::StaticClass());
    c.Add();
    TBadColumn::Fail = true;
    // A failed item constructor adds nothing and fires no Added. The next item still gets index 1.
    EXPECT_THROW(c.Add(), core::EInvalidOperation);
    TBadColumn::Fail = false;
    EXPECT_EQ(c.Count(), 1);
    EXPECT_EQ(c.AddedCount, 1);
    EXPECT_EQ(c.Add()->Index(), 1);
}

} // namespace

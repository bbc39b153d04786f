// DSCursor: creation, binding, cloning, synchronisation with the table,
// moves and record access.
#include "engine/cursor_lock.h"
#include "engine/dscursor.h"

#include <cstring>
#include <strings.h>
#include <new>

#include "engine/fieldcompare.h"

namespace engine {

// The caller gets the cursor's single reference; it has no table until InitCursor or CloneCursor
// binds it.
EngineResult CreateDSCursor(IDSCursor** out) noexcept
{
    if (!out)
        return DBERR_INVALIDPARAM;
    auto* c = new (std::nothrow) DSCursor();
    if (!c)
        return DBERR_NOMEMORY;
    c->AddRef();
    *out = c;
    return DBERR_NONE;
}

DSCursor::~DSCursor()
{
    // Under the table's mutex the callback is unregistered and both orders' user counts are
    // lowered before the references go, so DropUnusedTemporaries can discard temporary orders no
    // other cursor uses.
    if (table_) {
        std::lock_guard lock(table_->mutex());
        table_->SetNotify(this, 0, nullptr);
        // blob values put into buffers and never stored: ReleaseBlobs(0) may take them
        table_->data().blobs.Disown(this);
        if (base_)
            --base_->users;
        if (order_)
            --order_->users;
        order_.reset();
        base_.reset();
        table_->DropUnusedTemporaries();
    }
}

void DSCursor::SetOrder(std::shared_ptr<DSIndex> ix)
{
    // The new order is counted before the old one is released, so passing the current order again
    // nets to no change: with users at 1 it goes to 2 and back to 1, and is not dropped.
    ++ix->users;
    const bool dropOld = order_ && --order_->users <= 0 && order_->temporary();
    order_ = std::move(ix);
    // order_ no longer refers to the old order here, so the table sees it unused.
    if (dropOld)
        table_->DropUnusedTemporaries();
}

EngineResult DSCursor::InitCursor(IDSBase* table) noexcept
{
    // A cursor binds once; a second InitCursor fails with DBERR_NA.
    if (Bound())
        return DBERR_NA;
    if (!table)
        return DBERR_INVALIDPARAM;
    void* p = nullptr;
    if (table->QueryInterface(IID_IDSBase, &p) != DBERR_NONE)
        return DBERR_INVALIDPARAM;
    table->Release(); // QueryInterface added a reference; DSRef below holds its own
    auto* t = static_cast<DSBASE*>(static_cast<IDSBase*>(p));
    std::lock_guard lock(t->mutex());
    // A table without fields or without a default order cannot carry a cursor.
    if (!t->HasFields() || !t->DefaultOrder())
        return DBERR_NA;
    try {
        // The field list is copied before table_ is set, so a failed copy leaves the cursor
        // unbound.
        fields_ = t->data().fields;
    } catch (...) {
        return DBERR_NOMEMORY;
    }
    table_ = DSRef<DSBASE>(t, true);
    layoutSeen_ = t->layoutStamp();
    SetOrder(t->DefaultOrder());
    seenMod_ = order_->modCount();
    ComputeRange();
    // A new cursor stands on the crack before the first record of the default order's full range.
    return StandAtBOF();
}

EngineResult DSCursor::CloneCursor(IDSCursor* other) noexcept
{
    if (!other)
        return DBERR_INVALIDPARAM;
    void* p = nullptr;
    if (other->QueryInterface(IID_IDSCursor, &p) != DBERR_NONE)
        return DBERR_INVALIDPARAM;
    other->Release();
    auto* o = static_cast<DSCursor*>(static_cast<IDSCursor*>(p));
    // Cloning a cursor onto itself changes nothing.
    if (o == this)
        return DBERR_NONE;
    if (!o->Bound())
        return DBERR_INVALIDPARAM;
    // An unbound cursor takes the other's table; a bound one may only copy a cursor of its own
    // table.
    if (Bound() && table_.get() != o->table_.get())
        return DBERR_NA;
    std::lock_guard lock(o->table_->mutex());
    // The other cursor is brought up to date first, so the copied position matches its order as it
    // is now.
    o->Sync();
    try {
        if (!Bound()) {
            table_ = o->table_;
            fields_ = o->fields_;
            layoutSeen_ = o->layoutSeen_;
        }
        low_ = o->low_;
        high_ = o->high_;
    } catch (...) {
        return DBERR_NOMEMORY;
    }
    // The filter base changes hands like the order: the old one loses a user, the shared one gains
    // one.
    if (base_)
        --base_->users;
    base_ = o->base_;
    if (base_)
        ++base_->users;
    try {
        filters_ = o->filters_;
    } catch (...) {
        return DBERR_NOMEMORY;
    }
    nextFilter_ = o->nextFilter_;
    baseSeen_ = o->baseSeen_;
    stampSeen_ = o->stampSeen_;
    slotsSeen_ = o->slotsSeen_;
    changeOrder_ = o->changeOrder_;
    changeSorted_ = o->changeSorted_;
    changeSort_ = o->changeSort_;
    viewSeen_ = o->viewSeen_;
    changeStampSeen_ = o->changeStampSeen_;
    changeSlotsSeen_ = o->changeSlotsSeen_;
    access_ = o->access_;
    SetOrder(o->order_);
    master_ = o->master_;
    masterField_ = o->masterField_;
    linked_ = o->linked_;
    link_ = o->link_;
    detailsNotFetched_ = o->detailsNotFetched_;
    masterCounterSeen_ = o->masterCounterSeen_;
    try {
        linkFields_ = o->linkFields_;
        masterLinkFields_ = o->masterLinkFields_;
        linkKey_ = o->linkKey_;
    } catch (...) {
        return DBERR_NOMEMORY;
    }
    fieldLinkId_ = o->fieldLinkId_;
    linkKeySet_ = o->linkKeySet_;
    masterSlot_ = o->masterSlot_;
    pos_ = o->pos_;
    state_ = o->state_;
    first_ = o->first_;
    last_ = o->last_;
    baseFirst_ = o->baseFirst_;
    baseLast_ = o->baseLast_;
    recNo_ = o->recNo_;
    seenMod_ = o->seenMod_;
    // The copied position counts as a move of this cursor.
    ++changeCounter_;
    return DBERR_NONE;
}

void DSCursor::TakeLayout()
{
    const std::vector<DSFLDDesc>& now = table_->data().fields;
    std::vector<DSFLDDesc> next;
    try {
        next = now;
    } catch (...) {
        return; // stays on the old list until memory allows
    }
    // Fields are matched by index: the first fields_.size() fields keep this cursor's read-only
    // bit, while fields the table added beyond them take the table's attribute as is.
    for (std::size_t k = 0; k < next.size() && k < fields_.size(); ++k)
        next[k].iFldAttr = (next[k].iFldAttr & ~fldAttrREADONLY) | (fields_[k].iFldAttr & fldAttrREADONLY);
    fields_.swap(next);
    // The stamp is taken only after the swap, so a failed copy is retried at the next SyncLayout.
    layoutSeen_ = table_->layoutStamp();
}

// ---------------------------------------------------------------------------
// Range and synchronisation

std::uint32_t DSCursor::Lower(const std::uint8_t* key, std::uint32_t n, std::uint32_t partial) const
{
    // Searches only within the base range, positions baseFirst_ to baseLast_, so range keys never
    // reach records outside the link; the result is the first position whose key is not below key.
    return order_->SearchKey(key, n, partial, false, static_cast<std::uint32_t>(baseFirst_),
                             static_cast<std::uint32_t>(baseLast_ + 1));
}

std::uint32_t DSCursor::Upper(const std::uint8_t* key, std::uint32_t n, std::uint32_t partial) const
{
    // The first position within the base range whose key is above key; for an equal key this is
    // one past its last match.
    return order_->SearchKey(key, n, partial, true, static_cast<std::uint32_t>(baseFirst_),
                             static_cast<std::uint32_t>(baseLast_ + 1));
}

void DSCursor::ComputeRange()
{
    // The base range is the whole order unless a link narrows it; low_ and high_ then narrow it
    // further. Example: link key matching positions 4 to 6 gives Lower 4, Upper 7, so baseFirst_ 4
    // and baseLast_ 6.
    baseFirst_ = 1;
    baseLast_ = order_->count();
    if (FieldLinked()) {
        // A field-linked cursor with no applied link values, or whose order does not begin with
        // the link fields, shows no records (1 to 0).
        if (!linkKeySet_ || !OrderFitsLink(order_->desc())) {
            baseFirst_ = 1;
            baseLast_ = 0;
        } else {
            const auto n = static_cast<std::uint32_t>(linkFields_.size());
            const std::uint32_t lo = Lower(linkKey_.data(), n, 0), hi = Upper(linkKey_.data(), n, 0);
            baseFirst_ = lo;
            baseLast_ = static_cast<std::int64_t>(hi) - 1;
        }
    } else if (linked_) {
        // A nested detail whose details were not fetched, or without a master link number, is
        // empty.
        if (detailsNotFetched_ || link_ == 0) {
            baseFirst_ = 1;
            baseLast_ = 0;
        } else {
            baseFirst_ = order_->LinkLower(link_);
            baseLast_ = static_cast<std::int64_t>(order_->LinkUpper(link_)) - 1;
        }
    }
    first_ = baseFirst_;
    last_ = baseLast_;
    if (low_.set)
        first_ = low_.inclusive ? Lower(low_.key.data(), low_.fields, 0) : Upper(low_.key.data(), low_.fields, 0);
    if (high_.set)
        last_ = static_cast<std::int64_t>(high_.inclusive ? Upper(high_.key.data(), high_.fields, 0)
                                                          : Lower(high_.key.data(), high_.fields, 0)) -
                1;
    // an inverted range is empty, never negative
    if (last_ < first_ - 1)
        last_ = first_ - 1;
}

void DSCursor::Remember()
{
    // The slot is what lets SyncWithOrder find the record again after the order changed; a
    // position outside 1 to count records slot 0.
    recNo_ = (pos_ >= 1 && pos_ <= static_cast<std::int64_t>(order_->count()))
                 ? order_->SlotAt(static_cast<std::uint32_t>(pos_))
                 : 0;
    ++changeCounter_;
}

void DSCursor::SyncWithOrder()
{
    if (linked_ && master_) {
        // a detail follows its master's current record lazily
    }
    // The change-log and filtered orders are refreshed first, as they may rebuild order_ and
    // change its modification count.
    if (changeOrder_)
        RefreshChangeOrder();
    if (base_)
        RefreshFilter();
    if (order_->modCount() == seenMod_)
        return;
    ComputeRange();
    // A cursor on BOF or EOF stays on that end of the recomputed range.
    if (state_ == DBERR_BOF) {
        pos_ = first_ - 1;
    } else if (state_ == DBERR_EOF) {
        pos_ = last_ + 1;
    } else {
        // If the remembered slot still sits at pos_ the position stands; otherwise the slot is
        // looked up afresh.
        const bool same = pos_ >= 1 && pos_ <= static_cast<std::int64_t>(order_->count()) &&
                          order_->SlotAt(static_cast<std::uint32_t>(pos_)) == recNo_;
        if (!same && recNo_ != 0) {
            std::uint32_t p = order_->PositionOf(recNo_);
            if (p == 0) {
                // the record may live on in a newer (or restored older) version
                const std::uint32_t f = table_->Follow(recNo_);
                if (f != 0 && f != recNo_ && (p = order_->PositionOf(f)) != 0)
                    recNo_ = f;
            }
            if (p != 0) {
                pos_ = p;
                if (state_ == DBERR_KEYORRECDELETED)
                    state_ = DBERR_NONE;
            } else {
                state_ = DBERR_KEYORRECDELETED; // the record at pos_ is now its follower
                // in a unique order the follower is the first record whose key
                // is not below the gone record's (its slot still holds it)
                const TableData& d = table_->data();
                // Only a unique, keyed, non-nested order can locate the follower by key, and only
                // while recNo_ is a slot the table still has.
                if (order_->unique() && order_->keyFields() > 0 && !d.nested && recNo_ <= d.SlotCount())
                    pos_ = Lower(d.Rec(recNo_), order_->keyFields(), 0);
            }
        }
        // Example: a record whose key was changed past the range's high key is found but treated
        // as gone.
        if (state_ == DBERR_NONE && (pos_ < first_ || pos_ > last_)) {
            // the record left the range
            state_ = DBERR_KEYORRECDELETED;
        }
        // Whatever happened, pos_ ends no further than one place outside the range on either side.
        if (pos_ < first_ - 1)
            pos_ = first_ - 1;
        if (pos_ > last_ + 1)
            pos_ = last_ + 1;
    }
    // The count is taken last, so the next Sync does nothing until the order changes again.
    seenMod_ = order_->modCount();
}

// ---------------------------------------------------------------------------
// Moves

// Places the cursor on the crack before the first record of its range.
EngineResult DSCursor::StandAtBOF() noexcept
{
    pos_ = first_ - 1;
    state_ = DBERR_BOF;
    Remember();
    return DBERR_NONE;
}

EngineResult DSCursor::MoveToBOF() noexcept
{
    CURSOR_LOCK();
    Sync();
    return StandAtBOF();
}

EngineResult DSCursor::MoveToEOF() noexcept
{
    CURSOR_LOCK();
    Sync();
    pos_ = last_ + 1;
    state_ = DBERR_EOF;
    Remember();
    return DBERR_NONE;
}

EngineResult DSCursor::MoveRelative(std::int32_t n) noexcept
{
    CURSOR_LOCK();
    Sync();
    if (n == 0)
        return state_;
    std::int64_t target;
    if (n > 0) {
        std::int64_t start = state_ == DBERR_BOF ? first_ - 1 : pos_;
        // Example: record at position 3 deleted, pos_ stays 3 holding its follower; starting from
        // 2, a move of +1 lands on the follower rather than skipping it.
        if (state_ == DBERR_KEYORRECDELETED)
            start -= 1; // the follower occupies pos_
        if (start < first_ - 1)
            start = first_ - 1;
        target = start + n;
        if (target <= last_) {
            pos_ = target;
            state_ = DBERR_NONE;
        } else {
            pos_ = last_ + 1;
            state_ = DBERR_EOF;
        }
    } else {
        const std::int64_t k = -static_cast<std::int64_t>(n);
        std::int64_t start;
        // Backwards, a deleted record's crack starts at pos_, so -1 reaches the record before the
        // gone one, while a DBERR_NOCURRREC crack starts after pos_, so -1 lands on pos_ itself.
        if (state_ == DBERR_EOF)
            start = last_ + 1;
        else if (state_ == DBERR_NOCURRREC)
            start = pos_ + 1; // a crack lies after pos_
        else
            start = pos_;
        if (start > last_ + 1)
            start = last_ + 1;
        target = start - k;
        if (target > last_)
            target = last_;
        if (target >= first_) {
            pos_ = target;
            state_ = DBERR_NONE;
        } else {
            pos_ = first_ - 1;
            state_ = DBERR_BOF;
        }
    }
    Remember();
    return state_;
}

EngineResult DSCursor::MoveToSeqNo(std::uint32_t seqNo) noexcept
{
    CURSOR_LOCK();
    Sync();
    // seqNo is 1-based within the range. Example: first_ 4, last_ 6: seqNo 2 gives position 5,
    // seqNo 4 gives 7 and so EOF, and seqNo 0 gives BOF.
    const std::int64_t p = first_ - 1 + static_cast<std::int64_t>(seqNo);
    if (p <= first_ - 1) {
        pos_ = first_ - 1;
        state_ = DBERR_BOF;
    } else if (p >= last_ + 1) {
        pos_ = last_ + 1;
        state_ = DBERR_EOF;
    } else {
        pos_ = p;
        state_ = DBERR_NONE;
    }
    Remember();
    return state_;
}

EngineResult DSCursor::GetSequenceNumber(std::uint32_t* seqNo) noexcept
{
    CURSOR_LOCK();
    if (!seqNo)
        return DBERR_INVALIDPARAM;
    Sync();
    // Only a current record has a number, counted from the start of the range, not of the order.
    if (state_ != DBERR_NONE)
        return state_;
    *seqNo = static_cast<std::uint32_t>(pos_ - first_ + 1);
    return DBERR_NONE;
}

EngineResult DSCursor::GetRecordCount(std::int32_t* count) noexcept
{
    CURSOR_LOCK();
    if (!count)
        return DBERR_INVALIDPARAM;
    Sync();
    // Unfetched details have no known count: the count is set to the lowest int32 value and the
    // call fails.
    if (linked_ && detailsNotFetched_) {
        *count = static_cast<std::int32_t>(0x80000000u);
        return DBERR_DETAILSNOTFETCHED;
    }
    // An empty range, where last_ is first_ - 1, gives zero.
    const std::int64_t n = last_ - first_ + 1;
    *count = static_cast<std::int32_t>(n > 0 ? n : 0);
    return DBERR_NONE;
}

const std::uint8_t* DSCursor::CurrentRec()
{
    Sync();
    // Null on any crack; the pointer is into the table's own storage, not a copy.
    if (state_ != DBERR_NONE)
        return nullptr;
    return table_->data().Rec(order_->SlotAt(static_cast<std::uint32_t>(pos_)));
}

EngineResult DSCursor::GetCurrentRecord(std::uint8_t* recBuf) noexcept
{
    CURSOR_LOCK();
    const std::uint8_t* r = CurrentRec();
    if (!r)
        return state_;
    // A null buffer only checks that there is a current record.
    if (recBuf)
        std::memcpy(recBuf, r, static_cast<std::size_t>(table_->data().recSize));
    return DBERR_NONE;
}

EngineResult DSCursor::GetRecordAttribute(std::uint8_t* attr) noexcept
{
    CURSOR_LOCK();
    if (!attr)
        return DBERR_INVALIDPARAM;
    Sync();
    if (state_ != DBERR_NONE)
        return state_;
    // attrs is indexed by slot - 1, slots being 1-based. A record both inserted and modified is
    // reported as inserted only.
    std::uint8_t a = table_->data().attrs[order_->SlotAt(static_cast<std::uint32_t>(pos_)) - 1];
    if ((a & dsRecModified) && (a & dsRecNew))
        a = dsRecNew;
    *attr = a;
    return DBERR_NONE;
}

EngineResult DSCursor::GetRecordNumber(std::uint32_t* recNo) noexcept
{
    CURSOR_LOCK();
    if (!recNo)
        return DBERR_INVALIDPARAM;
    Sync();
    *recNo = state_ == DBERR_NONE ? order_->SlotAt(static_cast<std::uint32_t>(pos_)) : 0;
    return DBERR_NONE;
}

} // namespace engine

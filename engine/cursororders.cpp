// DSCursor: switching orders (named indexes, the change-log order,
// orders sorted on fields).
#include "engine/cursor_lock.h"
#include "engine/dscursor.h"

#include <strings.h>

namespace engine {

// ---------------------------------------------------------------------------
// Orders

void DSCursor::KeepRecordAfterOrderChange(std::uint32_t slot)
{
    seenMod_ = order_->modCount();
    low_ = RangeKey{};
    high_ = RangeKey{};
    ComputeRange();
    const std::uint32_t p = slot ? order_->PositionOf(slot) : 0;
    if (p != 0 && p >= first_ && p <= last_) {
        pos_ = p;
        state_ = DBERR_NONE;
    } else {
        pos_ = first_ - 1;
        state_ = DBERR_BOF;
    }
    Remember();
}

// While the order of a filtered cursor changes, the cursor stands in its
// base order; afterwards the filters are applied to the order then current
// and the cursor stays on its record.
class DSCursor::BaseOrderScope {
public:
    explicit BaseOrderScope(DSCursor& c) : c_(c), active_(c.Filtering())
    {
        if (!active_)
            return;
        c_.Sync();
        const std::uint32_t slot = c_.state_ == DBERR_NONE ? c_.order_->SlotAt(static_cast<std::uint32_t>(c_.pos_)) : 0;
        c_.RestoreBaseOrder();
        c_.PlaceOn(slot);
    }
    ~BaseOrderScope()
    {
        if (!active_)
            return;
        const std::uint32_t slot = c_.state_ == DBERR_NONE ? c_.order_->SlotAt(static_cast<std::uint32_t>(c_.pos_)) : 0;
        c_.base_ = c_.order_;
        ++c_.base_->users;
        if (c_.BuildFilteredOrder() != DBERR_NONE) {
            c_.filters_.clear(); // out of memory: the cursor shows every record
            c_.RestoreBaseOrder();
        }
        c_.PlaceOn(slot);
    }
    BaseOrderScope(const BaseOrderScope&) = delete;
    BaseOrderScope& operator=(const BaseOrderScope&) = delete;

private:
    DSCursor& c_;
    bool active_;
};

EngineResult DSCursor::UseIndexOrder(const char* name) noexcept
{
    CURSOR_LOCK();
    BaseOrderScope scope(*this);
    Sync();
    const std::uint32_t slot = state_ == DBERR_NONE ? order_->SlotAt(static_cast<std::uint32_t>(pos_)) : 0;
    if (name && strcasecmp(name, "CHANGEINDEX") == 0) {
        const bool wasSorted = changeSorted_;
        changeSorted_ = false;
        if (EngineResult r = BuildChangeOrder()) {
            changeSorted_ = wasSorted;
            return r;
        }
        KeepRecordAfterOrderChange(slot);
        return DBERR_NONE;
    }
    auto ix = table_->FindIndex(name && name[0] ? name : "DEFAULT_ORDER");
    if (!ix)
        return DBERR_NOSUCHINDEX;
    // a detail linked by fields keeps an order that begins with them
    if (!OrderFitsLink(ix->desc()))
        return DBERR_OUTOFRANGE;
    changeOrder_ = false;
    changeSorted_ = false;
    if (ix != order_)
        SetOrder(ix);
    KeepRecordAfterOrderChange(slot);
    return DBERR_NONE;
}

EngineResult DSCursor::SortOnFields(std::uint32_t n, const std::uint32_t* fieldNos, const DSBool* descending,
                                    const DSBool* caseInsensitive) noexcept
{
    CURSOR_LOCK();
    if (n == 0 || n > MAXKEYFIELDS || !fieldNos)
        return DBERR_INVALIDPARAM;
    const std::uint32_t nf = static_cast<std::uint32_t>(table_->data().fields.size());
    DSIDXDesc d{};
    for (std::uint32_t i = 0; i < n; ++i) {
        if (fieldNos[i] < 1 || fieldNos[i] > nf)
            return DBERR_INVALIDPARAM;
        d.iKeyFields[i] = static_cast<std::int32_t>(fieldNos[i]);
        d.bDescending[i] = descending ? (descending[i] != 0) : 0;
        d.bCaseInsensitive[i] = caseInsensitive ? (caseInsensitive[i] != 0) : 0;
    }
    d.iFields = static_cast<std::int32_t>(n);
    if (EngineResult r = DSIndex::Check(table_->data(), d))
        return r;
    if (!OrderFitsLink(d))
        return DBERR_OUTOFRANGE;
    CopyName(d.szName, DSNAMELEN, table_->data().fields[fieldNos[0] - 1].szName);
    BaseOrderScope scope(*this);
    Sync();
    const std::uint32_t slot = state_ == DBERR_NONE ? order_->SlotAt(static_cast<std::uint32_t>(pos_)) : 0;
    DSIDXDesc cur = order_->desc();
    cur.bUnique = 0;
    if (SameIndexDesc(cur, d))
        return DBERR_NONE;
    if (changeOrder_) {
        // The change-log order sorted: the records it lists in a new order,
        // rebuilt from the log like it and as read-only.
        const bool wasSorted = changeSorted_;
        const DSIDXDesc wasSort = changeSort_;
        changeSorted_ = true;
        changeSort_ = d;
        if (EngineResult r = BuildChangeOrder()) {
            changeSorted_ = wasSorted;
            changeSort_ = wasSort;
            return r;
        }
        KeepRecordAfterOrderChange(slot);
        return DBERR_NONE;
    }
    std::shared_ptr<DSIndex> ix = table_->FindIndexByDesc(d);
    if (!ix) {
        DSIDXDesc du = d;
        du.bUnique = 1;
        ix = table_->FindIndexByDesc(du);
    }
    if (!ix) {
        // an order of this cursor's own made by sorting is sorted again in
        // place
        if (order_->temporary() && order_->users == 1 && order_->kind() == IndexKind::Ordinary) {
            if (EngineResult r = order_->Rebuild(d))
                return r;
            ix = order_;
        } else {
            std::vector<std::uint32_t> from;
            try {
                from.reserve(order_->count());
                for (std::uint32_t p = 1; p <= order_->count(); ++p)
                    from.push_back(order_->SlotAt(p));
            } catch (...) {
                return DBERR_NOMEMORY;
            }
            EngineResult r = DBERR_NONE;
            ix = table_->NewTemporaryIndex(d, from, &r);
            if (!ix)
                return r;
        }
    }
    if (ix != order_)
        SetOrder(ix);
    KeepRecordAfterOrderChange(slot);
    return DBERR_NONE;
}

} // namespace engine

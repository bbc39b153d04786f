// Index building and maintenance.
#include "engine/dsindex.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <utility>

namespace engine {

// Two descriptors match when the field count, uniqueness and each key field's number, direction
// and case flag agree. Flags compare by truth, so 1 and 2 both count as set. The name and iKeyLen
// are not compared.
bool SameIndexDesc(const DSIDXDesc& a, const DSIDXDesc& b)
{
    if (a.iFields != b.iFields || (a.bUnique != 0) != (b.bUnique != 0))
        return false;
    // The loop stops at MAXKEYFIELDS even if iFields is larger, so the arrays are never read past
    // their end.
    for (int i = 0; i < a.iFields && i < MAXKEYFIELDS; ++i) {
        if (a.iKeyFields[i] != b.iKeyFields[i] || (a.bDescending[i] != 0) != (b.bDescending[i] != 0) ||
            (a.bCaseInsensitive[i] != 0) != (b.bCaseInsensitive[i] != 0))
            return false;
    }
    return true;
}

// Key fields are derived at once. SetKeys indexes the table's fields by the descriptor's field
// numbers without checking them, so the descriptor is expected to have passed Check first.
DSIndex::DSIndex(const TableData* table, const DSIDXDesc& desc, IndexKind kind, bool temporary, std::uint32_t id)
    : t_(table), desc_(desc), kind_(kind), temporary_(temporary), id_(id)
{
    SetKeys(desc);
}

EngineResult DSIndex::Check(const TableData& t, const DSIDXDesc& d)
{
    // A count of zero is accepted and gives a keyless order. Field numbers are 1-based: field f is
    // t.fields[f - 1].
    if (d.iFields < 0 || d.iFields > MAXKEYFIELDS)
        return DBERR_INVALIDPARAM;
    for (int i = 0; i < d.iFields; ++i) {
        const int f = d.iKeyFields[i];
        if (f < 1 || f > static_cast<int>(t.fields.size()))
            return DBERR_INVALIDPARAM;
        const auto ty = t.fields[static_cast<std::size_t>(f - 1)].iFldType;
        // Composite, array, nested-table and blob fields cannot be key fields.
        if (ty == fldADT || ty == fldARRAY || ty == fldTABLE || ty == fldBLOB)
            return DBERR_INVALIDPARAM;
    }
    return DBERR_NONE;
}

void DSIndex::SetKeys(const DSIDXDesc& d)
{
    desc_ = d;
    // The copied name is forced to end within its buffer, even if the caller's name filled it.
    desc_.szName[DSNAMELEN - 1] = 0;
    keys_.clear();
    // iKeyLen is recomputed as the sum of the key fields' lengths, overwriting the caller's value.
    // For example, fields of length 4 and 20 give 24.
    std::int32_t keyLen = 0;
    for (int i = 0; i < d.iFields && i < MAXKEYFIELDS; ++i) {
        const auto& f = t_->fields[static_cast<std::size_t>(d.iKeyFields[i] - 1)];
        KeyField k;
        k.type = f.iFldType;
        k.offset = f.iFldOffsInRec;
        k.length = f.iFldLen;
        k.nullOffset = f.iNullOffsInRec;
        k.descending = d.bDescending[i] != 0;
        k.caseInsensitive = d.bCaseInsensitive[i] != 0;
        keyLen += f.iFldLen;
        keys_.push_back(k);
    }
    desc_.iKeyLen = keyLen;
    // Abbreviated keys are used only when the first key field is a zero-terminated string and the
    // order is not a change log. The list is told whether its entries carry a key.
    abbreviated_ = !keys_.empty() && keys_[0].type == fldZSTRING && kind_ != IndexKind::ChangeLog;
    list_.setKeyed(abbreviated_);
    // Any remembered position refers to the old order, so it is dropped.
    lastPos_ = 0;
}

// Non-abbreviated orders and a null first field both yield 0. A null therefore ties with any
// string whose prefix is also 0, and such ties are settled by comparing the records.
std::uint64_t DSIndex::KeyOf(const std::uint8_t* rec) const
{
    if (!abbreviated_)
        return 0;
    const KeyField& k = keys_[0];
    if (rec[k.nullOffset] != 0)
        return 0;
    const std::uint8_t* p = rec + k.offset;
    return t_->coll->PrimaryPrefix(reinterpret_cast<const char*>(p), StringLength(p, k.length), k.caseInsensitive);
}

// The link is compared first, so a nested table's records group by link. The key fields follow in
// order. Insertion order is not considered, so 0 means equal keys, which is what the uniqueness
// checks rely on.
int DSIndex::CompareRecords(const std::uint8_t* a, std::uint32_t linkA, const std::uint8_t* b,
                            std::uint32_t linkB) const
{
    if (linkA != linkB)
        return linkA < linkB ? -1 : 1;
    for (const auto& k : keys_) {
        const int r = CompareKeyField(k, a, b, *t_->coll);
        if (r)
            return r;
    }
    return 0;
}

// This is a total order: link, then abbreviated key (reversed when the first field is descending),
// then the full records, then seq. Equal keys therefore keep their insertion order.
bool DSIndex::Less(std::uint32_t sa, std::uint64_t ka, std::uint32_t sb, std::uint64_t kb) const
{
    const std::uint32_t la = t_->Link(sa), lb = t_->Link(sb);
    if (la != lb)
        return la < lb;
    if (ka != kb)
        return (ka < kb) != keys_[0].descending;
    const int r = CompareRecords(t_->Rec(sa), la, t_->Rec(sb), lb);
    if (r)
        return r < 0;
    return t_->Seq(sa) < t_->Seq(sb);
}

// Slots are numbered 1..SlotCount. Dead slots are skipped, and the result is in ascending slot
// order.
std::vector<std::uint32_t> DSIndex::LiveSlots() const
{
    std::vector<std::uint32_t> s;
    s.reserve(t_->SlotCount());
    for (std::uint32_t i = 1; i <= t_->SlotCount(); ++i)
        if (t_->Live(i))
            s.push_back(i);
    return s;
}

// The modification count changes whenever positions may have moved, so holders of positions know
// to re-synchronise.
void DSIndex::Clear()
{
    list_.clear();
    ++modCount_;
}

// The slots are taken by value, reordered here, and then handed to the list.
EngineResult DSIndex::SortAndAssign(std::vector<std::uint32_t> slots)
{
    if (abbreviated_) {
        // one sort by (link, abbreviated key, record, insertion order): the
        // records are compared only where the abbreviated keys are equal
        struct Item {
            std::uint64_t key;
            std::uint32_t link, slot;
        };
        std::vector<Item> items(slots.size());
        for (std::size_t i = 0; i < slots.size(); ++i)
            items[i] = Item{KeyOf(t_->Rec(slots[i])), t_->Link(slots[i]), slots[i]};
        const bool desc = keys_[0].descending;
        // first by (link, abbreviated key) alone, touching no record; then
        // each run of equal ones by the records (a run's records are few and
        // stay in the cache while it is sorted)
        std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
            if (a.link != b.link)
                return a.link < b.link;
            // Equal (link, key) pairs compare false both ways. They therefore end up contiguous,
            // but in no defined order, since std::sort is not stable. The run pass below fixes
            // their order.
            return a.key != b.key && (a.key < b.key) != desc;
        });
        // A run's first key field as text once, not at every comparison.
        struct Tie {
            const char* text; // nullptr: null
            std::uint32_t len, seq, slot;
        };
        std::vector<Tie> run;
        const KeyField& k0 = keys_[0];
        // A null first field sorts before any text. Identical bytes skip the collator. Descending
        // negates only the first field's result. The remaining fields use CompareKeyField, and seq
        // decides last.
        auto tieLess = [&](const Tie& a, const Tie& b) {
            int r;
            if (!a.text || !b.text)
                r = !a.text == !b.text ? 0 : (!a.text ? -1 : 1);
            else if (a.len == b.len && std::memcmp(a.text, b.text, a.len) == 0)
                r = 0;
            else
                r = t_->coll->Compare(a.text, a.len, b.text, b.len, k0.caseInsensitive);
            if (k0.descending)
                r = -r;
            for (std::size_t k = 1; r == 0 && k < keys_.size(); ++k)
                r = CompareKeyField(keys_[k], t_->Rec(a.slot), t_->Rec(b.slot), *t_->coll);
            if (r)
                return r < 0;
            return a.seq < b.seq;
        };
        // Example: keys [5, 5, 5, 9] under one link give a run 0..3 sorted by tieLess, while item
        // 3 stays alone. Only the slots are rewritten, because link and key are the same
        // throughout a run.
        for (std::size_t from = 0; from < items.size();) {
            std::size_t to = from + 1;
            while (to < items.size() && items[to].link == items[from].link && items[to].key == items[from].key)
                ++to;
            if (to - from > 1) {
                run.clear();
                for (std::size_t i = from; i < to; ++i) {
                    const std::uint8_t* r = t_->Rec(items[i].slot);
                    const std::uint8_t* p = r + k0.offset;
                    const bool null = r[k0.nullOffset] != 0;
                    run.push_back(Tie{null ? nullptr : reinterpret_cast<const char*>(p),
                                      null ? 0u : static_cast<std::uint32_t>(StringLength(p, k0.length)),
                                      t_->Seq(items[i].slot), items[i].slot});
                }
                std::sort(run.begin(), run.end(), tieLess);
                for (std::size_t i = from; i < to; ++i)
                    items[i].slot = run[i - from].slot;
            }
            from = to;
        }
        // After sorting, duplicates are adjacent. Only neighbours with equal link and key need a
        // full record comparison. On a violation the list is left empty.
        if (unique()) {
            for (std::size_t i = 1; i < items.size(); ++i) {
                const Item& a = items[i - 1];
                const Item& b = items[i];
                if (a.link == b.link && a.key == b.key &&
                    CompareRecords(t_->Rec(a.slot), a.link, t_->Rec(b.slot), b.link) == 0) {
                    list_.clear();
                    return DBERR_KEYVIOL;
                }
            }
        }
        // The abbreviated keys are passed along so the list stores one with each entry.
        std::vector<std::uint64_t> keys(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            slots[i] = items[i].slot;
            keys[i] = items[i].key;
        }
        // Swapping with an empty vector releases the items' memory before the list allocates its
        // own.
        std::vector<Item>().swap(items);
        list_.assign(slots, &keys);
        return DBERR_NONE;
    }
    // This branch covers keyed orders without abbreviation, and nested tables even without keys.
    // The latter are then ordered by link and seq alone.
    if (!keys_.empty() || t_->nested) {
        // Strings are compared through precomputed collation sort keys: one
        // stable sort by (link, key fields, insertion order).
        std::vector<std::size_t> strKey(keys_.size(), SIZE_MAX);
        std::vector<std::string> arenas;
        std::vector<std::vector<std::uint32_t>> offs; // per string key: start of item i, then the end
        for (std::size_t k = 0; k < keys_.size(); ++k) {
            if (keys_[k].type != fldZSTRING)
                continue;
            strKey[k] = arenas.size();
            arenas.emplace_back();
            offs.emplace_back();
            auto& arena = arenas.back();
            auto& off = offs.back();
            off.reserve(slots.size() + 1);
            for (std::uint32_t s : slots) {
                const std::uint8_t* r = t_->Rec(s);
                // Item i's sort key spans off[i]..off[i+1], and a null adds nothing. For example,
                // sort keys of length 3, null and 5 give offsets 0, 3, 3, 8.
                off.push_back(static_cast<std::uint32_t>(arena.size()));
                if (r[keys_[k].nullOffset] == 0) {
                    const std::uint8_t* p = r + keys_[k].offset;
                    t_->coll->AppendSortKey(reinterpret_cast<const char*>(p), StringLength(p, keys_[k].length),
                                            keys_[k].caseInsensitive, arena);
                }
            }
            off.push_back(static_cast<std::uint32_t>(arena.size()));
        }
        // Indices into slots are sorted rather than slots, because the arenas are indexed by item
        // index.
        std::vector<std::uint32_t> items(slots.size());
        std::iota(items.begin(), items.end(), 0u);
        auto less = [&](std::uint32_t ia, std::uint32_t ib) {
            const std::uint32_t sa = slots[ia], sb = slots[ib];
            const std::uint32_t la = t_->Link(sa), lb = t_->Link(sb);
            if (la != lb)
                return la < lb;
            const std::uint8_t* ra = t_->Rec(sa);
            const std::uint8_t* rb = t_->Rec(sb);
            for (std::size_t k = 0; k < keys_.size(); ++k) {
                const KeyField& kf = keys_[k];
                int r;
                if (strKey[k] != SIZE_MAX) {
                    // A null sorts before any non-null value, and two nulls are equal.
                    const bool na = ra[kf.nullOffset] != 0, nb = rb[kf.nullOffset] != 0;
                    if (na || nb)
                        r = na == nb ? 0 : (na ? -1 : 1);
                    else {
                        const auto& off = offs[strKey[k]];
                        const char* base = arenas[strKey[k]].data();
                        const std::uint32_t lna = off[ia + 1] - off[ia], lnb = off[ib + 1] - off[ib];
                        // Bytes are compared over the shorter length, then the shorter key goes
                        // first: "ab" before "abc". The result is normalised to -1/0/1 before any
                        // negation.
                        r = std::memcmp(base + off[ia], base + off[ib], std::min(lna, lnb));
                        if (r == 0)
                            r = lna < lnb ? -1 : (lna > lnb ? 1 : 0);
                        r = r < 0 ? -1 : (r > 0 ? 1 : 0);
                    }
                    if (kf.descending)
                        r = -r;
                } else {
                    r = CompareKeyField(kf, ra, rb, *t_->coll);
                }
                if (r)
                    return r < 0;
            }
            return t_->Seq(sa) < t_->Seq(sb);
        };
        std::sort(items.begin(), items.end(), less); // total order: no ties left
        std::vector<std::uint32_t> sorted(slots.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            sorted[i] = slots[items[i]];
        slots.swap(sorted);
        // CompareRecords ignores seq, so adjacent records with equal keys are caught.
        if (unique() && !keys_.empty()) {
            for (std::size_t i = 1; i < slots.size(); ++i) {
                const std::uint32_t a = slots[i - 1], b = slots[i];
                if (CompareRecords(t_->Rec(a), t_->Link(a), t_->Rec(b), t_->Link(b)) == 0) {
                    list_.clear();
                    return DBERR_KEYVIOL;
                }
            }
        }
    } else if (!t_->seq.empty()) {
        // later versions of records keep their first version's place
        std::stable_sort(slots.begin(), slots.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return t_->Seq(a) < t_->Seq(b); });
    }
    list_.assign(slots);
    return DBERR_NONE;
}

// The count is bumped even if the sort fails. Any exception, such as a failed allocation, leaves
// the order empty and is reported as DBERR_NOMEMORY.
EngineResult DSIndex::Rebuild(const DSIDXDesc& desc)
{
    SetKeys(desc);
    ++modCount_;
    try {
        return SortAndAssign(LiveSlots());
    } catch (...) {
        list_.clear();
        return DBERR_NOMEMORY;
    }
}

// This works like Rebuild, but orders exactly the given slots instead of every live one.
EngineResult DSIndex::RebuildFrom(const DSIDXDesc& desc, const std::vector<std::uint32_t>& slots)
{
    SetKeys(desc);
    ++modCount_;
    try {
        return SortAndAssign(slots);
    } catch (...) {
        list_.clear();
        return DBERR_NOMEMORY;
    }
}

EngineResult DSIndex::Insert(std::uint32_t slot)
{
    // keyless orders put a record inserted on a record at that record's
    // place, else append; a record coming back (undone delete) returns to
    // its place in insertion order
    if (const std::uint32_t at = std::exchange(insertionPoint_, 0); at != 0)
        return InsertAt(at, slot);
    // (the newest slot of a table whose records keep their slots comes after
    // every record listed)
    const bool newest = t_->seq.empty() && slot == t_->SlotCount();
    // Fast append for keyless flat orders: the list is empty, the slot is the newest, or the last
    // listed record is older by seq.
    if (keys_.empty() && !t_->nested &&
        (list_.size() == 0 || newest || t_->Seq(list_.at(list_.size())) < t_->Seq(slot))) {
        list_.insert(list_.size() + 1, slot);
        lastPos_ = list_.size();
        ++modCount_;
        return DBERR_NONE;
    }
    // first position whose (key, seq) is greater than the new record's
    const std::uint64_t key = KeyOf(t_->Rec(slot));
    // The predicate holds while the listed record does not sort after the new one. lo is therefore
    // the first entry the new record precedes, which places it after every equal key with a
    // smaller seq.
    const std::uint32_t lo = list_.partitionPoint(
        1, list_.size() + 1, [&](std::uint32_t s, std::uint64_t k) { return !Less(slot, key, s, k); });
    // Only the neighbours at lo - 1 and lo can be duplicates. A neighbour whose stored abbreviated
    // key differs cannot be equal. A returning record with a smaller seq may sit after equal keys,
    // so position lo is checked too.
    if (unique() && !keys_.empty()) {
        const std::uint8_t* r = t_->Rec(slot);
        for (std::uint32_t p : {lo - 1, lo}) {
            if (p >= 1 && p <= list_.size() && list_.keyAt(p) == key) {
                const std::uint32_t o = list_.at(p);
                if (CompareRecords(r, t_->Link(slot), t_->Rec(o), t_->Link(o)) == 0)
                    return DBERR_KEYVIOL;
            }
        }
    }
    list_.insert(lo, slot, key);
    lastPos_ = lo;
    ++modCount_;
    return DBERR_NONE;
}

EngineResult DSIndex::InsertAt(std::uint32_t pos, std::uint32_t slot)
{
    // Only keyless flat orders honour a position, and only within 1..size. All other cases,
    // including size + 1, go through Insert.
    if (!keys_.empty() || t_->nested || pos == 0 || pos > list_.size())
        return Insert(slot);
    list_.insert(pos, slot);
    lastPos_ = pos;
    ++modCount_;
    return DBERR_NONE;
}

EngineResult DSIndex::Remove(std::uint32_t slot)
{
    // find yields 0 for a slot that is not listed, which becomes DBERR_NA.
    const std::uint32_t pos = list_.find(slot);
    if (pos == 0)
        return DBERR_NA;
    list_.erase(pos);
    ++modCount_;
    return DBERR_NONE;
}

EngineResult DSIndex::Replace(std::uint32_t oldSlot, std::uint32_t newSlot)
{
    const std::uint32_t pos = list_.find(oldSlot);
    if (pos == 0)
        return DBERR_NA;
    // Equal keys and equal seq mean the new record sorts in the old one's place. Keyless flat
    // orders never depend on record content.
    const bool sameKey =
        CompareRecords(t_->Rec(oldSlot), t_->Link(oldSlot), t_->Rec(newSlot), t_->Link(newSlot)) == 0 &&
        t_->Seq(oldSlot) == t_->Seq(newSlot);
    if (sameKey || (keys_.empty() && !t_->nested)) {
        // in place: positions do not change, so the modification count stays
        // and cursors keep their positions without re-synchronising
        list_.replace(pos, newSlot, KeyOf(t_->Rec(newSlot)));
        return DBERR_NONE;
    }
    list_.erase(pos);
    const EngineResult r = Insert(newSlot);
    if (r != DBERR_NONE) {
        // If reinsertion fails, for example on a key violation, the old slot goes back at its old
        // position, leaving the order as it was.
        list_.insert(pos, oldSlot, KeyOf(t_->Rec(oldSlot)));
        return r;
    }
    ++modCount_;
    return DBERR_NONE;
}

int DSIndex::CompareKeyRec(const std::uint8_t* key, std::uint32_t n, std::uint32_t partial, const std::uint8_t* r) const
{
    // n is clamped to the key count, and partial applies only to the n-th field, the last one
    // compared.
    for (std::uint32_t i = 0; i < n && i < keys_.size(); ++i) {
        const int c = CompareKeyField(keys_[i], key, r, *t_->coll, i + 1 == n ? partial : 0);
        if (c)
            return c;
    }
    return 0;
}

int DSIndex::CompareKey(const std::uint8_t* key, std::uint32_t n, std::uint32_t partial, std::uint32_t pos) const
{
    return CompareKeyRec(key, n, partial, t_->Rec(list_.at(pos)));
}

std::uint32_t DSIndex::SearchKey(const std::uint8_t* key, std::uint32_t n, std::uint32_t partial, bool upper,
                                 std::uint32_t lo, std::uint32_t hi) const
{
    // the abbreviated key says nothing about a cut first field
    const bool abbreviated = abbreviated_ && n >= 1 && !(n == 1 && partial > 0);
    // For example, with n = 1 and partial = 3, a record matching the key's first three chars can
    // still have a different abbreviated key, so the shortcut is turned off. KeyOf reads the key
    // buffer as a record, including its null flag.
    const std::uint64_t kk = abbreviated ? KeyOf(key) : 0;
    const bool desc = !keys_.empty() && keys_[0].descending;
    return list_.partitionPoint(lo, hi, [&](std::uint32_t s, std::uint64_t k) {
        if (abbreviated && k != kk)
            return (k < kk) != desc; // the record's key is before the one searched for
        const int c = CompareKeyRec(key, n, partial, t_->Rec(s));
        // For upper, the predicate also holds on equal records, so it returns the first record
        // strictly greater. For lower, it returns the first record not less.
        return upper ? c >= 0 : c > 0;
    });
}

std::uint32_t DSIndex::LinkLower(std::uint32_t link) const
{
    // This relies on the order being sorted by link first. It gives the first position whose link
    // is >= link, and LinkUpper gives the first whose link is > link, so the link's records occupy
    // [lower, upper).
    return list_.partitionPoint(1, list_.size() + 1,
                                [&](std::uint32_t s, std::uint64_t) { return t_->Link(s) < link; });
}

std::uint32_t DSIndex::LinkUpper(std::uint32_t link) const
{
    return list_.partitionPoint(1, list_.size() + 1,
                                [&](std::uint32_t s, std::uint64_t) { return t_->Link(s) <= link; });
}

} // namespace engine

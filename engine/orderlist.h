// A sequence of record slot numbers with cheap positional access, insertion
// and removal on large tables: entries live in blocks of bounded size whose
// counts are summed in a Fenwick tree, and every slot knows its block, so
// finding the position of a slot costs a lookup, a short scan and a sum over
// log(blocks) counts. Each entry may carry a 64-bit key (an order's
// abbreviated key), kept next to the slot.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class OrderList {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    std::uint32_t size() const { return count_; }
    void clear();
    // Whether entries carry keys; changing it empties the list.
    bool keyed() const { return keyed_; }
    void setKeyed(bool keyed);
    // Replaces the content by the given slots (in order), with their keys in
    // a keyed list (same length).
    void assign(const std::vector<std::uint32_t>& slots, const std::vector<std::uint64_t>* keys = nullptr);
    // Slot at a 1-based position (1..size()); 0 outside. The last entry (a
    // cursor at the end, the record appended last) is the last one of the
    // last block when that holds any.
    std::uint32_t at(std::uint32_t pos) const
    {
        if (pos == count_ && pos != 0) {
            const Block& last = blocks_[orderIds_.back()];
            if (last.n > 0)
                return last.slot(last.n - 1);
        }
        return located(pos);
    }
    // Key of the entry at a 1-based position (0 in an unkeyed list).
    std::uint64_t keyAt(std::uint32_t pos) const;
    // Inserts a slot so that it occupies the 1-based position pos (1..size()+1).
    void insert(std::uint32_t pos, std::uint32_t slot, std::uint64_t key = 0);
    // Removes the entry at a 1-based position.
    void erase(std::uint32_t pos);
    // 1-based position of a slot, 0 when absent.
    std::uint32_t find(std::uint32_t slot) const;
    // Replaces the entry at a position by another slot (and key).
    void replace(std::uint32_t pos, std::uint32_t slot, std::uint64_t key = 0);
    // All slots in order.
    std::vector<std::uint32_t> slots() const;
    // Calls f(slot) for every entry in order.
    template <class F>
    void forEach(F f) const
    {
        for (auto id : orderIds_) {
            const Block& b = blocks_[id];
            for (std::uint32_t i = 0; i < b.n; ++i)
                f(b.slot(i));
        }
    }
    // Calls f(slot, key) for every entry in order (key 0 in an unkeyed list).
    template <class F>
    void forEachEntry(F f) const
    {
        for (auto id : orderIds_) {
            const Block& b = blocks_[id];
            for (std::uint32_t i = 0; i < b.n; ++i)
                f(b.slot(i), key(b, i));
        }
    }
    // The first position p in [lo, hi) for which pred(slot, key) is false,
    // or hi; pred must be true on a leading part of the range and false
    // after it. Searches the blocks, then inside one block.
    template <class Pred>
    std::uint32_t partitionPoint(std::uint32_t lo, std::uint32_t hi, Pred pred) const;
    std::size_t memoryBytes() const;

private:
    static constexpr std::uint32_t kBlockMax = 1024;
    static constexpr std::uint32_t kBlockFill = 992; // entries per block when assigned
    // A block's entries at [head, head + n) of its storage, with room on
    // both sides once it has been inserted into, so that inserting next to
    // either end moves few entries.
    struct Block {
        std::unique_ptr<std::uint32_t[]> s; // storage of `room` entries
        std::unique_ptr<std::uint64_t[]> k; // keyed lists: the keys, at the same places
        std::uint32_t room = 0, head = 0, n = 0;
        std::uint32_t slot(std::size_t i) const { return s[head + i]; }
        const std::uint32_t* slots() const { return s.get() + head; }
    };
    std::uint64_t key(const Block& b, std::size_t i) const { return keyed_ ? b.k[b.head + i] : 0; }
    // Storage of `room` entries holding n entries from `head` on.
    void fill(Block& b, const std::uint32_t* slots, const std::uint64_t* keys, std::uint32_t n, std::uint32_t room,
              std::uint32_t head) const;
    void blockInsert(Block& b, std::uint32_t off, std::uint32_t slot, std::uint64_t key) const;
    void blockErase(Block& b, std::uint32_t off) const;
    void locate(std::uint32_t pos, std::uint32_t& blockIdx, std::uint32_t& offset) const;
    // at() through locate().
    std::uint32_t located(std::uint32_t pos) const;
    // Entries before the block at order index idx.
    std::uint32_t startOf(std::uint32_t idx) const;
    void setOwner(std::uint32_t slot, std::uint32_t blockId);
    // Room in the slot-to-block map up to slot (kept apart: rarely taken).
    [[gnu::noinline]] void growOwners(std::uint32_t slot);
    void fenAdd(std::uint32_t idx, int delta);
    void fenRebuild();
    void fenAppend(std::uint32_t count);

    std::vector<Block> blocks_;             // by block id
    std::vector<std::uint32_t> orderIds_;   // block ids in order
    std::vector<std::uint32_t> posOfBlock_; // block id -> index in orderIds_
    std::vector<std::uint32_t> fen_;        // Fenwick tree of block counts by order index (1-based)
    std::vector<std::uint32_t> owner_;      // slot -> block id
    std::uint32_t count_ = 0;
    bool keyed_ = false;
    // the block last located and the entries before it
    mutable bool cacheValid_ = false;
    mutable std::uint32_t cacheIdx_ = 0, cacheStart_ = 0;
};

template <class Pred>
std::uint32_t OrderList::partitionPoint(std::uint32_t lo, std::uint32_t hi, Pred pred) const
{
    if (lo < 1)
        lo = 1;
    if (hi > count_ + 1)
        hi = count_ + 1;
    if (lo >= hi)
        return lo;
    std::uint32_t bLo, oLo, bHi, oHi;
    locate(hi - 1, bHi, oHi);
    locate(lo, bLo, oLo);
    // the first block whose last entry in the range fails
    std::uint32_t a = bLo, b = bHi;
    while (a < b) {
        const std::uint32_t m = a + (b - a) / 2;
        const Block& blk = blocks_[orderIds_[m]];
        const std::size_t last = blk.n - 1;
        if (pred(blk.slot(last), key(blk, last)))
            a = m + 1;
        else
            b = m;
    }
    const Block& blk = blocks_[orderIds_[a]];
    std::uint32_t from = a == bLo ? oLo : 0;
    std::uint32_t to = a == bHi ? oHi + 1 : blk.n;
    while (from < to) {
        const std::uint32_t m = from + (to - from) / 2;
        if (pred(blk.slot(m), key(blk, m)))
            from = m + 1;
        else
            to = m;
    }
    return startOf(a) + from + 1;
}

} // namespace engine

// Blocked slot sequence.
#include "engine/orderlist.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace engine {

namespace {

// Index of a slot in a block's entries, or the entry count when absent.
std::size_t FindIn(const std::uint32_t* d, std::size_t n, std::uint32_t slot)
{
    // Builds a 16-bit mask with bit k set when d[i + k] matches, so countr_zero gives the first
    // match in the group: matches at k = 3 and k = 9 set bits 3 and 9, and i + 3 is returned.
    std::size_t i = 0;
    // sixteen entries at a time (the compiler turns the inner loop into
    // vector compares)
    for (; i + 16 <= n; i += 16) {
        unsigned hit = 0;
        for (unsigned k = 0; k < 16; ++k)
            hit |= static_cast<unsigned>(d[i + k] == slot) << k;
        if (hit)
            return i + static_cast<std::size_t>(std::countr_zero(hit));
    }
    // Scans the remaining n % 16 entries one by one.
    for (; i < n; ++i)
        if (d[i] == slot)
            return i;
    return n;
}

} // namespace

// Empties the list but keeps keyed_, so a keyed list stays keyed.
void OrderList::clear()
{
    blocks_.clear();
    orderIds_.clear();
    posOfBlock_.clear();
    fen_.clear();
    owner_.clear();
    count_ = 0;
    // The cache holds an order index and a start count, and both refer to blocks that no longer
    // exist.
    cacheValid_ = false;
}

void OrderList::setKeyed(bool keyed)
{
    // Setting the same mode keeps the content.
    if (keyed == keyed_)
        return;
    // Existing blocks have key storage only if the list was keyed, so key() could not read them
    // under the other mode.
    clear();
    keyed_ = keyed;
}

void OrderList::setOwner(std::uint32_t slot, std::uint32_t blockId)
{
    // Slots beyond the map grow it, and the new entries read kNone.
    if (slot >= owner_.size())
        growOwners(slot);
    owner_[slot] = blockId;
}

void OrderList::growOwners(std::uint32_t slot)
{
    // Grows by half, or straight to slot + 1 when that is larger: size 100 with slot 120 gives
    // 150, and with slot 400 gives 401.
    const std::size_t n = std::max<std::size_t>(owner_.size() * 3 / 2, std::size_t{slot} + 1);
    owner_.resize(n, kNone);
}

void OrderList::fenAdd(std::uint32_t idx, int delta)
{
    // Index 0 of fen_ is unused, so size() - 1 is the number of order indices covered.
    const std::size_t n = fen_.size() - 1; // the tree's size
    // Order index idx is tree node idx + 1, and j & (~j + 1) is j's lowest set bit; with 8 nodes,
    // idx 2 updates nodes 3, 4 and 8.
    for (std::size_t j = idx + 1; j <= n; j += j & (~j + 1))
        fen_[j] = static_cast<std::uint32_t>(static_cast<std::int64_t>(fen_[j]) + delta);
}

void OrderList::fenAppend(std::uint32_t count)
{
    // the tree covers the order indices but the last, which holds count
    const std::size_t j = orderIds_.size();
    // Node j covers nodes from + 1 through j, where from is j with its lowest bit cleared: j = 6
    // covers 5 and 6.
    const std::size_t from = j - (j & (~j + 1));
    // Sums nodes 1..i by clearing the lowest set bit each step.
    auto prefix = [&](std::size_t i) {
        std::uint32_t s = 0;
        for (; i > 0; i &= i - 1)
            s += fen_[i];
        return s;
    };
    // orderIds_ already holds the new block but fen_ ends at node j - 1, so push_back creates node
    // j: the new block's count plus the counts of nodes from + 1 .. j - 1.
    fen_.push_back(count + prefix(j - 1) - prefix(from));
}

void OrderList::fenRebuild()
{
    // Builds the tree in linear time, and gives a tree with one node per order index.
    const std::size_t n = orderIds_.size();
    fen_.assign(n + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) {
        // Node i first takes its own block's count and then, complete, adds its total into its
        // parent i + lowbit(i).
        fen_[i] += blocks_[orderIds_[i - 1]].n;
        const std::size_t j = i + (i & (~i + 1));
        if (j <= n)
            fen_[j] += fen_[i];
    }
    // Counts or the order may have changed, so cached starts can be stale.
    cacheValid_ = false;
}

// Requires head + n <= room, and slots may be null when n is 0.
void OrderList::fill(Block& b, const std::uint32_t* slots, const std::uint64_t* keys, std::uint32_t n,
                     std::uint32_t room, std::uint32_t head) const
{
    // The new storage is filled before b.s is replaced, so slots and keys may point into b's own
    // storage, as blockInsert passes them.
    std::unique_ptr<std::uint32_t[]> s(new std::uint32_t[room]);
    std::copy(slots, slots + n, s.get() + head);
    std::unique_ptr<std::uint64_t[]> k;
    // Unkeyed lists leave b.k null.
    if (keyed_) {
        k.reset(new std::uint64_t[room]);
        std::copy(keys, keys + n, k.get() + head);
    }
    b.s = std::move(s);
    b.k = std::move(k);
    b.room = room;
    b.head = head;
    b.n = n;
}

void OrderList::blockInsert(Block& b, std::uint32_t off, std::uint32_t slot, std::uint64_t key) const
{
    const std::uint32_t room = b.room;
    // Moves whichever side has fewer entries: with n = 10, off 6 shifts the 4 entries after it and
    // off 3 shifts the 3 before it.
    const bool back = off >= b.n - off; // fewer entries after the insertion point
    const bool frontRoom = b.head > 0, backRoom = b.head + b.n < room;
    // Both sides full: the entries are copied into new storage of at least kBlockMax, all the free
    // room on the side that will move.
    if (!frontRoom && !backRoom) {
        // no room (blocks made by assign hold their entries exactly): the
        // storage of a full block, all the room on the side of the insert
        const std::uint32_t cap = std::max(kBlockMax, b.n + 1);
        // For a front insert of 992 entries, cap is 1024 and head becomes 32.
        fill(b, b.slots(), keyed_ ? b.k.get() + b.head : nullptr, b.n, cap, back ? 0 : cap - b.n);
    } else if (back ? !backRoom : !frontRoom) {
        // room only on the other side: the entries move over to it once
        const std::uint32_t to = back ? 0 : room - b.n;
        // Source and target overlap, hence memmove.
        std::memmove(b.s.get() + to, b.s.get() + b.head, b.n * sizeof(std::uint32_t));
        if (keyed_)
            std::memmove(b.k.get() + to, b.k.get() + b.head, b.n * sizeof(std::uint64_t));
        b.head = to;
    }
    // From here the chosen side has at least one free place.
    if (back) {
        const std::uint32_t at = b.head + off;
        // off == n appends, and nothing has to move.
        if (off < b.n) {
            std::memmove(b.s.get() + at + 1, b.s.get() + at, (b.n - off) * sizeof(std::uint32_t));
            if (keyed_)
                std::memmove(b.k.get() + at + 1, b.k.get() + at, (b.n - off) * sizeof(std::uint64_t));
        }
        b.s[at] = slot;
        if (keyed_)
            b.k[at] = key;
    } else {
        // The first off entries move one place down and the new entry takes the place just before
        // the old position off: with head 5 and off 2, entries at 5 and 6 move to 4 and 5, and the
        // slot lands at 6.
        const std::uint32_t h = b.head;
        std::memmove(b.s.get() + h - 1, b.s.get() + h, off * sizeof(std::uint32_t));
        b.s[h - 1 + off] = slot;
        if (keyed_) {
            std::memmove(b.k.get() + h - 1, b.k.get() + h, off * sizeof(std::uint64_t));
            b.k[h - 1 + off] = key;
        }
        b.head = h - 1;
    }
    ++b.n;
}

void OrderList::blockErase(Block& b, std::uint32_t off) const
{
    const std::uint32_t h = b.head;
    // Closes the gap from the shorter side: with n = 10 and off 2, the 2 entries before it move up
    // one place and head advances, and otherwise the entries after it move down.
    if (off < b.n - 1 - off) {
        std::memmove(b.s.get() + h + 1, b.s.get() + h, off * sizeof(std::uint32_t));
        if (keyed_)
            std::memmove(b.k.get() + h + 1, b.k.get() + h, off * sizeof(std::uint64_t));
        b.head = h + 1;
    } else {
        const std::uint32_t at = h + off;
        std::memmove(b.s.get() + at, b.s.get() + at + 1, (b.n - 1 - off) * sizeof(std::uint32_t));
        if (keyed_)
            std::memmove(b.k.get() + at, b.k.get() + at + 1, (b.n - 1 - off) * sizeof(std::uint64_t));
    }
    --b.n;
}

void OrderList::assign(const std::vector<std::uint32_t>& slots, const std::vector<std::uint64_t>* keys)
{
    // The old content goes, but keyed_ is kept.
    clear();
    std::uint32_t maxSlot = 0;
    for (auto s : slots)
        maxSlot = std::max(maxSlot, s);
    // The map covers the largest slot, and an empty input leaves it empty.
    owner_.assign(slots.empty() ? 0 : maxSlot + 1, kNone);
    // Rounds up: 2000 slots give 3 blocks of 992, 992 and 16.
    const std::size_t nb = (slots.size() + kBlockFill - 1) / kBlockFill;
    blocks_.resize(nb);
    orderIds_.reserve(nb);
    posOfBlock_.reserve(nb);
    for (std::size_t b = 0; b < nb; ++b) {
        const std::size_t from = b * kBlockFill, to = std::min(slots.size(), from + kBlockFill);
        const auto n = static_cast<std::uint32_t>(to - from);
        // Room equals the count with head 0, so the first insert into such a block takes
        // blockInsert's reallocation branch, and a keyed list needs keys of the same length.
        fill(blocks_[b], slots.data() + from, keyed_ ? keys->data() + from : nullptr, n, n, 0);
        // A slot listed twice keeps the block of its later copy.
        for (std::size_t i = from; i < to; ++i)
            owner_[slots[i]] = static_cast<std::uint32_t>(b);
        // After assign, block ids equal order indices.
        orderIds_.push_back(static_cast<std::uint32_t>(b));
        posOfBlock_.push_back(static_cast<std::uint32_t>(b));
    }
    count_ = static_cast<std::uint32_t>(slots.size());
    // Sums the new blocks and invalidates the cache.
    fenRebuild();
}

std::uint32_t OrderList::startOf(std::uint32_t idx) const
{
    // cacheStart_ is exactly the count of entries before cacheIdx_.
    if (cacheValid_ && cacheIdx_ == idx)
        return cacheStart_;
    std::uint32_t s = 0;
    // Node idx of the 1-based tree ends at order index idx - 1, so this sums all blocks before
    // idx, and idx 0 gives 0.
    for (std::size_t j = idx; j > 0; j &= j - 1)
        s += fen_[j];
    return s;
}

void OrderList::locate(std::uint32_t pos, std::uint32_t& blockIdx, std::uint32_t& offset) const
{
    // Requires pos in 1..size(), and p0 is the 0-based position.
    const std::uint32_t p0 = pos - 1;
    if (cacheValid_) {
        // the block last located, or one next to it (moving through the list)
        const std::uint32_t i = cacheIdx_, s = cacheStart_;
        const std::uint32_t n = blocks_[orderIds_[i]].n;
        // The position lies in the cached block.
        if (p0 >= s && p0 - s < n) {
            blockIdx = i;
            offset = p0 - s;
            return;
        }
        // The position lies in the block after it, as when walking forward.
        if (p0 >= s + n && i + 1 < orderIds_.size()) {
            if (p0 - (s + n) < blocks_[orderIds_[i + 1]].n) {
                cacheIdx_ = blockIdx = i + 1;
                cacheStart_ = s + n;
                offset = p0 - (s + n);
                return;
            }
        } else if (p0 < s && i > 0) {
            const std::uint32_t n0 = blocks_[orderIds_[i - 1]].n;
            // Means p0 >= s - n0, so the position lies in the previous block.
            if (s - p0 <= n0) {
                cacheIdx_ = blockIdx = i - 1;
                cacheStart_ = s - n0;
                offset = p0 - cacheStart_;
                return;
            }
        }
    }
    // the last block whose preceding entries number at most p0 (never an
    // empty one: the block after them holds position p0)
    const std::size_t n = orderIds_.size();
    std::size_t idx = 0;
    std::uint32_t rem = p0;
    // Fenwick descent: each step takes a node whose total still fits in rem, so idx ends as the
    // number of whole blocks before p0; counts 3, 5, 4 and p0 6 take node 1 (3), refuse node 2
    // (8), and give block 1, offset 3.
    for (std::size_t step = std::bit_floor(n); step; step >>= 1) {
        if (idx + step <= n && fen_[idx + step] <= rem) {
            idx += step;
            rem -= fen_[idx];
        }
    }
    blockIdx = static_cast<std::uint32_t>(idx);
    offset = rem;
    cacheValid_ = true;
    cacheIdx_ = blockIdx;
    // p0 - rem is the count of entries in the blocks skipped.
    cacheStart_ = p0 - rem;
}

std::uint32_t OrderList::located(std::uint32_t pos) const
{
    // Out-of-range positions give 0.
    if (pos == 0 || pos > count_)
        return 0;
    std::uint32_t bi, off;
    locate(pos, bi, off);
    return blocks_[orderIds_[bi]].slot(off);
}

std::uint64_t OrderList::keyAt(std::uint32_t pos) const
{
    // Unkeyed lists and out-of-range positions give 0.
    if (!keyed_ || pos == 0 || pos > count_)
        return 0;
    std::uint32_t bi, off;
    locate(pos, bi, off);
    return key(blocks_[orderIds_[bi]], off);
}

void OrderList::insert(std::uint32_t pos, std::uint32_t slot, std::uint64_t key)
{
    // appended into room behind the last block's entries, the block staying
    // below the split size: what the general path below does, without its
    // search and its choice of sides
    if (pos > count_ && !orderIds_.empty()) {
        const auto bi = static_cast<std::uint32_t>(orderIds_.size() - 1);
        const std::uint32_t id = orderIds_[bi];
        Block& b = blocks_[id];
        // The entry must fit behind the last entry and the block stay under kBlockMax, so no split
        // can follow.
        if (b.head + b.n < b.room && b.n + 1 < kBlockMax) {
            b.s[b.head + b.n] = slot;
            if (keyed_)
                b.k[b.head + b.n] = key;
            ++b.n;
            setOwner(slot, id);
            ++count_;
            // The last block changed, and no block follows it, so the cached start needs no
            // change.
            fenAdd(bi, 1);
            return;
        }
    }
    // Clamps pos into 1..size()+1.
    if (pos == 0)
        pos = 1;
    if (pos > count_ + 1)
        pos = count_ + 1;
    // An empty list gets one block with kBlockMax of room, entries from index 0.
    if (orderIds_.empty()) {
        blocks_.push_back({});
        fill(blocks_.back(), nullptr, nullptr, 0, kBlockMax, 0);
        orderIds_.push_back(static_cast<std::uint32_t>(blocks_.size() - 1));
        posOfBlock_.resize(blocks_.size(), 0);
        posOfBlock_[orderIds_[0]] = 0;
        fenRebuild();
    }
    std::uint32_t bi, off;
    // Position size()+1 lies past every entry, so locate cannot find it, and it is taken as the
    // end of the last block.
    if (pos == count_ + 1) {
        bi = static_cast<std::uint32_t>(orderIds_.size() - 1);
        off = blocks_[orderIds_[bi]].n;
    } else {
        locate(pos, bi, off);
    }
    const std::uint32_t id = orderIds_[bi];
    blockInsert(blocks_[id], off, slot, key);
    setOwner(slot, id);
    ++count_;
    fenAdd(bi, 1);
    // Blocks after bi start one entry later.
    if (cacheValid_ && cacheIdx_ > bi)
        ++cacheStart_;
    if (blocks_[id].n >= kBlockMax) {
        // split the block in two halves; the new block follows it. The
        // first keeps its room in front, the second behind, where inserts
        // in a row next to the split go on.
        const auto newId = static_cast<std::uint32_t>(blocks_.size());
        blocks_.push_back({});
        // References are taken after push_back, which may move the blocks.
        Block& src = blocks_[id];
        Block& dst = blocks_[newId];
        // A block of 1024 splits into 512 and 512.
        const std::uint32_t half = src.n / 2, rest = src.n - half;
        const std::uint64_t* keys = keyed_ ? src.k.get() + src.head : nullptr;
        fill(dst, src.slots() + half, keyed_ ? keys + half : nullptr, rest, kBlockMax, 0);
        Block left;
        fill(left, src.slots(), keys, half, kBlockMax, kBlockMax - half);
        src = std::move(left);
        // Only the moved half changes owner.
        for (std::uint32_t i = 0; i < dst.n; ++i)
            owner_[dst.slot(i)] = newId;
        orderIds_.insert(orderIds_.begin() + bi + 1, newId);
        // newId equals the old blocks_ size, so posOfBlock_ grows by one for it.
        posOfBlock_.push_back(0);
        // Every block after the split moved one order index on.
        for (std::size_t i = bi + 1; i < orderIds_.size(); ++i)
            posOfBlock_[orderIds_[i]] = static_cast<std::uint32_t>(i);
        if (bi + 2 == orderIds_.size()) {
            // the last block split (entries appended): the tree grows by one
            // count instead of being summed up again
            fenAdd(bi, -static_cast<int>(rest));
            fenAppend(rest);
        } else {
            fenRebuild();
        }
    }
}

void OrderList::erase(std::uint32_t pos)
{
    if (pos == 0 || pos > count_)
        return;
    std::uint32_t bi, off;
    locate(pos, bi, off);
    Block& b = blocks_[orderIds_[bi]];
    const std::uint32_t slot = b.slot(off);
    blockErase(b, off);
    // The removed slot no longer has a block.
    if (slot < owner_.size())
        owner_[slot] = kNone;
    --count_;
    fenAdd(bi, -1);
    if (cacheValid_ && cacheIdx_ > bi)
        --cacheStart_;
    // A list keeps at least one block, even empty, for insert to use.
    if (b.n == 0 && orderIds_.size() > 1) {
        // drop the empty block from the order; its storage is reused by nobody
        // (ids stay stable), keep it small
        b.s.reset();
        b.k.reset();
        b.room = 0;
        b.head = 0;
        orderIds_.erase(orderIds_.begin() + bi);
        for (std::size_t i = bi; i < orderIds_.size(); ++i)
            posOfBlock_[orderIds_[i]] = static_cast<std::uint32_t>(i);
        // The rebuild also invalidates the cache, which may name a removed order index.
        fenRebuild();
    }
}

std::uint32_t OrderList::find(std::uint32_t slot) const
{
    // Unknown or removed slots give 0.
    if (slot >= owner_.size() || owner_[slot] == kNone)
        return 0;
    const std::uint32_t id = owner_[slot];
    const Block& b = blocks_[id];
    const std::size_t i = FindIn(b.slots(), b.n, slot);
    // The recorded block does not hold the slot.
    if (i == b.n)
        return 0;
    // Entries before the block plus the offset, 1-based: 1984 before and offset 5 give 1990.
    return startOf(posOfBlock_[id]) + static_cast<std::uint32_t>(i) + 1;
}

void OrderList::replace(std::uint32_t pos, std::uint32_t slot, std::uint64_t key)
{
    if (pos == 0 || pos > count_)
        return;
    std::uint32_t bi, off;
    locate(pos, bi, off);
    Block& b = blocks_[orderIds_[bi]];
    const std::uint32_t old = b.slot(off);
    // The old owner is cleared before the new one is set, so replacing a slot by itself keeps it
    // recorded.
    if (old < owner_.size())
        owner_[old] = kNone;
    b.s[b.head + off] = slot;
    if (keyed_)
        b.k[b.head + off] = key;
    // Counts are unchanged, so the tree needs no update.
    setOwner(slot, orderIds_[bi]);
}

std::vector<std::uint32_t> OrderList::slots() const
{
    std::vector<std::uint32_t> out;
    // Reserves the final count, so no reallocation follows.
    out.reserve(count_);
    for (auto id : orderIds_)
        out.insert(out.end(), blocks_[id].slots(), blocks_[id].slots() + blocks_[id].n);
    return out;
}

std::size_t OrderList::memoryBytes() const
{
    // Counts 4 bytes per element of each index vector, by capacity.
    std::size_t n = owner_.capacity() * 4 + orderIds_.capacity() * 4 + posOfBlock_.capacity() * 4 + fen_.capacity() * 4;
    for (const auto& b : blocks_)
        n += std::size_t{b.room} * (keyed_ ? 12 : 4) + sizeof(Block);
    return n;
}

} // namespace engine

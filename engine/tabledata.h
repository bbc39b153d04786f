// The stored content of one table: field layout, record slots with their
// attribute bytes, blob store, link numbers of nested rows and the
// collation used for strings.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/collation.h"
#include "engine/dstypes.h"

namespace engine {

// The record store: bytes grown with realloc, so that a large store grows
// by remapping its pages (no copy, nothing cleared twice) and the records
// already stored stay as they are. A size given without a value leaves the
// new bytes as they are (the caller writes them); with a value it fills.
class RowStore {
public:
    RowStore() = default;
    RowStore(const RowStore& o) { *this = o; }
    RowStore(RowStore&& o) noexcept { swap(o); }
    RowStore& operator=(const RowStore& o)
    {
        if (this != &o) {
            resize(0);
            append(o.data(), o.size());
        }
        return *this;
    }
    RowStore& operator=(RowStore&& o) noexcept
    {
        RowStore t(std::move(o)); // leaves o empty
        swap(t);
        return *this;
    }
    ~RowStore() { std::free(p_); }

    std::uint8_t* data() { return p_; }
    const std::uint8_t* data() const { return p_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return cap_; }
    bool empty() const { return size_ == 0; }
    // Room for n bytes (exactly, when more than there is).
    void reserve(std::size_t n);
    // A store without room yet takes room for n bytes, all of them zero (a
    // large one as pages the system hands out cleared): true; false, and
    // nothing changed, when the store has room already.
    bool ReserveCleared(std::size_t n);
    void resize(std::size_t n)
    {
        reserve(n);
        size_ = n;
    }
    void resize(std::size_t n, std::uint8_t v)
    {
        reserve(n);
        if (n > size_)
            std::memset(p_ + size_, v, n - size_);
        size_ = n;
    }
    void assign(std::size_t n, std::uint8_t v)
    {
        size_ = 0;
        resize(n, v);
    }
    // Appends n bytes (the room grows to at least twice what it was).
    void append(const std::uint8_t* src, std::size_t n);
    void clear() { size_ = 0; }
    void swap(RowStore& o) noexcept
    {
        std::swap(p_, o.p_);
        std::swap(size_, o.size_);
        std::swap(cap_, o.cap_);
    }

private:
    std::uint8_t* p_ = nullptr;
    std::size_t size_ = 0, cap_ = 0;
};

// Blob values of a table, numbered from 1. Values a cursor puts into a
// record buffer are pending, with the cursor that made them, until a stored
// record uses them; stored values are never changed in place.
struct BlobStore {
    std::vector<std::vector<std::uint8_t>> entries;         // entry n at n - 1
    std::unordered_map<std::uint32_t, const void*> pending; // entry -> maker (nullptr: gone)
    std::uint32_t Add(std::vector<std::uint8_t> data)
    {
        entries.push_back(std::move(data));
        return static_cast<std::uint32_t>(entries.size());
    }
    std::uint32_t AddPending(std::vector<std::uint8_t> data, const void* maker)
    {
        entries.push_back(std::move(data));
        const auto id = static_cast<std::uint32_t>(entries.size());
        try {
            pending.emplace(id, maker);
        } catch (...) {
            entries.pop_back();
            throw;
        }
        return id;
    }
    const std::vector<std::uint8_t>* Get(std::uint32_t id) const
    {
        return (id == 0 || id > entries.size()) ? nullptr : &entries[id - 1];
    }
    bool Pending(std::uint32_t id) const { return pending.count(id) != 0; }
    // Whether a pending entry is one a maker made.
    bool MadeBy(std::uint32_t id, const void* maker) const
    {
        const auto it = pending.find(id);
        return it != pending.end() && it->second == maker;
    }
    // A stored record uses the entry: it is no longer pending.
    void Commit(std::uint32_t id)
    {
        if (!pending.empty())
            pending.erase(id);
    }
    // Gives back an entry's data; the entry number stays taken, so that a
    // buffer still naming it reads an empty value, never another one.
    void Release(std::uint32_t id)
    {
        if (id != 0 && id <= entries.size())
            std::vector<std::uint8_t>().swap(entries[id - 1]);
        pending.erase(id);
    }
    // A maker goes away: what it made and did not store has no owner.
    void Disown(const void* maker)
    {
        for (auto& [id, m] : pending)
            if (m == maker)
                m = nullptr;
    }
    // Gives back the pending entries whose maker has gone.
    void ReleaseOrphans()
    {
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->second == nullptr) {
                if (it->first <= entries.size())
                    std::vector<std::uint8_t>().swap(entries[it->first - 1]);
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
    }
};

struct TableData {
    std::vector<DSFLDDesc> fields;
    std::int32_t recSize = 0;
    std::int32_t dataSize = 0;        // record size without the blank bytes
    RowStore rows;                    // slot k at (k - 1) * recSize
    std::vector<std::uint8_t> attrs;  // slot k at k - 1
    std::vector<std::uint32_t> seq;   // insertion order per slot; empty = slot number
    std::vector<std::uint32_t> links; // nested tables: master link number per slot
    BlobStore blobs;
    std::shared_ptr<const Collation> coll;
    bool nested = false;
    bool isDelta = false;

    std::uint32_t SlotCount() const { return static_cast<std::uint32_t>(attrs.size()); }
    std::uint8_t* Rec(std::uint32_t slot) { return rows.data() + static_cast<std::size_t>(slot - 1) * recSize; }
    const std::uint8_t* Rec(std::uint32_t slot) const
    {
        return rows.data() + static_cast<std::size_t>(slot - 1) * recSize;
    }
    std::uint32_t Seq(std::uint32_t slot) const { return seq.empty() ? slot : seq[slot - 1]; }
    std::uint32_t Link(std::uint32_t slot) const { return links.empty() ? 0 : links[slot - 1]; }
    // A record slot that belongs in orders.
    bool Live(std::uint32_t slot) const { return isDelta || (attrs[slot - 1] & dsIsNotVisible) == 0; }
    // Appends a zeroed slot; returns its number.
    std::uint32_t AddSlot();
    // Appends a slot holding a copy of a record (not one of this table's).
    std::uint32_t AddSlotWith(const std::uint8_t* rec);
    // Records a slot just appended to rows: unmodified, sequenced, linked.
    std::uint32_t CountSlot();
};

} // namespace engine

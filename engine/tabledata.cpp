#include "engine/tabledata.h"

#include <algorithm>
#include <new>

#include "engine/hugepages.h"

namespace engine {

void RowStore::reserve(std::size_t n)
{
    if (n <= cap_)
        return;
    auto* p = static_cast<std::uint8_t*>(std::realloc(p_, n));
    if (!p)
        throw std::bad_alloc();
    p_ = p;
    cap_ = n;
    // huge pages where the system has them, asked for before the new room
    // is first touched
    AdviseHugePages(p_, cap_);
}

bool RowStore::ReserveCleared(std::size_t n)
{
    if (p_ || n == 0)
        return false;
    auto* p = static_cast<std::uint8_t*>(std::calloc(n, 1));
    if (!p)
        throw std::bad_alloc();
    p_ = p;
    cap_ = n;
    AdviseHugePages(p_, cap_);
    return true;
}

void RowStore::append(const std::uint8_t* src, std::size_t n)
{
    if (n == 0)
        return;
    if (size_ + n > cap_)
        reserve(std::max(size_ + n, cap_ * 2));
    std::memcpy(p_ + size_, src, n);
    size_ += n;
}

std::uint32_t TableData::AddSlot()
{
    const std::size_t n = rows.size() + static_cast<std::size_t>(recSize);
    if (n > rows.capacity())
        rows.reserve(std::max(n, rows.capacity() * 2));
    rows.resize(n, 0);
    return CountSlot();
}

// The bookkeeping of a slot whose record was just added: unmodified, its
// sequence number and (with nested tables) its link.
std::uint32_t TableData::CountSlot()
{
    attrs.push_back(dsRecUnmodified);
    if (!seq.empty())
        seq.push_back(static_cast<std::uint32_t>(attrs.size()));
    if (nested)
        links.push_back(0);
    return static_cast<std::uint32_t>(attrs.size());
}

std::uint32_t TableData::AddSlotWith(const std::uint8_t* rec)
{
    rows.append(rec, static_cast<std::size_t>(recSize));
    return CountSlot();
}

} // namespace engine

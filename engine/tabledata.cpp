#include "engine/tabledata.h"

#include <algorithm>

#include "engine/hugepages.h"

namespace engine {

void TableData::ReserveRows(std::size_t bytes)
{
    if (bytes <= rows.capacity())
        return;
    // twice the room, backed by huge pages where the system has them, taken
    // before the records move in (a large table grows a record at a time)
    RowBytes grown;
    grown.reserve(std::max(bytes, rows.capacity() * 2));
    AdviseHugePages(grown.data(), grown.capacity());
    grown.insert(grown.end(), rows.begin(), rows.end());
    rows.swap(grown);
}

std::uint32_t TableData::AddSlot()
{
    ReserveRows(rows.size() + static_cast<std::size_t>(recSize));
    rows.resize(rows.size() + static_cast<std::size_t>(recSize), 0);
    attrs.push_back(dsRecUnmodified);
    if (!seq.empty())
        seq.push_back(static_cast<std::uint32_t>(attrs.size()));
    if (nested)
        links.push_back(0);
    return static_cast<std::uint32_t>(attrs.size());
}

std::uint32_t TableData::AddSlotWith(const std::uint8_t* rec)
{
    ReserveRows(rows.size() + static_cast<std::size_t>(recSize));
    rows.insert(rows.end(), rec, rec + recSize);
    attrs.push_back(dsRecUnmodified);
    if (!seq.empty())
        seq.push_back(static_cast<std::uint32_t>(attrs.size()));
    if (nested)
        links.push_back(0);
    return static_cast<std::uint32_t>(attrs.size());
}

} // namespace engine

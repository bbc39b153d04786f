// The rows of a packet as the packet reader gives them, kept as pointers
// into the packet, and delivered in the default order: a row that comes
// before its turn waits (only then is it held in memory).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/packetreader.h"

namespace dspacket {

class PacketSource;

struct RawCell {
    std::uint8_t blank = 0; // 0: a value (p, len), 1 null, 2 unchanged
    const std::uint8_t* p = nullptr;
    std::uint32_t len = 0;
    std::int32_t nested = -1; // index into RawRow::nested for a nested table
};
struct RawRow;
struct RawNested {
    std::int32_t count = 0; // negative: not fetched
    std::vector<RawRow> rows;
};
struct RawRow {
    std::uint8_t status = 0;
    std::vector<RawCell> cells;
    std::vector<RawNested> nested;
};

using RowCallback = std::function<void(const RawRow& row, std::size_t index)>;

// Reads every row once. `visible` gets the rows a cursor shows, in the
// default order (index: 0-based position); `all`, when set, gets every row
// in packet order (index: the row's slot). Exceptions of the callbacks
// come out of Stream. Returns a non-zero engine code for a damaged packet.
engine::EngineResult StreamRows(PacketSource& source, const RowCallback& visible, const RowCallback* all,
                                std::string& where);

} // namespace dspacket

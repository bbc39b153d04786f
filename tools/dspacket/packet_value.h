// One value of a packet row decoded from its packet encoding: the value
// `show` prints and the exports write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "packet_json.h"

namespace dspacket {

struct Cell {
    enum class Kind { Null, Int, UInt, Bool, Real, Text, Bytes, NotFetched, Unchanged, Pseudo };
    Kind kind = Kind::Null;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
    bool b = false;
    std::string text;      // Text: UTF-8; Bytes: upper-case hex (unless in `view`)
    std::string_view view; // Text, Bytes: the text itself (`text`, or ASCII inside the packet)
    const std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0; // Bytes: the bytes themselves (inside the packet)
    // Set when the value has no exact form outside the packet (a NaN, an
    // infinite float, a timestamp out of range, UTF-16 with an unpaired
    // surrogate): `show` prints its nearest form, the exports refuse it.
    const char* problem = nullptr;
};

// Decodes a value of a column's packet type. blank: 0 (a value at p, len
// bytes), 1 null, 2 unchanged; p null for a blob that was not fetched.
// `width` cuts 8-bit strings of varying length (0: no cut).
void DecodeValue(std::uint32_t type, std::uint8_t blank, const std::uint8_t* p, std::uint32_t len, std::int32_t width,
                 Cell& out);
// The value as `show` prints it (not for nested tables).
Json CellJson(const Cell& c);
// The text of a value for CSV: as `show` prints it, strings without quotes;
// false for a null.
bool CellText(const Cell& c, std::string& out);

} // namespace dspacket

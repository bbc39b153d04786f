// A packet read once for `show` and the exports: the engine's table (which
// checks the packet and gives the default order), the metadata as `show`
// describes it, and the rows as the packet reader parses them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dsintf.h"
#include "engine/packetreader.h"
#include "packet_json.h"

namespace dspacket {

class PacketSource {
public:
    // `packet` is the binary form and must outlive the source; xmlInput:
    // the file itself was XML (the header is then null).
    engine::EngineResult Open(const std::vector<std::uint8_t>& packet, bool xmlInput);
    Json Header() const;
    Json Fields() const;
    Json TableAttrs() const;
    // Indexes into the packet's rows of the rows a cursor over the default
    // order shows, in that order.
    engine::EngineResult VisibleRows(std::vector<std::uint32_t>& rows) const;
    // Walks every row in packet order; `where` names the place of a failure.
    engine::EngineResult ReadRows(engine::RowVisitor& v, std::string& where);
    std::uint32_t RowCount() const { return x_.header().rows; }
    const engine::DSEXTRACT& Extract() const { return x_; }
    // Cut widths of 8-bit strings per level and column (0: none).
    const std::vector<std::vector<std::int32_t>>& Widths() const { return widths_; }

private:
    engine::DSRef<engine::IDSBase> table_;
    engine::DSEXTRACT x_;
    std::vector<std::vector<std::int32_t>> widths_;
    bool xml_ = false;
};

} // namespace dspacket

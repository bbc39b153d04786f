// `dspacket show` and `dspacket make`: a packet as JSON and back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/dsintf.h"
#include "engine/dstypes.h"

namespace dspacket {

using Json = nlohmann::ordered_json;

// Fills `out` with the JSON form of a packet given in its binary form
// (xmlInput: the file was XML); a non-zero engine result code on failure
// (context, when any, in `where`).
engine::EngineResult ShowPacket(const std::vector<std::uint8_t>& packet, bool xmlInput, Json& out, std::string& where);
// Builds a packet from that JSON form.
engine::EngineResult MakePacket(const Json& in, std::vector<std::uint8_t>& out, std::string& where);
// Writes the metadata of that form ("fields", "table_attrs") to a packet
// writer started with Init_Sequential; rows follow through PutField.
engine::EngineResult MakeMetadata(engine::IDSWriter& w, const Json& fields, const Json& tableAttrs, std::string& where);
// Whether the engine opens a packet (a key violation, a damaged packet: the
// engine's code).
engine::EngineResult CheckPacket(const std::vector<std::uint8_t>& packet);

} // namespace dspacket

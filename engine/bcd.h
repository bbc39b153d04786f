// BCD values (precision byte, sign-and-scale byte, packed digits).
#pragma once

#include <cstdint>
#include <string>

#include "engine/dstypes.h"

namespace engine {

// Rewrites a BCD value in the given precision and scale (rounding half away
// from zero when digits after the point are dropped); 9985 when the integer
// part does not fit. precision 0 means the largest (64 digits, storage 34).
EngineResult NormalizeBcd(const std::uint8_t* src, std::int32_t srcSize, std::int32_t precision, std::int32_t scale,
                          std::uint8_t* dst, std::int32_t dstSize);

// A packet's BCD image holds 32 digits (18 bytes); a field of precision 0
// or above 32 keeps its values in that many digits, so that none is lost
// when the table is written.
constexpr std::int32_t kPacketBcdDigits = 32;
inline std::int32_t StoredBcdPrecision(std::int32_t precision)
{
    return precision > 0 && precision < kPacketBcdDigits ? precision : kPacketBcdDigits;
}
// The 18-byte packet image of a stored BCD value (zero-padded); 9985 when
// the value has more significant digits than a packet holds.
EngineResult BcdPacketImage(const std::uint8_t* value, std::int32_t storage, std::uint8_t* image);

// Decimal text of a BCD value: "-" when negative, integer digits without
// leading zeros ("0" when none), "." and exactly scale digits when scale > 0.
std::string BcdToText(const std::uint8_t* p, std::int32_t size);
// Parses such text into a BCD of the given precision and scale.
EngineResult BcdFromText(const std::string& text, std::int32_t precision, std::int32_t scale, std::uint8_t* dst,
                         std::int32_t dstSize);

} // namespace engine

#pragma once
// Value records that fields hand out besides the plain types: the packed
// decimal (the engine's 34-byte record), the GUID and the SQL time stamps.
#include <cstdint>
#include <string>

namespace data {

// Precision byte, sign-and-scale byte, then two digits per byte.
struct TBcd {
    uint8_t Precision = 0;
    uint8_t SignSpecialPlaces = 0;
    uint8_t Fraction[32] = {};
};
static_assert(sizeof(TBcd) == 34);

struct TGuid {
    uint32_t D1 = 0;
    uint16_t D2 = 0, D3 = 0;
    uint8_t D4[8] = {};
    bool operator==(const TGuid&) const = default;
};

#pragma pack(push, 2)
struct TSQLTimeStamp {
    int16_t Year;
    uint16_t Month, Day, Hour, Minute, Second;
    uint32_t Fractions; // milliseconds
};
struct TSQLTimeStampOffset {
    int16_t Year;
    uint16_t Month, Day, Hour, Minute, Second;
    uint32_t Fractions;
    int16_t TimeZoneHour, TimeZoneMinute;
};
#pragma pack(pop)
static_assert(sizeof(TSQLTimeStamp) == 16 && sizeof(TSQLTimeStampOffset) == 20);

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" in upper-case hexadecimal.
std::u16string GuidToString(const TGuid& guid);
// False for any other text.
bool TryStringToGuid(std::u16string_view text, TGuid& guid);
// Decimal text ("-", digits, "." and decimals) of a packed decimal; false when damaged.
bool TryBcdToText(const TBcd& bcd, std::string& text);
// Packs decimal text into at most 64 digits; false when it does not fit or does not parse.
bool TryTextToBcd(const std::string& text, TBcd& bcd);

} // namespace data

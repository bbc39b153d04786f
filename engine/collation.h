// String collation of a table: 8-bit text in the table's code page is
// converted to UTF-16 and compared with ICU under the table's locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct UCollator;
struct UConverter;

namespace engine {

constexpr std::int32_t kDefaultCodePage = 1252;

class Collation {
public:
    // A shared instance for a locale identifier (0 = default) and a code page.
    // Never null: an unknown locale or code page falls back to the defaults.
    static std::shared_ptr<const Collation> Get(std::int32_t lcid, std::int32_t codePage);
    ~Collation();
    Collation(const Collation&) = delete;
    Collation& operator=(const Collation&) = delete;

    // <0, 0, >0; case-insensitive compares at secondary strength.
    int Compare(const char* a, std::size_t la, const char* b, std::size_t lb, bool ci) const;
    // Appends the ICU sort key of the text (comparable with memcmp).
    void AppendSortKey(const char* s, std::size_t len, bool ci, std::string& out) const;
    // The first eight bytes of the text's primary weights (the sort key up to
    // its first level separator), zero-padded, as a big-endian number: when
    // the prefixes of two texts differ they are ordered as the texts are;
    // equal prefixes decide nothing. Texts whose leading characters each
    // have a one-byte primary weight of their own are summed up from a table,
    // others through the sort key.
    std::uint64_t PrimaryPrefix(const char* s, std::size_t len, bool ci) const;
    // 8-bit text (this code page) to UTF-16 and back.
    std::u16string ToUtf16(const char* s, std::size_t len) const;
    std::string FromUtf16(const char16_t* s, std::size_t len) const;

    std::int32_t lcid() const { return lcid_; }
    std::int32_t codePage() const { return codePage_; }
    // True when the platform knows the locale identifier.
    static bool KnownLocale(std::int32_t lcid);

private:
    Collation() = default;
    void Widen(const char* s, std::size_t len, std::u16string& out) const;
    // Widens into buf (room for cap units) when the code page is single-byte
    // and the text fits; false otherwise.
    bool WidenInto(const char* s, std::size_t len, char16_t* buf, std::size_t cap) const;
    void BuildPrimaryTables();
    std::uint64_t PrimaryPrefixFromSortKey(const char* s, std::size_t len, bool ci) const;
    std::int32_t lcid_ = 0, codePage_ = kDefaultCodePage;
    UCollator* cs_ = nullptr; // case-sensitive (tertiary)
    UCollator* ci_ = nullptr; // case-insensitive (secondary)
    char16_t table_[256] = {};
    // One-byte primary weight of each byte's character under the
    // case-sensitive and case-insensitive collators, 0 when the character
    // does not qualify (see PrimaryPrefix).
    std::uint8_t primaryCs_[256] = {}, primaryCi_[256] = {};
    // Whether a byte's character never joins the character before it
    // (continues no contraction, no context, no combining mark).
    bool standsAlone_[2][256] = {};
    bool singleByte_ = true;
    std::string cpName_;
};

} // namespace engine

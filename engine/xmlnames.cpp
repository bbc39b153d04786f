// Attribute names of the XML packet form written as XML attributes.
#include "engine/xmlnames.h"

#include <cstring>

namespace engine::xmlv {

namespace {
// FindKnownAttr scans this table in order and returns a pointer into it, so its entries must have
// static storage.
const KnownAttr kKnown[] = {
    {"UNIQUE_KEY", "UIntArray"},
    {"DEFAULT_ORDER", "UIntArray"},
    {"CHANGE_LOG", "UIntArray"},
    {"SERVER_COL", "string"},
    {"DATASET_DELTA", "boolean"},
    {"READONLY", "boolean"},
    {"SUBTYPE", "string"},
    {"DECIMALS", "i2"},
    {"WIDTH", "i2"},
    {"MINVALUE", nullptr},
    {"MAXVALUE", nullptr},
    {"DEFVALUE", nullptr},
    {"LCID", "i2"},
    {"AUTOINCVALUE", "i4"},
    {"TABLENAME", "string"},
    {"TYPENAME", "string"},
    {"UPDATEMODE", "i2"},
    {"MD_SEMANTICS", "UIntArray"},
    {"CALCULATED", "boolean"},
    {"DELTA", "boolean"},
    {"PRIMARY_KEY", "UIntArray"},
};
// Kept outside kKnown, so that only a case-ignoring lookup finds it.
const KnownAttr kFieldLinks{"MD_FIELDLINKS", "IntArray"};

// Compares a with the C string b by length and bytes. ignoreCase folds only ASCII a–z to upper
// case, so all other bytes must match exactly.
bool SameName(std::string_view a, const char* b, bool ignoreCase)
{
    const std::size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (ignoreCase) {
            if (x >= 'a' && x <= 'z')
                x = static_cast<char>(x - 32);
            if (y >= 'a' && y <= 'z')
                y = static_cast<char>(y - 32);
        }
        if (x != y)
            return false;
    }
    return true;
}
} // namespace

// The entry returned carries the table's own spelling, which callers can use in place of the name
// as written.
const KnownAttr* FindKnownAttr(std::string_view name, bool ignoreCase)
{
    for (const auto& k : kKnown)
        if (SameName(name, k.name, ignoreCase))
            return &k;
    if (ignoreCase && SameName(name, kFieldLinks.name, true))
        return &kFieldLinks;
    return nullptr;
}

} // namespace engine::xmlv

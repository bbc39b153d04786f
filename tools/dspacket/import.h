// `dspacket import IN OUT --from-sqlite TABLE | --from-csv --fields ...`:
// a packet built from another program's table, every value checked against
// its column first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dspacket {

struct ImportOptions {
    std::string sqliteTable;         // --from-sqlite TABLE
    bool csv = false;                // --from-csv
    std::string fields;              // --fields 'codigo:int32,nome:string(50)'
    std::vector<std::string> widths; // --width nome=50
    std::vector<std::string> types;  // --type id=int64
};

// Returns the exit status: 0, 1 (the input cannot be read, a bad option), 2
// (a value does not fit its column; nothing is written).
int RunImport(const std::string& inName, const std::vector<std::uint8_t>& csvBytes, const std::string& outFile,
              const ImportOptions& options);

} // namespace dspacket

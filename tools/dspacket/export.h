// `dspacket export IN OUT --sqlite|--csv|--jsonl`: the current rows of a
// packet, in its default order, for other programs. The packet is read
// once; each row is written as the reader reaches it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "column_type.h"
#include "export_rows.h"
#include "packet_json.h"
#include "packet_value.h"

namespace dspacket {

class PacketSource;

struct ExportOptions {
    std::string format; // "sqlite", "csv" or "jsonl"
    std::string table;  // SQLite table name; empty: the input file's name
    bool withLog = false, flatten = false;
};

// One column of a packet level: a value column (type set) or a nested
// table (nested set).
struct LevelColumn {
    std::string name;    // as the packet names it
    std::string outName; // unique in its level: a repeated name becomes name_1, name_2, ...
    std::optional<ColumnType> type;
    std::uint32_t packetType = 0;
    std::int32_t cut = 0; // width that cuts an 8-bit string
    std::int32_t flags = 0;
    const Json* field = nullptr; // as `show` describes it
    bool isNested = false;
    std::vector<LevelColumn> nested;
};
using Level = std::vector<LevelColumn>;

// The columns of a level as `show` describes them; raises ToolError for
// columns no export can hold (ADT, array, reference).
Level MakeLevel(const Json& fields);
// Decodes the value of a column; raises ToolError (status 2, naming the
// row, the column and the value) for what has no exact form outside the
// packet: an unchanged value of a delta packet, a blob not fetched, a NaN.
// `prefix`: the nested columns the level lies in ("itens."), for messages.
const Cell& ExportValue(const LevelColumn& c, const RawCell& raw, std::size_t row, const std::string& prefix,
                        Cell& cell);
// [[noreturn]] A value of row `row` that the target cannot hold.
[[noreturn]] void Refuse(std::size_t row, const std::string& column, const std::string& value, const std::string& why);
// The rows of a nested value that a cursor shows (no original or deleted
// versions); none for a null. Refuses an unchanged or unfetched value.
std::vector<const RawRow*> CurrentRows(const RawRow& row, const RawCell& cell, std::size_t n, const std::string& path);

// Receives the rows of an export in the default order (n counts from 1).
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void Row(const RawRow& row, std::size_t n) = 0;
    // Writes what is still buffered.
    virtual void Finish() {}
};

// Returns the exit status; writes OUT atomically ("-": standard output for
// CSV and JSON lines).
int RunExport(PacketSource& source, const std::string& inName, const std::string& outFile,
              const ExportOptions& options);

void ExportSqlite(PacketSource& source, const Level& level, const Json& tableAttrs, const std::string& table,
                  bool withLog, const std::string& outFile);
std::unique_ptr<RowSink> CsvSink(const Level& level, bool flatten, std::FILE* out, const std::string& outName);
std::unique_ptr<RowSink> JsonlSink(const Level& level, std::FILE* out, const std::string& outName);

} // namespace dspacket

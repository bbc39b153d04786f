// `dspacket export IN OUT --sqlite|--csv|--jsonl`: the current rows of a
// packet, in its default order, for other programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "column_type.h"
#include "packet_json.h"

namespace dspacket {

struct ExportOptions {
    std::string format; // "sqlite", "csv" or "jsonl"
    std::string table;  // SQLite table name; empty: the input file's name
    bool withLog = false, flatten = false;
};

// One column of a packet level: a value column (type set) or a nested
// table (fields set).
struct LevelColumn {
    std::string name;
    std::optional<ColumnType> type;
    const Json* fields = nullptr;
    const Json* field = nullptr; // as `show` describes it
    std::int32_t flags = 0;
};

// The columns of a level as `show` describes them; raises ToolError for
// columns no export can hold (ADT, array, reference).
std::vector<LevelColumn> LevelColumns(const Json& fields);
// The rows of a nested value that a cursor shows (no original or deleted
// versions).
std::vector<const Json*> CurrentRows(const Json& nested);
// A value as the text `show` prints; nullopt for null. Raises ToolError for
// values that are not data (a blob not fetched, an unchanged delta value).
std::optional<std::string> CellText(const Json& v, const std::string& column);

// `shown` is the packet as `show` gives it. Returns the exit status; writes
// OUT atomically ("-": standard output for CSV and JSON lines).
int RunExport(const Json& shown, const std::string& inName, const std::string& outFile, const ExportOptions& options);

void ExportSqlite(const Json& shown, const std::string& table, bool withLog, const std::string& outFile);
void ExportCsv(const Json& shown, bool flatten, std::FILE* out);
void ExportJsonl(const Json& shown, std::FILE* out);

} // namespace dspacket

// What the two imports share: the columns of the packet being built, the
// check of one value, and the packet writer the rows go to as they are read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "column_type.h"
#include "engine/dsintf.h"
#include "packet_json.h"

namespace dspacket {

struct Column {
    std::string name;
    ColumnType type;
    bool required = false;
    bool measure = false; // width taken from the longest value
    std::int32_t longest = 0;
    std::vector<Column> nested; // the columns of a nested table
    bool isNested = false;
};

// A value that does not fit its column: status 2, naming row, column and value.
[[noreturn]] void BadValue(std::size_t row, const std::string& column, std::string_view value, const std::string& why);
// Sets the width of a measured column from its longest value.
void ApplyMeasure(Column& c);
// The length a text takes in a column (code-page bytes, UTF-16 bytes,
// bytes of hex), for measuring; nullopt when it cannot be held.
std::optional<std::size_t> StoredLength(const ColumnType& t, std::string_view text);

// Builds a packet with IDSWriter, one value at a time.
class PacketBuilder {
public:
    PacketBuilder(const std::vector<Column>& cols, const Json& tableAttrs);
    void BeginRow();
    // A value given as text: checked and encoded (BadValue when it does not fit).
    void Text(std::size_t row, const Column& c, std::string_view text);
    void Integer(std::size_t row, const Column& c, std::int64_t v);
    void Null(std::size_t row, const Column& c);
    void BeginNested(std::uint32_t rows);
    std::vector<std::uint8_t> Finish();

private:
    void Put(engine::TPcktFldStatus status, std::uint32_t length, const void* value);
    engine::DSRef<engine::IDSWriter> w_;
    std::string buf_, why_;
};

} // namespace dspacket

namespace dspacket {

struct ImportOptions;

// The two imports; both raise ToolError.
void ImportCsv(const std::vector<std::uint8_t>& bytes, const ImportOptions& o, const std::string& outFile);
void ImportSqlite(const std::string& inName, const ImportOptions& o, const std::string& outFile);

} // namespace dspacket

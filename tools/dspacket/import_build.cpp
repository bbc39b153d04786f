/*
 * Builds a packet from a list of column descriptions, writing it one value at a time through the
 * engine's sequential writer. The constructor turns the columns into field metadata, with nested
 * tables handled recursively, and starts the writer. Each row then needs BeginRow followed by one
 * call per column in column order: Text, Integer, Null, or BeginNested followed by that many
 * nested rows. Finish hands back the bytes. A value that fails its column's check raises ToolError
 * with status 2 through BadValue. StoredLength and ApplyMeasure support measuring the width of
 * text and bytes columns.
 */
#include "import_build.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/packetformat.h"
#include "tool_error.h"
#include "value_text.h"

namespace dspacket {

using namespace engine;

void BadValue(std::size_t row, const std::string& column, std::string_view value, const std::string& why)
{
    throw ToolError{fmt::format("row {}, column {}, value {}: {}", row, column, Shown(value), why), 2};
}

// The measure is chosen by the prefix of the type name. For varbytes the text is hex, so every two
// characters make one byte: "0A1B" gives 2. This case is checked before UTF-8 validity. Unicode
// columns count the size of ToUtf16Le's result. Every other type counts the bytes ToLatin
// produces. Invalid UTF-8, or text that ToLatin refuses, gives nullopt.
std::optional<std::size_t> StoredLength(const ColumnType& t, std::string_view text)
{
    const std::string name = TypeName(t);
    if (name.rfind("varbytes", 0) == 0)
        return text.size() / 2;
    if (BadUtf8(text))
        return std::nullopt;
    if (name.rfind("unicode", 0) == 0)
        return ToUtf16Le(std::string(text)).size();
    if (auto l = ToLatin(std::string(text)))
        return l->size();
    return std::nullopt;
}

// Rebuilds the type from the part of its name before '(' and the longest length seen. For example,
// a measured string column whose longest value is 12 becomes string(12). A column with only nulls
// or empty values gets width 1. Clearing measure makes a second call do nothing.
void ApplyMeasure(Column& c)
{
    if (!c.measure)
        return;
    const std::string name = TypeName(c.type);
    const auto sized = ParseTypeName(name.substr(0, name.find('(')) + fmt::format("({})", std::max(c.longest, 1)));
    c.type.packetType = sized->packetType;
    c.type.width = sized->width;
    c.measure = false;
}

namespace {

// A plain column gets flag 4 when required and 0 otherwise. A nested column becomes a field
// holding its own "fields" list, built recursively. Its packet type is a fixed base plus the
// number of nested columns.
Json FieldsJson(const std::vector<Column>& cols)
{
    Json fields = Json::array();
    for (const auto& c : cols) {
        if (!c.isNested) {
            fields.push_back(FieldJson(c.name, c.type, c.required ? 4 : 0));
            continue;
        }
        Json f;
        f["name"] = c.name;
        f["packet_type"] = fmt::format("0x{:08X}", 0x050E0000u + static_cast<std::uint32_t>(c.nested.size()));
        f["flags"] = 0;
        f["attrs"] = Json::array();
        f["fields"] = FieldsJson(c.nested);
        fields.push_back(std::move(f));
    }
    return fields;
}

} // namespace

PacketBuilder::PacketBuilder(const std::vector<Column>& cols, const Json& tableAttrs)
{
    if (CreateDSWriter(w_.put()) != DBERR_NONE)
        throw ToolError{"out of memory"};
    // The writer is told the number of top-level columns. A nested table counts as one of them.
    if (EngineResult r = w_->Init_Sequential(1, static_cast<std::uint32_t>(cols.size())))
        throw ToolError{fmt::format("cannot start the packet ({})", r)};
    std::string where;
    // If metadata fails, the message gives the engine's text plus the place MakeMetadata reported
    // in `where`, when it reported one.
    if (EngineResult r = MakeMetadata(*w_, FieldsJson(cols), tableAttrs, where)) {
        const char* text = DBErrorMessage(r);
        throw ToolError{fmt::format("{}{}", text ? text : "error", where.empty() ? "" : " (" + where + ")")};
    }
}

// Every value goes through this call. A writer error therefore becomes a ToolError with the
// engine's message, or the numeric code when the engine has no text for it.
void PacketBuilder::Put(TPcktFldStatus status, std::uint32_t length, const void* value)
{
    if (EngineResult r = w_->PutField(status, length, value)) {
        const char* text = DBErrorMessage(r);
        throw ToolError{fmt::format("cannot build the packet ({})", text ? text : std::to_string(r))};
    }
}

void PacketBuilder::BeginRow()
{
    // Every row opens with a one-byte field holding 0, written before its column values.
    static const std::uint8_t status = 0;
    Put(fldIsChanged, 1, &status);
}

void PacketBuilder::Text(std::size_t row, const Column& c, std::string_view text)
{
    // Text that IsPlainText accepts is written as it stands. Otherwise EncodeText puts the encoded
    // form in buf_, or puts the reason in why_ and returns false. Both buffers are reused from
    // call to call.
    if (IsPlainText(c.type, text))
        return Put(fldIsChanged, static_cast<std::uint32_t>(text.size()), text.data());
    if (!EncodeText(c.type, text, buf_, why_))
        BadValue(row, c.name, text, why_);
    Put(fldIsChanged, static_cast<std::uint32_t>(buf_.size()), buf_.data());
}

void PacketBuilder::Integer(std::size_t row, const Column& c, std::int64_t v)
{
    // The integer is checked and encoded for the column's type by EncodeInteger. A refused value
    // is reported using its decimal text.
    if (!EncodeInteger(c.type, v, buf_, why_))
        BadValue(row, c.name, std::to_string(v), why_);
    Put(fldIsChanged, static_cast<std::uint32_t>(buf_.size()), buf_.data());
}

void PacketBuilder::Null(std::size_t row, const Column& c)
{
    // A required column refuses a null with status 2. The message names the row and the column.
    if (c.required)
        throw ToolError{fmt::format("row {}, column {}: no value for a required column", row, c.name), 2};
    Put(fldIsNull, 0, nullptr);
}

void PacketBuilder::BeginNested(std::uint32_t rows)
{
    // A nested table's value starts with its row count as 4 bytes written by Wr32. The caller must
    // then write exactly that many rows, each opened with BeginRow.
    std::uint8_t count[4];
    Wr32(count, rows);
    Put(fldIsChanged, 4, count);
}

std::vector<std::uint8_t> PacketBuilder::Finish()
{
    std::vector<std::uint8_t> out;
    // Call this only after every row has been written. Writing the bytes to a file is left to the
    // caller.
    if (EngineResult r = w_->GetDataPacket(&out)) {
        const char* text = DBErrorMessage(r);
        throw ToolError{fmt::format("cannot build the packet ({})", text ? text : std::to_string(r))};
    }
    return out;
}

} // namespace dspacket

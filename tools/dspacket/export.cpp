// The shared part of `dspacket export`: the columns of a packet level, the
// values it refuses, and the output.
#include "export.h"
#include "sql_names.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "core/exception.h"
#include "core/ustring.h"
#include "engine/dstypes.h"
#include "output_file.h"
#include "packet_source.h"
#include "progress.h"
#include "tool_error.h"
#include "value_text.h"

namespace dspacket {

namespace {

// A repeated name (in any case) becomes name_1, then name_2, ...
void UniqueNames(Level& level)
{
    // Holds the lowercased names already given out, so the check ignores case; each check scans
    // the whole list.
    std::vector<std::string> used;
    auto taken = [&](const std::string& n) {
        const std::string l = AsciiLower(n);
        for (const auto& u : used)
            if (u == l)
                return true;
        return false;
    };
    for (auto& c : level) {
        c.outName = c.name;
        // For example, columns Id, ID and id_1 become Id, ID_1 and id_1_1: "ID" clashes with "id",
        // and "id_1" clashes with the generated "ID_1".
        for (int k = 1; taken(c.outName); ++k)
            c.outName = fmt::format("{}_{}", c.name, k);
        // The name actually used is recorded, not the original one, so a later column whose own
        // name equals a generated one also gets a suffix.
        used.push_back(AsciiLower(c.outName));
    }
}

} // namespace

Level MakeLevel(const Json& fields)
{
    Level out;
    for (const Json& f : fields) {
        LevelColumn c;
        c.name = f.value("name", "");
        c.flags = f.value("flags", 0);
        c.field = &f;
        // packet_type is hexadecimal text; a missing field gives "0", and text strtoul cannot read
        // also gives 0.
        c.packetType = static_cast<std::uint32_t>(std::strtoul(f.value("packet_type", "0").c_str(), nullptr, 16));
        // A nested table needs both the type fldTABLE and a fields list. Its columns become a
        // Level of their own, and their names are made unique only within that level.
        if (f.contains("fields") && f.value("type", "") == "fldTABLE") {
            c.isNested = true;
            c.nested = MakeLevel(f["fields"]);
        } else if (!(c.type = TypeOfField(f))) {
            throw ToolError{"column " + c.name + ": a " + f.value("type", "") + " column cannot be exported"};
        }
        // Only fldZSTRING columns get a cut width for DecodeValue; every other column keeps 0.
        if (f.value("type", "") == "fldZSTRING")
            c.cut = f.value("width", 0);
        out.push_back(std::move(c));
    }
    // Runs after every column has been collected, in column order, so the earlier of two clashing
    // columns keeps its own name.
    UniqueNames(out);
    return out;
}

void Refuse(std::size_t row, const std::string& column, const std::string& value, const std::string& why)
{
    // Status 2 marks a refused value. With an empty value, the "value ..." part is left out of the
    // message.
    if (value.empty())
        throw ToolError{fmt::format("row {}, column {}: {}", row, column, why), 2};
    throw ToolError{fmt::format("row {}, column {}, value {}: {}", row, column, value, why), 2};
}

const Cell& ExportValue(const LevelColumn& c, const RawCell& raw, std::size_t row, const std::string& prefix,
                        Cell& cell)
{
    // Ordinary values leave here at once. Only a problem, an unchanged value or an unfetched blob
    // goes on to be refused.
    DecodeValue(c.packetType, raw.blank, raw.p, raw.len, c.cut, cell);
    if (!cell.problem && cell.kind != Cell::Kind::Unchanged && cell.kind != Cell::Kind::NotFetched)
        return cell;
    const std::string path = prefix + c.outName;
    if (cell.problem) {
        std::string value;
        // A real number with a problem is shown as NaN, -inf or inf, and its reason is replaced by
        // "not a finite number".
        if (cell.kind == Cell::Kind::Real)
            value = std::isnan(cell.d) ? "NaN" : cell.d < 0 ? "-inf" : "inf";
        else if (cell.kind == Cell::Kind::Text)
            value = Shown(cell.view);
        const std::string what = cell.kind == Cell::Kind::Real ? "not a finite number" : cell.problem;
        // Refuse never returns, so a problem is reported ahead of the unchanged and not-fetched
        // checks.
        Refuse(row, path, value, what + ", which cannot be exported");
    }
    if (cell.kind == Cell::Kind::Unchanged)
        Refuse(row, path, "", "an unchanged value of a delta packet cannot be exported");
    if (cell.kind == Cell::Kind::NotFetched)
        Refuse(row, path, "", "a blob that was not fetched cannot be exported");
    return cell;
}

std::vector<const RawRow*> CurrentRows(const RawRow& row, const RawCell& cell, std::size_t n, const std::string& path)
{
    std::vector<const RawRow*> out;
    // The unchanged check comes before the null check, so an unchanged nested value is refused
    // even when it has no rows.
    if (cell.blank == engine::BLANK_NOTCHANGED)
        Refuse(n, path, "", "an unchanged value of a delta packet cannot be exported");
    // A negative nested index marks a null, which has no rows.
    if (cell.nested < 0)
        return out;
    const RawNested& nested = row.nested[static_cast<std::size_t>(cell.nested)];
    // A negative count marks nested rows that were never fetched.
    if (nested.count < 0)
        Refuse(n, path, "", "nested rows that were not fetched cannot be exported");
    // Rows flagged dsIsNotVisible (original or deleted versions) are skipped. The pointers lead
    // into row.nested, so they stay valid only while the row does.
    for (const RawRow& r : nested.rows)
        if ((r.status & engine::dsIsNotVisible) == 0)
            out.push_back(&r);
    return out;
}

namespace {

// Streams the visible rows of the packet into a sink.
void Stream(PacketSource& source, RowSink& sink)
{
    Progress progress("dspacket: export", source.RowCount(), source.RowCount());
    std::string where;
    const RowCallback visible = [&](const RawRow& row, std::size_t i) {
        // Rows reach the sink numbered from 1, the same numbers Refuse puts in its messages.
        sink.Row(row, i + 1);
        progress.Step();
    };
    // An engine error becomes a ToolError that carries the engine's message and, when StreamRows
    // filled it, where the error occurred in parentheses.
    if (engine::EngineResult r = StreamRows(source, visible, nullptr, where)) {
        const char* text = engine::DBErrorMessage(r);
        throw ToolError{std::string(text ? text : "error") + (where.empty() ? "" : " (" + where + ")")};
    }
    progress.Phase("writing");
    sink.Finish();
}

} // namespace

int RunExport(PacketSource& source, const std::string& inName, const std::string& outFile, const ExportOptions& options)
{
    try {
        // The fields and levels are built before any output, so an unexportable column fails
        // before a file is touched.
        const Json fields = source.Fields();
        const Level level = MakeLevel(fields);
        if (options.format == "sqlite") {
            std::string table = options.table;
            // The default table name is "packet" for standard input, and otherwise the file's
            // stem: "/data/orders.xml" gives "orders".
            if (table.empty())
                table = inName == "-" ? "packet" : std::filesystem::path(inName).stem().string();
            ExportSqlite(source, level, source.TableAttrs(), table, options.withLog, outFile);
            return 0;
        }
        // Any format other than "csv" gets the JSON lines sink.
        auto makeSink = [&](std::FILE* f, const std::string& name) {
            return options.format == "csv" ? CsvSink(level, options.flatten, f, name) : JsonlSink(level, f, name);
        };
        if (outFile == "-") {
            auto sink = makeSink(stdout, "standard output");
            Stream(source, *sink);
            // The sink is released before standard output is flushed; a failed flush is reported
            // as a write error.
            sink.reset();
            if (std::fflush(stdout) != 0)
                throw ToolError{"standard output: cannot write"};
            return 0;
        }
        // The sink lives in its own scope, so it is destroyed before Commit. An exception thrown
        // while streaming skips Commit.
        OutputFile file(outFile);
        {
            auto sink = makeSink(file.Stream(), outFile);
            Stream(source, *sink);
        }
        file.Commit();
        return 0;
    } catch (const ToolError& e) {
        std::cerr << "dspacket: " << e.message << '\n';
        return e.status;
    } catch (const core::Exception& e) {
        std::cerr << "dspacket: " << outFile << ": cannot write (" << core::ToUtf8(e.Message()) << ")\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "dspacket: " << inName << ": cannot export (" << e.what() << ")\n";
        return 1;
    }
}

} // namespace dspacket

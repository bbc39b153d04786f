// The shared part of `dspacket export`: the columns and rows of a packet as
// `show` gives them, and the output file.
#include "export.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "core/exception.h"
#include "core/atomic_file.h"
#include "core/ustring.h"
#include "engine/dstypes.h"
#include "tool_error.h"

namespace dspacket {

std::vector<LevelColumn> LevelColumns(const Json& fields)
{
    std::vector<LevelColumn> out;
    for (const Json& f : fields) {
        LevelColumn c;
        c.name = f.value("name", "");
        c.flags = f.value("flags", 0);
        c.field = &f;
        if (f.contains("fields") && f.value("type", "") == "fldTABLE")
            c.fields = &f["fields"];
        else if (!(c.type = TypeOfField(f)))
            throw ToolError{"column " + c.name + ": a " + f.value("type", "") + " column cannot be exported"};
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<const Json*> CurrentRows(const Json& nested)
{
    std::vector<const Json*> out;
    const Json& status = nested["status"];
    const Json& rows = nested["rows"];
    for (std::size_t i = 0; i < rows.size() && i < status.size(); ++i)
        if ((status[i].get<std::uint32_t>() & engine::dsIsNotVisible) == 0)
            out.push_back(&rows[i]);
    return out;
}

std::optional<std::string> CellText(const Json& v, const std::string& column)
{
    if (v.is_null())
        return std::nullopt;
    if (v.is_string())
        return v.get<std::string>();
    if (v.is_boolean())
        return v.get<bool>() ? "true" : "false";
    if (v.is_number())
        return v.dump();
    if (v.is_object() && v.contains("not_fetched"))
        throw ToolError{"column " + column + ": a blob that was not fetched cannot be exported"};
    throw ToolError{"column " + column + ": an unchanged value of a delta packet cannot be exported"};
}

int RunExport(const Json& shown, const std::string& inName, const std::string& outFile, const ExportOptions& options)
{
    try {
        if (options.format == "sqlite") {
            std::string table = options.table;
            if (table.empty())
                table = inName == "-" ? "packet" : std::filesystem::path(inName).stem().string();
            ExportSqlite(shown, table, options.withLog, outFile);
            return 0;
        }
        if (outFile == "-") {
            options.format == "csv" ? ExportCsv(shown, options.flatten, stdout) : ExportJsonl(shown, stdout);
            if (std::fflush(stdout) != 0)
                throw ToolError{"standard output: cannot write"};
            return 0;
        }
        core::TAtomicFileStream file(outFile);
        std::FILE* f = std::fopen(file.TempPath().c_str(), "wb");
        if (!f)
            throw ToolError{outFile + ": cannot write"};
        try {
            options.format == "csv" ? ExportCsv(shown, options.flatten, f) : ExportJsonl(shown, f);
        } catch (...) {
            std::fclose(f);
            throw;
        }
        if (std::fclose(f) != 0)
            throw ToolError{outFile + ": cannot write"};
        file.Commit();
        return 0;
    } catch (const ToolError& e) {
        std::cerr << "dspacket: " << e.message << '\n';
        return e.status;
    } catch (const core::Exception& e) {
        std::cerr << "dspacket: " << outFile << ": cannot write (" << core::ToUtf8(e.Message()) << ")\n";
        return 1;
    }
}

} // namespace dspacket

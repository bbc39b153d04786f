// dspacket: shows a data packet as JSON, builds one from JSON, converts it
// between its binary and XML forms, exports it to SQLite, CSV or JSON lines
// and imports it back. Every file it writes appears complete or not at all.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include "convert.h"
#include "core/exception.h"
#include "core/stream.h"
#include "core/ustring.h"
#include "export.h"
#include "import.h"
#include "packet_json.h"
#include "query.h"

namespace {

bool ReadAll(const std::string& name, std::vector<std::uint8_t>& out)
{
    if (name == "-") {
        out.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return !std::cin.bad();
    }
    std::ifstream f(name, std::ios::binary);
    if (!f)
        return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

int Fail(engine::EngineResult code, const std::string& context)
{
    const char* text = engine::DBErrorMessage(code);
    std::cerr << "dspacket: " << (context.empty() ? "" : context + ": ") << (text ? text : "error") << '\n';
    return 1;
}

} // namespace

namespace dspacket {

int WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    try {
        core::SaveFileAtomically(name, bytes);
        return 0;
    } catch (const core::Exception& e) {
        std::cerr << "dspacket: " << name << ": cannot write (" << core::ToUtf8(e.Message()) << ")\n";
        return 1;
    }
}

} // namespace dspacket

int main(int argc, char** argv)
{
    CLI::App app{"Data packet tool"};
    app.require_subcommand(1);
    std::string in, out;
    auto* show = app.add_subcommand("show", "print a packet as JSON");
    show->add_option("FILE", in, "packet file or - for standard input")->required();
    dspacket::ShowQuery query;
    show->add_option("--index", query.index, "order by these ;-separated fields");
    show->add_option("--filter", query.filter, "show only rows passing this filter text");
    show->add_option("--status", query.status, "change-log view: all, inserted, modified or deleted");
    auto* make = app.add_subcommand("make", "build a packet from JSON");
    make->add_option("JSON", in, "JSON file or - for standard input")->required();
    make->add_option("OUT", out, "packet file to write")->required();
    auto* convert = app.add_subcommand("convert", "write a packet in another form (default: the other one)");
    convert->add_option("IN", in, "packet file (binary or XML) or - for standard input")->required();
    convert->add_option("OUT", out, "packet file to write")->required();
    auto* toXml = convert->add_flag("--xml")->description("XML in the table's code page");
    auto* toUtf8 = convert->add_flag("--xml-utf8")->description("XML in UTF-8")->excludes(toXml);
    auto* toBinary = convert->add_flag("--binary")->description("binary packet")->excludes(toXml)->excludes(toUtf8);
    auto* exportCmd = app.add_subcommand("export", "write the rows of a packet for other programs");
    exportCmd->add_option("IN", in, "packet file (binary or XML) or - for standard input")->required();
    exportCmd->add_option("OUT", out, "file to write (- for standard output with --csv and --jsonl)")->required();
    auto* toSqlite = exportCmd->add_flag("--sqlite")->description("a SQLite database, one table per packet level");
    auto* toCsv = exportCmd->add_flag("--csv")->description("RFC 4180 CSV with a header line")->excludes(toSqlite);
    auto* toJsonl =
        exportCmd->add_flag("--jsonl")->description("one JSON object a row")->excludes(toSqlite)->excludes(toCsv);
    dspacket::ExportOptions exportOptions;
    exportCmd->add_option("--table", exportOptions.table, "SQLite table name (default: the input file's name)")
        ->needs(toSqlite);
    exportCmd->add_flag("--with-log", exportOptions.withLog, "SQLite: the change log as a second table")
        ->needs(toSqlite);
    exportCmd->add_flag("--flatten", exportOptions.flatten, "CSV: one line per row of a nested table")->needs(toCsv);
    auto* importCmd = app.add_subcommand("import", "build a packet from a SQLite table or a CSV file");
    importCmd->add_option("IN", in, "SQLite database, or CSV file (- for standard input)")->required();
    importCmd->add_option("OUT", out, "packet file to write")->required();
    dspacket::ImportOptions importOptions;
    auto* fromSqlite = importCmd->add_option("--from-sqlite", importOptions.sqliteTable, "the table to read");
    auto* fromCsv =
        importCmd->add_flag("--from-csv", importOptions.csv, "read CSV with a header line")->excludes(fromSqlite);
    importCmd->add_option("--fields", importOptions.fields, "CSV columns, e.g. 'codigo:int32,nome:string(50)'")
        ->needs(fromCsv);
    importCmd->add_option("--width", importOptions.widths, "SQLite: width of a text column, e.g. nome=50")
        ->needs(fromSqlite);
    try {
        app.parse(argc, argv);
        if (*exportCmd && !*toSqlite && !*toCsv && !*toJsonl)
            throw CLI::ValidationError("export: one of --sqlite, --csv or --jsonl is required");
        if (*importCmd && !*fromSqlite && !*fromCsv)
            throw CLI::ValidationError("import: one of --from-sqlite TABLE or --from-csv is required");
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0)
            return app.exit(e);
        std::cerr << "dspacket: " << e.what() << '\n';
        return 1;
    }
    std::vector<std::uint8_t> bytes;
    if (*importCmd && !importOptions.csv)
        return dspacket::RunImport(in, bytes, out, importOptions);
    if (!ReadAll(in, bytes)) {
        std::cerr << "dspacket: " << in << ": cannot read\n";
        return 1;
    }
    std::string where;
    if (*convert)
        return dspacket::RunConvert(bytes, *toXml ? "xml" : *toUtf8 ? "xml-utf8" : *toBinary ? "binary" : "", out);
    if (*importCmd)
        return dspacket::RunImport(in, bytes, out, importOptions);
    if (*exportCmd) {
        exportOptions.format = *toSqlite ? "sqlite" : *toCsv ? "csv" : "jsonl";
        if (engine::EngineResult r = dspacket::BinaryForm(bytes))
            return Fail(r, in);
        dspacket::Json j;
        if (engine::EngineResult r = dspacket::ShowPacket(bytes, j, where))
            return Fail(r, in + (where.empty() ? "" : ", " + where));
        return dspacket::RunExport(j, in, out, exportOptions);
    }
    if (*show) {
        if (engine::EngineResult r = dspacket::BinaryForm(bytes))
            return Fail(r, in);
        dspacket::Json j;
        if (engine::EngineResult r = dspacket::ShowPacket(bytes, j, where))
            return Fail(r, in + (where.empty() ? "" : ", " + where));
        if (query.Any()) {
            std::string error;
            if (!dspacket::ApplyQuery(bytes, query, j, error)) {
                std::cerr << error << '\n';
                return 1;
            }
        }
        std::cout << j.dump(1) << '\n';
        return 0;
    }
    dspacket::Json j = dspacket::Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return Fail(engine::DBERR_INVALIDPARAM, in + ": not a JSON object");
    std::vector<std::uint8_t> packet;
    if (engine::EngineResult r = dspacket::MakePacket(j, packet, where))
        return Fail(r, in + (where.empty() ? "" : ", " + where));
    return dspacket::WriteFile(out, packet);
}

// dspacket: shows a data packet as JSON, builds one from JSON, converts it
// between its binary and XML forms, exports it to SQLite, CSV or JSON lines
// and imports it back. Every file it writes appears complete or not at all.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "convert.h"
#include "export.h"
#include "import.h"
#include "output_file.h"
#include "packet_json.h"
#include "packet_source.h"
#include "query.h"
#include "tool_error.h"

namespace {

// The whole of a file ("-": standard input); false with the reason.
bool ReadAll(const std::string& name, std::vector<std::uint8_t>& out, std::string& why)
{
    // f starts as standard input; for "-" all of the input comes through the chunked loop below.
    std::FILE* f = stdin;
    if (name != "-") {
        struct stat st {};
        // A directory is refused here with EISDIR, before fopen and fread are ever tried on it.
        if (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            why = std::strerror(EISDIR);
            return false;
        }
        f = std::fopen(name.c_str(), "rb");
        if (!f) {
            why = std::strerror(errno);
            return false;
        }
        // For a regular file, the buffer is sized from fstat and filled in one call, then cut to
        // the count actually read in case the file shrank. The loop below still runs and appends
        // anything beyond that size if the file grew.
        if (::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
            // The size is known: read straight into place.
            out.resize(static_cast<std::size_t>(st.st_size));
            out.resize(std::fread(out.data(), 1, out.size(), f));
        }
    }
    // This is a 64 KiB stack buffer; the loop appends chunks until fread returns 0, whether at end
    // of file or on an error.
    std::uint8_t buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    // ferror tells a read error apart from end of file; errno then gives the reason.
    const bool ok = !std::ferror(f);
    if (!ok)
        why = std::strerror(errno);
    // Standard input is never closed.
    if (f != stdin)
        std::fclose(f);
    return ok;
}

// A packet's buffers grow to a few times the size of the input. They are
// kept in the heap (not mapped and unmapped again as they grow) and, where
// the system gives transparent huge pages on request, faulted in 2 MB at a
// time rather than 4 KB: the space they will take is set aside first.
void PrepareHeap(const std::string& input)
{
    // Both thresholds are set to 1 GiB: one asks malloc to serve large blocks from the heap, the
    // other to keep freed memory instead of returning it.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    constexpr std::uintptr_t kHuge = 2u << 20;
    struct stat st {};
    // Only a named file of at least 16 MB (8 × 2 MB) gets the reservation; standard input, a file
    // stat cannot see, or a smaller file gets only the thresholds.
    if (input == "-" || ::stat(input.c_str(), &st) != 0 || st.st_size < static_cast<off_t>(8 * kHuge))
        return;
    // The reservation is four times the file size, capped at 1 GiB; for example, a 20 MB file
    // reserves 80 MB.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(st.st_size) * 4, std::size_t{1} << 30);
    void* p = std::malloc(n);
    if (!p)
        return;
    // The start is rounded up and the end down to 2 MB boundaries, so madvise covers only whole
    // huge pages inside the block. For example, p = 0x1001000 and n = 0x800000 give begin
    // 0x1200000 and end 0x1800000, which is 6 MB advised.
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(kHuge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    // The block goes back to malloc right away; only the advice on its address range stays behind
    // for later allocations.
    std::free(p);
}

// Prints the engine's message for code, prefixed by the context if there is one, or "error" when
// no message exists, and returns exit status 1.
int Fail(engine::EngineResult code, const std::string& context)
{
    const char* text = engine::DBErrorMessage(code);
    std::cerr << "dspacket: " << (context.empty() ? "" : context + ": ") << (text ? text : "error") << '\n';
    return 1;
}

} // namespace

namespace dspacket {

// Turns a ToolError from SaveFile into a message and exit status 1; any other exception passes
// through.
int WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    try {
        SaveFile(name, bytes);
        return 0;
    } catch (const ToolError& e) {
        std::cerr << "dspacket: " << e.message << '\n';
        return 1;
    }
}

} // namespace dspacket

int main(int argc, char** argv)
{
    CLI::App app{"Data packet tool"};
    // Exactly one subcommand must be given, so in and out can be shared by all of them.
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
    // The three form flags exclude each other; with none of them, RunConvert receives an empty
    // form and picks the default.
    auto* toXml = convert->add_flag("--xml")->description("XML in the table's code page");
    auto* toUtf8 = convert->add_flag("--xml-utf8")->description("XML in UTF-8")->excludes(toXml);
    auto* toBinary = convert->add_flag("--binary")->description("binary packet")->excludes(toXml)->excludes(toUtf8);
    auto* exportCmd = app.add_subcommand("export", "write the rows of a packet for other programs");
    exportCmd->add_option("IN", in, "packet file (binary or XML) or - for standard input")->required();
    exportCmd->add_option("OUT", out, "file to write (- for standard output with --csv and --jsonl)")->required();
    auto* toSqlite =
        exportCmd->add_flag("--sqlite")
            ->description(
                "a SQLite database, one table per packet level; onto an existing database the export's tables are "
                "replaced and its other tables kept");
    auto* toCsv = exportCmd->add_flag("--csv")->description("RFC 4180 CSV with a header line")->excludes(toSqlite);
    auto* toJsonl =
        exportCmd->add_flag("--jsonl")->description("one JSON object a row")->excludes(toSqlite)->excludes(toCsv);
    dspacket::ExportOptions exportOptions;
    exportCmd->add_option("--table", exportOptions.table, "SQLite table name (default: the input file's name)")
        ->needs(toSqlite);
    exportCmd->add_flag("--with-log", exportOptions.withLog, "SQLite: the change log as a second table")
        ->needs(toSqlite);
    exportCmd
        ->add_flag("--flatten", exportOptions.flatten,
                   "CSV: one line per row of a nested table (each nested table on lines of its own)")
        ->needs(toCsv);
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
    importCmd->add_option("--type", importOptions.types, "SQLite: type of a column, e.g. id=int64")->needs(fromSqlite);
    try {
        app.parse(argc, argv);
        // The "one of these flags is required" rules are checked after parsing and raised as
        // ValidationError, so they share the catch below with CLI11's own errors.
        if (*exportCmd && !*toSqlite && !*toCsv && !*toJsonl)
            throw CLI::ValidationError("export: one of --sqlite, --csv or --jsonl is required");
        if (*importCmd && !*fromSqlite && !*fromCsv)
            throw CLI::ValidationError("import: one of --from-sqlite TABLE or --from-csv is required");
        // "-" as OUT is accepted only by export --csv and export --jsonl; every other writer goes
        // through a named file.
        if (out == "-" && !(*exportCmd && (*toCsv || *toJsonl)))
            throw CLI::ValidationError("OUT - (standard output) serves only export --csv and --jsonl");
        if (in == "-" && *importCmd && *fromSqlite)
            throw CLI::ValidationError("import --from-sqlite reads a database file, not standard input");
    } catch (const CLI::ParseError& e) {
        // An exit code of 0 means a request such as --help, which app.exit prints; real parse
        // errors print a message and give status 1.
        if (e.get_exit_code() == 0)
            return app.exit(e);
        std::cerr << "dspacket: " << e.what() << '\n';
        return 1;
    }
    // The handlers are installed before any output file is created, so an interrupted write
    // removes its temporary file.
    dspacket::RemoveTempFilesOnSignals();
    PrepareHeap(in);
    std::vector<std::uint8_t> bytes;
    // A SQLite import opens the database by its path, so the input is never read into memory and
    // bytes stays empty. The directory check is repeated here because ReadAll is skipped.
    if (*importCmd && !importOptions.csv) {
        struct stat st {};
        if (::stat(in.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            std::cerr << "dspacket: " << in << ": cannot read (" << std::strerror(EISDIR) << ")\n";
            return 1;
        }
        return dspacket::RunImport(in, bytes, out, importOptions);
    }
    std::string why;
    if (!ReadAll(in, bytes, why)) {
        std::cerr << "dspacket: " << in << ": cannot read (" << why << ")\n";
        return 1;
    }
    std::string where;
    // Convert gets the raw input bytes; it works out their form on its own.
    if (*convert)
        return dspacket::RunConvert(bytes, *toXml ? "xml" : *toUtf8 ? "xml-utf8" : *toBinary ? "binary" : "", out);
    // Only a CSV import reaches this point, with the CSV text already in bytes.
    if (*importCmd)
        return dspacket::RunImport(in, bytes, out, importOptions);
    if (*exportCmd || *show) {
        // Whether the input was XML is captured before BinaryForm works on the bytes; the flag is
        // then handed on to Open and ShowPacket.
        const bool xml = dspacket::IsXmlForm(bytes);
        if (engine::EngineResult r = dspacket::BinaryForm(bytes))
            return Fail(r, in);
        if (*exportCmd) {
            exportOptions.format = *toSqlite ? "sqlite" : *toCsv ? "csv" : "jsonl";
            dspacket::PacketSource source;
            if (engine::EngineResult r = source.Open(bytes, xml))
                return Fail(r, in);
            return dspacket::RunExport(source, in, out, exportOptions);
        }
        dspacket::Json j;
        // where names the place in the packet that failed, and it is added to the context of the
        // message.
        if (engine::EngineResult r = dspacket::ShowPacket(bytes, xml, j, where))
            return Fail(r, in + (where.empty() ? "" : ", " + where));
        // The query runs only when one of --index, --filter or --status was given.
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
    // Only make remains at this point. With exceptions off, JSON that does not parse comes back
    // discarded instead of throwing.
    dspacket::Json j = dspacket::Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return Fail(engine::DBERR_INVALIDPARAM, in + ": not a JSON object");
    std::vector<std::uint8_t> packet;
    if (engine::EngineResult r = dspacket::MakePacket(j, packet, where))
        return Fail(r, in + (where.empty() ? "" : ", " + where));
    // The built packet is opened once more before it is written, so a packet the engine refuses is
    // never saved.
    if (engine::EngineResult r = dspacket::CheckPacket(packet))
        return Fail(r, in + ": the packet built from it does not open");
    return dspacket::WriteFile(out, packet);
}

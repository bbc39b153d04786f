// `dspacket import --from-csv`: CSV through libcsv, every line a record
// (a blank line is a null in a one-column file and an error elsewhere),
// each value checked and written to the packet as it is read.
#include <csv.h>
#include <fmt/format.h>

#include <algorithm>

#include "import.h"
#include "import_build.h"
#include "output_file.h"
#include "progress.h"
#include "tool_error.h"

namespace dspacket {

namespace {

// Strips only spaces and tabs, at both ends. Text made only of blanks becomes "".
std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return "";
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Splits the list at commas outside parentheses, so a comma inside a type's parentheses does not
// start a new field. Each part must be name:type, optionally ending in ":required". For example,
// "codigo:int32:required, nome:string(50)" gives a required int32 column codigo and a string(50)
// column nome. A trailing comma leaves an empty part, which is refused.
std::vector<Column> ParseFields(const std::string& list)
{
    std::vector<std::string> parts;
    int depth = 0;
    std::string cur;
    for (char ch : list) {
        depth += ch == '(' ? 1 : ch == ')' ? -1 : 0;
        if (ch == ',' && depth == 0) {
            parts.push_back(cur);
            cur.clear();
        } else
            cur += ch;
    }
    parts.push_back(cur);
    std::vector<Column> cols;
    for (const auto& p : parts) {
        const auto colon = p.find(':');
        Column c;
        // The type is everything after the first colon. This is why the ":required" suffix is
        // still attached to it at this point.
        std::string type = colon == std::string::npos ? "" : Trim(p.substr(colon + 1));
        const std::string req = ":required";
        if (type.size() > req.size() && type.compare(type.size() - req.size(), req.size(), req) == 0) {
            c.required = true;
            type = Trim(type.substr(0, type.size() - req.size()));
        }
        auto t = ParseTypeName(type);
        c.name = colon == std::string::npos ? "" : Trim(p.substr(0, colon));
        // An empty name and a type that ParseTypeName rejects both give the same message.
        if (c.name.empty() || !t)
            throw ToolError{"--fields: \"" + Trim(p) + "\" is not name:type (e.g. codigo:int32, nome:string(50))"};
        c.type = *t;
        cols.push_back(std::move(c));
    }
    return cols;
}

// Names as a CSV line, quoted by libcsv where CSV needs it.
std::string Joined(const std::vector<std::string>& names)
{
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& n = names[i];
        if (i)
            out += ',';
        // A non-empty name with no comma, quote, CR or LF is written bare. Any other name goes
        // through csv_write, so an empty name shows as "". The buffer of twice the size plus two
        // is enough because each character at most doubles and the quotes add two. The resize
        // keeps only the count csv_write returns.
        if (!n.empty() && n.find_first_of(",\"\r\n") == std::string::npos) {
            out += n;
            continue;
        }
        std::string quoted(n.size() * 2 + 2, '\0');
        quoted.resize(csv_write(quoted.data(), quoted.size(), n.data(), n.size()));
        out += quoted;
    }
    return out;
}

// Gathers the fields of one record from the libcsv callbacks into a single string arena, using
// offsets, and checks and writes the record when it ends. The first record is the header. A
// ToolError is caught and kept in `error` instead of being thrown through libcsv's C code. Once
// `error` is set, every later callback does nothing.
class Reader {
public:
    Reader(const std::vector<Column>& cols, PacketBuilder& out, Progress& progress)
        : cols_(cols), out_(out), progress_(progress)
    {}

    void Field(const void* s, std::size_t n)
    {
        if (error)
            return;
        // With CSV_EMPTY_IS_NULL, libcsv passes a null pointer for an empty unquoted field; that
        // field is a null. A quoted "" is a present value of size 0. Offsets are stored instead of
        // pointers because appending can move the arena.
        if (s) {
            cells_.push_back(Cell{arena_.size(), n, true});
            arena_.append(static_cast<const char*>(s), n);
        } else {
            cells_.push_back(Cell{arena_.size(), 0, false});
        }
    }

    void End(int c)
    {
        if (error)
            return;
        try {
            // The line feed of a CR LF pair ends no record of its own.
            const bool lf = c == '\n' && lastEnd_ == '\r' && cells_.empty();
            lastEnd_ = c;
            if (!lf)
                Record();
        } catch (const ToolError& e) {
            error = e;
        }
        // The record's cells are dropped after every end, including one that raised an error.
        cells_.clear();
        arena_.clear();
    }

    // After the input: blank lines at its end are no rows.
    std::size_t Rows() const { return rows_; }
    bool SawHeader() const { return header_; }

    std::optional<ToolError> error;

private:
    struct Cell {
        std::size_t at, size;
        bool present; // false: an empty unquoted field (null)
    };

    void Record()
    {
        // The first record is the header, even when it is empty; an empty header can only match if
        // --fields names a single empty name.
        if (!header_) {
            header_ = true;
            Header();
            return;
        }
        // Data rows are numbered from 1 after the header, and blank lines take a number too.
        const std::size_t row = ++lines_;
        // In a file with more than one column, an empty record is only remembered in blank_. Blank
        // lines at the end therefore write nothing. Any later record fails with "row N is empty",
        // naming the first blank line. In a one-column file, an empty line is a row holding a
        // null.
        if (cells_.empty()) {
            if (cols_.size() != 1) {
                if (!blank_)
                    blank_ = row;
                return;
            }
            cells_.push_back(Cell{0, 0, false}); // a one-column record holding a null
        }
        if (blank_)
            throw ToolError{fmt::format("row {} is empty", blank_), 2};
        if (cells_.size() != cols_.size())
            throw ToolError{fmt::format("row {} has {} values, --fields names {}", row, cells_.size(), cols_.size()),
                            2};
        out_.BeginRow();
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            if (cells_[i].present)
                out_.Text(row, cols_[i], std::string_view(arena_).substr(cells_[i].at, cells_[i].size));
            else
                out_.Null(row, cols_[i]);
        }
        // rows_ moves only when a row is written, so Rows() gives the number of the last row
        // written.
        rows_ = row;
        progress_.Rows(row);
    }

    // The header must equal the --fields names exactly and in order, including case and spaces. A
    // null header field compares as "".
    void Header()
    {
        std::vector<std::string> got, want;
        for (const auto& c : cells_)
            got.push_back(arena_.substr(c.at, c.size));
        for (const auto& c : cols_)
            want.push_back(c.name);
        if (got != want)
            throw ToolError{"the header line is \"" + Joined(got) + "\", --fields names \"" + Joined(want) + "\"", 2};
    }

    const std::vector<Column>& cols_;
    PacketBuilder& out_;
    Progress& progress_;
    std::vector<Cell> cells_;
    std::string arena_;
    int lastEnd_ = 0;
    bool header_ = false;
    std::size_t lines_ = 0, rows_ = 0, blank_ = 0;
};

// These C callbacks forward to the Reader passed as libcsv's data pointer.
void OnField(void* s, std::size_t n, void* data) { static_cast<Reader*>(data)->Field(s, n); }
void OnEnd(int c, void* data) { static_cast<Reader*>(data)->End(c); }
// No character counts as a space for libcsv. Blanks around an unquoted value are therefore kept as
// part of the value.
int NoSpace(unsigned char) { return 0; }

} // namespace

void ImportCsv(const std::vector<std::uint8_t>& bytes, const ImportOptions& o, const std::string& outFile)
{
    if (o.fields.empty())
        throw ToolError{"--from-csv needs --fields, e.g. --fields 'codigo:int32,nome:string(50)'"};
    const std::vector<Column> cols = ParseFields(o.fields);
    PacketBuilder packet(cols, Json::array());
    csv_parser p;
    // CSV_STRICT rejects malformed quoting. CSV_STRICT_FINI makes csv_fini fail on an unterminated
    // quoted field. CSV_APPEND_NULL ends each field with a zero byte.
    if (csv_init(&p, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL | CSV_EMPTY_IS_NULL | CSV_REPALL_NL) != 0)
        throw ToolError{"out of memory"};
    csv_set_space_func(&p, NoSpace);
    // A UTF-8 byte-order mark at the start is skipped so that it does not become part of the first
    // header name.
    const std::size_t start = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    Progress progress("dspacket: import", bytes.size(), 0);
    Reader reader(cols, packet, progress);
    bool ok = true;
    // The input is fed in 1 MiB chunks so progress can be updated between them. csv_parse
    // returning fewer bytes than it was given means a parse error. The loop also stops at the
    // first error the Reader has stored.
    constexpr std::size_t kChunk = 1 << 20;
    for (std::size_t at = start; at < bytes.size() && ok && !reader.error; at += kChunk) {
        const std::size_t n = std::min(kChunk, bytes.size() - at);
        ok = csv_parse(&p, bytes.data() + at, n, OnField, OnEnd, &reader) == n;
        progress.Set(at + n);
    }
    // csv_fini ends a last record that has no newline. It is skipped once a stored error already
    // decides the outcome. An empty input reaches here with no records and then fails with "no
    // header line".
    ok = ok && (reader.error || csv_fini(&p, OnField, OnEnd, &reader) == 0);
    // The error text is taken before csv_free releases the parser.
    const std::string why = ok ? "" : csv_strerror(csv_error(&p));
    csv_free(&p);
    // An error raised while checking a record takes priority over a parse error.
    if (reader.error)
        throw *reader.error;
    if (!ok)
        throw ToolError{fmt::format("not CSV after row {}: {}", reader.Rows(), why), 2};
    if (!reader.SawHeader())
        throw ToolError{"no header line", 2};
    progress.Phase("writing");
    // The packet is finished and saved only after every record has passed. A status of 2 therefore
    // writes nothing.
    SaveFile(outFile, packet.Finish());
}

} // namespace dspacket

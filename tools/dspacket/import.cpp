// `dspacket import`: CSV through libcsv, SQLite through libsqlite3; the
// packet is built by `make`'s writer and saved atomically.
#include "import.h"

#include <csv.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>

#include "column_type.h"
#include "core/exception.h"
#include "core/stream.h"
#include "core/ustring.h"
#include "engine/dsintf.h"
#include "packet_json.h"
#include "progress.h"
#include "tool_error.h"
#include "value_text.h"

namespace dspacket {

namespace {

struct Column {
    std::string name;
    ColumnType type;
    bool required = false;
    bool measure = false; // width taken from the longest value
    std::int32_t longest = 0;
};

std::string Shown(const std::string& value)
{
    std::string v = value.size() > 60 ? value.substr(0, 57) + "..." : value;
    return "\"" + v + "\"";
}

[[noreturn]] void BadValue(std::size_t row, const Column& c, const std::string& value, const std::string& why)
{
    throw ToolError{fmt::format("row {}, column {}, value {}: {}", row, c.name, Shown(value), why), 2};
}

// Checks one value given as text and returns it in `make`'s form.
Json Check(std::size_t row, Column& c, const std::optional<std::string>& text)
{
    if (!text) {
        if (c.required)
            throw ToolError{fmt::format("row {}, column {}: no value for a required column", row, c.name), 2};
        return nullptr;
    }
    std::string why;
    auto v = ValueFromText(c.type, *text, why);
    if (!v)
        BadValue(row, c, *text, why);
    if (c.measure) {
        std::size_t n = text->size();
        if (KindOf(c.type) == ValueKind::Bytes)
            n /= 2;
        else if (TypeName(c.type).rfind("unicode", 0) == 0)
            n = ToUtf16Le(*text).size();
        else if (auto l = ToLatin(*text))
            n = l->size();
        if (n > 65000)
            BadValue(row, c, *text, "longer than 65000");
        c.longest = std::max(c.longest, static_cast<std::int32_t>(n));
    }
    return std::move(*v);
}

void Save(std::vector<Column>& cols, Json tableAttrs, Json rows, const std::string& outFile)
{
    Json packet;
    Json fields = Json::array();
    for (auto& c : cols) {
        if (c.measure) {
            const std::string name = TypeName(c.type);
            auto sized = ParseTypeName(name.substr(0, name.find('(')) + fmt::format("({})", std::max(c.longest, 1)));
            c.type.packetType = sized->packetType;
            c.type.width = sized->width;
        }
        fields.push_back(FieldJson(c.name, c.type, c.required ? 4 : 0));
    }
    packet["fields"] = std::move(fields);
    packet["table_attrs"] = std::move(tableAttrs);
    packet["status"] = Json(std::vector<int>(rows.size(), 0));
    packet["rows"] = std::move(rows);
    std::vector<std::uint8_t> bytes;
    std::string where;
    if (engine::EngineResult r = MakePacket(packet, bytes, where)) {
        const char* text = engine::DBErrorMessage(r);
        throw ToolError{fmt::format("{}{}", text ? text : "error", where.empty() ? "" : " (" + where + ")")};
    }
    core::SaveFileAtomically(outFile, bytes);
}

bool Measured(const ColumnType& t)
{
    const std::string n = TypeName(t);
    return n.rfind("string(", 0) == 0 || n.rfind("unicode(", 0) == 0 || n.rfind("varbytes(", 0) == 0;
}

// --- CSV ---

std::vector<Column> ParseFields(const std::string& spec)
{
    std::vector<std::string> parts;
    int depth = 0;
    std::string cur;
    for (char ch : spec) {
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
        std::string type = colon == std::string::npos ? "" : p.substr(colon + 1);
        const std::string req = ":required";
        if (type.size() > req.size() && type.compare(type.size() - req.size(), req.size(), req) == 0) {
            c.required = true;
            type.resize(type.size() - req.size());
        }
        auto t = ParseTypeName(type);
        c.name = colon == std::string::npos ? "" : p.substr(0, colon);
        if (c.name.empty() || !t)
            throw ToolError{"--fields: \"" + p + "\" is not name:type (e.g. codigo:int32, nome:string(50))"};
        c.type = *t;
        cols.push_back(std::move(c));
    }
    return cols;
}

struct CsvReader {
    std::vector<Column>* cols;
    Progress* progress;
    std::vector<std::optional<std::string>> cells;
    Json rows = Json::array();
    std::size_t line = 0;
    std::optional<ToolError> error;

    void Row()
    {
        if (error) {
            cells.clear();
            return;
        }
        try {
            if (line++ == 0) {
                std::string got, want;
                for (const auto& c : cells) {
                    got += got.empty() ? "" : ",";
                    got += c.value_or("");
                }
                for (const auto& c : *cols) {
                    want += want.empty() ? "" : ",";
                    want += c.name;
                }
                if (got != want)
                    throw ToolError{"the header line is \"" + got + "\", --fields names \"" + want + "\"", 2};
            } else {
                if (cells.size() != cols->size())
                    throw ToolError{
                        fmt::format("row {} has {} values, --fields names {}", line - 1, cells.size(), cols->size()),
                        2};
                Json row = Json::array();
                for (std::size_t i = 0; i < cells.size(); ++i)
                    row.push_back(Check(line - 1, (*cols)[i], cells[i]));
                rows.push_back(std::move(row));
                progress->Step();
            }
        } catch (const ToolError& e) {
            error = e;
        }
        cells.clear();
    }
};

void CsvField(void* s, std::size_t n, void* data)
{
    auto* r = static_cast<CsvReader*>(data);
    if (s)
        r->cells.emplace_back(std::string(static_cast<const char*>(s), n));
    else
        r->cells.emplace_back(std::nullopt);
}

void CsvRow(int, void* data) { static_cast<CsvReader*>(data)->Row(); }

int NoSpace(unsigned char) { return 0; }

void ImportCsv(const std::vector<std::uint8_t>& bytes, const ImportOptions& o, const std::string& outFile)
{
    if (o.fields.empty())
        throw ToolError{"--from-csv needs --fields, e.g. --fields 'codigo:int32,nome:string(50)'"};
    std::vector<Column> cols = ParseFields(o.fields);
    for (auto& c : cols)
        c.measure = false;
    csv_parser p;
    if (csv_init(&p, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL | CSV_EMPTY_IS_NULL) != 0)
        throw ToolError{"out of memory"};
    csv_set_space_func(&p, NoSpace);
    std::size_t start = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    const std::size_t n = bytes.size() - start;
    // Lines, not rows (a quoted value may hold line breaks): close enough for a progress figure.
    Progress progress("dspacket: import", static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n')));
    CsvReader reader{&cols, &progress, {}, Json::array(), 0, std::nullopt};
    const bool ok = csv_parse(&p, bytes.data() + start, n, CsvField, CsvRow, &reader) == n &&
                    csv_fini(&p, CsvField, CsvRow, &reader) == 0;
    const std::string why = ok ? "" : csv_strerror(csv_error(&p));
    csv_free(&p);
    if (reader.error)
        throw *reader.error;
    if (!ok)
        throw ToolError{fmt::format("not CSV after row {}: {}", reader.line > 0 ? reader.line - 1 : 0, why), 2};
    if (reader.line == 0)
        throw ToolError{"no header line", 2};
    Save(cols, Json::array(), std::move(reader.rows), outFile);
}

// --- SQLite ---

std::string Quote(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + '"';
}

class Db {
public:
    explicit Db(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw ToolError{path + ": " + sqlite3_errmsg(db_)};
    }
    ~Db() { sqlite3_close(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    sqlite3* db_ = nullptr;
};

class Query {
public:
    Query(Db& db, const std::string& sql)
    {
        if (sqlite3_prepare_v2(db.db_, sql.c_str(), -1, &s_, nullptr) != SQLITE_OK)
            throw ToolError{std::string("SQLite: ") + sqlite3_errmsg(db.db_)};
    }
    ~Query() { sqlite3_finalize(s_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    bool Next() { return sqlite3_step(s_) == SQLITE_ROW; }
    std::string Text(int i)
    {
        const auto* t = sqlite3_column_text(s_, i);
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(s_, i)))
                 : "";
    }
    std::int64_t Int(int i) { return sqlite3_column_int64(s_, i); }
    sqlite3_stmt* s_ = nullptr;
};

Json SqlValue(std::size_t row, Column& c, Query& q, int i)
{
    sqlite3_stmt* s = q.s_;
    const int storage = sqlite3_column_type(s, i);
    const ValueKind kind = KindOf(c.type);
    if (storage == SQLITE_NULL)
        return Check(row, c, std::nullopt);
    if (storage == SQLITE_INTEGER && kind == ValueKind::Boolean) {
        const std::int64_t v = q.Int(i);
        if (v != 0 && v != 1)
            BadValue(row, c, std::to_string(v), "not true or false");
        return v == 1;
    }
    if (storage == SQLITE_FLOAT && kind == ValueKind::Real)
        return sqlite3_column_double(s, i);
    if (storage == SQLITE_FLOAT && (kind == ValueKind::Integer || kind == ValueKind::Unsigned)) {
        const double d = sqlite3_column_double(s, i);
        if (d != static_cast<double>(static_cast<std::int64_t>(d)))
            BadValue(row, c, q.Text(i), "not an integer");
        return Check(row, c, std::to_string(static_cast<std::int64_t>(d)));
    }
    if (storage == SQLITE_BLOB) {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, i));
        const auto n = static_cast<std::size_t>(sqlite3_column_bytes(s, i));
        if (kind == ValueKind::Bytes)
            return Check(row, c, Hex(p, n));
    }
    if (kind == ValueKind::Bytes)
        BadValue(row, c, q.Text(i), "not bytes (a BLOB)");
    return Check(row, c, q.Text(i));
}

Json KeyAttr(const char* name, const std::vector<std::uint32_t>& keys)
{
    return Json{{"name", name}, {"type", "0x00820002"}, {"value", keys}};
}

void ImportSqlite(const std::string& inName, const ImportOptions& o, const std::string& outFile)
{
    Db db(inName);
    const std::string& table = o.sqliteTable;
    std::vector<Column> cols;
    std::vector<std::pair<int, std::uint32_t>> pk; // (position in key, field number)
    {
        Query q(db, "PRAGMA table_info(" + Quote(table) + ")");
        while (q.Next()) {
            Column c;
            c.name = q.Text(1);
            const std::string decl = q.Text(2);
            auto t = TypeOfSqlDecl(decl);
            if (!t)
                throw ToolError{"column " + c.name + ": the declared type \"" + decl + "\" is not understood"};
            c.type = *t;
            c.required = q.Int(3) != 0;
            c.measure = Measured(c.type) && c.type.width == 0;
            if (q.Int(5) > 0)
                pk.emplace_back(static_cast<int>(q.Int(5)), static_cast<std::uint32_t>(cols.size() + 1));
            cols.push_back(std::move(c));
        }
    }
    if (cols.empty())
        throw ToolError{inName + " has no table " + table};
    for (const auto& w : o.widths) {
        const auto eq = w.find('=');
        const std::string name = w.substr(0, eq);
        Column* c = nullptr;
        for (auto& x : cols)
            c = x.name == name ? &x : c;
        const int n = eq == std::string::npos ? 0 : std::atoi(w.c_str() + eq + 1);
        if (!c || n < 1 || n > 65000 || !Measured(c->type))
            throw ToolError{"--width " + w + ": not a text or bytes column's name=width"};
        const std::string tn = TypeName(c->type);
        c->type = *ParseTypeName(tn.substr(0, tn.find('(')) + fmt::format("({})", n));
        c->measure = false;
    }
    std::sort(pk.begin(), pk.end());
    std::vector<std::uint32_t> order, unique, pkFields;
    for (const auto& [pos, field] : pk)
        pkFields.push_back(field);
    {
        Query q(db, "PRAGMA index_list(" + Quote(table) + ")");
        std::vector<std::string> names;
        while (q.Next())
            names.push_back(q.Text(1));
        for (const auto& name : names) {
            const bool isOrder = name == table + "_default_order", isUnique = name == table + "_unique_key";
            if (!isOrder && !isUnique)
                continue;
            Query x(db, "PRAGMA index_xinfo(" + Quote(name) + ")");
            while (x.Next()) {
                if (x.Int(5) == 0 || x.Int(1) < 0)
                    continue;
                std::uint32_t v = static_cast<std::uint32_t>(x.Int(1) + 1);
                if (isOrder && x.Int(3))
                    v |= 0x8000;
                if (isOrder && x.Text(4) == "NOCASE")
                    v |= 0x4000;
                (isOrder ? order : unique).push_back(v);
            }
        }
    }
    Json attrs = Json::array();
    if (order.empty())
        order = pkFields;
    if (!order.empty())
        attrs.push_back(KeyAttr("DEFAULT_ORDER", order));
    if (!pkFields.empty())
        attrs.push_back(KeyAttr("PRIMARY_KEY", pkFields));
    else if (!unique.empty())
        attrs.push_back(KeyAttr("UNIQUE_KEY", unique));
    std::string names;
    for (const auto& c : cols) {
        names += names.empty() ? "" : ", ";
        names += Quote(c.name);
    }
    std::int64_t count = 0;
    {
        Query q(db, "SELECT count(*) FROM " + Quote(table));
        if (q.Next())
            count = q.Int(0);
    }
    Json rows = Json::array();
    {
        Query q(db, "SELECT " + names + " FROM " + Quote(table) + " ORDER BY rowid");
        Progress progress("dspacket: import", static_cast<std::uint64_t>(count));
        std::size_t row = 0;
        int rc;
        while ((rc = sqlite3_step(q.s_)) == SQLITE_ROW) {
            ++row;
            Json r = Json::array();
            for (std::size_t i = 0; i < cols.size(); ++i)
                r.push_back(SqlValue(row, cols[i], q, static_cast<int>(i)));
            rows.push_back(std::move(r));
            progress.Step();
        }
        if (rc != SQLITE_DONE)
            throw ToolError{std::string("SQLite: ") + sqlite3_errmsg(db.db_)};
    }
    Save(cols, std::move(attrs), std::move(rows), outFile);
}

} // namespace

int RunImport(const std::string& inName, const std::vector<std::uint8_t>& csvBytes, const std::string& outFile,
              const ImportOptions& options)
{
    try {
        if (options.csv)
            ImportCsv(csvBytes, options, outFile);
        else
            ImportSqlite(inName, options, outFile);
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

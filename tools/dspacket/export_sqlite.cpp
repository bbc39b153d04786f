// `dspacket export --sqlite`: one table per packet level, the packet's keys
// and indexes, and with --with-log the change log.
#include <fmt/format.h>
#include <sqlite3.h>

#include <cmath>
#include <iostream>
#include <map>
#include <memory>

#include "core/atomic_file.h"
#include "export.h"
#include "progress.h"
#include "tool_error.h"
#include "value_text.h"

namespace dspacket {

namespace {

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
    Db(const std::string& path, std::string shownName) : name_(std::move(shownName))
    {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            Fail("open");
    }
    ~Db() { sqlite3_close(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    void Exec(const std::string& sql)
    {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            Fail(sql);
    }
    sqlite3_stmt* Prepare(const std::string& sql)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            Fail(sql);
        return s;
    }
    [[noreturn]] void Fail(const std::string& what)
    {
        throw ToolError{fmt::format("{}: cannot write (SQLite: {}; {})", name_, sqlite3_errmsg(db_), what)};
    }
    void Close()
    {
        if (sqlite3_close(db_) != SQLITE_OK)
            Fail("close");
        db_ = nullptr;
    }
    sqlite3* db_ = nullptr;
    std::string name_;
};

struct Stmt {
    explicit Stmt(sqlite3_stmt* s) : s(s) {}
    ~Stmt() { sqlite3_finalize(s); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    sqlite3_stmt* s;
};

// Field numbers of an index attribute (1-based, with the descending and
// case-insensitive flags) as an SQL column list.
std::string KeyColumns(const Json& value, const std::vector<LevelColumn>& cols, bool flags)
{
    std::string out;
    for (const Json& n : value) {
        const std::uint32_t v = n.get<std::uint32_t>();
        const std::uint32_t i = v & 0x3FFF;
        if (i == 0 || i > cols.size() || !cols[i - 1].type)
            throw ToolError{"an index names a column that cannot be indexed in SQLite"};
        if (!out.empty())
            out += ", ";
        out += Quote(cols[i - 1].name);
        if (flags && (v & 0x4000))
            out += " COLLATE NOCASE";
        if (flags && (v & 0x8000))
            out += " DESC";
    }
    return out;
}

class Writer {
public:
    explicit Writer(Db& db) : db_(db) {}

    // Creates the table of a level and, below it, one for each nested table.
    void Create(const std::string& table, const std::vector<LevelColumn>& cols, const Json* tableAttrs,
                const std::string& parent)
    {
        std::vector<std::string> defs;
        bool hasNested = false;
        for (const auto& c : cols)
            hasNested = hasNested || c.fields;
        if (hasNested)
            defs.push_back("\"_row\" INTEGER NOT NULL UNIQUE");
        if (!parent.empty())
            defs.push_back(fmt::format("\"_parent\" INTEGER NOT NULL REFERENCES {}(\"_row\")", Quote(parent)));
        for (const auto& c : cols)
            if (c.type) {
                defs.push_back(Quote(c.name) + " " + SqlType(*c.type) + ((c.flags & 4) ? " NOT NULL" : ""));
                Notes(table, c);
            }
        std::vector<std::string> indexes;
        if (tableAttrs)
            for (const Json& a : *tableAttrs) {
                const std::string name = a.value("name", "");
                if (name == "PRIMARY_KEY")
                    defs.push_back("PRIMARY KEY (" + KeyColumns(a["value"], cols, false) + ")");
                else if (name == "DEFAULT_ORDER")
                    indexes.push_back(fmt::format("CREATE INDEX {} ON {} ({})", Quote(table + "_default_order"),
                                                  Quote(table), KeyColumns(a["value"], cols, true)));
                else if (name == "UNIQUE_KEY")
                    indexes.push_back(fmt::format("CREATE UNIQUE INDEX {} ON {} ({})", Quote(table + "_unique_key"),
                                                  Quote(table), KeyColumns(a["value"], cols, false)));
                else if (name != "CHANGE_LOG")
                    std::cerr << "dspacket: note: the table attribute " << name << " has no place in SQLite\n";
            }
        std::string sql = "CREATE TABLE " + Quote(table) + " (";
        for (std::size_t i = 0; i < defs.size(); ++i)
            sql += (i ? ", " : "") + defs[i];
        db_.Exec(sql + ")");
        for (const auto& s : indexes)
            db_.Exec(s);
        std::string names, marks;
        if (hasNested) {
            names = "\"_row\"";
            marks = "?";
        }
        if (!parent.empty()) {
            names += std::string(names.empty() ? "" : ", ") + "\"_parent\"";
            marks += std::string(marks.empty() ? "" : ", ") + "?";
        }
        for (const auto& c : cols)
            if (c.type) {
                names += (names.empty() ? "" : ", ") + Quote(c.name);
                marks += std::string(marks.empty() ? "" : ", ") + "?";
            }
        Level& level = levels_[table];
        level.insert = std::make_unique<Stmt>(
            db_.Prepare(fmt::format("INSERT INTO {} ({}) VALUES ({})", Quote(table), names, marks)));
        level.hasNested = hasNested;
        level.hasParent = !parent.empty();
        for (const auto& c : cols)
            if (c.fields)
                Create(table + "_" + c.name, LevelColumns(*c.fields), nullptr, table);
    }

    void Insert(const std::string& table, const std::vector<LevelColumn>& cols, const Json& row, std::int64_t parent)
    {
        Level& level = levels_[table];
        sqlite3_stmt* s = level.insert->s;
        int n = 1;
        const std::int64_t id = ++level.rows;
        if (level.hasNested)
            sqlite3_bind_int64(s, n++, id);
        if (level.hasParent)
            sqlite3_bind_int64(s, n++, parent);
        for (std::size_t i = 0; i < cols.size(); ++i)
            if (cols[i].type)
                Bind(s, n++, *cols[i].type, row[i], cols[i].name);
        if (sqlite3_step(s) != SQLITE_DONE)
            db_.Fail("insert into " + table);
        sqlite3_reset(s);
        for (std::size_t i = 0; i < cols.size(); ++i)
            if (cols[i].fields && row[i].is_object()) {
                const auto nestedCols = LevelColumns(*cols[i].fields);
                for (const Json* r : CurrentRows(row[i]))
                    Insert(table + "_" + cols[i].name, nestedCols, *r, id);
            }
    }

private:
    // What a column holds beyond its type, width and NOT NULL is named on
    // standard error rather than dropped unseen.
    static void Notes(const std::string& table, const LevelColumn& c)
    {
        for (const Json& a : c.field->value("attrs", Json::array())) {
            const std::string name = a.value("name", "");
            if (name != "WIDTH" && name != "DECIMALS" && name != "SUBTYPE")
                std::cerr << "dspacket: note: the attribute " << name << " of column " << table << "." << c.name
                          << " has no place in SQLite\n";
        }
        if (c.flags & ~4)
            std::cerr << "dspacket: note: the flags " << (c.flags & ~4) << " of column " << table << "." << c.name
                      << " (hidden, read-only, link) have no place in SQLite\n";
    }

    void Bind(sqlite3_stmt* s, int n, const ColumnType& t, const Json& v, const std::string& column)
    {
        const auto text = CellText(v, column);
        if (!text) {
            sqlite3_bind_null(s, n);
            return;
        }
        switch (KindOf(t)) {
        case ValueKind::Integer: sqlite3_bind_int64(s, n, v.get<std::int64_t>()); break;
        case ValueKind::Unsigned: {
            const std::uint64_t u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(INT64_MAX))
                throw ToolError{
                    fmt::format("column {}: the value {} does not fit SQLite's 64-bit integers", column, u)};
            sqlite3_bind_int64(s, n, static_cast<std::int64_t>(u));
            break;
        }
        case ValueKind::Boolean: sqlite3_bind_int(s, n, v.get<bool>() ? 1 : 0); break;
        case ValueKind::Real: {
            // SQLite keeps a whole REAL as an integer on disk: -0.0 would read back as 0.0.
            const double d = v.get<double>();
            if (d == 0 && std::signbit(d))
                throw ToolError{"column " + column + ": SQLite cannot hold the value -0.0 (it reads back as 0.0)"};
            sqlite3_bind_double(s, n, d);
            break;
        }
        case ValueKind::Bytes: {
            auto bytes = FromHex(*text);
            if (!bytes)
                throw ToolError{"column " + column + ": damaged bytes"};
            if (bytes->empty())
                sqlite3_bind_zeroblob(s, n, 0);
            else
                sqlite3_bind_blob64(s, n, bytes->data(), bytes->size(), SQLITE_TRANSIENT);
            break;
        }
        case ValueKind::Text:
            sqlite3_bind_text64(s, n, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
    }

    struct Level {
        std::unique_ptr<Stmt> insert;
        bool hasNested = false, hasParent = false;
        std::int64_t rows = 0;
    };
    Db& db_;
    std::map<std::string, Level> levels_;
};

} // namespace

void ExportSqlite(const Json& shown, const std::string& table, bool withLog, const std::string& outFile)
{
    const auto cols = LevelColumns(shown["fields"]);
    core::TAtomicFileStream file(outFile);
    {
        Db db(file.TempPath(), outFile);
        db.Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN");
        const Json& rows = shown["rows"];
        const Json& visible = shown["visible"];
        {
            Writer w(db);
            w.Create(table, cols, &shown["table_attrs"], "");
            Progress progress("dspacket: export", visible.size());
            for (const Json& i : visible) {
                w.Insert(table, cols, rows[i.get<std::size_t>()], 0);
                progress.Step();
            }
        }
        if (withLog) {
            const std::string log = table + "_log";
            db.Exec(fmt::format("CREATE TABLE {} (\"version\" INTEGER NOT NULL PRIMARY KEY, \"status\" INTEGER NOT "
                                "NULL, \"row\" TEXT NOT NULL)",
                                Quote(log)));
            Stmt s(db.Prepare(fmt::format("INSERT INTO {} VALUES (?, ?, ?)", Quote(log))));
            const Json& status = shown["status"];
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const std::string row = rows[i].dump();
                sqlite3_bind_int64(s.s, 1, static_cast<std::int64_t>(i + 1));
                sqlite3_bind_int(s.s, 2, status[i].get<int>());
                sqlite3_bind_text64(s.s, 3, row.data(), row.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
                if (sqlite3_step(s.s) != SQLITE_DONE)
                    db.Fail("insert into " + log);
                sqlite3_reset(s.s);
            }
        } else {
            for (const Json& a : shown["table_attrs"])
                if (a.value("name", "") == "CHANGE_LOG")
                    std::cerr << "dspacket: note: the change log is not exported (--with-log exports it)\n";
        }
        db.Exec("COMMIT");
        db.Close();
    }
    file.Commit();
}

} // namespace dspacket

// `dspacket export --sqlite`: one table per packet level, the packet's keys
// and indexes, and with --with-log the change log. A new database is
// written beside the target and renamed over it; onto an existing database
// the export's tables are replaced in one SQLite transaction and the other
// tables are kept.
#include <fmt/format.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <set>

#include "engine/dstypes.h"
#include "sql_names.h"
#include "export.h"
#include "output_file.h"
#include "packet_source.h"
#include "progress.h"
#include "tool_error.h"
#include "value_text.h"

namespace dspacket {

namespace {

// Compares the first 16 bytes with the SQLite header string, including its terminating zero. A
// file that is missing, unreadable or shorter counts as not SQLite, so it is written fresh.
bool IsSqliteFile(const std::string& path)
{
    char head[16] = {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    const bool full = std::fread(head, 1, sizeof head, f) == sizeof head;
    std::fclose(f);
    return full && std::memcmp(head, "SQLite format 3", 16) == 0;
}

// Owns one SQLite connection. Every failure goes through Fail, which throws a ToolError naming the
// shown file name, SQLite's message, the OS error when there is one, and the statement or step
// that failed.
class Db {
public:
    Db(const std::string& path, std::string shownName) : name_(std::move(shownName))
    {
        // One connection on one thread: no locking inside SQLite.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            Fail("open");
    }
    // Close sets db_ to null after it succeeds, so this close then has no connection left to
    // close.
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
        // A zero system error adds nothing to the message.
        const int error = sqlite3_system_errno(db_);
        throw ToolError{fmt::format("{}: cannot write (SQLite: {}{}; {})", name_, sqlite3_errmsg(db_),
                                    error ? std::string(": ") + std::strerror(error) : "", what)};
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

// Finalizes its prepared statement when it goes out of scope.
struct Stmt {
    explicit Stmt(sqlite3_stmt* s) : s(s) {}
    ~Stmt() { sqlite3_finalize(s); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    sqlite3_stmt* s;
};

// The tables an export writes, planned before anything is written so that
// clashing names are refused first.
struct Table {
    std::string name;
    const Level* level = nullptr;
    const Json* attrs = nullptr;
    bool hasNested = false, hasParent = false;
    // One entry per column of the level, so it can be indexed like row.cells.
    std::vector<Table*> children; // by column, null for value columns
    std::unique_ptr<Stmt> insert;
    // Counts the rows inserted so far; the count is also the new row's "_row" value.
    std::int64_t rows = 0;
    // Decode storage per column, reused for each row.
    std::vector<Cell> cells;
};

// Plans the whole table tree in the constructor, throwing on any name clash before anything is
// written. Create then makes the tables and prepares their inserts, Insert writes each row
// recursively, and CreateIndexes runs after the data.
class Writer {
public:
    Writer(Db& db, const Level& level, const Json& attrs, const std::string& table, bool withLog) : db_(db)
    {
        // The top table takes the given name; each nested table takes its parent's name, "_" and
        // the column name.
        Plan(table, level, &attrs, false, "");
        if (withLog)
            Claim(table + "_log", "the change log");
    }

    const std::vector<std::string>& Names() const { return names_; }

    void Create()
    {
        for (auto& t : tables_)
            CreateTable(*t);
    }

    // n is the 1-based row number used in messages; 0 stands for the missing parent of the top
    // table.
    void Insert(const RawRow& row, std::size_t n) { Insert(*tables_.front(), row, n, 0, ""); }

    void CreateIndexes()
    {
        for (const auto& s : indexes_)
            db_.Exec(s);
    }

private:
    void Claim(const std::string& name, const std::string& what)
    {
        // Names are compared in ASCII lower case, as SQLite treats names. A second claim of the
        // same name throws and names both uses.
        const auto [it, fresh] = claimed_.emplace(AsciiLower(name), what);
        if (!fresh)
            throw ToolError{fmt::format(
                "the SQLite name \"{}\" would serve both {} and {}; such a packet cannot be exported to SQLite", name,
                it->second, what)};
        names_.push_back(name);
    }

    // Pushes the table before recursing, so tables_ lists every parent before its children.
    // CreateTable depends on that order, because a child's "_parent" references its parent's
    // table.
    Table* Plan(const std::string& name, const Level& level, const Json* attrs, bool hasParent, const std::string& path)
    {
        auto t = std::make_unique<Table>();
        Table* table = t.get();
        tables_.push_back(std::move(t));
        table->name = name;
        table->level = &level;
        table->attrs = attrs;
        table->hasParent = hasParent;
        table->cells.resize(level.size());
        Claim(name, path.empty() ? "the packet's rows" : "the nested column " + path);
        // nestedBefore becomes true when a value column follows a nested one. Example: for columns
        // (a, nested b, c), c follows b.
        bool nestedBefore = false;
        for (const auto& c : level) {
            if (!c.isNested && table->hasNested && !nestedBefore)
                nestedBefore = true;
            table->hasNested = table->hasNested || c.isNested;
        }
        if (nestedBefore)
            std::cerr << "dspacket: note: " << (path.empty() ? name : path)
                      << ": an import puts nested tables after the other columns\n";
        for (const auto& c : level) {
            const std::string l = AsciiLower(c.outName);
            // CreateTable adds "_row" to a table with nested columns and "_parent" to a nested
            // table, so a packet column with either name, in any case, would clash.
            if ((table->hasNested && l == "_row") || (hasParent && l == "_parent"))
                throw ToolError{fmt::format("column {}{}: the name is taken by the column that joins nested tables "
                                            "in SQLite; such a packet cannot be exported to SQLite",
                                            path.empty() ? "" : path + ".", c.outName)};
        }
        if (attrs)
            for (const Json& a : *attrs) {
                const std::string attr = a.value("name", "");
                // These are the same names CreateTable gives to the indexes, lower-cased.
                if (attr == "DEFAULT_ORDER" || attr == "UNIQUE_KEY")
                    Claim(name + "_" + AsciiLower(attr), "the index of " + attr);
            }
        for (const auto& c : level)
            table->children.push_back(c.isNested ? Plan(name + "_" + c.outName, c.nested, nullptr, true,
                                                        path.empty() ? c.outName : path + "." + c.outName)
                                                 : nullptr);
        return table;
    }

    // Field numbers of an index attribute (1-based, with the descending and
    // case-insensitive flags) as an SQL column list; empty when the value is
    // not such a list.
    static std::string KeyColumns(const Json& value, const Level& cols, bool flags)
    {
        if (!value.is_array() || value.empty())
            return "";
        std::string out;
        for (const Json& n : value) {
            if (!n.is_number_unsigned())
                return "";
            const std::uint32_t v = n.get<std::uint32_t>();
            // The low 14 bits are the field number; 0x4000 adds COLLATE NOCASE and 0x8000 adds
            // DESC. Example: 0x8002 gives the second column, descending.
            const std::uint32_t i = v & 0x3FFF;
            // A field number of 0, one past the last column, or one naming a column with no SQL
            // type makes the whole list unusable.
            if (i == 0 || i > cols.size() || !cols[i - 1].type)
                return "";
            if (!out.empty())
                out += ", ";
            out += QuoteName(cols[i - 1].outName);
            if (flags && (v & 0x4000))
                out += " COLLATE NOCASE";
            if (flags && (v & 0x8000))
                out += " DESC";
        }
        return out;
    }

    // What a column holds beyond its type, width and NOT NULL is named on
    // standard error rather than dropped unseen.
    static void Notes(const std::string& table, const LevelColumn& c)
    {
        for (const Json& a : c.field->value("attrs", Json::array())) {
            const std::string name = a.value("name", "");
            if (name != "WIDTH" && name != "DECIMALS" && name != "SUBTYPE")
                std::cerr << "dspacket: note: the attribute " << name << " of column " << table << "." << c.outName
                          << " has no place in SQLite\n";
        }
        // Bit 4 is written as NOT NULL by CreateTable; every other bit is only reported.
        if (c.flags & ~4)
            std::cerr << "dspacket: note: the flags " << (c.flags & ~4) << " of column " << table << "." << c.outName
                      << " (hidden, read-only, link) have no place in SQLite\n";
    }

    void CreateTable(Table& t)
    {
        const Level& cols = *t.level;
        std::vector<std::string> defs;
        std::string names, marks;
        auto add = [&](const std::string& def, const std::string& name) {
            defs.push_back(def);
            names += (names.empty() ? "" : ", ") + name;
            marks += marks.empty() ? "?" : ", ?";
        };
        // Every table that has nested columns gets its own 1-based row counter, so nested rows
        // have something to reference.
        if (t.hasNested)
            add("\"_row\" INTEGER NOT NULL UNIQUE", "\"_row\"");
        if (t.hasParent) {
            // The parent is found by searching every planned table's children for this one.
            for (const auto& p : tables_)
                for (const Table* c : p->children)
                    if (c == &t)
                        add(fmt::format("\"_parent\" INTEGER NOT NULL REFERENCES {}(\"_row\")", QuoteName(p->name)),
                            "\"_parent\"");
        }
        for (const auto& c : cols)
            if (c.type) {
                add(QuoteName(c.outName) + " " + SqlType(*c.type) + ((c.flags & 4) ? " NOT NULL" : ""),
                    QuoteName(c.outName));
                Notes(t.name, c);
            }
        if (t.attrs)
            for (const Json& a : *t.attrs) {
                const std::string name = a.value("name", "");
                const bool key = name == "PRIMARY_KEY", order = name == "DEFAULT_ORDER", unique = name == "UNIQUE_KEY";
                if (name == "CHANGE_LOG")
                    continue;
                // Only DEFAULT_ORDER passes the flags, so PRIMARY_KEY and UNIQUE_KEY lists ignore
                // the collation and direction bits.
                const std::string list = key || order || unique ? KeyColumns(a["value"], cols, order) : "";
                // The primary key goes into CREATE TABLE itself; the indexes are kept and run
                // after the rows are inserted.
                if (key && !list.empty())
                    defs.push_back("PRIMARY KEY (" + list + ")");
                else if (order && !list.empty())
                    indexes_.push_back(fmt::format("CREATE INDEX {} ON {} ({})", QuoteName(t.name + "_default_order"),
                                                   QuoteName(t.name), list));
                else if (unique && !list.empty())
                    indexes_.push_back(fmt::format("CREATE UNIQUE INDEX {} ON {} ({})",
                                                   QuoteName(t.name + "_unique_key"), QuoteName(t.name), list));
                else if (key || order || unique)
                    std::cerr << "dspacket: note: the table attribute " << name
                              << " does not list columns of the table; it is not exported\n";
                else
                    std::cerr << "dspacket: note: the table attribute " << name << " has no place in SQLite\n";
            }
        std::string sql = "CREATE TABLE " + QuoteName(t.name) + " (";
        for (std::size_t i = 0; i < defs.size(); ++i)
            sql += (i ? ", " : "") + defs[i];
        db_.Exec(sql + ")");
        // The INSERT lists its columns in the order of defs, so Insert must bind in that same
        // order: _row, _parent, then the typed columns.
        t.insert = std::make_unique<Stmt>(
            db_.Prepare(fmt::format("INSERT INTO {} ({}) VALUES ({})", QuoteName(t.name), names, marks)));
    }

    void Insert(Table& t, const RawRow& row, std::size_t n, std::int64_t parent, const std::string& path)
    {
        sqlite3_stmt* s = t.insert->s;
        const Level& cols = *t.level;
        int k = 1;
        // The id counts across the whole table, not per parent. Example: the third row inserted
        // gets _row 3, and its nested rows bind 3 as _parent.
        const std::int64_t id = ++t.rows;
        if (t.hasNested)
            sqlite3_bind_int64(s, k++, id);
        if (t.hasParent)
            sqlite3_bind_int64(s, k++, parent);
        for (std::size_t i = 0; i < cols.size(); ++i)
            if (cols[i].type)
                Bind(s, k++, cols[i], ExportValue(cols[i], row.cells[i], n, path, t.cells[i]), n, path);
        const int rc = sqlite3_step(s);
        // Resetting before any throw leaves the statement ready for the next row, which rebinds
        // every parameter.
        sqlite3_reset(s);
        // A refused row is reported with its packet row number and the extra value 2, rather than
        // as a failure to write the file.
        if (rc == SQLITE_CONSTRAINT)
            throw ToolError{fmt::format("row {}: SQLite refuses the row ({})", n, sqlite3_errmsg(db_.db_)), 2};
        if (rc != SQLITE_DONE)
            db_.Fail("insert into " + t.name);
        // Nested rows are inserted after their parent so they can carry its id; CurrentRows
        // decides which nested rows are written.
        for (std::size_t i = 0; i < cols.size(); ++i)
            if (cols[i].isNested)
                for (const RawRow* r : CurrentRows(row, row.cells[i], n, path + cols[i].outName))
                    Insert(*t.children[i], *r, n, id, path + cols[i].outName + ".");
    }

    static void Bind(sqlite3_stmt* s, int k, const LevelColumn& col, const Cell& c, std::size_t n,
                     const std::string& prefix)
    {
        auto path = [&] { return prefix + col.outName; };
        switch (c.kind) {
        case Cell::Kind::Null:
            // Bit 4 marks a required column, which was created NOT NULL.
            if (col.flags & 4)
                Refuse(n, path(), "", "no value for a required column (SQLite's NOT NULL)");
            sqlite3_bind_null(s, k);
            break;
        case Cell::Kind::Int: sqlite3_bind_int64(s, k, c.i); break;
        case Cell::Kind::UInt:
            // A value above INT64_MAX is refused rather than wrapped to a negative integer.
            if (c.u > static_cast<std::uint64_t>(INT64_MAX))
                Refuse(n, path(), "",
                       fmt::format("the value {} does not fit SQLite's 64-bit integers", std::to_string(c.u)));
            sqlite3_bind_int64(s, k, static_cast<std::int64_t>(c.u));
            break;
        case Cell::Kind::Bool: sqlite3_bind_int(s, k, c.b ? 1 : 0); break;
        case Cell::Kind::Real:
            // SQLite keeps a whole REAL as an integer on disk: -0.0 would read back as 0.0.
            if (c.d == 0 && std::signbit(c.d))
                Refuse(n, path(), "", "SQLite cannot hold the value -0.0 (it reads back as 0.0)");
            sqlite3_bind_double(s, k, c.d);
            break;
        case Cell::Kind::Bytes:
            // An empty value is bound as a zero-length blob instead of through its byte pointer.
            if (c.size == 0)
                sqlite3_bind_zeroblob(s, k, 0);
            else
                sqlite3_bind_blob64(s, k, c.bytes, c.size, SQLITE_STATIC);
            break;
        case Cell::Kind::Text:
            sqlite3_bind_text64(s, k, c.view.data(), c.view.size(), SQLITE_STATIC, SQLITE_UTF8);
            break;
        // Any other kind is stored as NULL.
        default: sqlite3_bind_null(s, k); break;
        }
    }

    Db& db_;
    std::vector<std::unique_ptr<Table>> tables_;
    std::map<std::string, std::string> claimed_;
    std::vector<std::string> names_;
    std::vector<std::string> indexes_;
};

// A row as `show` prints it (nested values as {"status", "rows"}).
Json ShownRow(const Level& level, const RawRow& row)
{
    Json out = Json::array();
    Cell cell;
    for (std::size_t i = 0; i < level.size(); ++i) {
        const LevelColumn& c = level[i];
        const RawCell& raw = row.cells[i];
        // A nested column that has a table becomes an object listing each nested row's status and
        // values. A nested column without one (nested < 0) falls through to DecodeValue like a
        // value column.
        if (c.isNested && raw.nested >= 0) {
            Json status = Json::array(), rows = Json::array();
            for (const RawRow& r : row.nested[static_cast<std::size_t>(raw.nested)].rows) {
                status.push_back(r.status);
                rows.push_back(ShownRow(c.nested, r));
            }
            out.push_back(Json{{"status", std::move(status)}, {"rows", std::move(rows)}});
            continue;
        }
        DecodeValue(c.packetType, raw.blank, raw.p, raw.len, c.cut, cell);
        out.push_back(CellJson(cell));
    }
    return out;
}

// The change log: every row version in packet order, once for each entry
// of the packet's log that names it (its position in the log, the version
// it replaced, the kind of change) or once without.
class Log {
public:
    Log(Db& db, const std::string& name, const Level& level, const Json& attrs) : db_(db), level_(level)
    {
        // Each log line stores the row as the JSON text of ShownRow, plus its version and status,
        // and the log entry columns when an entry names it.
        db.Exec(fmt::format("CREATE TABLE {} (\"version\" INTEGER NOT NULL, \"status\" INTEGER NOT NULL, \"row\" "
                            "TEXT NOT NULL, \"log_position\" INTEGER UNIQUE, \"previous\" INTEGER, \"change\" INTEGER)",
                            QuoteName(name)));
        insert_ = std::make_unique<Stmt>(
            db.Prepare(fmt::format("INSERT INTO {} VALUES (?, ?, ?, ?, ?, ?)", QuoteName(name))));
        name_ = name;
        for (const Json& a : attrs)
            if (a.value("name", "") == "CHANGE_LOG" && a["value"].is_array()) {
                const Json& v = a["value"];
                // CHANGE_LOG is read as a flat list of triples (version, previous, change), and
                // the position is the 1-based triple index. A triple with a part that is not an
                // unsigned number is skipped but still counts toward the position, and an
                // incomplete last triple is ignored. Example: [5,3,1,7,0,2] gives version 5 at
                // position 1 (previous 3, change 1) and version 7 at position 2.
                for (std::size_t i = 0; i + 2 < v.size(); i += 3)
                    if (v[i].is_number_unsigned() && v[i + 1].is_number_unsigned() && v[i + 2].is_number_unsigned())
                        entries_.emplace(v[i].get<std::uint32_t>(),
                                         Entry{static_cast<std::int64_t>(i / 3 + 1), v[i + 1].get<std::int64_t>(),
                                               v[i + 2].get<std::int64_t>()});
            }
    }

    void Row(const RawRow& row, std::size_t slot)
    {
        const std::string text = ShownRow(level_, row).dump();
        // Versions are 1-based slots. A version named by several entries gets several lines, one
        // per entry.
        const auto version = static_cast<std::uint32_t>(slot + 1);
        const auto [from, to] = entries_.equal_range(version);
        if (from == to)
            Put(version, row.status, text, nullptr);
        for (auto it = from; it != to; ++it)
            Put(version, row.status, text, &it->second);
    }

private:
    struct Entry {
        std::int64_t position, previous, change;
    };
    void Put(std::uint32_t version, std::uint8_t status, const std::string& text, const Entry* e)
    {
        sqlite3_stmt* s = insert_->s;
        sqlite3_bind_int64(s, 1, version);
        sqlite3_bind_int(s, 2, status);
        sqlite3_bind_text64(s, 3, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        // All three entry columns start as NULL, so a row without an entry leaves them empty.
        for (int k = 4; k <= 6; ++k)
            sqlite3_bind_null(s, k);
        if (e) {
            sqlite3_bind_int64(s, 4, e->position);
            // A previous of 0 stays NULL. In the example above, version 7 has no previous.
            if (e->previous)
                sqlite3_bind_int64(s, 5, e->previous);
            sqlite3_bind_int64(s, 6, e->change);
        }
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            db_.Fail("insert into " + name_);
    }

    Db& db_;
    const Level& level_;
    std::string name_;
    std::unique_ptr<Stmt> insert_;
    std::multimap<std::uint32_t, Entry> entries_;
};

// Drops a table written by an earlier export together with the tables
// joined to it by "_parent".
void DropExported(Db& db, const std::string& name)
{
    std::vector<std::string> children;
    {
        // Finds every table whose "_parent" foreign key references this table, comparing names
        // without case. The block finalizes q before any table is dropped, so no statement is
        // still running during the drops.
        Stmt q(db.Prepare("SELECT m.name FROM sqlite_schema m, pragma_foreign_key_list(m.name) f WHERE m.type = "
                          "'table' AND f.\"from\" = '_parent' AND f.\"table\" = ?1 COLLATE NOCASE"));
        sqlite3_bind_text(q.s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(q.s) == SQLITE_ROW)
            children.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0)));
    }
    for (const auto& c : children)
        if (AsciiLower(c) != AsciiLower(name))
            DropExported(db, c);
    db.Exec("DROP TABLE IF EXISTS " + QuoteName(name));
}

void Fill(Db& db, PacketSource& source, const Level& level, const Json& attrs, const std::string& table, bool withLog,
          bool replacing)
{
    // Building the Writer checks every name before the old tables are dropped, so a clash leaves
    // the database untouched.
    Writer w(db, level, attrs, table, withLog);
    if (replacing)
        for (const auto& name : w.Names())
            DropExported(db, name);
    w.Create();
    std::unique_ptr<Log> log;
    if (withLog)
        log = std::make_unique<Log>(db, table + "_log", level, attrs);
    else
        for (const Json& a : attrs)
            if (a.value("name", "") == "CHANGE_LOG")
                std::cerr << "dspacket: note: the change log is not exported (--with-log exports it)\n";
    Progress progress("dspacket: export", source.RowCount(), source.RowCount());
    const RowCallback visible = [&](const RawRow& row, std::size_t i) {
        // The visible index is 0-based; i + 1 is the 1-based row number used in messages.
        w.Insert(row, i + 1);
        progress.Step();
    };
    // log is set only with --with-log, and only then is this callback passed to StreamRows.
    const RowCallback all = [&](const RawRow& row, std::size_t slot) { log->Row(row, slot); };
    std::string where;
    if (engine::EngineResult r = StreamRows(source, visible, log ? &all : nullptr, where)) {
        const char* text = engine::DBErrorMessage(r);
        throw ToolError{std::string(text ? text : "error") + (where.empty() ? "" : " (" + where + ")")};
    }
    progress.Phase("indexing");
    // Indexes are created after all rows are in, so the inserts do not have to update them.
    w.CreateIndexes();
    progress.Phase("writing");
}

} // namespace

void ExportSqlite(PacketSource& source, const Level& level, const Json& tableAttrs, const std::string& table,
                  bool withLog, const std::string& outFile)
{
    // SQLite follows a symbolic link to the database itself.
    const std::string& target = outFile;
    // An existing SQLite database is written in place, inside one transaction that keeps its other
    // tables.
    if (IsSqliteFile(target)) {
        try {
            Db db(target, outFile);
            // BEGIN IMMEDIATE takes the write lock before the old tables are dropped.
            db.Exec("BEGIN IMMEDIATE");
            Fill(db, source, level, tableAttrs, table, withLog, true);
            db.Exec("COMMIT");
            db.Close();
        } catch (...) {
            // After a failed write SQLite leaves its journal for the next
            // connection, which rolls the database back: be that connection.
            sqlite3* db = nullptr;
            if (sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
                sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            throw;
        }
        return;
    }
    // Otherwise the database is written to the output file's temporary path; file.Commit is
    // reached only when the whole write and close succeeded.
    OutputFile file(outFile);
    {
        Db db(file.TempPath(), outFile);
        // Written without a journal or syncs, with exclusive locking; a cache_size of -65536 asks
        // for 64 MiB of page cache.
        db.Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE; PRAGMA "
                "cache_size=-65536; BEGIN");
        Fill(db, source, level, tableAttrs, table, withLog, false);
        db.Exec("COMMIT");
        db.Close();
    }
    file.Commit();
}

} // namespace dspacket

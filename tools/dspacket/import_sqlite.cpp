// `dspacket import --from-sqlite TABLE`: the column types from the declared
// types (or --type), widths from --width or the longest value, the primary
// key, the indexes an export wrote, and tables joined by "_parent" to the
// "_row" column as nested tables. Each row goes to the packet as it is read.
#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <unordered_map>

#include <strings.h>
#include <unistd.h>

#include "import.h"
#include "sql_names.h"
#include "import_build.h"
#include "output_file.h"
#include "progress.h"
#include "tool_error.h"
#include "value_text.h"

namespace dspacket {

namespace {

class Db {
public:
    // Owns a read-only connection. Fail throws with SQLite's latest message for this connection,
    // prefixed by the file name.
    explicit Db(const std::string& path) : name_(path)
    {
        // One connection on one thread: no locking inside SQLite.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        // When the open fails, Fail still reads the message from the handle sqlite3_open_v2
        // stored.
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            Fail();
        // Pages read in place rather than copied.
        sqlite3_exec(db_, "PRAGMA mmap_size=1073741824", nullptr, nullptr, nullptr);
    }
    ~Db() { sqlite3_close(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    [[noreturn]] void Fail() { throw ToolError{name_ + ": cannot read (SQLite: " + sqlite3_errmsg(db_) + ")"}; }
    sqlite3* db_ = nullptr;
    std::string name_;
};

// A prepared statement tied to its Db. A prepare error, or any step result other than ROW or DONE,
// throws through Db::Fail. Next returns false once the rows run out.
class Query {
public:
    Query(Db& db, const std::string& sql) : db_(db)
    {
        if (sqlite3_prepare_v2(db.db_, sql.c_str(), -1, &s_, nullptr) != SQLITE_OK)
            db.Fail();
    }
    ~Query() { sqlite3_finalize(s_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    bool Next()
    {
        const int rc = sqlite3_step(s_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            db_.Fail();
        return rc == SQLITE_ROW;
    }
    std::string Text(int i)
    {
        // A null column gives "". The length comes from sqlite3_column_bytes, read after the text,
        // so embedded zero bytes are kept.
        const auto* t = sqlite3_column_text(s_, i);
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(s_, i)))
                 : "";
    }
    std::int64_t Int(int i) { return sqlite3_column_int64(s_, i); }
    Db& db_;
    sqlite3_stmt* s_ = nullptr;
};

// Only compiles the statement and never runs it. ImportSqlite uses it to test whether a table has
// a rowid. sqlite3_finalize accepts the null handle left by a failed prepare.
bool Prepares(Db& db, const std::string& sql)
{
    sqlite3_stmt* s = nullptr;
    const bool ok = sqlite3_prepare_v2(db.db_, sql.c_str(), -1, &s, nullptr) == SQLITE_OK;
    sqlite3_finalize(s);
    return ok;
}

// One value as SQLite gives it: a TEXT or BLOB points into SQLite's row
// (valid until the next step) unless kept, for the rows of nested tables.
struct SqlValue {
    int storage = SQLITE_NULL;
    std::int64_t i = 0;
    double d = 0;
    const char* p = nullptr;
    std::size_t n = 0;
    std::string kept;
    bool own = false;
    // When own is set, Bytes returns the copy in kept; otherwise it returns the pointer into
    // SQLite's current row.
    std::string_view Bytes() const { return own ? std::string_view(kept) : std::string_view(p, n); }
};

// Only the members that match the storage class are set; i, d, p and n of other classes keep
// whatever they held before. With keep, TEXT and BLOB bytes are copied so the value outlives the
// next step; Preload stores child rows this way. An empty BLOB with a null pointer is kept as "".
void Read(sqlite3_stmt* s, int i, SqlValue& v, bool keep)
{
    v.storage = sqlite3_column_type(s, i);
    v.own = false;
    switch (v.storage) {
    case SQLITE_INTEGER: v.i = sqlite3_column_int64(s, i); break;
    case SQLITE_FLOAT: v.d = sqlite3_column_double(s, i); break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const void* p =
            v.storage == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(s, i)) : sqlite3_column_blob(s, i);
        v.p = static_cast<const char*>(p);
        v.n = static_cast<std::size_t>(sqlite3_column_bytes(s, i));
        if (keep) {
            v.kept.assign(v.p ? v.p : "", v.n);
            v.own = true;
        }
        break;
    }
    default: break;
    }
}

std::string Number(std::int64_t i)
{
    char b[32];
    return std::string(b, std::to_chars(b, b + sizeof b, i).ptr);
}

std::string Number(double d)
{
    char b[64];
    return std::string(b, std::to_chars(b, b + sizeof b, d).ptr); // the shortest text that reads back the same
}

// The text form of a value for its column (false for null), in `text`
// (which may point into `scratch` or into the value); values that would
// change on the way (a fraction in an integer column, an integer that a
// float cannot hold exactly) are refused.
bool ValueText(const SqlValue& v, const Column& c, std::size_t row, std::string& scratch, std::string_view& text)
{
    const ValueKind kind = KindOf(c.type);
    switch (v.storage) {
    case SQLITE_NULL: return false;
    case SQLITE_INTEGER: {
        // A Boolean column takes only the integers 0 and 1 and writes them as "true" and "false".
        if (kind == ValueKind::Boolean) {
            if (v.i != 0 && v.i != 1)
                BadValue(row, c.name, Number(v.i), "not true or false");
            text = v.i ? "true" : "false";
            return true;
        }
        // The integer is converted to the column's float width and back. It is refused if the
        // result differs: 16777217 in a single becomes 16777216 and is refused. The 9.2e18 bound
        // keeps the cast back to int64 in range. An accepted value falls through and is written as
        // integer text.
        if (kind == ValueKind::Real) {
            const bool single = TypeName(c.type) == "single";
            const double d = single ? static_cast<double>(static_cast<float>(v.i)) : static_cast<double>(v.i);
            if (!(std::fabs(d) < 9.2e18) || static_cast<std::int64_t>(d) != v.i)
                BadValue(row, c.name, Number(v.i),
                         fmt::format("does not convert to a {} number exactly", TypeName(c.type)));
        }
        if (kind == ValueKind::Bytes)
            BadValue(row, c.name, Number(v.i), "not bytes (a BLOB)");
        // The digits are written into scratch and text points at them. They stay valid until
        // scratch next changes.
        scratch.resize(32);
        scratch.resize(
            static_cast<std::size_t>(std::to_chars(scratch.data(), scratch.data() + 32, v.i).ptr - scratch.data()));
        text = scratch;
        return true;
    }
    case SQLITE_FLOAT:
        // A float in an integer column must be whole, and NaN fails the magnitude test: 3.0 gives
        // "3" and 2.5 is refused. Negative values go through int64 and others through uint64, so
        // values up to 1.8e19 can reach an unsigned column.
        if (kind == ValueKind::Integer || kind == ValueKind::Unsigned) {
            if (v.d != std::floor(v.d) || !(std::fabs(v.d) < 1.8e19))
                BadValue(row, c.name, Number(v.d), "not an integer");
            scratch =
                v.d < 0 ? Number(static_cast<std::int64_t>(v.d)) : fmt::format("{}", static_cast<std::uint64_t>(v.d));
        } else if (kind == ValueKind::Bytes) {
            BadValue(row, c.name, Number(v.d), "not bytes (a BLOB)");
        } else {
            // Other kinds get the shortest text that reads back to the same double: 0.1 gives
            // "0.1".
            scratch = Number(v.d);
        }
        text = scratch;
        return true;
    case SQLITE_BLOB:
        // A BLOB in a bytes column becomes hex text. In any other column its raw bytes are passed
        // on as text for the column's own check.
        if (kind == ValueKind::Bytes) {
            scratch = Hex(reinterpret_cast<const std::uint8_t*>(v.Bytes().data()), v.Bytes().size());
            text = scratch;
        } else {
            text = v.Bytes();
        }
        return true;
    // This covers TEXT values. A bytes column refuses text, because bytes must arrive as a BLOB.
    default:
        if (kind == ValueKind::Bytes)
            BadValue(row, c.name, v.Bytes(), "not bytes (a BLOB)");
        text = v.Bytes();
        return true;
    }
}

// A table and the tables joined to it, as packet levels.
struct Level {
    std::string table;
    std::vector<Column> cols;         // value columns, then one per nested table
    std::vector<std::string> select;  // the SQL columns read, in order
    bool joined = false;              // select[0] is "_row"
    bool child = false;               // select[0] (or [1]) is "_parent"
    // Field numbers count from 1. After sorting they follow the key's declared order, not the
    // column order.
    std::vector<std::uint32_t> keys;  // primary key as field numbers
    // Entries may also carry the 0x8000 and 0x4000 bits that Describe sets from the index.
    std::vector<std::uint32_t> order; // DEFAULT_ORDER from an exported index
    std::vector<std::uint32_t> unique;
    std::vector<std::unique_ptr<Level>> children;
    // The preloaded rows of this child table, grouped by the integer value of their _parent
    // column.
    std::unordered_map<std::int64_t, std::vector<std::vector<SqlValue>>> byParent;
};

// Finds the tables whose _parent column has a foreign key to this table's _row. The parent table
// name is compared without regard to case. Results come in sqlite_schema rowid order, which sets
// the order of the nested columns.
std::vector<std::string> ChildTables(Db& db, const std::string& table)
{
    std::vector<std::string> out;
    Query q(db, "SELECT m.name FROM sqlite_schema m, pragma_foreign_key_list(m.name) f WHERE m.type = 'table' AND "
                "f.\"from\" = '_parent' AND f.\"to\" = '_row' AND f.\"table\" = " +
                    QuoteName(table) + " COLLATE NOCASE ORDER BY m.rowid");
    while (q.Next())
        out.push_back(q.Text(0));
    return out;
}

// Returns the first column whose name matches exactly, case included, or nullptr.
Column* Find(std::vector<Column>& cols, const std::string& name)
{
    for (auto& c : cols)
        if (c.name == name)
            return &c;
    return nullptr;
}

void Describe(Db& db, const std::string& table, bool child, const ImportOptions* o, Level& level)
{
    level.table = table;
    level.child = child;
    const std::vector<std::string> children = ChildTables(db, table);
    struct Info {
        std::string name, decl;
        bool notNull;
        int pk;
    };
    std::vector<Info> infos;
    {
        Query q(db, "PRAGMA table_info(" + QuoteName(table) + ")");
        while (q.Next())
            infos.push_back(Info{q.Text(1), q.Text(2), q.Int(3) != 0, static_cast<int>(q.Int(5))});
    }
    // A table that does not exist gives no rows from table_info.
    if (infos.empty())
        throw ToolError{db.name_ + " has no table " + table};
    // Maps each SQLite column index to a field index, with -1 for _parent and _row. Index entries
    // on those two columns are therefore skipped.
    std::vector<int> fieldOfCid(infos.size(), -1);
    std::vector<std::pair<int, std::uint32_t>> pk;
    if (child)
        level.select.push_back("_parent");
    for (std::size_t cid = 0; cid < infos.size(); ++cid) {
        const Info& in = infos[cid];
        if (child && in.name == "_parent")
            continue;
        // _row is taken out of the values only when the table has child tables. Otherwise it stays
        // an ordinary column.
        if (!children.empty() && in.name == "_row") {
            level.joined = true;
            level.select.insert(level.select.begin() + (child ? 1 : 0), "_row");
            continue;
        }
        Column c;
        c.name = in.name;
        auto t = TypeOfSqlDecl(in.decl);
        if (!t)
            throw ToolError{"column " + c.name + ": the declared type \"" + in.decl + "\" is not understood"};
        c.type = *t;
        const std::string up = AsciiUpper(in.decl);
        // The test uses the upper-cased declaration, so "numeric" matches too. Each such column
        // costs one scan of the whole table.
        if ((up.find("NUMERIC") != std::string::npos || up.find("DECIMAL") != std::string::npos) &&
            up.find('(') == std::string::npos) {
            // Without a precision: whole numbers only make an int64 column.
            Query q(db, "SELECT count(*) FROM " + QuoteName(table) + " WHERE typeof(" + QuoteName(in.name) +
                            ") NOT IN ('integer', 'null')");
            if (q.Next() && q.Int(0) == 0)
                c.type = *ParseTypeName("int64");
        }
        // NOT NULL makes the column required, so a null in it would be refused with status 2.
        c.required = in.notNull;
        const std::string tn = TypeName(c.type);
        // Only string, unicode and varbytes types with width 0 are measured from the data.
        c.measure = (tn.rfind("string(", 0) == 0 || tn.rfind("unicode(", 0) == 0 || tn.rfind("varbytes(", 0) == 0) &&
                    c.type.width == 0;
        fieldOfCid[cid] = static_cast<int>(level.cols.size());
        // table_info gives the column's position in the primary key, counting from 1, and the
        // field number is the column's index plus 1. A column at index 2 is field 3.
        if (in.pk > 0)
            pk.emplace_back(in.pk, static_cast<std::uint32_t>(level.cols.size() + 1));
        level.select.push_back(in.name);
        level.cols.push_back(std::move(c));
    }
    if (o) {
        // --type replaces the type and stops measurement. It is applied before --width, so --width
        // can size a column that --type has just made text.
        for (const auto& w : o->types) {
            const auto eq = w.find('=');
            Column* c = eq == std::string::npos ? nullptr : Find(level.cols, w.substr(0, eq));
            const auto t = eq == std::string::npos ? std::nullopt : ParseTypeName(w.substr(eq + 1));
            if (!c || !t)
                throw ToolError{"--type " + w + ": not a column's name=type (e.g. id=int64)"};
            c->type = *t;
            c->measure = false;
        }
        for (const auto& w : o->widths) {
            const auto eq = w.find('=');
            Column* c = Find(level.cols, w.substr(0, eq));
            // atoi turns a non-number into 0, which is refused, as is a --width with no '='. The
            // width must be 1 to 65000, on a type written with a size in parentheses. "nome=50"
            // gives string(50).
            const int n = eq == std::string::npos ? 0 : std::atoi(w.c_str() + eq + 1);
            const std::string tn = c ? TypeName(c->type) : "";
            const bool sized =
                tn.rfind("string(", 0) == 0 || tn.rfind("unicode(", 0) == 0 || tn.rfind("varbytes(", 0) == 0;
            if (!c || n < 1 || n > 65000 || !sized)
                throw ToolError{"--width " + w + ": not a text or bytes column's name=width"};
            c->type = *ParseTypeName(tn.substr(0, tn.find('(')) + fmt::format("({})", n));
            c->measure = false;
        }
    }
    std::sort(pk.begin(), pk.end());
    for (const auto& [pos, field] : pk)
        level.keys.push_back(field);
    std::vector<std::string> indexes;
    {
        Query q(db, "PRAGMA index_list(" + QuoteName(table) + ")");
        while (q.Next())
            indexes.push_back(q.Text(1));
    }
    // Only indexes named <table>_default_order or <table>_unique_key, in any case, are read.
    for (const auto& name : indexes) {
        const bool isOrder = strcasecmp(name.c_str(), (table + "_default_order").c_str()) == 0;
        const bool isUnique = strcasecmp(name.c_str(), (table + "_unique_key").c_str()) == 0;
        if (!isOrder && !isUnique)
            continue;
        Query x(db, "PRAGMA index_xinfo(" + QuoteName(name) + ")");
        while (x.Next()) {
            const std::int64_t cid = x.Int(1);
            // Only key entries of index_xinfo are read, so the auxiliary rowid entry is skipped.
            // Expression and rowid entries, whose cid is negative, are skipped too, as are _parent
            // and _row.
            if (x.Int(5) == 0 || cid < 0 || cid >= static_cast<std::int64_t>(fieldOfCid.size()) ||
                fieldOfCid[static_cast<std::size_t>(cid)] < 0)
                continue;
            std::uint32_t v = static_cast<std::uint32_t>(fieldOfCid[static_cast<std::size_t>(cid)] + 1);
            // Only in the order list: a descending index column sets 0x8000 and NOCASE collation
            // sets 0x4000.
            if (isOrder && x.Int(3))
                v |= 0x8000;
            if (isOrder && x.Text(4) == "NOCASE")
                v |= 0x4000;
            (isOrder ? level.order : level.unique).push_back(v);
        }
    }
    for (const auto& name : children) {
        auto sub = std::make_unique<Level>();
        Describe(db, name, true, nullptr, *sub);
        Column c;
        // The nested column takes the child table's name with a "<table>_" prefix removed, when
        // something follows that prefix. For table pedido, child pedido_itens becomes itens; any
        // other name is kept whole.
        c.name =
            name.size() > table.size() + 1 && strncasecmp(name.c_str(), (table + "_").c_str(), table.size() + 1) == 0
                ? name.substr(table.size() + 1)
                : name;
        c.isNested = true;
        // This is a copy of the child's columns, so Measure copies them again once widths are set.
        c.nested = sub->cols;
        level.cols.push_back(std::move(c));
        level.children.push_back(std::move(sub));
    }
}

// The quoted select names joined by ", ". Result column i of the SELECT is therefore select[i].
std::string SelectList(const Level& level)
{
    std::string names;
    for (const auto& n : level.select)
        names += (names.empty() ? "" : ", ") + QuoteName(n);
    return names;
}

// The widths of measured columns from their longest values.
void Measure(Db& db, Level& level)
{
    std::vector<std::pair<Column*, int>> measured;
    // k tracks SQL result positions. It starts past _parent and _row and moves only on value
    // columns, since nested columns have no SQL column. In a child that has _row, the first value
    // column is at index 2.
    for (std::size_t i = 0, k = (level.joined ? 1 : 0) + (level.child ? 1 : 0); i < level.cols.size(); ++i)
        if (!level.cols[i].isNested) {
            if (level.cols[i].measure)
                measured.emplace_back(&level.cols[i], static_cast<int>(k));
            ++k;
        }
    if (!measured.empty()) {
        // One full scan per level that has measured columns. ValueText can raise BadValue here, so
        // a bad value fails before any row is written.
        Query q(db, "SELECT " + SelectList(level) + " FROM " + QuoteName(level.table));
        SqlValue v;
        std::string scratch;
        std::string_view text;
        std::size_t row = 0;
        while (q.Next()) {
            ++row;
            for (auto& [c, i] : measured) {
                Read(q.s_, i, v, false);
                if (!ValueText(v, *c, row, scratch, text))
                    continue;
                const auto n = StoredLength(c->type, text);
                // Any stored length over 65000 is refused with status 2. A nullopt length is not
                // counted.
                if (n && *n > 65000)
                    BadValue(row, c->name, text, "longer than 65000");
                if (n)
                    c->longest = std::max(c->longest, static_cast<std::int32_t>(*n));
            }
        }
        // Widths are applied after the scan. A column that held only nulls gets width 1.
        for (auto& [c, i] : measured)
            ApplyMeasure(*c);
    }
    // Children are measured after the parent. Their columns are copied back into the nested
    // column, because FieldsJson reads c.nested.
    std::size_t j = 0;
    for (auto& c : level.cols)
        if (c.isNested) {
            Measure(db, *level.children[j]);
            c.nested = level.children[j]->cols;
            ++j;
        }
}

// Refuses a key that a packet cannot hold: a value in more than one row
// (SQLite lets a key other than the row id hold several nulls).
void CheckKey(Db& db, const Level& level, const std::vector<std::uint32_t>& key, const char* what)
{
    // Field numbers are masked with 0x3FFF, which drops the index bits, and reduced by 1 to find
    // each column. GROUP BY puts nulls in one group, so two null keys count as a repeat. The first
    // repeat found is reported: a key (a,b) repeated twice shows "1, 'x'" in 2 rows.
    if (key.empty())
        return;
    std::string cols, quoted, names;
    for (std::uint32_t f : key) {
        const std::string& n = level.cols[(f & 0x3FFF) - 1].name;
        cols += (cols.empty() ? "" : ", ") + QuoteName(n);
        quoted += (quoted.empty() ? "quote(" : " || ', ' || quote(") + QuoteName(n) + ")";
        names += (names.empty() ? "" : ", ") + n;
    }
    Query q(db, "SELECT " + quoted + ", count(*) FROM " + QuoteName(level.table) + " GROUP BY " + cols +
                    " HAVING count(*) > 1 LIMIT 1");
    if (q.Next())
        throw ToolError{fmt::format("{} {}: the value {} stands in {} rows; a packet's {} holds each value once",
                                    key.size() > 1 ? "key columns" : "key column", names, q.Text(0), q.Int(1), what),
                        2};
}

// Loads every row of each child table, and of its children recursively, into memory grouped by the
// integer value of _parent, its first selected column. Rows are read in rowid order, so nested
// rows keep the order they were stored in. keep copies the bytes because the rows outlive the
// statement.
void Preload(Db& db, Level& level)
{
    for (auto& child : level.children) {
        Query q(db, "SELECT " + SelectList(*child) + " FROM " + QuoteName(child->table) + " ORDER BY rowid");
        const int n = static_cast<int>(child->select.size());
        while (q.Next()) {
            std::vector<SqlValue> values(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i)
                Read(q.s_, i, values[static_cast<std::size_t>(i)], true);
            child->byParent[values[0].i].push_back(std::move(values));
        }
        Preload(db, *child);
    }
}

class RowWriter {
public:
    explicit RowWriter(PacketBuilder& out) : out_(out) {}

    // Writes one row of a level. n is the top-level row number, used in messages for nested rows
    // too.
    void Row(const Level& level, const std::vector<SqlValue>& values, std::size_t n)
    {
        out_.BeginRow();
        // k skips a child's _parent. When the table is joined, this row's _row becomes the id that
        // nested rows are looked up by.
        std::size_t k = level.child ? 1 : 0;
        std::int64_t id = 0;
        if (level.joined)
            id = values[k++].i;
        std::size_t j = 0;
        for (const Column& c : level.cols) {
            // Each nested column writes the count of preloaded child rows for this id, even when
            // it is 0, then writes each of those rows recursively.
            if (c.isNested) {
                const Level& sub = *level.children[j++];
                const auto it = sub.byParent.find(id);
                const std::size_t count = it == sub.byParent.end() ? 0 : it->second.size();
                out_.BeginNested(static_cast<std::uint32_t>(count));
                for (std::size_t r = 0; r < count; ++r)
                    Row(sub, it->second[r], n);
                continue;
            }
            const SqlValue& v = values[k++];
            const ValueKind kind = KindOf(c.type);
            // An integer in an integer or unsigned column goes straight to Integer. Everything
            // else goes through ValueText, and a null goes to Null.
            if (v.storage == SQLITE_INTEGER && (kind == ValueKind::Integer || kind == ValueKind::Unsigned))
                out_.Integer(n, c, v.i);
            else if (ValueText(v, c, n, scratch_, text_))
                out_.Text(n, c, text_);
            else
                out_.Null(n, c);
        }
    }

private:
    PacketBuilder& out_;
    std::string scratch_;
    std::string_view text_;
};

Json KeyAttr(const char* name, const std::vector<std::uint32_t>& keys)
{
    // An attribute holding the name, a fixed type code and the list of field numbers.
    return Json{{"name", name}, {"type", "0x00820002"}, {"value", keys}};
}

} // namespace

void ImportSqlite(const std::string& inName, const ImportOptions& o, const std::string& outFile)
{
    // The order of steps matters. Widths and keys must be settled before PacketBuilder fixes the
    // metadata, and children must be preloaded before the parent scan.
    Db db(inName);
    Level level;
    Describe(db, o.sqliteTable, false, &o, level);
    Measure(db, level);
    // A unique key is checked only when there is no primary key. Only one of the two becomes an
    // attribute.
    CheckKey(db, level, level.keys, "primary key");
    if (level.keys.empty())
        CheckKey(db, level, level.unique, "unique key");
    Json attrs = Json::array();
    // The exported default-order index wins; otherwise the primary key gives the order.
    std::vector<std::uint32_t> order = level.order.empty() ? level.keys : level.order;
    if (!order.empty())
        attrs.push_back(KeyAttr("DEFAULT_ORDER", order));
    if (!level.keys.empty())
        attrs.push_back(KeyAttr("PRIMARY_KEY", level.keys));
    else if (!level.unique.empty())
        attrs.push_back(KeyAttr("UNIQUE_KEY", level.unique));
    Preload(db, level);
    std::int64_t count = 0;
    // The count is taken only when stderr is a terminal. Otherwise Progress gets a total of 0.
    if (::isatty(2)) { // for the progress display only
        Query q(db, "SELECT count(*) FROM " + QuoteName(level.table));
        if (q.Next())
            count = q.Int(0);
    }
    // Rows in the order they were stored: by row id, or by the key of a
    // table without one.
    std::string orderBy;
    // A WITHOUT ROWID table has no rowid, so this probe fails to prepare and the key gives the
    // order. A table with neither gets no ORDER BY.
    if (Prepares(db, "SELECT rowid FROM " + QuoteName(level.table) + " LIMIT 0"))
        orderBy = " ORDER BY rowid";
    else if (!level.keys.empty()) {
        for (std::uint32_t f : level.keys)
            orderBy += (orderBy.empty() ? " ORDER BY " : ", ") + QuoteName(level.cols[f - 1].name);
    }
    PacketBuilder packet(level.cols, attrs);
    {
        Query q(db, "SELECT " + SelectList(level) + " FROM " + QuoteName(level.table) + orderBy);
        Progress progress("dspacket: import", static_cast<std::uint64_t>(count), static_cast<std::uint64_t>(count));
        RowWriter writer(packet);
        const int n = static_cast<int>(level.select.size());
        // The values are reused for every row and are not kept. Each row is fully written before
        // the next step replaces SQLite's data.
        std::vector<SqlValue> values(static_cast<std::size_t>(n));
        std::size_t row = 0;
        while (q.Next()) {
            for (int i = 0; i < n; ++i)
                Read(q.s_, i, values[static_cast<std::size_t>(i)], false);
            writer.Row(level, values, ++row);
            progress.Step();
        }
        progress.Phase("writing");
    }
    const std::vector<std::uint8_t> bytes = packet.Finish();
    // When the packet carries key attributes, CheckPacket must accept the finished bytes.
    // Otherwise the import ends with status 2 and nothing is saved.
    if (!attrs.empty())
        if (engine::EngineResult r = CheckPacket(bytes)) {
            const char* text = engine::DBErrorMessage(r);
            throw ToolError{fmt::format("the packet built from table {} does not open: {}", level.table,
                                        text ? text : std::to_string(r)),
                            2};
        }
    // The file is written only after every row and check has passed.
    SaveFile(outFile, bytes);
}

} // namespace dspacket

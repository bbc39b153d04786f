// `dspacket export --csv` (RFC 4180 through libcsv) and `--jsonl`.
#include <csv.h>

#include <cstdio>

#include "export.h"
#include "progress.h"
#include "tool_error.h"

namespace dspacket {

namespace {

using Cells = std::vector<std::optional<std::string>>;

void Header(const std::vector<LevelColumn>& cols, const std::string& prefix, bool flatten,
            std::vector<std::string>& out)
{
    for (const auto& c : cols) {
        if (!c.fields) {
            out.push_back(prefix + c.name);
            continue;
        }
        if (!flatten)
            throw ToolError{"column " + prefix + c.name +
                            " is a nested table, which CSV cannot hold (--flatten writes one line per nested row)"};
        Header(LevelColumns(*c.fields), prefix + c.name + ".", flatten, out);
    }
}

std::size_t Width(const std::vector<LevelColumn>& cols)
{
    std::size_t n = 0;
    for (const auto& c : cols)
        n += c.fields ? Width(LevelColumns(*c.fields)) : 1;
    return n;
}

// The lines of one row: the row's values, repeated for each current row of
// its nested tables (one line with empty nested values when there are none).
std::vector<Cells> Expand(const std::vector<LevelColumn>& cols, const Json& row)
{
    std::vector<Cells> lines(1);
    for (std::size_t i = 0; i < cols.size(); ++i) {
        if (!cols[i].fields) {
            const auto text = CellText(row[i], cols[i].name);
            for (auto& l : lines)
                l.push_back(text);
            continue;
        }
        const auto nestedCols = LevelColumns(*cols[i].fields);
        std::vector<Cells> sub;
        if (row[i].is_object())
            for (const Json* r : CurrentRows(row[i]))
                for (auto& l : Expand(nestedCols, *r))
                    sub.push_back(std::move(l));
        if (sub.empty())
            sub.emplace_back(Width(nestedCols));
        std::vector<Cells> joined;
        for (const auto& l : lines)
            for (const auto& s : sub) {
                joined.push_back(l);
                joined.back().insert(joined.back().end(), s.begin(), s.end());
            }
        lines.swap(joined);
    }
    return lines;
}

// Appends one field: as it is when it needs no quotes, else quoted by libcsv.
// A null value is an empty field; an empty text is "" so that it stays
// distinct from null.
void Field(std::string& line, const std::optional<std::string>& v, std::string& buf)
{
    if (!v)
        return;
    const bool quote = v->empty() || v->find_first_of(",\"\r\n") != std::string::npos || v->front() == ' ' ||
                       v->front() == '\t' || v->back() == ' ' || v->back() == '\t';
    if (!quote) {
        line += *v;
        return;
    }
    buf.resize(v->size() * 2 + 2);
    const std::size_t n = csv_write(buf.data(), buf.size(), v->data(), v->size());
    line.append(buf.data(), n);
}

void Put(const std::string& s, std::FILE* out)
{
    if (std::fwrite(s.data(), 1, s.size(), out) != s.size())
        throw ToolError{"cannot write the output"};
}

} // namespace

void ExportCsv(const Json& shown, bool flatten, std::FILE* out)
{
    const auto cols = LevelColumns(shown["fields"]);
    std::vector<std::string> names;
    Header(cols, "", flatten, names);
    std::string line, buf;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i)
            line += ',';
        Field(line, names[i], buf);
    }
    line += "\r\n";
    Put(line, out);
    const Json& rows = shown["rows"];
    Progress progress("dspacket: export", shown["visible"].size());
    for (const Json& i : shown["visible"]) {
        for (const Cells& cells : Expand(cols, rows[i.get<std::size_t>()])) {
            line.clear();
            for (std::size_t c = 0; c < cells.size(); ++c) {
                if (c)
                    line += ',';
                Field(line, cells[c], buf);
            }
            line += "\r\n";
            Put(line, out);
        }
        progress.Step();
    }
}

namespace {

Json RowObject(const std::vector<LevelColumn>& cols, const Json& row)
{
    Json o = Json::object();
    for (std::size_t i = 0; i < cols.size(); ++i) {
        if (!cols[i].fields) {
            CellText(row[i], cols[i].name);
            o[cols[i].name] = row[i];
            continue;
        }
        if (!row[i].is_object()) {
            o[cols[i].name] = nullptr;
            continue;
        }
        const auto nestedCols = LevelColumns(*cols[i].fields);
        Json list = Json::array();
        for (const Json* r : CurrentRows(row[i]))
            list.push_back(RowObject(nestedCols, *r));
        o[cols[i].name] = std::move(list);
    }
    return o;
}

} // namespace

void ExportJsonl(const Json& shown, std::FILE* out)
{
    const auto cols = LevelColumns(shown["fields"]);
    const Json& rows = shown["rows"];
    Progress progress("dspacket: export", shown["visible"].size());
    for (const Json& i : shown["visible"]) {
        Put(RowObject(cols, rows[i.get<std::size_t>()]).dump() + "\n", out);
        progress.Step();
    }
}

} // namespace dspacket

// `dspacket export --csv` (RFC 4180 through libcsv) and `--jsonl`.
#include <csv.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "export.h"
#include "tool_error.h"

namespace dspacket {

namespace {

// Output gathered in a buffer and written in large blocks.
class Buffered {
public:
    // One block plus slack is reserved, because a whole row is appended before FlushIfFull checks
    // the size.
    Buffered(std::FILE* out, std::string name) : out_(out), name_(std::move(name)) { buf_.reserve(kBlock + 4096); }
    void FlushIfFull()
    {
        if (buf_.size() >= kBlock)
            Flush();
    }
    void Flush()
    {
        // errno here is the one left by the failed fwrite.
        if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), out_) != buf_.size())
            throw ToolError{name_ + ": cannot write (" + std::strerror(errno) + ")"};
        buf_.clear();
    }

protected:
    static constexpr std::size_t kBlock = 1 << 20;
    std::FILE* out_;
    std::string name_;
    std::string buf_;
};

using Line = std::vector<std::optional<std::string>>;

// Writes the header line in its constructor; a nested column is refused there unless flatten is
// set.
class Csv final : public RowSink, Buffered {
public:
    Csv(const Level& level, bool flatten, std::FILE* out, std::string name)
        : Buffered(out, std::move(name)), level_(level)
    {
        std::vector<std::string> names;
        Header(level, "", flatten, names);
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i)
                buf_ += ',';
            Quoted(names[i]);
        }
        buf_ += "\r\n";
        for (const auto& c : level)
            nested_ = nested_ || c.isNested;
        cells_.resize(level.size());
    }

    void Row(const RawRow& row, std::size_t n) override
    {
        // With nested columns, a row becomes one line per nested row through Expand. Otherwise its
        // fields are written straight into the buffer.
        if (nested_) {
            for (const Line& line : Expand(level_, row, n, "")) {
                for (std::size_t i = 0; i < line.size(); ++i) {
                    if (i)
                        buf_ += ',';
                    // A null gives nothing between the commas, whereas an empty text is written as
                    // "".
                    if (line[i])
                        Quoted(*line[i]);
                }
                buf_ += "\r\n";
            }
        } else {
            for (std::size_t i = 0; i < level_.size(); ++i) {
                if (i)
                    buf_ += ',';
                Field(ExportValue(level_[i], row.cells[i], n, "", cells_[i]));
            }
            buf_ += "\r\n";
        }
        FlushIfFull();
    }
    void Finish() override { Flush(); }

private:
    static void Header(const Level& level, const std::string& prefix, bool flatten, std::vector<std::string>& out)
    {
        for (const auto& c : level) {
            if (!c.isNested) {
                out.push_back(prefix + c.outName);
                continue;
            }
            if (!flatten)
                throw ToolError{"column " + prefix + c.outName +
                                " is a nested table, which CSV cannot hold (--flatten writes one line per nested row)"};
            Header(c.nested, prefix + c.outName + ".", flatten, out);
        }
    }

    // Counts the leaf columns. Example: (a, nested (b, nested (c, d))) gives 1 + 1 + 2 = 4.
    static std::size_t Width(const Level& level)
    {
        std::size_t n = 0;
        for (const auto& c : level)
            n += c.isNested ? Width(c.nested) : 1;
        return n;
    }

    // The lines of one row: its values once for each current row of each of
    // its nested tables in turn, the columns of the other nested tables left
    // empty; one line with empty nested columns when there are no nested rows.
    std::vector<Line> Expand(const Level& level, const RawRow& row, std::size_t n, const std::string& prefix)
    {
        Line base;
        std::vector<std::pair<std::size_t, std::size_t>> slots; // (column, first cell of its nested columns)
        for (std::size_t i = 0; i < level.size(); ++i) {
            const LevelColumn& c = level[i];
            if (c.isNested) {
                slots.emplace_back(i, base.size());
                // A nested column reserves empty slots, which each line of its nested rows fills
                // in.
                base.resize(base.size() + Width(c.nested));
                continue;
            }
            Cell cell;
            std::string text;
            if (CellText(ExportValue(c, row.cells[i], n, prefix, cell), text))
                base.emplace_back(std::move(text));
            else
                base.emplace_back(std::nullopt);
        }
        std::vector<Line> out;
        // Example: with nested X rows x1, x2 and a nested Y row y1, the row gives three lines: x1
        // with Y empty, then x2, then y1 with X empty.
        for (const auto& [col, first] : slots) {
            const LevelColumn& c = level[col];
            for (const RawRow* r : CurrentRows(row, row.cells[col], n, prefix + c.outName))
                for (Line& sub : Expand(c.nested, *r, n, prefix + c.outName + ".")) {
                    out.push_back(base);
                    // Each sub line has Width(c.nested) entries and overwrites the reserved slots
                    // starting at first.
                    std::move(sub.begin(), sub.end(), out.back().begin() + static_cast<std::ptrdiff_t>(first));
                }
        }
        if (out.empty())
            out.push_back(std::move(base));
        return out;
    }

    // A text field: as it is when it needs no quotes, else quoted by libcsv.
    // An empty text is "" so that it stays distinct from null.
    void Quoted(std::string_view v)
    {
        // Quotes are needed for an empty text, a leading or trailing space or tab, or any comma,
        // double quote, CR or LF.
        bool quote = v.empty() || v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t';
        for (std::size_t i = 0; i < v.size() && !quote; ++i)
            quote = v[i] == ',' || v[i] == '"' || v[i] == '\r' || v[i] == '\n';
        if (!quote) {
            buf_ += v;
            return;
        }
        const std::size_t at = buf_.size();
        // The worst case doubles every character and adds two enclosing quotes; the buffer is then
        // cut to the length csv_write reports.
        buf_.resize(at + v.size() * 2 + 2);
        buf_.resize(at + csv_write(buf_.data() + at, v.size() * 2 + 2, v.data(), v.size()));
    }

    void Field(const Cell& c)
    {
        char num[32];
        switch (c.kind) {
        case Cell::Kind::Int: buf_.append(num, std::to_chars(num, num + sizeof num, c.i).ptr); break;
        case Cell::Kind::UInt: buf_.append(num, std::to_chars(num, num + sizeof num, c.u).ptr); break;
        case Cell::Kind::Bool: buf_ += c.b ? "true" : "false"; break;
        // Reals are printed the way the JSON library prints numbers, as --jsonl writes them.
        case Cell::Kind::Real: buf_ += Json(c.d).dump(); break;
        case Cell::Kind::Text:
        case Cell::Kind::Bytes: Quoted(c.view); break;
        default: break; // null: an empty field
        }
    }

    const Level& level_;
    bool nested_ = false;
    std::vector<Cell> cells_;
};

class Jsonl final : public RowSink, Buffered {
public:
    Jsonl(const Level& level, std::FILE* out, std::string name) : Buffered(out, std::move(name)), level_(level) {}

    void Row(const RawRow& row, std::size_t n) override
    {
        buf_ += Object(level_, row, n, "").dump();
        buf_ += '\n';
        FlushIfFull();
    }
    void Finish() override { Flush(); }

private:
    // A nested column becomes an array of objects, one per current nested row, with dotted paths
    // for messages.
    Json Object(const Level& level, const RawRow& row, std::size_t n, const std::string& prefix)
    {
        Json o = Json::object();
        for (std::size_t i = 0; i < level.size(); ++i) {
            const LevelColumn& c = level[i];
            const RawCell& raw = row.cells[i];
            if (!c.isNested) {
                o[c.outName] = CellJson(ExportValue(c, raw, n, prefix, cell_));
                continue;
            }
            const auto rows = CurrentRows(row, raw, n, prefix + c.outName);
            // A column with no nested table becomes null, which keeps it distinct from an empty
            // array.
            if (raw.nested < 0) {
                o[c.outName] = nullptr;
                continue;
            }
            Json list = Json::array();
            for (const RawRow* r : rows)
                list.push_back(Object(c.nested, *r, n, prefix + c.outName + "."));
            o[c.outName] = std::move(list);
        }
        return o;
    }

    const Level& level_;
    Cell cell_;
};

} // namespace

std::unique_ptr<RowSink> CsvSink(const Level& level, bool flatten, std::FILE* out, const std::string& outName)
{
    return std::make_unique<Csv>(level, flatten, out, outName);
}

std::unique_ptr<RowSink> JsonlSink(const Level& level, std::FILE* out, const std::string& outName)
{
    return std::make_unique<Jsonl>(level, out, outName);
}

} // namespace dspacket

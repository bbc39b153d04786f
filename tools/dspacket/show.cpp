// JSON form of a binary packet.
#include <fmt/format.h>

#include <cstring>

#include "engine/bcd.h"
#include "engine/dsintf.h"
#include "engine/packetformat.h"
#include "engine/packetreader.h"
#include "packet_json.h"
#include "packet_source.h"
#include "packet_value.h"
#include "value_text.h"

namespace dspacket {

using namespace engine;

namespace {

// 255 gives "0x000000FF".
std::string Hex32(std::uint32_t v) { return fmt::format("0x{:08X}", v); }

Json ValueJson(std::uint32_t type, const std::uint8_t* p, std::uint32_t len, std::int32_t width)
{
    Cell cell;
    DecodeValue(type, 0, p, len, width, cell);
    return CellJson(cell);
}

// The dsIncInDelta bit is removed before decoding. An array holds a 4-byte count followed by
// elements of the fixed size that CheckPacketType reports: with a count of 3 and size 4, the
// elements start at offsets 4, 8 and 12. A varying value skips a length prefix of SizeBits(t)
// bytes.
Json AttrValue(const PacketAttr& a)
{
    const std::uint32_t t = a.type & ~dsIncInDelta;
    if (t & dsArrayFldType) {
        Json list = Json::array();
        const std::uint32_t n = Rd32(a.value);
        std::uint32_t vs = 0;
        CheckPacketType(t & ~dsArrayFldType, true, &vs);
        for (std::uint32_t i = 0; i < n; ++i)
            list.push_back(ValueJson(t & ~dsArrayFldType, a.value + 4 + i * vs, vs, 0));
        return list;
    }
    if (IsVarying(t)) {
        const std::uint32_t w = SizeBits(t);
        return ValueJson(t, a.value + w, static_cast<std::uint32_t>(a.size - w), 0);
    }
    return ValueJson(t, a.value, static_cast<std::uint32_t>(a.size), 0);
}

Json Attrs(const std::vector<PacketAttr>& attrs)
{
    Json list = Json::array();
    for (const auto& a : attrs) {
        Json j;
        // Attribute names are 8-bit text and are converted like string values.
        j["name"] = Latin(reinterpret_cast<const std::uint8_t*>(a.name.data()), a.name.size());
        j["type"] = Hex32(a.type);
        j["value"] = AttrValue(a);
        list.push_back(j);
    }
    return list;
}

// The engine's field descriptors at a level come in the same order as the packet's columns, so
// index i pairs them. "width" is written only for the listed types, and "decimals" only for BCD.
Json Fields(const DSEXTRACT& x, int level, IDSBase* table)
{
    const auto& L = x.levels()[static_cast<std::size_t>(level)];
    std::vector<DSFLDDesc> f(L.cols.size());
    table->GetFieldDescs(f.data());
    Json list = Json::array();
    for (std::size_t i = 0; i < L.cols.size(); ++i) {
        const DSFLDDesc& d = f[i];
        const PacketColumn& c = L.cols[i];
        Json j;
        j["name"] = Latin(reinterpret_cast<const std::uint8_t*>(d.szName), std::strlen(d.szName));
        const char* tn = FieldTypeName(d.iFldType);
        j["type"] = tn ? std::string(tn) : std::to_string(d.iFldType);
        j["type_code"] = d.iFldType;
        j["size"] = d.iFldLen;
        const auto t = d.iFldType;
        const bool isBcd = t == fldBCD || t == fldFMTBCD;
        if (t == fldZSTRING || t == fldUNICODE || t == fldWIDESTRING || t == fldBYTES || t == fldVARBYTES || isBcd ||
            t == fldADT || t == fldTABLE || t == fldARRAY)
            j["width"] = d.iUnits1;
        if (isBcd)
            j["decimals"] = d.iUnits2;
        j["subtype"] = d.iFldSubType;
        j["flags"] = d.iFldAttr;
        j["packet_type"] = Hex32(c.type);
        j["attrs"] = Attrs(c.attrs);
        // Parent ids count from 1; an id of 0 or one past the list writes no "parent".
        if (d.iFieldIDParent != 0 && d.iFieldIDParent <= f.size())
            j["parent"] = Latin(reinterpret_cast<const std::uint8_t*>(f[d.iFieldIDParent - 1].szName),
                                std::strlen(f[d.iFieldIDParent - 1].szName));
        // Nested tables recurse with the embedded dataset of field i + 1; when the engine cannot
        // give it, "fields" is left out.
        if (c.nested >= 0) {
            DSRef<IDSBase> n;
            if (table->GetEmbeddedDS(static_cast<std::uint32_t>(i + 1), n.put()) == DBERR_NONE)
                j["fields"] = Fields(x, c.nested, n.get());
        }
        list.push_back(j);
    }
    return list;
}

// Collects rows into JSON while the reader walks them.
class JsonRows final : public RowVisitor {
public:
    JsonRows(const DSEXTRACT& x, std::vector<std::vector<std::int32_t>> widths) : x_(x), widths_(std::move(widths)) {}
    Json status = Json::array(), rows = Json::array();

    // Each row adds its status byte to the current frame's status list and starts an empty row.
    EngineResult BeginRow(int, std::uint8_t st) override
    {
        Frame& f = Top();
        f.status->push_back(st);
        f.row = Json::array();
        return DBERR_NONE;
    }
    EngineResult Value(int level, std::uint32_t col, std::uint8_t blank, const std::uint8_t* p,
                       std::uint32_t len) override
    {
        Frame& f = Top();
        const PacketColumn& c = x_.levels()[static_cast<std::size_t>(level)].cols[col];
        DecodeValue(c.type, blank, p, len, widths_[static_cast<std::size_t>(level)][col], cell_);
        f.row.push_back(CellJson(cell_));
        return DBERR_NONE;
    }
    // A nested table gets its own frame whose lists live in the frame itself; Top re-aims the
    // pointers at them.
    EngineResult BeginNested(int, std::uint32_t, std::int32_t) override
    {
        stack_.push_back(Frame{});
        stack_.back().nestedStatus = Json::array();
        stack_.back().nestedRows = Json::array();
        stack_.back().status = &stack_.back().nestedStatus;
        stack_.back().rows = &stack_.back().nestedRows;
        return DBERR_NONE;
    }
    // The finished nested frame is moved out before popping. Its status and rows become one
    // object, which is appended as the next value of the enclosing row.
    EngineResult EndNested(int, std::uint32_t) override
    {
        Frame done = std::move(stack_.back());
        stack_.pop_back();
        Json j;
        j["status"] = std::move(done.nestedStatus);
        j["rows"] = std::move(done.nestedRows);
        Top().row.push_back(std::move(j));
        return DBERR_NONE;
    }
    EngineResult EndRow(int) override
    {
        Frame& f = Top();
        f.rows->push_back(std::move(f.row));
        return DBERR_NONE;
    }

private:
    // `status` and `rows` point at the lists that receive this level's rows: the visitor's own
    // members for the outer frame, the frame's own members for a nested one.
    struct Frame {
        Json* status = nullptr;
        Json* rows = nullptr;
        Json row;
        Json nestedStatus, nestedRows;
    };
    // Creates the outer frame on first use. A nested frame's pointers are set again on every call
    // because growing `stack_` can move frames and leave pointers into their old place.
    Frame& Top()
    {
        if (stack_.empty()) {
            stack_.push_back(Frame{&status, &rows, Json::array(), {}, {}});
        }
        Frame& f = stack_.back();
        if (stack_.size() > 1) {
            f.status = &f.nestedStatus;
            f.rows = &f.nestedRows;
        }
        return f;
    }
    const DSEXTRACT& x_;
    std::vector<std::vector<std::int32_t>> widths_;
    std::vector<Frame> stack_;
    Cell cell_;
};

// Records iUnits1 as the cut width for ZSTRING columns and 0 for all others, then recurses into
// nested tables. It appends to out[level], so `out` must already have one entry per level.
void Widths(const DSEXTRACT& x, int level, IDSBase* t, std::vector<std::vector<std::int32_t>>& out)
{
    const auto& L = x.levels()[static_cast<std::size_t>(level)];
    std::vector<DSFLDDesc> f(L.cols.size());
    t->GetFieldDescs(f.data());
    auto& w = out[static_cast<std::size_t>(level)];
    for (std::size_t i = 0; i < f.size(); ++i) {
        w.push_back(f[i].iFldType == fldZSTRING ? f[i].iUnits1 : 0);
        if (L.cols[i].nested >= 0) {
            DSRef<IDSBase> n;
            if (t->GetEmbeddedDS(static_cast<std::uint32_t>(i + 1), n.put()) == DBERR_NONE)
                Widths(x, L.cols[i].nested, n.get(), out);
        }
    }
}

} // namespace

// The engine table loads the packet first and rejects a damaged one; only then does the extract
// parse the same bytes for metadata and widths.
EngineResult PacketSource::Open(const std::vector<std::uint8_t>& packet, bool xmlInput)
{
    xml_ = xmlInput;
    if (EngineResult r = CreateDSBase(table_.put()))
        return r;
    // An empty packet still passes a non-null pointer, with size 0.
    const std::uint8_t* data = packet.empty() ? reinterpret_cast<const std::uint8_t*>("") : packet.data();
    if (EngineResult r = table_->AppendData(data, packet.size(), 1))
        return r;
    if (EngineResult r = x_.Open(data, packet.size()))
        return r;
    if (EngineResult r = x_.ReadMetadata())
        return r;
    widths_.assign(x_.levels().size(), {});
    dspacket::Widths(x_, 0, table_.get(), widths_);
    return DBERR_NONE;
}

Json PacketSource::Header() const
{
    // XML input has no binary header to report.
    if (xml_)
        return nullptr;
    const PacketHeader& h = x_.header();
    Json header;
    header["magic"] = Hex32(h.magic);
    header["major"] = h.major;
    header["minor"] = h.minor;
    header["header_size"] = h.headerSize;
    header["columns"] = h.columns;
    header["rows"] = h.rows;
    header["flags"] = h.flags;
    header["row_data_offset"] = h.rowDataOffset;
    return header;
}

Json PacketSource::Fields() const { return dspacket::Fields(x_, 0, table_.get()); }

Json PacketSource::TableAttrs() const { return Attrs(x_.levels()[0].tableAttrs); }

// A fresh cursor over the table follows the default order, moving one step at a time until a move
// fails. The 1-based record numbers become row indexes.
EngineResult PacketSource::VisibleRows(std::vector<std::uint32_t>& rows) const
{
    rows.clear();
    DSRef<IDSCursor> c;
    if (EngineResult r = CreateDSCursor(c.put()))
        return r;
    if (EngineResult r = c->InitCursor(table_.get()))
        return r;
    while (c->MoveRelative(1) == DBERR_NONE) {
        std::uint32_t recNo = 0;
        c->GetRecordNumber(&recNo);
        rows.push_back(recNo - 1);
    }
    return DBERR_NONE;
}

EngineResult PacketSource::ReadRows(RowVisitor& v, std::string& where)
{
    EngineResult r = x_.ReadRows(v);
    // On failure, `where` names the byte where the reader stopped.
    if (r)
        where = fmt::format("row data near byte {}", x_.rowsEnd());
    return r;
}

// Metadata is written before the rows are walked, and the default-order visible list comes last.
// Any failure returns at once, leaving `out` partly filled.
EngineResult ShowPacket(const std::vector<std::uint8_t>& packet, bool xmlInput, Json& out, std::string& where)
{
    PacketSource source;
    if (EngineResult r = source.Open(packet, xmlInput))
        return r;
    out = Json::object();
    out["header"] = source.Header();
    out["fields"] = source.Fields();
    out["table_attrs"] = source.TableAttrs();
    JsonRows rows(source.Extract(), source.Widths());
    if (EngineResult r = source.ReadRows(rows, where))
        return r;
    out["status"] = rows.status;
    out["rows"] = rows.rows;
    std::vector<std::uint32_t> visible;
    if (EngineResult r = source.VisibleRows(visible))
        return r;
    out["visible"] = visible;
    return DBERR_NONE;
}

} // namespace dspacket

// Writing a binary packet as an XML document: the exact text of the XML
// packet form, written directly (no formatting library in the way).
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/packetformat.h"
#include "engine/packetreader.h"
#include "engine/xmlnames.h"
#include "engine/xmlpacket.h"
#include "engine/xmlvalues.h"

namespace engine {

// xmlOFF is listed as supported here, but PacketToXml below answers it with DBERR_NOTSUPPORTED.
bool XmlModeSupported(std::int32_t mode) noexcept { return mode == xmlOFF || mode == xmlON || mode == xmlUTF8; }

namespace {

using xmlv::TextCtx;

// It builds the document while the packet reader walks the rows. Names must run before Fields and
// ReadRows, because both index attrNames_ and rowTags_ by level.
class XmlWriter final : public RowVisitor {
public:
    XmlWriter(const DSEXTRACT& x, const TextCtx& ctx, const TextCtx& meta, std::string& out)
        : x_(x), ctx_(ctx), meta_(meta), out_(out)
    {
        // BeginRow refuses to go past kMaxFrames. Reserving that many up front means push_back
        // never reallocates the frames, whose content strings other calls append to.
        frames_.reserve(kMaxFrames);
    }

    EngineResult Names()
    {
        const auto& lv = x_.levels();
        attrNames_.resize(lv.size());
        // Every level starts with the tag ROW. Levels reached through a nested column get a longer
        // tag in the second loop.
        rowTags_.assign(lv.size(), "ROW");
        // The running number counts columns across all levels from 1, so fallback names such as
        // "xF7" do not depend on the level.
        std::uint32_t running = 0;
        for (std::size_t l = 0; l < lv.size(); ++l) {
            // RowState and the unchanged-list attribute are reserved on every row, so no column
            // may take either name.
            std::set<std::string> taken{"RowState", kUnchangedAttr};
            for (const auto& c : lv[l].cols) {
                ++running;
                // A column named exactly RowState fails the whole write instead of being renamed.
                if (c.name == "RowState")
                    return DBERR_NA;
                // the characters that may not stand in an attribute name become "_";
                // a name still not valid, or taken by an earlier column, gets the
                // column's running number instead
                std::string n = c.name;
                // strchr also matches the terminating NUL, so ch != 0 keeps NUL bytes from being
                // turned into "_". For example, "Unit Price" becomes "Unit_Price".
                for (char& ch : n)
                    if (std::strchr(" !#$%()*?", ch) && ch != 0)
                        ch = '_';
                std::string text; // in the document's encoding (names need no escaping)
                xmlv::AppendText8(text, reinterpret_cast<const std::uint8_t*>(n.data()), n.size(), meta_);
                if (!xmlv::IsXmlName(n) || taken.count(n) || !NameFitsDocument(n, text)) {
                    n = "xF" + std::to_string(running);
                    while (taken.count(n))
                        n += '_';
                    text = n;
                }
                taken.insert(n);
                attrNames_[l].push_back(text);
            }
            // A nested column's child level uses "ROW" plus that column's attribute name as its
            // row tag. For example, a column written as "Items" gives child rows the tag
            // "ROWItems".
            for (std::size_t c = 0; c < lv[l].cols.size(); ++c)
                if (lv[l].cols[c].nested >= 0)
                    rowTags_[static_cast<std::size_t>(lv[l].cols[c].nested)] = "ROW" + attrNames_[l][c];
        }
        return DBERR_NONE;
    }

    // Outside UTF-8 a name written with a character reference, or holding a
    // double-byte character, is no attribute name the document can hold.
    bool NameFitsDocument(const std::string& name, const std::string& text) const
    {
        if (meta_.utf8)
            return true;
        if (text.find('&') != std::string::npos)
            return false;
        const xmlv::CodePageMap* src = meta_.text ? meta_.text : meta_.cp;
        // Code page 65001, which PacketToXml loads for UTF-8 metadata, is kept out of this test.
        // Any other multi-byte page rejects a name with a byte at or above 0x80.
        const bool doubleByte = src && src->multiByte && src->codePage != 65001;
        if (doubleByte)
            for (char ch : name)
                if (static_cast<unsigned char>(ch) >= 0x80)
                    return false;
        return true;
    }

    // Attribute values are stored with their length prefix for varying types. The prefix of
    // SizeBits bytes is skipped so that AppendValue gets the bare value.
    EngineResult Attr(const PacketAttr& a, const xmlv::KnownAttr* known)
    {
        const std::uint32_t type = a.type & ~dsIncInDelta;
        const std::uint8_t* v = a.value;
        std::size_t n = a.size;
        if (IsVarying(type)) {
            const std::uint32_t w = SizeBits(type);
            v += w;
            n -= w;
        }
        // A known attribute of XML type boolean that is stored as a fixed integer or boolean is
        // written as TRUE when any of its bytes is nonzero, whatever its width.
        if (known && known->type && std::strcmp(known->type, "boolean") == 0 && !(type & dsArrayFldType) &&
            !IsVarying(type) &&
            (BaseType(type) == dsfldINT || BaseType(type) == dsfldUINT || BaseType(type) == dsfldBOOL)) {
            bool any = false;
            for (std::size_t i = 0; i < n; ++i)
                any = any || v[i] != 0;
            out_ += any ? "TRUE" : "FALSE";
            return DBERR_NONE;
        }
        // Attribute values are written with the metadata context, not the row values' context.
        return xmlv::AppendValue(out_, type, v, n, meta_);
    }

    void Text(const std::string& s)
    {
        xmlv::AppendText8(out_, reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), meta_);
    }

    // <PARAM Name= Value= Type= Roundtrip=/>
    EngineResult Param(const PacketAttr& a)
    {
        const char* tn = xmlv::XmlTypeName(a.type);
        if (!tn)
            return DBERR_FIELDTYPENOTSUPPORTEDXML;
        out_ += "<PARAM Name=\"";
        Text(a.name);
        out_ += "\" Value=\"";
        if (EngineResult r = Attr(a, nullptr))
            return r;
        out_ += '"';
        // The Type attribute is left out only for a plain 8-bit string that is not an array, so a
        // PARAM without Type reads as a string.
        if (BaseType(a.type) != dsfldZSTRING || (a.type & dsArrayFldType)) {
            out_ += " Type=\"";
            out_ += tn;
            out_ += '"';
        }
        if (a.type & dsIncInDelta)
            out_ += " Roundtrip=\"True\"";
        out_ += "/>";
        return DBERR_NONE;
    }

    // Known attributes become attributes of the PARAMS tag, and the others become PARAM child
    // elements. The children are collected first because every attribute must be written before
    // the tag is closed. With no children, the tag closes itself.
    EngineResult Params(const std::vector<PacketAttr>& attrs)
    {
        out_ += "<PARAMS";
        std::vector<const PacketAttr*> elems;
        for (const auto& a : attrs) {
            const auto* k = xmlv::FindKnownAttr(a.name, false);
            if (!k) {
                elems.push_back(&a);
                continue;
            }
            out_ += ' ';
            out_ += a.name;
            out_ += "=\"";
            if (EngineResult r = Attr(a, k))
                return r;
            out_ += '"';
        }
        if (elems.empty()) {
            out_ += "/>";
            return DBERR_NONE;
        }
        out_ += '>';
        for (const auto* a : elems)
            if (EngineResult r = Param(*a))
                return r;
        out_ += "</PARAMS>";
        return DBERR_NONE;
    }

    // The FIELDS block of one level is written, recursing into a nested column's level, so each
    // FIELD element of a nested column holds its child level's FIELDS and PARAMS.
    EngineResult Fields(int li)
    {
        const PacketLevel& L = x_.levels()[static_cast<std::size_t>(li)];
        out_ += "<FIELDS>";
        for (std::size_t c = 0; c < L.cols.size(); ++c) {
            const PacketColumn& col = L.cols[c];
            const char* tn = xmlv::XmlTypeName(col.type);
            if (!tn)
                return DBERR_FIELDTYPENOTSUPPORTEDXML;
            const std::string& an = attrNames_[static_cast<std::size_t>(li)][c];
            out_ += "<FIELD";
            std::string plain;
            xmlv::AppendText8(plain, reinterpret_cast<const std::uint8_t*>(col.name.data()), col.name.size(), meta_);
            // fieldname is written only when the column's own name, encoded, differs from the
            // attribute name that Names chose.
            if (plain != an) {
                out_ += " fieldname=\"";
                out_ += plain;
                out_ += '"';
            }
            out_ += " attrname=\"";
            out_ += an;
            out_ += "\" fieldtype=\"";
            out_ += tn;
            out_ += '"';
            if (col.flags & fldAttrREADONLY)
                out_ += " readonly=\"true\"";
            if (col.flags & fldAttrREQUIRED)
                out_ += " required=\"true\"";
            if (col.flags & fldAttrHIDDEN)
                out_ += " hidden=\"true\"";
            if (col.flags & fldAttrLINK)
                out_ += " linkfield=\"true\"";
            // For fixed bytes, WIDTH comes from the type's size. Otherwise only the first WIDTH
            // attribute of the column, if any, is written.
            const bool fixedBytes = BaseType(col.type) == dsfldBYTES && !IsVarying(col.type);
            if (fixedBytes) {
                out_ += " WIDTH=\"" + std::to_string(SizeBits(col.type)) + '"';
            } else {
                for (const auto& a : col.attrs)
                    if (a.name == "WIDTH") {
                        out_ += " WIDTH=\"";
                        if (EngineResult r = Attr(a, nullptr))
                            return r;
                        out_ += '"';
                        break;
                    }
            }
            std::vector<const PacketAttr*> elems;
            for (const auto& a : col.attrs) {
                // WIDTH has already been written and FIELDPROPS is not written at all, so both are
                // skipped here.
                if (a.name == "WIDTH" || a.name == "FIELDPROPS")
                    continue;
                const auto* k = xmlv::FindKnownAttr(a.name, false);
                if (!k) {
                    elems.push_back(&a);
                    continue;
                }
                out_ += ' ';
                out_ += a.name;
                out_ += "=\"";
                if (EngineResult r = Attr(a, k))
                    return r;
                out_ += '"';
            }
            if (elems.empty() && col.nested < 0) {
                out_ += "/>";
                continue;
            }
            out_ += '>';
            for (const auto* a : elems)
                if (EngineResult r = Param(*a))
                    return r;
            if (col.nested >= 0) {
                if (EngineResult r = Fields(col.nested))
                    return r;
                if (EngineResult r = Params(x_.levels()[static_cast<std::size_t>(col.nested)].tableAttrs))
                    return r;
            }
            out_ += "</FIELD>";
        }
        out_ += "</FIELDS>";
        return DBERR_NONE;
    }

    // --- rows ---
    EngineResult BeginRow(int level, std::uint8_t status) override
    {
        // Row nesting deeper than kMaxFrames fails with DBERR_NA.
        if (frames_.size() >= kMaxFrames)
            return DBERR_NA;
        // The tag is opened without '>', because the row's values are appended to it as attributes
        // until EndRow.
        std::string& dest = Dest();
        const std::string& tag = rowTags_[static_cast<std::size_t>(level)];
        dest += '<';
        dest += tag;
        if (status != 0) {
            dest += " RowState=\"";
            dest += std::to_string(status);
            dest += '"';
        }
        // The parent is the frame on top before this push, or -1 for a top-level row.
        frames_.push_back(Frame{level, static_cast<int>(frames_.size()) - 1, {}, {}});
        return DBERR_NONE;
    }

    EngineResult Value(int level, std::uint32_t col, std::uint8_t blank, const std::uint8_t* p,
                       std::uint32_t len) override
    {
        // Column numbers in the unchanged list count from 1, so column index 2 is listed as 3.
        if (blank == BLANK_NOTCHANGED) {
            // left out like a null, but listed on the row so that it reads
            // back as unchanged rather than as null
            frames_.back().unchanged.push_back(col + 1);
            return DBERR_NONE;
        }
        if (blank)
            return DBERR_NONE; // null values are left out
        const PacketColumn& c = x_.levels()[static_cast<std::size_t>(level)].cols[col];
        // A varying value without bytes has not been fetched, and it cannot be written.
        if (!p && IsVarying(c.type))
            return DBERR_DELAYEDFETCHNOTSUPPORTEDXML;
        // Value attributes go where the open row's tag was written, which is the parent's content
        // or the document. Nested rows go into the frame's own content, so attributes can still
        // join the opening tag after nested rows were seen.
        std::string& dest = Owner();
        dest += ' ';
        dest += attrNames_[static_cast<std::size_t>(level)][col];
        dest += "=\"";
        // Row values are written with ctx_, the document's code page, not the metadata context.
        if (EngineResult r = xmlv::AppendValue(dest, c.type, p, len, ctx_))
            return r;
        dest += '"';
        return DBERR_NONE;
    }

    // A negative count means the nested rows were not fetched, and this is refused. Otherwise the
    // wrapper element named for the column opens in the row's content, and child rows land inside
    // it through Dest.
    EngineResult BeginNested(int level, std::uint32_t col, std::int32_t count) override
    {
        if (count < 0)
            return DBERR_DELAYEDFETCHNOTSUPPORTEDXML;
        std::string& content = frames_.back().content;
        content += '<';
        content += attrNames_[static_cast<std::size_t>(level)][col];
        content += '>';
        return DBERR_NONE;
    }

    EngineResult EndNested(int level, std::uint32_t col) override
    {
        std::string& content = frames_.back().content;
        content += "</";
        content += attrNames_[static_cast<std::size_t>(level)][col];
        content += '>';
        return DBERR_NONE;
    }

    EngineResult EndRow(int level) override
    {
        // The frame is popped first, so Dest now returns the same string that holds this row's
        // open tag.
        Frame f = std::move(frames_.back());
        frames_.pop_back();
        std::string& dest = Dest();
        // The unchanged columns are written as one space-separated list, such as "3 7", after the
        // value attributes.
        if (!f.unchanged.empty()) {
            dest += ' ';
            dest += kUnchangedAttr;
            dest += "=\"";
            for (std::size_t i = 0; i < f.unchanged.size(); ++i) {
                if (i)
                    dest += ' ';
                dest += std::to_string(f.unchanged[i]);
            }
            dest += '"';
        }
        // A row without nested content closes its own tag. Otherwise its buffered content follows,
        // then a closing tag with the level's row tag.
        if (f.content.empty()) {
            dest += "/>";
        } else {
            dest += '>';
            dest += f.content;
            dest += "</";
            dest += rowTags_[static_cast<std::size_t>(level)];
            dest += '>';
        }
        return DBERR_NONE;
    }

private:
    // This is the deepest row nesting that BeginRow accepts.
    static constexpr std::size_t kMaxFrames = 80;
    struct Frame {
        int level;
        int parent; // frame whose content holds this row's tag, -1: the document
        std::string content;
        std::vector<std::uint32_t> unchanged; // column numbers (from 1) of unchanged values
    };
    // Where the tag of a new row goes: the open row's nested content, or the document.
    std::string& Dest() { return frames_.empty() ? out_ : frames_.back().content; }
    // Where the attributes of the open row go.
    std::string& Owner()
    {
        const int p = frames_.back().parent;
        return p < 0 ? out_ : frames_[static_cast<std::size_t>(p)].content;
    }

    // The packet, both contexts and the output string are held by reference, so they must outlive
    // the writer.
    const DSEXTRACT& x_;
    const TextCtx& ctx_;  // row values
    const TextCtx& meta_; // names and attribute values
    std::string& out_;
    // Attribute names indexed by level and then by column, each one already in the document's
    // encoding.
    std::vector<std::vector<std::string>> attrNames_;
    std::vector<std::string> rowTags_;
    std::vector<Frame> frames_;
};

} // namespace

EngineResult PacketToXml(const std::uint8_t* packet, std::size_t size, std::int32_t mode, std::int32_t codePage,
                         DSPacket* out, bool utf8Metadata) noexcept
{
    // Only xmlON and xmlUTF8 produce a document.
    if (!out || !packet)
        return DBERR_INVALIDPARAM;
    if (mode != xmlON && mode != xmlUTF8)
        return DBERR_NOTSUPPORTED;
    // Any exception from the reader, the code page tables or string growth is reported as
    // DBERR_NOMEMORY.
    try {
        DSEXTRACT x;
        if (EngineResult r = x.Open(packet, size))
            return r;
        if (EngineResult r = x.ReadMetadata())
            return r;
        const auto cp = xmlv::CodePageMap::Get(codePage);
        // The document is UTF-8 when the mode has the xmlXMLUTF8 bit. Otherwise it is 8-bit in the
        // given code page.
        TextCtx ctx{cp.get(), (mode & xmlXMLUTF8) != 0};
        // With utf8Metadata set, names and attribute texts are read as UTF-8 through meta.text,
        // while row values keep the code page.
        const auto utf8Cp = utf8Metadata ? xmlv::CodePageMap::Get(65001) : nullptr;
        TextCtx meta{cp.get(), ctx.utf8, utf8Cp.get()};
        std::string doc;
        // The reservation is a guess of one and a half times the packet's size plus room for the
        // fixed text.
        doc.reserve(size + size / 2 + 256);
        doc += ctx.utf8 ? "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>  "
                        : "<?xml version=\"1.0\" standalone=\"yes\"?>  ";
        doc += "<DATAPACKET Version=\"2.0\"><METADATA>";
        XmlWriter w(x, ctx, meta, doc);
        // The order matters: names first, then the top level's FIELDS and PARAMS inside METADATA,
        // then the rows.
        if (EngineResult r = w.Names())
            return r;
        if (EngineResult r = w.Fields(0))
            return r;
        if (EngineResult r = w.Params(x.levels()[0].tableAttrs))
            return r;
        doc += "</METADATA><ROWDATA>";
        if (EngineResult r = x.ReadRows(w))
            return r;
        doc += "</ROWDATA></DATAPACKET>";
        // out is written only after the whole document has been built, so every failure returns
        // before out is changed.
        out->assign(doc.begin(), doc.end());
    } catch (...) {
        return DBERR_NOMEMORY;
    }
    return DBERR_NONE;
}

} // namespace engine

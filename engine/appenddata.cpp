// DSBASE::AppendData: building a table from a binary packet.
#include <cstring>
#include <strings.h>
#include <unordered_map>

#include "engine/bcd.h"
#include "engine/dstable.h"
#include "engine/fieldlayout.h"
#include "engine/hugepages.h"
#include "engine/masterdetail.h"
#include "engine/packetformat.h"
#include "engine/packetreader.h"
#include "engine/xmlpacket.h"

namespace engine {

namespace {

// Compares attribute names without regard to case, so a packet's "lcid" matches "LCID".
bool NameIs(const std::string& n, const char* s) { return strcasecmp(n.c_str(), s) == 0; }

// Integer value of a fixed integer/boolean attribute.
bool AttrInt(const PacketAttr& a, std::int64_t* out)
{
    // The delta-carry flag is masked off so that it does not change how the value's type is read.
    const std::uint32_t t = a.type & ~dsIncInDelta;
    // An array or varying-length value holds no single fixed integer, so it is refused.
    if ((t & (dsArrayFldType | dsVaryingFldType)) != 0)
        return false;
    const std::uint32_t base = BaseType(t), size = SizeBits(t);
    if (base != dsfldINT && base != dsfldUINT && base != dsfldBOOL)
        return false;
    // The byte count must equal the size the type declares; a 4-byte INT carrying only 2 bytes is
    // refused rather than read in part.
    if (a.size != size)
        return false;
    std::uint64_t v = 0;
    // Bytes are joined little-endian, byte i into bits 8i to 8i+7; for example, bytes 0x34 0x12
    // give 0x1234.
    for (std::uint32_t i = 0; i < size; ++i)
        v |= std::uint64_t{a.value[i]} << (8 * i);
    // Sign extension for signed types narrower than 8 bytes: a 2-byte INT 0xFFFE has bit 15 set,
    // so bits 16 to 63 are filled and the result is -2. Unsigned and boolean values stay
    // zero-extended.
    if (base == dsfldINT && size < 8 && (v >> (8 * size - 1)) & 1)
        v |= ~std::uint64_t{0} << (8 * size);
    *out = static_cast<std::int64_t>(v);
    return true;
}

// Elements of a uint16 / uint32 array attribute.
bool AttrArray(const PacketAttr& a, std::uint32_t elemSize, std::vector<std::uint32_t>& out)
{
    // Layout is a 4-byte element count followed by that many elements of elemSize bytes each;
    // callers pass 2 or 4, and the type's size must match.
    const std::uint32_t t = a.type & ~dsIncInDelta;
    if (!(t & dsArrayFldType) || SizeBits(t) != elemSize || a.size < 4)
        return false;
    const std::uint32_t n = Rd32(a.value);
    // The size must match exactly, so 3 uint16 elements need 4 + 6 = 10 bytes. Widening n to
    // size_t keeps n * elemSize from wrapping in 32 bits.
    if (a.size != 4 + std::size_t{n} * elemSize)
        return false;
    out.clear();
    for (std::uint32_t i = 0; i < n; ++i)
        out.push_back(elemSize == 2 ? Rd16(a.value + 4 + 2 * i) : Rd32(a.value + 4 + 4 * i));
    return true;
}

// Copies the attribute's bytes into an OptParam so that they outlive the packet buffer.
OptParam Keep(const PacketAttr& a)
{
    OptParam p;
    p.name = a.name;
    // The delta-carry flag is added for names that CarriedIntoDeltas picks, on top of any flag the
    // type already had.
    p.type = a.type | (CarriedIntoDeltas(a.name) ? dsIncInDelta : 0u);
    p.value.assign(a.value, a.value + a.size);
    return p;
}

} // namespace

// Stores the rows of a packet into a table and its nested tables.
class TableLoader final : public RowVisitor {
public:
    // With topFields, the top level's columns are those fields of the table
    // (by index); its other fields are null in the rows read.
    TableLoader(DSBASE* top, const DSEXTRACT& x, const std::vector<std::uint32_t>* topFields = nullptr)
        : x_(x), topFields_(topFields)
    {
        // Maps each packet level to its table. Level 0 is the top table, and a column with nested
        // >= 0 makes its nested table the table of that level. A level whose parent is still null
        // when reached stays null, and BeginRow then rejects its rows.
        const auto& lv = x.levels();
        tables_.assign(lv.size(), nullptr);
        slot_.assign(lv.size(), 0);
        link_.assign(lv.size(), 0);
        tables_[0] = top;
        for (std::size_t l = 0; l < lv.size(); ++l)
            for (std::size_t c = 0; c < lv[l].cols.size(); ++c)
                if (lv[l].cols[c].nested >= 0 && tables_[l])
                    tables_[static_cast<std::size_t>(lv[l].cols[c].nested)] =
                        tables_[l]->Nested(static_cast<std::uint32_t>(c));
    }

    // Slots are 1-based while attrs is 0-based, hence s - 1. The row's status byte from the packet
    // becomes its attribute.
    EngineResult BeginRow(int level, std::uint8_t status) override
    {
        DSBASE* t = tables_[static_cast<std::size_t>(level)];
        if (!t)
            return DBERR_DATAPACKETMISMATCH;
        const std::uint32_t s = t->d_.AddSlot();
        t->d_.attrs[s - 1] = status;
        // A detail row takes the link that BeginNested set for its level. slotsOfLink_ lists the
        // slots of each link, so the rows of one master value can be found.
        if (level > 0) {
            const std::uint32_t link = link_[static_cast<std::size_t>(level)];
            t->d_.links[s - 1] = link;
            t->slotsOfLink_[link].push_back(s);
        } else if (topFields_ && topFields_->size() < t->d_.fields.size()) {
            // fields no packet carries are null, as AddField left them in the rows before
            std::uint8_t* rec = t->d_.Rec(s);
            // Walks the table's fields and topFields_ in step, so topFields_ must be ascending.
            // For example, with fields 0 to 4 and topFields_ {0,2,3}, fields 1 and 4 are set to
            // BLANK_NULL.
            std::size_t next = 0;
            for (std::uint32_t i = 0; i < t->d_.fields.size(); ++i) {
                if (next < topFields_->size() && (*topFields_)[next] == i)
                    ++next;
                else
                    rec[t->d_.fields[i].iNullOffsInRec] = BLANK_NULL;
            }
        }
        // Remembered so that Value and BeginNested of this row write into this slot.
        slot_[static_cast<std::size_t>(level)] = s;
        return DBERR_NONE;
    }

    EngineResult Value(int level, std::uint32_t col, std::uint8_t blank, const std::uint8_t* p,
                       std::uint32_t len) override
    {
        DSBASE* t = tables_[static_cast<std::size_t>(level)];
        // On the top level of an append, the packet's column number is translated to the table's
        // field index.
        if (level == 0 && topFields_)
            col = (*topFields_)[col];
        const DSFLDDesc& f = t->d_.fields[col];
        std::uint8_t* rec = t->d_.Rec(slot_[static_cast<std::size_t>(level)]);
        std::uint8_t* v = rec + f.iFldOffsInRec;
        // A modified, non-delta row whose blob or nested-table value is marked as not changed
        // takes the handle and null byte of its original version's row. Both versions then refer
        // to the same stored value.
        if (blank == BLANK_NOTCHANGED && (f.iFldType == fldTABLE || f.iFldType == fldBLOB) && !t->d_.isDelta &&
            (t->d_.attrs[slot_[static_cast<std::size_t>(level)] - 1] & dsRecModified)) {
            // the value of the row's original version, written once with it
            const std::uint32_t org = OriginalOf(*t, slot_[static_cast<std::size_t>(level)]);
            if (org != 0) {
                const std::uint8_t* o = t->d_.Rec(org);
                std::memcpy(v, o + f.iFldOffsInRec, 4);
                rec[f.iNullOffsInRec] = o[f.iNullOffsInRec];
                return DBERR_NONE;
            }
        }
        // Any nonzero blank code is stored as the field's null indicator, and the value bytes are
        // not written.
        if (blank) {
            rec[f.iNullOffsInRec] = blank;
            return DBERR_NONE;
        }
        const std::size_t flen = static_cast<std::size_t>(f.iFldLen);
        switch (f.iFldType) {
        case fldZSTRING: {
            // At most flen - 1 bytes are kept, leaving room for the terminator, and copying stops
            // at the first zero byte in the packet. With flen 11 and packet bytes "abc\0...", n is
            // 3.
            std::size_t n = std::min<std::size_t>(len, flen - 1);
            const void* z = n ? std::memchr(p, 0, n) : nullptr;
            if (z)
                n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(z) - p);
            std::memcpy(v, p, n);
            break;
        }
        case fldUNICODE:
        case fldVARBYTES: {
            // A 2-byte length prefix followed by at most flen - 2 bytes; with flen 12 and a
            // 20-byte value, n is 10 and the rest is cut.
            const std::size_t n = std::min<std::size_t>(len, flen - 2);
            Wr16(v, static_cast<std::uint32_t>(n));
            std::memcpy(v + 2, p, n);
            break;
        }
        case fldBLOB: {
            std::uint32_t id;
            // With no body in the packet, the length word itself (bit 31 set) is stored in place
            // of a blob id. Otherwise the body goes into the blob store and its id is stored.
            if (!p)
                id = len; // not fetched: the length word with bit 31
            else
                id = t->d_.blobs.Add(std::vector<std::uint8_t>(p, p + len));
            Wr32(v, id);
            break;
        }
        case fldBCD:
        case fldFMTBCD:
            // Stored in the column's precision and scale, as a value put
            // through a cursor would be: a packet's image may carry more digits
            // than its column keeps, and cutting its bytes would change the
            // number. A value whose integer part does not fit is damaged data.
            // A packet carries 32 digits at most, so no more are kept of it.
            if (NormalizeBcd(p, static_cast<std::int32_t>(len), StoredBcdPrecision(f.iUnits1), f.iUnits2, v,
                             static_cast<std::int32_t>(flen)) != DBERR_NONE)
                return DBERR_DATAPACKETMISMATCH;
            break;
        // These types have no bytes written into the record here.
        case fldADT:
        case fldARRAY:
        case fldREF: break;
        // Fixed types copy at most the field's length; a shorter packet value leaves the rest of
        // the field as it was.
        default: std::memcpy(v, p, std::min<std::size_t>(len, flen)); break;
        }
        return DBERR_NONE;
    }

    EngineResult BeginNested(int level, std::uint32_t col, std::int32_t count) override
    {
        DSBASE* t = tables_[static_cast<std::size_t>(level)];
        DSBASE* n = t->Nested(col);
        const int nl = x_.levels()[static_cast<std::size_t>(level)].cols[col].nested;
        if (!n || nl < 0)
            return DBERR_DATAPACKETMISMATCH;
        // Each nested value in a master row gets a new link number from the nested table's
        // counter. Numbers start at 1 because slotsOfLink_ already holds entry 0.
        const std::uint32_t link = ++n->nextLink_;
        // Bit 31 of the stored word is a flag, so link numbers must stay below it.
        if (link >= 0x80000000u)
            return DBERR_DATAPACKETMISMATCH;
        // Grows the list so the new link is a valid index for BeginRow.
        n->slotsOfLink_.resize(link + 1);
        std::uint8_t* rec = t->d_.Rec(slot_[static_cast<std::size_t>(level)]);
        // The master's nested field holds the link, with bit 31 set when the packet gives a
        // negative count.
        Wr32(rec + t->d_.fields[col].iFldOffsInRec, link | (count < 0 ? 0x80000000u : 0u));
        // The rows that follow on the nested level attach to this link in BeginRow.
        link_[static_cast<std::size_t>(nl)] = link;
        return DBERR_NONE;
    }
    // Nothing is needed at the ends, since BeginRow and BeginNested overwrite the per-level state.
    EngineResult EndNested(int, std::uint32_t) override { return DBERR_NONE; }
    EngineResult EndRow(int) override { return DBERR_NONE; }

private:
    // The original version of a modified row from the table's log, when it
    // was read before the row (0 otherwise).
    std::uint32_t OriginalOf(const DSBASE& t, std::uint32_t slot)
    {
        // A table's original-version map is built once per loader and reused for its later rows.
        auto it = originals_.find(&t);
        if (it == originals_.end())
            it = originals_.emplace(&t, t.OriginalVersions()).first;
        const auto f = it->second.find(slot);
        // Returns 0 when the slot has no entry, its entry is 0, or the original lies at or after
        // the slot and so has not been read yet. Slot 7 with original 3 gives 3; with original 9
        // it gives 0.
        return f == it->second.end() || f->second == 0 || f->second >= slot ? 0 : f->second;
    }
    // Per-table cache that OriginalOf fills on first use.
    std::unordered_map<const DSBASE*, std::unordered_map<std::uint32_t, std::uint32_t>> originals_;
    const DSEXTRACT& x_;
    const std::vector<std::uint32_t>* topFields_;
    std::vector<DSBASE*> tables_;
    // Per level: the slot of the current row, and the link the level's rows attach to.
    std::vector<std::uint32_t> slot_, link_;
};

namespace {

// Copies a packet's text into a string field of `room` bytes (its width, the
// terminator after it) whose bytes are all zero: up to the first zero byte,
// at most room - 1 bytes; `avail` bytes can be read from src. Whole words are
// moved, the bytes after the text in them cleared, so the field's bytes after
// the text stay zero. Returns the length copied.
inline std::size_t CopyText(std::uint8_t* dst, const std::uint8_t* src, std::size_t len, std::size_t room,
                            std::size_t avail)
{
    // low(b) masks the first b bytes of a word (the low bytes, as the masks assume a little-endian
    // layout). At b >= 8 it is all ones, avoiding a 64-bit shift; low(3) is 0xFFFFFF.
    auto low = [](std::size_t bytes) { return bytes >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * bytes)) - 1; };
    // The most bytes that may be copied: the packet length, capped by the field's width.
    const std::size_t max = std::min(len, room - 1);
    if (max < 8) {
        // With fewer than 9 bytes of room or fewer than 8 readable source bytes, a word would run
        // past the field or the packet, so bytes are copied one at a time.
        if (room - 1 < 8 || avail < 8) {
            std::size_t n = 0;
            for (; n < max && src[n]; ++n)
                dst[n] = src[n];
            return n;
        }
        // one word, its bytes past max taken as zero: one of them is
        std::uint64_t w;
        std::memcpy(&w, src, 8);
        // Bytes past max become zero, so a zero byte is always found. Its index, the lowest
        // flagged byte, is the text length; with "ab\0" and max 5, n is 2.
        w &= low(max);
        const std::size_t n = static_cast<std::size_t>(__builtin_ctzll(ZeroByteFlags(w)) >> 3);
        w &= low(n);
        // The whole word is written, with every byte from n on zero; room is at least 9, so the 8
        // bytes fit.
        std::memcpy(dst, &w, 8);
        return n;
    }
    std::size_t n = 0;
    // Whole words while they lie entirely within max.
    for (; n + 8 <= max; n += 8) {
        std::uint64_t w;
        std::memcpy(&w, src + n, 8);
        // A zero in this word ends the text. The bytes from it on are cleared in the written word,
        // and the length is n + k.
        if (const std::uint64_t z = ZeroByteFlags(w)) {
            const std::size_t k = static_cast<std::size_t>(__builtin_ctzll(z) >> 3);
            w &= low(k);
            std::memcpy(dst + n, &w, 8);
            return n + k;
        }
        std::memcpy(dst + n, &w, 8);
    }
    // The text filled max exactly on a word boundary.
    if (n == max)
        return n;
    // the last word, over bytes already copied (none of them zero)
    const std::size_t last = max - 8;
    std::uint64_t w;
    std::memcpy(&w, src + last, 8);
    std::size_t k = 8;
    // The overlapped bytes were already found nonzero, so any zero found lies in the new tail.
    if (const std::uint64_t z = ZeroByteFlags(w))
        k = static_cast<std::size_t>(__builtin_ctzll(z) >> 3);
    w &= low(k);
    std::memcpy(dst + last, &w, 8);
    return last + k;
}

} // namespace

// Rows of a top level whose columns are all plain values (no blobs, ADTs or
// nested tables), read straight into the record storage, one record after
// the other (each written whole, so the storage needs no clearing first).
// Same checks as DSEXTRACT::ReadRows; false when the table does not qualify.
static bool LoadFlatRows(const DSEXTRACT& x, TableData& d, EngineResult* result)
{
    const auto& L = x.levels()[0];
    // Per-column plans are computed once, so the row loop only switches on the kind.
    enum class Kind : std::uint8_t { Fixed4, Fixed, Text, Counted };
    struct Plan {
        Kind kind;
        bool varying;
        std::uint32_t vs;
        std::int32_t off, nullOff, len;
    };
    std::vector<Plan> plan;
    for (std::size_t j = 0; j < L.cols.size(); ++j) {
        const auto& c = L.cols[j];
        const auto& f = d.fields[j];
        // Pseudo fields, nested tables, blobs and BCD need the general TableLoader, so the table
        // does not qualify.
        if ((c.type & dsPseudoFldType) || c.nested >= 0 || f.iFldType == fldBLOB || f.iFldType == fldBCD ||
            f.iFldType == fldFMTBCD)
            return false;
        Kind kind = Kind::Fixed;
        if (f.iFldType == fldZSTRING)
            kind = Kind::Text;
        else if (f.iFldType == fldUNICODE || f.iFldType == fldVARBYTES)
            kind = Kind::Counted;
        else if (!IsVarying(c.type) && c.valueSize == 4 && f.iFldLen >= 4)
            kind = Kind::Fixed4;
        plan.push_back({kind, IsVarying(c.type), c.valueSize, f.iFldOffsInRec, f.iNullOffsInRec, f.iFldLen});
    }
    const std::uint8_t* p = x.data();
    const std::size_t size = x.size();
    std::size_t pos = x.metadataEnd();
    // Two null bits per column, four columns per byte: 10 columns need 3 bytes.
    const std::size_t sb = (plan.size() + 3) / 4;
    // Each row takes at least its status byte plus the null bytes, so fit caps the rows by the
    // bytes left. With 1000 bytes and sb 3, fit is 250, however many rows the header announces.
    const std::size_t fit = (size - pos) / (1 + sb);
    const std::size_t rows = std::min<std::size_t>(x.header().rows, fit);
    const std::size_t base = d.SlotCount();
    const std::size_t rs = static_cast<std::size_t>(d.recSize);
    // a new store comes cleared from the system: its records need no clearing
    const bool cleared = d.rows.ReserveCleared((base + rows) * rs);
    if (!cleared)
        d.rows.reserve((base + rows) * rs);
    d.rows.resize((base + rows) * rs); // written record by record below
    d.attrs.resize(base + rows, 0);
    *result = DBERR_DATAPACKETMISMATCH;
    // The header announces more rows than the bytes could hold.
    if (rows < x.header().rows)
        return true;
    // everything the loop uses in locals: its byte stores could otherwise
    // alias them and have them read again after each store
    std::uint8_t* rec = d.rows.data() + base * rs;
    std::uint8_t* attr = d.attrs.data() + base;
    const Plan* const pl = plan.data();
    const std::size_t np = plan.size();
    for (std::size_t i = 0; i < rows; ++i, rec += rs) {
        // Without a cleared store, each record is zeroed first, so the bytes no column writes are
        // zero.
        if (!cleared)
            std::memset(rec, 0, rs);
        if (size - pos < 1 + sb)
            return true;
        attr[i] = p[pos];
        const std::uint8_t* bits = p + pos + 1;
        pos += 1 + sb;
        for (std::size_t j = 0; j < np; ++j) {
            const Plan c = pl[j];
            // Column j's two bits sit at bit 2(j % 4) of byte j / 4; column 5 uses bits 2 and 3 of
            // byte 1. Codes 1 and 3 mean null, and code 2 means not changed.
            const unsigned b = (bits[j / 4] >> (2 * (j % 4))) & 3u;
            if (b) {
                rec[c.nullOff] = (b & 1) ? BLANK_NULL : BLANK_NOTCHANGED;
                continue;
            }
            std::uint8_t* v = rec + c.off;
            // A fixed value's size is the column's value size; a varying one reads a length prefix
            // of that many bytes.
            std::uint32_t l = c.vs; // a fixed value: its size
            if (c.varying) {
                if (size - pos < c.vs)
                    return true;
                l = c.vs == 1 ? p[pos] : c.vs == 2 ? Rd16(p + pos) : Rd32(p + pos);
                pos += c.vs;
                // A 4-byte length with bit 31 set is refused on this path.
                if (c.vs == 4 && (l & 0x80000000u))
                    return true;
            }
            // The value's bytes must lie within the packet.
            if (size - pos < l)
                return true;
            const std::uint8_t* src = p + pos;
            pos += l;
            switch (c.kind) {
            case Kind::Fixed4: std::memcpy(v, src, 4); break;
            // The readable bytes counted from the value's start to the packet's end, so CopyText
            // can tell whether a whole word may be read.
            case Kind::Text: CopyText(v, src, l, static_cast<std::size_t>(c.len), size - (pos - l)); break;
            case Kind::Counted: {
                // Same cut as TableLoader::Value: a 2-byte length, then at most the field length
                // minus 2 bytes.
                const std::size_t n = std::min<std::size_t>(l, static_cast<std::size_t>(c.len) - 2);
                Wr16(v, static_cast<std::uint32_t>(n));
                std::memcpy(v + 2, src, n);
                break;
            }
            case Kind::Fixed: std::memcpy(v, src, std::min<std::size_t>(l, static_cast<std::size_t>(c.len))); break;
            }
        }
    }
    *result = DBERR_NONE;
    return true;
}

EngineResult DSBASE::ApplyTableAttrs(const std::vector<PacketAttr>& attrs, std::vector<DSIDXDesc>& extra)
{
    // Filled by AttrArray and read by keyDesc, which captures it.
    std::vector<std::uint32_t> arr;
    const std::uint32_t nf = static_cast<std::uint32_t>(d_.fields.size());
    // Builds an index description from arr. The low 14 bits of each entry are a 1-based field
    // number. With flags false, any bit in 0xC000 rejects the key. At most MAXKEYFIELDS fields are
    // allowed, and DSIndex::Check has the final say.
    auto keyDesc = [&](const char* name, bool flags, DSIDXDesc& d) {
        d = DSIDXDesc{};
        CopyName(d.szName, DSNAMELEN, name);
        if (arr.empty() || arr.size() > MAXKEYFIELDS)
            return false;
        d.iFields = static_cast<std::int32_t>(arr.size());
        for (std::size_t i = 0; i < arr.size(); ++i) {
            const std::uint32_t fno = arr[i] & 0x3FFFu;
            if (fno < 1 || fno > nf || (!flags && (arr[i] & 0xC000u)))
                return false;
            d.iKeyFields[i] = static_cast<std::int32_t>(fno);
            d.bDescending[i] = (arr[i] & dskeyDESCENDING) != 0;
            d.bCaseInsensitive[i] = (arr[i] & dskeyCASEINSENSITIVE) != 0;
        }
        return DSIndex::Check(d_, d) == DBERR_NONE;
    };
    std::int64_t iv = 0;
    bool hasAutoInc = false;
    // AUTOINCVALUE is applied only when a 4-byte autoinc field exists.
    for (const auto& f : d_.fields)
        hasAutoInc = hasAutoInc || (f.iFldSubType == fldstAUTOINC && f.iFldLen == 4);
    for (const auto& a : attrs) {
        const std::string& n = a.name;
        // Once a default order is set, a later DEFAULT_ORDER falls to the last branch and is only
        // kept as a parameter.
        if (NameIs(n, "DEFAULT_ORDER") && !hasDefaultOrderAttr_) {
            if (!AttrArray(a, 2, arr) || !keyDesc("DEFAULT_ORDER", true, defaultOrderDesc_))
                return DBERR_DATAPACKETMISMATCH;
            hasDefaultOrderAttr_ = true;
        } else if ((NameIs(n, "UNIQUE_KEY") || NameIs(n, "PRIMARY_KEY")) && AttrArray(a, 2, arr)) {
            DSIDXDesc d;
            if (!keyDesc(n.c_str(), false, d))
                return DBERR_DATAPACKETMISMATCH;
            // A key on the same fields as the default order (flags not compared) marks that order
            // unique instead: 2 for a primary key, 1 otherwise. Only the first such match counts,
            // and it only applies when DEFAULT_ORDER came earlier in attrs.
            bool same = hasDefaultOrderAttr_ && d.iFields == defaultOrderDesc_.iFields && defaultUnique_ == 0;
            for (int i = 0; same && i < d.iFields; ++i)
                same = d.iKeyFields[i] == defaultOrderDesc_.iKeyFields[i];
            if (same) {
                defaultUnique_ = NameIs(n, "PRIMARY_KEY") ? 2 : 1;
            } else {
                // Any other key becomes an extra unique index, and its attribute is kept for
                // writing back.
                d.bUnique = 1;
                extra.push_back(d);
                tableParams_.push_back(Keep(a));
            }
        } else if (NameIs(n, "CHANGE_LOG")) {
            // The change log is read as triples of uint32 values, so its length must be a multiple
            // of 3.
            if (!AttrArray(a, 4, arr) || arr.size() % 3 != 0)
                return DBERR_DATAPACKETMISMATCH;
            changeLog_ = arr;
        } else if (NameIs(n, "AUTOINCVALUE") && hasAutoInc && AttrInt(a, &iv)) {
            autoIncValue_ = static_cast<std::int32_t>(iv);
        } else {
            if (NameIs(n, "LCID") && AttrInt(a, &iv)) {
                // An unknown locale becomes 0, and the collation is taken again with the table's
                // code page.
                lcid_ = Collation::KnownLocale(static_cast<std::int32_t>(iv)) ? static_cast<std::int32_t>(iv) : 0;
                d_.coll = Collation::Get(lcid_, codePage_);
            } else if (NameIs(n, "READONLY") && AttrInt(a, &iv)) {
                readOnly_ = iv != 0;
            } else if ((NameIs(n, "DATASET_DELTA") || NameIs(n, "DELTA"))) {
                d_.isDelta = true;
                logChanges_ = false;
            } else if (NameIs(n, "DISABLE_DELETES") && AttrInt(a, &iv)) {
                disableDeletes_ = iv != 0;
            } else if (NameIs(n, "DISABLE_INSERTS") && AttrInt(a, &iv)) {
                disableInserts_ = iv != 0;
            } else if (NameIs(n, "DISABLE_EDITS") && AttrInt(a, &iv)) {
                disableEdits_ = iv != 0;
            } else if (NameIs(n, "MD_SEMANTICS") && AttrInt(a, &iv)) {
                mdSemantics_ = static_cast<std::int32_t>(iv);
            } else if (NameIs(n, "UPDATEMODE") && AttrInt(a, &iv)) {
                remoteUpdateMode_ = static_cast<std::int32_t>(iv);
            }
            // Every attribute reaching this branch is kept, both the ones read above and the ones
            // not recognised.
            tableParams_.push_back(Keep(a));
        }
    }
    return DBERR_NONE;
}

EngineResult DSBASE::BuildFromMetadata(const DSEXTRACT& x, int level, bool nested)
{
    const PacketLevel& L = x.levels()[static_cast<std::size_t>(level)];
    d_.nested = nested;
    std::vector<DSFLDDesc> fields;
    std::vector<std::vector<OptParam>> params;
    for (const auto& col : L.cols) {
        DSFLDDesc f{};
        CopyName(f.szName, DSNAMELEN, col.name);
        // A column of unknown type fails the whole build.
        if (EngineResult r = FieldTypeForPacket(col.type, &f.iFldType))
            return r;
        f.iFldAttr = col.flags;
        const std::uint32_t size = SizeBits(col.type);
        // Pseudo columns keep their size bits in iUnits1, with no length of their own.
        if (col.type & dsPseudoFldType)
            f.iUnits1 = static_cast<std::int32_t>(size);
        else if (!IsVarying(col.type)) {
            f.iFldLen = static_cast<std::int32_t>(size);
            if (f.iFldType == fldBYTES)
                f.iUnits1 = static_cast<std::int32_t>(size);
            // a fixed string column holds size bytes of text: its width, to
            // which the record adds the terminator (or length prefix)
            if (f.iFldType == fldZSTRING || f.iFldType == fldUNICODE) {
                f.iUnits1 = static_cast<std::int32_t>(size);
                f.iFldLen = 0;
            }
        }
        bool hasWidth = false;
        std::vector<OptParam> kept;
        for (const auto& a : col.attrs) {
            std::int64_t iv = 0;
            // The value starts with a length prefix of SizeBits bytes, and the name is read up to
            // its first zero byte.
            if (NameIs(a.name, "SUBTYPE") && IsVarying(a.type & ~dsIncInDelta)) {
                const std::uint32_t w = SizeBits(a.type);
                std::size_t n = a.size - w;
                const char* s = reinterpret_cast<const char*>(a.value + w);
                const void* z = std::memchr(s, 0, n);
                if (z)
                    n = static_cast<std::size_t>(static_cast<const char*>(z) - s);
                f.iFldSubType = SubTypeFromName(s, n);
                // Autoinc fields are made read-only.
                if (f.iFldSubType == fldstAUTOINC)
                    f.iFldAttr |= fldAttrREADONLY;
                // a name this table cannot write back is kept as it came
                if (!SubTypeName(f.iFldSubType))
                    kept.push_back(Keep(a));
            } else if (NameIs(a.name, "DECIMALS") && AttrInt(a, &iv)) {
                // DECIMALS must lie in 0 to 65535.
                if (iv < 0 || iv > 0xFFFF)
                    return DBERR_INVALIDFLDTYPE;
                f.iUnits2 = static_cast<std::int32_t>(iv);
            } else if ((NameIs(a.name, "WIDTH") || NameIs(a.name, "ELEMENTS")) && AttrInt(a, &iv)) {
                // A width beyond kMaxFieldStorage is refused.
                if (iv < 0 || iv > kMaxFieldStorage)
                    return DBERR_INVALIDFLDTYPE;
                f.iUnits1 = static_cast<std::int32_t>(iv);
                hasWidth = true;
            } else if (NameIs(a.name, "CALCULATED") && AttrInt(a, &iv)) {
                f.bCalculated = iv != 0;
            } else {
                kept.push_back(Keep(a));
            }
        }
        if ((f.iFldType == fldBCD || f.iFldType == fldFMTBCD) && !hasWidth)
            f.iUnits1 = size >= 2 && size != 34 ? static_cast<std::int32_t>((size - 2) * 2) : 0; // 34: precision 0
        // Varying strings and bytes get their record width only from WIDTH, so they cannot be laid
        // out without it.
        if ((f.iFldType == fldZSTRING || f.iFldType == fldUNICODE || f.iFldType == fldVARBYTES) &&
            IsVarying(col.type) && !hasWidth)
            return DBERR_INVALIDPARAM;
        fields.push_back(f);
        params.push_back(std::move(kept));
    }
    if (fields.empty())
        return DBERR_NOMETADATA;
    d_.fields = fields;
    if (EngineResult r = FinishLayout())
        return r;
    fieldParams_ = std::move(params);
    std::vector<DSIDXDesc> extra;
    // Table attributes come after the layout, since key checks and the autoinc test read d_'s
    // fields.
    if (EngineResult r = ApplyTableAttrs(L.tableAttrs, extra))
        return r;
    MarkConstraintRequiredFields();
    for (std::size_t c = 0; c < L.cols.size(); ++c) {
        if (L.cols[c].nested < 0)
            continue;
        // Each nested column gets its own table, which shares the master's code page, locale and
        // collation, and is built from its level recursively.
        DSRef<DSBASE> n(new DSBASE(), true);
        n->master_ = this;
        n->codePage_ = codePage_;
        n->lcid_ = lcid_;
        n->d_.coll = d_.coll;
        n->slotsOfLink_.resize(1);
        if (EngineResult r = n->BuildFromMetadata(x, L.cols[c].nested, true))
            return r;
        nested_[c] = n;
    }
    // Runs after the nested tables exist, because link entries must name one.
    ReadNestedLinkFields();
    pendingIndexes_ = std::move(extra); // built with the rows
    return DBERR_NONE;
}

// "MD_FIELDLINKS" of the table's nested tables: [nested field number, n
// master field numbers, n detail field numbers]. An entry that does not fit
// the fields is kept as a parameter only.
void DSBASE::ReadNestedLinkFields()
{
    std::vector<std::uint32_t> arr;
    for (const auto& p : tableParams_) {
        if (!NameIs(p.name, "MD_FIELDLINKS"))
            continue;
        PacketAttr a;
        a.name = p.name;
        a.type = p.type;
        a.value = p.value.data();
        a.size = p.value.size();
        // The array must be odd in length and hold at least 3 entries: one nested field number
        // plus pairs. [4, 1, 2, 3, 1] gives n 2, linking master fields 1 and 2 to detail fields 3
        // and 1 of nested field 4.
        if (!AttrArray(a, 2, arr) || arr.size() < 3 || arr.size() % 2 == 0)
            continue;
        const std::uint32_t tf = arr[0], n = static_cast<std::uint32_t>(arr.size() - 1) / 2;
        if (tf < 1 || tf > d_.fields.size() || !Nested(tf - 1))
            continue;
        const DSBASE* det = Nested(tf - 1);
        FieldLink l;
        l.table = Nested(tf - 1);
        bool ok = true;
        // Every pair is checked for range and linkable types; the field numbers are stored
        // 0-based.
        for (std::uint32_t i = 0; i < n && ok; ++i) {
            const std::uint32_t m = arr[1 + i], d = arr[1 + n + i];
            ok = m >= 1 && m <= d_.fields.size() && d >= 1 && d <= det->d_.fields.size() &&
                 LinkableFields(d_.fields[m - 1], det->d_.fields[d - 1]);
            l.masterFields.push_back(m - 1);
            l.detailFields.push_back(d - 1);
        }
        if (!ok)
            continue;
        // nestedLinks_ is indexed by field and grown to the field count. A later entry for the
        // same field replaces an earlier one.
        if (nestedLinks_.size() < d_.fields.size())
            nestedLinks_.resize(d_.fields.size());
        nestedLinks_[tf - 1] = std::move(l);
    }
}

EngineResult DSBASE::AppendData(const std::uint8_t* packet, std::size_t size, DSBool last) noexcept
{
    // The whole append runs under the table's lock.
    std::lock_guard lock(mu_);
    // A null packet only ends a partial load when last is set.
    if (!packet) {
        if (last)
            partial_ = false;
        return DBERR_NONE;
    }
    DSEXTRACT x;
    // Anything that is not a binary packet is converted from XML, and the binary result goes
    // through this same path.
    if (x.Open(packet, size) != DBERR_NONE) {
        // not a binary packet: the XML reader decides
        DSPacket bin;
        if (EngineResult rx = XmlToPacket(packet, size, codePage_, &bin, utf8Metadata_))
            return rx;
        return AppendData(bin.data(), bin.size(), last);
    }
    // A table with no fields yet is built from this packet's metadata; otherwise the rows are
    // appended to the existing fields.
    const bool fresh = !HasFields();
    // the table settings a packet's attributes change: a packet that fails
    // leaves them as they were
    struct Settings {
        bool logChanges, disableDeletes, disableInserts, disableEdits;
        std::int32_t mdSemantics, remoteUpdateMode;
    };
    const Settings before{logChanges_,   disableDeletes_, disableInserts_,
                          disableEdits_, mdSemantics_,    remoteUpdateMode_};
    // Clears everything the failed packet built and restores the settings its attributes may have
    // changed.
    auto clearAll = [&] {
        ClearAll();
        logChanges_ = before.logChanges;
        disableDeletes_ = before.disableDeletes;
        disableInserts_ = before.disableInserts;
        disableEdits_ = before.disableEdits;
        mdSemantics_ = before.mdSemantics;
        remoteUpdateMode_ = before.remoteUpdateMode;
    };
    try {
        if (fresh) {
            // Nothing has been built yet, so there is nothing to clear.
            if (!(x.header().flags & kPacketHasMetadata))
                return DBERR_NOMETADATA;
            if (EngineResult r = x.ReadMetadata()) {
                clearAll();
                return r;
            }
            EngineResult r = BuildFromMetadata(x, 0, false);
            if (r == DBERR_NONE) {
                // room for the announced rows, but never more than the bytes can hold
                const std::size_t minRow = 1 + (d_.fields.size() + 3) / 4;
                const std::size_t fit = (size - x.metadataEnd()) / minRow;
                const std::size_t hint = std::min<std::size_t>(x.header().rows, fit) + 25;
                // The flat path is tried only when plannedRows_ is set. When LoadFlatRows returns
                // true, r already holds its result; otherwise the general loader reads the rows.
                if (!plannedRows_ || !LoadFlatRows(x, d_, &r)) {
                    d_.rows.reserve(hint * static_cast<std::size_t>(d_.recSize));
                    d_.attrs.reserve(hint);
                    TableLoader loader(this, x);
                    r = x.ReadRows(loader);
                }
            }
            // Indexes are built over the loaded rows, then the loaded change log is checked; any
            // failure clears the table.
            if (r == DBERR_NONE)
                r = BuildIndexes();
            if (r == DBERR_NONE)
                r = LoadedLogCheck();
            if (r != DBERR_NONE) {
                clearAll();
                return r;
            }
        } else {
            // Appending is allowed only to an empty table, or while the previous packet was not
            // the last one.
            if (d_.SlotCount() > 0 && !partial_)
                return DBERR_CANNOTAPPEND;
            if (EngineResult r = x.ReadMetadata())
                return r;
            // the packet's columns are the fields a packet carries (internal
            // calculated fields added since are not among them)
            const auto& top = x.levels()[0];
            const std::vector<std::uint32_t> written = PacketFields();
            if (top.cols.size() != written.size())
                return DBERR_DATAPACKETMISMATCH;
            // Each packet column must carry the type of its field, except that VARBYTES may fill a
            // BLOB field.
            for (std::size_t i = 0; i < top.cols.size(); ++i) {
                const DSFLDDesc& f = d_.fields[written[i]];
                std::int32_t t = 0;
                if (FieldTypeForPacket(top.cols[i].type, &t) ||
                    (t != f.iFldType && !(t == fldVARBYTES && f.iFldType == fldBLOB)))
                    return DBERR_DATAPACKETMISMATCH;
                // Appended packets cannot carry nested tables.
                if (top.cols[i].nested >= 0)
                    return DBERR_NOTSUPPORTED;
            }
            // The sizes before reading, so a failed read can cut the rows, attributes and blobs
            // back to them.
            const std::size_t oldRows = d_.rows.size(), oldAttrs = d_.attrs.size();
            const std::size_t oldBlobs = d_.blobs.entries.size();
            TableLoader loader(this, x, &written);
            EngineResult r = x.ReadRows(loader);
            if (r != DBERR_NONE) {
                d_.rows.resize(oldRows);
                d_.attrs.resize(oldAttrs);
                d_.blobs.entries.resize(oldBlobs);
                return r;
            }
            // Every index is rebuilt to take in the appended rows.
            for (auto& ix : indexes_)
                ix->Rebuild(ix->desc());
        }
    } catch (...) {
        // Any exception is reported as out of memory; a table that was being built is cleared.
        if (fresh)
            clearAll();
        return DBERR_NOMEMORY;
    }
    // Unless this packet is the last, the next packet may append more rows.
    partial_ = !last;
    return DBERR_NONE;
}

} // namespace engine

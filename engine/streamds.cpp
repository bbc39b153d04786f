// DSBASE::StreamDS: writing a table as a binary packet.
#include <cstring>
#include <new>
#include <memory>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/bcd.h"
#include "engine/dstable.h"
#include "engine/fieldcompare.h"
#include "engine/hugepages.h"
#include "engine/packetformat.h"
#include "engine/packetwriter.h"
#include "engine/xmlpacket.h"

namespace engine {

// Writes a table, with its nested tables, as one binary packet, either held whole or handed to a
// sink in pieces. SelectRows picks the slots to write and decides whether their statuses are
// written as zero. When the table has nested tables, Order then walks the rows exactly as Row will
// write them and numbers each nested table's rows. Meta uses those numbers when it writes column
// descriptors and attributes, including each nested table's change log, so Order must run before
// Meta. Rows follow, either through Row, which appends value by value and recurses into nested
// rows, or through FlatPlan and RowFlat, which write plain columns at a raw pointer under
// WritePlannedRows. WritePacket holds the table's mutex throughout and converts the result to XML
// at the end when an XML mode is set.
class TableStreamer {
public:
    explicit TableStreamer(DSPacket& out) : out_(out) {}

    // Where a nested table's rows land in the packet: the reader numbers them
    // in that order, so a nested change log is written in those numbers.
    using Renumbering = std::unordered_map<const DSBASE*, std::unordered_map<std::uint32_t, std::uint32_t>>;

    // The original version of a modified record (from the table's log).
    std::uint32_t OriginalOf(const DSBASE& t, std::uint32_t slot)
    {
        // The table's original versions are fetched once per table and cached in originals_, so
        // looking up many rows costs one OriginalVersions call per table.
        auto it = originals_.find(&t);
        if (it == originals_.end())
            it = originals_.emplace(&t, t.OriginalVersions()).first;
        const auto f = it->second.find(slot);
        // 0 means the slot has no logged original version.
        return f == it->second.end() ? 0 : f->second;
    }

    // A nested-table or blob value of a modified row that its original version
    // holds as well is written as unchanged, so that nested rows appear once
    // and the reader shares the original's value.
    bool SameAsOriginal(const DSBASE& t, std::uint32_t slot, const DSFLDDesc& f)
    {
        const TableData& d = t.d_;
        // Delta tables and rows not marked modified never share a value with an original.
        if (d.isDelta || !(d.attrs[slot - 1] & dsRecModified))
            return false;
        const std::uint32_t org = OriginalOf(t, slot);
        // Only an original at a lower slot than the modified version counts; a missing original
        // (0) also returns false.
        if (org == 0 || org >= slot)
            return false;
        const std::uint8_t* a = d.Rec(slot);
        const std::uint8_t* b = d.Rec(org);
        // The blank byte and the 4-byte stored value (blob id or nested link) must both match. For
        // example, a modified row and its original that both hold link 7 share the same nested
        // rows.
        return a[f.iNullOffsInRec] == b[f.iNullOffsInRec] &&
               std::memcmp(a + f.iFldOffsInRec, b + f.iFldOffsInRec, 4) == 0;
    }

    // Follows the rows exactly as Row writes them and numbers each nested
    // table's rows in that order.
    void Order(const DSBASE& t, const std::vector<std::uint32_t>& slots, Renumbering& ren)
    {
        // Order has to make the same choices as Row: the same columns, the same skips (blank, link
        // with the high bit set, same as original) and the same SelectRows call. Otherwise the
        // numbers would not match where the rows land.
        const auto cols = Columns(t);
        for (std::uint32_t slot : slots) {
            const std::uint8_t* rec = t.d_.Rec(slot);
            for (std::uint32_t c : cols) {
                const DSFLDDesc& f = t.d_.fields[c];
                const DSBASE* n = t.Nested(c);
                if (f.iFldType != fldTABLE || !n || rec[f.iNullOffsInRec])
                    continue;
                const std::uint32_t link = Rd32(rec + f.iFldOffsInRec);
                if ((link & 0x80000000u) || SameAsOriginal(t, slot, f))
                    continue;
                std::vector<std::uint32_t> rows;
                bool zs = false;
                // The subset is the nested rows under this link. With top false, the default-order
                // path in SelectRows is never taken.
                SelectRows(*n, &n->SlotsOfLink(link), false, rows, zs);
                auto& m = ren[n];
                for (std::uint32_t r : rows)
                    m.emplace(r, static_cast<std::uint32_t>(m.size() + 1));
                // The recursion goes depth first, in the order Row writes a nested row's own
                // nested tables.
                Order(*n, rows, ren);
            }
        }
    }

    // A nested table's log in the numbers its rows get in the packet; entries
    // about rows that are not written are left out.
    static std::vector<std::uint32_t> RenumberedLog(const DSBASE& t, const Renumbering* ren)
    {
        // A top-level table, or a call without renumbering, writes its log unchanged.
        if (!t.d_.nested || !ren)
            return t.changeLog_;
        // A nested table with no written rows finds the empty map here, so all of its entries are
        // dropped.
        static const std::unordered_map<std::uint32_t, std::uint32_t> kNone;
        const auto it = ren->find(&t);
        const auto& m = it == ren->end() ? kNone : it->second;
        std::vector<std::uint32_t> out;
        // The log is a flat run of triples (slot, second value, kind). A trailing partial triple
        // is never read.
        for (std::size_t at = 0; at + 2 < t.changeLog_.size(); at += 3) {
            const std::uint32_t s = t.changeLog_[at], p = t.changeLog_[at + 1], k = t.changeLog_[at + 2];
            const auto ns = m.find(s);
            if (ns == m.end())
                continue;
            std::uint32_t np = p;
            // In a kind 8 entry, the second value is another slot (the earlier version), so it is
            // renumbered too. For the other kinds it is kept as it is.
            if (k == 8) {
                const auto q = m.find(p);
                // If the earlier version is not written, the whole entry is left out.
                if (q == m.end())
                    continue;
                np = q->second;
            }
            out.insert(out.end(), {ns->second, np, k});
        }
        return out;
    }

    // Meta, Order, Row and WritePacket all take their column list from here, so they agree on the
    // column order.
    static std::vector<std::uint32_t> Columns(const DSBASE& t) { return t.PacketFields(); }

    // Writes one descriptor per column. When attrs is set, each column's attributes follow its
    // descriptor. Then come the table-level attributes and a closing call. A nested table's
    // metadata is written right after its column.
    static EngineResult Meta(const DSBASE& t, IDSWriter& w, bool attrs, const Renumbering* ren)
    {
        const auto cols = Columns(t);
        for (std::uint32_t i : cols) {
            const DSFLDDesc& f = t.d_.fields[i];
            TDSDataPacketFldDesc d{};
            std::memcpy(d.szFieldName, f.szName, DSNAMELEN);
            d.iFieldType = static_cast<std::int32_t>(PacketTypeForField(f));
            if (f.iFldType == fldTABLE && t.Nested(i))
                d.iFieldType = static_cast<std::int32_t>(0x050E0000u + Columns(*t.Nested(i)).size());
            d.iAttributes = static_cast<std::uint16_t>(f.iFldAttr);
            if (EngineResult r = w.AddColumnDesc(&d))
                return r;
            if (attrs) {
                std::uint8_t buf[64];
                if (const char* st = SubTypeName(f.iFldSubType)) {
                    const std::size_t n = std::strlen(st);
                    // The value is a 2-byte length that counts the terminating zero, followed by
                    // the name and its zero. A 4-character name gives a length field of 5 and 7
                    // bytes in all.
                    Wr16(buf, static_cast<std::uint32_t>(n + 1));
                    std::memcpy(buf + 2, st, n + 1);
                    if (EngineResult r =
                            w.AddAttribute(fldAttrArea, "SUBTYPE", 0x00490002u, static_cast<std::uint32_t>(n + 3), buf))
                        return r;
                }
                // ADT and array columns never get DECIMALS, even when iUnits2 is set.
                const bool parentType = f.iFldType == fldADT || f.iFldType == fldARRAY;
                if (f.iUnits2 != 0 && !parentType) {
                    Wr16(buf, static_cast<std::uint32_t>(f.iUnits2));
                    if (EngineResult r = w.AddAttribute(fldAttrArea, "DECIMALS", 0x00020002u, 2, buf))
                        return r;
                }
                const auto ty = f.iFldType;
                // WIDTH is written only for these types, and only when iUnits1 is not zero.
                if (f.iUnits1 != 0 && (ty == fldZSTRING || ty == fldVARBYTES || ty == fldUNICODE || ty == fldBLOB ||
                                       ty == fldFMTBCD || ty == fldBCD)) {
                    Wr16(buf, static_cast<std::uint32_t>(f.iUnits1));
                    if (EngineResult r = w.AddAttribute(fldAttrArea, "WIDTH", 0x00020002u, 2, buf))
                        return r;
                }
                // A calculated field that is also a link gets no CALCULATED attribute.
                if (f.bCalculated && !(f.iFldAttr & fldAttrLINK)) {
                    Wr16(buf, 1);
                    if (EngineResult r = w.AddAttribute(fldAttrArea, "CALCULATED", 0x00020002u, 2, buf))
                        return r;
                }
                // The extra per-field parameters follow the built-in attributes. Only fields that
                // have an entry in fieldParams_ get them.
                if (i < t.fieldParams_.size())
                    for (const auto& p : t.fieldParams_[i])
                        if (EngineResult r = w.AddAttribute(fldAttrArea, p.name.c_str(), p.type,
                                                            static_cast<std::uint32_t>(p.value.size()), p.value.data()))
                            return r;
            }
            // The nested table's descriptors and attributes are written right after its own
            // column, nesting recursively.
            if (f.iFldType == fldTABLE && t.Nested(i))
                if (EngineResult r = Meta(*t.Nested(i), w, attrs, ren))
                    return r;
        }
        if (attrs) {
            // Delta tables skip the default order, key, change log and AUTOINCVALUE attributes,
            // but still write the table parameters below.
            if (!t.d_.isDelta) {
                auto def = t.DefaultOrder();
                if (def && def->keyFields() > 0) {
                    // Both images are a 4-byte key count followed by 2 bytes per key field; for
                    // example, 2 key fields give 8 bytes. Only v has the descending and
                    // case-insensitive flags ORed into the field numbers.
                    std::vector<std::uint8_t> v(4 + 2 * def->keyFields());
                    std::vector<std::uint8_t> plain(v.size());
                    Wr32(v.data(), def->keyFields());
                    Wr32(plain.data(), def->keyFields());
                    const DSIDXDesc& d = def->desc();
                    for (std::uint32_t k = 0; k < def->keyFields(); ++k) {
                        std::uint32_t x = static_cast<std::uint32_t>(d.iKeyFields[k]);
                        Wr16(plain.data() + 4 + 2 * k, x);
                        if (d.bDescending[k])
                            x |= dskeyDESCENDING;
                        if (d.bCaseInsensitive[k])
                            x |= dskeyCASEINSENSITIVE;
                        Wr16(v.data() + 4 + 2 * k, x);
                    }
                    if (EngineResult r = w.AddAttribute(pcktAttrArea, "DEFAULT_ORDER", 0x00820002u,
                                                        static_cast<std::uint32_t>(v.size()), v.data()))
                        return r;
                    if (d.bUnique) {
                        // A defaultUnique_ of 2 names the key PRIMARY_KEY; any other value names
                        // it UNIQUE_KEY. Either way the key is written with plain field numbers.
                        const char* name = t.defaultUnique_ == 2 ? "PRIMARY_KEY" : "UNIQUE_KEY";
                        if (EngineResult r = w.AddAttribute(pcktAttrArea, name, 0x00820002u,
                                                            static_cast<std::uint32_t>(plain.size()), plain.data()))
                            return r;
                    }
                }
                // The value is a 4-byte count of 32-bit values followed by the values. For
                // example, 2 log entries give a count of 6 and 28 bytes.
                const std::vector<std::uint32_t> log = RenumberedLog(t, ren);
                if (!log.empty()) {
                    std::vector<std::uint8_t> v(4 + 4 * log.size());
                    Wr32(v.data(), static_cast<std::uint32_t>(log.size()));
                    for (std::size_t k = 0; k < log.size(); ++k)
                        Wr32(v.data() + 4 + 4 * k, log[k]);
                    if (EngineResult r = w.AddAttribute(pcktAttrArea, "CHANGE_LOG", 0x00820004u,
                                                        static_cast<std::uint32_t>(v.size()), v.data()))
                        return r;
                }
                bool hasAutoInc = false;
                // AUTOINCVALUE is written only when some field is an autoinc subtype that is 4
                // bytes long.
                for (const auto& f : t.d_.fields)
                    hasAutoInc = hasAutoInc || (f.iFldSubType == fldstAUTOINC && f.iFldLen == 4);
                if (hasAutoInc) {
                    std::uint8_t b[4];
                    Wr32(b, static_cast<std::uint32_t>(t.autoIncValue_));
                    if (EngineResult r = w.AddAttribute(pcktAttrArea, "AUTOINCVALUE", 0x00010004u, 4, b))
                        return r;
                }
            }
            for (const auto& p : t.tableParams_)
                if (EngineResult r = w.AddAttribute(pcktAttrArea, p.name.c_str(), p.type,
                                                    static_cast<std::uint32_t>(p.value.size()), p.value.data()))
                    return r;
        }
        // The call with a null name closes the attribute list. It is made even when attrs is
        // false.
        return w.AddAttribute(pcktAttrArea, nullptr, 0, 0, nullptr);
    }

    // Slots to write, with the status to write for each.
    static void SelectRows(const DSBASE& t, const std::vector<std::uint32_t>* subset, bool top,
                           std::vector<std::uint32_t>& slots, bool& zeroStatus)
    {
        const TableData& d = t.d_;
        const bool logEmpty = t.changeLog_.empty();
        // a pending change log keeps every slot and status it refers to, even
        // when logging has been switched off since
        zeroStatus = !t.logChanges_ && !d.isDelta && logEmpty;
        auto def = t.DefaultOrder();
        slots.clear();
        // With no pending log, a top-level table that has a keyed, non-empty default order writes
        // its rows in index order, positions 1 to count. This skips the attribute checks in take.
        if (top && !subset && logEmpty && def && def->keyFields() > 0 && def->count() > 0) {
            slots.reserve(def->count());
            for (std::uint32_t p = 1; p <= def->count(); ++p)
                slots.push_back(def->SlotAt(p));
            return;
        }
        auto take = [&](std::uint32_t s) {
            const std::uint8_t a = d.attrs[s - 1];
            // Unused slots are dropped only while no log entry can refer to them.
            if (logEmpty && (a & dsUnused))
                return;
            // Invisible rows are dropped only when statuses are written as zero.
            if (zeroStatus && (a & dsIsNotVisible))
                return;
            slots.push_back(s);
        };
        // The subset's order is kept as given.
        if (subset) {
            for (auto s : *subset)
                take(s);
        } else {
            slots.reserve(d.SlotCount());
            for (std::uint32_t s = 1; s <= d.SlotCount(); ++s)
                take(s);
        }
    }

    // Appends one row to out_: a status byte, a null map of 2 bits per column, then the values of
    // the columns that are not blank.
    void Row(const DSBASE& t, const std::vector<std::uint32_t>& cols, std::uint32_t slot, bool zeroStatus)
    {
        const TableData& d = t.d_;
        const std::uint8_t* rec = d.Rec(slot);
        out_.push_back(zeroStatus ? 0 : d.attrs[slot - 1]);
        const std::size_t bits = out_.size();
        // Each byte of the null map covers 4 columns, so 5 columns take 2 bytes.
        out_.resize(out_.size() + (cols.size() + 3) / 4, 0);
        for (std::size_t j = 0; j < cols.size(); ++j) {
            const DSFLDDesc& f = d.fields[cols[j]];
            const std::uint8_t blank = rec[f.iNullOffsInRec];
            if (blank) {
                // Column j uses bit 2*(j%4) for blank and the next bit for not-changed. For
                // example, j = 5 not-changed sets bit 3 of the map's second byte.
                out_[bits + j / 4] |=
                    static_cast<std::uint8_t>(1u << (2 * (j % 4) + (blank == BLANK_NOTCHANGED ? 1 : 0)));
                continue;
            }
            const std::uint8_t* v = rec + f.iFldOffsInRec;
            const std::size_t len = static_cast<std::size_t>(f.iFldLen);
            switch (f.iFldType) {
            case fldZSTRING: {
                std::size_t n = StringLength(v, f.iFldLen);
                static const std::uint8_t zero = 0;
                const std::uint8_t* src = v;
                // An empty text goes out as length 1 with a single zero byte, never as length 0.
                if (n == 0) {
                    n = 1;
                    src = &zero;
                }
                // The length prefix is 1 byte for fields up to 254 bytes and 2 bytes for longer
                // ones.
                PutLen(n, len <= 254 ? 1 : 2);
                out_.insert(out_.end(), src, src + n);
                break;
            }
            case fldUNICODE:
            case fldVARBYTES: {
                // The stored 2-byte count is capped at iUnits1, and only the bytes after that
                // count are copied.
                const std::size_t n = std::min<std::size_t>(Rd16(v), static_cast<std::size_t>(f.iUnits1));
                PutLen(n, len <= 254 ? 1 : 2);
                out_.insert(out_.end(), v + 2, v + 2 + n);
                break;
            }
            case fldBLOB: {
                const std::uint32_t id = Rd32(v);
                // A blob shared with the original sets the not-changed bit and writes no bytes.
                if (SameAsOriginal(t, slot, f)) {
                    out_[bits + j / 4] |= static_cast<std::uint8_t>(2u << (2 * (j % 4)));
                    break;
                }
                // A blob not fetched writes its id, delayed bit included, in place of a length,
                // and no data.
                if (id & dsDELAYEDBIT) {
                    PutLen(id, 4);
                    break;
                }
                const auto* b = d.blobs.Get(id);
                // An id that finds no blob writes length 0.
                const std::size_t n = b ? b->size() : 0;
                PutLen(n, 4);
                if (n)
                    out_.insert(out_.end(), b->begin(), b->end());
                break;
            }
            case fldTABLE: {
                const std::uint32_t link = Rd32(v);
                const DSBASE* n = t.Nested(cols[j]);
                if (SameAsOriginal(t, slot, f)) {
                    out_[bits + j / 4] |= static_cast<std::uint8_t>(2u << (2 * (j % 4)));
                    break;
                }
                // A link with the high bit set, or a column with no nested table, writes
                // 0x80000000 as its row count.
                if ((link & 0x80000000u) || !n) {
                    PutLen(0x80000000u, 4);
                    break;
                }
                std::vector<std::uint32_t> slots;
                bool zs = false;
                // Nested rows go inline: their count, then each row, written recursively with that
                // table's own status rule zs.
                SelectRows(*n, &n->SlotsOfLink(link), false, slots, zs);
                PutLen(slots.size(), 4);
                const auto ncols = Columns(*n);
                for (auto s : slots)
                    Row(*n, ncols, s, zs);
                break;
            }
            // ADT, array and ref columns write no bytes of their own.
            case fldADT:
            case fldARRAY:
            case fldREF: break;
            case fldBCD:
            case fldFMTBCD: {
                std::uint8_t image[kPacketBcdSize];
                // The image is appended even on error, so the row keeps its layout. WritePacket
                // checks error() only after all rows are written.
                if (EngineResult e = BcdPacketImage(v, f.iFldLen, image))
                    error_ = e;
                out_.insert(out_.end(), image, image + kPacketBcdSize);
                break;
            }
            case fldINT8:
            case fldUINT8:
            // One-byte types write a single byte whatever iFldLen is.
            case fldBOOL8: out_.push_back(v[0]); break;
            default: out_.insert(out_.end(), v, v + len); break;
            }
        }
    }

    // Copies a text of at most len bytes up to its first zero byte (or all
    // len bytes) to at; returns its length. Whole words are copied, so up to
    // len bytes at `at` may be written (the caller writes over those past the
    // text); v is only read within its len bytes.
    static std::size_t CopyToTerminator(std::uint8_t* at, const std::uint8_t* v, std::size_t len)
    {
#if defined(__SSE2__)
        // Fields of 16 to 63 bytes are read in whole 16-byte loads. For other lengths, or without
        // SSE2, the word loop below is used.
        if (len >= 16 && len <= 63) {
            // the whole field in 16-byte pieces (the last one overlapping),
            // its zero bytes gathered into one mask: no branch on the text
            const __m128i zero = _mm_setzero_si128();
            // The sentinel bit at position len makes the count of trailing zeros equal len when
            // the text has no zero byte. Keeping len at 63 or less keeps the sentinel inside 64
            // bits.
            std::uint64_t zeros = std::uint64_t{1} << len;
            std::size_t off = 0;
            for (; off + 16 <= len; off += 16) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + off));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at + off), x);
                zeros |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, zero))))
                         << off;
            }
            if (off < len) {
                // The last load ends exactly at len and overlaps bytes already copied. Bits ORed
                // in twice change nothing. For example, with len 20 the loads cover 0..15 and
                // 4..19, and a zero at byte 7 returns 7.
                const std::size_t last = len - 16;
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + last));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at + last), x);
                zeros |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, zero))))
                         << last;
            }
            return static_cast<std::size_t>(__builtin_ctzll(zeros));
        }
#endif
        std::size_t n = 0;
        // Words of 8 bytes are copied and tested together. The lowest flagged byte gives the
        // length.
        for (; n + 8 <= len; n += 8) {
            std::uint64_t x;
            std::memcpy(&x, v + n, 8);
            std::memcpy(at + n, &x, 8);
            if (const std::uint64_t z = ZeroByteFlags(x))
                return n + static_cast<std::size_t>(__builtin_ctzll(z) >> 3);
        }
        // A zero-free text whose length is a multiple of 8 fills the whole field.
        if (n == len)
            return n;
        // The bytes before n held no zero, so any zero this overlapping word finds lies in the
        // tail. For example, with len 13 the words cover 0..7 and 5..12.
        if (len >= 8) {
            // the last word of the text, overlapping bytes already copied
            // (none of them zero)
            const std::size_t last = len - 8;
            std::uint64_t x;
            std::memcpy(&x, v + last, 8);
            std::memcpy(at + last, &x, 8);
            if (const std::uint64_t z = ZeroByteFlags(x))
                return last + static_cast<std::size_t>(__builtin_ctzll(z) >> 3);
            return len;
        }
        // Fields under 8 bytes are copied byte by byte up to the first zero.
        while (n < len && v[n])
            at[n] = v[n], ++n;
        return n;
    }

    // How each column of a table without blobs or nested tables is written.
    struct FlatColumn {
        // Text and Counted write a length prefix. Skip writes nothing. Bcd writes the packet
        // image. Byte writes one byte. Fixed4 writes exactly 4 bytes. Fixed writes the field's
        // full length.
        enum class Kind : std::uint8_t { Text, Counted, Skip, Bcd, Byte, Fixed4, Fixed } kind;
        bool twoByteLength;
        std::int32_t off, nullOff, len, units1;
    };
    static std::vector<FlatColumn> FlatPlan(const TableData& d, const std::vector<std::uint32_t>& cols)
    {
        std::vector<FlatColumn> plan;
        for (auto c : cols) {
            const DSFLDDesc& f = d.fields[c];
            using K = FlatColumn::Kind;
            // The field type is resolved once per table into a kind, so RowFlat does not switch on
            // field types for every row.
            K kind = K::Fixed;
            switch (f.iFldType) {
            case fldZSTRING: kind = K::Text; break;
            case fldUNICODE:
            case fldVARBYTES: kind = K::Counted; break;
            case fldADT:
            case fldARRAY:
            case fldREF: kind = K::Skip; break;
            case fldBCD:
            case fldFMTBCD: kind = K::Bcd; break;
            case fldINT8:
            case fldUINT8:
            case fldBOOL8: kind = K::Byte; break;
            case fldINT32:
            case fldDATE:
            case fldTIME:
            case fldUINT32: kind = K::Fixed4; break;
            default: break;
            }
            // twoByteLength uses the same 254-byte rule as Row.
            plan.push_back({kind, f.iFldLen > 254, f.iFldOffsInRec, f.iNullOffsInRec, f.iFldLen, f.iUnits1});
        }
        return plan;
    }

    // Writes one row of a table without blobs or nested tables at w (room for
    // MaxRow bytes and 8 more); returns the end, or nullptr when a value cannot be written.
    static std::uint8_t* RowFlat(const TableData& d, const std::vector<FlatColumn>& plan, std::uint32_t slot,
                                 bool zeroStatus, std::uint8_t* w)
    {
        const std::uint8_t* rec = d.Rec(slot);
        *w++ = zeroStatus ? 0 : d.attrs[slot - 1];
        // The layout is the same as Row's: status byte, null map, then values.
        std::uint8_t* bits = w;
        const std::size_t nb = (plan.size() + 3) / 4;
        std::memset(bits, 0, nb);
        w += nb;
        for (std::size_t j = 0; j < plan.size(); ++j) {
            const FlatColumn& c = plan[j];
            const std::uint8_t blank = rec[c.nullOff];
            if (blank) {
                bits[j / 4] |= static_cast<std::uint8_t>(1u << (2 * (j % 4) + (blank == BLANK_NOTCHANGED ? 1 : 0)));
                continue;
            }
            const std::uint8_t* v = rec + c.off;
            const auto len = static_cast<std::size_t>(c.len);
            using K = FlatColumn::Kind;
            switch (c.kind) {
            case K::Text: {
                // The text is copied to where it goes after its length prefix, and the prefix is
                // filled in once the length is known. The copy may write up to len bytes there,
                // and the next value overwrites any bytes past the text.
                std::uint8_t* at = w + (c.twoByteLength ? 2 : 1);
                std::size_t n = CopyToTerminator(at, v, len);
                if (n == 0) {
                    // an empty text is written as one zero byte
                    n = 1;
                    at[0] = 0;
                }
                *w = static_cast<std::uint8_t>(n);
                if (c.twoByteLength)
                    w[1] = static_cast<std::uint8_t>(n >> 8);
                w = at + n;
                break;
            }
            case K::Counted: {
                // The same cap at iUnits1 as in Row.
                const std::size_t n = std::min<std::size_t>(Rd16(v), static_cast<std::size_t>(c.units1));
                *w++ = static_cast<std::uint8_t>(n);
                if (c.twoByteLength)
                    *w++ = static_cast<std::uint8_t>(n >> 8);
                std::memcpy(w, v + 2, n);
                w += n;
                break;
            }
            case K::Skip: break;
            case K::Bcd:
                // The image is written straight into the output. A failure abandons the whole row.
                if (BcdPacketImage(v, static_cast<std::int32_t>(len), w) != DBERR_NONE)
                    return nullptr; // more digits than a packet holds
                w += kPacketBcdSize;
                break;
            case K::Byte: *w++ = v[0]; break;
            case K::Fixed4:
                std::memcpy(w, v, 4);
                w += 4;
                break;
            case K::Fixed:
                std::memcpy(w, v, len);
                w += len;
                break;
            }
        }
        return w;
    }

    static std::size_t MaxRow(const TableData& d, const std::vector<std::uint32_t>& cols)
    {
        // The bound counts the status byte, the null map, and per column either the BCD image size
        // or the field length plus 2, which covers a 2-byte length prefix. For example, a 20-byte
        // text and a 4-byte integer add 22 and 6.
        std::size_t n = 1 + (cols.size() + 3) / 4;
        for (auto c : cols) {
            const auto& f = d.fields[c];
            n += f.iFldType == fldBCD || f.iFldType == fldFMTBCD ? kPacketBcdSize
                                                                 : static_cast<std::size_t>(f.iFldLen) + 2;
        }
        return n;
    }

    // The first value that could not be written (a BCD value with more
    // digits than a packet holds), else 0.
    EngineResult error() const { return error_; }

private:
    // Appends the first width bytes of the 4-byte image Wr32 makes of n.
    void PutLen(std::size_t n, int width)
    {
        std::uint8_t b[4];
        Wr32(b, static_cast<std::uint32_t>(n));
        out_.insert(out_.end(), b, b + width);
    }
    DSPacket& out_;
    EngineResult error_ = DBERR_NONE;
    // Per table, each modified slot mapped to its original version. It is filled lazily by
    // OriginalOf.
    std::unordered_map<const DSBASE*, std::unordered_map<std::uint32_t, std::uint32_t>> originals_;
};

// Writes the rows of a table of plain columns through its plan into the room
// `more` gives: more(end, limit) takes the bytes before end as written and
// sets end and limit around room for at least maxRow bytes (false: stop).
// Returns the end of the last row, or nullptr with the reason in *result.
template <class More>
static std::uint8_t* WritePlannedRows(const TableData& d, const std::vector<std::uint32_t>& cols,
                                      const std::vector<std::uint32_t>& slots, bool zeroStatus, std::size_t maxRow,
                                      More&& more, EngineResult* result)
{
    // The plan is built once for all the rows.
    const auto plan = TableStreamer::FlatPlan(d, cols);
    std::uint8_t* end = nullptr;
    std::uint8_t* limit = nullptr;
    // The first call has a null end and only sets up the first room.
    if (!more(end, limit)) {
        *result = DBERR_CANCELLED;
        return nullptr;
    }
    for (auto slot : slots) {
        // More room is asked for only when less than maxRow is left, so a row never runs past
        // limit.
        if (static_cast<std::size_t>(limit - end) < maxRow && !more(end, limit)) {
            *result = DBERR_CANCELLED;
            return nullptr;
        }
        if (!(end = TableStreamer::RowFlat(d, plan, slot, zeroStatus, end))) {
            *result = DBERR_OUTOFRANGE; // more digits than a packet holds
            return nullptr;
        }
    }
    return end;
}

// Writes into the caller's packet with no sink. A null packet is rejected.
EngineResult DSBASE::StreamDS(DSPacket* packet) noexcept
{
    if (!packet)
        return DBERR_INVALIDPARAM;
    return WritePacket(*packet, nullptr);
}

// The packet is local: the sink receives its bytes.
EngineResult DSBASE::StreamDSTo(const PacketSink& sink) noexcept
{
    DSPacket packet;
    return WritePacket(packet, &sink);
}

EngineResult DSBASE::WritePacket(DSPacket& out, const PacketSink* sink) noexcept
{
    // The table's mutex is held for the whole write.
    std::lock_guard lock(mu_);
    const auto cols = TableStreamer::Columns(*this);
    if (cols.empty())
        return DBERR_NA;
    if (!XmlModeSupported(xmlStreamMode_))
        return DBERR_NOTSUPPORTED;
    try {
        DSDATAPACKET* w = new DSDATAPACKET();
        DSRef<IDSWriter> wref(w, true);
        if (EngineResult r = w->Init_Sequential(PACKETVERSION_1, static_cast<std::uint32_t>(cols.size())))
            return r;
        std::vector<std::uint32_t> slots;
        bool zeroStatus = false;
        // top is true, so the default-order path may apply to the top-level rows.
        TableStreamer::SelectRows(*this, nullptr, true, slots, zeroStatus);
        TableStreamer::Renumbering ren;
        TableStreamer s(out);
        // The numbering must exist before Meta writes the nested change logs.
        if (HasNestedTables())
            s.Order(*this, slots, ren);
        if (EngineResult r = TableStreamer::Meta(*this, *w, !dontInclMetadata_, &ren))
            return r;
        // The packet now holds the header and metadata, and the rows are appended after them.
        if (EngineResult r = w->GetDataPacket(&out))
            return r;
        // without metadata attributes the packet cannot create a table:
        // flag bit 0 stays clear
        if (dontInclMetadata_)
            Wr32(out.data() + 18, Rd32(out.data() + 18) & ~kPacketHasMetadata);
        // The header's row count counts only the selected top-level rows, not nested ones.
        Wr32(out.data() + 14, static_cast<std::uint32_t>(slots.size()));
        // The raw-pointer path needs plannedRows_ set and no blob or nested-table column.
        bool flat = plannedRows_;
        for (auto c : cols)
            flat = flat && d_.fields[c].iFldType != fldBLOB && d_.fields[c].iFldType != fldTABLE;
        const std::size_t maxRow = flat ? TableStreamer::MaxRow(d_, cols) : 0;
        // kStep is 256 KiB.
        constexpr std::size_t kStep = std::size_t{256} << 10;
        // Streaming needs a sink and binary output, because the XML conversion below works on the
        // whole packet.
        if (flat && sink && xmlStreamMode_ == xmlOFF) {
            // The header and then the rows, a buffer at a time: the whole
            // packet is never held.
            if (!(*sink)(out.data(), out.size()))
                return DBERR_CANCELLED;
            // The buffer holds one step plus one longest row. Each more call sends everything
            // written so far and starts again at begin.
            std::vector<std::uint8_t> buffer(kStep + maxRow);
            std::uint8_t* const begin = buffer.data();
            auto more = [&](std::uint8_t*& end, std::uint8_t*& limit) {
                // Nothing is sent when no bytes have been written since the last flush.
                if (end && end > begin && !(*sink)(begin, static_cast<std::size_t>(end - begin)))
                    return false;
                end = begin;
                limit = begin + buffer.size();
                return true;
            };
            EngineResult r = DBERR_NONE;
            std::uint8_t* end = WritePlannedRows(d_, cols, slots, zeroStatus, maxRow, more, &r);
            if (!end)
                return r;
            // A last call sends the rows still in the buffer.
            return more(end, end) ? DBERR_NONE : DBERR_CANCELLED;
        }
        if (flat) {
            // Rows are written straight into the packet through a pointer.
            // The room for all of them at their longest is reserved once (only
            // the pages written are ever touched); the packet's size follows
            // the rows in steps that stay in the cache, and is trimmed to the
            // last row at the end.
            const std::size_t head = out.size();
            // The reservation covers every row at its longest. Because more is called only with
            // rows left and with less than maxRow of room, at + maxRow never exceeds it, so resize
            // never reallocates. For example, 1000 rows with a maxRow of 100 reserve head +
            // 100000.
            out.reserve(head + slots.size() * maxRow);
            AdviseHugePages(out.data(), out.capacity());
            auto more = [&](std::uint8_t*& end, std::uint8_t*& limit) {
                const std::size_t at = end ? static_cast<std::size_t>(end - out.data()) : head;
                // The size grows to at + kStep, capped at the capacity but never below at +
                // maxRow.
                out.resize(std::max(at + maxRow, std::min(out.capacity(), at + kStep)));
                end = out.data() + at;
                limit = out.data() + out.size();
                return true;
            };
            EngineResult r = DBERR_NONE;
            std::uint8_t* end = WritePlannedRows(d_, cols, slots, zeroStatus, maxRow, more, &r);
            if (!end)
                return r;
            // Trims the packet to the end of the last row.
            out.resize(static_cast<std::size_t>(end - out.data()));
            // Rows well below their longest leave much of that room unused:
            // the packet a caller keeps gives it back.
            if (out.capacity() - out.size() > out.size() / 2 + kStep) {
                try {
                    out.shrink_to_fit();
                } catch (const std::bad_alloc&) {
                    // kept as it is: the packet is whole either way
                }
            }
        } else {
            // The reservation is only an estimate: record size plus 4 per top-level row.
            out.reserve(out.size() + slots.size() * (static_cast<std::size_t>(d_.recSize) + 4));
            for (auto slot : slots)
                s.Row(*this, cols, slot, zeroStatus);
            // A BCD error from any row fails the whole write, after all rows have been appended.
            if (s.error() != DBERR_NONE)
                return s.error();
        }
        if (xmlStreamMode_ != xmlOFF) { // the same packet in its XML form
            DSPacket bin;
            // The binary packet moves to bin, and out receives the XML form.
            bin.swap(out);
            if (EngineResult r = PacketToXml(bin.data(), bin.size(), xmlStreamMode_, codePage_, &out, utf8Metadata_))
                return r;
        }
        // In every path except streaming, the sink receives the whole packet at once.
        if (sink && !(*sink)(out.data(), out.size()))
            return DBERR_CANCELLED;
    } catch (...) {
        // Any exception, including a failed allocation, is reported as DBERR_NOMEMORY.
        return DBERR_NOMEMORY;
    }
    return DBERR_NONE;
}

// Tables that are DSBASE stream directly. Any other table writes its whole packet through
// StreamDS, which goes to the sink in one call.
EngineResult StreamDSTo(IDSBase* table, const PacketSink& sink) noexcept
{
    if (!table)
        return DBERR_INVALIDPARAM;
    if (auto* own = dynamic_cast<DSBASE*>(table))
        return own->StreamDSTo(sink);
    try {
        DSPacket packet;
        if (EngineResult r = table->StreamDS(&packet))
            return r;
        return sink(packet.data(), packet.size()) ? DBERR_NONE : DBERR_CANCELLED;
    } catch (...) {
        return DBERR_NOMEMORY;
    }
}

} // namespace engine

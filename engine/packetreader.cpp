// Binary packet reader.
#include "engine/packetreader.h"

#include <cstring>

#include "engine/fieldlayout.h"
#include "engine/packetformat.h"

namespace engine {

// Works out how many bytes one encoded attribute value takes, from its type. The dsIncInDelta bit
// is stripped before the type is checked. Array types take a 4-byte element count times the
// element size, plus the count word. Varying types take a length prefix of width vs plus that many
// bytes. All other types take exactly vs bytes. For example, an array with count 3 and element
// size 8 takes 4 + 24 = 28 bytes. Every size is checked against n, and *size is written only on
// success.
EngineResult AttrValueSize(std::uint32_t type, const std::uint8_t* p, std::size_t n, std::size_t* size)
{
    std::uint32_t vs = 0;
    const std::uint32_t bare = type & ~dsIncInDelta;
    if (EngineResult r = CheckPacketType(bare, true, &vs))
        return r;
    if (bare & dsArrayFldType) {
        if (n < 4)
            return DBERR_DATAPACKETMISMATCH;
        // Computed in 64 bits so that a count near 2^32 times vs cannot wrap before it is compared
        // with n.
        const std::uint64_t bytes = 4 + std::uint64_t{Rd32(p)} * vs;
        if (bytes > n)
            return DBERR_DATAPACKETMISMATCH;
        *size = static_cast<std::size_t>(bytes);
        return DBERR_NONE;
    }
    if (IsVarying(bare)) {
        if (n < vs)
            return DBERR_DATAPACKETMISMATCH;
        // The prefix width vs is 1, 2 or 4 bytes, and the length it holds excludes the prefix
        // itself.
        const std::uint64_t l = vs == 1 ? p[0] : vs == 2 ? Rd16(p) : Rd32(p);
        // Attribute values must be present in full, so a 4-byte length with bit 31 set is refused
        // here.
        if (vs == 4 && (l & 0x80000000u))
            return DBERR_DATAPACKETMISMATCH;
        // Written as l > n - vs rather than l + vs > n; n >= vs was checked above, so nothing can
        // underflow. With vs 2, n 10 and a length of 8, the value fits exactly and the size is 10.
        if (l > n - vs)
            return DBERR_DATAPACKETMISMATCH;
        *size = static_cast<std::size_t>(l + vs);
        return DBERR_NONE;
    }
    if (vs > n)
        return DBERR_DATAPACKETMISMATCH;
    *size = vs;
    return DBERR_NONE;
}

// Resets the read state and reads the fixed header fields at their byte offsets. A null data
// pointer is treated as size 0, so it fails the size check. kPacketMagic is accepted only with
// major and minor versions of at most 3, while kPacketMagicAlt skips the version check. On
// success, pos_ is left at headerSize, which is where ReadMetadata begins.
EngineResult DSEXTRACT::Open(const std::uint8_t* data, std::size_t size)
{
    d_ = data;
    size_ = data ? size : 0;
    pos_ = 0;
    levels_.clear();
    if (size_ < kPacketHeaderSize)
        return DBERR_DATAPACKETMISMATCH;
    h_.magic = Rd32(d_);
    h_.major = Rd16(d_ + 4);
    h_.minor = Rd16(d_ + 6);
    h_.headerSize = Rd32(d_ + 8);
    h_.columns = Rd16(d_ + 12);
    h_.rows = Rd32(d_ + 14);
    h_.flags = Rd32(d_ + 18);
    h_.rowDataOffset = Rd16(d_ + 22);
    if (h_.magic == kPacketMagic) {
        if (h_.major > 3 || h_.minor > 3)
            return DBERR_DATAPACKETMISMATCH;
    } else if (h_.magic != kPacketMagicAlt) {
        return DBERR_DATAPACKETMISMATCH;
    }
    // headerSize must cover the fixed header and lie inside the buffer. This keeps pos_ <= size_,
    // so the subtraction in Need cannot underflow.
    if (h_.headerSize < kPacketHeaderSize || h_.headerSize > size_)
        return DBERR_DATAPACKETMISMATCH;
    pos_ = h_.headerSize;
    return DBERR_NONE;
}

// Layout: a 2-byte count, then for each attribute a name-length byte, the name, a 4-byte type and
// the encoded value. Results are appended to out. On an error partway, the attributes read so far
// stay in out. Each value points into the packet, so it is usable only while the packet bytes are.
EngineResult DSEXTRACT::ReadAttrs(std::vector<PacketAttr>& out)
{
    if (!Need(2))
        return DBERR_DATAPACKETMISMATCH;
    const std::uint32_t k = Rd16(d_ + pos_);
    pos_ += 2;
    for (std::uint32_t i = 0; i < k; ++i) {
        if (!Need(1))
            return DBERR_DATAPACKETMISMATCH;
        const std::size_t n = d_[pos_++];
        if (n == 0)
            return DBERR_DATAPACKETMISMATCH;
        // Covers the name and the type word together before either is read.
        if (!Need(n + 4))
            return DBERR_DATAPACKETMISMATCH;
        // A zero byte inside the counted name is refused, so the stored name holds exactly n
        // bytes.
        if (std::memchr(d_ + pos_, 0, n))
            return DBERR_DATAPACKETMISMATCH; // names are C strings
        PacketAttr a;
        a.name.assign(reinterpret_cast<const char*>(d_ + pos_), n);
        pos_ += n;
        a.type = Rd32(d_ + pos_);
        pos_ += 4;
        std::size_t sz = 0;
        if (EngineResult r = AttrValueSize(a.type, d_ + pos_, size_ - pos_, &sz))
            return r;
        a.value = d_ + pos_;
        a.size = sz;
        pos_ += sz;
        out.push_back(std::move(a));
    }
    return DBERR_NONE;
}

// Reads the descriptors of the given number of columns for level li. Each is a name-length byte,
// the name, a 4-byte type, 2-byte flags, then the column attributes. An embedded-table column
// creates a new level and recurses straight away, so its nested columns come before the next
// sibling column (depth-first order). The level's table attributes follow the last column.
// Recursion stops at kMaxNesting.
EngineResult DSEXTRACT::ReadLevel(int li, std::uint32_t columns, int depth)
{
    for (std::uint32_t c = 0; c < columns; ++c) {
        if (!Need(1))
            return DBERR_DATAPACKETMISMATCH;
        const std::size_t n = d_[pos_++];
        if (n == 0)
            return DBERR_NULLFIELDNAME;
        // n + 8 covers the name, the 6 bytes of type and flags, and the 2-byte attribute count
        // that ReadAttrs reads next.
        if (!Need(n + 8))
            return DBERR_DATAPACKETMISMATCH;
        // An empty-looking name (first byte zero) is reported as DBERR_NULLFIELDNAME. A zero byte
        // later in the name gives a mismatch instead.
        if (d_[pos_] == 0)
            return DBERR_NULLFIELDNAME;
        if (std::memchr(d_ + pos_, 0, n))
            return DBERR_DATAPACKETMISMATCH;
        PacketColumn col;
        col.name.assign(reinterpret_cast<const char*>(d_ + pos_), n);
        pos_ += n;
        col.type = Rd32(d_ + pos_);
        col.flags = Rd16(d_ + pos_ + 4);
        pos_ += 6;
        // Fills valueSize, which ReadRow later uses as the fixed value size or the length-prefix
        // width.
        if (EngineResult r = CheckPacketType(col.type, false, &col.valueSize))
            return r;
        if (EngineResult r = ReadAttrs(col.attrs))
            return r;
        if (BaseType(col.type) == dsfldEMBEDDEDTBL) {
            if (depth + 1 > kMaxNesting)
                return DBERR_NA;
            PacketLevel lv;
            lv.parent = li;
            lv.depth = depth + 1;
            levels_.push_back(std::move(lv));
            const int ni = static_cast<int>(levels_.size() - 1);
            col.nested = ni;
            // levels_ is indexed again each time rather than held by reference, because the
            // push_back above and the recursive call can reallocate the vector.
            levels_[static_cast<std::size_t>(li)].cols.push_back(std::move(col));
            // The nested level's column count comes from SizeBits of the embedded column's type.
            if (EngineResult r =
                    ReadLevel(ni, SizeBits(levels_[static_cast<std::size_t>(li)].cols.back().type), depth + 1))
                return r;
        } else {
            levels_[static_cast<std::size_t>(li)].cols.push_back(std::move(col));
        }
    }
    return ReadAttrs(levels_[static_cast<std::size_t>(li)].tableAttrs);
}

// Needs a successful Open first, because it starts at h_.headerSize. It rebuilds levels_ with
// level 0 as the top table and reads h_.columns columns. Allocation failures while building names
// and vectors come back as DBERR_NOMEMORY. metaEnd_, where ReadRows starts, is set only on
// success.
EngineResult DSEXTRACT::ReadMetadata()
{
    if (!d_)
        return DBERR_INVALIDPARAM;
    levels_.clear();
    levels_.emplace_back();
    pos_ = h_.headerSize;
    try {
        if (EngineResult r = ReadLevel(0, h_.columns, 0))
            return r;
    } catch (...) {
        return DBERR_NOMEMORY;
    }
    metaEnd_ = pos_;
    return DBERR_NONE;
}

// Row layout: a status byte, then 2 bits per column packed 4 to a byte, then the values of the
// columns whose bits are 0. With 5 columns, sb is 2, and column index 4 uses bits 0 and 1 of the
// second byte. Any nonzero visitor result stops the read and is returned.
EngineResult DSEXTRACT::ReadRow(int li, RowVisitor& v)
{
    const PacketLevel& L = levels_[static_cast<std::size_t>(li)];
    const std::size_t c = L.cols.size();
    const std::size_t sb = (c + 3) / 4;
    if (!Need(1 + sb))
        return DBERR_DATAPACKETMISMATCH;
    const std::uint8_t status = d_[pos_++];
    const std::uint8_t* bits = d_ + pos_;
    pos_ += sb;
    if (EngineResult r = v.BeginRow(li, status))
        return r;
    for (std::size_t j = 0; j < c; ++j) {
        const PacketColumn& col = L.cols[j];
        // For j = 6: byte 1, shifted right by 4.
        const unsigned b = (bits[j / 4] >> (2 * (j % 4))) & 3u;
        const std::uint32_t cj = static_cast<std::uint32_t>(j);
        if (b != 0) {
            // A pair value of 1 or 3 means null and 2 means unchanged; either way the column has
            // no bytes in the row.
            if (EngineResult r = v.Value(li, cj, (b & 1) ? BLANK_NULL : BLANK_NOTCHANGED, nullptr, 0))
                return r;
            continue;
        }
        const std::uint32_t type = col.type;
        if (col.nested >= 0) {
            if (!Need(4))
                return DBERR_DATAPACKETMISMATCH;
            // The count is read as signed. A negative count (not fetched) makes the loop below run
            // zero times, so no nested rows are consumed.
            const std::int32_t cnt = static_cast<std::int32_t>(Rd32(d_ + pos_));
            pos_ += 4;
            if (EngineResult r = v.BeginNested(li, cj, cnt))
                return r;
            for (std::int32_t i = 0; i < cnt; ++i)
                if (EngineResult r = ReadRow(col.nested, v))
                    return r;
            if (EngineResult r = v.EndNested(li, cj))
                return r;
            continue;
        }
        // Pseudo columns occupy no bytes; the visitor gets the current position with length 0.
        if (type & dsPseudoFldType) {
            if (EngineResult r = v.Value(li, cj, 0, d_ + pos_, 0))
                return r;
            continue;
        }
        if (IsVarying(type)) {
            const std::uint32_t w = col.valueSize;
            if (!Need(w))
                return DBERR_DATAPACKETMISMATCH;
            const std::uint32_t l = w == 1 ? d_[pos_] : w == 2 ? Rd16(d_ + pos_) : Rd32(d_ + pos_);
            pos_ += w;
            // Only dsfldBYTES may have its 4-byte length marked with bit 31. No bytes follow it,
            // and the visitor gets a null pointer and the raw length word.
            if (w == 4 && (l & 0x80000000u)) {
                // only blobs may be left unfetched
                if (BaseType(type) != dsfldBYTES)
                    return DBERR_DATAPACKETMISMATCH;
                if (EngineResult r = v.Value(li, cj, 0, nullptr, l))
                    return r;
                continue;
            }
            if (!Need(l))
                return DBERR_DATAPACKETMISMATCH;
            // The visitor is called before pos_ advances, with a pointer into the packet.
            if (EngineResult r = v.Value(li, cj, 0, d_ + pos_, l))
                return r;
            pos_ += l;
            continue;
        }
        if (!Need(col.valueSize))
            return DBERR_DATAPACKETMISMATCH;
        if (EngineResult r = v.Value(li, cj, 0, d_ + pos_, col.valueSize))
            return r;
        pos_ += col.valueSize;
    }
    return v.EndRow(li);
}

// Needs levels_ from ReadMetadata. It restarts at metaEnd_ every time, so it can be called again.
// It reads h_.rows top-level rows and leaves pos_, the value rowsEnd reports, just past the last
// one. Any exception, including one thrown by the visitor, is returned as DBERR_NOMEMORY.
EngineResult DSEXTRACT::ReadRows(RowVisitor& v)
{
    if (levels_.empty())
        return DBERR_NOMETADATA;
    pos_ = metaEnd_;
    try {
        for (std::uint32_t i = 0; i < h_.rows; ++i)
            if (EngineResult r = ReadRow(0, v))
                return r;
    } catch (...) {
        return DBERR_NOMEMORY;
    }
    return DBERR_NONE;
}

} // namespace engine

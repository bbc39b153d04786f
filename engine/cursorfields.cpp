// DSCursor: field access in record buffers, blobs, and the slots whose
// behaviour lives elsewhere (editing, filters, aggregates).
#include <algorithm>
#include <cstring>

#include "engine/bcd.h"
#include "engine/cursor_lock.h"
#include "engine/dscursor.h"
#include "engine/fieldlayout.h"
#include "engine/packetformat.h"

namespace engine {

// fieldNo counts from 1: zero or a number past the cursor's field list gives null, which every
// entry point below answers with DBERR_INVALIDPARAM.
const DSFLDDesc* DSCursor::Field(std::uint32_t fieldNo) const
{
    return (fieldNo == 0 || fieldNo > fields_.size()) ? nullptr : &fields_[fieldNo - 1];
}

// Copies the field's iFldLen bytes as stored, plus its blank byte. Without a buffer it reads the
// cursor's current record; when there is none, the cursor's state is returned as the error.
EngineResult DSCursor::GetField(const std::uint8_t* recBuf, std::uint32_t fieldNo, void* value, DSBool* blank) noexcept
{
    CURSOR_LOCK();
    const DSFLDDesc* f = Field(fieldNo);
    if (!f)
        return DBERR_INVALIDPARAM;
    const std::uint8_t* r = recBuf;
    if (!r) {
        r = CurrentRec();
        if (!r)
            return state_;
    }
    // Both out pointers are optional, so a caller may ask only for the value or only for the blank
    // flag.
    if (value && f->iFldLen > 0)
        std::memcpy(value, r + f->iFldOffsInRec, static_cast<std::size_t>(f->iFldLen));
    if (blank)
        *blank = r[f->iNullOffsInRec];
    return DBERR_NONE;
}

EngineResult DSCursor::PutField(std::uint8_t* recBuf, std::uint32_t fieldNo, const void* value) noexcept
{
    CURSOR_LOCK();
    const DSFLDDesc* f = Field(fieldNo);
    if (!f || !recBuf)
        return DBERR_INVALIDPARAM;
    std::uint8_t* dst = recBuf + f->iFldOffsInRec;
    const std::size_t len = static_cast<std::size_t>(f->iFldLen);
    // A null value zeroes and blanks the field. For a type with children, the next iUnits2 fields
    // in the list are blanked too, stopping at its end (fields_[fieldNo] is the field after this
    // one, as fieldNo counts from 1).
    if (!value) {
        std::memset(dst, 0, len);
        recBuf[f->iNullOffsInRec] = BLANK_NULL;
        if (HasChildren(f->iFldType))
            for (std::int32_t k = 0; k < f->iUnits2 && fieldNo + static_cast<std::uint32_t>(k) < fields_.size(); ++k)
                recBuf[fields_[fieldNo + static_cast<std::uint32_t>(k)].iNullOffsInRec] = BLANK_NULL;
        return DBERR_NONE;
    }
    const auto* src = static_cast<const std::uint8_t*>(value);
    switch (f->iFldType) {
    case fldZSTRING: {
        // The string is read up to its terminator within len-1 bytes, so room is left for one.
        // Trailing spaces are dropped unless the table disables trimming, and the rest is
        // zero-filled. Example: len 6, "ab  " gives n=4, then 2, stored as "ab" and four zeros.
        std::size_t n = strnlen(reinterpret_cast<const char*>(src), len - 1);
        if (!table_->disableStringTrim())
            while (n > 0 && src[n - 1] == ' ')
                --n;
        std::memcpy(dst, src, n);
        std::memset(dst + n, 0, len - n);
        break;
    }
    case fldBCD:
    case fldFMTBCD: {
        // a field wider than a packet's 32 digits keeps what a packet holds:
        // a value that does not fit is refused here rather than lost on save
        std::uint8_t out[34];
        // The value is normalized at the field's stored precision and scale iUnits2. On failure
        // the record is untouched, blank byte included.
        if (EngineResult r = NormalizeBcd(src, static_cast<std::int32_t>(len), StoredBcdPrecision(f->iUnits1),
                                          f->iUnits2, out, static_cast<std::int32_t>(len)))
            return r;
        std::memcpy(dst, out, len);
        break;
    }
    case fldUNICODE:
    case fldVARBYTES: {
        std::memcpy(dst, src, len);
        // The value starts with a 16-bit length; one above iUnits1 is clamped to it, e.g. 30
        // becomes 20 when iUnits1 is 20.
        const std::uint32_t l = Rd16(dst);
        if (l > static_cast<std::uint32_t>(f->iUnits1))
            Wr16(dst, static_cast<std::uint32_t>(f->iUnits1));
        break;
    }
    default: std::memcpy(dst, src, len); break;
    }
    // Every accepted non-null value marks the field as present.
    recBuf[f->iNullOffsInRec] = BLANK_NONE;
    return DBERR_NONE;
}

// A blank field gives length 0. A delayed id (dsDELAYEDBIT set) carries the length in its other
// bits, so nothing is fetched. Otherwise the stored blob's size is used, or 0 when the store has
// no blob for the id.
EngineResult DSCursor::GetBlobLen(const std::uint8_t* recBuf, std::uint32_t fieldNo, std::uint32_t* length) noexcept
{
    CURSOR_LOCK();
    const DSFLDDesc* f = Field(fieldNo);
    if (!f || !length || f->iFldType != fldBLOB)
        return DBERR_INVALIDPARAM;
    const std::uint8_t* r = recBuf ? recBuf : CurrentRec();
    if (!r)
        return state_;
    *length = 0;
    if (r[f->iNullOffsInRec])
        return DBERR_NONE;
    const std::uint32_t id = Rd32(r + f->iFldOffsInRec);
    if (id & dsDELAYEDBIT) {
        *length = id & ~dsDELAYEDBIT;
        return DBERR_NONE;
    }
    if (const auto* b = table_->data().blobs.Get(id))
        *length = static_cast<std::uint32_t>(b->size());
    return DBERR_NONE;
}

EngineResult DSCursor::GetBlob(const std::uint8_t* recBuf, std::uint32_t fieldNo, std::uint32_t offset, void* buffer,
                               std::uint32_t* length) noexcept
{
    CURSOR_LOCK();
    const DSFLDDesc* f = Field(fieldNo);
    if (!f || !length || f->iFldType != fldBLOB)
        return DBERR_INVALIDPARAM;
    const std::uint8_t* r = recBuf ? recBuf : CurrentRec();
    if (!r)
        return state_;
    const std::uint32_t id = Rd32(r + f->iFldOffsInRec);
    if (r[f->iNullOffsInRec] || id == 0)
        return DBERR_FIELDISBLANK;
    if (id & dsDELAYEDBIT)
        return DBERR_BLOBNOTFETCHED;
    const auto* b = table_->data().blobs.Get(id);
    if (!b)
        return DBERR_INVALIDBLOBHANDLE;
    const std::uint32_t size = static_cast<std::uint32_t>(b->size());
    // Copies at most *length bytes starting at offset; an offset at or past the end copies nothing
    // and still succeeds. Example: size 10, offset 7, *length 5 gives n=3, and *length becomes 3.
    const std::uint32_t n = offset >= size ? 0 : std::min(*length, size - offset);
    // A null buffer is accepted only when no byte would be copied.
    if (n && !buffer)
        return DBERR_INVALIDPARAM;
    if (n)
        std::memcpy(buffer, b->data() + offset, n);
    *length = n;
    return DBERR_NONE;
}

EngineResult DSCursor::PutBlob(std::uint8_t* recBuf, std::uint32_t fieldNo, std::uint32_t offset, const void* data,
                               std::uint32_t length) noexcept
{
    CURSOR_LOCK();
    const DSFLDDesc* f = Field(fieldNo);
    if (!f || !recBuf || f->iFldType != fldBLOB || (length && !data))
        return DBERR_INVALIDPARAM;
    BlobStore& store = table_->data().blobs;
    std::uint8_t* v = recBuf + f->iFldOffsInRec;
    const auto* src = static_cast<const std::uint8_t*>(data);
    // The value the buffer held before, when this cursor made it: no stored
    // record uses it, so a new value gives it back.
    const std::uint32_t held = recBuf[f->iNullOffsInRec] == BLANK_NONE ? Rd32(v) : 0;
    const bool heldIsNew = store.MadeBy(held, this);
    try {
        // Null data with zero length blanks the field and gives back a pending value this cursor
        // made for it.
        if (!data && length == 0) {
            std::memset(v, 0, 4);
            recBuf[f->iNullOffsInRec] = BLANK_NULL;
            if (heldIsNew)
                store.Release(held);
            return DBERR_NONE;
        }
        // Offset 0 replaces the whole value with a new pending blob of exactly length bytes.
        if (offset == 0) {
            Wr32(v, store.AddPending(std::vector<std::uint8_t>(src, src + length), this));
            if (heldIsNew)
                store.Release(held);
        } else {
            // A write at an offset edits a copy of the current value. The offset may be at most
            // its size, which allows appending. The result is cut to offset+length, so bytes past
            // the written range are dropped. Example: size 10, offset 4, length 2 gives a 6-byte
            // value.
            const std::uint32_t id = Rd32(v);
            if (recBuf[f->iNullOffsInRec] || id == 0 || (id & dsDELAYEDBIT) || !store.Get(id))
                return DBERR_INVALIDBLOBHANDLE;
            std::vector<std::uint8_t> cur = *store.Get(id);
            if (offset > cur.size())
                return DBERR_OUTOFRANGE;
            if (std::uint64_t{offset} + length > 0x7FFFFFFFu)
                return DBERR_OUTOFRANGE;
            cur.resize(std::size_t{offset} + length);
            std::memcpy(cur.data() + offset, src, length);
            // A pending value this cursor made is overwritten in its store entry, with ids
            // counting from 1. Otherwise the edited copy becomes a new pending blob.
            if (store.MadeBy(id, this))
                store.entries[id - 1] = std::move(cur);
            else
                Wr32(v, store.AddPending(std::move(cur), this)); // stored versions keep their value
        }
    } catch (...) {
        return DBERR_NOMEMORY;
    }
    recBuf[f->iNullOffsInRec] = BLANK_NONE;
    return DBERR_NONE;
}

// Zeroes the data part, then sets every field's blank byte to BLANK_NOTCHANGED; the blank bytes
// follow the data, one per field. Then the table's defaults run, and then a detail cursor's link
// values are filled in.
EngineResult DSCursor::InitRecord(std::uint8_t* recBuf) noexcept
{
    CURSOR_LOCK();
    if (!recBuf)
        return DBERR_INVALIDPARAM;
    const TableData& d = table_->data();
    std::memset(recBuf, 0, static_cast<std::size_t>(d.dataSize));
    std::memset(recBuf + d.dataSize, BLANK_NOTCHANGED, d.fields.size());
    if (EngineResult r = table_->ApplyDefaults(recBuf))
        return r;
    // a detail record starts with its master's link values
    if (linked_ && master_) {
        // The master table's mutex is held too, on top of this table's lock from CURSOR_LOCK,
        // while its link values are copied.
        std::lock_guard masterLock(master_.get()->table_->mutex());
        FillLinkFields(recBuf);
    }
    return DBERR_NONE;
}

// Server round trips are not part of this engine build; these slots report
// so instead of pretending success.
EngineResult DSCursor::GetRowRequestPacket(DSBool, DSBool, DSBool, DSBool, DSPacket*) noexcept
{
    return DBERR_NOTSUPPORTED;
}
EngineResult DSCursor::RefreshRecord(const std::uint8_t*, std::size_t) noexcept { return DBERR_NOTSUPPORTED; }

} // namespace engine

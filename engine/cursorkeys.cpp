// DSCursor: bookmarks, ranges and key search.
#include "engine/cursor_lock.h"
#include "engine/dscursor.h"

#include <cstring>

#include "engine/fieldcompare.h"

namespace engine {

// ---------------------------------------------------------------------------
// Bookmarks

EngineResult DSCursor::GetCurrentBookMark(std::uint8_t* bookmark) noexcept
{
    // Fills a DSBOOKMRK with the position, state, slot, the order's modification count and order
    // id; ResolveBookmark trusts the stored position only while that same order is unmodified, and
    // otherwise finds the slot again.
    CURSOR_LOCK();
    if (!bookmark)
        return DBERR_INVALIDPARAM;
    Sync();
    DSBOOKMRK b{};
    b.iPos = static_cast<std::int32_t>(pos_);
    b.iState = state_;
    // the record at the position, also on the crack before it (8708, 8709),
    // so that moving back to the bookmark finds the place again
    const bool inOrder = pos_ >= 1 && pos_ <= static_cast<std::int64_t>(order_->count()) &&
                         (state_ == DBERR_NONE || state_ == DBERR_KEYORRECDELETED || state_ == DBERR_NOCURRREC);
    b.iRecNo = static_cast<std::int32_t>(inOrder ? order_->SlotAt(static_cast<std::uint32_t>(pos_)) : 0);
    b.iSeqNo = static_cast<std::int32_t>(order_->modCount());
    b.iOrderID = static_cast<std::int32_t>(order_->id());
    std::memcpy(bookmark, &b, sizeof b);
    return DBERR_NONE;
}

// Checks only the bookmark's shape. The state must be one of the five a cursor records. The slot
// must not lie beyond the table's slot count. A bookmark on a record must carry a nonzero slot. It
// does not check that the slot still holds a record.
bool DSCursor::ValidBookmark(const DSBOOKMRK& b) const
{
    const std::int32_t s = b.iState;
    if (s != DBERR_NONE && s != DBERR_BOF && s != DBERR_EOF && s != DBERR_KEYORRECDELETED && s != DBERR_NOCURRREC)
        return false;
    if (b.iRecNo < 0 || static_cast<std::uint32_t>(b.iRecNo) > table_->data().SlotCount())
        return false;
    if (s == DBERR_NONE && b.iRecNo == 0)
        return false;
    return true;
}

// BOF and EOF map to just outside first_..last_ whatever the slot. Otherwise the stored position
// is used only if the order id, modification count and slot at that position all still match.
// Failing that, the slot, or the slot it was followed to, is looked up. Returns false when neither
// is in the order, leaving *pos untouched.
bool DSCursor::ResolveBookmark(const DSBOOKMRK& b, std::int64_t* pos) const
{
    if (b.iState == DBERR_BOF) {
        *pos = first_ - 1;
        return true;
    }
    if (b.iState == DBERR_EOF) {
        *pos = last_ + 1;
        return true;
    }
    if (b.iRecNo == 0)
        return false;
    const std::uint32_t slot = static_cast<std::uint32_t>(b.iRecNo);
    if (static_cast<std::uint32_t>(b.iOrderID) == order_->id() &&
        static_cast<std::uint32_t>(b.iSeqNo) == order_->modCount() && b.iPos >= 1 &&
        static_cast<std::uint32_t>(b.iPos) <= order_->count() &&
        order_->SlotAt(static_cast<std::uint32_t>(b.iPos)) == slot) {
        *pos = b.iPos;
        return true;
    }
    std::uint32_t p = order_->PositionOf(slot);
    if (p == 0) {
        // a bookmark taken before a modification finds the record's new version
        const std::uint32_t f = table_->Follow(slot);
        if (f != 0 && f != slot)
            p = order_->PositionOf(f);
    }
    if (p == 0)
        return false;
    *pos = p;
    return true;
}

EngineResult DSCursor::MoveToBookMark(const std::uint8_t* bookmark) noexcept
{
    CURSOR_LOCK();
    if (!bookmark)
        return DBERR_INVALIDPARAM;
    Sync();
    DSBOOKMRK b;
    std::memcpy(&b, bookmark, sizeof b);
    if (!ValidBookmark(b))
        return DBERR_INVALIDPARAM;
    std::int64_t p = 0;
    if (!ResolveBookmark(b, &p))
        return DBERR_RECNOTFOUND; // cursor unchanged
    // A resolved position outside the current range, as after a range was set, becomes EOF or BOF
    // instead.
    if (p > last_) {
        pos_ = last_ + 1;
        state_ = DBERR_EOF;
    } else if (p < first_) {
        pos_ = first_ - 1;
        state_ = DBERR_BOF;
    } else {
        pos_ = p;
        state_ = b.iState; // on the record, or on the crack before it
    }
    Remember();
    // Landing on the crack before a record still counts as success; BOF and EOF come back as the
    // result.
    return state_ == DBERR_NOCURRREC || state_ == DBERR_KEYORRECDELETED ? DBERR_NONE : state_;
}

EngineResult DSCursor::CompareBookMarks(const std::uint8_t* bm1, const std::uint8_t* bm2, std::int32_t* result) noexcept
{
    CURSOR_LOCK();
    if (!bm1 || !bm2 || !result)
        return DBERR_INVALIDPARAM;
    Sync();
    DSBOOKMRK a, b;
    std::memcpy(&a, bm1, sizeof a);
    std::memcpy(&b, bm2, sizeof b);
    if (!ValidBookmark(a) || !ValidBookmark(b))
        return DBERR_INVALIDPARAM;
    // positions as they are now where the records are still there, else as
    // they were when the bookmarks were taken; compared as unsigned numbers
    std::int64_t pa = 0, pb = 0;
    if (!ResolveBookmark(a, &pa))
        pa = a.iPos;
    if (!ResolveBookmark(b, &pb))
        pb = b.iPos;
    // As unsigned numbers a negative position such as -1 becomes 4294967295 and compares after
    // every other position.
    const auto ua = static_cast<std::uint32_t>(pa), ub = static_cast<std::uint32_t>(pb);
    *result = ua < ub ? -1 : (ua > ub ? 1 : 0);
    return DBERR_NONE;
}

// ---------------------------------------------------------------------------
// Ranges and keys

EngineResult DSCursor::SetRange(std::uint32_t fields, const std::uint8_t* keyLow, DSBool lowInclusive,
                                const std::uint8_t* keyHigh, DSBool highInclusive) noexcept
{
    // Keys are whole record-shaped buffers of recSize bytes. fields is the number of leading key
    // fields that bound each end: 0 means all of them and 0xFFFFFFFF means one.
    CURSOR_LOCK();
    if (order_->keyFields() == 0)
        return DBERR_NOTINDEXED;
    if (fields == 0xFFFFFFFFu)
        fields = 1;
    if (fields == 0)
        fields = order_->keyFields();
    if (fields > order_->keyFields())
        return DBERR_OUTOFRANGE;
    const std::size_t rs = static_cast<std::size_t>(table_->data().recSize);
    // Both bounds are built before either replaces low_ and high_, so a failed allocation leaves
    // the old range in force.
    try {
        RangeKey lo, hi;
        if (keyLow)
            lo = RangeKey{true, std::vector<std::uint8_t>(keyLow, keyLow + rs), fields, lowInclusive != 0};
        if (keyHigh)
            hi = RangeKey{true, std::vector<std::uint8_t>(keyHigh, keyHigh + rs), fields, highInclusive != 0};
        low_ = std::move(lo);
        high_ = std::move(hi);
    } catch (...) {
        return DBERR_NOMEMORY;
    }
    Sync();
    ComputeRange();
    return StandAtBOF();
}

EngineResult DSCursor::DropRange() noexcept
{
    CURSOR_LOCK();
    low_ = RangeKey{};
    high_ = RangeKey{};
    Sync();
    ComputeRange();
    return StandAtBOF();
}

// n counts the whole key fields plus one when partialLen asks for a prefix of the next field,
// which must be a zero-terminated string. For example, fields 1 and partialLen 3 give n 2,
// matching the first field fully and the first 3 characters of the second.
EngineResult DSCursor::MoveToKey(DBSearchCond cond, std::uint32_t fields, std::uint32_t partialLen,
                                 const std::uint8_t* key) noexcept
{
    CURSOR_LOCK();
    if (!key)
        return DBERR_INVALIDPARAM;
    if (order_->keyFields() == 0)
        return DBERR_NOTINDEXED;
    if (fields == 0 && partialLen == 0)
        fields = order_->keyFields();
    const std::uint32_t n = fields + (partialLen ? 1 : 0);
    if (n == 0 || n > order_->keyFields())
        return DBERR_OUTOFRANGE;
    if (partialLen && order_->keys()[n - 1].type != fldZSTRING)
        return DBERR_INVALIDPARAM;
    Sync();
    std::int64_t p;
    // EQ and GEQ take the Lower position. EQ fails, leaving the cursor unchanged, if that position
    // lies past baseLast_ or its key differs. GT takes the Upper position.
    if (cond == keySEARCHEQ || cond == keySEARCHGEQ) {
        p = Lower(key, n, partialLen);
        if (cond == keySEARCHEQ &&
            (p > baseLast_ || order_->CompareKey(key, n, partialLen, static_cast<std::uint32_t>(p)) != 0))
            return DBERR_RECNOTFOUND;
    } else if (cond == keySEARCHGT) {
        p = Upper(key, n, partialLen);
    } else {
        return DBERR_INVALIDPARAM;
    }
    if (p > last_) {
        pos_ = last_ + 1;
        state_ = DBERR_EOF;
    } else if (p < first_) {
        pos_ = first_ - 1;
        state_ = DBERR_BOF;
    } else {
        // The cursor stands on the crack before the found record, so a following MoveRelative(1),
        // as in GetRecordForKey, lands on it.
        pos_ = p - 1;
        state_ = DBERR_NOCURRREC;
    }
    Remember();
    return DBERR_NONE;
}

// Either search or move failure is returned before any record is copied into recBuf.
EngineResult DSCursor::GetRecordForKey(std::uint32_t fields, std::uint32_t partialLen, const std::uint8_t* key,
                                       std::uint8_t* recBuf) noexcept
{
    CURSOR_LOCK();
    if (EngineResult r = MoveToKey(keySEARCHEQ, fields, partialLen, key))
        return r;
    if (EngineResult r = MoveRelative(1))
        return r;
    return GetCurrentRecord(recBuf);
}

// Produces the record-shaped key buffer that SetRange and MoveToKey take: zeroed to recSize, with
// each key field's bytes and null indicator copied from recBuf at the same offsets.
EngineResult DSCursor::ExtractKey(const std::uint8_t* recBuf, std::uint8_t* keyBuf) noexcept
{
    CURSOR_LOCK();
    if (!recBuf || !keyBuf)
        return DBERR_INVALIDPARAM;
    std::memset(keyBuf, 0, static_cast<std::size_t>(table_->data().recSize));
    for (const auto& k : order_->keys()) {
        std::memcpy(keyBuf + k.offset, recBuf + k.offset, static_cast<std::size_t>(k.length));
        keyBuf[k.nullOffset] = recBuf[k.nullOffset];
    }
    return DBERR_NONE;
}

} // namespace engine

// The record window of a dataset and moving through it: buffer handling,
// fetching, MoveBy, First, Last, Resync and Refresh.
#include <algorithm>

#include "data/data_source.h"
#include "data/dataset.h"

namespace data {

// --------------------------------------------------------- the record window

TRecordBuffer TDataSet::Buffers(int index) const
{
    // Out-of-range indexes give null rather than failing, which lets SetCurrentRecord ignore rows
    // without a buffer.
    if (index < 0 || index >= static_cast<int>(FBuffers.size()))
        return nullptr;
    return FBuffers[static_cast<size_t>(index)];
}

TRecordBuffer TDataSet::ActiveBuffer() const
{
    if (FActiveRecord < 0 || FActiveRecord >= static_cast<int>(FBuffers.size()))
        return nullptr;
    return FBuffers[static_cast<size_t>(FActiveRecord)];
}

void TDataSet::SetActiveRecordInternal(int value)
{
    // Only rows that hold records (or the row being inserted) can become active.
    if (value < 0 || value >= std::max(FRecordCount, 1) || value >= static_cast<int>(FBuffers.size()))
        return;
    // Row 0 stays selectable in an empty window because the bound is at least 1.
    FActiveRecord = value;
}

void TDataSet::SetBufListSize(int value)
{
    // Shrinking frees buffers from the end; growing allocates new ones and, if an allocation
    // throws, frees only those just added so the list returns to its old size.
    if (value < 0)
        value = 0;
    const size_t n = static_cast<size_t>(value);
    if (FBuffers.size() == n)
        return;
    if (n < FBuffers.size()) {
        for (size_t i = FBuffers.size(); i-- > n;)
            FreeRecordBuffer(FBuffers[i]);
        FBuffers.resize(n);
        return;
    }
    const size_t old = FBuffers.size();
    FBuffers.reserve(n);
    try {
        while (FBuffers.size() < n)
            FBuffers.push_back(AllocRecordBuffer());
    } catch (...) {
        while (FBuffers.size() > old) {
            FreeRecordBuffer(FBuffers.back());
            FBuffers.pop_back();
        }
        throw;
    }
}

void TDataSet::MoveBuffer(int curIndex, int newIndex)
{
    // Moves one buffer from curIndex to newIndex, shifting those between by one: moving 0 to 3 in
    // [A,B,C,D] gives [B,C,D,A], and moving 3 to 0 gives [D,A,B,C]. Unidirectional datasets and
    // out-of-range indexes leave the list unchanged.
    if (curIndex == newIndex || FIsUniDirectional)
        return;
    const int size = static_cast<int>(FBuffers.size());
    if (curIndex < 0 || newIndex < 0 || curIndex >= size || newIndex >= size)
        return;
    const auto b = FBuffers.begin();
    if (curIndex - newIndex == 1 || newIndex - curIndex == 1)
        std::swap(b[curIndex], b[newIndex]); // two neighbours: the rotation is a swap
    else if (curIndex < newIndex)
        std::rotate(b + curIndex, b + curIndex + 1, b + newIndex + 1);
    else
        std::rotate(b + newIndex, b + curIndex, b + curIndex + 1);
}

void TDataSet::ClearBuffers()
{
    // Marks the window empty at both BOF and EOF; the buffers themselves stay allocated.
    FRecordCount = 0;
    FActiveRecord = 0;
    FCurrentRecord = -1;
    FBOF = true;
    FEOF = true;
}

void TDataSet::ActivateBuffers()
{
    // Marks a one-record window at row 0, used right after the first record lands in buffer 0.
    FRecordCount = 1;
    FActiveRecord = 0;
    FCurrentRecord = 0;
    FBOF = false;
    FEOF = false;
}

void TDataSet::UpdateBufferCount()
{
    // Rebuilds the singly linked chain of data links through FNext, visiting sources and links in
    // reverse so the chain ends in forward order, and sizes the window to the largest buffer count
    // any link asks for, at least 1.
    if (!IsCursorOpen())
        return;
    FFirstDataLink = nullptr;
    int count = 1;
    for (auto s = FDataSources.rbegin(); s != FDataSources.rend(); ++s) {
        for (auto l = (*s)->FDataLinks.rbegin(); l != (*s)->FDataLinks.rend(); ++l) {
            (*l)->FNext = FFirstDataLink;
            FFirstDataLink = *l;
            count = std::max(count, (*l)->GetBufferCount());
        }
    }
    SetBufferCount(count);
}

void TDataSet::SetBufferCount(int value)
{
    if (value < 1)
        value = 1;
    if (value == FBufferCount)
        return;
    // When a filled window shrinks, the kept rows start at the active row or at any active link's
    // lower first record, clamped so they fit the buffer list. Window 10, active 7, a link's first
    // record 4, new size 3: rows 4 to 6 move to 0 to 2, the active row 3 is clamped to 2, and the
    // link's first record becomes 0.
    if (value < FBufferCount && FRecordCount > 0) {
        int delta = FActiveRecord;
        for (TDataLink* l = FFirstDataLink; l; l = l->FNext)
            if (l->Active() && l->FFirstRecord < delta)
                delta = l->FFirstRecord;
        const int length = static_cast<int>(FBuffers.size());
        if (value + delta >= length)
            delta = length - value - 1;
        if (delta < 0)
            delta = 0;
        for (int i = 0; i < value; ++i)
            MoveBuffer(i + delta, i);
        FActiveRecord -= delta;
        if (FCurrentRecord != -1)
            FCurrentRecord -= delta;
        if (FRecordCount > value)
            FRecordCount = value;
        // The active row stays inside the shrunken window.
        if (FActiveRecord >= FRecordCount)
            FActiveRecord = FRecordCount - 1;
        if (FCurrentRecord >= FRecordCount || FCurrentRecord < -1)
            FCurrentRecord = -1;
        for (TDataLink* l = FFirstDataLink; l; l = l->FNext)
            if (l->Active())
                l->FFirstRecord = std::max(0, l->FFirstRecord - delta);
    }
    // One buffer more than the window size: the extra is the scratch row that fetches land in.
    SetBufListSize(value + 1);
    FBufferCount = value;
    // The window is refilled forward, then backward; each record fetched above the top shifts the
    // rows down, so every active link's first record rises by that count to stay on its record.
    if (!IsDestroying()) {
        GetNextRecords();
        const int prior = GetPriorRecords();
        if (prior > 0)
            for (TDataLink* l = FFirstDataLink; l; l = l->FNext)
                if (l->Active())
                    l->FFirstRecord += prior;
    }
}

void TDataSet::SetCurrentRecord(int index)
{
    // Positions the cursor on the record held in row index according to the row's bookmark flag,
    // with BOF and EOF rows sending it to the start or end. Unidirectional datasets only store the
    // index, and a row without a buffer is ignored.
    if (FCurrentRecord == index)
        return;
    if (!FIsUniDirectional) {
        TRecordBuffer buffer = Buffers(index);
        if (!buffer)
            return;
        switch (GetBookmarkFlag(buffer)) {
        case TBookmarkFlag::bfCurrent:
        case TBookmarkFlag::bfInserted: InternalSetToRecord(buffer); break;
        case TBookmarkFlag::bfBOF: InternalFirst(); break;
        case TBookmarkFlag::bfEOF: InternalLast(); break;
        }
    }
    FCurrentRecord = index;
}

void TDataSet::UpdateCursorPos()
{
    if (FRecordCount > 0)
        SetCurrentRecord(FActiveRecord);
}

bool TDataSet::HasScratchBuffer() const
{
    // True when a row past the filled records exists to fetch into; once the window is full, that
    // row is the last buffer.
    return FRecordCount >= 0 && FRecordCount < static_cast<int>(FBuffers.size());
}

bool TDataSet::GetNextRecord()
{
    if (!HasScratchBuffer())
        return false;
    TGetMode mode = TGetMode::gmNext;
    if (FRecordCount > 0) {
        SetCurrentRecord(FRecordCount - 1);
        // While inserting with the last row active and still flagged bfCurrent, the fetch uses
        // gmCurrent rather than gmNext.
        if (FState == TDataSetState::dsInsert && FCurrentRecord == FActiveRecord &&
            GetBookmarkFlag(ActiveBuffer()) == TBookmarkFlag::bfCurrent)
            mode = TGetMode::gmCurrent;
    }
    // On failure the window is left as it was and CursorPosChanged is called.
    if (GetRecord(FBuffers[static_cast<size_t>(FRecordCount)], mode, true) != TGetResult::grOK) {
        CursorPosChanged();
        return false;
    }
    // A first record activates the window and a partly filled one grows by one. A full one rotates
    // its oldest row to the end, so the scratch row becomes row FRecordCount - 1 and the old row 0
    // becomes the new scratch.
    if (FRecordCount == 0)
        ActivateBuffers();
    else if (FRecordCount < FBufferCount)
        ++FRecordCount;
    else
        MoveBuffer(0, FRecordCount);
    FCurrentRecord = FRecordCount - 1;
    return true;
}

bool TDataSet::GetPriorRecord()
{
    if (FIsUniDirectional)
        DatabaseError(msg::DataSetUnidirectional, this);
    if (!HasScratchBuffer())
        return false;
    if (FRecordCount > 0)
        SetCurrentRecord(0);
    if (GetRecord(FBuffers[static_cast<size_t>(FRecordCount)], TGetMode::gmPrior, true) != TGetResult::grOK) {
        CursorPosChanged();
        return false;
    }
    if (FRecordCount == 0) {
        ActivateBuffers();
    } else {
        // The fetched record moves to row 0 and pushes the others down; a full window thereby
        // drops its last row into the scratch slot. Only a growing window raises the active index
        // to follow its record.
        MoveBuffer(FRecordCount, 0);
        if (FRecordCount < FBufferCount) {
            ++FRecordCount;
            ++FActiveRecord;
        }
    }
    FCurrentRecord = 0;
    return true;
}

int TDataSet::GetNextRecords()
{
    int count = 0;
    // Fills the window forward until it is full or no record follows, returning how many were
    // fetched.
    while (FRecordCount < FBufferCount && GetNextRecord())
        ++count;
    return count;
}

int TDataSet::GetPriorRecords()
{
    // Unidirectional datasets return 0 here rather than raising as GetPriorRecord does.
    if (FIsUniDirectional)
        return 0;
    int count = 0;
    while (FRecordCount < FBufferCount && GetPriorRecord())
        ++count;
    return count;
}

// ---------------------------------------------------------------- navigation

int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    DoBeforeScroll();
    int result = 0;
    // Moving forward at EOF, backward at BOF, or by zero returns 0 with no scroll event;
    // DoBeforeScroll has already been called by then.
    if (!((distance > 0 && !FEOF) || (distance < 0 && !FBOF)))
        return 0;
    FBOF = false;
    FEOF = false;
    const int oldCount = FRecordCount;
    int scrollCount = 0;
    // Reports deDataSetChange when the record count changed and otherwise a scroll by scrollCount
    // rows, then AfterScroll; this also runs when a fetch throws.
    auto finish = [&] {
        if (FRecordCount != oldCount)
            DataEvent(TDataEvent::deDataSetChange, 0);
        else
            DataEvent(TDataEvent::deDataSetScroll, scrollCount);
        DoAfterScroll();
    };
    try {
        while (distance > 0) {
            if (FActiveRecord < FRecordCount - 1) {
                ++FActiveRecord;
            } else {
                // A full window rotates on fetch, so each new record counts -1 in scrollCount and
                // lands in the last row, where the active index already points; a growing window
                // moves the active index onto the new last row.
                const bool full = FRecordCount >= FBufferCount;
                const int before = FRecordCount;
                if (!GetNextRecord()) {
                    FEOF = true;
                    break;
                }
                if (full)
                    --scrollCount;
                if (FRecordCount > before)
                    ++FActiveRecord;
                // An empty window that fetched its first row keeps it active at 0.
                if (before == 0)
                    FActiveRecord = 0;
            }
            --distance;
            ++result;
        }
        while (distance < 0) {
            if (FActiveRecord > 0) {
                --FActiveRecord;
            } else {
                // Backward, a full window's fetch lands at row 0, where the active row already is;
                // a growing window raises the active index in GetPriorRecord, so it is lowered
                // back to 0 here.
                const bool full = FRecordCount >= FBufferCount;
                const int before = FRecordCount;
                if (!GetPriorRecord()) {
                    FBOF = true;
                    break;
                }
                if (full)
                    ++scrollCount;
                if (FRecordCount > before && before > 0)
                    --FActiveRecord;
            }
            ++distance;
            --result;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return result;
}

void TDataSet::Next()
{
    // With block reading set, Next goes through BlockReadNext, which also moves by one.
    if (FBlockReadSize > 0)
        BlockReadNext();
    else
        MoveBy(1);
}

void TDataSet::Prior() { MoveBy(-1); }

void TDataSet::BlockReadNext() { MoveBy(1); }

void TDataSet::First()
{
    CheckBrowseMode();
    DoBeforeScroll();
    bool reopened = false;
    // BOF is set and a dataset-change event sent even when the move throws.
    auto finish = [this] {
        FBOF = true;
        DataEvent(TDataEvent::deDataSetChange, 0);
        DoAfterScroll();
    };
    try {
        // A unidirectional dataset not already at BOF is closed and reopened instead of rewound,
        // and no fetch follows the reopen; otherwise the window is cleared and refilled from the
        // start.
        if (FIsUniDirectional && !FBOF) {
            Close();
            Open();
            reopened = true;
        } else {
            ClearBuffers();
        }
        if (!reopened) {
            InternalFirst();
            GetNextRecord();
            GetNextRecords();
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TDataSet::Last()
{
    // Raises for unidirectional datasets; otherwise it clears the window, moves the cursor past
    // the end, fills backward and marks EOF, even on an exception.
    if (FIsUniDirectional)
        DatabaseError(msg::DataSetUnidirectional, this);
    CheckBrowseMode();
    DoBeforeScroll();
    auto finish = [this] {
        FEOF = true;
        DataEvent(TDataEvent::deDataSetChange, 0);
        DoAfterScroll();
    };
    try {
        ClearBuffers();
        InternalLast();
        GetPriorRecord();
        GetPriorRecords();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TDataSet::Resync(TResyncMode mode)
{
    // Rebuilds the window around the cursor's record, fetched into the scratch row. rmExact
    // requires that record and raises if it is gone; otherwise the current, next and prior records
    // are tried in turn, and if none exists the window is left empty.
    if (FIsUniDirectional || !IsCursorOpen() || !HasScratchBuffer())
        return;
    TRecordBuffer scratch = FBuffers[static_cast<size_t>(FRecordCount)];
    if (mode.Contains(TResyncModeItem::rmExact)) {
        CursorPosChanged();
        if (GetRecord(scratch, TGetMode::gmCurrent, true) != TGetResult::grOK)
            DatabaseError(msg::RecordNotFound, this);
    } else if (GetRecord(scratch, TGetMode::gmCurrent, false) != TGetResult::grOK &&
               GetRecord(scratch, TGetMode::gmNext, false) != TGetResult::grOK &&
               GetRecord(scratch, TGetMode::gmPrior, false) != TGetResult::grOK) {
        ClearBuffers();
        DataEvent(TDataEvent::deDataSetChange, 0);
        return;
    }
    // rmCenter puts the record in the window's middle, so 10 rows give up to 4 above it; otherwise
    // it keeps as many rows above as the active row had.
    int count = mode.Contains(TResyncModeItem::rmCenter) ? (FBufferCount - 1) / 2 : FActiveRecord;
    // The fetched record becomes row 0 of a one-record window; then up to count earlier records go
    // above it, the rest fills forward and any space left fills backward.
    MoveBuffer(FRecordCount, 0);
    ActivateBuffers();
    try {
        while (count > 0 && GetPriorRecord())
            --count;
        GetNextRecords();
        GetPriorRecords();
    } catch (...) {
        DataEvent(TDataEvent::deDataSetChange, 0);
        throw;
    }
    DataEvent(TDataEvent::deDataSetChange, 0);
}

void TDataSet::Refresh()
{
    // The cursor is synced to the active row before the refresh; the window is resynced and
    // AfterRefresh runs even if the refresh throws.
    DoBeforeRefresh();
    CheckBrowseMode();
    UpdateCursorPos();
    try {
        InternalRefresh();
    } catch (...) {
        Resync({});
        DoAfterRefresh();
        throw;
    }
    Resync({});
    DoAfterRefresh();
}

} // namespace data

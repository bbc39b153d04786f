// DSCursor: inserting, modifying, deleting, undoing and reverting records
// through a cursor. The table stores the change; the cursor checks the
// record and follows it.
#include <cstring>
#include <utility>
#include <vector>

#include "engine/cursor_lock.h"
#include "engine/dscursor.h"
#include "engine/packetformat.h"

namespace engine {

namespace {

bool EmptyRequired(const DSFLDDesc& f, const std::uint8_t* rec)
{
    if (!(f.iFldAttr & fldAttrREQUIRED))
        return false;
    if (rec[f.iNullOffsInRec] != BLANK_NONE)
        return true;
    return f.iFldType == fldZSTRING && rec[f.iFldOffsInRec] == 0;
}

} // namespace

EngineResult DSCursor::EditAllowed() const
{
    // the change-log order is read-only, filtered or not
    if (changeOrder_)
        return DBERR_INDEXREADONLY;
    if (table_->data().isDelta)
        return DBERR_NA;
    // A nested record belongs to a master record: it changes only through a
    // cursor linked to the master, which logs the change for the master too.
    if (table_->data().nested && !linked_)
        return DBERR_NA;
    return DBERR_NONE;
}

// A change through a detail cursor is entered in the masters' logs; when
// that fails a single change is taken back (a cascade stays as it is).
EngineResult DSCursor::AfterDetailChange(std::size_t entries)
{
    if (!linked_)
        return DBERR_NONE;
    if (EngineResult e = LogDetailChange(entries)) {
        if (entries == 1) {
            std::uint32_t affected = 0;
            table_->UndoLast(&affected);
            ForgetDetailChanges(1);
        }
        return e;
    }
    return DBERR_NONE;
}

// Changes of nested records go through a cursor linked to their master,
// so that the master's log knows of them: undo and revert too.
EngineResult DSCursor::UndoAllowed() const
{
    if (table_->data().isDelta || (table_->data().nested && !linked_))
        return DBERR_NA;
    return DBERR_NONE;
}

// Places the cursor on a slot after an edit. When the slot is not in the
// order (or outside the range) the cursor is left on a crack: 8709 after an
// insert, 8708 (the follower occupies the position) otherwise.
void DSCursor::LandOn(std::uint32_t slot, bool missingIsCrack)
{
    RefreshFilter();
    ComputeRange();
    seenMod_ = order_->modCount();
    const std::uint32_t p = slot ? order_->PositionOf(slot) : 0;
    recNo_ = slot;
    ++changeCounter_;
    if (p != 0 && static_cast<std::int64_t>(p) >= first_ && static_cast<std::int64_t>(p) <= last_) {
        pos_ = p;
        state_ = DBERR_NONE;
        return;
    }
    if (missingIsCrack) {
        state_ = DBERR_NOCURRREC;
        pos_ = (p != 0 && static_cast<std::int64_t>(p) < first_) ? first_ - 1 : last_;
    } else {
        state_ = DBERR_KEYORRECDELETED;
        if (pos_ < first_)
            pos_ = first_;
        if (pos_ > last_ + 1)
            pos_ = last_ + 1;
    }
}

EngineResult DSCursor::InsertRecord(const std::uint8_t* recBuf) noexcept
{
    CURSOR_LOCK();
    if (!recBuf)
        return DBERR_INVALIDPARAM;
    if (EngineResult e = EditAllowed())
        return e;
    const TableData& d = table_->data();
    // the record is composed in the cursor's scratch buffer (the table copies
    // it into its slot before anything can call back into the cursor)
    std::vector<std::uint8_t>& work = work_;
    std::vector<std::uint8_t> given;
    const bool detail = linked_ && master_;
    try {
        work.assign(static_cast<std::size_t>(d.recSize), 0);
        if (detail)
            given.assign(recBuf, recBuf + d.recSize);
    } catch (...) {
        return DBERR_NOMEMORY;
    }
    // a detail record takes its master's link values, whatever the buffer holds
    if (detail) {
        FillLinkFields(given.data());
        recBuf = given.data();
    }
    const DSFLDDesc* autoIncField = table_->AutoIncField();
    for (const DSFLDDesc& f : fields_) {
        // the auto-increment field receives its value from the table
        const bool autoInc = autoIncField && f.iFieldID == autoIncField->iFieldID;
        if (EmptyRequired(f, recBuf) && !autoInc)
            return DBERR_REQDERR;
        const std::uint8_t blank = recBuf[f.iNullOffsInRec];
        work[static_cast<std::size_t>(f.iNullOffsInRec)] = blank;
        if (blank == BLANK_NONE && f.iFldLen > 0)
            std::memcpy(work.data() + f.iFldOffsInRec, recBuf + f.iFldOffsInRec, static_cast<std::size_t>(f.iFldLen));
    }
    // then the master: a detail needs one (and its link number)
    std::uint32_t link = 0;
    bool newMasterLink = false;
    if (linked_ && master_) {
        if (FieldLinked()) {
            if (!linkKeySet_ || masterSlot_ == 0)
                return DBERR_NOMASTERRECORD;
        } else if (EngineResult e = NestedInsertLink(&link, &newMasterLink)) {
            return e;
        }
    }
    // Link numbers are reserved until the insert succeeds: a refused insert
    // gives them back and leaves the master record as it was.
    std::vector<std::pair<DSBASE*, std::uint32_t>> reserved;
    auto giveBack = [&] {
        for (auto it = reserved.rbegin(); it != reserved.rend(); ++it) {
            std::lock_guard nestedLock(it->first->mutex());
            it->first->ForgetLink(it->second);
        }
        if (newMasterLink)
            table_->ForgetLink(link);
    };
    // a new master record gets a link number of its own in each nested table
    for (std::uint32_t i = 0; i < d.fields.size(); ++i) {
        DSBASE* n = table_->Nested(i);
        if (!n)
            continue;
        std::lock_guard nestedLock(n->mutex());
        std::uint32_t nl = 0;
        EngineResult e = n->NewLink(&nl);
        if (e == DBERR_NONE) {
            try {
                reserved.emplace_back(n, nl);
            } catch (...) {
                n->ForgetLink(nl);
                e = DBERR_NOMEMORY;
            }
        }
        if (e != DBERR_NONE) {
            giveBack();
            return e;
        }
        Wr32(work.data() + d.fields[i].iFldOffsInRec, nl);
        work[static_cast<std::size_t>(d.fields[i].iNullOffsInRec)] = BLANK_NONE;
    }
    // in an order without keys the new record takes the place of the record
    // the cursor stands on, or on whose crack it stands (a dataset's insert
    // leaves the cursor there)
    Sync();
    const std::shared_ptr<DSIndex>& keyless = Filtering() ? base_ : order_;
    const bool atRecord = state_ == DBERR_NONE || state_ == DBERR_NOCURRREC || state_ == DBERR_KEYORRECDELETED;
    if (atRecord && pos_ >= 1 && pos_ <= static_cast<std::int64_t>(order_->count()) && keyless->keyFields() == 0 &&
        keyless->kind() == IndexKind::Ordinary)
        keyless->SetInsertionPoint(keyless->PositionOf(order_->SlotAt(static_cast<std::uint32_t>(pos_))));
    std::uint32_t slot = 0;
    const std::size_t before = table_->LogEntries();
    const EngineResult inserted = table_->EditInsert(work.data(), &slot, link);
    keyless->SetInsertionPoint(0);
    if (inserted != DBERR_NONE) {
        giveBack();
        return inserted;
    }
    if (newMasterLink)
        SetMasterLink(link);
    LandOn(slot, true);
    return AfterDetailChange(table_->LogEntries() - before);
}

EngineResult DSCursor::ModifyRecord(const std::uint8_t* recBuf) noexcept
{
    CURSOR_LOCK();
    if (!recBuf)
        return DBERR_INVALIDPARAM;
    if (changeOrder_)
        return DBERR_INDEXREADONLY;
    if (table_->data().nested && !linked_ && !table_->data().isDelta)
        return DBERR_NA;
    Sync();
    if (state_ != DBERR_NONE)
        return state_;
    const TableData& d = table_->data();
    const std::uint32_t slot = order_->SlotAt(static_cast<std::uint32_t>(pos_));
    const std::uint8_t* stored = d.Rec(slot);
    const auto recSize = static_cast<std::size_t>(d.recSize);
    if (std::memcmp(recBuf, stored, recSize) == 0)
        return DBERR_NONE;
    std::vector<std::uint8_t> work;
    try {
        work.assign(stored, stored + recSize);
    } catch (...) {
        return DBERR_NOMEMORY;
    }
    for (const DSFLDDesc& f : fields_) {
        const std::uint8_t blank = recBuf[f.iNullOffsInRec];
        // "not changed" keeps the stored value (an untouched blob keeps its data)
        if (blank == BLANK_NOTCHANGED)
            continue;
        const auto len = static_cast<std::size_t>(f.iFldLen > 0 ? f.iFldLen : 0);
        const bool differs =
            (blank != BLANK_NONE) != (stored[f.iNullOffsInRec] != BLANK_NONE) ||
            (blank == BLANK_NONE && std::memcmp(recBuf + f.iFldOffsInRec, stored + f.iFldOffsInRec, len) != 0);
        if (!differs)
            continue;
        if (f.iFldAttr & fldAttrREADONLY)
            return DBERR_READONLYFLD;
        if (EmptyRequired(f, recBuf))
            return DBERR_REQDERR;
        if (f.iFldType == fldTABLE || (f.iFldAttr & fldAttrLINK) || IsLinkField(f))
            continue;
        work[static_cast<std::size_t>(f.iNullOffsInRec)] = blank;
        if (blank == BLANK_NONE)
            std::memcpy(work.data() + f.iFldOffsInRec, recBuf + f.iFldOffsInRec, len);
        else
            std::memset(work.data() + f.iFldOffsInRec, 0, len);
    }
    if (std::memcmp(work.data(), stored, recSize) == 0)
        return DBERR_NONE;
    if (!d.isDelta)
        if (EngineResult e = table_->CheckLinkChange(slot, work.data()))
            return e;
    // The master record changes first, so that a change it refuses itself
    // (read-only, key violation, constraint, calculation) leaves its details
    // as they were; then the details follow its new link values.
    std::vector<std::uint8_t> old;
    try {
        old.assign(stored, stored + recSize);
    } catch (...) {
        return DBERR_NOMEMORY;
    }
    std::uint32_t ns = slot;
    const std::size_t before = table_->LogEntries();
    if (EngineResult e = table_->EditModify(slot, work.data(), &ns))
        return e;
    EngineResult cascade = DBERR_NONE;
    if (!d.isDelta) {
        try {
            cascade = table_->UpdateDetailLinks(old.data(), ns);
        } catch (...) {
            cascade = DBERR_NOMEMORY;
        }
    }
    LandOn(ns, false);
    const EngineResult logged = AfterDetailChange(table_->LogEntries() - before);
    return cascade != DBERR_NONE ? cascade : logged;
}

EngineResult DSCursor::DeleteRecord() noexcept
{
    CURSOR_LOCK();
    if (EngineResult e = EditAllowed())
        return e;
    Sync();
    if (state_ != DBERR_NONE)
        return state_;
    const std::uint32_t slot = order_->SlotAt(static_cast<std::uint32_t>(pos_));
    const std::size_t before = table_->LogEntries();
    if (table_->HasDetails(slot)) {
        if (!table_->CascadeDeletes())
            return DBERR_DETAILRECORDSEXIST;
        // a delete the table refuses must not take the details first
        if (EngineResult e = table_->DeleteAllowed())
            return e;
        try {
            if (EngineResult e = table_->DeleteDetails(slot))
                return e;
        } catch (...) {
            return DBERR_NOMEMORY;
        }
    }
    if (EngineResult e = table_->EditDelete(slot))
        return e;
    // the next record now occupies the position
    LandOn(slot, false);
    return AfterDetailChange(table_->LogEntries() - before);
}

EngineResult DSCursor::UndoLastChange(DSBool follow) noexcept
{
    CURSOR_LOCK();
    if (EngineResult e = UndoAllowed())
        return e;
    Sync();
    // Undoing a modification gives the record its earlier link values back:
    // details hanging on the values it has now stop it unless updates
    // cascade, in which case they follow.
    const TableData& d = table_->data();
    std::uint32_t lastSlot = 0, lastPrev = 0, lastKind = 0;
    std::vector<std::uint8_t> newer;
    if (table_->LastLogEntry(&lastSlot, &lastPrev, &lastKind) && lastKind == dsRecModified && lastPrev != 0 &&
        lastPrev < lastSlot && lastSlot <= d.SlotCount()) {
        if (EngineResult e = table_->CheckLinkChange(lastSlot, d.Rec(lastPrev)))
            return e;
        try {
            newer.assign(d.Rec(lastSlot), d.Rec(lastSlot) + d.recSize);
        } catch (...) {
            return DBERR_NOMEMORY;
        }
    }
    std::uint32_t affected = 0;
    if (EngineResult e = table_->UndoLast(&affected))
        return e;
    // the masters' entries for the change undone here go with it
    if (linked_)
        ForgetDetailChanges(1);
    EngineResult cascade = DBERR_NONE;
    if (!newer.empty()) {
        try {
            cascade = table_->UpdateDetailLinks(newer.data(), lastPrev);
        } catch (...) {
            cascade = DBERR_NOMEMORY;
        }
    }
    if (follow) {
        LandOn(table_->Follow(affected), false);
    } else {
        Sync();
    }
    return cascade;
}

EngineResult DSCursor::RevertRecord() noexcept
{
    CURSOR_LOCK();
    if (EngineResult e = UndoAllowed())
        return e;
    Sync();
    if (state_ != DBERR_NONE && state_ != DBERR_KEYORRECDELETED)
        return DBERR_NONE;
    const std::uint32_t slot = state_ == DBERR_NONE ? order_->SlotAt(static_cast<std::uint32_t>(pos_)) : recNo_;
    if (slot == 0)
        return DBERR_NONE;
    // Master-detail checks as for the edit that undoes the change: reverting
    // an insertion deletes the record (its details go first when deletes
    // cascade), reverting a modification gives it its first link values back.
    const TableData& d = table_->data();
    const std::uint8_t attr = d.attrs[slot - 1];
    std::vector<std::uint8_t> current;
    // (a cascade's entries added here go again with the record's)
    const std::size_t before = table_->LogEntries();
    if ((attr & dsRecNew) && table_->HasDetails(slot)) {
        if (!table_->CascadeDeletes())
            return DBERR_DETAILRECORDSEXIST;
        try {
            if (EngineResult e = table_->DeleteDetails(slot))
                return e;
        } catch (...) {
            return DBERR_NOMEMORY;
        }
    } else if ((attr & dsRecModified) && !(attr & dsRecDeleted)) {
        if (const std::uint32_t first = table_->OldestVersion(slot)) {
            if (EngineResult e = table_->CheckLinkChange(slot, d.Rec(first)))
                return e;
            try {
                current.assign(d.Rec(slot), d.Rec(slot) + d.recSize);
            } catch (...) {
                return DBERR_NOMEMORY;
            }
        }
    }
    std::uint32_t restored = 0;
    bool wasInsert = false;
    if (EngineResult e = table_->RevertSlot(slot, &restored, &wasInsert))
        return e;
    EngineResult cascade = DBERR_NONE;
    if (!current.empty() && restored != 0) {
        try {
            cascade = table_->UpdateDetailLinks(current.data(), restored);
        } catch (...) {
            cascade = DBERR_NOMEMORY;
        }
    }
    if (linked_ && table_->LogEntries() < before)
        ForgetDetailChanges(before - table_->LogEntries(), true);
    if (wasInsert || restored == 0) {
        if (wasInsert)
            LandOn(0, false);
        else
            Sync();
    } else {
        LandOn(restored, false);
    }
    return cascade;
}

} // namespace engine

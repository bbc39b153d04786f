// DSBASE: storing edits, the change log, undo, save points and accepting
// changes.
#include <algorithm>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "engine/dstable.h"
#include "engine/packetformat.h"

namespace engine {

namespace {

// These are the kinds stored as the third word of each three-word log entry (slot, previous slot,
// kind). Kind 0 marks an entry that undo and the log walks skip. The kinds are distinct bits, so
// ChangeViewSlots can test them against a view mask.
constexpr std::uint32_t kLogDeleted = 2, kLogInserted = 4, kLogModified = 8;
constexpr std::uint32_t kMaxSavePoints = 0xFFFF; // ids carry the entry number in 16 bits
constexpr std::uint32_t kMaxGeneration = 0x7FFF; // and the generation above them

} // namespace

// Returns the first auto-increment field that is four bytes long, or nullptr when there is none.
// nullptr turns off auto-numbering in EditInsert and UndoLast.
const DSFLDDesc* DSBASE::AutoIncField() const
{
    for (const auto& f : d_.fields)
        if (f.iFldSubType == fldstAUTOINC && f.iFldLen == 4)
            return &f;
    return nullptr;
}

// True when any nested entry holds a table. GetDelta refuses such tables.
bool DSBASE::HasNestedTables() const
{
    for (const auto& n : nested_)
        if (n)
            return true;
    return false;
}

// Maps a slot that may name a discarded version to the live slot now holding the same record, by
// following forward_ from older to newer versions. For example, forward_ {3→7, 7→9} with slot 9
// live takes 3 to 9. The result is 0 when the walk reaches an unforwarded dead slot, or takes more
// steps than the map has entries, so a cycle cannot loop forever.
std::uint32_t DSBASE::Follow(std::uint32_t slot) const
{
    // a chain of versions is at most as long as the forwarding map
    for (std::size_t steps = 0; slot != 0 && steps <= forward_.size(); ++steps) {
        if (slot <= d_.SlotCount() && d_.Live(slot))
            return slot;
        const auto it = forward_.find(slot);
        if (it == forward_.end())
            return 0;
        slot = it->second;
    }
    return 0;
}

// Appends one entry, doubling capacity plus 48 so that repeated edits do not reallocate each time.
// Any change to the log makes the cached net-change count stale.
EngineResult DSBASE::AppendLog(std::uint32_t slot, std::uint32_t prev, std::uint32_t kind)
{
    try {
        if (changeLog_.size() == changeLog_.capacity())
            changeLog_.reserve(changeLog_.size() * 2 + 48);
        changeLog_.insert(changeLog_.end(), {slot, prev, kind});
    } catch (...) {
        return DBERR_NOMEMORY;
    }
    netCount_ = -1;
    return DBERR_NONE;
}

// Adds the slot to each index in turn. If one index fails or throws, the indexes already updated
// drop the slot again, so all indexes agree. The failing index's error is returned, or out of
// memory for a throw.
EngineResult DSBASE::InsertIntoIndexes(std::uint32_t slot)
{
    for (std::size_t i = 0; i < indexes_.size(); ++i) {
        EngineResult r = DBERR_NOMEMORY;
        try {
            r = indexes_[i]->Insert(slot);
        } catch (...) {}
        if (r != DBERR_NONE) {
            for (std::size_t j = 0; j < i; ++j)
                indexes_[j]->Remove(slot);
            return r;
        }
    }
    return DBERR_NONE;
}

void DSBASE::RemoveFromIndexes(std::uint32_t slot)
{
    for (auto& ix : indexes_)
        ix->Remove(slot);
}

// Discards a slot that no longer holds a record: the last slot is given
// back, others are marked unused.
void DSBASE::DropLastSlotOrMark(std::uint32_t slot)
{
    // Only the highest slot can be given back, because slot numbers are positions in rows.
    // Removing it shrinks rows, attrs and, where present, seq and links in step.
    if (slot == d_.SlotCount()) {
        // slots join their link's list in ascending order: the last one is at its end
        const std::uint32_t link = d_.Link(slot);
        if (link < slotsOfLink_.size() && !slotsOfLink_[link].empty() && slotsOfLink_[link].back() == slot)
            slotsOfLink_[link].pop_back();
        d_.rows.resize(d_.rows.size() - static_cast<std::size_t>(d_.recSize));
        d_.attrs.pop_back();
        if (!d_.seq.empty())
            d_.seq.pop_back();
        if (!d_.links.empty())
            d_.links.pop_back();
    } else {
        d_.attrs[slot - 1] = dsUnused;
    }
}

// Adds rec as a new slot, stamps the auto-increment value, runs the calculated-field callback and
// the constraints, indexes the slot and logs it as inserted. If any step fails, the new slot is
// dropped again so the table is as before. slotOut receives the slot, or 0 on failure.
EngineResult DSBASE::EditInsert(const std::uint8_t* rec, std::uint32_t* slotOut, std::uint32_t link)
{
    *slotOut = 0;
    // Read-only and disabled inserts hold for logged changes; unlogged edits
    // (a caller filling a table) do not consult them.
    if (logChanges_ && (readOnly_ || disableInserts_))
        return DBERR_READONLYDB;
    std::uint32_t slot = 0;
    try {
        // For nested tables slotsOfLink_ is indexed by link, so it grows before the slot is added
        // and the later push cannot index past its end.
        if (d_.nested && slotsOfLink_.size() <= link)
            slotsOfLink_.resize(link + 1);
        slot = d_.AddSlotWith(rec);
    } catch (...) {
        return DBERR_NOMEMORY;
    }
    if (d_.nested) {
        d_.links[slot - 1] = link;
        try {
            slotsOfLink_[link].push_back(slot);
        } catch (...) {
            DropLastSlotOrMark(slot);
            return DBERR_NOMEMORY;
        }
    }
    // The new slot may reuse a number that forward_ still maps from a discarded version. That
    // stale forwarding would otherwise send cursors away from the new record.
    if (!forward_.empty())
        forward_.erase(slot);
    std::uint8_t* r = d_.Rec(slot);
    bool usedAutoInc = false;
    // The auto-increment value is written, with its null flag cleared, before calc_ and the
    // constraints see the record. autoIncValue_ advances only after every later step succeeds, so
    // a failed insert leaves the number free.
    if (const DSFLDDesc* f = AutoIncField(); f && !autoIncDisabled_) {
        Wr32(r + f->iFldOffsInRec, static_cast<std::uint32_t>(autoIncValue_));
        r[f->iNullOffsInRec] = BLANK_NONE;
        usedAutoInc = true;
    }
    if (calc_) {
        if (EngineResult c = calc_(calcClient_, r)) {
            DropLastSlotOrMark(slot);
            return c;
        }
    }
    if (EngineResult c = CheckConstraints(0, r)) {
        DropLastSlotOrMark(slot);
        return c;
    }
    // An unlogged insert is stored as unmodified, so it never shows up as a change.
    d_.attrs[slot - 1] = logChanges_ ? dsRecNew : dsRecUnmodified;
    if (EngineResult e = InsertIntoIndexes(slot)) {
        DropLastSlotOrMark(slot);
        return e;
    }
    if (logChanges_) {
        if (EngineResult e = AppendLog(slot, 0, kLogInserted)) {
            RemoveFromIndexes(slot);
            DropLastSlotOrMark(slot);
            return e;
        }
    }
    if (usedAutoInc)
        ++autoIncValue_;
    // blobs now stored in a record are never changed in place again
    CommitBlobs(r);
    ++dataHasChanged_;
    *slotOut = slot;
    NotifyChange();
    return DBERR_NONE;
}

// Replaces the record in slot with rec. Unlogged, or on a delta, the record is overwritten in
// place. Logged, a new version slot is appended, the old slot is kept as the original and
// forwarded to the new one, and newSlot receives the new slot.
EngineResult DSBASE::EditModify(std::uint32_t slot, const std::uint8_t* rec, std::uint32_t* newSlot)
{
    *newSlot = slot;
    const bool log = logChanges_ && !d_.isDelta;
    if (log && (readOnly_ || disableEdits_))
        return DBERR_READONLYDB;
    const auto recSize = static_cast<std::size_t>(d_.recSize);
    // The old bytes are kept so that a failing calculation, constraint or index insert can put
    // back both the record and its index entries.
    if (!log) {
        std::vector<std::uint8_t> old;
        try {
            old.assign(d_.Rec(slot), d_.Rec(slot) + recSize);
        } catch (...) {
            return DBERR_NOMEMORY;
        }
        RemoveFromIndexes(slot);
        std::memcpy(d_.Rec(slot), rec, recSize);
        EngineResult e = calc_ ? calc_(calcClient_, d_.Rec(slot)) : DBERR_NONE;
        if (e == DBERR_NONE)
            e = CheckConstraints(0, d_.Rec(slot));
        if (e == DBERR_NONE)
            e = InsertIntoIndexes(slot);
        if (e != DBERR_NONE) {
            std::memcpy(d_.Rec(slot), old.data(), recSize);
            InsertIntoIndexes(slot);
            return e;
        }
    } else {
        std::uint32_t ns = 0;
        try {
            // seq gives each slot its record's insertion order. It is created on the first logged
            // modification with slot i holding i. The new version copies the old version's value,
            // so both versions sort as one record.
            if (d_.seq.empty()) {
                d_.seq.resize(d_.SlotCount());
                std::iota(d_.seq.begin(), d_.seq.end(), 1u);
            }
            ns = d_.AddSlot();
        } catch (...) {
            return DBERR_NOMEMORY;
        }
        forward_.erase(ns);
        std::memcpy(d_.Rec(ns), rec, recSize);
        d_.seq[ns - 1] = d_.seq[slot - 1];
        if (d_.nested) {
            const std::uint32_t link = d_.Link(slot);
            d_.links[ns - 1] = link;
            try {
                if (slotsOfLink_.size() <= link)
                    slotsOfLink_.resize(link + 1);
                slotsOfLink_[link].push_back(ns);
            } catch (...) {
                DropLastSlotOrMark(ns);
                return DBERR_NOMEMORY;
            }
        }
        if (calc_) {
            if (EngineResult c = calc_(calcClient_, d_.Rec(ns))) {
                DropLastSlotOrMark(ns);
                return c;
            }
        }
        if (EngineResult c = CheckConstraints(0, d_.Rec(ns))) {
            DropLastSlotOrMark(ns);
            return c;
        }
        const std::uint8_t oldAttr = d_.attrs[slot - 1];
        // The new version is flagged modified and keeps dsRecNew from the old one, so a record
        // inserted and then modified still counts as new.
        d_.attrs[ns - 1] = static_cast<std::uint8_t>(dsRecModified | (oldAttr & dsRecNew));
        // The old version stays in the table, flagged as the original.
        d_.attrs[slot - 1] = static_cast<std::uint8_t>(oldAttr | dsRecOrg);
        // Each index swaps the old slot for the new one. On failure, earlier indexes swap back,
        // the old attribute returns and the new slot is dropped.
        for (std::size_t i = 0; i < indexes_.size(); ++i) {
            EngineResult e = DBERR_NOMEMORY;
            try {
                e = indexes_[i]->Replace(slot, ns);
            } catch (...) {}
            if (e != DBERR_NONE) {
                for (std::size_t j = 0; j < i; ++j)
                    indexes_[j]->Replace(ns, slot);
                d_.attrs[slot - 1] = oldAttr;
                DropLastSlotOrMark(ns);
                return e;
            }
        }
        if (EngineResult e = AppendLog(ns, slot, kLogModified)) {
            for (auto& ix : indexes_)
                ix->Replace(ns, slot);
            d_.attrs[slot - 1] = oldAttr;
            DropLastSlotOrMark(ns);
            return e;
        }
        try {
            // A failed forwarding insert is ignored because the edit is already logged and
            // indexed. Only Follow from the old slot is affected.
            forward_[slot] = ns;
        } catch (...) {}
        *newSlot = ns;
    }
    CommitBlobs(d_.Rec(*newSlot));
    ++dataHasChanged_;
    NotifyChange();
    return DBERR_NONE;
}

EngineResult DSBASE::DeleteAllowed() const
{
    // as for inserts: only logged deletions consult the switches
    return logChanges_ && (readOnly_ || disableDeletes_) ? DBERR_READONLYDB : DBERR_NONE;
}

// A delete only flags the slot as deleted and takes it out of the indexes. The bytes stay, so
// UndoLast and RevertSlot can restore them. Slot 0, slots past the end and slots already not
// visible give DBERR_NA.
EngineResult DSBASE::EditDelete(std::uint32_t slot)
{
    if (EngineResult e = DeleteAllowed())
        return e;
    if (slot == 0 || slot > d_.SlotCount() || (d_.attrs[slot - 1] & dsIsNotVisible))
        return DBERR_NA;
    // The log entry is written first, so a failure to log leaves the record untouched.
    if (logChanges_)
        if (EngineResult e = AppendLog(slot, 0, kLogDeleted))
            return e;
    d_.attrs[slot - 1] = static_cast<std::uint8_t>(d_.attrs[slot - 1] | dsRecDeleted);
    RemoveFromIndexes(slot);
    ++dataHasChanged_;
    NotifyChange();
    return DBERR_NONE;
}

// Undoes the newest entry of nonzero kind and reports the slot it affected. The entry is cut from
// the log only after its undo has succeeded, so a failing step leaves both the log and the table
// unchanged.
EngineResult DSBASE::UndoLast(std::uint32_t* affected)
{
    *affected = 0;
    if (d_.isDelta)
        return DBERR_NA;
    // Trailing kind-0 entries are discarded. If that empties the log, the save points are
    // rechecked and there is nothing to undo.
    while (!changeLog_.empty() && changeLog_.back() == 0)
        changeLog_.resize(changeLog_.size() - 3);
    if (changeLog_.empty()) {
        LogShrunk();
        return DBERR_NOTHINGTOUNDO;
    }
    const std::size_t at = changeLog_.size() - 3;
    const std::uint32_t slot = changeLog_[at], prev = changeLog_[at + 1], kind = changeLog_[at + 2];
    if (slot == 0 || slot > d_.SlotCount())
        return DBERR_NA;
    // A restored version's calculated fields are filled again; a failing
    // calculation or index leaves the record and the log as they were.
    std::vector<std::uint8_t> saved;
    auto recalc = [&](std::uint32_t s) -> EngineResult {
        if (!calc_)
            return DBERR_NONE;
        try {
            saved.assign(d_.Rec(s), d_.Rec(s) + d_.recSize);
        } catch (...) {
            return DBERR_NOMEMORY;
        }
        return calc_(calcClient_, d_.Rec(s));
    };
    auto restore = [&](std::uint32_t s) {
        if (!saved.empty())
            std::memcpy(d_.Rec(s), saved.data(), saved.size());
    };
    switch (kind) {
    case kLogDeleted: {
        if (EngineResult e = RestoreVersion(slot, dsRecDeleted))
            return e;
        *affected = slot;
        break;
    }
    case kLogInserted: {
        RemoveFromIndexes(slot);
        // The auto-increment counter steps back only when the removed record holds the last number
        // handed out. For example, with the counter at 8, a record holding 7 sets it back to 7.
        // Any other number stays used.
        if (const DSFLDDesc* f = AutoIncField();
            f && !d_.Rec(slot)[f->iNullOffsInRec] &&
            static_cast<std::int32_t>(Rd32(d_.Rec(slot) + f->iFldOffsInRec)) == autoIncValue_ - 1)
            --autoIncValue_;
        DropLastSlotOrMark(slot);
        *affected = slot;
        break;
    }
    case kLogModified: {
        // New versions are appended, so a modification's previous version always has a lower slot.
        // Anything else is rejected.
        if (prev == 0 || prev >= slot)
            return DBERR_NA;
        const std::uint8_t attr = d_.attrs[prev - 1];
        // The previous version stops being an original, is recalculated and takes back the newer
        // version's index entries.
        d_.attrs[prev - 1] = static_cast<std::uint8_t>(attr & ~dsRecOrg);
        EngineResult e = recalc(prev);
        for (std::size_t i = 0; e == DBERR_NONE && i < indexes_.size(); ++i) {
            e = DBERR_NOMEMORY;
            try {
                e = indexes_[i]->Replace(slot, prev);
            } catch (...) {}
            if (e != DBERR_NONE) // an earlier version's key taken since: back as it was
                for (std::size_t j = 0; j < i; ++j)
                    indexes_[j]->Replace(prev, slot);
        }
        if (e != DBERR_NONE) {
            restore(prev);
            d_.attrs[prev - 1] = attr;
            return e;
        }
        // The newer version is discarded, and the table shrinks if it was the last slot.
        DropLastSlotOrMark(slot);
        forward_.erase(prev);
        try {
            forward_[slot] = prev; // cursors on the discarded version come back
        } catch (...) {}
        *affected = prev;
        break;
    }
    // For a detail-updated entry, prev names the link whose detail table holds the change. That
    // detail is locked and its own newest change is undone.
    case dsDetUpd: {
        // the detail table's last change; an empty detail log (its change was
        // undone through the detail) leaves nothing more to do
        if (DSBASE* det = DetailOfLink(prev)) {
            std::lock_guard detailLock(det->mutex());
            std::uint32_t detAffected = 0;
            const EngineResult e = det->UndoLast(&detAffected);
            if (e != DBERR_NONE && e != DBERR_NOTHINGTOUNDO)
                return e;
        }
        *affected = slot;
        break;
    }
    default: return DBERR_NA;
    }
    // Blob values stay: other logged versions of the record may still use them;
    // AcceptChanges releases the ones no record refers to.
    changeLog_.resize(at);
    netCount_ = -1;
    LogShrunk();
    NotifyChange();
    return DBERR_NONE;
}

// Reads the newest entry of nonzero kind without changing the log, and returns false when there is
// none. Starting at size / 3 * 3 ignores a trailing partial entry.
bool DSBASE::LastLogEntry(std::uint32_t* slot, std::uint32_t* prev, std::uint32_t* kind) const
{
    for (std::size_t at = changeLog_.size() / 3 * 3; at >= 3; at -= 3) {
        if (changeLog_[at - 1] == 0)
            continue;
        *slot = changeLog_[at - 3];
        *prev = changeLog_[at - 2];
        *kind = changeLog_[at - 1];
        return true;
    }
    return false;
}

// Clears the given attribute bits on slot, recalculates the record and reindexes it. On failure
// the bytes and attributes are put back as they were. UndoLast uses this to undo a deletion, and
// RevertSlot to bring back a first version.
EngineResult DSBASE::RestoreVersion(std::uint32_t slot, std::uint8_t clear)
{
    const std::uint8_t attr = d_.attrs[slot - 1];
    d_.attrs[slot - 1] = static_cast<std::uint8_t>(attr & ~clear);
    // a restored version's calculated fields are filled again
    std::vector<std::uint8_t> saved;
    EngineResult e = DBERR_NONE;
    if (calc_) {
        try {
            saved.assign(d_.Rec(slot), d_.Rec(slot) + d_.recSize);
        } catch (...) {
            d_.attrs[slot - 1] = attr;
            return DBERR_NOMEMORY;
        }
        e = calc_(calcClient_, d_.Rec(slot));
    }
    if (e == DBERR_NONE)
        e = InsertIntoIndexes(slot);
    if (e != DBERR_NONE) {
        if (!saved.empty())
            std::memcpy(d_.Rec(slot), saved.data(), saved.size());
        d_.attrs[slot - 1] = attr;
    }
    return e;
}

// Removes the entries whose numbers are in the sorted set and compacts the rest in place. For each
// dropped entry, every valid save point recording more entries than have been kept so far records
// one less. For example, dropping entry 1 of 4 moves a save point at 3 entries to 2, while one at
// 1 entry stays.
void DSBASE::DropEntries(const std::set<std::size_t>& entries)
{
    if (entries.empty())
        return;
    std::size_t w = 0;
    auto next = entries.begin();
    const std::size_t n = LogEntries();
    for (std::size_t e = 0; e < n; ++e) {
        if (next != entries.end() && *next == e) {
            ++next;
            // a save point recording this entry records one entry less
            for (auto& sp : savePoints_)
                if (sp.valid && sp.entries > w)
                    --sp.entries;
            continue;
        }
        if (w != e)
            std::copy_n(changeLog_.begin() + static_cast<std::ptrdiff_t>(3 * e), 3,
                        changeLog_.begin() + static_cast<std::ptrdiff_t>(3 * w));
        ++w;
    }
    changeLog_.resize(3 * w);
    netCount_ = -1;
    LogShrunk();
}

// Takes back every logged change of one record, starting from its current slot. The log is walked
// newest first, following modifications back to the first version and stopping at an insert. Then
// the details are brought back or dropped, the first version is restored (none for an insert), the
// chain's entries go and the later versions are discarded. restored receives the first version,
// and wasInsert reports that the record is gone.
EngineResult DSBASE::RevertSlot(std::uint32_t slot, std::uint32_t* restored, bool* wasInsert)
{
    *restored = 0;
    *wasInsert = false;
    if (d_.isDelta)
        return DBERR_NA;
    if (changeLog_.empty() || slot == 0 || slot > d_.SlotCount())
        return DBERR_NONE;
    // the record's chain of entries, newest first
    std::vector<std::size_t> chain;
    std::uint32_t cur = slot, first = slot;
    bool inserted = false, deleted = false;
    for (std::size_t i = changeLog_.size(); i >= 3; i -= 3) {
        const std::size_t at = i - 3;
        const std::uint32_t s = changeLog_[at], p = changeLog_[at + 1], k = changeLog_[at + 2];
        if (s != cur || k == 0)
            continue;
        // A deletion is taken only as the chain's newest entry. Once the chain has started,
        // deletions of the slots it visits are skipped.
        if (k == kLogDeleted) {
            if (!chain.empty())
                continue;
            deleted = true;
        } else if (k == kLogModified) {
            // A modification moves the search to its previous version, so older entries are
            // matched against that slot.
            cur = first = p;
        } else if (k == kLogInserted) {
            inserted = true;
        } else {
            continue;
        }
        chain.push_back(at);
        if (inserted)
            break;
    }
    if (chain.empty())
        return DBERR_NONE;
    // the record's versions, oldest first
    std::vector<std::uint32_t> versions;
    // Deletion entries add no version, because they name a slot that is already listed.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (changeLog_[*it + 2] != kLogDeleted)
            versions.push_back(changeLog_[*it]);
    auto isVersion = [&](std::uint32_t s) {
        return s == first || s == slot || std::find(versions.begin(), versions.end(), s) != versions.end();
    };
    // What the record's details take back with it, and the entries that go:
    // the chain's, and the detail-updated entries of a removed record (those
    // of a restored one are made to name its first version).
    DetailUndo undo;
    // renamed collects detail-updated entries that must name the first version once the later
    // slots are gone.
    std::vector<std::size_t> renamed;
    try {
        if (inserted)
            PlanGoneDetails(versions, undo);
        else if (deleted)
            PlanCascadeUndo(slot, chain.front() / 3, static_cast<std::size_t>(-1), undo);
        auto& drop = undo.entries[this];
        for (std::size_t at : chain)
            drop.insert(at / 3);
        for (std::size_t e = 0; e < LogEntries(); ++e) {
            if (changeLog_[3 * e + 2] != dsDetUpd || !isVersion(changeLog_[3 * e]) || drop.count(e))
                continue;
            if (inserted)
                drop.insert(e);
            else if (changeLog_[3 * e] != first)
                renamed.push_back(e);
        }
    } catch (...) {
        return DBERR_NOMEMORY;
    }
    // Deleted details come back before the master record. If restoring the master fails,
    // TakeBackUndeletes reverses them.
    std::size_t undeleted = 0;
    if (EngineResult e = ApplyUndeletes(undo, &undeleted))
        return e;
    // The current slot leaves the indexes so the first version can take its keys. If the restore
    // fails, the slot is inserted again.
    const bool live = d_.Live(slot);
    if (live)
        RemoveFromIndexes(slot);
    if (inserted) {
        *wasInsert = true;
    } else {
        // a first version whose key another record has taken since stays
        // what it was: the table is left as before
        if (EngineResult e = RestoreVersion(first, dsRecOrg | dsRecDeleted)) {
            if (live)
                InsertIntoIndexes(slot);
            TakeBackUndeletes(undo, undeleted);
            return e;
        }
        *restored = first;
    }
    for (std::size_t e : renamed)
        changeLog_[3 * e] = first;
    ApplyDrops(undo, this);
    // discard the versions after the first one, newest first so the table can shrink
    std::sort(versions.begin(), versions.end(), std::greater<>());
    // For an insert every version is dropped, including the first. Otherwise the first stays, and
    // each later version forwards to it.
    for (std::uint32_t v : versions) {
        if (v == first && !inserted)
            continue;
        DropLastSlotOrMark(v);
        if (first != v && !inserted) {
            try {
                forward_[v] = first; // cursors on a discarded version come back
            } catch (...) {}
        }
    }
    if (!inserted)
        forward_.erase(first);
    NotifyChange();
    return DBERR_NONE;
}

// Commits each blob id held by a non-null blob field of rec. Nothing happens when no blob is
// pending.
void DSBASE::CommitBlobs(const std::uint8_t* rec)
{
    if (d_.blobs.pending.empty())
        return;
    for (const auto& f : d_.fields)
        if (f.iFldType == fldBLOB && !rec[f.iNullOffsInRec])
            d_.blobs.Commit(Rd32(rec + f.iFldOffsInRec));
}

// Compares two slots field by field. Null flags must agree, non-null fields must match byte for
// byte, and blobs match by id or else by content. Table fields and fields of zero length are not
// compared.
bool DSBASE::RecordsEqual(std::uint32_t a, std::uint32_t b) const
{
    const std::uint8_t* x = d_.Rec(a);
    const std::uint8_t* y = d_.Rec(b);
    for (const auto& f : d_.fields) {
        const std::uint8_t bx = x[f.iNullOffsInRec], by = y[f.iNullOffsInRec];
        if ((bx != 0) != (by != 0))
            return false;
        if (bx || f.iFldLen <= 0 || f.iFldType == fldTABLE)
            continue;
        if (f.iFldType == fldBLOB) {
            const std::uint32_t ia = Rd32(x + f.iFldOffsInRec), ib = Rd32(y + f.iFldOffsInRec);
            if (ia == ib)
                continue;
            const auto* va = d_.blobs.Get(ia);
            const auto* vb = d_.blobs.Get(ib);
            if (!va || !vb || *va != *vb)
                return false;
            continue;
        }
        if (std::memcmp(x + f.iFldOffsInRec, y + f.iFldOffsInRec, static_cast<std::size_t>(f.iFldLen)) != 0)
            return false;
    }
    return true;
}

// Lists the slots shown by the change-index view. A zero view shows every kind; otherwise a kind
// shows when its bit is set. An insert adds its current version, a deletion its original, and a
// modification its original plus its current version when that differs.
std::vector<std::uint32_t> DSBASE::ChangeViewSlots() const
{
    const std::uint32_t view = static_cast<std::uint32_t>(changeIndexView_);
    auto shown = [&](std::uint32_t kind) { return view == 0 || (view & kind) != 0; };
    std::vector<std::uint32_t> out;
    for (const NetChange& n : NetChanges()) {
        if (!shown(n.kind))
            continue;
        if (n.kind == kLogInserted) {
            out.push_back(n.last);
        } else if (n.kind == kLogDeleted) {
            out.push_back(n.first);
        } else if (n.kind == kLogModified) {
            out.push_back(n.first);
            if (n.last != n.first)
                out.push_back(n.last);
        }
    }
    return out;
}

// Net changes in log order: one per record; a modification chain whose
// last version equals its first is left out.
std::vector<DSBASE::NetChange> DSBASE::NetChanges() const
{
    std::vector<NetChange> list;
    std::unordered_map<std::uint32_t, std::size_t> bySlot;               // current slot -> list index
    std::unordered_set<std::uint64_t> detailsSeen;                       // (link id, master slot)
    std::unordered_map<std::uint32_t, std::vector<NetChange>> detailNet; // per link id
    // Walks the entries in order, tracking each record in bySlot under the slot of its latest
    // version.
    for (std::size_t at = 0; at + 2 < changeLog_.size(); at += 3) {
        const std::uint32_t s = changeLog_[at], p = changeLog_[at + 1], k = changeLog_[at + 2];
        if (k == kLogInserted) {
            bySlot[s] = list.size();
            list.push_back(NetChange{kLogInserted, s, s});
        } else if (k == kLogModified) {
            auto it = bySlot.find(p);
            if (it == bySlot.end()) {
                bySlot[s] = list.size();
                list.push_back(NetChange{kLogModified, p, s});
            } else {
                const std::size_t i = it->second;
                bySlot.erase(it);
                list[i].last = s;
                bySlot[s] = i;
            }
        } else if (k == kLogDeleted) {
            auto it = bySlot.find(s);
            if (it == bySlot.end()) {
                list.push_back(NetChange{kLogDeleted, s, s});
            } else {
                NetChange& n = list[it->second];
                // Deleting a record inserted in this log cancels it out (kind 0, skipped below).
                // Deleting a modified record turns the change into a deletion of its original.
                n.kind = n.kind == kLogInserted ? 0 : kLogDeleted;
                bySlot.erase(it);
            }
        } else if (k == dsDetUpd) {
            // one entry per master record, and only while its details still have
            // net changes
            const std::uint32_t cur = Follow(s) ? Follow(s) : s;
            // Each pair of link and master record is considered once, at its first detail entry,
            // under the slot that record now has.
            if (!detailsSeen.insert((std::uint64_t{p} << 32) | cur).second)
                continue;
            auto it = detailNet.find(p);
            if (it == detailNet.end()) {
                const DSBASE* det = DetailOfLink(p);
                // Each detail table's net changes are computed once and reused for every master
                // record on that link.
                it = detailNet.emplace(p, det ? det->NetChanges() : std::vector<NetChange>{}).first;
            }
            if (DetailHasNetChanges(cur, p, it->second))
                list.push_back(NetChange{dsDetUpd, p, cur});
        }
    }
    std::vector<NetChange> out;
    for (const auto& n : list) {
        if (n.kind == 0)
            continue;
        // The bounds check keeps RecordsEqual inside the table.
        if (n.kind == kLogModified && n.first <= d_.SlotCount() && n.last <= d_.SlotCount() &&
            RecordsEqual(n.last, n.first))
            continue;
        out.push_back(n);
    }
    return out;
}

// The result is cached in netCount_, where -1 marks it stale. A failure to compute reports 0 and
// leaves the cache stale.
std::int32_t DSBASE::NetChangeCount() const
{
    if (netCount_ >= 0)
        return netCount_;
    try {
        netCount_ = static_cast<std::int32_t>(NetChanges().size());
    } catch (...) {
        return 0;
    }
    return netCount_;
}

// The delta: a table of the same fields holding, per net change, the
// deleted original, the inserted record, or the original followed by the
// current version of a modified record.
EngineResult DSBASE::GetDelta(IDSBase** delta) noexcept
{
    std::lock_guard lock(mu_);
    if (!delta)
        return DBERR_INVALIDPARAM;
    *delta = nullptr;
    if (changeLog_.empty())
        return DBERR_DELTAISEMPTY;
    if (HasNestedTables())
        return DBERR_NOTSUPPORTED;
    try {
        const std::vector<NetChange> net = NetChanges();
        if (net.empty())
            return DBERR_DELTAISEMPTY;
        // The delta is a separate table with the same fields, record layout, collation, name and
        // locale. Its isDelta flag makes EditModify write in place instead of logging.
        DSRef<DSBASE> dt(new DSBASE(), true);
        TableData& o = dt->d_;
        o.fields = d_.fields;
        o.recSize = d_.recSize;
        o.dataSize = d_.dataSize;
        o.coll = d_.coll;
        o.isDelta = true;
        dt->name_ = name_;
        dt->lcid_ = lcid_;
        dt->codePage_ = codePage_;
        // the attributes flagged for deltas go with it, and the mark that
        // makes its packet read back as a delta
        auto flagged = [](const std::vector<OptParam>& from) {
            std::vector<OptParam> to;
            for (const auto& p : from)
                if (p.type & dsIncInDelta)
                    to.push_back(p);
            return to;
        };
        for (const auto& list : fieldParams_)
            dt->fieldParams_.push_back(flagged(list));
        dt->tableParams_ = flagged(tableParams_);
        dt->tableParams_.push_back(OptParam{"DATASET_DELTA", 0x00030002u, {1, 0}});
        // with origin: a current version whose blob equals the original's
        // leaves it out (unchanged) unless blobs go into deltas
        auto copy = [&](std::uint32_t slot, std::uint8_t attr, std::uint32_t origin) {
            // Each copied record becomes a new slot in the delta with the given attribute. Blob
            // values are added to the delta's own store, and the field gets the delta's id.
            const std::uint32_t ns = o.AddSlot();
            std::memcpy(o.Rec(ns), d_.Rec(slot), static_cast<std::size_t>(d_.recSize));
            o.attrs[ns - 1] = attr;
            for (const auto& f : d_.fields) {
                if (f.iFldType != fldBLOB || o.Rec(ns)[f.iNullOffsInRec])
                    continue;
                std::uint8_t* v = o.Rec(ns) + f.iFldOffsInRec;
                const std::uint32_t id = Rd32(v);
                // A blob id with dsDELAYEDBIT set is copied unchanged.
                if (id & dsDELAYEDBIT)
                    continue;
                const auto* b = d_.blobs.Get(id);
                if (origin != 0 && !inclBlobsInDelta_ && !d_.Rec(origin)[f.iNullOffsInRec]) {
                    const auto* ob = d_.blobs.Get(Rd32(d_.Rec(origin) + f.iFldOffsInRec));
                    if (b && ob && *b == *ob) {
                        Wr32(v, 0);
                        o.Rec(ns)[f.iNullOffsInRec] = BLANK_NOTCHANGED;
                        continue;
                    }
                }
                // A blob id with no stored value becomes 0.
                Wr32(v, b ? o.blobs.Add(*b) : 0);
            }
        };
        for (const auto& n : net) {
            switch (n.kind) {
            case kLogDeleted: copy(n.first, dsRecDeleted, 0); break;
            case kLogInserted: copy(n.last, dsRecNew, 0); break;
            case kLogModified:
                copy(n.first, dsRecOrg, 0);
                copy(n.last, dsRecModified, n.first);
                break;
            default: break;
            }
        }
        // A failure to build indexes abandons the delta and returns the error.
        if (EngineResult e = dt->BuildIndexes())
            return e;
        // The caller receives a reference of its own through delta.
        dt->AddRef();
        *delta = dt.get();
    } catch (...) {
        return DBERR_NOMEMORY;
    }
    return DBERR_NONE;
}

// ---------------------------------------------------------------------------
// Save points

void DSBASE::ForgetSavePoints()
{
    // Generations run from 1 to kMaxGeneration and then wrap back to 1.
    savePoints_.clear();
    validPoints_.clear();
    // ids of the old list must never match a new save point
    saveGeneration_ = saveGeneration_ >= kMaxGeneration ? 1 : saveGeneration_ + 1;
}

// A save point recording more entries than the log now holds is invalid.
void DSBASE::LogShrunk()
{
    // Checks from the newest valid save point backwards and stops at the first one the log still
    // covers.
    const std::size_t n = changeLog_.size() / 3;
    while (!validPoints_.empty() && savePoints_[validPoints_.back() - 1].entries > n) {
        savePoints_[validPoints_.back() - 1].valid = false;
        validPoints_.pop_back();
    }
    // When the log is empty and no save point is valid, the list is reset to a new generation.
    if (changeLog_.empty() && validPoints_.empty() && !savePoints_.empty())
        ForgetSavePoints();
}

// Returns an id for the log's current length, or 0 when the log is empty. If the newest valid save
// point already records this length, it gains a user; otherwise a new one is added. The id is the
// generation shifted left 16 bits plus the 1-based position, so generation 2 at position 3 gives
// 131075.
EngineResult DSBASE::GetSavePoint(std::int32_t* out)
{
    *out = 0;
    if (changeLog_.empty())
        return DBERR_NONE;
    const std::size_t n = changeLog_.size() / 3;
    LogShrunk();
    if (!validPoints_.empty() && savePoints_[validPoints_.back() - 1].entries == n) {
        ++savePoints_[validPoints_.back() - 1].users;
    } else {
        if (savePoints_.size() >= kMaxSavePoints) {
            // The list is full: start a new generation rather than let ids wrap
            // onto save points still in use; the old ones become unknown.
            ForgetSavePoints();
        }
        try {
            savePoints_.push_back(SavePoint{n, 1, true});
            validPoints_.push_back(static_cast<std::uint32_t>(savePoints_.size()));
        } catch (...) {
            return DBERR_NOMEMORY;
        }
    }
    *out = static_cast<std::int32_t>((saveGeneration_ << 16) + validPoints_.back());
    return DBERR_NONE;
}

// Undoes entries until the log is back at the save point's length, or empty for id 0. Ids of
// another generation, unknown positions and invalidated save points are rejected.
EngineResult DSBASE::RollBack(std::uint32_t savePoint) noexcept
{
    std::lock_guard lock(mu_);
    if (d_.isDelta)
        return DBERR_NA;
    std::size_t target = 0;
    if (savePoint != 0) {
        const std::uint32_t gen = savePoint >> 16, id = savePoint & 0xFFFFu;
        LogShrunk();
        if (gen != saveGeneration_ || id == 0 || id > savePoints_.size() || !savePoints_[id - 1].valid)
            return DBERR_INVALIDPARAM;
        target = savePoints_[id - 1].entries;
    }
    std::uint32_t affected = 0;
    // Running out of entries counts as success. Any other error stops the loop with the entries
    // undone so far staying undone.
    while (changeLog_.size() / 3 > target)
        if (EngineResult e = UndoLast(&affected))
            return e == DBERR_NOTHINGTOUNDO ? DBERR_NONE : e;
    if (savePoint != 0) {
        // rolling back to a save point uses up one of its users; the last
        // one's roll-back uses up the save point
        const std::uint32_t id = savePoint & 0xFFFFu;
        SavePoint& sp = savePoints_[id - 1];
        if (sp.users > 1) {
            --sp.users;
        } else {
            sp.valid = false;
            validPoints_.erase(std::remove(validPoints_.begin(), validPoints_.end(), id), validPoints_.end());
        }
    }
    if (changeLog_.empty())
        ForgetSavePoints();
    return DBERR_NONE;
}

// ---------------------------------------------------------------------------
// Accepting changes

void DSBASE::ReleaseUnusedBlobs()
{
    // Holds the positions of the blob fields in d_.fields, so each live record is scanned only at
    // those fields.
    std::vector<std::uint32_t> blobFields;
    for (const auto& f : d_.fields)
        if (f.iFldType == fldBLOB)
            blobFields.push_back(static_cast<std::uint32_t>(&f - d_.fields.data()));
    if (blobFields.empty())
        return;
    // Blob ids start at 1 and id n is stored at entries[n - 1], so used gets one extra element.
    std::vector<bool> used(d_.blobs.entries.size() + 1, false);
    for (std::uint32_t s = 1; s <= d_.SlotCount(); ++s) {
        if (!d_.Live(s))
            continue;
        const std::uint8_t* r = d_.Rec(s);
        for (std::uint32_t i : blobFields) {
            const DSFLDDesc& f = d_.fields[i];
            const std::uint32_t id = Rd32(r + f.iFldOffsInRec);
            // Ids beyond the store are ignored.
            if (!r[f.iNullOffsInRec] && id < used.size())
                used[id] = true;
        }
    }
    // values not yet stored in any record (still in a cursor's buffer) stay
    for (std::uint32_t id = 1; id <= d_.blobs.entries.size(); ++id)
        if (!used[id] && !d_.blobs.Pending(id))
            std::vector<std::uint8_t>().swap(d_.blobs.entries[id - 1]);
}

// Nested tables accept first, and an error in any of them stops here. Then visible slots become
// unmodified and invisible ones unused, trailing unused slots are given back, and the log, the
// save points and unreferenced blobs are cleared.
EngineResult DSBASE::AcceptChanges() noexcept
{
    std::lock_guard lock(mu_);
    for (auto& n : nested_)
        if (n)
            if (EngineResult e = n->AcceptChanges())
                return e;
    if (changeLog_.empty()) {
        ForgetSavePoints();
        return DBERR_NONE;
    }
    for (std::uint32_t s = 1; s <= d_.SlotCount(); ++s) {
        std::uint8_t& a = d_.attrs[s - 1];
        a = (a & dsIsNotVisible) ? dsUnused : dsRecUnmodified;
    }
    // Only trailing unused slots are removed. Unused slots in the middle stay marked, so other
    // records keep their slot numbers.
    while (d_.SlotCount() > 0 && d_.attrs.back() == dsUnused)
        DropLastSlotOrMark(d_.SlotCount());
    changeLog_.clear();
    changeLog_.shrink_to_fit();
    netCount_ = -1;
    ForgetSavePoints();
    ReleaseUnusedBlobs();
    NotifyChange();
    return DBERR_NONE;
}

// A change log read from a packet must name existing slots in a consistent
// way; the forwarding of old versions is rebuilt from it.
EngineResult DSBASE::LoadedLogCheck()
{
    for (auto& n : nested_)
        if (n)
            if (EngineResult e = n->LoadedLogCheck())
                return e;
    // forward_ is rebuilt from the modification entries alone, each mapping its previous version
    // to its new one.
    forward_.clear();
    const std::uint32_t n = d_.SlotCount();
    for (std::size_t at = 0; at + 2 < changeLog_.size(); at += 3) {
        const std::uint32_t s = changeLog_[at], p = changeLog_[at + 1], k = changeLog_[at + 2];
        switch (k) {
        case 0: break;
        case kLogDeleted:
        case kLogInserted:
            if (s == 0 || s > n)
                return DBERR_DATAPACKETMISMATCH;
            break;
        case kLogModified:
            // A modification must name two existing slots, with the previous one lower, as
            // UndoLast also requires.
            if (s == 0 || s > n || p == 0 || p >= s)
                return DBERR_DATAPACKETMISMATCH;
            forward_[p] = s;
            break;
        case dsDetUpd:
            if (s == 0 || s > n)
                return DBERR_DATAPACKETMISMATCH;
            break;
        default: return DBERR_DATAPACKETMISMATCH;
        }
    }
    // Entries are in log order, so a chain 2→5→6 gives slots 5 and 6 the value 2 of slot 2. The
    // indexes are rebuilt once seq is filled.
    if (!changeLog_.empty() && d_.seq.empty()) {
        // versions of one record share the first version's insertion order
        d_.seq.resize(n);
        std::iota(d_.seq.begin(), d_.seq.end(), 1u);
        for (std::size_t at = 0; at + 2 < changeLog_.size(); at += 3)
            if (changeLog_[at + 2] == kLogModified)
                d_.seq[changeLog_[at] - 1] = d_.seq[changeLog_[at + 1] - 1];
        for (auto& ix : indexes_)
            if (EngineResult e = ix->Rebuild(ix->desc()))
                return e;
    }
    netCount_ = -1;
    return DBERR_NONE;
}

} // namespace engine

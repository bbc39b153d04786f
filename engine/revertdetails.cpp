// DSBASE: what reverting a master record takes back in its detail tables.
//
// A change through a detail cursor is logged twice: in the detail table, and
// as a detail-updated entry (master slot, link id, 64) in the master's log,
// one per detail entry, so that undo through the master takes the detail's
// changes back one by one. Reverting a master record keeps that pairing:
// - a reverted deletion takes back the detail deletions its cascade logged
//   right before the deletion (the master's detail-updated entries there
//   whose detail entries are deletions of its details, newest first);
// - a reverted insertion leaves no record for detail-updated entries to
//   name: detail records whose insertion and deletion are both logged go
//   with their entries, as if never made.
#include <algorithm>
#include <unordered_map>

#include "engine/dstable.h"
#include "engine/packetformat.h"

namespace engine {

namespace {

constexpr std::uint32_t kLogDeleted = 2, kLogInserted = 4, kLogModified = 8;

} // namespace

std::size_t DSBASE::PlanCascadeUndo(std::uint32_t slot, std::size_t deleteEntry, std::size_t budget, DetailUndo& plan)
{
    // the record's detail-updated entries right before its delete entry, by
    // link id, newest first
    std::vector<std::pair<std::uint32_t, std::vector<std::size_t>>> runs;
    for (std::size_t e = deleteEntry; e-- > 0;) {
        const std::uint32_t s = changeLog_[3 * e], id = changeLog_[3 * e + 1], k = changeLog_[3 * e + 2];
        if (k == 0)
            continue;
        if (k != dsDetUpd || s != slot)
            break;
        auto it = std::find_if(runs.begin(), runs.end(), [&](const auto& r) { return r.first == id; });
        if (it == runs.end())
            it = runs.insert(runs.end(), {id, {}});
        it->second.push_back(e);
    }
    std::size_t used = 0;
    for (const auto& [id, run] : runs) {
        DSBASE* det = DetailOfLink(id);
        if (!det || used >= budget)
            continue;
        const std::size_t took = det->PlanDetailUndeletes(*this, slot, id, std::min(run.size(), budget - used), plan);
        for (std::size_t i = 0; i < took; ++i)
            plan.entries[this].insert(run[i]);
        used += took;
    }
    return used;
}

std::size_t DSBASE::PlanDetailUndeletes(const DSBASE& master, std::uint32_t masterSlot, std::uint32_t linkId,
                                        std::size_t budget, DetailUndo& plan)
{
    std::lock_guard lock(mu_);
    std::size_t used = 0;
    // A deleted master's details change no more: the newest entries about
    // them are the cascade's.
    for (std::size_t e = LogEntries(); used < budget && e-- > 0;) {
        const std::uint32_t s = changeLog_[3 * e], k = changeLog_[3 * e + 2];
        if (k == 0 || plan.entries[this].count(e) || !master.DetailOf(masterSlot, linkId, s))
            continue;
        if (k != kLogDeleted || s > d_.SlotCount() || !(d_.attrs[s - 1] & dsRecDeleted))
            break;
        const std::size_t sub = PlanCascadeUndo(s, e, budget - used - 1, plan);
        plan.entries[this].insert(e);
        plan.undelete.emplace_back(this, s);
        plan.touched.insert(this);
        used += 1 + sub;
    }
    return used;
}

void DSBASE::PlanGoneDetails(const std::vector<std::uint32_t>& masterSlots, DetailUndo& plan)
{
    for (std::uint32_t i = 0; i < nested_.size(); ++i)
        if (nested_[i])
            nested_[i]->PlanGoneRecords(*this, masterSlots, i + 1, plan);
    for (std::uint32_t i = 0; i < fieldLinks_.size(); ++i)
        if (fieldLinks_[i].table != this)
            fieldLinks_[i].table->PlanGoneRecords(*this, masterSlots, kFieldLinkBase + i, plan);
}

void DSBASE::PlanGoneRecords(const DSBASE& master, const std::vector<std::uint32_t>& masterSlots, std::uint32_t linkId,
                             DetailUndo& plan)
{
    std::lock_guard lock(mu_);
    struct Life {
        std::vector<std::size_t> entries;
        std::vector<std::uint32_t> versions;
        bool gone = false;
    };
    std::vector<Life> lives;
    std::unordered_map<std::uint32_t, std::size_t> bySlot; // current version -> life
    for (std::size_t e = 0; e < LogEntries(); ++e) {
        const std::uint32_t s = changeLog_[3 * e], p = changeLog_[3 * e + 1], k = changeLog_[3 * e + 2];
        if (k == kLogInserted) {
            if (std::none_of(masterSlots.begin(), masterSlots.end(),
                             [&](std::uint32_t m) { return master.DetailOf(m, linkId, s); }))
                continue;
            bySlot[s] = lives.size();
            lives.push_back(Life{{e}, {s}, false});
            continue;
        }
        if (k != kLogModified && k != kLogDeleted && k != dsDetUpd)
            continue;
        const auto it = bySlot.find(k == kLogModified ? p : s);
        if (it == bySlot.end())
            continue;
        Life& l = lives[it->second];
        l.entries.push_back(e);
        if (k == kLogModified) {
            const std::size_t i = it->second;
            bySlot.erase(it);
            l.versions.push_back(s);
            bySlot[s] = i;
        } else if (k == kLogDeleted) {
            l.gone = true;
            bySlot.erase(it);
        }
    }
    for (const Life& l : lives) {
        if (!l.gone)
            continue;
        plan.entries[this].insert(l.entries.begin(), l.entries.end());
        auto& freed = plan.freed[this];
        freed.insert(freed.end(), l.versions.begin(), l.versions.end());
        plan.touched.insert(this);
        PlanGoneDetails(l.versions, plan);
    }
}

EngineResult DSBASE::ApplyUndeletes(const DetailUndo& plan, std::size_t* done)
{
    for (*done = 0; *done < plan.undelete.size(); ++*done) {
        const auto& [t, s] = plan.undelete[*done];
        std::lock_guard lock(t->mu_);
        if (EngineResult e = t->RestoreVersion(s, dsRecDeleted)) {
            TakeBackUndeletes(plan, *done);
            return e;
        }
    }
    return DBERR_NONE;
}

void DSBASE::TakeBackUndeletes(const DetailUndo& plan, std::size_t done)
{
    for (std::size_t i = 0; i < done; ++i) {
        const auto& [t, s] = plan.undelete[i];
        std::lock_guard lock(t->mu_);
        t->RemoveFromIndexes(s);
        t->d_.attrs[s - 1] = static_cast<std::uint8_t>(t->d_.attrs[s - 1] | dsRecDeleted);
    }
}

void DSBASE::ApplyDrops(DetailUndo& plan, const DSBASE* skip)
{
    for (auto& [t, list] : plan.entries) {
        std::lock_guard lock(t->mu_);
        t->DropEntries(list);
    }
    // discarded versions, newest first so that the table can shrink
    for (auto& [t, slots] : plan.freed) {
        std::lock_guard lock(t->mu_);
        std::sort(slots.begin(), slots.end(), std::greater<>());
        slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
        for (std::uint32_t v : slots) {
            t->forward_.erase(v);
            t->DropLastSlotOrMark(v);
        }
    }
    for (DSBASE* t : plan.touched) {
        if (t == skip)
            continue;
        std::lock_guard lock(t->mu_);
        t->NotifyChange();
    }
}

} // namespace engine

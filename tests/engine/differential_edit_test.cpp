// Random edits (insert, modify, delete, undo, save point, roll-back,
// accept, revert) against a reference model made of plain snapshots,
// comparing the default order, an index on codigo and the change count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>

#include "edit_fixture.h"

using namespace engine;
using namespace enginetest;

namespace {

// One model record. The id is the model's own insertion counter, and equality covers all three
// fields, so a modify that writes back the same values counts as no change.
struct MRec {
    std::uint32_t id; // insertion order
    std::int32_t k;
    std::string s;
    bool operator==(const MRec&) const = default;
};
using Snapshot = std::vector<MRec>; // by id

// cur holds the live rows in insertion order and base the rows as of the last accept. history is
// an undo stack of whole snapshots. savePoints maps each engine save point id to the history
// length when it was taken.
struct ModelTable {
    Snapshot cur, base;
    std::vector<Snapshot> history;                  // state before each logged change
    std::map<std::int32_t, std::size_t> savePoints; // engine id -> log length
    std::map<std::int32_t, int> users;              // engine id -> users not yet rolled back
    std::uint32_t nextId = 1;

    // Call this before mutating cur, so that the pushed snapshot is the state an undo must bring
    // back.
    void Change() { history.push_back(cur); }
    // Counts records that differ from base: each cur record whose id is absent from base or whose
    // fields differ, plus each base record missing from cur. For example, base {1,2} and cur {2
    // modified, 3} give 1 + 1 + 1 = 3.
    std::int32_t NetChanges() const
    {
        std::int32_t n = 0;
        for (const auto& r : cur) {
            auto it = std::find_if(base.begin(), base.end(), [&](const MRec& b) { return b.id == r.id; });
            if (it == base.end() || !(*it == r))
                ++n;
        }
        for (const auto& b : base)
            if (std::none_of(cur.begin(), cur.end(), [&](const MRec& r) { return r.id == b.id; }))
                ++n;
        return n;
    }
    // The stable sort keeps equal k values in id order, which is the tie order the byK index is
    // expected to produce.
    std::vector<std::int32_t> ByK() const
    {
        Snapshot v = cur;
        std::stable_sort(v.begin(), v.end(), [](const MRec& a, const MRec& b) { return a.k < b.k; });
        std::vector<std::int32_t> out;
        for (const auto& r : v)
            out.push_back(static_cast<std::int32_t>(r.id));
        return out;
    }
};

// Walks from BOF until MoveRelative stops returning DBERR_NONE, formatting each row as "k:s" like
// ModelRows so the two vectors compare directly.
std::vector<std::string> EngineRows(IDSCursor* c)
{
    std::vector<std::string> out;
    c->MoveToBOF();
    while (c->MoveRelative(1) == DBERR_NONE) {
        std::int32_t k = 0;
        c->GetField(nullptr, 1, &k, nullptr);
        out.push_back(std::to_string(k) + ":" + CurrentS(c));
    }
    return out;
}

std::vector<std::string> ModelRows(const Snapshot& v)
{
    std::vector<std::string> out;
    for (const auto& r : v)
        out.push_back(std::to_string(r.k) + ":" + r.s);
    return out;
}

// One seeded run. pick(16) chooses the operation: 0-4 insert, 5-7 modify, 8-9 delete, 10-11 undo,
// 12 save point, 13 roll back, 14 accept, 15 revert. After every step the default order is
// compared against the model.
void RunEdits(std::uint32_t seed, int steps)
{
    std::mt19937 rng(seed);
    // Returns a value in [0, n); n must be positive.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto t = ProgramTable();
    const DSIDXDesc byK = IndexOn("byK", {1});
    ASSERT_EQ(t->CreateIndex(&byK), DBERR_NONE);
    auto c = OpenCursor(t.get());
    // A second cursor stays on the byK index, so the index order can be read without moving c.
    auto sorted = OpenCursor(t.get());
    ASSERT_EQ(sorted->UseIndexOrder("byK"), DBERR_NONE);
    ModelTable m;
    for (int step = 0; step < steps; ++step) {
        const int op = pick(16);
        SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step << " op " << op);
        const int n = static_cast<int>(m.cur.size());
        // An empty table forces an insert, so modify, delete and revert always find a record to
        // position on.
        if (op <= 4 || n == 0) { // insert
            const MRec r{m.nextId, pick(20), std::string(1, static_cast<char>('a' + pick(5)))};
            ASSERT_EQ(Insert(c.get(), r.k, r.s), DBERR_NONE);
            m.Change();
            m.cur.push_back(r);
            ++m.nextId;
        } else if (op <= 7) { // modify a random record (sometimes to the same values)
            const int i = pick(n);
            // From BOF, moving i + 1 lands on the record at cur[i], because the default order
            // matches the model's insertion order.
            ASSERT_TRUE(c->MoveToBOF() == DBERR_NONE && c->MoveRelative(i + 1) == DBERR_NONE);
            MRec r = m.cur[static_cast<std::size_t>(i)];
            if (pick(4))
                r.k = pick(20);
            if (pick(2))
                r.s = std::string(1, static_cast<char>('a' + pick(5)));
            ASSERT_EQ(Modify(c.get(), r.s, r.k), DBERR_NONE);
            // Only a real change is logged. An unchanged modify must leave nothing for the engine
            // to undo.
            if (!(r == m.cur[static_cast<std::size_t>(i)])) {
                m.Change();
                m.cur[static_cast<std::size_t>(i)] = r;
            }
        } else if (op <= 9) { // delete
            const int i = pick(n);
            ASSERT_TRUE(c->MoveToBOF() == DBERR_NONE && c->MoveRelative(i + 1) == DBERR_NONE);
            ASSERT_EQ(c->DeleteRecord(), DBERR_NONE);
            m.Change();
            m.cur.erase(m.cur.begin() + i);
        } else if (op <= 11) { // undo
            // The random flag passed here does not affect what the model expects.
            const EngineResult r = c->UndoLastChange(pick(2));
            if (m.history.empty()) {
                ASSERT_EQ(r, DBERR_NOTHINGTOUNDO);
            } else {
                ASSERT_EQ(r, DBERR_NONE);
                m.cur = m.history.back();
                m.history.pop_back();
            }
        } else if (op == 12) { // save point
            std::int32_t sp = -1;
            ASSERT_EQ(t->GetProp(dspropGETSAVEPOINT, &sp), DBERR_NONE);
            // With an empty log the engine must hand out save point 0, and the model does not
            // record it.
            if (m.history.empty()) {
                ASSERT_EQ(sp, 0);
            } else {
                m.savePoints[sp] = m.history.size();
                ++m.users[sp]; // ids are never given out again for another length
            }
        } else if (op == 13 && !m.savePoints.empty()) { // roll back
            // Picks one known save point at random.
            auto it = std::next(m.savePoints.begin(), pick(static_cast<int>(m.savePoints.size())));
            ASSERT_EQ(t->RollBack(static_cast<std::uint32_t>(it->first)), DBERR_NONE);
            // Rolling back to length L restores history[L], the state before the (L+1)th change.
            // If L equals the log length, cur is already that state.
            if (it->second < m.history.size())
                m.cur = m.history[it->second];
            m.history.resize(it->second);
            const std::int32_t used = it->first;
            // each user of a save point may roll back to it once
            if (--m.users[used] == 0) {
                m.savePoints.erase(it);
                ASSERT_EQ(t->RollBack(static_cast<std::uint32_t>(used)), DBERR_INVALIDPARAM); // used up
            }
        } else if (op == 14 && pick(4) == 0) { // accept
            ASSERT_EQ(t->AcceptChanges(), DBERR_NONE);
            m.history.clear();
            m.savePoints.clear();
            // A new base makes NetChanges zero until the next edit.
            m.base = m.cur;
        } else if (op == 15 && n > 0) { // revert a record's changes
            const int i = pick(n);
            ASSERT_TRUE(c->MoveToBOF() == DBERR_NONE && c->MoveRelative(i + 1) == DBERR_NONE);
            ASSERT_EQ(c->RevertRecord(), DBERR_NONE);
            // the model: the record goes back to its accepted state, the other
            // records keep theirs; entries of other records stay undoable
            const std::uint32_t id = m.cur[static_cast<std::size_t>(i)].id;
            // Reverts the chosen record inside one snapshot. A record absent from base is removed.
            // A record present in both takes its base values. A deleted record is reinserted at
            // its id position, which keeps the snapshot sorted by id.
            auto revert = [&](Snapshot& s) {
                auto b = std::find_if(m.base.begin(), m.base.end(), [&](const MRec& r) { return r.id == id; });
                auto x = std::find_if(s.begin(), s.end(), [&](const MRec& r) { return r.id == id; });
                if (b == m.base.end()) {
                    if (x != s.end())
                        s.erase(x);
                } else if (x != s.end()) {
                    *x = *b;
                } else {
                    s.insert(std::upper_bound(s.begin(), s.end(), *b,
                                              [](const MRec& a, const MRec& r) { return a.id < r.id; }),
                             *b);
                }
            };
            // drop the history entries that changed only this record
            std::vector<Snapshot> h;
            // The change at entry j touched only this record if reverting the record in the before
            // and after states makes them equal. For example, if S0 to S1 only modifies the
            // reverted record, revert(S0) equals revert(S1), and the entry is dropped.
            for (std::size_t j = 0; j < m.history.size(); ++j) {
                Snapshot a = m.history[j];
                revert(a);
                Snapshot next = j + 1 < m.history.size() ? m.history[j + 1] : m.cur;
                revert(next);
                if (!(a == next))
                    h.push_back(a);
            }
            revert(m.cur);
            // If any entry was dropped, the recorded lengths no longer line up, so every save
            // point is discarded.
            if (h.size() != m.history.size())
                m.savePoints.clear(); // their lengths shift; not modelled
            m.history = h;
        }
        // save points beyond a shrunken log are gone
        for (auto it = m.savePoints.begin(); it != m.savePoints.end();)
            it = it->second > m.history.size() ? m.savePoints.erase(it) : std::next(it);
        ASSERT_EQ(EngineRows(c.get()), ModelRows(m.cur));
        // The index order and the change count are checked only on every fourth step, to keep each
        // run cheap.
        if (step % 4 == 0) {
            std::vector<std::int32_t> ids;
            sorted->MoveToBOF();
            std::vector<std::string> rows;
            while (sorted->MoveRelative(1) == DBERR_NONE) {
                std::int32_t k = 0;
                sorted->GetField(nullptr, 1, &k, nullptr);
                rows.push_back(std::to_string(k) + ":" + CurrentS(sorted.get()));
            }
            std::vector<std::string> expect;
            for (std::int32_t id : m.ByK()) {
                const auto& r = *std::find_if(m.cur.begin(), m.cur.end(),
                                              [&](const MRec& x) { return x.id == static_cast<std::uint32_t>(id); });
                expect.push_back(std::to_string(r.k) + ":" + r.s);
            }
            ASSERT_EQ(rows, expect);
            // The engine's change count must match the net difference from base, not the log
            // length.
            ASSERT_EQ(Prop(t.get(), dspropNOOFCHANGES), m.NetChanges());
        }
    }
}

} // namespace

// ENGINE_EDIT_OPS sets the number of random operations (nightly runs use
// 1000000 or more); the default keeps the CI run short.
TEST(Differential, RandomEditsUndoSavePointsAndAccept)
{
    long ops = 12000;
    if (const char* e = std::getenv("ENGINE_EDIT_OPS"))
        ops = std::max(200L, std::atol(e));
    // Each seed runs 200 steps, so the default of 12000 operations gives 60 seeds.
    const auto seeds = static_cast<std::uint32_t>(ops / 200);
    for (std::uint32_t seed = 1; seed <= seeds; ++seed) {
        RunEdits(seed, 200);
        // ASSERT only returns from RunEdits, so the loop stops at the first fatal failure.
        if (HasFatalFailure())
            return;
    }
}

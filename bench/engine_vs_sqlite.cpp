// The table engine at its own interface against SQLite (:memory:, prepared
// statements, one transaction) on 1,000,000 rows of the main form's layout
// (codigo 1..N shuffled, nome 5-50 random letters): inserts through an
// IDSCursor with the change log off, an index on nome under the same ICU
// collator, 100,000 key lookups and a scan of every record. Each benchmark
// runs both sides once and reports both times and their ratio (engine /
// SQLite; below 1 means the engine is ahead), in process CPU time (the
// machine may be shared); a table of all lines follows the run.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/dsintf.h"
#include "main_form_layout.h"
#include "sqlite_peer.h"

using namespace sqlite_peer;
using namespace engine;

namespace {

// Lookups take every seventh row, so the last key is row 699,993 and kRows must be at least
// 699,994.
constexpr int kLookups = 100'000;

// One empty table with the change log off and a cursor over it, shared through TheWorld: BM_Insert
// fills it, BM_IndexOnNome adds byNome, BM_Lookup uses that index and BM_Scan reads every row, so
// the benchmarks depend on running in their registered order.
struct Engine {
    DSRef<IDSBase> t;
    DSRef<IDSCursor> c;
    std::vector<std::uint8_t> buf;
    Engine()
    {
        DSRef<IDSWriter> w;
        CreateDSWriter(w.put());
        bench_layout::DescribeMainFormTable(*w);
        DSPacket p;
        w->GetDataPacket(&p);
        CreateDSBase(t.put());
        t->AppendData(p.data(), p.size(), 1);
        t->SetProp(dspropLOGCHANGES, 0);
        CreateDSCursor(c.put());
        c->InitCursor(t.get());
        DSProps props{};
        c->GetCursorProps(&props);
        // The record buffer takes the size the cursor reports; the inserts and the scan both reuse
        // it.
        buf.resize(static_cast<std::size_t>(props.iRecBufSize));
    }
};

void BM_Insert(benchmark::State& state)
{
    const Rows& r = TheRows();
    World<Engine>& w = TheWorld<Engine>();
    for (auto _ : state) {
        const double e = CpuMs([&] {
            IDSCursor* c = w.ours.c.get();
            std::uint8_t* buf = w.ours.buf.data();
            // Rows go in TheRows order, the same order the SQLite side inserts them.
            for (int i = 0; i < kRows; ++i) {
                const auto at = static_cast<std::size_t>(i);
                c->InitRecord(buf);
                c->PutField(buf, 1, &r.codigo[at]);
                c->PutField(buf, 2, r.nome[at].c_str());
                // appended at the end, as SQLite's rows are
                c->MoveToEOF();
                c->InsertRecord(buf);
            }
        });
        // Stays 0 when built without SQLite, and Report then gets zero for that side.
        double l = 0;
#ifdef HAVE_SQLITE3
        l = CpuMs([&] {
            // BEGIN and COMMIT put all the inserts in one transaction; without them SQLite would
            // commit each step on its own.
            sqlite3_exec(w.lite.db, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(w.lite.db, "INSERT INTO t VALUES(?, ?)", -1, &st, nullptr);
            for (int i = 0; i < kRows; ++i) {
                const auto at = static_cast<std::size_t>(i);
                sqlite3_bind_int(st, 1, r.codigo[at]);
                // SQLITE_STATIC skips SQLite's own copy, which holds because the strings in r
                // outlive the step; the length is passed, so no terminator scan is needed.
                sqlite3_bind_text(st, 2, r.nome[at].data(), static_cast<int>(r.nome[at].size()), SQLITE_STATIC);
                sqlite3_step(st);
                // Reset lets the one prepared statement run again; the next row's binds replace
                // the old values.
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
            sqlite3_exec(w.lite.db, "COMMIT", nullptr, nullptr, nullptr);
        });
#endif
        Report(state, "engine_ms", "insert (log off)", e, l, kRows);
    }
}

void BM_IndexOnNome(benchmark::State& state)
{
    World<Engine>& w = TheWorld<Engine>();
    for (auto _ : state) {
        const double e = CpuMs([&] {
            DSIDXDesc d{};
            // snprintf bounds the name to szName and always terminates it.
            std::snprintf(d.szName, sizeof d.szName, "%s", "byNome");
            d.iFields = 1;
            // Field 2 is nome; byNome is the name BM_Lookup switches to.
            d.iKeyFields[0] = 2;
            w.ours.t->CreateIndex(&d);
        });
        double l = 0;
#ifdef HAVE_SQLITE3
        // On both sides only the index build is timed.
        l = CpuMs([&] { sqlite3_exec(w.lite.db, "CREATE INDEX ixnome ON t(nome)", nullptr, nullptr, nullptr); });
#endif
        Report(state, "engine_ms", "index on nome", e, l, kRows);
    }
}

void BM_Lookup(benchmark::State& state)
{
    const Rows& r = TheRows();
    World<Engine>& w = TheWorld<Engine>();
    for (auto _ : state) {
        std::int64_t engineSum = 0, liteSum = 0;
        const double e = CpuMs([&] {
            IDSCursor* c = w.ours.c.get();
            // The lookups need the cursor in byNome order, which stays in place until BM_Scan
            // switches back.
            c->UseIndexOrder("byNome");
            // The key buffer has the record buffer's size, and PutField writes nome into it as it
            // would into a record.
            std::vector<std::uint8_t> key(w.ours.buf.size()), rec(w.ours.buf.size());
            for (int i = 0; i < kLookups; ++i) {
                c->PutField(key.data(), 2, r.nome[static_cast<std::size_t>(i) * 7].c_str());
                // Only found records add their codigo; both sums go out as counters so the two
                // sides' results can be compared.
                if (c->GetRecordForKey(1, 0, key.data(), rec.data()) == DBERR_NONE) {
                    std::int32_t codigo = 0;
                    DSBool blank = 0;
                    c->GetField(rec.data(), 1, &codigo, &blank);
                    engineSum += codigo;
                }
            }
        });
        double l = 0;
#ifdef HAVE_SQLITE3
        l = CpuMs([&] {
            sqlite3_stmt* st = nullptr;
            // LIMIT 1 stops at the first match, as one GetRecordForKey returns one record.
            sqlite3_prepare_v2(w.lite.db, "SELECT codigo, nome FROM t WHERE nome = ? LIMIT 1", -1, &st, nullptr);
            for (int i = 0; i < kLookups; ++i) {
                const std::string& n = r.nome[static_cast<std::size_t>(i) * 7];
                sqlite3_bind_text(st, 1, n.data(), static_cast<int>(n.size()), SQLITE_STATIC);
                if (sqlite3_step(st) == SQLITE_ROW)
                    liteSum += sqlite3_column_int(st, 0);
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
        });
#endif
        Report(state, "engine_ms", "lookup on nome", e, l, kLookups);
        state.counters["engine_sum"] = static_cast<double>(engineSum);
        state.counters["sqlite_sum"] = static_cast<double>(liteSum);
    }
}

void BM_Scan(benchmark::State& state)
{
    World<Engine>& w = TheWorld<Engine>();
    for (auto _ : state) {
        std::int64_t engineSum = 0, liteSum = 0;
        const double e = CpuMs([&] {
            IDSCursor* c = w.ours.c.get();
            // Leaves the byNome order set by BM_Lookup, so the scan runs in the table's default
            // order.
            c->UseIndexOrder("DEFAULT_ORDER");
            std::uint8_t* rec = w.ours.buf.data();
            c->MoveToBOF();
            while (c->MoveRelative(1) == DBERR_NONE) {
                c->GetCurrentRecord(rec);
                std::int32_t codigo = 0;
                // Codigo sits at offset 0 of the record buffer; memcpy reads its 4 bytes with no
                // alignment or aliasing concern.
                std::memcpy(&codigo, rec, 4);
                engineSum += codigo;
            }
        });
        double l = 0;
#ifdef HAVE_SQLITE3
        l = CpuMs([&] {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(w.lite.db, "SELECT codigo, nome FROM t", -1, &st, nullptr);
            // Reading each row's text makes SQLite produce nome too, as the engine side copies
            // whole records.
            while (sqlite3_step(st) == SQLITE_ROW) {
                liteSum += sqlite3_column_int(st, 0);
                benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
            }
            sqlite3_finalize(st);
        });
#endif
        Report(state, "engine_ms", "scan", e, l, kRows);
        state.counters["engine_sum"] = static_cast<double>(engineSum);
        state.counters["sqlite_sum"] = static_cast<double>(liteSum);
    }
}

} // namespace

// One iteration each: a second BM_Insert pass would add another full set of rows to the same
// shared table.
BENCHMARK(BM_Insert)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexOnNome)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lookup)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan)->Iterations(1)->Unit(benchmark::kMillisecond);

// RunAndPrint runs the benchmarks and prints the table of all lines under the heading given here.
int main(int argc, char** argv) { return RunAndPrint(argc, argv, "engine ms"); }

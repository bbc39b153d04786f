// The client dataset against SQLite (:memory:, prepared statements, one
// transaction) on 1,000,000 rows shaped like the program's table (codigo
// 1..N shuffled, nome 5-50 random letters): append, index on nome under the
// same ICU collator, count nome LIKE 'A%', 10,000 key lookups, save and load.
// Each benchmark runs both sides once and reports both times and their ratio
// (client dataset / SQLite; below 1 means the client dataset is ahead), in
// process CPU time (the machine may be shared); a table of all lines follows
// the run. Each side gets the names in its own string form (UTF-16 for the
// dataset, UTF-8 for SQLite), made before the clock starts.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "components/component.h"
#include "core/ustring.h"
#include "data/client_dataset.h"
#include "data/field_types.h"
#include "sqlite_peer.h"

using namespace sqlite_peer;

namespace {

// Every lookup takes the name of the row at index i × 97.
constexpr int kLookups = 10'000;

// nome as UTF-16, the dataset's string form
const std::vector<std::u16string>& Wide()
{
    // Converted once, on the first call, and kept for the whole process, so the UTF-8 to UTF-16
    // cost never lands inside a timed block.
    static const std::vector<std::u16string> w = [] {
        std::vector<std::u16string> out;
        out.reserve(TheRows().nome.size());
        for (const auto& n : TheRows().nome)
            out.push_back(core::FromUtf8(n));
        return out;
    }();
    return w;
}

struct Cds {
    std::unique_ptr<components::TComponent> owner = std::make_unique<components::TComponent>(nullptr);
    data::TClientDataSet* ds = nullptr;
    // The dataset and both fields are created with owner as their owner. The nome size of 50
    // matches the longest generated name.
    Cds()
    {
        ds = new data::TClientDataSet(owner.get());
        ds->SetName(u"ClientDataSet1");
        auto* codigo = new data::TIntegerField(owner.get());
        codigo->SetFieldName(u"codigo");
        codigo->SetDataSet(ds);
        auto* nome = new data::TStringField(owner.get());
        nome->SetFieldName(u"nome");
        nome->SetSize(50);
        nome->SetDataSet(ds);
        ds->CreateDataSet();
        ds->SetLogChanges(false);
    }
};

void BM_Append(benchmark::State& state)
{
    const Rows& r = TheRows();
    const std::vector<std::u16string>& wide = Wide(); // made before the clock starts
    World<Cds>& w = TheWorld<Cds>();
    for (auto _ : state) {
        const double c = CpuMs([&] {
            auto* ds = w.ours.ds;
            // Both the DisableControls call and the EnableControls call are inside the timed
            // block.
            ds->DisableControls();
            auto* codigo = ds->FieldByName(u"codigo");
            auto* nome = ds->FieldByName(u"nome");
            for (int i = 0; i < kRows; ++i) {
                ds->Append();
                codigo->SetAsInteger(r.codigo[static_cast<std::size_t>(i)]);
                nome->SetAsString(wide[static_cast<std::size_t>(i)]);
                ds->Post();
            }
            ds->EnableControls();
        });
        double l = 0;
#ifdef HAVE_SQLITE3
        l = CpuMs([&] {
            // All inserts share one transaction and one prepared statement, which is re-bound and
            // reset for each row. SQLITE_STATIC lets SQLite use each string in place; the strings
            // in r outlive the statement.
            sqlite3_exec(w.lite.db, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(w.lite.db, "INSERT INTO t VALUES(?, ?)", -1, &st, nullptr);
            for (int i = 0; i < kRows; ++i) {
                sqlite3_bind_int(st, 1, r.codigo[static_cast<std::size_t>(i)]);
                const std::string& n = r.nome[static_cast<std::size_t>(i)];
                sqlite3_bind_text(st, 2, n.data(), static_cast<int>(n.size()), SQLITE_STATIC);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
            sqlite3_exec(w.lite.db, "COMMIT", nullptr, nullptr, nullptr);
        });
#endif
        // Reports both CPU times under the shared "cds_ms" counter with this line's label.
        Report(state, "cds_ms", "append", c, l);
    }
}

void BM_IndexOnNome(benchmark::State& state)
{
    World<Cds>& w = TheWorld<Cds>();
    for (auto _ : state) {
        // Both sides index the rows BM_Append left behind. Benchmarks run in the order they are
        // registered, so this one follows the append.
        const double c = CpuMs([&] { w.ours.ds->SetIndexFieldNames(u"nome"); });
        double l = 0;
#ifdef HAVE_SQLITE3
        l = CpuMs([&] { sqlite3_exec(w.lite.db, "CREATE INDEX ixnome ON t(nome)", nullptr, nullptr, nullptr); });
#endif
        Report(state, "cds_ms", "index on nome", c, l);
    }
}

void BM_FilterLikeCount(benchmark::State& state)
{
    World<Cds>& w = TheWorld<Cds>();
    for (auto _ : state) {
        int cdsCount = 0, liteCount = 0;
        const double c = CpuMs([&] {
            w.ours.ds->SetFilter(u"nome LIKE 'A%'");
            w.ours.ds->SetFilteredProp(true);
            // Counted with the filter on. The filter is switched off again inside the timed block,
            // so later benchmarks see every row.
            cdsCount = w.ours.ds->RecordCount();
            w.ours.ds->SetFilteredProp(false);
        });
        double l = 0;
#ifdef HAVE_SQLITE3
        l = CpuMs([&] {
            sqlite3_stmt* st = nullptr;
            // LIKE in SQLite ignores ASCII case; GLOB is the case-sensitive prefix match
            sqlite3_prepare_v2(w.lite.db, "SELECT count(*) FROM t WHERE nome GLOB 'A*'", -1, &st, nullptr);
            if (sqlite3_step(st) == SQLITE_ROW)
                liteCount = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
        });
#endif
        Report(state, "cds_ms", "count nome LIKE 'A%'", c, l);
        // Both counts are kept as counters, so the two sides' answers can be compared.
        state.counters["cds_rows"] = cdsCount;
        state.counters["sqlite_rows"] = liteCount;
    }
}

void BM_FindKey(benchmark::State& state)
{
    const Rows& r = TheRows();
    const std::vector<std::u16string>& wide = Wide(); // made before the clock starts
    World<Cds>& w = TheWorld<Cds>();
    for (auto _ : state) {
        int found = 0;
        const double c = CpuMs([&] {
            for (int i = 0; i < kLookups; ++i)
                found += w.ours.ds->FindKey({wide[static_cast<std::size_t>(i * 97)]});
        });
        double l = 0;
#ifdef HAVE_SQLITE3
        l = CpuMs([&] {
            sqlite3_stmt* st = nullptr;
            // LIMIT 1 mirrors FindKey's single match. Only sqlite3_step does the search; no column
            // is read.
            sqlite3_prepare_v2(w.lite.db, "SELECT codigo, nome FROM t WHERE nome = ? LIMIT 1", -1, &st, nullptr);
            for (int i = 0; i < kLookups; ++i) {
                const std::string& n = r.nome[static_cast<std::size_t>(i * 97)];
                sqlite3_bind_text(st, 1, n.data(), static_cast<int>(n.size()), SQLITE_STATIC);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
        });
#endif
        Report(state, "cds_ms", "10,000 FindKey", c, l);
        state.counters["cds_found"] = found;
    }
}

void BM_SaveAndLoad(benchmark::State& state)
{
    World<Cds>& w = TheWorld<Cds>();
    const std::string cdsFile = "/tmp/bench_cds_vs_sqlite.cds";
    const std::string liteFile = "/tmp/bench_cds_vs_sqlite.db";
    for (auto _ : state) {
        const double c = CpuMs([&] {
            w.ours.ds->SaveToFile(core::FromUtf8(cdsFile));
            // A fresh Cds is built inside the timed block, so its construction is part of the load
            // time. It is closed before LoadFromFile reads the file.
            Cds other;
            other.ds->Close();
            other.ds->LoadFromFile(core::FromUtf8(cdsFile));
        });
        double l = 0;
#ifdef HAVE_SQLITE3
        // Removed before the clock starts, so sqlite3_open creates a new database file.
        std::remove(liteFile.c_str());
        l = CpuMs([&] {
            sqlite3* file = nullptr;
            sqlite3_open(liteFile.c_str(), &file);
            // The online backup API copies the whole in-memory database to the file in one step
            // (-1 means all pages), then copies it back into a fresh in-memory Lite.
            sqlite3_backup* b = sqlite3_backup_init(file, "main", w.lite.db, "main");
            sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            sqlite3_close(file);
            Lite back;
            sqlite3* src = nullptr;
            sqlite3_open(liteFile.c_str(), &src);
            b = sqlite3_backup_init(back.db, "main", src, "main");
            sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            sqlite3_close(src);
        });
#endif
        Report(state, "cds_ms", "save + load a file", c, l);
    }
    // Both files are removed once the benchmark ends.
    std::remove(cdsFile.c_str());
    std::remove(liteFile.c_str());
}

} // namespace

// Each benchmark makes exactly one pass, timing each side once, and reports in milliseconds.
BENCHMARK(BM_Append)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexOnNome)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterLikeCount)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindKey)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAndLoad)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunAndPrint(argc, argv, "dataset ms"); }

// What the comparisons with SQLite share: the 1,000,000 rows of the main
// form's table (codigo 1..N shuffled, nome 5-50 random letters, the same for
// every run), process CPU time, the peer database (:memory: with the engine's
// ICU collator as collation "ICU"), and the table of lines printed at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/collation.h"

#ifdef HAVE_SQLITE3
#include <sqlite3.h>
#endif

namespace sqlite_peer {

constexpr int kRows = 1'000'000;

struct Rows {
    std::vector<std::int32_t> codigo;
    std::vector<std::string> nome;
    Rows()
    {
        std::mt19937 rng(7);
        codigo.resize(kRows);
        for (int i = 0; i < kRows; ++i)
            codigo[static_cast<std::size_t>(i)] = i + 1;
        std::shuffle(codigo.begin(), codigo.end(), rng);
        std::uniform_int_distribution<int> len(5, 50), letter(0, 25), upper(0, 1);
        nome.resize(kRows);
        for (auto& n : nome) {
            const int l = len(rng);
            n.resize(static_cast<std::size_t>(l));
            for (auto& c : n)
                c = static_cast<char>((upper(rng) ? 'A' : 'a') + letter(rng));
        }
    }
};

inline const Rows& TheRows()
{
    static const Rows r;
    return r;
}

inline double CpuMs(const std::function<void()>& f)
{
    timespec a{}, b{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
    f();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
    return 1e3 * static_cast<double>(b.tv_sec - a.tv_sec) + 1e-6 * static_cast<double>(b.tv_nsec - a.tv_nsec);
}

#ifdef HAVE_SQLITE3
inline int IcuCompare(void* coll, int la, const void* a, int lb, const void* b)
{
    return static_cast<const engine::Collation*>(coll)->Compare(
        static_cast<const char*>(a), static_cast<std::size_t>(la), static_cast<const char*>(b),
        static_cast<std::size_t>(lb), false);
}

// The peer: table t(codigo, nome) with nome under the same collator.
struct Lite {
    sqlite3* db = nullptr;
    std::shared_ptr<const engine::Collation> coll = engine::Collation::Get(0, engine::kDefaultCodePage);
    Lite()
    {
        sqlite3_open(":memory:", &db);
        sqlite3_create_collation_v2(db, "ICU", SQLITE_UTF8, const_cast<engine::Collation*>(coll.get()), &IcuCompare,
                                    nullptr);
        sqlite3_exec(db, "CREATE TABLE t(codigo INTEGER, nome VARCHAR(50) COLLATE ICU)", nullptr, nullptr, nullptr);
    }
    ~Lite() { sqlite3_close(db); }
    Lite(const Lite&) = delete;
    Lite& operator=(const Lite&) = delete;
};
#endif

// Both sides of a comparison, made once for all its benchmarks: ours (the
// engine or a client dataset) and, with SQLite, the peer.
template <class Ours>
struct World {
    Ours ours;
#ifdef HAVE_SQLITE3
    Lite lite;
#endif
};

template <class Ours>
World<Ours>& TheWorld()
{
    static World<Ours> w;
    return w;
}

struct Line {
    std::string name;
    double oursMs, liteMs;
    int count; // rows or lookups the line's times cover; 0: no per-row columns
};

inline std::vector<Line>& Lines()
{
    static std::vector<Line> l;
    return l;
}

// Both times of one line as benchmark counters (oursKey, "sqlite_ms",
// "ratio"), kept for the table at the end.
inline void Report(benchmark::State& state, const char* oursKey, const char* name, double oursMs, double liteMs,
                   int count = 0)
{
    state.counters[oursKey] = oursMs;
    state.counters["sqlite_ms"] = liteMs;
    state.counters["ratio"] = liteMs > 0 ? oursMs / liteMs : 0;
    Lines().push_back({name, oursMs, liteMs, count});
}

// The table of every line: both times, the ratio (ours / SQLite's; below 1
// means ahead) and, where a line has a count, the time a row.
inline void PrintLines(const char* oursColumn)
{
    const bool perRow = std::any_of(Lines().begin(), Lines().end(), [](const Line& l) { return l.count > 0; });
    std::printf("\n%-22s %12s %12s %8s", "(CPU time)", oursColumn, "sqlite ms", "ratio");
    std::printf(perRow ? " %12s %12s\n" : "\n", "ns a row", "sqlite ns");
    for (const Line& l : Lines()) {
        std::printf("%-22s %12.1f %12.1f %8.2f", l.name.c_str(), l.oursMs, l.liteMs,
                    l.liteMs > 0 ? l.oursMs / l.liteMs : 0.0);
        if (perRow && l.count > 0)
            std::printf(" %12.0f %12.0f", 1e6 * l.oursMs / l.count, 1e6 * l.liteMs / l.count);
        std::printf("\n");
    }
}

// The benchmarks' main: runs them, then prints the table.
inline int RunAndPrint(int argc, char** argv, const char* oursColumn)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintLines(oursColumn);
    benchmark::Shutdown();
    return 0;
}

} // namespace sqlite_peer

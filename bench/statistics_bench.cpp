// The statistics rebuild (what closing the person editor runs) at 1,000,
// 10,000 and 50,000 people, beside a bare SQL count of the same groups.
//
// Run by hand:  ./bench/bench_kinfolio --benchmark_filter=Statistics

#include "benchprogram.h"
#include "shared/modConvert.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// The floor: SQLite counting the rows of each month and birth year on a warm
// connection (the program reuses a pooled one), read back and nothing else.
// The groups are those the rebuild counts: each value apart, letter case
// kept, not the columns' own NOCASE.
void countWithSqlAlone(sqlite3* db) {
    for (const char* sql : {"SELECT AnnMonth, count(*) FROM Ann GROUP BY AnnMonth COLLATE BINARY",
                            "SELECT BirthMonth, count(*) FROM People GROUP BY BirthMonth COLLATE BINARY",
                            "SELECT BirthYear, count(*) FROM People GROUP BY BirthYear COLLATE BINARY"}) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_int(stmt, 1));
        sqlite3_finalize(stmt);
    }
}

void BM_StatisticsRebuild(benchmark::State& state) {
    const BenchProgram& running = program(int(state.range(0)));
    sqlite3* warm = warmConnection(running.folder());
    double rebuildSeconds = 0, floorSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        modConvert::TotalAnn();
        modConvert::TotalBirthdays();
        modConvert::TotalAge();
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        rebuildSeconds += seconds;
        timer.restart();
        countWithSqlAlone(warm);
        floorSeconds += timer.nsecsElapsed() / 1e9;
    }
    state.counters["floor_ms"] = floorSeconds * 1000 / double(state.iterations());
    state.counters["ratio"] = rebuildSeconds / floorSeconds;
}
BENCHMARK(BM_StatisticsRebuild)->Apply(atEachSize)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

// Compaction of a sound file and repair of a file with one damaged People
// leaf, at 50,000 people, each beside SQLite's own VACUUM of a copy of the
// same sound file, measured in turn in the same run; and a backup of a file
// of 500,000 people beside SQLite's own backup of it on a connection of its
// own. Each reports the longest the window's thread runs no event
// meanwhile (longest_gap_ms): the work runs beside the window.
//
// Run by hand:  ./bench/bench_kinfolio --benchmark_filter=Maintenance

#include "benchprogram.h"
#include "platform/data/databaseMaintenance.h"
#include "platform/data/fileState.h"
#include "platform/data/salvage.h"
#include "shell/deliveredSchema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kMaintainedPeople = 50000;

void copyFresh(const QString& from, const QString& to) {
    QFile::remove(to);
    QFile::copy(from, to);
}

// The floor: SQLite's VACUUM on its own connection to the file.
double vacuumSeconds(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return timer.nsecsElapsed() / 1e9;
}

// The first byte of a leaf of the People table in the middle of the file
// becomes a page kind no page has.
void damageAPeopleLeaf(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT pageno, (SELECT page_size FROM pragma_page_size) FROM dbstat WHERE name = 'People' "
                       "AND pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET (SELECT count(*) / 2 FROM dbstat "
                       "WHERE name = 'People' AND pagetype = 'leaf')",
                       -1, &st, nullptr);
    qint64 offset = -1;
    if (sqlite3_step(st) == SQLITE_ROW) offset = (sqlite3_column_int64(st, 0) - 1) * sqlite3_column_int64(st, 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
    QFile file(path);
    if (offset < 0 || !file.open(QIODevice::ReadWrite) || !file.seek(offset)) return;
    file.write("\x7f", 1);
}

void compareWithVacuum(benchmark::State& state, bool damaged) {
    stopProgram();
    const QString sound = QDir(programFolder(kMaintainedPeople)).filePath("almanor2002.mdb");
    QTemporaryDir work;
    const QString maintained = work.filePath("almanor2002.mdb");
    const QString vacuumed = work.filePath("vacuumed.mdb");
    platform::salvageWith(QString::fromUtf8(shell::kDeliveredSchema),
                          {{"Ann", "Spouse1ID", "People"}, {"Ann", "Spouse2ID", "People"}});
    double seconds = 0, floorSeconds = 0, longest = 0;
    for (auto _ : state) {
        copyFresh(sound, maintained);
        if (damaged) damageAPeopleLeaf(maintained);
        // From the file found damaged: its salvage begins then, on a thread
        // of its own, and the repair waits for it.
        QElapsedTimer timer;
        timer.start();
        LongestGap gap;
        gap.start();
        if (damaged) {
            platform::sayNothingMore(maintained, platform::NotWritten::Damaged);
            platform::stopWriting(maintained, platform::NotWritten::Damaged);
        }
        const platform::Compaction done = platform::compactDatabase(maintained);
        gap.mark();
        gap.stop();
        longest = std::max(longest, gap.ms());
        const double took = timer.nsecsElapsed() / 1e9;
        if (!done.ok() || done.repaired != damaged) state.SkipWithError("the file was not compacted");
        if (done.repaired) QFile::remove(done.damagedCopy);
        state.SetIterationTime(took);
        seconds += took;
        copyFresh(sound, vacuumed);
        floorSeconds += vacuumSeconds(vacuumed);
    }
    state.counters["floor_ms"] = floorSeconds * 1000 / double(state.iterations());
    state.counters["ratio"] = seconds / floorSeconds;
    state.counters["longest_gap_ms"] = longest;
}

void BM_MaintenanceCompactSoundFile(benchmark::State& state) { compareWithVacuum(state, false); }
void BM_MaintenanceRepairDamagedPeopleLeaf(benchmark::State& state) { compareWithVacuum(state, true); }

// The floor of a backup: SQLite's online backup of the file in one step, on
// connections of its own, into a file that keeps no journal.
double backupSeconds(const QString& from, const QString& to) {
    QFile::remove(to);
    QElapsedTimer timer;
    timer.start();
    sqlite3 *source = nullptr, *target = nullptr;
    sqlite3_open_v2(QFile::encodeName(from).constData(), &source, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open_v2(QFile::encodeName(to).constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(target, "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr);
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    sqlite3_close(target);
    sqlite3_close(source);
    return timer.nsecsElapsed() / 1e9;
}

constexpr int kBackedUpPeople = 500000;

void BM_MaintenanceBackup(benchmark::State& state) {
    stopProgram();
    const QString database = QDir(programFolder(kBackedUpPeople)).filePath("almanor2002.mdb");
    QTemporaryDir work;
    const QString target = work.filePath("copy.mdb");
    double seconds = 0, floorSeconds = 0, longest = 0;
    for (auto _ : state) {
        QFile::remove(target);
        QElapsedTimer timer;
        timer.start();
        LongestGap gap;
        gap.start();
        const platform::BackupResult done = platform::backUpDatabase(database, target);
        gap.mark();
        gap.stop();
        const double took = timer.nsecsElapsed() / 1e9;
        if (!done.ok()) state.SkipWithError("the file was not backed up");
        longest = std::max(longest, gap.ms());
        state.SetIterationTime(took);
        seconds += took;
        floorSeconds += backupSeconds(database, work.filePath("floor.mdb"));
    }
    state.counters["floor_ms"] = floorSeconds * 1000 / double(state.iterations());
    state.counters["ratio"] = seconds / floorSeconds;
    state.counters["longest_gap_ms"] = longest;
}

BENCHMARK(BM_MaintenanceCompactSoundFile)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MaintenanceRepairDamagedPeopleLeaf)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MaintenanceBackup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// How long the reminder check at start-up takes over 10,000 people, 3,000
// couples and 5,000 events, on the 30th of a month, when no row is due and
// every row of the three kinds is read (the most work the check can do), and
// on a day when all three kinds are due within three days. The floor is one plain read of the
// same rows through the same data layer, also taken in turn with the check
// (floor_ms, ratio).
//
// Run by hand:  ./bench/bench_kinfolio --benchmark_filter=Reminder

#include "benchprogram.h"
#include "platform/core/clock.h"
#include "platform/data/database.h"
#include "platform/widgets/form.h"
#include "reminders/dueReminders.h"
#include "reminders/modTextNotices.h"
#include "shared/program.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

// The floor: the month and day of every person twice (birthday, anniversary)
// and of every event, read once with nothing worked out.
void readTheRows(platform::Database& db) {
    int n = 0;
    for (const char* sql : {"SELECT BirthMonth, BirthDate FROM People", "SELECT AnnMonth, AnnDate FROM People",
                            "SELECT Month, Date FROM Reminders"}) {
        platform::Statement rows(db, sql);
        while (rows.step()) n += rows.value(0).isNull() ? 0 : 1;
    }
    benchmark::DoNotOptimize(n);
}

// Every kind active, one day only or repeated; no window, no sound.
void setUpReminders(bool repeated, int days) {
    platform::Database db(shared::databasePath());
    for (auto kind : reminders::kKinds) reminders::writeKind(db, kind, {true, !repeated, repeated, days});
    db.exec("UPDATE Options SET TextMessage = 0, AudioMessage = 0, ReminderOnStart = 1");
}

void BM_ReminderCheckAtStartUpNothingDue(benchmark::State& state) {
    program();
    setUpReminders(false, 0);
    platform::clock::set(QDateTime(QDate(2026, 1, 30), QTime(9, 0)));
    platform::Database db(shared::databasePath());
    QElapsedTimer timer;
    double check = 0, floor = 0;
    for (auto _ : state) {
        timer.start();
        modTextNotices::CheckReminders(false);
        check += timer.nsecsElapsed();
        state.PauseTiming();
        platform::forms::unloadByName("frmTextNotice");  // a start finds none loaded
        BenchProgram::settle();
        timer.start();
        readTheRows(db);
        floor += timer.nsecsElapsed();
        state.ResumeTiming();
    }
    state.counters["floor_ms"] = floor / 1e6 / double(state.iterations());
    state.counters["ratio"] = check / floor;
    platform::clock::reset();
}
BENCHMARK(BM_ReminderCheckAtStartUpNothingDue)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReminderCheckAtStartUpAllDue(benchmark::State& state) {
    program();
    setUpReminders(true, 3);
    const QDate today(2026, 3, 22);
    platform::clock::set(QDateTime(today, QTime(9, 0)));
    platform::Database db(shared::databasePath());
    if (reminders::dueKinds(db, reminders::readSettings(db), today) != std::array<bool, 3>{true, true, true})
        state.SkipWithError("not every kind is due");
    for (auto _ : state) {
        modTextNotices::CheckReminders(false);
        state.PauseTiming();
        platform::forms::unloadByName("frmTextNotice");
        BenchProgram::settle();
        state.ResumeTiming();
    }
    platform::clock::reset();
}
BENCHMARK(BM_ReminderCheckAtStartUpAllDue)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReminderFloorReadTheRows(benchmark::State& state) {
    program();
    platform::Database db(shared::databasePath());
    for (auto _ : state) readTheRows(db);
}
BENCHMARK(BM_ReminderFloorReadTheRows)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

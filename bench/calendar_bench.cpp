// How long the calendar page takes on a month of 5,000 events: opening it
// from the main page on that month, and moving into that month with "Next".
//
// Run by hand:  ./bench/bench_kinfolio --benchmark_filter=Calendar

#include "benchprogram.h"
#include "calendar/frmReminders.h"
#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/form.h"
#include "shell/frmIntro.h"

#include <QListWidget>
#include <benchmark/benchmark.h>

namespace {

void click(platform::Window& w, int option) {
    emit w.ctl<platform::Label>("lblOptions", option)->clicked();
    BenchProgram::settle();
}

FrmReminders& openCalendar() {
    click(frmIntro(), 3);
    return *platform::forms::ifLoaded<FrmReminders>();
}

int linesShown(const FrmReminders& page) {
    int n = 0;
    for (int i = 0; i < 37; ++i) n += page.dayList(i)->count();
    return n;
}

void BM_OpenCalendarOnABusyMonth(benchmark::State& state) {
    program();
    platform::clock::set(QDateTime(QDate(kBusyYear, kBusyMonth, 14), QTime(9, 0)));
    for (auto _ : state) {
        FrmReminders& page = openCalendar();
        state.PauseTiming();
        if (linesShown(page) != kEventsInBusyMonth) state.SkipWithError("not every event is shown");
        click(page, 2);
        state.ResumeTiming();
    }
    platform::clock::reset();
}
BENCHMARK(BM_OpenCalendarOnABusyMonth)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_NextMonthIntoABusyMonth(benchmark::State& state) {
    program();
    platform::clock::set(QDateTime(QDate(kBusyYear, kBusyMonth - 1, 14), QTime(9, 0)));
    FrmReminders& page = openCalendar();
    for (auto _ : state) {
        click(page, 0);
        state.PauseTiming();
        if (linesShown(page) != kEventsInBusyMonth) state.SkipWithError("not every event is shown");
        click(page, 1);
        state.ResumeTiming();
    }
    click(page, 2);
    platform::clock::reset();
}
BENCHMARK(BM_NextMonthIntoABusyMonth)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

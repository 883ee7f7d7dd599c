// How long the special occasions page takes: opening it from the main page
// (both month lists filled, shown) at 1,000, 10,000 and 50,000 people, and
// moving to another month with a month label at 10,000 people and 3,000
// couples.
//
// Run by hand:  ./bench/bench_kinfolio --benchmark_filter=Occasions

#include "benchprogram.h"
#include "occasions/frmSpecial.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/form.h"
#include "shell/frmIntro.h"

#include <QAbstractItemView>
#include <benchmark/benchmark.h>

namespace {

FrmSpecial& openPage() {
    emit frmIntro().ctl<platform::Label>("lblOptions", 1)->clicked();
    BenchProgram::settle();
    return *platform::forms::ifLoaded<FrmSpecial>();
}

void backToMain() {
    emit platform::forms::ifLoaded<FrmSpecial>()->ctl<platform::Label>("lblOptions", 0)->clicked();
    BenchProgram::settle();
}

void BM_OpenOccasionsPage(benchmark::State& state) {
    const int people = int(state.range(0));
    program(people);
    for (auto _ : state) {
        FrmSpecial& page = openPage();
        state.PauseTiming();
        if (page.ctl<QAbstractItemView>("lstBirthdays")->model()->rowCount() < people / 12) state.SkipWithError("too few birthdays");
        backToMain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenOccasionsPage)->Apply(atEachSize)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Each iteration is one click on another month's label.
void BM_OccasionsAnotherMonth(benchmark::State& state) {
    program();
    FrmSpecial& page = openPage();
    int month = 0;
    for (auto _ : state) {
        emit page.ctl<platform::Label>("lblMonth", month)->clicked();
        BenchProgram::settle();
        month = (month + 5) % 12;
    }
    backToMain();
}
BENCHMARK(BM_OccasionsAnotherMonth)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

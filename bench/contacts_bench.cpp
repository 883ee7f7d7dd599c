// How long the contacts page takes with 10,000 people in the table: opening
// it from the main page (list filled, shown and painted), switching the name
// order, and choosing a name near the end of the list with every item ticked.
//
// Run by hand:  ./bench/bench_kinfolio --benchmark_filter=Contacts|NameOrder|ChooseName

#include "benchprogram.h"
#include "contacts/frmAlmanor.h"
#include "platform/controls.h"
#include "platform/form.h"
#include "shell/frmIntro.h"

#include <QListWidget>
#include <benchmark/benchmark.h>

namespace {

// The main page's first option, as a user clicks it.
FrmAlmanor& openPage() {
    emit frmIntro().ctl<platform::Label>("lblOptions", 0)->clicked();
    BenchProgram::settle();
    return *platform::forms::ifLoaded<FrmAlmanor>();
}

void backToMain() {
    emit platform::forms::ifLoaded<FrmAlmanor>()->ctl<platform::Label>("lblOptions", 0)->clicked();
    BenchProgram::settle();
}

void BM_OpenContactsPage(benchmark::State& state) {
    program();
    for (auto _ : state) {
        FrmAlmanor& page = openPage();
        state.PauseTiming();
        if (page.ctl<QListWidget>("lstNames")->count() != kPeople) state.SkipWithError("wrong number of people");
        backToMain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenContactsPage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Each iteration is one effective click: last-name order, then first-name
// order, and so on.
void BM_SwitchNameOrder(benchmark::State& state) {
    program();
    FrmAlmanor& page = openPage();
    int order = 1;
    for (auto _ : state) {
        emit page.ctl<platform::Label>("lblNames", order)->clicked();
        BenchProgram::settle();
        order = 1 - order;
    }
    backToMain();
}
BENCHMARK(BM_SwitchNameOrder)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ChooseNameNearTheEnd(benchmark::State& state) {
    program();
    FrmAlmanor& page = openPage();
    emit page.ctl<platform::Label>("lblAll", 0)->clicked();  // every pane on show
    auto* list = page.ctl<QListWidget>("lstNames");
    int row = kPeople - 1;
    for (auto _ : state) {
        list->setCurrentRow(row);
        BenchProgram::settle();
        row = row == kPeople - 1 ? kPeople - 2 : kPeople - 1;
    }
    backToMain();
}
BENCHMARK(BM_ChooseNameNearTheEnd)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

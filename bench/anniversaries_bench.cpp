// How long the anniversary editor takes: opening the page (Database >
// Anniversaries, lists filled, shown and painted) at 1,000, 10,000 and 50,000
// people; choosing a married wife (her husband, date and photo come along)
// and an Update of that couple at 10,000 people and 3,000 couples.
//
// Run by hand:  ./bench/bench_kinfolio --benchmark_filter=Anniversar|Couple

#include "anniversaries/frmAnn.h"
#include "benchprogram.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/form.h"
#include "shell/mdiAlmanor.h"

#include <QAction>
#include <QListWidget>
#include <benchmark/benchmark.h>

namespace {

FrmAnn& openEditor() {
    mdiAlmanor().menuItem("mnuAnn")->trigger();
    BenchProgram::settle();
    return *platform::forms::ifLoaded<FrmAnn>();
}

void closeEditor() {
    platform::forms::unloadByName(FrmAnn::FormName);  // rebuilds the statistics: not part of opening
    BenchProgram::settle();
}

void BM_OpenAnniversaryEditor(benchmark::State& state) {
    const int people = int(state.range(0));
    program(people);
    for (auto _ : state) {
        FrmAnn& editor = openEditor();
        state.PauseTiming();
        if (editor.ctl<QListWidget>("lstDelete")->count() != couplesAmong(people))
            state.SkipWithError("wrong number of couples");
        closeEditor();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenAnniversaryEditor)->Apply(atEachSize)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Alternates between two married women near the end of the list.
void BM_ChooseMarriedWife(benchmark::State& state) {
    program();
    FrmAnn& editor = openEditor();
    auto* wives = editor.ctl<QListWidget>("lstPartner1");
    int row = wives->count() - 1;
    for (auto _ : state) {
        row = row == wives->count() - 1 ? wives->count() - 2 : wives->count() - 1;
        wives->setCurrentRow(row);
        BenchProgram::settle();
    }
    closeEditor();
}
BENCHMARK(BM_ChooseMarriedWife)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Update of a chosen married couple: its row, both partners' copies, the
// sweep over every person and the couples list rebuilt.
void BM_UpdateCouple(benchmark::State& state) {
    program();
    FrmAnn& editor = openEditor();
    editor.ctl<QListWidget>("lstPartner2")->setCurrentRow(0);
    auto* update = editor.ctl<platform::Label>("lblOptions", 0);
    for (auto _ : state) {
        emit update->clicked();
        BenchProgram::settle();
    }
    if (!platform::dialogs::test::texts().isEmpty()) state.SkipWithError("the Update showed a message");
    closeEditor();
}
BENCHMARK(BM_UpdateCouple)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

// How long the anniversary editor takes: opening the page (Database >
// Anniversaries, lists filled, shown and painted) at 1,000, 10,000 and 50,000
// people; choosing a married wife (her husband, date and photo come along)
// and an Update of that couple at 10,000 people and 3,000 couples.
//
// Run by hand:  ./bench/bench_kinfolio --benchmark_filter=Anniversar|Couple

#include "anniversaries/frmAnn.h"
#include "benchprogram.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "shell/mdiAlmanor.h"

#include <QAction>
#include <QAbstractItemView>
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
    BenchProgram& running = program(people);
    BesideTheFloor floor(state, namesAndCouplesFloorSeconds);
    for (auto _ : state) {
        floor.opening();
        FrmAnn& editor = openEditor();
        floor.opened();
        state.PauseTiming();
        if (editor.ctl<QAbstractItemView>("lstDelete")->model()->rowCount() != couplesAmong(people))
            state.SkipWithError("wrong number of couples");
        closeEditor();
        floor.measureFloor(running.folder());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenAnniversaryEditor)->Apply(atEachSize)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Alternates between two married women near the end of the list.
void BM_ChooseMarriedWife(benchmark::State& state) {
    program();
    FrmAnn& editor = openEditor();
    auto* wives = editor.ctl<QAbstractItemView>("lstPartner1");
    const int count = wives->model()->rowCount();
    int row = count - 1;
    for (auto _ : state) {
        row = row == count - 1 ? count - 2 : count - 1;
        wives->setCurrentIndex(wives->model()->index(row, 0));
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
    auto* husbands = editor.ctl<QAbstractItemView>("lstPartner2");
    husbands->setCurrentIndex(husbands->model()->index(0, 0));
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

// How long the person editor takes at 1,000, 10,000 and 50,000 people: opening
// the page (Database > Personal records, shown and painted) and moving to the
// next person, with and without a photo.
//
// Run by hand:  ./bench/bench_kinfolio --benchmark_filter=Person

#include "benchprogram.h"
#include "person_editor/frmNew.h"
#include "platform/database.h"
#include "platform/form.h"
#include "shell/mdiAlmanor.h"

#include <QAction>
#include <QPushButton>
#include <benchmark/benchmark.h>

namespace {

FrmNew& openEditor() {
    mdiAlmanor().menuItem("mnuPersonal")->trigger();
    BenchProgram::settle();
    return *platform::forms::ifLoaded<FrmNew>();
}

void BM_OpenPersonEditor(benchmark::State& state) {
    const int people = int(state.range(0));
    BenchProgram& running = program(people);
    BesideTheFloor floor(state);
    for (auto _ : state) {
        floor.opening();
        FrmNew& editor = openEditor();
        floor.opened();
        state.PauseTiming();
        if (editor.rsPeople()->RecordCount() != people) state.SkipWithError("wrong number of people");
        platform::forms::unloadByName(FrmNew::FormName);  // rebuilds the statistics: not part of opening
        BenchProgram::settle();
        floor.measureFloor(running.folder());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenPersonEditor)->Apply(atEachSize)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Moves through the people from the given position for the given count, back to the start when done.
void moveNext(benchmark::State& state, int startAt, int count) {
    FrmNew& editor = openEditor();
    auto* next = editor.ctl<QPushButton>("cmdNext");
    auto* first = editor.ctl<QPushButton>("cmdFirst");
    auto restart = [&] {
        first->click();
        for (int i = 0; i < startAt; ++i) next->click();
    };
    restart();
    int moved = 0;
    for (auto _ : state) {
        next->click();
        BenchProgram::settle();
        if (++moved == count) {
            state.PauseTiming();
            restart();
            moved = 0;
            state.ResumeTiming();
        }
    }
    platform::forms::unloadByName(FrmNew::FormName);
    BenchProgram::settle();
}

void BM_NextPersonWithPhoto(benchmark::State& state) {
    program(int(state.range(0)));
    moveNext(state, 0, kWithPhoto - 1);
}
BENCHMARK(BM_NextPersonWithPhoto)->Apply(atEachSize)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_NextPersonWithoutPhoto(benchmark::State& state) {
    const int people = int(state.range(0));
    program(people);
    moveNext(state, kWithPhoto, people - kWithPhoto - 1);
}
BENCHMARK(BM_NextPersonWithoutPhoto)->Apply(atEachSize)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

// The window while a list of everyone is read beside it, at 50,000 and
// 500,000 people: the longest the window's thread runs no event during each
// page's opening until its list is filled (longest_gap_ms), and during a save
// in the person editor until its quick-fill list is filled again; and how
// long a close of each page takes at a random moment of its opening
// (longest_close_ms, the longest of the rounds).
//
// Run by hand:  ./bench/bench_kinfolio --benchmark_filter=WhileAList

#include "benchprogram.h"
#include "anniversaries/frmAnn.h"
#include "contacts/frmAlmanor.h"
#include "person_editor/frmNew.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/form.h"
#include "shell/frmIntro.h"
#include "shell/mdiAlmanor.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

struct Page {
    const char* form;
    void (*open)();
    int back;  // the option that goes back to the main page
};

const Page kPages[] = {
    {"frmAlmanor", [] { emit frmIntro().ctl<platform::Label>("lblOptions", 0)->clicked(); }, 0},
    {"frmNew", [] { mdiAlmanor().menuItem("mnuPersonal")->trigger(); }, 2},
    {"frmAnn", [] { mdiAlmanor().menuItem("mnuAnn")->trigger(); }, 1},
};

void goBack(const Page& page) {
    if (platform::Window* w = platform::forms::loadedByName(page.form))
        emit w->widget()->findChild<platform::Label*>(QStringLiteral("lblOptions(%1)").arg(page.back))->clicked();
}

// Lets events run until the lists are filled, marking the gap meanwhile.
void runUntilFilled() {
    while (BenchProgram::listsFilling()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        usleep(200);
    }
    QCoreApplication::processEvents();
}

void BM_WindowWhileAListIsRead_Opening(benchmark::State& state) {
    const Page& page = kPages[state.range(1)];
    program(int(state.range(0)));
    double longest = 0;
    for (auto _ : state) {
        LongestGap gap;
        gap.start();
        page.open();
        gap.mark();
        runUntilFilled();
        gap.stop();
        longest = std::max(longest, gap.ms());
        state.PauseTiming();
        goBack(page);
        BenchProgram::settle();
        state.ResumeTiming();
    }
    state.SetLabel(page.form);
    state.counters["longest_gap_ms"] = longest;
}
BENCHMARK(BM_WindowWhileAListIsRead_Opening)
    ->ArgsProduct({{50000, 500000}, {0, 1, 2}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_WindowWhileAListIsRead_Save(benchmark::State& state) {
    program(int(state.range(0)));
    kPages[1].open();
    BenchProgram::settle();
    auto* editor = platform::forms::ifLoaded<FrmNew>();
    // The last person in the editor's order, who has a last name to save with.
    editor->ctl<QPushButton>("cmdLast")->click();
    BenchProgram::settle();
    double longest = 0;
    int round = 0;
    for (auto _ : state) {
        emit editor->ctl<platform::Label>("lblOptions", 7)->clicked();  // Edit a record
        editor->ctl<QLineEdit>("txtCity")->setText(QStringLiteral("Renamed %1").arg(++round));
        LongestGap gap;
        gap.start();
        emit editor->ctl<platform::Label>("lblOptions", 5)->clicked();  // Finish
        gap.mark();
        runUntilFilled();
        gap.stop();
        if (editor->isEditing()) {
            state.SkipWithError("the save did not end");
            break;
        }
        longest = std::max(longest, gap.ms());
    }
    goBack(kPages[1]);
    BenchProgram::settle();
    state.counters["longest_gap_ms"] = longest;
}
BENCHMARK(BM_WindowWhileAListIsRead_Save)->Arg(50000)->Arg(500000)->Iterations(5)->Unit(benchmark::kMillisecond);

// A close at a random moment of the opening: from the page's first events
// until its list would have been filled.
void BM_WindowWhileAListIsRead_Close(benchmark::State& state) {
    const Page& page = kPages[state.range(1)];
    program(int(state.range(0)));
    // How long a whole opening takes here.
    QElapsedTimer whole;
    whole.start();
    page.open();
    runUntilFilled();
    const qint64 openingMs = std::max<qint64>(1, whole.elapsed());
    goBack(page);
    BenchProgram::settle();
    double longest = 0;
    for (auto _ : state) {
        page.open();
        QElapsedTimer waited;
        waited.start();
        const qint64 at = QRandomGenerator::global()->bounded(openingMs);
        while (waited.elapsed() < at) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QElapsedTimer close;
        close.start();
        goBack(page);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        longest = std::max(longest, double(close.nsecsElapsed()) / 1e6);
        BenchProgram::settle();
    }
    state.SetLabel(page.form);
    state.counters["opening_ms"] = double(openingMs);
    state.counters["longest_close_ms"] = longest;
}
BENCHMARK(BM_WindowWhileAListIsRead_Close)
    ->ArgsProduct({{50000, 500000}, {0, 1, 2}})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace

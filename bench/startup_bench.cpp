// What a user meets first, each measured in a fresh program (this benchmark
// program run again as a child, so no font, picture, query or collator is
// ready from an earlier round):
// - the start of the whole program until the main page is shown and painted,
//   at 1,000, 10,000 and 50,000 people, beside the same start on an empty
//   book in the same run (floor_ms, ratio; the two are run in turn);
// - the first opening of each page, from the click or menu command to the
//   page shown and painted, at 50,000 people, 15,000 couples and 20,000
//   events.
// And, in this program, the check of the whole file that runs on a thread of
// its own once the window shows, at 1,000, 10,000 and 50,000 people.
//
// Run by hand:  ./bench/bench_kinfolio --benchmark_filter='Fresh|BackgroundCheck'

#include "benchprogram.h"
#include "platform/controls.h"
#include "platform/database.h"
#include "shared/peopleOrder.h"
#include "platform/form.h"
#include "shell/app.h"
#include "shell/frmIntro.h"
#include "shell/mdiAlmanor.h"

#include <QAction>
#include <QCoreApplication>
#include <QProcess>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

const char* const kFreshStart = "--fresh-start";
const char* const kFreshOpen = "--fresh-open";
constexpr int kEventsOfFirstOpenings = 20000;

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The pages as the user opens them: from the main page or the menu.
struct Page {
    const char* name;
    void (*open)();
};
void clickMainPageOption(int index) { emit frmIntro().ctl<platform::Label>("lblOptions", index)->clicked(); }
const Page kPages[] = {
    {"contacts", [] { clickMainPageOption(0); }},
    {"occasions", [] { clickMainPageOption(1); }},
    {"charts", [] { clickMainPageOption(2); }},
    {"calendar", [] { clickMainPageOption(3); }},
    {"person_editor", [] { mdiAlmanor().menuItem("mnuPersonal")->trigger(); }},
    {"anniversary_editor", [] { mdiAlmanor().menuItem("mnuAnn")->trigger(); }},
};

// A user's first click comes half a second after the main page shows at the
// earliest; meanwhile the program runs its events.
void waitForTheUser() {
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs this program as a fresh program with the arguments; its last line of
// output is a time in nanoseconds.
qint64 runFresh(const QStringList& arguments, qint64* startedAt = nullptr) {
    QProcess child;
    child.setStandardErrorFile(QProcess::nullDevice());
    if (startedAt) *startedAt = nowNs();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(120000) || child.exitCode() != 0) return -1;
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    return lines.last().toLongLong();
}

// The time from before the fresh program is launched until its main page is
// painted, in seconds.
double startUp(const QString& folder) {
    qint64 launched = 0;
    const qint64 shown = runFresh({kFreshStart, folder}, &launched);
    return shown < 0 ? -1 : (shown - launched) / 1e9;
}

void BM_FreshStartUp(benchmark::State& state) {
    const QString folder = programFolder(int(state.range(0)));
    const QString empty = programFolder(0, 0);
    double own = 0, floor = 0;
    for (auto _ : state) {
        const double seconds = startUp(folder);
        const double floorSeconds = startUp(empty);
        if (seconds < 0 || floorSeconds < 0) {
            state.SkipWithError("the program did not start");
            break;
        }
        state.SetIterationTime(seconds);
        own += seconds;
        floor += floorSeconds;
    }
    state.counters["floor_ms"] = floor * 1000 / double(state.iterations());
    state.counters["ratio"] = own / floor;
}
BENCHMARK(BM_FreshStartUp)->Apply(atEachSize)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// The whole file read after the main window shows, on a thread of its own:
// every page, and the name indexes against the People table, as a start
// leaves the file (its name indexes made).
void BM_BackgroundCheck(benchmark::State& state) {
    const QString folder = programFolder(int(state.range(0)));
    const QString database = folder + QStringLiteral("/almanor2002.mdb");
    {
        platform::Database db(database);
        shared::indexPeopleOrders(db);
    }
    for (auto _ : state)
        if (platform::checkWholeFile(database) != platform::FileCheck::Whole) {
            state.SkipWithError("the file is not whole");
            break;
        }
}
BENCHMARK(BM_BackgroundCheck)->Apply(atEachSize)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_FreshFirstOpening(benchmark::State& state) {
    const Page& page = kPages[state.range(0)];
    state.SetLabel(page.name);
    const QString folder = programFolder(50000, kEventsOfFirstOpenings);
    for (auto _ : state) {
        const qint64 ns = runFresh({kFreshOpen, page.name, folder});
        if (ns < 0) {
            state.SkipWithError("the page did not open");
            break;
        }
        state.SetIterationTime(ns / 1e9);
    }
}
BENCHMARK(BM_FreshFirstOpening)->DenseRange(0, int(std::size(kPages)) - 1)->UseManualTime()->Iterations(7)->Unit(
    benchmark::kMillisecond);

}  // namespace

bool isFreshProgramRun(int argc, char** argv) {
    return argc > 1 && (std::strcmp(argv[1], kFreshStart) == 0 || std::strcmp(argv[1], kFreshOpen) == 0);
}

// --fresh-start FOLDER: prints the clock when the main page is painted.
// --fresh-open PAGE FOLDER: starts, then prints how long the page took to open.
int runFreshProgram(int argc, char** argv) {
    const bool opening = std::strcmp(argv[1], kFreshOpen) == 0;
    if (argc < (opening ? 4 : 3)) return 2;
    startProgramOn(QString::fromLocal8Bit(argv[opening ? 3 : 2]));
    BenchProgram::settle();
    qint64 result = -1;
    if (!opening) result = nowNs();
    for (const Page& page : kPages) {
        if (!opening || std::strcmp(page.name, argv[2]) != 0) continue;
        waitForTheUser();
        const qint64 before = nowNs();
        page.open();
        BenchProgram::settle();
        result = nowNs() - before;
    }
    kinfolio::stop();
    if (result < 0) return 2;
    std::printf("%lld\n", static_cast<long long>(result));
    return 0;
}

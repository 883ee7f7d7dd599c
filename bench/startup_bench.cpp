// What a user meets first, each measured in a fresh program (this benchmark
// program run again as a child, so no font, picture, query or collator is
// ready from an earlier round):
// - the start of the whole program until the main page is shown and painted,
//   at 1,000, 10,000 and 50,000 people, beside the same start on an empty
//   book in the same run (floor_ms, ratio; the two are run in turn);
// - the first opening of each page, from the click or menu command to the
//   page shown and painted, at 50,000 people, 15,000 couples and 20,000
//   events;
// - the reminder check asked for from the menu with text and sound, from the
//   command to the notice window drawn, the first of a run (the sound module
//   from the built program folder, as a run of the program has it) and the
//   two after it (later_ms).
// And, in this program, the check of the whole file that runs on a thread of
// its own once the window shows, at 1,000, 10,000 and 50,000 people.
//
// Run by hand:  ./bench/bench_kinfolio --benchmark_filter='Fresh|BackgroundCheck'

#include "benchprogram.h"
#include "platform/core/clock.h"
#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/data/fileCheck.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "platform/sound/sound.h"
#include "platform/desktop/system.h"
#include "reminders/frmTextNotice.h"
#include "reminders/reminderSettings.h"
#include "shared/peopleOrder.h"
#include "shell/app.h"
#include "shell/frmIntro.h"
#include "shell/mdiAlmanor.h"
#include "platform/data/fileState.h"
#include "virtualDisplay.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

const char* const kFreshStart = "--fresh-start";
const char* const kFreshOpen = "--fresh-open";
const char* const kFreshCheck = "--fresh-check";
const char* const kFreshFloor = "--fresh-floor";
const char* const kFreshMemory = "--fresh-memory";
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
// output, empty when it did not run to its end.
QByteArray runFreshForLine(const QStringList& arguments, qint64* startedAt = nullptr) {
    stopProgram();
    QProcess child;
    child.setStandardErrorFile(QProcess::nullDevice());
    if (startedAt) *startedAt = nowNs();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(120000) || child.exitCode() != 0) return {};
    return child.readAllStandardOutput().trimmed().split('\n').last();
}

// The same, when that line is a time in nanoseconds.
qint64 runFresh(const QStringList& arguments, qint64* startedAt = nullptr) {
    const QByteArray line = runFreshForLine(arguments, startedAt);
    return line.isEmpty() ? -1 : line.toLongLong();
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

// The program's check of the whole file, begun at once and waited for: false
// where it found the file damaged.
bool checkedWhole(const QString& database) {
    platform::checkInBackground(database);
    platform::finishBackgroundChecks();
    return platform::notWritten(database) != platform::NotWritten::Damaged;
}

// The whole file checked by SQLite after the main window shows, on a thread
// of its own (PRAGMA integrity_check: every page, and every index against
// its table), as a start leaves the file (its index of names made).
void BM_BackgroundCheck(benchmark::State& state) {
    const QString folder = programFolder(int(state.range(0)));
    const QString database = folder + QStringLiteral("/almanor2002.mdb");
    {
        platform::Database db(database);
        shared::indexPeopleOrders(db);
    }
    for (auto _ : state)
        if (!checkedWhole(database)) {
            state.SkipWithError("the file is not whole");
            break;
        }
}
BENCHMARK(BM_BackgroundCheck)->Apply(atEachSize)->Arg(200000)->Arg(500000)->Iterations(3)->Unit(benchmark::kMillisecond);

// A change made at once after the start, while the whole file is still being
// checked: it waits for the check, and the window's thread goes on with its
// events meanwhile. Reports the longest time the thread ran no event while
// the change waited and was written (longest_gap_ms); the time is the wait.
void BM_SaveWhileChecking(benchmark::State& state) {
    const QString folder = programFolder(int(state.range(0)));
    const QString database = folder + QStringLiteral("/almanor2002.mdb");
    double longestGap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        stopProgram();
        startProgramOn(folder);
        platform::Database db(database);
        LongestGap gap;
        state.ResumeTiming();
        gap.start();
        db.exec(QStringLiteral("UPDATE Options SET Theme = Theme"));
        gap.mark();
        state.PauseTiming();
        gap.stop();
        longestGap = std::max(longestGap, gap.ms());
        kinfolio::stop();
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = longestGap;
}
BENCHMARK(BM_SaveWhileChecking)->Arg(200000)->Arg(500000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Each first opening beside the floor of a fresh program that reads and
// shows every name (and, for the anniversary editor, every couple) half a
// second after its window, in turn: the ratio is the
// middle of each opening's ratio to the floor measured after it.
void BM_FreshFirstOpening(benchmark::State& state) {
    const Page& page = kPages[state.range(0)];
    state.SetLabel(page.name);
    const QString folder = programFolder(50000, kEventsOfFirstOpenings);
    std::vector<double> floors, ratios;
    for (auto _ : state) {
        const qint64 ns = runFresh({kFreshOpen, page.name, folder});
        const qint64 floorNs = runFresh({kFreshFloor, folder, page.name});
        if (ns < 0 || floorNs < 0) {
            state.SkipWithError("the page did not open");
            break;
        }
        state.SetIterationTime(ns / 1e9);
        floors.push_back(floorNs / 1e6);
        ratios.push_back(double(ns) / double(floorNs));
    }
    state.counters["floor_ms"] = median(floors);
    state.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_FreshFirstOpening)->DenseRange(0, int(std::size(kPages)) - 1)->UseManualTime()->Iterations(7)->Unit(
    benchmark::kMillisecond);

void BM_FreshReminderCheckWithSound(benchmark::State& state) {
    const QString folder = programFolder(kPeople);
    stopProgram();
    double later = 0;
    for (auto _ : state) {
        QProcess child;
        child.setStandardErrorFile(QProcess::nullDevice());
        child.start(QCoreApplication::applicationFilePath(), {kFreshCheck, folder});
        if (!child.waitForFinished(120000) || child.exitCode() != 0) {
            state.SkipWithError("the check did not run");
            break;
        }
        const QList<QByteArray> times = child.readAllStandardOutput().trimmed().split(' ');
        state.SetIterationTime(times.value(0).toLongLong() / 1e9);
        later += (times.value(1).toLongLong() + times.value(2).toLongLong()) / 2e6;
    }
    state.counters["later_ms"] = later / double(state.iterations());
}
BENCHMARK(BM_FreshReminderCheckWithSound)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

// Every kind due within three days on 22 March, by text and sound, nothing
// at start-up; `on` false switches reminders off (for the start, and again
// for the other runs).
void setUpCheckWithSound(const QString& folder, bool on) {
    platform::Database db(QDir(folder).filePath("almanor2002.mdb"));
    for (auto kind : reminders::kKinds)
        reminders::writeKind(db, kind, on ? reminders::KindSettings{true, false, true, 3}
                                          : reminders::KindSettings::cleared());
    db.exec("UPDATE Options SET TextMessage = 1, AudioMessage = 1, ReminderOnStart = 0");
}

// The notice window asked for from the menu, until it is drawn; then closed.
qint64 checkUntilDrawn() {
    qint64 drawn = -1;
    const qint64 before = nowNs();
    QTimer::singleShot(0, [&] {
        QCoreApplication::processEvents();  // the window's drawing
        drawn = nowNs() - before;
        if (auto* notice = platform::forms::ifLoaded<FrmTextNotice>()) platform::forms::unload(notice);
    });
    mdiAlmanor().menuItem("mnuReminderCheck")->trigger();
    return drawn;
}

// --fresh-check FOLDER: prints the times of three checks from the menu.
int runFreshCheck(const QString& folder) {
    setUpCheckWithSound(folder, false);  // the start plays nothing
    platform::clock::set(QDateTime(QDate(2026, 3, 22), QTime(9, 0)));
    startProgramWithSoundOn(folder, QStringLiteral(KINFOLIO_PROGRAM_DIR));
    BenchProgram::settle();
    setUpCheckWithSound(folder, true);
    QStringList times;
    for (int i = 0; i < 3; ++i) {
        waitForTheUser();
        times << QString::number(checkUntilDrawn());
    }
    kinfolio::stop();
    setUpCheckWithSound(folder, false);
    std::printf("%s\n", qPrintable(times.join(' ')));
    return times.contains("-1") ? 2 : 0;
}

// Resident memory of a fresh program in megabytes (the least of the rounds):
// idle one second after its window shows, on an empty book and on 50,000
// people; and after opening the contacts page, the person editor and the
// anniversary editor once each, on 1,000 and on 50,000 people. Each figure
// is taken whole (VmRSS) and without the files the program maps (RssAnon:
// the database is read through a memory map).
void BM_FreshMemory(benchmark::State& state) {
    const struct {
        const char* counter;
        const char* what;
        int people;
    } runs[] = {{"idle_empty", "idle", 0},
                {"idle_50000", "idle", 50000},
                {"pages_1000", "pages", 1000},
                {"pages_50000", "pages", 50000}};
    std::map<std::string, double> least;
    for (auto _ : state) {
        for (const auto& run : runs)
            for (const char* field : {"VmRSS:", "RssAnon:"}) {
                const qint64 kb = runFresh({kFreshMemory, run.what,
                                            programFolder(run.people, run.people ? kEvents : 0), field});
                if (kb < 0) {
                    state.SkipWithError("the program did not run");
                    return;
                }
                const std::string name = std::string(run.counter) + (field[0] == 'V' ? "_MB" : "_anon_MB");
                const double mb = kb / 1024.0;
                auto [at, added] = least.try_emplace(name, mb);
                if (!added) at->second = std::min(at->second, mb);
            }
    }
    for (const auto& [name, mb] : least) state.counters[name] = mb;
    for (const char* suffix : {"_MB", "_anon_MB"}) {
        const std::string s(suffix);
        state.counters["idle_growth" + s] = least["idle_50000" + s] - least["idle_empty" + s];
        state.counters["pages_growth" + s] = least["pages_50000" + s] - least["pages_1000" + s];
    }
}
BENCHMARK(BM_FreshMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

const char* const kFreshClose = "--fresh-close";

// The time from the main window's close to the end of the process, the
// close coming 0.2 s or 2 s after the window shows (while the check of the
// whole file still runs on a big book), the window normal or maximised (a
// setting to write at the close): at 50,000 and 500,000 people. The sound
// module loads from the built program folder as in a run of the program, or
// from a copy that takes 1.5 s to load (still loading at a close 0.2 s
// after the window). Each round ends one program quickly, as main() does,
// and one the ordinary way (the application destroyed, then std::exit: the
// static objects destroyed, a library still loading waited for), in turn.
// With an editor open (the last argument: 1 the person editor, 2 the
// anniversary editor), opened as the window shows; or (3, 4) the same
// editor left right before the close, once the check of the file has ended,
// so that its leaving marks the statistics right before the end. Or (5, 6,
// 7) with compaction, the repair or a backup under way, begun once the check
// of the file has ended, the close coming that long after the command began
// (while its work runs beside the window), sent by the window system (on
// Qt's xcb platform, as the window manager sends it).
void BM_FreshCloseToEnd(benchmark::State& state) {
    const QString folder = programFolder(int(state.range(0)));
    const QString after = QString::number(state.range(1));
    const QString maximised = state.range(2) ? QStringLiteral("max") : QStringLiteral("normal");
    const bool slowModule = state.range(3) != 0;
    const QString modules = slowModule ? QStringLiteral(KINFOLIO_SLOW_SOUND_DIR) : QStringLiteral(KINFOLIO_PROGRAM_DIR);
    static const char* const kEditors[] = {"none",        "mnuPersonal", "mnuAnn",     "left:mnuPersonal",
                                           "left:mnuAnn", "job:compact", "job:repair", "job:backup"};
    static const char* const kEditorLabels[] = {"",
                                                ", person editor open",
                                                ", anniversary editor open",
                                                ", closed right after leaving the person editor",
                                                ", closed right after leaving the anniversary editor",
                                                ", during compaction",
                                                ", during the repair",
                                                ", during a backup"};
    const QString editor = QString::fromLatin1(kEditors[state.range(4)]);
    state.SetLabel(QStringLiteral("%1 ms, %2%3%4")
                       .arg(after, maximised, slowModule ? ", module loading" : "",
                            QString::fromLatin1(kEditorLabels[state.range(4)]))
                       .toStdString());
    std::map<std::string, std::vector<double>> times;
    stopProgram();
    for (auto _ : state) {
        for (const char* ending : {"quick", "ordinary"}) {
            const double ms = closeToEnd({kFreshClose, folder, after, maximised, ending, modules, editor});
            if (ms < 0) {
                state.SkipWithError((std::string("the program did not end: ") + ending).c_str());
                return;
            }
            times[ending].push_back(ms);
        }
        state.SetIterationTime(times["quick"].back() / 1e3);
    }
    for (auto& [ending, ms] : times) {
        state.counters[ending + "_median_ms"] = median(ms);
        state.counters[ending + "_min_ms"] = *std::min_element(ms.begin(), ms.end());
        state.counters[ending + "_max_ms"] = *std::max_element(ms.begin(), ms.end());
    }
}
BENCHMARK(BM_FreshCloseToEnd)
    ->ArgsProduct({{50000, 500000}, {200, 2000}, {0, 1}, {0}, {0}})
    ->ArgsProduct({{50000, 500000}, {200}, {0}, {1}, {0}})
    ->ArgsProduct({{50000, 500000}, {200, 2000}, {0}, {0}, {1, 2}})
    ->ArgsProduct({{50000, 500000}, {2000}, {0}, {0}, {3, 4}})
    ->ArgsProduct({{500000}, {600}, {0}, {0}, {5, 6, 7}})
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

}  // namespace

bool isFreshCloseRun(int argc, char** argv) { return argc > 1 && std::strcmp(argv[1], kFreshClose) == 0; }

// The time from the close to the end of one fresh program that ends quickly
// (as main() ends it) or the ordinary way; -1 where it did not end well.
double closeToEnd(const QStringList& arguments) {
    QProcess child;
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(300000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    const qint64 ended = nowNs();
    const qint64 closed = child.readAllStandardOutput().trimmed().split('\n').last().toLongLong();
    return (ended - closed) / 1e6;
}

void closeAsTheWindowSystem(QWindow* window, unsigned long windowId) {
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        closeAsTheWindowManager(windowId);
    else
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(window);
}

namespace {
// Runs the command (compact, repair, backup), once the check of the file has
// ended, and closes the main window as the window system does that long
// after it began, while its work runs; then the program ends as main() ends
// it (quick) or the ordinary way.
[[noreturn]] void closeDuringWork(std::unique_ptr<QApplication> app, const QString& folder, const QString& command,
                                  int afterMs, bool quick) {
    namespace dialogs = platform::dialogs::test;
    dialogs::enable();
    platform::finishBackgroundChecks();
    const QString database = QDir(folder).filePath("almanor2002.mdb");
    QTimer::singleShot(0, [command, database, folder] {
        if (command == QLatin1String("backup")) {
            const QString target = QDir(folder).filePath("bench-backup.mdb");
            QFile::remove(target);
            dialogs::answerFile(target);
            mdiAlmanor().menuItem(QStringLiteral("mnuBackup"))->trigger();
            return;
        }
        if (command == QLatin1String("repair")) {
            platform::sayNothingMore(database, platform::NotWritten::Damaged);
            platform::stopWriting(database, platform::NotWritten::Damaged);
        }
        dialogs::answer(platform::dialogs::Answer::Yes);
        mdiAlmanor().menuItem(QStringLiteral("mnuCompact"))->trigger();
    });
    QTimer::singleShot(afterMs, [] {
        std::printf("%lld\n", static_cast<long long>(nowNs()));
        std::fflush(stdout);
        closeAsTheWindowSystem(mdiAlmanor().windowHandle(), mdiAlmanor().winId());
    });
    const int code = kinfolio::run(*app);
    if (quick) kinfolio::end(std::move(app), code);
    kinfolio::stop();
    app.reset();
    std::exit(code);
}
}  // namespace

// --fresh-close FOLDER MS normal|max quick|ordinary MODULES EDITOR: starts
// with the sound module of MODULES, opens the editor of the menu item EDITOR
// (none: no editor), waits that long after the window shows, closes the main
// window and ends as main() does (quick) or the ordinary way. An EDITOR of
// "left:" and the menu item is left right before the close, once the check
// of the file has ended.
void runFreshClose(std::unique_ptr<QApplication> app, int argc, char** argv) {
    if (argc < 8) std::exit(2);
    platform::startReadingFontConfiguration();
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const bool maximised = std::strcmp(argv[4], "max") == 0;
    // The window starts in the state asked for; then the stored state is the
    // other one, so that the close has it to write.
    const auto store = [&](bool state) {
        platform::Database(QDir(folder).filePath("almanor2002.mdb"))
            .exec("UPDATE Options SET WindowState = ?", {state});
    };
    store(maximised);
    startProgramWithSoundOn(folder, QString::fromLocal8Bit(argv[6]));
    store(!maximised);
    const QString editor = QString::fromLatin1(argv[7]);
    if (editor.startsWith(QLatin1String("job:")))
        closeDuringWork(std::move(app), folder, editor.mid(4), std::atoi(argv[3]), std::strcmp(argv[5], "quick") == 0);
    const bool left = editor.startsWith(QLatin1String("left:"));
    if (editor != QLatin1String("none")) mdiAlmanor().menuItem(editor.section(QLatin1Char(':'), -1))->trigger();
    QEventLoop wait;
    QTimer::singleShot(std::atoi(argv[3]), &wait, &QEventLoop::quit);
    wait.exec();
    if (left) {
        platform::finishBackgroundChecks();
        for (const char* page : {"frmNew", "frmAnn"}) platform::forms::unloadByName(QString::fromLatin1(page));
    }
    std::printf("%lld\n", static_cast<long long>(nowNs()));
    std::fflush(stdout);
    mdiAlmanor().close();
    const int code = kinfolio::running() ? 2 : 0;
    if (std::strcmp(argv[5], "quick") == 0) kinfolio::end(std::move(app), code);
    kinfolio::stop();
    app.reset();
    std::exit(code);
}

bool isFreshProgramRun(int argc, char** argv) {
    if (argc < 2) return false;
    for (const char* mode : {kFreshStart, kFreshOpen, kFreshCheck, kFreshFloor, kFreshMemory})
        if (std::strcmp(argv[1], mode) == 0) return true;
    return false;
}

namespace {

// --fresh-floor FOLDER PAGE: starts, then prints how long the page's floor
// took (the anniversary editor's lists the couples too).
// --fresh-memory idle|pages FOLDER FIELD: starts, then prints the resident
// memory (the /proc status field) in kilobytes one second after the window,
// or after the three pages that list everyone opened once each.
int runFreshFloorOrMemory(int argc, char** argv) {
    const bool memory = std::strcmp(argv[1], kFreshMemory) == 0;
    if (argc < (memory ? 5 : 3)) return 2;
    const QString folder = QString::fromLocal8Bit(argv[memory ? 3 : 2]);
    startProgramOn(folder);
    BenchProgram::settle();
    waitForTheUser();
    qint64 result = -1;
    if (!memory) {
        const bool couples = argc > 3 && std::strcmp(argv[3], "anniversary_editor") == 0;
        result = qint64((couples ? namesAndCouplesFloorSeconds(folder) : namesFloorSeconds(folder)) * 1e9);
    } else if (std::strcmp(argv[2], "idle") == 0) {
        waitForTheUser();
        result = qint64(residentMegabytes(argv[4]) * 1024);
    } else {
        for (const char* name : {"contacts", "person_editor", "anniversary_editor"})
            for (const Page& page : kPages)
                if (std::strcmp(page.name, name) == 0) {
                    page.open();
                    BenchProgram::settle();
                }
        result = qint64(residentMegabytes(argv[4]) * 1024);
    }
    kinfolio::stop();
    std::printf("%lld\n", static_cast<long long>(result));
    return 0;
}

}  // namespace

// --fresh-start FOLDER: prints the clock when the main page is painted.
// --fresh-open PAGE FOLDER: starts, then prints how long the page took to open.
// --fresh-check FOLDER: prints the times of three reminder checks.
int runFreshProgram(int argc, char** argv) {
    if (std::strcmp(argv[1], kFreshCheck) == 0) return argc < 3 ? 2 : runFreshCheck(QString::fromLocal8Bit(argv[2]));
    if (std::strcmp(argv[1], kFreshFloor) == 0 || std::strcmp(argv[1], kFreshMemory) == 0)
        return runFreshFloorOrMemory(argc, argv);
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

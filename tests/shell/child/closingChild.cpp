// A run of the program as main() runs it, closed as a window manager closes
// it (a close event through the event loop) at a moment given in
// milliseconds after the main window shows: 0 is as soon as it is shown.
// With "held", a piece of work that the application object waits for at its
// end (a task of Qt's global thread pool) is still running then, and stays.
// With "leftEditor", once the check of the file has ended, the person editor
// is opened and left just before the close: its leaving marks the
// statistics it may have changed. With "closedDuringSalvage", on a file the
// check finds damaged, the person editor is opened while the salvage it must
// read is held (until the end stops it), and the window system's close comes
// during its wait: what the process saw goes to its standard output. With
// "closedDuringWork COMMAND STEP [TARGET]", the command (compact, repair, or
// backup to TARGET) is run once the check of the file has ended, its work
// held at the step (start: before it begins; lockWait: compaction waiting for
// another connection's read; flush, rename, writeBack: those steps of its
// writes; inWrite: SQLite's first write into the database, or into the
// backup's copy, once its journal is written, held a few seconds whatever
// stops it, as a write the system is slow to finish), where the window
// manager's close is sent (the program runs on Qt's xcb platform): what the
// process saw goes to its standard output, with a hash of the database as
// the command begins, each message said (the command's question among them),
// and whether the work was still running when the process ended.

#include "platform/data/fileCheck.h"
#include "platform/data/fileState.h"
#include "platform/data/job.h"
#include "platform/desktop/system.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "shell/app.h"
#include "shell/mdiAlmanor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <qpa/qwindowsysteminterface.h>
#include <sqlite3.h>
#include <thread>
#include <utility>

#include "virtualDisplay.h"

namespace {
void say(const char* what) {
    std::fputs(what, stdout);
    std::fflush(stdout);
}

// The system's files as SQLite's own, but that the first write into a
// database file made on a thread that holds its writes waits a few seconds
// there first, whatever stops its job: the file's journal is written by then.
sqlite3_vfs* systemFiles = nullptr;
sqlite3_io_methods heldWrites;
int (*systemWrite)(sqlite3_file*, const void*, int, sqlite3_int64) = nullptr;
thread_local bool holdWritesHere = false;
std::function<void()> onHeldWrite;

int writeHeld(sqlite3_file* file, const void* bytes, int n, sqlite3_int64 at) {
    if (std::exchange(holdWritesHere, false)) {
        if (onHeldWrite) onHeldWrite();
        std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    return systemWrite(file, bytes, n, at);
}

int openHeld(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    const int rc = systemFiles->xOpen(systemFiles, name, file, flags, outFlags);
    if (rc != SQLITE_OK || !(flags & SQLITE_OPEN_MAIN_DB) || !file->pMethods) return rc;
    if (!systemWrite) {
        heldWrites = *file->pMethods;
        systemWrite = heldWrites.xWrite;
        heldWrites.xWrite = writeHeld;
    }
    file->pMethods = &heldWrites;
    return rc;
}

void holdTheFirstWriteOfTheWork(std::function<void()> onHeld) {
    static sqlite3_vfs held;
    systemFiles = sqlite3_vfs_find(nullptr);
    held = *systemFiles;
    held.zName = "heldWrites";
    held.xOpen = openHeld;
    sqlite3_vfs_register(&held, 1);
    onHeldWrite = std::move(onHeld);
    platform::beforeEachJob([](const char* kind, std::stop_token) { holdWritesHere = *kind == '\0'; });
}

// On the work's thread, at the step held: the window manager's close, then
// the hold until the work is stopped (or, should nothing stop it, for a few
// seconds).
void closeAndHold(unsigned long window, const std::stop_token& stop) {
    say(closeAsTheWindowManager(window) ? "closed during the work\n" : "the close could not be sent\n");
    for (int waited = 0; !stop.stop_requested() && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    say(stop.stop_requested() ? "the work stopped\n" : "the work went on\n");
}

// Runs the command with its work held at the step, where the close comes.
void closeDuringWork(MdiAlmanor& main, const QString& database, const QByteArray& command, const QByteArray& step,
                     const QString& target) {
    namespace dialogs = platform::dialogs::test;
    platform::finishBackgroundChecks();
    const unsigned long window = main.winId();
    std::at_quick_exit([] {
        for (const QString& text : dialogs::texts()) say(qPrintable("said: " + text + "\n"));
        if (platform::test::unfinishedJobs() > 0) say("the work still ran at the end\n");
        say("process ended\n");
    });
    if (step == "inWrite") {
        holdTheFirstWriteOfTheWork([window] {
            say(closeAsTheWindowManager(window) ? "closed during the work\n" : "the close could not be sent\n");
        });
    } else if (step == "start") {
        // The command's own work, not the salvage a repair waits for first.
        platform::beforeEachJob([window](const char* kind, std::stop_token stop) {
            if (*kind == '\0') closeAndHold(window, stop);
        });
    } else if (step == "lockWait") {
        static sqlite3* reader = nullptr;
        sqlite3_open(QFile::encodeName(database).constData(), &reader);
        sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM People;", nullptr, nullptr, nullptr);
        auto* look = new QTimer(&main);
        QObject::connect(look, &QTimer::timeout, [look, window] {
            if (!platform::jobAwaited()) return;
            look->stop();
            // The work waits for the read's lock, which is kept.
            QTimer::singleShot(50, [window] {
                say(platform::jobAwaited() && closeAsTheWindowManager(window) ? "closed during the work\n"
                                                                               : "the close could not be sent\n");
            });
        });
        look->start(1);
    } else {
        const platform::BackupStep held = step == "flush"    ? platform::BackupStep::Flush
                                          : step == "rename" ? platform::BackupStep::Rename
                                                             : platform::BackupStep::WriteBack;
        platform::watchBackupSteps([held, window](platform::BackupStep at, const QString&) {
            if (at == held) closeAndHold(window, platform::jobStopToken());
        });
    }
    {
        // The stored window state is the other one: the end has a setting to write.
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(database).constData(), &db);
        sqlite3_exec(db, main.isMaximized() ? "UPDATE Options SET WindowState = 0" : "UPDATE Options SET WindowState = 1",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    {
        QFile file(database);
        file.open(QIODevice::ReadOnly);
        say(("file before: " + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex() + "\n")
                .constData());
    }
    if (command == "backup") {
        dialogs::answerFile(target);
        main.menuItem(QStringLiteral("mnuBackup"))->trigger();
    } else {
        if (command == "repair") {
            platform::sayNothingMore(database, platform::NotWritten::Damaged);
            platform::stopWriting(database, platform::NotWritten::Damaged);
        }
        dialogs::answer(platform::dialogs::Answer::Yes);
        main.menuItem(QStringLiteral("mnuCompact"))->trigger();
    }
    say("the command ended\n");
}
}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fputs("usage: closingChild FOLDER LOCK MS [held]\n", stderr);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::startReadingFontConfiguration();
    auto app = std::make_unique<QApplication>(argc, argv);
    app->setApplicationName("Kinfolio");
    app->setQuitOnLastWindowClosed(false);
    const QByteArray mode = argc > 4 ? QByteArray(argv[4]) : QByteArray();
    if (mode == "held")
        QThreadPool::globalInstance()->start([] { std::this_thread::sleep_for(std::chrono::minutes(2)); });
    if (mode == "closedDuringWork") platform::dialogs::test::enable();
    if (mode == "closedDuringSalvage") {
        platform::dialogs::test::enable();  // the notice that the file is damaged is answered
        platform::beforeEachJob([](const char* kind, std::stop_token stop) {
            if (std::strcmp(kind, "salvage") != 0) return;
            while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            say("salvage stopped\n");
        });
        std::at_quick_exit([] { say("process ended\n"); });
    }
    const int after = std::atoi(argv[3]);
    // Looks from the event loop, whichever runs (the start's own waits
    // included), until the window is shown.
    std::function<void()> closeWhenShown;
    closeWhenShown = [&] {
        auto* main = platform::forms::ifLoaded<MdiAlmanor>();
        if (!main || !main->isVisible() || !main->windowHandle()) {
            QTimer::singleShot(1, app.get(), closeWhenShown);
            return;
        }
        QTimer::singleShot(after, app.get(), [&mode, argc, argv, main, window = QPointer<QWindow>(main->windowHandle())] {
            if (mode == "closedDuringSalvage" && window) {
                QTimer::singleShot(100, [window] {
                    const QCursor* pointer = QGuiApplication::overrideCursor();
                    if (pointer && pointer->shape() == Qt::WaitCursor) say("closed during the wait\n");
                    QWindowSystemInterface::handleCloseEvent(window);
                });
                platform::finishBackgroundChecks();  // the file is found damaged: its salvage begins, held
                main->menuItem(QStringLiteral("mnuPersonal"))->trigger();
                say("the editor's wait ended\n");
                return;
            }
            if (mode == "closedDuringWork" && argc > 6) {
                closeDuringWork(*main, QDir(QString::fromLocal8Bit(argv[1])).filePath("almanor2002.mdb"),
                                QByteArray(argv[5]), QByteArray(argv[6]), QString::fromLocal8Bit(argc > 7 ? argv[7] : ""));
                return;
            }
            if (mode == "leftEditor") {
                platform::finishBackgroundChecks();
                main->menuItem(QStringLiteral("mnuPersonal"))->trigger();
                platform::forms::unloadByName(QStringLiteral("frmNew"));
            }
            if (window) QCoreApplication::postEvent(window, new QCloseEvent);
        });
    };
    QTimer::singleShot(0, app.get(), closeWhenShown);
    if (!kinfolio::start(QString::fromLocal8Bit(argv[1]), {QString::fromLocal8Bit(argv[2])}))
        kinfolio::end(std::move(app), 1);
    const int code = kinfolio::run(*app);
    kinfolio::end(std::move(app), code);
}

// Compaction, the repair and a backup run beside the window: held at a
// moment of their work, the window goes on running its timers and shows the
// wait pointer; a close of the main window then ends the program at once,
// and the files are as SQLite and the writes beside their targets leave
// them: the database old or new, never a mix, and a backup's target absent
// or whole, with no temporary file left.

#include "heldWork.h"
#include "platform/data/database.h"
#include "platform/data/fileState.h"
#include "platform/data/job.h"
#include "platform/desktop/desktop.h"
#include "platform/widgets/dialogs.h"
#include "programfolder.h"
#include "virtualDisplay.h"
#include "shell/app.h"
#include "shell/mdiAlmanor.h"

#include <QAction>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <qpa/qwindowsysteminterface.h>
#include <sqlite3.h>
#include <thread>

namespace test = platform::dialogs::test;

namespace {

enum class Command { Compact, Repair, Backup };
// Where the work is held: before it begins, or at a step of its own (the
// repair's write back into the file, a backup's flush of its whole copy).
enum class HeldAt { Beginning, Step };
// A close given by the window system, or posted to the window as an event.
enum class CloseBy { WindowSystem, PostedEvent };

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList partials(const QString& dir) { return QDir(dir).entryList({"*.kinfolio-partial"}, QDir::Files | QDir::Hidden); }

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What SQLite's check and a count say of a file, read apart from the program.
QString checked(const QString& path) {
    platform::Database db(path);
    return db.scalar("PRAGMA integrity_check").toString() + ", " +
           db.scalar("SELECT count(*) FROM People").toString() + " people";
}

class MaintenanceBesideTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        platform::desktop::test::setDocumentsFolder(elsewhere.path());
        for (int i = 0; i < 100; ++i) folder.addPerson(QStringLiteral("P%1").arg(i), "Kim");
        ASSERT_TRUE(startProgram());
        test::clear();
    }
    void TearDown() override {
        platform::watchBackupSteps({});
        platform::test::holdJobs(false);
        ProgramTest::TearDown();
    }

    // Holds the command's work where the case says, until its job is stopped
    // (or, should nothing stop it, for a few seconds).
    void holdAt(Command command, HeldAt at) {
        reached = false;
        if (at == HeldAt::Beginning) {
            platform::test::holdJobs(true);
            return;
        }
        const platform::BackupStep held =
            command == Command::Repair ? platform::BackupStep::WriteBack : platform::BackupStep::Flush;
        platform::watchBackupSteps([this, held](platform::BackupStep step, const QString&) {
            if (step != held) return;
            reached = true;
            const std::stop_token stop = platform::jobStopToken();
            for (int waited = 0; !stop.stop_requested() && waited < 5000; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }

    static void close(CloseBy by) {
        QWindow* window = mdiAlmanor().windowHandle();
        if (by == CloseBy::WindowSystem)
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(window);
        else
            QCoreApplication::postEvent(window, new QCloseEvent);
    }

    // What the writes beside a target keep between runs goes here.
    QTemporaryDir state;
    QByteArray stateBytes = QFile::encodeName(state.path());
    EnvironmentScope stateHome{{"XDG_STATE_HOME", stateBytes.constData()}};
    QTemporaryDir elsewhere;
    std::atomic<bool> reached{false};  // the step held is reached
};

TEST_F(MaintenanceBesideTest, ACloseWhileTheWorkRunsEndsTheProgramAndLeavesTheFilesWhole) {
    const struct {
        const char* name;
        Command command;
        HeldAt at;
    } cases[] = {{"compaction, before its VACUUM", Command::Compact, HeldAt::Beginning},
                 {"repair, at its write-back", Command::Repair, HeldAt::Step},
                 {"backup, before its copy", Command::Backup, HeldAt::Beginning},
                 {"backup, at the flush of its copy", Command::Backup, HeldAt::Step}};
    for (const CloseBy by : {CloseBy::WindowSystem, CloseBy::PostedEvent}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (by == CloseBy::WindowSystem ? ", closed by the window system"
                                                                             : ", closed by a posted event"));
            if (!kinfolio::running()) {
                ASSERT_TRUE(startProgram());
            }
            test::clear();
            const QString database = folder.database();
            const QString target = elsewhere.filePath("copy.mdb");
            QFile::remove(target);
            if (c.command == Command::Repair) {
                platform::sayNothingMore(database, platform::NotWritten::Damaged);
                platform::stopWriting(database, platform::NotWritten::Damaged);
            }
            const QByteArray before = folder.databaseBytes();
            holdAt(c.command, c.at);

            // The window's own timers go on while the work is held; once they
            // have run a few times there, the main window is closed.
            int ticks = 0;
            bool waitShown = false;
            QTimer timer;
            timer.setInterval(10);
            QObject::connect(&timer, &QTimer::timeout, [&] {
                const QCursor* pointer = QGuiApplication::overrideCursor();
                waitShown = waitShown || (pointer && pointer->shape() == Qt::WaitCursor);
                const bool held = platform::jobAwaited() && (c.at == HeldAt::Beginning || reached);
                if (held && ++ticks == 5) close(by);
                if (!held) ticks = 0;
            });
            timer.start();
            // Should nothing stop the work held before it begins, it goes on
            // after a few seconds all the same.
            std::mutex guard;
            std::condition_variable over;
            bool ended = false;
            std::thread watchdog([&] {
                std::unique_lock lock(guard);
                over.wait_for(lock, std::chrono::seconds(5), [&] { return ended; });
                platform::test::holdJobs(false);
            });
            const auto endWatch = qScopeGuard([&] {
                {
                    const std::lock_guard lock(guard);
                    ended = true;
                }
                over.notify_all();
                watchdog.join();
            });
            QElapsedTimer took;
            took.start();
            if (c.command == Command::Backup) {
                test::answerFile(target);
                menu("mnuBackup")->trigger();
            } else {
                test::answer(platform::dialogs::Answer::Yes);
                menu("mnuCompact")->trigger();
            }
            const qint64 ms = took.elapsed();
            timer.stop();
            platform::watchBackupSteps({});
            platform::test::holdJobs(false);
            settle();

            EXPECT_GE(ticks, 5);
            EXPECT_TRUE(waitShown);
            EXPECT_LT(ms, 3000) << "the close did not stop the work";
            EXPECT_FALSE(kinfolio::running());
            // Nothing was said past the command's own question.
            EXPECT_EQ(test::texts().size(), c.command == Command::Backup ? 0 : 1) << test::texts().join('|').toStdString();
            kinfolio::stop();

            EXPECT_EQ(partials(folder.path()), QStringList());
            EXPECT_EQ(partials(elsewhere.path()), QStringList());
            switch (c.command) {
            case Command::Compact:
                EXPECT_EQ(folder.databaseBytes(), before);
                break;
            case Command::Repair: {
                // The damaged file is kept whole beside it; the write-back,
                // begun or not, is undone.
                EXPECT_EQ(folder.databaseBytes(), before);
                const QString kept = folder.file("almanor2002 (damaged 2026-12-14).mdb");
                EXPECT_EQ(bytesOf(kept), before) << entries(folder.path()).join('|').toStdString();
                QFile::remove(kept);
                platform::forgetNotWritten();
                break;
            }
            case Command::Backup:
                if (c.at == HeldAt::Beginning) {
                    EXPECT_EQ(entries(elsewhere.path()), QStringList());
                } else if (QFile::exists(target)) {
                    EXPECT_EQ(checked(target), "ok, 100 people");
                }
                break;
            }
            EXPECT_EQ(checked(database), "ok, 100 people");
        }
    }
}

// The program on a desktop (Qt's xcb platform, on a display of the test's
// own), closed by the window manager while compaction, the repair or a
// backup is held at each step of its work: the program ends there, saying
// nothing past the command's question, without waiting for the work. The
// files are whole: the database sound (a journal the end left is rolled back
// by the next opening, as after any end of the process), the repair's kept
// copy (where it was named) whole, no temporary file left. Held inside
// SQLite's write into the file or the copy, the work is still running when
// the process ends, and the next opening finds the old file.
TEST(MaintenanceClosedByTheWindowManager, TheCloseEndsTheProgramAtEachStepOfTheWork) {
    const VirtualDisplay display;
    ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";
    const struct {
        const char* command;
        const char* step;
    } cases[] = {{"compact", "start"},   {"compact", "lockWait"}, {"compact", "inWrite"}, {"repair", "start"},
                 {"repair", "flush"},    {"repair", "writeBack"}, {"repair", "inWrite"},  {"backup", "start"},
                 {"backup", "flush"},    {"backup", "rename"},    {"backup", "inWrite"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " at " + c.step);
        const bool repair = QByteArray(c.command) == "repair", backup = QByteArray(c.command) == "backup";
        const bool inWrite = QByteArray(c.step) == "inWrite";
        TempProgramFolder folder;
        for (int i = 0; i < 100; ++i) folder.addPerson(QStringLiteral("P%1").arg(i), "Kim");
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath("copy.mdb");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", display.name());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(KINFOLIO_CLOSING_CHILD), {folder.path(), folder.file("child.lock"), "0",
                                                             "closedDuringWork", c.command, c.step, target});

        const bool ended = child.waitForFinished(30000);
        if (!ended) child.kill();
        ASSERT_TRUE(ended);
        EXPECT_EQ(child.exitCode(), 0);
        const QStringList said = QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // Whether a work held at a step saw its stop, or had returned, before
        // the process ended is the threads' race; held inside a write, it had not.
        QStringList lines = said.filter(QRegularExpression("^(?!said: |the work stopped|file before: )"));
        if (!inWrite) lines.removeAll("the work still ran at the end");
        EXPECT_EQ(lines, (QStringList{"closed during the work"} +
                          (inWrite ? QStringList{"the work still ran at the end"} : QStringList()) +
                          QStringList{"process ended"}));
        EXPECT_EQ(said.filter(QRegularExpression("^said: ")).size(), backup ? 0 : 1) << said.join('|').toStdString();

        EXPECT_EQ(partials(folder.path()), QStringList());
        EXPECT_EQ(partials(elsewhere.path()), QStringList());
        if (inWrite && !backup) {
            // Ended inside the write: the journal is there, and SQLite's next
            // opening rolls the file back to what it was.
            EXPECT_TRUE(QFile::exists(folder.database() + "-journal"));
        }
        {
            // Whatever the step, the file is as it was: the work's writes are
            // undone, and the end writes nothing of its own (the pages' last
            // settings included).
            sqlite3* db = nullptr;
            sqlite3_open_v2(QFile::encodeName(folder.database()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_exec(db, "SELECT count(*) FROM People", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            const QStringList before = said.filter(QRegularExpression("^file before: "));
            EXPECT_EQ(QStringList{"file before: " + QCryptographicHash::hash(folder.databaseBytes(), QCryptographicHash::Sha1).toHex()},
                      before);
        }
        EXPECT_EQ(checked(folder.database()), "ok, 100 people");
        const QStringList kept = QDir(folder.path()).entryList({"*(damaged*"}, QDir::Files);
        for (const QString& name : kept) EXPECT_EQ(checked(folder.file(name)), "ok, 100 people") << name.toStdString();
        // Kept once whole: before the write-back, and not before its copy is flushed.
        if (repair && (QByteArray(c.step) == "writeBack" || inWrite)) {
            EXPECT_EQ(kept.size(), 1);
        }
        if (!repair || QByteArray(c.step) == "start") {
            EXPECT_EQ(kept.size(), 0);
        }
        if (backup && inWrite) {
            EXPECT_FALSE(QFile::exists(target));
        }
        if (QFile::exists(target)) {
            EXPECT_EQ(checked(target), "ok, 100 people");
        }
    }
}

}  // namespace

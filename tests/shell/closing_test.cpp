// Closing the program: the work still running on threads is told to stop,
// and nothing waits for it; the check of the whole file is stopped before
// the last settings are written; the application object goes before the
// process ends.

#include "charts/frmCharts.h"
#include "heldWork.h"
#include "person_editor/frmNew.h"
#include "platform/core/background.h"
#include "platform/data/database.h"
#include "platform/data/fileCheck.h"
#include "platform/data/fileState.h"
#include "platform/widgets/chart.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/form.h"
#include "platform/sound/sound.h"
#include "platform/desktop/system.h"
#include "programfolder.h"
#include "userInput.h"
#include "shared/peopleOrder.h"
#include "shared/modConvert.h"
#include "shell/app.h"
#include "shell/frmIntro.h"
#include "shell/mdiAlmanor.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QRadioButton>
#include <QTimer>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <numeric>
#include <thread>

namespace {

// Holds the work on threads (or the checks of the whole file, or a lock)
// until released; should nothing release it in good time, it lets the work
// go on itself and remembers that it had to.
class HeldWork {
public:
    explicit HeldWork(std::function<void(bool)> hold = platform::test::holdBackgroundWork,
                      std::chrono::milliseconds atMost = std::chrono::seconds(30)) {
        hold(true);
        m_watch = std::thread([this, hold = std::move(hold), atMost] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, atMost, [this] { return m_released; })) m_letGo = true;
            hold(false);
        });
    }
    ~HeldWork() { release(); }
    void release() {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_done.notify_all();
        if (m_watch.joinable()) m_watch.join();
    }
    // True when the work had to be let go because nothing released it.
    bool letGo() const { return m_letGo; }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_released = false;
    std::atomic<bool> m_letGo{false};
    std::thread m_watch;
};

// Another program holds the file's exclusive lock, so that nothing can read
// it (the check of the whole file waits for it) until released.
class LockHeldElsewhere {
public:
    LockHeldElsewhere(const QString& path, std::chrono::milliseconds atMost)
        : m_db(open(path)), m_lock([this](bool hold) { take(hold); }, atMost) {}
    ~LockHeldElsewhere() {
        m_lock.release();
        sqlite3_close(m_db);
    }
    bool held() const { return m_held; }
    void release() { m_lock.release(); }
    bool letGo() const { return m_lock.letGo(); }
    // A whole number as the other program reads it while it holds the lock.
    int number(const char* sql) {
        int value = -1;
        sqlite3_exec(
            m_db, sql,
            [](void* to, int, char** columns, char**) {
                *static_cast<int*>(to) = columns[0] ? std::atoi(columns[0]) : -1;
                return 0;
            },
            &value, nullptr);
        return value;
    }

private:
    static sqlite3* open(const QString& path) {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        return db;
    }
    void take(bool hold) {
        if (hold)
            m_held = sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        else
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }

    sqlite3* m_db = nullptr;
    bool m_held = false;
    HeldWork m_lock;
};

// Watches, on the window's thread, whether the wait pointer shows: it does
// while the window's thread waits for the check of the whole file.
class WaitPointerWatch {
public:
    WaitPointerWatch() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const QCursor* pointer = QGuiApplication::overrideCursor();
            m_seen = m_seen || (pointer && pointer->shape() == Qt::WaitCursor);
        });
        m_timer.start(0);
    }
    bool seen() const { return m_seen; }

private:
    QTimer m_timer;
    bool m_seen = false;
};

class ClosingTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The program's own sound: its module is loaded on a thread as the window shows.
        platform::setSoundChannel(nullptr);
        platform::setSoundModuleFolder(KINFOLIO_PROGRAM_DIR);
    }
    void TearDown() override {
        ProgramTest::TearDown();
        platform::setSoundModuleFolder({});
    }
    // Opens the person editor and leaves it for the main page.
    void visitThePersonEditor() {
        menu("mnuPersonal")->trigger();
        settle();
        clickLabel(frmNew().ctl<platform::Label>("lblOptions", 2));  // "<< Main"
        settle();
    }
    // The chart of a statistic (2: birthdays by month), on the charts page
    // opened from the main page where it is not open yet.
    static QList<double> chart(int choice) {
        if (!platform::forms::isLoaded("frmCharts")) clickLabel(frmIntro().ctl<platform::Label>("lblOptions", 2));
        auto* charts = platform::forms::ifLoaded<FrmCharts>();
        if (!charts) return {};
        userInput::clickBox(charts->ctl<QRadioButton>("optChoices", choice));
        return charts->mscChart->pointValues();
    }
};

TEST_F(ClosingTest, StopWaitsNotForTheSoundModuleStillLoading) {
    platform::prepareStart();  // its threads, once a process, are not held
    HeldWork held;
    EXPECT_TRUE(startProgram());
    settle();  // the window is drawn, and the module's loading begins
    settle();
    EXPECT_EQ(platform::test::heldBackgroundWork(), 1);
    kinfolio::stop();
    const bool stoppedWhileHeld = !held.letGo();
    held.release();
    EXPECT_TRUE(stoppedWhileHeld) << "stop() waited for the sound module's loading";
    EXPECT_FALSE(kinfolio::running());
}

// A check of the whole file begun now, which waits for the lock held elsewhere.
void checkWaitingForTheLock(const QString& path) {
    platform::checkInBackground(path);
    QCoreApplication::processEvents();  // the check begins on its thread
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// The program's end stops a check that waits for another program's lock,
// and waits neither for that lock nor for the check. (The close's own read
// and write of its setting wait for that lock as every read does.)
TEST_F(ClosingTest, TheEndWaitsNotForACheckHeldByAnotherProgramsLock) {
    ASSERT_TRUE(startProgram());
    LockHeldElsewhere other(folder.database(), std::chrono::seconds(3));
    ASSERT_TRUE(other.held());
    checkWaitingForTheLock(folder.database());
    platform::abandonBackgroundChecks();
    const bool endedWhileHeld = !other.letGo();
    other.release();
    EXPECT_TRUE(endedWhileHeld) << "the end waited for the check, which waited for the lock";
}

// Closing a window that was maximised stores that, and the check that
// still runs is stopped first: the write does not wait for it, and the
// window shows no wait pointer.
TEST_F(ClosingTest, TheCloseStopsTheCheckBeforeItWritesTheWindowState) {
    HeldWork heldCheck(platform::test::holdChecks, std::chrono::seconds(2));
    awaitCheckAtStart = false;
    ASSERT_TRUE(startProgram());
    settle();  // drawn: the check begins, and is held
    mdiAlmanor().setWindowStateVb(MdiAlmanor::Maximized);
    settle();
    WaitPointerWatch pointer;
    mdiAlmanor().close();
    EXPECT_FALSE(kinfolio::running());
    EXPECT_FALSE(pointer.seen()) << "the close waited for the check";
    EXPECT_FALSE(heldCheck.letGo());
    heldCheck.release();
    kinfolio::stop();
    EXPECT_EQ(option("WindowState").toInt(), 1);
}

// Leaving the person editor while the check runs does not wait for it; the
// statistics the leaving rebuilds are marked once the check has ended.
TEST_F(ClosingTest, LeavingTheEditorDuringTheCheckMarksTheStatisticsOnceItEnds) {
    folder.addPerson("Ann", "March", {{"BirthMonth", "March"}});
    ASSERT_TRUE(startProgram());
    menu("mnuPersonal")->trigger();
    settle();
    ASSERT_TRUE(platform::forms::isLoaded("frmNew"));
    {
        LockHeldElsewhere other(folder.database(), std::chrono::seconds(2));
        ASSERT_TRUE(other.held());
        checkWaitingForTheLock(folder.database());
        WaitPointerWatch pointer;
        platform::forms::unloadByName("frmNew");
        EXPECT_FALSE(pointer.seen()) << "the leaving waited for the check";
        EXPECT_FALSE(other.letGo());
        EXPECT_EQ(other.number("SELECT Total FROM TotalBirthdays WHERE Month = 'Mar'"), 0);
    }
    platform::finishBackgroundChecks();
    platform::awaitWorkAfterChecks(folder.database());
    EXPECT_EQ(folder.open()->scalar("SELECT Total FROM TotalBirthdays WHERE Month = 'Mar'").toInt(), -1)
        << "not marked once the check ended";
    modConvert::CountStatistics();  // as the charts count them when they open
    EXPECT_EQ(folder.open()->scalar("SELECT Total FROM TotalBirthdays WHERE Month = 'Mar'").toInt(), 1);
}

// The charts opened right after leaving the person editor, while the check
// still runs, show the statistics that leaving rebuilds: the page waits for
// the check, as a change does, and the rebuild runs first.
TEST_F(ClosingTest, TheChartsOpenedDuringTheCheckShowTheStatisticsTheEditorRebuilds) {
    HeldWork heldCheck(platform::test::holdChecks, std::chrono::seconds(2));
    awaitCheckAtStart = false;
    folder.addPerson("Ann", "March", {{"BirthMonth", "March"}});
    ASSERT_TRUE(startProgram());
    settle();  // drawn: the check begins, and is held
    menu("mnuPersonal")->trigger();
    settle();
    clickLabel(frmNew().ctl<platform::Label>("lblOptions", 2));  // "<< Main"
    settle();
    QTimer::singleShot(100, [&] { heldCheck.release(); });
    const QList<double> months = chart(2);
    ASSERT_EQ(months.size(), 12);
    EXPECT_EQ(months[2], 1) << "the chart showed the statistics from before the editor";
    EXPECT_FALSE(heldCheck.letGo());
}

// Closed with an editor open, the program counts no statistics on its way
// out (a count over everyone takes a second at 500,000 people): it marks the
// tables the editor's leaving rebuilds as not counted, in the file, and the
// charts of the next run count them before they show them.
TEST_F(ClosingTest, ClosedWithAnEditorOpenTheStatisticsAreCountedBeforeTheyAreNextRead) {
    const struct {
        const char* menuItem;
        QStringList marked;
    } cases[] = {
        {"mnuPersonal", {"TotalAge", "TotalAnn", "TotalBirthdays"}},
        {"mnuAnn", {"TotalAnn"}},
    };
    const auto notCounted = [this] {
        QStringList out;
        for (const char* table : {"TotalAge", "TotalAnn", "TotalBirthdays"})
            if (folder.open()->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE Total < 0").arg(table)).toInt() > 0)
                out << table;
        return out;
    };
    const qint64 ann = folder.addPerson("Ann", "March", {{"BirthMonth", "March"}, {"Gender", "Female"}});
    const qint64 bob = folder.addPerson("Bob", "March", {{"Gender", "Male"}});
    folder.open()->exec("INSERT INTO Ann (Spouse1ID, Spouse2ID, AnnMonth) VALUES (?, ?, 'May')", {ann, bob});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menuItem);
        ASSERT_TRUE(startProgram());
        menu(c.menuItem)->trigger();
        settle();
        mdiAlmanor().close();
        EXPECT_FALSE(kinfolio::running());
        EXPECT_EQ(notCounted(), c.marked);
        settle();

        ASSERT_TRUE(startProgram());
        clickLabel(frmIntro().ctl<platform::Label>("lblOptions", 2));
        auto* charts = platform::forms::ifLoaded<FrmCharts>();
        ASSERT_NE(charts, nullptr);
        EXPECT_EQ(notCounted(), QStringList());
        userInput::clickBox(charts->ctl<QRadioButton>("optChoices", 2));  // birthdays by month
        ASSERT_EQ(charts->mscChart->pointValues().size(), 12);
        EXPECT_EQ(charts->mscChart->pointValues()[2], 1);
        userInput::clickBox(charts->ctl<QRadioButton>("optChoices", 3));  // anniversaries by month
        ASSERT_EQ(charts->mscChart->pointValues().size(), 12);
        EXPECT_EQ(charts->mscChart->pointValues()[4], 1);
        mdiAlmanor().close();
        settle();
    }
}

// What the statistics tables hold: each table's totals by key, in its order.
QList<QVariantList> statistics(const TempProgramFolder& folder) {
    QList<QVariantList> out;
    for (const char* table : {"TotalAge", "TotalAnn", "TotalBirthdays"})
        out += folder.open()->rows(QStringLiteral("SELECT '%1', * FROM %1 ORDER BY rowid").arg(table));
    return out;
}

// Leaving an editor marks its tables as not counted, and counts nothing:
// the charts count them as they open, show the figures and write them.
TEST_F(ClosingTest, LeavingAnEditorMarksTheStatisticsAndTheChartsCountThem) {
    folder.addPerson("Ann", "March", {{"BirthMonth", "March"}, {"BirthYear", 1990}});
    folder.open()->exec("UPDATE TotalBirthdays SET Total = 7");
    ASSERT_TRUE(startProgram());
    visitThePersonEditor();
    EXPECT_EQ(folder.open()->rows("SELECT DISTINCT Total FROM TotalBirthdays"), QList<QVariantList>{{qint64(-1)}})
        << "the old figures were left unmarked";
    EXPECT_EQ(chart(2), QList<double>({0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(folder.open()->scalar("SELECT Total FROM TotalBirthdays WHERE Month = 'Mar'").toInt(), 1);
}

// Closed right after leaving an editor, on a large book, the program ends at
// once and the file holds the tables marked as not counted, never the
// figures from before. The charts of the next run count them and show the
// right figures.
TEST_F(ClosingTest, ClosedRightAfterLeavingAnEditorTheFileHoldsNoStaleFigure) {
    {
        auto db = folder.open();
        db->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                 "INSERT INTO People (FirstName, LastName, Gender, BirthMonth, BirthYear) "
                 "SELECT 'P' || i, 'Lee', 'Female', CASE WHEN i % 2 THEN 'March' ELSE 'July' END, 1990 FROM n");
        for (const char* table : {"TotalAge", "TotalAnn", "TotalBirthdays"})
            db->exec(QStringLiteral("UPDATE %1 SET Total = 7").arg(table));
    }
    folder.open()->exec("UPDATE TotalAnn SET Total = 0");  // no couples: right as it is
    const QList<QVariantList> stale = statistics(folder);
    {
        {
            auto db = folder.open();
            for (const char* table : {"TotalAge", "TotalBirthdays"})
                db->exec(QStringLiteral("UPDATE %1 SET Total = 7").arg(table));
        }
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(KINFOLIO_CLOSING_CHILD),
                    {folder.path(), folder.file("child.lock"), QStringLiteral("0"), QStringLiteral("leftEditor")});
        ASSERT_TRUE(child.waitForStarted(30000));
        const bool ended = child.waitForFinished(20000);
        if (!ended) child.kill();
        ASSERT_TRUE(ended);
        EXPECT_EQ(child.exitCode(), 0);
        for (const char* table : {"TotalAge", "TotalBirthdays"})
            EXPECT_EQ(folder.open()->rows(QStringLiteral("SELECT DISTINCT Total FROM %1").arg(table)),
                      QList<QVariantList>{{qint64(-1)}})
                << table;
    }

    ASSERT_TRUE(startProgram());
    EXPECT_EQ(chart(2), QList<double>({0, 0, 10000, 0, 0, 0, 10000, 0, 0, 0, 0, 0}));
    const QList<double> ages = chart(1);  // people by age
    EXPECT_EQ(std::accumulate(ages.begin(), ages.end(), 0.0), 20000);
    EXPECT_NE(statistics(folder), stale);
}

// The process ends as the program does: the application object goes first,
// handing the clipboard over, and only then does the process end.
TEST(ProcessEnd, TheApplicationGoesBeforeTheProcessEnds) {
    QProcess child;
    child.start(QStringLiteral(KINFOLIO_ENDING_CHILD), {});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 3);
    EXPECT_EQ(QString::fromUtf8(child.readAllStandardOutput()), "application gone\nprocess ended\n");
}

// Started and closed again and again, each at a moment of its own after the
// window shows (at once, or while the check of the file, the sound module's
// loading and the first drawing are under way), the program ends every time,
// and soon. So it does when a piece of work the application object waits for
// at its end never finishes: the end is bounded.
TEST(ProcessEnd, EveryCloseAtAnyMomentEndsTheProcess) {
    TempProgramFolder folder;
    for (int i = 0; i < 300; ++i) folder.addPerson(QStringLiteral("P%1").arg(i), "Lee", {{"BirthMonth", "March"}});
    const QString lock = folder.file("instance.lock");
    const auto endsWithin = [&](int after, const QStringList& extra, int atMostMs) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(KINFOLIO_CLOSING_CHILD), QStringList{folder.path(), lock, QString::number(after)} + extra);
        if (!child.waitForStarted(30000)) return false;
        const bool ended = child.waitForFinished(atMostMs);
        if (!ended) {
            child.kill();
            child.waitForFinished(30000);
            return false;
        }
        return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    };
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(seed);
    QRandomGenerator moments(seed);
    for (int round = 0; round < 12; ++round) {
        const int after = round == 0 ? 0 : moments.bounded(300);
        EXPECT_TRUE(endsWithin(after, {}, 30000)) << "closed " << after << " ms after the window showed";
    }
    EXPECT_TRUE(endsWithin(moments.bounded(300), {"held"}, 30000)) << "the end waited for held work";
}

// A page opened on a damaged file waits for its salvage, showing the wait;
// the window system's close of the main window meanwhile ends the program:
// the salvage is stopped and joined, and the page's wait never goes on. The
// salvage is held until something stops it, so only the close's end can
// end the process.
TEST(ProcessEnd, ACloseWhileAPageWaitsForTheSalvageEndsTheProcess) {
    TempProgramFolder folder;
    shared::indexPeopleOrders(*folder.open());  // as a start leaves it: the next start reads no damaged page
    ASSERT_TRUE(folder.damageALeafOfManyPeople());
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(KINFOLIO_CLOSING_CHILD),
                {folder.path(), folder.file("instance.lock"), QStringLiteral("0"), QStringLiteral("closedDuringSalvage")});
    ASSERT_TRUE(child.waitForStarted(30000));
    const bool ended = child.waitForFinished(30000);
    if (!ended) {
        child.kill();
        child.waitForFinished(30000);
    }
    EXPECT_TRUE(ended) << "the close waited for the salvage";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(child.readAllStandardOutput()),
              "closed during the wait\nsalvage stopped\nprocess ended\n");
}

}  // namespace

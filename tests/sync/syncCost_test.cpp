// What a sync costs the user beside it: the program's end never waits for
// it, a quiet sync reads no photo, the window's saves are never refused
// because of it, and a server that tells its book unchanged is not asked
// for every card.

#include "syncFixture.h"

#include "platform/data/job.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

using cardSync::Summary;

namespace {

// Another program holds the file's write lock (a change of its own not yet
// committed) until released, or until `atMost` has passed: then it lets go
// by itself and remembers it had to.
class WriteLockElsewhere {
public:
    WriteLockElsewhere(const QString& path, std::chrono::milliseconds atMost) {
        std::promise<bool> taken;
        auto held = taken.get_future();
        m_thread = std::thread([this, path, atMost, taken = std::move(taken)]() mutable {
            sqlite3* db = nullptr;
            sqlite3_open(QFile::encodeName(path).constData(), &db);
            taken.set_value(sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE People SET City = 'Oslo'", nullptr, nullptr,
                                         nullptr) == SQLITE_OK);
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, atMost, [this] { return m_released; })) m_letGo = true;
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        });
        m_held = held.get();
    }
    ~WriteLockElsewhere() { release(); }
    bool held() const { return m_held; }
    bool letGo() const { return m_letGo; }
    void release() {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_done.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_released = false;
    bool m_held = false;
    std::atomic<bool> m_letGo{false};
    std::thread m_thread;
};

}  // namespace

// The program's end while the sync waits for another program's write lock
// (the window's thread would wait the whole wait, 60 s here): the job's stop
// ends the sync's wait, the end goes on while the other program still holds
// the file, nothing is half done, and the next sync does the work.
TEST_F(SyncTest, TheEndStopsASyncWaitingForAnotherProgramsLock) {
    folder.addPerson("Ann", "Lee");
    putOnServer("cy.vcf", card("cy-1", "Cy", "Doe"));
    const int wait = platform::lockWaitMs();
    platform::setLockWaitMs(60000);
    std::atomic<bool> listed{false};
    cardSync::watchSyncSteps([&](const char* step) {
        if (std::strcmp(step, "listed") == 0) listed = true;
    });
    {
        WriteLockElsewhere other(folder.database(), std::chrono::seconds(15));
        ASSERT_TRUE(other.held());
        Summary stopped;
        const auto job = syncInAJob(stopped);
        ASSERT_TRUE(waitUntil(listed));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the sync waits for the lock
        ASSERT_FALSE(job->finished());
        platform::stopEveryJob();  // the end
        EXPECT_TRUE(job->finished());
        EXPECT_FALSE(other.letGo()) << "the end waited for the other program's lock";
        EXPECT_TRUE(stopped.refusedSomething);
    }
    cardSync::watchSyncSteps({});
    platform::setLockWaitMs(wait);
    EXPECT_EQ(namesHere(), QStringList({"Ann Lee"}));
    EXPECT_FALSE(sync().refusedSomething);
    EXPECT_EQ(namesHere(), QStringList({"Ann Lee", "Cy Doe"}));
}

namespace {

// A picture of the size given, filled with one colour, as a photo file.
bool writePhoto(const QString& path, QColor colour, QSize size = {40, 30}) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture.save(path, "BMP");
}

// The sync, in a process of its own run as a user that may not read what
// root alone reads (the photo files kept at 0600): what it printed, and
// its exit code.
std::pair<QString, int> syncAsAnotherUser(const QString& folder, const QUrl& book) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", "/tmp");
    child.setProcessEnvironment(environment);
    child.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", KINFOLIO_SYNC_CHILD, folder,
                            book.toString(), "ann"});
    child.waitForStarted(10000);
    child.write("secret\n");
    child.closeWriteChannel();
    child.waitForFinished(60000);
    return {QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError()), child.exitCode()};
}

}  // namespace

// The record notes each photo file as the sync hashed it: a quiet sync reads
// none of them (here, none could be read), and a file replaced by a copy
// with the same size, times and inode (cp -p) is still seen and sent.
TEST_F(SyncTest, AQuietSyncReadsNoPhotoAndAReplacedOneIsSent) {
    QDir(folder.path()).mkpath("PeoplePics");
    QStringList photos;
    for (int i = 0; i < 3; ++i) {
        const qint64 id = folder.addPerson(QString("P%1").arg(i), "Lee");
        photos << folder.file(QString("PeoplePics/%1.bmp").arg(id));
        ASSERT_TRUE(writePhoto(photos.last(), QColor::fromHsv(i * 100, 200, 200)));
        ASSERT_TRUE(QFile::setPermissions(photos.last(), QFile::ReadOwner | QFile::WriteOwner));
    }
    // The folder and the book are the other user's to write; the photo files stay root's.
    for (const QString& path : {folder.path(), folder.path() + "/PeoplePics", folder.database()})
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                         QFile::ExeOther | QFile::ReadOther));
    const Summary first = sync();
    ASSERT_FALSE(first.refusedSomething) << first.text().toStdString();
    ASSERT_EQ(first.sentNew, 3);
    const QMap<QString, QByteArray> before = cards();

    const auto [quiet, exitCode] = syncAsAnotherUser(folder.path(), book);
    EXPECT_EQ(exitCode, 0) << quiet.toStdString();
    EXPECT_TRUE(quiet.contains("Here: 0 added, 0 changed, 0 removed.")) << quiet.toStdString();
    EXPECT_TRUE(quiet.contains("On the server: 0 sent new, 0 changed, 0 removed.")) << quiet.toStdString();
    EXPECT_EQ(cards(), before);

    // Another picture of the same size, given the replaced file's times,
    // copied over it with them: only its change time tells.
    const QString other = folder.file("other.bmp");
    ASSERT_TRUE(writePhoto(other, Qt::black));
    ASSERT_EQ(QFileInfo(other).size(), QFileInfo(photos[1]).size());
    ASSERT_EQ(QProcess::execute("touch", {"-r", photos[1], other}), 0);
    ASSERT_EQ(QProcess::execute("cp", {"-p", other, photos[1]}), 0);
    const Summary replaced = sync();
    EXPECT_FALSE(replaced.refusedSomething) << replaced.text().toStdString();
    EXPECT_EQ(replaced.changedThere, 1) << replaced.text().toStdString();
    EXPECT_NE(cards()["P1 Lee"], before["P1 Lee"]);
    EXPECT_EQ(cards()["P0 Lee"], before["P0 Lee"]);
}

namespace {

struct SaveBeside {
    bool reached = false;  // the sync took the step
    QString refused;       // what the save was refused with, "" where it was not
    Summary sync;
};

// Runs the sync on a thread of its own and, as it takes the step, saves as
// the window does (the statement in one transaction), the wait for another
// program's lock set to lockWaitMs meanwhile. The sync stays at the step for
// holdMs.
SaveBeside saveAtStep(TempProgramFolder& folder, const char* step, const char* sql, int lockWaitMs, int holdMs,
                      const std::function<Summary()>& run) {
    const int wait = platform::lockWaitMs();
    platform::setLockWaitMs(lockWaitMs);
    std::atomic<bool> reached{false};
    cardSync::watchSyncSteps([&](const char* taken) {
        if (std::strcmp(taken, step) != 0 || reached) return;
        reached = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    });
    SaveBeside beside;
    std::thread syncing([&] { beside.sync = run(); });
    QElapsedTimer took;
    took.start();
    while (!reached && took.elapsed() < 60000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    try {
        auto db = folder.open();
        platform::Transaction save(*db);
        db->exec(sql);
        save.commit();
    } catch (const platform::DbError& e) {
        beside.refused = e.message();
    }
    syncing.join();
    cardSync::watchSyncSteps({});
    platform::setLockWaitMs(wait);
    beside.reached = reached;
    return beside;
}

}  // namespace

// A save of the window's during a sync of a book large enough that reading
// it whole takes far longer than the save waits for a lock: the sync reads
// in short slices and writes in a short transaction, so the save is never
// refused, and the sync, finding the book changed, reads it again and sends
// the change.
TEST_F(SyncTest, ASaveDuringASyncOfALargeBookIsNeverRefused) {
    putManyCards(5000);
    ASSERT_EQ(sync().addedHere, 5000);

    const SaveBeside during = saveAtStep(folder,
        "listed", "UPDATE People SET City = 'Leeds' WHERE FirstName = 'Person42'", 300, 0,
        [&] { return cardSync::syncBook(folder.database(), {book, "ann", "secret", {}}); });
    EXPECT_TRUE(during.reached);
    EXPECT_EQ(during.refused, "") << "the save met the sync's lock";
    EXPECT_FALSE(during.sync.refusedSomething) << during.sync.text().toStdString();
    EXPECT_EQ(people()["Person42 Many"]["City"].toString(), "Leeds");
    if (during.sync.changedThere == 0) sync();  // the save came after the sync's read
    EXPECT_TRUE(cards()["Person42 Many"].contains("Leeds"));
}

// A save of the window's that meets the sync's write, held far longer than
// the wait for another program's lock: the save waits for the write to end,
// and the sync sends it at its next run.
TEST_F(SyncTest, ASaveThatMeetsTheSyncsWriteWaitsForIt) {
    putManyCards(50);
    const SaveBeside first = saveAtStep(folder, "writing", "UPDATE Options SET Theme = 2", 200, 800, [&] { return sync(); });
    ASSERT_TRUE(first.reached);
    EXPECT_EQ(first.refused, "") << "the save was refused for the sync's write";
    EXPECT_EQ(first.sync.addedHere, 50) << first.sync.text().toStdString();
    EXPECT_EQ(folder.open()->scalar("SELECT Theme FROM Options").toInt(), 2);
}

// A server without sync-collection that tells its book's CTag: a sync asks
// it first and lists the cards only where it changed.
TEST_F(SyncTest, AnUnchangedCTagSparesTheListing) {
    putOnServer("ann.vcf", card("ann-1", "Ann", "Lee"));
    putOnServer("bob.vcf", card("bob-1", "Bob", "Ray"));
    ASSERT_FALSE(sync().refusedSomething);
    // As the record of a server without sync-collection leaves it.
    folder.open()->exec("UPDATE SyncedBook SET SyncCollection = 0, Token = NULL");
    ASSERT_FALSE(sync().refusedSomething);  // lists, and notes the CTag
    // A listing now would fetch Ann's card again: the record holds another ETag.
    folder.open()->exec("UPDATE SyncedCards SET ETag = 'stale' WHERE Uid = 'ann-1'");
    const Summary quiet = sync();
    EXPECT_FALSE(quiet.refusedSomething) << quiet.text().toStdString();
    // The server's login challenge, answered, and the CTag asked: no listing.
    EXPECT_EQ(quiet.requests, 2) << "the book was listed though its CTag was unchanged";

    addToCard("Bob Ray", {"EMAIL:bob@example.org"});
    const Summary changed = sync();
    EXPECT_EQ(changed.changedHere, 1) << changed.text().toStdString();
    EXPECT_EQ(people()["Bob Ray"]["Email"].toString(), "bob@example.org");
}

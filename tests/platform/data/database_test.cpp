#include "platform/data/database.h"
#include "platform/data/job.h"
#include "programfolder.h"
#include "openFiles.h"
#include "readableDatabase.h"

#include <QDate>
#include <QElapsedTimer>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <sqlite3.h>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <atomic>
#include <chrono>
#include <QFileInfo>

using platform::Database;
using platform::DbError;
using platform::Recordset;
using platform::RecordsetDef;

namespace {

class RecordsetTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = folder.open();
        for (const char* name : {"Smith|Zoe", "smith|Anna", "Smithe|Bob", "Adams|Carl"}) {
            const QStringList parts = QString(name).split('|');
            db->exec("INSERT INTO People (LastName, FirstName, Gender) VALUES (?, ?, 'Female')", {parts[0], parts[1]});
        }
    }

    std::unique_ptr<Recordset> byName() {
        RecordsetDef def;
        def.table = "People";
        def.columns = "PeopleID, LastName, FirstName, ifnull(LastName,'') || ', ' || ifnull(FirstName,'') AS FullName";
        def.orderBy = "ifnull(LastName,'') || ifnull(FirstName,'') COLLATE NOCASE";
        def.keyColumn = "PeopleID";
        return Recordset::query(*db, def);
    }

    static QStringList names(Recordset& rs) {
        QStringList out;
        for (rs.MoveFirst(); !rs.atEOF(); rs.MoveNext()) out << rs.text("FullName");
        return out;
    }

    TempProgramFolder folder;
    std::unique_ptr<Database> db;
};

TEST_F(RecordsetTest, KeepsItsKeysInOrderAndReadsRowsByKey) {
    auto rs = byName();
    EXPECT_EQ(rs->RecordCount(), 4);
    EXPECT_EQ(names(*rs), QStringList({"Adams, Carl", "smith, Anna", "Smithe, Bob", "Smith, Zoe"}));
    // A change made elsewhere shows when the row becomes current again.
    rs->MoveFirst();
    db->exec("UPDATE People SET FirstName = 'Carla' WHERE LastName = 'Adams'");
    rs->MoveNext();
    rs->MovePrevious();
    EXPECT_EQ(rs->text("FirstName"), "Carla");
}

TEST_F(RecordsetTest, MovesStopAtBothEnds) {
    auto rs = byName();
    rs->MoveFirst();
    rs->MovePrevious();
    EXPECT_TRUE(rs->atBOF());
    EXPECT_FALSE(rs->hasCurrent());
    EXPECT_THROW(rs->field("LastName"), DbError);
    rs->MoveLast();
    EXPECT_EQ(rs->AbsolutePosition(), 3);
    rs->MoveNext();
    EXPECT_TRUE(rs->atEOF());
    EXPECT_THROW(rs->MoveNext(), DbError);
}

TEST_F(RecordsetTest, AddedRowGoesToTheEndAndEditedRowKeepsItsPlace) {
    auto rs = byName();
    rs->AddNew();
    rs->setField("LastName", "Aaron");
    rs->setField("FirstName", "Al");
    rs->Update();
    EXPECT_EQ(rs->RecordCount(), 5);
    rs->MoveLast();
    EXPECT_EQ(rs->text("FullName"), "Aaron, Al");
    EXPECT_EQ(rs->key(), rs->lastModified());

    rs->MoveFirst();  // Adams
    rs->Edit();
    rs->setField("LastName", "Zed");
    rs->Update();
    EXPECT_EQ(names(*rs).first(), "Zed, Carl");
    rs->requery();
    EXPECT_EQ(names(*rs).first(), "Aaron, Al");
}

TEST_F(RecordsetTest, FindFirstComparesValuesNotSql) {
    db->exec("INSERT INTO People (LastName, FirstName) VALUES (?, ?)", {"O'Brien", "Ann"});
    auto rs = byName();
    EXPECT_TRUE(rs->FindFirst([](const Recordset& r) { return r.text("FullName") == "O'Brien, Ann"; }));
    EXPECT_FALSE(rs->NoMatch());
    EXPECT_EQ(rs->text("LastName"), "O'Brien");
    const auto at = rs->AbsolutePosition();
    EXPECT_FALSE(rs->FindFirst([](const Recordset& r) { return r.text("LastName") == "Nobody"; }));
    EXPECT_TRUE(rs->NoMatch());
    EXPECT_EQ(rs->AbsolutePosition(), at);
}

TEST_F(RecordsetTest, NullAndBooleansAndDelete) {
    auto rs = byName();
    rs->MoveFirst();
    rs->Edit();
    rs->setField("FirstName", QVariant());
    rs->Update();
    EXPECT_TRUE(rs->isNull("FirstName"));
    EXPECT_EQ(rs->text("FullName"), "Adams, ");

    auto options = Recordset::table(*db, "Options");
    EXPECT_EQ(options->field("ToolTips").typeId(), QMetaType::Bool);
    EXPECT_TRUE(options->isNull("BirthLength"));

    rs->MoveFirst();
    rs->Delete();
    EXPECT_EQ(rs->RecordCount(), 3);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM People").toInt(), 3);
}

TEST_F(RecordsetTest, TransactionRollsBackUnlessCommitted) {
    {
        platform::Transaction t(*db);
        db->exec("DELETE FROM People");
    }
    EXPECT_EQ(db->scalar("SELECT count(*) FROM People").toInt(), 4);
    {
        platform::Transaction t(*db);
        db->exec("DELETE FROM People");
        t.commit();
    }
    EXPECT_EQ(db->scalar("SELECT count(*) FROM People").toInt(), 0);
}

// A transaction of many rows writes nothing to the file before its commit
// while its changes are kept in memory; without that (and once it is over),
// SQLite writes them out as its cache fills, as before.
TEST_F(RecordsetTest, ChangesKeptInMemoryWaitForTheCommit) {
    const QString path = db->path();
    for (const bool kept : {true, false, true}) {
        std::optional<platform::ChangesKeptInMemory> inMemory;
        if (kept) inMemory.emplace(*db, 64 * 1024 * 1024);
        const qint64 before = QFileInfo(path).size();
        platform::Transaction t(*db);
        for (int i = 0; i < 4000; ++i)
            db->exec("INSERT INTO People (LastName, Notes) VALUES (?, ?)", {QString::number(i), QString(2000, QChar('n'))});
        EXPECT_EQ(QFileInfo(path).size() == before, kept) << kept;
        t.commit();
        EXPECT_GT(QFileInfo(path).size(), before);
    }
}

TEST_F(RecordsetTest, NestedBeginIsASavepointOfTheTransaction) {
    platform::Transaction outer(*db);
    db->exec("DELETE FROM People WHERE LastName = 'Adams'");
    {
        platform::Transaction inner(*db);
        db->exec("DELETE FROM People");
    }  // the inner part is undone, the outer one stands
    EXPECT_TRUE(db->inTransaction());
    EXPECT_EQ(db->scalar("SELECT count(*) FROM People").toInt(), 3);
    {
        platform::Transaction inner(*db);
        db->exec("DELETE FROM People WHERE LastName = 'Smithe'");
        inner.commit();
    }
    EXPECT_TRUE(db->inTransaction());  // only the outer commit ends it
    outer.commit();
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(folder.open()->scalar("SELECT count(*) FROM People").toInt(), 2);
}

TEST_F(RecordsetTest, TransactionStateIsSQLitesOwn) {
    EXPECT_THROW(db->commit(), DbError);  // nothing begun
    // A transaction begun in SQL, outside the layer, still counts.
    db->exec("BEGIN");
    EXPECT_TRUE(db->inTransaction());
    EXPECT_THROW(db->begin(), DbError);
    db->exec("ROLLBACK");
    EXPECT_FALSE(db->inTransaction());
    // One that SQLite ended itself cannot be committed afterwards.
    db->begin();
    db->exec("ROLLBACK");
    EXPECT_THROW(db->commit(), DbError);
    db->begin();
    db->commit();
}

// Compaction closes every connection; one that is in the middle of a change
// keeps it (and everything stays open) so that its commit still works.
TEST_F(RecordsetTest, ClosingAllLeavesATransactionForItsHolderToCommit) {
    auto other = folder.open();
    platform::Transaction t(*db);
    db->exec("DELETE FROM People WHERE LastName = 'Adams'");
    EXPECT_FALSE(Database::closeAll());
    EXPECT_EQ(openDescriptorsOf(folder.database()), 2);
    t.commit();
    EXPECT_EQ(other->scalar("SELECT count(*) FROM People").toInt(), 3);
    EXPECT_TRUE(Database::closeAll());
    EXPECT_EQ(openDescriptorsOf(folder.database()), 0);
}

TEST_F(RecordsetTest, EveryValueReadsBackAsItWasStored) {
    const QVariant values[] = {
        QString(QChar(0xFEFF)) + "Smith",  // a leading byte-order mark
        QString(QChar(0xFEFF)),
        QString("  two  spaces  "),
        QString("line\r\nbreak"),
        QString(""),
        QString::fromUtf8("Ærøskøbing \xF0\x9F\x8E\x82"),
    };
    for (const QVariant& v : values) {
        SCOPED_TRACE(v.toString().toStdString());
        db->exec("UPDATE People SET Notes = ? WHERE LastName = 'Adams'", {v});
        const QVariant read = db->scalar("SELECT Notes FROM People WHERE LastName = 'Adams'");
        EXPECT_FALSE(read.isNull());
        EXPECT_EQ(read.toString(), v.toString());
        EXPECT_EQ(read.toString().size(), v.toString().size());
    }
}

TEST_F(RecordsetTest, DatesAndTimesBindInTheStoredFormats) {
    db->exec("INSERT INTO Reminders (Date, Time, Event) VALUES (?, ?, 'a')", {QDate(2026, 3, 7), QTime(9, 30)});
    db->exec("INSERT INTO Reminders (Date, Time, Event) VALUES (?, ?, 'b')",
             {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)), QTime(0, 0, 5, 999)});
    db->exec("INSERT INTO Reminders (Date, Time, Event) VALUES (?, ?, 'c')", {QDate(1900, 1, 1), QTime()});
    EXPECT_EQ(db->rows("SELECT Date, Time FROM Reminders ORDER BY Event"),
              (QList<QVariantList>{{"2026-03-07", "09:30:00"},
                                   {"2026-12-31 23:59:58", "00:00:05"},
                                   {"1900-01-01", QVariant()}}));
    // Found again by the same values.
    EXPECT_EQ(db->scalar("SELECT Event FROM Reminders WHERE Date = ? AND Time = ?", {QDate(2026, 3, 7), QTime(9, 30)})
                  .toString(),
              "a");
}

TEST_F(RecordsetTest, ConnectionsReopenAfterAllWereClosed) {
    auto rs = byName();
    Database::closeAll();
    EXPECT_EQ(openDescriptorsOf(folder.database()), 0);
    rs->MoveLast();
    EXPECT_EQ(rs->text("FullName"), "Smith, Zoe");
}

// A connection given back is taken again only where it still reads the same
// file as the new one would, outside any transaction.
TEST_F(RecordsetTest, AConnectionIsTakenAgainOnlyOnTheSameFileOutsideATransaction) {
    const auto count = [&] { return Database(folder.database()).scalar("SELECT count(*) FROM People").toInt(); };
    db.reset();
    {
        Database unfinished(folder.database());
        unfinished.begin();
        unfinished.exec("INSERT INTO People (LastName) VALUES ('Left')");
    }
    EXPECT_EQ(count(), 4);

    // Another file put in the database's place.
    TempProgramFolder other;
    other.addPerson("Only", "One");
    ASSERT_TRUE(QFile::remove(folder.database()));
    ASSERT_TRUE(QFile::copy(other.database(), folder.database()));
    EXPECT_EQ(count(), 1);
}

TEST(Database, MissingOrDamagedFileIsReportedWithItsName) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("almanor2002.mdb");
    try {
        Database db(missing);
        FAIL() << "opened a missing file";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(missing));
    }
    QFile junk(missing);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    EXPECT_FALSE(platform::isReadableDatabase(missing));
}

}  // namespace

namespace {

// The first probe of whether the file takes changes meets another program
// writing for longer than the lock wait: the file is not taken for one that
// cannot be written, and a change once the other program is done is saved.
namespace {
// Whether another program can take the file for itself now.
bool anotherProgramTakesTheFile(const QString& path) {
    QProcess other;
    other.start("sqlite3", {path, "PRAGMA busy_timeout = 0; BEGIN EXCLUSIVE; COMMIT;"});
    other.waitForFinished(10000);
    return other.exitStatus() == QProcess::NormalExit && other.exitCode() == 0;
}
}  // namespace

// Looking at the file while a connection of the program holds it (opening
// another connection beside a change's journal, checking the file from the
// backup command) leaves the connection its lock: another program still
// waits for it.
TEST(LockedFile, LookingAtTheFileLeavesEveryConnectionItsLock) {
    const std::function<void(const QString&)> looks[] = {
        [](const QString& path) {
            Database::closeIdle();
            try {
                Database opened(path);  // the change holds the file: its first read waits, then gives up
                opened.scalar("SELECT count(*) FROM Options");
            } catch (const DbError&) {
            }
        },
        [](const QString& path) { platform::unusableDatabase(path, QStringLiteral("CREATE TABLE Options (Theme)")); },
    };
    const int lockWait = platform::lockWaitMs();
    platform::setLockWaitMs(100);
    const auto restore = qScopeGuard([&] { platform::setLockWaitMs(lockWait); });
    for (std::size_t look = 0; look < std::size(looks); ++look) {
        SCOPED_TRACE(look);
        TempProgramFolder folder;
        auto holding = folder.open();
        // A change too big for its page cache writes pages to the file before
        // its commit, its journal marked as one to roll back should it stop.
        holding->exec("PRAGMA cache_size = 1");
        holding->begin();
        for (int i = 0; i < 200; ++i)
            holding->exec("INSERT INTO Reminders (Date, Event, Notes) VALUES ('2026-12-15', 'held', ?)",
                          {QString(500, QChar('n'))});
        QFile journal(folder.database() + "-journal");
        ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
        ASSERT_NE(journal.read(1), QByteArray(1, '\0'));
        ASSERT_FALSE(anotherProgramTakesTheFile(folder.database()));
        looks[look](folder.database());
        EXPECT_FALSE(anotherProgramTakesTheFile(folder.database())) << "the program's lock was dropped";
        holding->rollback();
    }
}

// Another program writes, then goes on reading, while a change of the
// program's waits: the change's begin waits for the write and its commit for
// the read, both out of one wait of lockWaitMs, on the window's thread.
TEST(LockedFile, EveryStatementOfAChangeWaitsOutOfOneWait) {
    const std::function<bool(const QString&)> changes[] = {
        [](const QString& path) {
            Database db(path);
            try {
                platform::Transaction change(db);
                db.exec("UPDATE Options SET Theme = 2");
                change.commit();
                return true;
            } catch (const platform::FileInUseError&) {
                return false;
            }
        },
    };
    constexpr int kWaitMs = 1000;
    const int lockWait = platform::lockWaitMs();
    platform::setLockWaitMs(kWaitMs);
    const auto restore = qScopeGuard([&] { platform::setLockWaitMs(lockWait); });
    for (std::size_t change = 0; change < std::size(changes); ++change) {
        SCOPED_TRACE(change);
        TempProgramFolder folder;
        folder.open()->canWrite();  // asked once, before the other program holds the file
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(folder.database()).constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        QTimer::singleShot(kWaitMs * 4 / 5, [other] {
            sqlite3_exec(other, "COMMIT; BEGIN; SELECT count(*) FROM People;", nullptr, nullptr, nullptr);
        });
        QElapsedTimer took;
        took.start();
        EXPECT_FALSE(changes[change](folder.database()));
        EXPECT_LT(took.elapsed(), kWaitMs * 7 / 5);
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        EXPECT_NE(folder.open()->scalar("SELECT Theme FROM Options").toInt(), 2);
    }
}

// A write of the program's own (a sync's, on a job's thread) held for far
// longer than the wait for another program's lock: a change of the window's
// meanwhile waits for it to end and is never refused. Two of the program's
// writes each waiting for the other's file still give up, one of them.
TEST(LockedFile, TheProgramsOwnWriteIsWaitedForToItsEnd) {
    constexpr int kWaitMs = 150;
    const int lockWait = platform::lockWaitMs();
    platform::setLockWaitMs(kWaitMs);
    const auto restore = qScopeGuard([&] { platform::setLockWaitMs(lockWait); });
    TempProgramFolder folder;
    folder.open()->canWrite();
    std::atomic<bool> holding{false};
    platform::Job sync([&](platform::JobRun&) {
        Database db(folder.database());
        platform::Transaction write(db);
        db.exec("UPDATE Options SET Theme = 3");
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs * 4));
        write.commit();
    });
    while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QElapsedTimer took;
    took.start();
    QString refused;
    try {
        Database db(folder.database());
        platform::Transaction save(db);
        db.exec("UPDATE Options SET Theme = Theme + 1");
        save.commit();
    } catch (const DbError& e) {
        refused = e.message();
    }
    sync.join();
    EXPECT_EQ(refused, "");
    EXPECT_GE(took.elapsed(), kWaitMs * 2);
    EXPECT_EQ(folder.open()->scalar("SELECT Theme FROM Options").toInt(), 4);

    TempProgramFolder other;
    other.open()->canWrite();
    Database here(folder.database());
    auto mine = std::make_unique<platform::Transaction>(here);
    here.exec("UPDATE Options SET Theme = 5");
    std::atomic<bool> jobHolds{false}, jobGaveUp{false}, windowDone{false};
    platform::Job crossing([&](platform::JobRun&) {
        Database db(other.database());
        platform::Transaction write(db);
        db.exec("UPDATE Options SET Theme = 6");
        jobHolds = true;
        try {
            Database first(folder.database());
            platform::Transaction wanted(first);
        } catch (const DbError&) {
            jobGaveUp = true;
        }
        while (!windowDone) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!jobHolds) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    bool windowGaveUp = false;
    took.restart();
    try {
        Database second(other.database());
        platform::Transaction wanted(second);
    } catch (const DbError&) {
        windowGaveUp = true;
    }
    windowDone = true;
    crossing.join();
    EXPECT_TRUE(jobGaveUp);
    mine.reset();
    EXPECT_TRUE(windowGaveUp);
    EXPECT_LT(took.elapsed(), kWaitMs * 10);
}

TEST(WriteProbe, AnotherProgramWritingAtTheFirstProbeLeavesTheFileWritable) {
    TempProgramFolder folder;
    const int wait = platform::lockWaitMs();
    platform::setLockWaitMs(50);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(folder.database()).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE Options SET Theme = 2", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        Database db(folder.database());
        db.canWrite();
        ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_TRUE(db.canWrite());
        EXPECT_NO_THROW(db.exec("UPDATE Options SET Theme = 3"));
    }
    sqlite3_close(other);
    platform::setLockWaitMs(wait);
    EXPECT_EQ(folder.open()->scalar("SELECT Theme FROM Options").toInt(), 3);
    EXPECT_EQ(platform::notWritten(folder.database()), platform::NotWritten::Written);
}

// A read that meets a damaged page stops every write to the file: on the
// connection that read, on one waiting in the pool from before, and on one
// opened after, whether the change goes through the layer or straight to
// SQLite on its handle. The read itself goes on in the file's salvaged copy,
// past the rows it gave already, and gives every row that reads.
TEST(DamagedFile, AReadThatMeetsDamageStopsEveryConnectionWriting) {
    TempProgramFolder folder;
    folder.addPeopleWithNotes(200, 300);
    const QList<qint64> leaves = folder.leafPages("People");
    ASSERT_GT(leaves.size(), 2);
    ASSERT_TRUE(folder.damagePage(leaves[leaves.size() / 2]));
    platform::forgetNotWritten();
    const QByteArray damaged = folder.databaseBytes();
    Database reader(folder.database());
    folder.open().reset();  // a connection waiting in the pool
    const auto read = reader.rows("SELECT PeopleID FROM People NOT INDEXED");
    EXPECT_EQ(platform::notWritten(folder.database()), platform::NotWritten::Damaged);
    QList<qint64> keys;
    for (const QVariantList& row : read) keys << row[0].toLongLong();
    ASSERT_GT(keys.size(), 100);
    ASSERT_LT(keys.size(), 200);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(QSet<qint64>(keys.begin(), keys.end()).size(), keys.size());  // none given twice
    EXPECT_EQ(keys.last(), 200);

    Database later(folder.database());
    Database latest(folder.database());
    for (Database* db : {&reader, &later, &latest}) {
        EXPECT_THROW(db->exec("UPDATE Options SET Theme = 3"), platform::ReadOnlyError);
        EXPECT_NE(sqlite3_exec(db->handle(), "UPDATE Options SET Theme = 3", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    EXPECT_EQ(folder.databaseBytes(), damaged);
    platform::forgetNotWritten();
}

}  // namespace

// A file cut short under a read in progress (a backup copied over it while
// the program runs) is a read error told as the file's trouble: the program
// goes on. Were the file mapped, the next page past its new end would stop
// the process with SIGBUS.
TEST(ReplacedFile, AFileCutShortUnderAReadIsTroubleNotACrash) {
    TempProgramFolder folder;
    folder.addPeopleWithNotes(200, 300);
    platform::forgetNotWritten();
    Database reader(folder.database());
    platform::Statement read(reader, "SELECT PeopleID, Notes FROM People NOT INDEXED");
    ASSERT_TRUE(read.step());
    {
        QFile file(folder.database());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(4096));  // the first page of the copy written so far
    }
    bool told = false;
    try {
        while (read.step()) {
        }
    } catch (const DbError&) {
        told = true;
    }
    EXPECT_TRUE(told || platform::notWritten(folder.database()) != platform::NotWritten::Written);
}

// The same under a job's read: its connection is a read error too.
TEST(ReplacedFile, AFileCutShortUnderAJobsReadIsAnErrorNotACrash) {
    TempProgramFolder folder;
    folder.addPeopleWithNotes(200, 300);
    const QString path = folder.database();
    int rc = SQLITE_OK;
    platform::Job job([&](platform::JobRun& run) {
        sqlite3* db = run.open(QFile::encodeName(path), SQLITE_OPEN_READONLY);
        ASSERT_NE(db, nullptr);
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT PeopleID, Notes FROM People NOT INDEXED", -1, &stmt, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.resize(4096));
        }
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        sqlite3_finalize(stmt);
    });
    job.join();
    EXPECT_NE(rc, SQLITE_DONE);  // the rows cut off are not given as the end
}

// A file replaced in the middle of a change (moved away, a copy put in its
// place) refuses the change by its commit at the latest: nothing is
// committed to the file no one sees.
TEST(ReplacedFile, AFileReplacedDuringAChangeRefusesItsCommit) {
    TempProgramFolder folder;
    const QString path = folder.database();
    Database db(path);
    platform::Transaction change(db);
    db.exec("INSERT INTO People (FirstName, LastName) VALUES ('Kept', 'Out')");
    ASSERT_TRUE(QFile::rename(path, path + ".moved"));
    ASSERT_TRUE(QFile::copy(path + ".moved", path));
    EXPECT_THROW(
        {
            db.exec("UPDATE People SET Notes = 'written where no one sees it'");
            change.commit();
        },
        DbError);
    sqlite3* moved = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path + ".moved").constData(), &moved, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(moved, "SELECT count(*) FROM People WHERE FirstName = 'Kept'", -1, &count, nullptr);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 0);
    sqlite3_finalize(count);
    sqlite3_close(moved);
    platform::forgetNotWritten();
}

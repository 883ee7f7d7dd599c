#include "platform/data/database.h"
#include "programfolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace {

struct Told {
    QString path;
    QStringList tables;
    bool onTheWindowsThread = true;
    QString by;
};

std::vector<Told>& told() {
    static std::vector<Told> all;
    return all;
}

void listen() {
    static const bool listening = [] {
        platform::whenCommitted([](const QString& path, const QSet<QString>& tables, const QString& by) {
            QStringList sorted(tables.begin(), tables.end());
            sorted.sort();
            told().push_back({path, sorted, QThread::currentThread() == QCoreApplication::instance()->thread(), by});
        });
        return true;
    }();
    (void)listening;
}

// The program's own commits are told once each, with the tables they
// changed, when they are in the file; what is rolled back, what only reads
// and what another program writes are not.
TEST(CommittedChanges, AreToldOnceEachWithTheTablesTheyChanged) {
    listen();
    TempProgramFolder folder;
    auto db = folder.open();
    told().clear();

    db->exec("INSERT INTO People (FirstName) VALUES ('Ann')");
    ASSERT_EQ(told().size(), 1u);
    EXPECT_EQ(told()[0].path, folder.database());
    EXPECT_EQ(told()[0].tables, QStringList{"People"});
    EXPECT_EQ(told()[0].by, "");

    told().clear();
    {
        platform::Transaction t(*db);
        db->exec("UPDATE People SET FirstName = 'Anne'");
        {
            platform::Transaction inner(*db);
            db->exec("INSERT INTO Reminders (Date, Event) VALUES ('2027-01-01', 'E')");
            inner.commit();
        }
        EXPECT_TRUE(told().empty());  // not in the file yet
        t.commit();
    }
    ASSERT_EQ(told().size(), 1u);
    EXPECT_EQ(told()[0].tables, (QStringList{"People", "Reminders"}));

    told().clear();
    {
        platform::Transaction t(*db);
        db->exec("DELETE FROM People");
    }  // rolled back
    db->exec("SELECT count(*) FROM People");
    db->scalar("SELECT count(*) FROM Ann");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(folder.database()).constData(), &other), SQLITE_OK);
    sqlite3_exec(other, "UPDATE People SET FirstName = 'Other'", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(told().empty());
    db->exec("UPDATE Ann SET AnnYear = '1999'");  // no row changed: nothing to tell
    EXPECT_TRUE(told().empty());
}

// A job's connection (a sync beside the window) is its own: the window's
// pages never take it from the pool, and what it commits is told on the
// window's thread, where those who follow the file live.
TEST(CommittedChanges, AJobsCommitIsToldOnTheWindowsThread) {
    listen();
    TempProgramFolder folder;
    auto db = folder.open();
    db->exec("SELECT count(*) FROM People");
    told().clear();
    std::thread job([path = folder.database()] {
        platform::Database beside(path);
        beside.nameCommits("job");
        platform::Transaction t(beside);
        beside.exec("INSERT INTO People (FirstName) VALUES ('Job')");
        t.commit();
    });
    job.join();
    EXPECT_TRUE(told().empty());  // not told on the job's thread
    QCoreApplication::processEvents();
    ASSERT_EQ(told().size(), 1u);
    EXPECT_EQ(told()[0].tables, QStringList{"People"});
    EXPECT_TRUE(told()[0].onTheWindowsThread);
    EXPECT_EQ(told()[0].by, "job");  // told apart from the pages' changes
    EXPECT_EQ(db->scalar("SELECT count(*) FROM People WHERE FirstName = 'Job'").toInt(), 1);
}

}  // namespace

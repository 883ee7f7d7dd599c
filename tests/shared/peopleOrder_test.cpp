// The index the lists of people are read from: made where a file has none,
// brought up to date where a file holds an older form, left alone once it is
// right, and kept in SQLite's own order; the index of first-name order, which
// no list reads, is dropped, and another program's lock on the file holds
// that up only briefly.

#include "platform/data/database.h"
#include "programfolder.h"
#include "shared/peopleOrder.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

QString indexSql(platform::Database& db, const char* name) {
    return db.scalar("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?", {QString::fromLatin1(name)})
        .toString();
}

QVariant rootPage(platform::Database& db, const char* name) {
    return db.scalar("SELECT rootpage FROM sqlite_master WHERE name = ?", {QString::fromLatin1(name)});
}

QStringList namesThrough(platform::Database& db, const char* index, const char* order) {
    QStringList out;
    const QString sql = QStringLiteral("SELECT ifnull(LastName,'') || ', ' || ifnull(FirstName,'') FROM People "
                                       "INDEXED BY %1 ORDER BY %2")
                            .arg(QLatin1String(index), QLatin1String(order));
    for (const QVariantList& row : db.rows(sql)) out << row[0].toString();
    return out;
}

const char* const kOldFirstNameIndex =
    "CREATE INDEX PeopleByFirstName ON People ((ifnull(FirstName,'') || ifnull(LastName,'')) COLLATE NOCASE, "
    "PeopleID);";
const char* const kFirstNameIndex =
    "CREATE INDEX PeopleByFirstName ON People ((ifnull(FirstName,'') || ifnull(LastName,'')) COLLATE NOCASE, "
    "PeopleID, LastName, FirstName, Gender);";
const char* const kLastNameIndex =
    "CREATE INDEX PeopleByLastName ON People ((ifnull(LastName,'') || ifnull(FirstName,'')) COLLATE NOCASE, "
    "PeopleID, LastName, FirstName, Gender);";

// A program folder whose database holds three people and the given indexes.
void fillDatabase(TempProgramFolder& folder, const QByteArray& indexes) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(folder.database().toUtf8().constData(), &raw), SQLITE_OK);
    const QByteArray sql = indexes +
                           "INSERT INTO People (LastName, FirstName, Gender) VALUES "
                           "('smith', 'Bob', 'Male'), ('Émile', NULL, NULL), ('Adams', 'Zoe', 'Female');";
    EXPECT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
}

QStringList peopleIndexes(platform::Database& db) {
    QStringList out;
    for (const QVariantList& row : db.rows("SELECT name FROM sqlite_master WHERE name LIKE 'PeopleBy%' ORDER BY name"))
        out << row[0].toString();
    return out;
}

TEST(PeopleOrder, IndexIsMadeOrReplacedOnceAndListsTheNames) {
    struct Case {
        const char* what;
        QByteArray before;  // the file's indexes before the program starts
    };
    const Case cases[] = {
        {"a file with none", ""},
        {"a file with the indexes of the order alone",
         QByteArray(kOldFirstNameIndex) +
             "CREATE INDEX PeopleByLastName ON People ((ifnull(LastName,'') || ifnull(FirstName,'')) COLLATE NOCASE, "
             "PeopleID);"},
        {"a file with both indexes listing the names", QByteArray(kFirstNameIndex) + kLastNameIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempProgramFolder folder;
        fillDatabase(folder, c.before);
        auto db = folder.open();
        shared::indexPeopleOrders(*db);
        EXPECT_TRUE(indexSql(*db, "PeopleByLastName").endsWith("PeopleID, LastName, FirstName, Gender)"));
        EXPECT_EQ(peopleIndexes(*db), QStringList{"PeopleByLastName"});
        EXPECT_EQ(db->scalar("PRAGMA integrity_check").toString(), "ok");
        // SQLite's NOCASE folds A to Z only: É sorts after every ASCII letter.
        EXPECT_EQ(namesThrough(*db, "PeopleByLastName", shared::kLastNameOrder),
                  QStringList({"Adams, Zoe", "smith, Bob", "Émile, "}));

        // The next start finds it right, builds nothing again and makes no
        // index of first-name order.
        const QVariant root = rootPage(*db, "PeopleByLastName");
        shared::indexPeopleOrders(*db);
        EXPECT_EQ(rootPage(*db, "PeopleByLastName"), root);
        EXPECT_EQ(peopleIndexes(*db), QStringList{"PeopleByLastName"});
    }
}

TEST(PeopleOrder, AnotherProgramsLockPutsOffTheDropToALaterStartWithoutHoldingUpThisOne) {
    struct Case {
        const char* what;
        const char* lock;  // what the other program holds the file with
    };
    const Case cases[] = {
        {"a read", "BEGIN; SELECT count(*) FROM People;"},
        {"a change under way", "BEGIN IMMEDIATE;"},
    };
    const int waited = platform::lockWaitMs();
    platform::setLockWaitMs(1000);
    const int wait = platform::lockWaitMs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempProgramFolder folder;
        fillDatabase(folder, QByteArray(kFirstNameIndex) + kLastNameIndex);
        auto db = folder.open();
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(folder.database().toUtf8().constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, c.lock, nullptr, nullptr, nullptr), SQLITE_OK);

        QElapsedTimer held;
        held.start();
        EXPECT_NO_THROW(shared::indexPeopleOrders(*db));
        // Well under the wait of every other change on the connection.
        EXPECT_LT(held.elapsed(), wait / 2);
        EXPECT_EQ(peopleIndexes(*db), (QStringList{"PeopleByFirstName", "PeopleByLastName"}));
        EXPECT_FALSE(db->inTransaction());
        // The connection's own wait is back for the changes after it.
        QElapsedTimer later;
        later.start();
        EXPECT_THROW(db->exec("UPDATE Options SET Theme = 1"), platform::FileInUseError);
        EXPECT_GE(later.elapsed(), wait * 9 / 10);

        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        shared::indexPeopleOrders(*db);
        EXPECT_EQ(peopleIndexes(*db), QStringList{"PeopleByLastName"});
        EXPECT_EQ(db->scalar("PRAGMA integrity_check").toString(), "ok");
    }
    platform::setLockWaitMs(waited);
}

}  // namespace

// The indexes the lists of people are read from: made where a file has none,
// brought up to date where a file holds an older form, left alone once they
// are right, and kept in SQLite's own order.

#include "platform/database.h"
#include "programfolder.h"
#include "shared/peopleOrder.h"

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

TEST(PeopleOrder, IndexesAreMadeOrReplacedOnceAndListTheNames) {
    struct Case {
        const char* what;
        const char* before;  // the file's indexes before the program starts
    };
    const Case cases[] = {
        {"a file with none", ""},
        {"a file with the indexes of the order alone",
         "CREATE INDEX PeopleByFirstName ON People ((ifnull(FirstName,'') || ifnull(LastName,'')) COLLATE NOCASE, "
         "PeopleID);"
         "CREATE INDEX PeopleByLastName ON People ((ifnull(LastName,'') || ifnull(FirstName,'')) COLLATE NOCASE, "
         "PeopleID);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempProgramFolder folder;
        {
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open(folder.database().toUtf8().constData(), &raw), SQLITE_OK);
            const QByteArray sql = QByteArray(c.before) +
                                   "INSERT INTO People (LastName, FirstName, Gender) VALUES "
                                   "('smith', 'Bob', 'Male'), ('Émile', NULL, NULL), ('Adams', 'Zoe', 'Female');";
            ASSERT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(raw);
        }
        auto db = folder.open();
        shared::indexPeopleOrders(*db);
        for (const char* name : {"PeopleByFirstName", "PeopleByLastName"})
            EXPECT_TRUE(indexSql(*db, name).endsWith("PeopleID, LastName, FirstName, Gender)")) << name;
        EXPECT_EQ(db->scalar("PRAGMA integrity_check").toString(), "ok");
        // SQLite's NOCASE folds A to Z only: É sorts after every ASCII letter.
        EXPECT_EQ(namesThrough(*db, "PeopleByLastName", shared::kLastNameOrder),
                  QStringList({"Adams, Zoe", "smith, Bob", "Émile, "}));
        EXPECT_EQ(namesThrough(*db, "PeopleByFirstName", shared::kFirstNameOrder),
                  QStringList({"smith, Bob", "Adams, Zoe", "Émile, "}));

        // The next start finds them right and builds nothing again.
        const QVariant root = rootPage(*db, "PeopleByLastName");
        shared::indexPeopleOrders(*db);
        EXPECT_EQ(rootPage(*db, "PeopleByLastName"), root);
        EXPECT_EQ(db->scalar("SELECT count(*) FROM sqlite_master WHERE name LIKE 'PeopleBy%'").toInt(), 2);
    }
}

}  // namespace

// Names compare and sort without regard to case for every letter, in the
// order of the user's locale, on every connection and in files made before.

#include "platform/database.h"
#include "programfolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using platform::Database;

namespace {

QStringList lastNames(Database& db) {
    QStringList out;
    for (const QVariantList& row : db.rows("SELECT LastName FROM People ORDER BY LastName COLLATE NOCASE, PeopleID"))
        out << row[0].toString();
    return out;
}

TEST(NameOrder, NamesMatchWithoutRegardToCaseForEveryLetter) {
    struct Case {
        const char* stored;
        const char* typed;
        bool same;
    };
    const Case cases[] = {
        {"Dupré, Élise", "DUPRÉ, ÉLISE", true},
        {"Østergaard, Søren", "østergaard, SØREN", true},
        {"Weiß, Jürgen", "WEIẞ, JÜRGEN", true},
        {"Łukasiewicz, Jan", "łUKASIEWICZ, jAN", true},
        {"Παπαδόπουλος, Ανδρέας", "ΠΑΠΑΔΌΠΟΥΛΟΣ, ΑΝΔΡΈΑΣ", true},
        {"Иванов, Дмитрий", "иванов, дмитрий", true},
        // Accents and letters of their own still tell names apart.
        {"Dupré, Élise", "Dupre, Elise", false},
        {"Łukasiewicz, Jan", "Lukasiewicz, Jan", false},
        {"Müller, Jürgen", "Muller, Jurgen", false},
    };
    TempProgramFolder folder;
    auto db = folder.open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const QStringList parts = QString::fromUtf8(c.stored).split(", ");
        db->exec("DELETE FROM People");
        db->exec("INSERT INTO People (LastName, FirstName) VALUES (?, ?)", {parts[0], parts[1]});
        const QString typed = QString::fromUtf8(c.typed);
        // The joined name as the search compares it, and the column on its own.
        EXPECT_EQ(db->scalar("SELECT count(*) FROM People WHERE ifnull(LastName,'') || ', ' || ifnull(FirstName,'') "
                             "= ? COLLATE NOCASE",
                             {typed})
                      .toInt(),
                  c.same ? 1 : 0);
        EXPECT_EQ(db->scalar("SELECT count(*) FROM People WHERE LastName = ?", {typed.section(", ", 0, 0)}).toInt(),
                  c.same ? 1 : 0);
    }
}

TEST(NameOrder, NamesSortAsTheUsersLocaleSortsThem) {
    struct Case {
        const char* locale;
        QStringList expected;
    };
    const QStringList names = {"Zola", "Øberg", "Oberg", "Öberg", "Łukasz", "Lis", "Lyons", "émile", "Émile",
                               "Emil", "Ådne", "adams", "Becker", "Weiß", "Weiss", "Weist", "Ανδρέας", "Дмитрий"};
    const Case cases[] = {
        // Every accented letter beside its base letter; case never counts
        // (émile and Émile keep the order they were added in).
        {"en_US", {"adams", "Ådne", "Becker", "Emil", "émile", "Émile", "Lis", "Łukasz", "Lyons", "Oberg", "Öberg",
                   "Øberg", "Weiss", "Weiß", "Weist", "Zola", "Ανδρέας", "Дмитрий"}},
        // Å, Ö and Ø are letters of their own after Z.
        {"sv_SE", {"adams", "Becker", "Emil", "émile", "Émile", "Lis", "Łukasz", "Lyons", "Oberg", "Weiss", "Weiß",
                   "Weist", "Zola", "Ådne", "Öberg", "Øberg", "Ανδρέας", "Дмитрий"}},
        // Ł is a letter of its own after L.
        {"pl_PL", {"adams", "Ådne", "Becker", "Emil", "émile", "Émile", "Lis", "Lyons", "Łukasz", "Oberg", "Öberg",
                   "Øberg", "Weiss", "Weiß", "Weist", "Zola", "Ανδρέας", "Дмитрий"}},
        // Without a locale of the user's, the Latin letters still sort together.
        {"C", {"adams", "Ådne", "Becker", "Emil", "émile", "Émile", "Lis", "Łukasz", "Lyons", "Oberg", "Öberg",
               "Øberg", "Weiss", "Weiß", "Weist", "Zola", "Ανδρέας", "Дмитрий"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        LocaleScope locale(c.locale);
        TempProgramFolder folder;
        auto db = folder.open();
        for (const QString& name : names) db->exec("INSERT INTO People (LastName) VALUES (?)", {name});
        EXPECT_EQ(lastNames(*db), c.expected);
    }
}

// A file whose index on a name was built in SQLite's own ASCII-only order (by
// another program) opens, and the index then agrees with the names' order.
TEST(NameOrder, AnIndexBuiltInAnotherOrderIsRebuilt) {
    TempProgramFolder folder;
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(folder.database().toUtf8().constData(), &raw), SQLITE_OK);
        const char* sql =
            "CREATE INDEX LastName ON People (LastName);"
            "INSERT INTO People (LastName) VALUES ('Émile'), ('zola'), ('Adams'), ('éclair'), ('Eden');";
        ASSERT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    auto db = folder.open();
    EXPECT_EQ(db->scalar("PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(db->scalar("SELECT count(*) FROM People WHERE LastName = 'émile'").toInt(), 1);
    QStringList indexed;
    for (const QVariantList& row : db->rows("SELECT LastName FROM People INDEXED BY LastName ORDER BY LastName"))
        indexed << row[0].toString();
    EXPECT_EQ(indexed, QStringList({"Adams", "éclair", "Eden", "Émile", "zola"}));
}

// Another program's table of the same name, of another shape, is replaced by
// the record of the order the indexes were built in; the next opening finds
// it and writes nothing.
TEST(NameOrder, ARecordOfAnotherShapeIsReplaced) {
    TempProgramFolder folder;
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(folder.database().toUtf8().constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE NameOrder (Collation TEXT); INSERT INTO NameOrder VALUES ('x')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    EXPECT_TRUE(folder.open()->canWrite());
    ASSERT_TRUE(Database::closeAll());
    const quint32 writes = folder.databaseWrites();
    EXPECT_EQ(folder.open()->rows("SELECT name FROM pragma_table_info('NameOrder')"),
              (QList<QVariantList>{{"Locale"}, {"CollatorVersion"}}));
    ASSERT_TRUE(Database::closeAll());
    EXPECT_EQ(folder.databaseWrites(), writes);
}

}  // namespace

// Names compare and sort without regard to case for every letter, in the
// order of the user's locale, through the program's own collation; the
// file's NOCASE keeps SQLite's meaning.

#include "platform/data/database.h"
#include "platform/widgets/lists.h"
#include "programfolder.h"

#include <gtest/gtest.h>
#include <QFile>
#include <sqlite3.h>
#include <sys/stat.h>

using platform::Database;

namespace {

// The last names as the program lists them, and as SQLite orders them
// through the names' collation: the two must agree.
QStringList lastNames(Database& db) {
    const platform::ListRows rows = platform::readListRows(db, "SELECT PeopleID, LastName, NULL FROM People",
                                                           QLatin1StringView(""), {}, platform::RowOrder::ByName);
    QStringList listed, sorted;
    for (std::size_t r = 0; r < rows.size(); ++r) listed << rows.text(r);
    for (const QVariantList& row : db.rows("SELECT LastName FROM People ORDER BY LastName COLLATE NAMES, PeopleID"))
        sorted << row[0].toString();
    EXPECT_EQ(listed, sorted);
    return listed;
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
        // The joined name as the search compares it.
        EXPECT_EQ(db->scalar("SELECT count(*) FROM People WHERE ifnull(LastName,'') || ', ' || ifnull(FirstName,'') "
                             "= ? COLLATE NAMES",
                             {typed})
                      .toInt(),
                  c.same ? 1 : 0);
        // The column's own NOCASE is SQLite's, which folds A to Z only.
        const QString last = typed.section(", ", 0, 0);
        const bool sameOutsideAToZ = [&] {
            const QByteArray a = parts[0].toUtf8(), b = last.toUtf8();
            if (a.size() != b.size()) return false;
            for (qsizetype i = 0; i < a.size(); ++i)
                if ((a[i] & 0x80 || b[i] & 0x80) ? a[i] != b[i] : QChar::toLower(uchar(a[i])) != QChar::toLower(uchar(b[i])))
                    return false;
            return true;
        }();
        EXPECT_EQ(db->scalar("SELECT count(*) FROM People WHERE LastName = ?", {last}).toInt(),
                  sameOutsideAToZ ? 1 : 0);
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

// Whether the file takes changes is found once in a run: a page that asks
// again (the special occasions page at every month) writes no journal.
TEST(NameOrder, WhetherTheFileCanBeWrittenIsAskedOfItOnce) {
    TempProgramFolder folder;
    platform::forgetNotWritten();
    const auto folderChanged = [&] {
        struct stat st {};
        ::stat(QFile::encodeName(folder.path()).constData(), &st);
        return std::pair(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    };
    auto db = folder.open();
    EXPECT_TRUE(db->canWrite());
    const auto before = folderChanged();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(folder.open()->canWrite());
    EXPECT_EQ(folderChanged(), before);  // no journal made and deleted
    platform::forgetNotWritten();
}

}  // namespace

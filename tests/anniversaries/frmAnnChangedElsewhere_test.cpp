// An Update of a couple after another program (the sqlite3 shell, as a real
// process) changed or removed the couple or a partner while the page showed
// it: nothing either side wrote is lost without a word, and a save that does
// not go through writes nothing.

#include "annTest.h"
#include "sqliteShell.h"

#include <optional>

namespace {

using platform::dialogs::Answer;

const QString kElsewhere = " elsewhere (by a sync with the server or by another program) while you were editing.";
const QString kDateChanged = "This couple's wedding date was also changed" + kElsewhere +
                             " Your date is saved; the other date is kept in both partners' Notes, on a line "
                             "beginning \"Other value\".";
const QString kCoupleRemoved = "This couple was removed" + kElsewhere + " Save it again as a new couple?";
const QString kJohnRemoved = "Smith, John was removed from the address book" + kElsewhere + " The couple was not saved.";
const QString kMaryTaken =
    "Smith, Mary was made the partner of Brown, Tom" + kElsewhere + " Save your couple anyway, in place of that one?";

// A couple row as the test reads it: wife, husband, month, day, year.
using Row = QStringList;

struct Case {
    const char* name;
    std::optional<QStringList> picked;  // the date the user picks; none: the date left as shown
    QString shell;                      // what the other program does meanwhile
    std::optional<Answer> answer;
    QStringList messages;
    QList<Row> couples;     // afterwards
    bool sameKey = true;    // the couple keeps its AnnID
    QString notes;          // Mary's and John's Notes afterwards
};

const char* const kDateElsewhere =
    "UPDATE Ann SET AnnYear = '1985'; UPDATE People SET AnnYear = '1985' WHERE AnnYear IS NOT NULL";
const char* const kCoupleGone = "DELETE FROM Ann; UPDATE People SET AnnMonth = NULL, AnnDate = NULL, AnnYear = NULL";
const char* const kRepaired =
    "UPDATE Ann SET Spouse2ID = (SELECT PeopleID FROM People WHERE FirstName = 'Tom'), Spouse2First = 'Tom'; "
    "UPDATE People SET AnnMonth = 'June', AnnDate = '2', AnnYear = '1990' WHERE FirstName = 'Tom'; "
    "UPDATE People SET AnnMonth = NULL, AnnDate = NULL, AnnYear = NULL WHERE FirstName = 'John'";

const Case kCases[] = {
    {"the date changed elsewhere only", std::nullopt, kDateElsewhere, {}, {}, {{"Mary", "John", "June", "2", "1985"}}},
    {"the date changed on both",
     QStringList{"June", "2", "1991"},
     kDateElsewhere,
     {},
     {kDateChanged},
     {{"Mary", "John", "June", "2", "1991"}},
     true,
     "Other value (from another program, 2026-12-14): Anniversary: 1985-06-02"},
    {"the couple removed, saved again", QStringList{"June", "2", "1991"}, kCoupleGone, Answer::Yes, {kCoupleRemoved},
     {{"Mary", "John", "June", "2", "1991"}}, false},
    {"the couple removed, given up", QStringList{"June", "2", "1991"}, kCoupleGone, Answer::No, {kCoupleRemoved}, {}},
    {"a partner removed", QStringList{"June", "2", "1991"}, "DELETE FROM People WHERE FirstName = 'John'; " + QString(kCoupleGone),
     {}, {kJohnRemoved}, {}},
    {"the wife re-paired elsewhere, kept", QStringList{"June", "2", "1991"}, kRepaired, Answer::No, {kMaryTaken},
     {{"Mary", "Tom", "June", "2", "1990"}}},
    {"the wife re-paired elsewhere, saved over", QStringList{"June", "2", "1991"}, kRepaired, Answer::Yes, {kMaryTaken},
     {{"Mary", "John", "June", "2", "1991"}}},
};

class AnnChangedElsewhereTest : public AnnTest {
protected:
    // The sqlite3 shell changes the file while the program has it open.
    void shell(const QString& sql) { ASSERT_EQ(sqliteShell(folder.database(), sql), ""); }
};

TEST_F(AnnChangedElsewhereTest, AnUpdateAfterAnotherProgramsChangeKeepsBothOrAsks) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (kinfolio::running()) kinfolio::stop();
        folder.open()->exec("DELETE FROM Ann");
        folder.open()->exec("DELETE FROM People");
        const qint64 mary = woman("Mary", "Smith");
        const qint64 john = man("John", "Smith");
        man("Tom", "Brown");
        const qint64 annId = marry(mary, john, {"June", "2", "1990"});
        openPage();
        click("lstPartner1", "Smith, Mary");
        ASSERT_EQ(chosen("lstPartner2"), "Smith, John");
        ASSERT_EQ(pickers(), (QStringList{"June", "2", "1990"}));
        if (c.picked) setDate((*c.picked)[0], (*c.picked)[1], (*c.picked)[2]);
        shell(c.shell);
        dlg::clear();
        if (c.answer) dlg::answer(*c.answer);
        option(0);  // Update
        awaitLists();

        EXPECT_EQ(dlg::texts(), c.messages);
        QList<Row> rows;
        for (const QVariantList& r : folder.open()->rows(
                 "SELECT w.FirstName, h.FirstName, Ann.AnnMonth, Ann.AnnDate, Ann.AnnYear, AnnID FROM Ann "
                 "JOIN People w ON w.PeopleID = Spouse1ID JOIN People h ON h.PeopleID = Spouse2ID ORDER BY AnnID")) {
            rows.append({r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString(), r[4].toString()});
            EXPECT_EQ(r[5].toLongLong() == annId, c.sameKey);
        }
        EXPECT_EQ(rows, c.couples);
        // Both partners' copies hold the couple's date; nobody else has one.
        for (const QVariantList& p : folder.open()->rows(
                 "SELECT FirstName, AnnMonth, AnnDate, AnnYear, Notes FROM People ORDER BY PeopleID")) {
            Row copy{"", "", ""};
            for (const Row& couple : std::as_const(rows))
                if (couple[0] == p[0].toString() || couple[1] == p[0].toString()) copy = couple.mid(2);
            EXPECT_EQ((Row{p[1].toString(), p[2].toString(), p[3].toString()}), copy) << p[0].toString().toStdString();
            const bool partner = p[0] == "Mary" || p[0] == "John";
            EXPECT_EQ(p[4].toString(), partner ? c.notes : QString()) << p[0].toString().toStdString();
        }
        if (c.couples.isEmpty() || c.couples.first()[1] != "John") continue;
        // The page shows what was saved.
        EXPECT_EQ(pickers(), c.couples.first().mid(2));
        EXPECT_TRUE(doneShown());
    }
}

// After a save the page shows what it saved: a second Update meets nothing
// changed elsewhere, and a change made after it is one the next Update meets.
TEST_F(AnnChangedElsewhereTest, ASecondUpdateBeginsFromTheFirst) {
    const qint64 mary = woman("Mary", "Smith");
    const qint64 john = man("John", "Smith");
    marry(mary, john, {"June", "2", "1990"});
    openPage();
    click("lstPartner1", "Smith, Mary");
    setDate("June", "2", "1991");
    option(0);
    setDate("June", "3", "1991");
    option(0);
    EXPECT_TRUE(dlg::texts().isEmpty());
    shell(kDateElsewhere);
    setDate("June", "4", "1991");
    option(0);
    EXPECT_EQ(dlg::texts(), QStringList{kDateChanged});
    EXPECT_EQ(couples().value(0).mid(5), (QVariantList{"June", "4", "1991"}));
}

}  // namespace

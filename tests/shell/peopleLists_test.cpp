// The pages that list everyone, on an address book of a few thousand people:
// every row shown in its order, and the person or couple behind a row the
// user picks, checked against the database.

#include "anniversaries/frmAnn.h"
#include "contacts/frmAlmanor.h"
#include "person_editor/frmNew.h"
#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/widgets/form.h"
#include "nameSorts.h"
#include "programfolder.h"
#include "shared/globals.h"
#include "shared/peopleOrder.h"
#include "shell/app.h"
#include "shell/frmIntro.h"
#include "userInput.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>

namespace forms = platform::forms;

namespace {

// Seeds an address book of kPeople people and a set of couples, then opens the contacts page, the
// person editor and the anniversary editor. Each list the page shows is read back through its
// model and compared with the same rows queried straight from the database, sorted by the
// program's own name-sort expressions. Row holds one such row: the key a list keeps under
// Qt::UserRole and the text it displays. The defaulted == lets whole lists be compared, and
// PrintTo gives gtest a readable form when they differ. Each test then picks a row and checks
// which person or couple the page took up.
struct Row {
    qint64 key = 0;
    QString text;
    bool operator==(const Row&) const = default;
};
void PrintTo(const Row& r, std::ostream* os) { *os << r.key << ' ' << r.text.toStdString(); }

class PeopleListsTest : public ProgramTest {
protected:
    // Every list of all people must hold exactly this many rows.
    static constexpr int kPeople = 3000;

    // Names from a few syllables, so that many people share a name and the
    // letter case varies; every tenth person has no last name, and genders
    // come in every form the lists must tell apart.
    void SetUp() override {
        ProgramTest::SetUp();
        const char* syllables[] = {"an", "Bel", "co", "Dra", "el", "Fin", "go", "Ha", "is", "Jo"};
        // Taken by i % 6: "female" in lower case and a null gender are rows the binary comparisons
        // of the anniversary test must leave out.
        const QVariant genders[] = {"Female", "Male", "Female", "Male", "female", QVariant()};
        auto db = folder.open();
        platform::Transaction seeding(*db);
        for (int i = 0; i < kPeople; ++i) {
            // For example, i = 23 gives "Dra" + "co" = "Draco", last name "Dra" + "an" = "Draan",
            // and gender index 5, which is null; i = 9 gives "Joan" with no last name.
            const QString first = QString::fromLatin1(syllables[i % 10]) + syllables[(i / 10) % 10];
            const QVariant last = i % 10 == 9 ? QVariant() : QVariant(QString::fromLatin1(syllables[(i / 7) % 10]) +
                                                                     syllables[(i / 70) % 10]);
            db->exec("INSERT INTO People (FirstName, LastName, Gender, Street) VALUES (?, ?, ?, ?)",
                     {first, last, genders[i % 6], QStringLiteral("%1 Long Road").arg(i)});
        }
        // Couples of the women and men next to each other in the table.
        db->exec("INSERT INTO Ann (Spouse1ID, Spouse1First, Spouse2ID, Spouse2First) "
                 "SELECT w.PeopleID, w.FirstName, m.PeopleID, m.FirstName FROM People w JOIN People m "
                 "ON m.PeopleID = w.PeopleID + 1 WHERE w.Gender = 'Female' AND m.Gender = 'Male' "
                 "AND w.PeopleID % 5 = 0");
        // Committed before startProgram, so the program opens a database that already holds every
        // row.
        seeding.commit();
        ASSERT_TRUE(startProgram());
    }

    // Runs any two-column query on a fresh connection, taking column 0 as the key and column 1 as
    // the text, in the order the query returns them.
    QList<Row> stored(const QString& sql) {
        QList<Row> rows;
        for (const QVariantList& r : folder.open()->rows(sql)) rows.append({r.value(0).toLongLong(), r.value(1).toString()});
        return rows;
    }
    // The arguments are SQL fragments spliced in as they are; the default WHERE of "1" matches
    // every person.
    QList<Row> people(const char* text, const char* order, const QString& where = "1") {
        return stored(QStringLiteral("SELECT PeopleID, %1 FROM People WHERE %2 ORDER BY %3")
                          .arg(QLatin1String(text), where, QLatin1String(order)));
    }
    // Only column 0 is read; the rows come in the model's order.
    static QList<Row> shown(const QAbstractItemModel* model) {
        QList<Row> rows;
        for (int i = 0; i < model->rowCount(); ++i) {
            const QModelIndex index = model->index(i, 0);
            rows.append({index.data(Qt::UserRole).toLongLong(), index.data().toString()});
        }
        return rows;
    }
    static void clickRow(QAbstractItemView* list, int row) {
        userInput::clickRow(list, list->model()->index(row, 0));
    }
    // The text argument is an SQL expression; only the key is bound as a parameter.
    QString nameOf(qint64 key, const char* text) {
        return folder.open()->scalar(QStringLiteral("SELECT %1 FROM People WHERE PeopleID = ?").arg(text), {key}).toString();
    }
};

// The ifnull calls are needed because in SQLite a null joined with || makes the whole result null;
// with them, Joan with no last name shows as "Joan ".
const char* const kFirstLast = "ifnull(FirstName,'') || ' ' || ifnull(LastName,'')";
// Joan with no last name shows as ", Joan".
const char* const kLastFirst = "ifnull(LastName,'') || ', ' || ifnull(FirstName,'')";

TEST_F(PeopleListsTest, ContactsPageListsEveryoneInBothOrdersAndPicksThePersonBehindTheRow) {
    clickLabel(frmIntro().ctl<platform::Label>("lblOptions", 0));
    FrmAlmanor& page = *forms::ifLoaded<FrmAlmanor>();
    auto* names = page.ctl<QAbstractItemView>("lstNames");
    // order is the index of the lblNames label that picks the order, and picked is the row
    // clicked.
    const struct {
        int order;
        const char* text;
        const char* sort;
        int picked;
    } cases[] = {{0, kFirstLast, kFirstNameSort, 2345}, {1, kLastFirst, kLastNameSort, 1717}};
    for (const auto& c : cases) {
        // Only the second case clicks a label, so the first case checks the order the page starts
        // in.
        if (c.order == 1) clickLabel(page.ctl<platform::Label>("lblNames", 1));
        const QList<Row> expected = people(c.text, c.sort);
        ASSERT_EQ(expected.size(), kPeople);
        EXPECT_EQ(shown(names->model()), expected);
        clickRow(names, c.picked);
        EXPECT_EQ(gCurrentPeopleID, expected[c.picked].key);
        EXPECT_EQ(page.ctl<QLabel>("lblName")->text(), nameOf(expected[c.picked].key, kFirstLast));
    }
}

TEST_F(PeopleListsTest, PersonEditorQuickFillAndBrowseFollowTheNameOrder) {
    menu("mnuPersonal")->trigger();
    FrmNew& page = *forms::ifLoaded<FrmNew>();
    auto* quickFill = page.ctl<QComboBox>("cboStreet");
    const QList<Row> expected = people(kLastFirst, kLastNameSort);
    EXPECT_EQ(shown(quickFill->model()), expected);

    userInput::click(page.ctl<QWidget>("cmdLast"));
    // Seeded row i got the street "i Long Road", so key - 1 rests on row i having PeopleID i + 1.
    EXPECT_EQ(page.ctl<QLineEdit>("txtStreet")->text(), QStringLiteral("%1 Long Road").arg(expected.last().key - 1));

    // Adding, the quick-fill copies the address of the person picked from its list.
    clickLabel(page.ctl<platform::Label>("lblOptions", 6));
    const int picked = 2222;
    // F4 opens the combo's popup, and the visibility check makes sure the click lands on a shown
    // view.
    userInput::press(quickFill, Qt::Key_F4);
    ASSERT_TRUE(quickFill->view()->isVisible());
    clickRow(quickFill->view(), picked);
    EXPECT_EQ(page.ctl<QLineEdit>("txtStreet")->text(),
              QStringLiteral("%1 Long Road").arg(expected[picked].key - 1));
}

TEST_F(PeopleListsTest, AnniversaryEditorListsWomenMenAndCouplesAndPicksThePartnersBehindTheRows) {
    menu("mnuAnn")->trigger();
    FrmAnn& page = *forms::ifLoaded<FrmAnn>();
    auto* women = page.ctl<QAbstractItemView>("lstPartner1");
    auto* men = page.ctl<QAbstractItemView>("lstPartner2");
    // COLLATE BINARY keeps the comparison case-sensitive, so the "female" and null rows are left
    // out.
    const QList<Row> expectedWomen = people(kLastFirst, kLastNameSort, "Gender = 'Female' COLLATE BINARY");
    const QList<Row> expectedMen = people(kLastFirst, kLastNameSort, "Gender = 'Male' COLLATE BINARY");
    EXPECT_EQ(shown(women->model()), expectedWomen);
    EXPECT_EQ(shown(men->model()), expectedMen);
    const QList<Row> couples =
        stored("SELECT AnnID, ifnull(Spouse1First,'') || ' and ' || ifnull(Spouse2First,'') FROM Ann ORDER BY AnnID");
    // More than 50 couples makes the order comparison meaningful.
    ASSERT_GT(couples.size(), 50);
    EXPECT_EQ(shown(page.ctl<QAbstractItemView>("lstDelete")->model()), couples);

    // A married woman far down the list brings her husband along.
    const qint64 wife = folder.open()->scalar("SELECT Spouse1ID FROM Ann ORDER BY Spouse1ID DESC LIMIT 1 OFFSET 20").toLongLong();
    int row = 0;
    while (row < expectedWomen.size() && expectedWomen[row].key != wife) ++row;
    // This fails if the wife is not among the women shown.
    ASSERT_LT(row, expectedWomen.size());
    clickRow(women, row);
    EXPECT_EQ(page.ctl<QLabel>("lblPartner1")->text(), nameOf(wife, kLastFirst));
    const qint64 husband = folder.open()->scalar("SELECT Spouse2ID FROM Ann WHERE Spouse1ID = ?", {wife}).toLongLong();
    // The page must have selected exactly one man, and that man must be the husband.
    const QModelIndexList chosen = men->selectionModel()->selectedIndexes();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().data(Qt::UserRole).toLongLong(), husband);
    EXPECT_EQ(page.ctl<QLabel>("lblPartner2")->text(), nameOf(husband, kLastFirst));
}

}  // namespace

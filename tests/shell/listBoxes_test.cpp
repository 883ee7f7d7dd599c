// The lists of the pages as the user meets them: what looks chosen, what a
// key or a click chooses, where a refilled list stands, and long entries
// shown whole. Every page's lists share one list box, so each behaviour is
// driven on the lists of several pages.

#include "anniversaries/frmAnn.h"
#include "contacts/frmAlmanor.h"
#include "occasions/frmSpecial.h"
#include "person_editor/frmNew.h"
#include "shared/lockableComboBox.h"
#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "programfolder.h"
#include "shared/globals.h"
#include "shell/app.h"
#include "shell/frmIntro.h"
#include "userInput.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <functional>

namespace forms = platform::forms;
namespace dlg = platform::dialogs::test;

namespace {

const QString kLongWifeFirst = "Alexandrina-Marguerite", kLongWifeLast = "Featherstonehaugh-Fitzgerald";
const QString kLongHusbandFirst = "Bartholomew-Christopher", kLongHusbandLast = "Wolfeschlegelstein-Fitzgerald";
const QString kLongWife = kLongWifeLast + ", " + kLongWifeFirst;
const QString kLongHusband = kLongHusbandLast + ", " + kLongHusbandFirst;
constexpr int kEach = 36;  // women and men, more than any list shows at once

// The columns of an area of an image where something other than the
// background is drawn; -1 for none.
struct Ink {
    int left = -1;
    int right = -1;
};

Ink inkIn(const QImage& image, const QRect& area, QColor background) {
    Ink ink;
    const QRect inside = area.intersected(image.rect());
    for (int x = inside.left(); x <= inside.right(); ++x)
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            const int distance = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                                 std::abs(c.blue() - background.blue());
            if (distance < 60) continue;
            if (ink.left < 0) ink.left = x;
            ink.right = x;
            break;
        }
    return ink;
}

// How many columns the text covers, drawn whole in the font.
int inkWidth(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 40, metrics.height() + 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(20, metrics.ascent() + 5, text);
    painter.end();
    const Ink ink = inkIn(image, image.rect(), Qt::white);
    return ink.right - ink.left + 1;
}

class ListBoxesTest : public ProgramTest {
protected:
    // Women and men with birthdays and anniversaries in December and
    // January, two of each long enough to scroll sideways.
    void SetUp() override {
        ProgramTest::SetUp();
        auto db = folder.open();
        platform::Transaction seeding(*db);
        for (int i = 0; i < kEach; ++i) {
            const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
            const qint64 wife = person(*db, "Wendy", "Ames" + n, "Female", i % 2 ? "January" : "December", 1 + i % 28);
            const qint64 husband = person(*db, "Max", "Moss" + n, "Male", i % 2 ? "December" : "January", 1 + i % 28);
            if (i < 30) marry(*db, wife, husband, i % 2 ? "January" : "December", 1 + i % 28);
        }
        for (const char* month : {"December", "January"}) {
            const qint64 wife = person(*db, kLongWifeFirst, kLongWifeLast + month, "Female", month, 30);
            const qint64 husband = person(*db, kLongHusbandFirst, kLongHusbandLast + month, "Male", month, 31);
            marry(*db, wife, husband, month, 30);
        }
        seeding.commit();
        ASSERT_TRUE(startProgram());
    }
    static qint64 person(platform::Database& db, const QString& first, const QString& last, const char* gender,
                         const char* month, int day) {
        db.exec("INSERT INTO People (FirstName, LastName, Gender, BirthMonth, BirthDate) VALUES (?, ?, ?, ?, ?)",
                {first, last, gender, month, QString::number(day)});
        return db.lastInsertId();
    }
    static void marry(platform::Database& db, qint64 wife, qint64 husband, const char* month, int day) {
        db.exec("INSERT INTO Ann (Spouse1ID, Spouse1First, Spouse1Last, Spouse2ID, Spouse2First, Spouse2Last, "
                "AnnMonth, AnnDate, AnnYear) SELECT w.PeopleID, w.FirstName, w.LastName, m.PeopleID, m.FirstName, "
                "m.LastName, ?, ?, 2001 FROM People w, People m WHERE w.PeopleID = ? AND m.PeopleID = ?",
                {month, day, wife, husband});
    }

    // Back to the main page from the page open, by its "<< Main".
    void toMain() {
        if (auto* contacts = forms::ifLoaded<FrmAlmanor>()) clickLabel(contacts->ctl<platform::Label>("lblOptions", 0));
        if (auto* occasions = forms::ifLoaded<FrmSpecial>()) clickLabel(occasions->ctl<platform::Label>("lblOptions", 0));
        if (auto* editor = forms::ifLoaded<FrmAnn>()) clickLabel(editor->ctl<platform::Label>("lblOptions", 1));
        settle();
    }
    FrmAlmanor& openContacts() {
        toMain();
        clickLabel(frmIntro().ctl<platform::Label>("lblOptions", 0));
        return *forms::ifLoaded<FrmAlmanor>();
    }
    FrmSpecial& openOccasions() {
        toMain();
        clickLabel(frmIntro().ctl<platform::Label>("lblOptions", 1));
        return *forms::ifLoaded<FrmSpecial>();
    }
    FrmAnn& openAnniversaries() {
        menu("mnuAnn")->trigger();
        return *forms::ifLoaded<FrmAnn>();
    }
    template <class Page>
    static QAbstractItemView* list(Page& page, const char* name) {
        return page.template ctl<QAbstractItemView>(name);
    }

    static QModelIndex rowOf(QAbstractItemView* list, const QString& text) {
        const QModelIndexList found =
            list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1) << text.toStdString();
        return found.value(0);
    }
    static int chosenRow(QAbstractItemView* list) {
        const QModelIndexList chosen = list->selectionModel()->selectedIndexes();
        return chosen.isEmpty() ? -1 : chosen.first().row();
    }
    static QString chosenText(QAbstractItemView* list) {
        const int row = chosenRow(list);
        return row < 0 ? QString() : list->model()->index(row, 0).data().toString();
    }
    static QColor background(QAbstractItemView* list) { return list->viewport()->palette().color(QPalette::Base); }
    static QImage shot(QAbstractItemView* list) { return list->viewport()->grab().toImage(); }
    // Whether anything but the list's background is drawn at the row's left
    // end, where a chosen row's frame or tint shows and its text does not.
    static bool looksChosen(QAbstractItemView* list, int row) {
        const QRect r = list->visualRect(list->model()->index(row, 0));
        return inkIn(shot(list), QRect(r.left(), r.top(), 2, r.height()), background(list)).left >= 0;
    }
    // The first row of the list in view, whole or in part.
    static int topRow(QAbstractItemView* list) {
        for (int row = 0; row < list->model()->rowCount(); ++row)
            if (list->visualRect(list->model()->index(row, 0)).bottom() >= 0) return row;
        return -1;
    }
    static bool inView(QAbstractItemView* list, int row) {
        const QRect r = list->visualRect(list->model()->index(row, 0));
        return r.top() >= 0 && r.bottom() < list->viewport()->height();
    }
    static void ctrlClick(QAbstractItemView* list, int row) {
        const QPoint at = userInput::rowPoint(list, list->model()->index(row, 0));
        userInput::clickAt(list->window(), list->viewport()->mapTo(list->window(), at), Qt::ControlModifier);
    }

    // Scrolled as far right as it goes, the list shows the row's text to its
    // last letter: the text seen across the two ends of the scroll covers as
    // many columns as the text drawn whole.
    static void expectWhole(QAbstractItemView* list, const QString& text, const char* what) {
        SCOPED_TRACE(what);
        const QModelIndex index = rowOf(list, text);
        list->scrollTo(index);
        QScrollBar* sideways = list->horizontalScrollBar();
        sideways->setValue(0);
        const QRect start = list->visualRect(index);
        const Ink first = inkIn(shot(list), start, background(list));
        sideways->setValue(sideways->maximum());
        const QRect end = list->visualRect(index);
        const Ink last = inkIn(shot(list), end, background(list));
        ASSERT_GE(first.left, 0) << "the text is drawn";
        const int seen = last.right - (first.left + end.left() - start.left()) + 1;
        EXPECT_GE(seen + 1, inkWidth(list->font(), text)) << text.toStdString();
        sideways->setValue(0);
    }
};

// Taking the focus puts the keyboard on the first row without choosing it,
// and it does not look chosen; the first Down chooses the first row, the
// next one the second.
TEST_F(ListBoxesTest, NoRowLooksChosenUntilOneIsAndTheFirstDownChoosesTheFirstRow) {
    const auto firstDownChoosesTheFirstRow = [&](QAbstractItemView* list, const char* what) {
        SCOPED_TRACE(what);
        userInput::focus(list);
        settle();
        EXPECT_EQ(chosenRow(list), -1);
        EXPECT_FALSE(looksChosen(list, 0));
        EXPECT_FALSE(looksChosen(list, 1));
        userInput::press(Qt::Key_Down);
        EXPECT_EQ(chosenRow(list), 0);
        EXPECT_TRUE(looksChosen(list, 0));
        userInput::press(Qt::Key_Down);
        EXPECT_EQ(chosenRow(list), 1);
        EXPECT_FALSE(looksChosen(list, 0));
    };

    FrmAlmanor& contacts = openContacts();
    auto* names = list(contacts, "lstNames");
    const QString first = names->model()->index(0, 0).data().toString();
    firstDownChoosesTheFirstRow(names, "the contacts page's names");
    userInput::press(Qt::Key_Up);
    EXPECT_EQ(contacts.ctl<QLabel>("lblName")->text(), first);

    FrmAnn& editor = openAnniversaries();
    auto* women = list(editor, "lstPartner1");
    firstDownChoosesTheFirstRow(women, "the anniversary editor's women");
    userInput::press(Qt::Key_Up);
    EXPECT_EQ(editor.ctl<QLabel>("lblPartner1")->text(), "Ames00, Wendy");

    // The couples refilled after an update.
    userInput::clickRow(women, rowOf(women, "Ames33, Wendy"));
    auto* men = list(editor, "lstPartner2");
    userInput::clickRow(men, rowOf(men, "Moss33, Max"));
    userInput::choose(editor.ctl<QComboBox>("cboAnnMonth"), 4);
    userInput::choose(editor.ctl<QComboBox>("cboAnnDate"), 9);
    userInput::choose(editor.ctl<QComboBox>("cboAnnYear"), 100);
    userInput::click(editor.ctl<platform::Label>("lblOptions", 0));
    ASSERT_EQ(dlg::texts(), QStringList());
    firstDownChoosesTheFirstRow(list(editor, "lstDelete"), "the anniversary editor's couples after an update");

    FrmSpecial& occasions = openOccasions();
    firstDownChoosesTheFirstRow(list(occasions, "lstBirthdays"), "the month's birthdays");
    firstDownChoosesTheFirstRow(list(occasions, "lstAnn"), "the month's anniversaries");
}

// Neither a Ctrl+click on the chosen row nor Ctrl+Space unchooses it: the
// page goes on with the person chosen.
TEST_F(ListBoxesTest, NeitherACtrlClickNorCtrlSpaceEmptiesTheList) {
    FrmAlmanor& contacts = openContacts();
    auto* names = list(contacts, "lstNames");
    const QModelIndex wendy = rowOf(names, "Wendy Ames05");
    userInput::clickRow(names, wendy);
    ctrlClick(names, wendy.row());
    EXPECT_EQ(chosenRow(names), wendy.row());
    userInput::clickBox(contacts.ctl<QCheckBox>("chkInfo", 0));
    clickLabel(contacts.ctl<platform::Label>("lblOptions", 4));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("Wendy Ames05\r\n"))
        << QGuiApplication::clipboard()->text().toStdString();
    userInput::press(names, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(chosenRow(names), wendy.row());

    FrmAnn& editor = openAnniversaries();
    auto* women = list(editor, "lstPartner1");
    auto* men = list(editor, "lstPartner2");
    userInput::clickRow(women, rowOf(women, "Ames34, Wendy"));
    userInput::clickRow(men, rowOf(men, "Moss34, Max"));
    userInput::choose(editor.ctl<QComboBox>("cboAnnMonth"), 4);
    userInput::choose(editor.ctl<QComboBox>("cboAnnDate"), 9);
    userInput::choose(editor.ctl<QComboBox>("cboAnnYear"), 100);
    ctrlClick(women, chosenRow(women));
    userInput::press(men, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(chosenText(women), "Ames34, Wendy");
    EXPECT_EQ(chosenText(men), "Moss34, Max");
    userInput::click(editor.ctl<platform::Label>("lblOptions", 0));
    EXPECT_EQ(dlg::texts(), QStringList());
    EXPECT_EQ(folder.open()
                  ->scalar("SELECT count(*) FROM Ann a JOIN People w ON w.PeopleID = a.Spouse1ID "
                           "WHERE w.LastName = 'Ames34'")
                  .toInt(),
              1);
}

// A list filled anew stands at its first rows, wherever the old filling
// stood: the names in another order, a month's birthdays and anniversaries
// for another month.
TEST_F(ListBoxesTest, ARefilledListShowsItsFirstRows) {
    const auto scrollToTheEnd = [](QAbstractItemView* list) {
        userInput::press(list, Qt::Key_End);
        ASSERT_GT(topRow(list), 0);
    };

    FrmAlmanor& contacts = openContacts();
    auto* names = list(contacts, "lstNames");
    scrollToTheEnd(names);
    clickLabel(contacts.ctl<platform::Label>("lblNames", 1));
    EXPECT_EQ(topRow(names), 0) << "another order";
    EXPECT_EQ(names->horizontalScrollBar()->value(), 0);

    FrmSpecial& occasions = openOccasions();
    for (const char* name : {"lstBirthdays", "lstAnn"}) scrollToTheEnd(list(occasions, name));
    clickLabel(occasions.ctl<platform::Label>("lblMonth", 0));
    for (const char* name : {"lstBirthdays", "lstAnn"}) {
        ASSERT_TRUE(list(occasions, name)->model()->index(0, 0).data().toString().startsWith("January")) << name;
        EXPECT_EQ(topRow(list(occasions, name)), 0) << name;
    }
}

// The anniversary editor opened on a couple from the special occasions page
// shows both chosen partners, far down their lists.
TEST_F(ListBoxesTest, PartnersChosenOnOpeningAreScrolledIntoView) {
    FrmSpecial& occasions = openOccasions();
    auto* couples = list(occasions, "lstAnn");
    userInput::clickRow(couples, rowOf(couples, "December 30 - " + kLongWifeFirst + " and " + kLongHusbandFirst));
    clickLabel(occasions.ctl<platform::Label>("lblOptions", 6));
    userInput::clickBox(occasions.ctl<QRadioButton>("optData", 1));
    settle();
    FrmAnn* editor = forms::ifLoaded<FrmAnn>();
    ASSERT_NE(editor, nullptr);
    const struct {
        const char* list;
        QString chosen;
    } sides[] = {{"lstPartner1", kLongWifeLast + "December, " + kLongWifeFirst},
                 {"lstPartner2", kLongHusbandLast + "December, " + kLongHusbandFirst}};
    for (const auto& side : sides) {
        auto* partners = list(*editor, side.list);
        ASSERT_EQ(chosenText(partners), side.chosen) << side.list;
        EXPECT_GT(chosenRow(partners), 20);
        EXPECT_TRUE(inView(partners, chosenRow(partners))) << side.list;
    }
}

// Every list shows its widest entry whole, scrolling sideways: the people,
// partners and couples, a month's birthdays and anniversaries (after a
// change of month too) and the quick-fill's drop-down.
TEST_F(ListBoxesTest, TheWidestEntryOfEveryListShowsWholeScrolledSideways) {
    FrmAlmanor& contacts = openContacts();
    expectWhole(list(contacts, "lstNames"), kLongWifeFirst + " " + kLongWifeLast + "December", "names");

    FrmAnn& editor = openAnniversaries();
    expectWhole(list(editor, "lstPartner1"), kLongWifeLast + "January, " + kLongWifeFirst, "women");
    expectWhole(list(editor, "lstPartner2"), kLongHusbandLast + "January, " + kLongHusbandFirst, "men");
    expectWhole(list(editor, "lstDelete"), kLongWifeFirst + " and " + kLongHusbandFirst, "couples");

    FrmSpecial& occasions = openOccasions();
    const auto wholeInMonth = [&](const QString& month, const char* what) {
        SCOPED_TRACE(what);
        expectWhole(list(occasions, "lstBirthdays"), month + " 31 - " + kLongHusbandFirst + " " + kLongHusbandLast + month,
                    "birthdays");
        expectWhole(list(occasions, "lstAnn"), month + " 30 - " + kLongWifeFirst + " and " + kLongHusbandFirst,
                    "anniversaries");
    };
    wholeInMonth("December", "opened");
    clickLabel(occasions.ctl<platform::Label>("lblMonth", 0));
    wholeInMonth("January", "another month");

    menu("mnuPersonal")->trigger();
    FrmNew& person = *forms::ifLoaded<FrmNew>();
    clickLabel(person.ctl<platform::Label>("lblOptions", 6));  // a new person: the quick-fill is open
    auto* quickFill = person.ctl<QComboBox>("cboStreet");
    userInput::press(quickFill, Qt::Key_F4);
    ASSERT_TRUE(quickFill->view()->isVisible());
    expectWhole(quickFill->view(), kLongHusbandLast + "December, " + kLongHusbandFirst, "quick-fill");
    userInput::press(Qt::Key_Escape);
}

// A wife's name of three lines pushes the husband's row down below it; a
// short name gives the row its place back.
TEST_F(ListBoxesTest, TheHusbandsRowMakesRoomForALongWifesName) {
    const QString longest = "Montgomery-Featherstonehaugh-Worthingtonshire-Fitzgerald, "
                            "Maximiliana-Wilhelmina-Theresa-Alexandrina";
    folder.addPerson("Maximiliana-Wilhelmina-Theresa-Alexandrina",
                     "Montgomery-Featherstonehaugh-Worthingtonshire-Fitzgerald", {{"Gender", "Female"}});
    FrmAnn& editor = openAnniversaries();
    auto* wife = editor.ctl<QLabel>("lblPartner1");
    QWidget* husbandRow[] = {editor.ctl<QWidget>("Label5"), editor.ctl<QWidget>("lblPartner2")};
    const int designedTop = husbandRow[1]->y();
    auto* women = list(editor, "lstPartner1");

    userInput::clickRow(women, rowOf(women, longest));
    ASSERT_EQ(wife->text(), longest);
    ASSERT_GE(wife->height(), 3 * wife->fontMetrics().lineSpacing()) << "three lines";
    for (QWidget* row : husbandRow) EXPECT_GT(row->y(), wife->geometry().bottom()) << row->objectName().toStdString();

    userInput::clickRow(women, rowOf(women, "Ames00, Wendy"));
    for (QWidget* row : husbandRow) EXPECT_EQ(row->y(), designedTop) << row->objectName().toStdString();
}

}  // namespace

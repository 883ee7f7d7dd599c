// The anniversary editor: opening, its lists and preselection, choosing
// partners, the keys of the date pickers, hover, the hand pointer and closing.

#include "shared/modConvert.h"
#include "annTest.h"
#include "charts/frmCharts.h"
#include "platform/widgets/chart.h"
#include "userInput.h"
#include "shared/cursorFiles.h"
#include "shared/peopleOrder.h"
#include "shell/frmIntro.h"

#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <functional>
#include <sqlite3.h>

namespace {

TEST_F(AnnTest, OpensWithTheWomenTheMenAndTheCouplesInTheirOrders) {
    woman("Zoe", "Smith");
    woman("Anna", "Smith");
    man("Bob", "smithe");
    woman(QVariant(), "Nameless");
    man("Al", QVariant());
    const qint64 mary = woman("Mary", "Jones");
    const qint64 john = man("John", "Jones");
    person("Lower", "Case", "female");
    person("No", "Gender", QVariant());
    person("Other", "Gender", "Unknown");
    const qint64 nully = person(QVariant(), "Nully", "Male");
    marry(mary, john);
    marry(woman("Sue", "Ames"), nully);
    FrmAnn& editor = openPage();

    EXPECT_TRUE(editor.isShown());
    EXPECT_EQ(editor.windowTitle(), "Anniversaries");
    EXPECT_FALSE(frmIntro().isShown());
    EXPECT_EQ(items("lstPartner1"), (QStringList{"Ames, Sue", "Jones, Mary", "Nameless, ", "Smith, Anna", "Smith, Zoe"}));
    EXPECT_EQ(items("lstPartner2"), (QStringList{", Al", "Jones, John", "Nully, ", "smithe, Bob"}));
    EXPECT_EQ(items("lstDelete"), (QStringList{"Mary and John", "Sue and "}));
    EXPECT_EQ(chosen("lstPartner1"), "");
    EXPECT_EQ(chosen("lstPartner2"), "");
    EXPECT_EQ(pickers(), (QStringList{"", "", ""}));
    EXPECT_FALSE(enabled("cmdAddPic"));
    EXPECT_FALSE(enabled("cmdDeletePic"));
    EXPECT_FALSE(doneShown());
    EXPECT_FALSE(menu("mnuCompact")->isEnabled());
    EXPECT_FALSE(menu("mnuBackup")->isEnabled());
    EXPECT_TRUE(dlg::texts().isEmpty());

    auto entries = [&](const QString& name) {
        QStringList out;
        auto* c = editor.ctl<QComboBox>(name);
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        return out;
    };
    EXPECT_EQ(entries("cboAnnMonth").size(), 12);
    EXPECT_EQ(entries("cboAnnMonth").first(), "January");
    EXPECT_EQ(entries("cboAnnDate").size(), 31);
    EXPECT_EQ(entries("cboAnnYear").size(), 151);
    EXPECT_EQ(entries("cboAnnYear").first(), "1900");
    EXPECT_EQ(entries("cboAnnYear").last(), "2050");
    EXPECT_EQ(editor.ctl<QWidget>("lstPartner1")->toolTip(), "Select a name");
    EXPECT_EQ(editor.ctl<QWidget>("lblOptions(3)")->toolTip(), "Click to cancel addition of anniversary");
}

// A name of thirty letters and another of thirty is shown whole: in either
// list, which scrolls sideways as far as it needs, and beside "Selected wife:"
// and "Selected husband:", which take a second line.
TEST_F(AnnTest, LongNamesShowWholeInBothListsAndBesideTheChoices) {
    const QString longLast = "Montgomery-Worthingtonshire-Ab";
    const QString longFirst = "Maximiliana-Wilhelmina-Theresa";
    ASSERT_EQ(longLast.size(), 30);
    ASSERT_EQ(longFirst.size(), 30);
    const QString longName = longLast + ", " + longFirst;
    for (const char* gender : {"Female", "Male"}) {
        person("Sue", "Ames", gender);
        person(longFirst, longLast, gender);
        person("Zoe", "Young", gender);
    }
    FrmAnn& editor = openPage();
    for (const char* name : {"lstPartner1", "lstPartner2"}) {
        auto* l = list(name);
        const QModelIndex row = l->model()->index(1, 0);
        ASSERT_EQ(row.data().toString(), longName);
        EXPECT_GE(l->visualRect(row).width(), l->fontMetrics().horizontalAdvance(longName)) << name;
        EXPECT_EQ(l->textElideMode(), Qt::ElideNone) << name;
        EXPECT_GT(l->horizontalScrollBar()->maximum(), 0) << name;
    }
    click("lstPartner1", longName);
    click("lstPartner2", longName);
    for (const char* name : {"lblPartner1", "lblPartner2"}) {
        auto* label = editor.ctl<QLabel>(name);
        EXPECT_EQ(label->text(), longName);
        const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 1000), Qt::TextWrapAnywhere,
                                                               longName);
        EXPECT_GE(label->height(), needed.height()) << name;
    }
    // The chosen names stay whole when the page is made larger.
    editor.resize(editor.width() + 150, editor.height() + 100);
    settle();
    for (const char* name : {"lblPartner1", "lblPartner2"}) {
        auto* label = editor.ctl<QLabel>(name);
        const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 1000), Qt::TextWrapAnywhere,
                                                               longName);
        EXPECT_GE(label->height(), needed.height()) << name;
    }
}

TEST_F(AnnTest, OpeningUnloadsTheOtherPages) {
    ASSERT_TRUE(startProgram());
    menu("mnuPersonal")->trigger();
    frmAnn().Show();
    EXPECT_FALSE(forms::isLoaded("frmNew"));
    menu("mnuLists(0)")->trigger();
    frmAnn().Show();
    EXPECT_FALSE(forms::isLoaded("frmAlmanor"));
    EXPECT_TRUE(forms::isLoaded("frmAnn"));
}

// Without months.txt or hand.cur the page opens all the same, with the
// built-in month names and the standard hand.
TEST_F(AnnTest, MissingMonthsAndCursorFilesHaveStandIns) {
    QFile::remove(folder.file("months.txt"));
    QFile::remove(folder.file("hand.cur"));
    FrmAnn& editor = openPage();
    EXPECT_TRUE(dlg::texts().isEmpty());
    auto* months = editor.ctl<QComboBox>("cboAnnMonth");
    ASSERT_EQ(months->count(), 12);
    EXPECT_EQ(months->itemText(11), "December");
    EXPECT_EQ(list("lstPartner1")->viewport()->cursor().shape(), Qt::PointingHandCursor);
    option(1);
    EXPECT_FALSE(forms::isLoaded("frmAnn"));
}

TEST_F(AnnTest, ListsShowTheHandFromTheCursorFile) {
    openPage();
    const QCursor stored = shared::readCursorFile(folder.file("hand.cur"), Qt::ArrowCursor);
    ASSERT_EQ(stored.shape(), Qt::BitmapCursor);
    for (const char* name : {"lstPartner1", "lstPartner2", "lstDelete"}) {
        const QCursor shown = list(name)->viewport()->cursor();
        EXPECT_EQ(shown.shape(), Qt::BitmapCursor) << name;
        EXPECT_EQ(shown.hotSpot(), stored.hotSpot()) << name;
    }
}

TEST_F(AnnTest, CursorFilesKeepTheirHotSpotAndAnythingElseGivesTheStandIn) {
    QImage hand(32, 32, QImage::Format_ARGB32);
    hand.fill(Qt::white);
    const QString path = folder.file("test.cur");
    ASSERT_TRUE(shared::writeCursorFile(path, hand, QPoint(12, 2)));
    const QCursor read = shared::readCursorFile(path, Qt::ArrowCursor);
    EXPECT_EQ(read.shape(), Qt::BitmapCursor);
    EXPECT_EQ(read.hotSpot(), QPoint(12, 2));

    QFile text(folder.file("text.cur"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a cursor at all, but long enough");
    text.close();
    for (const QString& bad : {folder.file("text.cur"), folder.file("missing.cur"), folder.file("animp.ico")})
        EXPECT_EQ(shared::readCursorFile(bad, Qt::PointingHandCursor).shape(), Qt::PointingHandCursor)
            << bad.toStdString();
}

// The couple handed over is chosen with its date and photo, and the
// hand-over is cleared whether or not it was found.
TEST_F(AnnTest, PreselectsTheHandedOverCoupleAndClearsTheHandOver) {
    woman("Ann", "Able");
    const qint64 mary = woman("Mary", "Jones");
    const qint64 john = man("John", "Jones", {"June", "1", "1990"});
    const qint64 annId = marry(mary, john, {"June", "1", "1990"});
    givePhoto(annId, Qt::blue);
    ASSERT_TRUE(startProgram());
    gSpouse1ID = mary;
    gSpouse2ID = john;
    openPage();
    EXPECT_EQ(text("lblPartner1"), "Jones, Mary");
    EXPECT_EQ(text("lblPartner2"), "Jones, John");
    EXPECT_EQ(chosen("lstPartner1"), "Jones, Mary");
    EXPECT_EQ(chosen("lstPartner2"), "Jones, John");
    EXPECT_EQ(pickers(), (QStringList{"June", "1", "1990"}));
    EXPECT_EQ(shownColour(), QColor(Qt::blue));
    EXPECT_TRUE(enabled("cmdAddPic"));
    EXPECT_EQ(page().currentCouple(), annId);
    EXPECT_EQ(gSpouse1ID, 0);
    EXPECT_EQ(gSpouse2ID, 0);

    // Closed and opened again from the menu: nothing is handed over.
    option(1);
    openPage();
    EXPECT_EQ(text("lblPartner1"), "");
    EXPECT_EQ(chosen("lstPartner2"), "");

    // A handed-over person who is not listed selects nothing.
    gSpouse1ID = 9999;
    option(1);
    openPage();
    EXPECT_EQ(chosen("lstPartner1"), "");
    EXPECT_EQ(gSpouse1ID, 0);
}

TEST_F(AnnTest, ChoosingAMarriedWifeBringsHerHusbandTheDateAndThePhoto) {
    const qint64 mary = woman("Mary", "Jones");
    const qint64 john = man("John", "Jones");
    man("Carl", "Cole");
    const qint64 annId = marry(mary, john, {"June", "1", "1990"});
    // The husband's own copy differs: it is what the pickers end with.
    folder.open()->exec("UPDATE People SET AnnMonth = 'June', AnnDate = NULL, AnnYear = '1991' WHERE PeopleID = ?",
                        {john});
    givePhoto(annId, Qt::green);
    openPage();
    click("lstPartner2", "Cole, Carl");
    EXPECT_FALSE(photo()->hasPicture());
    click("lstPartner1", "Jones, Mary");
    EXPECT_EQ(chosen("lstPartner2"), "Jones, John");
    EXPECT_EQ(text("lblPartner1"), "Jones, Mary");
    EXPECT_EQ(text("lblPartner2"), "Jones, John");
    EXPECT_EQ(pickers(), (QStringList{"June", "", "1991"}));
    EXPECT_EQ(shownColour(), QColor(Qt::green));
    EXPECT_TRUE(photo()->isVisibleTo(&page()));
    EXPECT_EQ(page().currentCouple(), annId);

    // A married man chosen brings his wife along the same way.
    click("lstPartner2", "Cole, Carl");
    EXPECT_EQ(chosen("lstPartner1"), "Jones, Mary");  // she stays
    EXPECT_EQ(pickers(), (QStringList{"", "", ""}));
    EXPECT_FALSE(photo()->hasPicture());
    EXPECT_EQ(page().currentCouple(), std::nullopt);
    option(3);
    click("lstPartner2", "Jones, John");
    EXPECT_EQ(chosen("lstPartner1"), "Jones, Mary");
    EXPECT_EQ(pickers(), (QStringList{"June", "1", "1990"}));  // her copy now
    EXPECT_EQ(shownColour(), QColor(Qt::green));
    // Choosing him again, with her chosen, shows his own copy.
    click("lstPartner2", "Cole, Carl");
    click("lstPartner2", "Jones, John");
    EXPECT_EQ(pickers(), (QStringList{"June", "", "1991"}));
}

TEST_F(AnnTest, ChoosingAnUnmarriedWifeKeepsTheChosenManAndShowsHerOwnDate) {
    woman("Una", "Single", {"May", QVariant(), "2001"});
    man("Carl", "Cole");
    openPage();
    click("lstPartner2", "Cole, Carl");
    click("lstPartner1", "Single, Una");
    EXPECT_EQ(chosen("lstPartner2"), "Cole, Carl");
    EXPECT_EQ(text("lblPartner2"), "Cole, Carl");
    EXPECT_EQ(pickers(), (QStringList{"May", "", "2001"}));
    EXPECT_FALSE(photo()->hasPicture());
    EXPECT_TRUE(enabled("cmdAddPic"));
    EXPECT_TRUE(enabled("cmdDeletePic"));
}

// Her husband's gender is no longer "Male": he is not listed, so nobody is
// chosen for her and no photo shows.
TEST_F(AnnTest, ChoosingAWifeWhoseHusbandIsNotListed) {
    const qint64 mary = woman("Mary", "Jones");
    const qint64 john = person("John", "Jones", "male");
    man("Carl", "Cole");
    const qint64 annId = marry(mary, john, {"June", "1", "1990"});
    givePhoto(annId, Qt::green);
    openPage();
    click("lstPartner1", "Jones, Mary");
    EXPECT_EQ(chosen("lstPartner2"), "");
    EXPECT_EQ(text("lblPartner2"), "");
    EXPECT_EQ(pickers(), (QStringList{"June", "1", "1990"}));
    EXPECT_FALSE(photo()->hasPicture());
    EXPECT_EQ(page().currentCouple(), std::nullopt);
}

// Letters and digits are never typed into a picker; Backspace shortens its
// text; Enter moves from the month to the day and from the day to the year.
TEST_F(AnnTest, DatePickersTakeOnlyPicksEnterAndBackspace) {
    openPage();
    setDate("June", "12", "1999");
    struct Case {
        const char* picker;
        Qt::Key key;
        QStringList after;
        const char* focus;
    };
    const Case cases[] = {
        {"cboAnnMonth", Qt::Key_A, {"June", "12", "1999"}, "cboAnnMonth"},
        {"cboAnnDate", Qt::Key_5, {"June", "12", "1999"}, "cboAnnDate"},
        {"cboAnnYear", Qt::Key_Space, {"June", "12", "1999"}, "cboAnnYear"},
        {"cboAnnYear", Qt::Key_Backspace, {"June", "12", "199"}, "cboAnnYear"},
        {"cboAnnMonth", Qt::Key_Return, {"June", "12", "199"}, "cboAnnDate"},
        {"cboAnnDate", Qt::Key_Enter, {"June", "12", "199"}, "cboAnnYear"},
        {"cboAnnYear", Qt::Key_Return, {"June", "12", "199"}, "cboAnnYear"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picker) + " " + std::to_string(c.key));
        auto* picker = page().ctl<QComboBox>(c.picker);
        userInput::focus(picker);
        userInput::press(Qt::Key_End);
        userInput::press(c.key);
        EXPECT_EQ(pickers(), c.after);
        EXPECT_EQ(page().focusWidget() ? page().focusWidget()->objectName() : QString(), QString(c.focus));
    }
}

TEST_F(AnnTest, OptionsLightUpByTheirBackgroundUnderTheMouse) {
    woman("Ann", "Lee");
    man("Tom", "Lee");
    openPage();
    auto* update = page().ctl<platform::Label>("lblOptions", 0);
    auto* cancel = page().ctl<platform::Label>("lblOptions", 3);
    userInput::moveOver(update);
    EXPECT_EQ(update->backStyle(), 1);
    userInput::moveOver(cancel);
    EXPECT_EQ(update->backStyle(), 0);
    EXPECT_EQ(cancel->backStyle(), 1);
    // Over a list, a picker or a photo button the option stays lit, the
    // buttons both while they wait for a couple and once they work.
    QStringList keptLit = {"lstPartner1", "cboAnnMonth", "cmdAddPic", "cmdDeletePic"};
    for (const QString& over : keptLit) {
        userInput::moveOver(page().ctl<QWidget>(over));
        EXPECT_EQ(cancel->backStyle(), 1) << over.toStdString();
    }
    click("lstPartner1", items("lstPartner1").first());
    ASSERT_TRUE(enabled("cmdAddPic"));
    for (const char* button : {"cmdAddPic", "cmdDeletePic"}) {
        userInput::moveOver(page().ctl<QWidget>(button));
        EXPECT_EQ(cancel->backStyle(), 1) << button;
    }
    // Over the title it goes dark.
    userInput::moveOver(page().ctl<QWidget>("Label1"));
    EXPECT_EQ(cancel->backStyle(), 0);
    userInput::moveOver(page().ctl<platform::Label>("lblOptions", 2));
    userInput::moveOverBackground(&page());
    EXPECT_EQ(page().ctl<platform::Label>("lblOptions", 2)->backStyle(), 0);
}

TEST_F(AnnTest, PickersFollowTheDateFrameWhenThePageIsResized) {
    FrmAnn& editor = openPage();
    editor.parentWidget()->resize(editor.parentWidget()->size() * 1.3);
    settle();
    const int frameWidth = editor.ctl<QWidget>("fraDate")->width();
    for (const char* name : {"cboAnnMonth", "cboAnnDate", "cboAnnYear"})
        EXPECT_EQ(editor.ctl<QWidget>(name)->width(), frameWidth) << name;
}

// A couple saved, then the editor left while another program holds the file
// for longer than the wait: the mark of the statistics is refused, and
// nothing is said of it. The charts count the new couple all the same: while
// the other program still holds the file (the figures shown, the file left
// as it was), and once it has let go (the figures written).
TEST_F(AnnTest, ACoupleSavedBeforeALockOutlastingTheLeavingIsCountedByTheCharts) {
    woman("Mary", "Jones");
    man("John", "Jones");
    openPage();
    click("lstPartner1", "Jones, Mary");
    click("lstPartner2", "Jones, John");
    setDate("June", "", "1990");
    option(0);
    ASSERT_EQ(couples().size(), 1);

    const int wait = platform::lockWaitMs();
    platform::setLockWaitMs(200);
    sqlite3* other = nullptr;
    const auto restore = qScopeGuard([&] {
        sqlite3_close(other);
        platform::setLockWaitMs(wait);
    });
    ASSERT_EQ(sqlite3_open(QFile::encodeName(folder.database()).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN; SELECT count(*) FROM Ann;", nullptr, nullptr, nullptr), SQLITE_OK);
    option(1);  // "<< Main", the mark refused after the wait
    settle();
    EXPECT_FALSE(forms::isLoaded("frmAnn"));
    EXPECT_TRUE(dlg::texts().isEmpty());

    const auto june = [this] {
        clickLabel(frmIntro().ctl<platform::Label>("lblOptions", 2));
        auto* charts = forms::ifLoaded<FrmCharts>();
        if (!charts) return -1.0;
        userInput::clickBox(charts->ctl<QRadioButton>("optChoices", 3));  // anniversaries by month
        const double count = charts->mscChart->pointValues().value(5, -1);
        clickLabel(charts->ctl<platform::Label>("lblOptions", 0));  // "<< Main"
        return count;
    };
    EXPECT_EQ(june(), 1) << "held by the other program";
    EXPECT_EQ(folder.open()->scalar("SELECT Total FROM TotalAnn WHERE Month = 'Jun'").toInt(), 0);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(june(), 1) << "let go";
    EXPECT_EQ(folder.open()->scalar("SELECT Total FROM TotalAnn WHERE Month = 'Jun'").toInt(), 1);
    EXPECT_TRUE(dlg::texts().isEmpty());
}

// Closing rebuilds the monthly statistics, clears the hand-over and gives the
// database menu items back, whichever way the page is left.
TEST_F(AnnTest, ClosingCountsTheCouplesAndGivesTheMenusBack) {
    marry(woman("A", "A"), man("B", "B"), {"March", "1", "1990"});
    marry(woman("C", "C"), man("D", "D"), {"March", QVariant(), QVariant()});
    marry(woman("E", "E"), man("F", "F"), {"May", "2", "2000"});
    marry(woman("G", "G"), man("H", "H"));
    struct Case {
        const char* how;
        std::function<void()> leave;
        const char* next;
    };
    const Case cases[] = {
        {"<< Main", [&] { option(1); }, "frmIntro"},
        {"If not listed, click here", [&] { option(4); }, "frmNew"},
        {"the menu", [&] { menu("mnuPersonal")->trigger(); }, "frmNew"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        folder.open()->exec("UPDATE TotalAnn SET Total = 9");
        openPage();
        gSpouse1ID = 5;
        c.leave();
        EXPECT_FALSE(forms::isLoaded("frmAnn"));
        EXPECT_TRUE(forms::loadedByName(c.next)->isShown());
        EXPECT_EQ(gSpouse1ID, 0);
        EXPECT_EQ(gSpouse2ID, 0);
        modConvert::CountStatistics();  // as the charts count them when they open
        EXPECT_EQ(folder.open()->rows("SELECT Month, Total FROM TotalAnn WHERE Total <> 0 ORDER BY Month"),
                  (QList<QVariantList>{{"Mar", 2}, {"May", 1}}));
        if (std::string(c.next) == "frmIntro") {
            EXPECT_TRUE(menu("mnuCompact")->isEnabled());
            EXPECT_TRUE(menu("mnuBackup")->isEnabled());
        }
    }
}

}  // namespace

namespace {

// A wife whose row is on a damaged page of the people brings her husband, as
// the couple the file holds says, not the man chosen before: the page reads
// the file's salvaged copy, which keeps her with her names.
TEST_F(AnnTest, OnADamagedPageAWifeStillBringsHerHusband) {
    QList<std::pair<qint64, qint64>> pairs;
    for (int i = 0; i < 60; ++i) {
        const qint64 wife = folder.addPerson(QStringLiteral("W%1").arg(i, 2, 10, QChar('0')), "Lee",
                                             {{"Gender", "Female"}, {"Notes", QString(600, QChar('n'))}});
        const qint64 husband = folder.addPerson(QStringLiteral("H%1").arg(i, 2, 10, QChar('0')), "Lee",
                                                {{"Gender", "Male"}, {"Notes", QString(600, QChar('n'))}});
        marry(wife, husband);
        pairs.append({wife, husband});
    }
    man("Carl", "Cole");
    shared::indexPeopleOrders(*folder.open());
    const QList<qint64> leaves = folder.leafPages("People");
    ASSERT_GT(leaves.size(), 10);
    ASSERT_TRUE(folder.damagePage(leaves[10]));
    // A wife whose own row no longer reads.
    int lost = -1;
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(folder.database()).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    for (int i = 0; i < pairs.size() && lost < 0; ++i) {
        const QByteArray sql = "SELECT * FROM People WHERE PeopleID = " + QByteArray::number(pairs[i].first);
        if (sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) lost = i;
    }
    sqlite3_close(raw);
    ASSERT_GE(lost, 0);
    platform::forgetNotWritten();

    openPage();
    click("lstPartner2", "Cole, Carl");
    click("lstPartner1", QStringLiteral("Lee, W%1").arg(lost, 2, 10, QChar('0')));
    EXPECT_EQ(chosen("lstPartner2"), QStringLiteral("Lee, H%1").arg(lost, 2, 10, QChar('0')));
}

}  // namespace

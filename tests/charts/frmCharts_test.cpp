// The charts page driven as a user drives it: people and couples in the
// database, the page opened from the main page, a statistic and a chart
// type chosen, the chart read back point by point and drawn to a picture.

#include "charts/frmCharts.h"
#include "person_editor/frmNew.h"
#include "platform/widgets/chart.h"
#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "platform/widgets/guard.h"
#include "programfolder.h"
#include "userInput.h"
#include "visualText.h"
#include "shell/app.h"
#include "shell/frmIntro.h"
#include "shell/mdiAlmanor.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QPieSeries>
#include <QPieSlice>
#include <QProcess>
#include <QRadioButton>
#include <QSet>
#include <QStandardPaths>
#include <QStyle>
#include <QTest>
#include <QToolTip>

namespace forms = platform::forms;
namespace dlg = platform::dialogs::test;
using platform::Chart;
using platform::Label;

namespace {

enum Statistic { ByCity = 0, ByAge = 1, Birthdays = 2, Anniversaries = 3, ByProvince = 4 };
enum Type { Bars = 0, Circles = 1 };

const QStringList kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const QStringList kAgeClasses = {"<10",   "10-19", "20-29", "30-39", "40-49",
                                 "50-59", "60-69", "70-79", "80-89", ">89"};

class ChartsTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_TRUE(startProgram());
    }

    FrmCharts& openPage() {
        clickLabel(frmIntro().ctl<Label>("lblOptions", 2));
        auto* p = forms::ifLoaded<FrmCharts>();
        EXPECT_NE(p, nullptr);
        return *p;
    }
    static FrmCharts& page() { return *forms::ifLoaded<FrmCharts>(); }
    static Chart& chart() { return *page().mscChart; }
    static void choose(Statistic s) { userInput::clickBox(page().ctl<QRadioButton>("optChoices", s)); }
    static void chooseType(Type t) { userInput::clickBox(page().ctl<QRadioButton>("optOptions", t)); }
    static void backToMain() { clickLabel(page().ctl<Label>("lblOptions", 0)); }

    // Every point of the chart as "label=value", in order.
    static QStringList points() {
        const QStringList labels = chart().pointLabels();
        const QList<double> values = chart().pointValues();
        EXPECT_EQ(labels.size(), values.size());
        QStringList out;
        for (int i = 0; i < std::min(labels.size(), values.size()); ++i)
            out << QStringLiteral("%1=%2").arg(labels[i]).arg(values[i]);
        return out;
    }
    static QStringList titled(const QStringList& labels, const QList<int>& values) {
        QStringList out;
        for (int i = 0; i < labels.size(); ++i) out << QStringLiteral("%1=%2").arg(labels[i]).arg(values.value(i));
        return out;
    }
    static QString titles() {
        return chart().axisTitle(Chart::ValueAxis) + " / " + chart().axisTitle(Chart::CategoryAxis);
    }

    void addPerson(const QVariant& city, const QVariant& province, QVariantMap more = {}) {
        more.insert("City", city);
        more.insert("Province", province);
        folder.addPerson("Ann", "Lee", more);
    }
    // A text without the marks that set its direction, which show nothing.
    static QString readable(QString text) {
        text.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
        return text;
    }
    // The texts the chart draws now (labels, titles), as the user reads them.
    static QStringList drawnTexts() {
        settle();
        chart().grab();  // lays the chart out as drawing does
        QStringList out;
        for (QGraphicsItem* item : chart().scene()->items())
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
                if (!text->toPlainText().isEmpty()) out << readable(text->toPlainText());
        return out;
    }
    // The person editor rebuilds the statistics tables as it closes.
    void rebuildStatistics() {
        menu("mnuPersonal")->trigger();
        clickLabel(frmNew().ctl<Label>("lblOptions", 2));  // "<< Main"
        settle();
    }
    bool databaseItemsEnabled() { return menu("mnuCompact")->isEnabled() && menu("mnuBackup")->isEnabled(); }
};

TEST_F(ChartsTest, OpensWithNothingChosenAndTheChartOutOfView) {
    FrmCharts& p = openPage();
    EXPECT_TRUE(p.isShown());
    EXPECT_EQ(p.windowTitle(), "Charts");
    for (const char* name : {"optOptions", "optChoices"})
        for (QObject* o : p.controlArray(name)) EXPECT_FALSE(qobject_cast<QRadioButton*>(o)->isChecked()) << name;
    EXPECT_TRUE(p.mscChart->isHidden());
    EXPECT_TRUE(p.adoCharts->isHidden());
    // The stored theme is Sports: its picture sits in the lower middle of the page.
    auto* picture = p.ctl<platform::Image>("imgTheme");
    EXPECT_TRUE(picture->hasPicture());
    EXPECT_FALSE(picture->isHidden());
    EXPECT_GT(picture->geometry().center().y(), p.height() / 2);
    EXPECT_NEAR(picture->geometry().center().x(), p.width() / 2, p.width() / 10);
    EXPECT_TRUE(dlg::texts().isEmpty());
}

TEST_F(ChartsTest, CaptionsAsDesigned) {
    FrmCharts& p = openPage();
    const QList<std::pair<const char*, const char*>> captions = {
        {"lblTitle", " Charts"},
        {"Label6", "& s t a t s"},
        {"lblOptions(0)", "<< Main"},
        {"lblType", " Create a chart..."},
        {"optOptions(0)", "Bar chart"},
        {"optOptions(1)", "Circles"},
        {"optChoices(0)", "People by city"},
        {"optChoices(1)", "People by age"},
        {"optChoices(2)", "Birthdays by month"},
        {"optChoices(3)", "Anniversaries by month"},
        {"optChoices(4)", "People by State/Province"},
    };
    for (const auto& [name, caption] : captions) {
        QObject* c = p.control(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->property("text").toString(), caption) << name;
    }
    // The option buttons sit flush on their tinted boxes.
    for (const char* name : {"optOptions(1)", "optChoices(4)"}) {
        auto* option = p.ctl<QWidget>(name);
        const QImage drawn = option->grab().toImage();
        EXPECT_EQ(drawn.pixelColor(drawn.width() - 2, drawn.height() / 2), QColor(0xFA, 0xF7, 0xF1)) << name;
    }
}

TEST_F(ChartsTest, CitiesAndProvincesCountedWithoutRegardToCaseAndWithoutNull) {
    addPerson("paris", "ontario");
    addPerson("Lyon", QVariant());
    addPerson("PARIS", "Ontario");
    addPerson(QVariant(), "Quebec");
    addPerson("Paris", QVariant());
    addPerson(QVariant(), QVariant());
    openPage();

    choose(ByCity);
    EXPECT_FALSE(chart().isHidden());
    // One point per city under the spelling of the first person who lives there.
    EXPECT_EQ(points(), QStringList({"Lyon=1", "paris=3"}));
    EXPECT_EQ(titles(), "People / City");

    choose(ByProvince);
    EXPECT_EQ(points(), QStringList({"ontario=2", "Quebec=1"}));
    EXPECT_EQ(titles(), "People / State/Province");
    EXPECT_TRUE(dlg::texts().isEmpty());
}

// A chart with nothing to count says so in its area, in both types, in
// place of an empty pie or bars over an empty scale.
TEST_F(ChartsTest, NothingToCountIsSaidInPlaceOfTheChart) {
    addPerson(QVariant(), QVariant());
    FrmCharts& p = openPage();
    p.mscChart->resize(600, 400);
    const struct {
        Statistic statistic;
        Type type;
    } cases[] = {{ByCity, Bars}, {ByCity, Circles}, {Birthdays, Circles}, {ByAge, Bars}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("statistic %1, type %2").arg(c.statistic).arg(c.type).toStdString());
        chooseType(c.type);
        choose(c.statistic);
        EXPECT_FALSE(chart().isHidden());
        EXPECT_TRUE(points().isEmpty());
        EXPECT_TRUE(chart().chart()->axes().isEmpty()) << "no scale without figures";
        EXPECT_EQ(drawnTexts(), QStringList{Chart::kNothingToShow});
    }
    EXPECT_TRUE(dlg::texts().isEmpty());

    // Once there is something to count, the chart comes back in place of the sentence.
    addPerson("Leeds", QVariant());
    choose(ByAge);
    choose(ByCity);
    EXPECT_EQ(points(), QStringList{"Leeds=1"});
    EXPECT_FALSE(drawnTexts().contains(Chart::kNothingToShow));
}

// One month with birthdays among eleven without: the pie is one whole wedge,
// with no line drawn from its centre by the empty months.
TEST_F(ChartsTest, OneWedgeAmongEmptyOnesIsAWholeDisc) {
    addPerson("Leeds", QVariant(), {{"BirthMonth", "March"}, {"BirthYear", "1990"}});
    rebuildStatistics();
    FrmCharts& p = openPage();
    p.mscChart->resize(600, 400);
    chooseType(Circles);
    choose(Birthdays);
    settle();
    QGraphicsView& view = *p.mscChart;
    const QRectF plot = chart().chart()->plotArea();
    const QPoint centre =
        view.viewport()->mapTo(&view, view.mapFromScene(chart().chart()->mapToScene(plot.center())));
    const int radius = int(0.7 * std::min(plot.width(), plot.height()) / 2);
    const QImage pie = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor march = Chart::wedgeColour(2);
    // Upwards from the centre, where the wedges of 0 begin and end, and to the right.
    for (const QPoint step : {QPoint(0, -1), QPoint(1, 0)}) {
        int other = 0;
        for (int k = radius / 10; k < radius * 9 / 10; ++k)
            other += pie.pixelColor(centre + step * k) != march;
        EXPECT_EQ(other, 0) << "from the centre towards " << step.x() << "," << step.y();
    }
}

// The monthly and age charts show the statistics tables counted as the page
// opens, from what the file holds then: people and couples another program
// wrote (here, before the start) are counted without an editor's leaving.
TEST_F(ChartsTest, TablesChartsCountWhatTheFileHoldsAsThePageOpens) {
    addPerson("Leeds", QVariant(), {{"BirthMonth", "March"}, {"BirthYear", "2020"}});  // 6 in 2026
    addPerson("Leeds", QVariant(), {{"BirthMonth", "March"}, {"BirthYear", "1990"}});  // 36
    addPerson("Leeds", QVariant(), {{"BirthMonth", "December"}, {"BirthYear", "1930"}});  // 96
    addPerson("Leeds", QVariant(), {{"BirthMonth", QVariant()}, {"BirthYear", QVariant()}});
    folder.open()->exec("INSERT INTO Ann (AnnMonth) VALUES ('June'), ('June'), ('January'), (NULL)");

    const struct {
        Statistic statistic;
        QStringList points;
        QString titles;
    } cases[] = {
        {Birthdays, titled(kMonths, {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1}), "Birthdays / Month"},
        {ByAge, titled(kAgeClasses, {1, 0, 0, 1, 0, 0, 0, 0, 0, 1}), "People / Age group"},
        {Anniversaries, titled(kMonths, {1, 0, 0, 0, 0, 2}), "Anniversaries / Month"},
    };
    openPage();
    for (Type type : {Bars, Circles}) {
        chooseType(type);
        for (const auto& c : cases) {
            SCOPED_TRACE(QStringLiteral("statistic %1, type %2").arg(c.statistic).arg(type).toStdString());
            choose(c.statistic);
            EXPECT_EQ(points(), c.points);
            EXPECT_EQ(titles(), c.titles);
        }
    }
    EXPECT_EQ(folder.open()->scalar("SELECT Total FROM TotalBirthdays WHERE Month = 'Mar'").toInt(), 2)
        << "the counted figures are the file's";
    // Counted as the page opens: not again at each choice.
    addPerson("Leeds", QVariant(), {{"BirthMonth", "July"}});
    choose(Birthdays);
    EXPECT_EQ(points(), cases[0].points);
    EXPECT_TRUE(dlg::texts().isEmpty());
}

// A change another program makes (the sqlite3 shell) while the program runs
// is counted at the charts' next opening.
TEST_F(ChartsTest, AChangeByAnotherProgramIsCountedAtTheNextOpening) {
    const QString shell = QStandardPaths::findExecutable("sqlite3");
    ASSERT_FALSE(shell.isEmpty()) << "scripts/deps installs the sqlite3 shell";
    addPerson("Leeds", QVariant(), {{"BirthMonth", "March"}});
    openPage();
    choose(Birthdays);
    EXPECT_EQ(points().value(2), "Mar=1");
    backToMain();

    QProcess sqlite;
    sqlite.start(shell, {folder.database(), "INSERT INTO People (FirstName, BirthMonth) VALUES ('Cy', 'March');"
                                            "INSERT INTO Ann (AnnMonth) VALUES ('May');"});
    ASSERT_TRUE(sqlite.waitForFinished(30000));
    ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();

    openPage();
    choose(Birthdays);
    EXPECT_EQ(points().value(2), "Mar=2");
    choose(Anniversaries);
    EXPECT_EQ(points().value(4), "May=1");
}

// On a file that cannot be written (where no index could be made either) the
// charts count everyone and show the right figures; the tables stay as the
// file holds them.
TEST_F(ChartsTest, OnAFileThatCannotBeWrittenTheFiguresAreCountedAndTheTablesLeftAlone) {
    kinfolio::stop();
    addPerson("Leeds", QVariant(), {{"BirthMonth", "March"}, {"BirthYear", "1990"}});
    folder.open()->exec("UPDATE TotalBirthdays SET Total = 7");
    for (const char* index : {"PeopleByBirthMonth", "PeopleByBirthYear"})
        folder.open()->exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(index));
    const ReadOnlyFile readOnly(folder.database());
    if (!readOnly.applied()) GTEST_SKIP() << "the database file cannot be made read-only here";
    ASSERT_TRUE(startProgram());
    dlg::clear();

    openPage();
    choose(Birthdays);
    EXPECT_EQ(points(), titled(kMonths, {0, 0, 1}));
    choose(ByAge);
    EXPECT_EQ(points(), titled(kAgeClasses, {0, 0, 0, 1}));
    EXPECT_TRUE(dlg::texts().isEmpty());
    EXPECT_EQ(folder.open()->rows("SELECT DISTINCT Total FROM TotalBirthdays"), QList<QVariantList>{{qint64(7)}});
}

TEST_F(ChartsTest, TypeIsKeptAcrossStatisticsAndStatisticAcrossTypes) {
    addPerson("Leeds", "Yorkshire");
    addPerson("York", "Yorkshire");
    FrmCharts& p = openPage();

    // A type chosen first shows nothing yet; the first statistic is drawn in it.
    chooseType(Circles);
    EXPECT_TRUE(p.mscChart->isHidden());
    choose(ByCity);
    EXPECT_FALSE(p.mscChart->isHidden());
    EXPECT_EQ(chart().chartType(), Chart::Pie2d);
    EXPECT_EQ(points(), QStringList({"Leeds=1", "York=1"}));

    chooseType(Bars);
    EXPECT_EQ(chart().chartType(), Chart::Bar2d);
    EXPECT_EQ(points(), QStringList({"Leeds=1", "York=1"}));
    EXPECT_EQ(titles(), "People / City");

    choose(ByProvince);
    EXPECT_EQ(chart().chartType(), Chart::Bar2d);
    EXPECT_EQ(points(), QStringList({"Yorkshire=2"}));

    // The axis titles come back with the bars after a pie.
    chooseType(Circles);
    chooseType(Bars);
    EXPECT_EQ(titles(), "People / State/Province");
    QStringList drawnTitles;
    for (QAbstractAxis* axis : chart().chart()->axes()) drawnTitles << axis->titleText();
    drawnTitles.sort();
    EXPECT_EQ(drawnTitles, QStringList({"People", "State/Province"}));
}

// Drawn to a picture, each type shows its data: bars in the bar colour, and
// one wedge per record in its own colour.
TEST_F(ChartsTest, EachTypeDrawsItsPoints) {
    for (int i = 0; i < 3; ++i) addPerson("Leeds", QVariant());
    addPerson("York", QVariant());
    addPerson("Hull", QVariant());
    FrmCharts& p = openPage();
    choose(ByCity);
    p.mscChart->resize(600, 400);

    auto pixelsOf = [](const QImage& image, const QColor& colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour;
        return n;
    };
    const QImage bars = p.mscChart->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(pixelsOf(bars, Chart::barColour()), 2000);
    EXPECT_GT(pixelsOf(bars, QColor(253, 253, 248)), 2000) << "the plot's backdrop";

    chooseType(Circles);
    const QImage pie = p.mscChart->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QList<int> wedges;
    for (int i = 0; i < 3; ++i) wedges << pixelsOf(pie, Chart::wedgeColour(i));
    for (int i = 0; i < 3; ++i) EXPECT_GT(wedges[i], 500) << "wedge " << i;
    EXPECT_GT(wedges[1], wedges[0] * 2) << "Hull (1), Leeds (3), York (1)";
}

// Labels too crowded to read are left out until the chart is wide enough.
TEST_F(ChartsTest, CrowdedCityLabelsAreLeftOutUntilTheyFit) {
    for (int i = 0; i < 30; ++i) addPerson(QStringLiteral("Town %1").arg(i, 2, 10, QLatin1Char('0')), QVariant());
    FrmCharts& p = openPage();
    p.mscChart->resize(400, 300);
    choose(ByCity);
    EXPECT_EQ(points().size(), 30);
    EXPECT_FALSE(chart().categoryLabelsShown());
    p.mscChart->resize(800, 300);
    EXPECT_TRUE(chart().categoryLabelsShown());
    addPerson(QVariant(), "Yorkshire");
    choose(ByProvince);
    p.mscChart->resize(400, 300);
    EXPECT_TRUE(chart().categoryLabelsShown());
}

// Labels and titles are drawn as written, never read as markup.
TEST_F(ChartsTest, LabelsAndTitlesAreDrawnAsWritten) {
    addPerson("<b>Tom</b> & Ann's", QVariant(), {{"BirthYear", "1990"}});
    addPerson("<b>Tom</b> & Ann's", QVariant());
    rebuildStatistics();
    FrmCharts& p = openPage();
    p.mscChart->resize(600, 400);

    const struct {
        Statistic statistic;
        Type type;
        QStringList drawn;
    } cases[] = {
        {ByAge, Bars, {"<10", "10-19", ">89", "Age group", "People"}},
        {ByCity, Bars, {"<b>Tom</b> & Ann's", "City", "People"}},
        {ByCity, Circles, {"<b>Tom</b> & Ann's: 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("statistic %1, type %2").arg(c.statistic).arg(c.type).toStdString());
        chooseType(c.type);
        choose(c.statistic);
        const QStringList drawn = drawnTexts();
        for (const QString& text : c.drawn) EXPECT_TRUE(drawn.contains(text)) << text.toStdString() << " among " << drawn.join(" | ").toStdString();
    }
}

// A wedge's label reads "city: count" whatever the script of the city: a
// right-to-left name keeps its count after it, as a Latin one does.
TEST_F(ChartsTest, WedgeLabelsKeepTheCountAfterARightToLeftName) {
    const QString cities[] = {"Wien", QString::fromUtf8("תל אביב"), QString::fromUtf8("عمان")};
    for (const QString& city : cities) addPerson(city, QVariant());
    rebuildStatistics();
    FrmCharts& p = openPage();
    p.mscChart->resize(600, 400);
    chooseType(Circles);
    choose(ByCity);
    settle();
    chart().grab();
    QStringList seen;
    for (QGraphicsItem* item : chart().scene()->items())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible() && !text->toPlainText().isEmpty())
            seen << visualText(text->document()->firstBlock());
    for (const QString& city : cities) {
        const QString expected = (city == "Wien" ? city : seenRightToLeft(city)) + ": 1";
        EXPECT_TRUE(seen.contains(expected)) << expected.toStdString() << " among " << seen.join(" | ").toStdString();
    }
}

// The tip shown now, or null.
const QLabel* shownTip() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "qtooltip_label" && w->isVisible()) return qobject_cast<QLabel*>(w);
    return nullptr;
}

// The middle of the chart's plot area, where its one bar or its whole disc
// lies, in its window's coordinates.
QPoint plotMiddle(Chart& chart) {
    const QPoint onPoint = chart.mapFromScene(chart.chart()->mapToScene(chart.chart()->plotArea().center()));
    return chart.viewport()->mapTo(chart.window(), onPoint);
}

// The tip of the bar under the pointer names its point as written.
TEST_F(ChartsTest, BarTipIsPlainText) {
    addPerson("<b>Tom</b> & Ann's", QVariant());
    openPage();
    choose(ByCity);
    settle();
    userInput::moveTo(chart().window(), plotMiddle(chart()));
    const QLabel* tip = shownTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(platform::shownText(*tip), "<b>Tom</b> & Ann's: 1");
}

// A bar's or a wedge's tip stays while the pointer rests on it, past the
// moment the application asks the widget under a resting pointer for its tip;
// gone (its time up), a small move within the same bar brings it back.
TEST_F(ChartsTest, TipStaysWhileThePointerRestsOnItsPoint) {
    addPerson("Leeds", QVariant());
    openPage();
    for (Type type : {Bars, Circles}) {
        SCOPED_TRACE(type);
        chooseType(type);
        choose(ByCity);
        settle();
        // Moves as the window system delivers them, so the application
        // times the pointer's rest.
        QWidget* window = chart().window();
        const QPoint point = plotMiddle(chart());
        QTest::mouseMove(window, point);
        ASSERT_NE(shownTip(), nullptr);
        const int wakeUp = chart().viewport()->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay);
        QTest::qWait(wakeUp + 800);
        ASSERT_NE(shownTip(), nullptr);
        EXPECT_EQ(platform::shownText(*shownTip()), "Leeds: 1");

        QToolTip::hideText();
        QTRY_COMPARE(shownTip(), nullptr);
        QTest::mouseMove(window, point + QPoint(2, 1));
        QTRY_VERIFY_WITH_TIMEOUT(shownTip() != nullptr, 10000);
        EXPECT_EQ(platform::shownText(*shownTip()), "Leeds: 1");
        QToolTip::hideText();
        QTRY_COMPARE(shownTip(), nullptr);
    }
}

// Cities too many for their labels leave the labels out, never the axis title.
TEST_F(ChartsTest, CrowdedCitiesKeepTheirAxisTitle) {
    for (int i = 0; i < 200; ++i) addPerson(QStringLiteral("Town %1").arg(i, 3, 10, QLatin1Char('0')), QVariant());
    FrmCharts& p = openPage();
    choose(ByCity);
    for (int width : {300, 705, 1200}) {
        SCOPED_TRACE(width);
        p.mscChart->resize(width, 385);
        const QStringList drawn = drawnTexts();
        EXPECT_TRUE(drawn.contains("City")) << drawn.join(" | ").toStdString();
        EXPECT_TRUE(drawn.contains("People")) << drawn.join(" | ").toStdString();
    }
}

TEST_F(ChartsTest, ThinWedgesLeaveTheirLabelsOut) {
    for (int i = 0; i < 120; ++i) addPerson("Leeds", QVariant());
    addPerson("York", QVariant());
    openPage();
    chooseType(Circles);
    choose(ByCity);
    QStringList labelled;
    for (QAbstractSeries* series : chart().chart()->series())
        for (QPieSlice* slice : qobject_cast<QPieSeries*>(series)->slices())
            if (slice->isLabelVisible()) labelled << slice->label();
    EXPECT_EQ(labelled, QStringList{"Leeds: 120"});
}

TEST_F(ChartsTest, TipsOnAndOff) {
    const QStringList optionTips = {"optOptions(0)=Information is presented as a bar graph",
                                    "optOptions(1)=Information is presented as pie charts",
                                    "optChoices(0)=Plots number of people in each city ",
                                    "optChoices(1)=Plots number of people in each age class",
                                    "optChoices(2)=Plots number of birthdays in each month",
                                    "optChoices(3)=Plots number of anniversaries in each month",
                                    "optChoices(4)=Plots number of people in each state or province",
                                    "lblOptions(0)=Go back to the main page"};
    const QStringList storedTips = {"fraChoices=Select the information that you would like to view",
                                    "fraCity=Select the type of chart "};
    auto tips = [] {
        QStringList out;
        for (const char* name : {"optOptions(0)", "optOptions(1)", "optChoices(0)", "optChoices(1)", "optChoices(2)",
                                 "optChoices(3)", "optChoices(4)", "lblOptions(0)", "fraChoices", "fraCity"}) {
            const QString tip = page().ctl<QWidget>(name)->toolTip();
            if (!tip.isEmpty()) out << QStringLiteral("%1=%2").arg(name, tip);
        }
        return out;
    };
    auto anyTip = [] {
        for (QObject* c : page().controls())
            if (auto* w = qobject_cast<QWidget*>(c); w && !w->toolTip().isEmpty()) return true;
        return false;
    };

    openPage();
    EXPECT_EQ(tips(), optionTips + storedTips);

    menu("mnuToolTips(0)")->trigger();
    EXPECT_FALSE(anyTip());
    menu("mnuToolTips(1)")->trigger();
    EXPECT_EQ(tips(), optionTips);

    backToMain();
    menu("mnuToolTips(0)")->trigger();
    openPage();
    EXPECT_FALSE(anyTip());
}

TEST_F(ChartsTest, DatabaseItemsAreHeldBackExactlyWhileThePageIsLoaded) {
    EXPECT_TRUE(databaseItemsEnabled());
    openPage();
    EXPECT_FALSE(databaseItemsEnabled());
    chooseType(Circles);
    choose(ByAge);
    backToMain();  // at once, without a question
    EXPECT_TRUE(dlg::shown().isEmpty());
    EXPECT_FALSE(forms::isLoaded("frmCharts"));
    EXPECT_TRUE(frmIntro().isShown());
    EXPECT_TRUE(databaseItemsEnabled());

    // Opened again, the page starts afresh.
    FrmCharts& again = openPage();
    EXPECT_TRUE(again.mscChart->isHidden());
    EXPECT_FALSE(again.ctl<QRadioButton>("optOptions", Circles)->isChecked());
    menu("mnuLists(0)")->trigger();  // another page in its place
    EXPECT_FALSE(forms::isLoaded("frmCharts"));
}

TEST_F(ChartsTest, HoverLightsMainAndTheChartPutsItOut) {
    addPerson("Leeds", QVariant());
    FrmCharts& p = openPage();
    choose(ByCity);
    auto* back = p.ctl<Label>("lblOptions", 0);
    moveMouseOver(back);
    EXPECT_EQ(back->backStyle(), 1);
    moveMouseOver(p.mscChart->viewport());
    EXPECT_EQ(back->backStyle(), 0);
    moveMouseOver(back);
    moveMouseOver(p.ctl<QWidget>("lblTitle"));
    EXPECT_EQ(back->backStyle(), 0);
}

TEST_F(ChartsTest, LayoutFollowsThePageButNotWhileMinimised) {
    FrmCharts& p = openPage();
    choose(Birthdays);
    auto expectInProportion = [&p] {
        const QRect g = p.mscChart->geometry();
        EXPECT_NEAR(double(g.x()) / p.width(), 240.0 / 10935, 0.005);
        EXPECT_NEAR(double(g.y()) / p.height(), 1920.0 / 7860, 0.005);
        EXPECT_NEAR(double(g.width()) / p.width(), 10575.0 / 10935, 0.005);
        EXPECT_NEAR(double(g.height()) / p.height(), 5775.0 / 7860, 0.005);
    };
    const QSize first = p.size();
    mdiAlmanor().resize(mdiAlmanor().width() + 300, mdiAlmanor().height() + 200);
    settle();
    EXPECT_GT(p.width(), first.width());
    expectInProportion();
    EXPECT_TRUE(p.ctl<platform::Image>("imgTheme")->stretch());

    mdiAlmanor().setWindowStateVb(MdiAlmanor::Minimized);
    const QRect laidOut = p.mscChart->geometry();
    p.resize(p.width() - 200, p.height() - 200);
    EXPECT_EQ(p.mscChart->geometry(), laidOut);

    mdiAlmanor().setWindowStateVb(MdiAlmanor::Normal);
    mdiAlmanor().resize(mdiAlmanor().width() - 100, mdiAlmanor().height() - 100);
    settle();
    expectInProportion();
}

// A statistic whose records cannot be read tells the user and leaves the
// page usable: the chart goes out of view until a statistic is drawn again.
TEST_F(ChartsTest, FailedStatisticIsToldAndThePageGoesOn) {
    addPerson("Leeds", QVariant());
    openPage();
    folder.open()->exec("DROP TABLE TotalAge");
    choose(ByAge);
    EXPECT_EQ(dlg::texts(), QStringList{platform::kGeneralError});
    EXPECT_TRUE(chart().isHidden());
    EXPECT_TRUE(points().isEmpty());

    choose(ByCity);
    EXPECT_FALSE(chart().isHidden());
    EXPECT_EQ(points(), QStringList{"Leeds=1"});
    EXPECT_EQ(dlg::texts().size(), 1);
}

TEST_F(ChartsTest, MissingDatabaseFileIsToldAndTheNextChoiceReadsItAgain) {
    addPerson("Leeds", QVariant());
    openPage();
    ASSERT_TRUE(QFile::rename(folder.database(), folder.file("away.mdb")));
    choose(ByCity);
    EXPECT_EQ(dlg::texts(), QStringList{QStringLiteral("The database file %1 could not be found.").arg(folder.database())});
    EXPECT_TRUE(chart().isHidden());

    ASSERT_TRUE(QFile::rename(folder.file("away.mdb"), folder.database()));
    choose(ByProvince);
    choose(ByCity);
    EXPECT_EQ(points(), QStringList{"Leeds=1"});
    EXPECT_EQ(dlg::texts().size(), 1);
}

}  // namespace

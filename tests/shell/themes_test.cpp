// The Themes menu: the stored choice, the check marks and the look of the
// windows that are loaded, at start-up and while pages and dialogs are open.

#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "platform/widgets/twips.h"
#include "programfolder.h"
#include "shared/globals.h"
#include "shell/app.h"
#include "shell/frmIntro.h"
#include "shell/mdiAlmanor.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QTimer>

namespace forms = platform::forms;
using platform::Image;
using platform::Label;
using platform::Shape;

namespace {

constexpr unsigned kWhite = 0xFFFFFF;
constexpr unsigned kCream = 0xE9F9FF;

class ThemesMenuTest : public ProgramTest {
protected:
    void chooseTheme(int index) { menu(QStringLiteral("mnuTheme(%1)").arg(index))->trigger(); }
    QList<int> checkedThemes() {
        QList<int> checked;
        for (int i = 0; i < 6; ++i)
            if (menu(QStringLiteral("mnuTheme(%1)").arg(i))->isChecked()) checked << i;
        return checked;
    }
    static unsigned background(const QString& window) {
        auto* form = dynamic_cast<platform::Form*>(forms::loadedByName(window));
        return form ? form->backColor() : 0x1000000;
    }
    static unsigned clientAreaColour() {
        return platform::toBgr(forms::ifLoaded<MdiAlmanor>()->mdiArea()->background().color());
    }
    bool mainPageShows(const QString& file) {
        const QPixmap& shown = frmIntro().ctl<Image>("imgTheme")->picture();
        const QImage expected(folder.file("themes/" + file));
        return !shown.isNull() && !expected.isNull() &&
               shown.toImage().convertToFormat(QImage::Format_RGB32) ==
                   expected.convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(ThemesMenuTest, ChoiceIsStoredCheckedAndRestylesTheMainWindowAndPage) {
    ASSERT_TRUE(startProgram());
    chooseTheme(5);
    EXPECT_EQ(option("Theme").toInt(), 5);
    EXPECT_EQ(checkedThemes(), QList<int>{5});
    EXPECT_EQ(background("frmIntro"), kCream);
    EXPECT_EQ(clientAreaColour(), kCream);
    EXPECT_FALSE(frmIntro().ctl<Image>("imgTheme")->hasPicture());
    EXPECT_EQ(frmIntro().ctl<Shape>("shpLabels")->borderStyle(), 0);

    chooseTheme(2);
    EXPECT_EQ(option("Theme").toInt(), 2);
    EXPECT_EQ(checkedThemes(), QList<int>{2});
    EXPECT_EQ(background("frmIntro"), kWhite);
    EXPECT_EQ(clientAreaColour(), kWhite);
    EXPECT_TRUE(mainPageShows("guitarw.png"));
    EXPECT_EQ(frmIntro().ctl<Shape>("shpLabels")->borderStyle(), 0) << "no theme switches the outline on again";
}

// Each editor wears its own picture of the theme chosen, also when it was
// read while the page read its names, and a picture file changed between
// openings is read again.
TEST_F(ThemesMenuTest, TheEditorsWearThePictureOfTheThemeChosen) {
    ASSERT_TRUE(startProgram());
    const auto wears = [this](const char* page, const QString& file) {
        auto* form = dynamic_cast<platform::Form*>(forms::loadedByName(page));
        const QImage expected(folder.file("themes/" + file));
        return form && !form->picture().isNull() && !expected.isNull() &&
               form->picture().toImage().convertToFormat(QImage::Format_RGB32) ==
                   expected.convertToFormat(QImage::Format_RGB32);
    };
    chooseTheme(2);
    menu("mnuPersonal")->trigger();
    EXPECT_TRUE(wears("frmNew", "pianow2.png"));
    chooseTheme(1);
    EXPECT_TRUE(wears("frmNew", "mariw.png"));
    menu("mnuAnn")->trigger();
    EXPECT_TRUE(wears("frmAnn", "canw2.png"));
    forms::unloadByName("frmAnn");

    // Another drawing in place of the anniversary editor's Garden picture.
    const QString garden = folder.file("themes/canw2.png");
    ASSERT_TRUE(QFile::remove(garden));
    ASSERT_TRUE(QFile::copy(folder.file("themes/shellw3.png"), garden));
    menu("mnuAnn")->trigger();
    EXPECT_TRUE(wears("frmAnn", "shellw3.png"));
}

TEST_F(ThemesMenuTest, StoredThemeIsWornFromStartUp) {
    setOption("Theme", 1);
    ASSERT_TRUE(startProgram());
    EXPECT_EQ(checkedThemes(), QList<int>{1});
    EXPECT_TRUE(mainPageShows("flowersw.png"));
    EXPECT_EQ(frmIntro().ctl<Shape>("shpLabels")->borderStyle(), 1);
}

TEST_F(ThemesMenuTest, NoStoredThemeChecksNoItem) {
    setOption("Theme", QVariant());
    ASSERT_TRUE(startProgram());
    EXPECT_EQ(checkedThemes(), QList<int>());
    EXPECT_FALSE(frmIntro().ctl<Image>("imgTheme")->hasPicture());
    chooseTheme(3);
    EXPECT_EQ(checkedThemes(), QList<int>{3});
}

// Settings that cannot be written are reported as any failed write is, and
// the check marks stay with the stored settings. The window's state, which
// the close remembers, is no choice of the user's: the close says nothing of it.
TEST_F(ThemesMenuTest, SettingsThatCannotBeWrittenAreReported) {
    setOption("WindowState", QVariant());  // so that closing has a state to write
    folder.open()->exec("CREATE TRIGGER refuse BEFORE UPDATE ON Options BEGIN SELECT RAISE(ABORT, 'no'); END");
    ASSERT_TRUE(startProgram());
    const QStringList error{"There has been an error. Please try again."};
    platform::dialogs::test::clear();
    menu("mnuToolTips(0)")->trigger();
    EXPECT_EQ(platform::dialogs::test::texts(), error);
    EXPECT_TRUE(menu("mnuToolTips(1)")->isChecked());
    EXPECT_FALSE(menu("mnuToolTips(0)")->isChecked());
    platform::dialogs::test::clear();
    chooseTheme(3);
    EXPECT_EQ(platform::dialogs::test::texts(), error);
    EXPECT_EQ(checkedThemes(), QList<int>{0});
    platform::dialogs::test::clear();
    kinfolio::stop();  // the window state is written on the way out
    EXPECT_EQ(platform::dialogs::test::texts(), QStringList());
    EXPECT_EQ(option("ToolTips").toBool(), false);
    EXPECT_EQ(option("Theme").toInt(), 0);
}

// On a file that cannot be written a choice of theme or tips says once that
// it was not saved and changes nothing: the check marks stay with the stored
// setting and the pages keep their look. Closing writes nothing and says
// nothing more.
TEST_F(ThemesMenuTest, ChoicesOnAFileThatCannotBeWrittenSaySoOnceAndChangeNothing) {
    setOption("Theme", 5);
    setOption("WindowState", QVariant());
    const UnwritableDatabase unwritable(folder.database(), Unwritable::Header);
    ASSERT_TRUE(unwritable.applied());
    ASSERT_TRUE(startProgram());
    const QStringList notSaved{notSavedMessage(folder.database())};
    platform::dialogs::test::clear();
    chooseTheme(2);
    EXPECT_EQ(platform::dialogs::test::texts(), notSaved);
    EXPECT_EQ(checkedThemes(), QList<int>{5});
    EXPECT_EQ(background("frmIntro"), kCream);

    platform::dialogs::test::clear();
    menu("mnuToolTips(0)")->trigger();
    EXPECT_EQ(platform::dialogs::test::texts(), notSaved);
    EXPECT_TRUE(menu("mnuToolTips(1)")->isChecked());
    EXPECT_FALSE(menu("mnuToolTips(0)")->isChecked());
    EXPECT_FALSE(gToolTipsOff);

    platform::dialogs::test::clear();
    kinfolio::stop();
    EXPECT_TRUE(platform::dialogs::test::texts().isEmpty());
    EXPECT_FALSE(option("WindowState").isValid());
}

TEST_F(ThemesMenuTest, PagesOpenInTheThemeAndFollowALaterChoice) {
    ASSERT_TRUE(startProgram());
    chooseTheme(5);
    clickLabel(frmIntro().ctl<Label>("lblOptions", 0));
    ASSERT_TRUE(forms::isLoaded("frmAlmanor"));
    EXPECT_EQ(background("frmAlmanor"), kCream);

    chooseTheme(0);
    EXPECT_EQ(background("frmAlmanor"), kWhite);
    EXPECT_EQ(background("frmIntro"), kWhite) << "the hidden main page is restyled too";
    EXPECT_TRUE(mainPageShows("snowboardw.png"));
}

TEST_F(ThemesMenuTest, CalendarPageIsThemedWhenShownAndLeftAloneByItsPrintout) {
    ASSERT_TRUE(startProgram());
    chooseTheme(5);
    clickLabel(frmIntro().ctl<Label>("lblOptions", 3));
    ASSERT_TRUE(forms::isLoaded("frmReminders"));
    EXPECT_TRUE(gCalendarThemed);
    EXPECT_EQ(background("frmReminders"), kCream);

    // A Themes choice while the calendar is open restyles it.
    chooseTheme(4);
    EXPECT_TRUE(gCalendarThemed);
    EXPECT_EQ(background("frmReminders"), kWhite);

    // The printout dialog over it wears the theme; the calendar stays themed.
    chooseTheme(5);
    bool sawDialog = false;
    QTimer::singleShot(0, [&] {
        sawDialog = forms::isLoaded("frmPrintCal");
        EXPECT_TRUE(gCalendarThemed);
        EXPECT_EQ(background("frmPrintCal"), kCream);
        forms::unloadByName("frmPrintCal");
    });
    menu("mnuLists(2)")->trigger();
    EXPECT_TRUE(sawDialog);
    EXPECT_TRUE(gCalendarThemed);
    EXPECT_EQ(background("frmReminders"), kCream);
}

}  // namespace

namespace {

// Pixels of picture (stretched over control) that are not fully clear
// within the area of another control of the same page.
int opaquePixelsUnder(const Image& control, const QWidget& over) {
    const QImage picture = control.picture().toImage().convertToFormat(QImage::Format_ARGB32);
    const double sx = double(picture.width()) / control.width(), sy = double(picture.height()) / control.height();
    const QRect area = over.geometry().intersected(control.geometry()).translated(-control.pos());
    int opaque = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            opaque += qAlpha(picture.pixel(std::min(int(x * sx), picture.width() - 1),
                                           std::min(int(y * sy), picture.height() - 1))) != 0;
    return opaque;
}

TEST_F(ThemesMenuTest, PicturesAreClearAroundTheirMotifAndNeverBehindTheMainTitle) {
    for (const QFileInfo& file : QDir(folder.file("themes")).entryInfoList(QDir::Files)) {
        const QImage picture(file.filePath());
        ASSERT_FALSE(picture.isNull()) << file.fileName().toStdString();
        EXPECT_TRUE(picture.hasAlphaChannel()) << file.fileName().toStdString();
        for (const QPoint corner : {QPoint(0, 0), QPoint(picture.width() - 1, picture.height() - 1)})
            EXPECT_EQ(qAlpha(picture.pixel(corner)), 0) << file.fileName().toStdString();
    }
    ASSERT_TRUE(startProgram());
    const QImage book = frmIntro().ctl<Image>("Image1")->picture().toImage();
    EXPECT_EQ(qAlpha(book.pixel(0, 0)), 0) << "the main page's own picture lies on any theme's colour";
    for (int theme = 0; theme < 4; ++theme) {
        chooseTheme(theme);
        const Image& picture = *frmIntro().ctl<Image>("imgTheme");
        ASSERT_TRUE(picture.hasPicture());
        for (const char* title : {"lblPeople", "lblAlmanor"})
            EXPECT_EQ(opaquePixelsUnder(picture, *frmIntro().ctl<Label>(title)), 0) << title << " in theme " << theme;
    }
}

}  // namespace

// The theme routine on pages made here with the controls the real pages
// carry (or only some of them), over a fresh program folder.

#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "platform/widgets/twips.h"
#include "programfolder.h"
#include "shared/globals.h"
#include "shared/modThemes.h"
#include "shared/program.h"

#include <QCoreApplication>
#include <QFile>
#include <QListWidget>
#include <map>

namespace forms = platform::forms;
using platform::CheckBox;
using platform::Form;
using platform::Frame;
using platform::Image;
using platform::PictureBox;
using platform::Shape;
using platform::moveTwips;

namespace {

// The picture each page wears in the picture themes: Sports, Garden, Music, Nature.
const std::map<QString, QStringList> kThemePictures = {
    {"frmIntro", {"snowboardw.png", "flowersw.png", "guitarw.png", "butterflyw.png"}},
    {"frmAlmanor", {"bicyclew.png", "irisw4.png", "wchellow3.png", "giraffew.png"}},
    {"frmSpecial", {"soccerw.png", "fruitw.png", "bongow.png", "maplew.png"}},
    {"frmNew", {"mittw.png", "mariw.png", "pianow2.png", "beetlew.png"}},
    {"frmCharts", {"rollerbladesw.png", "arrangementw.png", "radiow.png", "beew.png"}},
    {"frmReminders", {"hockw2.png", "amaryllisw.png", "chellow2.png", "birdw2.png"}},
    {"frmAnn", {"footw2.png", "canw2.png", "trumpw2.png", "shellw3.png"}},
};

// Back colours compared as the plain numbers backColor() returns; a page in another colour, such
// as the notice, is left as it is.
constexpr unsigned kWhite = 0xFFFFFF;
constexpr unsigned kCream = 0xE9F9FF;

// A window of the given name whose controls a test adds one by one.
class TestWindow : public Form {
public:
    // Every test page has this size in twips. add shows each control so that isHidden() reflects
    // only what the routine hides. The parent defaults to the window, and index numbers controls
    // sharing one name, such as lblDay.
    TestWindow(const QString& name, unsigned backColour) : Form(name, Kind::MdiChild, 11340, 8430) {
        setBackColor(backColour);
    }
    template <class T>
    T* add(const QString& name, int index = -1, QWidget* parent = nullptr) {
        T* c = make<T>(name, parent ? parent : this, index);
        c->show();
        return c;
    }
};

// Each page type keeps its form name in FormName and starts in the given back colour.
#define TEST_WINDOW(Class, formName, colour)                          \
    struct Class : TestWindow {                                       \
        static constexpr const char* FormName = formName;             \
        Class() : TestWindow(FormName, colour) {}                     \
    };

// Designed as the pages are: the main page white, the contacts page cream...
TEST_WINDOW(Intro, "frmIntro", kWhite)
TEST_WINDOW(Contacts, "frmAlmanor", kCream)
TEST_WINDOW(Occasions, "frmSpecial", kWhite)
TEST_WINDOW(PersonEditor, "frmNew", kCream)
TEST_WINDOW(Charts, "frmCharts", kCream)
TEST_WINDOW(Calendar, "frmReminders", kWhite)
TEST_WINDOW(Anniversaries, "frmAnn", kCream)
TEST_WINDOW(PrintDialog, "frmPrintCal", kWhite)
TEST_WINDOW(EventEditor, "frmCalEdit", kWhite)
TEST_WINDOW(Notice, "frmNotice", 0xF1F7FA)

bool samePicture(const QPixmap& shown, const QString& file) {
    // Both sides go to RGB32 so only the pixels are compared; a null pixmap or an unreadable file
    // never counts as a match.
    const QImage expected(file);
    return !shown.isNull() && !expected.isNull() &&
           shown.toImage().convertToFormat(QImage::Format_RGB32) == expected.convertToFormat(QImage::Format_RGB32);
}

// The pages of the picture table with every control the routine styles, set
// up so that each setting shows: outlines off or on against what the theme
// sets, photo frames shown, theme picture boxes hidden.
struct AllPages {
    Intro& intro = forms::instance<Intro>();
    Contacts& contacts = forms::instance<Contacts>();
    Occasions& occasions = forms::instance<Occasions>();
    PersonEditor& editor = forms::instance<PersonEditor>();
    Charts& charts = forms::instance<Charts>();
    Anniversaries& ann = forms::instance<Anniversaries>();
    PrintDialog& print = forms::instance<PrintDialog>();
    Notice& notice = forms::instance<Notice>();

    // Each starting state is the opposite of what some theme sets. shpLabels is outlined for Beige
    // to clear. shpNames, shpMonth and shpEdit have no outline for the picture themes to add.
    // Shape15 and picThemes start hidden, and picPerson and chkList carry colours the routine may
    // replace.
    AllPages() {
        intro.add<Image>("imgTheme");
        intro.add<Shape>("shpLabels")->setBorderStyle(1);
        for (TestWindow* page : {static_cast<TestWindow*>(&contacts), static_cast<TestWindow*>(&occasions)}) {
            page->add<PictureBox>("picThemes")->hide();
            page->add<Frame>("fraResults")->setBackColor(kCream);
            page->add<PictureBox>("picPerson")->setBackColor(kCream);
        }
        contacts.add<Shape>("shpNames")->setBorderStyle(0);
        occasions.add<Shape>("shpMonth")->setBorderStyle(0);
        for (const char* frame : {"fraAdd", "fraEdit", "fraTools", "fraOther", "fraNav"})
            editor.add<Frame>(frame)->setBackColor(kCream);
        editor.add<PictureBox>("picPerson")->setBackColor(kCream);
        charts.add<Image>("imgTheme");
        ann.add<Shape>("shpEdit")->setBorderStyle(0);
        for (TestWindow* page : {static_cast<TestWindow*>(&contacts), static_cast<TestWindow*>(&occasions),
                                 static_cast<TestWindow*>(&editor), static_cast<TestWindow*>(&charts),
                                 static_cast<TestWindow*>(&ann)})
            page->add<Shape>("Shape15")->hide();
        // An odd colour that the plain themes overwrite and the picture themes leave.
        print.add<CheckBox>("chkList")->setBackColor(0x123456);
    }
};

// A calendar page laid out as the real one: the grid inside picReminders,
// the month taking the given number of week rows.
Calendar& calendarWithRows(int rows) {
    // The grid starts larger than the theme leaves it. Its width should end at the Saturday
    // heading, 1440*6 + 1455 = 10095 twips, and its height at the line under the last shown week
    // row.
    auto& page = forms::instance<Calendar>();
    auto* grid = page.add<PictureBox>("picReminders");
    moveTwips(grid, 120, 840, 10155, 6780);
    for (int c = 0; c < 7; ++c) {
        auto* heading = page.add<platform::Label>("Label2", c, grid);
        moveTwips(heading, 1440 * c, 0, 1455, 255);
    }
    // With 37 cells shown, the last day, number 36, lies in row 36/7 = 5, the sixth.
    const int cellsShown = rows == 4 ? 28 : rows == 5 ? 35 : 37;
    for (int i = 0; i < 37; ++i) {
        auto* day = page.add<platform::Label>("lblDay", i, grid);
        moveTwips(day, 1080 + 1440 * (i % 7), 240 + 1080 * (i / 7), 375, 375);
        day->setVisible(i < cellsShown);
    }
    // The lines under each week row: four and five rows are expected to end at 4560 and 5655, six
    // rows 20 twips above 6780.
    const int lineTops[6] = {1320, 2400, 3480, 4560, 5655, 6780};
    for (int k = 0; k < 6; ++k) {
        auto* hline = page.add<Shape>("shpHLine", k, grid);
        moveTwips(hline, 0, lineTops[k], 10095, 15);
    }
    // Hidden so that a plain theme showing it can be seen.
    page.add<Shape>("Shape15")->hide();
    return page;
}

class ThemeTest : public ::testing::Test {
protected:
    // Every test gets a fresh program folder, from whose database ApplyTheme reads the theme. With
    // the flag cleared, the calendar is styled on the first call, and any dialog text is collected
    // for test::texts().
    void SetUp() override {
        shared::setProgramFolder(folder.path());
        gCalendarThemed = false;
        platform::dialogs::test::enable();
    }
    void TearDown() override {
        // Unloaded pages are deleted later; sending the deferred deletes now lets the next test's
        // forms::instance calls build fresh pages.
        forms::unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::dialogs::test::enable(false);
    }

    // Writes the Options table's Theme column; a QVariant lets tests store values that match no
    // theme.
    void storeTheme(const QVariant& value) { folder.open()->exec("UPDATE Options SET Theme = ?", {value}); }
    void apply(const QVariant& theme) {
        storeTheme(theme);
        modThemes::ApplyTheme();
    }
    // at() throws for a page or theme outside the table, so only picture themes of listed pages
    // may be asked for.
    QString picture(const QString& page, int theme) const {
        return folder.file("themes/" + kThemePictures.at(page).at(theme));
    }

    TempProgramFolder folder;
};

class EveryTheme : public ThemeTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryTheme, RestylesEveryLoadedPage) {
    const int theme = GetParam();
    // Themes 0 to 3, Sports to Nature, are the picture themes in kThemePictures' order; the other
    // two are plain colours.
    const bool pictures = theme <= modThemes::Nature;
    const bool beige = theme == modThemes::BeigeBackground;
    const unsigned colour = beige ? kCream : kWhite;
    AllPages pages;
    apply(theme);

    for (Form* page : {static_cast<Form*>(&pages.intro), static_cast<Form*>(&pages.contacts),
                       static_cast<Form*>(&pages.occasions), static_cast<Form*>(&pages.editor),
                       static_cast<Form*>(&pages.charts), static_cast<Form*>(&pages.ann),
                       static_cast<Form*>(&pages.print)})
        EXPECT_EQ(page->backColor(), colour) << page->name().toStdString();
    EXPECT_EQ(pages.notice.backColor(), 0xF1F7FAu) << "neither white nor cream: kept";

    // Main page: its picture, and the options' panel loses its outline in Beige.
    auto* introPicture = pages.intro.ctl<Image>("imgTheme");
    if (pictures)
        EXPECT_TRUE(samePicture(introPicture->picture(), picture("frmIntro", theme)));
    else
        EXPECT_FALSE(introPicture->hasPicture());
    // Beige removes the outline; the other themes leave the starting 1.
    EXPECT_EQ(pages.intro.ctl<Shape>("shpLabels")->borderStyle(), beige ? 0 : 1);

    // Contacts and special occasions pages.
    const struct {
        Form& page;
        const char* panel;
    } browsers[] = {{pages.contacts, "shpNames"}, {pages.occasions, "shpMonth"}};
    for (const auto& b : browsers) {
        SCOPED_TRACE(b.page.name().toStdString());
        auto* box = b.page.ctl<PictureBox>("picThemes");
        EXPECT_EQ(box->backColor(), colour);
        EXPECT_EQ(!box->isHidden(), pictures) << "shown in the picture themes, else left hidden";
        if (pictures)
            EXPECT_TRUE(samePicture(box->picture(), picture(b.page.name(), theme)));
        else
            EXPECT_TRUE(box->picture().isNull());
        // Picture themes give the panel an outline; plain themes leave the starting 0.
        EXPECT_EQ(b.page.ctl<Shape>(b.panel)->borderStyle(), pictures ? 1 : 0);
        EXPECT_EQ(b.page.ctl<Frame>("fraResults")->backColor(), colour);
        EXPECT_EQ(b.page.ctl<PictureBox>("picPerson")->backColor(), colour);
        // Every theme hides the browser pages' photo frame, although it starts shown.
        EXPECT_TRUE(b.page.ctl<PictureBox>("picPerson")->isHidden());
    }

    // The two editors: the page's own background picture.
    for (Form* page : {static_cast<Form*>(&pages.editor), static_cast<Form*>(&pages.ann)}) {
        if (pictures)
            EXPECT_TRUE(samePicture(page->picture(), picture(page->name(), theme))) << page->name().toStdString();
        else
            EXPECT_TRUE(page->picture().isNull());
    }
    for (const char* frame : {"fraAdd", "fraEdit", "fraTools", "fraOther", "fraNav"})
        EXPECT_EQ(pages.editor.ctl<Frame>(frame)->backColor(), colour) << frame;
    EXPECT_EQ(pages.editor.ctl<PictureBox>("picPerson")->backColor(), colour);
    EXPECT_FALSE(pages.editor.ctl<PictureBox>("picPerson")->isHidden()) << "the editor's photo frame stays shown";
    EXPECT_EQ(pages.ann.ctl<Shape>("shpEdit")->borderStyle(), pictures ? 1 : 0);

    auto* chartPicture = pages.charts.ctl<Image>("imgTheme");
    if (pictures)
        EXPECT_TRUE(samePicture(chartPicture->picture(), picture("frmCharts", theme)));
    else
        EXPECT_FALSE(chartPicture->hasPicture());

    // Shape15 starts hidden: picture themes keep it hidden, plain themes show it.
    for (Form* page : {static_cast<Form*>(&pages.contacts), static_cast<Form*>(&pages.occasions),
                       static_cast<Form*>(&pages.editor), static_cast<Form*>(&pages.charts),
                       static_cast<Form*>(&pages.ann)})
        EXPECT_EQ(page->ctl<Shape>("Shape15")->isHidden(), pictures) << page->name().toStdString();

    // Picture themes keep the check box's own colour.
    EXPECT_EQ(pages.print.ctl<CheckBox>("chkList")->backColor(), pictures ? 0x123456u : colour);
    // No theme in range raises a dialog.
    EXPECT_TRUE(platform::dialogs::test::texts().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Themes, EveryTheme, ::testing::Range(0, 6));

// White after Garden blanks the pictures but keeps picThemes shown and shpNames outlined, as
// Garden left them.
TEST_F(ThemeTest, PlainThemeAfterPictureThemeClearsPicturesAndKeepsPictureBoxAndOutline) {
    AllPages pages;
    apply(modThemes::Garden);
    apply(modThemes::WhiteBackground);
    auto* box = pages.contacts.ctl<PictureBox>("picThemes");
    EXPECT_FALSE(box->isHidden());
    EXPECT_TRUE(box->picture().isNull());
    EXPECT_EQ(box->backColor(), kWhite);
    EXPECT_EQ(pages.contacts.ctl<Shape>("shpNames")->borderStyle(), 1);
    EXPECT_TRUE(pages.editor.picture().isNull());
}

TEST_F(ThemeTest, BeigeThenWhiteGivesWhiteBackAndOtherColoursStay) {
    AllPages pages;
    apply(modThemes::BeigeBackground);
    EXPECT_EQ(pages.intro.backColor(), kCream);
    EXPECT_EQ(pages.contacts.backColor(), kCream);
    apply(modThemes::WhiteBackground);
    EXPECT_EQ(pages.intro.backColor(), kWhite);
    EXPECT_EQ(pages.contacts.backColor(), kWhite);
    EXPECT_EQ(pages.notice.backColor(), 0xF1F7FAu);
}

// Once Beige has removed the main panel's outline, no later theme, picture or plain, restores it.
TEST_F(ThemeTest, BeigeOutlineOfTheMainPagePanelIsNotSwitchedOnAgain) {
    AllPages pages;
    apply(modThemes::BeigeBackground);
    for (int theme = modThemes::Sports; theme <= modThemes::WhiteBackground; ++theme) {
        apply(theme);
        EXPECT_EQ(pages.intro.ctl<Shape>("shpLabels")->borderStyle(), 0) << theme;
    }
}

// Out-of-range, null, textual and fractional values are no theme, so the pages keep the state
// AllPages gave them.
TEST_F(ThemeTest, StoredValueOutsideTheSixChangesNothing) {
    for (const QVariant& value : {QVariant(7), QVariant(-1), QVariant(), QVariant("Sports"), QVariant(2.5)}) {
        SCOPED_TRACE(value.toString().toStdString());
        AllPages pages;
        apply(value);
        EXPECT_EQ(pages.contacts.backColor(), kCream);
        EXPECT_FALSE(pages.intro.ctl<Image>("imgTheme")->hasPicture());
        EXPECT_TRUE(pages.contacts.ctl<Shape>("Shape15")->isHidden());
        EXPECT_FALSE(pages.contacts.ctl<PictureBox>("picPerson")->isHidden());
        // Unloading inside the loop means each value meets freshly built pages.
        forms::unloadAll();
    }
}

TEST_F(ThemeTest, PageWithoutSomeControlsIsStyledWithWhatItHas) {
    // A page that carries only some of its named controls, then a page with
    // none of them, then a fully equipped one: each gets what applies to it.
    auto& contacts = forms::instance<Contacts>();
    auto* shape15 = contacts.add<Shape>("Shape15");
    auto& bare = forms::instance<Occasions>();
    auto& charts = forms::instance<Charts>();
    auto* chartPicture = charts.add<Image>("imgTheme");
    charts.add<Shape>("Shape15");
    apply(modThemes::Music);
    // The routine reached Shape15 on a page that lacks the page's other controls.
    EXPECT_TRUE(shape15->isHidden());
    EXPECT_EQ(contacts.backColor(), kWhite);
    EXPECT_EQ(bare.backColor(), kWhite);
    EXPECT_TRUE(samePicture(chartPicture->picture(), picture("frmCharts", modThemes::Music)));
    EXPECT_TRUE(charts.ctl<Shape>("Shape15")->isHidden());
}

TEST_F(ThemeTest, MissingPictureStopsAtThatPageQuietly) {
    AllPages pages;
    // Beige first, so any page the Nature run does not reach stays cream.
    apply(modThemes::BeigeBackground);
    ASSERT_TRUE(QFile::remove(picture("frmAlmanor", modThemes::Nature)));
    apply(modThemes::Nature);
    // Pages before the contacts page are styled; on it the rows before the
    // picture are applied; nothing after it changes.
    EXPECT_TRUE(samePicture(pages.intro.ctl<Image>("imgTheme")->picture(), picture("frmIntro", modThemes::Nature)));
    // On the contacts page, the colours and the shown picture box come before the failing picture,
    // while the outline and Shape15 come after it and stay unchanged.
    EXPECT_EQ(pages.contacts.backColor(), kWhite);
    auto* box = pages.contacts.ctl<PictureBox>("picThemes");
    EXPECT_EQ(box->backColor(), kWhite);
    EXPECT_FALSE(box->isHidden());
    EXPECT_TRUE(box->picture().isNull());
    EXPECT_EQ(pages.contacts.ctl<Shape>("shpNames")->borderStyle(), 0);
    EXPECT_FALSE(pages.contacts.ctl<Shape>("Shape15")->isHidden());
    // Pages after the failing one keep Beige's cream.
    EXPECT_EQ(pages.occasions.backColor(), kCream);
    EXPECT_EQ(pages.charts.backColor(), kCream);
    EXPECT_FALSE(pages.charts.ctl<Image>("imgTheme")->hasPicture());
    EXPECT_TRUE(platform::dialogs::test::texts().isEmpty());
}

TEST_F(ThemeTest, DatabaseThatCannotBeOpenedReachesTheCaller) {
    {
        // A theme read from another program folder is no theme of this one.
        const TempProgramFolder other;
        other.open()->exec("UPDATE Options SET Theme = ?", {modThemes::Nature});
        shared::setProgramFolder(other.path());
        modThemes::ApplyTheme();
        shared::setProgramFolder(folder.path());
    }
    AllPages pages;
    // A missing Options table, and then a missing database file, both reach the caller as DbError.
    folder.open()->exec("DROP TABLE Options");
    EXPECT_THROW(modThemes::ApplyTheme(), platform::DbError);
    ASSERT_TRUE(QFile::remove(folder.database()));
    EXPECT_THROW(modThemes::ApplyTheme(), platform::DbError);
    // Neither the failed calls nor the other folder's stored Nature changed the loaded pages.
    EXPECT_EQ(pages.contacts.backColor(), kCream);
}

// ---------------------------------------------------------------- calendar page

struct CalendarCase {
    // Week rows the month shows, and the grid height in twips the theme should leave.
    int rows;
    int heightTwips;
};

class CalendarHeight : public ThemeTest, public ::testing::WithParamInterface<CalendarCase> {};

TEST_P(CalendarHeight, PictureBoxEndsAtTheLastWeekRowAndTheSaturdayColumn) {
    auto& page = calendarWithRows(GetParam().rows);
    apply(modThemes::Nature);
    auto* grid = page.ctl<PictureBox>("picReminders");
    EXPECT_TRUE(samePicture(grid->picture(), picture("frmReminders", modThemes::Nature)));
    // Ends at the right edge of the Saturday heading, column 6.
    EXPECT_EQ(grid->width(), platform::twipsToPixels(1440 * 6 + 1455));
    EXPECT_EQ(grid->height(), platform::twipsToPixels(GetParam().heightTwips));
    EXPECT_TRUE(page.ctl<Shape>("Shape15")->isHidden());
    // The flag records that the calendar has been styled for this showing.
    EXPECT_TRUE(gCalendarThemed);
}

INSTANTIATE_TEST_SUITE_P(Months, CalendarHeight,
                         ::testing::Values(CalendarCase{4, 4560}, CalendarCase{5, 5655}, CalendarCase{6, 6780 - 20}));

TEST_F(ThemeTest, CalendarIsStyledOncePerShowingNotByDialogsOverIt) {
    auto& page = calendarWithRows(5);
    auto* grid = page.ctl<PictureBox>("picReminders");
    apply(modThemes::Sports);
    ASSERT_TRUE(gCalendarThemed);
    const QSize styledSize = grid->size();

    // The event editor opens over it in another theme: only the editor's
    // background follows.
    storeTheme(modThemes::BeigeBackground);
    auto& editor = forms::instance<EventEditor>();
    // Beige is stored but the flag is still set: the backgrounds turn cream while the grid keeps
    // Sports' picture and size.
    modThemes::ApplyTheme();
    EXPECT_EQ(editor.backColor(), kCream);
    EXPECT_EQ(page.backColor(), kCream);
    EXPECT_TRUE(samePicture(grid->picture(), picture("frmReminders", modThemes::Sports)));
    EXPECT_EQ(grid->size(), styledSize);
    EXPECT_TRUE(page.ctl<Shape>("Shape15")->isHidden());
    EXPECT_TRUE(gCalendarThemed);

    // A command that clears the flag lets the next call restyle it.
    gCalendarThemed = false;
    apply(modThemes::Music);
    EXPECT_TRUE(samePicture(grid->picture(), picture("frmReminders", modThemes::Music)));
    EXPECT_TRUE(gCalendarThemed);
}

TEST_F(ThemeTest, BeigeCalendarLosesItsPictureButKeepsSizeAndDayListColours) {
    auto& page = calendarWithRows(6);
    auto* grid = page.ctl<PictureBox>("picReminders");
    // A day list inside the grid in the notice colour, to show that the theme keeps it.
    auto* dayList = page.add<QListWidget>("lstReminders", 0, grid);
    QPalette palette = dayList->palette();
    palette.setColor(QPalette::Base, platform::bgr(0xF1F7FA));
    dayList->setPalette(palette);
    apply(modThemes::Garden);
    // The size Garden gave the grid, which Beige must keep.
    const QSize styledSize = grid->size();

    gCalendarThemed = false;
    apply(modThemes::BeigeBackground);
    EXPECT_EQ(page.backColor(), kCream);
    // Beige clears the picture and shows Shape15, as the other plain themes do.
    EXPECT_TRUE(grid->picture().isNull());
    EXPECT_EQ(grid->size(), styledSize);
    EXPECT_EQ(platform::toBgr(dayList->palette().color(QPalette::Base)), 0xF1F7FAu);
    EXPECT_FALSE(page.ctl<Shape>("Shape15")->isHidden());
    EXPECT_TRUE(gCalendarThemed);
}

TEST_F(ThemeTest, FailureOnTheCalendarLeavesItUnstyled) {
    calendarWithRows(4);
    ASSERT_TRUE(QFile::remove(picture("frmReminders", modThemes::Sports)));
    apply(modThemes::Sports);
    // With the Sports picture gone the calendar styling fails, and the flag stays clear so a later
    // call tries again.
    EXPECT_FALSE(gCalendarThemed);
}

// ---------------------------------------------------------------- pictures

TEST(ThemePictures, EveryPageHasADistinctPictureInEachPictureTheme) {
    // Reads the files from the program's themes folder, given at build time, not from a test
    // folder, so a missing shipped file shows up here.
    QStringList files;
    EXPECT_EQ(modThemes::picturePages().size(), int(kThemePictures.size()));
    for (const QString& page : modThemes::picturePages())
        for (int theme = modThemes::Sports; theme <= modThemes::Nature; ++theme) {
            const QString name = modThemes::pictureFile(page, theme);
            EXPECT_EQ(name, kThemePictures.at(page).at(theme));
            EXPECT_TRUE(QImage(QStringLiteral(KINFOLIO_PROGRAM_DIR "/themes/") + name).width() > 0) << name.toStdString();
            files << name;
        }
    // Seven pages times four picture themes; the same count after removing duplicates shows that
    // no file is shared.
    EXPECT_EQ(files.size(), 28);
    files.removeDuplicates();
    EXPECT_EQ(files.size(), 28);
    // Plain themes, and pages outside the table, have no picture file.
    EXPECT_EQ(modThemes::pictureFile("frmIntro", modThemes::WhiteBackground), "");
    EXPECT_EQ(modThemes::pictureFile("frmAbout", modThemes::Sports), "");
}

}  // namespace

// Menu commands, page switching, the main page and its options.

#include "anniversaries/frmAnn.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialogs.h"
#include "charts/frmCharts.h"
#include "contacts/frmAlmanor.h"
#include "person_editor/frmNew.h"
#include "platform/widgets/form.h"
#include "programfolder.h"
#include "reminders/modTextNotices.h"
#include "shared/globals.h"
#include "shell/app.h"
#include "shell/frmIntro.h"
#include "shell/mdiAlmanor.h"
#include "calendar/frmReminders.h"
#include "occasions/frmSpecial.h"

#include <QAction>
#include <QFontInfo>
#include <QTimer>
#include <memory>

namespace forms = platform::forms;
namespace dlg = platform::dialogs::test;
using platform::Label;

namespace {

// The only message expected when a page switch is refused because the person editor is busy; the
// busy-editor test requires it to be the sole dialog text for each refused command.
const QString kBusy = "Please finish adding or editing your record before exiting";

// Each test begins with the program running; the ASSERT in SetUp ends the test at once if start-up
// fails, so no test body runs against a missing frame.
class PagesTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_TRUE(startProgram());
    }
    // Gives false for a page that is not loaded rather than dereferencing a null window, so it is
    // true only when the page is both loaded and shown.
    static bool shown(const QString& name) {
        auto* w = forms::loadedByName(name);
        return w && w->isShown();
    }
    // The pages loaded besides the frame, the main page and the notice window
    // (which the start-up check leaves loaded and hidden).
    static QStringList loadedPages() {
        // Order follows forms::loaded(), so a comparison with a list of several names would depend
        // on load order; the tests here compare against single-name lists or an empty one.
        QStringList out;
        for (auto* w : forms::loaded())
            if (w->name() != "mdiAlmanor" && w->name() != "frmIntro" && w->name() != "frmTextNotice") out << w->name();
        return out;
    }
    // True only when all four database items are enabled, so EXPECT_FALSE on it passes as soon as
    // any one of them is off.
    bool databaseItemsEnabled() {
        return menu("mnuCompact")->isEnabled() && menu("mnuBackup")->isEnabled() &&
               menu("mnuImportContacts")->isEnabled() && menu("mnuExportContacts")->isEnabled();
    }
    // Closes the next modal window as soon as it is up.
    static void closeNextModal(const QString& name) {
        // The timer has to be queued before the call that opens the modal window, because that
        // call does not return until the window goes; a zero delay runs the unload on the first
        // event pass while the window is up.
        QTimer::singleShot(0, [name] { forms::unloadByName(name); });
    }
};

// Captions keep their access-key ampersands, and the separator item is looked up by name like any
// command.
TEST_F(PagesTest, MenuShowsHisCaptions) {
    EXPECT_EQ(menu("mnuLists(0)")->text(), "&Lists of personal info (addresses, birthdays...)");
    EXPECT_EQ(menu("mnuLists(2)")->text(), "&Calendar of events");
    EXPECT_EQ(menu("mnuTheme(4)")->text(), "&White background");
    EXPECT_EQ(menu("mnuToolTips(0)")->text(), "Pop-up Tips Off");
    EXPECT_EQ(menu("mnuCompact")->text(), "&Compact database");
    EXPECT_EQ(menu("mnuAbout")->text(), "&About Kinfolio");
    EXPECT_TRUE(menu("mnuSep1")->isSeparator());
}

TEST_F(PagesTest, EachPageSwitchLeavesOnePageLoadedAndTheMainPageHidden) {
    menu("mnuLists(0)")->trigger();
    EXPECT_EQ(loadedPages(), QStringList{"frmAlmanor"});
    EXPECT_TRUE(shown("frmAlmanor"));
    EXPECT_FALSE(frmIntro().isShown());
    EXPECT_FALSE(forms::loadedByName("frmAlmanor")->ctl<QWidget>("fraPrint")->isHidden());
    EXPECT_FALSE(databaseItemsEnabled());

    menu("mnuLists(1)")->trigger();
    EXPECT_EQ(loadedPages(), QStringList{"frmSpecial"});
    EXPECT_FALSE(forms::loadedByName("frmSpecial")->ctl<QWidget>("fraPrint")->isHidden());

    // A nonzero person ID is planted first so the anniversaries command can be seen to reset it to
    // 0.
    gCurrentPeopleID = 7;
    menu("mnuAnn")->trigger();
    EXPECT_EQ(loadedPages(), QStringList{"frmAnn"});
    EXPECT_EQ(gCurrentPeopleID, 0);

    menu("mnuPersonal")->trigger();
    EXPECT_EQ(loadedPages(), QStringList{"frmNew"});
    EXPECT_FALSE(databaseItemsEnabled());
}

// Checks not just which pages a switch unloads but the order it unloads them, by watching the
// loaded set change under a callback.
TEST_F(PagesTest, PageSwitchesUnloadTheOtherPagesInTheirOrder) {
    struct Case {
        QString item;
        QStringList unloaded;
        QString target;
    };
    const QList<Case> cases = {
        {"mnuLists(0)", {"frmSpecial", "frmNew", "frmAnn", "frmCharts", "frmReminders"}, "frmAlmanor"},
        {"mnuLists(1)", {"frmAlmanor", "frmNew", "frmAnn", "frmCharts", "frmReminders"}, "frmSpecial"},
        {"mnuLists(2)", {"frmAlmanor", "frmNew", "frmAnn", "frmCharts", "frmSpecial"}, "frmReminders"},
        {"mnuPersonal", {"frmSpecial", "frmAlmanor", "frmAnn", "frmCharts", "frmReminders"}, "frmNew"},
        {"mnuAnn", {"frmSpecial", "frmAlmanor", "frmNew", "frmCharts", "frmReminders"}, "frmAnn"},
    };
    // Shared pointers let the registered callback and the test body share the same two lists, and
    // keep them alive for as long as the callback is held.
    auto gone = std::make_shared<QStringList>();
    auto before = std::make_shared<QStringList>();
    // On each change the callback records every name that was in the last snapshot but is no
    // longer loaded, so each unload is appended once, in the order it happens; frmPrintCal is
    // skipped because the calendar command opens and closes it itself.
    forms::onLoadedChanged([gone, before] {
        const QStringList now = loadedPages();
        for (const QString& n : *before)
            if (!now.contains(n) && n != "frmPrintCal") *gone << n;
        *before = now;
    });
    for (const Case& c : cases) {
        // Every page loaded at once, but for one of the two editors, which
        // unload each other; the editor first, as its own load unloads the others.
        for (const QString editor : {"frmNew", "frmAnn"}) {
            SCOPED_TRACE((c.item + " with " + editor).toStdString());
            if (editor == "frmNew")
                frmNew();
            else
                frmAnn();
            frmAlmanor();
            frmSpecial();
            frmCharts();
            frmReminders();
            // Example: for mnuLists(0) with frmNew as the loaded editor, frmAnn was never loaded,
            // so the expected unloads become frmSpecial, frmNew, frmCharts, frmReminders.
            QStringList expected = c.unloaded;
            expected.removeAll(editor == "frmNew" ? "frmAnn" : "frmNew");
            *before = loadedPages();
            // Cleared after the pages are loaded so that only the menu command's own unloads are
            // counted.
            gone->clear();
            // The calendar command brings up its printout dialog modally, so the closer must be
            // queued first or trigger() would not return.
            if (c.item == "mnuLists(2)") closeNextModal("frmPrintCal");
            menu(c.item)->trigger();
            EXPECT_EQ(*gone, expected);
            EXPECT_EQ(loadedPages(), QStringList{c.target});
            EXPECT_TRUE(shown(c.target));
            EXPECT_FALSE(frmIntro().isShown());
            // The target is unloaded and events settled so that the next case starts from the main
            // page alone.
            forms::unloadByName(c.target);
            settle();
        }
    }
}

TEST_F(PagesTest, CalendarPrintShowsTheCalendarThenItsPrintoutDialog) {
    closeNextModal("frmPrintCal");
    menu("mnuLists(2)")->trigger();
    EXPECT_EQ(loadedPages(), QStringList{"frmReminders"});
    EXPECT_TRUE(shown("frmReminders"));
    // Opening the calendar from the menu also sets the calendar theme flag.
    EXPECT_TRUE(gCalendarThemed);
    // Again while the calendar is shown: the page is not loaded afresh.
    auto* before = forms::loadedByName("frmReminders");
    closeNextModal("frmPrintCal");
    menu("mnuLists(2)")->trigger();
    // Same window pointer means the second command reused the shown calendar instead of unloading
    // and loading it again.
    EXPECT_EQ(forms::loadedByName("frmReminders"), before);
}

TEST_F(PagesTest, BackToMainUnloadsThePageAndOffersTheDatabaseCommandsAgain) {
    menu("mnuLists(0)")->trigger();
    auto* page = forms::loadedByName("frmAlmanor");
    // Option 0 on the contacts page is its way back to the main page.
    clickLabel(page->ctl<Label>("lblOptions", 0));
    EXPECT_TRUE(loadedPages().isEmpty());
    EXPECT_TRUE(frmIntro().isShown());
    EXPECT_TRUE(databaseItemsEnabled());
}

TEST_F(PagesTest, DatabaseCommandsFollowTheLoadedPagesWhateverTheOrder) {
    // A page loaded while another one still holds the file: the items stay off
    // until neither is loaded.
    menu("mnuLists(0)")->trigger();
    // Loads the occasions page directly, without the menu switch that would unload the contacts
    // page, so two file-holding pages are loaded at once.
    forms::instance<FrmSpecial>();
    forms::unloadByName("frmAlmanor");
    EXPECT_FALSE(databaseItemsEnabled());
    forms::unloadByName("frmSpecial");
    EXPECT_TRUE(databaseItemsEnabled());
}

TEST_F(PagesTest, BusyEditorRefusesPrintAndAnniversariesButNotPersonalRecords) {
    menu("mnuPersonal")->trigger();
    auto* editor = forms::loadedByName("frmNew");
    // Showing the edit frame is what marks the editor as busy here.
    editor->ctl<QWidget>("fraEdit")->show();
    for (const QString item : {"mnuLists(0)", "mnuLists(1)", "mnuLists(2)", "mnuAnn"}) {
        SCOPED_TRACE(item.toStdString());
        dlg::clear();
        menu(item)->trigger();
        EXPECT_EQ(dlg::texts(), QStringList{kBusy});
        EXPECT_EQ(loadedPages(), QStringList{"frmNew"});
        // A refused command must leave the edit frame showing, not just keep the page loaded.
        EXPECT_FALSE(editor->ctl<QWidget>("fraEdit")->isHidden());
    }
    dlg::clear();
    menu("mnuPersonal")->trigger();
    EXPECT_TRUE(dlg::texts().isEmpty());
    // The personal-records command is not refused while busy and, with the editor already up,
    // keeps the same editor window.
    EXPECT_EQ(forms::loadedByName("frmNew"), editor);
}

TEST_F(PagesTest, PersonalRecordsWhileTheEditorIsShownChangesNothing) {
    menu("mnuPersonal")->trigger();
    auto* editor = forms::loadedByName("frmNew");
    ASSERT_NE(editor, nullptr);
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy);
        // Both a visible and a hidden edit frame are tried; the command must leave whichever state
        // it finds.
        editor->ctl<QWidget>("fraEdit")->setVisible(busy);
        dlg::clear();
        menu("mnuPersonal")->trigger();
        EXPECT_TRUE(dlg::texts().isEmpty());
        EXPECT_EQ(forms::loadedByName("frmNew"), editor);
        EXPECT_TRUE(editor->isShown());
        EXPECT_EQ(editor->ctl<QWidget>("fraEdit")->isHidden(), !busy);
        EXPECT_EQ(loadedPages(), QStringList{"frmNew"});
        EXPECT_FALSE(frmIntro().isShown());
        EXPECT_FALSE(databaseItemsEnabled());
    }
}

TEST_F(PagesTest, ThemeCommandStoresTheThemeAndMovesTheMark) {
    menu("mnuTheme(5)")->trigger();
    EXPECT_EQ(option("Theme").toInt(), 5);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(menu(QString("mnuTheme(%1)").arg(i))->isChecked(), i == 5) << i;
    // Stopping and starting again shows the theme is read back from the stored option, not just
    // kept in memory.
    kinfolio::stop();
    ASSERT_TRUE(startProgram());
    EXPECT_TRUE(menu("mnuTheme(5)")->isChecked());
    EXPECT_FALSE(menu("mnuTheme(0)")->isChecked());
}

TEST_F(PagesTest, TipsSwitchClearsAndRestoresTheTipsOfLoadedWindows) {
    auto* first = frmIntro().ctl<Label>("lblOptions", 0);
    EXPECT_EQ(first->toolTip(), "Find addresses, phone numbers, birthdays...");
    menu("mnuLists(0)")->trigger();
    // Tips are switched off while a second page is loaded, so both the main page and that page
    // must lose their tips.
    menu("mnuToolTips(0)")->trigger();
    EXPECT_TRUE(first->toolTip().isEmpty());
    EXPECT_TRUE(forms::loadedByName("frmAlmanor")->ctl<Label>("lblOptions", 0)->toolTip().isEmpty());
    EXPECT_TRUE(gToolTipsOff);
    // The stored ToolTips option is true when tips are off, the inverse of what its name suggests.
    EXPECT_TRUE(option("ToolTips").toBool());
    EXPECT_TRUE(menu("mnuToolTips(0)")->isChecked());
    EXPECT_FALSE(menu("mnuToolTips(1)")->isChecked());

    menu("mnuToolTips(1)")->trigger();
    EXPECT_EQ(frmIntro().ctl<Label>("lblOptions", 5)->toolTip(),
              "Check for birthday, anniversary, or calendar event reminders");
    EXPECT_FALSE(option("ToolTips").toBool());
    EXPECT_TRUE(menu("mnuToolTips(1)")->isChecked());
}

// Each step first sets the option and a tip to other values, so that re-choosing the
// already-checked item can be seen to write the option and the tips again.
TEST_F(PagesTest, ChoosingTheCheckedTipsItemAgainRepeatsTheWholeStep) {
    auto* tip = frmIntro().ctl<Label>("lblOptions", 2);
    // On again: the field is written again and the tips are given again.
    setOption("ToolTips", 1);
    tip->setToolTip("something else");
    menu("mnuToolTips(1)")->trigger();
    EXPECT_FALSE(option("ToolTips").toBool());
    EXPECT_EQ(tip->toolTip(), "Graphical presentation of your records");
    EXPECT_TRUE(menu("mnuToolTips(1)")->isChecked());
    EXPECT_FALSE(menu("mnuToolTips(0)")->isChecked());

    // Off again: likewise.
    menu("mnuToolTips(0)")->trigger();
    // Written after the item is already off, so choosing off again has to store 1 once more.
    setOption("ToolTips", 0);
    tip->setToolTip("something else");
    menu("mnuToolTips(0)")->trigger();
    EXPECT_TRUE(option("ToolTips").toBool());
    EXPECT_TRUE(tip->toolTip().isEmpty());
    EXPECT_TRUE(menu("mnuToolTips(0)")->isChecked());
    EXPECT_FALSE(menu("mnuToolTips(1)")->isChecked());
}

TEST_F(PagesTest, ReminderCheckFromTheMenuKeepsTheSoundQueuePlaceAndTheMainPageRewindsIt) {
    // A mid-queue sound index shows the menu check leaves it alone, while the main page's check
    // option rewinds it to 0.
    gSoundIndex = 2;
    closeNextModal("frmTextNotice");
    menu("mnuReminderCheck")->trigger();
    EXPECT_EQ(gSoundIndex, 2);

    closeNextModal("frmTextNotice");
    clickLabel(frmIntro().ctl<Label>("lblOptions", 5));
    EXPECT_EQ(gSoundIndex, 0);
    EXPECT_TRUE(frmIntro().isShown());
}

TEST_F(PagesTest, TipsOffAtStartUpLeaveTheMainPageWithoutTips) {
    kinfolio::stop();
    // Set while the program is stopped so that start-up reads tips off before the main page is
    // built.
    setOption("ToolTips", 1);
    ASSERT_TRUE(startProgram());
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(frmIntro().ctl<Label>("lblOptions", i)->toolTip().isEmpty());
    EXPECT_TRUE(menu("mnuToolTips(0)")->isChecked());
}

TEST_F(PagesTest, MainPageOptionsOpenTheirPagesAndExitCloses) {
    const char* targets[4] = {"frmAlmanor", "frmSpecial", "frmCharts", "frmReminders"};
    // The calendar page's way back is its option 2; the other three pages use option 0.
    const int backToMain[4] = {0, 0, 0, 2};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        clickLabel(frmIntro().ctl<Label>("lblOptions", i));
        EXPECT_TRUE(shown(targets[i]));
        EXPECT_FALSE(frmIntro().isShown());
        clickLabel(forms::loadedByName(targets[i])->ctl<Label>("lblOptions", backToMain[i]));
        EXPECT_TRUE(frmIntro().isShown());
    }
    // Option 4 is Exit, so afterwards the program is no longer running.
    clickLabel(frmIntro().ctl<Label>("lblOptions", 4));
    EXPECT_FALSE(kinfolio::running());
}

TEST_F(PagesTest, MainPageCaptionsAndOrder) {
    const QStringList captions = {" Find personal information", " View birthdays and anniversaries by month",
                                  " Make charts ", " Open calendar", " Exit program", " Check for event reminders"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(frmIntro().ctl<Label>("lblOptions", i)->text(), captions[i]);
    // On screen: 0, 1, 2, 3, 5, 4 from the top.
    auto top = [](int i) { return frmIntro().ctl<Label>("lblOptions", i)->y(); };
    EXPECT_LT(top(3), top(5));
    EXPECT_LT(top(5), top(4));
    EXPECT_EQ(frmIntro().ctl<Label>("lblPeople")->text(), "People");
    EXPECT_EQ(frmIntro().ctl<Label>("lblAlmanor")->text(), "Almanor");
}

TEST_F(PagesTest, MainPageLooksAsDesigned) {
    auto& intro = frmIntro();
    // Places are checked as fractions of the page, which is laid out in proportion.
    const double pageWidth = intro.width(), pageHeight = intro.height();
    // Places are given in units of an 11160 by 7935 page and compared as fractions with 0.002
    // tolerance; for example a left of 1920 expects x near 0.172 of the page width.
    auto expectAt = [&](QWidget* w, double left, double top, double width, double height) {
        EXPECT_NEAR(w->x() / pageWidth, left / 11160, 0.002);
        EXPECT_NEAR(w->y() / pageHeight, top / 7935, 0.002);
        EXPECT_NEAR(w->width() / pageWidth, width / 11160, 0.002);
        EXPECT_NEAR(w->height() / pageHeight, height / 7935, 0.002);
    };
    auto* people = intro.ctl<Label>("lblPeople");
    auto* almanor = intro.ctl<Label>("lblAlmanor");
    for (Label* title : {people, almanor}) {
        EXPECT_EQ(QFontInfo(title->font()).family(), "Liberation Serif");
        EXPECT_EQ(title->font().pointSizeF(), 48);
    }
    EXPECT_EQ(people->foreColor(), 0x808000u);
    EXPECT_EQ(almanor->foreColor(), 0u);
    EXPECT_NEAR(people->x() / pageWidth, 1200.0 / 11160, 0.002);
    EXPECT_NEAR(almanor->x() / pageWidth, 4080.0 / 11160, 0.002);

    // Maps each option to its screen row: option 4 takes row 5, at top 4560 + 360 × 5 = 6360, and
    // option 5 takes row 4, at 6000.
    const int row[6] = {0, 1, 2, 3, 5, 4};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        auto* option = intro.ctl<Label>("lblOptions", i);
        expectAt(option, 1920, 4560 + 360 * row[i], 4215, 255);
        EXPECT_EQ(QFontInfo(option->font()).family(), "Liberation Sans");
        EXPECT_EQ(option->font().pointSizeF(), 9.75);
        EXPECT_TRUE(option->font().bold());
        EXPECT_EQ(option->backStyle(), 0);
        EXPECT_EQ(option->backColor(), 0x00CCFFu);
        EXPECT_EQ(option->foreColor(), 0u);
        EXPECT_EQ(option->cursor().shape(), Qt::PointingHandCursor);
    }
    expectAt(intro.ctl<QWidget>("imgTheme"), 0, 0, 5895, 4695);
    expectAt(intro.ctl<QWidget>("shpLabels"), 1800, 4320, 4455, 2535);

    struct Circle {
        int index, left, top, diameter;
        unsigned colour;
    };
    // Circles 4 to 11 use their diameter for both width and height, and all start hidden until the
    // animation shows them.
    for (const Circle c : {Circle{4, 9840, 360, 90, 0xCAE2F4}, Circle{5, 9480, 480, 135, 0xCAE2F4},
                           Circle{6, 9240, 720, 255, 0xA3D3E6}, Circle{7, 8760, 960, 375, 0xA3D3E6},
                           Circle{8, 8160, 1080, 450, 0x7CBCDA}, Circle{9, 7440, 720, 555, 0x7CBCDA},
                           Circle{10, 6600, 360, 645, 0x4EA8D2}, Circle{11, 5760, 720, 735, 0x4EA8D2}}) {
        SCOPED_TRACE(c.index);
        auto* circle = intro.ctl<platform::Shape>("shpOne", c.index);
        expectAt(circle, c.left, c.top, c.diameter, c.diameter);
        EXPECT_EQ(circle->kind(), platform::Shape::Circle);
        EXPECT_TRUE(circle->filled());
        EXPECT_EQ(circle->fillColor(), c.colour);
        EXPECT_EQ(circle->borderStyle(), 0);
        EXPECT_TRUE(circle->isHidden());
    }
    // The animation timer is set to 100 ms and already running when the page loads.
    EXPECT_EQ(intro.tmrTimer->interval(), 100);
    EXPECT_TRUE(intro.tmrTimer->enabled());
    EXPECT_EQ(intro.windowTitle(), "Main page");
}

TEST_F(PagesTest, IntroAnimationShowsOneCircleATickAndPausesWhileMinimised) {
    auto& intro = frmIntro();
    auto circleShown = [&](int i) { return !intro.ctl<platform::Shape>("shpOne", i)->isHidden(); };
    // The page's own timer runs from its load, and on a busy machine it ticks
    // before the test steps it: slow it down and step from where it is.
    intro.tmrTimer->setInterval(24 * 60 * 60 * 1000);
    // More than three ticks before the test steps the timer would put circle 4 on screen already
    // and break the checks that follow.
    ASSERT_LE(intro.tickCount(), 3);
    while (intro.tickCount() < 3) intro.tmrTimer->fire();
    EXPECT_FALSE(circleShown(4));
    // Tick n shows circle n, so the fourth tick shows circle 4 and leaves circle 5 hidden.
    intro.tmrTimer->fire();  // fourth tick
    EXPECT_TRUE(circleShown(4));
    EXPECT_FALSE(circleShown(5));

    forms::ifLoaded<MdiAlmanor>()->setWindowStateVb(MdiAlmanor::Minimized);
    intro.tmrTimer->fire();
    // While the frame is minimised a tick does not advance the count, which stays at 4.
    EXPECT_EQ(intro.tickCount(), 4);
    forms::ifLoaded<MdiAlmanor>()->setWindowStateVb(MdiAlmanor::Normal);

    // Ticks 5 to 11 show circles 5 to 11; the timer is still enabled after them and only the
    // twelfth tick turns it off.
    for (int tick = 5; tick <= 11; ++tick) intro.tmrTimer->fire();
    for (int i = 4; i <= 11; ++i) EXPECT_TRUE(circleShown(i)) << i;
    EXPECT_TRUE(intro.tmrTimer->enabled());
    intro.tmrTimer->fire();  // twelfth
    EXPECT_FALSE(intro.tmrTimer->enabled());
}

TEST_F(PagesTest, HelpContentsHidesTheOccasionsCalendar) {
    menu("mnuLists(1)")->trigger();
    // Option 1 on the occasions page opens its calendar frame, which must be showing before the
    // help command is tried.
    clickLabel(forms::loadedByName("frmSpecial")->ctl<QWidget>("lblOptions(1)"));  // " View calendar"
    auto* calendar = forms::loadedByName("frmSpecial")->ctl<QWidget>("fraCalendar");
    ASSERT_FALSE(calendar->isHidden());
    menu("mnuContents")->trigger();
    EXPECT_TRUE(calendar->isHidden());
}

}  // namespace

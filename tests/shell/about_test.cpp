// The about box: opened from Help > About Kinfolio, its mail link, its tips,
// its hover highlighting and what it does to Compact database.

#include "platform/widgets/controls.h"
#include "platform/desktop/desktop.h"
#include "platform/widgets/form.h"
#include "programfolder.h"
#include "shell/frmAbout.h"
#include "shell/frmIntro.h"
#include "shell/mdiAlmanor.h"

#include <QAction>
#include <QTimer>
#include <functional>

namespace forms = platform::forms;
using platform::Label;

namespace {

// Fixture for the about box tests. whileAboutOpen is the only way these tests reach the box,
// because the box blocks the menu call until it closes.
class AboutBoxTest : public ProgramTest {
protected:
    // Opens the box from the Help menu, runs check while it is up (the box
    // is modal), and closes it with "Exit" if check left it open.
    void whileAboutOpen(const std::function<void(FrmAbout&)>& check) {
        // Stays false if the menu returns without running the queued check, as happens when no
        // modal loop runs, so the test fails instead of passing with nothing checked.
        bool ran = false;
        // A zero-delay timer fires on the next pass of an event loop. With a modal box that is the
        // box's own loop inside trigger(), so check sees the box up.
        QTimer::singleShot(0, [&] {
            ran = true;
            auto* box = forms::ifLoaded<FrmAbout>();
            ASSERT_NE(box, nullptr);
            check(*box);
            // Looked up again because check may already have closed the box. Clicking Exit
            // (lblOptions index 0) ends the modal loop and lets trigger() return.
            if (forms::ifLoaded<FrmAbout>()) clickLabel(box->ctl<Label>("lblOptions", 0));
        });
        menu("mnuAbout")->trigger();
        EXPECT_TRUE(ran);
        // Lets events queued by the closing run before the caller checks the program again.
        settle();
    }
};

TEST_F(AboutBoxTest, ShowsTheProgramAndTheMakersAndExitClosesIt) {
    ASSERT_TRUE(startProgram());
    whileAboutOpen([](FrmAbout& box) {
        EXPECT_EQ(box.windowTitle(), "About Kinfolio");
        EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
        EXPECT_TRUE(box.isVisible());
        EXPECT_EQ(box.ctl<Label>("Label3")->text(), "Kinfolio 2.0 powered by");
        EXPECT_EQ(box.ctl<Label>("lblSuggestions")->text(), "For more information, contact:");
        // Index 1 of the lblOptions array holds the mail address, and index 0 holds Exit.
        EXPECT_EQ(box.ctl<Label>("lblOptions", 1)->text(), "support@kinfolio.example");
        EXPECT_EQ(box.ctl<Label>("lblOptions", 0)->text(), "Exit");
        EXPECT_TRUE(box.ctl<platform::Image>("Image1")->hasPicture());
        EXPECT_TRUE(box.ctl<platform::Image>("Image2")->hasPicture());
        EXPECT_FALSE(box.ctl<Label>("lblCopyright1")->text().isEmpty());
        EXPECT_EQ(box.ctl<Label>("lblOptions", 0)->toolTip(), "Close window");
        EXPECT_EQ(box.ctl<Label>("lblOptions", 1)->toolTip(), "Click to send email ");

        Label* exit = box.ctl<Label>("lblOptions", 0);
        // Closing from inside check means the helper's second ifLoaded finds no box and clicks
        // nothing more.
        ProgramTest::clickLabel(exit);
        EXPECT_FALSE(forms::isLoaded("frmAbout"));
    });
    EXPECT_TRUE(frmIntro().isShown());
}

TEST_F(AboutBoxTest, WithTipsOffNoControlHasATip) {
    // The ToolTips option is stored as true before start. Under it, every widget among the box's
    // controls must carry an empty tip.
    setOption("ToolTips", true);
    ASSERT_TRUE(startProgram());
    whileAboutOpen([](FrmAbout& box) {
        for (QObject* c : box.controls())
            if (auto* w = qobject_cast<QWidget*>(c)) {
                EXPECT_TRUE(w->toolTip().isEmpty()) << w->objectName().toStdString();
            }
    });
}

TEST_F(AboutBoxTest, EveryClickOnTheAddressOpensAMailToTheMakersAndTheBoxStaysOpen) {
    ASSERT_TRUE(startProgram());
    whileAboutOpen([](FrmAbout& box) {
        ProgramTest::clickLabel(box.ctl<Label>("lblOptions", 1));
        ProgramTest::clickLabel(box.ctl<Label>("lblOptions", 1));
        EXPECT_TRUE(forms::isLoaded("frmAbout"));
    });
    const QUrl mail("mailto:support@kinfolio.example");
    // The desktop test hook records each opened URL, so two equal mailto entries show one per
    // click.
    EXPECT_EQ(platform::desktop::test::opened(), (QList<QUrl>{mail, mail}));
    EXPECT_EQ(mail.scheme(), "mailto");
    EXPECT_EQ(mail.path(), "support@kinfolio.example");
}

TEST(MailLink, TheAddressIsEncodedIntoTheUrlNotPastedIn) {
    // The address holds a space and "?subject=" to show it lands whole in the URL's path. No query
    // is formed, and FullyEncoded writes %20 and %3F.
    const QUrl url = platform::desktop::mailTo("a b?subject=x@example.org");
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_EQ(url.path(), "a b?subject=x@example.org");
    EXPECT_FALSE(url.hasQuery());
    EXPECT_EQ(url.toString(QUrl::FullyEncoded), "mailto:a%20b%3Fsubject=x@example.org");
}

TEST_F(AboutBoxTest, OnlyExitLightsUpAndTheBackgroundAndTwoLabelsDarkenIt) {
    ASSERT_TRUE(startProgram());
    whileAboutOpen([](FrmAbout& box) {
        Label* exit = box.ctl<Label>("lblOptions", 0);
        Label* mail = box.ctl<Label>("lblOptions", 1);
        // An empty name stands for the box's own background (see the choice below). Each pass
        // lights Exit again first, so each darkener is tested from a lit state.
        for (const char* darkener : {"", "lblSuggestions", "lblCopyright2"}) {
            ProgramTest::moveMouseOver(exit);
            EXPECT_EQ(exit->backStyle(), 1);
            ProgramTest::moveMouseOver(mail);
            // The address label stays unlit while hovered: only Exit lights up.
            EXPECT_EQ(mail->backStyle(), 0);
            EXPECT_EQ(exit->backStyle(), 1) << "the address does not darken Exit";
            ProgramTest::moveMouseOver(box.ctl<Label>("lblCopyright1"));
            EXPECT_EQ(exit->backStyle(), 1) << "the first notice line does not darken Exit";
            QWidget* over = *darkener ? box.ctl<QWidget>(darkener) : static_cast<QWidget*>(&box);
            ProgramTest::moveMouseOver(over);
            EXPECT_EQ(exit->backStyle(), 0) << darkener;
        }
    });
}

// Compact database is held back while the box is open, and afterwards has
// the state it had before: a page that holds the database keeps it disabled.
TEST_F(AboutBoxTest, CompactIsDisabledWhileOpenAndThenAsBefore) {
    ASSERT_TRUE(startProgram());
    struct Case {
        bool pageOpen;
        bool compactBefore;
    };
    // The cases run in order and the second builds on the first. With no page open Compact starts
    // enabled; then the contacts page is opened from the intro page and Compact starts disabled.
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        if (c.pageOpen) clickLabel(frmIntro().ctl<Label>("lblOptions", 0));
        ASSERT_EQ(forms::isLoaded("frmAlmanor"), c.pageOpen);
        // Backup's state is read rather than fixed, since the test only requires it to be left as
        // it was.
        const bool backupBefore = menu("mnuBackup")->isEnabled();
        EXPECT_EQ(menu("mnuCompact")->isEnabled(), c.compactBefore) << c.pageOpen;
        whileAboutOpen([&](FrmAbout&) {
            EXPECT_FALSE(menu("mnuCompact")->isEnabled()) << c.pageOpen;
            EXPECT_EQ(menu("mnuBackup")->isEnabled(), backupBefore) << c.pageOpen;
        });
        EXPECT_EQ(menu("mnuCompact")->isEnabled(), c.compactBefore) << c.pageOpen;
        EXPECT_EQ(menu("mnuBackup")->isEnabled(), backupBefore) << c.pageOpen;
    }
    // The page goes back to the main page: both commands are offered again.
    clickLabel(forms::loadedByName("frmAlmanor")->ctl<Label>("lblOptions", 0));
    settle();
    EXPECT_TRUE(menu("mnuCompact")->isEnabled());
    EXPECT_TRUE(menu("mnuBackup")->isEnabled());
}

}  // namespace

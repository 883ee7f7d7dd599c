// The help window: its contents page, the numbered topics, and closing it.

#include "platform/widgets/form.h"
#include "programfolder.h"
#include "shared/modHelp.h"
#include "shell/frmAbout.h"
#include "shell/mdiAlmanor.h"
#include "userInput.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

namespace forms = platform::forms;

namespace {

// Each test starts with the program running, and help is closed in TearDown before the base
// teardown runs, so no help window is left open when the next test starts.
class HelpTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_TRUE(startProgram());
    }
    void TearDown() override {
        modHelp::CloseHelp();
        ProgramTest::TearDown();
    }
    // The help window's text browser, found by its object name, or null while no help window
    // exists.
    static QTextBrowser* browser() {
        QWidget* w = modHelp::helpWindow();
        return w ? w->findChild<QTextBrowser*>("txtHelp") : nullptr;
    }
};

TEST_F(HelpTest, HelpContentsOpensTheContentsPageWhichLeadsToTheTopics) {
    menu("mnuContents")->trigger();
    ASSERT_TRUE(modHelp::isHelpOpen());
    EXPECT_EQ(modHelp::helpWindow()->windowTitle(), "Kinfolio Help");
    EXPECT_EQ(modHelp::shownPage(), "contents.html");
    EXPECT_EQ(modHelp::shownTitle(), "Kinfolio Help: Contents");
    const QString html = browser()->toHtml();
    EXPECT_TRUE(html.contains("topic2.html"));
    EXPECT_TRUE(html.contains("topic8.html"));

    // Following a link, then the window's own way back to the contents.
    browser()->setSource(browser()->source().resolved(QUrl("topic8.html")));
    EXPECT_EQ(modHelp::shownTitle(), "Setting up reminders");
    userInput::click(modHelp::helpWindow()->findChild<QPushButton*>("cmdContents"));
    EXPECT_EQ(modHelp::shownPage(), "contents.html");
}

TEST_F(HelpTest, TopicsOpenTheirOwnPageInTheOneHelpWindow) {
    struct Case {
        int topic;
        QString page;
        QString title;
    };
    for (const Case& c : {Case{2, "topic2.html", "Adding and editing personal records"},
                          Case{8, "topic8.html", "Setting up reminders"}}) {
        modHelp::ShowTopic(c.topic);
        ASSERT_TRUE(modHelp::isHelpOpen());
        EXPECT_EQ(modHelp::shownPage(), c.page);
        EXPECT_EQ(modHelp::shownTitle(), c.title);
    }
    // Counting top-level widgets named HelpWindow after two topics: one means the second topic
    // reused the first topic's window.
    int helpWindows = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) helpWindows += w->objectName() == "HelpWindow";
    EXPECT_EQ(helpWindows, 1);
}

TEST_F(HelpTest, CloseHelpAndClosingTheProgramCloseTheWindow) {
    modHelp::CloseHelp();  // nothing open: nothing happens
    EXPECT_FALSE(modHelp::isHelpOpen());

    modHelp::ShowTopic(2);
    modHelp::CloseHelp();
    EXPECT_FALSE(modHelp::isHelpOpen());
    // Once help is closed, no page counts as shown.
    EXPECT_EQ(modHelp::shownPage(), "");

    modHelp::ShowContents();
    // Unloading the main window must take the help window with it.
    forms::unload(&mdiAlmanor());
    EXPECT_FALSE(modHelp::isHelpOpen());
}

TEST_F(HelpTest, AMissingPageIsReportedInTheHelpWindow) {
    // With the topic's file gone from the help folder, the window still opens and names the
    // missing page in its text.
    ASSERT_TRUE(QFile::remove(folder.file("help/topic8.html")));
    modHelp::ShowTopic(8);
    ASSERT_TRUE(modHelp::isHelpOpen());
    EXPECT_TRUE(browser()->toPlainText().contains("topic8.html cannot be found")) << browser()->toPlainText().toStdString();
}

// Help asked for from a modal dialog must take input, not sit behind it.
TEST_F(HelpTest, HelpOpenedFromAModalDialogIsNotBlockedByIt) {
    // The About dialog's trigger blocks in its modal loop, so this zero-delay timer runs inside
    // it; it unloads frmAbout at the end so the trigger returns.
    QTimer::singleShot(0, [] {
        modHelp::ShowTopic(8);
        EXPECT_EQ(QApplication::activeModalWidget(), modHelp::helpWindow());
        modHelp::CloseHelp();
        forms::unloadByName("frmAbout");
    });
    menu("mnuAbout")->trigger();
    settle();
    modHelp::ShowContents();
    // Help opened after the dialog has gone is not modal.
    EXPECT_EQ(modHelp::helpWindow()->windowModality(), Qt::NonModal);
}

}  // namespace

// The reminder check at start-up and on request, the notice window with its
// buttons, details and hover bar, and the queue of clips.

#include "captions.h"
#include "noticeTest.h"
#include "platform/widgets/twips.h"
#include "reminders/dueReminders.h"
#include "reminders/frmTextNotice.h"
#include "reminders/modTextNotices.h"
#include "shell/app.h"
#include "shell/frmIntro.h"
#include "shell/mdiAlmanor.h"
#include "userInput.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <cmath>

namespace forms = platform::forms;
namespace dlg = platform::dialogs::test;
using platform::Image;
using platform::Label;
using reminders::Kind;

namespace {

// Exercises the reminder check and its notice window through the NoticeTest fixture. Each test
// stores options, reminder kinds and due people or events, starts the program or triggers
// mnuReminderCheck, then inspects the loaded FrmTextNotice, the main window's state and the
// commands the sound channel received. Clips move on only when a test finishes the current sound
// and fires the main window's tmrTimer, so the queue is stepped by hand, and gSoundIndex reads
// back 0 once it is idle. A check on request runs a modal window, so its assertions sit in a
// whenModal callback that ends by closing that window. Pure functions such as noticeFramePosition
// and hoverBarFor are checked with fixed numbers before the live window is.
QListWidget* noticeList() { return forms::ifLoaded<FrmTextNotice>()->ctl<QListWidget>("lstNotices"); }

// Reads the three imgNote images in index order, each judged visible relative to the notice
// itself, so a note counts as shown even while the window is covered; the tests expect at most one
// true while a clip plays.
QList<bool> notesShown() {
    auto* w = forms::ifLoaded<FrmTextNotice>();
    QList<bool> out;
    for (int i = 0; i < 3; ++i) out << w->ctl<Image>("imgNote", i)->isVisibleTo(w);
    return out;
}

// visualItemRect is in viewport coordinates, so the click goes to the viewport at the centre of
// the row, which must be scrolled into view for the point to land on it.
void clickRow(QListWidget* list, int row) {
    userInput::click(list->viewport(), list->visualItemRect(list->item(row)).center());
}

// Dereferences without a check, so it may only be called once startProgram has loaded the main
// window.
MdiAlmanor& mainWindow() { return *forms::ifLoaded<MdiAlmanor>(); }

TEST_F(NoticeTest, StartUpNoticeStandsOnTopOfTheMinimisedMainWindowAndPlaysEachClipInTurn) {
    // remindAll(3) makes every kind remind within three days, so the birthday in 2 days, the
    // anniversary today and the event in exactly 3 days all count as due, giving three rows.
    remindAll(3);
    birthdayIn(2, "Ann");
    anniversaryIn(0, "Mia", "Tom");
    eventIn(3, "Dentist");
    setOption("WindowState", 1);
    ASSERT_TRUE(startProgram());
    letTheNoticeDraw();

    auto* notice = forms::ifLoaded<FrmTextNotice>();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isShown());
    EXPECT_EQ(notice->windowTitle(), "Kinfolio Reminders...");
    EXPECT_EQ(notice->parentWidget(), nullptr);
    EXPECT_TRUE(notice->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(notice->windowModality(), Qt::NonModal);
    EXPECT_EQ(rows(noticeList()),
              (QStringList{" Birthday coming up", " Wedding anniversary coming up", " Calendar event coming up"}));
    EXPECT_EQ(option(*notice, 0)->text(), "View Kinfolio");
    EXPECT_EQ(option(*notice, 0)->toolTip(), "Open Kinfolio");
    EXPECT_TRUE(option(*notice, 1)->isVisibleTo(notice));
    EXPECT_TRUE(option(*notice, 2)->isVisibleTo(notice));
    EXPECT_EQ(mainWindow().WindowState(), MdiAlmanor::Minimized);
    EXPECT_TRUE(frmIntro().isShown());

    // The clips follow one another, each with its note, one note at a time.
    auto* timer = mainWindow().tmrTimer;
    // The first clip is already under way after letTheNoticeDraw: a close of the mp3 alias, an
    // open of the full quoted path under the notices folder, then a play.
    EXPECT_EQ(sound->commands(), (QStringList{"close mp3", "open \"" + folder.file("notices/hapbirth.wav") +
                                                               "\" alias mp3", "play mp3"}));
    EXPECT_EQ(notesShown(), (QList<bool>{true, false, false}));
    EXPECT_TRUE(timer->enabled());
    timer->fire();
    EXPECT_EQ(sound->commands().last(), "status mp3 mode");  // still playing: nothing else
    sound->finish();
    timer->fire();
    // Five commands came before: the first clip's three and one status query for each of the two
    // fires, so the second clip's close, open and play start at index 5.
    EXPECT_EQ(sound->commands().mid(5), (QStringList{"close mp3", "open \"" + folder.file("notices/wmfade2.wav") +
                                                                          "\" alias mp3", "play mp3"}));
    EXPECT_EQ(notesShown(), (QList<bool>{false, true, false}));
    sound->finish();
    timer->fire();
    // opened() gives only the file names, so the calendar event's clip is checked by name here.
    EXPECT_EQ(opened().last(), "jad0044.wav");
    EXPECT_EQ(notesShown(), (QList<bool>{false, false, true}));
    // gSoundIndex counts the playing clip from 1, so the third clip reads 3.
    EXPECT_EQ(gSoundIndex, 3);
    sound->finish();
    timer->fire();
    // After the last clip the timer's status query is followed by the close of the finished clip
    // and one more close as the queue ends; the notice itself stays up.
    EXPECT_EQ(sound->commands().mid(sound->commands().size() - 3),
              (QStringList{"status mp3 mode", "close mp3", "close mp3"}));
    EXPECT_FALSE(timer->enabled());
    EXPECT_EQ(gSoundIndex, 0);
    EXPECT_EQ(notesShown(), (QList<bool>{false, false, false}));
    EXPECT_TRUE(notice->isShown());
}

// The notice's frame, title bar included, stands centred across the screen
// a quarter of the way down.
TEST_F(NoticeTest, TheNoticeFrameStandsCentredAQuarterDownTheScreen) {
    // Worked: (1024 − 254) / 2 = 385 across and 768 / 4 = 192 down, the second argument acting as
    // the frame's width.
    EXPECT_EQ(reminders::noticeFramePosition(QRect(0, 0, 1024, 768), 254), QPoint(385, 192));
    // The screen's left is added: (1920 − 255) / 2 = 832.5 rounds up to 833, giving 1280 + 833 =
    // 2113, and 1080 / 4 = 270.
    EXPECT_EQ(reminders::noticeFramePosition(QRect(1280, 0, 1920, 1080), 255), QPoint(2113, 270));

    remindAll(0);
    birthdayIn(0, "Ann");
    ASSERT_TRUE(startProgram());
    auto* notice = forms::ifLoaded<FrmTextNotice>();
    ASSERT_TRUE(notice && notice->isShown());
    settle();
    const QRect screen = notice->screen()->geometry();
    const QRect frame = notice->frameGeometry();
    EXPECT_LT(frame.top(), notice->geometry().top()) << "a frame above the client area";
    EXPECT_EQ(frame.top(), screen.height() / 4);
    // Until the window is first shown its frame's width is not known: its
    // centre may stand off by half the frame's two sides.
    const QMargins sides = platform::frameMargins(notice);
    // The extra pixel allows for rounding when half the two side margins is taken.
    EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), (sides.left() + sides.right()) / 2 + 1);
}

// Records, as each clip is opened, whether the notice window was up and
// whether the main window had been drawn.
class ChannelWatchingTheWindows : public QObject, public platform::RecordingSoundChannel {
public:
    // Installed on qApp, the filter sees the paint events of every object in the program, the main
    // window's children included.
    ChannelWatchingTheWindows() { qApp->installEventFilter(this); }
    // The two lists gain one entry per open command, read before the command is passed on, so they
    // describe the state just as the clip starts.
    QString send(const QString& command) override {
        if (command.startsWith("open")) {
            auto* notice = forms::ifLoaded<FrmTextNotice>();
            noticeUpAtOpen << (notice && notice->isShown());
            mainDrawnAtOpen << m_mainDrawn;
        }
        return RecordingSoundChannel::send(command);
    }
    QList<bool> noticeUpAtOpen;
    QList<bool> mainDrawnAtOpen;

protected:
    bool eventFilter(QObject* target, QEvent* e) override {
        if (e->type() == QEvent::Paint && target->isWidgetType() &&
            static_cast<QWidget*>(target)->window()->objectName() == MdiAlmanor::FormName)
            m_mainDrawn = true;
        // Returning false lets every event reach its target; the flag, once set, is never cleared.
        return false;
    }

private:
    bool m_mainDrawn = false;
};

class WindowsAtClipTest : public NoticeTest {
protected:
    // The watching channel in place of the recording one, with a birthday
    // due today.
    ChannelWatchingTheWindows* watchWindows() {
        awaitCheckAtStart = false;  // no event may run before the test looks
        auto channel = std::make_unique<ChannelWatchingTheWindows>();
        auto* watching = channel.get();
        // sound is pointed at the watching channel so the fixture's own checks on the channel's
        // commands read this one.
        sound = watching;
        // The unique_ptr hands ownership to the platform; the raw pointer kept in sound stays
        // usable only as long as the platform holds the channel.
        platform::setSoundChannel(std::move(channel));
        remindAll(0);
        birthdayIn(0, "Ann");
        return watching;
    }
};

// The first clip of a run waits for the sound libraries: the notice window
// shows first, at start-up and on request, and its clip starts after it.
TEST_F(WindowsAtClipTest, TheNoticeShowsBeforeItsFirstClipStarts) {
    ChannelWatchingTheWindows* watching = watchWindows();
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(frmTextNotice().isShown());
    letTheNoticeDraw();
    EXPECT_EQ(opened(), QStringList{"hapbirth.wav"});
    // The one open so far happened while the notice was already loaded and shown.
    EXPECT_EQ(watching->noticeUpAtOpen, QList<bool>{true});

    bool ran = false;
    // The callback runs while the requested notice is modal; it must close the window through its
    // first button so the check can finish.
    whenModal(&ran, [&] {
        letTheNoticeDraw();
        // A check on request starts the queue again from its first clip, so hapbirth.wav is opened
        // a second time.
        EXPECT_EQ(opened(), (QStringList{"hapbirth.wav", "hapbirth.wav"}));
        userInput::click(option(frmTextNotice(), 0));
    });
    menu("mnuReminderCheck")->trigger();
    EXPECT_TRUE(ran);
    EXPECT_EQ(watching->noticeUpAtOpen, (QList<bool>{true, true}));
}

// With sound alone, the main window stands in for the notice: it is drawn
// before the first clip starts.
TEST_F(WindowsAtClipTest, WithSoundAloneTheMainWindowIsDrawnBeforeTheFirstClipStarts) {
    ChannelWatchingTheWindows* watching = watchWindows();
    setOption("TextMessage", 0);
    ASSERT_TRUE(startProgram());
    // With text notices off, nothing is opened until letTheNoticeDraw lets events run.
    EXPECT_TRUE(opened().isEmpty());
    letTheNoticeDraw();
    EXPECT_EQ(opened(), QStringList{"hapbirth.wav"});
    EXPECT_EQ(watching->mainDrawnAtOpen, QList<bool>{true});
    // The notice may be loaded to play the clips through it, but is never shown.
    EXPECT_FALSE(forms::isLoaded("frmTextNotice") && frmTextNotice().isShown());
}

// At start-up, each way that shows nothing or only plays.
TEST_F(NoticeTest, StartUpCasesThatShowNoNotice) {
    // Each case names its trace, a set-up applied after the shared reset, and the clip file names
    // expected to be opened.
    const struct {
        const char* name;
        std::function<void(NoticeTest&)> setUp;
        QStringList clips;
    } cases[] = {
        {"reminders not active", [](NoticeTest& t) { t.birthdayIn(0, "Ann"); }, {}},
        {"not at start-up",
         [](NoticeTest& t) {
             t.remindAll(3);
             t.birthdayIn(0, "Ann");
             t.setOption("ReminderOnStart", 0);
         },
         {}},
        {"start-up flag Null",
         [](NoticeTest& t) {
             t.remindAll(3);
             t.birthdayIn(0, "Ann");
             // A Null start-up flag acts like 0 and gives no start-up check.
             t.setOption("ReminderOnStart", QVariant());
         },
         {}},
        {"nothing due", [](NoticeTest& t) { t.remindAll(3); t.birthdayIn(4, "Ann"); }, {}},
        {"sound only",
         [](NoticeTest& t) {
             t.remindAll(3);
             t.birthdayIn(0, "Ann");
             t.eventIn(1, "Dentist");
             t.setOption("TextMessage", 0);
         },
         {"hapbirth.wav"}},
    };
    // Before each set-up People and Reminders are emptied, the four options restored and every
    // kind cleared, so no case leaks into the next; in the nothing-due case a birthday 4 days away
    // lies outside the 3-day window.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.open()->exec("DELETE FROM People");
        folder.open()->exec("DELETE FROM Reminders");
        folder.open()->exec("UPDATE Options SET WindowState = 0, TextMessage = 1, AudioMessage = 1, "
                            "ReminderOnStart = 1");
        for (auto kind : reminders::kKinds) setKind(kind, reminders::KindSettings::cleared());
        c.setUp(*this);
        // The channel keeps the commands of earlier cases, so before marks where this run's start.
        const int before = int(sound->commands().size());
        ASSERT_TRUE(startProgram());
        letTheNoticeDraw();
        // Loaded only where the check places it or plays through it; never shown.
        auto* notice = forms::ifLoaded<FrmTextNotice>();
        EXPECT_FALSE(notice && notice->isShown());
        EXPECT_EQ(mainWindow().WindowState(), MdiAlmanor::Normal);
        QStringList clips;
        for (const QString& cmd : sound->commands().mid(before))
            if (cmd.startsWith("open")) clips << platform::parseSoundCommand(cmd).file.section('/', -1);
        EXPECT_EQ(clips, c.clips);
        // Stopping the program lets the next case start it afresh.
        kinfolio::stop();
    }
}

TEST_F(NoticeTest, OnRequestTheNoticeIsModalWithOneButtonAndItsClips) {
    remindAll(3);
    eventIn(1, "Dentist");
    // With the start-up check off, the only notice is the requested one.
    setOption("ReminderOnStart", 0);
    ASSERT_TRUE(startProgram());
    bool ran = false;
    whenModal(&ran, [this] {
        letTheNoticeDraw();
        auto* notice = forms::ifLoaded<FrmTextNotice>();
        ASSERT_NE(notice, nullptr);
        // On request the notice is application-modal and not kept on top, the reverse of the
        // start-up notice.
        EXPECT_EQ(notice->windowModality(), Qt::ApplicationModal);
        EXPECT_FALSE(notice->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(rows(noticeList()), QStringList{" Calendar event coming up"});
        EXPECT_EQ(option(*notice, 0)->text(), "Close window");
        EXPECT_EQ(option(*notice, 0)->toolTip(), "Close window");
        EXPECT_FALSE(option(*notice, 1)->isVisibleTo(notice));
        EXPECT_FALSE(option(*notice, 2)->isVisibleTo(notice));
        EXPECT_EQ(opened(), QStringList{"jad0044.wav"});
        // gNoticeOnRequest stays true while the requested notice is up and is false again once it
        // closes.
        EXPECT_TRUE(modTextNotices::gNoticeOnRequest);
        userInput::click(option(*notice, 0));
    });
    menu("mnuReminderCheck")->trigger();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(forms::isLoaded("frmTextNotice"));
    EXPECT_FALSE(modTextNotices::gNoticeOnRequest);
    EXPECT_EQ(mainWindow().WindowState(), MdiAlmanor::Normal);
    EXPECT_EQ(sound->commands().last(), "close mp3");  // the clip stops with the window
    EXPECT_EQ(gSoundIndex, 0);
    mainWindow().tmrTimer->fire();  // the clip was closed from outside: the timer stops
    EXPECT_FALSE(mainWindow().tmrTimer->enabled());
}

TEST_F(NoticeTest, OnRequestMessagesWhenNothingIsDueOrRemindersAreOff) {
    const QString notActive = "Reminders are not active. Go to the Reminders Set-up page to format reminders.";
    const QString nothingDue = "According to your reminder settings, you have no events coming up";
    ASSERT_TRUE(startProgram());
    // The birthday is 5 days off: one-day mode at 4 days misses it, and the Null-flag case at
    // exactly 5 days would match it yet still reports nothing due.
    birthdayIn(5, "Ann");
    const struct {
        reminders::KindSettings birthdays;
        int text, audio;
        QString message;  // empty: no window at all
    } cases[] = {
        {reminders::KindSettings::cleared(), 1, 1, notActive},
        {reminders::KindSettings::cleared(), 0, 0, notActive},
        {{true, true, false, 4}, 1, 0, nothingDue},
        {{true, true, false, 4}, 0, 1, nothingDue},
        {{true, true, false, 4}, 0, 0, ""},
        {{std::nullopt, true, false, 5}, 1, 1, nothingDue},  // Null flag: active but never due
    };
    // Cleared settings give the not-active message even with text and audio both off; active
    // settings show nothing-due if either of the two is on, and no window when both are off.
    for (const auto& c : cases) {
        setKind(Kind::Birthday, c.birthdays);
        setOption("TextMessage", c.text);
        setOption("AudioMessage", c.audio);
        const int before = int(sound->commands().size());
        bool ran = false;
        // The callback is set only where a window is expected; otherwise ran stays false and the
        // equality below checks that no modal window ran.
        if (!c.message.isEmpty()) whenModal(&ran, [&] {
            auto* notice = forms::ifLoaded<FrmTextNotice>();
            ASSERT_TRUE(notice && notice->isShown());
            EXPECT_EQ(notice->ctl<Label>("lblNotice")->text(), c.message);
            EXPECT_EQ(notice->ctl<Label>("lblNotice")->font().pointSizeF(), 10);
            // captionProblems must find nothing at both 96 and 120 dpi for the message label.
            for (int dpi : {96, 120}) EXPECT_EQ(captionProblems(notice->ctl<Label>("lblNotice"), dpi), QStringList());
            EXPECT_FALSE(noticeList()->isVisibleTo(notice));
            EXPECT_EQ(option(*notice, 0)->text(), "Close window");
            EXPECT_FALSE(option(*notice, 1)->isVisibleTo(notice));
            userInput::click(option(*notice, 0));
        });
        menu("mnuReminderCheck")->trigger();
        EXPECT_EQ(ran, !c.message.isEmpty()) << c.message.toStdString();
        // Without a message the window is loaded and stays hidden.
        EXPECT_EQ(forms::isLoaded("frmTextNotice"), c.message.isEmpty());
        EXPECT_FALSE(forms::isLoaded("frmTextNotice") && frmTextNotice().isShown());
        // No case plays a clip, since none has anything due.
        EXPECT_FALSE(sound->commands().mid(before).join(";").contains("play"));
    }
}

// The three buttons of a start-up notice, with each stored window state.
TEST_F(NoticeTest, StartUpButtonsCloseTheNoticeAndThenActOnTheMainWindow) {
    const struct {
        int button;
        QVariant stored;
        int state;  // -1: the program has ended
    } cases[] = {
        {0, true, MdiAlmanor::Maximized}, {0, false, MdiAlmanor::Normal}, {0, QVariant(), MdiAlmanor::Minimized},
        {1, false, MdiAlmanor::Minimized}, {2, false, -1},
    };
    remindAll(0);
    birthdayIn(0, "Ann");
    // For button 0 the stored WindowState sets the main window's state: true maximises, false
    // gives Normal and Null leaves it minimised; button 1 leaves it minimised and button 2 ends
    // the program.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        setOption("WindowState", c.stored);
        ASSERT_TRUE(startProgram());
        auto* notice = forms::ifLoaded<FrmTextNotice>();
        ASSERT_TRUE(notice && notice->isShown());
        EXPECT_EQ(mainWindow().WindowState(), MdiAlmanor::Minimized);
        bool noticeGoneFirst = false;
        // The window is gone by the time the main window changes.
        auto conn = QObject::connect(&mainWindow(), &MdiAlmanor::programEnded,
                                     [&] { noticeGoneFirst = !forms::isLoaded("frmTextNotice"); });
        // gSoundIndex is forced to 1 so that the button can be seen to put it back to 0 along with
        // its close of the clip.
        gSoundIndex = 1;
        userInput::click(option(*notice, c.button));
        EXPECT_FALSE(forms::isLoaded("frmTextNotice"));
        EXPECT_EQ(gSoundIndex, 0);
        EXPECT_EQ(sound->commands().last(), "close mp3");
        if (c.state < 0) {
            EXPECT_FALSE(kinfolio::running());
            EXPECT_TRUE(noticeGoneFirst);
        } else {
            EXPECT_EQ(mainWindow().WindowState(), c.state);
            // The lambda captures this case's locals by reference, so its connection is dropped
            // before the loop moves on.
            QObject::disconnect(conn);
        }
        // stop and settle end this run so the next startProgram starts from nothing.
        kinfolio::stop();
        settle();
    }
}

TEST_F(NoticeTest, ACheckOnRequestClosesAStartUpNoticeStillUpAndRestartsTheClips) {
    // With a 2-day window the birthday in 1 day and the anniversary in 2 days are both due: two
    // rows and two clips.
    remindAll(2);
    birthdayIn(1, "Ann");
    anniversaryIn(2, "Mia", "Tom");
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(frmTextNotice().isShown());
    letTheNoticeDraw();
    sound->finish();
    mainWindow().tmrTimer->fire();  // the second clip plays
    ASSERT_EQ(gSoundIndex, 2);
    const int before = int(sound->commands().size());
    bool ran = false;
    whenModal(&ran, [this] {
        letTheNoticeDraw();
        auto* notice = forms::ifLoaded<FrmTextNotice>();
        EXPECT_EQ(notice->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(option(*notice, 0)->text(), "Close window");
        EXPECT_EQ(rows(noticeList()).size(), 2);
        notice->widget()->close();  // the title bar's close
    });
    menu("mnuReminderCheck")->trigger();
    EXPECT_TRUE(ran);
    // The old notice went (closing its clip), and the queue began again.
    const QStringList sent = sound->commands().mid(before);
    // The restarted queue opens the first clip, the birthday's, not the second that was playing
    // when the check began.
    EXPECT_EQ(sent.mid(0, 4), (QStringList{"close mp3", "close mp3",
                                           "open \"" + folder.file("notices/hapbirth.wav") + "\" alias mp3",
                                           "play mp3"}));
    EXPECT_FALSE(forms::isLoaded("frmTextNotice"));
    EXPECT_EQ(mainWindow().WindowState(), MdiAlmanor::Minimized);  // closing changes nothing else
}

TEST_F(NoticeTest, SoundOnlyCheckFromTheMenuWhileAClipPlaysStartsAgainFromTheFirst) {
    remindAll(1);
    birthdayIn(1, "Ann");
    // With a 1-day window both the birthday in 1 day and the event today are due, the birthday
    // first.
    eventIn(0, "Dentist");
    setOption("TextMessage", 0);
    ASSERT_TRUE(startProgram());
    letTheNoticeDraw();
    ASSERT_EQ(gSoundIndex, 1);
    // Emptying People leaves only the event due, so the restarted queue holds just its clip, again
    // at index 1.
    folder.open()->exec("DELETE FROM People");
    const int before = int(sound->commands().size());
    menu("mnuReminderCheck")->trigger();
    // One close stops the birthday clip still playing before the event's clip opens.
    EXPECT_EQ(sound->commands().mid(before),
              (QStringList{"close mp3", "open \"" + folder.file("notices/jad0044.wav") + "\" alias mp3",
                           "play mp3"}));
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_EQ(gSoundIndex, 1);
    EXPECT_FALSE(frmTextNotice().isShown());
    // The first note shows with the restarted clip even though the notice is not shown.
    EXPECT_EQ(notesShown(), (QList<bool>{true, false, false}));
}

TEST_F(NoticeTest, AMissingClipCountsAsPlayedAndAMissingFolderPlaysNothing) {
    remindAll(1);
    birthdayIn(1, "Ann");
    anniversaryIn(1, "Mia", "Tom");
    setOption("TextMessage", 0);
    // Only the birthday's file is removed; the anniversary's clip stays in the folder.
    QFile::remove(folder.file("notices/hapbirth.wav"));
    ASSERT_TRUE(startProgram());
    letTheNoticeDraw();
    auto* timer = mainWindow().tmrTimer;
    timer->fire();  // the birthday clip could not be opened: on to the next
    EXPECT_EQ(opened(), (QStringList{"hapbirth.wav", "wmfade2.wav"}));
    // The open of the missing file was still sent, then the anniversary's clip opened and plays.
    EXPECT_TRUE(sound->isPlaying());
    sound->finish();
    timer->fire();
    EXPECT_FALSE(timer->enabled());
    kinfolio::stop();

    // With the whole notices folder gone, the start-up run sends no open command and never enables
    // the timer.
    QDir(folder.file("notices")).removeRecursively();
    const int before = int(sound->commands().size());
    ASSERT_TRUE(startProgram());
    EXPECT_FALSE(sound->commands().mid(before).join(";").contains("open"));
    EXPECT_FALSE(mainWindow().tmrTimer->enabled());
}

TEST_F(NoticeTest, DetailsOfAClickedKindWidenTheWindowWithEveryDueRowSorted) {
    // Birthdays in repeated mode within 14 days: five of the six are due and the one 15 days away
    // is left out.
    setKind(Kind::Birthday, {true, false, true, 14});
    birthdayIn(12, "bob", "Lee");
    birthdayIn(3, "Zed", "Ames");
    birthdayIn(3, "amy", "Ames");
    birthdayIn(0, "Cy", "Ray");
    birthdayIn(1, "Al", "Roe");
    birthdayIn(15, "Too", "Late");
    // Calendar events in one-day mode at 2 days: only events exactly 2 days away show, so Tomorrow
    // is left out and the event with a Null title gives an empty row.
    setKind(Kind::Calendar, {true, true, false, 2});
    eventIn(2, "Recital");
    eventIn(2, QVariant());
    eventIn(1, "Tomorrow");
    ASSERT_TRUE(startProgram());
    auto* notice = forms::ifLoaded<FrmTextNotice>();
    ASSERT_TRUE(notice && notice->isShown());
    // Before any row is chosen the window is 3750 twips wide; choosing a row widens the frame to
    // 7740.
    EXPECT_EQ(notice->width(), platform::twipsToPixels(3750));
    auto* details = notice->ctl<QListWidget>("lstMoreInfo");
    auto* explain = notice->ctl<Label>("lblExplain");
    // lblExplain keeps its designed text until a row is chosen.
    EXPECT_EQ(explain->text(), "Label1");

    clickRow(noticeList(), 0);
    EXPECT_EQ(notice->frameGeometry().width(), platform::twipsToPixels(7740));
    // Rows sort by days, then by name regardless of case, so amy comes before Zed; the day count
    // is padded to two places, 1 takes the singular and 0 is marked today.
    EXPECT_EQ(rows(details), (QStringList{"In  0 days (today) - Cy Ray", "In  1 day - Al Roe",
                                          "In  3 days - amy Ames", "In  3 days - Zed Ames",
                                          "In 12 days - bob Lee"}));
    EXPECT_EQ(explain->text(), "You've chosen to be notified of all birthdays occurring within the next 14 days:");

    clickRow(noticeList(), 1);
    EXPECT_EQ(rows(details), (QStringList{"", "Recital"}));
    EXPECT_EQ(explain->text(), "You've chosen to be notified of calendar events occurring 2 days from now:");

    // Every kind off by now: the list empties and the sentence stays.
    for (auto kind : reminders::kKinds) setKind(kind, reminders::KindSettings::cleared());
    clickRow(noticeList(), 0);
    EXPECT_EQ(details->count(), 0);
    EXPECT_EQ(explain->text(), "You've chosen to be notified of calendar events occurring 2 days from now:");

    // A click that cannot read the database says so and leaves the window as it was.
    remindAll(14);
    // This click fills the details again with the five birthdays, so the failing click after it
    // can be seen to leave them in place.
    clickRow(noticeList(), 0);
    folder.open()->exec("DROP TABLE People");
    clickRow(noticeList(), 0);
    EXPECT_EQ(dlg::texts(), QStringList{"There has been an error. Please try again."});
    EXPECT_EQ(details->count(), 5);
    EXPECT_TRUE(notice->isShown());
}

// Where the label's text ends at the bottom, in its parent, as a desktop at
// dpi draws it: wrapped at the label's width and placed by its alignment.
double textBottom(const QLabel* label, int dpi) {
    // The 1×1 image serves only as a paint device whose resolution the font metrics use; dpi /
    // 0.0254 turns dots per inch into dots per metre, 96 giving 3780.
    QImage device(1, 1, QImage::Format_ARGB32);
    device.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    device.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    // Metrics measured on the device are in its own pixels; scale maps them back to the 96-dpi
    // layout, so at 120 dpi the width is divided by 0.8 before measuring and the height multiplied
    // by 0.8 after.
    const double scale = 96.0 / dpi;
    QFontMetricsF fm(label->font(), &device);
    const int flags = label->wordWrap() ? Qt::TextWordWrap : 0;
    const QRect room = label->contentsRect();
    // The very tall rectangle leaves the width as the only bound, so the height returned is that
    // of the whole wrapped text.
    const double height =
        fm.boundingRect(QRectF(0, 0, room.width() / scale, 1e6), flags, label->text()).height() * scale;
    double top = room.top();
    // Vertical alignment moves the text's top within the contents rectangle by half the spare
    // height when centred, or all of it at the bottom; otherwise it stays at the top.
    if (label->alignment() & Qt::AlignVCenter) top += (room.height() - height) / 2;
    if (label->alignment() & Qt::AlignBottom) top += room.height() - height;
    // Adding the label's y gives the bottom in the parent's coordinates, where it can be compared
    // with the list's top.
    return label->y() + top + height;
}

TEST_F(NoticeTest, TheInstructionShowsWholeAboveTheList) {
    remindAll(0);
    birthdayIn(0, "Ann");
    ASSERT_TRUE(startProgram());
    auto* notice = forms::ifLoaded<FrmTextNotice>();
    ASSERT_TRUE(notice && notice->isShown());
    auto* instruction = notice->ctl<Label>("lblNotice");
    EXPECT_EQ(instruction->text(), "Click on a reminder for more information...");
    for (int dpi : {96, 120}) {
        EXPECT_EQ(captionProblems(instruction, dpi), QStringList()) << dpi;
        // The text must end at or above the list's top, with half a pixel allowed for rounding.
        EXPECT_LE(textBottom(instruction, dpi), noticeList()->y() + 0.5) << dpi << " dpi";
    }
}

// A row chosen with the arrow keys shows its details, as a click on it does;
// the first arrow key chooses the row the focus stands on.
TEST_F(NoticeTest, ArrowKeysChooseARowAndShowItsDetails) {
    remindAll(3);
    birthdayIn(2, "Ann");
    eventIn(1, "Dentist");
    ASSERT_TRUE(startProgram());
    auto* notice = forms::ifLoaded<FrmTextNotice>();
    ASSERT_TRUE(notice && notice->isShown());
    auto* details = notice->ctl<QListWidget>("lstMoreInfo");
    EXPECT_EQ(details->count(), 0);  // taking the focus chooses nothing
    userInput::focus(noticeList());
    EXPECT_EQ(details->count(), 0);
    // Taking the focus neither fills the details nor widens the window.
    EXPECT_EQ(notice->width(), platform::twipsToPixels(3750));

    // The first Down chooses the row the focus stands on, row 0, so the birthday shows rather than
    // the event.
    userInput::press(noticeList(), Qt::Key_Down);
    EXPECT_EQ(notice->frameGeometry().width(), platform::twipsToPixels(7740));
    EXPECT_EQ(rows(details), QStringList{"In  2 days - Ann Doe"});
    userInput::press(Qt::Key_Down);
    EXPECT_EQ(rows(details), QStringList{"In  1 day - Dentist"});
    EXPECT_EQ(notice->ctl<Label>("lblExplain")->text(),
              "You've chosen to be notified of all calendar events occurring within the next 3 days:");
    userInput::press(Qt::Key_Down);  // already on the last row: nothing new
    EXPECT_EQ(rows(details), QStringList{"In  1 day - Dentist"});
    userInput::press(Qt::Key_Up);
    EXPECT_EQ(rows(details), QStringList{"In  2 days - Ann Doe"});
}

// A row is drawn as any other until the user chooses it: the window taking
// the keyboard focus frames no row.
TEST_F(NoticeTest, NoRowLooksChosenUntilTheUserChoosesOne) {
    remindAll(3);
    birthdayIn(2, "Ann");
    eventIn(1, "Dentist");
    ASSERT_TRUE(startProgram());
    auto* list = noticeList();
    userInput::focus(list);
    settle();
    const QColor base = list->palette().color(QPalette::Base);
    // The pixels of a row's two ends that differ from the list's background
    // (the row's text begins with a blank and ends well before the list's edge).
    const auto marked = [&](int row) {
        const QImage shot = list->viewport()->grab().toImage();
        const QRect r = list->visualItemRect(list->item(row)).intersected(shot.rect());
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            n += (shot.pixelColor(r.left(), y) != base) + (shot.pixelColor(r.right(), y) != base);
        return n;
    };
    // Focus alone marks neither row.
    EXPECT_EQ(marked(0), 0);
    EXPECT_EQ(marked(1), 0);
    clickRow(list, 0);
    EXPECT_GT(marked(0), 0);  // the chosen row shows it
    EXPECT_EQ(marked(1), 0);
}

// A press below the rows leaves the chosen row chosen, and its details shown.
TEST_F(NoticeTest, APressBelowTheRowsKeepsTheChosenRow) {
    remindAll(3);
    birthdayIn(2, "Ann");
    eventIn(1, "Dentist");
    ASSERT_TRUE(startProgram());
    auto* list = noticeList();
    auto* details = forms::ifLoaded<FrmTextNotice>()->ctl<QListWidget>("lstMoreInfo");
    clickRow(list, 1);
    ASSERT_EQ(platform::selectedRow(list), 1);
    const QStringList shown = rows(details);
    const QRect last = list->visualItemRect(list->item(list->count() - 1));
    // Six pixels below the last row: the two assertions make sure the point is still inside the
    // viewport yet on no item.
    const QPoint below(last.center().x(), last.bottom() + 6);
    ASSERT_LT(below.y(), list->viewport()->height());
    ASSERT_EQ(list->itemAt(below), nullptr);
    userInput::click(list->viewport(), below);
    EXPECT_EQ(platform::selectedRow(list), 1);
    EXPECT_EQ(rows(details), shown);
}

// The sentence over the details shows whole for every kind, both modes and
// every day count, each set by a click on the kind's row.
TEST_F(NoticeTest, EveryDetailsSentenceShowsWhole) {
    remindAll(0);
    // Every kind gets one item for each day from 0 to 30, so every day count in either mode has
    // something due.
    for (int d = 0; d <= 30; ++d) {
        const QString n = QString::number(d);
        birthdayIn(d, "Ann" + n);
        anniversaryIn(d, "Mia" + n, "Tom" + n);
        eventIn(d, "Event " + n);
    }
    ASSERT_TRUE(startProgram());
    auto* notice = forms::ifLoaded<FrmTextNotice>();
    ASSERT_TRUE(notice && notice->isShown());
    ASSERT_EQ(noticeList()->count(), 3);
    auto* explain = notice->ctl<Label>("lblExplain");
    // The notice's rows follow the kind order, so int(kind) is the row of that kind.
    for (Kind kind : reminders::kKinds) {
        for (auto due : {reminders::Due::OneDay, reminders::Due::Repeated}) {
            for (int n = 0; n <= 30; ++n) {
                // The kind is switched on in one mode with n days; reminders::explanation gives
                // the sentence expected for that mode and count.
                setKind(kind, {true, due == reminders::Due::OneDay, due == reminders::Due::Repeated, n});
                clickRow(noticeList(), int(kind));
                ASSERT_EQ(explain->text(), reminders::explanation(kind, due, n));
                for (int dpi : {96, 120}) {
                    const QStringList problems = captionProblems(explain, dpi);
                    EXPECT_TRUE(problems.isEmpty()) << dpi << " dpi: " << problems.join("; ").toStdString();
                }
            }
        }
    }
}

TEST_F(NoticeTest, AButtonThatCannotReadTheSettingsSaysSoAndKeepsTheWindow) {
    remindAll(0);
    birthdayIn(0, "Ann");
    ASSERT_TRUE(startProgram());
    // Dropping Options makes the button's read of the stored settings fail.
    folder.open()->exec("DROP TABLE Options");
    userInput::click(option(frmTextNotice(), 0));
    EXPECT_EQ(dlg::texts(), QStringList{"There has been an error. Please try again."});
    EXPECT_TRUE(frmTextNotice().isShown());
    EXPECT_TRUE(kinfolio::running());
}

TEST_F(NoticeTest, HoverBarFollowsTheRowsUnderTheMouse) {
    using reminders::HoverBar;
    // hoverBarFor takes a row count and a y in twips. Bands end at 200, 450 and 660: a y inside a
    // band names its row, a y on the last band's edge gives Leave and one just past it gives Hide,
    // while 0 or 4 rows at y 10 give Leave.
    const struct {
        int rows, y;
        HoverBar bar;
    } cases[] = {
        {0, 10, HoverBar::Leave}, {1, 199, HoverBar::Row0}, {1, 200, HoverBar::Leave}, {1, 201, HoverBar::Hide},
        {2, 199, HoverBar::Row0}, {2, 201, HoverBar::Row1}, {2, 450, HoverBar::Leave}, {2, 451, HoverBar::Hide},
        {3, 449, HoverBar::Row1}, {3, 451, HoverBar::Row2}, {3, 660, HoverBar::Leave}, {3, 661, HoverBar::Hide},
        {4, 10, HoverBar::Leave},
    };
    // Leave keeps the bar as it is, which is why the live edge at 450 below leaves it visible.
    for (const auto& c : cases) EXPECT_EQ(reminders::hoverBarFor(c.rows, c.y), c.bar) << c.rows << " " << c.y;

    remindAll(0);
    birthdayIn(0, "Ann");
    anniversaryIn(0, "Mia", "Tom");
    ASSERT_TRUE(startProgram());
    auto* list = noticeList();
    auto* bar = frmTextNotice().ctl<QWidget>("picSelect");
    auto moveTo = [list](int yTwips) { userInput::moveOver(list, QPoint(5, platform::twipsToPixels(yTwips))); };
    EXPECT_FALSE(bar->isVisible());
    moveTo(300);
    EXPECT_TRUE(bar->isVisible());
    // At 300 twips the second of two rows is under the mouse; its bar top of 1385 twips lies 250
    // below the first row's 1135, the gap between the band edges at 200 and 450.
    EXPECT_EQ(bar->geometry().topLeft(), QPoint(platform::twipsToPixels(380), platform::twipsToPixels(1385)));
    moveTo(450);  // exactly on a band's edge: stays
    EXPECT_TRUE(bar->isVisible());
    moveTo(100);
    EXPECT_EQ(bar->y(), platform::twipsToPixels(1135));
    moveTo(600);
    // 600 lies past the second band's end at 450, so the bar hides.
    EXPECT_FALSE(bar->isVisible());
    moveTo(100);
    userInput::moveOver(&frmTextNotice(), QPoint(3, 3));  // the background takes it away
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(NoticeTest, TipsFollowTheStoredSettingAndAFreshWindowStartsFromItsDesign) {
    remindAll(0);
    birthdayIn(0, "Ann");
    setOption("ToolTips", 1);
    ASSERT_TRUE(startProgram());
    // A stored ToolTips of 1 leaves every control of the notice without a tip.
    for (QObject* c : frmTextNotice().controls())
        if (auto* w = qobject_cast<QWidget*>(c)) {
            EXPECT_TRUE(w->toolTip().isEmpty()) << c->objectName().toStdString();
        }
    // Turning tips on from the menu fills them in on the open window, all but lblExplain's.
    menu("mnuToolTips(1)")->trigger();
    EXPECT_EQ(option(frmTextNotice(), 1)->toolTip(), "Minimize Kinfolio on your taskbar");
    EXPECT_EQ(option(frmTextNotice(), 2)->toolTip(), "Close Kinfolio");
    EXPECT_EQ(noticeList()->toolTip(), "Click for more information");
    EXPECT_TRUE(frmTextNotice().ctl<QWidget>("lblExplain")->toolTip().isEmpty());

    // The minimise button unloads the notice, so frmTextNotice() then loads a fresh one, which
    // must show its design values rather than those the old window was changed to.
    userInput::click(option(frmTextNotice(), 1));
    auto& fresh = frmTextNotice();
    EXPECT_EQ(option(fresh, 0)->text(), "View Kinfolio");
    EXPECT_EQ(fresh.ctl<Label>("lblNotice")->text(), "Click on a reminder for more information...");
    EXPECT_EQ(fresh.width(), platform::twipsToPixels(3750));
    EXPECT_FALSE(fresh.ctl<QWidget>("picSelect")->isVisibleTo(&fresh));
}

// The check reads the stored tips setting before the notice window loads, so
// the window follows the setting, not the tips of the check before it.
TEST_F(NoticeTest, ACheckFromTheMenuGivesTheWindowTheTipsOfTheStoredSetting) {
    birthdayIn(0, "Ann");
    ASSERT_TRUE(startProgram());
    remindAll(0);
    for (const bool off : {true, false}) {
        SCOPED_TRACE(off ? "tips off" : "tips on");
        // ToolTips is stored after the program has started, so the window follows it only if the
        // check reads it each time it runs.
        setOption("ToolTips", off);
        bool ran = false;
        whenModal(&ran, [&] {
            auto* notice = forms::ifLoaded<FrmTextNotice>();
            ASSERT_NE(notice, nullptr);
            EXPECT_EQ(option(*notice, 0)->toolTip(), off ? "" : "Close window");
            EXPECT_EQ(option(*notice, 1)->toolTip(), off ? "" : "Minimize Kinfolio on your taskbar");
            EXPECT_EQ(noticeList()->toolTip(), off ? "" : "Click for more information");
            userInput::click(option(*notice, 0));
        });
        menu("mnuReminderCheck")->trigger();
        EXPECT_TRUE(ran);
    }
}

}  // namespace

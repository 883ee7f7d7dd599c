// The reminder set-up page: loading the stored settings, the day-count
// combos and mode options, the cancel, method and start-up boxes, the
// closing checks, the previews and help. Every case reads the settings row
// back from the database file.

#include "captions.h"
#include "noticeTest.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/twips.h"
#include "reminders/frmNotice.h"
#include "reminders/noticeCaptions.h"
#include "shared/modHelp.h"
#include "shell/app.h"
#include "shell/mdiAlmanor.h"
#include "userInput.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPluginLoader>
#include <QRadioButton>
#include <QTest>

namespace forms = platform::forms;
namespace dlg = platform::dialogs::test;
using platform::CheckBox;
using platform::Label;
using reminders::Flag;
using reminders::Kind;
using reminders::KindSettings;

namespace {

// Drives the reminder set-up page through simulated clicks and keys, then checks both its controls
// and the settings read back from the database file after each step. SetupPageTest starts the
// program in SetUp. withPage opens the page from its menu item and runs a test's body from a
// zero-delay timer, because the trigger does not return while the page is shown. The name tables
// below are indexed by int(Kind), so the helpers turn a kind into its control. row and settings
// reopen the file on every call, so each check sees what was stored, not what the page holds.
const char* const kCombos[3] = {"cboDays", "cboAnnDays", "cboCalDays"};
const char* const kModes[3] = {"optOneOrMany", "optOneOrManyAnn", "optOneOrManyCal"};
const char* const kCancels[3] = {"chkCancelBirth", "chkCancelAnn", "chkCancelCal"};
const char* const kStatus[3] = {"lblCurrentBirth", "lblCurrentAnn", "lblCurrentCal"};
const char* const kMethod[3] = {"lblTextAudio", "lblTextAudioAnn", "lblTextAudioCal"};
// Status captions for a kind that is switched off, in the same kind order as the name tables.
const QString kOff[3] = {"No birthday notifications", "No anniversary notifications", "No calendar notifications"};

class SetupPageTest : public NoticeTest {
protected:
    void SetUp() override {
        NoticeTest::SetUp();
        // menu() and the page need a running program; an assertion failing here stops the test
        // before its body runs.
        ASSERT_TRUE(startProgram());
    }

    // Opens the page from the menu and runs `inside` while it is up; a page
    // still open afterwards is hidden, which ends its modal showing.
    void withPage(const std::function<void(FrmNotice&)>& inside) {
        // The callback is queued before the trigger, so it runs inside the page's showing; ran
        // proves it did, since a trigger that returned without showing anything would leave it
        // unrun.
        bool ran = false;
        QTimer::singleShot(0, [&] {
            ran = true;
            auto* page = forms::ifLoaded<FrmNotice>();
            // An assertion inside the lambda only leaves the lambda; the hide below is then
            // skipped and the page stays up.
            ASSERT_TRUE(page && page->isShown());
            inside(*page);
            // A body that already closed the page makes ifLoaded return null, so this hide only
            // acts on a page the body left open.
            if (auto* still = forms::ifLoaded<FrmNotice>(); still && still->isShown()) still->Hide();
        });
        menu("mnuSetReminders")->trigger();
        EXPECT_TRUE(ran);
    }

    // Each helper relies on int(k) being 0, 1 or 2 in the same order as the name tables; the
    // second argument of ctl picks one control of a control array.
    static QComboBox* combo(FrmNotice& p, Kind k) { return p.ctl<QComboBox>(kCombos[int(k)]); }
    static QRadioButton* mode(FrmNotice& p, Kind k, int i) { return p.ctl<QRadioButton>(kModes[int(k)], i); }
    static CheckBox* cancel(FrmNotice& p, Kind k) { return p.ctl<CheckBox>(kCancels[int(k)]); }
    static Label* status(FrmNotice& p, Kind k) { return p.ctl<Label>(kStatus[int(k)]); }
    static Label* method(FrmNotice& p, Kind k) { return p.ctl<Label>(kMethod[int(k)]); }
    static CheckBox* methodBox(FrmNotice& p, int i) { return p.ctl<CheckBox>("chkTextAudio", i); }
    // isVisibleTo(&p) reports whether the widget is hidden within the page, whether or not the
    // page window itself is on screen.
    static bool shownOn(FrmNotice& p, QWidget* w) { return w->isVisibleTo(&p); }

    // Each call opens the file afresh, so a value the page just wrote, or one set behind its back
    // with setKind, is seen at once.
    KindSettings row(Kind k) { return reminders::readSettings(*folder.open()).of(k); }
    reminders::ReminderSettings settings() { return reminders::readSettings(*folder.open()); }
    // Takes an int so callers can loop over a list of mixed key codes; it is cast back to Qt::Key
    // for the press.
    static void key(QComboBox* c, int k, Qt::KeyboardModifiers m = {}) { userInput::press(c, Qt::Key(k), m); }
    static void pick(QComboBox* c, int index) { userInput::choose(c, index); }
    // A click on an option's or a box's caption, where a user aims.
    static void tick(QAbstractButton* b) { userInput::click(b, QPoint(b->height() / 2, b->height() / 2)); }
    // Indexes used in these tests: 0 is Done and runs the closing checks, 1 to 3 start a preview
    // clip, and 4 shows help.
    static void clickOption(FrmNotice& p, int index) { userInput::click(p.ctl<Label>("lblOptions", index)); }

    // Every setting control and caption of the page as it shows now.
    static QStringList shownSettings(FrmNotice& p) {
        // Each button becomes "name on" or "name off", so a comparison reports which box changed.
        const auto box = [](QAbstractButton* b) { return b->objectName() + (b->isChecked() ? " on" : " off"); };
        // The list order is the two method boxes, the start-up box, then six entries per kind;
        // comparisons depend on this order staying fixed.
        QStringList out{box(methodBox(p, 0)), box(methodBox(p, 1)), box(p.ctl<CheckBox>("chkReminderOnStart"))};
        for (Kind k : reminders::kKinds) {
            out << combo(p, k)->objectName() + " " + combo(p, k)->currentText() << box(mode(p, k, 0))
                << box(mode(p, k, 1)) << box(cancel(p, k)) << status(p, k)->text();
            // A hidden method caption reports its name rather than its text, because a hidden
            // caption can keep text that no longer matches the flags.
            out << (shownOn(p, method(p, k)) ? method(p, k)->text() : method(p, k)->objectName() + " hidden");
        }
        return out;
    }
};

// Each case writes the three kind rows and the three flags with the program stopped, then starts
// it, opens the page, and checks what loaded and what the load wrote back.
TEST_F(SetupPageTest, LoadsEachStoredCombinationWithItsCaptions) {
    const struct {
        const char* name;
        // In the literals, the four fields are the activity flag, the first mode option, the
        // second mode option and the day count; std::nullopt is a Null column, as the key tests'
        // expectations bear out.
        KindSettings birth, ann, cal;
        // 1 and 0 store the flag on or off; an empty QVariant stores Null, and then the matching
        // box loads unchecked.
        QVariant text, audio, start;
        // what the page shows, per kind: combo text, selected mode (-1 none), status, method (empty: hidden)
        QString combos[3];
        int modes[3];
        QString status[3];
        QString method[3];
        // What the birthday row reads after loading. Only the case with both modes stored differs:
        // {false, true, true, 2} comes back as {true, false, true, 2}.
        KindSettings birthAfter;
    } cases[] = {
        {"nothing set",
         KindSettings::cleared(), {std::nullopt, std::nullopt, std::nullopt, std::nullopt}, KindSettings::cleared(),
         0, QVariant(), 0,
         {"", "", ""}, {-1, -1, -1}, {kOff[0], kOff[1], kOff[2]}, {"", "", ""},
         KindSettings::cleared()},
        {"one day, text only",
         {true, true, false, 0}, {true, false, true, 12}, {true, false, true, 1},
         1, 0, 0,
         {"0", "12", "1"}, {0, 1, 1},
         {"Reminder on the day of a birthday.", "Reminder for all anniversaries occurring over the next 12 days.",
          "Reminder on the day of, and the day before, a calendar event."},
         {"Text notification.", "Text notification.", "Text notification."},
         {true, true, false, 0}},
        {"both methods; a kind off but with its mode and count; a count of 1 one day only",
         {false, true, false, 7}, {true, false, true, 2}, {true, true, false, 1},
         1, 1, 1,
         {"7", "2", "1"}, {0, 1, 0},
         {"Reminder 7 days before a birthday.", "Reminder for all anniversaries occurring over the next 2 days.",
          "Reminder 1 day before a calendar event."},
         {"", "Text and audio notification.", "Text and audio notification."},
         {false, true, false, 7}},
        {"both modes stored: rewritten as repeated; no method box",
         {false, true, true, 2}, KindSettings::cleared(), {true, true, false, 3},
         0, 0, QVariant(),
         {"2", "", "3"}, {1, -1, 0},
         {"Reminder for all birthdays occurring over the next 2 days.", kOff[1], "Reminder 3 days before a calendar event."},
         {"", "", ""},
         {true, false, true, 2}},
        {"a mode left without its count",
         {false, true, false, std::nullopt}, {std::nullopt, false, true, std::nullopt}, KindSettings::cleared(),
         0, 1, 0,
         {"", "", ""}, {0, 1, -1}, {kOff[0], kOff[1], kOff[2]}, {"", "", ""},
         {false, true, false, std::nullopt}},
    };
    // SetUp already started the program; it is stopped so the first case can write its rows before
    // a fresh start loads them.
    kinfolio::stop();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setKind(Kind::Birthday, c.birth);
        setKind(Kind::Anniversary, c.ann);
        setKind(Kind::Calendar, c.cal);
        setOption("TextMessage", c.text);
        setOption("AudioMessage", c.audio);
        setOption("ReminderOnStart", c.start);
        ASSERT_TRUE(startProgram());
        withPage([&](FrmNotice& p) {
            EXPECT_EQ(p.windowTitle(), "Set reminders");
            for (Kind k : reminders::kKinds) {
                const int i = int(k);
                // The 31 items are the counts 0 to 30, so item index equals count; other tests
                // rely on this when pick(combo, n) means a count of n.
                EXPECT_EQ(combo(p, k)->count(), 31);
                EXPECT_EQ(combo(p, k)->itemText(30), "30");
                EXPECT_EQ(combo(p, k)->currentText(), c.combos[i]) << i;
                for (int m = 0; m < 2; ++m) EXPECT_EQ(mode(p, k, m)->isChecked(), c.modes[i] == m) << i << m;
                EXPECT_FALSE(cancel(p, k)->isChecked());
                EXPECT_EQ(status(p, k)->text(), c.status[i]);
                EXPECT_EQ(shownOn(p, method(p, k)), !c.method[i].isEmpty()) << i;
                if (!c.method[i].isEmpty()) {
                    EXPECT_EQ(method(p, k)->text(), c.method[i]);
                }
            }
            EXPECT_EQ(methodBox(p, 0)->isChecked(), c.text == 1);
            EXPECT_EQ(methodBox(p, 1)->isChecked(), c.audio == 1);
            EXPECT_EQ(p.ctl<CheckBox>("chkReminderOnStart")->isChecked(), c.start == 1);
        });
        // Loading must leave the anniversary row and the text and start-up flags exactly as
        // stored; only the birthday row has a case that the load rewrites.
        EXPECT_EQ(row(Kind::Birthday), c.birthAfter);
        EXPECT_EQ(row(Kind::Anniversary), c.ann);
        EXPECT_EQ(settings().textMessage, reminders::toFlag(c.text));
        EXPECT_EQ(settings().reminderOnStart, reminders::toFlag(c.start));
        // Stopped at the end of each case so the next case's writes happen before its own start.
        kinfolio::stop();
    }
}

TEST_F(SetupPageTest, CaptionsKeepTheirBlanksAndTipsFollowTheSetting) {
    withPage([](FrmNotice& p) {
        // Trailing blanks are part of the captions and must survive loading.
        EXPECT_EQ(mode(p, Kind::Anniversary, 0)->text(), "occurring ");
        EXPECT_EQ(p.ctl<CheckBox>("chkReminderOnStart")->text(), "on Kinfolio start-up ");
        EXPECT_EQ(mode(p, Kind::Calendar, 1)->toolTip(),
                  "Reminder starts on the day chosen and continues until the event arrives");
        EXPECT_EQ(cancel(p, Kind::Calendar)->toolTip(), "Cancel all calendar event reminders");
        EXPECT_EQ(p.ctl<Label>("lblOptions", 0)->toolTip(), "Go back to main page");
        EXPECT_TRUE(p.ctl<Label>("lblOptions", 1)->toolTip().isEmpty());
        EXPECT_TRUE(methodBox(p, 0)->toolTip().isEmpty());
    });
    // After the tool-tip menu item has been triggered, a newly opened page must show no tip on any
    // of its controls.
    menu("mnuToolTips(0)")->trigger();
    withPage([](FrmNotice& p) {
        for (QObject* c : p.controls())
            if (auto* w = qobject_cast<QWidget*>(c)) {
                EXPECT_TRUE(w->toolTip().isEmpty()) << c->objectName().toStdString();
            }
    });
}

TEST_F(SetupPageTest, ADayCountAndAModeWriteTheKindAtOnce) {
    // With audio stored off, the method caption expected below reads text alone.
    setOption("AudioMessage", 0);
    withPage([this](FrmNotice& p) {
        // A mode without a count, then a count without a mode: nothing is written.
        tick(mode(p, Kind::Birthday, 0));
        // A mode with no count shown writes nothing, and the status stays at the off caption.
        EXPECT_EQ(row(Kind::Birthday), KindSettings::cleared());
        EXPECT_EQ(status(p, Kind::Birthday)->text(), kOff[0]);
        // The anniversary combo keeps 5 on screen; the end of this test uses it.
        pick(combo(p, Kind::Anniversary), 5);
        EXPECT_EQ(row(Kind::Anniversary), KindSettings::cleared());

        // The arrow keys pick a count.
        key(combo(p, Kind::Birthday), Qt::Key_Down);
        EXPECT_EQ(combo(p, Kind::Birthday)->currentText(), "0");
        EXPECT_EQ(row(Kind::Birthday), (KindSettings{true, true, false, 0}));
        EXPECT_EQ(status(p, Kind::Birthday)->text(), "Reminder on the day of a birthday.");
        EXPECT_EQ(method(p, Kind::Birthday)->text(), "Text notification.");
        EXPECT_TRUE(shownOn(p, method(p, Kind::Birthday)));
        // A second Down moves to a count of 1, which the status words as "1 day before".
        key(combo(p, Kind::Birthday), Qt::Key_Down);
        EXPECT_EQ(row(Kind::Birthday), (KindSettings{true, true, false, 1}));
        EXPECT_EQ(status(p, Kind::Birthday)->text(), "Reminder 1 day before a birthday.");

        // Another mode with the count shown rewrites all four fields.
        tick(mode(p, Kind::Birthday, 1));
        EXPECT_FALSE(mode(p, Kind::Birthday, 0)->isChecked());
        EXPECT_EQ(row(Kind::Birthday), (KindSettings{true, false, true, 1}));
        EXPECT_EQ(status(p, Kind::Birthday)->text(), "Reminder on the day of, and the day before, a birthday.");

        // The mode comes first here and the count second; either order writes the kind once both
        // are present.
        tick(mode(p, Kind::Calendar, 1));
        pick(combo(p, Kind::Calendar), 14);
        EXPECT_EQ(row(Kind::Calendar), (KindSettings{true, false, true, 14}));
        EXPECT_EQ(status(p, Kind::Calendar)->text(),
                  "Reminder for all calendar events occurring over the next 14 days.");
        EXPECT_EQ(row(Kind::Anniversary), KindSettings::cleared());  // other kinds untouched

        // With neither method stored, a choice leaves the method caption alone.
        setOption("TextMessage", 0);
        tick(mode(p, Kind::Anniversary, 0));  // its combo still shows 5
        EXPECT_EQ(row(Kind::Anniversary), (KindSettings{true, true, false, 5}));
        EXPECT_EQ(status(p, Kind::Anniversary)->text(), "Reminder 5 days before an anniversary.");
        EXPECT_FALSE(shownOn(p, method(p, Kind::Anniversary)));
    });
}

TEST_F(SetupPageTest, DeleteAndBackspaceTakeTheCountAwayAndOtherKeysAreSwallowed) {
    // The birthday kind is active in the first mode with a count of 3; the other two kinds have a
    // Null flag, the second mode and a count of 4.
    setKind(Kind::Birthday, {true, true, false, 3});
    setKind(Kind::Anniversary, {std::nullopt, false, true, 4});
    setKind(Kind::Calendar, {std::nullopt, false, true, 4});
    withPage([this](FrmNotice& p) {
        QComboBox* days = combo(p, Kind::Birthday);
        // A digit, a letter, Return, Space, a paste and typed digits must all leave the selection
        // at 3 and the row unwritten.
        for (int k : {int(Qt::Key_5), int(Qt::Key_A), int(Qt::Key_Return), int(Qt::Key_Space)}) key(days, k);
        key(days, Qt::Key_V, Qt::ControlModifier);
        userInput::type(days, "12");
        EXPECT_EQ(days->currentText(), "3");
        EXPECT_EQ(row(Kind::Birthday), (KindSettings{true, true, false, 3}));

        // Delete empties the combo and stores the flag False with a Null count, but keeps the mode
        // columns and the ticked option.
        key(days, Qt::Key_Delete);
        EXPECT_EQ(days->currentText(), "");
        EXPECT_EQ(row(Kind::Birthday), (KindSettings{false, true, false, std::nullopt}));
        EXPECT_TRUE(mode(p, Kind::Birthday, 0)->isChecked());
        EXPECT_EQ(status(p, Kind::Birthday)->text(), kOff[0]);
        // The method caption stays shown with its text after the count is taken away.
        EXPECT_EQ(method(p, Kind::Birthday)->text(), "Text and audio notification.");
        EXPECT_TRUE(shownOn(p, method(p, Kind::Birthday)));

        // A Null activity flag: Delete keeps it Null, Backspace stores False.
        key(combo(p, Kind::Anniversary), Qt::Key_Delete);
        EXPECT_EQ(row(Kind::Anniversary), (KindSettings{std::nullopt, false, true, std::nullopt}));
        key(combo(p, Kind::Calendar), Qt::Key_Backspace);
        EXPECT_EQ(row(Kind::Calendar), (KindSettings{false, false, true, std::nullopt}));
        EXPECT_EQ(status(p, Kind::Calendar)->text(), kOff[2]);
        // Already empty: the row is still written.
        setOption("CalLength", 9);
        key(combo(p, Kind::Calendar), Qt::Key_Backspace);
        // The write on an empty combo brings the count back to Null, overwriting the 9.
        EXPECT_EQ(row(Kind::Calendar).length, std::nullopt);
    });
}

// Backspace arrives as its key, or as Ctrl+H: with the letter's key (as
// the test keyboard gives it) or as the character 8 (as some desktops do).
TEST_F(SetupPageTest, CtrlHTakesTheCountAwayAsBackspaceDoes) {
    const struct {
        const char* name;
        std::function<void(QComboBox*)> press;
    } ways[] = {
        {"Backspace", [](QComboBox* c) { userInput::press(c, Qt::Key_Backspace); }},
        {"Ctrl+H", [](QComboBox* c) { userInput::press(c, Qt::Key_H, Qt::ControlModifier); }},
        {"character 8", [](QComboBox* c) {
             // The raw key event goes to userInput::keyTarget(), so the combo is focused first to
             // make it that target.
             userInput::focus(c);
             QTest::sendKeyEvent(QTest::Click, userInput::keyTarget(), Qt::Key_H, QStringLiteral("\b"),
                                 Qt::ControlModifier);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // A Null flag with a count of 6: each way of pressing Backspace must store False, as the
        // Backspace key itself does.
        setKind(Kind::Birthday, {std::nullopt, true, false, 6});
        withPage([&](FrmNotice& p) {
            ASSERT_EQ(combo(p, Kind::Birthday)->currentText(), "6");
            way.press(combo(p, Kind::Birthday));
            EXPECT_EQ(combo(p, Kind::Birthday)->currentText(), "");
            EXPECT_EQ(row(Kind::Birthday), (KindSettings{false, true, false, std::nullopt}));
            EXPECT_EQ(status(p, Kind::Birthday)->text(), kOff[0]);
            // Done now finds the birthday's first mode ticked with no count and asks about it;
            // Cancel switches every kind off and lets the page close.
            dlg::answer(platform::dialogs::Answer::Cancel);
            clickOption(p, 0);
            EXPECT_FALSE(forms::isLoaded("frmNotice"));
        });
        settle();
    }
    // Any other Ctrl key is swallowed like a typed character.
    setKind(Kind::Birthday, {true, true, false, 6});
    withPage([&](FrmNotice& p) {
        // Ctrl+J is not a form of Backspace, so the count and the row stay as they were.
        key(combo(p, Kind::Birthday), Qt::Key_J, Qt::ControlModifier);
        EXPECT_EQ(combo(p, Kind::Birthday)->currentText(), "6");
        EXPECT_EQ(row(Kind::Birthday), (KindSettings{true, true, false, 6}));
    });
}

// A click on the option already chosen keeps it chosen, so the next count
// is written; choosing the other option of the pair moves the choice.
TEST_F(SetupPageTest, TheTwoModeOptionsOfAKindAreOneChoice) {
    setOption("AudioMessage", 0);
    withPage([this](FrmNotice& p) {
        for (Kind k : reminders::kKinds) {
            SCOPED_TRACE(int(k));
            // A second click on a ticked option leaves it ticked; it does not untick.
            tick(mode(p, k, 1));
            tick(mode(p, k, 1));
            EXPECT_TRUE(mode(p, k, 1)->isChecked());
            // Item 3 is a count of 3; with the second mode ticked, the kind is written as
            // repeated.
            pick(combo(p, k), 3);
            EXPECT_EQ(row(k), (KindSettings{true, false, true, 3}));
            // Moving to the first mode rewrites the row with the mode columns swapped and the
            // count kept.
            tick(mode(p, k, 0));
            EXPECT_FALSE(mode(p, k, 1)->isChecked());
            EXPECT_EQ(row(k), (KindSettings{true, true, false, 3}));
        }
        // Each kind's pair is its own choice.
        EXPECT_TRUE(mode(p, Kind::Birthday, 0)->isChecked() && mode(p, Kind::Calendar, 0)->isChecked());
    });
}

// Every status line the page composes, for every count in both modes, and
// the longest method line show whole at the designed size.
TEST_F(SetupPageTest, EveryComposedStatusShowsWhole) {
    setOption("TextMessage", 1);
    setOption("AudioMessage", 1);
    withPage([](FrmNotice& p) {
        for (Kind k : reminders::kKinds) {
            // The second mode is ticked first while the combo is still empty, so that tick writes
            // nothing; the picks that follow write each count.
            for (int m : {1, 0}) {
                tick(mode(p, k, m));
                for (int n = 0; n <= 30; ++n) {
                    pick(combo(p, k), n);
                    // ASSERT stops at the first count whose status differs from
                    // reminders::statusText, rather than flooding the output with every later
                    // count.
                    ASSERT_EQ(status(p, k)->text(), reminders::statusText(k, reminders::Mode(m), n));
                    ASSERT_EQ(method(p, k)->text(), "Text and audio notification.");
                    // 3 kinds × 2 modes × 31 counts gives 186 compositions, each checked at 2 dpi
                    // settings for 2 captions: 744 caption checks in all.
                    for (int dpi : {96, 120}) {
                        const QStringList problems =
                            captionProblems(status(p, k), dpi) + captionProblems(method(p, k), dpi);
                        EXPECT_TRUE(problems.isEmpty()) << dpi << " dpi: " << problems.join("; ").toStdString();
                    }
                }
            }
        }
    });
}

// Behind each kind's option rows and its cancel box lies a filled box, and
// a line runs between the two option rows; the controls stand on them.
TEST_F(SetupPageTest, FilledBoxesAndALineLieBehindTheOptions) {
    withPage([](FrmNotice& p) {
        const QImage page = p.grab().toImage();
        for (Kind k : reminders::kKinds) {
            SCOPED_TRACE(int(k));
            const int i = int(k);
            auto* rows = p.ctl<platform::Shape>("shpOptionRows", i);
            auto* line = p.ctl<platform::Shape>("linOptionRows", i);
            auto* box = p.ctl<platform::Shape>("shpCancelBox", i);
            ASSERT_TRUE(rows && line && box);
            // Maps a widget's rectangle into page coordinates, so that rectangles of widgets with
            // different parents can be compared.
            const auto onPage = [&p](QWidget* w) { return QRect(w->mapTo(&p, QPoint(0, 0)), w->size()); };
            const QRect one = onPage(mode(p, k, 0)), many = onPage(mode(p, k, 1));
            EXPECT_TRUE(onPage(rows).contains(one) && onPage(rows).contains(many));
            EXPECT_TRUE(onPage(rows).contains(onPage(combo(p, k))));
            EXPECT_TRUE(onPage(box).contains(onPage(cancel(p, k))));
            // The line lies vertically between the two option rows, at or below the first row and
            // at or above the second.
            EXPECT_GE(onPage(line).top(), one.bottom());
            EXPECT_LE(onPage(line).bottom(), many.top());
            // Drawn: the fill beside the captions, the line between the rows,
            // and the options over the fill.
            const QColor fill = page.pixelColor(onPage(rows).topLeft() + QPoint(2, 2));
            EXPECT_EQ(fill, page.pixelColor(onPage(box).topLeft() + QPoint(2, 2)));
            // 2 pixels outside the shape the colour must differ, so the fill is drawn and is not
            // just the page's background.
            EXPECT_NE(fill, page.pixelColor(onPage(rows).topLeft() - QPoint(2, 2)));
            EXPECT_NE(page.pixelColor(QPoint(onPage(line).left() + 4, onPage(line).center().y())), fill);
            // The option, not the shape behind it, is what a click at its centre reaches.
            EXPECT_EQ(userInput::widgetAt(&p, one.center()), mode(p, k, 0));
            EXPECT_EQ(userInput::widgetAt(&p, onPage(cancel(p, k)).center()), cancel(p, k));
        }
    });
}

TEST_F(SetupPageTest, CancelBoxesSwitchTheirKindOffAndNothingElse) {
    // Every kind starts active in the second mode with a count of 4, as the anniversary
    // expectation below shows.
    remindAll(4);
    withPage([this](FrmNotice& p) {
        tick(cancel(p, Kind::Birthday));
        EXPECT_TRUE(cancel(p, Kind::Birthday)->isChecked());
        // Ticking a cancel box clears its kind's row and empties its combo, options, status and
        // method caption.
        EXPECT_EQ(row(Kind::Birthday), KindSettings::cleared());
        EXPECT_EQ(combo(p, Kind::Birthday)->currentText(), "");
        EXPECT_FALSE(mode(p, Kind::Birthday, 1)->isChecked());
        EXPECT_EQ(status(p, Kind::Birthday)->text(), kOff[0]);
        EXPECT_EQ(method(p, Kind::Birthday)->text(), "");
        EXPECT_FALSE(shownOn(p, method(p, Kind::Birthday)));
        EXPECT_EQ(row(Kind::Anniversary), (KindSettings{true, false, true, 4}));
        EXPECT_TRUE(shownOn(p, method(p, Kind::Anniversary)));
        // The method flags are untouched by a cancel.
        EXPECT_EQ(settings().textMessage, Flag(true));

        tick(cancel(p, Kind::Birthday));  // unchecked by hand: nothing changes
        EXPECT_EQ(row(Kind::Birthday), KindSettings::cleared());
        // Ticked again so that the next step can show a count unticking it.
        tick(cancel(p, Kind::Birthday));
        pick(combo(p, Kind::Birthday), 2);  // a count unchecks the box; with no mode nothing is written
        EXPECT_FALSE(cancel(p, Kind::Birthday)->isChecked());
        EXPECT_EQ(row(Kind::Birthday), KindSettings::cleared());

        tick(mode(p, Kind::Calendar, 0));  // a mode unchecks only its own kind's box
        // Both boxes are ticked after the first calendar mode; the second calendar mode must leave
        // them ticked.
        tick(cancel(p, Kind::Anniversary));
        tick(cancel(p, Kind::Birthday));
        tick(mode(p, Kind::Calendar, 1));
        EXPECT_TRUE(cancel(p, Kind::Anniversary)->isChecked());
        EXPECT_TRUE(cancel(p, Kind::Birthday)->isChecked());
    });
}

TEST_F(SetupPageTest, MethodBoxesWriteTheirFieldAndCaptionTheActiveKinds) {
    // Two kinds active with a count of 1, text stored and audio off, so both method captions start
    // as text alone.
    setKind(Kind::Birthday, {true, true, false, 1});
    setKind(Kind::Calendar, {true, true, false, 1});
    setOption("AudioMessage", 0);
    withPage([this](FrmNotice& p) {
        EXPECT_EQ(method(p, Kind::Birthday)->text(), "Text notification.");
        // Ticking audio writes its flag and recaptions every active kind. The anniversary, which
        // is inactive, stays hidden.
        tick(methodBox(p, 1));
        EXPECT_EQ(settings().audioMessage, Flag(true));
        EXPECT_EQ(method(p, Kind::Birthday)->text(), "Text and audio notification.");
        EXPECT_EQ(method(p, Kind::Calendar)->text(), "Text and audio notification.");
        EXPECT_FALSE(shownOn(p, method(p, Kind::Anniversary)));

        // Unticking text first recaptions the active kinds as "Audio notification."; unticking
        // audio then hides them without recomposing, so the hidden text stays.
        tick(methodBox(p, 0));
        tick(methodBox(p, 1));
        EXPECT_EQ(settings().textMessage, Flag(false));
        EXPECT_EQ(settings().audioMessage, Flag(false));
        EXPECT_FALSE(shownOn(p, method(p, Kind::Birthday)));
        EXPECT_EQ(method(p, Kind::Calendar)->text(), "Audio notification.");  // hidden, text kept
        EXPECT_FALSE(shownOn(p, method(p, Kind::Calendar)));

        // The start-up box was loaded ticked; unticking it writes only its own flag and leaves the
        // other flag and the rows alone.
        tick(p.ctl<CheckBox>("chkReminderOnStart"));
        EXPECT_EQ(settings().reminderOnStart, Flag(false));
        EXPECT_EQ(settings().textMessage, Flag(false));
        EXPECT_EQ(row(Kind::Birthday), (KindSettings{true, true, false, 1}));
    });
}

// Each closing check in order, answered OK (the page stays) or Cancel
// (every kind is switched off and the page closes).
TEST_F(SetupPageTest, ClosingChecksAskOneQuestionInOrder) {
    const struct {
        const char* name;
        // Leaves the page in a state that one closing check rejects; the other checks would pass.
        std::function<void(SetupPageTest&, FrmNotice&)> halfMade;
        QString question;
    } cases[] = {
        {"a count without a mode",
         [](SetupPageTest&, FrmNotice& p) { pick(combo(p, Kind::Anniversary), 7); },
         "Please select type of anniversary notification (one day only or repeated over several days)"},
        {"an active kind without a method",
         [](SetupPageTest&, FrmNotice& p) {
             // The calendar is made complete and active first; the method boxes, loaded ticked,
             // are then both unticked.
             tick(mode(p, Kind::Calendar, 1));
             pick(combo(p, Kind::Calendar), 3);
             tick(methodBox(p, 0));
             tick(methodBox(p, 1));
         },
         "Please select notification method (text/audio)"},
        {"a mode without a count",
         [](SetupPageTest&, FrmNotice& p) {
             // A pick followed by Delete leaves the birthday's first mode ticked with no count,
             // the state this check looks for.
             tick(mode(p, Kind::Birthday, 0));
             pick(combo(p, Kind::Birthday), 2);
             key(combo(p, Kind::Birthday), Qt::Key_Delete);
             pick(combo(p, Kind::Anniversary), 7);  // a later kind's question is never asked
         },
         "Please select duration of birthday notification"},
    };
    for (const auto& c : cases) {
        for (auto answer : {platform::dialogs::Answer::OK, platform::dialogs::Answer::Cancel}) {
            SCOPED_TRACE(std::string(c.name) + (answer == platform::dialogs::Answer::OK ? " OK" : " Cancel"));
            // Each run clears the recorded message boxes and starts from cleared kinds with both
            // methods on, so only halfMade's state can trip a check.
            dlg::clear();
            for (auto kind : reminders::kKinds) setKind(kind, KindSettings::cleared());
            setOption("TextMessage", 1);
            setOption("AudioMessage", 1);
            withPage([&](FrmNotice& p) {
                c.halfMade(*this, p);
                // Snapshot taken after halfMade, so an OK answer can be shown to write nothing
                // further.
                const auto before = settings();
                dlg::answer(answer);
                clickOption(p, 0);
                // Exactly one question per Done, even when later kinds would also fail a check.
                ASSERT_EQ(dlg::shown().size(), 1);
                EXPECT_EQ(dlg::shown()[0].text, c.question);
                EXPECT_EQ(dlg::shown()[0].buttons, platform::dialogs::Buttons::OKCancel);
                if (answer == platform::dialogs::Answer::OK) {
                    EXPECT_TRUE(forms::isLoaded("frmNotice"));
                    EXPECT_EQ(settings().kinds, before.kinds);
                    // A second Done asks again from the first check.
                    dlg::answer(platform::dialogs::Answer::OK);
                    // The list of shown boxes accumulates, so the second question brings the count
                    // to 2.
                    p.close();  // the title bar's close
                    EXPECT_EQ(dlg::shown().size(), 2);
                    EXPECT_TRUE(forms::isLoaded("frmNotice"));
                    dlg::answer(platform::dialogs::Answer::Cancel);
                    p.close();
                    EXPECT_FALSE(forms::isLoaded("frmNotice"));
                } else {
                    EXPECT_FALSE(forms::isLoaded("frmNotice"));
                    // Cancel leaves every kind cleared, in the file and on the page's controls.
                    for (auto kind : reminders::kKinds) {
                        EXPECT_EQ(row(kind), KindSettings::cleared());
                        EXPECT_EQ(status(p, kind)->text(), kOff[int(kind)]);
                        EXPECT_EQ(combo(p, kind)->currentText(), "");
                        EXPECT_FALSE(mode(p, kind, 0)->isChecked() || mode(p, kind, 1)->isChecked());
                    }
                    // Switching the kinds off does not touch the method flags.
                    EXPECT_EQ(settings().textMessage, before.textMessage);
                }
            });
            settle();
        }
    }
}

TEST_F(SetupPageTest, ClosingWithEverythingMadeOrANullFlagAsksNothing) {
    // The birthday is complete; the anniversary has a Null flag, the first mode ticked and no
    // count.
    setKind(Kind::Birthday, {true, false, true, 3});
    setKind(Kind::Anniversary, {std::nullopt, true, false, std::nullopt});
    withPage([this](FrmNotice& p) {
        pick(combo(p, Kind::Anniversary), 4);  // the mode was loaded: this writes the kind
        // Delete stores False for the anniversary, keeping its first mode.
        key(combo(p, Kind::Anniversary), Qt::Key_Delete);
        EXPECT_EQ(row(Kind::Anniversary), (KindSettings{false, true, false, std::nullopt}));
        // The second mode with no count shown writes nothing.
        tick(mode(p, Kind::Anniversary, 1));
        setKind(Kind::Anniversary, {std::nullopt, false, true, std::nullopt});  // Null again
        // With the flag stored Null again, Done asks nothing, although the anniversary has a mode
        // ticked and no count.
        clickOption(p, 0);
        EXPECT_FALSE(forms::isLoaded("frmNotice"));
    });
    // No message box at all, and the complete birthday row is left as it was.
    EXPECT_TRUE(dlg::texts().isEmpty());
    EXPECT_EQ(row(Kind::Birthday), (KindSettings{true, false, true, 3}));
}

TEST_F(SetupPageTest, ListenPreviewsItsClipAndClosingThePageEndsIt) {
    withPage([&](FrmNotice& p) {
        auto* preview = qobject_cast<platform::Timer*>(p.control("tmrTimerPreview"));
        // The preview clip is opened under the alias "preview", and the polling timer is started.
        clickOption(p, 3);
        EXPECT_EQ(sound->openAlias(), "preview");
        EXPECT_EQ(sound->openFile(), folder.file("notices/jad0044.wav"));
        EXPECT_TRUE(sound->isPlaying());
        EXPECT_TRUE(preview->enabled());
        // A poll while the clip still plays keeps the timer running.
        preview->fire();
        EXPECT_TRUE(preview->enabled());
        // A second Listen while the first plays: the first plays on.
        const qsizetype sent = sound->commands().size();
        clickOption(p, 1);
        EXPECT_EQ(sound->openFile(), folder.file("notices/jad0044.wav"));
        EXPECT_TRUE(sound->isPlaying());
        // No command sent after the second Listen contains "open", so the playing clip was not
        // restarted.
        EXPECT_FALSE(sound->commands().mid(sent).join('\n').contains("open"));
        sound->finish();
        // The first poll after the clip ends closes the alias and stops polling.
        preview->fire();
        EXPECT_EQ(sound->commands().last(), "close preview");
        EXPECT_FALSE(preview->enabled());

        // A clip that is missing counts as played out: the polling ends.
        QFile::remove(folder.file("notices/wmfade2.wav"));
        clickOption(p, 2);
        // A single poll after Listen on an absent file stops the timer.
        preview->fire();
        EXPECT_FALSE(preview->enabled());

        // Help opens while the page stays up.
        clickOption(p, 4);
        EXPECT_EQ(modHelp::shownPage(), "topic8.html");
        EXPECT_TRUE(p.isShown());
    });
    // Help is closed before the next page is opened.
    modHelp::CloseHelp();
    // Closing the page, by Done, by Esc or by the title bar, ends a preview that plays.
    const std::function<void(FrmNotice&)> closings[] = {
        [](FrmNotice& p) { clickOption(p, 0); },
        [](FrmNotice& p) { userInput::press(methodBox(p, 0), Qt::Key_Escape); },
        [](FrmNotice& p) { p.close(); },
    };
    // Each way of closing gets a fresh page with a clip playing; afterwards nothing may be left
    // open.
    for (const auto& close : closings) {
        withPage([&](FrmNotice& p) {
            clickOption(p, 1);
            ASSERT_TRUE(sound->isPlaying());
            close(p);
            EXPECT_FALSE(forms::isLoaded("frmNotice"));
            EXPECT_FALSE(sound->isOpen());
        });
    }
}

// After a count is chosen its combo keeps the focus; Esc there closes the
// page as it does elsewhere, once an open list of counts has closed.
TEST_F(SetupPageTest, EscInADayCountComboClosesThePage) {
    setKind(Kind::Anniversary, {true, true, false, 2});
    setOption("TextMessage", 1);
    withPage([this](FrmNotice& p) {
        pick(combo(p, Kind::Anniversary), 5);
        // F4 drops down the list of counts.
        userInput::press(combo(p, Kind::Anniversary), Qt::Key_F4);
        ASSERT_TRUE(combo(p, Kind::Anniversary)->view()->isVisible());
        // This Esc, sent without a widget, only closes the open list; the page stays.
        userInput::press(Qt::Key_Escape);
        EXPECT_FALSE(combo(p, Kind::Anniversary)->view()->isVisible());
        EXPECT_TRUE(forms::isLoaded("frmNotice"));
        // With the list closed, Esc on the combo closes the page.
        userInput::press(combo(p, Kind::Anniversary), Qt::Key_Escape);
        EXPECT_FALSE(forms::isLoaded("frmNotice"));
    });
    // The picked count was written before the close, and the complete kind raised no closing
    // question.
    EXPECT_EQ(row(Kind::Anniversary), (KindSettings{true, true, false, 5}));
    EXPECT_TRUE(dlg::texts().isEmpty());
}

// Until a clip has played, nothing is open: closing the page loads no sound module.
TEST_F(SetupPageTest, ClosingThePageBeforeAnyClipPlayedLeavesTheSoundModuleUnloaded) {
    // No sound channel is set, so nothing is open, and the module folder points where a module
    // could be loaded from.
    platform::setSoundChannel(nullptr);
    sound = nullptr;
    platform::setSoundModuleFolder(KINFOLIO_PROGRAM_DIR);
    withPage([](FrmNotice& p) {
        clickOption(p, 0);
        EXPECT_FALSE(forms::isLoaded("frmNotice"));
    });
    // QPluginLoader::isLoaded reports whether that library file is loaded in this process.
    EXPECT_FALSE(QPluginLoader(platform::soundModulePath(KINFOLIO_PROGRAM_DIR)).isLoaded());
    // The folder is reset so that later tests are not affected.
    platform::setSoundModuleFolder({});
}

// While a reminder clip of the start-up queue holds the channel, Listen plays
// nothing: the queue goes on to its next clip. Closing the page ends it.
TEST_F(SetupPageTest, ListenNeverCutsTheReminderClipsShortButClosingThePageEndsThem) {
    kinfolio::stop();
    // All kinds remind with a count of 0, and a birthday and an event fall today, so the start-up
    // queue holds two reminder clips.
    remindAll(0);
    birthdayIn(0, "Ann");
    eventIn(0, "Dentist");
    // Text off leaves the reminders to sound alone.
    setOption("TextMessage", 0);
    ASSERT_TRUE(startProgram());
    letTheNoticeDraw();  // with sound alone, the first clip waits for the main window's drawing
    // The queue has opened its first clip.
    ASSERT_EQ(opened(), QStringList{"hapbirth.wav"});
    auto* mainTimer = forms::ifLoaded<MdiAlmanor>()->tmrTimer;
    withPage([&](FrmNotice& p) {
        auto* preview = qobject_cast<platform::Timer*>(p.control("tmrTimerPreview"));
        // Listen while the queue's clip holds the channel: the alias stays the queue's and preview
        // polling never starts.
        clickOption(p, 2);
        EXPECT_EQ(sound->openAlias(), "mp3");
        EXPECT_TRUE(sound->isPlaying());
        EXPECT_FALSE(preview->enabled());
        // The queue's own timer keeps running while its clip plays.
        mainTimer->fire();  // the reminder clip plays on
        EXPECT_TRUE(mainTimer->enabled());
        sound->finish();
        clickOption(p, 2);  // played out but not yet closed: still the queue's
        // The queue moves on to its next clip, not to the one Listen asked for.
        mainTimer->fire();
        EXPECT_EQ(opened(), (QStringList{"hapbirth.wav", "jad0044.wav"}));
        EXPECT_TRUE(sound->isPlaying());
        // Done closes the page and ends the queue's clip with it.
        clickOption(p, 0);
        EXPECT_FALSE(forms::isLoaded("frmNotice"));
        EXPECT_FALSE(sound->isOpen());
    });
    mainTimer->fire();  // the clip went from outside: the queue stops there
    EXPECT_FALSE(mainTimer->enabled());
    EXPECT_EQ(opened(), (QStringList{"hapbirth.wav", "jad0044.wav"}));
    // Once the queue has run out, Listen plays again.
    withPage([&](FrmNotice& p) {
        // With the queue finished, Listen opens its own clip under the preview alias again.
        clickOption(p, 2);
        EXPECT_EQ(opened().last(), "wmfade2.wav");
        EXPECT_TRUE(sound->isPlaying());
    });
}

TEST_F(SetupPageTest, AWriteThatFailsSaysSoAndTheCaptionsShowWhatIsStored) {
    setKind(Kind::Birthday, {true, true, false, 2});
    withPage([this](FrmNotice& p) {
        // A trigger makes every update of Options fail, so any write from the page is refused.
        folder.open()->exec("CREATE TRIGGER refuse BEFORE UPDATE ON Options BEGIN SELECT RAISE(ABORT, 'locked'); END");
        tick(mode(p, Kind::Birthday, 1));
        // One message box reports the failure, and the row keeps its stored values.
        EXPECT_EQ(dlg::texts(), QStringList{"There has been an error. Please try again."});
        EXPECT_EQ(row(Kind::Birthday), (KindSettings{true, true, false, 2}));
        // The status still describes the stored first mode with 2 days.
        EXPECT_EQ(status(p, Kind::Birthday)->text(), "Reminder 2 days before a birthday.");
        // A refused cancel leaves the status and method caption as stored.
        tick(cancel(p, Kind::Birthday));
        EXPECT_EQ(status(p, Kind::Birthday)->text(), "Reminder 2 days before a birthday.");
        EXPECT_TRUE(shownOn(p, method(p, Kind::Birthday)));
        // The trigger is dropped while the page is still up, so its closing writes succeed.
        folder.open()->exec("DROP TRIGGER refuse");
    });
}

// On a database file that cannot be written the page opens without a word
// (its load writes back only what it has not changed) and a change made
// there says once that it was not saved.
TEST_F(SetupPageTest, OnAFileThatCannotBeWrittenThePageOpensQuietlyAndAChangeSaysItWasNotSaved) {
    setKind(Kind::Birthday, {true, true, false, 2});
    setKind(Kind::Anniversary, {true, false, true, 5});
    // All three flags are stored on, so any untick would be a change.
    for (const char* flag : {"TextMessage", "AudioMessage", "ReminderOnStart"}) setOption(flag, true);
    // The guard keeps the file unwritable for the rest of the test; applied() confirms that it
    // took hold.
    const UnwritableDatabase unwritable(folder.database(), Unwritable::Header);
    ASSERT_TRUE(unwritable.applied());
    // Messages from set-up are cleared, so only the page's messages are counted.
    dlg::clear();
    withPage([this](FrmNotice& p) {
        EXPECT_TRUE(dlg::texts().isEmpty());
        EXPECT_TRUE(methodBox(p, 0)->isChecked());
        EXPECT_TRUE(mode(p, Kind::Anniversary, 1)->isChecked());
        tick(mode(p, Kind::Birthday, 1));
        // The change brings exactly one message, and it names the file.
        EXPECT_EQ(dlg::texts(), QStringList{notSavedMessage(folder.database())});
        EXPECT_EQ(status(p, Kind::Birthday)->text(), "Reminder 2 days before a birthday.");
    });
}

// A folder takes the database file's place while the page is up: a change
// says the file is not a database and that it was not saved.
TEST_F(SetupPageTest, AChangeOnAFileGoneSaysItWasNotSaved) {
    setOption("ReminderOnStart", true);
    withPage([this](FrmNotice& p) {
        // Set up after the page has opened, so the page's load ran on the real file.
        const FolderInPlaceOfDatabase folderInstead(folder.database());
        ASSERT_TRUE(folderInstead.applied());
        // Clears any message from before the swap, so only the change's own message is counted.
        dlg::clear();
        tick(p.ctl<CheckBox>("chkReminderOnStart"));
        EXPECT_EQ(dlg::texts(), QStringList{takenByAFolderMessage(folder.database())});
    });
    // Once the guard is out of scope, the stored flag still reads true.
    EXPECT_EQ(settings().reminderOnStart, Flag(true));
}

// Every change the page can make, refused by a file that cannot be written:
// the one message, and then the page shows the stored settings again.
TEST_F(SetupPageTest, AfterARefusedChangeEveryControlShowsTheStoredSetting) {
    setKind(Kind::Birthday, {true, true, false, 7});
    setKind(Kind::Anniversary, {true, false, true, 5});
    for (const char* flag : {"TextMessage", "AudioMessage", "ReminderOnStart"}) setOption(flag, true);
    // Snapshot taken before the file is made unwritable, for comparison after every refused
    // change.
    const reminders::ReminderSettings stored = settings();
    const UnwritableDatabase unwritable(folder.database(), Unwritable::Header);
    ASSERT_TRUE(unwritable.applied());
    const struct {
        const char* name;
        std::function<void(FrmNotice&)> change;
    } changes[] = {
        {"untick by audio clip", [](FrmNotice& p) { tick(methodBox(p, 1)); }},
        {"untick by text message", [](FrmNotice& p) { tick(methodBox(p, 0)); }},
        {"untick on start-up", [](FrmNotice& p) { tick(p.ctl<CheckBox>("chkReminderOnStart")); }},
        {"pick another count", [](FrmNotice& p) { pick(combo(p, Kind::Birthday), 8); }},
        {"Delete the count", [](FrmNotice& p) { key(combo(p, Kind::Birthday), Qt::Key_Delete); }},
        {"Backspace the count", [](FrmNotice& p) { key(combo(p, Kind::Anniversary), Qt::Key_Backspace); }},
        {"choose the other mode", [](FrmNotice& p) { tick(mode(p, Kind::Birthday, 1)); }},
        {"tick a cancel box", [](FrmNotice& p) { tick(cancel(p, Kind::Anniversary)); }},
    };
    withPage([&](FrmNotice& p) {
        const QStringList opened = shownSettings(p);
        // These assertions confirm the page loaded the seeded state, so matching it after each
        // change means something.
        ASSERT_TRUE(opened.contains("cboDays 7")) << opened.join("|").toStdString();
        ASSERT_TRUE(opened.contains("Text and audio notification.")) << opened.join("|").toStdString();
        // The changes run one after another on the same page; each refused change must restore the
        // opened state before the next begins.
        for (const auto& c : changes) {
            SCOPED_TRACE(c.name);
            dlg::clear();
            c.change(p);
            // Each change brings exactly one message naming the file.
            EXPECT_EQ(dlg::texts(), QStringList{notSavedMessage(folder.database())});
            EXPECT_EQ(shownSettings(p), opened);
        }
    });
    // No change reached the file, so the kinds and the audio flag read as seeded.
    EXPECT_EQ(settings().kinds, stored.kinds);
    EXPECT_EQ(settings().audioMessage, Flag(true));
}

}  // namespace

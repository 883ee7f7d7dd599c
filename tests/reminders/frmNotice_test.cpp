// The reminder set-up page: loading the stored settings, the day-count
// combos and mode options, the cancel, method and start-up boxes, the
// closing checks, the previews and help. Every case reads the settings row
// back from the database file.

#include "noticeTest.h"
#include "platform/dialogs.h"
#include "platform/twips.h"
#include "reminders/frmNotice.h"
#include "shared/modHelp.h"
#include "shell/app.h"
#include "shell/mdiAlmanor.h"

#include <QLineEdit>

#include <QComboBox>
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

const char* const kCombos[3] = {"cboDays", "cboAnnDays", "cboCalDays"};
const char* const kModes[3] = {"optOneOrMany", "optOneOrManyAnn", "optOneOrManyCal"};
const char* const kCancels[3] = {"chkCancelBirth", "chkCancelAnn", "chkCancelCal"};
const char* const kStatus[3] = {"lblCurrentBirth", "lblCurrentAnn", "lblCurrentCal"};
const char* const kMethod[3] = {"lblTextAudio", "lblTextAudioAnn", "lblTextAudioCal"};
const QString kOff[3] = {"No birthday notifications", "No anniversary notifications", "No calendar notifications"};

class SetupPageTest : public NoticeTest {
protected:
    void SetUp() override {
        NoticeTest::SetUp();
        ASSERT_TRUE(startProgram());
    }

    // Opens the page from the menu and runs `inside` while it is up; a page
    // still open afterwards is hidden, which ends its modal showing.
    void withPage(const std::function<void(FrmNotice&)>& inside) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            ran = true;
            auto* page = forms::ifLoaded<FrmNotice>();
            ASSERT_TRUE(page && page->isShown());
            inside(*page);
            if (auto* still = forms::ifLoaded<FrmNotice>(); still && still->isShown()) still->Hide();
        });
        menu("mnuSetReminders")->trigger();
        EXPECT_TRUE(ran);
    }

    static QComboBox* combo(FrmNotice& p, Kind k) { return p.ctl<QComboBox>(kCombos[int(k)]); }
    static QRadioButton* mode(FrmNotice& p, Kind k, int i) { return p.ctl<QRadioButton>(kModes[int(k)], i); }
    static CheckBox* cancel(FrmNotice& p, Kind k) { return p.ctl<CheckBox>(kCancels[int(k)]); }
    static Label* status(FrmNotice& p, Kind k) { return p.ctl<Label>(kStatus[int(k)]); }
    static Label* method(FrmNotice& p, Kind k) { return p.ctl<Label>(kMethod[int(k)]); }
    static CheckBox* methodBox(FrmNotice& p, int i) { return p.ctl<CheckBox>("chkTextAudio", i); }
    static bool shownOn(FrmNotice& p, QWidget* w) { return w->isVisibleTo(&p); }

    KindSettings row(Kind k) { return reminders::readSettings(*folder.open()).of(k); }
    reminders::ReminderSettings settings() { return reminders::readSettings(*folder.open()); }
    static void key(QComboBox* c, int k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(c, Qt::Key(k), m); }
    static void pick(QComboBox* c, int index) {  // a pick from the drop-down list
        c->setCurrentIndex(index);
        emit c->activated(index);
    }
};

TEST_F(SetupPageTest, LoadsEachStoredCombinationWithItsCaptions) {
    const struct {
        const char* name;
        KindSettings birth, ann, cal;
        QVariant text, audio, start;
        // what the page shows, per kind: combo text, selected mode (-1 none), status, method (empty: hidden)
        QString combos[3];
        int modes[3];
        QString status[3];
        QString method[3];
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
        EXPECT_EQ(row(Kind::Birthday), c.birthAfter);
        EXPECT_EQ(row(Kind::Anniversary), c.ann);
        EXPECT_EQ(settings().textMessage, reminders::toFlag(c.text));
        EXPECT_EQ(settings().reminderOnStart, reminders::toFlag(c.start));
        kinfolio::stop();
    }
}

TEST_F(SetupPageTest, CaptionsKeepTheirBlanksAndTipsFollowTheSetting) {
    withPage([](FrmNotice& p) {
        EXPECT_EQ(mode(p, Kind::Anniversary, 0)->text(), "occurring ");
        EXPECT_EQ(p.ctl<CheckBox>("chkReminderOnStart")->text(), "on Kinfolio start-up ");
        EXPECT_EQ(mode(p, Kind::Calendar, 1)->toolTip(),
                  "Reminder starts on the day chosen and continues until the event arrives");
        EXPECT_EQ(cancel(p, Kind::Calendar)->toolTip(), "Cancel all calendar event reminders");
        EXPECT_EQ(p.ctl<Label>("lblOptions", 0)->toolTip(), "Go back to main page");
        EXPECT_TRUE(p.ctl<Label>("lblOptions", 1)->toolTip().isEmpty());
        EXPECT_TRUE(methodBox(p, 0)->toolTip().isEmpty());
    });
    menu("mnuToolTips(0)")->trigger();
    withPage([](FrmNotice& p) {
        for (QObject* c : p.controls())
            if (auto* w = qobject_cast<QWidget*>(c)) {
                EXPECT_TRUE(w->toolTip().isEmpty()) << c->objectName().toStdString();
            }
    });
}

TEST_F(SetupPageTest, ADayCountAndAModeWriteTheKindAtOnce) {
    setOption("AudioMessage", 0);
    withPage([this](FrmNotice& p) {
        // A mode without a count, then a count without a mode: nothing is written.
        mode(p, Kind::Birthday, 0)->click();
        EXPECT_EQ(row(Kind::Birthday), KindSettings::cleared());
        EXPECT_EQ(status(p, Kind::Birthday)->text(), kOff[0]);
        pick(combo(p, Kind::Anniversary), 5);
        EXPECT_EQ(row(Kind::Anniversary), KindSettings::cleared());

        // The arrow keys pick a count.
        key(combo(p, Kind::Birthday), Qt::Key_Down);
        EXPECT_EQ(combo(p, Kind::Birthday)->currentText(), "0");
        EXPECT_EQ(row(Kind::Birthday), (KindSettings{true, true, false, 0}));
        EXPECT_EQ(status(p, Kind::Birthday)->text(), "Reminder on the day of a birthday.");
        EXPECT_EQ(method(p, Kind::Birthday)->text(), "Text notification.");
        EXPECT_TRUE(shownOn(p, method(p, Kind::Birthday)));
        key(combo(p, Kind::Birthday), Qt::Key_Down);
        EXPECT_EQ(row(Kind::Birthday), (KindSettings{true, true, false, 1}));
        EXPECT_EQ(status(p, Kind::Birthday)->text(), "Reminder 1 day before a birthday.");

        // Another mode with the count shown rewrites all four fields.
        mode(p, Kind::Birthday, 1)->click();
        EXPECT_FALSE(mode(p, Kind::Birthday, 0)->isChecked());
        EXPECT_EQ(row(Kind::Birthday), (KindSettings{true, false, true, 1}));
        EXPECT_EQ(status(p, Kind::Birthday)->text(), "Reminder on the day of, and the day before, a birthday.");

        mode(p, Kind::Calendar, 1)->click();
        pick(combo(p, Kind::Calendar), 14);
        EXPECT_EQ(row(Kind::Calendar), (KindSettings{true, false, true, 14}));
        EXPECT_EQ(status(p, Kind::Calendar)->text(),
                  "Reminder for all calendar events occurring over the next 14 days.");
        EXPECT_EQ(row(Kind::Anniversary), KindSettings::cleared());  // other kinds untouched

        // With neither method stored, a choice leaves the method caption alone.
        setOption("TextMessage", 0);
        mode(p, Kind::Anniversary, 0)->click();  // its combo still shows 5
        EXPECT_EQ(row(Kind::Anniversary), (KindSettings{true, true, false, 5}));
        EXPECT_EQ(status(p, Kind::Anniversary)->text(), "Reminder 5 days before an anniversary.");
        EXPECT_FALSE(shownOn(p, method(p, Kind::Anniversary)));
    });
}

TEST_F(SetupPageTest, DeleteAndBackspaceTakeTheCountAwayAndOtherKeysAreSwallowed) {
    setKind(Kind::Birthday, {true, true, false, 3});
    setKind(Kind::Anniversary, {std::nullopt, false, true, 4});
    setKind(Kind::Calendar, {std::nullopt, false, true, 4});
    withPage([this](FrmNotice& p) {
        QComboBox* days = combo(p, Kind::Birthday);
        for (int k : {int(Qt::Key_5), int(Qt::Key_A), int(Qt::Key_Return), int(Qt::Key_Space)}) key(days, k);
        key(days, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClicks(days->lineEdit(), "12");
        EXPECT_EQ(days->currentText(), "3");
        EXPECT_EQ(row(Kind::Birthday), (KindSettings{true, true, false, 3}));

        key(days, Qt::Key_Delete);
        EXPECT_EQ(days->currentText(), "");
        EXPECT_EQ(row(Kind::Birthday), (KindSettings{false, true, false, std::nullopt}));
        EXPECT_TRUE(mode(p, Kind::Birthday, 0)->isChecked());
        EXPECT_EQ(status(p, Kind::Birthday)->text(), kOff[0]);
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
        EXPECT_EQ(row(Kind::Calendar).length, std::nullopt);
    });
}

TEST_F(SetupPageTest, CancelBoxesSwitchTheirKindOffAndNothingElse) {
    remindAll(4);
    withPage([this](FrmNotice& p) {
        cancel(p, Kind::Birthday)->click();
        EXPECT_TRUE(cancel(p, Kind::Birthday)->isChecked());
        EXPECT_EQ(row(Kind::Birthday), KindSettings::cleared());
        EXPECT_EQ(combo(p, Kind::Birthday)->currentText(), "");
        EXPECT_FALSE(mode(p, Kind::Birthday, 1)->isChecked());
        EXPECT_EQ(status(p, Kind::Birthday)->text(), kOff[0]);
        EXPECT_EQ(method(p, Kind::Birthday)->text(), "");
        EXPECT_FALSE(shownOn(p, method(p, Kind::Birthday)));
        EXPECT_EQ(row(Kind::Anniversary), (KindSettings{true, false, true, 4}));
        EXPECT_TRUE(shownOn(p, method(p, Kind::Anniversary)));
        EXPECT_EQ(settings().textMessage, Flag(true));

        cancel(p, Kind::Birthday)->click();  // unchecked by hand: nothing changes
        EXPECT_EQ(row(Kind::Birthday), KindSettings::cleared());
        cancel(p, Kind::Birthday)->click();
        pick(combo(p, Kind::Birthday), 2);  // a count unchecks the box; with no mode nothing is written
        EXPECT_FALSE(cancel(p, Kind::Birthday)->isChecked());
        EXPECT_EQ(row(Kind::Birthday), KindSettings::cleared());

        mode(p, Kind::Calendar, 0)->click();  // a mode unchecks only its own kind's box
        cancel(p, Kind::Anniversary)->click();
        cancel(p, Kind::Birthday)->click();
        mode(p, Kind::Calendar, 1)->click();
        EXPECT_TRUE(cancel(p, Kind::Anniversary)->isChecked());
        EXPECT_TRUE(cancel(p, Kind::Birthday)->isChecked());
    });
}

TEST_F(SetupPageTest, MethodBoxesWriteTheirFieldAndCaptionTheActiveKinds) {
    setKind(Kind::Birthday, {true, true, false, 1});
    setKind(Kind::Calendar, {true, true, false, 1});
    setOption("AudioMessage", 0);
    withPage([this](FrmNotice& p) {
        EXPECT_EQ(method(p, Kind::Birthday)->text(), "Text notification.");
        methodBox(p, 1)->click();
        EXPECT_EQ(settings().audioMessage, Flag(true));
        EXPECT_EQ(method(p, Kind::Birthday)->text(), "Text and audio notification.");
        EXPECT_EQ(method(p, Kind::Calendar)->text(), "Text and audio notification.");
        EXPECT_FALSE(shownOn(p, method(p, Kind::Anniversary)));

        methodBox(p, 0)->click();
        methodBox(p, 1)->click();
        EXPECT_EQ(settings().textMessage, Flag(false));
        EXPECT_EQ(settings().audioMessage, Flag(false));
        EXPECT_FALSE(shownOn(p, method(p, Kind::Birthday)));
        EXPECT_EQ(method(p, Kind::Calendar)->text(), "Audio notification.");  // hidden, text kept
        EXPECT_FALSE(shownOn(p, method(p, Kind::Calendar)));

        p.ctl<CheckBox>("chkReminderOnStart")->click();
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
        std::function<void(SetupPageTest&, FrmNotice&)> halfMade;
        QString question;
    } cases[] = {
        {"a count without a mode",
         [](SetupPageTest&, FrmNotice& p) { pick(combo(p, Kind::Anniversary), 7); },
         "Please select type of anniversary notification (one day only or repeated over several days)"},
        {"an active kind without a method",
         [](SetupPageTest&, FrmNotice& p) {
             mode(p, Kind::Calendar, 1)->click();
             pick(combo(p, Kind::Calendar), 3);
             methodBox(p, 0)->click();
             methodBox(p, 1)->click();
         },
         "Please select notification method (text/audio)"},
        {"a mode without a count",
         [](SetupPageTest&, FrmNotice& p) {
             mode(p, Kind::Birthday, 0)->click();
             pick(combo(p, Kind::Birthday), 2);
             key(combo(p, Kind::Birthday), Qt::Key_Delete);
             pick(combo(p, Kind::Anniversary), 7);  // a later kind's question is never asked
         },
         "Please select duration of birthday notification"},
    };
    for (const auto& c : cases) {
        for (auto answer : {platform::dialogs::Answer::OK, platform::dialogs::Answer::Cancel}) {
            SCOPED_TRACE(std::string(c.name) + (answer == platform::dialogs::Answer::OK ? " OK" : " Cancel"));
            dlg::clear();
            for (auto kind : reminders::kKinds) setKind(kind, KindSettings::cleared());
            setOption("TextMessage", 1);
            setOption("AudioMessage", 1);
            withPage([&](FrmNotice& p) {
                c.halfMade(*this, p);
                const auto before = settings();
                dlg::answer(answer);
                clickLabel(p.ctl<Label>("lblOptions", 0));
                ASSERT_EQ(dlg::shown().size(), 1);
                EXPECT_EQ(dlg::shown()[0].text, c.question);
                EXPECT_EQ(dlg::shown()[0].buttons, platform::dialogs::Buttons::OKCancel);
                if (answer == platform::dialogs::Answer::OK) {
                    EXPECT_TRUE(forms::isLoaded("frmNotice"));
                    EXPECT_EQ(settings().kinds, before.kinds);
                    // A second Done asks again from the first check.
                    dlg::answer(platform::dialogs::Answer::OK);
                    p.close();  // the title bar's close
                    EXPECT_EQ(dlg::shown().size(), 2);
                    EXPECT_TRUE(forms::isLoaded("frmNotice"));
                    dlg::answer(platform::dialogs::Answer::Cancel);
                    p.close();
                    EXPECT_FALSE(forms::isLoaded("frmNotice"));
                } else {
                    EXPECT_FALSE(forms::isLoaded("frmNotice"));
                    for (auto kind : reminders::kKinds) {
                        EXPECT_EQ(row(kind), KindSettings::cleared());
                        EXPECT_EQ(status(p, kind)->text(), kOff[int(kind)]);
                        EXPECT_EQ(combo(p, kind)->currentText(), "");
                        EXPECT_FALSE(mode(p, kind, 0)->isChecked() || mode(p, kind, 1)->isChecked());
                    }
                    EXPECT_EQ(settings().textMessage, before.textMessage);
                }
            });
            settle();
        }
    }
}

TEST_F(SetupPageTest, ClosingWithEverythingMadeOrANullFlagAsksNothing) {
    setKind(Kind::Birthday, {true, false, true, 3});
    setKind(Kind::Anniversary, {std::nullopt, true, false, std::nullopt});
    withPage([this](FrmNotice& p) {
        pick(combo(p, Kind::Anniversary), 4);  // the mode was loaded: this writes the kind
        key(combo(p, Kind::Anniversary), Qt::Key_Delete);
        EXPECT_EQ(row(Kind::Anniversary), (KindSettings{false, true, false, std::nullopt}));
        mode(p, Kind::Anniversary, 1)->click();
        setKind(Kind::Anniversary, {std::nullopt, false, true, std::nullopt});  // Null again
        clickLabel(p.ctl<Label>("lblOptions", 0));
        EXPECT_FALSE(forms::isLoaded("frmNotice"));
    });
    EXPECT_TRUE(dlg::texts().isEmpty());
    EXPECT_EQ(row(Kind::Birthday), (KindSettings{true, false, true, 3}));
}

TEST_F(SetupPageTest, ListenPreviewsItsClipOnItsOwnAndHelpOpensTopicEight) {
    kinfolio::stop();
    remindAll(0);
    birthdayIn(0, "Ann");
    setOption("TextMessage", 0);
    ASSERT_TRUE(startProgram());
    ASSERT_EQ(sound->openAlias(), "mp3");  // a reminder clip plays
    auto* mainTimer = forms::ifLoaded<MdiAlmanor>()->tmrTimer;
    withPage([&](FrmNotice& p) {
        auto* preview = qobject_cast<platform::Timer*>(p.control("tmrTimerPreview"));
        clickLabel(p.ctl<Label>("lblOptions", 3));
        EXPECT_EQ(sound->openAlias(), "preview");
        EXPECT_EQ(sound->openFile(), folder.file("notices/jad0044.wav"));
        EXPECT_TRUE(sound->isPlaying());
        EXPECT_TRUE(preview->enabled());
        mainTimer->fire();  // the queue finds its clip gone and stops, leaving the preview be
        EXPECT_FALSE(mainTimer->enabled());
        EXPECT_TRUE(sound->isPlaying());
        preview->fire();
        EXPECT_TRUE(preview->enabled());
        sound->finish();
        preview->fire();
        EXPECT_EQ(sound->commands().last(), "close preview");
        EXPECT_FALSE(preview->enabled());

        // A clip that is missing counts as played out: the polling ends.
        QFile::remove(folder.file("notices/wmfade2.wav"));
        clickLabel(p.ctl<Label>("lblOptions", 2));
        preview->fire();
        EXPECT_FALSE(preview->enabled());

        clickLabel(p.ctl<Label>("lblOptions", 1));
        clickLabel(p.ctl<Label>("lblOptions", 4));
        EXPECT_EQ(modHelp::shownPage(), "topic8.html");
        EXPECT_TRUE(p.isShown());
        clickLabel(p.ctl<Label>("lblOptions", 0));  // closing stops the preview
        EXPECT_EQ(sound->commands().last(), "close preview");
        EXPECT_FALSE(sound->isOpen());
    });
    EXPECT_FALSE(forms::isLoaded("frmNotice"));
    modHelp::CloseHelp();
}

TEST_F(SetupPageTest, AWriteThatFailsSaysSoAndTheCaptionsShowWhatIsStored) {
    setKind(Kind::Birthday, {true, true, false, 2});
    withPage([this](FrmNotice& p) {
        folder.open()->exec("CREATE TRIGGER refuse BEFORE UPDATE ON Options BEGIN SELECT RAISE(ABORT, 'locked'); END");
        mode(p, Kind::Birthday, 1)->click();
        EXPECT_EQ(dlg::texts(), QStringList{"There has been an error. Please try again."});
        EXPECT_EQ(row(Kind::Birthday), (KindSettings{true, true, false, 2}));
        EXPECT_EQ(status(p, Kind::Birthday)->text(), "Reminder 2 days before a birthday.");
        cancel(p, Kind::Birthday)->click();
        EXPECT_EQ(status(p, Kind::Birthday)->text(), "Reminder 2 days before a birthday.");
        EXPECT_TRUE(shownOn(p, method(p, Kind::Birthday)));
        folder.open()->exec("DROP TRIGGER refuse");
    });
}

}  // namespace

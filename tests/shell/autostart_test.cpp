// The autostart dialog and the start-up entry it writes. Every test points
// XDG_CONFIG_HOME at a temporary folder: nothing touches the real ~/.config.

#include "platform/widgets/controls.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "programfolder.h"
#include "shared/modMouseMove.h"
#include "shell/autostart.h"
#include "shell/frmAutoStart.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <functional>

namespace forms = platform::forms;
namespace dlg = platform::dialogs::test;
namespace autostart = shell::autostart;
using platform::Label;

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // Reads whether the variable was set, and its value, before changing it. A null value unsets
    // the variable, while any other value, even an empty one, sets it, so Case{""} and
    // Case{QByteArray()} below reach different states.
    ScopedEnv(const char* name, const QByteArray& value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)) {
        m_old = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Restores the earlier state: the old value if the variable existed, otherwise removal, so a
    // variable that was unset is not left set to empty.
    ~ScopedEnv() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; each caller here passes a
    // string literal.
    const char* m_name;
    // Kept apart from m_old so the destructor can choose between restoring and unsetting.
    bool m_had;
    QByteArray m_old;
};

class AutoStartTest : public ProgramTest {
protected:
    // Declared before xdg so the folder exists when xdg reads its path. Members are destroyed in
    // reverse order, so the variable is restored before the folder is removed.
    QTemporaryDir config;
    ScopedEnv xdg{"XDG_CONFIG_HOME", QFile::encodeName(config.path())};

    // The start-up entry, under the temporary config folder, that the dialog is expected to write.
    QString entry() const { return config.filePath("autostart/Kinfolio.desktop"); }
    QString entryText() const {
        QFile f(entry());
        // An entry that is missing or unreadable gives an empty string, so the content checks
        // below fail instead of stopping the test.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Opens the dialog from Options > Autostart, runs steps while it is up
    // (it is modal) and closes it with "Exit" if the steps left it open.
    void whileAutoStartOpen(const std::function<void(FrmAutoStart&)>& steps) {
        // Works as in the about box tests: stays false unless the queued steps ran inside the
        // dialog's modal loop.
        bool ran = false;
        QTimer::singleShot(0, [&] {
            ran = true;
            auto* dialog = forms::ifLoaded<FrmAutoStart>();
            ASSERT_NE(dialog, nullptr);
            steps(*dialog);
            if (forms::ifLoaded<FrmAutoStart>()) clickLabel(dialog->ctl<Label>("lblOptions", 0));
        });
        menu("mnuAutostart")->trigger();
        EXPECT_TRUE(ran);
        settle();
    }

    // Visibility of the three lblNotice labels, judged relative to the dialog so the result does
    // not depend on the window being on screen. For example, {true, false, false} means only the
    // start notice shows.
    static QList<bool> notices(FrmAutoStart& d) {
        QList<bool> shown;
        for (int i = 0; i < 3; ++i) shown << d.ctl<Label>("lblNotice", i)->isVisibleTo(&d);
        return shown;
    }
};

TEST_F(AutoStartTest, OpensWithItsChoicesAndNoNotice) {
    ASSERT_TRUE(startProgram());
    whileAutoStartOpen([](FrmAutoStart& d) {
        EXPECT_EQ(d.windowTitle(), "AutoStart");
        EXPECT_EQ(d.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(d.ctl<Label>("Label1")->text(), "Automatically start Kinfolio every time you log in");
        EXPECT_EQ(d.ctl<Label>("Label2")->text(), "Do not start Kinfolio every time you log in");
        EXPECT_EQ(d.ctl<Label>("lblOptions", 0)->text(), "Exit");
        EXPECT_EQ(d.ctl<Label>("lblOptions", 1)->text(), "Ok");
        EXPECT_EQ(d.ctl<Label>("lblOptions", 2)->text(), "Ok");
        EXPECT_EQ(d.ctl<Label>("lblNotice", 0)->text(), "Kinfolio will start automatically");
        EXPECT_EQ(d.ctl<Label>("lblNotice", 1)->text(), "Kinfolio will not start automatically");
        EXPECT_EQ(d.ctl<Label>("lblNotice", 2)->text(), "Kinfolio already does not start automatically");
        EXPECT_EQ(notices(d), (QList<bool>{false, false, false}));
        for (QObject* c : d.controls())
            if (auto* w = qobject_cast<QWidget*>(c)) {
                EXPECT_TRUE(w->toolTip().isEmpty()) << w->objectName().toStdString();
            }
    });
    EXPECT_FALSE(forms::isLoaded("frmAutoStart"));
    // Opening and closing the dialog alone writes no entry.
    EXPECT_FALSE(QFile::exists(entry()));
}

TEST_F(AutoStartTest, CreatesAndDeletesTheEntryAndReportsTheLastChoice) {
    ASSERT_TRUE(startProgram());
    whileAutoStartOpen([&](FrmAutoStart& d) {
        Label* start = d.ctl<Label>("lblOptions", 1);
        Label* stop = d.ctl<Label>("lblOptions", 2);

        // The second start click finds an entry already there and must give the same text and
        // notice.
        for (int twice = 0; twice < 2; ++twice) {
            clickLabel(start);
            EXPECT_EQ(notices(d), (QList<bool>{true, false, false}));
            const QString text = entryText();
            EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.toStdString();
            EXPECT_TRUE(text.contains("\nType=Application\n"));
            EXPECT_TRUE(text.contains("\nExec=" + folder.path() + "/Almanor\n")) << text.toStdString();
            EXPECT_TRUE(text.contains("\nPath=" + folder.path() + "\n"));
            EXPECT_TRUE(text.contains("\nIcon=" + folder.path() + "/animp.ico\n"));
            // As the desktop's own check reads it.
            QProcess validate;
            // Runs the external desktop-file-validate tool on the entry for up to 30 seconds. A
            // zero exit code means the tool accepted the file, and its output is shown on failure.
            validate.start("desktop-file-validate", {entry()});
            ASSERT_TRUE(validate.waitForFinished(30000));
            EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
        }
        // QDir::Hidden makes dot-files count too, so a hidden temporary file would show up here.
        EXPECT_EQ(QDir(config.filePath("autostart")).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"Kinfolio.desktop"})
            << "no temporary file is left beside the entry";

        clickLabel(stop);
        EXPECT_FALSE(QFile::exists(entry()));
        EXPECT_EQ(notices(d), (QList<bool>{false, true, false}));
        // A second stop finds no entry to delete and shows the third notice instead of the second.
        clickLabel(stop);
        EXPECT_EQ(notices(d), (QList<bool>{false, false, true}));
        clickLabel(start);
        EXPECT_EQ(notices(d), (QList<bool>{true, false, false}));
        EXPECT_TRUE(QFile::exists(entry()));
    });
    EXPECT_TRUE(dlg::texts().isEmpty());
}

// The autostart folder cannot be made (a file stands in its place), or the
// entry cannot be deleted (a folder of that name with something in it): the
// general error, and the notice of the last choice stays.
TEST_F(AutoStartTest, AFailedChoiceSaysSoAndLeavesTheNotices) {
    ASSERT_TRUE(startProgram());
    whileAutoStartOpen([&](FrmAutoStart& d) {
        // Starts from the third notice, so the checks below can see that a failure leaves it
        // unchanged.
        clickLabel(d.ctl<Label>("lblOptions", 2));
        ASSERT_EQ(notices(d), (QList<bool>{false, false, true}));

        // An empty file named autostart stands where the folder must be made, so the start choice
        // fails.
        QFile blocker(config.filePath("autostart"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        clickLabel(d.ctl<Label>("lblOptions", 1));
        EXPECT_EQ(dlg::texts(), QStringList{"There has been an error. Please try again."});
        EXPECT_EQ(notices(d), (QList<bool>{false, false, true}));

        ASSERT_TRUE(QFile::remove(config.filePath("autostart")));
        clickLabel(d.ctl<Label>("lblOptions", 1));
        ASSERT_EQ(notices(d), (QList<bool>{true, false, false}));
        ASSERT_TRUE(QFile::remove(entry()));
        // A folder with something in it at the entry's path, which the stop choice cannot delete.
        ASSERT_TRUE(QDir().mkpath(entry() + "/inside"));
        // Clears the message recorded by the first failure so only the second is compared.
        dlg::clear();
        clickLabel(d.ctl<Label>("lblOptions", 2));
        EXPECT_EQ(dlg::texts(), QStringList{"There has been an error. Please try again."});
        EXPECT_EQ(notices(d), (QList<bool>{true, false, false}));
        EXPECT_TRUE(QFileInfo::exists(entry()));
    });
}

TEST_F(AutoStartTest, OptionsLightUpAndOnlyTheBackgroundOrAFrameDarkensThem) {
    ASSERT_TRUE(startProgram());
    whileAutoStartOpen([](FrmAutoStart& d) {
        Label* exit = d.ctl<Label>("lblOptions", 0);
        ProgramTest::moveMouseOver(d.ctl<Label>("lblOptions", 2));
        ProgramTest::moveMouseOver(exit);
        EXPECT_EQ(exit->backStyle(), 1);
        EXPECT_EQ(d.ctl<Label>("lblOptions", 2)->backStyle(), 0);
        // Hovering these leaves Exit lit, while Shape2 and the dialog's own background below
        // darken it.
        for (const char* keeps : {"Label1", "Label2", "Image1"}) {
            ProgramTest::moveMouseOver(d.ctl<QWidget>(keeps));
            EXPECT_EQ(exit->backStyle(), 1) << keeps;
        }
        ProgramTest::moveMouseOver(d.ctl<QWidget>("Shape2"));
        EXPECT_EQ(exit->backStyle(), 0);
        ProgramTest::moveMouseOver(exit);
        ProgramTest::moveMouseOver(&d);
        EXPECT_EQ(exit->backStyle(), 0);
    });
}

// ---------------------------------------------------------------- the entry itself

TEST(AutostartFolder, FollowsXdgConfigHomeElseTheHomeConfigFolder) {
    // HOME is fixed so the fallback folder has a known value.
    ScopedEnv home("HOME", "/home/someone");
    struct Case {
        QByteArray xdg;
        QString folder;
    };
    // An absolute value, with or without a trailing slash, gives its autostart subfolder. An
    // unset, empty or relative value falls back to HOME's .config folder.
    for (const Case& c : {Case{"/tmp/cfg", "/tmp/cfg/autostart"}, Case{"/tmp/cfg/", "/tmp/cfg/autostart"},
                          Case{QByteArray(), "/home/someone/.config/autostart"},
                          Case{"", "/home/someone/.config/autostart"},
                          Case{"relative/cfg", "/home/someone/.config/autostart"}}) {
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        EXPECT_EQ(autostart::folder(), c.folder) << c.xdg.constData();
    }
}

// The path is quoted only where it holds a character the Exec line reserves
// (xdg-open outside GNOME and KDE takes quotes literally), and no path adds
// an argument or a key.
TEST(AutostartEntry, APathIsQuotedOnlyWhereItMustAndAddsNoArgumentOrKey) {
    struct Case {
        QString path;
        QString exec;  // the Exec line as written in the file
    };
    // Raw strings hold the file's text. A path gets quotes only when it holds a space, quote, $,
    // backtick, backslash, newline or shell sign, and + = , @ and non-ASCII letters leave it bare.
    // Inside quotes a quote, $ or backtick gains two backslashes, a backslash becomes four, and a
    // newline is written as backslash-n. The % sign is doubled whether quoted or not.
    for (const Case& c : {
             Case{"/opt/Kinfolio/Almanor", R"(Exec=/opt/Kinfolio/Almanor)"},
             Case{"/home/jo/Prógrams_1.2+x=y,z@host/Almanor", R"(Exec=/home/jo/Prógrams_1.2+x=y,z@host/Almanor)"},
             Case{"/home/jo/My Programs/Almanor", R"(Exec="/home/jo/My Programs/Almanor")"},
             Case{"/p/a\"b/Almanor", R"(Exec="/p/a\\"b/Almanor")"},
             Case{"/p/$HOME`id`/Almanor", R"(Exec="/p/\\$HOME\\`id\\`/Almanor")"},
             Case{"/p/100%u/Almanor", R"(Exec=/p/100%%u/Almanor)"},
             Case{"/p/100% u/Almanor", R"(Exec="/p/100%% u/Almanor")"},
             Case{"/p/back\\slash/Almanor", R"(Exec="/p/back\\\\slash/Almanor")"},
             Case{"/p/new\nExec=evil/Almanor", R"(Exec="/p/new\nExec=evil/Almanor")"},
             Case{"/p/it's;(a)~*?#<>|&/Almanor", R"(Exec="/p/it's;(a)~*?#<>|&/Almanor")"},
         }) {
        // Only the program path varies from case to case; the other three fields are fixed.
        const QString text = autostart::entryText({"Kinfolio", c.path, "/p", "/p/animp.ico"});
        const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
        // Exactly one Exec line must appear, equal to the expected text.
        EXPECT_EQ(lines.filter(QRegularExpression("^Exec=")), QStringList{c.exec}) << c.path.toStdString();
        // Seven non-empty lines in every case, so no path adds a line or a key.
        EXPECT_EQ(lines.size(), 7) << text.toStdString();
    }
}

}  // namespace

// The uninstall program, run as built in the program folder, with its
// configuration folder pointed at a temporary one.

#include "platform/widgets/controls.h"
#include "platform/widgets/form.h"
#include "programfolder.h"
#include "shell/frmAutoStart.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

using platform::Label;

namespace {

// exitCode stays -1 when the program did not end normally; output is standard output followed by
// standard error, so empty output means it said nothing on either stream.
struct Outcome {
    int exitCode = -1;
    QByteArray output;
};

// Runs uninstall with XDG_CONFIG_HOME (unset when null) and HOME.
Outcome runUninstall(const QString& xdgConfigHome, const QString& home) {
    // The copied environment already holds the XDG_CONFIG_HOME that SetUp set, so it is removed
    // first; otherwise a null argument would still pass the temporary folder on.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("XDG_CONFIG_HOME");
    // A null QString leaves the variable unset, while QString("") is not null and sets it to an
    // empty value; the fallback test relies on telling these apart.
    if (!xdgConfigHome.isNull()) env.insert("XDG_CONFIG_HOME", xdgConfigHome);
    // HOME always points at the temporary home, so any fallback to HOME/.config lands inside the
    // test's own folder.
    env.insert("HOME", home);
    QProcess p;
    p.setProcessEnvironment(env);
    // The compile-time KINFOLIO_PROGRAM_DIR literal is joined with "/uninstall" to give the built
    // program's path.
    p.start(QStringLiteral(KINFOLIO_PROGRAM_DIR "/uninstall"), {});
    // A run still going after 10 s fails the test here, and the outcome is read anyway.
    EXPECT_TRUE(p.waitForFinished(10000));
    // The exit code is only taken from a normal exit; a crash is reported as -1 so it never passes
    // as 0.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput() + p.readAllStandardError()};
}

// Creates any missing parent folders, then opens the file for writing, which leaves an empty file;
// QFile closes it on return.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // As a gtest assertion in a void helper, a failure returns from touch only, and the calling
    // test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

class UninstallTest : public ProgramTest {
protected:
    // Points the running program's configuration at the temporary folder, so the autostart dialog
    // writes its entry where entry() looks.
    void SetUp() override {
        ProgramTest::SetUp();
        // qgetenv gives a null array when the variable is unset, which TearDown uses to tell unset
        // apart from empty.
        m_oldXdg = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    }
    void TearDown() override {
        // The base teardown runs first, while the variable still points at the temporary folder.
        ProgramTest::TearDown();
        if (m_oldXdg.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldXdg);
    }

    QTemporaryDir config;
    QTemporaryDir home;
    QByteArray m_oldXdg;
    // The path the autostart dialog writes to and the uninstall program is expected to delete.
    QString entry() const { return config.filePath("autostart/Kinfolio.desktop"); }
};

TEST_F(UninstallTest, DeletesTheEntryTheAutostartDialogMade) {
    ASSERT_TRUE(startProgram());
    // The zero-delay timer queues the clicks so they run from the event loop once the menu action
    // has put the dialog up; option 0 is clicked last each time.
    auto chooseInDialog = [this](int option) {
        QTimer::singleShot(0, [option] {
            auto& d = frmAutoStart();
            clickLabel(d.ctl<Label>("lblOptions", option));
            clickLabel(d.ctl<Label>("lblOptions", 0));
        });
        menu("mnuAutostart")->trigger();
        settle();
    };
    chooseInDialog(1);
    ASSERT_TRUE(QFile::exists(entry()));

    // Runs with the same configuration folder the running program used, so the entry the dialog
    // made is the one checked.
    const Outcome run = runUninstall(config.path(), home.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.output.isEmpty());
    EXPECT_FALSE(QFile::exists(entry()));

    // The dialog now finds no entry to delete.
    QTimer::singleShot(0, [] {
        auto& d = frmAutoStart();
        clickLabel(d.ctl<Label>("lblOptions", 2));
        EXPECT_TRUE(d.ctl<Label>("lblNotice", 2)->isVisibleTo(&d));
        clickLabel(d.ctl<Label>("lblOptions", 0));
    });
    menu("mnuAutostart")->trigger();
    settle();
}

// Only the exact entry name may go: a backup-named file and another entry stay, and a second run
// with no entry still exits 0 without output.
TEST_F(UninstallTest, LeavesOtherEntriesAloneAndEndsQuietlyWhenThereIsNone) {
    touch(entry());
    touch(config.filePath("autostart/Other.desktop"));
    touch(config.filePath("autostart/Kinfolio.desktop.bak"));

    for (int run = 0; run < 2; ++run) {
        const Outcome r = runUninstall(config.path(), home.path());
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.output.isEmpty());
        EXPECT_FALSE(QFile::exists(entry()));
        // QDir sorts by name by default, which fixes the order of the expected list.
        EXPECT_EQ(QDir(config.filePath("autostart")).entryList(QDir::Files),
                  (QStringList{"Kinfolio.desktop.bak", "Other.desktop"}));
    }
}

// Unset, empty and relative values are each expected to send uninstall to HOME/.config; the entry
// is touched again each round because the round before deleted it.
TEST_F(UninstallTest, WithoutXdgConfigHomeUsesTheHomeConfigFolder) {
    const QString homeEntry = home.filePath(".config/autostart/Kinfolio.desktop");
    for (const QString& xdg : {QString(), QString(""), QString("relative")}) {
        touch(homeEntry);
        const Outcome r = runUninstall(xdg, home.path());
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_FALSE(QFile::exists(homeEntry)) << xdg.toStdString();
    }
}

// A folder of that name, empty or not, is not the entry: it stays.
TEST_F(UninstallTest, AFolderOfTheEntrysNameStaysAndNothingIsSaid) {
    // removeRecursively clears the folder the previous round left, with its file inside, before
    // the path is made again.
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "empty" : "not empty");
        QDir(entry()).removeRecursively();
        // mkpath makes the entry's own path a directory, not only its parent.
        ASSERT_TRUE(QDir().mkpath(entry()));
        if (!empty) touch(entry() + "/inside");
        const Outcome r = runUninstall(config.path(), home.path());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.output.isEmpty());
        EXPECT_TRUE(QFileInfo(entry()).isDir());
    }
}

// A link of that name is the entry itself: the link goes, what it names stays.
TEST_F(UninstallTest, ALinkOfTheEntrysNameGoesAndWhatItNamesStays) {
    // The link's target is kept outside autostart, so deleting the link must leave it in place.
    const QString target = config.filePath("kept.desktop");
    touch(target);
    QDir().mkpath(config.filePath("autostart"));
    ASSERT_TRUE(QFile::link(target, entry()));
    const Outcome r = runUninstall(config.path(), home.path());
    EXPECT_EQ(r.exitCode, 0);
    // isSymLink looks at the link itself; QFile::exists would follow the link to the target.
    EXPECT_FALSE(QFileInfo(entry()).isSymLink());
    EXPECT_TRUE(QFile::exists(target));
}

}  // namespace

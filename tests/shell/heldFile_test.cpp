// The commands that read the whole file (Back up, Compact and the exports),
// from the menu and the command line, while another program holds it: each
// waits for the lock as a change waits, the window going on meanwhile, and
// then says that another program is using the file, as a change says it.

#include "anniversaries/frmAnn.h"
#include "calendar/frmReminders.h"
#include "calendar/modCalVariables.h"
#include "contacts/frmAlmanor.h"
#include "exchange/contactsExchange.h"
#include "occasions/frmSpecial.h"
#include "person_editor/frmNew.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/form.h"
#include "platform/widgets/lists.h"
#include "platform/data/database.h"
#include "platform/desktop/desktop.h"
#include "platform/widgets/dialogs.h"
#include "programfolder.h"
#include "shell/calendarExport.h"
#include "shell/commandLine.h"
#include "shell/contactsCommands.h"
#include "shell/frmIntro.h"
#include "userInput.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace dlg = platform::dialogs::test;
using platform::dialogs::Answer;

namespace {

// The sqlite3 shell, in a process of its own, in the middle of an exclusive
// transaction on the file: no other connection can read it until it ends.
class ShellHoldingTheFile {
public:
    explicit ShellHoldingTheFile(const QString& database) {
        shell.start("sqlite3", {database});
        if (!shell.waitForStarted()) return;
        shell.write(".timeout 10000\nBEGIN EXCLUSIVE;\nSELECT 'held';\n");
        while (!shell.readAllStandardOutput().contains("held"))
            if (!shell.waitForReadyRead(10000)) return;
        held = true;
    }
    ~ShellHoldingTheFile() {
        shell.write("ROLLBACK;\n.quit\n");
        shell.closeWriteChannel();
        if (!shell.waitForFinished(10000)) shell.kill();
    }
    bool held = false;

private:
    QProcess shell;
};

// The longest time the window's event loop went without running a timer
// that asks to run every 5 ms, from its making to its end.
class LongestGap {
public:
    LongestGap() {
        since.start();
        QObject::connect(&timer, &QTimer::timeout, [this] { longest = std::max(longest, since.restart()); });
        timer.start(5);
    }
    qint64 ms() { return std::max(longest, since.elapsed()); }

private:
    QTimer timer;
    QElapsedTimer since;
    qint64 longest = 0;
};

constexpr int kWaitMs = 1000;

class HeldFileTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        platform::setLockWaitMs(kWaitMs);
        platform::desktop::test::setDocumentsFolder(documents.path());
        folder.addPerson("Ann", "Smith", {{"BirthMonth", "March"}, {"BirthDate", "5"}});
    }
    void TearDown() override {
        platform::setLockWaitMs(waited);
        ProgramTest::TearDown();
    }
    QString inUse() const { return platform::fileSentence(folder.database(), platform::FileTrouble::InUse); }
    // Opens a page while another program holds the file past the wait: the
    // page reads nothing and says so. The lock is gone when it returns.
    void openWhileHeld(const std::function<void()>& open) {
        ShellHoldingTheFile other(folder.database());
        ASSERT_TRUE(other.held);
        dlg::clear();
        open();
        QTRY_VERIFY_WITH_TIMEOUT(dlg::texts().contains(inUse()), 4 * kWaitMs);
        awaitLists();
        settle();
        dlg::clear();
    }
    static void clickTopRow(QAbstractItemView* list) { userInput::click(list->viewport(), QPoint(8, 6)); }

    const int waited = platform::lockWaitMs();
    QTemporaryDir documents;
    QTemporaryDir targets;
    TemporaryStateFolder state;
};

// Each command, asked while another program holds the file for longer than
// the program waits, says so before it asks anything, writes nothing, and
// the window runs its timers all the while.
TEST_F(HeldFileTest, EachCommandSaysAnotherProgramUsesTheFileAndTheWindowGoesOn) {
    ASSERT_TRUE(startProgram());
    ShellHoldingTheFile other(folder.database());
    ASSERT_TRUE(other.held);
    for (const char* command : {"mnuBackup", "mnuCompact", "mnuExportContacts", "mnuExportCalendar"}) {
        SCOPED_TRACE(command);
        dlg::clear();
        dlg::answerFile(targets.filePath(QString::fromLatin1(command)));
        dlg::answer(Answer::Yes);
        LongestGap gap;
        QElapsedTimer took;
        took.start();
        menu(command)->trigger();
        EXPECT_GE(took.elapsed(), kWaitMs);  // the lock was held past the wait
        EXPECT_LT(gap.ms(), 250);
        EXPECT_EQ(dlg::texts(), QStringList{inUse()});
        EXPECT_EQ(dlg::shown().size(), 1);  // no file was asked for
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // the wait no longer shows
        EXPECT_EQ(QDir(targets.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                  QStringList());
    }
}

// An export that could not read the file because another program took it
// after the check says so, not that the database could not be read.
TEST_F(HeldFileTest, AnExportThatMeetsTheLockAfterTheCheckNamesIt) {
    ShellHoldingTheFile other(folder.database());
    ASSERT_TRUE(other.held);
    const QString database = folder.database();
    const QString target = targets.filePath("out");
    const shell::CalendarExport dates = shell::exportCalendar(database, target);
    EXPECT_EQ(shell::notExported(dates, database, target), inUse());
    platform::Database db(database);
    const exchange::ExportResult people = exchange::exportContacts(db, target);
    EXPECT_EQ(shell::exportSummary(people, database, target), inUse());
    EXPECT_FALSE(QFile::exists(target));
}

// The person editor opened while another program held the file read none
// of its people. Once the lock is gone, the editor reads them again before
// its next use: a save lands, and so does the next, with nothing said.
TEST_F(HeldFileTest, TheEditorWhosePeopleCouldNotBeReadReadsThemBeforeItsNextSave) {
    ASSERT_TRUE(startProgram());
    {
        ShellHoldingTheFile other(folder.database());
        ASSERT_TRUE(other.held);
        dlg::clear();
        menu("mnuPersonal")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(dlg::texts(), QStringList{inUse()}, 4 * kWaitMs);
        settle();
    }
    auto& editor = *platform::forms::ifLoaded<FrmNew>();
    ASSERT_EQ(editor.rsPeople(), nullptr);
    dlg::clear();
    for (const char* last : {"Quill", "Quince"}) {
        clickLabel(editor.ctl<platform::Label>("lblOptions", 6));  // Add a new name
        for (const auto& [box, text] : {std::pair{"txtFirst", "Nora"}, std::pair{"txtLast", last}}) {
            auto* edit = editor.ctl<QLineEdit>(box);
            userInput::focus(edit);
            userInput::type(edit, text);
        }
        auto* gender = editor.ctl<QComboBox>("cboSex");
        gender->setCurrentIndex(gender->findText("Female"));
        clickLabel(editor.ctl<platform::Label>("lblOptions", 0));  // Finish
        settle();
        EXPECT_FALSE(editor.isAdding());
        if (editor.isAdding()) clickLabel(editor.ctl<platform::Label>("lblOptions", 1));
    }
    EXPECT_EQ(dlg::texts(), QStringList());
    EXPECT_EQ(folder.open()->scalar("SELECT count(*) FROM People WHERE FirstName = 'Nora'").toInt(), 2);
    ASSERT_NE(editor.rsPeople(), nullptr);
    EXPECT_EQ(editor.rsPeople()->RecordCount(), 3);
    EXPECT_EQ(editor.ctl<QLabel>("lblValues")->text(), " 3 of 3 people");
}

// The pages whose lists of everyone could not be read when they opened read
// them again at their next use, once the lock is gone: the click that needed
// them lands on the rows read.
TEST_F(HeldFileTest, TheAnniversaryEditorWhoseListsCouldNotBeReadReadsThemAtItsNextUse) {
    folder.open()->exec("UPDATE People SET Gender = 'Female'");
    folder.addPerson("Bob", "Smith", {{"Gender", "Male"}});
    ASSERT_TRUE(startProgram());
    openWhileHeld([this] { menu("mnuAnn")->trigger(); });
    auto& editor = *platform::forms::ifLoaded<FrmAnn>();
    auto* wives = editor.ctl<QAbstractItemView>("lstPartner1");
    auto* husbands = editor.ctl<QAbstractItemView>("lstPartner2");
    ASSERT_EQ(wives->model()->rowCount(), 0);
    clickTopRow(wives);
    awaitLists();
    clickTopRow(husbands);
    awaitLists();
    EXPECT_EQ(editor.ctl<QLabel>("lblPartner1")->text(), "Smith, Ann");
    EXPECT_EQ(editor.ctl<QLabel>("lblPartner2")->text(), "Smith, Bob");
    for (const auto& [picker, value] : {std::pair{"cboAnnMonth", "June"}, std::pair{"cboAnnDate", "18"},
                                         std::pair{"cboAnnYear", "2005"}}) {
        auto* box = editor.ctl<QComboBox>(picker);
        box->setCurrentIndex(box->findText(value));
    }
    clickLabel(editor.ctl<platform::Label>("lblOptions", 0));  // Update
    awaitLists();
    settle();
    EXPECT_EQ(dlg::texts(), QStringList());
    EXPECT_EQ(folder.open()->scalar("SELECT AnnMonth || ' ' || AnnDate || ' ' || AnnYear FROM Ann").toString(),
              "June 18 2005");
    EXPECT_EQ(editor.ctl<QAbstractItemView>("lstDelete")->model()->rowCount(), 1);
}

TEST_F(HeldFileTest, TheContactsPageWhoseListCouldNotBeReadReadsItAtItsNextUse) {
    folder.addPerson("Bob", "Jones");
    ASSERT_TRUE(startProgram());
    openWhileHeld([] { clickLabel(frmIntro().ctl<platform::Label>("lblOptions", 0)); });
    auto& contacts = *platform::forms::ifLoaded<FrmAlmanor>();
    auto* names = contacts.ctl<QAbstractItemView>("lstNames");
    ASSERT_EQ(names->model()->rowCount(), 0);
    clickTopRow(names);
    awaitLists();
    settle();
    EXPECT_EQ(dlg::texts(), QStringList());
    EXPECT_EQ(names->model()->rowCount(), 2);
    EXPECT_EQ(contacts.ctl<QLabel>("lblName")->text(), "Ann Smith");  // first-name order: Ann, then Bob
}

// The occasions page read nothing of the month it opened on; choosing that
// month again reads it.
TEST_F(HeldFileTest, TheOccasionsPageReadsTheMonthItCouldNotReadWhenItIsChosenAgain) {
    folder.addPerson("Dora", "Winter", {{"BirthMonth", "December"}, {"BirthDate", "3"}});
    ASSERT_TRUE(startProgram());
    openWhileHeld([] { clickLabel(frmIntro().ctl<platform::Label>("lblOptions", 1)); });
    auto& occasions = *platform::forms::ifLoaded<FrmSpecial>();
    auto* birthdays = occasions.ctl<QAbstractItemView>("lstBirthdays");
    clickLabel(occasions.ctl<platform::Label>("lblMonth", 11));  // December, the month shown
    settle();
    EXPECT_EQ(dlg::texts(), QStringList());
    ASSERT_EQ(birthdays->model()->rowCount(), 1);
    EXPECT_TRUE(birthdays->model()->index(0, 0).data().toString().contains("Dora"))
        << birthdays->model()->index(0, 0).data().toString().toStdString();
}

// The calendar page read none of its month's events when it opened; a click
// in the month reads them, and the page was laid out whole meanwhile.
TEST_F(HeldFileTest, TheCalendarPageReadsTheMonthItCouldNotReadAtItsNextUse) {
    folder.open()->exec("INSERT INTO Reminders (Month, Date, Event) VALUES ('December', '2026-12-20', 'Choir')");
    ASSERT_TRUE(startProgram());
    openWhileHeld([] { userInput::click(frmIntro().ctl<platform::Label>("lblOptions", 3)); });
    auto* calendar = platform::forms::ifLoaded<FrmReminders>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->ctl<QListWidget>("lstMonth")->count(), 12);  // the month list, made after the read
    const platform::ListBox* day = calendar->dayList(20 + gFirstWeekday - 2);
    ASSERT_EQ(day->ListCount(), 0);
    userInput::click(calendar->ctl<QWidget>("picReminders"), QPoint(4, 4));
    settle();
    EXPECT_EQ(dlg::texts(), QStringList());
    ASSERT_EQ(day->ListCount(), 1);
    EXPECT_TRUE(day->List(0).contains("Choir")) << day->List(0).toStdString();
}

// The command line's forms say it in the same words.
TEST_F(HeldFileTest, TheCommandLineSaysAnotherProgramUsesTheFile) {
    ShellHoldingTheFile other(folder.database());
    ASSERT_TRUE(other.held);
    for (const char* option : {"--export", "--export-calendar", "--import"}) {
        SCOPED_TRACE(option);
        QString out, err;
        QTextStream o(&out), e(&err);
        const int code = shell::runCommandLine(folder.path(), {"Almanor", option, targets.filePath("file")}, o, e,
                                               folder.file("lock"));
        e.flush();
        EXPECT_EQ(code, shell::kRefused);
        EXPECT_EQ(err, inUse() + '\n');
    }
}

}  // namespace

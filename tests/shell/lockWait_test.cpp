// A change that meets another program's lock: it waits once, for the
// program's wait in all however many statements it runs, and the input the
// user gives meanwhile is not lost when the wait ends in a refusal. It
// reaches the windows after the message, as it does when the lock comes in
// time, but for a repeat of what began the change.

#include "contacts/frmAlmanor.h"
#include "person_editor/frmNew.h"
#include "platform/data/database.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "platform/widgets/lists.h"
#include "programfolder.h"
#include "shell/app.h"
#include "shell/frmIntro.h"
#include "userInput.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <qpa/qwindowsysteminterface.h>
#include <sqlite3.h>

namespace dlg = platform::dialogs::test;
namespace forms = platform::forms;

namespace {

const QString kNotSaved = QStringLiteral(" Your change was not saved.");

// Input as the window system queues it, for the program to take when its
// event loop next runs.
using Queued = QWindowSystemInterface::AsynchronousDelivery;

void queueClick(QWidget* control, QPoint at) {
    QWidget* top = control->window();
    const QPointF point = control->mapTo(top, at);
    const QPointF global = top->mapToGlobal(point);
    QWindowSystemInterface::handleMouseEvent<Queued>(top->windowHandle(), point, global, Qt::LeftButton,
                                                     Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<Queued>(top->windowHandle(), point, global, Qt::NoButton,
                                                     Qt::LeftButton, QEvent::MouseButtonRelease);
}
void queueClick(QWidget* control) { queueClick(control, control->rect().center()); }

void queueKeys(QWidget* window, const QList<std::pair<Qt::Key, QString>>& keys) {
    for (const auto& [key, text] : keys) {
        QWindowSystemInterface::handleKeyEvent<Queued>(window->windowHandle(), QEvent::KeyPress, key,
                                                       Qt::NoModifier, text);
        QWindowSystemInterface::handleKeyEvent<Queued>(window->windowHandle(), QEvent::KeyRelease, key,
                                                       Qt::NoModifier, text);
    }
}

class LockWaitTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        for (const char* last : {"Adams", "Baker", "Clark"})
            folder.addPerson(QStringLiteral("Ann"), last, {{"Gender", "Female"}, {"City", "Leeds"}});
    }
    void TearDown() override {
        sqlite3_close(other);
        platform::setLockWaitMs(waited);
        ProgramTest::TearDown();
    }
    // Another program holds a read of the file: a change waits for it.
    void anotherProgramReads(int waitMs) {
        platform::setLockWaitMs(waitMs);
        ASSERT_EQ(sqlite3_open(QFile::encodeName(folder.database()).constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN; SELECT count(*) FROM People;", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void anotherProgramLetsGo() { ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK); }
    QString inUse() const {
        return QStringLiteral("The database file %1 is in use by another program.").arg(folder.database());
    }
    FrmNew& openEditor() {
        menu("mnuPersonal")->trigger();
        FrmNew* editor = forms::ifLoaded<FrmNew>();
        EXPECT_NE(editor, nullptr);
        return *editor;
    }
    static void option(FrmNew& editor, int index) { clickLabel(editor.ctl<platform::Label>("lblOptions", index)); }

    sqlite3* other = nullptr;
    const int waited = platform::lockWaitMs();
};

// Each kind of change beside another program's read waits the program's
// wait once, however many statements it runs (a refused new person is also
// taken out of the browse set), and says once that it was not saved.
TEST_F(LockWaitTest, EachChangeWaitsOnceInAllForAnotherProgramsRead) {
    ASSERT_TRUE(startProgram());
    FrmNew& editor = openEditor();
    constexpr int kWaitMs = 1000;
    anotherProgramReads(kWaitMs);
    struct Change {
        const char* what;
        std::function<void()> ask;  // what the user does
        std::function<void()> then;  // what takes the page back afterwards
    };
    const Change changes[] = {
        {"a new person saved",
         [&] {
             option(editor, 6);  // Add a record
             editor.ctl<QLineEdit>("txtFirst")->setText("Dora");
             editor.ctl<QLineEdit>("txtLast")->setText("Dent");
             editor.ctl<QComboBox>("cboSex")->setCurrentIndex(1);
             option(editor, 0);  // Save
         },
         [&] { option(editor, 1); }},
        {"an edit saved",
         [&] {
             option(editor, 7);  // Edit a record
             editor.ctl<QLineEdit>("txtCity")->setText("York");
             option(editor, 5);  // Finish
         },
         [&] { option(editor, 4); }},
        {"a person deleted",
         [&] {
             dlg::answer(platform::dialogs::Answer::Yes);
             option(editor, 8);
         },
         [] {}},
        {"a theme chosen from the menu", [&] { menu("mnuTheme(4)")->trigger(); }, [] {}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        dlg::clear();
        QElapsedTimer took;
        took.start();
        change.ask();
        EXPECT_LT(took.elapsed(), kWaitMs * 3 / 2);
        EXPECT_EQ(dlg::texts().filter(inUse()), QStringList{inUse() + kNotSaved});
        change.then();
    }
}

// The user types, presses Enter and clicks Finish again while an edit's
// save waits: after the message the typed keys are in the boxes, Enter has
// moved on to the next box, and the save is not asked for again, though the
// other program has let go by then.
TEST_F(LockWaitTest, KeysGivenDuringARefusedSaveComeAfterTheMessageAndTheSaveIsNotRepeated) {
    ASSERT_TRUE(startProgram());
    FrmNew& editor = openEditor();
    option(editor, 7);  // Edit a record
    auto* city = editor.ctl<QLineEdit>("txtCity");
    userInput::focus(city);
    city->selectAll();
    userInput::type(city, "York");
    settle();
    anotherProgramReads(600);
    auto* finish = editor.ctl<platform::Label>("lblOptions", 5);
    QWidget* window = editor.window();
    QTimer::singleShot(100, [&] {
        queueKeys(window, {{Qt::Key_S, "s"}, {Qt::Key_Return, "\r"}, {Qt::Key_N, "n"}});
        queueClick(finish);
    });
    dlg::clear();
    queueClick(finish);
    QWindowSystemInterface::flushWindowSystemEvents();  // the program takes the click
    EXPECT_EQ(dlg::texts(), QStringList{inUse() + kNotSaved});
    anotherProgramLetsGo();
    settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return city->text() == "Yorks"; }, 2000)) << city->text().toStdString();
    EXPECT_EQ(editor.ctl<QLineEdit>("txtProv")->text(), "n");
    EXPECT_TRUE(editor.isEditing());
    EXPECT_EQ(dlg::texts(), QStringList{inUse() + kNotSaved});
    EXPECT_EQ(folder.open()->scalar("SELECT count(*) FROM People WHERE City = 'Leeds'").toInt(), 3);
}

// A name clicked on the contacts page while a setting chosen from the menu
// waits: after the message, that person is shown.
TEST_F(LockWaitTest, AListChoiceMadeDuringARefusedChangeComesAfterTheMessage) {
    ASSERT_TRUE(startProgram());
    clickLabel(frmIntro().ctl<platform::Label>("lblOptions", 0));
    auto* contacts = forms::ifLoaded<FrmAlmanor>();
    ASSERT_NE(contacts, nullptr);
    auto* names = contacts->ctl<platform::ListBox>("lstNames");
    ASSERT_TRUE(QTest::qWaitFor([&] { return names->ListCount() == 3; }, 5000));
    anotherProgramReads(600);
    QTimer::singleShot(100, [&] { queueClick(names->viewport(), userInput::rowPoint(names, names->model()->index(1, 0))); });
    dlg::clear();
    menu("mnuTheme(4)")->trigger();
    EXPECT_EQ(dlg::texts(), QStringList{inUse() + kNotSaved});
    EXPECT_TRUE(QTest::qWaitFor([&] { return names->ListIndex() == 1; }, 2000));
    EXPECT_EQ(contacts->ctl<QLabel>("lblName")->text(), "Ann Baker");
}

// Delete clicked in the person editor while a setting chosen from the menu
// waits: after the message nothing is asked and no one is deleted, as the
// message said the change was not saved; the person's name clicked in the
// same wait still shows.
TEST_F(LockWaitTest, ADeleteClickedDuringARefusedChangeIsDroppedUnasked) {
    ASSERT_TRUE(startProgram());
    FrmNew& editor = openEditor();
    anotherProgramReads(600);
    QTimer::singleShot(100, [&] {
        queueClick(editor.ctl<platform::Label>("lblOptions", 8));  // Delete
        queueClick(editor.ctl<QWidget>("cmdNext"));
    });
    dlg::clear();
    dlg::answer(platform::dialogs::Answer::Yes);  // were it asked
    menu("mnuTheme(4)")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.ctl<QLineEdit>("txtLast")->text() == "Baker"; }, 2000));
    anotherProgramLetsGo();
    settle();
    EXPECT_EQ(dlg::texts(), QStringList{inUse() + kNotSaved});
    EXPECT_EQ(folder.open()->scalar("SELECT count(*) FROM People").toInt(), 3);
}

// The program on a real X server, where the keys, clicks and the window
// manager's close come through the server, and the sqlite3 shell holds the
// file past the wait: each kind of input given during the wait has happened
// once the refusal's message is answered, but a save asked for again.
TEST(LockWaitOnAnXServer, InputGivenDuringARefusedWaitHappensAfterTheMessage) {
    TempProgramFolder folder;
    for (const char* last : {"Adams", "Baker", "Clark"})
        folder.addPerson(QStringLiteral("Ann"), last, {{"Gender", "Female"}, {"City", "Leeds"}});
    const QString inUse = QStringLiteral("said: The database file %1 is in use by another program.").arg(folder.database()) +
                          kNotSaved;
    const int theme = folder.open()->scalar("SELECT Theme FROM Options").toInt();
    struct Case {
        const char* mode;
        QStringList said;  // the child's lines after the platform's
    };
    const Case cases[] = {
        {"typing", {inUse, "city: Yorks", "province: n", "editing: 1"}},
        {"partner", {inUse, "partner: 1 Baker, Ann"}},
        {"close", {inUse, "closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start("xvfb-run", {"-a", "-s", "-screen 0 1280x1024x24", QStringLiteral(KINFOLIO_LOCK_WAIT_CHILD),
                                 folder.path(), folder.file("instance.lock"), c.mode});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first(), "platform: xcb");
        EXPECT_EQ(lines.mid(1), c.said);
        EXPECT_EQ(child.exitCode(), 0);
        EXPECT_EQ(folder.open()->scalar("SELECT count(*) FROM People WHERE City = 'Leeds'").toInt(), 3);
        EXPECT_EQ(folder.open()->scalar("SELECT Theme FROM Options").toInt(), theme);
    }
}

}  // namespace

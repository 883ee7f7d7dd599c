// What the user is told when the database file is in trouble: gone or
// replaced while the program runs, or held by another program. Every page
// and every save names the file, a refused menu choice leaves its menu as it
// was, and a change that meets another program's lock waits with the window
// going on and says why it was not saved.

#include "contacts/frmAlmanor.h"
#include "person_editor/frmNew.h"
#include "charts/frmCharts.h"
#include "platform/data/database.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "programfolder.h"
#include "shell/app.h"
#include "shell/frmIntro.h"
#include "shell/mdiAlmanor.h"
#include "userInput.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QTest>
#include <functional>
#include <qpa/qwindowsysteminterface.h>
#include <sqlite3.h>

namespace dlg = platform::dialogs::test;
namespace forms = platform::forms;

namespace {

const QString kNotSaved = QStringLiteral(" Your change was not saved.");

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Swap {
    const char* what;
    const char* said;
    std::function<void(const QString& path, const QString& kept)> put;
};

// What takes the file's place: nothing, another database (a copy of the
// file), a text file, a folder.
const Swap kSwaps[] = {
    {"removed", "could not be found", [](const QString&, const QString&) {}},
    {"another database", "was replaced while Kinfolio was running",
     [](const QString& path, const QString& kept) { ASSERT_TRUE(QFile::copy(kept, path)); }},
    {"a text file", "is not a database",
     [](const QString& path, const QString&) {
         QFile text(path);
         ASSERT_TRUE(text.open(QIODevice::WriteOnly));
         text.write(QByteArray(4096, 'x'));
     }},
    {"a folder", "is not a database", [](const QString& path, const QString&) { QDir().mkdir(path); }},
};

class FileTroubleTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        for (const char* last : {"Adams", "Baker", "Clark"}) folder.addPerson(QStringLiteral("Ann"), last);
    }

    void choose(platform::Window& page, int index) { clickLabel(page.ctl<platform::Label>("lblOptions", index)); }
    // The items of a menu that carry a check mark.
    QStringList checked(const QString& item, int count) {
        QStringList on;
        for (int i = 0; i < count; ++i)
            if (menu(QStringLiteral("%1(%2)").arg(item).arg(i))->isChecked()) on << QString::number(i);
        return on;
    }
    // The file goes, and what the swap puts takes its place: what the user
    // is told of it.
    QString takeAway(const Swap& swap) {
        EXPECT_TRUE(QFile::rename(folder.database(), kept));
        swap.put(folder.database(), kept);
        return QStringLiteral("The database file %1 %2.").arg(folder.database(), QLatin1String(swap.said));
    }
    // The program ends and the file comes back.
    void putBack() {
        kinfolio::stop();
        platform::Database::closeAll();
        QDir(folder.database()).removeRecursively();
        QFile::remove(folder.database());
        ASSERT_TRUE(QFile::rename(kept, folder.database()));
    }
    // A choice from the gender list, as the user makes it.
    static void pick(QComboBox* combo, const QString& item) {
        userInput::press(combo, Qt::Key_F4);
        QAbstractItemView* list = combo->view();
        const QModelIndex entry = list->model()->index(combo->findText(item), 0);
        userInput::click(list->viewport(), list->visualRect(entry).center());
    }
    // Another program holds a read of the file; a change waits 0.6 s for it.
    void anotherProgramReads() {
        platform::setLockWaitMs(600);
        ASSERT_EQ(sqlite3_open(QFile::encodeName(folder.database()).constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN; SELECT count(*) FROM People;", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void TearDown() override {
        sqlite3_close(other);
        platform::setLockWaitMs(waited);
        ProgramTest::TearDown();
    }
    QString kept = folder.file("kept.mdb");
    sqlite3* other = nullptr;
    const int waited = platform::lockWaitMs();
};

// The file gone or replaced while the contacts page lists everyone: a click
// on a name says so once, a refused menu choice leaves the check marks where
// they were, and the person editor, opened then, says so at its opening and
// at a save of a new person.
TEST_F(FileTroubleTest, AFileGoneOrReplacedIsNamedByThePagesTheMenusAndANewPersonsSave) {
    for (const Swap& swap : kSwaps) {
        SCOPED_TRACE(swap.what);
        ASSERT_TRUE(startProgram());
        clickLabel(frmIntro().ctl<platform::Label>("lblOptions", 0));
        auto* contacts = forms::ifLoaded<FrmAlmanor>();
        ASSERT_NE(contacts, nullptr);
        auto* names = contacts->ctl<QAbstractItemView>("lstNames");
        ASSERT_EQ(names->model()->rowCount(), 3);
        const QStringList themes = checked("mnuTheme", 6);
        const QStringList tips = checked("mnuToolTips", 2);
        ASSERT_EQ(tips.size(), 1);
        dlg::clear();
        userInput::clickRow(names, names->model()->index(0, 0));  // someone is shown
        ASSERT_TRUE(dlg::texts().isEmpty());

        const QString gone = takeAway(swap);

        dlg::clear();
        userInput::clickRow(names, names->model()->index(1, 0));
        settle();
        EXPECT_EQ(dlg::texts(), QStringList{gone});

        dlg::clear();
        menu(QStringLiteral("mnuTheme(%1)").arg(themes.value(0) == "5" ? 4 : 5))->trigger();
        settle();
        EXPECT_EQ(dlg::texts(), QStringList{gone + kNotSaved});
        EXPECT_EQ(checked("mnuTheme", 6), themes);

        dlg::clear();
        menu(QStringLiteral("mnuToolTips(%1)").arg(tips[0] == "0" ? 1 : 0))->trigger();
        settle();
        EXPECT_EQ(dlg::texts(), QStringList{gone + kNotSaved});
        EXPECT_EQ(checked("mnuToolTips", 2), tips);

        dlg::clear();
        menu("mnuPersonal")->trigger();
        settle();
        EXPECT_EQ(dlg::texts(), QStringList{gone});
        FrmNew* editor = forms::ifLoaded<FrmNew>();
        ASSERT_NE(editor, nullptr);
        choose(*editor, 6);  // Add a record
        editor->ctl<QLineEdit>("txtFirst")->setText("Dora");
        editor->ctl<QLineEdit>("txtLast")->setText("Dent");
        pick(editor->ctl<QComboBox>("cboSex"), "Female");
        dlg::clear();
        choose(*editor, 0);  // Save
        EXPECT_EQ(dlg::texts(), QStringList{gone + kNotSaved});
        if (editor->isAdding()) choose(*editor, 1);

        putBack();
    }
}

// Every other page and command meets the file gone or replaced and names
// it: nothing is read from, written to or compacted in another file.
TEST_F(FileTroubleTest, EveryPageAndCommandNamesAFileGoneOrReplaced) {
    const auto intro = [](int option) {
        return [option] { clickLabel(frmIntro().ctl<platform::Label>("lblOptions", option)); };
    };
    const auto command = [this](const char* name) { return [this, name] { menu(name)->trigger(); }; };
    struct Action {
        const char* what;
        std::function<void()> run;
    };
    const Action actions[] = {
        {"special occasions", intro(1)},
        {"a chart",
         [&] {
             intro(2)();
             userInput::clickBox(forms::ifLoaded<FrmCharts>()->ctl<QRadioButton>("optChoices", 0));
         }},
        {"the calendar", intro(3)},
        {"check for reminders", intro(5)},
        {"the list of people printed", command("mnuLists(0)")},
        {"the monthly lists printed", command("mnuLists(1)")},
        {"the calendar printed", command("mnuLists(2)")},
        {"the reminder settings", command("mnuSetReminders")},
        {"the reminder check", command("mnuReminderCheck")},
        {"the anniversary editor", command("mnuAnn")},
        {"a backup",
         [&] {
             dlg::answerFile(folder.file("backup.mdb"));
             menu("mnuBackup")->trigger();
         }},
        {"compaction",
         [&] {
             dlg::answer(platform::dialogs::Answer::Yes);
             menu("mnuCompact")->trigger();
         }},
    };
    for (const Swap& swap : {kSwaps[0], kSwaps[1]}) {
        SCOPED_TRACE(swap.what);
        ASSERT_TRUE(startProgram());
        const QString gone = takeAway(swap);
        const QByteArray put = QFile(folder.database()).exists() ? readAll(folder.database()) : QByteArray();
        for (const Action& action : actions) {
            SCOPED_TRACE(action.what);
            dlg::clear();
            action.run();
            settle();
            EXPECT_EQ(dlg::texts(), QStringList{gone});
            for (const char* page : {"frmSpecial", "frmCharts", "frmReminders", "frmAnn", "frmNotice"})
                forms::unloadByName(page);
            frmIntro().Show();
            settle();
        }
        EXPECT_FALSE(QFile::exists(folder.file("backup.mdb")));
        if (!put.isEmpty()) EXPECT_TRUE(readAll(folder.database()) == put) << "the file in its place was written";
        putBack();
    }
}

// Closing the program with the file gone or replaced, whatever page is
// open, says nothing of a change: the user made none. What the close itself
// remembers (the window's state) is no change of the user's.
TEST_F(FileTroubleTest, ACloseOnAFileGoneOrReplacedSaysNothingOfAChange) {
    const auto intro = [](int option) {
        return [option] { clickLabel(frmIntro().ctl<platform::Label>("lblOptions", option)); };
    };
    const struct {
        const char* what;
        std::function<void()> open;
    } pages[] = {
        {"the main page", [] {}},
        {"the contacts page", intro(0)},
        {"the occasions page", intro(1)},
        {"the charts page", intro(2)},
        {"the calendar", intro(3)},
        {"the person editor", [this] { menu("mnuPersonal")->trigger(); }},
        {"the anniversary editor", [this] { menu("mnuAnn")->trigger(); }},
    };
    for (const Swap& swap : kSwaps) {
        for (const auto& page : pages) {
            SCOPED_TRACE(std::string(swap.what) + ", " + page.what);
            ASSERT_TRUE(startProgram());
            page.open();
            // A window state other than the stored one, which the close would store.
            mdiAlmanor().setWindowStateVb(MdiAlmanor::Maximized);
            settle();
            takeAway(swap);
            dlg::clear();
            mdiAlmanor().close();
            EXPECT_FALSE(kinfolio::running());
            EXPECT_EQ(dlg::texts(), QStringList());
            putBack();
        }
    }
}

// The person editor open on someone when the file goes or is replaced: the
// save of an edit names the file.
TEST_F(FileTroubleTest, AnEditSavedAfterTheFileWentNamesTheFile) {
    for (const Swap& swap : kSwaps) {
        SCOPED_TRACE(swap.what);
        ASSERT_TRUE(startProgram());
        menu("mnuPersonal")->trigger();
        FrmNew* editor = forms::ifLoaded<FrmNew>();
        ASSERT_NE(editor, nullptr);
        const QString gone = takeAway(swap);
        choose(*editor, 7);  // Edit a record
        auto* city = editor->ctl<QLineEdit>("txtCity");
        userInput::focus(city);
        userInput::type(city, "Elsewhere");
        dlg::clear();
        choose(*editor, 5);  // Finish
        EXPECT_EQ(dlg::texts(), QStringList{gone + kNotSaved});
        if (editor->isEditing()) choose(*editor, 4);

        putBack();
    }
}

// Another program holds a read of the file: a change waits for it with the
// window's events going on, then says that another program is using the file
// and that the change was not saved, and the menu keeps its check marks.
// Compaction gives the same reason.
TEST_F(FileTroubleTest, AChangeHeldUpByAnotherProgramsReadSaysSoWithTheWindowGoingOn) {
    ASSERT_TRUE(startProgram());
    anotherProgramReads();

    const QStringList themes = checked("mnuTheme", 6);
    const QString inUse = QStringLiteral("The database file %1 is in use by another program.").arg(folder.database());
    int ticks = 0;
    bool pointerWaited = false;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] {
        ++ticks;
        const QCursor* pointer = QGuiApplication::overrideCursor();
        pointerWaited = pointerWaited || (pointer && pointer->shape() == Qt::WaitCursor);
    });
    ticking.start(50);
    dlg::clear();
    menu(QStringLiteral("mnuTheme(%1)").arg(themes.value(0) == "5" ? 4 : 5))->trigger();
    settle();
    EXPECT_GE(ticks, 3);  // the window's timers ran while the change waited
    EXPECT_TRUE(pointerWaited);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(dlg::texts(), QStringList{inUse + kNotSaved});
    EXPECT_EQ(checked("mnuTheme", 6), themes);

    dlg::clear();
    dlg::answer(platform::dialogs::Answer::Yes);
    menu("mnuCompact")->trigger();
    ASSERT_EQ(dlg::texts().size(), 2);
    EXPECT_EQ(dlg::texts()[1], QStringLiteral("Sorry, your database could not be compacted. ") + inUse);

    // Once the other program is done, the choice is saved.
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    dlg::clear();
    menu(QStringLiteral("mnuTheme(%1)").arg(themes.value(0) == "5" ? 4 : 5))->trigger();
    EXPECT_EQ(dlg::texts(), QStringList());
    EXPECT_EQ(option("Theme").toInt(), themes.value(0) == "5" ? 4 : 5);
}

}  // namespace

namespace {

// The window is closed while a change waits for another program's lock: the
// change ends first (said not saved), then the program closes, and nothing
// the change was using goes from under it.
TEST_F(FileTroubleTest, ACloseWhileAChangeWaitsForALockComesAfterTheChange) {
    ASSERT_TRUE(startProgram());
    anotherProgramReads();
    QWindow* window = forms::ifLoaded<MdiAlmanor>()->windowHandle();
    QTimer::singleShot(100, [window] {
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(window);
    });
    const QStringList themes = checked("mnuTheme", 6);
    dlg::clear();
    menu(QStringLiteral("mnuTheme(%1)").arg(themes.value(0) == "5" ? 4 : 5))->trigger();
    EXPECT_TRUE(kinfolio::running());  // the close waited for the change
    EXPECT_EQ(dlg::texts(),
              QStringList{QStringLiteral("The database file %1 is in use by another program.").arg(folder.database()) +
                          kNotSaved});
    EXPECT_TRUE(QTest::qWaitFor([] { return !kinfolio::running(); }, 5000));
}

// Another database put at the path between two runs is the file of the
// second: only a file replaced while the program runs is refused. A routine's
// connection left open from the first run (the themes') reopens on it.
TEST_F(FileTroubleTest, AnotherFileAtThePathBetweenTwoRunsIsTheSecondRunsFile) {
    ASSERT_TRUE(startProgram());
    menu("mnuPersonal")->trigger();
    settle();
    kinfolio::stop();
    const QString kept = folder.path() + "/kept.mdb";
    ASSERT_TRUE(QFile::copy(folder.database(), kept));
    ASSERT_TRUE(QFile::remove(folder.database()));
    ASSERT_TRUE(QFile::copy(kept, folder.database()));
    dlg::clear();
    ASSERT_TRUE(startProgram());
    menu("mnuPersonal")->trigger();
    settle();
    EXPECT_EQ(dlg::texts(), QStringList());
    EXPECT_TRUE(forms::isLoaded("frmNew"));
}

}  // namespace

namespace {

// The file removed while the person editor is open: the editor, moved on and
// opened again, says the file's trouble and keeps the page's theme (its
// picture, and no block shown where a plain theme has one).
TEST_F(FileTroubleTest, ThePersonEditorKeepsItsThemeOnceTheFileIsGone) {
    ASSERT_TRUE(startProgram());
    menu("mnuPersonal")->trigger();
    settle();
    const auto look = [] {
        FrmNew* editor = forms::ifLoaded<FrmNew>();
        return std::pair(editor->picture().toImage(), editor->ctl<QWidget>("Shape15")->isVisibleTo(editor));
    };
    const auto themed = look();
    ASSERT_FALSE(themed.first.isNull());
    ASSERT_FALSE(themed.second);
    const QString gone = QStringLiteral("The database file %1 could not be found.").arg(folder.database());
    ASSERT_TRUE(QFile::remove(folder.database()));

    dlg::clear();
    userInput::click(forms::ifLoaded<FrmNew>()->ctl<QWidget>("cmdNext"));
    settle();
    EXPECT_EQ(dlg::texts(), QStringList{gone});
    EXPECT_TRUE(look() == themed) << "moved on";

    forms::unloadByName("frmNew");
    dlg::clear();
    menu("mnuPersonal")->trigger();
    settle();
    EXPECT_EQ(dlg::texts(), QStringList{gone});
    EXPECT_TRUE(look() == themed) << "opened again";
    kinfolio::stop();
}

}  // namespace

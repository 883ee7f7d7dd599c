// A change that meets another program's lock waits once, for the program's
// wait in all, however many statements it runs.

#include "person_editor/frmNew.h"
#include "platform/data/database.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "programfolder.h"
#include "shell/app.h"
#include "shell/frmIntro.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <functional>
#include <sqlite3.h>

namespace dlg = platform::dialogs::test;
namespace forms = platform::forms;

namespace {

const QString kNotSaved = QStringLiteral(" Your change was not saved.");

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

}  // namespace

// The lists of everyone are read beside the window: each page shows at once,
// answers a close or a key while its list is read, and keeps for the list
// the keys and clicks that need it, which reach it once it is filled. The
// reading is held on its thread (as a slow read of a big book would be), so
// nothing here rests on timing.

#include "anniversaries/frmAnn.h"
#include "contacts/frmAlmanor.h"
#include "heldWork.h"
#include "person_editor/frmNew.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "platform/widgets/listFilling.h"
#include "platform/widgets/lists.h"
#include "programfolder.h"
#include "shell/app.h"
#include "shell/frmIntro.h"
#include "shell/mdiAlmanor.h"
#include "userInput.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

namespace forms = platform::forms;
namespace dlg = platform::dialogs::test;
using platform::test::holdJobs;

constexpr int kBigBook = 20000;

class ListsBesideTheWindowTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        awaitListsAtOnce = false;
        // Named to sort first in either order, beside a big book.
        zed = folder.addPerson("Aaron", "Aardvark", {{"City", "Leeds"}});
        folder.addPeople(kBigBook);
        ASSERT_TRUE(startProgram());
    }
    void TearDown() override {
        holdJobs(false);
        ProgramTest::TearDown();
    }

    static bool filling(QWidget* page) {
        for (const platform::ListFilling* list : page->findChildren<platform::ListFilling*>())
            if (list->filling()) return true;
        return false;
    }
    static int rows(QWidget* page, const char* list) {
        if (auto* combo = page->findChild<QComboBox*>(list)) return combo->count();
        return page->findChild<QAbstractItemView*>(list)->model()->rowCount();
    }
    // Keys typed where the window system delivers them.
    static void type(QWidget* control, const QString& text) { userInput::type(control, text); }

    qint64 zed = 0;
};

struct PageCase {
    const char* name;
    std::function<void(ProgramTest&)> open;
    const char* form;
    const char* list;           // the list of everyone, empty until read
    const char* waiting;        // a control that waits for it
    const char* back;           // the page's way back, answered at once
};

void openContacts(ProgramTest&) { userInput::click(frmIntro().ctl<platform::Label>("lblOptions", 0), QPoint(2, 2)); }

const PageCase kPages[] = {
    {"contacts", openContacts, "frmAlmanor", "lstNames", "lstNames", "lblOptions(0)"},
    {"person editor", [](ProgramTest&) { forms::ifLoaded<MdiAlmanor>()->menuItem("mnuPersonal")->trigger(); },
     "frmNew", "cboStreet", "cmdNext", "lblOptions(2)"},
    {"anniversary editor", [](ProgramTest&) { forms::ifLoaded<MdiAlmanor>()->menuItem("mnuAnn")->trigger(); },
     "frmAnn", "lstPartner1", "lstPartner1", "lblOptions(1)"},
};

// Each page opens at once on a big book whose list is still being read: it
// shows, what needs the list shows the wait pointer, and the page's way
// back is answered at once, the reading stopped and joined.
TEST_F(ListsBesideTheWindowTest, EachPageShowsAtOnceAndGoesBackWhileItsListIsRead) {
    for (const PageCase& c : kPages) {
        SCOPED_TRACE(c.name);
        holdJobs(true);
        c.open(*this);
        QWidget* page = forms::loadedByName(c.form)->widget();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->isVisible());
        EXPECT_TRUE(filling(page));
        EXPECT_EQ(rows(page, c.list), 0);
        auto* waiting = page->findChild<QWidget*>(c.waiting);
        EXPECT_EQ(waiting->cursor().shape(), Qt::WaitCursor);

        userInput::click(page->findChild<QWidget*>(c.back), QPoint(2, 2));
        settle();
        EXPECT_FALSE(forms::isLoaded(c.form));
        EXPECT_TRUE(frmIntro().isVisible());
        holdJobs(false);
    }
}

// The program ends while a list is read: the reading is stopped and joined,
// and the end does not wait for it.
TEST_F(ListsBesideTheWindowTest, TheProgramEndsWhileAListIsRead) {
    for (const PageCase& c : kPages) {
        SCOPED_TRACE(c.name);
        if (!kinfolio::running()) ASSERT_TRUE(startProgram());
        holdJobs(true);
        c.open(*this);
        ASSERT_TRUE(filling(forms::loadedByName(c.form)->widget()));
        QElapsedTimer clock;
        clock.start();
        forms::ifLoaded<MdiAlmanor>()->close();
        settle();
        EXPECT_FALSE(kinfolio::running());
        EXPECT_LT(clock.elapsed(), 2000);  // a held read would hold it for ever
        holdJobs(false);
    }
}

// Next and Delete clicked while the people are read wait for them (and the
// counter is blank meanwhile); then they run, in order.
TEST_F(ListsBesideTheWindowTest, ThePersonEditorsMovesAndDeleteWaitForThePeople) {
    holdJobs(true);
    forms::ifLoaded<MdiAlmanor>()->menuItem("mnuPersonal")->trigger();
    auto* editor = forms::ifLoaded<FrmNew>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->ctl<QLabel>("lblValues")->text(), "");
    userInput::click(editor->ctl<QPushButton>("cmdNext"));
    dlg::answer(platform::dialogs::Answer::No);
    userInput::click(editor->ctl<QWidget>("lblOptions", 8), QPoint(2, 2));  // Delete a record
    settle();
    EXPECT_TRUE(dlg::texts().isEmpty());
    EXPECT_EQ(editor->ctl<QLineEdit>("txtFirst")->text(), "");

    holdJobs(false);
    awaitLists();
    EXPECT_EQ(editor->ctl<QLabel>("lblValues")->text(), QStringLiteral(" 2 of %1 people").arg(kBigBook + 1));
    ASSERT_EQ(dlg::shown().size(), 1);
    EXPECT_EQ(dlg::shown().first().title, "Delete Record");
    EXPECT_EQ(folder.open()->scalar("SELECT count(*) FROM People").toInt(), kBigBook + 1);
}

// A key typed into the quick-fill list while it is read again after a save
// reaches it once it is filled: Down chooses the first person, whose address
// fills the boxes of the new person.
TEST_F(ListsBesideTheWindowTest, AKeyForQuickFillTypedWhileItIsRefilledReachesIt) {
    forms::ifLoaded<MdiAlmanor>()->menuItem("mnuPersonal")->trigger();
    awaitLists();
    auto* editor = forms::ifLoaded<FrmNew>();
    ASSERT_NE(editor, nullptr);
    const auto option = [&](int i) { userInput::click(editor->ctl<QWidget>("lblOptions", i), QPoint(2, 2)); };
    option(7);  // Edit a record
    editor->ctl<QLineEdit>("txtStreet")->setText("1 Long Lane");
    holdJobs(true);
    option(5);  // Finish: the quick-fill list is read again
    settle();
    ASSERT_TRUE(filling(editor));
    option(6);  // Add a new name
    auto* quickFill = editor->ctl<QComboBox>("cboStreet");
    EXPECT_EQ(quickFill->cursor().shape(), Qt::WaitCursor);
    userInput::press(quickFill, Qt::Key_Down);
    EXPECT_EQ(editor->ctl<QLineEdit>("txtCity")->text(), "");

    holdJobs(false);
    awaitLists();
    EXPECT_EQ(editor->ctl<QLineEdit>("txtStreet")->text(), "1 Long Lane");
    EXPECT_EQ(editor->ctl<QLineEdit>("txtCity")->text(), "Leeds");
}

// The anniversary editor's list of every couple is read beside the window
// too, at its opening and after a change: until it is, it and Delete wait,
// and a click on Delete given meanwhile runs once it is filled.
TEST_F(ListsBesideTheWindowTest, TheCouplesListIsReadBesideTheWindow) {
    {
        auto db = folder.open();
        for (int i = 0; i < 3; ++i)
            db->exec("INSERT INTO Ann (Spouse1ID, Spouse1First, Spouse2ID, Spouse2First) VALUES (?, 'Mary', ?, 'John')",
                     {100 + 2 * i, 101 + 2 * i});
    }
    holdJobs(true);
    forms::ifLoaded<MdiAlmanor>()->menuItem("mnuAnn")->trigger();
    auto* editor = forms::ifLoaded<FrmAnn>();
    ASSERT_NE(editor, nullptr);
    auto* couples = editor->ctl<platform::ListBox>("lstDelete");
    EXPECT_EQ(couples->ListCount(), 0);
    EXPECT_EQ(couples->cursor().shape(), Qt::WaitCursor);
    userInput::click(editor->ctl<QWidget>("lblOptions", 2), QPoint(2, 2));  // Delete
    settle();
    EXPECT_TRUE(dlg::texts().isEmpty());

    holdJobs(false);
    awaitLists();
    ASSERT_EQ(couples->ListCount(), 3);
    EXPECT_EQ(couples->List(0), "Mary and John");
    EXPECT_EQ(dlg::texts(), QStringList{"Please select a couple"});
}

// Keys typed into a list of everyone while it is read find the name in it
// once it is filled, as they would have in the filled list; a person another
// program added meanwhile is in it.
TEST_F(ListsBesideTheWindowTest, KeysTypedWhileAListIsReadFindTheNameOnceItIsFilled) {
    struct {
        const PageCase& page;
        const char* typed;
        const char* found;
    } cases[] = {
        {kPages[0], "zoe", "Zoe Zephyr"},
        {kPages[2], "zeph", "Zephyr, Zoe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page.name);
        folder.addPerson("Zoe", "Zephyr");  // by another program, after the page last read
        holdJobs(true);
        c.page.open(*this);
        QWidget* page = forms::loadedByName(c.page.form)->widget();
        ASSERT_NE(page, nullptr);
        auto* list = page->findChild<platform::ListBox*>(c.page.list);
        ASSERT_NE(list, nullptr);
        type(list, c.typed);
        EXPECT_EQ(list->ListCount(), 0);

        holdJobs(false);
        awaitLists();
        ASSERT_GE(list->ListIndex(), 0);
        EXPECT_EQ(list->List(list->ListIndex()), c.found);
        userInput::click(page->findChild<QWidget*>(c.page.back), QPoint(2, 2));
        settle();
        folder.open()->exec("DELETE FROM People WHERE LastName = 'Zephyr'");
    }
}

}  // namespace

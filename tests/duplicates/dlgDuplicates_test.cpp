// Database > Find duplicates…, driven as a user drives it.

#include "duplicates/dlgDuplicates.h"
#include "platform/data/database.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "shared/personPhotos.h"

#include "heldWork.h"
#include "programfolder.h"
#include "userInput.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace forms = platform::forms;
namespace dlg = platform::dialogs::test;
using namespace userInput;

namespace {

// Pumps the event loop in 10 ms slices until done() holds or the deadline passes, so results the
// dialog receives through events can arrive; done() is asked once more at the end so a condition
// met on the last pass still counts.
bool waitFor(const std::function<bool()>& done, int ms = 20000) {
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Each test adds people to the folder before startProgram() and then drives the dialog only
// through whileOpen, reading the file afterwards to check what was written.
class DuplicatesWindowTest : public ProgramTest {
protected:
    // The steps are queued on a zero timer before the menu command fires, because the trigger
    // returns only after the dialog's own event loop ends; the timer fires inside that loop with
    // the dialog loaded, and ran proves the steps ran at all.
    void whileOpen(const std::function<void(DlgDuplicates&)>& steps) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            ran = true;
            auto* dialog = forms::ifLoaded<DlgDuplicates>();
            ASSERT_NE(dialog, nullptr);
            steps(*dialog);
            // Steps may already have closed the dialog, so Close is clicked only if it is still
            // loaded; without it the trigger would never return.
            if (forms::ifLoaded<DlgDuplicates>()) click(dialog->ctl<QPushButton>("cmdClose"));
        });
        menu("mnuFindDuplicates")->trigger();
        EXPECT_TRUE(ran);
        settle();
    }
    static QStringList groups(DlgDuplicates& d) {
        QStringList out;
        auto* list = d.ctl<QListWidget>("lstGroups");
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    // A search counts as finished once Undo is enabled or a group is listed: Undo stays disabled
    // while a search runs, and an empty result lists no group.
    static bool foundAll(DlgDuplicates& d) { return d.ctl<QPushButton>("cmdUndo")->isEnabled() || !groups(d).isEmpty(); }
    static QString status(DlgDuplicates& d) { return d.ctl<QLabel>("lblStatus")->text(); }
    // The cell of a field's row (by its label) and a person's column.
    static void clickCell(DlgDuplicates& d, const QString& field, int column) {
        auto* grid = d.ctl<QTableWidget>("grdGroup");
        int row = 0;
        while (row < grid->rowCount() && grid->verticalHeaderItem(row)->text() != field) ++row;
        ASSERT_LT(row, grid->rowCount()) << field.toStdString();
        grid->scrollToItem(grid->item(row, column));
        click(grid->viewport(), grid->visualItemRect(grid->item(row, column)).center());
    }
    // The last column holds the value the merge will keep; a missing label returns text that no
    // expected value matches.
    static QString kept(DlgDuplicates& d, const QString& field) {
        auto* grid = d.ctl<QTableWidget>("grdGroup");
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->verticalHeaderItem(row)->text() == field) return grid->item(row, grid->columnCount() - 1)->text();
        return "no such field";
    }
    // Reads one column through a fresh connection; the column name is pasted into the SQL because
    // names cannot be bound, while the id is bound. A person who no longer exists gives an invalid
    // QVariant.
    QVariant column(qint64 id, const QString& name) {
        return folder.open()->scalar(QStringLiteral("SELECT %1 FROM People WHERE PeopleID = ?").arg(name), {id});
    }
};

// Ann and Anna share an e-mail that differs only in case, which is enough for a plain group; the
// two Ida Nords share only their names and are listed as possible.
TEST_F(DuplicatesWindowTest, FindsThePeopleTwiceAndMergesThemWithTheValuesPickedThenUndoesIt) {
    const qint64 ann = folder.addPerson("Ann", "Lee", {{"Email", "ann@example.org"}, {"Phone", "555 0101"}});
    const qint64 anna = folder.addPerson("Anna", "Lee", {{"Email", "ANN@example.org"}, {"Phone", "555 0202"}});
    folder.addPerson("Ida", "Nord");
    folder.addPerson("Ida", "Nord");
    ASSERT_TRUE(startProgram());
    auto* bar = qobject_cast<QMenu*>(menu("mnuSync")->parent());
    ASSERT_NE(bar, nullptr);
    const QList<QAction*> items = bar->actions();
    // Find duplicates must sit directly after Sync in the same menu.
    ASSERT_EQ(items.indexOf(menu("mnuFindDuplicates")), items.indexOf(menu("mnuSync")) + 1);
    EXPECT_EQ(menu("mnuFindDuplicates")->text(), QStringLiteral("&Find duplicates\u2026"));

    whileOpen([&](DlgDuplicates& d) {
        ASSERT_TRUE(waitFor([&] { return foundAll(d); }));
        EXPECT_EQ(groups(d), (QStringList{"Ann Lee, Anna Lee", "Ida Nord, Ida Nord (possible)"}));
        EXPECT_EQ(status(d), "2 groups found.");
        EXPECT_EQ(d.ctl<QLabel>("lblWhy")->text(), "Why: the same e-mail address");
        // The older person's phone by default; the user picks Anna's.
        EXPECT_EQ(kept(d, "Home phone"), "555 0101");
        clickCell(d, "Home phone", 1);
        EXPECT_EQ(kept(d, "Home phone"), "555 0202");
        // Notes records every value not kept, each with the person it came from: Anna's first
        // name, Ann's phone now that Anna's was picked, and Anna's e-mail.
        EXPECT_EQ(kept(d, "Notes"), "Other value (from the merged Anna Lee, 2026-12-14): First name: Anna\n"
                                    "Other value (from the merged Ann Lee, 2026-12-14): Home phone: 555 0101\n"
                                    "Other value (from the merged Anna Lee, 2026-12-14): E-mail: ANN@example.org");
        click(d.ctl<QPushButton>("cmdMerge"));
        EXPECT_EQ(status(d), "Merged into Ann Lee.");
        EXPECT_EQ(groups(d), (QStringList{"Ida Nord, Ida Nord (possible)"}));
    });
    EXPECT_EQ(column(ann, "Phone"), "555 0202");
    // Anna's row is gone after the merge, so the read gives no value.
    EXPECT_FALSE(column(anna, "FirstName").isValid());

    whileOpen([&](DlgDuplicates& d) {
        ASSERT_TRUE(waitFor([&] { return foundAll(d); }));
        // The answer to the question that Undo asks is queued before the click, taking its first
        // choice.
        dlg::answerChoices(QList<int>{0});
        click(d.ctl<QPushButton>("cmdUndo"));
        ASSERT_TRUE(waitFor([&] { return groups(d).size() == 2; }));
        EXPECT_EQ(status(d), "The merge of Ann Lee, Anna Lee was undone. 2 groups found.");
    });
    // Undo puts both phones back where they were before the merge.
    EXPECT_EQ(column(ann, "Phone"), "555 0101");
    EXPECT_EQ(column(anna, "Phone"), "555 0202");
}

// A pair marked as not the same stays out of the results when the dialog is opened again.
TEST_F(DuplicatesWindowTest, NotTheSamePersonIsNotOfferedAgain) {
    folder.addPerson("Ida", "Nord");
    folder.addPerson("Ida", "Nord");
    ASSERT_TRUE(startProgram());
    whileOpen([&](DlgDuplicates& d) {
        ASSERT_TRUE(waitFor([&] { return foundAll(d); }));
        ASSERT_EQ(groups(d).size(), 1);
        click(d.ctl<QPushButton>("cmdNotSame"));
        EXPECT_TRUE(groups(d).isEmpty());
        EXPECT_FALSE(d.ctl<QPushButton>("cmdMerge")->isEnabled());
    });
    whileOpen([&](DlgDuplicates& d) {
        ASSERT_TRUE(waitFor([&] { return foundAll(d); }));
        EXPECT_TRUE(groups(d).isEmpty());
        EXPECT_EQ(status(d), "No duplicates found.");
    });
}

TEST_F(DuplicatesWindowTest, TheSearchShowsTheWaitAndItsProgressPastASecondAndCancelEndsIt) {
    folder.addPerson("Ida", "Nord");
    folder.addPerson("Ida", "Nord");
    ASSERT_TRUE(startProgram());
    // Holding jobs keeps the search from finishing, so the dialog stays in its waiting state: the
    // wait cursor shows at once, Cancel only after a delay, waited for here up to three seconds.
    platform::test::holdJobs(true);
    whileOpen([&](DlgDuplicates& d) {
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        EXPECT_FALSE(d.ctl<QPushButton>("cmdCancel")->isVisible());
        EXPECT_FALSE(d.ctl<QPushButton>("cmdUndo")->isEnabled());
        ASSERT_TRUE(waitFor([&] { return d.ctl<QPushButton>("cmdCancel")->isVisible(); }, 3000));
        EXPECT_TRUE(status(d).startsWith("Looking for duplicates…")) << status(d).toStdString();
        click(d.ctl<QPushButton>("cmdCancel"));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(status(d), "The search was cancelled.");
        EXPECT_TRUE(d.ctl<QPushButton>("cmdUndo")->isEnabled());
    });
    // Jobs are released only after the dialog has closed.
    platform::test::holdJobs(false);
}

// A file that cannot be written: the merge and the answer say so, as every
// change does, and leave the book and the list as they were.
TEST_F(DuplicatesWindowTest, AFileThatCannotBeWrittenRefusesTheMergeAndTheAnswer) {
    const qint64 ann = folder.addPerson("Ann", "Lee", {{"Email", "ann@example.org"}, {"Phone", "555 0101"}});
    const qint64 anna = folder.addPerson("Anna", "Lee", {{"Email", "ann@example.org"}, {"Phone", "555 0202"}});
    ASSERT_TRUE(startProgram());
    const ReadOnlyFile readOnly(folder.database());
    // ReadOnlyFile keeps the file read-only while it lives; where that cannot be done the test is
    // skipped rather than passing on a writable file.
    if (!readOnly.applied()) GTEST_SKIP() << "the database file cannot be made read-only here";
    whileOpen([&](DlgDuplicates& d) {
        ASSERT_TRUE(waitFor([&] { return foundAll(d); }));
        ASSERT_EQ(groups(d), QStringList{"Ann Lee, Anna Lee"});
        // Both commands must end in the single not-saved message and leave the group listed as it
        // was.
        for (const char* command : {"cmdMerge", "cmdNotSame"}) {
            SCOPED_TRACE(command);
            ASSERT_TRUE(d.ctl<QPushButton>(command)->isEnabled());
            dlg::clear();
            click(d.ctl<QPushButton>(command));
            EXPECT_EQ(dlg::texts(), QStringList{notSavedMessage(folder.database())});
            EXPECT_EQ(groups(d), QStringList{"Ann Lee, Anna Lee"});
        }
    });
    EXPECT_EQ(column(ann, "Phone"), "555 0101");
    EXPECT_EQ(column(anna, "Phone"), "555 0202");
    // No table named Duplicate… or Merge… exists, so neither command wrote anything to the file.
    EXPECT_EQ(folder.open()->scalar("SELECT count(*) FROM sqlite_schema WHERE name LIKE 'Duplicate%' OR name LIKE 'Merge%'"),
              0);
}

// With the Personal page open as an editor of the file, the search still runs and Not the same
// stays on, but Merge and Undo are off.
TEST_F(DuplicatesWindowTest, MergeAndUndoAreNotOfferedWhileAnEditorHoldsTheFile) {
    folder.addPerson("Ann", "Lee", {{"Email", "ann@example.org"}});
    folder.addPerson("Anna", "Lee", {{"Email", "ann@example.org"}});
    ASSERT_TRUE(startProgram());
    menu("mnuPersonal")->trigger();
    awaitLists();
    whileOpen([&](DlgDuplicates& d) {
        // It waits on the groups alone, since Undo stays disabled here and would never signal the
        // end of the search.
        ASSERT_TRUE(waitFor([&] { return !groups(d).isEmpty(); }));
        EXPECT_TRUE(d.ctl<QPushButton>("cmdNotSame")->isEnabled());
        EXPECT_FALSE(d.ctl<QPushButton>("cmdMerge")->isEnabled());
        EXPECT_FALSE(d.ctl<QPushButton>("cmdUndo")->isEnabled());
    });
}

}  // namespace

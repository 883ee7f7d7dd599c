// Failures shown through the guard once the database file is found damaged:
// its notice once, never the general error for a read, and a change refused
// there always says why.

#include "platform/data/database.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/guard.h"
#include "programfolder.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace dlg = platform::dialogs::test;

namespace {

TEST(GuardOnADamagedFile, AReadSaysNothingMoreAndARefusedChangeAlwaysSaysWhy) {
    TempProgramFolder folder;
    auto db = folder.open();
    platform::forgetNotWritten();
    platform::stopWriting(folder.database(), platform::NotWritten::Damaged);
    dlg::enable();
    dlg::clear();
    const QString refused =
        QStringLiteral("The database file %1 is damaged. Your change was not saved.").arg(folder.database());
    const QString general = QString::fromLatin1(platform::kGeneralError);

    platform::guarded([&] { db->exec("UPDATE Options SET Theme = 3"); });
    ASSERT_FALSE(dlg::texts().isEmpty());
    EXPECT_EQ(dlg::texts().last(), refused) << "the notice first, then the change";
    const qsizetype notice = dlg::texts().size();

    platform::guarded([] { throw platform::DbError("The people could not be read."); });
    platform::guarded([&] { throw platform::DamagedFileError("database disk image is malformed", folder.database()); });
    EXPECT_EQ(dlg::texts().size(), notice) << dlg::texts().join("|").toStdString();

    for (int again = 0; again < 2; ++again) {
        dlg::clear();
        platform::guarded([&] {
            platform::Transaction change(*db);
            db->exec("DELETE FROM People");
            change.commit();
        });
        EXPECT_EQ(dlg::texts(), QStringList{refused});
    }
    EXPECT_FALSE(dlg::texts().contains(general));
    platform::forgetNotWritten();
}

// One action says the file's trouble once: a handler that meets it again
// (a page showing its record again after a read failed) says nothing more,
// and a refused change after a read adds that it was not saved. The next
// action says it again.
TEST(GuardOnAFileGone, OneActionSaysTheTroubleOnceAndTheNextAgain) {
    const QString path = QStringLiteral("/nowhere/almanor2002.mdb");
    const auto gone = [&](bool change) {
        throw platform::FileGoneError(path, platform::FileTrouble::NotFound, change);
    };
    const QString read = QStringLiteral("The database file %1 could not be found.").arg(path);
    const QString notSaved = read + QStringLiteral(" Your change was not saved.");
    dlg::enable();
    for (int action = 0; action < 2; ++action) {
        dlg::clear();
        platform::guarded([&] {
            platform::guarded([&] { gone(false); });
            platform::guarded([&] { gone(false); });  // the same trouble, met again
            platform::guarded([&] { gone(true); });
            platform::guarded([&] { gone(true); });
            platform::guarded([&] { gone(false); });
        });
        EXPECT_EQ(dlg::texts(), (QStringList{read, notSaved}));
    }
    // Outside any handler, an action ends when the event loop runs again.
    dlg::clear();
    for (int i = 0; i < 2; ++i) {
        try {
            gone(false);
        } catch (...) {
            platform::showFailure();
        }
    }
    QCoreApplication::processEvents();
    try {
        gone(false);
    } catch (...) {
        platform::showFailure();
    }
    EXPECT_EQ(dlg::texts(), (QStringList{read, read}));
}

}  // namespace

// The sync account kept in the book's file, and the password for a run.

#include "sync/syncAccount.h"

#include "platform/data/database.h"
#include "platform/data/fileTrouble.h"
#include "shell/deliveredSchema.h"
#include "keyringSession.h"
#include "programfolder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every field holds a value, so a round trip that loses one shows as a difference; the tests
// change single fields to tell two accounts apart.
cardSync::Account anAccount() {
    cardSync::Account a;
    a.address = QStringLiteral("https://cloud.example.test/");
    a.user = QStringLiteral("ann");
    a.bookUrl = QStringLiteral("https://cloud.example.test/remote.php/dav/addressbooks/users/ann/contacts/");
    a.bookName = QStringLiteral("Contacts");
    a.pinnedCertificate = "ab12cd";
    return a;
}

}  // namespace

TEST(SyncAccount, ABookWithoutOneIsLeftAsItIsAndOneStoredComesBackWhole) {
    TempProgramFolder folder;
    // The file's raw bytes, to show that looking for an account and forgetting one where none is
    // stored write nothing at all.
    const QByteArray before = folder.databaseBytes();
    {
        auto db = folder.open();
        EXPECT_FALSE(cardSync::storedAccount(*db).has_value());
        // Forgetting with nothing stored must leave the file alone too.
        cardSync::forgetAccount(*db);
    }
    EXPECT_EQ(folder.databaseBytes(), before) << "a look for an account made its table";

    auto db = folder.open();
    cardSync::Account first = anAccount();
    cardSync::storeAccount(*db, first);
    cardSync::Account second = anAccount();
    second.user = QStringLiteral("bob");
    second.pinnedCertificate.clear();
    // A second store replaces the first rather than adding a row: the checks below read back the
    // second's user and empty pin, and count one row.
    cardSync::storeAccount(*db, second);
    ASSERT_TRUE(cardSync::storedAccount(*db).has_value());
    EXPECT_EQ(*cardSync::storedAccount(*db), second);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM SyncAccount").toInt(), 1);

    // The time and summary of the last sync go into the account's row and come back with it.
    cardSync::storeLastSync(*db, "2026-12-16T08:00:00", "Added here: 3");
    EXPECT_EQ(cardSync::storedAccount(*db)->lastSummary, QStringLiteral("Added here: 3"));

    // The start's check still takes the book with the account's table.
    EXPECT_FALSE(platform::unusableDatabase(folder.database(), QString::fromUtf8(shell::kDeliveredSchema)));

    cardSync::forgetAccount(*db);
    EXPECT_FALSE(cardSync::storedAccount(*db).has_value());
    // Once the account is forgotten, a later storeLastSync must not bring it back.
    cardSync::storeLastSync(*db, "2026-12-16T09:00:00", "gone");
    EXPECT_FALSE(cardSync::storedAccount(*db).has_value());
}

// A failed attempt is noted beside the last sync that worked, in a table
// made before attempts were noted too, and the next good sync clears it.
TEST(SyncAccount, AFailedAttemptLeavesTheLastSyncAsItWas) {
    TempProgramFolder folder;
    auto db = folder.open();
    // The table has no columns for a failed attempt, so storedAccount must read it without them.
    db->exec("CREATE TABLE SyncAccount (Id INTEGER PRIMARY KEY CHECK (Id = 1), Address TEXT NOT NULL, "
             "UserName TEXT NOT NULL, BookUrl TEXT, BookName TEXT, PinnedCertificate TEXT, LastSyncAt TEXT, "
             "LastSummary TEXT)");
    db->exec("INSERT INTO SyncAccount (Id, Address, UserName, LastSyncAt, LastSummary) "
             "VALUES (1, 'dav.example.org', 'ann', '2026-12-16T08:00:00', 'Added here: 3')");
    ASSERT_TRUE(cardSync::storedAccount(*db).has_value());
    // Read from such a table, the failure fields are empty.
    EXPECT_EQ(cardSync::storedAccount(*db)->lastFailedAt, QString());

    // A failure text as the third argument records a failed attempt: the last good sync's time and
    // summary stay, and this time and the reason go into the failure fields.
    cardSync::storeLastSync(*db, "2026-12-16T09:00:00", "The server dav.example.org cannot be reached.",
                            "The server dav.example.org cannot be reached.");
    cardSync::Account a = *cardSync::storedAccount(*db);
    EXPECT_EQ(a.lastSyncAt, "2026-12-16T08:00:00");
    EXPECT_EQ(a.lastSummary, "Added here: 3");
    EXPECT_EQ(a.lastFailedAt, "2026-12-16T09:00:00");
    EXPECT_EQ(a.lastFailure, "The server dav.example.org cannot be reached.");

    // Without a failure text the run counts as good: it replaces the time and summary and empties
    // both failure fields.
    cardSync::storeLastSync(*db, "2026-12-16T10:00:00", "Added here: 1");
    a = *cardSync::storedAccount(*db);
    EXPECT_EQ(a.lastSyncAt, "2026-12-16T10:00:00");
    EXPECT_EQ(a.lastSummary, "Added here: 1");
    EXPECT_EQ(a.lastFailedAt, QString());
    EXPECT_EQ(a.lastFailure, QString());
    // The table changed by these writes still passes the check made at start against the delivered
    // schema.
    EXPECT_FALSE(platform::unusableDatabase(folder.database(), QString::fromUtf8(shell::kDeliveredSchema)));
}

TEST(SyncAccount, AFileThatCannotBeWrittenRefusesTheAccountInTheUsualWords) {
    TempProgramFolder folder;
    // Makes the file's header unwritable; applied() tells whether that took effect here.
    UnwritableDatabase unwritable(folder.database(), Unwritable::Header);
    ASSERT_TRUE(unwritable.applied());
    auto db = folder.open();
    try {
        // The failure must arrive as a DbError, with the same words for the user as any change
        // that cannot be saved.
        cardSync::storeAccount(*db, anAccount());
        FAIL() << "stored in a file that cannot be written";
    } catch (const platform::DbError&) {
        EXPECT_EQ(platform::fileFailureWords().value_or(QString()), notSavedMessage(folder.database()));
    }
    // Nothing of the account was half stored.
    EXPECT_FALSE(cardSync::storedAccount(*db).has_value());
}

TEST(SyncPassword, KeptInTheKeyringWhereThereIsOneAndInMemoryForTheRunWhereNot) {
    // The test needs a keyring session; without one nothing below runs.
    ASSERT_TRUE(KeyringSession::useInThisProcess().started());
    const cardSync::Account account = anAccount();
    ASSERT_TRUE(cardSync::keyringAvailable());
    // keepPassword returns true only when the password went into the keyring, and the lookup by
    // server and user confirms it is there.
    EXPECT_TRUE(cardSync::keepPassword(account, "in the keyring"));
    EXPECT_EQ(KeyringSession::useInThisProcess().lookup({"server", account.address, "user", account.user}),
              QStringLiteral("in the keyring"));
    EXPECT_EQ(cardSync::passwordFor(account).value_or("none"), QStringLiteral("in the keyring"));
    cardSync::dropPassword(account);
    EXPECT_FALSE(cardSync::passwordFor(account).has_value());

    QTemporaryDir runtime;
    // With no session bus address and an empty runtime directory, no keyring can be reached.
    EnvironmentScope noBus({{"DBUS_SESSION_BUS_ADDRESS", nullptr},
                            {"XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData()}});
    EXPECT_FALSE(cardSync::keyringAvailable());
    EXPECT_FALSE(cardSync::passwordFor(account).has_value());
    // keepPassword now returns false, yet the password is held in memory, so passwordFor finds it
    // until dropPassword.
    EXPECT_FALSE(cardSync::keepPassword(account, "for this run"));
    EXPECT_EQ(cardSync::passwordFor(account).value_or("none"), QStringLiteral("for this run"));
    cardSync::dropPassword(account);
    EXPECT_FALSE(cardSync::passwordFor(account).has_value());
}

// The sync account on the command line: --add-account and --remove-account.

#include "platform/data/database.h"
#include "platform/desktop/system.h"
#include "shell/commandLine.h"
#include "sync/syncAccount.h"

#include "commandLineRun.h"
#include "keyringSession.h"
#include "programfolder.h"
#include "radicaleServer.h"

#include <QDirIterator>
#include <QProcess>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

using AccountCommandTest = CommandLineTest;

}  // namespace

// First checks that --help names the four account options. Then each misuse must end with
// kUsageError and an error that begins with its sentence, and none may change the database.
TEST_F(AccountCommandTest, HelpListsTheAccountCommandsAndAMisusedOneIsAUsageError) {
    EXPECT_EQ(run({"--help"}), shell::kDone);
    for (const char* option : {"--add-account <URL>", "--user <NAME>", "--address-book <NAME>", "--remove-account"})
        EXPECT_TRUE(output.contains(QLatin1String(option))) << option << "\n" << output.toStdString();

    // Taken before the misuses, so the comparison at the end shows that none of the six wrote to
    // the database file.
    const QByteArray before = folder.databaseBytes();
    const struct {
        QStringList args;
        const char* said;
    } misuses[] = {
        {{"--add-account", "https://dav.example.test/"}, "--add-account takes one --user NAME."},
        {{"--add-account", "https://dav.example.test/", "--user", "a", "--user", "b"}, "--add-account takes one --user NAME."},
        {{"--user", "ann"}, "--user goes with --add-account."},
        {{"--address-book", "Work", "--remove-account"}, "--address-book goes with --add-account."},
        {{"--remove-account", "now"}, "Unexpected now."},
        {{"--add-account", "https://a.test/", "https://b.test/", "--user", "ann"}, "Unexpected https://b.test/."},
    };
    for (const auto& misuse : misuses) {
        EXPECT_EQ(run(misuse.args), shell::kUsageError) << misuse.args.join(' ').toStdString();
        // Only the start is compared, so the error output may go on after the first sentence.
        EXPECT_TRUE(errors.startsWith(QLatin1String(misuse.said))) << errors.toStdString();
    }
    EXPECT_EQ(folder.databaseBytes(), before);
}

TEST_F(AccountCommandTest, RemoveAccountForgetsTheAccountAndItsPasswordAndChangesNobody) {
    // keepPassword and the lookup below go through the keyring of this process's session, so it
    // must be running.
    ASSERT_TRUE(KeyringSession::useInThisProcess().started());
    // With no account stored, the command is refused rather than treated as misuse, and nothing is
    // removed.
    EXPECT_EQ(run({"--remove-account"}), shell::kRefused);
    EXPECT_EQ(errors, "No sync account is set up: nothing was removed.\n");

    cardSync::Account account;
    account.address = QStringLiteral("https://dav.example.test/");
    account.user = QStringLiteral("ann");
    account.bookUrl = QStringLiteral("https://dav.example.test/ann/contacts/");
    folder.addPerson("Mary", "Smith");
    cardSync::storeAccount(*folder.open(), account);
    ASSERT_TRUE(cardSync::keepPassword(account, "secret"));
    // A snapshot of every person, so the last check shows that removing the account left People
    // alone.
    const auto peopleBefore = folder.open()->rows("SELECT * FROM People");

    {
        // Holding the folder's lock stands for a running program: removal is refused and the
        // account stays. The block releases the lock before the next run.
        platform::InstanceLock running;
        ASSERT_TRUE(running.acquire(folder.file("lock")));
        EXPECT_EQ(run({"--remove-account"}), shell::kRefused);
        EXPECT_TRUE(cardSync::storedAccount(*folder.open()).has_value());
    }
    EXPECT_EQ(run({"--remove-account"}), shell::kDone) << errors.toStdString();
    EXPECT_EQ(output, "The sync account of ann at dav.example.test was removed. Nobody was changed, here or on the "
                      "server.\n");
    EXPECT_FALSE(cardSync::storedAccount(*folder.open()).has_value());
    // The password is looked up by server address and user; an empty string means the keyring no
    // longer holds it.
    EXPECT_EQ(KeyringSession::useInThisProcess().lookup({"server", account.address, "user", account.user}), QString());
    EXPECT_EQ(folder.open()->rows("SELECT * FROM People"), peopleBefore);
}

/*
 * Runs the two sync-account commands against the program's database and returns kDone, kUsageError
 * or kRefused as the exit code. Adding an account checks the address, reads the password from
 * standard input, finds the address book on the server, stores the account, keeps the password
 * where it can and syncs once. Removing forgets the stored account and drops its password. Any
 * exception in the database work becomes refusedBy(err).
 */
#include "shell/accountCommands.h"

#include "platform/data/database.h"
#include "shared/program.h"
#include "shell/commandLine.h"
#include "shell/syncCommand.h"
#include "sync/accountSetup.h"
#include "sync/syncRun.h"

#include <QDateTime>
#include <QTextStream>

namespace shell {

int addAccountCommand(const QString& programFolder, const QStringList& values, QTextStream& out, QTextStream& err) {
    // This check comes before any prompt, so an unusable database refuses without asking for a
    // password.
    if (!databaseUsable(programFolder, err)) return kRefused;
    cardSync::Account account;
    account.address = values.value(0).trimmed();
    account.user = values.value(1);
    const QString wanted = values.value(2);
    // A refused address is a usage error, and nothing has touched the database yet.
    if (const QString refusal = cardSync::addressRefusal(account.address); !refusal.isEmpty()) {
        err << refusal << Qt::endl;
        return kUsageError;
    }
    const QString typed =
        passwordFromInput(err, QStringLiteral("Password for %1 at %2: ").arg(account.user, account.address));
    // An empty line is treated the same as no password given.
    const std::optional<QString> password = typed.isEmpty() ? std::nullopt : std::optional<QString>(typed);
    if (!password) {
        err << QStringLiteral("--add-account reads the password from standard input, one line: none was given.")
            << Qt::endl;
        return kUsageError;
    }
    try {
        platform::Database db(shared::databasePath());
        const std::optional<cardSync::Account> before = cardSync::storedAccount(db);
        // The pinned certificate carries over only when both the address and the user match the
        // stored account. A different server or user starts without one.
        if (before && before->address == account.address && before->user == account.user)
            account.pinnedCertificate = before->pinnedCertificate;
        const cardSync::Setup setup = cardSync::findAddressBook(account, *password, wanted);
        if (setup.outcome != cardSync::Setup::Outcome::Found) {
            err << cardSync::setupTrouble(setup);
            if (setup.outcome == cardSync::Setup::Outcome::Choose || setup.outcome == cardSync::Setup::Outcome::NoSuchBook)
                err << QStringLiteral(" Name it with --address-book NAME.");
            err << QStringLiteral(" No account was set up.");
            if (const QString advice = cardSync::certificateAdvice(setup.trouble); !advice.isEmpty()) err << ' ' << advice;
            err << Qt::endl;
            // Only a Failed lookup is refused. Choose, NoSuchBook and any other outcome are usage
            // errors that different arguments can settle.
            return setup.outcome == cardSync::Setup::Outcome::Failed ? kRefused : kUsageError;
        }
        account = setup.account;
        cardSync::replaceAccount(db, account);
        // The account is stored before the password is kept, so a password that could not be kept
        // still leaves the account set up; only a note goes to err.
        const bool kept = cardSync::keepPassword(account, *password);
        out << QStringLiteral("Kinfolio syncs with the address book %1 of %2 at %3.")
                   .arg(account.bookName, account.user, cardSync::serverName(account.address))
            << Qt::endl;
        if (!kept) err << cardSync::noKeyringSentence() << Qt::endl;
        const cardSync::Summary summary = cardSync::syncOnce(db.path(), account, *password);
        cardSync::storeLastSync(db, QDateTime::currentDateTime().toString(Qt::ISODate), summary.text(),
                                cardSync::failureOf(summary));
        // The last-sync record is stored either way. A refused change or any trouble sends the
        // summary to err and returns kRefused.
        const bool refused = summary.refusedSomething || bool(summary.trouble);
        (refused ? err : out) << cardSync::commandLineText(summary) << Qt::endl;
        return refused ? kRefused : kDone;
    } catch (...) {
        return refusedBy(err);
    }
}

int removeAccountCommand(const QString& programFolder, const QStringList&, QTextStream& out, QTextStream& err) {
    if (!databaseUsable(programFolder, err)) return kRefused;
    try {
        platform::Database db(shared::databasePath());
        const std::optional<cardSync::Account> account = cardSync::storedAccount(db);
        if (!account) {
            err << QStringLiteral("No sync account is set up: nothing was removed.") << Qt::endl;
            // With no stored account, removal is refused rather than reported as done.
            return kRefused;
        }
        // The copy read above still holds what dropPassword and the message need after the stored
        // account is forgotten.
        cardSync::forgetAccount(db);
        cardSync::dropPassword(*account);
        out << QStringLiteral("The sync account of %1 at %2 was removed. Nobody was changed, here or on the server.")
                   .arg(account->user, cardSync::serverName(account->address))
            << Qt::endl;
        return kDone;
    } catch (...) {
        return refusedBy(err);
    }
}

}  // namespace shell

/*
 * Runs the --sync command without a window. It checks the database, reads the stored account,
 * takes the password from the keyring or else from standard input, runs one sync, notes it in the
 * database, and prints the summary and the time the sync took. passwordFromInput turns terminal
 * echo off around the read and restores it afterwards. The result is kRefused for any refusal, or
 * for a sync that refused something, and kDone otherwise.
 */
#include "syncCommand.h"

#include "platform/data/database.h"
#include "shared/program.h"
#include "shell/commandLine.h"
#include "sync/accountSetup.h"
#include "sync/syncAccount.h"
#include "sync/syncRun.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTextStream>
#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace shell {

QString passwordFromInput(QTextStream& err, const QString& prompt) {
    // Only a terminal gets the prompt and the echo change; piped input is read as it comes, with
    // no prompt.
    const bool terminal = ::isatty(STDIN_FILENO);
    termios before{};
    if (terminal) {
        err << prompt << Qt::flush;
        ::tcgetattr(STDIN_FILENO, &before);
        termios quiet = before;
        // Clearing ECHO keeps the typed password off the screen; the saved settings are put back
        // once the line is read.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    // Reads up to the first newline or the end of input, without keeping the newline, so an empty
    // line or closed input gives an empty password.
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) line.push_back(char(c));
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
        // The Enter the user typed was not echoed, so a newline is written to end the prompt line.
        err << Qt::endl;
    }
    // Drops the carriage return that CRLF input leaves at the end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return QString::fromStdString(line);
}

int syncCommand(const QString& programFolder, const QStringList& values, QTextStream& out, QTextStream& err) {
    // Removals are taken only where the first value is exactly "1"; a missing value reads as an
    // empty string and so gives false.
    const bool allowRemovals = values.value(0) == QLatin1String("1");
    if (!databaseUsable(programFolder, err)) return kRefused;
    const QString path = shared::databasePath();
    std::optional<cardSync::Account> account;
    try {
        // The database handle is scoped to this read, apart from the one syncOnce works with by
        // path.
        platform::Database db(path);
        account = cardSync::storedAccount(db);
    } catch (const platform::DbError& e) {
        err << e.message() << Qt::endl;
        return kRefused;
    }
    if (!account) {
        err << QStringLiteral("No account is set up: add one with --add-account URL --user NAME. Nothing was synced.")
            << Qt::endl;
        return kRefused;
    }
    // A keyring that returns nothing, or an empty password, falls through to the prompt.
    QString password = cardSync::passwordFor(*account).value_or(QString());
    if (password.isEmpty())
        password = passwordFromInput(
            err, QStringLiteral("No keyring holds the password of %1 at %2. Password: ")
                     .arg(account->user, cardSync::serverName(account->address)));
    // An empty line or the end of the input: nothing goes to the server.
    if (password.isEmpty()) {
        err << QStringLiteral("No keyring holds the password and none was given. Nothing was synced.") << Qt::endl;
        return kRefused;
    }
    QElapsedTimer took;
    took.start();
    // Only syncOnce is timed, not the database reads or the prompt.
    const cardSync::Summary summary = cardSync::syncOnce(path, *account, password, {}, allowRemovals);
    const qint64 ms = took.elapsed();
    // Noting the sync opens the database again; a failure here changes neither the output nor the
    // exit code.
    try {
        platform::Database db(path);
        cardSync::storeLastSync(db, QDateTime::currentDateTime().toString(Qt::ISODate), summary.text(),
                                cardSync::failureOf(summary));
    } catch (const platform::DbError&) {
        // The sync said what it did; the note of it waits for the next.
    }
    (summary.refusedSomething ? err : out) << cardSync::commandLineText(summary) << Qt::endl;
    // Held removals get a hint on how to take them, printed after the summary.
    if (summary.heldRemovals > 0)
        err << QStringLiteral("To remove them here too: Almanor --sync --allow-removals") << Qt::endl;
    // Example: 1234 ms prints as "The sync took 1.23 s."
    out << QStringLiteral("The sync took %1 s.").arg(double(ms) / 1000.0, 0, 'f', 2) << Qt::endl;
    return summary.refusedSomething ? kRefused : kDone;
}

}  // namespace shell

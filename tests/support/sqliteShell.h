#pragma once
// Another program on the database file: the sqlite3 shell, a real process,
// runs statements on it while the program has it open.

#include <QProcess>
#include <QString>

// Runs the statements, waiting up to 5 s for another connection's lock, as a
// user's shell would be told to. What the shell said on its error channel,
// or why it did not run; empty when it did what it was asked.
inline QString sqliteShell(const QString& database, const QString& sql) {
    QProcess sqlite3;
    sqlite3.start("sqlite3", {database, "PRAGMA busy_timeout = 5000; " + sql});
    if (!sqlite3.waitForFinished(10000)) return QStringLiteral("sqlite3 did not finish: ") + sqlite3.errorString();
    const QString said = QString::fromUtf8(sqlite3.readAllStandardError());
    if (sqlite3.exitCode() != 0 && said.isEmpty()) return QStringLiteral("sqlite3 exited with %1").arg(sqlite3.exitCode());
    return said;
}

#pragma once
// The sync account on the command line: --add-account URL --user NAME
// [--address-book NAME] and --remove-account (commandLine.h tells how a
// command runs), and the password read from standard input.

#include <QString>
#include <QStringList>
#include <optional>

class QTextStream;

namespace shell {

// values: the server's address, the user name, the address book's name
// (empty: the only one).
int addAccountCommand(const QString& programFolder, const QStringList& values, QTextStream& out, QTextStream& err);
int removeAccountCommand(const QString& programFolder, const QStringList& values, QTextStream& out, QTextStream& err);

// One line of standard input, the password: on a terminal the prompt goes to
// err and what is typed is not echoed. Nothing where the input ended first
// or the line is empty.
std::optional<QString> readPassword(const QString& prompt, QTextStream& err);

}  // namespace shell

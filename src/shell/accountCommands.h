#pragma once
// The sync account on the command line: --add-account URL --user NAME
// [--address-book NAME] and --remove-account (commandLine.h tells how a
// command runs). The password comes from standard input (passwordFromInput).

#include <QString>
#include <QStringList>

class QTextStream;

namespace shell {

// values: the server's address, the user name, the address book's name
// (empty: the only one).
int addAccountCommand(const QString& programFolder, const QStringList& values, QTextStream& out, QTextStream& err);
int removeAccountCommand(const QString& programFolder, const QStringList& values, QTextStream& out, QTextStream& err);

}  // namespace shell

#pragma once
// --sync: one sync of the address book with the account set up, without a
// window; what it did printed, and how long the sync itself took.

#include <QString>
#include <QStringList>

class QTextStream;

namespace shell {

// The password where the keyring keeps none: one line of standard input, not
// echoed where it is a terminal. Empty where none was given.
QString passwordFromInput(QTextStream& err, const QString& prompt);

int syncCommand(const QString& programFolder, const QStringList& values, QTextStream& out, QTextStream& err);

}  // namespace shell

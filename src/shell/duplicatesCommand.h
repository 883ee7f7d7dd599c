#pragma once
// --find-duplicates: the groups of people who are probably one person,
// printed a paragraph a group, and how long the search took. None found is
// no failure.

#include <QString>
#include <QStringList>

class QTextStream;

namespace shell {

int findDuplicatesCommand(const QString& programFolder, const QStringList& values, QTextStream& out,
                          QTextStream& err);

}  // namespace shell

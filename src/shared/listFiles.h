#pragma once
// Text files of items, read as the program's list files are written: items
// end at a comma or at the end of a line, leading blanks are skipped, and an
// item in double quotes is taken without its quotes (months.txt, reminders.txt).

#include <QString>
#include <QStringList>

namespace shared {

QStringList readDelimitedItems(const QString& text);
// Throws std::runtime_error when the file cannot be read.
QStringList readListFile(const QString& path);
// The month names of months.txt in the program folder; the twelve English
// names, January first, when the file cannot be read.
QStringList readMonthsFile();

}  // namespace shared

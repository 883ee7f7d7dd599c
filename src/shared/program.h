#pragma once
// The program folder and the files in it.

#include <QIcon>
#include <QString>

namespace shared {

void setProgramFolder(const QString& folder);
QString programFolder();
// A file of the program folder: programFile("almanor2002.mdb").
QString programFile(const QString& relative);
QString databasePath();
// The program's icon (animp.ico), read once while the file stays as it was:
// the application and each window that carries it share the one copy. Null
// without the file.
QIcon programIcon();

}  // namespace shared

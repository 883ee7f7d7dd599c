#pragma once
// The program folder and the files in it.

#include <QString>

namespace shared {

void setProgramFolder(const QString& folder);
QString programFolder();
// A file of the program folder: programFile("almanor2002.mdb").
QString programFile(const QString& relative);
QString databasePath();
QString compactTempPath();  // Almanor1.mdb

}  // namespace shared

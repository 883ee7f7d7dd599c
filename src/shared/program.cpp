#include "program.h"

#include <QDir>

namespace shared {

namespace {
QString& folder() {
    static QString f;
    return f;
}
}  // namespace

void setProgramFolder(const QString& f) { folder() = QDir::cleanPath(QDir(f).absolutePath()); }
QString programFolder() { return folder(); }
QString programFile(const QString& relative) { return folder() + QLatin1Char('/') + relative; }
QString databasePath() { return programFile(QStringLiteral("almanor2002.mdb")); }
QString compactTempPath() { return programFile(QStringLiteral("Almanor1.mdb")); }

}  // namespace shared

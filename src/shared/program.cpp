/*
 * Keeps the program folder in one function-local static and builds every program file's path from
 * it. The icon is cached the same way and read again only when its file's path or modification
 * time changes.
 */
#include "program.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace shared {

namespace {
QString& folder() {
    static QString f;
    return f;
}
}  // namespace

// Turning the folder into a clean absolute path drops "." and ".." parts and a trailing slash, so
// programFile always joins with exactly one slash. Before the first call the folder is empty, and
// programFile("x") gives "/x".
void setProgramFolder(const QString& f) { folder() = QDir::cleanPath(QDir(f).absolutePath()); }
QString programFolder() { return folder(); }
QString programFile(const QString& relative) { return folder() + QLatin1Char('/') + relative; }
QString databasePath() { return programFile(QStringLiteral("almanor2002.mdb")); }

QIcon programIcon() {
    static QString readFrom;
    static QDateTime readAt;
    static QIcon icon;
    const QFileInfo file(programFile(QStringLiteral("animp.ico")));
    const QDateTime modified = file.exists() ? file.lastModified() : QDateTime();
    // A missing file never keeps its cache: each call finds it missing again and returns a null
    // icon, so the icon appears once the file is put in place.
    if (file.absoluteFilePath() != readFrom || modified != readAt || !file.exists()) {
        readFrom = file.absoluteFilePath();
        readAt = modified;
        icon = file.exists() ? QIcon(readFrom) : QIcon();
    }
    return icon;
}

}  // namespace shared

#include "platform/data/databaseFile.h"

#include "platform/data/fileState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The files SQLite may keep beside a database file, and the file itself.
const QStringList& companionSuffixes() {
    static const QStringList suffixes{QString(), QStringLiteral("-journal"), QStringLiteral("-wal"),
                                      QStringLiteral("-shm")};
    return suffixes;
}

// The path's own directory entry, with every link on the way to its folder
// followed.
QString entryOf(const QString& path) {
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

// Where the path leads, every symbolic link followed, a link to a file that
// does not exist (yet) too: a journal SQLite makes only while it writes.
QString targetOf(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty()) return canonical;
    QString at = entryOf(path);
    for (int links = 0; links < 40; ++links) {
        const QFileInfo info(at);
        if (!info.isSymLink()) break;
        at = entryOf(info.symLinkTarget());
    }
    return at;
}

// The paths of the database file and of those beside it: SQLite keeps them
// beside the file a link leads to, and the link's own name is counted too.
QStringList databaseFiles(const QString& database) {
    QStringList files;
    for (const QString& base : {entryOf(database), targetOf(database)})
        for (const QString& suffix : companionSuffixes()) files << base + suffix;
    return files;
}

}  // namespace

bool mayWriteFile(const QString& path) {
    return notWritten(path) != NotWritten::SecondCopy && ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

std::pair<dev_t, ino_t> fileIdentity(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {0, 0};
    return {st.st_dev, st.st_ino};
}

FileStamp stampOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    const auto ns = [](const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return {st.st_dev, st.st_ino, qint64(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

bool namesDatabaseFile(const QString& database, const QString& path) {
    const QStringList files = databaseFiles(database);
    const QString entry = entryOf(path), target = targetOf(path);
    if (files.contains(entry) || files.contains(target)) return true;
    // A super-journal SQLite names after the database ("-mj" and a number).
    for (const QString& base : {entryOf(database), targetOf(database)})
        if (entry.startsWith(base + QLatin1String("-mj")) || target.startsWith(base + QLatin1String("-mj"))) return true;
    return false;
}

bool isDatabaseFile(const QString& database, const QString& path) {
    const auto identity = fileIdentity(path);
    if (identity == std::pair<dev_t, ino_t>{0, 0}) return false;
    for (const QString& file : databaseFiles(database))
        if (fileIdentity(file) == identity) return true;
    return false;
}

}  // namespace platform

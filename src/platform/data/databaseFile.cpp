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

// Where the path leads, every symbolic link followed (its own entry where it
// leads nowhere).
QString targetOf(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? entryOf(path) : canonical;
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
    return files.contains(entryOf(path)) || files.contains(targetOf(path));
}

bool isDatabaseFile(const QString& database, const QString& path) {
    const auto identity = fileIdentity(path);
    if (identity == std::pair<dev_t, ino_t>{0, 0}) return false;
    for (const QString& file : databaseFiles(database))
        if (fileIdentity(file) == identity) return true;
    return false;
}

}  // namespace platform

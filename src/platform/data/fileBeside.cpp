#include "platform/data/fileBeside.h"

#include "platform/core/heldPastTheEnd.h"
#include "platform/data/databaseFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QHash>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {

namespace {

// A temporary file is named after its target, hidden, with a random part and
// this ending: a name no one else's file has, so that the program never takes
// or removes a file of the user's.
const QString kPartialEnding = QStringLiteral(".kinfolio-partial");
// The part of the target's name kept in the temporary file's, so that its
// name stays within the longest name a folder takes.
constexpr qsizetype kNameKept = 40;

std::function<void(BackupStep, const QString&)>& backupStepWatcher() {
    static std::function<void(BackupStep, const QString&)> watcher;
    return watcher;
}

void report(BackupStep step, const QString& path) {
    if (backupStepWatcher()) backupStepWatcher()(step, path);
}


QString shortHash(const QString& path) {
    return QString::fromLatin1(
        QCryptographicHash::hash(QFile::encodeName(QFileInfo(path).absoluteFilePath()), QCryptographicHash::Sha1)
            .toHex()
            .left(16));
}

// A name of the state folder for what is kept of a database.
QString keyedName(const QString& database, const QString& what) { return what + QLatin1Char('-') + shortHash(database); }

// The records of the writes under way beside a database: one file each in
// the state folder, named after the database and the temporary file, so that
// writes to different targets (a backup, an export, a file kept current on a
// thread) never take each other's record. The name of the form an earlier
// version used (one record per database) is still found.
QString recordPrefix(const QString& database) { return keyedName(database, QStringLiteral("backup-in-progress")); }

QString writeRecord(const QString& database, const QString& partial) {
    return stateFolder() + QLatin1Char('/') + recordPrefix(database) + QLatin1Char('-') + shortHash(partial);
}

// The records of this run's writes under way (a file kept current may be
// written on a thread while a backup runs), with their temporary files: they
// are not leftovers. Once the process's end has removed them, no temporary
// file is made or renamed: both happen under the lock.
QMutex writesUnderWayLock;
QHash<QString, QString> writesUnderWay;  // record: temporary file
bool writesCutByTheEnd = false;

bool isUnderWay(const QString& record) {
    QMutexLocker lock(&writesUnderWayLock);
    return writesUnderWay.contains(record);
}

void setDone(const QString& record) {
    QMutexLocker lock(&writesUnderWayLock);
    writesUnderWay.remove(record);
}

// Makes the temporary file new (a file descriptor, or -1 with errno set; -2
// where the process's end has cut the writes), kept as under way.
int makePartial(const QString& record, const QString& partial) {
    QMutexLocker lock(&writesUnderWayLock);
    if (writesCutByTheEnd) return -2;
    const int fd = ::open(QFile::encodeName(partial).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) writesUnderWay.insert(record, partial);
    return fd;
}

// The record names the temporary file before it is made, then the file the
// write made (its device and inode), so that only that file is ever removed
// by it. A write whose record cannot be kept goes ahead all the same: what it
// leaves if cut short is a hidden file no one else's file is named like.
void recordWrite(const QString& record, const QString& partial, const struct stat* made = nullptr) {
    QDir().mkpath(stateFolder());
    QFile file(record);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    QByteArray text = QFile::encodeName(QFileInfo(partial).absoluteFilePath());
    if (made) text += '\n' + QByteArray::number(quint64(made->st_dev)) + ' ' + QByteArray::number(quint64(made->st_ino));
    file.write(text);
}

bool isPartialName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name.startsWith(QLatin1Char('.')) && name.endsWith(kPartialEnding);
}

// The record is outside input: only the file the write made is removed by
// what it names, under a temporary file's name: the same file (device and
// inode) where the record has it, else an empty one (made, nothing written
// yet, when the write was cut short). A symbolic link is no such file, and
// neither is the database under any name.
bool isLeftoverWrite(const QString& database, const QString& path, const QList<QByteArray>& made) {
    struct stat st {};
    if (!isPartialName(path) || ::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        namesDatabaseFile(database, path) || isDatabaseFile(database, path))
        return false;
    if (made.size() != 2) return st.st_size == 0;
    return made[0].toULongLong() == quint64(st.st_dev) && made[1].toULongLong() == quint64(st.st_ino);
}

// A new name for the temporary file of a write to the target, beside it.
QString newPartialPath(const QString& target) {
    const QFileInfo info(target);
    const QString random = QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, QLatin1Char('0'));
    return info.dir().filePath(QLatin1Char('.') + info.fileName().left(kNameKept) + QLatin1Char('.') + random +
                               kPartialEnding);
}

// The permissions of the file at the path, or `otherwise` where there is none.
mode_t permissionsOr(const QString& path, mode_t otherwise) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : otherwise;
}

BackupFailure syncFile(const QString& path) {
    if (const int error = flushToDisk(path, 0)) return failureOf(error);
    report(BackupStep::Flush, path);
    return BackupFailure::None;
}

// Where a file that has the target's name must stay, the rename refuses to
// replace it (or, on a file system that cannot say so, a link is made).
BackupFailure renameOver(const QString& from, const QString& to, Replace replace) {
    report(BackupStep::Rename, from);
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    QMutexLocker lock(&writesUnderWayLock);
    if (writesCutByTheEnd) return BackupFailure::Stopped;
    if (replace == Replace::Never) {
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST) return BackupFailure::Exists;
            if (errno != EINVAL && errno != ENOSYS) return failureOf(errno);
            if (::link(source.constData(), target.constData()) != 0)
                return errno == EEXIST ? BackupFailure::Exists : failureOf(errno);
            ::unlink(source.constData());
        }
    } else if (std::rename(source.constData(), target.constData()) != 0) {
        return failureOf(errno);
    }
    lock.unlock();
    syncFolderOf(to);
    return BackupFailure::None;
}

}  // namespace

BackupFailure failureOf(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return BackupFailure::FolderNotWritable;
    case ENOENT:
    case ENOTDIR:
        return BackupFailure::NoFolder;
    case EISDIR:
        return BackupFailure::TargetIsFolder;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return BackupFailure::DiskFull;
    default:
        return BackupFailure::Other;
    }
}

int flushToDisk(const QString& path, int flags) { return flushFromAHelper(QFile::encodeName(path), flags); }

bool syncFolderOf(const QString& path) { return flushToDisk(QFileInfo(path).absolutePath(), O_DIRECTORY) == 0; }

QString stateFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state)) state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/Kinfolio");
}

QString stateFileOf(const QString& database, const QString& what) {
    return stateFolder() + QLatin1Char('/') + keyedName(database, what);
}

void reportBackupStep(BackupStep step, const QString& path) { report(step, path); }

void watchBackupSteps(std::function<void(BackupStep, const QString& path)> watcher) {
    backupStepWatcher() = std::move(watcher);
}

bool isPartialOf(const QString& partial, const QString& target) {
    const QFileInfo info(target);
    return isPartialName(partial) && QFileInfo(partial).dir() == info.dir() &&
           QFileInfo(partial).fileName().startsWith(QLatin1Char('.') + info.fileName().left(kNameKept) + QLatin1Char('.'));
}

void removeLeftoverBackup(const QString& database) {
    const QString prefix = recordPrefix(database);
    const QStringList records = QDir(stateFolder()).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString& name : records) {
        if (name != prefix && !name.startsWith(prefix + QLatin1Char('-'))) continue;
        QFile record(QDir(stateFolder()).filePath(name));
        if (isUnderWay(record.fileName())) continue;
        if (!record.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> lines = record.readAll().split('\n');
        record.close();
        const QString partial = QFile::decodeName(lines.value(0));
        if (isLeftoverWrite(database, partial, lines.value(1).split(' '))) QFile::remove(partial);
        record.remove();
    }
}

BackupResult writeBeside(const QString& database, const QString& target,
                         const std::function<BackupFailure(const QString& partial)>& write, Replace replace) {
    // The target may not be the database or a file SQLite keeps beside it,
    // by its name, by a symbolic link (one that leads nowhere yet included)
    // or as a hard link to one.
    if (namesDatabaseFile(database, target) || isDatabaseFile(database, target)) return {BackupFailure::SameFile};
    if (QFileInfo(target).isDir()) return {BackupFailure::TargetIsFolder};
    removeLeftoverBackup(database);
    // A mode for the file the target's name leads to, read before anything
    // is made: a file replaced keeps its permissions; a new one is readable by all.
    const mode_t mode = permissionsOr(target, 0644);
    // The temporary file is made new under a name of its own (never a file
    // that has it already), its record kept meanwhile.
    QString partial, record;
    for (int tries = 0;; ++tries) {
        partial = newPartialPath(target);
        if (namesDatabaseFile(database, partial)) continue;
        record = writeRecord(database, partial);
        recordWrite(record, partial);
        const int fd = makePartial(record, partial);
        const int error = errno;
        if (fd >= 0) {
            struct stat made {};
            if (::fstat(fd, &made) == 0) recordWrite(record, partial, &made);
            ::close(fd);
            break;
        }
        QFile::remove(record);
        if (fd == -2) return {BackupFailure::Stopped};
        if (error != EEXIST || tries >= 8) return {failureOf(error)};
    }
    struct UnderWay {
        const QString& record;
        ~UnderWay() { setDone(record); }
    } underWay{record};
    BackupFailure why = write(partial);
    if (why == BackupFailure::None) why = syncFile(partial);
    if (why == BackupFailure::None && ::chmod(QFile::encodeName(partial).constData(), mode) != 0)
        why = failureOf(errno);
    if (why == BackupFailure::None) why = renameOver(partial, target, replace);
    if (why != BackupFailure::None) QFile::remove(partial);
    QFile::remove(record);
    return {why};
}

namespace {
std::thread& removalOfWritesCutShort() {
    static auto* removal = new std::thread;
    return *removal;
}
}  // namespace

void removeWritesCutShortByTheEnd() {
    QList<QByteArray> files;
    {
        QMutexLocker lock(&writesUnderWayLock);
        if (std::exchange(writesCutByTheEnd, true)) return;
        for (auto it = writesUnderWay.cbegin(); it != writesUnderWay.cend(); ++it)
            files << QFile::encodeName(it.value()) << QFile::encodeName(it.key());
        writesUnderWay.clear();
    }
    if (files.isEmpty()) return;
    // Their last close, where the system frees what they hold, falls after
    // the process's end.
    holdFilesPastTheEnd(files);
    // The removal of a name may wait for the file system's journal:
    // meanwhile the end goes on.
    try {
        removalOfWritesCutShort() = std::thread([files] {
            for (const QByteArray& file : files) ::unlink(file.constData());
        });
    } catch (const std::system_error&) {
        for (const QByteArray& file : files) ::unlink(file.constData());
    }
}

void awaitWritesCutShortRemoved() {
    if (removalOfWritesCutShort().joinable()) removalOfWritesCutShort().join();
}

BackupResult writeBesideThrough(const QString& database, const QString& target,
                                const std::function<bool(QIODevice& out)>& write) {
    return writeBeside(database, target, [&](const QString& partial) {
        // The file the write made, never one made again by its name.
        QFile out(partial);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::ExistingOnly)) return failureOf(errno);
        errno = 0;
        if (!write(out)) return BackupFailure::Unreadable;
        if (!out.flush() || out.error() != QFileDevice::NoError) {
            const int error = errno;
            return error ? failureOf(error) : BackupFailure::Other;
        }
        return BackupFailure::None;
    });
}

}  // namespace platform

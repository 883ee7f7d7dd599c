#include "platform/data/fileBeside.h"

#include "platform/data/databaseFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const QString kPartialSuffix = QStringLiteral(".partial");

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
// written on a thread while a backup runs): they are not leftovers.
QMutex writesUnderWayLock;
QSet<QString> writesUnderWay;

bool isUnderWay(const QString& record) {
    QMutexLocker lock(&writesUnderWayLock);
    return writesUnderWay.contains(record);
}

void setUnderWay(const QString& record, bool underWay) {
    QMutexLocker lock(&writesUnderWayLock);
    if (underWay)
        writesUnderWay.insert(record);
    else
        writesUnderWay.remove(record);
}

// A write whose record cannot be kept goes ahead all the same: what it leaves
// if cut short is replaced by the next write to the same target.
void recordWrite(const QString& record, const QString& partial) {
    QDir().mkpath(stateFolder());
    QFile file(record);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QFile::encodeName(QFileInfo(partial).absoluteFilePath()));
}

// The record is outside input: only a file that really is a temporary file
// of such a write is removed by what it names. A symbolic link is no such
// file, and neither is the database under any name.
bool isLeftoverWrite(const QString& database, const QString& path) {
    struct stat st {};
    return path.endsWith(kPartialSuffix) && ::lstat(QFile::encodeName(path).constData(), &st) == 0 &&
           S_ISREG(st.st_mode) && !namesDatabaseFile(database, path) && !isDatabaseFile(database, path);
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

int flushToDisk(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | flags);
    const int error = fd < 0 || ::fsync(fd) != 0 ? errno : 0;
    if (fd >= 0) ::close(fd);
    return error;
}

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

QString partialBackupPath(const QString& target) { return target + kPartialSuffix; }

void removeLeftoverBackup(const QString& database) {
    const QString prefix = recordPrefix(database);
    const QStringList records = QDir(stateFolder()).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString& name : records) {
        if (name != prefix && !name.startsWith(prefix + QLatin1Char('-'))) continue;
        QFile record(QDir(stateFolder()).filePath(name));
        if (isUnderWay(record.fileName())) continue;
        if (!record.open(QIODevice::ReadOnly)) continue;
        const QString partial = QFile::decodeName(record.readAll());
        record.close();
        if (isLeftoverWrite(database, partial)) QFile::remove(partial);
        record.remove();
    }
}

BackupResult writeBeside(const QString& database, const QString& target,
                         const std::function<BackupFailure(const QString& partial)>& write, Replace replace) {
    // Neither the temporary file nor the target may be an entry of the
    // database or of a file SQLite keeps beside it, nor lead to one. A hard
    // link to the database may be replaced: that leaves the database's own
    // entry and inode as they were.
    const QString partial = partialBackupPath(target);
    if (namesDatabaseFile(database, target) || namesDatabaseFile(database, partial)) return {BackupFailure::SameFile};
    if (QFileInfo(target).isDir()) return {BackupFailure::TargetIsFolder};
    // The file is written under one fixed name beside the target, so that
    // what a crash left there is replaced by the next write, not left behind.
    const QString record = writeRecord(database, partial);
    if (isUnderWay(record)) return {BackupFailure::Other};  // the same target, from another thread
    removeLeftoverBackup(database);
    if (QFileInfo(partial).isFile() && !QFile::remove(partial)) return {failureOf(errno)};
    setUnderWay(record, true);
    struct UnderWay {
        const QString& record;
        ~UnderWay() { setUnderWay(record, false); }
    } underWay{record};
    recordWrite(record, partial);
    // A file replaced keeps its permissions; a new one is readable by all.
    const mode_t mode = permissionsOr(target, 0644);
    const int fd = ::open(QFile::encodeName(partial).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const BackupFailure why = failureOf(errno);
        QFile::remove(record);  // what has the temporary name is not this run's
        return {why};
    }
    ::close(fd);
    BackupFailure why = write(partial);
    if (why == BackupFailure::None) why = syncFile(partial);
    if (why == BackupFailure::None && ::chmod(QFile::encodeName(partial).constData(), mode) != 0)
        why = failureOf(errno);
    if (why == BackupFailure::None) why = renameOver(partial, target, replace);
    if (why != BackupFailure::None) QFile::remove(partial);
    QFile::remove(record);
    return {why};
}

BackupResult writeBesideThrough(const QString& database, const QString& target,
                                const std::function<bool(QIODevice& out)>& write) {
    return writeBeside(database, target, [&](const QString& partial) {
        QFile out(partial);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return failureOf(errno);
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

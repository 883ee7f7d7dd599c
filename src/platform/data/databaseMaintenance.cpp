#include "platform/data/databaseMaintenance.h"

#include "platform/core/clock.h"
#include "platform/data/database.h"
#include "platform/data/databaseFile.h"
#include "platform/data/fileCheck.h"
#include "platform/data/fileState.h"
#include "platform/data/job.h"
#include "platform/data/salvage.h"
#include "platform/data/sqliteCalls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <set>
#include <stop_token>
#include <sqlite3.h>
#include <sys/stat.h>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

using namespace sqlite;

// ---------------------------------------------------------------- small SQLite helpers

// A connection of the command's own beside its job's (a backup's target, a
// salvaged copy) waits this long for another program's lock; the job's own
// connections wait as every job's do (lockWaitMs, unless stopped).
constexpr int kLockWaitMs = 1000;

bool openOn(Connection& c, const QString& path, int flags) {
    const QByteArray name = path.isEmpty() ? QByteArray() : QFile::encodeName(path);
    if (sqlite3_open_v2(name.constData(), &c.db, flags, nullptr) != SQLITE_OK) return false;
    sqlite3_busy_timeout(c.db, kLockWaitMs);
    return true;
}

bool isBusy(int rc) { return troubleOfCode(rc, true) == FileTrouble::InUse; }
bool isDamage(int rc) { return troubleOfCode(rc, true) == FileTrouble::Damaged; }



// Why SQLite could not write a file, from what the system said.
BackupFailure writeFailureOf(sqlite3* db, int rc) {
    if ((rc & 0xff) == SQLITE_FULL) return BackupFailure::DiskFull;
    const BackupFailure why = failureOf(sqlite3_system_errno(db));
    return why == BackupFailure::Other && (rc & 0xff) == SQLITE_READONLY ? BackupFailure::FolderNotWritable : why;
}

// Pages copied at each step of a copy through SQLite's backup API: a stop
// between two steps ends it within a few milliseconds.
constexpr int kPagesAStep = 1024;

// Copies the database of `from` into `to` through SQLite's backup API, a
// step at a time, until done, failed or stopped (SQLITE_INTERRUPT).
int copyPages(sqlite3* to, sqlite3* from, const JobRun& run) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) return sqlite3_errcode(to);
    int rc = SQLITE_OK;
    while (rc == SQLITE_OK) rc = run.stopRequested() ? SQLITE_INTERRUPT : sqlite3_backup_step(backup, kPagesAStep);
    // Cut short, the write into `to` is rolled back.
    sqlite3_backup_finish(backup);
    return rc;
}

// A consistent copy of the whole database (the file, or the salvaged copy
// the pages read of a file found damaged) into an empty file, on the job's
// thread. The database is held by one read from the first page copied to
// the last, so the copy is of one moment.
BackupFailure backUpInto(JobRun& run, const QByteArray& source, int flags, const QString& destination) {
    sqlite3* from = run.open(source, flags);
    if (!from) return run.stopRequested() ? BackupFailure::Stopped : BackupFailure::Unreadable;
    int rc = exec(from, "BEGIN");
    if (rc == SQLITE_OK) rc = exec(from, "SELECT count(*) FROM sqlite_schema");
    if (run.stopRequested()) return BackupFailure::Stopped;
    if (isDamage(rc)) return BackupFailure::Unreadable;
    if (rc != SQLITE_OK) return BackupFailure::Other;
    Connection to;
    if (!openOn(to, destination, SQLITE_OPEN_READWRITE)) return writeFailureOf(to.db, SQLITE_CANTOPEN);
    // A copy cut short is thrown away whole: it needs no journal, and no
    // flush of SQLite's own (the file is flushed whole before its rename).
    rc = exec(to.db, "PRAGMA journal_mode = OFF");
    if (rc == SQLITE_OK) rc = exec(to.db, "PRAGMA synchronous = OFF");
    if (rc != SQLITE_OK) return writeFailureOf(to.db, rc);
    rc = copyPages(to.db, from, run);
    exec(from, "COMMIT");  // the read ends: writers beside it go on
    if (rc == SQLITE_DONE) return BackupFailure::None;
    if (run.stopRequested()) return BackupFailure::Stopped;
    if (isDamage(rc)) return BackupFailure::Unreadable;
    return writeFailureOf(to.db, rc);
}

}  // namespace

BackupResult backUpDatabase(const QString& database, const QString& target) {
    // The database is opened as the pages open it: a file in trouble is
    // refused, a save cut short rolled back, and a file found damaged is
    // read from its salvaged copy.
    try {
        Database from(database);
        from.handle();
    } catch (const DbError&) {
        return {BackupFailure::Unreadable};
    }
    const QByteArray copy = notWritten(database) == NotWritten::Damaged ? salvagedCopy(database) : QByteArray();
    const QByteArray source = copy.isEmpty() ? QFile::encodeName(database) : copy;
    const int flags = !copy.isEmpty()            ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI
                      : mayWriteFile(database) ? SQLITE_OPEN_READWRITE
                                               : SQLITE_OPEN_READONLY;
    BackupResult done;
    const bool ended = awaitWorkBeside([&](JobRun& run) {
        done = writeBeside(database, target,
                           [&](const QString& partial) { return backUpInto(run, source, flags, partial); });
    });
    return ended ? done : BackupResult{BackupFailure::Stopped};
}

// ---------------------------------------------------------------- compaction

QString damagedCopyName(const QString& database, int nth) {
    const QFileInfo info(database);
    const QString today = clock::today().toString(Qt::ISODate);
    const QString mark = nth == 1 ? today : QStringLiteral("%1, %2").arg(today).arg(nth);
    return info.dir().filePath(QStringLiteral("%1 (damaged %2).%3").arg(info.completeBaseName(), mark, info.suffix()));
}

namespace {

// Whether a new file can be made in the file's folder (one is made and
// removed at once).

Compaction failedWith(CompactFailure why) {
    Compaction c;
    c.failure = why;
    return c;
}

// ---------------------------------------------------------------- repair: keeping the damaged file

// The file SQLite's connection holds and its size, read through SQLite's own
// handle: the locks SQLite holds on it stay (closing another descriptor of
// the file in this process would drop them).
struct HeldFile {
    sqlite3_file* file = nullptr;
    sqlite3_int64 size = 0;
    explicit HeldFile(sqlite3* db) {
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
            !file->pMethods || file->pMethods->xFileSize(file, &size) != SQLITE_OK)
            file = nullptr;
    }
    bool ok() const { return file != nullptr; }
    // Hands the file's bytes to `take` a block at a time, from the start;
    // false where a block could not be read or `take` refused it.
    bool read(const std::function<bool(const char* bytes, int n)>& take) const {
        std::vector<char> buffer(1 << 20);
        for (sqlite3_int64 at = 0; at < size;) {
            const int n = int(std::min<sqlite3_int64>(sqlite3_int64(buffer.size()), size - at));
            if (file->pMethods->xRead(file, buffer.data(), n, at) != SQLITE_OK || !take(buffer.data(), n)) return false;
            at += n;
        }
        return true;
    }
};

// Whether the file at `kept` holds the held file byte for byte.
bool holdsTheSameBytes(const QString& kept, const HeldFile& held) {
    QFile copy(kept);
    if (copy.size() != held.size || !copy.open(QIODevice::ReadOnly)) return false;
    return held.read([&](const char* bytes, int n) { return QByteArrayView(copy.read(n)) == QByteArrayView(bytes, n); }) &&
           copy.atEnd();
}

// A copy an earlier repair kept of the file as the held file is now: a file
// of its own (neither a link nor the database under another name) under a
// name of those damagedCopyName gives, on any day.
QString keptAlready(const QString& database, const HeldFile& held) {
    const QFileInfo info(database);
    const QString first = QFileInfo(damagedCopyName(database, 1)).fileName();
    const QString begins = first.left(first.indexOf(QLatin1String(" (damaged ")) + 10);
    const QString ends = QStringLiteral(").") + info.suffix();
    const QDir folder = info.dir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name)) {
        if (!name.startsWith(begins) || !name.endsWith(ends)) continue;
        const QString kept = folder.filePath(name);
        if (!isDatabaseFile(database, kept) && holdsTheSameBytes(kept, held)) return kept;
    }
    return {};
}

// The first name from the nth on that no file has, of the first thousand;
// nothing where each is taken.
constexpr int kDamagedCopyNames = 1000;
QString freeDamagedCopyName(const QString& database, int* nth) {
    for (; *nth < kDamagedCopyNames; ++*nth) {
        const QString kept = damagedCopyName(database, *nth);
        if (!QFileInfo(kept).exists() && !QFileInfo(kept).isSymLink()) return kept;
    }
    return {};
}

// Copies the damaged file byte for byte beside it, under a name no file has
// yet, unless an earlier repair kept it as it is already. The copy is written
// under a temporary name, flushed and given its name only once whole (never
// over a file that took the name meanwhile); one cut short is removed at the
// next start or write beside the database, as a backup cut short is.
Compaction keepDamaged(sqlite3* db, const QString& path, const JobRun& run) {
    Compaction failed = failedWith(CompactFailure::CannotKeep);
    const HeldFile held(db);
    if (!held.ok()) {
        failed.keepFailure = BackupFailure::Other;
        return failed;
    }
    Compaction done;
    done.damagedCopy = keptAlready(path, held);
    if (!done.damagedCopy.isEmpty()) return done;
    const auto copyBytes = [&](const QString& partial) {
        // The file the write made, never one made again by its name.
        QFile out(partial);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::ExistingOnly)) return failureOf(errno);
        BackupFailure why = BackupFailure::None;
        const bool read = held.read([&](const char* bytes, int n) {
            if (run.stopRequested()) {
                why = BackupFailure::Stopped;
                return false;
            }
            errno = 0;
            if (out.write(bytes, n) == n) return true;
            why = errno ? failureOf(errno) : BackupFailure::Other;
            return false;
        });
        if (why != BackupFailure::None) return why;
        if (!read) return BackupFailure::Unreadable;
        errno = 0;
        if (!out.flush()) return errno ? failureOf(errno) : BackupFailure::Other;
        return BackupFailure::None;
    };
    for (int nth = 1; nth < kDamagedCopyNames; ++nth) {
        const QString kept = freeDamagedCopyName(path, &nth);
        if (kept.isEmpty()) break;
        const BackupResult written = writeBeside(path, kept, copyBytes, Replace::Never);
        if (written.failure == BackupFailure::Exists) continue;
        if (!written.ok()) {
            failed.keepFailure = written.failure;
            return failed;
        }
        done.damagedCopy = kept;
        return done;
    }
    failed.keepFailure = BackupFailure::Other;
    return failed;
}

// The salvage the pages read of a file found damaged, ended by now: what it
// found, the file's change counter when it began, and its copy (nothing
// where none was made).
struct Salvaged {
    SalvageCounts counts;
    quint32 madeFrom = 0;
    QByteArray copy;
};

// The damaged file is kept beside it, the salvaged copy (made anew where
// another program changed the file since the pages' copy was made) is
// checked, and the copy is written back into the file with the backup API:
// the file's write lock is held from before the salvage is compared to the
// file until the connection closes, past the write-back's own commit. On the
// job's thread: stopped, what was begun is undone (a kept copy cut short
// goes, the write-back is rolled back) and the file stays as it was.
Compaction repair(JobRun& run, const QString& path, Salvaged pages) {
    sqlite3* const file = run.open(QFile::encodeName(path), SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI);
    if (!file) return failedWith(run.stopRequested() ? CompactFailure::Stopped : CompactFailure::Other);
    // A header that counts more pages than the file has stops no read (nor
    // the write back, which sets the count anew).
    exec(file, "PRAGMA writable_schema = ON");
    // The lock, once taken, is kept until the connection closes.
    exec(file, "PRAGMA locking_mode = EXCLUSIVE");
    const int rc = exec(file, "BEGIN EXCLUSIVE");
    if (run.stopRequested()) return failedWith(CompactFailure::Stopped);
    if (rc != SQLITE_OK) return failedWith(isBusy(rc) ? CompactFailure::Busy
                                 : isDamage(rc) ? CompactFailure::Unreadable
                                                : CompactFailure::Other);
    // The salvage the pages read is of the file as it is, unless another
    // program changed the file since: what it found refuses the repair
    // before anything is kept.
    SalvageCounts salvaged = pages.counts;
    const bool salvageCurrent = pages.madeFrom == changeCounterOf(file);
    if (salvageCurrent && salvaged.read == 0) return failedWith(CompactFailure::Unreadable);
    if (salvageCurrent && !salvaged.made) return failedWith(CompactFailure::NotSound);
    QByteArray copyUri = salvageCurrent ? pages.copy : QByteArray();
    const bool copyCurrent = !copyUri.isEmpty();
    // The damaged file is kept as it is on the disk before this connection's
    // commit (which sets a wrong count of pages in its header right).
    Compaction done = keepDamaged(file, path, run);
    if (run.stopRequested()) return failedWith(CompactFailure::Stopped);
    if (!done.ok()) return done;
    if (exec(file, "COMMIT") != SQLITE_OK) return failedWith(CompactFailure::Other);
    Connection fresh;  // keeps a copy made here while it is written back
    if (!copyCurrent) {
        static std::atomic<int> made = 0;
        copyUri = "file:/kinfolio-repair-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(++made) +
                  "?vfs=memdb";
        if (!openOn(fresh, QString::fromUtf8(copyUri), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI))
            return failedWith(CompactFailure::Other);
        salvaged = salvageInto(file, copyUri, run.stopToken());
        if (run.stopRequested()) return failedWith(CompactFailure::Stopped);
    }
    if (salvaged.read == 0) return failedWith(CompactFailure::Unreadable);
    if (!salvaged.made) return failedWith(CompactFailure::NotSound);
    Connection copy;
    // The copy passed SQLite's check as it was made (SalvageCounts::made).
    if (!openOn(copy, QString::fromUtf8(copyUri), SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI))
        return failedWith(CompactFailure::Other);

    done.repaired = true;
    done.unreadable = salvaged.unreadable;
    done.inPart = salvaged.inPart;
    done.uncounted = salvaged.uncounted;
    reportBackupStep(BackupStep::WriteBack, path);
    // Written back in one transaction of the file's, a step at a time: cut
    // short, SQLite's journal leaves the file as it was.
    const int step = copyPages(file, copy.db, run);
    if (run.stopRequested()) return failedWith(CompactFailure::Stopped);
    // The file now holds, page for page, the copy that passed SQLite's check.
    if (step != SQLITE_DONE) {
        done.failure = CompactFailure::Other;
        done.keepFailure = writeFailureOf(file, step);
    }
    return done;
}

// Compacts the file with SQLite's own VACUUM, on the job's thread; a stop
// interrupts it, and SQLite leaves the file as it was. `damaged`: VACUUM met
// damage the check did not see.
Compaction vacuum(JobRun& run, const QString& path, bool* damaged) {
    sqlite3* const c = run.open(QFile::encodeName(path), SQLITE_OPEN_READWRITE);
    if (!c) return failedWith(run.stopRequested() ? CompactFailure::Stopped : CompactFailure::Other);
    const int rc = exec(c, "VACUUM");
    if (run.stopRequested()) return failedWith(CompactFailure::Stopped);
    if (rc == SQLITE_OK) return {};
    *damaged = isDamage(rc);
    Compaction failed = failedWith(isBusy(rc) ? CompactFailure::Busy : CompactFailure::Other);
    if (!isBusy(rc)) failed.keepFailure = writeFailureOf(c, rc);
    // SQLite could not open its journal beside the file: the system's last
    // word is not always why.
    if ((rc & 0xff) == SQLITE_CANTOPEN && !folderTakesFiles(path)) failed.keepFailure = BackupFailure::FolderNotWritable;
    return failed;
}

// Runs the work beside the window (awaitWorkBeside): stopped, it says so,
// whatever the work had done.
Compaction besideTheWindow(const std::function<Compaction(JobRun&)>& work) {
    Compaction done;
    if (!awaitWorkBeside([&](JobRun& run) { done = work(run); })) return failedWith(CompactFailure::Stopped);
    return done;
}

}  // namespace

QString damagedCopyFor(const QString& database) {
    Connection c;
    if (openOn(c, database, SQLITE_OPEN_READONLY)) {
        if (const HeldFile held(c.db); held.ok())
            if (QString kept = keptAlready(database, held); !kept.isEmpty()) return kept;
    }
    int nth = 1;
    const QString free = freeDamagedCopyName(database, &nth);
    return free.isEmpty() ? damagedCopyName(database, 1) : free;
}

bool folderTakesFiles(const QString& path) {
    QByteArray name = QFile::encodeName(QFileInfo(path).absolutePath()) + "/.kinfolio-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(name.constData());
    return true;
}

Compaction compactDatabase(const QString& path) {
    // What the check of the whole file finds decides between the two.
    finishBackgroundChecks();
    // Every connection of the program reopens on its next use; one in the
    // middle of a change keeps it, and nothing is compacted.
    if (!Database::closeAll()) return failedWith(CompactFailure::InUse);
    if (notWritten(path) != NotWritten::Damaged) {
        bool damaged = false;
        const Compaction vacuumed = besideTheWindow([&](JobRun& run) { return vacuum(run, path, &damaged); });
        if (!damaged || vacuumed.failure == CompactFailure::Stopped) return vacuumed;
        // Damage the check did not see: nothing more is written to the file,
        // and it is repaired as one found damaged.
        stopWriting(path, NotWritten::Damaged);
    }
    // The salvage the pages read (made once, on its own thread) is waited for.
    Salvaged pages;
    pages.copy = salvagedCopy(path);
    pages.counts = salvageCounts(path, &pages.madeFrom);
    if (!Database::closeAll()) return failedWith(CompactFailure::InUse);
    Compaction done = besideTheWindow([&](JobRun& run) { return repair(run, path, pages); });
    if (done.ok()) forgetNotWritten(path);  // every page of the file was written and checked anew
    return done;
}

}  // namespace platform

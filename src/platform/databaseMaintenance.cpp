#include "databaseMaintenance.h"

#include "clock.h"
#include "database.h"
#include "fileState.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace platform {

namespace {

// ---------------------------------------------------------------- small SQLite helpers

// A connection of the command's own, closed when it goes.
struct Connection {
    sqlite3* db = nullptr;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { sqlite3_close_v2(db); }
};

// Another program's lock is waited for this long before the command gives up.
constexpr int kLockWaitMs = 1000;

bool openOn(Connection& c, const QString& path, int flags) {
    const QByteArray name = path.isEmpty() ? QByteArray() : QFile::encodeName(path);
    if (sqlite3_open_v2(name.constData(), &c.db, flags, nullptr) != SQLITE_OK) return false;
    sqlite3_busy_timeout(c.db, kLockWaitMs);
    return true;
}

int exec(sqlite3* db, const QByteArray& sql) { return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr); }

bool isBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }
bool isDamage(int rc) { return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB; }

class Query {
public:
    Query(sqlite3* db, const QByteArray& sql) {
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
    }
    ~Query() { sqlite3_finalize(m_stmt); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    bool prepared() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }
    // SQLITE_ROW, SQLITE_DONE or the error; an unprepared query is an error.
    int step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
    QByteArray text(int i) const {
        return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i)), sqlite3_column_bytes(m_stmt, i));
    }
    qint64 integer(int i) const { return sqlite3_column_int64(m_stmt, i); }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

QByteArray firstText(sqlite3* db, const QByteArray& sql) {
    Query q(db, sql);
    return q.step() == SQLITE_ROW ? q.text(0) : QByteArray();
}

bool passesIntegrityCheck(sqlite3* db) { return firstText(db, "PRAGMA integrity_check") == "ok"; }

QByteArray quoted(const QByteArray& name) { return '"' + QByteArray(name).replace('"', "\"\"") + '"'; }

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

// Why SQLite could not write a file, from what the system said.
BackupFailure writeFailureOf(sqlite3* db, int rc) {
    if ((rc & 0xff) == SQLITE_FULL) return BackupFailure::DiskFull;
    const BackupFailure why = failureOf(sqlite3_system_errno(db));
    return why == BackupFailure::Other && (rc & 0xff) == SQLITE_READONLY ? BackupFailure::FolderNotWritable : why;
}

bool syncFolderOf(const QString& path) {
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// ---------------------------------------------------------------- backup

std::function<void(BackupStep, const QString&)>& backupStepWatcher() {
    static std::function<void(BackupStep, const QString&)> watcher;
    return watcher;
}

void report(BackupStep step, const QString& path) {
    if (backupStepWatcher()) backupStepWatcher()(step, path);
}

// The user's folder for what the program keeps between runs
// ($XDG_STATE_HOME/Kinfolio, by default ~/.local/state/Kinfolio).
QString stateFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state)) state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/Kinfolio");
}

// While a backup is written, the name of its temporary file is kept in the
// state folder under the database it copies, so that what a backup cut short
// left behind is found wherever it was going; only the target need be
// writable.
QString backupRecord(const QString& database) {
    const QByteArray key = QCryptographicHash::hash(QFile::encodeName(QFileInfo(database).absoluteFilePath()),
                                                    QCryptographicHash::Sha1)
                               .toHex()
                               .left(16);
    return stateFolder() + QStringLiteral("/backup-in-progress-") + QString::fromLatin1(key);
}

// A backup whose record cannot be kept goes ahead all the same: what it
// leaves if cut short is replaced by the next backup to the same file.
void recordBackup(const QString& database, const QString& partial) {
    QDir().mkpath(stateFolder());
    QFile record(backupRecord(database));
    if (record.open(QIODevice::WriteOnly | QIODevice::Truncate)) record.write(QFile::encodeName(partial));
}

// A consistent copy of the whole database into an empty file.
BackupFailure backUpInto(const QString& source, const QString& destination) {
    try {
        Database from(source);
        Connection to;
        if (!openOn(to, destination, SQLITE_OPEN_READWRITE)) return writeFailureOf(to.db, SQLITE_CANTOPEN);
        // A copy cut short is thrown away whole: it needs no journal.
        int rc = exec(to.db, "PRAGMA journal_mode = OFF");
        if (rc != SQLITE_OK) return writeFailureOf(to.db, rc);
        sqlite3_backup* backup = sqlite3_backup_init(to.db, "main", from.handle(), "main");
        if (!backup) return BackupFailure::Other;
        rc = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        if (rc == SQLITE_DONE) return BackupFailure::None;
        if (isDamage(rc)) return BackupFailure::Unreadable;
        return writeFailureOf(to.db, rc);
    } catch (const DbError&) {
        return BackupFailure::Unreadable;
    }
}

BackupFailure syncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        return failureOf(error);
    }
    ::close(fd);
    report(BackupStep::Flush, path);
    return BackupFailure::None;
}

BackupFailure renameOver(const QString& from, const QString& to) {
    report(BackupStep::Rename, from);
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return failureOf(errno);
    syncFolderOf(to);
    return BackupFailure::None;
}

}  // namespace

void watchBackupSteps(std::function<void(BackupStep, const QString& path)> watcher) {
    backupStepWatcher() = std::move(watcher);
}

bool sameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

QString partialBackupPath(const QString& target) { return target + QStringLiteral(".partial"); }

void removeLeftoverBackup(const QString& database) {
    QFile record(backupRecord(database));
    if (!record.open(QIODevice::ReadOnly)) return;
    const QString partial = QFile::decodeName(record.readAll());
    record.close();
    if (!partial.isEmpty()) {
        QFile::remove(partial);
        QFile::remove(partial + QStringLiteral("-journal"));
    }
    record.remove();
}

BackupResult backUpDatabase(const QString& database, const QString& target) {
    if (sameFile(database, target)) return {BackupFailure::SameFile};
    if (QFileInfo(target).isDir()) return {BackupFailure::TargetIsFolder};
    // The copy is written under one fixed name beside the target, so that
    // what a crash left there is replaced by the next backup, not left behind.
    removeLeftoverBackup(database);
    const QString partial = partialBackupPath(target);
    if (QFileInfo(partial).isFile() && !QFile::remove(partial)) return {failureOf(errno)};
    recordBackup(database, partial);
    // A file replaced keeps its permissions; a new one is readable by all.
    struct stat existing {};
    const mode_t mode =
        ::stat(QFile::encodeName(target).constData(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    const int fd = ::open(QFile::encodeName(partial).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const BackupFailure why = failureOf(errno);
        removeLeftoverBackup(database);
        return {why};
    }
    ::close(fd);
    BackupFailure why = backUpInto(database, partial);
    if (why == BackupFailure::None) why = syncFile(partial);
    if (why == BackupFailure::None && ::chmod(QFile::encodeName(partial).constData(), mode) != 0)
        why = failureOf(errno);
    if (why == BackupFailure::None) why = renameOver(partial, target);
    if (why != BackupFailure::None) QFile::remove(partial);
    QFile::remove(backupRecord(database));
    return {why};
}

// ---------------------------------------------------------------- compaction

QString damagedCopyName(const QString& database, int nth) {
    const QFileInfo info(database);
    const QString today = clock::today().toString(Qt::ISODate);
    const QString mark = nth == 1 ? today : QStringLiteral("%1, %2").arg(today).arg(nth);
    return info.dir().filePath(QStringLiteral("%1 (damaged %2).%3").arg(info.completeBaseName(), mark, info.suffix()));
}

namespace {

Compaction failedWith(CompactFailure why) {
    Compaction c;
    c.failure = why;
    return c;
}

// ---------------------------------------------------------------- repair: reading past damage

struct SchemaEntry {
    QByteArray type, name, table, sql;
};

std::vector<SchemaEntry> schemaOf(sqlite3* db, bool* read) {
    std::vector<SchemaEntry> entries;
    // With the indexes SQLite made for a key or UNIQUE (no SQL of their
    // own): each is one more path to the rows.
    Query q(db, "SELECT type, name, tbl_name, ifnull(sql, '') FROM sqlite_schema ORDER BY rowid");
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) entries.push_back({q.text(0), q.text(1), q.text(2), q.text(3)});
    *read = rc == SQLITE_DONE;
    return entries;
}

// The schema of the damaged file, or where its own cannot be read the one a
// new database file has.
std::vector<SchemaEntry> schemaToRebuild(sqlite3* damaged, const QString& schemaSql) {
    bool read = false;
    std::vector<SchemaEntry> entries = schemaOf(damaged, &read);
    if (read) return entries;
    Connection fresh;
    if (!openOn(fresh, QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) ||
        exec(fresh.db, schemaSql.toUtf8()) != SQLITE_OK)
        return {};
    return schemaOf(fresh.db, &read);
}

bool isInternal(const SchemaEntry& e) { return e.name.startsWith("sqlite_"); }
bool isVirtual(const SchemaEntry& e) { return e.sql.trimmed().toUpper().startsWith("CREATE VIRTUAL"); }
bool givesKeysOnce(const SchemaEntry& e) { return e.sql.toUpper().contains("AUTOINCREMENT"); }
// A table whose rows are copied: SQLite's own tables and virtual ones are not.
bool isCopied(const SchemaEntry& e) { return e.type == "table" && !isInternal(e) && !isVirtual(e); }

struct TableSalvage {
    qint64 read = 0;
    qint64 unreadable = 0;
    qint64 largestKey = std::numeric_limits<qint64>::min();
};

// Copies rows of a table from the damaged file into the new copy, one by one.
class TableCopy {
public:
    TableCopy(sqlite3* from, sqlite3* to, const QByteArray& table) : m_from(from), m_table(quoted(table)) {
        // The columns as the new copy has them; an integer primary key is
        // the row's key and goes with it.
        QByteArrayList columns;
        Query info(to, "PRAGMA table_info(" + m_table + ")");
        QByteArray keyColumn;
        int keys = 0;
        while (info.step() == SQLITE_ROW) {
            columns << info.text(1);
            if (info.integer(5) > 0) {
                ++keys;
                if (info.text(2).toUpper() == "INTEGER") keyColumn = info.text(1);
            }
        }
        if (keys != 1) keyColumn.clear();
        m_withRowid = Query(from, "SELECT rowid FROM " + m_table + " LIMIT 0").prepared();
        QByteArrayList list;
        if (m_withRowid) list << "rowid";
        for (const QByteArray& c : std::as_const(columns))
            if (!m_withRowid || c != keyColumn) list << quoted(c);
        m_list = list.join(", ");
        QByteArrayList marks;
        for (qsizetype i = 0; i < list.size(); ++i) marks << "?";
        m_insert = std::make_unique<Query>(to, "INSERT INTO " + m_table + " (" + m_list + ") VALUES (" +
                                                   marks.join(", ") + ")");
    }

    bool withRowid() const { return m_withRowid; }

    // The table read forward from its first row, until the end or the first
    // row that cannot be read; whether it reached the end.
    bool copyForward(TableSalvage& s) {
        Query scan(m_from, "SELECT " + m_list + " FROM " + m_table + " NOT INDEXED");
        int rc;
        while ((rc = scan.step()) == SQLITE_ROW) {
            if (!insert(scan, s)) return false;
        }
        return rc == SQLITE_DONE;
    }

    // Every key one path through the file gives, up to where it cannot go on.
    void collectKeys(const QByteArray& path, std::vector<qint64>& keys) {
        Query scan(m_from, "SELECT rowid FROM " + m_table + ' ' + path);
        while (scan.step() == SQLITE_ROW) keys.push_back(scan.integer(0));
    }

    // A row read by its key; a key that leads to no row is none.
    void copyByKey(qint64 key, TableSalvage& s) {
        if (!m_byKey) m_byKey = std::make_unique<Query>(m_from, "SELECT " + m_list + " FROM " + m_table +
                                                                   " NOT INDEXED WHERE rowid = ?");
        sqlite3_reset(m_byKey->get());
        sqlite3_bind_int64(m_byKey->get(), 1, key);
        const int rc = m_byKey->step();
        if (rc == SQLITE_DONE) return;
        if (rc != SQLITE_ROW || !insert(*m_byKey, s)) {
            ++s.unreadable;
            s.largestKey = std::max(s.largestKey, key);
        }
    }

    bool copied(qint64 key) const { return m_copied.count(key) != 0; }

private:
    bool insert(const Query& row, TableSalvage& s) {
        sqlite3_stmt* ins = m_insert->get();
        if (!ins) return false;
        sqlite3_reset(ins);
        const int n = sqlite3_column_count(row.get());
        for (int i = 0; i < n; ++i) sqlite3_bind_value(ins, i + 1, sqlite3_column_value(row.get(), i));
        if (sqlite3_step(ins) != SQLITE_DONE) return false;
        ++s.read;
        if (m_withRowid) {
            const qint64 key = row.integer(0);
            m_copied.insert(key);
            s.largestKey = std::max(s.largestKey, key);
        }
        return true;
    }

    sqlite3* m_from;
    QByteArray m_table;
    QByteArray m_list;
    bool m_withRowid = true;
    std::unique_ptr<Query> m_insert;
    std::unique_ptr<Query> m_byKey;
    std::unordered_set<qint64> m_copied;
};

// Every row of the table SQLite can read, found by every path it can walk:
// the table forward and backward (rows after a damaged page are found from
// the end) and each index on it.
TableSalvage salvageTable(sqlite3* from, sqlite3* to, const QByteArray& table, const QByteArrayList& indexes) {
    TableSalvage s;
    TableCopy copy(from, to, table);
    const bool whole = copy.copyForward(s);
    if (!copy.withRowid()) {
        if (!whole) ++s.unreadable;  // how many is not known: at least one
        return s;
    }
    std::vector<qint64> keys;
    if (!whole) {
        copy.collectKeys("NOT INDEXED", keys);
        copy.collectKeys("NOT INDEXED ORDER BY rowid DESC", keys);
    }
    for (const QByteArray& index : indexes) copy.collectKeys("INDEXED BY " + quoted(index), keys);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (qint64 key : keys)
        if (!copy.copied(key)) copy.copyByKey(key, s);
    return s;
}

// The keys each AUTOINCREMENT table gave, as the damaged file recorded them;
// what cannot be read is left out.
std::map<QByteArray, qint64> sequenceOf(sqlite3* db) {
    std::map<QByteArray, qint64> seq;
    Query q(db, "SELECT name, seq FROM sqlite_sequence");
    while (q.step() == SQLITE_ROW) seq[q.text(0)] = q.integer(1);
    return seq;
}

// No key is given twice: each table's sequence starts past every key the
// damaged file gave or holds, readable or not (`largest`, of the tables that
// give keys once).
void keepSequence(sqlite3* to, std::map<QByteArray, qint64> seq, const std::map<QByteArray, qint64>& largest) {
    for (const auto& [table, key] : largest) seq[table] = std::max(seq[table], key);
    Query update(to, "UPDATE sqlite_sequence SET seq = max(seq, ?1) WHERE name = ?2");
    Query insert(to, "INSERT INTO sqlite_sequence (name, seq) SELECT ?2, ?1 WHERE NOT EXISTS "
                     "(SELECT 1 FROM sqlite_sequence WHERE name = ?2) AND EXISTS "
                     "(SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?2)");
    for (const auto& [table, key] : seq) {
        for (Query* q : {&update, &insert}) {
            sqlite3_reset(q->get());
            sqlite3_bind_int64(q->get(), 1, key);
            sqlite3_bind_text(q->get(), 2, table.constData(), int(table.size()), SQLITE_TRANSIENT);
            q->step();
        }
    }
}

struct Salvage {
    bool made = false;
    qint64 read = 0;
    std::map<QString, qint64> unreadable;
};

// Builds in `to` (an empty database) a sound copy of every row of `from`
// SQLite can read: the tables, their rows, then indexes, views and triggers.
Salvage salvage(sqlite3* from, sqlite3* to, const QString& schemaSql) {
    Salvage result;
    const std::vector<SchemaEntry> schema = schemaToRebuild(from, schemaSql);
    if (schema.empty()) return result;
    const QByteArray pageSize = firstText(from, "PRAGMA page_size");
    const QByteArray userVersion = firstText(from, "PRAGMA user_version");
    if (!pageSize.isEmpty()) exec(to, "PRAGMA page_size = " + QByteArray::number(pageSize.toInt()));
    exec(to, "PRAGMA journal_mode = OFF");
    exec(to, "PRAGMA synchronous = OFF");
    if (exec(to, "BEGIN") != SQLITE_OK) return result;
    for (const SchemaEntry& e : schema)
        if (isCopied(e) && exec(to, e.sql) != SQLITE_OK) return result;
    std::map<QByteArray, qint64> largest;
    for (const SchemaEntry& e : schema) {
        if (!isCopied(e)) continue;
        QByteArrayList indexes;
        for (const SchemaEntry& i : schema)
            if (i.type == "index" && i.table == e.name) indexes << i.name;
        const TableSalvage s = salvageTable(from, to, e.name, indexes);
        result.read += s.read;
        if (s.unreadable > 0) result.unreadable[QString::fromUtf8(e.name)] = s.unreadable;
        if (givesKeysOnce(e) && s.largestKey != std::numeric_limits<qint64>::min()) largest[e.name] = s.largestKey;
    }
    keepSequence(to, sequenceOf(from), largest);
    for (const char* type : {"index", "view", "trigger"})
        for (const SchemaEntry& e : schema)
            if (e.type == type && !isInternal(e) && !e.sql.isEmpty()) exec(to, e.sql);
    if (!userVersion.isEmpty()) exec(to, "PRAGMA user_version = " + QByteArray::number(userVersion.toLongLong()));
    result.made = exec(to, "COMMIT") == SQLITE_OK && passesIntegrityCheck(to);
    return result;
}

// ---------------------------------------------------------------- repair: keeping the damaged file

// Copies the damaged file byte for byte beside it, under a name no file has
// yet, through SQLite's own handle on it: the lock SQLite holds stays (closing
// another descriptor of the file in this process would drop it).
Compaction keepDamaged(sqlite3* db, const QString& path) {
    Compaction failed = failedWith(CompactFailure::CannotKeep);
    sqlite3_file* file = nullptr;
    sqlite3_int64 size = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods ||
        file->pMethods->xFileSize(file, &size) != SQLITE_OK) {
        failed.keepFailure = BackupFailure::Other;
        return failed;
    }
    struct stat st {};
    const mode_t mode = ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0644;
    QString kept;
    int fd = -1;
    for (int nth = 1; nth < 1000 && fd < 0; ++nth) {
        kept = damagedCopyName(path, nth);
        fd = ::open(QFile::encodeName(kept).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        failed.keepFailure = failureOf(errno);
        return failed;
    }
    std::vector<char> buffer(1 << 20);
    int error = 0;
    for (sqlite3_int64 at = 0; at < size && !error;) {
        const int n = int(std::min<sqlite3_int64>(sqlite3_int64(buffer.size()), size - at));
        if (file->pMethods->xRead(file, buffer.data(), n, at) != SQLITE_OK) {
            error = EIO;
            break;
        }
        for (int done = 0; done < n;) {
            const ssize_t w = ::write(fd, buffer.data() + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                error = errno;
                break;
            }
            done += int(w);
        }
        at += n;
    }
    if (!error && ::fsync(fd) != 0) error = errno;
    ::close(fd);
    if (error || !syncFolderOf(kept)) {
        // Not a copy of the damaged file: it goes, and nothing is repaired.
        QFile::remove(kept);
        failed.keepFailure = failureOf(error ? error : EIO);
        return failed;
    }
    Compaction done;
    done.damagedCopy = kept;
    return done;
}

// The rows SQLite can read go into a sound copy, the damaged file is kept
// beside it, and the copy is written back into the file with the backup API:
// the file's write lock is held from the copy of its bytes to the end.
Compaction repair(const QString& path, const QString& schemaSql) {
    Connection file;
    if (!openOn(file, path, SQLITE_OPEN_READWRITE)) return failedWith(CompactFailure::Other);
    // The lock, once taken, is kept until the connection closes.
    exec(file.db, "PRAGMA locking_mode = EXCLUSIVE");
    const int rc = exec(file.db, "BEGIN EXCLUSIVE");
    if (rc != SQLITE_OK) return failedWith(isBusy(rc) ? CompactFailure::Busy
                                 : isDamage(rc) ? CompactFailure::Unreadable
                                                : CompactFailure::Other);
    if (exec(file.db, "COMMIT") != SQLITE_OK) return failedWith(CompactFailure::Other);

    Connection copy;  // SQLite's anonymous temporary file, gone when closed
    if (!openOn(copy, QString(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) return failedWith(CompactFailure::Other);
    const Salvage salvaged = salvage(file.db, copy.db, schemaSql);
    if (salvaged.read == 0) return failedWith(CompactFailure::Unreadable);
    if (!salvaged.made) return failedWith(CompactFailure::Other);

    Compaction done = keepDamaged(file.db, path);
    if (!done.ok()) return done;
    done.repaired = true;
    done.unreadable = salvaged.unreadable;
    sqlite3_backup* backup = sqlite3_backup_init(file.db, "main", copy.db, "main");
    const bool written = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
    if (backup) sqlite3_backup_finish(backup);
    if (!written || !passesIntegrityCheck(file.db)) done.failure = CompactFailure::Other;
    return done;
}

}  // namespace

Compaction compactDatabase(const QString& path, const QString& schemaSql) {
    // What the check of the whole file finds decides between the two.
    finishBackgroundChecks();
    // Every connection of the program reopens on its next use; one in the
    // middle of a change keeps it, and nothing is compacted.
    if (!Database::closeAll()) return failedWith(CompactFailure::InUse);
    const bool knownDamaged = notWritten(path) == NotWritten::Damaged;
    if (!knownDamaged) {
        Connection c;
        if (!openOn(c, path, SQLITE_OPEN_READWRITE)) return failedWith(CompactFailure::Other);
        const int rc = exec(c.db, "VACUUM");
        if (rc == SQLITE_OK) return {};
        if (!isDamage(rc)) return failedWith(isBusy(rc) ? CompactFailure::Busy : CompactFailure::Other);
        // Damage the check did not see: the file is repaired as one found damaged.
    }
    Compaction done = repair(path, schemaSql);
    if (done.ok())
        forgetNotWritten(path);  // every page of the file was written and checked anew
    else if (!knownDamaged)
        stopWriting(path, NotWritten::Damaged);
    return done;
}

}  // namespace platform

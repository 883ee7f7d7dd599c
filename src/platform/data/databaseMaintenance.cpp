#include "platform/data/databaseMaintenance.h"

#include "platform/core/clock.h"
#include "platform/data/database.h"
#include "platform/data/databaseFile.h"
#include "platform/data/fileCheck.h"
#include "platform/data/fileState.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <set>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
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

bool isBusy(int rc) { return troubleOfCode(rc, true) == FileTrouble::InUse; }
bool isDamage(int rc) { return troubleOfCode(rc, true) == FileTrouble::Damaged; }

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

// Why SQLite could not write a file, from what the system said.
BackupFailure writeFailureOf(sqlite3* db, int rc) {
    if ((rc & 0xff) == SQLITE_FULL) return BackupFailure::DiskFull;
    const BackupFailure why = failureOf(sqlite3_system_errno(db));
    return why == BackupFailure::Other && (rc & 0xff) == SQLITE_READONLY ? BackupFailure::FolderNotWritable : why;
}

// The permissions of the file at the path, or `otherwise` where there is none.
mode_t permissionsOr(const QString& path, mode_t otherwise) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : otherwise;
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

}  // namespace

BackupResult backUpDatabase(const QString& database, const QString& target) {
    return writeBeside(database, target, [&](const QString& partial) { return backUpInto(database, partial); });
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
    // Damage hid rows of the table from every path: their keys, and so
    // their number, are not known.
    bool uncounted = false;
    qint64 largestKey = std::numeric_limits<qint64>::min();
};

// The new copy is attached to the connection on the damaged file under this
// name, so that rows go from one to the other inside SQLite.
const QByteArray kCopy = "salvage";

// Copies rows of a table of the damaged file ("main") into the new copy: all
// at once where they read, else range by range and key by key.
class TableCopy {
public:
    TableCopy(sqlite3* db, const QByteArray& table) : m_db(db), m_table(quoted(table)) {
        // The columns as the new copy has them; an integer primary key is
        // the row's key and goes with it.
        QByteArrayList columns;
        Query info(db, "PRAGMA " + kCopy + ".table_info(" + m_table + ")");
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
        m_withRowid = Query(db, "SELECT rowid FROM main." + m_table + " LIMIT 0").prepared();
        QByteArrayList list;
        if (m_withRowid) list << "rowid";
        for (const QByteArray& c : std::as_const(columns))
            if (!m_withRowid || c != keyColumn) list << quoted(c);
        const QByteArray names = list.join(", ");
        m_insert = "INSERT INTO " + kCopy + '.' + m_table + " (" + names + ") SELECT " + names + " FROM main." +
                   m_table + " NOT INDEXED";
        // Where the key is a column, the whole table goes as SQLite's own
        // transfer of the stored rows, as VACUUM copies them.
        if (m_withRowid && !keyColumn.isEmpty())
            m_insertAll = "INSERT INTO " + kCopy + '.' + m_table + " SELECT * FROM main." + m_table;
        else
            m_insertAll = m_insert;
    }

    bool withRowid() const { return m_withRowid; }

    // Every row at once; false where one cannot be read (and none is copied).
    bool copyAll(TableSalvage& s) {
        m_all = std::make_unique<Query>(m_db, m_insertAll);
        return run(m_all, "", {}, s) == SQLITE_DONE;
    }

    // The rows whose keys lie from `first` to `last`; false where one of
    // them cannot be read (and none is copied).
    bool copyRange(qint64 first, qint64 last, TableSalvage& s) {
        return run(m_range, " WHERE rowid BETWEEN ?1 AND ?2", {first, last}, s) == SQLITE_DONE;
    }

    // A row read by its key; a key that leads to no row is none.
    void copyByKey(qint64 key, TableSalvage& s) {
        if (run(m_byKey, " WHERE rowid = ?1", {key}, s) != SQLITE_DONE) {
            ++s.unreadable;
            s.largestKey = std::max(s.largestKey, key);
        }
    }

    // Every key one path through the damaged file gives, up to where it
    // cannot go on; whether it went to the end.
    bool collectKeys(const QByteArray& path, std::vector<qint64>& keys) {
        Query scan(m_db, "SELECT rowid FROM main." + m_table + ' ' + path);
        int rc;
        while ((rc = scan.step()) == SQLITE_ROW) keys.push_back(scan.integer(0));
        return rc == SQLITE_DONE;
    }

    // The keys copied so far, in order.
    std::vector<qint64> copiedKeys() {
        std::vector<qint64> keys;
        Query scan(m_db, "SELECT rowid FROM " + kCopy + '.' + m_table + " ORDER BY rowid");
        while (scan.step() == SQLITE_ROW) keys.push_back(scan.integer(0));
        return keys;
    }

    // The largest key copied, where any was.
    std::optional<qint64> largestCopiedKey() {
        Query q(m_db, "SELECT max(rowid) FROM " + kCopy + '.' + m_table);
        if (q.step() != SQLITE_ROW || sqlite3_column_type(q.get(), 0) == SQLITE_NULL) return std::nullopt;
        return q.integer(0);
    }

private:
    int run(std::unique_ptr<Query>& q, const char* where, std::initializer_list<qint64> values, TableSalvage& s) {
        if (!q) q = std::make_unique<Query>(m_db, m_insert + where);
        sqlite3_reset(q->get());
        int i = 0;
        for (qint64 v : values) sqlite3_bind_int64(q->get(), ++i, v);
        const int rc = q->step();
        if (rc == SQLITE_DONE) s.read += sqlite3_changes(m_db);
        return rc;
    }

    sqlite3* m_db;
    QByteArray m_table;
    QByteArray m_insert;
    QByteArray m_insertAll;
    bool m_withRowid = true;
    std::unique_ptr<Query> m_all, m_range, m_byKey;
};

// The rows of keys[first, end): most ranges of keys read whole; one that does
// not is halved until the rows that cannot be read are found key by key.
void copyKeys(TableCopy& copy, const std::vector<qint64>& keys, std::size_t first, std::size_t end, TableSalvage& s) {
    constexpr std::size_t kFewest = 16;
    if (first >= end || copy.copyRange(keys[first], keys[end - 1], s)) return;
    if (end - first <= kFewest) {
        for (std::size_t k = first; k < end; ++k) copy.copyByKey(keys[k], s);
        return;
    }
    const std::size_t middle = first + (end - first) / 2;
    copyKeys(copy, keys, first, middle, s);
    copyKeys(copy, keys, middle, end, s);
}

// Every row of the table SQLite can read, found by every path it can walk:
// the table forward and backward (rows after a damaged page are found from
// the end) and each index on it.
TableSalvage salvageTable(sqlite3* db, const QByteArray& table, const QByteArrayList& indexes) {
    TableSalvage s;
    TableCopy copy(db, table);
    if (!copy.withRowid()) {
        if (!copy.copyAll(s)) ++s.unreadable;  // how many is not known: at least one
        return s;
    }
    // The keys alone, read first, show a damaged page of the table before
    // half its rows are copied for nothing.
    std::vector<qint64> keys;
    const bool everyKey = copy.collectKeys("NOT INDEXED", keys);
    const bool whole = everyKey && copy.copyAll(s);
    if (whole)
        keys.clear();
    else
        copy.collectKeys("NOT INDEXED ORDER BY rowid DESC", keys);
    // An index read to its end holds the key of every row.
    bool anIndexWhole = false;
    for (const QByteArray& index : indexes)
        anIndexWhole = copy.collectKeys("INDEXED BY " + quoted(index), keys) || anIndexWhole;
    s.uncounted = !everyKey && !anIndexWhole;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    const std::vector<qint64> copied = copy.copiedKeys();
    std::vector<qint64> missing;
    std::set_difference(keys.begin(), keys.end(), copied.begin(), copied.end(), std::back_inserter(missing));
    if (whole) {
        for (qint64 key : missing) copy.copyByKey(key, s);
    } else {
        // Ranges short enough that one that meets damage wastes little.
        constexpr std::size_t kRange = 256;
        for (std::size_t at = 0; at < missing.size(); at += kRange)
            copyKeys(copy, missing, at, std::min(missing.size(), at + kRange), s);
    }
    if (const std::optional<qint64> largest = copy.largestCopiedKey()) s.largestKey = std::max(s.largestKey, *largest);
    return s;
}

// The keys each AUTOINCREMENT table gave, as the damaged file recorded them;
// what cannot be read is left out.
std::map<QByteArray, qint64> sequenceOf(sqlite3* db) {
    std::map<QByteArray, qint64> seq;
    Query q(db, "SELECT name, seq FROM main.sqlite_sequence");
    while (q.step() == SQLITE_ROW) seq[q.text(0)] = q.integer(1);
    return seq;
}

// No key is given twice: each table's sequence starts past every key the
// damaged file gave or holds, readable or not (`largest`, of the tables that
// give keys once).
void keepSequence(sqlite3* db, std::map<QByteArray, qint64> seq, const std::map<QByteArray, qint64>& largest) {
    for (const auto& [table, key] : largest) seq[table] = std::max(seq[table], key);
    Query update(db, "UPDATE " + kCopy + ".sqlite_sequence SET seq = max(seq, ?1) WHERE name = ?2");
    Query insert(db, "INSERT INTO " + kCopy + ".sqlite_sequence (name, seq) SELECT ?2, ?1 WHERE NOT EXISTS "
                     "(SELECT 1 FROM " + kCopy + ".sqlite_sequence WHERE name = ?2) AND EXISTS "
                     "(SELECT 1 FROM " + kCopy + ".sqlite_schema WHERE type = 'table' AND name = ?2)");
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
    std::set<QString> uncounted;
};

// Builds in `copy` (an empty database file, `copyPath`) a sound copy of every
// row of the database of `from` SQLite can read: the tables, their rows,
// then indexes, views and triggers.
Salvage salvage(sqlite3* from, sqlite3* copy, const QString& copyPath, const QString& schemaSql) {
    Salvage result;
    const std::vector<SchemaEntry> schema = schemaToRebuild(from, schemaSql);
    if (schema.empty()) return result;
    const QByteArray pageSize = firstText(from, "PRAGMA main.page_size");
    const QByteArray userVersion = firstText(from, "PRAGMA main.user_version");
    if (!pageSize.isEmpty()) exec(copy, "PRAGMA page_size = " + QByteArray::number(pageSize.toInt()));
    // A copy cut short is thrown away whole.
    exec(copy, "PRAGMA journal_mode = OFF");
    exec(copy, "PRAGMA synchronous = OFF");
    for (const SchemaEntry& e : schema)
        if (isCopied(e) && exec(copy, e.sql) != SQLITE_OK) return result;

    Query attach(from, "ATTACH ?1 AS " + kCopy);
    const QByteArray name = QFile::encodeName(copyPath);
    sqlite3_bind_text(attach.get(), 1, name.constData(), int(name.size()), SQLITE_STATIC);
    if (attach.step() != SQLITE_DONE) return result;
    // Each statement is a transaction of its own: one that meets damage is
    // undone alone (SQLite refuses every later statement of a transaction
    // that met damage). With its journal in memory and no syncs, a commit of
    // the copy only hands its changed pages to the system.
    exec(from, "PRAGMA temp_store = MEMORY");
    exec(from, "PRAGMA " + kCopy + ".journal_mode = MEMORY");
    exec(from, "PRAGMA " + kCopy + ".synchronous = OFF");
    exec(from, "PRAGMA " + kCopy + ".cache_size = -65536");
    std::map<QByteArray, qint64> largest;
    for (const SchemaEntry& e : schema) {
        if (!isCopied(e)) continue;
        QByteArrayList indexes;
        for (const SchemaEntry& i : schema)
            if (i.type == "index" && i.table == e.name) indexes << i.name;
        const TableSalvage s = salvageTable(from, e.name, indexes);
        result.read += s.read;
        if (s.unreadable > 0) result.unreadable[QString::fromUtf8(e.name)] = s.unreadable;
        if (s.uncounted) result.uncounted.insert(QString::fromUtf8(e.name));
        if (givesKeysOnce(e) && s.largestKey != std::numeric_limits<qint64>::min()) largest[e.name] = s.largestKey;
    }
    keepSequence(from, sequenceOf(from), largest);
    if (exec(from, "DETACH " + kCopy) != SQLITE_OK) return result;

    for (const char* type : {"index", "view", "trigger"})
        for (const SchemaEntry& e : schema)
            if (e.type == type && !isInternal(e) && !e.sql.isEmpty()) exec(copy, e.sql);
    if (!userVersion.isEmpty()) exec(copy, "PRAGMA user_version = " + QByteArray::number(userVersion.toLongLong()));
    result.made = passesIntegrityCheck(copy);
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
    const mode_t mode = permissionsOr(path, 0644) & 0777;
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

    // The new copy, in the system's folder for temporary files.
    QTemporaryDir work;
    const QString copyPath = work.filePath(QStringLiteral("salvaged.db"));
    Connection copy;
    if (!work.isValid() || !openOn(copy, copyPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
        return failedWith(CompactFailure::Other);
    const Salvage salvaged = salvage(file.db, copy.db, copyPath, schemaSql);
    if (salvaged.read == 0) return failedWith(CompactFailure::Unreadable);
    if (!salvaged.made) return failedWith(CompactFailure::Other);

    Compaction done = keepDamaged(file.db, path);
    if (!done.ok()) return done;
    done.repaired = true;
    done.unreadable = salvaged.unreadable;
    done.uncounted = salvaged.uncounted;
    sqlite3_backup* backup = sqlite3_backup_init(file.db, "main", copy.db, "main");
    const bool written = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
    if (backup) sqlite3_backup_finish(backup);
    // The file now holds, page for page, the copy that passed SQLite's check.
    if (!written) done.failure = CompactFailure::Other;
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

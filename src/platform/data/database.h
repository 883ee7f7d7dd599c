#pragma once
// The data layer: a database opened on a path, and recordsets over a table
// or a query with a current row, moves, bookmarks, finds and edits.
// Every value reaches SQLite as a bound parameter. Which threads meet the
// file, what each holds and how the end stops each: threads.h.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/data/fileState.h"
#include "platform/data/fileTrouble.h"
#include "platform/data/nameOrder.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

struct OpenedOn;

class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// A change refused because it would give two rows the same value of a
// unique index.
class DuplicateKeyError : public DbError {
public:
    using DbError::DbError;
};

// A read or change that met a page SQLite did not write as it reads it.
class DamagedFileError : public DbError {
public:
    DamagedFileError(const QString& message, const QString& path, bool duringChange = false)
        : DbError(message), m_path(path), m_change(duringChange) {}
    const QString& path() const { return m_path; }
    // Whether a change met it (rather than a read).
    bool duringChange() const { return m_change; }

private:
    QString m_path;
    bool m_change;
};

// A change refused because the program writes nothing to the database file:
// SQLite opened it read-only, its folder takes no journal, it was found
// damaged, or this copy of the program is not the one running. The reason
// says which the user is told.
class ReadOnlyError : public DbError {
public:
    ReadOnlyError(const QString& message, const QString& path, NotWritten reason)
        : DbError(message), m_path(path), m_reason(reason) {}
    // "The database file … takes no changes."
    ReadOnlyError(const QString& path, NotWritten reason)
        : ReadOnlyError(QStringLiteral("The database file %1 takes no changes.").arg(path), path, reason) {}
    const QString& path() const { return m_path; }
    NotWritten reason() const { return m_reason; }

private:
    QString m_path;
    NotWritten m_reason;
};

// A change the user asked for, from its first read to its end (a save, a
// delete, a setting stored): while one is under way on this thread, a file
// found gone refuses the change, though the step that finds it only reads,
// and its statements share one wait for another program's lock (lockWaitMs).
// A change begun while changes are dropped (DroppedChanges) throws
// ChangeDroppedError here: a page that asks a question before it changes
// anything begins its ChangeUnderWay before the question.
class ChangeUnderWay {
public:
    ChangeUnderWay();
    ~ChangeUnderWay();
    ChangeUnderWay(const ChangeUnderWay&) = delete;
    ChangeUnderWay& operator=(const ChangeUnderWay&) = delete;
};
bool changeUnderWay();

// A read or change refused by the database file's trouble (fileTrouble): its
// message is what the user is told of it.
class FileTroubleError : public DbError {
public:
    FileTroubleError(const QString& path, FileTrouble trouble, bool duringChange = false)
        : DbError(fileSentence(path, trouble)), m_path(path), m_trouble(trouble),
          m_change(duringChange || changeUnderWay()) {}
    const QString& path() const { return m_path; }
    FileTrouble trouble() const { return m_trouble; }
    // Whether a change was refused (rather than a read).
    bool duringChange() const { return m_change; }

private:
    QString m_path;
    FileTrouble m_trouble;
    bool m_change;
};

// The database file is gone from its place, or something else took it (a
// file that is no database, or another database): nothing is read from or
// written to another file.
class FileGoneError : public FileTroubleError {
public:
    using FileTroubleError::FileTroubleError;
};

// Another program holds a lock on the file, and did not let go within the
// wait (lockWaitMs).
class FileInUseError : public FileTroubleError {
public:
    FileInUseError(const QString& path, bool duringChange) : FileTroubleError(path, FileTrouble::InUse, duringChange) {}
};

// What a connection keeps of the pages it read when it is given back for the
// next page: its page cache, so that the next page finds them there, or
// nothing, after a scan over a whole table (a statistic counting every
// person) whose pages no page reads again.
enum class ReadBy { CacheKept, PageCache };

// Every connection to the user's file reads it through plain reads, never
// through a memory map: a file truncated or copied over while the program
// runs gives SQLite a read error, which is told as the file's trouble, where
// a mapped page past the file's new end would stop the program (SIGBUS).
// Called by each opener of a connection to the file.
void readWithoutMap(sqlite3* db);

// Told on the window's thread, once a change of the program's is in the
// file, with the tables whose rows it added, changed or deleted, and what
// made it: empty for the pages' changes, else the name the committing
// connection was given (Database::nameCommits). Another program's changes
// are not told. Each listener registers once, for the run.
void whenCommitted(
    std::function<void(const QString& path, const QSet<QString>& tables, const QString& by)> listener);

// How long a connection waits for another program's lock before it gives up
// (5 s unless set otherwise): in all, the waits of every statement of a
// change under way (ChangeUnderWay, a Transaction) added together; outside a
// change, for each statement. On the window's thread the wait runs the event
// loop: the window repaints and its timers run, and the user's input waits.
// A lock that a write of this program's holds on another thread (a sync's
// Transaction) is not another program's: it is waited for to its end,
// uncounted, unless the waiting thread holds a write of its own.
int lockWaitMs();
void setLockWaitMs(int ms);
// Told, on the window's thread, that a read or change begins to wait for
// another program's lock (true) and that it goes on (false): whoever shows
// the wait listens.
void onWaitForLock(std::function<void(bool waiting)> observer);
// Who keeps the user's input while the window's thread waits for another
// program's lock (keptInput.h). With one, the wait's event loop takes the
// window system's input as well, and the keeper holds it from `begins` to
// `ends` (the wait given up: refused) for the windows once the change is
// over. Without one the input waits in the window system's queues; but a
// platform may keep it in a queue of its own (xcb does) that the next event
// loop to take input empties: the message that refuses the change, which
// blocks the windows it was meant for.
struct LockWaitInput {
    std::function<void()> begins;
    std::function<void(bool refused)> ends;
};
void keepInputDuringLockWaits(LockWaitInput keeper);

// While it lives on the window's thread (the input kept through a refused
// wait is delivered, keptInput.h), a change begun is dropped: refused before
// it waits or writes (ChangeDroppedError), with nothing more said, since the
// refusal said already that the change was not saved. A change begun in an
// event loop of its own (a window the delivered input opened, answered by
// the user afterwards) is not.
class DroppedChanges {
public:
    DroppedChanges();
    ~DroppedChanges();
    DroppedChanges(const DroppedChanges&) = delete;
    DroppedChanges& operator=(const DroppedChanges&) = delete;

private:
    int m_outer;
};
bool changesDropped();

// A change dropped so; its words were said by the refusal before it.
class ChangeDroppedError : public DbError {
public:
    ChangeDroppedError() : DbError(QStringLiteral("The change was dropped.")) {}
};

// One connection to the database file. Every open Database of the program is
// known, so compaction can close them all and have them reopen afterwards.
class Database {
public:
    // Opens an existing file; throws DbError naming the file when it is missing
    // or is not a database.
    explicit Database(const QString& path, ReadBy readBy = ReadBy::CacheKept);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& path() const { return m_path; }
    // Whether changes can be saved to the file: nothing stopped the program
    // writing to it, SQLite opened it for writing, and a change begun and
    // undone once in this run was not refused (a folder that takes no
    // journal). A file found not to take changes is not written from then on.
    bool canWrite();

    void exec(const QString& sql, const QVariantList& params = {});
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // Rows of a query, each as its values in column order.
    QList<QVariantList> rows(const QString& sql, const QVariantList& params = {});
    qint64 lastInsertId();

    // A transaction; a begin inside one opens a savepoint that the matching
    // commit releases and the matching rollback undoes. Commit without a
    // transaction (none begun, or one SQLite ended after an error) throws.
    void begin();
    void commit();
    void rollback();
    // Whether SQLite holds a transaction open on this connection.
    bool inTransaction() const;

    // What this connection's commits are told as being made by (see
    // whenCommitted): a sync names its own, so that what waits for changes
    // to sync is not woken by the sync's own writes.
    void nameCommits(const QString& by) { m_commitsBy = by; }

    // The raw handle, reopening the file if it was closed for compaction.
    sqlite3* handle();

    // Closes every connection of the program; each reopens on its next use.
    // Closes none and returns false while any of them is in a transaction.
    static bool closeAll();
    // Connections waiting in the pool for the next page close.
    static void closeIdle();
private:
    // Every connection to the file, open or waiting in the pool, refuses
    // changes from now on (see stopWriting).
    static void refuseChangesTo(const QString& path);
    static void followFileState();
    friend class Statement;
    friend class ShortLockWait;
    friend class TemporaryTables;
    void open();
    static bool replacedSinceOpened(const OpenedOn& on);
    friend FileTrouble fileTroubleNow(const QString& path);
    // Before a change: waits for the check of the file, and refuses when the
    // program writes nothing to it or the file is no longer the one opened.
    void mayChange();
    // The file at the path is the one the connection was opened on; where it
    // is not, the connection closes and a read or change is refused.
    void stillTheFile(bool forChange);
    void close();
    // Closes a connection whose file was found damaged (or repaired) since
    // it opened, where no change of its own is under way: the next use opens
    // the file's salvaged copy (or the file).
    void readWhatTheFileStateSays();
    bool readsSalvagedCopy() const;
    // Prepared statements are kept by their SQL and handed out again, so a
    // statement run for every row (a recordset reading its current row) is
    // prepared once. A statement in use is not in the pool.
    sqlite3_stmt* takePrepared(const QByteArray& sql);
    void givePrepared(const QByteArray& sql, sqlite3_stmt* stmt);
    // Takes a connection another Database gave back on this file; gives this
    // one back (or closes it).
    bool takeIdle(const OpenedOn& on);
    void release();

    OpenedOn openedOnNow() const;

    QString m_path;
    ReadBy m_readBy;
    // Opened on a thread other than the window's (a job's): such a connection
    // is the job's alone, neither pooled nor followed by the window's
    // registries, and what it commits is told on the window's thread.
    bool m_beside = false;
    QString m_commitsBy;
    sqlite3* m_db = nullptr;
    int m_temporaryTables = 0;  // TemporaryTables alive on the connection
    int m_depth = 0;  // transaction levels begun here: the transaction and its savepoints
    bool m_fileSeenInTransaction = false;  // the transaction's first statement found the file opened
    quint64 m_stateSeen = 0;  // the count of file-state changes when it opened
    QHash<QByteArray, sqlite3_stmt*> m_prepared;
    std::unique_ptr<OpenedOn> m_on;
};

// A page's connection to the file, opened at its first use after open(): a
// page whose opening met another program's lock (or a file not yet
// repaired) holds no connection, and opens one at its next use, as its
// first read would, instead of holding none for good.
class ConnectionOnUse {
public:
    // The next use opens a connection to the file at the path.
    void open(const QString& path) {
        m_db.reset();
        m_path = path;
    }
    // The connection, opened now where it is not open; throws as the opening
    // of a Database throws.
    Database& operator*() {
        if (!m_db) m_db = std::make_unique<Database>(m_path);
        return *m_db;
    }
    Database* operator->() { return &**this; }
    // Whether the page has a path to open (open() was called, reset() not since).
    explicit operator bool() const { return !m_path.isEmpty(); }
    void reset() {
        m_db.reset();
        m_path.clear();
    }

private:
    QString m_path;
    std::unique_ptr<Database> m_db;
};

// The trouble of the file at the path as the program uses it now: gone, no
// database, or another file than the one its connections hold open
// (replaced); None where it is the file in use or none is open.
FileTrouble fileTroubleNow(const QString& path);

// A change on a page whose records could not be read when it opened: throws
// the file's trouble, as a refused change, where the file is in trouble now;
// otherwise a DbError saying what could not be read.
[[noreturn]] void refuseChangeUnread(const QString& path, const QString& what);

// While it lives, the connection waits for another program's lock at most
// this long: for a change that may as well wait for a later start.
class ShortLockWait {
public:
    ShortLockWait(Database& db, int ms);
    ~ShortLockWait();
    ShortLockWait(const ShortLockWait&) = delete;
    ShortLockWait& operator=(const ShortLockWait&) = delete;

private:
    Database& m_db;
};

// While it lives, a transaction on the connection keeps up to this many
// bytes of changed pages in memory before SQLite writes any of them to the
// file: such a write in the middle of a transaction first flushes the
// journal to the disk, which waits for whatever else the disk is writing (an
// import's photos). Beyond it, pages go to the file as usual.
class ChangesKeptInMemory {
public:
    ChangesKeptInMemory(Database& db, qint64 bytes);
    ~ChangesKeptInMemory();
    ChangesKeptInMemory(const ChangesKeptInMemory&) = delete;
    ChangesKeptInMemory& operator=(const ChangesKeptInMemory&) = delete;

private:
    Database& m_db;
};

// One whole change spanning rows or tables: commits on commit(), rolls back
// if it goes out of scope first. The file at the path is looked at by its
// first statement and by its commit, not by each between: a file replaced
// meanwhile refuses the commit.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    void commit();

private:
    ChangeUnderWay m_change;  // from the begin on
    Database& m_db;
    bool m_done = false;
};

// While it lives, the connection may write its own temporary tables (the
// temp schema, dropped when it closes), whatever the file's state, and
// nothing else: every other change is denied. For a read that keeps keys in
// temporary tables and indexes of its own. Meanwhile their pages are cached
// up to kTemporaryCacheKiB, so that keys of a large book are not read back
// from the temporary file at every join; the cache shrinks back at the end.
class TemporaryTables {
public:
    explicit TemporaryTables(Database& db);
    ~TemporaryTables();
    TemporaryTables(const TemporaryTables&) = delete;
    TemporaryTables& operator=(const TemporaryTables&) = delete;

private:
    static constexpr qint64 kTemporaryCacheKiB = 64 * 1024;
    Database& m_db;
    bool m_queryOnly = false;  // the connection refused changes before
    qint64 m_cacheBefore = 0;  // the temp schema's cache_size before
};

// One read of the database held across a loop that reads many rows, so that
// the file is locked and checked once, not at every row. Reads only: the
// connection writes nothing meanwhile, and other connections' writes wait
// until it ends. Inside a transaction already begun it does nothing.
class ReadTransaction {
public:
    explicit ReadTransaction(Database& db);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    Database& m_db;
    bool m_begun = false;
};

// A prepared statement with its values bound. Steps through the result rows.
class Statement {
public:
    Statement(Database& db, const QString& sql, const QVariantList& params = {});
    ~Statement();
    bool step();  // true while there is a row
    int columnCount() const;
    QString columnName(int i) const;
    QVariant value(int i) const;
    // The stored bytes of a column that holds text, valid until the next
    // step; a null view for a value of any other type.
    QByteArrayView storedText(int i) const;
    // A column's value as text (a number written out, Null as empty), valid
    // until the next step.
    QByteArrayView text(int i) const;
    // The value of a column as a whole number (0 for Null), for a loop over
    // many rows.
    qint64 integer(int i) const;

private:
    bool goOnInTheSalvagedCopy();

    Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    QByteArray m_sql;
    QVariantList m_params;
    qint64 m_rows = 0;       // rows given so far
    bool m_ended = false;    // the salvaged copy held no more rows than were given
    bool m_checked = false;  // whether a change may be made was asked
};

// How a look at the file waits for another program's lock on it: as a
// change waits (the program's wait; on the window's thread the window
// repaints and its timers run meanwhile), or not at all, where a command has
// waited already and another program's lock is its cause.
enum class LockWait { AsAChange, None };

// Why a file cannot serve as the program's database (NotFound, Damaged, InUse
// where another program's lock outlasts the wait, NotKinfolio with the table
// or column it lacks), or None. The file is read only: nothing is written to
// it. `schemaSql` makes the tables and columns the file must hold.
TroubleFound unusableDatabase(const QString& path, const QString& schemaSql, LockWait wait = LockWait::AsAChange);

// Adds to the file each column that the schema adds to a table already made
// ("ALTER TABLE t ADD COLUMN c ..."), a later version's, where the file lacks
// it and can be written. Returns those still missing ("Options.CalendarFile"):
// the program takes their default then.
QStringList addMissingColumns(Database& db, const QString& schemaSql);

// Whether a read of the query meets damage in the file, read apart from the
// program's connections: nothing is marked or said.
bool readMeetsDamage(const QString& path, const QString& sql);

// Makes a new database file from a schema script; false if it cannot.
bool createDatabase(const QString& path, const QString& schemaSql, QString* error = nullptr);

// A recordset over one table: the rows of that table (optionally filtered),
// with chosen columns (which may be computed expressions) and an order.
// It keeps the keys it found when it was opened, in their order, and reads
// each row by key when it becomes current. Rows added through it go to the
// end; edited rows keep their place.
struct RecordsetDef {
    QString table;
    QString columns = "*";      // select list; may hold expressions "... AS Name"
    QString where;              // without the word WHERE; may use ? parameters
    QString orderBy;            // without the words ORDER BY
    QVariantList params;        // values for the ? of where
    QString keyColumn = "rowid";
};

class Recordset {
public:
    Recordset(Database& db, RecordsetDef def);
    // The whole table in its stored order (a table-type recordset).
    static std::unique_ptr<Recordset> table(Database& db, const QString& table);
    static std::unique_ptr<Recordset> query(Database& db, RecordsetDef def);
    // A query's recordset over the keys it finds, read beforehand in its
    // order (with the rows a list shows), so they are not read twice.
    static std::unique_ptr<Recordset> overKeys(Database& db, RecordsetDef def, std::vector<qint64> keys);

    // Re-reads the keys from the database (the set is opened again).
    void requery();

    int RecordCount() const { return static_cast<int>(m_keys.size()); }
    bool atBOF() const { return m_pos < 0 || m_keys.empty(); }
    bool atEOF() const { return m_pos >= static_cast<int>(m_keys.size()) || m_keys.empty(); }
    int AbsolutePosition() const { return (atBOF() || atEOF()) ? -1 : m_pos; }
    bool hasCurrent() const { return !atBOF() && !atEOF(); }

    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void Move(int absolutePosition);

    using Bookmark = qint64;
    Bookmark bookmark() const;
    void setBookmark(Bookmark key);

    // The value of a field of the current row; Null is an invalid QVariant.
    // Names compare without regard to case.
    QVariant field(const QString& name) const;
    QVariant operator[](const QString& name) const { return field(name); }
    QString text(const QString& name) const { return field(name).toString(); }
    bool isNull(const QString& name) const { return field(name).isNull(); }
    qint64 key() const;

    // Finds the first row (from the top) for which the predicate holds and
    // makes it current; NoMatch() tells whether none did (the current row
    // then stays as it was).
    bool FindFirst(const std::function<bool(const Recordset&)>& predicate);
    bool NoMatch() const { return m_noMatch; }

    void AddNew();
    void Edit();
    void setField(const QString& name, const QVariant& value);
    // Writes the row being added or edited. After AddNew the new row is at the
    // end of the set; the current row stays where it was (as DAO does), and
    // lastModified() gives the key of the row written.
    void Update();
    void CancelUpdate();
    void Delete();
    bool editing() const { return m_editMode != EditMode::None; }
    Bookmark lastModified() const { return m_lastModified; }

private:
    Recordset(Database& db, RecordsetDef def, std::vector<qint64> keys);
    int columnOf(const QString& name) const;
    bool changesRow(qint64 key, const QVariantList& values) const;
    enum class EditMode { None, Add, Edit };
    void loadCurrent() const;
    bool findFrom(int first, const std::function<bool(const Recordset&)>& predicate);
    const QString& rowSql() const;

    Database& m_db;
    RecordsetDef m_def;
    std::vector<qint64> m_keys;
    int m_pos = -1;
    mutable bool m_loaded = false;
    mutable QString m_rowSql;
    mutable QStringList m_names;
    mutable QHash<QString, int> m_columnOf;
    mutable QVariantList m_values;
    mutable bool m_deleted = false;
    bool m_noMatch = false;
    EditMode m_editMode = EditMode::None;
    QVariantMap m_buffer;   // fields assigned since AddNew or Edit (lower-case names)
    QStringList m_bufferOrder;
    Bookmark m_lastModified = 0;
};

}  // namespace platform

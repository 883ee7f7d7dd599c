#include "platform/data/database.h"

#include "platform/data/databaseFile.h"
#include "platform/data/fileBeside.h"
#include "platform/data/fileCheck.h"
#include "platform/data/job.h"
#include "platform/data/oldIndexOrder.h"
#include "platform/data/salvage.h"
#include "platform/data/sqliteCalls.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QSet>
#include <QDate>
#include <QDateTime>
#include <QStringDecoder>
#include <QTime>
#include <algorithm>
#include <cstdint>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <cstring>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// What a connection was opened on: the file itself (not another file put in
// its place since) and whether it could be written then.
struct OpenedOn {
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
    bool writable = false;
    bool cacheKept = true;
    bool salvaged = false;  // it reads the salvaged copy of a file found damaged
    bool operator==(const OpenedOn&) const = default;
};

namespace {

std::set<Database*>& openDatabases() {
    static std::set<Database*> all;
    return all;
}

QString sqliteMessage(sqlite3* db) {
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("no connection");
}

void bindText(sqlite3_stmt* stmt, int index, const QString& text) {
    const QByteArray s = text.toUtf8();
    sqlite3_bind_text(stmt, index, s.constData(), int(s.size()), SQLITE_TRANSIENT);
}

template <class DateOrTime>
void bindDateTime(sqlite3_stmt* stmt, int index, const DateOrTime& value, const char* format) {
    if (value.isValid())
        bindText(stmt, index, value.toString(QLatin1String(format)));
    else
        sqlite3_bind_null(stmt, index);
}

// Stored text as it was written, a leading byte-order mark included.
QString textOf(const void* utf8, int size) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(static_cast<const char*>(utf8), size));
}

void bindValue(sqlite3_stmt* stmt, int index, const QVariant& v) {
    if (v.isNull() || !v.isValid()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(stmt, index, v.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        sqlite3_bind_int64(stmt, index, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, v.toDouble());
        break;
    // Dates and times in their stored formats; one that is not set is Null.
    case QMetaType::QDate:
        bindDateTime(stmt, index, v.toDate(), "yyyy-MM-dd");
        break;
    case QMetaType::QTime:
        bindDateTime(stmt, index, v.toTime(), "HH:mm:ss");
        break;
    case QMetaType::QDateTime:
        bindDateTime(stmt, index, v.toDateTime(), "yyyy-MM-dd HH:mm:ss");
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        bindText(stmt, index, v.toString());
        break;
    }
}

bool run(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

void refuseChanges(sqlite3* db) {
    if (db) run(db, "PRAGMA query_only = 1");
}

int& lockWait() {
    static int ms = 5000;
    return ms;
}

// ---------------------------------------------------------------- committed changes

// The tables each connection has changed in the transaction under way, so
// that those who follow the file hear of them once the change is committed.
// Connections of jobs change tables too: the map is shared under this lock.
std::mutex& changedTablesGuard() {
    static std::mutex guard;
    return guard;
}

std::map<sqlite3*, QSet<QString>>& changedTables() {
    static std::map<sqlite3*, QSet<QString>> changed;
    return changed;
}

std::vector<std::function<void(const QString&, const QSet<QString>&, const QString&)>>& commitListeners() {
    static std::vector<std::function<void(const QString&, const QSet<QString>&, const QString&)>> listeners;
    return listeners;
}

void rowChanged(void* db, int, const char* database, const char* table, sqlite3_int64) {
    // The connection's own temporary tables are nobody else's change.
    if (std::strcmp(database, "temp") == 0) return;
    const std::lock_guard<std::mutex> lock(changedTablesGuard());
    changedTables()[static_cast<sqlite3*>(db)].insert(QString::fromUtf8(table));
}

void changesUndone(void* db) {
    const std::lock_guard<std::mutex> lock(changedTablesGuard());
    changedTables().erase(static_cast<sqlite3*>(db));
}

bool onTheWindowsThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// Once the connection is out of its transaction, what it changed is in the
// file (a rollback has forgotten it already).
void tellCommitted(sqlite3* db, const QString& path, const QString& by) {
    if (!db || !sqlite3_get_autocommit(db)) return;
    QSet<QString> tables;
    {
        const std::lock_guard<std::mutex> lock(changedTablesGuard());
        const auto it = changedTables().find(db);
        if (it == changedTables().end()) return;
        tables = std::move(it->second);
        changedTables().erase(it);
    }
    const auto tell = [path, tables, by] {
        for (const auto& listener : commitListeners()) listener(path, tables, by);
    };
    // Those who follow the file live on the window's thread: a job's commit
    // reaches them there.
    if (onTheWindowsThread())
        tell();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), tell, Qt::QueuedConnection);
}

std::function<void(bool)>& lockWaitObserver() {
    static std::function<void(bool)> observer;
    return observer;
}
LockWaitInput& lockWaitInput() {
    static LockWaitInput keeper;
    return keeper;
}
thread_local bool lockWaitShown = false;  // true on the window's thread alone

// The wait for another program's lock is over, the lock taken or given up.
void lockWaitOver(bool refused = false) {
    if (!std::exchange(lockWaitShown, false)) return;
    if (lockWaitInput().ends) lockWaitInput().ends(refused);
    if (lockWaitObserver()) lockWaitObserver()(false);
}

// How long a connection waits for another program's lock: the program's
// wait (lockWaitMs, as it is at the time), or a wait of its own (ShortLockWait).
constexpr std::intptr_t kTheProgramsWait = -1;

// ---------------------------------------------------------------- this program's own writes

// The connections of this program holding a write transaction now, each
// with its file and its thread, and the connections waiting a wait of their
// own (ShortLockWait). A lock that one of the program's own writes holds
// (a sync's, an import's) is not another program's: it ends with the write,
// or with the job's stop.
struct OwnWrite {
    QByteArray file;
    std::thread::id thread;
};
struct OwnLocks {
    std::mutex guard;
    QHash<sqlite3*, OwnWrite> writes;
    QHash<sqlite3*, std::intptr_t> ownWaits;
};
OwnLocks& ownLocks() {
    static OwnLocks locks;
    return locks;
}

void noteOwnWrite(sqlite3* db, bool held) {
    if (!db) return;
    OwnLocks& locks = ownLocks();
    const std::lock_guard<std::mutex> lock(locks.guard);
    if (held)
        locks.writes.insert(db, {QByteArray(sqlite3_db_filename(db, "main")), std::this_thread::get_id()});
    else
        locks.writes.remove(db);
}

// The wait of a connection (db), and whether the lock it waits for is held
// by another thread's write of this program on the same file while this
// thread holds no write of its own: such a wait never counts, and two
// writes waiting for each other still do, so that one of them gives up.
struct WaitOf {
    qint64 most;
    bool forOwnWrite;
};
WaitOf waitOf(sqlite3* db) {
    OwnLocks& locks = ownLocks();
    const std::lock_guard<std::mutex> lock(locks.guard);
    const std::intptr_t own = locks.ownWaits.value(db, kTheProgramsWait);
    WaitOf wait{own == kTheProgramsWait ? lockWaitMs() : qint64(own), false};
    const std::thread::id here = std::this_thread::get_id();
    const QByteArray file(sqlite3_db_filename(db, "main"));
    for (const OwnWrite& write : std::as_const(locks.writes)) {
        if (write.thread == here) return {wait.most, false};
        if (!file.isEmpty() && write.file == file) wait.forOwnWrite = true;
    }
    return wait;
}

void forgetOwnLocks(sqlite3* db) {
    OwnLocks& locks = ownLocks();
    const std::lock_guard<std::mutex> lock(locks.guard);
    locks.writes.remove(db);
    locks.ownWaits.remove(db);
}

// What this thread has waited for other programs' locks: in the change under
// way (ChangeUnderWay), which all its statements share, or else in the
// statement that waits.
thread_local qint64 lockWaited = 0;

// Waits for another program's lock, for the connection's wait at most,
// counted over every statement of the change under way. On the window's
// thread the wait runs the event loop in short steps: the window repaints
// and its timers run, and the user's input waits for the change.
int waitForLock(void* connection, int count) {
    // Short steps first, as SQLite's own wait takes them: most locks are a
    // read's or a commit's of a few milliseconds.
    constexpr qint64 kFirstStepsMs[] = {1, 2, 5, 10};
    const qint64 stepMs = count < int(std::size(kFirstStepsMs)) ? kFirstStepsMs[count] : 20;
    if (count == 0 && !changeUnderWay()) lockWaited = 0;
    const auto [most, forOwnWrite] = waitOf(static_cast<sqlite3*>(connection));
    QCoreApplication* app = QCoreApplication::instance();
    const bool windowsThread = app && QThread::currentThread() == app->thread();
    // The end waits for no lock that a job it left running may hold (job.h: endBegins).
    if (lockWaited >= most || jobStopToken().stop_requested() || (windowsThread && jobsLeftRunning())) {
        lockWaitOver(true);
        return 0;
    }
    QElapsedTimer step;
    step.start();
    if (windowsThread) {
        if (!std::exchange(lockWaitShown, true)) {
            if (lockWaitObserver()) lockWaitObserver()(true);
            if (lockWaitInput().begins) lockWaitInput().begins();
        }
        QEventLoop loop;
        QTimer::singleShot(int(std::min(stepMs, most - lockWaited)), &loop, &QEventLoop::quit);
        // A wait that an event run meanwhile meets is its own.
        const qint64 waitedSoFar = lockWaited;
        loop.exec(lockWaitInput().begins ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        lockWaited = waitedSoFar;
    } else {
        sqlite3_sleep(int(std::min(stepMs, most - lockWaited)));
    }
    if (!forOwnWrite) lockWaited += std::max<qint64>(step.elapsed(), 1);
    return 1;
}

void waitForLocks(sqlite3* db, std::intptr_t ms = kTheProgramsWait) {
    {
        OwnLocks& locks = ownLocks();
        const std::lock_guard<std::mutex> lock(locks.guard);
        if (ms == kTheProgramsWait)
            locks.ownWaits.remove(db);
        else
            locks.ownWaits.insert(db, ms);
    }
    sqlite3_busy_handler(db, waitForLock, db);
}

// Throws the error of the file's trouble: the file gone or taken by
// something else, another program's lock, or another trouble.
[[noreturn]] void refuseFor(const QString& path, FileTrouble trouble, bool duringChange = false) {
    switch (trouble) {
    case FileTrouble::NotFound:
    case FileTrouble::NotADatabase:
    case FileTrouble::Replaced:
        throw FileGoneError(path, trouble, duringChange);
    case FileTrouble::InUse:
        throw FileInUseError(path, duringChange);
    default:
        throw FileTroubleError(path, trouble, duringChange);
    }
}

}  // namespace

void readWithoutMap(sqlite3* db) {
    // SQLite's build may map files by default (SQLITE_DEFAULT_MMAP_SIZE); the
    // limit set on the connection holds for every file attached to it later.
    sqlite3_exec(db, "PRAGMA mmap_size = 0", nullptr, nullptr, nullptr);
}

namespace {

sqlite3* openConnection(const QByteArray& name, int flags) {
    sqlite3* db = nullptr;
    // A connection is used only by the thread that opened it, so SQLite need
    // not lock it at every call.
    if (sqlite3_open_v2(name.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    readWithoutMap(db);
    waitForLocks(db);
    useNameCollation(db);
    useMatchKeys(db);
    sqlite3_update_hook(db, rowChanged, db);
    sqlite3_rollback_hook(db, changesUndone, db);
    // A job's connection (the sync's) is stopped as the job is.
    enlistWithThisJob(db);
    return db;
}

// Connections given back by the Database objects that held them, kept for
// the next Database on the same file: a page that opens one finds the file's
// schema read, its pages cached and its statements prepared. None is in a
// transaction.
struct IdleConnection {
    OpenedOn on;
    sqlite3* db;
    QHash<QByteArray, sqlite3_stmt*> prepared;
};

std::vector<IdleConnection>& idleConnections() {
    static std::vector<IdleConnection> idle;
    return idle;
}

// The files on which a change was tried once in this run (a file found not
// to take it is not written from then on), so that it is not tried again at
// every ask. By fileKey.
QSet<QString>& writeTried() {
    static QSet<QString> tried;
    return tried;
}
std::mutex& writeTriedGuard() {
    static std::mutex guard;
    return guard;
}

void closeConnection(sqlite3* db, QHash<QByteArray, sqlite3_stmt*>& prepared) {
    for (sqlite3_stmt* stmt : std::as_const(prepared)) sqlite3_finalize(stmt);
    prepared.clear();
    {
        const std::lock_guard<std::mutex> lock(changedTablesGuard());
        changedTables().erase(db);
    }
    dischargeFromThisJob(db);
    forgetOwnLocks(db);
    sqlite3_close_v2(db);  // a transaction still open is rolled back: its holder is gone
}

OpenedOn openedOn(const QString& path) {
    OpenedOn on{path};
    std::tie(on.device, on.inode) = fileIdentity(path);
    on.writable = mayWriteFile(path);
    return on;
}

// A descriptor of the file that stays open for the rest of the run. Closing
// any descriptor of a file drops every lock the process holds on it, SQLite's
// included, so one opened to look at the file's locks is never closed.
int descriptorKeptOpen(const QString& path) {
    const auto key = fileIdentity(path);
    if (key == std::pair<dev_t, ino_t>{0, 0}) return -1;
    static std::map<std::pair<dev_t, ino_t>, int> kept;
    if (const auto it = kept.find(key); it != kept.end()) return it->second;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) kept.emplace(key, fd);
    return fd;
}

// Whether another program is writing the file now: it holds the byte SQLite
// reserves for a writer, and its journal is not one left by a save cut short.
bool anotherProgramWriting(const QString& path) {
    const int fd = descriptorKeptOpen(path);
    if (fd < 0) return false;
    struct flock reserved {};
    reserved.l_type = F_WRLCK;
    reserved.l_whence = SEEK_SET;
    reserved.l_start = 0x40000001;  // SQLite's reserved byte
    reserved.l_len = 1;
    return ::fcntl(fd, F_GETLK, &reserved) == 0 && reserved.l_type != F_UNLCK;
}

// Whether a save cut short left a journal that SQLite would roll back at the
// next read (it holds a header, and no program is writing with it now) but
// this user cannot: the file cannot be written, the journal cannot be written
// or removed, or the folder takes no change. SQLite would then write the
// pages back and fail to remove the journal, leaving a rollback half done;
// the file is left untouched instead.
bool journalStuck(const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    const QByteArray journal = file + "-journal";
    QFile journalFile(QString::fromLocal8Bit(journal));
    char first = 0;
    // One this user cannot read is taken to be hot, as SQLite takes it: it
    // would fail to roll it back.
    if (!journalFile.open(QIODevice::ReadOnly)) return journalFile.exists() && !anotherProgramWriting(path);
    if (!journalFile.getChar(&first) || first == 0) return false;
    journalFile.close();
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    struct stat dir {}, jst {};
    // In a folder that keeps each file to its owner, another user's journal
    // cannot be removed.
    const bool keptToOwner = ::stat(folder.constData(), &dir) == 0 && (dir.st_mode & S_ISVTX) &&
                             ::stat(journal.constData(), &jst) == 0 && ::geteuid() != 0 &&
                             jst.st_uid != ::geteuid() && dir.st_uid != ::geteuid();
    const bool cannotRollBack = ::access(file.constData(), W_OK) != 0 || ::access(journal.constData(), W_OK) != 0 ||
                                ::access(folder.constData(), W_OK | X_OK) != 0 || keptToOwner;
    return cannotRollBack && !anotherProgramWriting(path);
}

// A change begun and undone: SQLite opens a file read-only when it cannot
// write it (or its header says so), but a folder that takes no journal shows
// only when a change begins. The user version is written back as it is stored.
bool takesChanges(Database& db, sqlite3* handle) {
    const QByteArray unchanged =
        "PRAGMA user_version = " + QByteArray::number(db.scalar(QStringLiteral("PRAGMA user_version")).toLongLong());
    // A savepoint inside a transaction already begun leaves it as it was.
    const bool outer = sqlite3_get_autocommit(handle) != 0;
    if (!run(handle, outer ? "BEGIN" : "SAVEPOINT probe")) return true;
    const int rc = sqlite3_exec(handle, unchanged.constData(), nullptr, nullptr, nullptr);
    lockWaitOver();
    if (outer) {
        run(handle, "ROLLBACK");
    } else {
        run(handle, "ROLLBACK TO probe");
        run(handle, "RELEASE probe");
    }
    // Busy or failing otherwise, the file is not known to refuse changes.
    return (rc & 0xff) != SQLITE_READONLY;
}

}  // namespace

// ---------------------------------------------------------------- Database

namespace {
thread_local int changesUnderWay = 0;
// The event loop level of the delivery under way of input kept through a
// refused wait (DroppedChanges), or -1.
thread_local int droppedAtLevel = -1;
}  // namespace

DroppedChanges::DroppedChanges() : m_outer(std::exchange(droppedAtLevel, QThread::currentThread()->loopLevel())) {}

DroppedChanges::~DroppedChanges() { droppedAtLevel = m_outer; }

bool changesDropped() { return droppedAtLevel >= 0 && QThread::currentThread()->loopLevel() <= droppedAtLevel; }

// A change begins and ends with nothing waited for yet.
ChangeUnderWay::ChangeUnderWay() {
    if (changesDropped()) throw ChangeDroppedError();
    if (changesUnderWay++ == 0) lockWaited = 0;
}

ChangeUnderWay::~ChangeUnderWay() {
    if (--changesUnderWay == 0) lockWaited = 0;
}

bool changeUnderWay() { return changesUnderWay > 0; }

int lockWaitMs() { return lockWait(); }

void whenCommitted(
    std::function<void(const QString& path, const QSet<QString>& tables, const QString& by)> listener) {
    commitListeners().push_back(std::move(listener));
}

void setLockWaitMs(int ms) { lockWait() = ms; }

void onWaitForLock(std::function<void(bool)> observer) { lockWaitObserver() = std::move(observer); }

void keepInputDuringLockWaits(LockWaitInput keeper) { lockWaitInput() = std::move(keeper); }


OpenedOn Database::openedOnNow() const {
    OpenedOn on = openedOn(m_path);
    on.cacheKept = m_readBy == ReadBy::CacheKept;
    on.salvaged = notWritten(m_path) == NotWritten::Damaged && salvageReady(m_path);
    return on;
}

namespace {
// Counts the changes of any file's state, so that a connection sees at a
// glance whether its file was found damaged (or repaired) since it opened.
std::atomic<quint64> fileStateChanges{0};
}  // namespace

// The connections follow the file's state: none writes to a file no longer
// written to, and one waiting in the pool, which keeps refusing changes, goes
// when the state is forgotten.
void Database::followFileState() {
    static const bool following = [] {
        whenWritingStops([](const QString& path) {
            ++fileStateChanges;
            refuseChangesTo(path);
            // A file found damaged is salvaged at once, for the pages to read.
            if (notWritten(path) == NotWritten::Damaged) beginSalvage(path);
        });
        whenStateForgotten([](const QString& path) {
            ++fileStateChanges;
            // What was learnt of the file is forgotten (a new start, or the
            // file replaced by a whole copy of itself): a connection kept
            // open from before (a routine's own, left open between calls)
            // opens again on the file now at the path, not the one it held.
            const QString key = path.isEmpty() ? QString() : fileKey(path);
            for (Database* db : openDatabases())
                if ((key.isEmpty() || fileKey(db->m_path) == key) && !db->inTransaction()) db->close();
            closeIdle();
            const std::lock_guard<std::mutex> lock(writeTriedGuard());
            if (path.isEmpty())
                writeTried().clear();
            else
                writeTried().remove(fileKey(path));
        });
        return true;
    }();
    (void)following;
}

Database::Database(const QString& path, ReadBy readBy)
    : m_path(path), m_readBy(readBy), m_beside(!onTheWindowsThread()) {
    followFileState();
    open();
    if (!m_beside) openDatabases().insert(this);
}

Database::~Database() {
    if (!m_beside) openDatabases().erase(this);
    release();
}

// The file at the path is another than the one a connection in use holds
// open (the main window's, for the whole run): it was replaced while the
// program had it. Connections waiting in the pool hold nothing in use; one on
// a file no longer at the path is never taken again.
bool Database::replacedSinceOpened(const OpenedOn& on) {
    const QString key = fileKey(on.path);
    for (const Database* db : openDatabases())
        if (db->m_on && fileKey(db->m_path) == key &&
            std::pair(db->m_on->device, db->m_on->inode) != std::pair(on.device, on.inode))
            return true;
    return false;
}

void Database::open() {
    if (m_db) return;
    if (const FileTrouble at = troubleAtPath(m_path); at != FileTrouble::None) refuseFor(m_path, at);
    lookAgainAtDamagedFile(m_path);
    m_stateSeen = fileStateChanges;
    // A file found damaged is read from its salvaged copy, once it is made.
    const QByteArray copy = notWritten(m_path) == NotWritten::Damaged ? salvagedCopy(m_path) : QByteArray();
    const OpenedOn on = openedOnNow();
    if (!m_beside && replacedSinceOpened(on)) refuseFor(m_path, troubleOfReplacement(m_path));
    if (!m_beside && takeIdle(on)) return;
    if (!copy.isEmpty()) {
        sqlite3* db = openConnection(copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI);
        if (!db) refuseFor(m_path, FileTrouble::CannotOpen);
        refuseChanges(db);
        m_db = db;
        m_on = std::make_unique<OpenedOn>(on);
        return;
    }
    if (journalStuck(m_path)) refuseFor(m_path, FileTrouble::LeftInASave);
    sqlite3* db = openConnection(QFile::encodeName(m_path), on.writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
    // A file that is not a database only shows itself on the first read.
    // That read also rolls back what a save cut short left in a journal.
    const int rc = db ? sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) : SQLITE_CANTOPEN;
    if (rc != SQLITE_OK) {
        const int why = db ? sqlite3_extended_errcode(db) : rc;
        dischargeFromThisJob(db);
        sqlite3_close(db);
        const FileTrouble trouble = troubleOf(m_path, why, false);
        refuseFor(m_path, trouble == FileTrouble::None ? FileTrouble::CannotOpen : trouble);
    }
    restoreIndexOrderOnFirstOpening(m_path, db, lockWaitMs());
    waitForLocks(db);  // the restore waits its own way meanwhile
    if (sqlite3_db_readonly(db, "main") != 0 && notWritten(m_path) == NotWritten::Written)
        stopWriting(m_path, NotWritten::CannotWrite);
    if (notWritten(m_path) != NotWritten::Written) refuseChanges(db);
    m_db = db;
    m_on = std::make_unique<OpenedOn>(on);
}

bool Database::takeIdle(const OpenedOn& on) {
    auto& idle = idleConnections();
    const auto it = std::find_if(idle.begin(), idle.end(), [&](const IdleConnection& c) { return c.on == on; });
    if (it == idle.end()) return false;
    m_db = it->db;
    m_prepared = std::move(it->prepared);
    m_on = std::make_unique<OpenedOn>(on);
    idle.erase(it);
    return true;
}

// A connection outside any transaction, on the file it was opened on, waits
// for the next Database on the file; the oldest waiting goes when too many do.
void Database::release() {
    constexpr std::size_t kMostIdle = 4;
    if (!m_beside && m_db && m_on && sqlite3_get_autocommit(m_db) && *m_on == openedOnNow()) {
        auto& idle = idleConnections();
        if (idle.size() >= kMostIdle) {
            closeConnection(idle.front().db, idle.front().prepared);
            idle.erase(idle.begin());
        }
        // What a scan through the page cache left there is read once.
        if (!m_on->cacheKept) sqlite3_db_release_memory(m_db);
        idle.push_back({*m_on, m_db, std::move(m_prepared)});
        m_prepared.clear();
        m_db = nullptr;
    }
    close();
}

bool Database::canWrite() {
    sqlite3* db = handle();
    if (notWritten(m_path) != NotWritten::Written) return false;
    {
        const std::lock_guard<std::mutex> lock(writeTriedGuard());
        if (writeTried().contains(fileKey(m_path))) return true;
        writeTried().insert(fileKey(m_path));
    }
    if (!takesChanges(*this, db)) stopWriting(m_path, NotWritten::CannotWrite);
    return notWritten(m_path) == NotWritten::Written;
}

void Database::mayChange() {
    if (changesDropped()) throw ChangeDroppedError();
    stillTheFile(true);
    awaitChecks(m_path);
    if (const NotWritten why = notWritten(m_path); why != NotWritten::Written)
        throw ReadOnlyError(m_path, why);
}

void Database::stillTheFile(bool forChange) {
    if (!m_db || !m_on) return;
    // Inside a transaction the file is looked at by its first statement and
    // by its commit, not by each statement between: a file replaced meanwhile
    // still refuses the commit, and nothing is written where no one sees it.
    if (m_depth > 0 && m_fileSeenInTransaction) return;
    if (fileIdentity(m_path) == std::pair(m_on->device, m_on->inode)) {
        m_fileSeenInTransaction = m_depth > 0;
        return;
    }
    // Whatever is at the path now is opened afresh at the next use.
    close();
    refuseFor(m_path, troubleOfReplacement(m_path), forChange);
}

void Database::close() {
    m_depth = 0;
    m_on.reset();
    if (!m_db) return;
    closeConnection(m_db, m_prepared);
    m_db = nullptr;
}

sqlite3_stmt* Database::takePrepared(const QByteArray& sql) {
    const auto it = m_prepared.find(sql);
    if (it == m_prepared.end()) return nullptr;
    sqlite3_stmt* stmt = it.value();
    m_prepared.erase(it);
    return stmt;
}

void Database::givePrepared(const QByteArray& sql, sqlite3_stmt* stmt) {
    constexpr int kPoolSize = 64;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // A statement of a connection closed since, or one more of a kind already
    // pooled, is done with.
    if (!m_db || sqlite3_db_handle(stmt) != m_db || m_prepared.contains(sql) || m_prepared.size() >= kPoolSize) {
        sqlite3_finalize(stmt);
        return;
    }
    m_prepared.insert(sql, stmt);
}


sqlite3* Database::handle() {
    // A connection to a file found damaged reads its salvaged copy until the
    // file is written anew in its place.
    if (m_on && m_on->salvaged && m_depth == 0) lookAgainAtDamagedFile(m_path);
    if (m_db && m_stateSeen != fileStateChanges) readWhatTheFileStateSays();
    open();
    return m_db;
}

// A connection outside a change of its own goes over to the salvaged copy
// once its file is found damaged, and back once the file is repaired.
void Database::readWhatTheFileStateSays() {
    m_stateSeen = fileStateChanges;
    if (m_depth > 0 || !m_on) return;
    if (m_on->salvaged != (notWritten(m_path) == NotWritten::Damaged)) close();
}

bool Database::readsSalvagedCopy() const { return m_on && m_on->salvaged; }

bool Database::closeAll() {
    for (Database* db : openDatabases())
        if (db->inTransaction()) return false;
    for (Database* db : openDatabases()) db->close();
    closeIdle();
    return true;
}

void Database::closeIdle() {
    for (IdleConnection& c : idleConnections()) closeConnection(c.db, c.prepared);
    idleConnections().clear();
}

void Database::refuseChangesTo(const QString& path) {
    const QString key = fileKey(path);
    for (Database* db : openDatabases())
        if (fileKey(db->m_path) == key) refuseChanges(db->m_db);
    for (const IdleConnection& c : idleConnections())
        if (fileKey(c.on.path) == key) refuseChanges(c.db);
}

void Database::exec(const QString& sql, const QVariantList& params) {
    Statement st(*this, sql, params);
    while (st.step()) {
    }
}

QVariant Database::scalar(const QString& sql, const QVariantList& params) {
    Statement st(*this, sql, params);
    if (st.step()) return st.value(0);
    return {};
}

QList<QVariantList> Database::rows(const QString& sql, const QVariantList& params) {
    Statement st(*this, sql, params);
    QList<QVariantList> out;
    while (st.step()) {
        QVariantList row;
        for (int i = 0; i < st.columnCount(); ++i) row << st.value(i);
        out << row;
    }
    return out;
}

qint64 Database::lastInsertId() {
    return sqlite3_last_insert_rowid(handle());
}

bool Database::inTransaction() const { return m_db && !sqlite3_get_autocommit(m_db); }

namespace {
// SQLite's own threshold: pages go to the file once the cache is full.
constexpr qint64 kSpillWhenCacheIsFull = 1;
void spillPast(sqlite3* db, qint64 pages) {
    const QByteArray pragma = "PRAGMA cache_spill = " + QByteArray::number(std::max<qint64>(pages, 1));
    sqlite3_exec(db, pragma.constData(), nullptr, nullptr, nullptr);
}
}  // namespace

ChangesKeptInMemory::ChangesKeptInMemory(Database& db, qint64 bytes) : m_db(db) {
    sqlite3* h = db.handle();
    sqlite3_stmt* pageSize = nullptr;
    qint64 page = 4096;
    if (sqlite3_prepare_v2(h, "PRAGMA page_size", -1, &pageSize, nullptr) == SQLITE_OK && sqlite3_step(pageSize) == SQLITE_ROW)
        page = std::max<qint64>(512, sqlite3_column_int64(pageSize, 0));
    sqlite3_finalize(pageSize);
    spillPast(h, bytes / page);
}

ChangesKeptInMemory::~ChangesKeptInMemory() { spillPast(m_db.handle(), kSpillWhenCacheIsFull); }

ShortLockWait::ShortLockWait(Database& db, int ms) : m_db(db) { waitForLocks(db.handle(), ms); }

// A connection reopened meanwhile waits as every new one does already.
ShortLockWait::~ShortLockWait() {
    if (m_db.m_db) waitForLocks(m_db.m_db);
}

// A begin inside a transaction of this connection opens a savepoint in it.
void Database::begin() {
    if (m_depth == 0) {
        lookAgainAtDamagedFile(m_path);
        m_fileSeenInTransaction = false;
    }
    mayChange();
    if (m_depth > 0 && inTransaction()) {
        exec(QStringLiteral("SAVEPOINT level%1").arg(m_depth));
    } else {
        exec(QStringLiteral("BEGIN IMMEDIATE"));
        noteOwnWrite(m_db, true);
    }
    ++m_depth;
}

void Database::commit() {
    if (m_depth == 0 || !inTransaction()) {
        m_depth = 0;
        noteOwnWrite(m_db, false);
        throw DbError(QStringLiteral("There is no transaction to commit on %1.").arg(m_path));
    }
    if (m_depth > 1) {
        exec(QStringLiteral("RELEASE level%1").arg(m_depth - 1));
    } else {
        m_fileSeenInTransaction = false;
        exec(QStringLiteral("COMMIT"));
        noteOwnWrite(m_db, false);
    }
    --m_depth;
}

void Database::rollback() {
    if (m_depth == 0) return;
    if (!inTransaction()) {  // SQLite has rolled it back already, after an error
        m_depth = 0;
        noteOwnWrite(m_db, false);
        return;
    }
    if (m_depth > 1) {
        const QString level = QStringLiteral("level%1").arg(m_depth - 1);
        exec("ROLLBACK TO " + level);
        exec("RELEASE " + level);
    } else {
        exec(QStringLiteral("ROLLBACK"));
        noteOwnWrite(m_db, false);
    }
    --m_depth;
}

FileTrouble fileTroubleNow(const QString& path) {
    if (const FileTrouble at = troubleAtPath(path); at != FileTrouble::None) return at;
    OpenedOn on{path};
    std::tie(on.device, on.inode) = fileIdentity(path);
    return Database::replacedSinceOpened(on) ? troubleOfReplacement(path) : FileTrouble::None;
}

void refuseChangeUnread(const QString& path, const QString& what) {
    const ChangeUnderWay change;
    Database(path).scalar(QStringLiteral("SELECT count(*) FROM sqlite_schema"));
    throw DbError(what);
}

Transaction::Transaction(Database& db) : m_db(db) { m_db.begin(); }

Transaction::~Transaction() {
    if (!m_done) {
        try {
            m_db.rollback();
        } catch (const DbError&) {
            // A rollback that fails leaves the transaction to SQLite, which
            // rolls it back when the connection closes; a destructor cannot report.
        }
    }
}

void Transaction::commit() {
    m_db.commit();
    m_done = true;
}

namespace {

// While temporary tables are worked on: any change but one of the temp
// schema is denied.
int temporaryOnly(void*, int action, const char* third, const char*, const char* database, const char*) {
    switch (action) {
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_PRAGMA:
        return third && std::strcmp(third, "query_only") == 0 ? SQLITE_OK : SQLITE_DENY;
    default:
        return database && std::strcmp(database, "temp") == 0 ? SQLITE_OK : SQLITE_DENY;
    }
}

}  // namespace

TemporaryTables::TemporaryTables(Database& db) : m_db(db) {
    sqlite3* h = db.handle();
    if (db.m_temporaryTables++ > 0) return;
    m_cacheBefore = db.scalar(QStringLiteral("PRAGMA temp.cache_size")).toLongLong();
    run(h, QStringLiteral("PRAGMA temp.cache_size = %1").arg(-kTemporaryCacheKiB).toUtf8().constData());
    sqlite3_set_authorizer(h, temporaryOnly, nullptr);
    m_queryOnly = db.scalar(QStringLiteral("PRAGMA query_only")).toInt() == 1;
    if (m_queryOnly) run(h, "PRAGMA query_only = 0");
}

TemporaryTables::~TemporaryTables() {
    if (--m_db.m_temporaryTables > 0 || !m_db.m_db) return;
    if (m_queryOnly) run(m_db.m_db, "PRAGMA query_only = 1");
    sqlite3_set_authorizer(m_db.m_db, nullptr, nullptr);
    run(m_db.m_db, QStringLiteral("PRAGMA temp.cache_size = %1").arg(m_cacheBefore).toUtf8().constData());
}

ReadTransaction::ReadTransaction(Database& db) : m_db(db) {
    if (!sqlite3_get_autocommit(db.handle())) return;
    db.exec("BEGIN");
    m_begun = true;
}

ReadTransaction::~ReadTransaction() {
    if (!m_begun) return;
    try {
        m_db.exec("COMMIT");
    } catch (...) {
    }
}


bool readMeetsDamage(const QString& path, const QString& sql) {
    sqlite3* db = nullptr;
    // Opened as the program opens the file, so that a journal a crash left is
    // rolled back by this read, as SQLite does, where this user may write it.
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                             mayWriteFile(path) ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, lockWaitMs());
        const QByteArray text = sql.toUtf8();
        rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}

bool createDatabase(const QString& path, const QString& schemaSql, QString* error) {
    sqlite3* db = nullptr;
    char* message = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK;
    if (ok) ok = sqlite3_exec(db, schemaSql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok && error) *error = message ? QString::fromUtf8(message) : sqliteMessage(db);
    sqlite3_free(message);
    sqlite3_close(db);
    return ok;
}

namespace {

QString firstRow(sqlite3* db, const QByteArray& sql, int* rc = nullptr) {
    sqlite3_stmt* st = nullptr;
    QString text;
    int result = sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    if (result == SQLITE_OK) {
        result = sqlite3_step(st);
        if (result == SQLITE_ROW) text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        else result = sqlite3_errcode(db);
    }
    sqlite3_finalize(st);
    if (rc) *rc = result;
    return text;
}

QStringList columnsOf(sqlite3* db, const QString& table) {
    QStringList columns;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?)", -1, &st, nullptr) == SQLITE_OK) {
        bindText(st, 1, table);
        while (sqlite3_step(st) == SQLITE_ROW)
            columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    return columns;
}

QStringList tablesOf(sqlite3* db) {
    QStringList tables;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%'", -1,
                           &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return tables;
}

// The columns the schema adds to a table already made ("ALTER TABLE Options
// ADD COLUMN ..."), each with its statement: those a later version brought.
struct AddedColumn {
    QString table, column, statement;
};
std::vector<AddedColumn> addedColumns(const QString& schemaSql) {
    static const QRegularExpression added(
        QStringLiteral("ALTER\\s+TABLE\\s+(\\w+)\\s+ADD\\s+(?:COLUMN\\s+)?(\\w+)[^;]*;"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<AddedColumn> columns;
    for (auto it = added.globalMatch(schemaSql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        columns.push_back({m.captured(1), m.captured(2), m.captured(0)});
    }
    return columns;
}

// The tables the schema makes "IF NOT EXISTS": those the code that uses
// them makes on demand in a file an earlier version made.
QStringList tablesMadeOnDemand(const QString& schemaSql) {
    static const QRegularExpression onDemand(QStringLiteral("CREATE\\s+TABLE\\s+IF\\s+NOT\\s+EXISTS\\s+(\\w+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    QStringList tables;
    for (auto it = onDemand.globalMatch(schemaSql); it.hasNext();) tables << it.next().captured(1);
    return tables;
}

// The first table or column of the schema that the file lacks, said as the
// user is told it. A column a later version added is not looked for: the
// start adds it where the file can be written (addMissingColumns); nor is a
// table made on demand where it is used.
QString missingPart(sqlite3* file, const QString& schemaSql) {
    sqlite3* wanted = nullptr;
    QString missing;
    if (sqlite3_open(":memory:", &wanted) == SQLITE_OK &&
        sqlite3_exec(wanted, schemaSql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK) {
        const QStringList onDemand = tablesMadeOnDemand(schemaSql);
        for (const QString& table : tablesOf(wanted)) {
            const QStringList has = columnsOf(file, table);
            if (has.isEmpty() && onDemand.contains(table, Qt::CaseInsensitive)) continue;
            if (has.isEmpty()) {
                missing = QStringLiteral("table %1 is missing").arg(table);
                break;
            }
            const auto later = addedColumns(schemaSql);
            for (const QString& column : columnsOf(wanted, table)) {
                const bool addedLater = std::any_of(later.begin(), later.end(), [&](const AddedColumn& c) {
                    return c.table.compare(table, Qt::CaseInsensitive) == 0 &&
                           c.column.compare(column, Qt::CaseInsensitive) == 0;
                });
                if (!addedLater && !has.contains(column, Qt::CaseInsensitive)) {
                    missing = QStringLiteral("column %1 of table %2 is missing").arg(column, table);
                    break;
                }
            }
            if (!missing.isEmpty()) break;
        }
    }
    sqlite3_close(wanted);
    return missing;
}

// A file SQLite wrote says in its header how many pages it holds (where the
// count is kept up to date, as the version it was written by says). Read
// through the connection's own handle on the file: closing another
// descriptor of it would drop every lock the program holds on it.
bool cutShort(sqlite3* db) {
    sqlite3_file* file = nullptr;
    sqlite3_int64 size = 0;
    char header[100];
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->xFileSize(file, &size) != SQLITE_OK || size < 100 ||
        file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK ||
        QByteArrayView(header, 15) != QByteArrayView("SQLite format 3"))
        return false;
    const auto number = [&](int at, int bytes) {
        quint64 n = 0;
        for (int i = 0; i < bytes; ++i) n = (n << 8) | quint8(header[at + i]);
        return n;
    };
    const quint64 pageSize = number(16, 2) == 1 ? 65536 : number(16, 2);
    const bool countKept = number(24, 4) == number(92, 4);
    return countKept && number(28, 4) * pageSize > quint64(size);
}

}  // namespace

TroubleFound unusableDatabase(const QString& path, const QString& schemaSql, LockWait wait) {
    if (const FileTrouble at = troubleAtPath(path); at != FileTrouble::None) return at;
    if (journalStuck(path)) return FileTrouble::LeftInASave;
    // Opened for writing where this copy of the program may write, so that
    // the first read rolls back what a save cut short left in a journal, as
    // SQLite does; nothing else is written, and an empty file does not become
    // a database.
    const bool mayWrite = mayWriteFile(path);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                        mayWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return FileTrouble::CannotOpen;
    }
    // Another program's lock is waited for as a change waits for it: SQLite's
    // own busy timeout would sleep on the window's thread, which must go on.
    if (wait == LockWait::AsAChange) waitForLocks(db);
    int rc = SQLITE_OK;
    firstRow(db, "SELECT count(*) FROM sqlite_schema", &rc);
    const int detail = rc == SQLITE_ROW ? rc : sqlite3_extended_errcode(db);
    TroubleFound found = troubleOfCode(detail, false);
    if (found.trouble != FileTrouble::LeftInASave && cutShort(db))
        found.trouble = FileTrouble::CutShort;
    else if (rc != SQLITE_ROW && (found.trouble == FileTrouble::None || found.trouble == FileTrouble::CannotOpen))
        found.trouble = FileTrouble::CannotRead;
    if (found.trouble == FileTrouble::None) {
        found.missing = missingPart(db, schemaSql);
        if (!found.missing.isEmpty()) found.trouble = FileTrouble::NotKinfolio;
    }
    sqlite3_close(db);
    lockWaitOver();
    return found;
}

QStringList addMissingColumns(Database& db, const QString& schemaSql) {
    QStringList missing;
    for (const AddedColumn& c : addedColumns(schemaSql)) {
        if (columnsOf(db.handle(), c.table).contains(c.column, Qt::CaseInsensitive)) continue;
        try {
            if (db.canWrite()) {
                db.exec(c.statement);
                continue;
            }
        } catch (const DbError&) {
            // Busy, or refused: the column is missing for this run.
        }
        missing << c.table + QLatin1Char('.') + c.column;
    }
    return missing;
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Database& db, const QString& sql, const QVariantList& params)
    : m_db(db), m_sql(sql.toUtf8()), m_params(params) {
    sqlite3* h = db.handle();
    m_stmt = db.takePrepared(m_sql);
    if (!m_stmt && sqlite3_prepare_v2(h, m_sql.constData(), int(m_sql.size()), &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        throw DbError(QStringLiteral("%1 (%2)").arg(sqliteMessage(h), sql));
    }
    // A statement that writes is checked at its first step, with the other
    // checks before a change: one look at the file for each, not two.
    try {
        if (sqlite3_stmt_readonly(m_stmt)) db.stillTheFile(false);
    } catch (...) {
        sqlite3_finalize(std::exchange(m_stmt, nullptr));
        throw;
    }
    for (int i = 0; i < params.size(); ++i) bindValue(m_stmt, i + 1, params[i]);
}

Statement::~Statement() {
    if (m_stmt) m_db.givePrepared(m_sql, m_stmt);
}


bool Statement::step() {
    if (!m_checked) {
        m_checked = true;
        if (!sqlite3_stmt_readonly(m_stmt) && m_db.m_temporaryTables == 0) m_db.mayChange();
    }
    if (m_ended) return false;
    const int rc = sqlite3_step(m_stmt);
    lockWaitOver();
    if (rc == SQLITE_ROW) {
        ++m_rows;
        return true;
    }
    tellCommitted(m_db.m_db, m_db.path(), m_db.m_commitsBy);
    if (rc == SQLITE_DONE) return false;
    sqlite3* h = m_db.handle();
    const int detail = sqlite3_extended_errcode(h);
    const QString message = QStringLiteral("%1 (%2)").arg(sqliteMessage(h), QString::fromUtf8(m_sql));
    if (detail == SQLITE_CONSTRAINT_UNIQUE || detail == SQLITE_CONSTRAINT_PRIMARYKEY)
        throw DuplicateKeyError(message);
    FileTrouble trouble = troubleOfCode(detail, true);
    // SQLite says a full disk only where the system wrote part of a page:
    // a write refused whole for want of room (a quota, a size limit) is an
    // I/O error to it, the system's reason kept with the file.
    if (detail == SQLITE_IOERR_WRITE) {
        int error = 0;
        if (sqlite3_file_control(h, "main", SQLITE_FCNTL_LAST_ERRNO, &error) == SQLITE_OK &&
            failureOf(error) == BackupFailure::DiskFull)
            trouble = FileTrouble::DiskFull;
    }
    if (trouble == FileTrouble::Damaged) {
        // Nothing more is written to a file found damaged, so no change rests
        // on what could not be read.
        stopWriting(m_db.path(), NotWritten::Damaged);
        if (goOnInTheSalvagedCopy()) return step();
        throw DamagedFileError(message, m_db.path(), changeUnderWay() || !sqlite3_stmt_readonly(m_stmt));
    }
    // The disk has no room for the change (or for what a read sorts).
    if (trouble == FileTrouble::DiskFull)
        throw FileTroubleError(m_db.path(), trouble, !sqlite3_stmt_readonly(m_stmt) || !sqlite3_get_autocommit(h));
    // The file was removed or renamed since the connection opened it: the
    // change would go to a file no one sees.
    if (trouble == FileTrouble::Replaced) refuseFor(m_db.path(), troubleOfReplacement(m_db.path()), true);
    // Refused by SQLite: the file read-only, or its folder taking no journal.
    if (trouble == FileTrouble::CannotWrite) {
        stopWriting(m_db.path(), NotWritten::CannotWrite);
        throw ReadOnlyError(message, m_db.path(), notWritten(m_db.path()));
    }
    // Another program's lock outlasted the wait: a change (or a read in the
    // middle of one) is not saved.
    if (trouble == FileTrouble::InUse)
        throw FileInUseError(m_db.path(), !sqlite3_stmt_readonly(m_stmt) || !sqlite3_get_autocommit(h));
    throw DbError(message);
}

// A read that meets damage goes on in the salvaged copy, past the rows it
// gave already: the copy holds every row the file gave, in the same order.
// A change, or a read inside one, is not moved.
bool Statement::goOnInTheSalvagedCopy() {
    if (!sqlite3_stmt_readonly(m_stmt) || m_db.m_depth > 0 || m_db.readsSalvagedCopy()) return false;
    sqlite3* h = m_db.handle();
    if (!m_db.readsSalvagedCopy()) return false;
    sqlite3_finalize(std::exchange(m_stmt, nullptr));
    if (sqlite3_prepare_v2(h, m_sql.constData(), int(m_sql.size()), &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(std::exchange(m_stmt, nullptr));
        throw DbError(QStringLiteral("%1 (%2)").arg(sqliteMessage(h), QString::fromUtf8(m_sql)));
    }
    for (int i = 0; i < m_params.size(); ++i) bindValue(m_stmt, i + 1, m_params[i]);
    for (qint64 given = 0; given < m_rows; ++given) {
        if (sqlite3_step(m_stmt) != SQLITE_ROW) {
            m_ended = true;
            break;
        }
    }
    return true;
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

QString Statement::columnName(int i) const { return QString::fromUtf8(sqlite3_column_name(m_stmt, i)); }

QVariant Statement::value(int i) const { return sqlite::columnValue(m_stmt, i); }

QVariant sqlite::columnValue(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(stmt, i);
        const char* decl = sqlite3_column_decltype(stmt, i);
        if (decl && qstricmp(decl, "BOOLEAN") == 0) return QVariant(v != 0);
        return QVariant(v);
    }
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)),
                          sqlite3_column_bytes(stmt, i));
    default:
        return textOf(sqlite3_column_text(stmt, i), sqlite3_column_bytes(stmt, i));
    }
}

QByteArrayView Statement::storedText(int i) const {
    return sqlite3_column_type(m_stmt, i) == SQLITE_TEXT ? text(i) : QByteArrayView();
}

QByteArrayView Statement::text(int i) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    return QByteArrayView(text, sqlite3_column_bytes(m_stmt, i));
}

qint64 Statement::integer(int i) const { return sqlite3_column_int64(m_stmt, i); }

// ---------------------------------------------------------------- Recordset

Recordset::Recordset(Database& db, RecordsetDef def) : m_db(db), m_def(std::move(def)) { requery(); }

std::unique_ptr<Recordset> Recordset::table(Database& db, const QString& table) {
    RecordsetDef def;
    def.table = table;
    def.columns = "*";
    def.orderBy = "rowid";
    return std::make_unique<Recordset>(db, def);
}

std::unique_ptr<Recordset> Recordset::query(Database& db, RecordsetDef def) {
    return std::make_unique<Recordset>(db, std::move(def));
}

Recordset::Recordset(Database& db, RecordsetDef def, std::vector<qint64> keys)
    : m_db(db), m_def(std::move(def)), m_keys(std::move(keys)) {
    m_pos = m_keys.empty() ? -1 : 0;
}

std::unique_ptr<Recordset> Recordset::overKeys(Database& db, RecordsetDef def, std::vector<qint64> keys) {
    return std::unique_ptr<Recordset>(new Recordset(db, std::move(def), std::move(keys)));
}

void Recordset::requery() {
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(m_def.keyColumn, m_def.table);
    if (!m_def.where.isEmpty()) sql += " WHERE " + m_def.where;
    if (!m_def.orderBy.isEmpty()) sql += " ORDER BY " + m_def.orderBy;
    m_keys.clear();
    Statement st(m_db, sql, m_def.params);
    while (st.step()) m_keys.push_back(st.value(0).toLongLong());
    m_editMode = EditMode::None;
    m_buffer.clear();
    m_bufferOrder.clear();
    m_pos = m_keys.empty() ? -1 : 0;
    m_loaded = false;
}

const QString& Recordset::rowSql() const {
    if (m_rowSql.isEmpty())
        m_rowSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(m_def.columns, m_def.table, m_def.keyColumn);
    return m_rowSql;
}

// A row that cannot be read throws at every read of it, never reads as Null.
void Recordset::loadCurrent() const {
    if (m_loaded) return;
    m_deleted = false;
    m_values.clear();
    if (hasCurrent()) {
        Statement st(m_db, rowSql(), {m_keys[size_t(m_pos)]});
        if (m_names.isEmpty())
            for (int i = 0; i < st.columnCount(); ++i) m_names << st.columnName(i);
        if (st.step()) {
            for (int i = 0; i < st.columnCount(); ++i) m_values << st.value(i);
        } else {
            m_deleted = true;  // removed since the set was opened: every field reads Null
            for (int i = 0; i < m_names.size(); ++i) m_values << QVariant();
        }
    }
    m_loaded = true;
}

void Recordset::Move(int absolutePosition) {
    if (m_editMode != EditMode::None) CancelUpdate();
    m_pos = std::clamp(absolutePosition, -1, int(m_keys.size()));
    m_loaded = false;
}

void Recordset::MoveFirst() {
    if (m_keys.empty()) throw DbError("No current record.");
    Move(0);
}

void Recordset::MoveLast() {
    if (m_keys.empty()) throw DbError("No current record.");
    Move(int(m_keys.size()) - 1);
}

void Recordset::MoveNext() {
    if (atEOF()) throw DbError("No current record.");
    Move(m_pos + 1);
}

void Recordset::MovePrevious() {
    if (m_pos < 0 || m_keys.empty()) throw DbError("No current record.");
    Move(m_pos - 1);
}

Recordset::Bookmark Recordset::bookmark() const {
    if (!hasCurrent()) throw DbError("No current record.");
    return m_keys[size_t(m_pos)];
}

void Recordset::setBookmark(Bookmark key) {
    const auto it = std::find(m_keys.begin(), m_keys.end(), key);
    if (it == m_keys.end()) throw DbError("Not a valid bookmark.");
    Move(int(it - m_keys.begin()));
}

qint64 Recordset::key() const { return bookmark(); }

QVariant Recordset::field(const QString& name) const {
    if (m_editMode != EditMode::None) {
        const auto it = m_buffer.constFind(name.toLower());
        if (it != m_buffer.constEnd()) return it.value();
        if (m_editMode == EditMode::Add) return {};
    }
    if (!hasCurrent()) throw DbError("No current record.");
    loadCurrent();
    return m_values.value(columnOf(name));
}

// A column's place, by its name in any case; each spelling is looked for
// once, as a page reads the same few names for every row.
int Recordset::columnOf(const QString& name) const {
    const auto known = m_columnOf.constFind(name);
    if (known != m_columnOf.constEnd()) return known.value();
    for (int i = 0; i < m_names.size(); ++i) {
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0) {
            m_columnOf.insert(name, i);
            return i;
        }
    }
    throw DbError(QStringLiteral("Item not found in this collection: %1").arg(name));
}

bool Recordset::FindFirst(const std::function<bool(const Recordset&)>& predicate) {
    return findFrom(0, predicate);
}

bool Recordset::findFrom(int first, const std::function<bool(const Recordset&)>& predicate) {
    const int start = m_pos;
    for (int i = first; i < int(m_keys.size()); ++i) {
        Move(i);
        if (predicate(*this)) {
            m_noMatch = false;
            return true;
        }
    }
    Move(start);
    m_noMatch = true;
    return false;
}

void Recordset::AddNew() {
    m_editMode = EditMode::Add;
    m_buffer.clear();
    m_bufferOrder.clear();
}

void Recordset::Edit() {
    if (!hasCurrent()) throw DbError("No current record.");
    m_editMode = EditMode::Edit;
    m_buffer.clear();
    m_bufferOrder.clear();
}

void Recordset::setField(const QString& name, const QVariant& value) {
    if (m_editMode == EditMode::None) throw DbError("Update or CancelUpdate without AddNew or Edit.");
    const QString k = name.toLower();
    if (!m_buffer.contains(k)) m_bufferOrder << name;
    m_buffer[k] = value;
}

void Recordset::Update() {
    if (m_editMode == EditMode::None) throw DbError("Update or CancelUpdate without AddNew or Edit.");
    QVariantList values;
    for (const QString& n : m_bufferOrder) values << m_buffer.value(n.toLower());
    if (m_editMode == EditMode::Add) {
        QString sql;
        if (m_bufferOrder.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_def.table);
        } else {
            QStringList marks;
            for (int i = 0; i < m_bufferOrder.size(); ++i) marks << "?";
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(m_def.table, m_bufferOrder.join(", "), marks.join(", "));
        }
        m_db.exec(sql, values);
        m_lastModified = m_db.lastInsertId();
        m_keys.push_back(m_lastModified);
    } else {
        const qint64 k = m_keys[size_t(m_pos)];
        if (!m_bufferOrder.isEmpty() && changesRow(k, values)) {
            QStringList sets;
            for (const QString& n : m_bufferOrder) sets << n + " = ?";
            values << k;
            m_db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                          .arg(m_def.table, sets.join(", "), m_def.keyColumn),
                      values);
        }
        m_lastModified = k;
    }
    m_editMode = EditMode::None;
    m_buffer.clear();
    m_bufferOrder.clear();
    m_loaded = false;
    if (m_pos < 0 && !m_keys.empty()) m_pos = 0;
}

// Whether the values assigned since Edit differ from the row's stored ones,
// as SQLite would store them (a Yes written over 1 changes nothing). An edit
// that changes nothing writes nothing: a file that cannot be written takes it.
bool Recordset::changesRow(qint64 key, const QVariantList& values) const {
    QStringList same;
    for (const QString& n : m_bufferOrder) same << n + " IS ? COLLATE BINARY";
    QVariantList params = values;
    params << key;
    const QVariant unchanged = m_db.scalar(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(same.join(" AND "), m_def.table, m_def.keyColumn), params);
    return unchanged.toLongLong() != 1;
}

void Recordset::CancelUpdate() {
    m_editMode = EditMode::None;
    m_buffer.clear();
    m_bufferOrder.clear();
}

void Recordset::Delete() {
    if (!hasCurrent()) throw DbError("No current record.");
    const qint64 k = m_keys[size_t(m_pos)];
    m_db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_def.table, m_def.keyColumn), {k});
    m_keys.erase(m_keys.begin() + m_pos);
    // As after a DAO delete, the position now lies on the row that followed;
    // callers move before they read.
    m_loaded = false;
}

}  // namespace platform

#include "platform/data/changeOnItsThread.h"

#include "platform/data/database.h"
#include "platform/data/fileCheck.h"
#include "platform/data/fileState.h"
#include "platform/data/sqliteCalls.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPromise>
#include <algorithm>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

namespace {

// A change on its thread: the window's thread stops it, waits for it or joins
// it through this. The thread ends before the change is done with.
struct Change {
    ~Change() {
        if (thread.joinable()) thread.join();
    }
    QString path;
    QString key;  // the file's
    std::function<void(ThreadConnection&)> work;  // kept to begin it again
    std::thread thread;
    std::stop_source stop;
    std::mutex guard;       // over the connection, shared with the thread
    sqlite3* db = nullptr;  // while the change runs, so that a stop can interrupt it
    QFuture<bool> done;
    qint64 lockWaited = 0;  // over all its statements, on its thread
};

std::vector<std::shared_ptr<Change>>& changes() {
    static std::vector<std::shared_ptr<Change>> all;
    return all;
}

// Steps at each end, so that a change given way and not yet begun again is
// not begun after it.
quint64& endsSoFar() {
    static quint64 ends = 0;
    return ends;
}

// Never destroyed: a change's thread may still pass it while the process ends.
std::function<void(std::stop_token)>& beforeEach() {
    static auto* step = new std::function<void(std::stop_token)>;
    return *step;
}

// Another program's lock is waited for as the pages wait for it, the wait
// counted over the whole change, but no longer than until it is stopped.
int waitUnlessStopped(void* change, int) {
    constexpr int kStepMs = 10;
    auto* c = static_cast<Change*>(change);
    if (c->lockWaited >= lockWaitMs() || c->stop.stop_requested()) return 0;
    QElapsedTimer step;
    step.start();
    sqlite3_sleep(kStepMs);
    c->lockWaited += std::max<qint64>(step.elapsed(), 1);
    return 1;
}

void bind(sqlite3_stmt* stmt, const QVariantList& params) {
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        if (v.isNull() || !v.isValid()) {
            sqlite3_bind_null(stmt, i + 1);
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
            sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        } else {
            const QByteArray text = v.toString().toUtf8();
            sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
    }
}

bool run(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The work in its transaction: committed when it returns, unless stopped.
bool runChange(Change& change, sqlite3* db, const std::function<void(ThreadConnection&)>& work) {
    if (!run(db, "BEGIN IMMEDIATE")) return false;
    bool committed = false;
    try {
        if (beforeEach()) beforeEach()(change.stop.get_token());
        ThreadConnection connection(db);
        work(connection);
        committed = !change.stop.stop_requested() && run(db, "COMMIT");
    } catch (const std::exception&) {
        committed = false;
    }
    if (!sqlite3_get_autocommit(db)) run(db, "ROLLBACK");
    return committed;
}

void stop(Change& change) {
    change.stop.request_stop();
    const std::lock_guard<std::mutex> lock(change.guard);
    if (change.db) sqlite3_interrupt(change.db);
}

// Once the thread has ended: nothing here waits for more than its last step.
void forget(const Change& change) {
    std::erase_if(changes(), [&](const std::shared_ptr<Change>& c) { return c.get() == &change; });
}

void followFileState() {
    static const bool following = [] {
        whenWritingStops([](const QString& path) {
            const QString key = fileKey(path);
            for (const std::shared_ptr<Change>& c : changes())
                if (c->key == key) stop(*c);
        });
        return true;
    }();
    (void)following;
}

QFuture<bool> givenUp() {
    QPromise<bool> promise;
    promise.start();
    promise.addResult(false);
    promise.finish();
    return promise.future();
}

}  // namespace

QList<QVariantList> ThreadConnection::rows(const QString& sql, const QVariantList& params) {
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
    bind(stmt, params);
    QList<QVariantList> out;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVariantList row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) row << sqlite::columnValue(stmt, i);
        out << row;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    return out;
}

void ThreadConnection::exec(const QString& sql, const QVariantList& params) { rows(sql, params); }

QFuture<bool> changeOnItsThread(const QString& path, std::function<void(ThreadConnection&)> work) {
    followFileState();
    // The file in use, and written in this run: the pages' connection says so
    // (asking SQLite once whether it takes changes).
    try {
        Database pages(path);
        if (!pages.canWrite() || fileTroubleNow(path) != FileTrouble::None) return givenUp();
    } catch (const DbError&) {
        return givenUp();
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK ||
        sqlite3_db_readonly(db, "main") != 0) {
        sqlite3_close(db);
        return givenUp();
    }
    auto change = std::make_shared<Change>();
    change->path = path;
    change->key = fileKey(path);
    change->work = work;
    change->db = db;
    sqlite3_busy_handler(db, waitUnlessStopped, change.get());
    // A stop that comes between two statements finds none to interrupt: the
    // next one then ends at its first steps all the same.
    sqlite3_progress_handler(
        db, 100, [](void* c) { return static_cast<Change*>(c)->stop.stop_requested() ? 1 : 0; }, change.get());
    QPromise<bool> promise;
    change->done = promise.future();
    promise.start();
    try {
        change->thread = std::thread([c = change.get(), weak = std::weak_ptr<Change>(change), db,
                                      work = std::move(work), promise = std::move(promise)]() mutable {
            const bool committed = runChange(*c, db, work);
            {
                const std::lock_guard<std::mutex> lock(c->guard);
                c->db = nullptr;
            }
            sqlite3_close(db);
            promise.addResult(committed);
            promise.finish();
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app,
                    [weak] {
                        if (const auto ended = weak.lock()) forget(*ended);
                    },
                    Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        sqlite3_close(db);
        return givenUp();
    }
    changes().push_back(change);
    return change->done;
}

bool changeOnItsThreadUnderWay(const QString& path) {
    const QString key = fileKey(path);
    return std::any_of(changes().begin(), changes().end(),
                       [&](const std::shared_ptr<Change>& c) { return c->key == key && !c->done.isFinished(); });
}

void awaitChangesOnTheirThreads(const QString& path) {
    if (changes().empty()) return;  // the usual case, at every write
    const QString key = fileKey(path);
    const std::vector<std::shared_ptr<Change>> waiting = changes();
    for (const std::shared_ptr<Change>& c : waiting)
        if (c->key == key) awaitAsAChangeAwaitsTheCheck(QFuture<void>(c->done));
}

namespace {

// Interrupted, SQLite ends the statement within a millisecond or so and
// rolls the transaction back; a lock it waits for is given up.
std::vector<std::shared_ptr<Change>> stopAndJoin(const QString& path) {
    const QString key = path.isEmpty() ? QString() : fileKey(path);
    std::vector<std::shared_ptr<Change>> stopping;
    std::erase_if(changes(), [&](const std::shared_ptr<Change>& c) {
        if (!key.isEmpty() && c->key != key) return false;
        stopping.push_back(c);
        return true;
    });
    for (const std::shared_ptr<Change>& c : stopping) stop(*c);
    for (const std::shared_ptr<Change>& c : stopping)
        if (c->thread.joinable()) c->thread.join();
    return stopping;
}

}  // namespace

void stopChangesOnTheirThreads(const QString& path) {
    if (path.isEmpty()) ++endsSoFar();
    stopAndJoin(path);
}

void giveWayToAChange(const QString& path) {
    if (changes().empty()) return;  // the usual case, at every write
    for (const std::shared_ptr<Change>& c : stopAndJoin(path)) {
        if (c->done.isFinished() && c->done.result()) continue;  // committed before the stop
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) continue;
        QMetaObject::invokeMethod(
            app,
            [path = c->path, work = c->work, end = endsSoFar()] {
                if (end == endsSoFar()) changeOnItsThread(path, work);
            },
            Qt::QueuedConnection);
    }
}

void beforeEachChangeOnItsThread(std::function<void(std::stop_token)> step) { beforeEach() = std::move(step); }

}  // namespace platform

#include "platform/data/fileCheck.h"

#include "platform/data/databaseFile.h"
#include "platform/data/fileState.h"
#include "platform/data/fileTrouble.h"
#include "platform/data/oldIndexOrder.h"
#include "platform/data/salvage.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

namespace {

QStringList pragmaRows(sqlite3* db, const char* sql, int* rc) {
    QStringList rows;
    sqlite3_stmt* st = nullptr;
    *rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (*rc == SQLITE_OK) {
        while ((*rc = sqlite3_step(st)) == SQLITE_ROW)
            rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        if (*rc == SQLITE_DONE) *rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    return rows;
}

// The indexes that SQLite's check finds out of step with their tables, when
// that is all it finds; nothing otherwise.
QStringList indexesOnlyAtFault(const QStringList& problems) {
    static const QRegularExpression inIndex(
        QStringLiteral("^(?:row \\d+ missing from index|wrong # of entries in index|non-unique entry in index) (.+)$"));
    QStringList indexes;
    for (const QString& problem : problems) {
        const QRegularExpressionMatch m = inIndex.match(problem);
        if (!m.hasMatch()) return {};
        if (!indexes.contains(m.captured(1))) indexes << m.captured(1);
    }
    return indexes;
}

bool rebuildIndexes(sqlite3* db, const QStringList& indexes) {
    bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const QString& index : indexes) {
        const QByteArray sql = "REINDEX \"" + index.toUtf8().replace('"', "\"\"") + '"';
        ok = ok && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
}

enum class Found { Whole, Damaged, NotKnown };

// A check on a thread of its own: the window's thread waits for its result,
// or stops it, through this. The thread ends before the check is done with.
struct Check {
    ~Check() {
        if (thread.joinable()) thread.join();
    }
    QString path;
    bool mayRepair = false;
    bool indexesTrusted = true;
    bool begun = false;
    bool actedOn = false;
    quint64 run = 0;
    FileStamp read;        // the file as the check began to read it
    QFuture<Found> found;  // once begun
    std::thread thread;
    std::stop_source stop;
    std::mutex guard;       // over the connection, shared with the thread
    sqlite3* db = nullptr;  // while the check reads, so that a stop can interrupt it
    std::vector<std::function<void()>> then;  // on the window's thread, once acted on
};

struct Hooks {
    std::function<void(bool)> waiting;
    std::function<void(std::stop_token)> beforeEach;
};

// Never destroyed: a check's thread may still pass it while the process ends.
Hooks& hooks() {
    static auto* set = new Hooks;
    return *set;
}

void runWaitingWork(Check& check) {
    const std::vector<std::function<void()>> work = std::exchange(check.then, {});
    for (const auto& step : work) step();
}

// Another program's lock is waited for as SQLite's own busy handler waits,
// up to five seconds, but no longer than until the check is stopped.
int waitUnlessStopped(void* check, int attempts) {
    constexpr int kStepMs = 10;
    if (attempts * kStepMs >= 5000 || static_cast<Check*>(check)->stop.stop_requested()) return 0;
    sqlite3_sleep(kStepMs);
    return 1;
}

// SQLite's own check of every page and of every index against its table
// (of every page alone where the indexes are not trusted). Busy or stopped,
// nothing is known, and nothing is said. A stop interrupts it within a
// millisecond or so.
Found checkFile(Check& check) {
    check.read = stampOf(check.path);
    sqlite3* db = nullptr;
    const int flags = (check.mayRepair ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(QFile::encodeName(check.path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return Found::NotKnown;
    }
    sqlite3_exec(db, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);  // as the pages read it
    sqlite3_busy_handler(db, waitUnlessStopped, &check);
    // A stop that comes between two statements finds none to interrupt:
    // the next one then ends at its first steps all the same.
    sqlite3_progress_handler(
        db, 1000, [](void* c) { return static_cast<Check*>(c)->stop.stop_requested() ? 1 : 0; }, &check);
    {
        const std::lock_guard<std::mutex> lock(check.guard);
        if (check.stop.stop_requested()) {
            sqlite3_close(db);
            return Found::NotKnown;
        }
        check.db = db;
    }
    int rc = SQLITE_OK;
    const char* const pragma = check.indexesTrusted ? "PRAGMA integrity_check" : "PRAGMA quick_check";
    QStringList problems = pragmaRows(db, pragma, &rc);
    if (rc == SQLITE_OK && problems != QStringList{QStringLiteral("ok")} && check.mayRepair) {
        const QStringList indexes = indexesOnlyAtFault(problems);
        if (!indexes.isEmpty() && rebuildIndexes(db, indexes)) problems = pragmaRows(db, pragma, &rc);
    }
    {
        const std::lock_guard<std::mutex> lock(check.guard);
        check.db = nullptr;
    }
    sqlite3_close(db);
    if (troubleOfCode(rc, true) == FileTrouble::Damaged) return Found::Damaged;
    if (rc != SQLITE_OK) return Found::NotKnown;
    return problems == QStringList{QStringLiteral("ok")} ? Found::Whole : Found::Damaged;
}

// A new start (every file's state forgotten) leaves unsaid what an earlier
// run's check found.
quint64& currentRun() {
    static quint64* run = [] {
        auto* made = new quint64(0);
        whenStateForgotten([made](const QString& path) {
            if (path.isEmpty()) ++*made;
        });
        return made;
    }();
    return *run;
}

std::vector<std::shared_ptr<Check>>& checks() {
    static std::vector<std::shared_ptr<Check>> all;
    return all;
}

bool ended(const Check& check) { return check.begun && check.found.isFinished(); }

// Once the check has ended: nothing here waits for its thread.
void actOn(Check& check) {
    if (check.actedOn || check.run != currentRun() || !ended(check)) return;
    check.actedOn = true;
    std::erase_if(checks(), [&](const std::shared_ptr<Check>& c) { return c.get() == &check; });
    if (check.found.result() == Found::Damaged) stopWriting(check.path, NotWritten::Damaged, check.read);
    runWaitingWork(check);
}

void start(const std::shared_ptr<Check>& check) {
    if (check->begun) return;
    check->begun = true;
    QPromise<Found> promise;
    check->found = promise.future();
    promise.start();
    check->thread = std::thread([c = check.get(), weak = std::weak_ptr<Check>(check),
                                 promise = std::move(promise)]() mutable {
        if (hooks().beforeEach) hooks().beforeEach(c->stop.get_token());
        promise.addResult(checkFile(*c));
        promise.finish();
        // Acted on at once when it ends, unless a change waited for it first.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [weak] {
                    if (const auto ended = weak.lock()) actOn(*ended);
                },
                Qt::QueuedConnection);
    });
}

bool onTheWindowsThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Waits for the future on the window's thread, which goes on with its events
// meanwhile: the window repaints, and the user's input waits until the wait
// is over.
template <class T>
void awaitWithEventsGoingOn(const QFuture<T>& future) {
    QEventLoop loop;
    QFutureWatcher<T> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
}

template <class T>
void awaitShowingTheWait(QFuture<T> future) {
    if (future.isFinished()) return;
    if (!onTheWindowsThread()) {
        future.waitForFinished();
        return;
    }
    if (hooks().waiting) hooks().waiting(true);
    awaitWithEventsGoingOn(future);
    if (hooks().waiting) hooks().waiting(false);
}

void waitFor(const std::shared_ptr<Check>& check) {
    start(check);
    if (ended(*check)) return;
    awaitShowingTheWait(check->found);
}

void awaitEach(const QString& path) {
    const QString key = path.isEmpty() ? QString() : fileKey(path);
    // A check acted on while another was waited for leaves the list.
    const std::vector<std::shared_ptr<Check>> waiting = checks();
    for (const std::shared_ptr<Check>& check : waiting) {
        if (!key.isEmpty() && fileKey(check->path) != key) continue;
        waitFor(check);
        actOn(*check);
    }
}

}  // namespace

void checkInBackground(const QString& path, WhenToBegin beginWhen) {
    auto check = std::make_shared<Check>();
    check->path = path;
    check->mayRepair = notWritten(path) == NotWritten::Written && mayWriteFile(path);
    check->indexesTrusted = indexesTrusted(path);
    check->run = currentRun();
    checks().push_back(check);
    const auto begin = [weak = std::weak_ptr<Check>(check)] {
        if (const auto c = weak.lock(); c && !c->actedOn) start(c);
    };
    if (beginWhen)
        beginWhen(begin);
    else if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, begin, Qt::QueuedConnection);
}

void lookAgainAtDamagedFile(const QString& path) {
    // The file's state is the window's thread's to change.
    if (!onTheWindowsThread() || !damagedFileChanged(path)) return;
    forgetDamage(path);
    checkInBackground(path);
}

void awaitChecks(const QString& path) {
    if (checks().empty()) return;  // the usual case, at every write
    awaitEach(path);
}

void whenChecked(const QString& path, std::function<void()> work) {
    const QString key = fileKey(path);
    for (const std::shared_ptr<Check>& check : checks())
        if (!check->actedOn && fileKey(check->path) == key) {
            // Once this one is acted on, after any other of the file's.
            check->then.push_back([path, work = std::move(work)]() mutable { whenChecked(path, std::move(work)); });
            return;
        }
    work();
}

void awaitWorkAfterChecks(const QString& path) {
    const QString key = fileKey(path);
    const auto workWaits = [&](const std::shared_ptr<Check>& c) {
        return !c->actedOn && !c->then.empty() && fileKey(c->path) == key;
    };
    if (std::any_of(checks().begin(), checks().end(), workWaits)) awaitEach(path);
}

void finishBackgroundChecks() { awaitEach({}); }

void awaitAsAChangeAwaitsTheCheck(const QFuture<void>& done) { awaitShowingTheWait(done); }

void abandonBackgroundChecks() {
    const std::vector<std::shared_ptr<Check>> stopping = std::exchange(checks(), {});
    for (const std::shared_ptr<Check>& check : stopping) {
        check->actedOn = true;
        check->stop.request_stop();
        {
            const std::lock_guard<std::mutex> lock(check->guard);
            if (check->db) sqlite3_interrupt(check->db);
        }
        // Interrupted, SQLite ends the check within a millisecond or so, and
        // a lock it waits for is given up: the program's end waits for no
        // more than that.
        if (check->thread.joinable()) check->thread.join();
    }
    for (const std::shared_ptr<Check>& check : stopping) runWaitingWork(*check);
    abandonSalvages();
}

void onWaitForCheck(std::function<void(bool waiting)> observer) { hooks().waiting = std::move(observer); }

void beforeEachCheck(std::function<void(std::stop_token)> step) { hooks().beforeEach = std::move(step); }

}  // namespace platform

#include "platform/data/fileState.h"

#include "platform/data/database.h"
#include "platform/widgets/form.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <future>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

QString fileKey(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

// ---------------------------------------------------------------- files not written to

struct FileStates {
    QHash<QString, NotWritten> reasons;  // by fileKey
    QSet<QString> tried;                 // fileKey: a change was tried
    QSet<QString> opened;                // fileKey
    QSet<QString> distrusted;            // fileKey: indexes in another order
    QSet<QString> told;                  // fileKey and reason
    std::function<void(const QString&, NotWritten)> listener;
    quint64 run = 0;  // a new start forgets what an earlier one was to say
};

FileStates& states() {
    static FileStates files;
    return files;
}

QString toldKey(const QString& path, NotWritten reason) {
    return fileKey(path) + QLatin1Char('|') + QString::number(int(reason));
}

// Said once the event loop runs again, not in the middle of the read or
// change that found it.
void sayLater(const QString& path, NotWritten reason) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    const quint64 run = states().run;
    QMetaObject::invokeMethod(
        app,
        [path, reason, run] {
            if (states().run == run) sayNotWritten(path, reason);
        },
        Qt::QueuedConnection);
}

}  // namespace

NotWritten notWritten(const QString& path) { return states().reasons.value(fileKey(path), NotWritten::Written); }

void stopWriting(const QString& path, NotWritten reason) {
    if (reason == NotWritten::Written) return;
    FileStates& files = states();
    const QString key = fileKey(path);
    const NotWritten before = files.reasons.value(key, NotWritten::Written);
    if (before != NotWritten::Damaged) files.reasons.insert(key, reason);
    Database::refuseChangesTo(path);
    if (before != reason) sayLater(path, reason);
}

void sayNotWritten(const QString& path, NotWritten reason) {
    if (reason == NotWritten::Written || reason == NotWritten::SecondCopy) return;
    FileStates& files = states();
    const QString told = toldKey(path, reason);
    if (files.told.contains(told)) return;
    files.told.insert(told);
    if (files.listener) files.listener(path, reason);
}

void sayNothingMore(const QString& path, NotWritten reason) { states().told.insert(toldKey(path, reason)); }

QString damagedFile() {
    const FileStates& files = states();
    for (auto it = files.reasons.cbegin(); it != files.reasons.cend(); ++it)
        if (it.value() == NotWritten::Damaged) return it.key();
    return {};
}

void onStopWriting(std::function<void(const QString&, NotWritten)> listener) {
    states().listener = std::move(listener);
}

void forgetNotWritten(const QString& path) {
    FileStates& files = states();
    // A connection waiting in the pool keeps refusing changes: it goes.
    Database::closeIdle();
    if (path.isEmpty()) {
        files.reasons.clear();
        files.tried.clear();
        files.opened.clear();
        files.distrusted.clear();
        files.told.clear();
        ++files.run;
        return;
    }
    const QString key = fileKey(path);
    files.reasons.remove(key);
    files.tried.remove(key);
    files.opened.remove(key);
    files.distrusted.remove(key);
    for (auto it = files.told.begin(); it != files.told.end();)
        it = it->startsWith(key + QLatin1Char('|')) ? files.told.erase(it) : std::next(it);
}

bool writeTried(const QString& path) { return states().tried.contains(fileKey(path)); }

void markWriteTried(const QString& path) { states().tried.insert(fileKey(path)); }

bool firstOpening(const QString& path) {
    const QString key = fileKey(path);
    if (states().opened.contains(key)) return false;
    states().opened.insert(key);
    return true;
}

void distrustIndexes(const QString& path) { states().distrusted.insert(fileKey(path)); }

// ---------------------------------------------------------------- the whole file checked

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
    bool actedOn = false;
    quint64 run = 0;
    std::shared_future<Found> found;  // once begun
    std::thread thread;
    std::mutex guard;  // over the two below, shared with the thread
    bool stopped = false;
    sqlite3* db = nullptr;  // while the check reads, so that a stop can interrupt it
    std::vector<std::function<void()>> then;  // on the window's thread, once acted on
};

struct CheckHold {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
};

// Never destroyed: a check's thread may still pass it while the process ends.
CheckHold& checkHold() {
    static auto* hold = new CheckHold;
    return *hold;
}

void passCheckHold(Check& check) {
    std::unique_lock lock(checkHold().mutex);
    checkHold().changed.wait(lock, [&] {
        const std::lock_guard<std::mutex> stopping(check.guard);
        return !checkHold().held || check.stopped;
    });
}

void runWaitingWork(Check& check) {
    const std::vector<std::function<void()>> work = std::exchange(check.then, {});
    for (const auto& step : work) step();
}

// Another program's lock is waited for as SQLite's own busy handler waits,
// up to five seconds, but no longer than until the check is stopped.
int waitUnlessStopped(void* check, int attempts) {
    constexpr int kStepMs = 10;
    Check* const c = static_cast<Check*>(check);
    if (attempts * kStepMs >= 5000) return 0;
    {
        const std::lock_guard<std::mutex> lock(c->guard);
        if (c->stopped) return 0;
    }
    sqlite3_sleep(kStepMs);
    return 1;
}

// SQLite's own check of every page and of every index against its table
// (of every page alone where the indexes are not trusted). Busy or stopped,
// nothing is known, and nothing is said. A stop interrupts it within a
// millisecond or so.
Found checkFile(const QString& path, bool mayRepair, bool indexesTrusted, Check* check) {
    sqlite3* db = nullptr;
    const int flags = (mayRepair ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return Found::NotKnown;
    }
    sqlite3_exec(db, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);  // as the pages read it
    if (check) {
        sqlite3_busy_handler(db, waitUnlessStopped, check);
        const std::lock_guard<std::mutex> lock(check->guard);
        if (check->stopped) {
            sqlite3_close(db);
            return Found::NotKnown;
        }
        check->db = db;
    } else {
        sqlite3_busy_timeout(db, 5000);
    }
    int rc = SQLITE_OK;
    const char* const pragma = indexesTrusted ? "PRAGMA integrity_check" : "PRAGMA quick_check";
    QStringList problems = pragmaRows(db, pragma, &rc);
    if (rc == SQLITE_OK && problems != QStringList{QStringLiteral("ok")} && mayRepair) {
        const QStringList indexes = indexesOnlyAtFault(problems);
        if (!indexes.isEmpty() && rebuildIndexes(db, indexes)) problems = pragmaRows(db, pragma, &rc);
    }
    if (check) {
        const std::lock_guard<std::mutex> lock(check->guard);
        check->db = nullptr;
    }
    sqlite3_close(db);
    const int primary = rc & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) return Found::Damaged;
    if (rc != SQLITE_OK) return Found::NotKnown;
    return problems == QStringList{QStringLiteral("ok")} ? Found::Whole : Found::Damaged;
}

bool indexesTrusted(const QString& path) { return !states().distrusted.contains(fileKey(path)); }

bool mayRepair(const QString& path) {
    return notWritten(path) == NotWritten::Written && ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

std::vector<std::shared_ptr<Check>>& checks() {
    static std::vector<std::shared_ptr<Check>> all;
    return all;
}

bool ended(const Check& check) {
    return check.found.valid() && check.found.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void actOn(Check& check) {
    if (check.actedOn || check.run != states().run || !check.found.valid()) return;
    check.actedOn = true;
    check.found.wait();  // called once the check's work is over, at most its last steps away
    std::erase_if(checks(), [&](const std::shared_ptr<Check>& c) { return c.get() == &check; });
    if (check.found.get() == Found::Damaged) stopWriting(check.path, NotWritten::Damaged);
    runWaitingWork(check);
}

void start(const std::shared_ptr<Check>& check) {
    if (check->found.valid()) return;
    std::packaged_task<Found()> work([c = check.get(), weak = std::weak_ptr<Check>(check)] {
        passCheckHold(*c);
        const Found found = checkFile(c->path, c->mayRepair, c->indexesTrusted, c);
        // Acted on at once when it ends, unless a change waited for it first.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [weak] {
                    if (const auto ended = weak.lock()) actOn(*ended);
                },
                Qt::QueuedConnection);
        return found;
    });
    check->found = work.get_future().share();
    check->thread = std::thread(std::move(work));
}

bool onTheWindowsThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The window's thread goes on with its events while it waits: the window
// repaints, and the user's input waits until the change is done.
void waitFor(const std::shared_ptr<Check>& check) {
    start(check);
    if (ended(*check)) return;
    if (!onTheWindowsThread()) {
        check->found.wait();
        return;
    }
    const bool pointer = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (pointer) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ended(*check)) loop.quit();
    });
    poll.start(5);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (pointer) QGuiApplication::restoreOverrideCursor();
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

FileCheck checkWholeFile(const QString& path) {
    return checkFile(path, mayRepair(path), indexesTrusted(path), nullptr) == Found::Damaged ? FileCheck::Damaged
                                                                                           : FileCheck::Whole;
}

void checkInBackground(const QString& path, QWidget* afterDrawing) {
    auto check = std::make_shared<Check>();
    check->path = path;
    check->mayRepair = mayRepair(path);
    check->indexesTrusted = indexesTrusted(path);
    check->run = states().run;
    checks().push_back(check);
    const auto begin = [weak = std::weak_ptr<Check>(check)] {
        if (const auto c = weak.lock(); c && !c->actedOn) start(c);
    };
    if (afterDrawing)
        whenDrawn(afterDrawing, begin);
    else if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, begin, Qt::QueuedConnection);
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

void finishBackgroundChecks() { awaitEach({}); }

void abandonBackgroundChecks() {
    const std::vector<std::shared_ptr<Check>> stopping = std::exchange(checks(), {});
    for (const std::shared_ptr<Check>& check : stopping) {
        check->actedOn = true;
        {
            const std::lock_guard<std::mutex> lock(check->guard);
            check->stopped = true;
            if (check->db) sqlite3_interrupt(check->db);
        }
        {
            const std::lock_guard<std::mutex> lock(checkHold().mutex);
        }
        checkHold().changed.notify_all();
        // Interrupted, SQLite ends the check within a millisecond or so, and
        // a lock it waits for is given up: the program's end waits for no
        // more than that.
        if (check->thread.joinable()) check->thread.join();
    }
    for (const std::shared_ptr<Check>& check : stopping) runWaitingWork(*check);
}

namespace test {
void holdChecks(bool hold) {
    {
        const std::lock_guard<std::mutex> lock(checkHold().mutex);
        checkHold().held = hold;
    }
    checkHold().changed.notify_all();
}
}  // namespace test

}  // namespace platform

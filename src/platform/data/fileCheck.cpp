#include "platform/data/fileCheck.h"

#include "platform/data/databaseFile.h"
#include "platform/data/fileState.h"
#include "platform/data/fileTrouble.h"
#include "platform/data/job.h"
#include "platform/data/oldIndexOrder.h"
#include "platform/data/salvage.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <memory>
#include <sqlite3.h>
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

// A check, run as a job of its own: the window's thread waits for its
// result, or stops it, through the job, which goes with the check.
struct Check {
    QString path;
    bool mayRepair = false;
    bool indexesTrusted = true;
    bool actedOn = false;
    quint64 run = 0;
    FileStamp read;                 // the file as the check began to read it
    Found found = Found::NotKnown;  // once the job has finished
    std::unique_ptr<Job> job;       // once begun
    std::vector<std::function<void()>> then;  // on the window's thread, once acted on
};

void runWaitingWork(Check& check) {
    const std::vector<std::function<void()>> work = std::exchange(check.then, {});
    for (const auto& step : work) step();
}

// SQLite's own check of every page and of every index against its table
// (of every page alone where the indexes are not trusted), through the
// job's connection. Busy or stopped, nothing is known, and nothing is said.
Found checkFile(Check& check, JobRun& run) {
    check.read = stampOf(check.path);
    sqlite3* db = run.open(QFile::encodeName(check.path),
                           check.mayRepair ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
    if (!db) return Found::NotKnown;
    int rc = SQLITE_OK;
    const char* const pragma = check.indexesTrusted ? "PRAGMA integrity_check" : "PRAGMA quick_check";
    QStringList problems = pragmaRows(db, pragma, &rc);
    if (rc == SQLITE_OK && problems != QStringList{QStringLiteral("ok")} && check.mayRepair) {
        const QStringList indexes = indexesOnlyAtFault(problems);
        if (!indexes.isEmpty() && rebuildIndexes(db, indexes)) problems = pragmaRows(db, pragma, &rc);
    }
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

bool ended(const Check& check) { return check.job && check.job->finished(); }

// Once the check has ended: nothing here waits for its thread.
void actOn(Check& check) {
    if (check.actedOn || check.run != currentRun() || !ended(check)) return;
    check.actedOn = true;
    std::erase_if(checks(), [&](const std::shared_ptr<Check>& c) { return c.get() == &check; });
    if (check.found == Found::Damaged) stopWriting(check.path, NotWritten::Damaged, check.read);
    runWaitingWork(check);
}

void start(const std::shared_ptr<Check>& check) {
    if (check->job) return;
    // Acted on at once when it ends, unless a change waited for it first.
    check->job = std::make_unique<Job>(
        "check", [c = check.get()](JobRun& run) { c->found = checkFile(*c, run); }, QCoreApplication::instance(),
        [weak = std::weak_ptr<Check>(check)] {
            if (const auto ended = weak.lock()) actOn(*ended);
        });
}

bool onTheWindowsThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void waitFor(const std::shared_ptr<Check>& check) {
    start(check);
    check->job->await();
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


void abandonBackgroundChecks() {
    const std::vector<std::shared_ptr<Check>> stopping = std::exchange(checks(), {});
    // Interrupted, SQLite ends each check within a millisecond or so, and a
    // lock it waits for is given up: the program's end waits for no more
    // than that.
    for (const std::shared_ptr<Check>& check : stopping) {
        check->actedOn = true;
        if (check->job) check->job->stop();
    }
    for (const std::shared_ptr<Check>& check : stopping)
        if (check->job) check->job->join();
    for (const std::shared_ptr<Check>& check : stopping) runWaitingWork(*check);
    abandonSalvages();
}

}  // namespace platform

#include "platform/data/job.h"

#include "platform/core/heldPastTheEnd.h"

#include "platform/data/database.h"
#include "platform/data/fileBeside.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QTimer>
#include <exception>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

// What the window's thread and the job's thread share: the thread ends
// before the last of the two lets go of it.
struct JobRun::Shared {
    std::thread thread;
    std::stop_source stop;
    std::mutex guard;                // over the connections, for an interrupt
    std::vector<sqlite3*> connections;  // open on the job's thread
    std::vector<sqlite3*> enlisted;     // a Database's on the job's thread, closed by it
    std::atomic<bool> finished{false};
    QPromise<void> ended;  // finished with `finished`
    const char* kind = "";
};

namespace {

struct Hooks {
    std::function<void(const char*, std::stop_token)> beforeEach;
    std::function<void(bool)> waiting;
    std::function<void()> lookForClose;
    std::function<void(bool)> keepInput;
};

// Never destroyed: a job's thread may still pass it while the process ends.
Hooks& hooks() {
    static auto* set = new Hooks;
    return *set;
}

// The stop of the job whose thread this is, and the job.
thread_local std::stop_token thisJobsStop;
thread_local JobRun::Shared* thisJob = nullptr;

// What ends a wait for work beside the window, and how many such waits are
// under way (one inside another), on the window's thread.
std::function<bool()>& waitEnder() {
    static std::function<bool()> asked;
    return asked;
}
int jobWaits = 0;

// The jobs begun and not yet gone, and those the process's end left running.
struct Jobs {
    std::mutex guard;
    std::vector<std::weak_ptr<JobRun::Shared>> all;
    std::vector<std::shared_ptr<JobRun::Shared>> left;
};

// Whether the program's end ends the process (said for the run), and
// whether that end is under way.
std::atomic<bool> endEndsTheProcess{false};
std::atomic<bool> endUnderWay{false};

Jobs& jobs() {
    static auto* list = new Jobs;
    return *list;
}

// Another program's lock is waited for as the pages wait for it, but no
// longer than until the job is stopped: every job's connections, and a lock
// a job takes by hand, wait here.
int waitUnlessStopped(void* shared, int attempts) {
    constexpr int kStepMs = 10;
    if (attempts * kStepMs >= lockWaitMs() || static_cast<JobRun::Shared*>(shared)->stop.stop_requested()) return 0;
    sqlite3_sleep(kStepMs);
    return 1;
}

void stop(JobRun::Shared& shared) {
    shared.stop.request_stop();
    const std::lock_guard<std::mutex> lock(shared.guard);
    for (sqlite3* db : shared.connections) sqlite3_interrupt(db);
    for (sqlite3* db : shared.enlisted) sqlite3_interrupt(db);
}

// A stop between two statements ends the next one at its first steps.
int stoppedWhileRunning(void* shared) { return static_cast<JobRun::Shared*>(shared)->stop.stop_requested() ? 1 : 0; }

void join(JobRun::Shared& shared) {
    if (shared.thread.joinable() && shared.thread.get_id() != std::this_thread::get_id()) shared.thread.join();
}

// Stopped at the process's end: a job still running is left to it, kept
// (its thread reads what it shares with the window's) and never joined.
void stopAtTheEnd(const std::shared_ptr<JobRun::Shared>& shared) {
    stop(*shared);
    if (shared->finished) {
        join(*shared);
        return;
    }
    if (shared->thread.joinable() && shared->thread.get_id() != std::this_thread::get_id()) shared->thread.detach();
    const std::lock_guard<std::mutex> lock(jobs().guard);
    jobs().left.push_back(shared);
}

void closeConnections(JobRun::Shared& shared) {
    std::vector<sqlite3*> open;
    {
        const std::lock_guard<std::mutex> lock(shared.guard);
        open = std::exchange(shared.connections, {});
    }
    for (sqlite3* db : open) sqlite3_close_v2(db);
}

bool onTheWindowsThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

sqlite3* JobRun::open(const QByteArray& name, int flags) {
    if (stopRequested()) return nullptr;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(name.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    readWithoutMap(db);
    sqlite3_busy_handler(db, waitUnlessStopped, &m_shared);
    sqlite3_progress_handler(db, 1000, stoppedWhileRunning, &m_shared);
    const std::lock_guard<std::mutex> lock(m_shared.guard);
    m_shared.connections.push_back(db);
    return db;
}

void enlistWithThisJob(sqlite3* db) {
    if (!thisJob || !db) return;
    sqlite3_progress_handler(db, 1000, stoppedWhileRunning, thisJob);
    const std::lock_guard<std::mutex> lock(thisJob->guard);
    thisJob->enlisted.push_back(db);
    if (thisJob->stop.stop_requested()) sqlite3_interrupt(db);
}

void dischargeFromThisJob(sqlite3* db) {
    if (!thisJob || !db) return;
    const std::lock_guard<std::mutex> lock(thisJob->guard);
    std::erase(thisJob->enlisted, db);
}

bool JobRun::waitForLock(int attempts) const { return waitUnlessStopped(&m_shared, attempts) != 0; }

Job::Job(std::function<void(JobRun&)> work, QObject* context, std::function<void()> done)
    : Job("", std::move(work), context, std::move(done)) {}

Job::Job(const char* kind, std::function<void(JobRun&)> work, QObject* context, std::function<void()> done)
    : m_shared(std::make_shared<JobRun::Shared>()) {
    m_shared->kind = kind ? kind : "";
    m_shared->ended.start();
    const std::weak_ptr<JobRun::Shared> weak = m_shared;
    m_shared->thread = std::thread([shared = m_shared.get(), weak, work = std::move(work),
                                    context = QPointer<QObject>(context), done = std::move(done)]() mutable {
        JobRun run(*shared, shared->stop.get_token());
        thisJobsStop = run.stopToken();
        thisJob = shared;
        if (hooks().beforeEach) hooks().beforeEach(shared->kind, run.stopToken());
        if (!run.stopRequested()) work(run);
        closeConnections(*shared);
        {
            // A Database that outlives the work is no longer the job's to stop.
            const std::lock_guard<std::mutex> lock(shared->guard);
            shared->enlisted.clear();
        }
        thisJob = nullptr;
        shared->finished = true;
        shared->ended.finish();
        if (!done || run.stopRequested() || !context) return;
        // Runs only while the job lives and was not stopped meanwhile.
        QMetaObject::invokeMethod(
            context.data(),
            [weak, done = std::move(done)] {
                const auto alive = weak.lock();
                if (alive && !alive->stop.stop_requested()) done();
            },
            Qt::QueuedConnection);
    });
    const std::lock_guard<std::mutex> lock(jobs().guard);
    std::erase_if(jobs().all, [](const std::weak_ptr<JobRun::Shared>& j) { return j.expired(); });
    jobs().all.push_back(m_shared);
}

Job::~Job() {
    if (endUnderWay) {
        stopAtTheEnd(m_shared);
        return;
    }
    stop();
    join();
}

void Job::stop() { platform::stop(*m_shared); }

void Job::join() {
    if (endUnderWay && !m_shared->finished) {
        stopAtTheEnd(m_shared);
        return;
    }
    platform::join(*m_shared);
}

bool Job::finished() const { return m_shared->finished; }

bool Job::stopped() const { return m_shared->stop.stop_requested(); }

bool awaitWorkBeside(const std::function<void(JobRun&)>& work) {
    std::exception_ptr thrown;
    Job job([&](JobRun& run) {
        try {
            work(run);
        } catch (...) {
            thrown = std::current_exception();
        }
    });
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread() && !job.finished()) {
        // The wait ends once the job's thread has closed its connections: a
        // few milliseconds after its work returns or is stopped.
        constexpr int kLookEveryMs = 5;
        QPromise<void> over;
        over.start();
        QTimer look;
        look.setInterval(kLookEveryMs);
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (!job.finished() && !job.stopped() && waitEnder() && waitEnder()()) job.stop();
            // Where the end ends the process, a close of the main window ends
            // it here: the work needs no waiting for (threads.h).
            if (job.stopped() && endEndsTheProcess && hooks().lookForClose) hooks().lookForClose();
            if (!job.finished()) return;
            look.stop();
            over.finish();
        });
        look.start();
        ++jobWaits;
        awaitBesideTheWindow(over.future());
        --jobWaits;
        // A wait ended from outside (the application leaves its loops) stops the job.
        if (!job.finished()) job.stop();
    }
    job.join();
    if (thrown) std::rethrow_exception(thrown);
    return !job.stopped();
}

void endJobWaitsWhen(std::function<bool()> asked) { waitEnder() = std::move(asked); }

bool jobAwaited() { return jobWaits > 0; }

std::stop_token jobStopToken() { return thisJobsStop; }

QFuture<void> Job::whenFinished() const { return m_shared->ended.future(); }

void Job::await(OnClose onClose) const { awaitBesideTheWindow(whenFinished(), onClose); }

void stopEveryJob() {
    std::vector<std::shared_ptr<JobRun::Shared>> running;
    {
        const std::lock_guard<std::mutex> lock(jobs().guard);
        for (const auto& weak : std::exchange(jobs().all, {}))
            if (auto job = weak.lock()) running.push_back(std::move(job));
    }
    for (const auto& job : running) stop(*job);
    if (endUnderWay) {
        for (const auto& job : running) stopAtTheEnd(job);
        return;
    }
    for (const auto& job : running) join(*job);
}

void theEndEndsTheProcess() { endEndsTheProcess = true; }

namespace {
bool anyJobRunning() {
    const std::lock_guard<std::mutex> lock(jobs().guard);
    return std::any_of(jobs().all.begin(), jobs().all.end(), [](const std::weak_ptr<JobRun::Shared>& weak) {
        const auto job = weak.lock();
        return job && !job->finished;
    });
}
}  // namespace

bool endBegins() {
    if (!endEndsTheProcess || endUnderWay.exchange(true)) return endUnderWay;
    removeWritesCutShortByTheEnd();
    // A job cut off closes its files (a compaction's temporary copy among
    // them) after the end began, or leaves them to the process's end.
    if (anyJobRunning()) holdFilesPastTheEnd();
    return true;
}

bool jobsLeftRunning() {
    if (!endUnderWay) return false;
    const std::lock_guard<std::mutex> lock(jobs().guard);
    return std::any_of(jobs().left.begin(), jobs().left.end(), [](const auto& job) { return !job->finished; });
}

namespace test {
int unfinishedJobs() {
    const std::lock_guard<std::mutex> lock(jobs().guard);
    int n = 0;
    for (const auto& weak : jobs().all)
        if (const auto job = weak.lock(); job && !job->finished) ++n;
    for (const auto& job : jobs().left) n += job->finished ? 0 : 1;
    return n;
}
}  // namespace test

void awaitBesideTheWindow(const QFuture<void>& done, OnClose onClose) {
    if (done.isFinished()) return;
    if (!onTheWindowsThread()) {
        QFuture<void>(done).waitForFinished();
        return;
    }
    if (hooks().waiting) hooks().waiting(true);
    const std::function<void(bool)> keepInput = hooks().keepInput;
    if (keepInput) keepInput(true);
    {
        QEventLoop loop;
        QFutureWatcher<void> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(done);
        // The window system keeps a close with the user's input, which the
        // loop leaves queued or the keeper keeps aside: it is looked for here.
        QTimer look;
        if (onClose == OnClose::EndsTheProgram && hooks().lookForClose) {
            QObject::connect(&look, &QTimer::timeout, [] { hooks().lookForClose(); });
            look.start(10);
        }
        if (!done.isFinished()) loop.exec(keepInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    if (keepInput) keepInput(false);
    if (hooks().waiting) hooks().waiting(false);
}

void onWaitForJob(std::function<void(bool waiting)> observer) { hooks().waiting = std::move(observer); }

void whileAWaitMayEnd(std::function<void()> lookForClose) { hooks().lookForClose = std::move(lookForClose); }

void keepInputDuringWaits(std::function<void(bool)> keeper) { hooks().keepInput = std::move(keeper); }

void beforeEachJob(std::function<void(const char*, std::stop_token)> step) { hooks().beforeEach = std::move(step); }

}  // namespace platform

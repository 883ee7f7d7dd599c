#pragma once
// Work beside the window's thread: one job is one thread of its own that
// reads the database through connections of its own, and that the window's
// thread stops, interrupts and joins through the job. What the work finds
// comes back to the window's thread as plain values (rows, sort keys,
// counts); no widget is touched on a job's thread.
//
// A job is begun, stopped and joined on the window's thread. A stop asks
// the work to give up (it looks at its token between its steps) and
// interrupts the statement its connection runs, so SQLite ends it within a
// millisecond or so; a stop between two statements ends the next one at its
// first steps. Another program's lock is waited for lockWaitMs() on the
// job's thread, but no longer than until the job is stopped. The job's
// connections are closed on its thread before it ends. A job is joined
// when it goes (a page that unloads), and the program's end stops and
// joins every job at once (stopEveryJob), each within a few milliseconds.

#include <QByteArray>
#include <QString>
#include <QObject>
#include <functional>
#include <memory>
#include <stop_token>

struct sqlite3;

namespace platform {

// What the work is handed on its thread.
class JobRun {
public:
    struct Shared;  // the job's, with its thread
    bool stopRequested() const { return m_stop.stop_requested(); }
    std::stop_token stopToken() const { return m_stop; }
    // Opens a connection of the job's own (SQLite's flags; a URI where they
    // say so), which the job's stop interrupts and whose wait for another
    // program's lock the stop ends. Closed when the work returns; nullptr
    // where SQLite could not open it, or the job is stopped.
    sqlite3* open(const QByteArray& name, int flags);

private:
    friend class Job;
    JobRun(Shared& shared, std::stop_token stop) : m_shared(shared), m_stop(std::move(stop)) {}
    Shared& m_shared;
    std::stop_token m_stop;
};

class Job {
public:
    // Begins the work on a thread of its own and returns at once. Once the
    // work has returned without being stopped, `done` runs on the context's
    // thread (the window's), unless the context or the job is gone by then.
    // Throws std::system_error when no thread can be had.
    Job(std::function<void(JobRun&)> work, QObject* context = nullptr, std::function<void()> done = {});
    // Stops the job and joins its thread.
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Asks the work to stop and interrupts what its connections run; `done`
    // will not run. Returns at once.
    void stop();
    // Waits for the thread to end.
    void join();
    // Whether the work has returned.
    bool finished() const;
    // Whether the job was asked to stop (by stop(), or the program's end).
    bool stopped() const;

private:
    std::shared_ptr<JobRun::Shared> m_shared;
};

// A job whose work gives a value: `done` gets it on the context's thread.
template <class T>
std::unique_ptr<Job> beginJob(std::function<T(JobRun&)> work, QObject* context, std::function<void(T)> done) {
    auto result = std::make_shared<T>();
    return std::make_unique<Job>([result, work = std::move(work)](JobRun& run) { *result = work(run); }, context,
                                 [result, done = std::move(done)] { done(std::move(*result)); });
}

// Runs the work on a job of its own and waits for it: on the window's thread
// as a change waits for the check (awaitAsAChangeAwaitsTheCheck), the window
// repainting and its timers running, the user's input waiting and the wait
// shown; elsewhere it blocks. Where the wait is asked to end meanwhile
// (endJobWaitsWhen: a close of the main window), the job is stopped and
// joined at once, and the close ends the program once the wait is over. What
// the work throws is thrown here. Returns whether the work ran to its end
// without being stopped. For work that holds the file a while (compaction,
// the repair, a backup): the window takes no other change meanwhile.
bool awaitWorkBeside(const std::function<void(JobRun&)>& work);
// Asked every few milliseconds on the window's thread while it waits for
// work beside it (awaitWorkBeside): true stops the work.
void endJobWaitsWhen(std::function<bool()> asked);
// Whether the window's thread waits for work beside it now.
bool jobAwaited();

// Stops every job and joins each: the program ends.
void stopEveryJob();

// ---------------------------------------------------------------- the room's seam, for tests
// A test holds or watches work beside the window at these moments, on the
// thread that does the work; nothing in the program sets them.

// Runs on each job's thread before its work, with the token its stop
// requests (a test holds the jobs there). Set before any job begins.
void beforeEachJob(std::function<void(std::stop_token)> step);

// The steps of a file written beside its target (fileBeside.h: the flush,
// with the file flushed; the rename, before it is renamed) and of a repair's
// write back into the database (once the damaged file is kept), reported as
// each is taken, on the thread that writes (a job's, or the one that keeps a
// file current). An empty watcher stops the reports.
enum class BackupStep { Flush, Rename, WriteBack };
void watchBackupSteps(std::function<void(BackupStep, const QString& path)> watcher);
// The stop of the job whose thread asks (one never requested elsewhere): a
// step watched there that a test holds ends its hold once the job is stopped.
std::stop_token jobStopToken();

}  // namespace platform

#pragma once
// Work beside the window's thread: one job is one thread of its own that
// reads the database through connections of its own, and that the window's
// thread stops, interrupts and joins through the job. What the work finds
// comes back to the window's thread as plain values (rows, sort keys,
// counts); no widget is touched on a job's thread. Every thread of the data
// room is a job: the lists read beside the window, the check of the whole
// file, the salvage of a damaged one (threads.h tells who holds what).
//
// A job is begun, stopped and joined on the window's thread (a salvage that
// a connection on another thread needs is begun there). A stop asks
// the work to give up (it looks at its token between its steps) and
// interrupts the statement its connection runs, so SQLite ends it within a
// millisecond or so; a stop between two statements ends the next one at its
// first steps. Another program's lock is waited for lockWaitMs() on the
// job's thread, but no longer than until the job is stopped. The job's
// connections are closed on its thread before it ends. A job is joined
// when it goes (a page that unloads), and the program's end stops and
// joins every job at once (stopEveryJob), each within a few milliseconds;
// where that end ends the process, it joins none (endBegins).
//
// The window's thread that must have a job's work done before it goes on
// (a page that reads the salvaged copy) waits for it with await(): the
// window repaints and its timers run, the wait is shown, and the user's
// input waits for the wait's end.

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>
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
    // One step of the wait for another program's lock (a lock taken by hand
    // on a file handle of SQLite's own): sleeps a little and returns true,
    // or false once the job has waited lockWaitMs() or is stopped.
    bool waitForLock(int attempts) const;

private:
    friend class Job;
    JobRun(Shared& shared, std::stop_token stop) : m_shared(shared), m_stop(std::move(stop)) {}
    Shared& m_shared;
    std::stop_token m_stop;
};

// What a close of the main window does while the window's thread waits for
// a job: it waits for the wait's end, as the user's other input does; or,
// where the wait keeps nothing of the user's (a damaged file's salvage, which
// a page must have before it can read), the program ends at once, the job
// stopped and joined with every other.
enum class OnClose { Waits, EndsTheProgram };

class Job {
public:
    // Begins the work on a thread of its own and returns at once. Once the
    // work has returned without being stopped, `done` runs on the context's
    // thread (the window's), unless the context or the job is gone by then.
    // Throws std::system_error when no thread can be had.
    Job(std::function<void(JobRun&)> work, QObject* context = nullptr, std::function<void()> done = {});
    // The same, named for the seam (beforeEachJob): "check", "salvage".
    Job(const char* kind, std::function<void(JobRun&)> work, QObject* context = nullptr,
        std::function<void()> done = {});
    // Stops the job and joins its thread (once the process's end has begun,
    // leaves it running: endBegins).
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Asks the work to stop and interrupts what its connections run; `done`
    // will not run. Returns at once.
    void stop();
    // Waits for the thread to end (once the process's end has begun, stops
    // the job and leaves it running: endBegins).
    void join();
    // Whether the work has returned (or was never run, stopped first) and
    // the job's connections are closed.
    bool finished() const;
    // Waits until finished(): on the window's thread with its events going
    // on and the wait shown, elsewhere blocking (see awaitBesideTheWindow).
    void await(OnClose onClose = OnClose::Waits) const;
    // Finishes as finished() turns true.
    QFuture<void> whenFinished() const;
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
// as awaitBesideTheWindow waits, the window
// repainting and its timers running, the user's input waiting and the wait
// shown; elsewhere it blocks. Where the wait is asked to end meanwhile
// (endJobWaitsWhen: a close of the main window), the job is stopped and
// joined at once, and the close ends the program once the wait is over; or,
// where the program's end ends the process (theEndEndsTheProcess), the close
// of the main window ends it at once, the job left to the process's end. What
// the work throws is thrown here. Returns whether the work ran to its end
// without being stopped. For work that holds the file a while (compaction,
// the repair, a backup): the window takes no other change meanwhile.
bool awaitWorkBeside(const std::function<void(JobRun&)>& work);
// Asked every few milliseconds on the window's thread while it waits for
// work beside it (awaitWorkBeside): true stops the work.
void endJobWaitsWhen(std::function<bool()> asked);
// Whether the window's thread waits for work beside it now.
bool jobAwaited();

// Stops every job and joins each: the program ends. Once the end of the
// process has begun (endBegins), it joins none: each job still running is
// left to the process's end.
void stopEveryJob();

// The program's end ends the process in this run (its event loop says so,
// kinfolio::run; a test that starts the program again in the same process
// never does).
void theEndEndsTheProcess();
// The program's end begins. Where it ends the process, from now on no job is
// waited for: a job stopped (stopEveryJob, a Job that goes) is left running
// until the process ends, which SQLite's recovery makes safe, since a job
// writes only inside SQLite's transactions and into files beside their
// targets (fileBeside.h): what a job had not committed, a connection's next
// opening of the file rolls back from its journal, and the files beside
// their targets that the end cut short are removed now. A close of the main
// window during work beside the window ends the process there, without
// waiting for the work. Returns whether the end ends the process.
bool endBegins();
// Whether the end left a job running that has not returned yet: it may hold
// the file's lock, which the window's thread then does not wait for.
bool jobsLeftRunning();

// Waits for work beside the window: on the window's thread the wait runs the
// event loop (the window repaints and its timers run; the user's input and
// the window system's closes wait until the wait is over) and the wait's
// observer is told; elsewhere it blocks. A wait that may end the program
// asks the close's watcher every few milliseconds meanwhile.
void awaitBesideTheWindow(const QFuture<void>& done, OnClose onClose = OnClose::Waits);
// Told, on the window's thread, that it begins to wait for work beside it
// (true) and that it goes on (false): whoever shows the wait listens.
void onWaitForJob(std::function<void(bool waiting)> observer);
// Whoever passes the window system's events on to the windows and can keep
// the user's input aside (keptInput.h) is told as each wait beside the
// window begins (true) and ends (false): the wait then runs every event,
// the input given meanwhile kept aside, and that input goes back ahead of
// any newer once the wait ends. Without it, the wait leaves the input with
// the window system (ExcludeUserInputEvents); but a window system may keep
// more than the user's input there (Qt's xcb platform keeps the window
// manager's close with it, where no look for a close during the wait sees it).
void keepInputDuringWaits(std::function<void(bool keep)> keeper);
// Asked every few milliseconds on the window's thread while it waits in a
// wait that a close ends (OnClose::EndsTheProgram): the shell looks for a
// close of its main window, and where one waits, ends the program there
// (the call then never returns).
void whileAWaitMayEnd(std::function<void()> lookForClose);

// Runs on each job's thread before its work, with the job's kind (empty for
// a job begun without one) and the token its stop requests: a test holds
// the jobs of a kind there. Set before any job begins.
void beforeEachJob(std::function<void(const char* kind, std::stop_token)> step);


// The steps of a file written beside its target (fileBeside.h: the flush,
// with the file flushed; the rename, before it is renamed) and of a repair's
// write back into the database (once the damaged file is kept), reported as
// each is taken, on the thread that writes (a job's, or the one that keeps a
// file current). An empty watcher stops the reports.
enum class BackupStep { Flush, Rename, WriteBack };
void watchBackupSteps(std::function<void(BackupStep, const QString& path)> watcher);
// A connection a Database opens on a job's thread (database.cpp) joins the
// job's: the job's stop interrupts what it runs, ends its wait for another
// program's lock (the wait asks jobStopToken()) and ends its next statement
// at its first steps. Its Database closes it, discharging it first. Both do
// nothing on a thread that is no job's.
void enlistWithThisJob(sqlite3* db);
void dischargeFromThisJob(sqlite3* db);
// The stop of the job whose thread asks (one never requested elsewhere): a
// step watched there that a test holds ends its hold once the job is stopped.
std::stop_token jobStopToken();

namespace test {
// The jobs whose work has not returned, those the end left running included.
int unfinishedJobs();
}  // namespace test

}  // namespace platform

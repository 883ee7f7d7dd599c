#pragma once
// The program's entry: starts Kinfolio on a QApplication that already exists.
//
// How the program ends. The main window's close ends the event loop with
// QCoreApplication::exit (run()): Qt's quit() is refused while a visible
// window refuses Qt's close, as every page does. main() then ends the process
// through end(): every window unloaded, every job stopped (none is joined:
// the end cuts them off as a kill would, which SQLite's recovery makes safe,
// platform/data/threads.h), the application object destroyed (so a text
// copied to the clipboard is handed to the desktop's clipboard manager), then
// std::quick_exit, which waits for no other thread. Every change of the
// user's is committed before the end. A close of the main window during
// compaction, the repair or a backup ends the program at once from the wait
// for that work, writing nothing more to the file (no last setting either:
// its flush would wait on the disk behind the work's writes); the work's
// files are closed for the last time, and freed, by a helper process after
// the end (platform/core/heldPastTheEnd.h). Should any of that block (a thread Qt's application object
// waits for, a lock a library's loading holds), the process ends six seconds
// after the end began all the same: a detached thread that only sleeps, then
// ends the process, costs nothing but a stack while the end runs. An end held
// by a thread Qt waits for (a pool task that never finishes, in closing_test)
// went on past 30 s without it and ends in 6.0 s with it.
//
// The threads the end does not wait for are started detached
// (platform::inBackground) and only read: the installed fonts listed and a
// font matched, Qt's picture readers loaded, the sound module loaded, an
// editor's theme picture decoded. The one that writes the calendar file kept
// current writes only that file, beside its place, and then the record of its
// events' revisions in the state folder the same way, so an end during it
// leaves the old files whole (and a hidden partial file beside one, which the
// next start removes). A library still loading is cut off with the process,
// which the system takes back. Checked by hand under Xvfb with a clipboard
// manager: a person copied from the contacts page could still be pasted after
// the program ended; with no manager running, the text went with the
// program, as it does with any program.
//
// What the quick end gains, from the close to the end of the process (the
// benchmark's FreshCloseToEnd, 7 rounds of each, medians), against the
// ordinary end (std::exit, waiting for the threads):
//   the sound module loaded, 50,000 and 500,000 people,
//   closed 0.2 s or 2 s after the window shows:           7-10 ms against 8-13 ms
//   the sound module still loading at the close (a copy
//   that takes 1.5 s to load), 50,000 people:              6.5 ms against 1,250 ms
//   the same, 500,000 people:                              8.7 ms against 420 ms

#include <QString>
#include <QStringList>
#include <memory>

class QApplication;

namespace kinfolio {

struct StartOptions {
    QString lockPath;  // the previous-instance lock; empty: the per-user default
};

// Starts the program from its program folder. Returns true once the main
// window is up with the main page inside it; false when the program ended at
// start (no usable database, a refused date or a second copy), after saying why.
bool start(const QString& programFolder, const StartOptions& options = {});

// Removes what a run of the program killed on its way left beside the
// database: the temporary files of writes beside it (a backup, an export,
// the kept calendar) and the photos of an import cut short before its commit.
// Only the copy that holds the per-user lock calls it, the window's start and
// the command line's alike; what it cannot remove it leaves for the next start.
void removeWhatAKilledRunLeft(const QString& database);

// Offers each file for import once the window is up (a file manager's "Open
// with"), as a file given at start is offered.
void offerImports(const QStringList& files);

// A later start given files: hands them to the copy of the program that
// runs from the same program folder, which brings its window to the front
// and offers them. True once that copy has taken them: this start is over.
bool handToRunningCopy(const QString& programFolder, const QStringList& files, const StartOptions& options = {});

// A change that waits for the check of the whole file, or for another
// program's lock, shows the wait pointer while it waits, and input given
// during a wait for a lock that is given up is kept through the refusal's
// message; a close of the main window while a page waits for a damaged
// file's salvage ends the program there (the start sets this).
void showTheWaitForTheCheck();

// True while the main window is loaded.
bool running();

// Ends the program at once: the check of the whole file is interrupted and
// its thread joined (SQLite ends it within a millisecond or so, and a lock it
// waits for is given up), the other work on threads (the sound module's
// loading, a picture read ahead) is told to stop and not waited for, and
// every window is unloaded without its close request.
void stop();

// Runs the event loop until the main window's close has unloaded the
// program, and gives the code to end with. Nothing a window does keeps the
// loop going then. The program's end then ends the process: no job is
// waited for from the main window's close on.
int run(QApplication& application);

// Ends the process: stop(), then the application object goes (its platform
// hands what the program owns on the clipboard to the desktop's clipboard
// manager, where one runs, so a text copied can still be pasted), and the
// process ends at once with the code: it waits neither for work still running
// on threads nor for the libraries' tidying of what the system takes back.
// Should any of that block (a thread the application object waits for, a
// lock a library's loading holds), the process ends with the code a few
// seconds after the end began all the same.
[[noreturn]] void end(std::unique_ptr<QApplication> application, int code);

}  // namespace kinfolio

#pragma once
// The program's entry: starts Kinfolio on a QApplication that already exists.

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
// message (the start sets this).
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
// loop going then.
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

#pragma once
// What the program may do with its database file in this run: write to it,
// or not (it cannot be written, it was found damaged, or this copy of the
// program is not the one running), and the check of the whole file that
// runs once the window shows.

#include <QString>
#include <functional>

class QWidget;

namespace platform {

// Why the program writes nothing to a file.
enum class NotWritten { Written, CannotWrite, Damaged, SecondCopy };

// The one state of each file for this run. Every write, on every connection
// to the file (open, waiting in the pool or opened later), respects it.
NotWritten notWritten(const QString& path);
// From now on nothing is written to the file. Damage outweighs a file that
// cannot be written: it is what the user must act on. The user is told once
// the event loop runs again (see sayNotWritten).
void stopWriting(const QString& path, NotWritten reason);
// Tells the user, through the listener, why a file is not written to, unless
// that was said already in this run. A copy refused as a second one is told
// nothing: it says only that it is not the one running.
void sayNotWritten(const QString& path, NotWritten reason);
// A file found damaged in this run, or nothing.
QString damagedFile();
// Counts as said without a word: the message of a refused change says
// all the notice would.
void sayNothingMore(const QString& path, NotWritten reason);
void onStopWriting(std::function<void(const QString& path, NotWritten reason)> listener);
// Forgets every file's state and what was said (a new start), or one file's
// (replaced by a whole copy of itself).
void forgetNotWritten(const QString& path = {});

// Whether a change to the file was tried once in this run (a file found
// not to take it is not written from then on), so that it is not tried
// again at every ask.
bool writeTried(const QString& path);
void markWriteTried(const QString& path);

// Whether this is the first time in the run that the file is opened.
bool firstOpening(const QString& path);
// The file's indexes may not be in the order SQLite keeps them (built by an
// earlier version that could not be put right): its check leaves them out.
void distrustIndexes(const QString& path);

// What reading the whole file with SQLite's own checks found. An index whose
// entries disagree with its table is rebuilt from the table when the file can
// be written; the file is then whole again.
enum class FileCheck { Whole, Damaged };
FileCheck checkWholeFile(const QString& path);
// The same on a thread of its own, started once the window is drawn (or,
// without one, once the events already queued are done), so that the
// window's first painting does not share the machine with it; what it finds
// is acted on (stopWriting) once it ends. A change made before it starts
// starts it.
void checkInBackground(const QString& path, QWidget* afterDrawing = nullptr);
// Every change to the file waits for its check. On the window's thread the
// wait runs the event loop (the window repaints, user input waits, the
// pointer shows the wait); elsewhere it blocks.
void awaitChecks(const QString& path);
// Runs the work once the file's checks have ended and been acted on, on the
// window's thread: at once when none runs. A change that need not happen
// before the caller goes on (a page's leaving) so waits without holding up
// the user.
void whenChecked(const QString& path, std::function<void()> work);
// Waits for every check begun and acts on what they found.
void finishBackgroundChecks();
// Stops every check and forgets it (the program ends, or the main window
// closes and writes its last settings): a check reading the file or waiting
// for another program's lock gives up within a few milliseconds, and it is
// joined; nothing else waits for it. The work that waited for a check
// (whenChecked) runs then, on a file not checked in this run.
void abandonBackgroundChecks();

namespace test {
// While held, each check begun waits on its thread before it reads, until
// released or stopped, so a test can see what would wait for a check still
// running.
void holdChecks(bool hold);
}  // namespace test

}  // namespace platform

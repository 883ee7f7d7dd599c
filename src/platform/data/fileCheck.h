#pragma once
// The check of the whole database file with SQLite's own checks, run as a
// job beside the window (job.h, kind "check"), and the changes that wait
// for it.

#include <QFuture>
#include <QString>
#include <functional>

namespace platform {

// Hands the check's beginning to the caller, who runs it when the check is to
// begin (once the window is drawn, so that the window's first painting does
// not share the machine with it).
using WhenToBegin = std::function<void(std::function<void()> begin)>;

// Reads the whole file with SQLite's own checks (of every page, and of every
// index against its table where the indexes are trusted) on a thread of its
// own, begun where `beginWhen` runs it (without one, once the events already
// queued are done); what it finds is acted on (stopWriting) once it ends. An
// index whose entries disagree with its table is rebuilt from the table when
// the file can be written; the file is then whole again. A change made before
// the check begins begins it.
void checkInBackground(const QString& path, WhenToBegin beginWhen = {});
// A file found damaged that was written since in its place (a backup copied
// over it while the program runs) is no longer taken for damaged: it is read
// again, its changes wait for its check again, and what that check finds
// holds. Costs one stat of the file; nothing where it was not found damaged,
// or off the window's thread.
void lookAgainAtDamagedFile(const QString& path);
// Every change to the file waits for its check, as for a job
// (awaitBesideTheWindow): on the window's thread with its events going on
// and the wait shown, elsewhere blocking.
void awaitChecks(const QString& path);
// Runs the work once the file's checks have ended and been acted on, on the
// window's thread: at once when none runs. A change that need not happen
// before the caller goes on (a page's leaving) so waits without holding up
// the user.
void whenChecked(const QString& path, std::function<void()> work);
// Where work waits for a check of the file (whenChecked), waits for the
// check as a change does and runs the work: a page that reads what the work
// writes reads it done.
void awaitWorkAfterChecks(const QString& path);
// Waits for every check begun and acts on what they found.
void finishBackgroundChecks();
// Stops every check and forgets it (the program ends, or the main window
// closes and writes its last settings): a check reading the file or waiting
// for another program's lock gives up within a few milliseconds, and it is
// joined; nothing else waits for it. A salvage under way is stopped as
// quickly (see abandonSalvages). The work that waited for a check
// (whenChecked) runs then, on a file not checked in this run.
void abandonBackgroundChecks();

}  // namespace platform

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

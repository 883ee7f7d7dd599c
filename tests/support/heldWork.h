#pragma once
// Holds in tests what the program runs on threads of its own, so a test can
// see what would wait for it while it still runs.

namespace platform::test {

// While held, each piece of work begun waits on its thread before its first
// step. Releasing lets every piece waiting go on.
void holdBackgroundWork(bool hold);
// How many pieces of work begun while held wait for the release.
int heldBackgroundWork();

// Jobs beside the window, by kind: while held, each job of the kind begun
// waits on its thread before its work, until released or stopped.
// The checks of the whole file.
void holdChecks(bool hold);
// The salvages of files found damaged.
void holdSalvages(bool hold);
// Every other job (a list read beside the window).
void holdJobs(bool hold);

}  // namespace platform::test

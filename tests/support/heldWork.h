#pragma once
// Holds in tests what the program runs on threads of its own, so a test can
// see what would wait for it while it still runs.

namespace platform::test {

// While held, each piece of work begun waits on its thread before its first
// step. Releasing lets every piece waiting go on.
void holdBackgroundWork(bool hold);
// How many pieces of work begun while held wait for the release.
int heldBackgroundWork();

// While held, each check of the whole file begun waits on its thread before
// it reads, until released or stopped.
void holdChecks(bool hold);

// While held, each job (a list read beside the window) waits on its thread
// before its work, until released or stopped.
void holdJobs(bool hold);

}  // namespace platform::test

#pragma once
// The user's input given while the window's thread waits: for another
// program's lock (a change, database.h: keepInputDuringLockWaits) or for work
// beside the window (compaction, the repair, a backup, the salvage; job.h:
// keepInputDuringWaits). The wait's event loop takes every event, and the
// keys, clicks and closes among them are held aside as the window system
// hands them over (a platform may keep input in a queue of its own, as xcb
// does with the window manager's close, where only an event loop that takes
// input finds it). Once the wait ends they go back to the window system's
// queue ahead of anything newer, in the order given, as though they had
// waited there.
//
// Where a change gives up its wait, they come after the message that says
// so, which would otherwise take them: a key typed into the window it blocks
// would be lost, a click go nowhere, a close be refused. What such input
// would change is dropped with nothing said (database.h: DroppedChanges),
// since the message said the change was not saved: a save or delete
// clicked, a key or menu command that writes. A close closes.
//
// A close of a window held during a wait for work beside the window stops
// that work (job.h: endJobWaitsWhen, awaitWorkBeside): the wait ends within
// milliseconds, and the close reaches its window afterwards, after the input
// given before it. (A close posted to the main window as an event reaches it
// during the wait, and its unload stops every job.)

class QWindow;

namespace platform {

// From now on, input given while the window's thread waits is held as above.
// Once.
void keepInputThroughWaits();

// Whether the window system holds input (a key, a click, a close) that no
// window has been given yet.
bool inputQueued();
// Whether the first close the window system holds, not given to its window
// yet, is the window's, or a close of the window is held during a wait.
bool closeQueuedFor(const QWindow* window);

}  // namespace platform

#pragma once
// The user's input given while a change waited for another program's lock.
// While the change waits, its keys, clicks and closes are held aside as the
// window system hands them over (a platform may keep input in a queue of its
// own, as xcb does, where only an event loop that takes input finds it), and
// they reach the windows once the change is over, in the order given. Where
// the change gives up, they come after the message that says so, which
// would otherwise take them: a key typed into the window it blocks would be
// lost, a click go nowhere, a close be refused. What such input would change
// is dropped with nothing said (database.h: DroppedChanges), since the
// message said the change was not saved: a save or delete clicked, a key or
// menu command that writes. A close closes.

class QWindow;

namespace platform {

// From now on, input given while the window's thread waits for another
// program's lock is kept through the wait and what a refusal shows. Once.
void keepInputThroughRefusedWaits();

// From now on, a close of a window that the window system gives while the
// window's thread waits for work beside it (job.h: awaitWorkBeside) stops
// that work: the wait ends within milliseconds, and the close reaches its
// window afterwards, after the input queued before it. (A close posted to
// the main window as an event reaches it during the wait, and its unload
// stops every job.) Once.
void closeEndsJobWaits();

// Whether the window system holds input (a key, a click, a close) that no
// window has been given yet.
bool inputQueued();
// Whether the first close the window system holds, not given to its window
// yet, is the window's.
bool closeQueuedFor(const QWindow* window);

}  // namespace platform

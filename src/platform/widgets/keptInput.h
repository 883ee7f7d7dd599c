#pragma once
// The user's input given while a change waited for another program's lock.
// While the change waits, the window system keeps its keys, clicks and
// closes queued, and they reach the windows once the lock is taken. Where
// the change gives up instead, the message that says so would take them: a
// key typed into the window it blocks is lost, a click goes nowhere, a close
// is refused. So they are kept aside through the message and delivered
// after it, in the order given, as though the wait had ended in time; only a
// repeat of the key or click that began the refused change (the same key, a
// click on the same control or menu item) is dropped, so the change is not
// asked for again behind the user's back.

class QWindow;

namespace platform {

// From now on, input queued when a wait for another program's lock is given
// up on the window's thread is kept through what the refusal shows. Once.
void keepInputThroughRefusedWaits();

// From now on, the input the window system gives while the window's thread
// waits for work beside it is kept aside and given back once the wait ends
// (job.h: keepInputDuringWaits), and a close of a window among it (the
// window manager's, which Qt's xcb platform keeps with the input) stops work
// the wait runs (job.h: awaitWorkBeside): the wait ends within milliseconds,
// and the close reaches its window afterwards, after the input given before
// it. (A close posted to the main window as an event reaches it during the
// wait, and its unload stops every job.) Once.
void closeEndsJobWaits();

// Whether the window system holds input (a key, a click, a close) that no
// window has been given yet.
bool inputQueued();
// Whether the first close the window system holds, not given to its window
// yet, is the window's, or a close of the window is kept aside during a wait.
bool closeQueuedFor(const QWindow* window);

}  // namespace platform

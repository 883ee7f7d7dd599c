#pragma once
// The reminder check and the queue of reminder sounds.

#include "reminderSettings.h"

#include <QStringList>

// Index of the next clip of the sound queue; 0 starts from the first clip.
extern int gSoundIndex;

namespace modTextNotices {

// True while the notice window is shown because the user asked for it.
extern bool gNoticeOnRequest;

// The clips waiting to be played (at most three), entry k for row k of the
// notice window.
QStringList& soundQueue();

// The clip of a kind in the program folder's notices/ folder; empty when
// that folder is missing.
QString clipPath(reminders::Kind kind);

// Plays the queued clip at gSoundIndex, or at the end of the queue stops the
// main window's sound timer, closes the clip and rewinds the queue.
void PlayNextNotice();

// True while a clip of the queue holds the sound channel, playing or
// played out but not yet closed by the main window's sound timer.
bool reminderClipOpen();

// The reminder check, at start-up (false) or on request (true): finds the
// kinds of reminder due today and gives them by the notice window and by
// their clips, as the settings ask. It never fails to its caller.
void CheckReminders(bool onRequest);

}  // namespace modTextNotices

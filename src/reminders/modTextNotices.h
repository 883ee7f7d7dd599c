#pragma once
// The reminder check and the queue of reminder sounds.

#include <QStringList>

// Index of the next clip of the sound queue; 0 starts from the first clip.
extern int gSoundIndex;

namespace modTextNotices {

// The clips waiting to be played (at most three).
QStringList& soundQueue();

// Plays the next queued clip, or at the end of the queue stops the main
// window's sound timer, closes the clip and rewinds the queue.
void PlayNextNotice();

// The reminder check, at start-up (false) or on request (true).
void CheckReminders(bool onRequest);

}  // namespace modTextNotices

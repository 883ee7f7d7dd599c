#pragma once
// The reminder sound clips of the program folder, synthesised here.

#include <QString>

// Writes hapbirth.wav (birthdays), wmfade2.wav (anniversaries) and
// jad0044.wav (calendar events) into FOLDER (the program folder's notices/);
// false, after saying why, if it cannot.
bool writeNoticeClips(const QString& folder);

#pragma once
// What the program may do with its database file in this run: write to it,
// or not (it cannot be written, it was found damaged, or this copy of the
// program is not the one running), and telling the user why not.

#include "platform/data/databaseFile.h"

#include <QString>
#include <functional>

namespace platform {

// Why the program writes nothing to a file.
enum class NotWritten { Written, CannotWrite, Damaged, SecondCopy };

// The one state of each file for this run. Every write, on every connection
// to the file (open, waiting in the pool or opened later), respects it.
NotWritten notWritten(const QString& path);
// From now on nothing is written to the file. Damage outweighs a file that
// cannot be written: it is what the user must act on. The user is told once
// the event loop runs again (see sayNotWritten). A file found damaged is
// known by its stamp as it was found (by default, as it is now).
void stopWriting(const QString& path, NotWritten reason);
void stopWriting(const QString& path, NotWritten reason, const FileStamp& found);
// Whether the file found damaged was written since, in its place (a backup
// copied over it while the program runs, another program's change): one stat.
bool damagedFileChanged(const QString& path);
// Forgets that the file was found damaged, as forgetNotWritten forgets its
// state, but what was said stays said: checked again and still damaged, it
// is not said twice.
void forgetDamage(const QString& path);
// Tells the user, through the listener, why a file is not written to, unless
// that was said already in this run. A copy refused as a second one is told
// nothing: it says only that it is not the one running.
void sayNotWritten(const QString& path, NotWritten reason);
// A file found damaged in this run, or nothing.
QString damagedFile();
// Counts as said without a word: the message of a refused change says
// all the notice would.
void sayNothingMore(const QString& path, NotWritten reason);
void onStopWriting(std::function<void(const QString& path, NotWritten reason)> listener);
// Forgets every file's state and what was said (a new start), or one file's
// (replaced by a whole copy of itself).
void forgetNotWritten(const QString& path = {});

// Those who keep something of a file for the run (the connections, what was
// learnt of it) hear when it is no longer written to, and when its state is
// forgotten (an empty path: every file's). Each registers once.
void whenWritingStops(std::function<void(const QString& path)> listener);
void whenStateForgotten(std::function<void(const QString& path)> listener);

// The file's key in every table of the run: its absolute path.
QString fileKey(const QString& path);

}  // namespace platform

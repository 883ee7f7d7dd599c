#pragma once
// What the system frees at the process's end, freed after it.
//
// A removed file's blocks and cached pages are freed at the last close of
// the file, and the system first waits for the disk to finish writing the
// pages it has begun to write. After a big write cut short (a backup, a
// compaction's temporary file) that takes from tens to hundreds of
// milliseconds when the disk is busy, and the last close falls inside the
// program's end: in a job's thread (while it holds SQLite's lock on every
// file it opens, so that the window's thread waits too), or in the process's
// own end, which the desktop waits for.
//
// holdFilesPastTheEnd() starts a helper process that shares the program's
// memory and takes a copy of each of its file descriptors; it keeps those of
// regular files (closing the rest at once: the display's connection, the
// sockets, so that nothing the desktop sees outlives the program) until the
// program's process has ended, then ends itself. The last close of each file
// is then the helper's, and so is the freeing of the memory. Locks are not
// held by the copies: SQLite's locks belong to the program's process and go
// with it, and the next opening of the file finds them gone as after any end.

#include <QByteArrayList>

namespace platform {

// Starts the helper once a process (later calls do nothing); `paths` are
// opened first and held with the rest, so that a file its writer has closed
// already is held too. Returns whether the helper runs. Called only where the
// process ends right after (kinfolio::end): every copy stays open until then.
bool holdFilesPastTheEnd(const QByteArrayList& paths = {});

// fsync(2) of the file or folder at the path (opened with O_RDONLY and the
// flags), made by a helper process sharing the memory, which the calling
// thread waits for: the process's end cuts that wait off, where a thread
// inside fsync would hold the end until the disk had taken the file (a
// backup's hundred megabytes on a busy disk: hundreds of milliseconds).
// Returns 0 or the system's error number.
int flushFromAHelper(const QByteArray& path, int flags);

}  // namespace platform

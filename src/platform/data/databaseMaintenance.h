#pragma once
// Backup, compaction and repair of a database file, through SQLite on the
// file itself. Nothing here renames, removes or copies over the database
// file: other connections (of this program or another) stay valid, and a
// symbolic link stays a link.
//
// Each runs its work on a job beside the window (job.h: awaitWorkBeside):
// the window repaints and shows the wait, and takes no other change
// meanwhile. A close of the main window stops the job (SQLite's interrupt
// ends a VACUUM; a copy ends between two steps) and the command ends with
// Stopped, saying nothing; where the program's end ends the process, the
// close ends it there, the work cut off with it (threads.h). Either way the
// file is the old one or the new, never a mix (what SQLite had not committed
// is rolled back from its journal, at the latest by the next opening), and a
// copy cut short (a backup, the kept damaged file) goes, its target untouched.

#include "platform/data/fileBeside.h"

#include <QString>
#include <functional>
#include <map>
#include <set>

namespace platform {

// ---------------------------------------------------------------- backup

// Copies the database consistently (SQLite's online backup, of one moment)
// to target, as writeBeside writes a file; only the target's folder is
// written. A file found damaged is copied as the pages read it.
BackupResult backUpDatabase(const QString& database, const QString& target);

// ---------------------------------------------------------------- compaction and repair

enum class CompactFailure {
    None,
    InUse,        // a connection of the program is in the middle of a change
    Busy,         // another program holds the file and did not let go soon
    Unreadable,   // damaged, and nothing of it can be read
    NotSound,     // damaged, and what could be read of it does not make a sound file
    CannotKeep,   // damaged, and the damaged file could not be kept beside it
    Other,
    Stopped,      // stopped before its end (the program ends): nothing is said
};

struct Compaction {
    CompactFailure failure = CompactFailure::None;
    bool ok() const { return failure == CompactFailure::None; }
    // A damaged file was repaired: where the damaged file was kept, how
    // many rows of each table could not be read, and the tables that lost
    // rows no path through the file could count (at least as many as said).
    bool repaired = false;
    QString damagedCopy;
    std::map<QString, qint64> unreadable;
    std::set<QString> uncounted;
    // Rows whose own page could not be read, kept with what an index holds
    // of them (a person's names and gender), by table.
    std::map<QString, qint64> inPart;
    // Why the damaged file could not be kept (CannotKeep), or why SQLite
    // could not write the compacted or repaired file (Other).
    BackupFailure keepFailure = BackupFailure::None;
};

// Compacts the database with SQLite's own VACUUM on the file; a file found
// damaged (after the check of the whole file has ended, or by the VACUUM) is
// repaired instead: its salvaged copy (see salvage.h), the one the pages
// read, is checked, the damaged file is kept byte for byte beside it, and the
// copy is written back into the file through SQLite's backup API, all under
// the file's write lock. The program's connections are closed first and
// reopen on their next use.
Compaction compactDatabase(const QString& path);

// Whether a file can be made in the database's folder, as SQLite's journal
// and a repair's kept copy are: a compaction cannot be written where not.
bool folderTakesFiles(const QString& database);

// The name the damaged file is kept under on the given day:
// "almanor2002 (damaged 2026-12-14).mdb", then ", 2" and on.
QString damagedCopyName(const QString& database, int nth);
// Where a repair of the file as it is now keeps it: a copy kept by an earlier
// repair (of any day) that holds the file byte for byte, or else the first
// name no file has yet.
QString damagedCopyFor(const QString& database);

}  // namespace platform

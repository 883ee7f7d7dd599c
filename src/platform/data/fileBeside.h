#pragma once
// Files the program writes from its database, beside a target the user names
// (a backup, an export) or one of its own: each is written under a temporary
// name beside its target, flushed to the disk and renamed into place only once
// whole, so the target holds the old file or the whole new one. The database
// itself, a file SQLite keeps beside it, or a link to either (symbolic or
// hard) is never a target. The temporary file is the program's own: a hidden
// name with a random part that no one else's file has, made new by the write.
// What a write cut short leaves is removed at the next start or write, and
// nothing else: only the very file the write made.

#include "platform/data/job.h"

#include <QString>
#include <functional>

class QIODevice;

namespace platform {

// Why a file was not written.
enum class BackupFailure {
    None,
    SameFile,         // the target is the database, or a file SQLite keeps beside it
    TargetIsFolder,   // a folder has the target's name
    NoFolder,         // the target's folder does not exist
    FolderNotWritable,
    DiskFull,
    Unreadable,       // the database could not be read
    InUse,            // another program's lock on the database outlasted the wait for a change it needed
    Other,
    Exists,           // a file took the target's name, and it is not replaced (Replace::Never)
    Stopped,          // the work was stopped (the program ends): nothing is said
};

struct BackupResult {
    BackupFailure failure = BackupFailure::None;
    bool ok() const { return failure == BackupFailure::None; }
};

// Why the system refused a write (an errno value), as the user can act on it.
BackupFailure failureOf(int error);

// Whether the path is the name of a temporary file of a write to the target
// (".NAME.RANDOM.kinfolio-partial" beside it).
bool isPartialOf(const QString& partial, const QString& target);

// Writes the target through a temporary file beside it, made new under a
// name of its own: `write` fills that file (made empty, readable by this user
// only) and says why it could not;
// the file is then flushed, given the target's permissions (a new file is
// readable by all) and renamed over the target. On any failure the target
// stays as it was and the temporary file goes. While it is written, its name
// is kept in the user's state folder under the database, so that what a write
// cut short left is found again wherever it was going.
// With Replace::Never, a file that has the target's name when the write is
// done stays as it is, and the write fails with Exists.
enum class Replace { Always, Never };
BackupResult writeBeside(const QString& database, const QString& target,
                         const std::function<BackupFailure(const QString& partial)>& write,
                         Replace replace = Replace::Always);
// The same, for a text or data written through a device (an export).
BackupResult writeBesideThrough(const QString& database, const QString& target,
                                const std::function<bool(QIODevice& out)>& write);

// Removes the temporary files that writes beside this database cut short
// left behind, wherever they were, and their records.
void removeLeftoverBackup(const QString& database);

// The process ends (job.h: endBegins): the temporary files of the writes
// under way go with their records, and from now on no write beside a target
// makes one or renames one into place. A write's rename is atomic: its target
// holds the old file or the whole new one. The files are removed on a thread
// of their own, which the process's end awaits last.
void removeWritesCutShortByTheEnd();
void awaitWritesCutShortRemoved();

// Reports a step of a file written beside its target, or of a repair, to
// the room's seam (job.h: watchBackupSteps).
void reportBackupStep(BackupStep step, const QString& path);

// Flushes what the system holds of the file (or, with O_DIRECTORY, the
// folder) to the disk; 0, or why it could not (errno).
int flushToDisk(const QString& path, int flags);
bool syncFolderOf(const QString& path);

// The user's folder for what the program keeps between runs
// ($XDG_STATE_HOME/Kinfolio, by default ~/.local/state/Kinfolio).
QString stateFolder();
// The file of the state folder in which the program keeps `what` of this
// database between runs: `what` and a hash of the database's absolute path.
QString stateFileOf(const QString& database, const QString& what);

}  // namespace platform

#pragma once
// Back up database and Compact database: the questions and the messages.
// The work on the file is the data layer's (platform/databaseMaintenance.h).

#include "platform/data/database.h"
#include "platform/data/fileBeside.h"
#include "platform/widgets/dialogs.h"

#include <QString>

namespace shell {

// The save dialog of Back up database as the main window sets it up.
platform::dialogs::FileDialog backupDialog();

// Asks for a file and copies the database there; the dialog keeps the name
// chosen, to propose it the next time.
void BackupDatabase(platform::dialogs::FileDialog& dlgBackup);
void CompactDatabase();
// At the start, for a file SQLite opens but finds damaged: asks whether to
// repair it now, naming the file and the name the damaged file will be kept
// under, and repairs it with compaction's closing message. Whether it was
// asked to (false: the program goes on showing what can be read).
bool OfferRepairAtStart(const QString& path);

// Why a file could not be written to the target, as the user can act on it
// ("its folder cannot be written"): the end of "could not be written to
// TARGET: …" for a backup and for every file written from the database.
QString whyNotWritten(platform::BackupFailure why, const QString& target);

// That the database file cannot serve a command that reads it, as the
// start-up says it: it is gone, what has its name is not a Kinfolio
// database, another took its place, or another program holds it past the
// wait; empty where none is so. A file found damaged is still the database:
// what can be read of it is read. Before a command the check waits for
// another program's lock as a change does, the window going on; after a
// command that could not read the file it does not wait again.
QString databaseUnreadable(const QString& path, platform::LockWait wait = platform::LockWait::AsAChange);

// Why a command wrote nothing, where it could not read the database
// (Unreadable) and the file shows why now, in databaseUnreadable's words:
// another program's lock (the command waited for it already), the file gone;
// or where another program's lock outlasted the wait for a change the
// command needed (InUse). Empty otherwise.
QString whyDatabaseUnread(platform::BackupFailure failure, const QString& database);

// Size of a file in whole KB (1000 bytes), rounded down.
qint64 sizeInKb(qint64 bytes);

}  // namespace shell

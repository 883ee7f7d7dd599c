#pragma once
// Back up database and Compact database.

#include "platform/dialogs.h"

#include <QString>
#include <functional>

namespace shell {

// The save dialog of Back up database as the main window sets it up.
platform::dialogs::FileDialog backupDialog();

// Asks for a file and copies the database there; the dialog keeps the name
// chosen, to propose it the next time.
void BackupDatabase(platform::dialogs::FileDialog& dlgBackup);
void CompactDatabase();

// Size of a file in whole KB (1000 bytes), rounded down.
qint64 sizeInKb(qint64 bytes);

// Copies the database consistently to target through partialBackupPath(target),
// flushed to disk before it takes the target's place; returns false (and
// leaves target as it was) on any failure, and when target is the source.
// Only the target's folder is written (and a record in the user's state
// folder, while the copy is made).
bool copyDatabase(const QString& source, const QString& target);
QString partialBackupPath(const QString& target);
// Removes the temporary file (and its journal) that a backup of the database
// cut short left behind, wherever it was, and the backup's record.
void removeLeftoverBackup(const QString& database);
// Compacts the database in place through the temporary file. A file found
// damaged is repaired: every row SQLite can read goes into the new file, and
// the damaged file is kept beside it (damagedCopy). On failure nothing is
// compacted and the database is unchanged.
struct Compaction {
    bool compacted = false;
    QString damagedCopy;
};
Compaction compactInPlace(const QString& database, const QString& temporary);

// The two steps that put a finished copy in place, reported as each one is
// taken (the flush with the file flushed, the rename with the file renamed);
// a test watches their order. An empty watcher stops the reports.
enum class FileStep { Flush, Rename };
void watchFileSteps(std::function<void(FileStep, const QString& path)> watcher);


}  // namespace shell

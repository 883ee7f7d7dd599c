#pragma once
// Back up database and Compact database.

#include <QString>
#include <optional>

namespace shell {

void BackupDatabase();
void CompactDatabase();

// Size of a file in whole KB (1000 bytes), rounded down.
qint64 sizeInKb(qint64 bytes);

// Copies the database consistently to target through a temporary file
// beside it; returns false (and leaves target as it was) on any failure.
bool copyDatabase(const QString& source, const QString& target);
// Compacts the database in place through the temporary file; false on failure,
// with the database unchanged.
bool compactInPlace(const QString& database, const QString& temporary);

// While true (the about box is open) the Compact command is offered no more.
void setCompactionBlocked(bool blocked);
bool compactionBlocked();

}  // namespace shell

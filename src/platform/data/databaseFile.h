#pragma once
// The two questions every opening of the database file asks of its path.

#include <QString>

namespace platform {

// Why the path does not lead to a file that can be the database ("could not
// be found", "is not a database": a folder or another kind of file), or
// nothing where it does. What the file holds is not read.
QString notADatabaseFile(const QString& path);

// Whether this copy of the program may write the file: it is the copy that
// runs, and the system lets this user write the file.
bool mayWriteFile(const QString& path);

}  // namespace platform

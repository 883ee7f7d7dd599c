#pragma once
// The questions every opening of the database file asks of its path, and
// which paths lead to it.

#include <QString>
#include <QtGlobal>
#include <sys/types.h>
#include <utility>

namespace platform {

// Whether this copy of the program may write the file: it is the copy that
// runs, and the system lets this user write the file.
bool mayWriteFile(const QString& path);

// The device and inode of the file the path leads to now (zeros when there
// is none).
std::pair<dev_t, ino_t> fileIdentity(const QString& path);

// What the system says of a file's content without reading it: which file
// it is (device and inode), its size, and when it was last written and last
// changed (in nanoseconds). A copy over the file, or a write by any program,
// gives it another stamp; zeros where there is no file.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0, written = 0, changed = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp stampOf(const QString& path);

// Whether the path names the database file or one SQLite keeps beside it for
// it (its journal, super-journal, write-ahead log and shared-memory index),
// whether that file exists now or not: by the path's own entry, with the
// links to its folder followed, or by where the path leads as a symbolic
// link, a link to a file that does not exist yet too.
bool namesDatabaseFile(const QString& database, const QString& path);

// Whether the file at the path is the database file or one SQLite keeps
// beside it, under any name (a hard link included).
bool isDatabaseFile(const QString& database, const QString& path);

}  // namespace platform

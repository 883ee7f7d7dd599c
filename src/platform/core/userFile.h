#pragma once
// A file the user names for the program to read (a vCard file to import, a
// picture for a photo): only a regular file is read. A fifo, a device, a
// socket or a terminal (/dev/stdin, /dev/zero) could keep a read waiting, or
// never end, with nothing said: it is refused at once, with the reason.

#include <QString>

class QFile;

namespace platform {

// Why the path cannot be read as a file the user named ("it is a folder",
// "it is not a file but a device, a pipe or a socket", "it could not be
// opened (No such file or directory)"), or nothing. Nothing is opened.
QString notAUserFile(const QString& path);

// Opens the file at the path for reading where it is a regular file, without
// waiting on anything else that has its name; otherwise false, with why (as
// notAUserFile says it) in `why`.
bool openUserFile(QFile& file, const QString& path, QString* why = nullptr);

}  // namespace platform

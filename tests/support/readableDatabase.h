#pragma once
// Whether a file is an SQLite database that can be read, every page of it.

#include <QString>

namespace platform {

// A file that opens as a database, is not cut short (a file SQLite itself
// wrote says in its header how many pages it holds) and whose every page
// reads as SQLite wrote it; otherwise false, with why in `error`.
bool isReadableDatabase(const QString& path, QString* error = nullptr);

}  // namespace platform

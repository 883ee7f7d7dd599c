#pragma once
// Files of earlier versions, whose indexes of names were built in the
// order of the user's locale, put back to SQLite's own order.

#include <QString>

struct sqlite3;

namespace platform {

// At the first opening of the file in the run, on a connection just opened
// (`lockWaitMs`: its wait for another program's lock, given back to it
// afterwards): puts the file's indexes back in SQLite's order, as one change,
// where an earlier version left them in another. Where that cannot be done,
// nothing is written to the file in this run, and its indexes are not
// trusted.
void restoreIndexOrderOnFirstOpening(const QString& path, sqlite3* db, int lockWaitMs);

// Whether the file's indexes are in the order SQLite keeps them (not left in
// another by an earlier version that could not be put right): the check of
// the whole file leaves them out otherwise.
bool indexesTrusted(const QString& path);

}  // namespace platform

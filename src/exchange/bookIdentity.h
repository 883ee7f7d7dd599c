#pragma once
// A book's identity: a random UUID made once, at the first export that needs
// it, and kept in the file (Options.BookId), so that the UIDs of two books
// never meet in another program's address book or calendar, and a later
// export of the same book updates what an earlier one gave. A copy of the
// file (a backup restored elsewhere) keeps it.

#include <QString>
#include <QUuid>

namespace platform {
class Database;
}

namespace exchange {

struct BookIdentity {
    QUuid id;
    // False where the file could not keep it (it cannot be written at all,
    // or was found damaged): the identity is then a random one for this
    // export alone.
    bool kept = true;
};

// The book's identity, made and kept where it has none yet. Where another
// program's lock outlasts the wait (lockWaitMs) for its write, throws
// platform::FileInUseError: no identity is given, so nothing is exported
// under one that the next export would not find.
BookIdentity bookIdentity(platform::Database& db);

// The identity the book keeps; null where it has none yet (nothing was
// exported from it). Writes nothing.
QUuid keptBookIdentity(platform::Database& db);

// What an export says where the identity could not be kept.
QString identityNotKeptText();

}  // namespace exchange

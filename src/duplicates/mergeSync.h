#pragma once
// A merge as the sync with a server carries it: the kept person's card is
// changed there and the others' cards removed. Where the book syncs, the
// merge gives the kept person's card, in the record of what was synced, the
// lines of the removed cards that Kinfolio does not own (unless it holds the
// same line already), so the server loses nothing either; a kept person
// without a card of their own takes a removed person's card. An undo takes
// those lines out again and makes the removed cards anew with their lines.
// Both run inside the merge's or the undo's transaction.

#include <QByteArray>
#include <QList>

namespace platform {
class Database;
}

namespace duplicates {

// What the merge did to the record, kept for its undo (serialized).
QByteArray carryMergeToSync(platform::Database& db, qint64 kept, const QList<qint64>& removed);
void undoMergeInSync(platform::Database& db, const QByteArray& carried);

}  // namespace duplicates

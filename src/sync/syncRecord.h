#pragma once
// The record of what was synced, in the book's file (so a backup restores
// it): the address book and its sync token, and for each card its resource
// name, ETag, UID, the person it stands for, the text and the mapped values
// it was last synced at. Its tables are made on demand: a book that never
// synced holds none of them, and the start asks for none.

#include "exchange/cardMapping.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

namespace platform {
class Database;
}

namespace cardSync {

struct RecordedBook {
    QString url;
    QByteArray token;             // empty: list everything next time
    bool syncCollection = false;  // the server answers sync-collection
};

struct RecordedCard {
    QString href;
    QByteArray etag;       // empty: not known (the server gave none)
    QString uid;           // the card's UID, the server's (a new card's: made here)
    qint64 peopleId = 0;
    QByteArray lastText;   // the card as last synced
    QByteArray mapped;     // the values it was last synced at, serialized
    // A new card whose sending is not known to have been taken: the next sync
    // sends it again as new, or links the card it finds in its place.
    bool pending = false;
    // The spouse the mapped values name was a couple in the book then; a
    // spouse the book could not make a couple of is kept on the card.
    bool coupleHeld = false;
    // The values a change of the card is being sent at, recorded before it
    // is sent: the server's card found at them afterwards is this book's own
    // change (a sync cut short after its send), not the server's.
    QByteArray sending;
    // Read without its last text (recordedCardsWithoutText): lastText stays
    // empty until lastTextOf reads it, and storing the card keeps the text
    // the record holds unless a new one is given.
    bool textUnread = false;
    // Sent, and the server could not be asked afterwards whether it stored
    // the card as sent: the next sync takes the card it finds as the stored
    // form of what was sent, not as the server's change.
    bool unconfirmed = false;
};

// Makes the record's tables where the file lacks them, and the columns a
// record made earlier lacks. Inside the caller's transaction, if any; before
// any storeCard.
void makeRecordTables(platform::Database& db);
// Whether the file holds the record's tables.
bool recordTablesMade(platform::Database& db);

std::optional<RecordedBook> recordedBook(platform::Database& db);
void storeBook(platform::Database& db, const RecordedBook& book);

// Every card of the record, by href.
QHash<QString, RecordedCard> recordedCards(platform::Database& db);
// The same without each card's last text, the record's bulk (the cards'
// photos among it): a sync needs the text only of the cards it sends.
QHash<QString, RecordedCard> recordedCardsWithoutText(platform::Database& db);
// The card's last text as the record holds it.
QByteArray lastTextOf(platform::Database& db, const QString& href);
void storeCard(platform::Database& db, const RecordedCard& card);
// Whether the book holds the couple the stored card names.
void noteCoupleHeld(platform::Database& db, const QString& href, bool held);
void dropCard(platform::Database& db, const QString& href);

// The cards that could not be read when last fetched: fetched again at each
// sync, whatever the listing says, until they can be read or are gone.
// storeUnreadableCards replaces the set (the record's tables made).
QSet<QString> unreadableCards(platform::Database& db);
void storeUnreadableCards(platform::Database& db, const QSet<QString>& hrefs);

// Photos to write once the transaction that took them is committed, by the
// person's key; an empty picture removes the person's photo. A sync killed
// between its commit and the files finds them here.
void keepPhotoToWrite(platform::Database& db, qint64 peopleId, const QByteArray& bitmap);
QHash<qint64, QByteArray> photosToWrite(platform::Database& db);
// The same for a photo whose file the sync made before the transaction
// (stagedPhotoPath of its hash): the file is put in place once committed.
// Each person has one photo to write: keeping one drops the other kind.
void keepStagedPhoto(platform::Database& db, qint64 peopleId, const QByteArray& hash);
QHash<qint64, QByteArray> stagedPhotos(platform::Database& db);  // the hash by person
void photoWritten(platform::Database& db, qint64 peopleId);
// Where a photo file made ahead waits, by its content hash: hidden in the
// photos' folder (the same file system, so it is renamed into place), never
// taken for anyone's photo.
QString stagedPhotoPath(const QByteArray& hash);
// Removes the staged photo files no record names: of `only` (those a sync
// made), or, with `only` null, every one older than a day (a sync killed
// before its commit left them; a sync under way makes its own within hours).
void removeStagedPhotosOfNobody(platform::Database& db, const QSet<QString>* only);

// The photo files as the last sync hashed them (exchange::HashedPhotoFiles):
// a file whose stamp is unchanged is not read again. Empty where the file
// holds no note of them.
exchange::HashedPhotoFiles notedPhotoFiles(platform::Database& db);
// Notes the files as they are now, writing only what differs from `before`.
// Inside the caller's transaction; the record's tables made.
void notePhotoFiles(platform::Database& db, const exchange::HashedPhotoFiles& now,
                    const exchange::HashedPhotoFiles& before);
// Notes the one person's photo file as just written (its hash known), or none.
void notePhotoFile(platform::Database& db, qint64 peopleId, const std::optional<exchange::HashedPhotoFile>& file);

// The values the last sync left of the person, which the book and the server
// agreed on then; nothing where no sync recorded the person, or its card is
// not yet known to be on the server.
std::optional<exchange::MappedPerson> syncedValuesOf(platform::Database& db, qint64 peopleId);

// Empties the record: every table of it dropped.
void dropRecord(platform::Database& db);

}  // namespace cardSync

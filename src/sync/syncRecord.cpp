/*
 * Keeps the sync record in the book's own SQLite file and reads it back. The six tables in kTables
 * hold: the one address book row, a row per synced card, photos waiting to be written, unreadable
 * hrefs, photo file stamps and staged photo hashes. makeRecordTables must run before anything
 * writes. Readers of the optional tables first check with tableMade and return empty when a table
 * is missing. Card rows come back as RecordedCard values keyed by href, and storeCard writes them
 * back in either of two ways depending on whether the last text was read.
 */
#include "syncRecord.h"

#include "platform/data/database.h"
#include "shared/personPhotos.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace cardSync {

namespace {
// Every table the record owns. dropRecord drops all of them, and recordTablesMade counts only the
// first three.
const char* const kTables[] = {"SyncedBook",       "SyncedCards",     "SyncPhotos",
                               "SyncUnreadable",   "SyncedPhotoFiles", "SyncStagedPhotos"};

// A table exists when sqlite_master lists it under that name.
bool tableMade(platform::Database& db, const char* table) {
    return db.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?", {QLatin1String(table)})
               .toInt() > 0;
}

// A record made before cards could wait for their stored form lacks the column.
bool unconfirmedColumnMade(platform::Database& db) {
    return db.scalar("SELECT count(*) FROM pragma_table_info('SyncedCards') WHERE name = 'Unconfirmed'").toInt() > 0;
}
}

void makeRecordTables(platform::Database& db) {
    // The CHECK on Id lets SyncedBook hold one row at most.
    db.exec("CREATE TABLE IF NOT EXISTS SyncedBook (Id INTEGER PRIMARY KEY CHECK (Id = 1), Url TEXT NOT NULL, "
            "Token BLOB, SyncCollection BOOLEAN NOT NULL DEFAULT 0)");
    db.exec("CREATE TABLE IF NOT EXISTS SyncedCards (Href TEXT PRIMARY KEY, ETag BLOB, Uid TEXT NOT NULL, "
            "PeopleID INTEGER NOT NULL UNIQUE, LastText BLOB, Mapped BLOB, Pending BOOLEAN NOT NULL DEFAULT 0, "
            "CoupleHeld BOOLEAN NOT NULL DEFAULT 0, Sending BLOB, Unconfirmed BOOLEAN NOT NULL DEFAULT 0)");
    // CREATE TABLE IF NOT EXISTS leaves an older SyncedCards as it was, so the column is added
    // here.
    if (!unconfirmedColumnMade(db))
        db.exec("ALTER TABLE SyncedCards ADD COLUMN Unconfirmed BOOLEAN NOT NULL DEFAULT 0");
    db.exec("CREATE TABLE IF NOT EXISTS SyncPhotos (PeopleID INTEGER PRIMARY KEY, Picture BLOB)");
    db.exec("CREATE TABLE IF NOT EXISTS SyncUnreadable (Href TEXT PRIMARY KEY)");
    db.exec("CREATE TABLE IF NOT EXISTS SyncedPhotoFiles (PeopleID INTEGER PRIMARY KEY, Size INTEGER NOT NULL, "
            "Modified INTEGER NOT NULL, Changed INTEGER NOT NULL, Inode INTEGER NOT NULL, Hash BLOB NOT NULL)");
    db.exec("CREATE TABLE IF NOT EXISTS SyncStagedPhotos (PeopleID INTEGER PRIMARY KEY, Hash BLOB NOT NULL)");
}

// Only SyncedBook, SyncedCards and SyncPhotos decide this. The other three tables are checked
// where they are read.
bool recordTablesMade(platform::Database& db) {
    return db.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN (?, ?, ?)",
                     {kTables[0], kTables[1], kTables[2]})
               .toInt() == 3;
}

std::optional<RecordedBook> recordedBook(platform::Database& db) {
    const auto rows = db.rows("SELECT Url, Token, SyncCollection FROM SyncedBook WHERE Id = 1");
    if (rows.isEmpty()) return std::nullopt;
    return RecordedBook{rows[0][0].toString(), rows[0][1].toByteArray(), rows[0][2].toBool()};
}

void storeBook(platform::Database& db, const RecordedBook& book) {
    // Replacing row 1 keeps the single row, so a stored book always overwrites the previous one.
    db.exec("INSERT OR REPLACE INTO SyncedBook (Id, Url, Token, SyncCollection) VALUES (1, ?, ?, ?)",
            {book.url, book.token, book.syncCollection ? 1 : 0});
}

namespace {
QHash<QString, RecordedCard> cardsRead(platform::Database& db, bool withText) {
    QHash<QString, RecordedCard> cards;
    // Column 8 is Unconfirmed, or a literal 0 for an older table, so it reads as false. LastText
    // is added as column 9 only when asked for.
    const QString columns = QStringLiteral("Href, ETag, Uid, PeopleID, Mapped, Pending, CoupleHeld, Sending, %1%2")
                                .arg(QLatin1String(unconfirmedColumnMade(db) ? "Unconfirmed" : "0"),
                                     QLatin1String(withText ? ", LastText" : ""));
    platform::Statement s(db, QStringLiteral("SELECT %1 FROM SyncedCards").arg(columns));
    const auto bytes = [&s](int i) {
        const QByteArrayView view = s.text(i);
        return QByteArray(view.data(), view.size());
    };
    while (s.step()) {
        // Fields follow RecordedCard's order. textUnread is set exactly when LastText was left
        // out, so storeCard knows to keep the stored text.
        RecordedCard c{QString::fromUtf8(s.text(0)), bytes(1), QString::fromUtf8(s.text(2)), s.integer(3),
                       withText ? bytes(9) : QByteArray(), bytes(4), s.integer(5) != 0, s.integer(6) != 0, bytes(7),
                       !withText, s.integer(8) != 0};
        cards.insert(c.href, c);
    }
    return cards;
}
}  // namespace

QHash<QString, RecordedCard> recordedCards(platform::Database& db) { return cardsRead(db, true); }

QHash<QString, RecordedCard> recordedCardsWithoutText(platform::Database& db) { return cardsRead(db, false); }

QByteArray lastTextOf(platform::Database& db, const QString& href) {
    return db.scalar("SELECT LastText FROM SyncedCards WHERE Href = ?", {href}).toByteArray();
}

void storeCard(platform::Database& db, const RecordedCard& c) {
    // A person stands for one card: a card stored for the person replaces
    // the one the person had.
    db.exec("DELETE FROM SyncedCards WHERE PeopleID = ? AND Href <> ?", {c.peopleId, c.href});
    // An upsert on Href leaves the stored LastText untouched. A plain INSERT OR REPLACE would
    // delete the row and write NULL text. A card read without text and given no new text therefore
    // keeps its text; a new row made this way gets none.
    if (c.textUnread && c.lastText.isEmpty()) {
        db.exec("INSERT INTO SyncedCards (Href, ETag, Uid, PeopleID, Mapped, Pending, CoupleHeld, Sending, Unconfirmed) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (Href) DO UPDATE SET ETag = excluded.ETag, "
                "Uid = excluded.Uid, PeopleID = excluded.PeopleID, Mapped = excluded.Mapped, "
                "Pending = excluded.Pending, CoupleHeld = excluded.CoupleHeld, Sending = excluded.Sending, "
                "Unconfirmed = excluded.Unconfirmed",
                {c.href, c.etag, c.uid, c.peopleId, c.mapped, c.pending ? 1 : 0, c.coupleHeld ? 1 : 0, c.sending,
                 c.unconfirmed ? 1 : 0});
        return;
    }
    // Every column is written, the text included.
    db.exec("INSERT OR REPLACE INTO SyncedCards (Href, ETag, Uid, PeopleID, LastText, Mapped, Pending, CoupleHeld, "
            "Sending, Unconfirmed) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {c.href, c.etag, c.uid, c.peopleId, c.lastText, c.mapped, c.pending ? 1 : 0, c.coupleHeld ? 1 : 0,
             c.sending, c.unconfirmed ? 1 : 0});
}

void noteCoupleHeld(platform::Database& db, const QString& href, bool held) {
    db.exec("UPDATE SyncedCards SET CoupleHeld = ? WHERE Href = ?", {held ? 1 : 0, href});
}

std::optional<exchange::MappedPerson> syncedValuesOf(platform::Database& db, qint64 peopleId) {
    if (!recordTablesMade(db)) return std::nullopt;
    // Pending rows are left out: their card is not yet known to be on the server. PeopleID is
    // unique, so at most one row matches.
    const auto rows = db.rows("SELECT Mapped FROM SyncedCards WHERE PeopleID = ? AND Pending = 0 LIMIT 1", {peopleId});
    if (rows.isEmpty()) return std::nullopt;
    return exchange::MappedPerson::deserialize(rows.first().value(0).toByteArray());
}

void dropCard(platform::Database& db, const QString& href) { db.exec("DELETE FROM SyncedCards WHERE Href = ?", {href}); }

QSet<QString> unreadableCards(platform::Database& db) {
    QSet<QString> hrefs;
    if (!tableMade(db, "SyncUnreadable")) return hrefs;
    for (const QVariantList& row : db.rows("SELECT Href FROM SyncUnreadable")) hrefs.insert(row.value(0).toString());
    return hrefs;
}

void storeUnreadableCards(platform::Database& db, const QSet<QString>& hrefs) {
    // The set replaces the stored one outright, so an href missing from hrefs is forgotten.
    db.exec("DELETE FROM SyncUnreadable");
    for (const QString& href : hrefs) db.exec("INSERT INTO SyncUnreadable (Href) VALUES (?)", {href});
}

void keepPhotoToWrite(platform::Database& db, qint64 peopleId, const QByteArray& bitmap) {
    // A person has one photo waiting, either a bitmap or a staged file. Keeping one kind drops the
    // other.
    db.exec("DELETE FROM SyncStagedPhotos WHERE PeopleID = ?", {peopleId});
    db.exec("INSERT OR REPLACE INTO SyncPhotos (PeopleID, Picture) VALUES (?, ?)", {peopleId, bitmap});
}

void keepStagedPhoto(platform::Database& db, qint64 peopleId, const QByteArray& hash) {
    db.exec("DELETE FROM SyncPhotos WHERE PeopleID = ?", {peopleId});
    db.exec("INSERT OR REPLACE INTO SyncStagedPhotos (PeopleID, Hash) VALUES (?, ?)", {peopleId, hash});
}

QHash<qint64, QByteArray> stagedPhotos(platform::Database& db) {
    QHash<qint64, QByteArray> photos;
    if (!tableMade(db, "SyncStagedPhotos")) return photos;
    platform::Statement s(db, "SELECT PeopleID, Hash FROM SyncStagedPhotos");
    while (s.step()) photos.insert(s.integer(0), s.value(1).toByteArray());
    return photos;
}

QString stagedPhotoPath(const QByteArray& hash) {
    // Only the folder of person 0's photo path is used. The hash's bytes go into the file name as
    // Latin-1 text.
    return QFileInfo(personPhotos::photoPath(0)).absolutePath() + QStringLiteral("/.sync-%1.staged").arg(QLatin1String(hash));
}

void removeStagedPhotosOfNobody(platform::Database& db, const QSet<QString>* only) {
    QSet<QString> named;
    // Files still named by a staged hash stay, whatever their age.
    for (const QByteArray& hash : stagedPhotos(db)) named.insert(stagedPhotoPath(hash));
    const QDir folder(QFileInfo(personPhotos::photoPath(0)).absolutePath());
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    // QDir::Hidden is needed because the names start with a dot.
    for (const QFileInfo& file : folder.entryInfoList({QStringLiteral(".sync-*.staged")}, QDir::Files | QDir::Hidden)) {
        const QString path = file.absoluteFilePath();
        if (named.contains(path)) continue;
        // With only set, just the files it lists go. Otherwise a file last modified 30 hours ago
        // goes, and one modified 2 hours ago stays.
        if (only ? only->contains(path) : file.lastModified() < dayAgo) QFile::remove(path);
    }
}

QHash<qint64, QByteArray> photosToWrite(platform::Database& db) {
    QHash<qint64, QByteArray> photos;
    platform::Statement s(db, "SELECT PeopleID, Picture FROM SyncPhotos");
    while (s.step()) photos.insert(s.integer(0), s.value(1).toByteArray());
    return photos;
}

// Clears both kinds of pending photo for the person. The staged table may not exist in an older
// record, so it is checked first.
void photoWritten(platform::Database& db, qint64 peopleId) {
    db.exec("DELETE FROM SyncPhotos WHERE PeopleID = ?", {peopleId});
    if (tableMade(db, "SyncStagedPhotos")) db.exec("DELETE FROM SyncStagedPhotos WHERE PeopleID = ?", {peopleId});
}

exchange::HashedPhotoFiles notedPhotoFiles(platform::Database& db) {
    exchange::HashedPhotoFiles files;
    if (!tableMade(db, "SyncedPhotoFiles")) return files;
    platform::Statement s(db, "SELECT PeopleID, Size, Modified, Changed, Inode, Hash FROM SyncedPhotoFiles");
    while (s.step())
        files.insert(s.integer(0), {{s.integer(1), s.integer(2), s.integer(3), s.integer(4)}, s.value(5).toByteArray()});
    return files;
}

void notePhotoFile(platform::Database& db, qint64 peopleId, const std::optional<exchange::HashedPhotoFile>& file) {
    if (!file) {
        db.exec("DELETE FROM SyncedPhotoFiles WHERE PeopleID = ?", {peopleId});
        return;
    }
    db.exec("INSERT OR REPLACE INTO SyncedPhotoFiles (PeopleID, Size, Modified, Changed, Inode, Hash) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {peopleId, file->stamp.size, file->stamp.modifiedNs, file->stamp.changedNs, file->stamp.inode, file->hash});
}

void notePhotoFiles(platform::Database& db, const exchange::HashedPhotoFiles& now,
                    const exchange::HashedPhotoFiles& before) {
    // First forget people whose file note is gone. Then write each entry that differs from
    // before's; a key missing from before compares against a default value. For example, before
    // {1:A, 2:B} and now {2:B, 3:C} deletes 1, writes 3 and leaves 2 untouched.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!now.contains(it.key())) notePhotoFile(db, it.key(), std::nullopt);
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (before.value(it.key()) != it.value()) notePhotoFile(db, it.key(), it.value());
}

void dropRecord(platform::Database& db) {
    // IF EXISTS lets this run on a record that only ever had some of the tables.
    for (const char* table : kTables) db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)));
}

}  // namespace cardSync

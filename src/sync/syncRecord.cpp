#include "syncRecord.h"

#include "platform/data/database.h"

namespace cardSync {

namespace {
const char* const kTables[] = {"SyncedBook", "SyncedCards", "SyncPhotos", "SyncUnreadable", "SyncedPhotoFiles"};
}

void makeRecordTables(platform::Database& db) {
    db.exec("CREATE TABLE IF NOT EXISTS SyncedBook (Id INTEGER PRIMARY KEY CHECK (Id = 1), Url TEXT NOT NULL, "
            "Token BLOB, SyncCollection BOOLEAN NOT NULL DEFAULT 0)");
    db.exec("CREATE TABLE IF NOT EXISTS SyncedCards (Href TEXT PRIMARY KEY, ETag BLOB, Uid TEXT NOT NULL, "
            "PeopleID INTEGER NOT NULL UNIQUE, LastText BLOB, Mapped BLOB, Pending BOOLEAN NOT NULL DEFAULT 0, "
            "CoupleHeld BOOLEAN NOT NULL DEFAULT 0, Sending BLOB)");
    db.exec("CREATE TABLE IF NOT EXISTS SyncPhotos (PeopleID INTEGER PRIMARY KEY, Picture BLOB)");
    db.exec("CREATE TABLE IF NOT EXISTS SyncUnreadable (Href TEXT PRIMARY KEY)");
    db.exec("CREATE TABLE IF NOT EXISTS SyncedPhotoFiles (PeopleID INTEGER PRIMARY KEY, Size INTEGER NOT NULL, "
            "Modified INTEGER NOT NULL, Changed INTEGER NOT NULL, Inode INTEGER NOT NULL, Hash BLOB NOT NULL)");
}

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
    db.exec("INSERT OR REPLACE INTO SyncedBook (Id, Url, Token, SyncCollection) VALUES (1, ?, ?, ?)",
            {book.url, book.token, book.syncCollection ? 1 : 0});
}

QHash<QString, RecordedCard> recordedCards(platform::Database& db) {
    QHash<QString, RecordedCard> cards;
    platform::Statement s(db, "SELECT Href, ETag, Uid, PeopleID, LastText, Mapped, Pending, CoupleHeld, Sending FROM SyncedCards");
    while (s.step()) {
        RecordedCard c{s.value(0).toString(), s.value(1).toByteArray(), s.value(2).toString(), s.integer(3),
                       s.value(4).toByteArray(), s.value(5).toByteArray(), s.integer(6) != 0, s.integer(7) != 0,
                       s.value(8).toByteArray()};
        cards.insert(c.href, c);
    }
    return cards;
}

void storeCard(platform::Database& db, const RecordedCard& c) {
    // A person stands for one card: a card stored for the person replaces
    // the one the person had.
    db.exec("DELETE FROM SyncedCards WHERE PeopleID = ? AND Href <> ?", {c.peopleId, c.href});
    db.exec("INSERT OR REPLACE INTO SyncedCards (Href, ETag, Uid, PeopleID, LastText, Mapped, Pending, CoupleHeld, "
            "Sending) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {c.href, c.etag, c.uid, c.peopleId, c.lastText, c.mapped, c.pending ? 1 : 0, c.coupleHeld ? 1 : 0,
             c.sending});
}

std::optional<exchange::MappedPerson> syncedValuesOf(platform::Database& db, qint64 peopleId) {
    if (!recordTablesMade(db)) return std::nullopt;
    const auto rows = db.rows("SELECT Mapped FROM SyncedCards WHERE PeopleID = ? AND Pending = 0 LIMIT 1", {peopleId});
    if (rows.isEmpty()) return std::nullopt;
    return exchange::MappedPerson::deserialize(rows.first().value(0).toByteArray());
}

void dropCard(platform::Database& db, const QString& href) { db.exec("DELETE FROM SyncedCards WHERE Href = ?", {href}); }

QSet<QString> unreadableCards(platform::Database& db) {
    QSet<QString> hrefs;
    if (db.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'SyncUnreadable'").toInt() == 0)
        return hrefs;
    for (const QVariantList& row : db.rows("SELECT Href FROM SyncUnreadable")) hrefs.insert(row.value(0).toString());
    return hrefs;
}

void storeUnreadableCards(platform::Database& db, const QSet<QString>& hrefs) {
    db.exec("DELETE FROM SyncUnreadable");
    for (const QString& href : hrefs) db.exec("INSERT INTO SyncUnreadable (Href) VALUES (?)", {href});
}

void keepPhotoToWrite(platform::Database& db, qint64 peopleId, const QByteArray& bitmap) {
    db.exec("INSERT OR REPLACE INTO SyncPhotos (PeopleID, Picture) VALUES (?, ?)", {peopleId, bitmap});
}

QHash<qint64, QByteArray> photosToWrite(platform::Database& db) {
    QHash<qint64, QByteArray> photos;
    platform::Statement s(db, "SELECT PeopleID, Picture FROM SyncPhotos");
    while (s.step()) photos.insert(s.integer(0), s.value(1).toByteArray());
    return photos;
}

void photoWritten(platform::Database& db, qint64 peopleId) {
    db.exec("DELETE FROM SyncPhotos WHERE PeopleID = ?", {peopleId});
}

exchange::HashedPhotoFiles notedPhotoFiles(platform::Database& db) {
    exchange::HashedPhotoFiles files;
    if (db.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'SyncedPhotoFiles'").toInt() == 0)
        return files;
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
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!now.contains(it.key())) notePhotoFile(db, it.key(), std::nullopt);
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (before.value(it.key()) != it.value()) notePhotoFile(db, it.key(), it.value());
}

void dropRecord(platform::Database& db) {
    for (const char* table : kTables) db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)));
}

}  // namespace cardSync

#pragma once
// One person (and their couple) onto one card and back, for the sync with a
// server: what a card gives Kinfolio's fields, by the import's own rules, the
// same values read from a row of People, the card sent back with every line
// Kinfolio does not own as the server gave it, and the merge of two sides
// field by field. Plain functions: no network, no writes to the database.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace platform {
class Database;
}

namespace exchange {

// The values Kinfolio keeps of a person, as the columns hold them (cut to
// their widths), the photo's content hash, and the couple as the card says
// it (the spouse's name, the wedding date).
struct MappedPerson {
    // People column name -> value ("" for empty), only the columns the
    // exchange carries.
    QMap<QString, QString> fields;
    QByteArray photoHash;  // empty: no photo
    QString spouseName;    // as the card names the spouse (empty: none)
    QString anniversary;   // ISO date, "--MM-DD" without a year; empty: none
    QByteArray serialize() const;
    // A value serialize() did not make (damaged, or empty) gives an empty person.
    static MappedPerson deserialize(const QByteArray& bytes);
    bool operator==(const MappedPerson&) const = default;
};

// The People columns a card carries, in the order they are compared.
const QStringList& mappedColumns();

struct CardReading {
    MappedPerson mapped;
    QByteArray photo;  // the image bytes, empty if none
    QString uid;
    QString version;   // "3.0", "4.0", "2.1"
    bool isPerson = true;  // false: a group, an organisation, a place
    QString unreadable;    // why the card cannot be read; empty when it can
};
// What the card says, in Kinfolio's fields.
CardReading readCard(const QByteArray& cardText);

// The same values from a row of People (and its couple), with the content
// hash of its photo file in the program folder.
MappedPerson mappedFromRow(platform::Database& db, qint64 peopleId, const QString& programFolder);

// The card to send: every line of lastText that Kinfolio does not own, kept
// byte for byte, with the owned lines written from `now` (an owned line whose
// value did not change kept as it was); a new card (lastText empty) is vCard
// 3.0 with the UID given, the photo as PHOTO;ENCODING=b;TYPE=JPEG.
QByteArray cardToSend(const MappedPerson& now, const QByteArray& photoJpeg, const QByteArray& lastText,
                      const QString& uid);

struct Merged {
    MappedPerson value;
    QStringList notesLines;      // the labelled lines the merge added to Notes
    QStringList conflictFields;  // the columns changed on both sides to different values
};
// Field by field against base (what the last sync left): a field changed on
// one side takes that change; changed on both sides to different values, the
// server's value wins and Kinfolio's goes into Notes as a labelled line.
Merged mergeThreeWay(const MappedPerson& base, const MappedPerson& here, const MappedPerson& there);
// The first sync: no base; where the two differ the server's value goes into
// the field, Kinfolio's into Notes.
Merged mergeFirst(const MappedPerson& here, const MappedPerson& there);

// The key a person and a card are matched by at the first sync: first name,
// last name (as the columns compare them) and birthday.
QString matchKey(const MappedPerson& person);

}  // namespace exchange

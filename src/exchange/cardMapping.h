#pragma once
// One person (and their couple) onto one card and back, for the sync with a
// server: what a card gives Kinfolio's fields, by the import's own rules, the
// same values read from a row of People, the card sent back with every line
// Kinfolio does not own as the server gave it, and the merge of two sides
// field by field. Plain functions: no network, no writes to the database.

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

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
    // Empty: no photo. The hash of the photo file as the book keeps it,
    // the same on both sides: a card's picture is hashed as the bitmap the
    // book would keep of it, and a picture Kinfolio sent, read back
    // unchanged, carries the hash of the file it was made from.
    QByteArray photoHash;
    // As the card names the spouse (empty: none): a name where any form
    // gives one, else the card's reference (a UID).
    QString spouseName;
    QString anniversary;   // ISO date, "--MM-DD" without a year; empty: none
    QByteArray serialize() const;
    // A value serialize() did not make (damaged, or empty) gives an empty person.
    static MappedPerson deserialize(const QByteArray& bytes);
    bool operator==(const MappedPerson&) const = default;
};

// Whether serialized values were read by the rules before today's; such a
// record is read again (readAgain) once before a sync compares with it.
bool mappedByEarlierRules(const QByteArray& serialized);
// The values a sync recorded, with the columns read again from the card's
// last synced text by today's rules (Notes, the photo and the couple as
// recorded: their rules did not change).
MappedPerson readAgain(const MappedPerson& recorded, const QByteArray& lastText);

// The People columns a card carries, in the order they are compared.
const QStringList& mappedColumns();

struct CardReading {
    MappedPerson mapped;
    QByteArray photo;  // the image bytes, empty if none
    // The photo file the book would keep of it (photoBitmapOf), where the
    // reading made it to hash the picture: empty where the picture's hash
    // came from the mark of a picture this book sent.
    QByteArray photoBitmap;
    QString uid;
    QString version;   // "3.0", "4.0", "2.1"
    bool isPerson = true;  // false: a group, an organisation, a place
    QString unreadable;    // why the card cannot be read; empty when it can
};
// What the card says, in Kinfolio's fields.
CardReading readCard(const QByteArray& cardText);

// The photo file the book keeps of a card's picture (CardReading::photo):
// the bytes to write as the person's photo, whose hash is the card's
// photoHash (a picture Kinfolio sent, read back on another computer, hashes
// as this file there). Empty where the bytes hold no picture.
QByteArray photoBitmapOf(const QByteArray& image);

// The same values from a row of People (and its couple: the spouse's name
// as the export writes it, the wedding date), with the content hash of its
// photo file in the program folder (a file replaced by another program is a
// change). Empty where there is no such row.
MappedPerson mappedFromRow(platform::Database& db, qint64 peopleId, const QString& programFolder);
// Every person of the book, by key, in one pass.
QHash<qint64, MappedPerson> mappedFromRows(platform::Database& db, const QString& programFolder);

// What tells a photo file unchanged without reading it: its size, its
// modification and change times to the nanosecond and its inode. No copy of
// a file keeps all four: a file copied over it with its times (cp -p) has
// another change time.
struct PhotoFileStamp {
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    qint64 inode = 0;
    bool operator==(const PhotoFileStamp&) const = default;
};
// The stamp of the file at the path; nothing where it is no regular file,
// or an empty one.
std::optional<PhotoFileStamp> photoFileStamp(const QString& path);
// A photo file as last hashed: its stamp then, and its content's hash.
struct HashedPhotoFile {
    PhotoFileStamp stamp;
    QByteArray hash;
    bool operator==(const HashedPhotoFile&) const = default;
};
using HashedPhotoFiles = QHash<qint64, HashedPhotoFile>;  // by person
// The content hash of photo bytes, as photoHash holds it.
QByteArray photoContentHash(const QByteArray& bytes);

// Every person of the book, by key, in one pass of short reads: each slice
// of `perSlice` people is a read of its own, so a change of the window's or
// another program's waits for one slice at most, and the photo files are
// looked at between the slices. A photo file whose stamp `hashed` notes is
// not read: the hash noted stands. Every other is read and hashed, and
// noted there; a person whose photo file is gone leaves it.
QHash<qint64, MappedPerson> mappedFromRows(platform::Database& db, const QString& programFolder,
                                           HashedPhotoFiles& hashed, int perSlice);

// The card to send: every line of lastText that Kinfolio does not own, kept
// byte for byte, with the owned lines written from `now` in the card's own
// version and forms (an owned line whose value did not change kept as it
// was; a photo in the binary form PHOTO;ENCODING=b;TYPE=JPEG in a 4.0 card
// too, which a server parsing through python-vobject keeps whole); a new card (lastText empty) is vCard 3.0 with the UID given, the
// photo as PHOTO;ENCODING=b;TYPE=JPEG. `photoJpeg` is needed only where
// now's photo differs from lastText's: the picture to send (empty there:
// the card's photo goes).
QByteArray cardToSend(const MappedPerson& now, const QByteArray& photoJpeg, const QByteArray& lastText,
                      const QString& uid);

struct Merged {
    MappedPerson value;          // Notes included: the lines below are in it
    QStringList notesLines;      // the lines the merge added to Notes
    // What both sides held differently: People columns, and "Spouse",
    // "Anniversary", "Photo" and "Notes".
    QStringList conflictFields;
};
// Field by field against base (what the last sync left): a field changed on
// one side takes that change; changed on both sides to different values, the
// server's value wins (what the phone and every other computer on the
// address book already show) and Kinfolio's goes into Notes as a kept
// line ("Other value (from this book, 2026-12-16): Phone: 555 0100"). Notes
// changed on both sides: the server's text, then Kinfolio's lines it lacks. A photo changed on both
// sides: the server's. No line is added twice, so merging a merge's own
// value again adds nothing.
Merged mergeThreeWay(const MappedPerson& base, const MappedPerson& here, const MappedPerson& there);
// The card's values as a merge weighs them against `base` (what the last
// sync left here): each field the card did not change since the text last
// synced (`lastThere`, readCard of it) takes base's value, so that what the
// book keeps in its own way (a picture kept as a bitmap, a couple not made
// here) is not taken for a change on the server.
MappedPerson thereAgainstBase(const MappedPerson& there, const MappedPerson& lastThere, const MappedPerson& base);
// The first sync: no base; where the two differ the server's value goes into
// the field, Kinfolio's into Notes.
Merged mergeFirst(const MappedPerson& here, const MappedPerson& there);

// The key a person and a card are matched by at the first sync: first name,
// last name (as the columns compare them) and birthday.
QString matchKey(const MappedPerson& person);

// A card with the lines of `other` that Kinfolio does not own and that
// describe the person (an organisation, more e-mails, the phone's own
// properties) added before its END, byte for byte, each unless the card holds
// the same line already: the card of a person merged from several. The
// lines added are appended to `added`.
QByteArray withLinesNotOwned(const QByteArray& card, const QByteArray& other, QList<QByteArray>* added = nullptr);
// The card without those lines again (each where it still stands).
QByteArray withoutLines(const QByteArray& card, const QList<QByteArray>& lines);

}  // namespace exchange

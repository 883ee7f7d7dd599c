#include "cardMapping.h"

#include "exchange/cardFields.h"
#include "exchange/contactsExchange.h"
#include "exchange/labelledLines.h"
#include "platform/core/clock.h"
#include "platform/data/database.h"
#include "platform/data/nameOrder.h"
#include "platform/exchange/vcard.h"
#include "shared/dateChecks.h"
#include "shared/personPhotos.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QMutex>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace exchange {

using platform::exchange::VCard;
using platform::exchange::VCardProperty;

const QStringList& mappedColumns() {
    static const QStringList columns = {
        QStringLiteral("FirstName"),     QStringLiteral("LastName"),   QStringLiteral("Street"),
        QStringLiteral("SecondAddress"), QStringLiteral("City"),       QStringLiteral("Province"),
        QStringLiteral("Postal"),        QStringLiteral("Country"),    QStringLiteral("Phone"),
        QStringLiteral("Mobile"),        QStringLiteral("Business"),   QStringLiteral("Email"),
        QStringLiteral("BirthMonth"),    QStringLiteral("BirthDate"),  QStringLiteral("BirthYear"),
        QStringLiteral("Gender"),        QStringLiteral("Notes")};
    return columns;
}

QString isoDate(const QString& month, const QString& day, const QString& year) {
    const QByteArray basic = cardDate40(month, day, year);
    // 19750315 -> 1975-03-15, --0315 -> --03-15; the partial forms as they are.
    if (basic.size() == 8 && !basic.startsWith('-'))
        return QString::fromLatin1(basic.left(4) + '-' + basic.mid(4, 2) + '-' + basic.mid(6));
    if (basic.size() == 6 && basic.startsWith("--"))
        return QString::fromLatin1(basic.left(4) + '-' + basic.mid(4));
    return QString::fromLatin1(basic);
}

namespace {

// The serialized form's first bytes: a value of another form reads as empty.
// "KMP2": values read by today's rules (a label says a number's kind only
// in the shared words, an organisation's card is one, a basic-form
// anniversary is a date); "KMP1": by the rules before them.
constexpr quint32 kSerialMark = 0x4B4D5032;
constexpr quint32 kEarlierSerialMark = 0x4B4D5031;

QString field(const MappedPerson& p, const QString& column) { return p.fields.value(column); }
QString field(const MappedPerson& p, const char* column) { return p.fields.value(QLatin1String(column)); }

QByteArray contentHash(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The photo file's bytes as the book keeps a card's picture: a bitmap of
// the picture made as the import makes it, so that a picture brought from a
// server and kept here hashes the same on both sides. Empty where the
// bytes hold no picture.
QByteArray keptBitmap(const QByteArray& image) {
    QBuffer in;
    in.setData(image);
    in.open(QIODevice::ReadOnly);
    const QImage picture = keptPicture(personPhotos::readPicture(&in));
    if (picture.isNull()) return {};
    QByteArray bitmap;
    QBuffer out(&bitmap);
    out.open(QIODevice::WriteOnly);
    if (!picture.save(&out, "BMP")) return {};
    return bitmap;
}

// A photo Kinfolio sends is marked with the hash of the photo file it was
// made from and the hash of the JPEG itself: read back unchanged, it stands
// for that file (a JPEG is never the same pixels as the bitmap it was made
// of); changed by another program, the mark no longer fits and the picture
// is taken for what it is.
constexpr const char* kPhotoMark = "X-KINFOLIO-PHOTO";

QByteArray photoHashOf(const VCardProperty& photo, const QByteArray& image, QByteArray& bitmapMade) {
    const QStringList mark = photo.param(QLatin1String(kPhotoMark));
    if (!mark.isEmpty()) {
        const QString m = mark.first();
        const qsizetype dash = m.indexOf(QLatin1Char('-'));
        if (dash > 0 && m.mid(dash + 1).toLatin1() == contentHash(image)) return m.left(dash).toLatin1();
    }
    bitmapMade = keptBitmap(image);
    return bitmapMade.isEmpty() ? contentHash(image) : contentHash(bitmapMade);
}

// The parts of an anniversary kept as isoDate() writes it.
struct DateText {
    QString month, day, year;
};
DateText partsOfIso(const QString& iso) {
    const auto monthName = [](const QString& m) { return dateChecks::MonthName(m.toInt()); };
    const auto dayText = [](const QString& d) { return QString::number(d.toInt()); };
    if (iso.size() == 10 && iso[4] == QLatin1Char('-')) return {monthName(iso.mid(5, 2)), dayText(iso.mid(8, 2)), iso.left(4)};
    if (iso.size() == 7 && iso.startsWith(QLatin1String("--"))) return {monthName(iso.mid(2, 2)), dayText(iso.mid(5, 2)), {}};
    if (iso.size() == 7 && iso[4] == QLatin1Char('-')) return {monthName(iso.mid(5, 2)), {}, iso.left(4)};
    if (iso.size() == 4 && iso.startsWith(QLatin1String("--"))) return {monthName(iso.mid(2, 2)), {}, {}};
    if (iso.size() == 5 && iso.startsWith(QLatin1String("---"))) return {{}, dayText(iso.mid(3, 2)), {}};
    if (iso.size() == 4) return {{}, {}, iso};
    return {};
}

// The spouse as the card names them: a name where a form gives one, else
// the reference (a UID) the card gives.
QString spouseNamed(const QStringList& spouses) {
    for (const QString& s : spouses)
        if (!s.startsWith(QLatin1String("urn:"), Qt::CaseInsensitive) && !s.contains(QLatin1String("://"))) return s;
    return spouses.value(0);
}

struct Reading {
    VCard card;
    CardFields fields;
    MappedPerson mapped;
    QByteArray photo;
    QByteArray photoBitmap;
};

Reading read(const QByteArray& text) {
    Reading r;
    QBuffer in;
    in.setData(text);
    in.open(QIODevice::ReadOnly);
    platform::exchange::VCardReader reader(in);
    if (!reader.next(r.card)) {
        r.card.error = reader.fileError().isEmpty() ? QStringLiteral("it holds no vCard") : reader.fileError();
        return r;
    }
    if (!r.card.error.isEmpty()) return r;
    r.fields = cardFields(r.card);
    const CardFields& f = r.fields;
    const QString values[] = {f.first, f.last,    f.street,   f.secondAddress, f.city,       f.province,
                              f.postal, f.country, f.phone,   f.mobile,        f.business,   f.email,
                              f.birthMonth, f.birthDay, f.birthYear, f.gender, f.notes};
    for (qsizetype i = 0; i < mappedColumns().size(); ++i) r.mapped.fields.insert(mappedColumns()[i], values[i]);
    if (f.photo && f.photoFrom >= 0) {
        r.photo = f.photo->readAll();
        r.mapped.photoHash = photoHashOf(r.card.properties[f.photoFrom], r.photo, r.photoBitmap);
    }
    r.mapped.spouseName = spouseNamed(f.spouses);
    r.mapped.anniversary = isoDate(f.annMonth, f.annDay, f.annYear);
    return r;
}

}  // namespace

QByteArray MappedPerson::serialize() const {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kSerialMark << fields << photoHash << spouseName << anniversary;
    return bytes;
}

namespace {

// What serialize() wrote, read back by hand: QDataStream's own reading makes
// every column's name anew and inserts each field by search, and a sync
// reads the values of every card it recorded. The form is QDataStream's
// (big-endian lengths; a QString as UTF-16, 0xFFFFFFFF for a null one).
class SerialReader {
public:
    explicit SerialReader(const QByteArray& bytes)
        : m_at(reinterpret_cast<const uchar*>(bytes.constData())), m_end(m_at + bytes.size()) {}
    bool number(quint32& value) {
        if (m_end - m_at < 4) return false;
        value = qFromBigEndian<quint32>(m_at);
        m_at += 4;
        return true;
    }
    bool bytes(QByteArray& out) {
        quint32 size = 0;
        if (!number(size)) return false;
        if (size == 0xFFFFFFFFu) return (out = QByteArray(), true);
        if (quint64(m_end - m_at) < size) return false;
        out = QByteArray(reinterpret_cast<const char*>(m_at), qsizetype(size));
        m_at += size;
        return true;
    }
    bool text(QString& out) {
        quint32 size = 0;
        if (!number(size)) return false;
        if (size == 0xFFFFFFFFu) return (out = QString(), true);
        if (size % 2 != 0 || quint64(m_end - m_at) < size) return false;
        if (const QString* known = columnNamed(size)) {
            out = *known;
        } else {
            out.resize(qsizetype(size / 2));
            char16_t* unit = reinterpret_cast<char16_t*>(out.data());
            for (quint32 i = 0; i < size / 2; ++i) unit[i] = qFromBigEndian<quint16>(m_at + 2 * i);
        }
        m_at += size;
        return true;
    }

private:
    // The mapped column whose name the next `size` bytes hold: shared, not
    // made again.
    const QString* columnNamed(quint32 size) const {
        static const QList<QByteArray> forms = [] {
            QList<QByteArray> all;
            for (const QString& column : mappedColumns()) {
                QByteArray form(column.size() * 2, Qt::Uninitialized);
                for (qsizetype i = 0; i < column.size(); ++i)
                    qToBigEndian<quint16>(column[i].unicode(), form.data() + 2 * i);
                all.append(form);
            }
            return all;
        }();
        for (qsizetype i = 0; i < forms.size(); ++i)
            if (quint32(forms[i].size()) == size && std::memcmp(forms[i].constData(), m_at, size) == 0)
                return &mappedColumns()[i];
        return nullptr;
    }

    const uchar* m_at;
    const uchar* m_end;
};

}  // namespace

MappedPerson MappedPerson::deserialize(const QByteArray& bytes) {
    SerialReader in(bytes);
    quint32 mark = 0, fields = 0;
    if (!in.number(mark) || (mark != kSerialMark && mark != kEarlierSerialMark) || !in.number(fields)) return {};
    MappedPerson p;
    for (quint32 i = 0; i < fields; ++i) {
        QString column, value;
        if (!in.text(column) || !in.text(value)) return {};
        // Written in the map's order: each goes at the end.
        p.fields.insert(p.fields.cend(), column, value);
    }
    if (!in.bytes(p.photoHash) || !in.text(p.spouseName) || !in.text(p.anniversary)) return {};
    return p;
}

QByteArray photoBitmapOf(const QByteArray& image) { return keptBitmap(image); }

bool mappedByEarlierRules(const QByteArray& serialized) {
    QDataStream in(serialized);
    quint32 mark = 0;
    in >> mark;
    return mark == kEarlierSerialMark;
}

MappedPerson readAgain(const MappedPerson& recorded, const QByteArray& lastText) {
    const CardReading reading = readCard(lastText);
    if (!reading.unreadable.isEmpty() || !reading.isPerson) return recorded;
    MappedPerson again = recorded;
    for (const QString& column : mappedColumns())
        if (column != QLatin1String("Notes")) again.fields[column] = reading.mapped.fields.value(column);
    return again;
}

CardReading readCard(const QByteArray& cardText) {
    Reading r = read(cardText);
    CardReading reading;
    reading.version = r.card.version;
    if (const VCardProperty* uid = r.card.first(QStringLiteral("UID"))) reading.uid = uid->text().trimmed();
    if (!r.card.error.isEmpty()) {
        reading.unreadable = r.card.error;
        return reading;
    }
    const QString kind = r.card.kind();
    reading.isPerson = cardOfAPerson(kind);
    if (!r.fields.named) reading.unreadable = QStringLiteral("the card gives no name");
    reading.mapped = std::move(r.mapped);
    reading.photo = std::move(r.photo);
    reading.photoBitmap = std::move(r.photoBitmap);
    return reading;
}

namespace {

// The content hash of a photo file, kept for the file as it is on the disk
// (its inode, size and times to the nanosecond): a file replaced or written
// again, by this program or another, is hashed again; one left alone is
// read once a run.
QByteArray photoFileHash(const QString& path) {
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) return {};
    const QByteArray key = QByteArray::number(qulonglong(info.st_ino)) + ' ' + QByteArray::number(qlonglong(info.st_size)) +
                           ' ' + QByteArray::number(qlonglong(info.st_mtim.tv_sec)) + '.' +
                           QByteArray::number(qlonglong(info.st_mtim.tv_nsec)) + ' ' +
                           QByteArray::number(qlonglong(info.st_ctim.tv_sec)) + '.' +
                           QByteArray::number(qlonglong(info.st_ctim.tv_nsec));
    static QMutex mutex;
    static QHash<QString, std::pair<QByteArray, QByteArray>> known;  // path -> (key, hash)
    {
        QMutexLocker lock(&mutex);
        const auto found = known.constFind(path);
        if (found != known.cend() && found->first == key) return found->second;
    }
    QFile photo(path);
    if (!photo.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&photo)) return {};
    const QByteArray result = hash.result().toHex();
    QMutexLocker lock(&mutex);
    known.insert(path, {key, result});
    return result;
}

// Which people's rows: one, a slice of the keys after `after`, or all.
struct RowsAsked {
    const qint64* only = nullptr;
    qint64 after = 0;
    int most = 0;  // 0: no slice
};

// People's rows with their couples. Without `withPhoto`, each photo file's
// hash is taken as its row is read; with it, the people whose photo file
// `photoFiles` lists are put there instead, to hash later.
QHash<qint64, MappedPerson> mappedRows(platform::Database& db, const QString& programFolder, RowsAsked asked,
                                       const QSet<QString>* listedPhotoFiles = nullptr,
                                       QList<qint64>* withPhoto = nullptr) {
    const qint64* only = asked.only;
    QString columns;
    for (const QString& c : mappedColumns()) columns += QStringLiteral("p.") + c + QStringLiteral(", ");
    const QString sql =
        QStringLiteral("SELECT p.PeopleID, %1p.AnnMonth, p.AnnDate, p.AnnYear, s.FirstName, s.LastName, s.PeopleID "
                       "FROM People AS p LEFT JOIN Ann AS a ON a.Spouse1ID = p.PeopleID OR a.Spouse2ID = p.PeopleID "
                       "LEFT JOIN People AS s ON s.PeopleID = "
                       "CASE WHEN a.Spouse1ID = p.PeopleID THEN a.Spouse2ID ELSE a.Spouse1ID END%2")
            .arg(columns, only ? QStringLiteral(" WHERE p.PeopleID = ?")
                          : asked.most > 0 ? QStringLiteral(" WHERE p.PeopleID IN (SELECT PeopleID FROM People WHERE "
                                                            "PeopleID > ? ORDER BY PeopleID LIMIT ?)")
                                           : QString());
    QHash<qint64, MappedPerson> people;
    const QString pictures = programFolder + QStringLiteral("/PeoplePics/");
    QSet<QString> photoFiles;
    if (!only && !listedPhotoFiles) {
        const QStringList files = QDir(pictures).entryList({QStringLiteral("*.bmp")}, QDir::Files);
        photoFiles = QSet<QString>(files.begin(), files.end());
    }
    if (listedPhotoFiles) photoFiles = *listedPhotoFiles;
    const QVariantList params = only ? QVariantList{*only}
                                : asked.most > 0 ? QVariantList{asked.after, asked.most}
                                                 : QVariantList{};
    platform::Statement row(db, sql, params);
    const qsizetype n = mappedColumns().size();
    const auto text = [&](qsizetype column) { return QString::fromUtf8(row.text(int(column))); };
    // The columns in the map's order, so that each field goes at its end.
    static const QList<qsizetype> inMapOrder = [] {
        QList<qsizetype> order;
        for (qsizetype i = 0; i < mappedColumns().size(); ++i) order.append(i);
        std::sort(order.begin(), order.end(), [](qsizetype a, qsizetype b) { return mappedColumns()[a] < mappedColumns()[b]; });
        return order;
    }();
    while (row.step()) {
        const qint64 id = row.integer(0);
        MappedPerson& p = people[id];
        for (const qsizetype i : inMapOrder) p.fields.insert(p.fields.cend(), mappedColumns()[i], text(i + 1));
        // The couple as the export writes it: the spouse's full name, the
        // wedding date the person's row keeps.
        if (!row.value(int(n) + 6).isNull()) {
            p.spouseName = fullName(text(n + 4), text(n + 5));
            p.anniversary = isoDate(text(n + 1), text(n + 2), text(n + 3));
        }
        const QString photo = QStringLiteral("%1.bmp").arg(id);
        if (!only && !photoFiles.contains(photo)) continue;
        if (withPhoto)
            withPhoto->append(id);
        else
            p.photoHash = photoFileHash(pictures + photo);
    }
    return people;
}

}  // namespace

MappedPerson mappedFromRow(platform::Database& db, qint64 peopleId, const QString& programFolder) {
    return mappedRows(db, programFolder, {&peopleId}).value(peopleId);
}

QHash<qint64, MappedPerson> mappedFromRows(platform::Database& db, const QString& programFolder) {
    return mappedRows(db, programFolder, {});
}

std::optional<PhotoFileStamp> photoFileStamp(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
        return std::nullopt;
    constexpr qint64 kNs = 1000000000;
    return PhotoFileStamp{qint64(info.st_size), qint64(info.st_mtim.tv_sec) * kNs + info.st_mtim.tv_nsec,
                          qint64(info.st_ctim.tv_sec) * kNs + info.st_ctim.tv_nsec, qint64(info.st_ino)};
}

QByteArray photoContentHash(const QByteArray& bytes) { return contentHash(bytes); }

QHash<qint64, MappedPerson> mappedFromRows(platform::Database& db, const QString& programFolder,
                                           HashedPhotoFiles& hashed, int perSlice) {
    const QString pictures = programFolder + QStringLiteral("/PeoplePics/");
    const QStringList files = QDir(pictures).entryList({QStringLiteral("*.bmp")}, QDir::Files);
    const QSet<QString> photoFiles(files.begin(), files.end());
    QHash<qint64, MappedPerson> people;
    QSet<qint64> photosSeen;
    for (qint64 after = 0;;) {
        QList<qint64> withPhoto;
        QHash<qint64, MappedPerson> slice;
        {
            platform::ReadTransaction read(db);
            slice = mappedRows(db, programFolder, {nullptr, after, perSlice}, &photoFiles, &withPhoto);
        }
        // The files are looked at with no read of the book held.
        for (qint64 id : std::as_const(withPhoto)) {
            const QString path = pictures + QStringLiteral("%1.bmp").arg(id);
            const std::optional<PhotoFileStamp> stamp = photoFileStamp(path);
            if (!stamp) continue;
            const auto noted = hashed.constFind(id);
            if (noted != hashed.cend() && noted->stamp == *stamp) {
                slice[id].photoHash = noted->hash;
            } else if (const QByteArray hash = photoFileHash(path); !hash.isEmpty()) {
                slice[id].photoHash = hash;
                hashed.insert(id, {*stamp, hash});
            } else if (noted != hashed.cend()) {
                // Not readable now: no change is made of it, and it is
                // looked at again next time.
                slice[id].photoHash = noted->hash;
            }
            if (!slice[id].photoHash.isEmpty()) photosSeen.insert(id);
        }
        for (auto it = slice.cbegin(); it != slice.cend(); ++it) after = std::max(after, it.key());
        const bool last = slice.size() < perSlice;
        people.insert(slice);
        if (last) break;
    }
    for (auto it = hashed.begin(); it != hashed.end();)
        it = photosSeen.contains(it.key()) ? std::next(it) : hashed.erase(it);
    return people;
}

QString matchKey(const MappedPerson& person) {
    static const platform::NameCollator collator;
    QByteArray key;
    collator.appendSortKey(field(person, "FirstName").trimmed().toUtf8(), key);
    key += '\x01';
    collator.appendSortKey(field(person, "LastName").trimmed().toUtf8(), key);
    key += '\x01';
    key += (field(person, "BirthMonth") + QLatin1Char('/') + field(person, "BirthDate") + QLatin1Char('/') +
            field(person, "BirthYear"))
               .toUtf8();
    return QString::fromLatin1(key.toHex());
}

// ---------------------------------------------------------------------------
// The card sent back.

namespace {

// What Kinfolio owns of a card, group by group: each group's lines are
// written again only where its values changed.
enum class Owned { Name, Address, Mobile, Business, Phone, Email, Birthday, Gender, Notes, Photo, Anniversary, Spouse };
constexpr Owned kOwned[] = {Owned::Name,     Owned::Address, Owned::Mobile, Owned::Business,
                            Owned::Phone,    Owned::Email,   Owned::Birthday, Owned::Gender,
                            Owned::Notes,    Owned::Anniversary, Owned::Spouse, Owned::Photo};

QStringList columnsOf(Owned o) {
    switch (o) {
    case Owned::Name: return {QStringLiteral("FirstName"), QStringLiteral("LastName")};
    case Owned::Address:
        return {QStringLiteral("Street"), QStringLiteral("SecondAddress"), QStringLiteral("City"),
                QStringLiteral("Province"), QStringLiteral("Postal"), QStringLiteral("Country")};
    case Owned::Mobile: return {QStringLiteral("Mobile")};
    case Owned::Business: return {QStringLiteral("Business")};
    case Owned::Phone: return {QStringLiteral("Phone")};
    case Owned::Email: return {QStringLiteral("Email")};
    case Owned::Birthday: return {QStringLiteral("BirthMonth"), QStringLiteral("BirthDate"), QStringLiteral("BirthYear")};
    case Owned::Gender: return {QStringLiteral("Gender")};
    case Owned::Notes: return {QStringLiteral("Notes")};
    default: return {};
    }
}

bool sameIn(Owned o, const MappedPerson& a, const MappedPerson& b) {
    if (o == Owned::Photo) return a.photoHash == b.photoHash;
    if (o == Owned::Anniversary) return a.anniversary == b.anniversary;
    if (o == Owned::Spouse) return a.spouseName == b.spouseName;
    for (const QString& c : columnsOf(o))
        if (field(a, c) != field(b, c)) return false;
    return true;
}

QList<int> linesOf(Owned o, const CardFields& f) {
    const auto one = [](int i) { return i >= 0 ? QList<int>{i} : QList<int>{}; };
    switch (o) {
    case Owned::Name: {
        QList<int> lines = one(f.nameFrom) + one(f.fullNameFrom);
        return lines;
    }
    case Owned::Address: return one(f.addressFrom);
    case Owned::Mobile: return one(f.mobileFrom);
    case Owned::Business: return one(f.businessFrom);
    case Owned::Phone: return one(f.phoneFrom);
    case Owned::Email: return one(f.emailFrom);
    case Owned::Birthday: return one(f.birthdayFrom);
    case Owned::Gender: return f.genderFrom;
    case Owned::Notes: return f.notesFrom;
    case Owned::Photo: return one(f.photoFrom);
    case Owned::Anniversary: return f.anniversaryFrom;
    case Owned::Spouse: return f.spouseFrom;
    }
    return {};
}

// The parts of a structured value at its unescaped semicolons, as written.
QList<QByteArray> rawParts(const QByteArray& value) {
    QList<QByteArray> parts;
    QByteArray part;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            part += value[i];
            part += value[++i];
        } else if (value[i] == ';') {
            parts.append(part);
            part.clear();
        } else {
            part += value[i];
        }
    }
    parts.append(part);
    return parts;
}

QByteArray escaped(const QString& text) { return platform::exchange::vcardEscaped(QByteArrayView(text.toUtf8())); }

// A stored name as a card gives it: the fill of a name not given left out.
QString given(const QString& name) { return name == QLatin1String(kNameNotGiven) ? QString() : name; }

// One property's line, folded as the export folds it.
QByteArray line(QByteArrayView head, QByteArrayView value) {
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    {
        platform::exchange::VCardWriter writer(out);
        writer.start(head).raw(value).done();
    }
    return bytes;
}

// The header of a property as written (group, name and parameters), with
// the parameters named in `dropped` left out.
QByteArray headWithout(const QByteArray& head, std::initializer_list<const char*> dropped) {
    QList<QByteArray> parts = platform::exchange::vcardHeaderParts(head);
    QByteArray out = parts.takeFirst();
    for (const QByteArray& p : parts) {
        const qsizetype equals = p.indexOf('=');
        const QByteArray name = (equals < 0 ? p : p.left(equals)).trimmed().toUpper();
        bool drop = false;
        for (const char* d : dropped) drop = drop || name == d;
        if (!drop) out += ';' + p;
    }
    return out;
}

// The last synced card, line by line, as the reader found them: each
// property's lines and its header as written, and the lines that belong to
// none (BEGIN, VERSION, END and lines the reader could not read are kept as
// they are).
class CardLines {
public:
    CardLines(const QByteArray& text, const VCard& card) {
        for (qsizetype at = 0; at < text.size();) {
            qsizetype end = text.indexOf('\n', at);
            end = end < 0 ? text.size() : end + 1;
            m_lines.append(text.mid(at, end - at));
            at = end;
        }
        m_crlf = text.contains("\r\n") || !text.contains('\n');
        m_owner.fill(-1, m_lines.size());
        m_end = card.endLine > 0 ? card.endLine - 1 : int(m_lines.size());
        for (int i = 0; i < card.properties.size(); ++i) {
            const VCardProperty& p = card.properties[i];
            m_heads.append(p.header);
            for (int l = std::max(0, p.line - 1); l < std::min(p.lastLine, int(m_lines.size())); ++l) m_owner[l] = i;
        }
    }
    // The header of property i as written, unfolded.
    QByteArray head(int i) const { return m_heads.value(i); }
    // The card with the lines of the properties in `replaced` given by it
    // (empty: left out) and `added` before END.
    QByteArray with(const QHash<int, QByteArray>& replaced, const QByteArray& added) const {
        QByteArray out;
        int previous = -2;
        for (int l = 0; l < m_lines.size(); ++l) {
            const int owner = m_owner[l];
            if (l == m_end) out += ending(added);
            if (owner >= 0 && replaced.contains(owner)) {
                if (owner != previous) out += ending(replaced.value(owner));
            } else {
                out += m_lines[l];
            }
            previous = owner;
        }
        if (m_end >= m_lines.size()) out += ending(added);
        return out;
    }

private:
    // New lines with the line ends the card uses.
    QByteArray ending(QByteArray lines) const {
        if (!m_crlf) lines.replace("\r\n", "\n");
        return lines;
    }
    QList<QByteArray> m_lines;
    QList<int> m_owner;  // the property each line is of; -1: none (BEGIN, VERSION, END, a line not read)
    QList<QByteArray> m_heads;
    int m_end = 0;
    bool m_crlf = true;
};

bool isVersion4(const QString& version) { return version.startsWith(QLatin1Char('4')); }

QByteArray nameLines(const MappedPerson& now, bool withN, bool withFn, const QList<QByteArray>& oldN,
                     const MappedPerson& last, const QByteArray& nHead, const QByteArray& fnHead) {
    QByteArray out;
    const QString first = field(now, "FirstName"), lastName = field(now, "LastName");
    if (withFn) out += line(fnHead, escaped(fullName(given(first), given(lastName))));
    if (withN) {
        QList<QByteArray> parts = oldN;
        while (parts.size() < 5) parts.append(QByteArray());
        if (field(last, "LastName") != lastName || oldN.isEmpty()) parts[0] = escaped(given(lastName));
        if (field(last, "FirstName") != first || oldN.isEmpty()) parts[1] = escaped(given(first));
        out += line(nHead, parts.join(';'));
    }
    return out;
}

// Where the first line of an address's street ends, as written (escaped).
qsizetype streetLineEnd(const QByteArray& street) {
    for (qsizetype i = 0; i + 1 < street.size(); ++i) {
        if (street[i] != '\\') continue;
        if (street[i + 1] == 'n' || street[i + 1] == 'N') return i;
        ++i;
    }
    return street.size();
}

QByteArray addressValue(const MappedPerson& now, const MappedPerson& last, const QList<QByteArray>& old) {
    QList<QByteArray> parts = old;
    while (parts.size() < 7) parts.append(QByteArray());
    const auto changed = [&](const char* c) { return old.isEmpty() || field(now, c) != field(last, c); };
    if (changed("SecondAddress")) {
        // The second line takes the place of the street's other lines, the
        // extended address and the post box.
        const QByteArray street = parts[2].left(streetLineEnd(parts[2]));
        parts[0].clear();
        parts[1] = escaped(field(now, "SecondAddress"));
        parts[2] = changed("Street") ? escaped(field(now, "Street")) : street;
    } else if (changed("Street")) {
        parts[2] = escaped(field(now, "Street")) + parts[2].mid(streetLineEnd(parts[2]));
    }
    const char* rest[] = {"City", "Province", "Postal", "Country"};
    for (int i = 0; i < 4; ++i)
        if (changed(rest[i])) parts[3 + i] = escaped(field(now, rest[i]));
    return parts.join(';');
}

bool addressEmpty(const MappedPerson& p) {
    for (const QString& c : columnsOf(Owned::Address))
        if (!field(p, c).trimmed().isEmpty()) return false;
    return true;
}

// A photo in 3.0's binary form, in a 4.0 card too: a server that parses
// cards through python-vobject (Radicale) cuts 4.0's data: URI at its comma
// and keeps nothing of the picture, while the binary form goes through it,
// and every reader here takes it in either version.
QByteArray photoLine(const QByteArray& head, const QByteArray& jpeg, const QByteArray& keptHash) {
    const QByteArray mark = QByteArray(kPhotoMark) + '=' + keptHash + '-' + contentHash(jpeg);
    return line(head + ";ENCODING=b;TYPE=JPEG;" + mark, jpeg.toBase64());
}

QByteArray birthdayLine(const QByteArray& head, const MappedPerson& now, bool version4) {
    const QString m = field(now, "BirthMonth"), d = field(now, "BirthDate"), y = field(now, "BirthYear");
    if (version4) return line(head, cardDate40(m, d, y));
    QByteArray params;
    const QByteArray value = cardDate30(m, d, y, &params);
    return line(params.isEmpty() ? head : head + ';' + params, value);
}

QByteArray anniversaryLine(const QByteArray& head, const MappedPerson& now, bool version4) {
    const DateText d = partsOfIso(now.anniversary);
    if (version4) return line(head, cardDate40(d.month, d.day, d.year));
    QByteArray params;
    const QByteArray value = cardDate30(d.month, d.day, d.year, &params);
    return line(params.isEmpty() ? head : head + ';' + params, value);
}

// The lines of a group where the card had none, in the forms the export
// writes (a 4.0 card: 4.0's own forms, but for the photo).
QByteArray newLines(Owned o, const MappedPerson& now, const QByteArray& photoJpeg, bool version4) {
    const auto text = [&](const char* head, const char* column) {
        const QString value = field(now, column);
        return value.isEmpty() ? QByteArray() : line(head, escaped(value));
    };
    switch (o) {
    case Owned::Name: return nameLines(now, true, true, {}, {}, "N", "FN");
    case Owned::Address:
        return addressEmpty(now) ? QByteArray() : line("ADR;TYPE=home", addressValue(now, {}, {}));
    case Owned::Mobile: return text("TEL;TYPE=cell", "Mobile");
    case Owned::Business: return text("TEL;TYPE=work", "Business");
    case Owned::Phone: return text("TEL;TYPE=home", "Phone");
    case Owned::Email: return text("EMAIL;TYPE=internet", "Email");
    case Owned::Birthday:
        return cardDate40(field(now, "BirthMonth"), field(now, "BirthDate"), field(now, "BirthYear")).isEmpty()
                   ? QByteArray()
                   : birthdayLine("BDAY", now, version4);
    case Owned::Gender: {
        const QString g = field(now, "Gender");
        if (g != QLatin1String("Female") && g != QLatin1String("Male")) return {};
        const QByteArray one = g == QLatin1String("Female") ? "F" : "M";
        return version4 ? line("GENDER", one) : line("GENDER", one) + line("X-GENDER", g.toUtf8());
    }
    case Owned::Notes: return text("NOTE", "Notes");
    case Owned::Photo: return photoJpeg.isEmpty() ? QByteArray() : photoLine("PHOTO", photoJpeg, now.photoHash);
    case Owned::Anniversary:
        if (now.anniversary.isEmpty() || now.spouseName.isEmpty()) return {};
        return version4 ? anniversaryLine("ANNIVERSARY", now, true)
                        : anniversaryLine("X-ANNIVERSARY", now, false) + anniversaryLine("X-EVOLUTION-ANNIVERSARY", now, false);
    case Owned::Spouse:
        if (now.spouseName.isEmpty()) return {};
        return version4 ? line("RELATED;TYPE=spouse;VALUE=text", escaped(now.spouseName))
                        : line("X-EVOLUTION-SPOUSE", escaped(now.spouseName));
    }
    return {};
}

// Property i of a group written again from `now`, in its own form where it
// has one; empty where it goes (the value is gone, or the form cannot say it).
QByteArray rewritten(Owned o, const VCard& card, int i, bool firstOfGroup, const QByteArray& head,
                     const MappedPerson& now, const MappedPerson& last, const QByteArray& photoJpeg, bool version4) {
    const VCardProperty& p = card.properties[i];
    const QByteArray bare = headWithout(head, {"ENCODING", "CHARSET"});
    const auto withScheme = [&](const char* scheme, const QString& value) {
        const bool had = p.value.startsWith(QLatin1String(scheme), Qt::CaseInsensitive);
        return value.isEmpty() ? QByteArray() : line(bare, (had ? QByteArray(scheme) : QByteArray()) + escaped(value));
    };
    switch (o) {
    case Owned::Name:
        if (p.name == QLatin1String("FN")) return nameLines(now, false, true, {}, last, {}, bare);
        return nameLines(now, true, false, rawParts(p.value.toUtf8()), last, bare, {});
    case Owned::Address:
        return addressEmpty(now) ? QByteArray() : line(bare, addressValue(now, last, rawParts(p.value.toUtf8())));
    case Owned::Mobile: return withScheme("tel:", field(now, "Mobile"));
    case Owned::Business: return withScheme("tel:", field(now, "Business"));
    case Owned::Phone: return withScheme("tel:", field(now, "Phone"));
    case Owned::Email: return withScheme("mailto:", field(now, "Email"));
    case Owned::Notes:
        return firstOfGroup && !field(now, "Notes").isEmpty() ? line(bare, escaped(field(now, "Notes"))) : QByteArray();
    case Owned::Birthday:
        if (cardDate40(field(now, "BirthMonth"), field(now, "BirthDate"), field(now, "BirthYear")).isEmpty()) return {};
        return birthdayLine(headWithout(bare, {"X-APPLE-OMIT-YEAR", "VALUE"}), now, version4);
    case Owned::Gender: {
        const QString g = field(now, "Gender");
        if (g != QLatin1String("Female") && g != QLatin1String("Male")) return {};
        const QByteArray value = p.name == QLatin1String("GENDER") ? QByteArray(g == QLatin1String("Female") ? "F" : "M")
                                                                   : g.toUtf8();
        return line(bare, value);
    }
    case Owned::Photo:
        return photoJpeg.isEmpty() ? QByteArray()
                                   : photoLine(headWithout(bare, {"TYPE", "VALUE", "MEDIATYPE", kPhotoMark}), photoJpeg,
                                               now.photoHash);
    case Owned::Anniversary:
        if (now.anniversary.isEmpty() || now.spouseName.isEmpty() || p.name == QLatin1String("X-ANDROID-CUSTOM"))
            return {};
        return anniversaryLine(headWithout(bare, {"X-APPLE-OMIT-YEAR", "VALUE"}), now,
                               version4 && p.name == QLatin1String("ANNIVERSARY"));
    case Owned::Spouse:
        if (now.spouseName.isEmpty() || p.name == QLatin1String("X-ANDROID-CUSTOM")) return {};
        if (p.name == QLatin1String("RELATED") &&
            p.param(QStringLiteral("VALUE")).value(0).compare(QLatin1String("text"), Qt::CaseInsensitive) != 0)
            return {};  // a reference to another card, which the name does not give
        return line(bare, escaped(now.spouseName));
    }
    return {};
}

}  // namespace

QByteArray cardToSend(const MappedPerson& now, const QByteArray& photoJpeg, const QByteArray& lastText,
                      const QString& uid) {
    if (lastText.isEmpty()) {
        QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\n" + line("UID", escaped(uid));
        for (Owned o : kOwned) card += newLines(o, now, photoJpeg, false);
        return card + "END:VCARD\r\n";
    }
    const Reading last = read(lastText);
    if (!last.card.error.isEmpty()) return cardToSend(now, photoJpeg, {}, uid);
    const bool version4 = isVersion4(last.card.version);
    const CardLines lines(lastText, last.card);
    QHash<int, QByteArray> replaced;
    QByteArray added;
    for (Owned o : kOwned) {
        if (sameIn(o, now, last.mapped)) continue;
        const QList<int> from = linesOf(o, last.fields);
        if (from.isEmpty()) {
            added += newLines(o, now, photoJpeg, version4);
            continue;
        }
        if (o == Owned::Name && last.fields.nameFrom < 0) {
            // Names read from FN alone: the card gets its N too.
            replaced.insert(from.first(), nameLines(now, true, true, {}, last.mapped, "N", lines.head(from.first())));
            continue;
        }
        bool anyWritten = false;
        for (int i : from) {
            const QByteArray written =
                rewritten(o, last.card, i, i == from.first(), lines.head(i), now, last.mapped, photoJpeg, version4);
            anyWritten = anyWritten || !written.isEmpty();
            replaced.insert(i, written);
        }
        if (!anyWritten) {
            // Every form the card had cannot say the new value: the export's.
            const QByteArray fresh = newLines(o, now, photoJpeg, version4);
            if (!fresh.isEmpty()) replaced.insert(from.first(), fresh);
        }
    }
    // A label of a group whose property went (or was written anew outside
    // it) goes with it.
    QSet<QString> gone, kept;
    for (int i = 0; i < last.card.properties.size(); ++i) {
        const VCardProperty& p = last.card.properties[i];
        if (p.group.isEmpty() || p.name == QLatin1String("X-ABLABEL")) continue;
        const bool stays = !replaced.contains(i) ||
                           replaced.value(i).toLower().startsWith(p.group.toLower().toUtf8() + '.');
        (stays ? kept : gone).insert(p.group.toLower());
    }
    for (int i = 0; i < last.card.properties.size(); ++i) {
        const VCardProperty& p = last.card.properties[i];
        const QString group = p.group.toLower();
        if (p.name == QLatin1String("X-ABLABEL") && gone.contains(group) && !kept.contains(group)) replaced.insert(i, {});
    }
    return lines.with(replaced, added);
}

// ---------------------------------------------------------------------------
// Merges.

namespace {

// The fields a merge weighs one by one: the birthday is one date, the couple
// its spouse and its date; the photo and Notes have rules of their own.
struct MergeField {
    QString label;         // as Notes says it: "Other value (from this book, …): Phone: …"
    QStringList columns;   // the People columns it covers
};

const QList<MergeField>& mergeFields() {
    static const QList<MergeField> fields = {
        {QStringLiteral("First name"), {QStringLiteral("FirstName")}},
        {QStringLiteral("Last name"), {QStringLiteral("LastName")}},
        {QStringLiteral("Street"), {QStringLiteral("Street")}},
        {QStringLiteral("Address 2"), {QStringLiteral("SecondAddress")}},
        {QStringLiteral("City"), {QStringLiteral("City")}},
        {QStringLiteral("State or province"), {QStringLiteral("Province")}},
        {QStringLiteral("Postal code"), {QStringLiteral("Postal")}},
        {QStringLiteral("Country"), {QStringLiteral("Country")}},
        {QStringLiteral("Phone"), {QStringLiteral("Phone")}},
        {QStringLiteral("Mobile"), {QStringLiteral("Mobile")}},
        {QStringLiteral("Business"), {QStringLiteral("Business")}},
        {QStringLiteral("E-mail"), {QStringLiteral("Email")}},
        {QStringLiteral("Birthday"), {QStringLiteral("BirthMonth"), QStringLiteral("BirthDate"), QStringLiteral("BirthYear")}},
        {QStringLiteral("Gender"), {QStringLiteral("Gender")}},
    };
    return fields;
}

QString valueOf(const MappedPerson& p, const MergeField& f) {
    if (f.columns.size() == 1) return field(p, f.columns.first());
    const QString iso = isoDate(field(p, "BirthMonth"), field(p, "BirthDate"), field(p, "BirthYear"));
    return iso;
}

void take(MappedPerson& into, const MappedPerson& from, const MergeField& f) {
    for (const QString& c : f.columns) into.fields[c] = field(from, c);
}

// This book's value where the server's won, as Notes keeps it.
QString bookHad(const QString& label, const QString& value) {
    return otherValueLine(QStringLiteral("this book"), platform::clock::today(), label, value);
}

bool sameName(const QString& a, const QString& b) {
    static const platform::NameCollator collator;
    return collator.compare(a.trimmed(), b.trimmed()) == 0;
}

// Notes after a merge: the server's, then the lines of Kinfolio's it lacks,
// each once (a kept value once whatever its source and date); `added` gets
// the lines added.
QString mergedNotes(const QString& there, const QString& here, const QStringList& more, QStringList& added) {
    QStringList lines = there.isEmpty() ? QStringList() : there.split(QLatin1Char('\n'));
    const auto key = [](const QString& l) {
        const QString kept = otherValueOf(l);
        return kept.isEmpty() ? l : QStringLiteral("Other value: ") + kept;
    };
    QSet<QString> present;
    for (const QString& l : lines) present.insert(key(l));
    const auto add = [&](const QString& l) {
        if (l.isEmpty() || present.contains(key(l))) return;
        present.insert(key(l));
        lines.append(l);
        added.append(l);
    };
    for (const QString& l : here.split(QLatin1Char('\n'))) add(l);
    for (const QString& l : more) add(l);
    return lines.join(QLatin1Char('\n'));
}

// The rule of both merges where the two sides hold different values of a
// field: the server's value stays in the field (what the phone and every
// other computer on the address book already show), and Kinfolio's goes
// into Notes as a labelled line, so neither is lost.
Merged merged(const MappedPerson* base, const MappedPerson& here, const MappedPerson& there) {
    Merged m;
    m.value = there;
    QStringList lost;
    for (const MergeField& f : mergeFields()) {
        const QString h = valueOf(here, f), t = valueOf(there, f);
        if (h == t) continue;
        if (base) {
            const QString b = valueOf(*base, f);
            if (b == h) continue;  // changed there only: the server's
            if (b == t) {          // changed here only
                take(m.value, here, f);
                continue;
            }
        } else if (t.isEmpty()) {
            take(m.value, here, f);  // the first sync fills what the server lacks
            continue;
        } else if (h.isEmpty() || (f.label.endsWith(QLatin1String("name")) && sameName(h, t))) {
            continue;  // (names the first sync matched by: as the columns compare them)
        }
        m.conflictFields += f.columns;
        if (!h.isEmpty()) lost.append(bookHad(f.label, h));
    }
    // The couple as one: the spouse and the wedding date.
    const bool coupleDiffers = here.spouseName != there.spouseName || here.anniversary != there.anniversary;
    if (coupleDiffers) {
        const bool hereChanged = !base || here.spouseName != base->spouseName || here.anniversary != base->anniversary;
        const bool thereChanged = !base || there.spouseName != base->spouseName || there.anniversary != base->anniversary;
        const bool thereEmpty = there.spouseName.isEmpty() && there.anniversary.isEmpty();
        const bool hereEmpty = here.spouseName.isEmpty() && here.anniversary.isEmpty();
        if ((hereChanged && !thereChanged) || (!base && thereEmpty)) {
            m.value.spouseName = here.spouseName;
            m.value.anniversary = here.anniversary;
        } else if (hereChanged && thereChanged && !(!base && hereEmpty)) {
            m.conflictFields << QStringLiteral("Spouse") << QStringLiteral("Anniversary");
            if (!here.spouseName.isEmpty()) lost.append(bookHad(QStringLiteral("Spouse"), here.spouseName));
            if (!here.anniversary.isEmpty()) lost.append(bookHad(QStringLiteral("Anniversary"), here.anniversary));
        }
    }
    // The photo: a picture cannot go into Notes; the server's wins where
    // both changed, and Kinfolio's is kept where the server has none.
    if (here.photoHash != there.photoHash) {
        const bool hereChanged = !base || here.photoHash != base->photoHash;
        const bool thereChanged = !base || there.photoHash != base->photoHash;
        if ((hereChanged && !thereChanged) || (!base && there.photoHash.isEmpty())) m.value.photoHash = here.photoHash;
        else if (hereChanged && thereChanged && !here.photoHash.isEmpty()) m.conflictFields << QStringLiteral("Photo");
    }
    // Notes: a change on one side is taken; changed on both, the server's
    // text with Kinfolio's lines it lacks after it.
    const QString hn = field(here, "Notes"), tn = field(there, "Notes");
    QString notes = tn;
    if (base && hn != tn && field(*base, "Notes") == tn) notes = hn;
    else if (hn != tn && !(base && field(*base, "Notes") == hn)) {
        if (!hn.isEmpty() && !tn.isEmpty()) m.conflictFields << QStringLiteral("Notes");
        notes = mergedNotes(tn, hn, {}, m.notesLines);
    }
    QStringList added;
    m.value.fields[QStringLiteral("Notes")] = mergedNotes(notes, {}, lost, added);
    m.notesLines += added;
    return m;
}

}  // namespace

Merged mergeThreeWay(const MappedPerson& base, const MappedPerson& here, const MappedPerson& there) {
    return merged(&base, here, there);
}

Merged mergeFirst(const MappedPerson& here, const MappedPerson& there) { return merged(nullptr, here, there); }

MappedPerson thereAgainstBase(const MappedPerson& there, const MappedPerson& lastThere, const MappedPerson& base) {
    MappedPerson weighed = there;
    for (const MergeField& f : mergeFields())
        if (valueOf(there, f) == valueOf(lastThere, f)) take(weighed, base, f);
    if (field(there, "Notes") == field(lastThere, "Notes")) weighed.fields[QStringLiteral("Notes")] = field(base, "Notes");
    if (there.photoHash == lastThere.photoHash) weighed.photoHash = base.photoHash;
    if (there.spouseName == lastThere.spouseName && there.anniversary == lastThere.anniversary) {
        weighed.spouseName = base.spouseName;
        weighed.anniversary = base.anniversary;
    }
    return weighed;
}

// ---------------------------------------------------------------------------
// Cards of one person merged from several.

QByteArray withLinesNotOwned(const QByteArray& card, const QByteArray& other, QList<QByteArray>* added) {
    const Reading from = read(other);
    if (!from.card.error.isEmpty()) return card;
    QSet<int> owned;
    for (Owned o : kOwned)
        for (int i : linesOf(o, from.fields)) owned.insert(i);
    QList<QByteArray> lines;
    for (qsizetype at = 0; at < other.size();) {
        qsizetype end = other.indexOf('\n', at);
        end = end < 0 ? other.size() : end + 1;
        lines.append(other.mid(at, end - at));
        at = end;
    }
    QByteArray taking;
    for (int i = 0; i < from.card.properties.size(); ++i) {
        const platform::exchange::VCardProperty& p = from.card.properties[i];
        if (owned.contains(i) || describesTheCard(p) || p.line < 1) continue;
        QByteArray text;
        for (int l = p.line - 1; l < std::min(p.lastLine, int(lines.size())); ++l) text += lines[l];
        if (!text.endsWith('\n')) text += "\r\n";
        if (!text.endsWith("\r\n")) text.insert(text.size() - 1, '\r');
        const QByteArray bare = text.chopped(2);
        if (card.contains(bare + "\r\n") || card.contains(bare + "\n") || taking.contains(text)) continue;
        taking += text;
        if (added) added->append(text);
    }
    if (taking.isEmpty()) return card;
    const Reading into = read(card);
    if (!into.card.error.isEmpty()) return card;
    return CardLines(card, into.card).with({}, taking);
}

QByteArray withoutLines(const QByteArray& card, const QList<QByteArray>& lines) {
    QByteArray out = card;
    for (const QByteArray& line : lines) {
        qsizetype at = out.indexOf(line);
        if (at < 0) at = out.indexOf(line.chopped(2) + "\n");
        if (at < 0) continue;
        const qsizetype length = out.mid(at).startsWith(line) ? line.size() : line.size() - 1;
        out.remove(at, length);
    }
    return out;
}

}  // namespace exchange

/*
 * Plans, previews, performs and undoes the merge of a group of people into the one with the lowest
 * key. planMerge reads each person's fields into a MergedPerson and picks a default source for
 * each field; mergeResult turns a choice into the kept person's field texts and Notes. mergePeople
 * plans again inside one transaction, refuses on couple or gender conflicts, then writes the kept
 * row, removes the others and stores a serialized UndoRecord in DuplicateMerges; photo files
 * change only after the commit. undoMerge restores that record only while the kept row still
 * equals the row the merge left. The order of kFields is the layout that all of these share.
 */
#include "mergePeople.h"

#include "duplicates/mergeSync.h"
#include "exchange/labelledLines.h"
#include "person_editor/personCouples.h"
#include "platform/core/clock.h"
#include "platform/data/database.h"
#include "shared/personPhotos.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>
#include <QSaveFile>
#include <QSet>

namespace duplicates {

namespace {

// The order here is the layout everyone shares: MergedPerson::values holds these columns flattened
// in this order, MergeChoice::from has one entry per field at the same index, and the photo's
// entry comes right after, at kFields.size(). Adding a field moves the photo's index.
const QList<MergeField> kFields = {
    {"First name", {"FirstName"}},
    {"Last name", {"LastName"}},
    {"Gender", {"Gender"}},
    {"Address 1", {"Street"}},
    {"Address 2", {"SecondAddress"}},
    {"City/Town", {"City"}},
    {"State/Province", {"Province"}},
    {"Country", {"Country"}},
    {"Zip/Postal code", {"Postal"}},
    {"Home phone", {"Phone"}},
    {"Mobile", {"Mobile"}},
    {"Business", {"Business"}},
    {"E-mail", {"Email"}},
    {"Birthday", {"BirthMonth", "BirthDate", "BirthYear"}},
    {"Spouse", {"SpouseFirst", "SpouseLast"}},
    {"Anniversary", {"AnnMonth", "AnnDate", "AnnYear"}},
};
// The fields that are copies of the couple's: they go with the couple.
const QStringList kCoupleFields = {"Spouse", "Anniversary"};

// Written first in every record; deserialized rejects any other number, so undoMerge reports such
// a record as Gone. A change to UndoRecord's layout needs a new number.
constexpr int kRecordVersion = 1;

QStringList allColumns() {
    QStringList out;
    for (const MergeField& f : kFields) out += f.columns;
    return out;
}

// The sum of the column counts of the fields before it. Example: fields 0 to 12 have one column
// each, so Birthday (field 13) starts at 13, Spouse (14) at 16 and Anniversary (15) at 18, of 21
// columns in all.
int firstColumnOf(int field) {
    int at = 0;
    for (int i = 0; i < field; ++i) at += int(kFields[i].columns.size());
    return at;
}

QVariantList fieldValues(const MergedPerson& p, int field) {
    return p.values.mid(firstColumnOf(field), kFields[field].columns.size());
}

// Null and whitespace-only count as empty, so a blank value never wins the default choice and
// never becomes a Notes line.
bool filled(const QVariant& v) { return !v.isNull() && !v.toString().trimmed().isEmpty(); }

bool fieldFilled(const MergedPerson& p, int field) {
    for (const QVariant& v : fieldValues(p, field))
        if (filled(v)) return true;
    return false;
}

// A field's value as the Notes line and the window show it.
QString fieldText(const MergedPerson& p, int field) {
    const QVariantList v = fieldValues(p, field);
    const auto part = [&](int i) { return v.value(i).toString().trimmed(); };
    if (v.size() == 3) {  // a date: "May 3, 1980", "May 3", "1980"
        QString date = QStringList{part(0), part(1)}.join(QLatin1Char(' ')).trimmed();
        if (!part(2).isEmpty()) date = date.isEmpty() ? part(2) : date + QStringLiteral(", ") + part(2);
        return date;
    }
    // A two-column field, the spouse's first and last name, joined by a space.
    if (v.size() == 2) return QStringList{part(0), part(1)}.join(QLatin1Char(' ')).trimmed();
    // A one-column value is returned untrimmed, so mergeResult treats values that differ only in
    // spaces as different.
    return v.value(0).toString();
}

QString personName(const QVariant& first, const QVariant& last) {
    return QStringList{first.toString(), last.toString()}.join(QLatin1Char(' ')).trimmed();
}

// Runs SELECT * once per id. The column names are taken only when the passed list is still empty,
// and ids with no row add nothing, so there may be fewer rows than ids. undoMerge treats the first
// column as the row's key.
QList<QVariantList> wholeRows(platform::Database& db, const QString& table, const QString& key,
                              const QList<qint64>& ids, QStringList* columns) {
    QList<QVariantList> out;
    for (qint64 id : ids) {
        platform::Statement s(db, QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table, key), {id});
        if (columns->isEmpty())
            for (int i = 0; i < s.columnCount(); ++i) *columns << s.columnName(i);
        while (s.step()) {
            QVariantList row;
            for (int i = 0; i < s.columnCount(); ++i) row << s.value(i);
            out << row;
        }
    }
    return out;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    // An unreadable photo is recorded as empty bytes.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
// leaves the old file in place. The callers ignore the result.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(bytes);
    return f.commit();
}

// What an undo needs, as it was before the merge.
struct UndoRecord {
    QStringList peopleColumns;
    QList<QVariantList> people;  // the kept person first
    QStringList coupleColumns;
    QList<QVariantList> couples;
    QList<qint64> photoOwners;
    QList<QByteArray> photos;
    QVariantList keptAfter;  // the kept person's row as the merge left it
    QByteArray synced;       // what the merge did to the record of what was synced
};

QByteArray serialized(const UndoRecord& r) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    // The stream version is pinned so records stay readable across Qt releases.
    s.setVersion(QDataStream::Qt_6_0);
    // deserialized must read these in exactly this order.
    s << kRecordVersion << r.peopleColumns << r.people << r.coupleColumns << r.couples << r.photoOwners << r.photos
      << r.keptAfter << r.synced;
    return out;
}

std::optional<UndoRecord> deserialized(const QByteArray& bytes) {
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_6_0);
    int version = 0;
    UndoRecord r;
    s >> version;
    if (version != kRecordVersion) return std::nullopt;
    s >> r.peopleColumns >> r.people >> r.coupleColumns >> r.couples >> r.photoOwners >> r.photos >> r.keptAfter >> r.synced;
    // A truncated or damaged record fails here rather than yielding a partial one.
    if (s.status() != QDataStream::Ok) return std::nullopt;
    return r;
}

bool recordsMade(platform::Database& db) {
    // DuplicateMerges exists only after the first merge, so the readers check for it first.
    return db.scalar("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'DuplicateMerges'").toInt() > 0;
}

struct CoupleOf {
    qint64 annId = 0;
    qint64 holder = 0;  // the person of the group in it
    bool wife = false;
    QString names;      // "Ann Lee and Bob Lee"
};

// Collects each couple of any group member once (seen), with holder being the first member, in ids
// order, found in it. It only ever writes `refused` and never clears it, so callers pass an empty
// string.
QList<CoupleOf> couplesOfGroup(platform::Database& db, const QList<qint64>& ids, QString* refused) {
    QList<CoupleOf> out;
    QSet<qint64> seen;
    const QSet<qint64> group(ids.begin(), ids.end());
    for (qint64 id : ids) {
        for (const personEditor::Couple& c : personEditor::couplesOf(db, id)) {
            if (seen.contains(c.annId)) continue;
            seen.insert(c.annId);
            const auto row = db.rows("SELECT Spouse1First, Spouse1Last, Spouse2First, Spouse2Last FROM Ann WHERE AnnID = ?",
                                     {c.annId})
                                 .value(0);
            const QString names = QStringLiteral("%1 and %2")
                                      .arg(personName(row.value(0), row.value(1)), personName(row.value(2), row.value(3)));
            // Both partners in the group would merge a couple into one person.
            if (group.contains(c.wife.toLongLong()) && group.contains(c.husband.toLongLong())) {
                *refused = QStringLiteral("%1 are a couple: remove the couple in the anniversary editor before "
                                          "merging them.")
                               .arg(names);
            }
            // mergePeople uses `wife` to choose between Spouse1ID and Spouse2ID and to decide the
            // gender the kept person needs.
            out.append({c.annId, id, c.wife.toLongLong() == id, names});
        }
    }
    // More than one distinct couple is refused, so a merge moves at most one couple to the kept
    // person.
    if (refused->isEmpty() && out.size() > 1) {
        QStringList names;
        for (const CoupleOf& c : out) names << c.names;
        *refused = QStringLiteral("These people are in couples with different partners (%1). Remove all but one of "
                                  "these couples in the anniversary editor, then merge them.")
                       .arg(names.join(QStringLiteral("; ")));
    }
    return out;
}

}  // namespace

const QList<MergeField>& mergeFields() { return kFields; }

QStringList fieldTexts(const MergedPerson& person) {
    QStringList out;
    for (int field = 0; field < kFields.size(); ++field) out << fieldText(person, field);
    return out;
}

// Sorting puts the lowest key first, and that person is kept. Ids with no People row are skipped,
// so plan.people and choice.people are parallel lists of people who exist.
MergePlan planMerge(platform::Database& db, const QList<qint64>& people) {
    MergePlan plan;
    QList<qint64> ids = people;
    std::sort(ids.begin(), ids.end());
    const QString columns = allColumns().join(QStringLiteral(", "));
    for (qint64 id : ids) {
        const auto rows =
            db.rows(QStringLiteral("SELECT FirstName, LastName, Notes, %1 FROM People WHERE PeopleID = ?").arg(columns),
                    {id});
        if (rows.isEmpty()) continue;
        MergedPerson p;
        p.id = id;
        p.name = personName(rows[0].value(0), rows[0].value(1));
        p.notes = rows[0].value(2).toString();
        // values starts after FirstName, LastName and Notes, so the first two values repeat the
        // name from kFields' own columns.
        p.values = rows[0].mid(3);
        p.hasPhoto = QFile::exists(personPhotos::photoPath(id));
        plan.people << p;
        plan.choice.people << id;
    }
    const QList<CoupleOf> couples = couplesOfGroup(db, plan.choice.people, &plan.refused);
    for (int field = 0; field < kFields.size(); ++field) {
        int from = 0;
        const bool coupleField = kCoupleFields.contains(QLatin1String(kFields[field].label));
        // Spouse and Anniversary copy the couple's row, so with exactly one couple they come from
        // its holder. With none they follow the filled rule; with more, the plan is refused
        // anyway.
        if (coupleField && couples.size() == 1) {
            from = int(plan.choice.people.indexOf(couples[0].holder));
        } else {
            // The default is the first person, by key, with the field filled, else person 0.
            for (int i = 0; i < plan.people.size(); ++i)
                if (fieldFilled(plan.people[i], field)) {
                    from = i;
                    break;
                }
        }
        // Whenever any couple exists, these fields are listed as fixed, not picked.
        if (coupleField && !couples.isEmpty()) plan.fixed << QLatin1String(kFields[field].label);
        plan.choice.from << from;
    }
    // The first person with a photo file, or -1 when no one has one.
    int photo = -1;
    for (int i = 0; i < plan.people.size(); ++i)
        if (plan.people[i].hasPhoto) {
            photo = i;
            break;
        }
    plan.choice.from << photo;
    for (const CoupleOf& c : couples) plan.people[int(plan.choice.people.indexOf(c.holder))].couple = c.names;
    return plan;
}

// Notes are each distinct non-blank Notes text in key order, joined by newlines. Then, for every
// field, each other person's filled value that differs from the kept text adds an Other value
// line. Example: Home phone kept from person 0 as "555 0101" while person 1 has "555 0202" gives
// one line for person 1's number.
MergeResult mergeResult(const MergePlan& plan, const MergeChoice& choice, const QDate& today) {
    MergeResult result;
    if (plan.people.isEmpty()) return result;
    QStringList notes;
    for (const MergedPerson& p : plan.people)
        if (!p.notes.trimmed().isEmpty() && !notes.contains(p.notes)) notes << p.notes;
    QString text = notes.join(QLatin1Char('\n'));
    const auto add = [&](const MergedPerson& p, const QString& label, const QString& value) {
        // Never twice: a line an earlier merge, sync or save left says it already.
        text = exchange::notesWithOtherValues(
            text, {exchange::otherValueLine(QStringLiteral("the merged ") + p.name, today, label, value)});
    };
    for (int field = 0; field < kFields.size(); ++field) {
        const int from = choice.from.value(field);
        // An index out of range reads an empty MergedPerson, so the field's text is empty.
        const QString kept = fieldText(plan.people.value(from), field);
        result.fields << kept;
        for (int i = 0; i < plan.people.size(); ++i) {
            if (i == from || !fieldFilled(plan.people[i], field)) continue;
            const QString value = fieldText(plan.people[i], field);
            if (value != kept) add(plan.people[i], QLatin1String(kFields[field].label), value);
        }
    }
    // The photo's entry follows the fields' entries, and -1 is used where the choice has none.
    const int photo = choice.from.value(kFields.size(), -1);
    result.fields << (photo >= 0 ? QStringLiteral("%1's photo").arg(plan.people.value(photo).name) : QString());
    // A photo not chosen is noted because its file is removed after the merge; its bytes live only
    // in the undo record.
    for (int i = 0; i < plan.people.size(); ++i)
        if (plan.people[i].hasPhoto && i != photo)
            add(plan.people[i], QLatin1String(kPhotoLabel), QStringLiteral("kept for an undo of the merge"));
    result.notes = text;
    return result;
}

// The group is planned again from the file inside the transaction. choice.from is read against
// that plan's key-sorted people, so it must index the same people in the same order as the plan
// the choice came from.
std::optional<qint64> mergePeople(platform::Database& db, const MergeChoice& choice, QString* refused) {
    const platform::ChangeUnderWay change;
    platform::Transaction transaction(db);
    const MergePlan plan = planMerge(db, choice.people);
    QString why = plan.refused;
    // Fewer than two people still in the book leaves nothing to merge.
    if (why.isEmpty() && plan.people.size() < 2) why = QStringLiteral("These people are no longer in the book.");
    const QList<qint64> ids = plan.choice.people;
    const qint64 kept = ids.value(0);
    QString noCouples;
    const QList<CoupleOf> couples = couplesOfGroup(db, ids, &noCouples);
    // A column's value comes from the person chosen for the field that holds it; an unknown column
    // gives a null value.
    const auto valueOf = [&](const QString& column) {
        for (int field = 0; field < kFields.size(); ++field) {
            const qsizetype at = kFields[field].columns.indexOf(column);
            if (at >= 0) return fieldValues(plan.people.value(choice.from.value(field)), field).value(at);
        }
        return QVariant();
    };
    // The kept person takes the holder's side of the couple, so the chosen Gender must match it:
    // the wife's side needs "Female", the other side "Male".
    if (why.isEmpty() && couples.size() == 1) {
        const QString gender = valueOf(QStringLiteral("Gender")).toString();
        const QString needed = couples[0].wife ? QStringLiteral("Female") : QStringLiteral("Male");
        if (gender != needed)
            why = QStringLiteral("In the couple %1, the person kept must be %2: choose that gender, or remove the "
                                 "couple in the anniversary editor.")
                      .arg(couples[0].names, needed);
    }
    // Every refusal returns here, before any write.
    if (!why.isEmpty()) {
        if (refused) *refused = why;
        return std::nullopt;
    }

    // Captured before any change: the whole People rows (kept first, since ids are sorted), the
    // couples' Ann rows and the photo bytes.
    UndoRecord record;
    record.people = wholeRows(db, QStringLiteral("People"), QStringLiteral("PeopleID"), ids, &record.peopleColumns);
    QList<qint64> annIds;
    for (const CoupleOf& c : couples) annIds << c.annId;
    record.couples = wholeRows(db, QStringLiteral("Ann"), QStringLiteral("AnnID"), annIds, &record.coupleColumns);
    QHash<qint64, QByteArray> photos;
    for (qint64 id : ids) {
        const QString path = personPhotos::photoPath(id);
        if (!QFile::exists(path)) continue;
        record.photoOwners << id;
        record.photos << fileBytes(path);
        // Kept by owner so the chosen photo can still be written after the commit, once the
        // others' files are gone.
        photos.insert(id, record.photos.last());
    }

    // The couple first: it becomes the kept person's.
    for (const CoupleOf& c : couples) {
        // A couple already held by the kept person needs no change.
        if (c.holder == kept) continue;
        db.exec(c.wife ? QStringLiteral("UPDATE Ann SET Spouse1ID = ? WHERE AnnID = ?")
                       : QStringLiteral("UPDATE Ann SET Spouse2ID = ? WHERE AnnID = ?"),
                {kept, c.annId});
    }
    const MergeResult result = mergeResult(plan, choice, platform::clock::today());
    QStringList sets;
    QVariantList values;
    // Sets every field's columns, names included, from the chosen people, then Notes; the key is
    // bound last for the WHERE.
    for (const QString& column : allColumns()) {
        sets << column + QStringLiteral(" = ?");
        values << valueOf(column);
    }
    sets << QStringLiteral("Notes = ?");
    // Empty Notes are stored as NULL.
    values << (result.notes.isEmpty() ? QVariant() : QVariant(result.notes)) << kept;
    db.exec(QStringLiteral("UPDATE People SET %1 WHERE PeopleID = ?").arg(sets.join(QStringLiteral(", "))), values);
    if (!couples.isEmpty())
        personEditor::syncCoupleNames(db, kept, valueOf(QStringLiteral("FirstName")).toString(),
                                      valueOf(QStringLiteral("LastName")).toString());
    // The others are removed only after their couple points to the kept person.
    for (qint64 id : ids.mid(1)) personEditor::deletePersonWithCouples(db, id, {});
    // What the sync part did is kept so that undoMerge can reverse it.
    record.synced = carryMergeToSync(db, kept, ids.mid(1));
    QStringList keptColumns;
    // Read after every write; any later edit to the kept person makes an undo report ChangedSince.
    record.keptAfter = wholeRows(db, QStringLiteral("People"), QStringLiteral("PeopleID"), {kept}, &keptColumns).value(0);

    db.exec("CREATE TABLE IF NOT EXISTS DuplicateMerges (MergeID INTEGER PRIMARY KEY AUTOINCREMENT, "
            "Merged TEXT NOT NULL, Kept INTEGER NOT NULL, Names TEXT NOT NULL, Record BLOB NOT NULL)");
    const QDateTime now = platform::clock::now();
    // Old records are pruned by comparing ISO date strings, which sort as the times do while they
    // all share this format.
    db.exec("DELETE FROM DuplicateMerges WHERE Merged < ?",
            {now.addDays(-kMergesKeptDays).toString(Qt::ISODate)});
    QStringList names;
    for (const MergedPerson& p : plan.people) names << p.name;
    // Names are joined by newlines, with the kept person first; mergesToUndo splits them the same
    // way.
    db.exec("INSERT INTO DuplicateMerges (Merged, Kept, Names, Record) VALUES (?, ?, ?, ?)",
            {now.toString(Qt::ISODate), kept, names.join(QLatin1Char('\n')), serialized(record)});
    const qint64 mergeId = db.lastInsertId();
    transaction.commit();

    // The photos follow the rows.
    const int photo = choice.from.value(kFields.size(), -1);
    // Index 0 is the kept person's own photo, already in place, and -1 means none, so only a photo
    // from another person is written.
    if (photo > 0) writeFile(personPhotos::photoPath(kept), photos.value(ids.value(photo)));
    for (qint64 id : ids.mid(1)) QFile::remove(personPhotos::photoPath(id));
    return mergeId;
}

QString MergeRecord::line() const {
    return QStringLiteral("%1: %2").arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm")), names.join(QStringLiteral(", ")));
}

QList<MergeRecord> mergesToUndo(platform::Database& db) {
    QList<MergeRecord> out;
    if (!recordsMade(db)) return out;
    // Newest first by key; the stored ISO text is parsed back into a time.
    for (const QVariantList& r : db.rows("SELECT MergeID, Merged, Names, Kept FROM DuplicateMerges ORDER BY MergeID DESC"))
        out.append({r.value(0).toLongLong(), QDateTime::fromString(r.value(1).toString(), Qt::ISODate),
                    r.value(2).toString().split(QLatin1Char('\n')), r.value(3).toLongLong()});
    return out;
}

QString undoRefusedWords(const MergeRecord& merge) {
    return QStringLiteral("%1 has been changed since the merge: nothing was undone.").arg(merge.names.value(0));
}

// Gone means no table, no record or an unreadable one. ChangedSince means the kept row differs, a
// merged-away key exists again or a restore hits a duplicate key; each returns before the commit.
UndoOutcome undoMerge(platform::Database& db, qint64 mergeId) {
    const platform::ChangeUnderWay change;
    if (!recordsMade(db)) return UndoOutcome::Gone;
    platform::Transaction transaction(db);
    const auto rows = db.rows("SELECT Kept, Record FROM DuplicateMerges WHERE MergeID = ?", {mergeId});
    if (rows.isEmpty()) return UndoOutcome::Gone;
    const qint64 kept = rows[0].value(0).toLongLong();
    const std::optional<UndoRecord> record = deserialized(rows[0].value(1).toByteArray());
    if (!record || record->people.isEmpty()) return UndoOutcome::Gone;
    QStringList columns;
    const QVariantList keptNow =
        wholeRows(db, QStringLiteral("People"), QStringLiteral("PeopleID"), {kept}, &columns).value(0);
    // Compares the whole row as SELECT * returns it, column for column.
    if (keptNow != record->keptAfter) return UndoOutcome::ChangedSince;

    // Example: n = 3 gives "?, ?, ?".
    const auto placeholders = [](qsizetype n) { return QStringList(n, QStringLiteral("?")).join(QStringLiteral(", ")); };
    const auto put = [&](const QString& table, const QStringList& names, const QVariantList& row) {
        // The row as it was, in its own place: another row in its place since
        // is a change since the merge.
        const QString key = names.value(0);
        const bool there = db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(table, key),
                                     {row.value(0)})
                               .toInt() > 0;
        // The kept person's row still exists and is overwritten; the removed people's rows are
        // inserted again with their old keys.
        if (there) {
            QStringList sets;
            for (const QString& n : names.mid(1)) sets << n + QStringLiteral(" = ?");
            db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(table, sets.join(QStringLiteral(", ")), key),
                    row.mid(1) << row.value(0));
        } else {
            db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(table, names.join(QStringLiteral(", ")), placeholders(names.size())),
                    row);
        }
    };
    // A merged-away key in use again counts as a change since the merge.
    for (int i = 1; i < record->people.size(); ++i)
        if (db.scalar("SELECT count(*) FROM People WHERE PeopleID = ?", {record->people[i].value(0)}).toInt() > 0)
            return UndoOutcome::ChangedSince;
    try {
        for (const QVariantList& row : record->people) put(QStringLiteral("People"), record->peopleColumns, row);
        for (const QVariantList& row : record->couples) put(QStringLiteral("Ann"), record->coupleColumns, row);
    } catch (const platform::DuplicateKeyError&) {
        return UndoOutcome::ChangedSince;  // a partner is in another couple since
    }
    undoMergeInSync(db, record->synced);
    db.exec("DELETE FROM DuplicateMerges WHERE MergeID = ?", {mergeId});
    transaction.commit();

    // The kept person's photo file is removed if they had none before the merge. Then every
    // recorded photo is rewritten byte for byte, including the kept person's old one.
    if (!record->photoOwners.contains(kept)) QFile::remove(personPhotos::photoPath(kept));
    for (int i = 0; i < record->photoOwners.size(); ++i)
        writeFile(personPhotos::photoPath(record->photoOwners[i]), record->photos.value(i));
    return UndoOutcome::Done;
}

}  // namespace duplicates

#pragma once
// A group of people who are one person merged into one, the person with the
// lowest key kept (the oldest), and the merge undone. Nothing is lost: every
// value not kept goes into the kept person's Notes as a line "Other value
// (from the merged Ann Lee, 2026-12-16): Home phone: 555 0101", and the
// whole of every merged person (rows, couples, photos) goes into an undo
// record in the book's file, so an undo brings them back byte for byte
// while the kept person is as the merge left them.
//
// A merge is one transaction: the couple moved to the kept person first, the
// kept person written, the others removed as the person editor removes a
// person, the undo record written; the photo files follow the commit. A
// failure or a kill leaves the book as before.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace platform {
class Database;
}

namespace duplicates {

// What the user picks field by field: the values of one or more columns
// taken together from one person.
struct MergeField {
    const char* label;      // as the person editor names it
    QStringList columns;
};
const QList<MergeField>& mergeFields();
// The photo is picked as a field is, after the columns' fields.
inline constexpr const char* kPhotoLabel = "Photo";

// One person of the group as read.
struct MergedPerson {
    qint64 id = 0;
    QString name;               // "Ann Lee"
    QVariantList values;        // the columns of mergeFields(), in order, flattened
    QString notes;
    bool hasPhoto = false;
    QString couple;             // "Ann Lee and Bob Lee", empty without one
};

// A person's own value of each of mergeFields(), as the window shows it.
QStringList fieldTexts(const MergedPerson& person);

// Who gives each field: an index into the group's people for each of
// mergeFields(), then one for the photo (-1: no photo).
struct MergeChoice {
    QList<qint64> people;  // by key; the first is kept
    QList<int> from;
};

struct MergePlan {
    QList<MergedPerson> people;
    MergeChoice choice;       // the default: the filled value, the older person's where both are
    QStringList fixed;        // fields the couple decides ("Spouse", "Anniversary"), not picked
    QString refused;          // why the group cannot be merged now (couples), empty where it can
};

// Reads the group and makes the default choice.
MergePlan planMerge(platform::Database& db, const QList<qint64>& people);

// What the kept person will be: each field's text (a photo as the name of
// whose it is) and the Notes, as saved.
struct MergeResult {
    QStringList fields;  // one a field of mergeFields(), then the photo's
    QString notes;
};
MergeResult mergeResult(const MergePlan& plan, const MergeChoice& choice, const QDate& today);

// Merges the group as chosen. Returns the undo record's key; nothing where
// it is refused, with the words in `refused` (couples); throws
// platform::DbError (the file's trouble) with nothing changed.
std::optional<qint64> mergePeople(platform::Database& db, const MergeChoice& choice, QString* refused = nullptr);

// A merge that can be undone, newest first.
struct MergeRecord {
    qint64 id = 0;
    QDateTime when;
    QStringList names;  // the people merged, the kept person first
    qint64 kept = 0;
    QString line() const;  // "2026-12-16 09:30: Ann Lee, Anna Lee"
};
QList<MergeRecord> mergesToUndo(platform::Database& db);

enum class UndoOutcome { Done, ChangedSince, Gone };
// Brings every person of the merge back as they were, with their keys,
// couples, notes and photos, where the kept person is as the merge left
// them; else says so and changes nothing.
UndoOutcome undoMerge(platform::Database& db, qint64 mergeId);
// "Ann Lee has been changed since the merge: nothing was undone."
QString undoRefusedWords(const MergeRecord& merge);

// Merges older than this may be forgotten.
inline constexpr int kMergesKeptDays = 90;

}  // namespace duplicates

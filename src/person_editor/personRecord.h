#pragma once
// A person's entries as the editor checks and saves them: the checks before
// a save, in their fixed order, and the columns a save writes, with blank
// entries stored as Null.

#include <QDate>
#include <QMap>
#include <QStringList>
#include <QVariantList>
#include <QString>
#include <QVariant>
#include <optional>

namespace personEditor {

// Empty, or nothing but blanks (U+0020); a tab or any other character is text.
bool isBlank(const QString& text);

// The texts of the boxes the checks read.
struct PersonEntries {
    QString first, last, gender;
    QString street, secondAddress, city, province, country, postal;
    QString birthMonth, birthDate, birthYear;
};

struct CheckFailure {
    QString message;
    QString focus;  // the box that takes the focus; empty when the focus stays
};

// The first check the entries fail, or nothing when they may be saved. Once
// the names and the gender have passed, a blank Address 2 is emptied in
// `entries`, and the later checks read it so. Names of only blanks are
// missing; the 30-character limits count every character.
std::optional<CheckFailure> checkPerson(PersonEntries& entries, const QDate& today);

// When a column is stored as Null.
enum class NullWhen { Never, Blank, Empty };
struct SavedField {
    const char* column;
    const char* box;
    NullWhen nullWhen;
    const char* label;  // as the page names the field
};
// The seventeen columns of People a save writes, in the order it writes them.
extern const SavedField kSavedFields[17];

// What a box's text is stored as: the text unchanged, or Null when the
// field's rule says it is not there.
QVariant storedValue(const SavedField& field, const QString& text);

// An edit saved over a row that another writer (a sync, another program)
// changed after the edit began. Each list holds the seventeen fields in the
// order of kSavedFields: the row as it was read when the edit began, the
// boxes as they showed it then, the boxes as the user leaves them, and the
// row as it is now. A field the user left as it began keeps the row's value
// now (what the other writer changed stays changed); a field the user changed
// takes the user's value, and where the other writer changed it too, to
// another value, that value is kept in Notes as a line of its own ("Other
// value (from another program, 2026-12-16): Home phone: 555 0101"), once, so
// that neither is lost. Values are
// compared as they are stored (a blank and a Null optional field are the
// same), and the boxes with the boxes, the row with the row: a value a box
// shows otherwise than the row holds it is no change.
struct EditBegun {
    QVariantList row;
    QVariantList boxes;
};
struct MergedEdit {
    QVariantList values;    // what the save writes
    QStringList elsewhere;  // the lines added to Notes
};
// `synced` is what the last sync left of the person, by column (empty where
// no sync recorded them): another writer's value that is the one the sync
// left came from the server, any other from another program.
MergedEdit mergeEdit(const EditBegun& began, const QVariantList& mine, const QVariantList& now,
                     const QMap<QString, QString>& synced = {});

// The same rule for one value, whatever page edits it: `shown` is what the
// page showed when the edit began, `read` the stored value then, `mine` the
// user's and `now` the stored value now, each compared as stored. The user's
// value where the user changed it, else the stored value now; `keepOther`
// where the other writer changed it too, to another value, which then goes
// into Notes (otherWritersLine).
struct MergedValue {
    QVariant value;
    bool users = false;  // the user changed it: the value is the user's
    bool keepOther = false;
};
MergedValue mergeValue(const QVariant& shown, const QVariant& read, const QVariant& mine, const QVariant& now);
// Who wrote the value a save found in the row: a sync with the server, or
// another program (anything else that writes the file).
enum class OtherWriter { Server, AnotherProgram };
// Who left `value` where the last sync left `synced` ("" for none, as a
// sync's record keeps an empty value; no value: the sync never recorded it):
// the server where the two are the same value, another program otherwise.
OtherWriter otherWriterOf(const QVariant& value, const std::optional<QString>& synced);
// "Other value (from the server, DATE): LABEL: value", or "from another
// program", "(empty)" for no value, dated today.
QString otherWritersLine(const QString& label, const QVariant& value, OtherWriter by);

}  // namespace personEditor

#pragma once
// A person's entries as the editor checks and saves them: the checks before
// a save, in their fixed order, and the columns a save writes, with blank
// entries stored as Null.

#include <QDate>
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
};
// The seventeen columns of People a save writes, in the order it writes them.
extern const SavedField kSavedFields[17];

// What a box's text is stored as: the text unchanged, or Null when the
// field's rule says it is not there.
QVariant storedValue(const SavedField& field, const QString& text);

}  // namespace personEditor

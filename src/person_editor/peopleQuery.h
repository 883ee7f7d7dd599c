#pragma once
// The person editor's view of the People table: its browse set in name
// order, the quick-fill entries in the same order, and the record counter.

#include "platform/data/database.h"
#include "platform/data/listRows.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace personEditor {

// The fields of a person, with the computed columns FullName ("Smith, Anna")
// and CompleteAnn (anniversary month, day and year joined by blanks, a missing
// part read as empty), in the order of peopleInNameOrder; the editor opens it
// over that list's keys.
platform::RecordsetDef browseSet();
// Every person, ordered by the last name followed at once by the first name,
// as names sort (see platform::NameCollator: "Smith, Anna" < "Smithe, Bob" <
// "Smith, Zoe"): each row's key is the PeopleID and its text the FullName. With genders, only the people whose Gender is one of
// them, written exactly so, each of the kind of its place among them (1 for
// the first). Other lists of people follow the browse set through it.
platform::ListRows peopleInNameOrder(platform::Database& db, std::initializer_list<QByteArrayView> genders = {});
// Its query, for a read beside the window.
platform::ListQuery peopleInNameOrderQuery(std::initializer_list<QByteArrayView> genders = {});

// The PeopleID and FullName of every person, in name order.
platform::ListRows quickFillEntries(platform::Database& db);
platform::ListQuery quickFillQuery();

// The address fields that the quick-fill copies, in the order they are copied.
struct QuickFillField {
    const char* column;
    const char* box;
};
extern const QuickFillField kQuickFillFields[7];
// The values of those fields for one person, Null read as ""; nothing when
// there is no such person.
std::optional<QStringList> quickFillValues(platform::Database& db, qint64 peopleId);

// The keys of the people whose FullName is the given text, compared without
// regard to case; the text is a bound value, so every character is itself.
QSet<qint64> peopleNamed(platform::Database& db, const QString& fullName);

// The seventeen columns a save writes (see kSavedFields), as the person's
// row holds them now; nothing when there is no such person.
std::optional<QVariantList> savedFieldsOf(platform::Database& db, qint64 peopleId);

// " 7 of 40 people"
QString recordCounter(int position, int count);

}  // namespace personEditor

#pragma once
// What the tests of an edit finished after another writer (the sqlite3 shell,
// a sync) changed or removed the same person share: the person as it was
// before, and what the editor says.

#include <QString>
#include <QVariantMap>

namespace editedMeanwhile {

inline const char* const kChanged =
    "This person was also changed elsewhere (by a sync with the server or by another program) while you were "
    "editing. Your changes are saved; where the same field was changed there too, the other value is kept in Notes, "
    "on a line beginning \"Other value\".";
inline const char* const kRemoved =
    "This person was removed elsewhere (by a sync with the server or by another program) while you were editing. "
    "Save your changes as a new person?";

// The person the edit begins on, column by column.
inline const QVariantMap kBefore{{"FirstName", "Ann"}, {"LastName", "Lee"},     {"City", "York"},
                                 {"Phone", "0101"},    {"Notes", "Likes tea."}, {"Gender", "Female"}};

// The row with some of its columns changed.
inline QVariantMap with(QVariantMap row, const QVariantMap& changes) {
    for (auto it = changes.begin(); it != changes.end(); ++it) row[it.key()] = it.value();
    return row;
}

}  // namespace editedMeanwhile

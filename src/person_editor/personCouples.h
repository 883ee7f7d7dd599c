#pragma once
// What the person editor writes of the couples: the couple names kept in step
// with a person, and a person deleted together with their couples; and the
// couple a person's page hands to the anniversary editor.

#include <QList>
#include <QString>
#include <QVariant>

namespace platform {
class Database;
}

namespace personEditor {

struct Couple {
    qint64 annId = 0;
    QVariant wife;     // Spouse1ID, Null when not set
    QVariant husband;  // Spouse2ID
};

// The couples that name the person as wife or husband, in stored order.
QList<Couple> couplesOf(platform::Database& db, qint64 peopleId);

// Hands the person's couple to the anniversary editor (gSpouse1ID and
// gSpouse2ID): the last of couplesOf(); none leaves them as they are.
void chooseCoupleOf(platform::Database& db, qint64 peopleId);

// Copies a person's names into their couple rows: the wife's names where the
// person is the wife, else the husband's where the person is the husband.
void syncCoupleNames(platform::Database& db, qint64 peopleId, const QString& first, const QString& last);

// Deletes the couples and the person's row, and clears the anniversary copies
// of every partner of those couples. Runs inside the caller's transaction.
void deletePersonWithCouples(platform::Database& db, qint64 peopleId, const QList<Couple>& couples);

}  // namespace personEditor

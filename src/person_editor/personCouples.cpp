/*
 * Reads and changes the Ann rows that name a person as Spouse1 or Spouse2. couplesOf fetches them
 * in rowid order, and chooseCoupleOf hands the last of them to the anniversary editor through
 * gSpouse1ID and gSpouse2ID. syncCoupleNames copies a person's names into those rows.
 * deletePersonWithCouples takes the caller's couple list, removes each row, clears the partners'
 * anniversary columns, and only then deletes the person.
 */
#include "personCouples.h"

#include "platform/data/database.h"
#include "shared/globals.h"

namespace personEditor {

QList<Couple> couplesOf(platform::Database& db, qint64 peopleId) {
    QList<Couple> out;
    const auto rows = db.rows(
        "SELECT AnnID, Spouse1ID, Spouse2ID FROM Ann WHERE Spouse1ID = ? OR Spouse2ID = ? ORDER BY rowid",
        {peopleId, peopleId});
    // Only annId is converted; the spouse columns stay QVariants, so an unset spouse remains Null
    // rather than 0.
    for (const QVariantList& row : rows) out.append({row.value(0).toLongLong(), row.value(1), row.value(2)});
    return out;
}

void chooseCoupleOf(platform::Database& db, qint64 peopleId) {
    const QList<Couple> couples = couplesOf(db, peopleId);
    if (couples.isEmpty()) return;
    // Since the query orders by rowid, last() is the most recently stored row; a Null spouse
    // becomes 0 here.
    gSpouse1ID = couples.last().wife.toLongLong();
    gSpouse2ID = couples.last().husband.toLongLong();
}

void syncCoupleNames(platform::Database& db, qint64 peopleId, const QString& first, const QString& last) {
    // The Spouse1 rows are written first; the second statement's IS NOT, unlike !=, still matches
    // rows whose Spouse1ID is Null.
    db.exec("UPDATE Ann SET Spouse1First = ?, Spouse1Last = ? WHERE Spouse1ID = ?", {first, last, peopleId});
    // A row that names the person on both sides keeps the names on the wife's side only.
    db.exec("UPDATE Ann SET Spouse2First = ?, Spouse2Last = ? WHERE Spouse2ID = ? AND Spouse1ID IS NOT ?",
            {first, last, peopleId, peopleId});
}

void deletePersonWithCouples(platform::Database& db, qint64 peopleId, const QList<Couple>& couples) {
    for (const Couple& c : couples) {
        // The partner is the other side: for wife 5, husband 9 and peopleId 9 it is 5; with a Null
        // wife and peopleId 9, 0 != 9 picks the Null wife, which is skipped below.
        const QVariant partner = c.wife.toLongLong() == peopleId ? c.husband : c.wife;
        db.exec("DELETE FROM Ann WHERE AnnID = ?", {c.annId});
        // A row naming the person on both sides yields the person as partner, whose row goes
        // anyway at the end.
        if (!partner.isNull() && partner.toLongLong() != peopleId)
            db.exec("UPDATE People SET AnnMonth = NULL, AnnDate = NULL, AnnYear = NULL WHERE PeopleID = ?",
                    {partner});
    }
    // The person's row goes last, after every couple row that names it.
    db.exec("DELETE FROM People WHERE PeopleID = ?", {peopleId});
}

}  // namespace personEditor

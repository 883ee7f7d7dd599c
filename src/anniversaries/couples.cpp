#include "couples.h"

#include "person_editor/peopleQuery.h"
#include "platform/data/database.h"
#include "shared/modConvert.h"

namespace anniversaries {

namespace {

// A part of a date is stored as its text, or Null when it was not given.
QVariant stored(const QString& part) { return part.isEmpty() ? QVariant() : QVariant(part); }

QVariantList namesOf(platform::Database& db, qint64 peopleId) {
    const auto rows = db.rows("SELECT FirstName, LastName FROM People WHERE PeopleID = ?", {peopleId});
    if (rows.isEmpty()) throw platform::DbError(QStringLiteral("No person %1.").arg(peopleId));
    return rows.first();
}

// Adds the couple, or rewrites the rows that hold either partner on their
// side; a second row refuses through its unique index.
qint64 saveCoupleRow(platform::Database& db, qint64 wifeId, qint64 husbandId, const WeddingDate& date) {
    const QVariantList wife = namesOf(db, wifeId);
    const QVariantList husband = namesOf(db, husbandId);
    const QVariantList values = {wifeId,   wife.value(0),      wife.value(1),      husbandId,       husband.value(0),
                                 husband.value(1), stored(date.month), stored(date.day), stored(date.year)};
    const auto held = db.rows("SELECT AnnID FROM Ann WHERE Spouse1ID = ? OR Spouse2ID = ? ORDER BY AnnID",
                              {wifeId, husbandId});
    if (held.isEmpty()) {
        db.exec("INSERT INTO Ann (Spouse1ID, Spouse1First, Spouse1Last, Spouse2ID, Spouse2First, Spouse2Last, "
                "AnnMonth, AnnDate, AnnYear) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                values);
        return db.lastInsertId();
    }
    for (const QVariantList& row : held)
        db.exec("UPDATE Ann SET Spouse1ID = ?, Spouse1First = ?, Spouse1Last = ?, Spouse2ID = ?, Spouse2First = ?, "
                "Spouse2Last = ?, AnnMonth = ?, AnnDate = ?, AnnYear = ? WHERE AnnID = ?",
                QVariantList(values) << row.value(0));
    return held.first().value(0).toLongLong();
}

void writeDateCopies(platform::Database& db, const QVariantList& people, const WeddingDate& date) {
    for (const QVariant& id : people)
        db.exec("UPDATE People SET AnnMonth = ?, AnnDate = ?, AnnYear = ? WHERE PeopleID = ?",
                {stored(date.month), stored(date.day), stored(date.year), id});
}

// A woman or a man whom no couple row names, on either side, has no wedding
// date. The side a partner is held on is not checked against the gender the
// person has now: both partners of a couple carry its date, so someone whose
// gender changed after the couple was made is still that couple's partner and
// keeps the copy, as the couple row keeps the date.
void clearStaleDateCopies(platform::Database& db) {
    db.exec("UPDATE People SET AnnMonth = NULL, AnnDate = NULL, AnnYear = NULL "
            "WHERE (Gender = 'Female' COLLATE BINARY OR Gender = 'Male' COLLATE BINARY) "
            "AND (AnnMonth IS NOT NULL OR AnnDate IS NOT NULL OR AnnYear IS NOT NULL) "
            "AND NOT EXISTS (SELECT 1 FROM Ann WHERE Ann.Spouse1ID = People.PeopleID) "
            "AND NOT EXISTS (SELECT 1 FROM Ann WHERE Ann.Spouse2ID = People.PeopleID)");
}

}  // namespace

platform::ListQuery partnerListsQuery() {
    static_assert(kWife == 1 && kHusband == 2, "the kinds the query gives");
    // Gender is kept without regard to case; a partner's must be written exactly so.
    return personEditor::peopleInNameOrderQuery({"Female", "Male"});
}

platform::ListRows partnerLists(platform::Database& db) { return platform::readListRows(db, partnerListsQuery()); }

platform::ListQuery coupleEntriesQuery() {
    return {QStringLiteral("SELECT AnnID, Spouse1First, Spouse2First FROM Ann ORDER BY AnnID"),
            QLatin1StringView(" and ")};
}

WeddingDate dateCopiesOf(platform::Database& db, qint64 peopleId) {
    const auto rows = db.rows("SELECT AnnMonth, AnnDate, AnnYear FROM People WHERE PeopleID = ?", {peopleId});
    if (rows.isEmpty()) return {};
    const QVariantList& r = rows.first();
    return {r.value(0).toString(), r.value(1).toString(), r.value(2).toString()};
}

QList<CoupleRow> couplesHolding(platform::Database& db, Side side, qint64 peopleId) {
    const QString sql = QStringLiteral("SELECT AnnID, Spouse1ID, Spouse2ID FROM Ann WHERE %1 = ? ORDER BY AnnID")
                            .arg(side == Side::Wife ? "Spouse1ID" : "Spouse2ID");
    QList<CoupleRow> out;
    for (const QVariantList& row : db.rows(sql, {peopleId}))
        out.append({row.value(0).toLongLong(), row.value(1), row.value(2)});
    return out;
}

qint64 recordCouple(platform::Database& db, qint64 wifeId, qint64 husbandId, const WeddingDate& date,
                    Tidying tidying) {
    platform::Transaction transaction(db);
    const qint64 annId = saveCoupleRow(db, wifeId, husbandId, date);
    writeDateCopies(db, {wifeId, husbandId}, date);
    if (tidying == Tidying::Now) tidyCouples(db);
    transaction.commit();
    return annId;
}

void tidyCouples(platform::Database& db) {
    clearStaleDateCopies(db);
    modConvert::AnnConvert(db);
}

void recordCouples(platform::Database& db, const QList<NewCouple>& couples) {
    if (couples.isEmpty()) return;
    platform::Transaction transaction(db);
    for (const NewCouple& c : couples) {
        saveCoupleRow(db, c.wife, c.husband, c.date);
        writeDateCopies(db, {c.wife, c.husband}, c.date);
    }
    tidyCouples(db);
    transaction.commit();
}

bool deleteCouple(platform::Database& db, qint64 annId) {
    platform::Transaction transaction(db);
    const auto rows = db.rows("SELECT Spouse1ID, Spouse2ID FROM Ann WHERE AnnID = ?", {annId});
    if (rows.isEmpty()) return false;
    db.exec("DELETE FROM Ann WHERE AnnID = ?", {annId});
    writeDateCopies(db, rows.first(), {});
    modConvert::AnnConvert(db);
    transaction.commit();
    return true;
}

}  // namespace anniversaries

/*
 * Reads the People and Ann tables into BirthRow and AnnRow values. Each public function joins a
 * column list, a WHERE or ORDER BY clause and its parameters, then hands them to read, which puts
 * the table name in place of %1 and turns each result row into a struct through birthRow or
 * annRow. The column order in kPeopleColumns and kAnnColumns must match the indexes those two
 * makers read. The single-row lookups return nullopt when no row matches.
 */
#include "occasionRows.h"

#include "platform/data/database.h"

#include <type_traits>

namespace occasions {

namespace {

const char* const kPeopleColumns =
    "SELECT PeopleID, FirstName, LastName, Gender, BirthMonth, BirthDate, BirthYear FROM %1 ";
const char* const kAnnColumns =
    "SELECT AnnID, Spouse1ID, Spouse2ID, Spouse1First, Spouse1Last, Spouse2First, Spouse2Last, AnnMonth, "
    "AnnDate, AnnYear FROM %1 ";
// Days are stored as text; they are ordered as the numbers they are.
const char* const kPeopleDayOrder = " ORDER BY CAST(BirthDate AS INTEGER), PeopleID";
const char* const kAnnDayOrder = " ORDER BY CAST(AnnDate AS INTEGER), AnnID";

// Indexes follow kPeopleColumns: only PeopleID becomes a number; the other fields stay QVariants,
// so a NULL column stays null.
BirthRow birthRow(const QVariantList& r) {
    return {r[0].toLongLong(), r[1], r[2], r[3], r[4], r[5], r[6]};
}

AnnRow annRow(const QVariantList& r) {
    return {r[0].toLongLong(), r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9]};
}

// The rows of a query whose FROM names the table as %1.
template <class Row, class Make>
QList<Row> read(platform::Database& db, const QString& sql, const QVariantList& params, Make make) {
    // The table comes from the row type alone: BirthRow reads People and any other row type reads
    // Ann.
    const QString table = std::is_same_v<Row, BirthRow> ? QStringLiteral("People") : QStringLiteral("Ann");
    QList<Row> out;
    for (const QVariantList& r : db.rows(sql.arg(table), params)) out << make(r);
    return out;
}

}  // namespace

// A month is matched as it is written, letter case and all, as the printout
// and the counts of each month match it.
QList<BirthRow> birthdaysIn(platform::Database& db, const QString& month) {
    return read<BirthRow>(db, QString(kPeopleColumns) + "WHERE BirthMonth = ? COLLATE BINARY" + kPeopleDayOrder,
                          {month}, birthRow);
}

QList<BirthRow> allBirthdays(platform::Database& db) {
    // BirthMonth is ordered as text, so months come alphabetically, not in calendar order: April
    // rows before January rows. Within a month, rows go by numeric day.
    return read<BirthRow>(db,
                          QString(kPeopleColumns) +
                              "ORDER BY BirthMonth, CAST(BirthDate AS INTEGER), PeopleID",
                          {}, birthRow);
}

std::optional<BirthRow> person(platform::Database& db, qint64 peopleId) {
    // PeopleID is matched exactly; when several rows match, the first is kept.
    const auto rows = read<BirthRow>(db, QString(kPeopleColumns) + "WHERE PeopleID = ?", {peopleId}, birthRow);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

qint64 peopleCount(platform::Database& db) {
    // The count covers every row, whatever its month.
    return db.scalar(QStringLiteral("SELECT count(*) FROM People")).toLongLong();
}

QList<AnnRow> anniversariesIn(platform::Database& db, const QString& month) {
    return read<AnnRow>(db, QString(kAnnColumns) + "WHERE AnnMonth = ? COLLATE BINARY" + kAnnDayOrder, {month},
                        annRow);
}

QList<AnnRow> allAnniversaries(platform::Database& db) {
    // As with allBirthdays, AnnMonth sorts alphabetically, then by numeric day and AnnID.
    return read<AnnRow>(db,
                        QString(kAnnColumns) + "ORDER BY AnnMonth, CAST(AnnDate AS INTEGER), AnnID",
                        {}, annRow);
}

std::optional<AnnRow> couple(platform::Database& db, qint64 annId) {
    const auto rows = read<AnnRow>(db, QString(kAnnColumns) + "WHERE AnnID = ?", {annId}, annRow);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

}  // namespace occasions

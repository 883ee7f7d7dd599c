/*
 * Builds the person editor's SQL on the People table: the browse set's columns, the name-ordered
 * list queries, and reads of one person by PeopleID. quickFillValues and savedFieldsOf name their
 * columns from a field table and read them through columnsOf, so their values come back in the
 * order of kQuickFillFields or kSavedFields. peopleNamed matches the same FullName text that the
 * browse set computes.
 */
#include "peopleQuery.h"

#include "personRecord.h"

#include "platform/data/nameOrder.h"
#include "shared/peopleOrder.h"

namespace personEditor {

namespace {

// Jet's & joins read Null as empty text, so neither computed column is Null.
const char* const kCompleteAnn =
    "ifnull(AnnMonth,'') || ' ' || ifnull(AnnDate,'') || ' ' || ifnull(AnnYear,'') AS CompleteAnn";
// A missing part reads as empty text, so LastName "Smith" with no FirstName gives "Smith, ".
const char* const kFullName = "ifnull(LastName,'') || ', ' || ifnull(FirstName,'')";

}  // namespace

// Each entry pairs a People column with the text box it fills; quickFillValues returns the values
// in this order.
const QuickFillField kQuickFillFields[7] = {
    {"Street", "txtStreet"}, {"SecondAddress", "txtSecondAddress"}, {"City", "txtCity"},
    {"Province", "txtProv"}, {"Postal", "txtPostal"},               {"Phone", "txtPhone"},
    {"Country", "txtCountry"},
};

platform::RecordsetDef browseSet() {
    platform::RecordsetDef def;
    def.table = "People";
    // kFullName carries no alias of its own, because peopleNamed uses the bare expression in its
    // WHERE clause; the alias is added only here.
    def.columns = QStringLiteral(
                      "PeopleID, LastName, FirstName, SpouseFirst, SpouseLast, SecondAddress, City, Province, "
                      "Country, Phone, Mobile, Email, Business, Postal, BirthMonth, BirthDate, BirthYear, AnnMonth, "
                      "AnnDate, AnnYear, Street, Gender, Notes, %1, %2")
                      .arg(kCompleteAnn, kFullName + QStringLiteral(" AS FullName"));
    def.keyColumn = "PeopleID";
    return def;
}

platform::ListQuery peopleInNameOrderQuery(std::initializer_list<QByteArrayView> genders) {
    // FullName, with its parts joined as the list reads them.
    return shared::everyoneQuery(genders.size() != 0 ? "LastName, FirstName, Gender" : "LastName, FirstName",
                                 QLatin1StringView(", "), genders);
}

platform::ListRows peopleInNameOrder(platform::Database& db, std::initializer_list<QByteArrayView> genders) {
    return platform::readListRows(db, peopleInNameOrderQuery(genders));
}

// No gender filter, so the quick-fill rows are in the same order as the browse set's list.
platform::ListQuery quickFillQuery() { return peopleInNameOrderQuery(); }

platform::ListRows quickFillEntries(platform::Database& db) { return platform::readListRows(db, quickFillQuery()); }

namespace {

// The values of these columns of the person's row; nothing when there is no such person.
std::optional<QVariantList> columnsOf(platform::Database& db, qint64 peopleId, const QStringList& columns) {
    // The column names are joined into the SQL text and come only from the two field tables; the
    // key is a bound value.
    platform::Statement st(db, QStringLiteral("SELECT %1 FROM People WHERE PeopleID = ?").arg(columns.join(", ")),
                           {peopleId});
    // No row for this PeopleID gives nothing rather than an empty list.
    if (!st.step()) return std::nullopt;
    QVariantList values;
    for (int i = 0; i < st.columnCount(); ++i) values << st.value(i);
    return values;
}

}  // namespace

std::optional<QStringList> quickFillValues(platform::Database& db, qint64 peopleId) {
    QStringList columns;
    for (const QuickFillField& f : kQuickFillFields) columns << QString::fromLatin1(f.column);
    const std::optional<QVariantList> row = columnsOf(db, peopleId, columns);
    if (!row) return std::nullopt;
    QStringList values;
    for (const QVariant& value : *row) values << value.toString();
    return values;
}

std::optional<QVariantList> savedFieldsOf(platform::Database& db, qint64 peopleId) {
    QStringList columns;
    for (const SavedField& f : kSavedFields) columns << QString::fromLatin1(f.column);
    return columnsOf(db, peopleId, columns);
}

QSet<qint64> peopleNamed(platform::Database& db, const QString& fullName) {
    QSet<qint64> keys;
    const QString sql = QStringLiteral("SELECT PeopleID FROM People WHERE %1 = ? COLLATE %2")
                            .arg(kFullName, QLatin1String(platform::kNameCollation));
    platform::Statement st(db, sql, {fullName});
    while (st.step()) keys.insert(st.value(0).toLongLong());
    return keys;
}

QString recordCounter(int position, int count) {
    return QStringLiteral(" %1 of %2 people").arg(position).arg(count);
}

}  // namespace personEditor

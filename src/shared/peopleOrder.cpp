#include "peopleOrder.h"

#include "platform/database.h"

#include <QString>
#include <optional>

namespace shared {

namespace {

// Besides the order, each index holds the columns the name lists show and
// filter on, so a list of 50,000 names is read from the index alone instead
// of looking up every person's row.
const char* const kListedColumns = "LastName, FirstName, Gender";

QString indexStatement(const char* name, const char* order) {
    return QStringLiteral("CREATE INDEX %1 ON People (%2, %3)").arg(QLatin1String(name), QLatin1String(order),
                                                                   QLatin1String(kListedColumns));
}

// A file may hold an index of this name from before it listed the columns:
// that one is replaced.
void keepIndex(platform::Database& db, const char* name, const char* order) {
    const QString wanted = indexStatement(name, order);
    const QVariant stored = db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?"),
                                      {QString::fromLatin1(name)});
    if (stored.toString() == wanted) return;
    platform::Transaction change(db);
    if (stored.isValid()) db.exec(QStringLiteral("DROP INDEX %1").arg(QLatin1String(name)));
    db.exec(wanted);
    change.commit();
}

}  // namespace

platform::ListRows readEveryone(platform::Database& db, const QString& columns, QLatin1StringView separator,
                                std::initializer_list<QByteArrayView> kinds) {
    const auto read = [&](const char* table) {
        return platform::readListRows(db, QStringLiteral("SELECT PeopleID, %1 FROM %2").arg(columns, QLatin1String(table)),
                                      separator, kinds, platform::RowOrder::ByName);
    };
    if (platform::notWritten(db.path()) != platform::NotWritten::Damaged) return read("People");
    std::optional<platform::ListRows> indexed, unindexed;
    try {
        indexed = read("People");
    } catch (const platform::DamagedFileError&) {
    }
    try {
        unindexed = read("People NOT INDEXED");
    } catch (const platform::DamagedFileError&) {
        if (!indexed) throw;
    }
    if (!indexed || (unindexed && unindexed->size() > indexed->size())) return std::move(*unindexed);
    return std::move(*indexed);
}

void indexPeopleOrders(platform::Database& db) {
    keepIndex(db, "PeopleByFirstName", kFirstNameOrder);
    keepIndex(db, "PeopleByLastName", kLastNameOrder);
}

}  // namespace shared

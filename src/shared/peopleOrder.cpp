#include "peopleOrder.h"

#include "platform/data/database.h"

#include <QString>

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

// How long dropping an index waits for another program's lock on the file
// before it gives up until the next start.
constexpr int kDropWaitMs = 250;

// An index no query reads any longer is dropped from a file that holds it.
// It is no loss where another program's lock holds the change up: the
// start goes on, and the next one tries again.
void dropUnusedIndex(platform::Database& db, const char* name) {
    const QVariant held = db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"),
                                    {QString::fromLatin1(name)});
    if (!held.isValid()) return;
    const platform::ShortLockWait briefly(db, kDropWaitMs);
    try {
        platform::Transaction change(db);
        db.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(name)));
        change.commit();
    } catch (const platform::DbError&) {
    }
}

}  // namespace

platform::ListQuery everyoneQuery(const QString& columns, QLatin1StringView separator,
                                  std::initializer_list<QByteArrayView> kinds) {
    platform::ListQuery query{QStringLiteral("SELECT PeopleID, %1 FROM People").arg(columns), separator, {},
                              platform::RowOrder::ByName};
    for (QByteArrayView kind : kinds) query.kinds.push_back(kind.toByteArray());
    return query;
}

void indexPeopleOrders(platform::Database& db) {
    keepIndex(db, "PeopleByLastName", kLastNameOrder);
    dropUnusedIndex(db, "PeopleByFirstName");
}

}  // namespace shared

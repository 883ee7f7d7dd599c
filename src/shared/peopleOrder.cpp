#include "peopleOrder.h"

#include "platform/database.h"

#include <QString>

namespace shared {

void indexPeopleOrders(platform::Database& db) {
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS PeopleByFirstName ON People (%1)").arg(kFirstNameOrder));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS PeopleByLastName ON People (%1)").arg(kLastNameOrder));
}

}  // namespace shared

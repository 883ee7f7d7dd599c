#pragma once
// The index that the lists of people are read from: it holds every person's
// key and the columns the lists show, so a list of everyone reads the index
// alone rather than every person's row. The program puts the names in order
// itself; the index keeps SQLite's own order.

#include "platform/data/listRows.h"

#include <QString>

namespace platform {
class Database;
}

namespace shared {

// The terms of the index: the joined names in last-name order ("Smith,
// Ann"), then the key.
inline constexpr const char* kLastNameOrder = "(ifnull(LastName,'') || ifnull(FirstName,'')) COLLATE NOCASE, PeopleID";

// The query of a list of everyone (platform::readListRows), in name order:
// the columns after the key, read from People through an index.
platform::ListQuery everyoneQuery(const QString& columns, QLatin1StringView separator,
                                  std::initializer_list<QByteArrayView> kinds = {});

// Makes the index where the database has it not yet, or has it in an older
// form (a file made before it was, or before it held the listed names), and
// drops the index of first-name order, which no list reads any longer.
void indexPeopleOrders(platform::Database& db);

}  // namespace shared

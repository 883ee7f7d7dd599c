#pragma once
// The indexes that the lists of people are read from: each holds every
// person's key and the columns the lists show, so a list of everyone reads
// the index alone rather than every person's row. The program puts the names
// in order itself; the indexes keep SQLite's own order.

#include "platform/listRows.h"

#include <QString>

namespace platform {
class Database;
}

namespace shared {

// The terms of the two indexes: the joined names in first-name order ("Ann
// Smith") and last-name order ("Smith, Ann"), then the key.
inline constexpr const char* kFirstNameOrder = "(ifnull(FirstName,'') || ifnull(LastName,'')) COLLATE NOCASE, PeopleID";
inline constexpr const char* kLastNameOrder = "(ifnull(LastName,'') || ifnull(FirstName,'')) COLLATE NOCASE, PeopleID";

// The same two orders as names sort (see platform::NameCollator), for a
// query that orders people in SQL; the lists of everyone are put in order
// by the program.
inline constexpr const char* kFirstNameSort = "(ifnull(FirstName,'') || ifnull(LastName,'')) COLLATE NAMES, PeopleID";
inline constexpr const char* kLastNameSort = "(ifnull(LastName,'') || ifnull(FirstName,'')) COLLATE NAMES, PeopleID";

// The rows of a list of everyone (platform::readListRows): the query's
// columns after the key, read from People through an index, and past a
// damaged page (platform::readPastDamage).
platform::ListRows readEveryone(platform::Database& db, const QString& columns, QLatin1StringView separator,
                                std::initializer_list<QByteArrayView> kinds = {});

// Makes the two indexes where the database has them not yet, or has them in
// an older form (a file made before they were, or before they held the
// listed names).
void indexPeopleOrders(platform::Database& db);

}  // namespace shared

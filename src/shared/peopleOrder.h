#pragma once
// The two orders the lists of people are read in, and the indexes that keep
// them ready, so that no list of people is sorted when it opens.

namespace platform {
class Database;
}

namespace shared {

// First-name order ("Ann Smith") and last-name order ("Smith, Ann"): the
// joined names without regard to letter case, the key last so people of the
// same name keep a fixed order. A joined text has no collation of its own:
// the order states it. Written as the indexes are, so SQLite reads them from
// the indexes.
inline constexpr const char* kFirstNameOrder = "(ifnull(FirstName,'') || ifnull(LastName,'')) COLLATE NOCASE, PeopleID";
inline constexpr const char* kLastNameOrder = "(ifnull(LastName,'') || ifnull(FirstName,'')) COLLATE NOCASE, PeopleID";

// Makes the two indexes where the database has them not yet, or has them in
// an older form (a file made before they were, or before they held the
// listed names).
void indexPeopleOrders(platform::Database& db);

}  // namespace shared

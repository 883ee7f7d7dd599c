#pragma once
// The orders of the lists of people written as SQL, for tests that compare a
// list with what SQLite orders through the program's collation of names.

inline constexpr const char* kFirstNameSort = "(ifnull(FirstName,'') || ifnull(LastName,'')) COLLATE NAMES, PeopleID";
inline constexpr const char* kLastNameSort = "(ifnull(LastName,'') || ifnull(FirstName,'')) COLLATE NAMES, PeopleID";

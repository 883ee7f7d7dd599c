#pragma once
// The statistics tables, the couples' empty date parts, and the day-of-month check.

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace platform {
class Database;
}

namespace modConvert {

// The statistics tables hold the figures of three charts: TotalAnn the
// couples by wedding month, TotalBirthdays the people by birth month,
// TotalAge the people by age class in this year. Only the charts read them.
//
// They are counted where they are read, on the window's thread, each time
// the charts open (CountStatistics): that alone keeps them true to the file
// whoever changed it (this program, another, the sqlite3 shell) and in
// whatever year. The count reads covering indexes of the People columns it
// groups (IndexStatistics, made by the first count on a file that lacks
// them, about 0.5 s at 500,000 people; Ann, 3 couples to 10 people, is
// read whole): the three together
// take some 25 ms at 50,000 people and 30 ms at 500,000, most of it the
// commit; without them, a scan of everyone for each column (0.7 s at
// 500,000 people). Figures that did not change are not written, so an
// opening with nothing new writes nothing.
//
// A Total of -1 on every row of a table is a mark: not counted since a
// change. An editor's leaving marks the tables it may have changed (one
// quick statement each) and counts nothing; the next count replaces the
// marks. A mark that could not be written (another program's lock outlasting
// the wait, a file that takes no change) loses nothing: the charts count all
// the same. Where the count cannot write the file, the charts show the
// figures counted and the tables stay as they were.

// Rebuild the statistics tables from People and Ann, each in one transaction.
void TotalAnn();
void TotalBirthdays();
void TotalAge();
// All three, as after a change to many people.
void RebuildStatistics();
// A page's leaving marks the tables of these rebuilds as not counted: at
// once, or once the check of the whole file has ended while it runs (a mark
// is a change, and waits for it; the user does not). A file that cannot be
// written keeps its old figures, and the page still closes.
void RebuildWhenChecked(const QList<void (*)()>& rebuilds);

// What the charts show of the statistics tables, just counted.
struct CountedStatistics {
    // The tables whose figures could not be written: each one's rows, key
    // and total, in the table's order. Empty where the file holds them.
    QMap<QString, QList<QVariantList>> unwritten;
};
// Counts the three tables from People and Ann and writes the totals that
// differ, in one transaction that waits for another program's lock a
// moment only. Throws DbError where People, Ann or a table cannot be read.
CountedStatistics CountStatistics();

// The indexes the count reads (each column's values apart, letter case
// kept): made where missing, inside the caller's transaction or in one of
// their own; where the file takes no
// change, or another program's lock outlasts the wait, the count reads the
// tables instead.
void IndexStatistics(platform::Database& db);
// Whether the file holds them all.
bool StatisticsIndexed(platform::Database& db);

// Turns empty AnnMonth, AnnDate and AnnYear texts of every couple into Null:
// in a transaction of its own, or on a connection inside the caller's.
void AnnConvert();
void AnnConvert(platform::Database& db);

// Empty when the day fits the month, else the message to show
// ("February 30 is not valid. Please try again.").
QString CheckDayOfMonth(const QString& month, const QString& day);

// The counting behind the rebuilds.

// "March" gives "Mar"; anything but a full month name exactly as written
// (other letter case, blanks, a short name, Null) gives the empty text.
QString MonthKey(const QVariant& monthName);
// The age class of TotalAge: "<10" (negative ages too), "10-19" ... "80-89", ">89".
QString AgeClass(int age);
// The age reached during `year` by someone born in `birthYear`; nothing when
// the birth year is Null or not a whole number.
std::optional<int> AgeInYear(const QVariant& birthYear, int year);
// The number of values per key over groups of equal values, each with how
// many there are; values whose key is empty are not counted.
QMap<QString, int> CountGroupsByKey(const QList<QPair<QVariant, int>>& groups,
                                    const std::function<QString(const QVariant&)>& keyOf);

}  // namespace modConvert

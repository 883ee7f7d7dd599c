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

// Rebuild the statistics tables from People and Ann, each in one transaction.
void TotalAnn();
void TotalBirthdays();
void TotalAge();
// All three, as after a change to many people.
void RebuildStatistics();
// A page's leaving rebuilds these: at once, or once the check of the whole
// file has ended while it runs (a rebuild is a change, and waits for it;
// the user does not). Their tables are first marked in the file as not
// counted, in one quick transaction on the window's thread; then they are
// counted on a thread of their own, in one transaction that the program's
// end rolls back, so that the end waits for no count over everyone and the
// mark stays until a count is in (RebuildStaleStatistics). While the program
// ends, they are only marked. A file that cannot be written keeps its old
// figures, and the page still closes.
void RebuildWhenChecked(const QList<void (*)()>& rebuilds);
// Told as the program begins (false) and as its end begins (true).
void ProgramEnding(bool ending);
// Waits for a count under way, then counts again each statistics table still
// marked as not counted, on its thread, the window going on meanwhile; a
// reader of the tables calls it first.
void RebuildStaleStatistics();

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

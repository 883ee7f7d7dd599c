#pragma once
// The rows the special occasions page reads: the people born in a month and
// the couples married in a month, each month's rows in the order of their
// day, read in one query each.

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace platform {
class Database;
}

namespace occasions {

struct BirthRow {
    qint64 peopleId = 0;
    QVariant firstName, lastName, gender, birthMonth, birthDate, birthYear;
};

struct AnnRow {
    qint64 annId = 0;
    QVariant spouse1Id, spouse2Id;
    QVariant spouse1First, spouse1Last, spouse2First, spouse2Last;
    QVariant annMonth, annDate, annYear;
};

// The people whose BirthMonth is exactly month (letter case counts), by day.
QList<BirthRow> birthdaysIn(platform::Database& db, const QString& month);
// Every person, by month name and then by day (the printout).
QList<BirthRow> allBirthdays(platform::Database& db);
std::optional<BirthRow> person(platform::Database& db, qint64 peopleId);
qint64 peopleCount(platform::Database& db);

QList<AnnRow> anniversariesIn(platform::Database& db, const QString& month);
QList<AnnRow> allAnniversaries(platform::Database& db);
std::optional<AnnRow> couple(platform::Database& db, qint64 annId);

}  // namespace occasions

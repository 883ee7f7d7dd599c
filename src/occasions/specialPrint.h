#pragma once
// The printed special events: for one month or for January to December, a
// month heading, the month's birthdays and then its anniversaries, with the
// current date on top and the ages and years married when asked for. Drawn
// on the program's printer; the caller shows the printer dialog first and
// ends the document afterwards.

#include "occasionRows.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace occasions {

struct SpecialPrintout {
    bool allMonths = false;
    QString month;         // the month printed when not all months
    bool withDate = false;
    bool withAges = false;  // ages and years married
    QDateTime now;
};

// The entry line texts after their leading "Birthdays:" or tabs.
QString printedBirthday(const BirthRow& row, bool withAge, const QDateTime& now);
QString printedAnniversary(const AnnRow& row, bool withYears, const QDateTime& now);

// Prints every row of people and couples (each ordered by month name, then
// by day) that falls in the printed months. Throws when a date cannot be
// formed or the printer fails.
void printSpecialEvents(const SpecialPrintout& what, const QList<BirthRow>& people, const QList<AnnRow>& couples);

}  // namespace occasions

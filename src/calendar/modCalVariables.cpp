/*
 * Defines the calendar state shared across pages, each variable starting at the value it is given
 * here.
 */
#include "modCalVariables.h"

int gYear = 0;
int gMonth = 0;
QString gMonthName;
int gFirstWeekday = 1;
int gDaysInMonth = 0;
QList<QDate> gCellDates;
QDate gSelectedDate;
QString gDateText;
int gDayCellIndex = 0;
QList<qint64> gEventIDs;

namespace calendar {
// Puts every variable back to its starting value above, including Sunday as the first weekday.
void resetCalendarState() {
    gYear = gMonth = 0;
    gMonthName.clear();
    gFirstWeekday = 1;
    gDaysInMonth = 0;
    gCellDates.clear();
    gSelectedDate = QDate();
    gDateText.clear();
    gDayCellIndex = 0;
    gEventIDs.clear();
}
}  // namespace calendar

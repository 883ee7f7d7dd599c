#pragma once
// The calendar's state, shared by the calendar page, the event editor and
// the printout: the shown month, the dates of its day cells, and the day the
// user last clicked with the keys of its events in list order. It outlives
// the page; loading the page sets the shown month afresh.

#include <QDate>
#include <QList>
#include <QString>

extern int gYear;
extern int gMonth;
extern QString gMonthName;
extern int gFirstWeekday;  // 1 = Sunday
extern int gDaysInMonth;
// The date of each of the 37 cells: the previous month's days before the
// 1st, no date after the month's last day.
extern QList<QDate> gCellDates;
extern QDate gSelectedDate;
extern QString gDateText;      // "March 5, 2026"
extern int gDayCellIndex;
extern QList<qint64> gEventIDs;  // the keys of gSelectedDate's events, in list order

namespace calendar {
void resetCalendarState();
}

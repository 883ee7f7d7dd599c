#pragma once
// The table Reminders: one row per event on one date. The event editor is
// its only writer; the calendar page, its pop-up, the printout and the
// reminder check (which has its own reads) read it. Every routine opens its own connection, so it
// always sees the table as it is now.
//
// Dates are stored as "YYYY-MM-DD" and times as "HH:MM:SS" or Null. Rows of
// a month are found by the month's English name, so the rows of that month
// in every year form one group; readers keep the rows whose date they need.
// Rows with equal times keep one order in every statement (by ID last), so a
// list position read from one statement names the same row in the next.

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <memory>
#include <optional>

namespace platform {
class Database;
}

namespace calendar {

struct EventRow {
    qint64 id = 0;
    QString month;
    QDate date;                   // invalid when the stored text is no plain date
    QString event;                // empty for Null
    std::optional<QTime> time;
    std::optional<QString> notes;
};

// The month group: every row whose Month is the name, untimed rows first,
// then by time.
QList<EventRow> monthGroup(platform::Database& db, const QString& monthName);
// The rows of one date within its month group, in the group's order.
QList<EventRow> dayEvents(platform::Database& db, const QString& monthName, const QDate& date);
// Every row by date (the printed list); rows of one date in the order they were added.
QList<EventRow> eventsByDate(platform::Database& db);

// Writes. A new row gets its key from the database; an edit changes only the
// event, the notes and the time.
qint64 addEvent(platform::Database& db, const QString& monthName, const QDate& date, const QString& event,
                const std::optional<QString>& notes, const std::optional<QTime>& time);
void editEvent(platform::Database& db, qint64 id, const QString& event, const std::optional<QString>& notes,
               const std::optional<QTime>& time);
void deleteEvent(platform::Database& db, qint64 id);

// A fresh connection to the program's database.
std::unique_ptr<platform::Database> openEvents();

}  // namespace calendar

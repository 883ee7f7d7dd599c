#pragma once
// Dates as iCalendar (RFC 5545), for the desktop's calendar programs: every
// birthday and wedding anniversary as a yearly all-day event, every calendar
// event on its day, with the alarms a reminder set-up asks for. The
// components are built and written by libical. What the dates are made of
// (the rows of a book) is the pages' mapping (exchange/calendarDates.h).

#include "platform/data/fileBeside.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>
#include <vector>

class QIODevice;

namespace platform::exchange {

// A reminder the set-up asks for, for one kind of date: none, on the one day
// N days before, or on every day from N days before to the day itself.
struct ReminderAhead {
    enum class Mode { None, OneDay, Repeated };
    Mode mode = Mode::None;
    int days = 0;
    bool operator==(const ReminderAhead&) const = default;
};

struct ReminderSetup {
    ReminderAhead birthdays, anniversaries, events;
};

// A day that comes back every year: month and day, and the year it began
// where that is known.
struct YearlyDay {
    int month = 0;
    int day = 0;
    std::optional<int> year;
};

struct Birthday {
    qint64 id = 0;
    QString title;  // what the calendar shows: whose birthday it is
    YearlyDay date;
};

struct Anniversary {
    qint64 id = 0;
    QString title;  // what the calendar shows: whose wedding anniversary it is
    YearlyDay date;
};

struct CalendarEvent {
    qint64 id = 0;
    QDate date;
    std::optional<QTime> time;  // none: all day
    QString title;
    QString notes;
};

// Everything the calendar file holds.
struct CalendarDates {
    std::vector<Birthday> birthdays;
    std::vector<Anniversary> anniversaries;
    std::vector<CalendarEvent> events;
    ReminderSetup reminders;
    // The book's identity, from which every UID is made.
    QString book;
};

// The calendar, written whole, as a first export: `stamp` is the moment of
// the export (DTSTAMP, and LAST-MODIFIED), every event at SEQUENCE 0.
QByteArray calendarText(const CalendarDates& dates, const QDateTime& stamp = QDateTime::currentDateTimeUtc());
// The same, written to a device; false where it could not be written.
bool writeCalendar(const CalendarDates& dates, QIODevice& out,
                   const QDateTime& stamp = QDateTime::currentDateTimeUtc());

// Writes the calendar of a database to the target, beside it and renamed
// into place (writeBesideThrough), each event at the revision the exports of
// that database gave it: SEQUENCE 0 when it is first written and one more
// each time its content differs from what the last export wrote (a change
// back to an earlier content too), LAST-MODIFIED the moment of the export
// that first wrote its content. What each export wrote is kept in the user's
// state folder (calendarRevisionsFile), replaced whole once the target is in
// place, so an export that fails or is cut short moves no revision; kept
// records that are missing or cannot be read start every event at 0 and never
// fail the export. Every export of a database, on any thread, goes through
// here and waits for one under way.
BackupResult writeCalendarFile(const QString& database, const CalendarDates& dates, const QString& target,
                               const QDateTime& stamp = QDateTime::currentDateTimeUtc());
// Where the revisions of a database's events are kept.
QString calendarRevisionsFile(const QString& database);

// A digest of everything the calendar would hold but the moment it was
// written and the revisions: two exports with the same digest hold the same
// events.
QByteArray calendarDigest(const CalendarDates& dates);

// The unique identities of the events, from the book's identity (the
// CalendarDates' book) and the row's key and kind.
QString birthdayUid(const QString& book, qint64 peopleId);
QString anniversaryUid(const QString& book, qint64 annId);
QString eventUid(const QString& book, qint64 reminderId);

}  // namespace platform::exchange

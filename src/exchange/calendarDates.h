#pragma once
// The dates of a book as the calendar file holds them: the birthdays of
// People, the wedding anniversaries of Ann, the events of Reminders, and the
// alarms of the reminder set-up in Options. The file itself is written by
// the exchange room (platform/exchange/icalendar.h).

#include "platform/exchange/calendarFile.h"
#include "platform/exchange/icalendar.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace platform {
class Database;
}

namespace exchange {

using platform::exchange::CalendarDates;
using platform::exchange::ReminderAhead;
using platform::exchange::YearlyDay;

// A month name as the database stores it ("January" to "December", letter
// case as written): 1 to 12, or 0.
int monthNumber(const QString& name);

// A yearly day from the stored month name, day and year texts; none where the
// month or day is missing or the month has no such day (29 February counts).
std::optional<YearlyDay> yearlyDay(const QString& month, const QString& day, const QString& year);

// A couple's names as the calendar titles them: "Ann and Bob Smith" where the
// surnames agree, otherwise "Ann Smith and Bob Jones".
QString coupleNames(const QString& first1, const QString& last1, const QString& first2, const QString& last2);

// The calendar's titles of the yearly days say what they are, as the
// desktop calendars' own birthday calendars title them: "Ann Lee's
// birthday", "Ann and Bob Smith's wedding anniversary".
QString birthdayTitle(const QString& name);
QString anniversaryTitle(const QString& couple);

// What the reminder set-up asks for one kind, from its four stored settings
// (activity flag, one-day flag, repeated flag, day count; Null where unset).
ReminderAhead reminderAhead(const QVariant& active, const QVariant& once, const QVariant& many, const QVariant& days);

// Reads the dates in slices, each a short read of its own, so that a caller
// on the window's thread can let the window go on between slices and no
// change waits long for the read. The rows of each table are read in key order.
class CalendarReader : public platform::exchange::CalendarSource {
public:
    explicit CalendarReader(int rowsPerSlice = 4000) : m_rowsPerSlice(rowsPerSlice) {}
    // Reads the next slice; true once everything is read.
    bool readSlice(platform::Database& db) override;
    CalendarDates& dates() override { return m_dates; }

private:
    int m_rowsPerSlice;
    int m_table = 0;
    qint64 m_after = -1;
    CalendarDates m_dates;
};

// All the dates of the database, read at once. `identityKept` is told
// whether the book could keep its identity (bookIdentity): where it could
// not, the UIDs are this read's own.
CalendarDates readCalendarDates(platform::Database& db, bool* identityKept = nullptr);

}  // namespace exchange

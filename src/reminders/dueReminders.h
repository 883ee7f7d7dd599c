#pragma once
// Which reminders are due today: days to go, the due test, the scan of
// people, couples and events for each kind, and the texts of the details.
// Plain functions over a database connection; no window.

#include "reminderSettings.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <optional>

namespace reminders {

// Days from today to a birthday or anniversary on day `day` of month `month`
// of this year: a day past the end of its month carries into the next month
// (29 February is 1 March in a year without it), and in December a January
// date is counted in the next year. Negative once the day has passed.
// Nothing when the month name is not one of "January" to "December" (exact
// case) or the day is not a whole number from 1 to 31.
std::optional<qint64> daysToGo(const QVariant& month, const QVariant& day, const QDate& today);
// Days from today to a calendar event: the year and day of its date with the
// month of its month name, carried as above, in the event's own year.
std::optional<qint64> eventDaysToGo(const QVariant& month, const QVariant& date, const QDate& today);

enum class Due { No, OneDay, Repeated };
// One day only: active, one-day flag and d equal to the day count; else
// repeated: active, repeated flag and 0 <= d <= the day count. Null fails.
Due dueTest(const KindSettings& s, qint64 d);

// The row of the notice list for a kind (" Birthday coming up").
QString noticeRow(Kind kind);
// The clip of a kind, relative to the program folder ("notices/hapbirth.wav").
QString clipFile(Kind kind);

// Whether at least one row of each kind is due. Rows whose month or day is
// Null or cannot be read are passed over.
std::array<bool, 3> dueKinds(platform::Database& db, const ReminderSettings& s, const QDate& today);

// Everything the details of a clicked kind show.
struct Details {
    QStringList rows;               // in collected order
    std::optional<QString> explain; // set when at least one row is due
};
Details dueDetails(platform::Database& db, Kind kind, const ReminderSettings& s, const QDate& today);

// A detail row: the name part alone (one day only, or repeated with N = 0),
// else "In " and the days to go in two places, then " days (today) - ",
// " day - " or " days - ", then the name part.
QString detailRow(Due due, int dayCount, qint64 d, const QString& name);
// The sentence that states the kind's settings.
QString explanation(Kind kind, Due due, int dayCount);

// The detail list's order: without regard to case, equal rows side by side.
void sortDetailRows(QStringList& rows);

}  // namespace reminders

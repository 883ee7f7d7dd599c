/*
 * Turns the rows of People, Ann, Reminders and Options into the calendar's dates.
 * CalendarReader::readSlice walks the tables in the order of the Table enum, reading up to
 * m_rowsPerSlice rows per call by key after m_after. It finishes with Options, which gives the
 * three reminder kinds. The helpers check each row: a month name and a day that fit the month, a
 * year from 1 to 9999, an ISO date and an optional time. A row that fails a check is left out.
 * readCalendarDates runs the reader to the end with its identity made first.
 */
#include "calendarDates.h"

#include "exchange/bookIdentity.h"

#include "platform/data/database.h"

#include <QDate>
#include <QTime>

namespace exchange {

namespace {

const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};

// The days a month can have, 29 February counted.
int mostDays(int month) { return month == 2 ? 29 : QDate(2001, month, 1).daysInMonth(); }

// A Null setting counts as false.
bool isTrue(const QVariant& flag) { return !flag.isNull() && flag.toBool(); }

// Both parts and the result are trimmed, so a missing part leaves no stray space: "Ann" and ""
// give "Ann".
QString joined(const QString& a, const QString& b) {
    return (a.trimmed() + QLatin1Char(' ') + b.trimmed()).trimmed();
}

// Text that is not a whole number, or lies outside 1 to 9999, gives no year: " 1975 " gives 1975,
// "0" none.
std::optional<int> yearOf(const QString& text) {
    bool ok = false;
    const int year = text.trimmed().toInt(&ok);
    if (!ok || year < 1 || year > 9999) return std::nullopt;
    return year;
}

QString textAt(const platform::Statement& st, int i) { return QString::fromUtf8(st.text(i)); }

// m_table holds one of these as an int stepped by ++; the first three index kSlices.
enum Table { PeopleTable, AnnTable, RemindersTable, OptionsTable, Done };

}  // namespace

// The match is exact and case-sensitive: "march" gives 0.
int monthNumber(const QString& name) {
    for (int i = 0; i < 12; ++i)
        if (name == QLatin1String(kMonths[i])) return i + 1;
    return 0;
}

std::optional<YearlyDay> yearlyDay(const QString& month, const QString& day, const QString& year) {
    const int m = monthNumber(month);
    bool ok = false;
    const int d = day.trimmed().toInt(&ok);
    // A bad year keeps the day: "February", "29", "x" give {2, 29, no year}.
    if (m == 0 || !ok || d < 1 || d > mostDays(m)) return std::nullopt;
    return YearlyDay{m, d, yearOf(year)};
}

QString coupleNames(const QString& first1, const QString& last1, const QString& first2, const QString& last2) {
    // Only a non-empty shared surname is given once: "Ann" "Smith" and "Bob" "Smith" give "Ann and
    // Bob Smith".
    if (!last1.isEmpty() && last1 == last2)
        return QStringLiteral("%1 and %2").arg(first1.trimmed(), joined(first2, last2));
    return QStringLiteral("%1 and %2").arg(joined(first1, last1), joined(first2, last2));
}

QString birthdayTitle(const QString& name) { return QStringLiteral("%1's birthday").arg(name); }

QString anniversaryTitle(const QString& couple) { return QStringLiteral("%1's wedding anniversary").arg(couple); }

ReminderAhead reminderAhead(const QVariant& active, const QVariant& once, const QVariant& many, const QVariant& days) {
    bool ok = false;
    const int n = days.toInt(&ok);
    // An inactive kind, a Null or unparsable count, or a count outside 0 to 30 gives the default
    // ReminderAhead.
    if (!isTrue(active) || days.isNull() || !ok || n < 0 || n > 30) return {};
    // A kind with both modes set is due on every day of the repeated one.
    if (isTrue(many)) return {ReminderAhead::Mode::Repeated, n};
    if (isTrue(once)) return {ReminderAhead::Mode::OneDay, n};
    return {};
}

bool CalendarReader::readSlice(platform::Database& db) {
    static const char* const kSlices[] = {
        "SELECT PeopleID, FirstName, LastName, BirthMonth, BirthDate, BirthYear FROM People "
        "WHERE PeopleID > ? ORDER BY PeopleID LIMIT ?",
        "SELECT AnnID, Spouse1First, Spouse1Last, Spouse2First, Spouse2Last, AnnMonth, AnnDate, AnnYear FROM Ann "
        "WHERE AnnID > ? ORDER BY AnnID LIMIT ?",
        "SELECT ID, Date, Time, Event, Notes FROM Reminders WHERE ID > ? ORDER BY ID LIMIT ?",
    };
    if (m_table == Done) return true;
    // The identity is made on the first slice unless the caller already set it.
    if (m_dates.book.isEmpty()) m_dates.book = bookIdentity(db).id.toString(QUuid::WithoutBraces);
    if (m_table == OptionsTable) {
        platform::Statement st(db, QStringLiteral("SELECT BirthAudio, BirthOnce, BirthMany, BirthLength, AnnAudio, AnnOnce, "
                                        "AnnMany, AnnLength, CalAudio, CalOnce, CalMany, CalLength FROM Options LIMIT 1"));
        if (st.step()) {
            ReminderAhead* kinds[3] = {&m_dates.reminders.birthdays, &m_dates.reminders.anniversaries,
                                       &m_dates.reminders.events};
            // The Options columns come in fours per kind, so kind k reads columns 4k to 4k+3:
            // events read 8 to 11.
            for (int k = 0; k < 3; ++k)
                *kinds[k] = reminderAhead(st.value(4 * k), st.value(4 * k + 1), st.value(4 * k + 2), st.value(4 * k + 3));
        }
        m_table = Done;
        return true;
    }
    const platform::ReadTransaction read(db);
    platform::Statement st(db, QString::fromLatin1(kSlices[m_table]), {m_after, m_rowsPerSlice});
    int rows = 0;
    while (st.step()) {
        ++rows;
        // The key advances on every row, skipped ones too, so the next slice starts after the last
        // row read.
        m_after = st.integer(0);
        if (m_table == PeopleTable) {
            if (auto day = yearlyDay(textAt(st, 3), textAt(st, 4), textAt(st, 5)))
                m_dates.birthdays.push_back({m_after, birthdayTitle(joined(textAt(st, 1), textAt(st, 2))), *day});
        } else if (m_table == AnnTable) {
            if (auto day = yearlyDay(textAt(st, 5), textAt(st, 6), textAt(st, 7)))
                m_dates.anniversaries.push_back(
                    {m_after,
                     anniversaryTitle(coupleNames(textAt(st, 1), textAt(st, 2), textAt(st, 3), textAt(st, 4))),
                     *day});
        } else {
            const QDate date = QDate::fromString(textAt(st, 1), Qt::ISODate);
            if (!date.isValid()) continue;
            std::optional<QTime> time;
            if (const QString t = textAt(st, 2); !t.isEmpty()) {
                const QTime read = QTime::fromString(t, Qt::ISODate);
                // An invalid time keeps the event, without a time.
                if (read.isValid()) time = read;
            }
            m_dates.events.push_back({m_after, date, time, textAt(st, 3), textAt(st, 4)});
        }
    }
    // A short slice means the table is exhausted, so the keys restart at -1 for the next table. A
    // table whose row count is an exact multiple of the slice size takes one extra, empty slice.
    if (rows < m_rowsPerSlice) {
        ++m_table;
        m_after = -1;
    }
    // This returns false even after the last row table; Options is read on the next call.
    return false;
}

CalendarDates readCalendarDates(platform::Database& db, bool* identityKept) {
    // A slice of 1 << 30 rows brings each table in one slice.
    CalendarReader reader(1 << 30);
    const BookIdentity book = bookIdentity(db);  // made before the read
    // Setting the book here keeps readSlice from calling bookIdentity, which may write, inside the
    // read transaction.
    reader.dates().book = book.id.toString(QUuid::WithoutBraces);
    if (identityKept) *identityKept = book.kept;
    const platform::ReadTransaction read(db);
    while (!reader.readSlice(db)) {
    }
    return std::move(reader.dates());
}

}  // namespace exchange

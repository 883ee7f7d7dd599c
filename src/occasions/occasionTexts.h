#pragma once
// The texts and dates of the special occasions page and its printout, apart
// from any window: list lines, days to go, ages and years married, headings,
// the celebrity-birthdays address. Null fields are invalid QVariants.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

namespace occasions {

// "January" to "December" for 1 to 12; empty for anything else.
QString monthName(int month);
const QStringList& monthNames();

// Whole years from the first moment to the second: the difference of the
// years, less one while the first date's month and day (a day the month
// lacks running on into the next month) still lie ahead in the second
// date's year. Negative when the first moment is the later.
int WholeYearsBetween(const QDateTime& first, const QDateTime& second);

// A date from an English month name, a day and a year written as texts;
// throws std::runtime_error when they do not form a date.
QDate dateFromParts(const QString& month, const QString& day, const QString& year);
// Reads a whole number written in digits (blanks around allowed); throws when it is not one.
int wholeNumber(const QString& text);

// Names as they go into a line, each stored text in its own direction:
// "Ann Lee" and "Ann and Bob".
QString personName(const QVariant& first, const QVariant& last);
QString coupleNames(const QVariant& first1, const QVariant& first2);

// The list lines.
QString birthdayLine(const QString& month, const QVariant& day, const QVariant& first, const QVariant& last);
QString anniversaryLine(const QVariant& month, const QVariant& day, const QVariant& first1, const QVariant& first2);
inline const char* const kNoBirthdays = "No birthdays this month";
inline const char* const kNoAnniversaries = "No anniversaries this month";

// Where a birthday or anniversary falls in the shown year: 29 February in a
// year without one falls on 1 March, and the calendar shows 28 February
// without emphasis (substituted).
struct ShownDay {
    QDate date;        // the day the count runs to
    bool substituted;  // 29 February in a year without one
    QDate calendarDay() const { return substituted ? date.addDays(-1) : date; }
};
ShownDay shownDay(int month, int day, int year);

enum class Occasion { Birthday, Anniversary };
// The days-to-go line: n days from today to the occasion; otherYear when the
// calendar shows another year than today's. The subject is a first name or
// a couple as they go into a line.
QString timingLine(Occasion kind, const QString& subject, qint64 n, bool otherYear, int year);

// "He", "She" or the first name (as it goes into a line).
QString pronoun(const QVariant& gender, const QVariant& firstName);
// The age and years-married lines; empty for a birth or wedding still to come
// (a negative count).
QString ageLine(const QString& pronoun, const QString& birthYear, int age);
QString marriageLine(const QString& annYear, int years, int thisYear);
// The birth or wedding date the count runs from (29 February: 1 March).
QDate countedFrom(int month, int day, int year);

QString birthdayHeading(const QVariant& first);
QString anniversaryHeading(const QVariant& first1, const QVariant& last1, const QVariant& first2,
                           const QVariant& last2);

// The celebrity-birthdays page of a day: the base address, the month code
// ("mar"), ".html" and the day ("05") as the fragment.
QString famousMonthCode(const QString& month);
QString famousDayCode(const QString& day);
QUrl famousBirthdaysUrl(const QUrl& base, const QString& month, const QString& day);

}  // namespace occasions

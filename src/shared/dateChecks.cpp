/*
 * Checks the three text parts of a date in a fixed order and returns the message of the first
 * fault, or empty. Month names come from one English table that serves both directions. Numbers
 * are plain digit strings turned into int by WholeValue, and the last check, isFuture, compares
 * the date with the given today.
 */
#include "dateChecks.h"

#include "modConvert.h"

#include <limits>

namespace dateChecks {

namespace {

const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};

const char* const kInvalidValue = " is an invalid value. Please try again.";

bool isFuture(int monthNumber, const QString& day, int year, const QDate& today) {
    // A whole date counts from the first of its month, so February 29 of a
    // year without that day is 1 March.
    if (monthNumber != 0 && !day.isEmpty() &&
        QDate(year, monthNumber, 1).addDays(WholeValue(day).value_or(0) - 1) > today)
        return true;
    // Without a whole date, the month alone decides: with today 10 May 2024, June 2024 is in the
    // future but June 2023 is not. With no month, only the year counts.
    if (monthNumber > today.month() && year >= today.year()) return true;
    return year > today.year();
}

}  // namespace

QStringList MonthNames() {
    QStringList names;
    for (const char* name : kMonths) names << QString::fromLatin1(name);
    return names;
}

QString MonthName(int month) { return month >= 1 && month <= 12 ? QString::fromLatin1(kMonths[month - 1]) : QString(); }

// The comparison is exact, so "january" or " January" gives 0.
int MonthNumber(const QString& month) {
    for (int i = 0; i < 12; ++i)
        if (month == QLatin1String(kMonths[i])) return i + 1;
    return 0;
}

bool IsNumeric(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

std::optional<int> WholeValue(const QString& text) {
    if (!IsNumeric(text)) return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // A digit string too long even for 64 bits fails toLongLong, so it also gives nothing.
    if (!ok || value > std::numeric_limits<qint32>::max()) return std::nullopt;
    return int(value);
}

QString CheckDate(const QString& month, const QString& day, const QString& year, const QDate& today) {
    if (!month.isEmpty() && MonthNumber(month) == 0) return month + QStringLiteral(" is not valid. Please try again.");

    const QString dayOfMonth = modConvert::CheckDayOfMonth(month, day);
    if (!dayOfMonth.isEmpty()) return dayOfMonth;

    // Only numeric years are tested here: "February 29, 2023" fails because 2023 % 4 is 3, while a
    // year such as "20x4" passes on to the digit check below.
    if (month == QLatin1String("February") && day == QLatin1String("29") && !year.isEmpty()) {
        const auto leapYear = WholeValue(year);
        if (leapYear && *leapYear % 4 != 0)
            return QStringLiteral("%1 %2, %3 is not a valid date. Please try again.").arg(month, day, year);
    }

    if (!day.isEmpty() && !IsNumeric(day)) return day + QLatin1String(kInvalidValue);
    if (!year.isEmpty() && !IsNumeric(year)) return year + QLatin1String(kInvalidValue);
    // A number too large for 32 bits counts as 0.
    if (IsNumeric(day)) {
        const int value = WholeValue(day).value_or(0);
        if (value <= 0 || value > 31) return day + QLatin1String(kInvalidValue);
    }
    if (IsNumeric(year)) {
        const int value = WholeValue(year).value_or(0);
        if (value < 1900 || value > 2050) return year + QLatin1String(kInvalidValue);
    }

    // By this point the year is numeric and in range, since the checks above return otherwise, so
    // WholeValue has a value.
    if (!year.isEmpty() && isFuture(MonthNumber(month), day, *WholeValue(year), today))
        return QStringLiteral("That date has not yet occurred. Please try again.");
    return {};
}

}  // namespace dateChecks

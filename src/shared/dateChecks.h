#pragma once
// The checks a birthday or a wedding date passes before it is saved: a month
// name, a day the month has, February 29 only in leap years, numbers in range
// and no date after today. Each of the three parts may be empty.

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace dateChecks {

// "January" to "December".
QStringList MonthNames();

// 1 for "January" to 12 for "December", exactly as written; 0 for anything else.
int MonthNumber(const QString& month);

// "January" for 1 to "December" for 12; empty for any other number.
QString MonthName(int month);

// A number, as the date parts are written: one or more decimal digits and
// nothing else.
bool IsNumeric(const QString& text);
// The value of a numeric text; nothing when it is not numeric or does not
// fit a 32-bit signed integer.
std::optional<int> WholeValue(const QString& text);

// Empty when the date may be saved, else the message for its first fault:
//   "Smarch is not valid. Please try again."            (month name)
//   "February 30 is not valid. Please try again."       (day of the month)
//   "February 29, 2025 is not a valid date. Please try again."
//   "3x is an invalid value. Please try again."         (day, then year: not a number, then out of range)
//   "That date has not yet occurred. Please try again." (after today)
// Every year divisible by 4 is a leap year here, 1900 included, and February
// 29 without a year is accepted. A date without a year is never compared
// with today.
QString CheckDate(const QString& month, const QString& day, const QString& year, const QDate& today);

}  // namespace dateChecks

/*
 * Builds the texts and dates of the special occasions page with no widgets involved. The parsing
 * helpers (wholeNumber, dateFromParts, shownDay, countedFrom) throw std::runtime_error on input
 * that is not a number or date, so callers must catch. The line and heading builders take QVariant
 * fields: null becomes empty text through text(), and names pass through platform::isolated. The
 * count and age helpers turn numbers already computed by the caller into sentences.
 */
#include "occasionTexts.h"

#include "platform/widgets/textDirection.h"
#include "shared/dateChecks.h"

#include <stdexcept>

namespace occasions {

namespace {

QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// Indexed by whether the occasion is an anniversary: false gives birthday, true gives anniversary.
const char* const kWord[2] = {"birthday", "anniversary"};

}  // namespace

const QStringList& monthNames() {
    // Built once on first call and shared by every later call.
    static const QStringList names = dateChecks::MonthNames();
    return names;
}

QString monthName(int month) { return dateChecks::MonthName(month); }

int WholeYearsBetween(const QDateTime& first, const QDateTime& second) {
    const QDate from = first.date();
    const QDate to = second.date();
    int years = to.year() - from.year();
    // Day 1 plus day-1 days lets a missing day roll over: born 29 February 2000, compared in 2023,
    // gives 1 March 2023. Years starts at 23 and drops to 22 before that moment.
    const QDate anniversary = QDate(to.year(), from.month(), 1).addDays(from.day() - 1);
    // The first moment's clock time counts too, so on the day itself the year is only added once
    // that time has passed.
    if (QDateTime(anniversary, first.time()) > second) --years;
    return years;
}

int wholeNumber(const QString& value) {
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    // Blanks are trimmed, so " 12 " reads as 12; "12a" or an empty text throws.
    if (!ok) throw std::runtime_error("not a whole number: " + value.toStdString());
    return n;
}

QDate dateFromParts(const QString& month, const QString& day, const QString& year) {
    // An unknown month gives m of 0, so the day is not read and the resulting date is invalid,
    // which throws.
    const int m = monthNames().indexOf(month) + 1;
    const QDate date(wholeNumber(year), m, m ? wholeNumber(day) : 0);
    if (!date.isValid())
        throw std::runtime_error("not a date: " + (month + " " + day + " " + year).toStdString());
    return date;
}

QString birthdayLine(const QString& month, const QVariant& day, const QVariant& first, const QVariant& last) {
    bool numeric = false;
    const int d = text(day).toInt(&numeric);
    // A numeric day below 10 gets two spaces: "March  5 - Ann Lee" beside "March 12 - Bob Ray". A
    // non-numeric day gets one.
    const QString gap = numeric && d < 10 ? "  " : " ";
    return month + gap + text(day) + " - " + personName(first, last);
}

QString anniversaryLine(const QVariant& month, const QVariant& day, const QVariant& first1, const QVariant& first2) {
    return text(month) + " " + text(day) + " - " + coupleNames(first1, first2);
}

QString personName(const QVariant& first, const QVariant& last) {
    return platform::isolated(first) + " " + platform::isolated(last);
}

QString coupleNames(const QVariant& first1, const QVariant& first2) {
    return platform::isolated(first1) + " and " + platform::isolated(first2);
}

ShownDay shownDay(int month, int day, int year) {
    // Only 29 February in a non-leap year is moved to 1 March; any other impossible day throws.
    if (month == 2 && day == 29 && !QDate::isLeapYear(year)) return {QDate(year, 3, 1), true};
    const QDate date(year, month, day);
    if (!date.isValid()) throw std::runtime_error("not a date in the shown year");
    return {date, false};
}

QString timingLine(Occasion kind, const QString& subject, qint64 n, bool otherYear, int year) {
    const QString what = subject + "'s " + kWord[kind == Occasion::Anniversary];
    // With n = 3, otherYear and year 2025: "Ann's birthday in 2025 is 3 days away." Counts below
    // -1 say "days ago" with the sign removed.
    if (n > 1)
        return otherYear ? what + QStringLiteral(" in %1 is %2 days away.").arg(year).arg(n)
                         : what + QStringLiteral(" is %1 days away.").arg(n);
    if (n == 0) return what + " is today!";
    if (n == 1) return what + " is tomorrow!";
    if (n == -1) return what + " was yesterday.";
    return otherYear ? what + QStringLiteral(" in %1 was %2 days ago.").arg(year).arg(-n)
                     : what + QStringLiteral(" was %1 days ago.").arg(-n);
}

QString pronoun(const QVariant& gender, const QVariant& firstName) {
    // Only the exact texts "Male" and "Female" give a pronoun; anything else, null included, falls
    // back to the name.
    if (!gender.isNull() && gender.toString() == QLatin1String("Male")) return "He";
    if (!gender.isNull() && gender.toString() == QLatin1String("Female")) return "She";
    return platform::isolated(firstName);
}

QString ageLine(const QString& pronoun, const QString& birthYear, int age) {
    if (age < 0) return QString();  // born after today: no age to tell
    const QString born = pronoun + " was born in " + birthYear + " and is currently ";
    if (age == 0) return born + "less than 1 year old.";
    if (age == 1) return born + "1 year old.";
    return born + QString::number(age) + " years old.";
}

QString marriageLine(const QString& annYear, int years, int thisYear) {
    if (years < 0) return QString();  // the wedding is still to come
    // The year is parsed only when years is 0, so a non-numeric annYear throws only in that case.
    if (years == 0 && wholeNumber(annYear) == thisYear)
        return "Their wedding is in " + annYear + ", and they've been married less than 1 year.";
    const QString was = "Their wedding was in " + annYear + ", and they've been married ";
    if (years == 0) return was + "less than 1 year.";
    if (years == 1) return was + "1 year.";
    return was + QString::number(years) + " years.";
}

QDate countedFrom(int month, int day, int year) {
    // Unlike shownDay, 29 February becomes 1 March in every year, leap years included.
    if (month == 2 && day == 29) return QDate(year, 3, 1);
    const QDate date(year, month, day);
    if (!date.isValid()) throw std::runtime_error("not a date");
    return date;
}

QString birthdayHeading(const QVariant& first) { return "Birthday details for " + platform::isolated(first) + "..."; }

QString anniversaryHeading(const QVariant& first1, const QVariant& last1, const QVariant& first2,
                           const QVariant& last2) {
    // With equal surnames: "Ann and Bob Lee..."; otherwise each full name is given.
    if (!last1.isNull() && !last2.isNull() && last1.toString() == last2.toString())
        return "Anniversary details for " + coupleNames(first1, first2) + " " + platform::isolated(last1) + "...";
    return "Anniversary details for " + personName(first1, last1) + " and " + personName(first2, last2);
}

QString famousMonthCode(const QString& month) {
    const int m = monthNames().indexOf(month);
    // Only an exact full month name gives a code: "March" becomes "mar"; anything else gives empty
    // text.
    return m < 0 ? QString() : month.left(3).toLower();
}

QString famousDayCode(const QString& day) {
    // Only a single digit 1 to 9 gets a leading zero: "5" becomes "05", while "0" and "12" stay as
    // they are.
    if (day.size() == 1 && day[0] >= QLatin1Char('1') && day[0] <= QLatin1Char('9')) return "0" + day;
    return day;
}

QUrl famousBirthdaysUrl(const QUrl& base, const QString& month, const QString& day) {
    QUrl url = base;
    QString path = base.path();
    // The month file is joined to the base path with no separator, so a path of "/b" gives
    // "/bmar.html"; an empty path becomes "/".
    if (path.isEmpty()) path = QStringLiteral("/");
    url.setPath(path + famousMonthCode(month) + ".html");
    url.setFragment(famousDayCode(day));
    return url;
}

}  // namespace occasions

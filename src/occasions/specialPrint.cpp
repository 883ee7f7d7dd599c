/*
 * Prints the special-events list on the shared printer from `platform::printer()`.
 * `printSpecialEvents` sets the entry font and may print today's date. It then prints one month,
 * or each name from `monthNames()`, through `printMonth`: a heading, then the birthdays, then the
 * anniversaries. `printHeading` switches to 14-point bold and restores the entry font afterwards,
 * so the entry lines always follow it in 12-point. Each entry line comes from `printedLine`, which
 * the exported `printedBirthday` and `printedAnniversary` also use.
 */
#include "specialPrint.h"

#include "contacts/contactTexts.h"
#include "occasionTexts.h"
#include "platform/print/printer.h"
#include "shared/modPrinterMargins.h"


namespace occasions {

namespace {

using modPrinterMargins::SetMargins;

const QString kTab = QStringLiteral("\t");
// Leads every entry after a section's first; the first instead begins with "Birthdays:" plus two
// tabs or "Anniversaries:" plus one.
const QString kLaterLine = QStringLiteral("\t\t\t\t");

// A Null value becomes an empty string rather than going through `toString`.
QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

void entryFont(platform::Printer& p) {
    p.setFontName("arial");
    p.setFontSize(12);
    p.setFontBold(false);
}

// Whole years since the month, day and year of a row; nothing while the day
// or the year is missing.
std::optional<int> yearsSince(const QVariant& month, const QVariant& day, const QVariant& year,
                              const QDateTime& now) {
    // Only the day and the year are checked; a Null month still reaches the date built below as an
    // empty string.
    if (day.isNull() || year.isNull()) return std::nullopt;
    const QString monthDay = text(month) + ", " + text(day);
    // A February 29 date is counted from March 1 of its year, so "February", 29, 2000 becomes
    // March 1, 2000.
    const QDate from = monthDay == QLatin1String("February, 29")
                           ? QDate(wholeNumber(text(year)), 3, 1)
                           : dateFromParts(text(month), text(day), text(year));
    return WholeYearsBetween(QDateTime(from, QTime(0, 0)), now);
}

QString datePart(const QVariant& month, const QVariant& day, const QVariant& year, bool complete) {
    QString out = text(month) + " " + text(day);
    if (complete) out += ", " + text(year);
    return out;
}

void printHeading(const QString& month) {
    platform::Printer& p = platform::printer();
    p.setFontSize(14);
    p.setFontBold(true);
    SetMargins();
    // Unless the print position is at 1000, a blank line separates this heading from what came
    // before.
    if (p.CurrentY() != 1000) p.Print(QString());
    SetMargins();
    p.Print(month);
    entryFont(p);
}

void printBirthdays(const QString& month, const QList<BirthRow>& people, const SpecialPrintout& what) {
    platform::Printer& p = platform::printer();
    int lines = 0;
    for (const BirthRow& row : people) {
        // Rows with a Null month, or a month text not exactly equal to the printed month, are
        // skipped.
        if (row.birthMonth.isNull() || row.birthMonth.toString() != month) continue;
        QString start = kLaterLine;
        if (lines == 0) {
            SetMargins();
            start = "Birthdays:" + kTab + kTab;
        }
        p.Print(start + printedBirthday(row, what.withAges, what.now));
        ++lines;
    }
    // A month with no matching row still gets its section word, followed by the no-birthdays text.
    if (lines == 0) {
        SetMargins();
        p.Print("Birthdays:" + kTab + kTab + kNoBirthdays);
    }
}

void printAnniversaries(const QString& month, const QList<AnnRow>& couples, const SpecialPrintout& what) {
    platform::Printer& p = platform::printer();
    SetMargins();
    int lines = 0;
    for (const AnnRow& row : couples) {
        if (row.annMonth.isNull() || row.annMonth.toString() != month) continue;
        QString start = kLaterLine;
        if (lines == 0) {
            SetMargins();
            start = "Anniversaries:" + kTab;
        }
        p.Print(start + printedAnniversary(row, what.withAges, what.now));
        ++lines;
    }
    if (lines == 0) {
        SetMargins();
        p.Print("Anniversaries:" + kTab + kNoAnniversaries);
    }
    // Only a single-month printout sets the margins once more after its anniversaries.
    if (!what.allMonths) SetMargins();
}

void printMonth(const QString& month, const SpecialPrintout& what, const QList<BirthRow>& people,
                const QList<AnnRow>& couples) {
    printHeading(month);
    printBirthdays(month, people, what);
    printAnniversaries(month, couples, what);
}

// How a printed line says the years since its date: under one, one, and more (with %1).
struct YearsWords {
    const char* lessThanOne;
    const char* one;
    const char* many;
};

// "date - names", with the years since the date where they are wanted and known.
QString printedLine(const QVariant& month, const QVariant& day, const QVariant& year, const QString& names,
                    bool withYears, const YearsWords& words, const QDateTime& now) {
    const std::optional<int> years = yearsSince(month, day, year, now);
    // The year is printed only when the years could be counted. For example, May, 3 with a Null
    // year gives "May 3 - names" and no years text.
    QString line = datePart(month, day, year, years.has_value()) + " - " + names;
    // A negative count, from a date after `now`, adds no years text.
    if (withYears && years) {
        if (*years == 0)
            line += QLatin1String(words.lessThanOne);
        else if (*years == 1)
            line += QLatin1String(words.one);
        else if (*years > 1)
            line += QString::fromLatin1(words.many).arg(*years);
    }
    return line;
}

}  // namespace

QString printedBirthday(const BirthRow& row, bool withAge, const QDateTime& now) {
    return printedLine(row.birthMonth, row.birthDate, row.birthYear, personName(row.firstName, row.lastName), withAge,
                       {", less than a year old", ", 1 year old", ", %1 years old"}, now);
}

QString printedAnniversary(const AnnRow& row, bool withYears, const QDateTime& now) {
    return printedLine(row.annMonth, row.annDate, row.annYear, coupleNames(row.spouse1First, row.spouse2First),
                       withYears, {", married less than a year", ", married 1 year", ", married %1 years"}, now);
}

void printSpecialEvents(const SpecialPrintout& what, const QList<BirthRow>& people, const QList<AnnRow>& couples) {
    platform::Printer& p = platform::printer();
    entryFont(p);
    // The long date is printed once, above the first month heading.
    if (what.withDate) {
        SetMargins();
        p.Print(contacts::longDate(what.now.date()));
    }
    if (!what.allMonths) {
        printMonth(what.month, what, people, couples);
        return;
    }
    // Months come in the order `monthNames()` gives, each printed even when it has no rows.
    for (const QString& month : monthNames()) printMonth(month, what, people, couples);
}

}  // namespace occasions

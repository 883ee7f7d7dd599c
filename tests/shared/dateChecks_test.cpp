/*
 * Tests dateChecks::CheckDate and its helpers. CheckDate takes a month name, a day and a year as
 * text, plus a today date. It returns the message of the first fault it finds, or an empty string
 * when the parts pass. The cases are listed in the order the checks fire, so a row with several
 * faults shows which check wins.
 */
#include "shared/dateChecks.h"

#include "programfolder.h"

#include <gtest/gtest.h>

namespace {

// This one message covers any date later than today, whether the year alone, the month and year,
// or the full date is given.
const char* const kFuture = "That date has not yet occurred. Please try again.";

// Each date against a fixed today, 10 March 2026.
TEST(CheckDate, FirstFaultInOrderWithItsMessage) {
    // Today is fixed rather than read from a clock, so 2027, December 2026 and March 11 stay in
    // the future on every run.
    const QDate today(2026, 3, 10);
    const struct {
        const char* month;
        const char* day;
        const char* year;
        // An empty message means the parts are accepted. Blank parts are skipped, which is why all
        // three blank pass.
        const char* message;
    } cases[] = {
        {"", "", "", ""},
        {"March", "", "", ""},
        // the month name, exactly as written
        {"Smarch", "", "", "Smarch is not valid. Please try again."},
        {"january", "", "", "january is not valid. Please try again."},
        {"Jne", "40", "abc", "Jne is not valid. Please try again."},
        // the day of the month
        {"February", "30", "", "February 30 is not valid. Please try again."},
        {"February", "31", "1990", "February 31 is not valid. Please try again."},
        {"April", "31", "1990", "April 31 is not valid. Please try again."},
        {"November", "31", "", "November 31 is not valid. Please try again."},
        {"", "31", "", ""},
        {"May", "31", "1990", ""},
        // February 29: every year divisible by 4, and no year at all
        {"February", "29", "", ""},
        {"February", "29", "1900", ""},
        {"February", "29", "2024", ""},
        {"February", "29", "2025", "February 29, 2025 is not a valid date. Please try again."},
        {"February", "29", "195", "February 29, 195 is not a valid date. Please try again."},
        {"February", "29", "abc", "abc is an invalid value. Please try again."},
        // numbers: the day before the year, then their ranges
        {"", "x1", "19y", "x1 is an invalid value. Please try again."},
        {"", "5", "19y", "19y is an invalid value. Please try again."},
        {"", " 5", "", " 5 is an invalid value. Please try again."},
        {"", "-1", "", "-1 is an invalid value. Please try again."},
        {"", "0", "", "0 is an invalid value. Please try again."},
        {"", "32", "", "32 is an invalid value. Please try again."},
        {"", "99999999999", "", "99999999999 is an invalid value. Please try again."},
        {"March", "1", "195", "195 is an invalid value. Please try again."},
        {"", "", "1899", "1899 is an invalid value. Please try again."},
        {"", "", "2051", "2051 is an invalid value. Please try again."},
        {"", "", "1900", ""},
        // not after today
        {"", "", "2050", kFuture},
        {"", "", "2026", ""},
        {"", "", "2027", kFuture},
        {"March", "10", "2026", ""},
        {"March", "11", "2026", kFuture},
        {"March", "", "2026", ""},
        {"December", "", "2026", kFuture},
        {"April", "", "2030", kFuture},
        {"", "25", "2026", ""},
        {"December", "31", "2025", ""},
        {"February", "29", "2028", kFuture},
        {"December", "31", "", ""},
    };
    for (const auto& c : cases) {
        // Shows the failing month / day / year in the failure output, since every case runs inside
        // one test.
        SCOPED_TRACE(QStringLiteral("%1 / %2 / %3").arg(c.month, c.day, c.year).toStdString());
        EXPECT_EQ(dateChecks::CheckDate(c.month, c.day, c.year, today), c.message);
    }
}

TEST(CheckDate, February29Of1900IsTheFirstOfMarch) {
    // 1900 is not a leap year, so its February 29 is measured as March 1. On February 28 it is
    // still the future, and on March 1 it is not.
    EXPECT_EQ(dateChecks::CheckDate("February", "29", "1900", QDate(1900, 2, 28)), kFuture);
    EXPECT_EQ(dateChecks::CheckDate("February", "29", "1900", QDate(1900, 3, 1)), "");
}

TEST(CheckDate, NumbersArePlainDigits) {
    EXPECT_TRUE(dateChecks::IsNumeric("2024"));
    EXPECT_TRUE(dateChecks::IsNumeric("07"));
    // A sign, a blank, a point or an exponent each makes text non-numeric, and so does empty text.
    for (const char* text : {"", " 7", "7 ", "+7", "1.5", "1e3", "seven"}) EXPECT_FALSE(dateChecks::IsNumeric(text));
    // The int range ends at 2147483647, and one past it gives no value instead of wrapping.
    EXPECT_EQ(dateChecks::WholeValue("2147483647"), 2147483647);
    EXPECT_EQ(dateChecks::WholeValue("2147483648"), std::nullopt);
    EXPECT_EQ(dateChecks::MonthNumber("December"), 12);
    // Month names match only as written, so the all-capital form gives 0.
    EXPECT_EQ(dateChecks::MonthNumber("DECEMBER"), 0);
}

}  // namespace

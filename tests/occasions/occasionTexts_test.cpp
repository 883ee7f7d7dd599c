// Whole years, days-to-go wordings, age and marriage lines, pronouns,
// headings, list lines and the celebrity-birthdays address.

#include "occasions/occasionTexts.h"
#include "programfolder.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace occasions;

namespace {

// Builds a local date-time whose hour and minute default to midnight, so a case written with a
// date alone means the very start of that day.
QDateTime at(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

// WholeYearsBetween counts completed years, and the count rises exactly as the anniversary day
// begins. From 14 Dec 1996 it is 30 at 00:00 on 14 Dec 2026, but from 15 Dec 1996 it is still 29
// at 23:59 that same day. A first date after the second gives -1, not 0.
TEST(WholeYears, CountGoesUpAsTheDayBegins) {
    struct Case {
        QDateTime from, to;
        int years;
    } cases[] = {
        {at(1996, 12, 14), at(2026, 12, 14, 0, 0), 30},   // the birthday itself, at midnight
        {at(1996, 12, 15), at(2026, 12, 14, 23, 59), 29}, // the day before
        {at(2026, 3, 1), at(2026, 12, 14), 0},
        {at(2027, 1, 1), at(2026, 12, 14), -1},           // a future date
        {at(2026, 12, 15), at(2026, 12, 14), -1},         // later this year
        {at(1960, 3, 1), at(2028, 2, 29, 12), 67},        // 29 Feb counted from 1 March
        {at(1960, 3, 1), at(2028, 3, 1), 68},
        {at(1900, 3, 1), at(1901, 2, 28, 23), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WholeYearsBetween(c.from, c.to), c.years) << c.from.toString().toStdString();
    // A day the month lacks in the later year runs on into the next month.
    EXPECT_EQ(WholeYearsBetween(at(2024, 2, 29), at(2025, 2, 28, 23)), 0);
    // 29 Feb 2024 has no match in 2025, so the year completes on 1 March 2025: the count is 0 at
    // 23:00 on 28 Feb and 1 on 1 March.
    EXPECT_EQ(WholeYearsBetween(at(2024, 2, 29), at(2025, 3, 1)), 1);
}

// timingLine picks its wording from the day count: 1 gives tomorrow, 0 today and -1 yesterday,
// other positives N days away and other negatives N days ago; otherYear inserts the last argument
// as in <year>.
TEST(DaysToGo, EveryWordingForBirthdaysAndAnniversaries) {
    struct Case {
        qint64 n;
        bool otherYear;
        const char* birthday;
    } cases[] = {
        {5, false, "Kim's birthday is 5 days away."},
        {360, true, "Kim's birthday in 2027 is 360 days away."},
        {1, false, "Kim's birthday is tomorrow!"},
        {0, false, "Kim's birthday is today!"},
        {-1, false, "Kim's birthday was yesterday."},
        {-5, false, "Kim's birthday was 5 days ago."},
        {-300, true, "Kim's birthday in 2027 was 300 days ago."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(timingLine(Occasion::Birthday, "Kim", c.n, c.otherYear, 2027), c.birthday);
        // The anniversary expectation is derived by swapping the noun and the names, so both
        // occasions must share every other word.
        QString ann = QString(c.birthday).replace("birthday", "anniversary").replace("Kim", "Ann and Tom");
        EXPECT_EQ(timingLine(Occasion::Anniversary, "Ann and Tom", c.n, c.otherYear, 2027), ann);
    }
}

TEST(DetailLines, AgesYearsMarriedAndPronouns) {
    // ageLine turns an age of 0 into less than 1 year, uses the singular for 1, and gives an empty
    // string for any negative age, meaning a birth year after the current one.
    EXPECT_EQ(ageLine("He", "2026", 0), "He was born in 2026 and is currently less than 1 year old.");
    EXPECT_EQ(ageLine("She", "2025", 1), "She was born in 2025 and is currently 1 year old.");
    EXPECT_EQ(ageLine("Kim", "1996", 30), "Kim was born in 1996 and is currently 30 years old.");
    EXPECT_EQ(ageLine("Kim", "2027", -1), "");
    EXPECT_EQ(ageLine("Kim", "2028", -2), "");

    // marriageLine compares the wedding year with its third argument: the same year reads is in,
    // an earlier one was in; a negative count gives an empty string even when the year is the
    // current one.
    EXPECT_EQ(marriageLine("2026", 0, 2026), "Their wedding is in 2026, and they've been married less than 1 year.");
    EXPECT_EQ(marriageLine("2025", 0, 2026), "Their wedding was in 2025, and they've been married less than 1 year.");
    EXPECT_EQ(marriageLine("2025", 1, 2026), "Their wedding was in 2025, and they've been married 1 year.");
    EXPECT_EQ(marriageLine("2001", 25, 2026), "Their wedding was in 2001, and they've been married 25 years.");
    EXPECT_EQ(marriageLine("2026", -1, 2026), "");
    EXPECT_EQ(marriageLine("2027", -1, 2026), "");

    // Only the exact texts Male and Female give a pronoun; anything else, including lower case or
    // a null value, falls back to the name.
    EXPECT_EQ(pronoun("Male", "Kim"), "He");
    EXPECT_EQ(pronoun("Female", "Kim"), "She");
    EXPECT_EQ(pronoun("male", "Kim"), "Kim");
    EXPECT_EQ(pronoun(QVariant(), "Kim"), "Kim");
}

TEST(DetailLines, HeadingsAndListLines) {
    // A shared last name is written once and the heading ends in three dots; differing last names
    // drop the dots, and null parts print as empty, leaving double spaces.
    EXPECT_EQ(birthdayHeading("Kim"), "Birthday details for Kim...");
    EXPECT_EQ(anniversaryHeading("Ann", "Lee", "Tom", "Lee"), "Anniversary details for Ann and Tom Lee...");
    EXPECT_EQ(anniversaryHeading("Ann", "Lee", "Tom", "Ray"), "Anniversary details for Ann Lee and Tom Ray");
    EXPECT_EQ(anniversaryHeading("Ann", QVariant(), "Tom", QVariant()), "Anniversary details for Ann  and Tom ");

    // Birthday lines pad a one-digit day to two characters, so March  5 lines up under March 15;
    // anniversary lines are not padded.
    EXPECT_EQ(birthdayLine("March", "5", "Kim", "Lee"), "March  5 - Kim Lee");
    EXPECT_EQ(birthdayLine("March", "15", "Kim", QVariant()), "March 15 - Kim ");
    EXPECT_EQ(birthdayLine("March", QVariant(), "Kim", "Lee"), "March  - Kim Lee");
    EXPECT_EQ(anniversaryLine("June", "5", "Ann", "Tom"), "June 5 - Ann and Tom");
    EXPECT_EQ(anniversaryLine("June", QVariant(), QVariant(), "Tom"), "June  -  and Tom");
}

TEST(DetailLines, TwentyNinthOfFebruaryInTheShownYear) {
    // shownDay keeps 29 Feb in a leap year but otherwise moves it to 1 March, flags the move, and
    // reports 28 Feb as the calendar day; 1900 is divisible by 100 but not by 400, so it is not a
    // leap year.
    const ShownDay leap = shownDay(2, 29, 2024);
    EXPECT_EQ(leap.date, QDate(2024, 2, 29));
    EXPECT_FALSE(leap.substituted);
    for (int year : {2025, 1900}) {
        const ShownDay other = shownDay(2, 29, year);
        EXPECT_EQ(other.date, QDate(year, 3, 1));
        EXPECT_TRUE(other.substituted);
        EXPECT_EQ(other.calendarDay(), QDate(year, 2, 28));
    }
    // countedFrom moves 29 Feb to 1 March even in a leap year, matching how whole years are
    // counted; impossible dates, unknown month names and non-digit year text throw.
    EXPECT_EQ(countedFrom(2, 29, 1960), QDate(1960, 3, 1));
    EXPECT_THROW(countedFrom(4, 31, 1960), std::runtime_error);
    EXPECT_THROW(dateFromParts("Smarch", "1", "1960"), std::runtime_error);
    EXPECT_THROW(wholeNumber("19x0"), std::runtime_error);
}

// The address is the base plus a lower-case three-letter month code and .html, with the day as a
// two-digit fragment; an unknown or lower-case month name yields an empty code.
TEST(FamousBirthdays, AddressForEveryMonthAndDayText) {
    const QUrl base("https://birthdays.example.org/famous/");
    struct Case {
        const char* month;
        const char* day;
        const char* url;
    } cases[] = {
        {"March", "5", "https://birthdays.example.org/famous/mar.html#05"},
        {"March", "12", "https://birthdays.example.org/famous/mar.html#12"},
        {"January", "1", "https://birthdays.example.org/famous/jan.html#01"},
        {"September", "30", "https://birthdays.example.org/famous/sep.html#30"},
        {"December", "9", "https://birthdays.example.org/famous/dec.html#09"},
        {"Smarch", "5", "https://birthdays.example.org/famous/.html#05"},
        {"march", "5", "https://birthdays.example.org/famous/.html#05"},
    };
    for (const Case& c : cases) EXPECT_EQ(famousBirthdaysUrl(base, c.month, c.day).toString(), c.url) << c.month;
    // A typed-in fragment cannot add to the path or the query.
    const QUrl odd = famousBirthdaysUrl(base, "May", "1?x=#y");
    EXPECT_EQ(odd.path(), "/famous/may.html");
    EXPECT_TRUE(odd.query().isEmpty());
    // Every name monthName gives maps to a code of exactly three characters.
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(famousMonthCode(monthName(m)).size(), 3);
}

}  // namespace

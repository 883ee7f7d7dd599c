/*
 * Tests the statistic rebuilds and couple clean-up in modConvert on a temporary program folder.
 * The pure helpers come first: they map a month name to a three-letter key, an age to a ten-year
 * class and a year field to an age. Next come the rebuilds that recount TotalAnn, TotalBirthdays
 * and TotalAge from the Ann and People tables. The fixture fixes the program clock, so an age
 * depends only on the year set in SetUp or inside a test. The last fixture logs every update of
 * Ann through a trigger, which shows which couples AnnConvert actually writes.
 */
#include "shared/modConvert.h"

#include "platform/core/clock.h"
#include "platform/data/database.h"
#include "programfolder.h"
#include "shared/program.h"

#include <gtest/gtest.h>

namespace {

// The twelve keys in calendar order, so index i matches the i-th full month name.
const QStringList kMonthKeys = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// ---------------------------------------------------------------- counting without a database

TEST(MonthKey, FullNamesGiveTheirKeysInCalendarOrder) {
    const QStringList names = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(modConvert::MonthKey(names[i]), kMonthKeys[i]);
}

// Only the exact, capitalised full name maps to a key. Abbreviations, other cases, surrounding
// blanks, empty, null and a month number all give an empty key.
TEST(MonthKey, AnythingButAnExactFullNameCountsNowhere) {
    for (const QVariant& v : {QVariant("Mar"), QVariant("march"), QVariant("MARCH"), QVariant(" March"),
                              QVariant("March "), QVariant(""), QVariant(" "), QVariant(), QVariant(3)})
        EXPECT_EQ(modConvert::MonthKey(v), QString()) << v.toString().toStdString();
}

TEST(AgeClass, EachBoundaryFallsInItsClass) {
    const struct {
        int age;
        const char* key;
    } cases[] = {{-5, "<10"},    {-1, "<10"},    {0, "<10"},     {9, "<10"},     {10, "10-19"},  {19, "10-19"},
                 {20, "20-29"},  {29, "20-29"},  {30, "30-39"},  {45, "40-49"},  {50, "50-59"},  {61, "60-69"},
                 {70, "70-79"},  {79, "70-79"},  {80, "80-89"},  {89, "80-89"},  {90, ">89"},    {130, ">89"}};
    // Each class spans ten years. Anything below 10, negative ages included, is <10, and anything
    // from 90 up is >89.
    for (const auto& c : cases) EXPECT_EQ(modConvert::AgeClass(c.age), c.key) << c.age;
}

TEST(AgeInYear, WholeNumberYearsOnly) {
    using modConvert::AgeInYear;
    EXPECT_EQ(AgeInYear("1980", 2026), 46);
    // Blanks around the year are ignored, and a whole-valued double counts like an integer. The
    // age is only the difference of years, so 2026 - 1980 gives 46 whatever the birth month.
    EXPECT_EQ(AgeInYear(" 1980 ", 2026), 46);
    EXPECT_EQ(AgeInYear(QVariant(qint64(2000)), 2026), 26);
    EXPECT_EQ(AgeInYear(QVariant(1990.0), 2026), 36);
    // A year after the given one still gives an age, here a negative one, -4.
    EXPECT_EQ(AgeInYear("2030", 2026), -4);
    // Empty, non-digit and fractional years give no age, and so does 99999.
    for (const QVariant& v : {QVariant(), QVariant(""), QVariant(" "), QVariant("abc"), QVariant("19x0"),
                              QVariant("1980.5"), QVariant(1980.5), QVariant("99999")})
        EXPECT_EQ(AgeInYear(v, 2026), std::nullopt) << v.toString().toStdString();
}

// ---------------------------------------------------------------- day of month

TEST(CheckDayOfMonth, OnlyTheSixImpossiblePairsAreRefused) {
    const char* refused[][2] = {{"February", "30"}, {"February", "31"}, {"April", "31"},
                                {"June", "31"},     {"September", "31"}, {"November", "31"}};
    for (const auto& r : refused)
        EXPECT_EQ(modConvert::CheckDayOfMonth(r[0], r[1]),
                  QString("%1 %2 is not valid. Please try again.").arg(r[0], r[1]));

    // Matching is exact, so none of these are refused here: a lower-case or misspelt month, a
    // padded or zero-led day, or an out-of-range day such as 32 or 0.
    const char* accepted[][2] = {{"February", "29"}, {"June", "30"},  {"January", "31"}, {"february", "30"},
                                 {"April", "31 "},   {"April", " 31"}, {"April", "031"},  {"February", "32"},
                                 {"February", "0"},  {"Febuary", "30"}, {"", ""},         {"December", "31"}};
    for (const auto& a : accepted) EXPECT_EQ(modConvert::CheckDayOfMonth(a[0], a[1]), QString()) << a[0] << a[1];
}

// ---------------------------------------------------------------- rebuilds on a database

class StatisticsTest : public ::testing::Test {
protected:
    // Points the program at the temporary folder before opening its database. It also fixes the
    // clock at 2 January 2026, so every age below is measured against the year 2026.
    void SetUp() override {
        shared::setProgramFolder(folder.path());
        platform::clock::set(QDateTime(QDate(2026, 1, 2), QTime(8, 0)));
        db = folder.open();
    }
    // Restores the real clock so the fixed time does not carry into later tests.
    void TearDown() override { platform::clock::reset(); }

    QMap<QString, int> totals(const QString& table, const QString& key) {
        QMap<QString, int> out;
        // Reads each row's key and total from whichever key column the table uses, Month or Age.
        for (const auto& row : db->rows(QString("SELECT %1, Total FROM %2").arg(key, table)))
            out[row[0].toString()] = row[1].toInt();
        return out;
    }
    // Every key of the list at 0, except those given.
    static QMap<QString, int> zeroExcept(const QStringList& keys, const QMap<QString, int>& counted) {
        QMap<QString, int> out;
        // QMap::value gives 0 for an absent key, so only the listed counts are non-zero.
        for (const QString& k : keys) out[k] = counted.value(k);
        return out;
    }
    void addCouple(const QVariant& month) { db->exec("INSERT INTO Ann (AnnMonth) VALUES (?)", {month}); }
    void addPerson(const QVariant& month, const QVariant& year) {
        db->exec("INSERT INTO People (FirstName, BirthMonth, BirthYear) VALUES ('x', ?, ?)", {month, year});
    }

    TempProgramFolder folder;
    std::unique_ptr<platform::Database> db;
};

const QStringList kAgeKeys = {"<10", "10-19", "20-29", "30-39", "40-49", "50-59", "60-69", "70-79", "80-89", ">89"};

TEST_F(StatisticsTest, AnniversaryMonthsCountExactNamesOnlyAndOldCountsGo) {
    // Stale totals that the rebuild must replace rather than add to.
    db->exec("UPDATE TotalAnn SET Total = 7");
    for (const QVariant& m : {QVariant("March"), QVariant("March"), QVariant("march"), QVariant("Mar"), QVariant(),
                              QVariant(""), QVariant(" June"), QVariant("December")})
        addCouple(m);

    modConvert::TotalAnn();
    // Two exact Marches and one December are counted, and the other values match no month key.
    const auto expected = zeroExcept(kMonthKeys, {{"Mar", 2}, {"Dec", 1}});
    EXPECT_EQ(totals("TotalAnn", "Month"), expected);

    modConvert::TotalAnn();  // unchanged data, same counts
    EXPECT_EQ(totals("TotalAnn", "Month"), expected);
}

TEST_F(StatisticsTest, NoCouplesSetsEveryMonthToZero) {
    db->exec("UPDATE TotalAnn SET Total = 3");
    modConvert::TotalAnn();
    EXPECT_EQ(totals("TotalAnn", "Month"), zeroExcept(kMonthKeys, {}));
}

TEST_F(StatisticsTest, BirthMonthsAndAgesCountEachPersonOnceWhereTheyBelong) {
    db->exec("UPDATE TotalBirthdays SET Total = 9");
    db->exec("UPDATE TotalAge SET Total = 9");
    // A row outside the age classes, which the rebuild must also clear.
    db->exec("INSERT INTO TotalAge (Age, Total) VALUES ('unknown', 5)");
    const int y = 2026;
    addPerson("May", QVariant());              // in May, no age
    addPerson("May", QString::number(y - 9));  // <10
    addPerson("may", QString::number(y - 10)); // 10-19, born late December of Y-10 all the same
    addPerson("Jan", QString::number(y - 19)); // 10-19
    addPerson(QVariant(), QString::number(y - 20));
    addPerson("", QString::number(y - 89));
    addPerson("October", QString::number(y - 90));
    addPerson("October", QString::number(y + 3));  // not born yet: <10
    // Years that are not whole numbers are passed over, before and after the good ones.
    addPerson("July", "abc");
    addPerson("July", "");
    addPerson("July", "1980.5");
    addPerson("July", "  1976");  // 50-59

    modConvert::TotalBirthdays();
    modConvert::TotalAge();

    // May counts two, since lower-case may does not match, October two and July four. The birth
    // month counts even when the year gives no age, while the Jan abbreviation and blank months
    // count nowhere.
    EXPECT_EQ(totals("TotalBirthdays", "Month"), zeroExcept(kMonthKeys, {{"May", 2}, {"Oct", 2}, {"Jul", 4}}));
    // Eight people have a usable year. 9 and -3 give <10, 10 and 19 give 10-19, and 20, 50, 89 and
    // 90 fall one in each of their classes. People with no birth month are still aged.
    auto ages = zeroExcept(kAgeKeys, {{"<10", 2}, {"10-19", 2}, {"20-29", 1}, {"50-59", 1}, {"80-89", 1}, {">89", 1}});
    // The extra row ends at 0 as well, so the rebuild clears every row of TotalAge, not only the
    // class keys.
    ages["unknown"] = 0;
    EXPECT_EQ(totals("TotalAge", "Age"), ages);
}

TEST_F(StatisticsTest, TheAgeFollowsTheProgramClockYear) {
    addPerson("May", "2000");
    // A person born in 2000 is 29 on the last day of 2029 and 30 an hour later, on 1 January 2030,
    // so only the clock's year is used.
    platform::clock::set(QDateTime(QDate(2029, 12, 31), QTime(23, 0)));
    modConvert::TotalAge();
    EXPECT_EQ(totals("TotalAge", "Age")["20-29"], 1);
    platform::clock::set(QDateTime(QDate(2030, 1, 1), QTime(0, 0)));
    modConvert::TotalAge();
    EXPECT_EQ(totals("TotalAge", "Age")["20-29"], 0);
    EXPECT_EQ(totals("TotalAge", "Age")["30-39"], 1);
}

TEST_F(StatisticsTest, AFailedRebuildLeavesTheTableAsItWas) {
    db->exec("UPDATE TotalBirthdays SET Total = 4");
    addPerson("March", "1990");
    // A row that cannot be written part-way through the rebuild.
    db->exec("CREATE TRIGGER refuse BEFORE UPDATE ON TotalBirthdays WHEN NEW.Month = 'Aug' "
             "BEGIN SELECT RAISE(ABORT, 'locked'); END");
    // The trigger aborts the write to the August row. Every month, March included, still reads 4
    // afterwards, so no row written before the failure survives.
    EXPECT_THROW(modConvert::TotalBirthdays(), platform::DbError);
    QMap<QString, int> unchanged;
    for (const QString& k : kMonthKeys) unchanged[k] = 4;
    EXPECT_EQ(totals("TotalBirthdays", "Month"), unchanged);
}

// ---------------------------------------------------------------- couple field clean-up

class AnnConvertTest : public StatisticsTest {
protected:
    void SetUp() override {
        StatisticsTest::SetUp();
        // Every update on Ann logs its AnnID here, so a test can see which couples a conversion
        // rewrote.
        db->exec("CREATE TABLE Writes (AnnID INTEGER)");
        db->exec("CREATE TRIGGER logWrites AFTER UPDATE ON Ann BEGIN INSERT INTO Writes VALUES (NEW.AnnID); END");
    }
    qint64 addCouple(const QVariant& month, const QVariant& day, const QVariant& year) {
        db->exec("INSERT INTO Ann (Spouse1First, AnnMonth, AnnDate, AnnYear) VALUES ('Ann', ?, ?, ?)",
                 {month, day, year});
        return db->lastInsertId();
    }
    QVariantList couple(qint64 id) {
        // Returns the first matching row, or an empty list when the ID is absent.
        return db->rows("SELECT Spouse1First, AnnMonth, AnnDate, AnnYear FROM Ann WHERE AnnID = ?", {id}).value(0);
    }
    int writes() { return db->scalar("SELECT count(*) FROM Writes").toInt(); }
};

TEST_F(AnnConvertTest, EmptyPartsBecomeNullAndEverythingElseStays) {
    const qint64 june = addCouple("June", "", "");
    const qint64 allNull = addCouple(QVariant(), QVariant(), QVariant());
    const qint64 blanks = addCouple(" ", "", "1990");
    const qint64 allEmpty = addCouple("", "", "");
    const qint64 full = addCouple("May", "4", "1975");

    // Only empty strings in the month, day and year become NULL. A single blank is not empty, so
    // it stays.
    modConvert::AnnConvert();

    EXPECT_EQ(couple(june), (QVariantList{"Ann", "June", QVariant(), QVariant()}));
    EXPECT_EQ(couple(allNull), (QVariantList{"Ann", QVariant(), QVariant(), QVariant()}));
    EXPECT_EQ(couple(blanks), (QVariantList{"Ann", " ", QVariant(), "1990"}));
    EXPECT_EQ(couple(allEmpty), (QVariantList{"Ann", QVariant(), QVariant(), QVariant()}));
    EXPECT_EQ(couple(full), (QVariantList{"Ann", "May", "4", "1975"}));
    const auto written = db->rows("SELECT DISTINCT AnnID FROM Writes ORDER BY AnnID");
    // Only the three couples holding an empty field are written. DISTINCT folds repeated writes of
    // one couple into one entry.
    EXPECT_EQ(written, (QList<QVariantList>{{june}, {blanks}, {allEmpty}}));

    const int before = writes();
    modConvert::AnnConvert();  // nothing is left to change
    EXPECT_EQ(writes(), before);
}

TEST_F(AnnConvertTest, NoCouplesWritesNothing) {
    modConvert::AnnConvert();
    EXPECT_EQ(writes(), 0);
    // The conversion adds no couples of its own.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM Ann").toInt(), 0);
}

}  // namespace

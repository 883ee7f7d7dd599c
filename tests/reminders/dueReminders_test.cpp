// Which reminders are due: days to go, the due test, the scan of each kind,
// the detail rows and sentences, and the settings row they come from.

#include "platform/data/database.h"
#include "programfolder.h"
#include "reminders/dueReminders.h"
#include "reminders/reminderSettings.h"

#include <gtest/gtest.h>

using namespace reminders;

namespace {

// The cases fix the rule. A day counts in today's year and goes negative once past, except that in
// December a January day counts in the next year. A day beyond the month's end carries forward, so
// 31 April counts as 1 May, and from 27 February the 29th is 2 days off in any year. Month names
// must match exactly. A missing, non-numeric, zero or overlong day gives no count.
TEST(DaysToGo, BirthdaysAndAnniversariesInThisYearWithCarryAndTheDecemberTurn) {
    const struct {
        QDate today;
        QVariant month;
        QVariant day;
        std::optional<qint64> days;
    } cases[] = {
        {QDate(2026, 3, 15), "March", "20", 5},
        {QDate(2026, 3, 15), "March", 15, 0},
        {QDate(2026, 3, 15), "March", "14", -1},
        {QDate(2026, 12, 31), "January", "1", 1},      // December looks at next January
        {QDate(2026, 12, 31), "December", "31", 0},
        {QDate(2026, 12, 1), "January", "1", 31},
        {QDate(2026, 11, 30), "January", "1", -333},   // only December turns the year
        {QDate(2027, 2, 27), "February", "29", 2},     // 1 March in a year without 29 February
        {QDate(2028, 2, 27), "February", "29", 2},     // 29 February in a leap year
        {QDate(2028, 2, 27), "March", "1", 3},
        {QDate(2026, 4, 29), "April", "31", 2},        // 31 April is 1 May
        {QDate(2026, 3, 15), "march", "20", std::nullopt},  // month names compare exactly
        {QDate(2026, 3, 15), "Smarch", "20", std::nullopt},
        {QDate(2026, 3, 15), QVariant(), "20", std::nullopt},
        {QDate(2026, 3, 15), "March", QVariant(), std::nullopt},
        {QDate(2026, 3, 15), "March", "2x", std::nullopt},
        {QDate(2026, 3, 15), "March", "0", std::nullopt},
        {QDate(2026, 3, 15), "March", "99999999999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(daysToGo(c.month, c.day, c.today), c.days)
            << c.today.toString(Qt::ISODate).toStdString() << " " << c.month.toString().toStdString() << " "
            << c.day.toString().toStdString();
}

// Events carry a full date and use its own year, so past events count back and far ones count
// forward. A century from late 2026 spans 24 leap days: 36500 + 24 = 36524. An impossible date or
// an unknown month name gives no count.
TEST(DaysToGo, EventsKeepTheirOwnYear) {
    const QDate today(2026, 12, 28);
    const struct {
        QVariant month;
        QVariant date;
        std::optional<qint64> days;
    } cases[] = {
        {"January", "2027-01-02", 5},
        {"January", "2026-01-02", -360},
        {"December", "2025-12-28", -365},
        {"December", "2126-12-28", 36524},  // a hundred years on: far, but counted
        {"December", "1900-12-28", -46021},
        {"February", "2027-02-29", std::nullopt},  // not a date
        {"Febuary", "2027-02-01", std::nullopt},
        {"January", QVariant(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eventDaysToGo(c.month, c.date, today), c.days) << c.date.toString().toStdString();
}

// A null or false first value means never due. A true second value asks for the one day equal to
// the count. A true third value asks for every day from 0 up to the count. With both set, an exact
// match gives OneDay before the range is tried. A null second value acts as off, and a null count
// makes nothing due.
TEST(DueTest, ModesDayCountsAndNullSettings) {
    const KindSettings once{true, true, false, 5};
    const KindSettings many{true, false, true, 5};
    const struct {
        KindSettings s;
        qint64 d;
        Due due;
    } cases[] = {
        {once, 5, Due::OneDay},
        {once, 4, Due::No},
        {once, 0, Due::No},
        {many, 0, Due::Repeated},
        {many, 5, Due::Repeated},
        {many, 6, Due::No},
        {many, -1, Due::No},
        {{true, true, true, 3}, 3, Due::OneDay},     // one day only is tried first
        {{true, true, true, 3}, 1, Due::Repeated},
        {{true, true, false, 0}, 0, Due::OneDay},
        {{true, false, true, 0}, 0, Due::Repeated},
        {{std::nullopt, true, false, 5}, 5, Due::No},  // Null activity flag: never due
        {{false, true, false, 5}, 5, Due::No},
        {{true, std::nullopt, true, 5}, 5, Due::Repeated},
        {{true, true, true, std::nullopt}, 0, Due::No},
        {{true, false, false, 5}, 5, Due::No},
    };
    for (const auto& c : cases) EXPECT_EQ(dueTest(c.s, c.d), c.due) << c.d;
}

// OneDay rows, and Repeated rows with a count of 0, are the bare name. Other Repeated rows prefix
// the days padded to two characters, with "(today)" at 0 and the singular at 1.
TEST(DetailTexts, RowsTakeTwoPlacesForTheDays) {
    EXPECT_EQ(detailRow(Due::OneDay, 5, 5, "Ann Lee"), "Ann Lee");
    EXPECT_EQ(detailRow(Due::Repeated, 0, 0, "Ann Lee"), "Ann Lee");
    EXPECT_EQ(detailRow(Due::Repeated, 3, 0, "Ann Lee"), "In  0 days (today) - Ann Lee");
    EXPECT_EQ(detailRow(Due::Repeated, 3, 1, "Ann Lee"), "In  1 day - Ann Lee");
    EXPECT_EQ(detailRow(Due::Repeated, 14, 3, "Ann Lee"), "In  3 days - Ann Lee");
    EXPECT_EQ(detailRow(Due::Repeated, 30, 12, "Ann Lee"), "In 12 days - Ann Lee");

    QStringList rows{"In 12 days - bob", "In  3 days - Zed", "In  3 days - amy", "In  0 days (today) - Cy",
                     "In  1 day - Al", "In  3 days - AMY"};
    // Rows come out by day count, then by name regardless of case; "amy" and "AMY" keep the order
    // shown.
    sortDetailRows(rows);
    EXPECT_EQ(rows, (QStringList{"In  0 days (today) - Cy", "In  1 day - Al", "In  3 days - amy",
                                 "In  3 days - AMY", "In  3 days - Zed", "In 12 days - bob"}));

    // Names of every language in the order the address book lists them.
    QStringList names{"Zola", "émile", "Østergaard", "Oakes", "Émile", "Adam"};
    {
        // The order follows the locale's collation: accented e sorts with e, and Ø falls among the
        // Os in English but after Z in Swedish.
        LocaleScope locale("en_US");
        sortDetailRows(names);
        EXPECT_EQ(names, (QStringList{"Adam", "émile", "Émile", "Oakes", "Østergaard", "Zola"}));
    }
    {
        LocaleScope locale("sv_SE");
        sortDetailRows(names);
        EXPECT_EQ(names, (QStringList{"Adam", "émile", "Émile", "Oakes", "Zola", "Østergaard"}));
    }
}

// OneDay names its single day as today, tomorrow or N days from now. Repeated says today at 0,
// today and tomorrow at 1, and within the next N days above that, with "all" added in front for 1
// and above.
TEST(DetailTexts, ExplanationsForEachKindModeAndDayCount) {
    const QString lead = "You've chosen to be notified of ";
    const struct {
        Kind kind;
        Due due;
        int n;
        QString text;
    } cases[] = {
        {Kind::Birthday, Due::OneDay, 0, lead + "birthdays occurring today:"},
        {Kind::Birthday, Due::OneDay, 1, lead + "birthdays occurring tomorrow:"},
        {Kind::Birthday, Due::OneDay, 5, lead + "birthdays occurring 5 days from now:"},
        {Kind::Birthday, Due::Repeated, 0, lead + "birthdays occurring today:"},
        {Kind::Birthday, Due::Repeated, 1, lead + "all birthdays occurring today and tomorrow:"},
        {Kind::Birthday, Due::Repeated, 14, lead + "all birthdays occurring within the next 14 days:"},
        {Kind::Anniversary, Due::OneDay, 0, lead + "anniversaries ccuring today:"},
        {Kind::Anniversary, Due::OneDay, 1, lead + "anniversaries occurring tomorrow:"},
        {Kind::Anniversary, Due::OneDay, 30, lead + "anniversaries occurring 30 days from now:"},
        {Kind::Anniversary, Due::Repeated, 0, lead + "anniversaries occurring today:"},
        {Kind::Anniversary, Due::Repeated, 1, lead + "all anniversaries occurring today and tomorrow:"},
        {Kind::Anniversary, Due::Repeated, 2, lead + "all anniversaries occurring within the next 2 days:"},
        {Kind::Calendar, Due::OneDay, 0, lead + "calendar events occurring today:"},
        {Kind::Calendar, Due::OneDay, 1, lead + "calendar events occurring tomorrow:"},
        {Kind::Calendar, Due::OneDay, 7, lead + "calendar events occurring 7 days from now:"},
        {Kind::Calendar, Due::Repeated, 0, lead + "calendar events occurring today:"},
        {Kind::Calendar, Due::Repeated, 1, lead + "all calendar events occurring today and tomorrow:"},
        {Kind::Calendar, Due::Repeated, 10, lead + "all calendar events occurring within the next 10 days:"},
    };
    for (const auto& c : cases) EXPECT_EQ(explanation(c.kind, c.due, c.n), c.text);
}

// The settings row and the tables, on a fresh database.
class DueScan : public ::testing::Test {
protected:
    // Each test opens a new database in its own temporary program folder, so no rows carry over
    // between tests.
    void SetUp() override { db = folder.open(); }

    void setKind(Kind kind, KindSettings s) { writeKind(*db, kind, s); }
    void addEvent(const QString& date, const QVariant& month, const QVariant& event) {
        db->exec("INSERT INTO Reminders (Date, Month, Event) VALUES (?, ?, ?)", {date, month, event});
    }
    void addCouple(const QVariant& wife, const QVariant& husband, const QVariant& month, const QVariant& day) {
        db->exec("INSERT INTO Ann (Spouse1First, Spouse2First, AnnMonth, AnnDate) VALUES (?, ?, ?, ?)",
                 {wife, husband, month, day});
    }
    // The three flags come in the order birthday, anniversary, calendar, as the later expectations
    // show.
    std::array<bool, 3> due() { return dueKinds(*db, readSettings(*db), today); }
    Details details(Kind kind) { return dueDetails(*db, kind, readSettings(*db), today); }

    TempProgramFolder folder;
    std::unique_ptr<platform::Database> db;
    // A late-December today puts January days within reach, which the December turn needs.
    QDate today{2026, 12, 28};
};

// Only the written kind changes, and birthday reads as cleared. A null flag reads back null. The
// stored types show the count as an integer and the null as SQL NULL.
TEST_F(DueScan, SettingsReadBackAsWrittenWithNullKept) {
    setKind(Kind::Anniversary, {true, std::nullopt, true, 0});
    writeFlag(*db, "TextMessage", std::nullopt);
    const ReminderSettings s = readSettings(*db);
    EXPECT_EQ(s.of(Kind::Anniversary), (KindSettings{true, std::nullopt, true, 0}));
    EXPECT_EQ(s.of(Kind::Birthday), KindSettings::cleared());
    EXPECT_EQ(s.textMessage, std::nullopt);
    EXPECT_EQ(s.audioMessage, Flag(true));
    EXPECT_EQ(db->scalar("SELECT typeof(AnnLength) || typeof(AnnOnce) || AnnAudio FROM Options").toString(),
              "integernull1");

    // A day count out of range or not a number reads as none.
    db->exec("UPDATE Options SET BirthLength = 31, CalLength = 'x'");
    EXPECT_EQ(readSettings(*db).of(Kind::Birthday).length, std::nullopt);
    EXPECT_EQ(readSettings(*db).of(Kind::Calendar).length, std::nullopt);
    // Text holding digits still reads as a count.
    db->exec("UPDATE Options SET CalLength = '7'");
    EXPECT_EQ(readSettings(*db).of(Kind::Calendar).length, DayCount(7));

    // Active unless all three activity flags hold False; Null counts as active.
    EXPECT_TRUE(readSettings(*db).active());
    // Clearing the one active kind leaves all three off, and a single null flag then makes the set
    // active again.
    setKind(Kind::Anniversary, KindSettings::cleared());
    EXPECT_FALSE(readSettings(*db).active());
    writeFlag(*db, "CalAudio", std::nullopt);
    EXPECT_TRUE(readSettings(*db).active());

    // Without an Options row there is nothing to read, and reading throws rather than returning
    // defaults.
    db->exec("DELETE FROM Options");
    EXPECT_THROW(readSettings(*db), platform::DbError);
}

// Each odd row is skipped and none is due: a misspelt month, a day in words, a missing day, an
// event a century off, an unknown month. The scan goes on, so once good rows are added, both kinds
// report due.
TEST_F(DueScan, OddRowsArePassedOverAndNeverSilenceTheRest) {
    setKind(Kind::Birthday, {true, false, true, 3});
    setKind(Kind::Calendar, {true, false, true, 4});
    folder.addPerson("Odd", "Month", {{"BirthMonth", "Decembre"}, {"BirthDate", "29"}});
    folder.addPerson("Odd", "Day", {{"BirthMonth", "December"}, {"BirthDate", "twenty"}});
    folder.addPerson("No", "Day", {{"BirthMonth", "December"}});
    addEvent("2126-12-29", "December", "Far away");
    addEvent("2026-12-29", "Smarch", "Bad month");
    EXPECT_EQ(due(), (std::array<bool, 3>{false, false, false}));

    folder.addPerson("Due", "Soon", {{"BirthMonth", "December"}, {"BirthDate", "30"}});
    // From the 28th, 1 January is 4 days on, exactly the calendar count of 4, so the range
    // includes its end.
    addEvent("2027-01-01", "January", "New Year");
    EXPECT_EQ(due(), (std::array<bool, 3>{true, false, true}));
    EXPECT_EQ(details(Kind::Birthday).rows, QStringList{"In  2 days - Due Soon"});
    EXPECT_EQ(details(Kind::Calendar).rows, QStringList{"In  4 days - New Year"});
}

// Whether anniversaries are due comes from People. The list comes from the couples' own rows, so a
// couple with no partner in People is still listed once something is due.
TEST_F(DueScan, AnniversariesAreFoundInPeopleAndListedFromTheCouples) {
    setKind(Kind::Anniversary, {true, true, false, 0});
    // Both partners carry the date; the couple's own row agrees.
    folder.addPerson("Mia", "Ross", {{"AnnMonth", "December"}, {"AnnDate", "28"}});
    folder.addPerson("Tom", "Ross", {{"AnnMonth", "December"}, {"AnnDate", "28"}});
    addCouple("Mia", "Tom", "December", "28");
    // A couple whose date stands only in its own row is listed, not found.
    addCouple("Eva", QVariant(), "December", "28");
    EXPECT_EQ(due(), (std::array<bool, 3>{false, true, false}));
    const Details d = details(Kind::Anniversary);
    // A null partner is joined as empty text after " and ".
    EXPECT_EQ(d.rows, (QStringList{"Mia and Tom", "Eva and "}));
    EXPECT_EQ(d.explain, QString("You've chosen to be notified of anniversaries ccuring today:"));

    // With People empty nothing is due, though the couples' rows remain.
    db->exec("DELETE FROM People");
    EXPECT_EQ(due(), (std::array<bool, 3>{false, false, false}));
}

// At count 0 in one-day mode, only today's events are listed. The null one appears as empty text,
// both identical ones are kept, and the next day's is left out.
TEST_F(DueScan, DetailsListEveryDueRowAndNullEventsAsEmptyText) {
    setKind(Kind::Calendar, {true, true, false, 0});
    addEvent("2026-12-28", "December", QVariant());
    addEvent("2026-12-28", "December", "Dentist");
    addEvent("2026-12-28", "December", "Dentist");
    addEvent("2026-12-29", "December", "Later");
    Details d = details(Kind::Calendar);
    sortDetailRows(d.rows);
    EXPECT_EQ(d.rows, (QStringList{"", "Dentist", "Dentist"}));
    EXPECT_EQ(d.explain, QString("You've chosen to be notified of calendar events occurring today:"));

    // Nothing is listed once all three kinds are off, even a due row.
    setKind(Kind::Calendar, {false, true, false, 0});
    EXPECT_TRUE(details(Kind::Calendar).rows.isEmpty());
    EXPECT_FALSE(details(Kind::Calendar).explain.has_value());
}

}  // namespace

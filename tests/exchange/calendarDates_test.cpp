/*
 * Checks the iCalendar text made from the database's birthdays, wedding anniversaries and
 * reminders by reading it back with libical. Each test fills a temporary program folder's database
 * through small insert helpers and exports it with a fixed DTSTAMP. It then parses the result and
 * finds events by the UIDs built from the book's identity and the row id. daysIn expands rules as
 * libical does, so dates are checked on the days a calendar would show, and libicalErrors counts
 * parse errors and RFC 5545 restrictions together. Derived fixtures drive the alarm options of
 * each kind and the SEQUENCE and LAST-MODIFIED revisions kept between exports: to one or several
 * files, across failed writes, damaged revision files and two threads.
 */
#include "exchange/calendarDates.h"
#include "platform/exchange/icalendar.h"
#include "platform/data/database.h"
#include "programfolder.h"
#include "exchange/bookIdentity.h"

#include <QBuffer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QStringDecoder>
#include <gtest/gtest.h>
#include <libical/ical.h>
#include <map>
#include <mutex>
#include <thread>
#include <memory>

using namespace platform::exchange;
using namespace exchange;

namespace {

// Deleter for Parsed, so the whole parsed component tree is freed when the pointer goes out of
// scope.
struct Free {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Parsed = std::unique_ptr<icalcomponent, Free>;

// The calendar as libical reads it back.
Parsed parse(const QByteArray& text) { return Parsed(icalparser_parse_string(text.constData())); }

// Linear walk over the calendar's VEVENTs; returns nullptr when no event has that UID, which the
// tests catch with ASSERT_TRUE before use.
icalcomponent* eventWithUid(icalcomponent* calendar, const QString& uid) {
    for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
        if (uid == QString::fromUtf8(icalcomponent_get_uid(e))) return e;
    return nullptr;
}

// A missing property gives a null QString, so a test can compare an absent value with an empty
// one.
QString text(icalcomponent* c, icalproperty_kind kind) {
    icalproperty* p = icalcomponent_get_first_property(c, kind);
    return p ? QString::fromUtf8(icalproperty_get_value_as_string(p)) : QString();
}

// The days in a year on which the event falls, as libical expands its rule.
std::vector<QDate> daysIn(icalcomponent* event, int year) {
    std::vector<QDate> days;
    icalproperty* rrule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    const icaltimetype start = icalcomponent_get_dtstart(event);
    const auto inYear = [&](const icaltimetype& t) {
        if (t.year == year) days.push_back(QDate(t.year, t.month, t.day));
    };
    // Without an RRULE, only DTSTART counts, and only when it falls in the asked year.
    if (!rrule) {
        inYear(start);
        return days;
    }
    icalrecur_iterator* it = icalrecur_iterator_new(icalproperty_get_rrule(rrule), start);
    // Stops at the first occurrence past the year, or when the iterator runs out, so a yearly rule
    // yields at most one day per year here.
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t) && t.year <= year;
         t = icalrecur_iterator_next(it))
        inYear(t);
    icalrecur_iterator_free(it);
    return days;
}

// Errors libical finds in the calendar: what its parser could not take
// (X-LIC-ERROR) and what RFC 5545 requires of each component.
int libicalErrors(const QByteArray& textOfCalendar) {
    Parsed calendar = parse(textOfCalendar);
    if (!calendar) return -1;
    // check_restrictions adds an X-LIC-ERROR property for each RFC 5545 rule broken; count_errors
    // then counts those along with the parser's own; -1 means nothing could be parsed.
    icalcomponent_check_restrictions(calendar.get());
    return icalcomponent_count_errors(calendar.get());
}

// A fixed UTC stamp keeps the exported text the same from run to run, so whole exports can be
// compared byte for byte.
const QDateTime kStamp(QDate(2026, 12, 14), QTime(9, 30), Qt::UTC);

class CalendarExport : public ::testing::Test {
protected:
    // Each test opens a fresh database in its own temporary folder.
    void SetUp() override { db = folder.open(); }

    QByteArray exported() { return calendarText(readCalendarDates(*db), kStamp); }
    // The events' UIDs in this book.
    QString book() { return bookIdentity(*db).id.toString(QUuid::WithoutBraces); }
    // UIDs combine the book's id (without braces) and the row id, so the same row gives the same
    // UID on every export.
    QString birthdayUid(qint64 id) { return platform::exchange::birthdayUid(book(), id); }
    QString anniversaryUid(qint64 id) { return platform::exchange::anniversaryUid(book(), id); }
    QString eventUid(qint64 id) { return platform::exchange::eventUid(book(), id); }

    qint64 addCouple(const QString& first1, const QString& last1, const QString& first2, const QString& last2,
                     const QString& month, const QVariant& day, const QVariant& year) {
        db->exec("INSERT INTO Ann (Spouse1First, Spouse1Last, Spouse2First, Spouse2Last, AnnMonth, AnnDate, AnnYear) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {first1, last1, first2, last2, month, day, year});
        return db->lastInsertId();
    }
    // Month is filled from the date, e.g. "2027-04-09" gives "April", as the Reminders table keeps
    // both.
    qint64 addEvent(const QString& date, const QVariant& time, const QString& title, const QVariant& notes) {
        db->exec("INSERT INTO Reminders (Date, Time, Event, Month, Notes) VALUES (?, ?, ?, ?, ?)",
                 {date, time, title, QDate::fromString(date, Qt::ISODate).toString("MMMM"), notes});
        return db->lastInsertId();
    }
    qint64 addBirthday(const QString& first, const QString& last, const QString& month, int day, const QVariant& year) {
        // The day goes in as text and the year as given, so a null or non-numeric year can be
        // tested.
        return folder.addPerson(first, last, {{"BirthMonth", month}, {"BirthDate", QString::number(day)},
                                              {"BirthYear", year}});
    }

    TempProgramFolder folder;
    std::unique_ptr<platform::Database> db;
};

// Six rows, five events: one birthday, two anniversaries and two reminders; the person without a
// birthday gives none.
TEST_F(CalendarExport, EachKindOfDateIsAnEventOnItsDay) {
    const qint64 person = addBirthday("Ann", "Smith", "March", 5, "1960");
    folder.addPerson("No", "Birthday");
    const qint64 couple = addCouple("Ann", "Smith", "Bob", "Smith", "June", "12", "1985");
    // A null anniversary year must leave the event without a DESCRIPTION (see the check on "other"
    // below).
    const qint64 apart = addCouple("Cat", "Jones", "Dan", "Brown", "July", "1", QVariant());
    const qint64 timed = addEvent("2027-04-09", "14:30:00", "Dentist", "Bring the card;\nsecond line, too");
    const qint64 allDay = addEvent("2027-05-01", QVariant(), "Fair", QVariant());

    const QByteArray file = exported();
    Parsed calendar = parse(file);
    ASSERT_TRUE(calendar);
    EXPECT_EQ(icalcomponent_count_components(calendar.get(), ICAL_VEVENT_COMPONENT), 5);

    icalcomponent* birthday = eventWithUid(calendar.get(), birthdayUid(person));
    ASSERT_TRUE(birthday);
    EXPECT_EQ(text(birthday, ICAL_SUMMARY_PROPERTY), "Ann Smith's birthday");
    EXPECT_EQ(text(birthday, ICAL_DESCRIPTION_PROPERTY), "Born in 1960");
    EXPECT_EQ(text(birthday, ICAL_RRULE_PROPERTY), "FREQ=YEARLY");
    // is_date marks an all-day DATE value, with no time of day.
    EXPECT_TRUE(icalcomponent_get_dtstart(birthday).is_date);
    EXPECT_EQ(daysIn(birthday, 2027), std::vector{QDate(2027, 3, 5)});
    EXPECT_EQ(daysIn(birthday, 2028), std::vector{QDate(2028, 3, 5)});

    icalcomponent* wedding = eventWithUid(calendar.get(), anniversaryUid(couple));
    ASSERT_TRUE(wedding);
    EXPECT_EQ(text(wedding, ICAL_SUMMARY_PROPERTY), "Ann and Bob Smith's wedding anniversary");
    EXPECT_EQ(text(wedding, ICAL_DESCRIPTION_PROPERTY), "Married in 1985");
    EXPECT_EQ(daysIn(wedding, 2027), std::vector{QDate(2027, 6, 12)});
    icalcomponent* other = eventWithUid(calendar.get(), anniversaryUid(apart));
    ASSERT_TRUE(other);
    EXPECT_EQ(text(other, ICAL_SUMMARY_PROPERTY), "Cat Jones and Dan Brown's wedding anniversary");
    EXPECT_TRUE(text(other, ICAL_DESCRIPTION_PROPERTY).isEmpty());

    icalcomponent* dentist = eventWithUid(calendar.get(), eventUid(timed));
    ASSERT_TRUE(dentist);
    const icaltimetype start = icalcomponent_get_dtstart(dentist);
    EXPECT_FALSE(start.is_date);
    EXPECT_EQ(start.zone, nullptr);  // floating: the local time wherever the calendar is
    EXPECT_FALSE(icaltime_is_utc(start));
    EXPECT_EQ(QDateTime(QDate(start.year, start.month, start.day), QTime(start.hour, start.minute)),
              QDateTime(QDate(2027, 4, 9), QTime(14, 30)));
    EXPECT_EQ(QString::fromUtf8(icalcomponent_get_description(dentist)), "Bring the card;\nsecond line, too");
    // In the raw file the semicolon, newline and comma must appear escaped as \; \n and \, while
    // libical gives the text back unescaped.
    EXPECT_TRUE(file.contains("DESCRIPTION:Bring the card\\;\\nsecond line\\, too"));
    EXPECT_FALSE(icalcomponent_get_first_property(dentist, ICAL_RRULE_PROPERTY));

    icalcomponent* fair = eventWithUid(calendar.get(), eventUid(allDay));
    ASSERT_TRUE(fair);
    EXPECT_TRUE(icalcomponent_get_dtstart(fair).is_date);
    EXPECT_EQ(daysIn(fair, 2027), std::vector{QDate(2027, 5, 1)});

    EXPECT_EQ(libicalErrors(file), 0);
    // What RFC 5545 requires of each event: one identity, one stamp, a start.
    for (icalcomponent* e = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(calendar.get(), ICAL_VEVENT_COMPONENT)) {
        EXPECT_EQ(icalcomponent_count_properties(e, ICAL_UID_PROPERTY), 1);
        EXPECT_EQ(icalcomponent_count_properties(e, ICAL_DTSTAMP_PROPERTY), 1);
        EXPECT_EQ(icalcomponent_count_properties(e, ICAL_DTSTART_PROPERTY), 1);
        // DTSTAMP must be in UTC whatever the start's form.
        EXPECT_TRUE(icaltime_is_utc(icalcomponent_get_dtstamp(e)));
    }
}

// 29 February falls on 1 March in a year without one, as the occasions page
// counts it, and on 29 February in a leap year.
TEST_F(CalendarExport, TwentyNinthOfFebruaryIsTheFirstOfMarchInOtherYears) {
    const qint64 known = addBirthday("Leap", "Known", "February", 29, "1960");
    const qint64 unknown = addBirthday("Leap", "Unknown", "February", 29, QVariant());
    const qint64 couple = addCouple("Leap", "Day", "Wed", "Day", "February", "29", "1980");
    Parsed calendar = parse(exported());
    for (const QString& uid : {birthdayUid(known), birthdayUid(unknown), anniversaryUid(couple)}) {
        SCOPED_TRACE(uid.toStdString());
        icalcomponent* event = eventWithUid(calendar.get(), uid);
        ASSERT_TRUE(event);
        EXPECT_EQ(daysIn(event, 2027), std::vector{QDate(2027, 3, 1)});
        EXPECT_EQ(daysIn(event, 2028), std::vector{QDate(2028, 2, 29)});
        EXPECT_EQ(daysIn(event, 2100), std::vector{QDate(2100, 3, 1)});
        EXPECT_EQ(daysIn(event, 2400), std::vector{QDate(2400, 2, 29)});
    }
    // QDate(1960, 2, 29) is valid only in a leap year, so this checks that the known birthday's
    // DTSTART keeps the birth year 1960.
    EXPECT_EQ(QDate(icalcomponent_get_dtstart(eventWithUid(calendar.get(), birthdayUid(known))).year, 2, 29),
              QDate(1960, 2, 29));
}

TEST_F(CalendarExport, ABirthdayWithoutAYearHasNoDescription) {
    const qint64 person = addBirthday("Zoe", "Park", "October", 31, QVariant());
    // A year that is not a number is treated like no year at all: the event stays, with no
    // description.
    const qint64 badYear = addBirthday("Yan", "Park", "October", 30, "sometime");
    Parsed calendar = parse(exported());
    for (qint64 id : {person, badYear}) {
        icalcomponent* event = eventWithUid(calendar.get(), birthdayUid(id));
        ASSERT_TRUE(event);
        EXPECT_FALSE(icalcomponent_get_first_property(event, ICAL_DESCRIPTION_PROPERTY));
        EXPECT_EQ(daysIn(event, 2027).size(), 1u);
    }
}

// Dates the month does not have, or that are missing, give no event.
TEST_F(CalendarExport, RowsWithoutADayGiveNoEvent) {
    // April has no 31st; a month with no day; a month name that is not a month; an anniversary
    // with a null day: none may give an event.
    addBirthday("No", "Such", "April", 31, "1990");
    folder.addPerson("Month", "Only", {{"BirthMonth", "May"}});
    addBirthday("Odd", "Month", "Maybe", 3, "1990");
    addCouple("A", "B", "C", "D", "June", QVariant(), "2000");
    EXPECT_FALSE(exported().contains("BEGIN:VEVENT"));
}

// Names in every script go out whole: escaped, folded at 75 octets without
// splitting a character, and read back as they were.
TEST_F(CalendarExport, NamesInEveryScriptAreKeptWhole) {
    const QString hebrew = QString::fromUtf8("\u05d3\u05d5\u05d3 \u05dc\u05d5\u05d9");
    const QString arabic = QString::fromUtf8("\u0641\u0627\u0637\u0645\u0629 \u0627\u0644\u0632\u0647\u0631\u0627\u0621");
    const QString chinese = QString::fromUtf8("\u738b\u5c0f\u660e");
    // Four characters of three UTF-8 octets each, repeated 12 times, make 144 octets, so the name
    // must be folded across lines.
    const QString longName = QString::fromUtf8("\u5c71\u7530\u592a\u90ce").repeated(12);
    const qint64 a = addBirthday(hebrew, arabic, "January", 2, "1970");
    const qint64 b = addBirthday(chinese, longName, "January", 3, QVariant());
    const qint64 e = addEvent("2027-01-04", QVariant(), arabic + ", " + hebrew, longName + ";" + chinese);
    const QByteArray file = exported();
    for (const QByteArray& line : file.split('\n')) {
        // Lines are split on '\n' alone, so each keeps its '\r': 75 octets of content plus that
        // one makes 76.
        EXPECT_LE(line.size(), 76);  // 75 octets and the carriage return
        QStringDecoder utf8(QStringDecoder::Utf8);
        (void)utf8.decode(line.startsWith(' ') ? line.mid(1) : line);
        EXPECT_FALSE(utf8.hasError()) << line.toStdString();
    }
    Parsed calendar = parse(file);
    EXPECT_EQ(text(eventWithUid(calendar.get(), birthdayUid(a)), ICAL_SUMMARY_PROPERTY), hebrew + " " + arabic + "'s birthday");
    EXPECT_EQ(text(eventWithUid(calendar.get(), birthdayUid(b)), ICAL_SUMMARY_PROPERTY), chinese + " " + longName + "'s birthday");
    icalcomponent* event = eventWithUid(calendar.get(), eventUid(e));
    EXPECT_EQ(QString::fromUtf8(icalcomponent_get_summary(event)), arabic + ", " + hebrew);
    EXPECT_EQ(QString::fromUtf8(icalcomponent_get_description(event)), longName + ";" + chinese);
    EXPECT_EQ(libicalErrors(file), 0);
}

// One set-up of the reminder options of a kind and the VALARM it should give: active, once, many
// and days go to the Audio, Once, Many and Length columns.
struct AlarmCase {
    const char* name;
    QVariant active, once, many, days;
    bool alarm;
    const char* trigger;
    int repeat;  // 0: none
};

class CalendarAlarms : public CalendarExport, public ::testing::WithParamInterface<AlarmCase> {};

// Each kind carries the alarm its reminder set-up asks for, and only that.
TEST_P(CalendarAlarms, FollowTheReminderSetUp) {
    const AlarmCase& c = GetParam();
    const qint64 person = addBirthday("Ann", "Smith", "March", 5, "1960");
    const qint64 couple = addCouple("Ann", "Smith", "Bob", "Smith", "June", "12", "1985");
    const qint64 event = addEvent("2027-04-09", "14:30:00", "Dentist", QVariant());
    struct Kind {
        const char* prefix;
        QString uid;
    };
    const Kind kinds[] = {{"Birth", birthdayUid(person)}, {"Ann", anniversaryUid(couple)}, {"Cal", eventUid(event)}};
    // Each round turns this case's options on for one kind and off for the other two, then checks
    // that only that kind's event has an alarm.
    for (int set = 0; set < 3; ++set) {
        SCOPED_TRACE(kinds[set].prefix);
        for (const Kind& k : kinds) {
            const QString p = QLatin1String(k.prefix);
            // Compares pointers, which works because both come from the same kinds array.
            const bool thisOne = k.prefix == kinds[set].prefix;
            // %1 becomes the kind's prefix, e.g. "Birth" gives BirthAudio, BirthOnce, BirthMany
            // and BirthLength.
            db->exec(QStringLiteral("UPDATE Options SET %1Audio = ?, %1Once = ?, %1Many = ?, %1Length = ?").arg(p),
                     thisOne ? QVariantList{c.active, c.once, c.many, c.days}
                             : QVariantList{false, false, false, QVariant()});
        }
        const QByteArray file = exported();
        EXPECT_EQ(libicalErrors(file), 0);
        Parsed calendar = parse(file);
        for (const Kind& k : kinds) {
            icalcomponent* alarm =
                icalcomponent_get_first_component(eventWithUid(calendar.get(), k.uid), ICAL_VALARM_COMPONENT);
            const bool wanted = c.alarm && k.prefix == kinds[set].prefix;
            ASSERT_EQ(alarm != nullptr, wanted) << k.prefix;
            if (!alarm) continue;
            EXPECT_EQ(text(alarm, ICAL_ACTION_PROPERTY), "DISPLAY");
            EXPECT_EQ(text(alarm, ICAL_TRIGGER_PROPERTY), c.trigger);
            // Absent REPEAT and DURATION read back as empty strings, which is what a case without
            // repeats expects.
            EXPECT_EQ(text(alarm, ICAL_REPEAT_PROPERTY), c.repeat ? QString::number(c.repeat) : QString());
            EXPECT_EQ(text(alarm, ICAL_DURATION_PROPERTY), c.repeat ? "P1D" : "");
        }
    }
}

// E.g. "repeated": a 5-day alarm gives TRIGGER -P5D, then REPEAT 5 with DURATION P1D, so it sounds
// 5, 4, 3, 2 and 1 days before and on the day itself. When both modes are set, the repeating form
// wins. A null Length, no mode, Audio off or Audio null give no alarm.
INSTANTIATE_TEST_SUITE_P(
    Modes, CalendarAlarms,
    ::testing::Values(AlarmCase{"off", false, false, false, QVariant(), false, "", 0},
                      AlarmCase{"oneDay", true, true, false, 7, true, "-P7D", 0},
                      AlarmCase{"oneDayOnTheDay", true, true, false, 0, true, "PT0S", 0},
                      AlarmCase{"repeated", true, false, true, 5, true, "-P5D", 5},
                      AlarmCase{"bothModes", true, true, true, 3, true, "-P3D", 3},
                      AlarmCase{"activeWithoutDays", true, true, false, QVariant(), false, "", 0},
                      AlarmCase{"activeWithoutMode", true, false, false, 4, false, "", 0},
                      AlarmCase{"daysWithoutActive", false, true, false, 4, false, "", 0},
                      AlarmCase{"activeNull", QVariant(), true, false, 4, false, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// What each event of an export says of its revision.
struct Revised {
    QString sequence;
    QString modified;
    bool operator==(const Revised&) const = default;
};
// Lets gtest print a Revised in a failure message.
std::ostream& operator<<(std::ostream& os, const Revised& r) {
    return os << r.sequence.toStdString() << " " << r.modified.toStdString();
}

// An unreadable or missing file gives an empty array.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every export of these tests falls on one fixed UTC day, told apart by the hour; modifiedAt gives
// the LAST-MODIFIED text the export should write for that hour.
QDateTime at(int hour) { return QDateTime(QDate(2027, 1, 10), QTime(hour, 0), Qt::UTC); }
QString modifiedAt(int hour) { return at(hour).toString("yyyyMMdd'T'hhmmss'Z'"); }

// Exports written as the menu, the command and the kept-current file write
// them, each event's revision kept between them.
class CalendarRevisions : public CalendarExport {
protected:
    // Four rows: one never changed, one renamed, one reminder moved, and a couple whose event
    // changes only through the options.
    void SetUp() override {
        CalendarExport::SetUp();
        same = addBirthday("Ann", "Smith", "March", 5, "1960");
        renamed = addBirthday("Bob", "Jones", "April", 6, "1961");
        moved = addEvent("2027-04-09", "14:30:00", "Dentist", QVariant());
        couple = addCouple("Ann", "Smith", "Bob", "Smith", "June", "12", "1985");
    }

    // Unlike calendarText, this writes the file and keeps revisions for the database, stamping the
    // export at the given hour.
    platform::BackupResult exportAt(int hour, const QString& target) {
        return writeCalendarFile(folder.database(), readCalendarDates(*db), target, at(hour));
    }

    // The revision of each event in the file, by UID.
    std::map<QString, Revised> revisions(const QString& file) {
        std::map<QString, Revised> out;
        const QByteArray bytes = contents(file);
        EXPECT_EQ(libicalErrors(bytes), 0);
        Parsed calendar = parse(bytes);
        for (icalcomponent* e = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT); e;
             e = icalcomponent_get_next_component(calendar.get(), ICAL_VEVENT_COMPONENT))
            out[QString::fromUtf8(icalcomponent_get_uid(e))] = {text(e, ICAL_SEQUENCE_PROPERTY),
                                                                text(e, ICAL_LASTMODIFIED_PROPERTY)};
        return out;
    }
    // Hides the base class's exported(): writes to the shared target and returns what that file
    // says of each event.
    std::map<QString, Revised> exported(int hour) {
        EXPECT_TRUE(exportAt(hour, target).ok());
        return revisions(target);
    }

    TemporaryStateFolder state;
    QTemporaryDir out;
    const QString target = out.filePath("dates.ics");
    qint64 same = 0, renamed = 0, moved = 0, couple = 0;
};

// A later export updates the events of an earlier one: the same UIDs; the
// row that changed one revision more, from the export that wrote the change;
// the others as they were.
TEST_F(CalendarRevisions, AChangedEventGoesUpOneRevisionAndTheOthersKeepTheirs) {
    const auto first = exported(9);
    // Every event's first export is SEQUENCE 0, modified at that export's time.
    ASSERT_EQ(first.size(), 4u);
    for (const auto& [uid, revised] : first) EXPECT_EQ(revised, (Revised{"0", modifiedAt(9)})) << uid.toStdString();
    // An export with nothing changed writes the same revisions, LAST-MODIFIED included, even at a
    // later hour.
    EXPECT_EQ(exported(10), first);

    db->exec("UPDATE People SET FirstName = 'Robert' WHERE PeopleID = ?", {renamed});
    db->exec("UPDATE Reminders SET Time = '15:00:00' WHERE ID = ?", {moved});
    auto second = exported(11);
    EXPECT_EQ(second.at(birthdayUid(renamed)), (Revised{"1", modifiedAt(11)}));
    EXPECT_EQ(second.at(eventUid(moved)), (Revised{"1", modifiedAt(11)}));
    // Unchanged rows keep both SEQUENCE and LAST-MODIFIED from the first export.
    EXPECT_EQ(second.at(birthdayUid(same)), first.at(birthdayUid(same)));
    EXPECT_EQ(second.at(anniversaryUid(couple)), first.at(anniversaryUid(couple)));

    // Back to what it was first: a revision more all the same, never back.
    db->exec("UPDATE People SET FirstName = 'Bob' WHERE PeopleID = ?", {renamed});
    auto third = exported(12);
    // Renamed back to "Bob", the birthday goes to SEQUENCE 2, not back to 0: revisions only ever
    // rise.
    EXPECT_EQ(third.at(birthdayUid(renamed)), (Revised{"2", modifiedAt(12)}));
    EXPECT_EQ(third.at(eventUid(moved)), second.at(eventUid(moved)));

    // The reminder set-up changes every event of its kind.
    db->exec("UPDATE Options SET AnnAudio = 1, AnnOnce = 1, AnnLength = 3");
    auto fourth = exported(13);
    EXPECT_EQ(fourth.at(anniversaryUid(couple)), (Revised{"1", modifiedAt(13)}));
    EXPECT_EQ(fourth.at(birthdayUid(same)), first.at(birthdayUid(same)));

    // A key SQLite gives again after a delete goes on from the old event.
    db->exec("DELETE FROM Reminders WHERE ID = ?", {moved});
    EXPECT_EQ(exported(14).count(eventUid(moved)), 0u);
    db->exec("INSERT INTO Reminders (ID, Date, Event, Month) VALUES (?, '2027-08-01', 'Fair', 'August')", {moved});
    // The moved reminder was at 1 before its delete; reinserted under the same ID with new
    // content, it goes on to 2.
    EXPECT_EQ(exported(15).at(eventUid(moved)), (Revised{"2", modifiedAt(15)}));
}

// Every export of the database counts from the same revisions: the one-off
// export to one file, the kept-current file to another.
TEST_F(CalendarRevisions, ExportsToOtherFilesShareTheRevisions) {
    const QString other = out.filePath("other.ics");
    exported(9);
    db->exec("UPDATE People SET FirstName = 'Robert' WHERE PeopleID = ?", {renamed});
    ASSERT_TRUE(exportAt(10, other).ok());
    EXPECT_EQ(revisions(other).at(birthdayUid(renamed)), (Revised{"1", modifiedAt(10)}));
    // The export to another file at hour 10 raised the birthday to 1; the export to target at 11
    // finds the same content and keeps 1, modified at 10.
    EXPECT_EQ(exported(11).at(birthdayUid(renamed)), (Revised{"1", modifiedAt(10)}));
}

// An export whose target is not written moves no revision: the next one
// that is written counts from the last written.
TEST_F(CalendarRevisions, AnExportNotWrittenMovesNothing) {
    const auto first = exported(9);
    // The revisions kept for this database, saved to check that failed exports leave them byte for
    // byte.
    const QByteArray kept = contents(calendarRevisionsFile(folder.database()));
    ASSERT_FALSE(kept.isEmpty());
    db->exec("UPDATE People SET FirstName = 'Robert' WHERE PeopleID = ?", {renamed});
    EXPECT_EQ(exportAt(10, out.filePath("no such folder/dates.ics")).failure, platform::BackupFailure::NoFolder);
    {
        FileSizeLimit limit(300);  // the disk full within the calendar
        EXPECT_EQ(exportAt(11, target).failure, platform::BackupFailure::DiskFull);
    }
    EXPECT_EQ(contents(calendarRevisionsFile(folder.database())), kept);
    EXPECT_EQ(revisions(target), first);
    // The two failed exports did not count: the rename raises the birthday just once, to 1.
    EXPECT_EQ(exported(12).at(birthdayUid(renamed)), (Revised{"1", modifiedAt(12)}));
}

// Revisions that are missing or cannot be read start every event at 0; the
// export goes on and keeps them again.
TEST_F(CalendarRevisions, RevisionsMissingOrUnreadableStartAgainAtZero) {
    exported(9);
    db->exec("UPDATE People SET FirstName = 'Robert' WHERE PeopleID = ?", {renamed});
    exported(10);
    const QString kept = calendarRevisionsFile(folder.database());
    // Garbage, the first 50 bytes of the real file, and an empty file each stand for revisions
    // that cannot be read.
    for (const QByteArray& damage : {QByteArray("not revisions"), contents(kept).left(50), QByteArray()}) {
        SCOPED_TRACE(damage.size());
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damage);
        file.close();
        // Every event, the renamed one at 1 included, starts again at 0 with the time of this
        // export.
        for (const auto& [uid, revised] : exported(11)) EXPECT_EQ(revised, (Revised{"0", modifiedAt(11)}));
        // The export at 11 kept its revisions again: with nothing changed, hour 12 still reads 0
        // modified at 11.
        EXPECT_EQ(exported(12).at(birthdayUid(renamed)), (Revised{"0", modifiedAt(11)}));
    }
    ASSERT_TRUE(QFile::remove(kept));
    // With the revisions file removed, the export starts at 0 and writes the file anew.
    EXPECT_EQ(exported(13).at(birthdayUid(renamed)), (Revised{"0", modifiedAt(13)}));
    EXPECT_TRUE(QFile::exists(kept));
}

// Exports on two threads (the kept-current file's and the window's) take
// turns: no two contents of an event are ever written at one revision.
TEST_F(CalendarRevisions, ExportsOnTwoThreadsTakeTurns) {
    std::mutex lock;
    std::map<QString, QSet<QString>> namesAt;  // sequence -> the names written at it
    const QString ours = book();  // read here: the database is the window's thread's
    const auto exportMany = [&](const QString& name, const QString& file) {
        CalendarDates dates;
        dates.book = ours;
        // Both threads write row 1 under the same book, so both files carry the same UID and share
        // its revision count.
        dates.birthdays.push_back({1, name, {5, 17, 1999}});
        for (int i = 0; i < 8; ++i) {
            ASSERT_TRUE(writeCalendarFile(folder.database(), dates, file).ok());
            Parsed calendar = parse(contents(file));
            icalcomponent* e = eventWithUid(calendar.get(), platform::exchange::birthdayUid(ours, 1));
            ASSERT_TRUE(e);
            const std::lock_guard<std::mutex> held(lock);
            namesAt[text(e, ICAL_SEQUENCE_PROPERTY)].insert(name);
        }
    };
    // Each thread writes 8 times under its own name, so every write that follows one by the other
    // thread changes the event's content and raises its SEQUENCE.
    std::thread other(exportMany, QStringLiteral("Bob"), out.filePath("other.ics"));
    exportMany(QStringLiteral("Robert"), target);
    other.join();
    // If writes overlapped, both names could be written at one SEQUENCE; each sequence must hold
    // exactly one name.
    for (const auto& [sequence, names] : namesAt) EXPECT_EQ(names.size(), 1) << sequence.toStdString();
}

// Read in slices, the dates are those read at once.
TEST_F(CalendarExport, ReadingInSlicesReadsEveryRow) {
    // 14 rows in all: 9 birthdays and 5 all-day reminders.
    for (int i = 1; i <= 9; ++i) addBirthday(QString("P%1").arg(i), "X", "May", i, QVariant());
    for (int i = 1; i <= 5; ++i) addEvent(QString("2027-01-0%1").arg(i), QVariant(), "E", QVariant());
    CalendarReader reader(2);
    int slices = 0;
    while (!reader.readSlice(*db)) ++slices;
    EXPECT_GE(slices, 8);
    // The dates gathered slice by slice must give the same text, byte for byte, as
    // readCalendarDates read in one call.
    EXPECT_EQ(calendarText(reader.dates(), kStamp), exported());
}

TEST(CalendarTexts, WriteToADevice) {
    CalendarDates dates;
    dates.birthdays.push_back({1, "A", {5, 17, 1999}});
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Writing to a QIODevice must give the same bytes as calendarText, beginning with the
    // CRLF-ended BEGIN line.
    ASSERT_TRUE(writeCalendar(dates, buffer, kStamp));
    EXPECT_EQ(buffer.data(), calendarText(dates, kStamp));
    EXPECT_TRUE(buffer.data().startsWith("BEGIN:VCALENDAR\r\n"));
}

}  // namespace

namespace {
// Reading back with libical, as the tests do, finds what it cannot take: the
// check is no formality.
TEST(CalendarTexts, LibicalFindsAValueItCannotRead) {
    // A DTSTART that is no date must be counted, showing that libicalErrors reports values libical
    // cannot read.
    EXPECT_GT(libicalErrors("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//y//EN\r\nBEGIN:VEVENT\r\n"
                            "UID:a\r\nDTSTAMP:20270101T000000Z\r\nDTSTART:notadate\r\nSUMMARY:x\r\n"
                            "END:VEVENT\r\nEND:VCALENDAR\r\n"),
              0);
}
}  // namespace

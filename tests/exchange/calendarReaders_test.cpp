// The calendar file as real calendar programs read it: khal imports it into a
// fresh calendar and lists every date on its day, this year and next, and
// python3-icalendar parses it and expands its rules (with dateutil, as khal
// does).
#include "platform/data/database.h"
#include "exchange/calendarDates.h"
#include "platform/exchange/icalendar.h"
#include "programfolder.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform::exchange;
using namespace exchange;

namespace {

// For each VEVENT, expands any RRULE with dateutil from its DTSTART between 1 January of the first
// year and 23:59 on 31 December of the last, inclusive. A one-off event counts if its year is in
// range. Each line is date, time (blank for a DATE start) and summary.
const char* const kExpand = R"py(
import sys
from datetime import datetime, time
from dateutil.rrule import rrulestr
from icalendar import Calendar
first, last = int(sys.argv[2]), int(sys.argv[3])
calendar = Calendar.from_ical(open(sys.argv[1], 'rb').read())
for event in calendar.walk('VEVENT'):
    start = event.decoded('DTSTART')
    timed = isinstance(start, datetime)
    when = start if timed else datetime.combine(start, time())
    if 'RRULE' in event:
        days = rrulestr(event['RRULE'].to_ical().decode(), dtstart=when).between(
            datetime(first, 1, 1), datetime(last, 12, 31, 23, 59), inc=True)
    else:
        days = [when] if first <= when.year <= last else []
    for day in days:
        print(day.strftime('%Y-%m-%d'), day.strftime('%H:%M') if timed else '', str(event['SUMMARY']))
)py";

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a program printed, one line each, blanks run together and sorted.
QStringList linesOf(QProcess& p) {
    QStringList lines;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        lines << line.simplified();
    lines.sort();
    return lines;
}

// Waits up to 120 seconds; a failed, crashed or non-zero exit is reported with the program's
// stderr, and whatever it printed is still returned.
QStringList run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env = {}) {
    QProcess p;
    if (!env.isEmpty()) p.setProcessEnvironment(env);
    p.start(program, arguments);
    const bool finished = p.waitForFinished(120000);
    EXPECT_TRUE(finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return linesOf(p);
}

class CalendarReaders : public ::testing::Test {
protected:
    // Seven events: three birthdays (one on 29 February, one without a year), two anniversaries
    // (one without a year), a timed reminder this year and an all-day one next year. Birthdays get
    // repeating 3-day alarms and reminders a one-off alarm on the day, so the readers also meet
    // VALARMs.
    void SetUp() override {
        auto db = folder.open();
        const auto person = [&](const QString& first, const QString& last, const char* month, int day,
                                const QVariant& year) {
            folder.addPerson(first, last,
                             {{"BirthMonth", month}, {"BirthDate", QString::number(day)}, {"BirthYear", year}});
        };
        person("Ann", "Smith", "March", 5, "1960");
        person(QString::fromUtf8("\u738b"), QString::fromUtf8("\u5c0f\u660e"), "February", 29, "1972");
        person(QString::fromUtf8("\u05d3\u05d5\u05d3"), QString::fromUtf8("\u05dc\u05d5\u05d9"), "December", 31,
               QVariant());
        db->exec("INSERT INTO Ann (Spouse1First, Spouse1Last, Spouse2First, Spouse2Last, AnnMonth, AnnDate, AnnYear) "
                 "VALUES ('Ann', 'Smith', 'Bob', 'Smith', 'June', '12', '1985')");
        db->exec("INSERT INTO Ann (Spouse1First, Spouse1Last, Spouse2First, Spouse2Last, AnnMonth, AnnDate) "
                 "VALUES ('Cat', 'Jones', 'Dan', 'Brown', 'January', '1')");
        db->exec("INSERT INTO Reminders (Date, Time, Event, Month, Notes) VALUES (?, '14:30:00', 'Dentist; early', "
                 "'April', 'Bring the card,\nand the letter')",
                 {QDate(year, 4, 9).toString(Qt::ISODate)});
        db->exec("INSERT INTO Reminders (Date, Event, Month) VALUES (?, 'Fair', 'May')",
                 {QDate(year + 1, 5, 1).toString(Qt::ISODate)});
        db->exec("UPDATE Options SET BirthAudio = 1, BirthMany = 1, BirthLength = 3, CalAudio = 1, CalOnce = 1, "
                 "CalLength = 0");
        exportAgain();
    }

    // Written as every export writes it, each event at its revision.
    void exportAgain() {
        // Reopens the database and writes the file as every export does, so a second call after a
        // change raises SEQUENCE.
        ASSERT_TRUE(writeCalendarFile(folder.database(), readCalendarDates(*folder.open()), file()).ok());
    }

    QString file() const { return work.filePath("dates.ics"); }

    // Each date on its day this year and next, as "DATE TIME TITLE".
    QStringList expected() const {
        QStringList lines;
        for (int y : {year, year + 1}) {
            const auto yearly = [&](int month, int day, const QString& title) {
                // 29 February falls on 1 March in a non-leap year, e.g. in 2027 the line reads
                // "2027-03-01 ...".
                const QDate date = QDate::isLeapYear(y) || month != 2 || day != 29 ? QDate(y, month, day)
                                                                                   : QDate(y, 3, 1);
                lines << QStringLiteral("%1 %2").arg(date.toString(Qt::ISODate), title);
            };
            yearly(3, 5, "Ann Smith's birthday");
            yearly(2, 29, QString::fromUtf8("\u738b \u5c0f\u660e's birthday"));
            yearly(12, 31, QString::fromUtf8("\u05d3\u05d5\u05d3 \u05dc\u05d5\u05d9's birthday"));
            yearly(6, 12, "Ann and Bob Smith's wedding anniversary");
            yearly(1, 1, "Cat Jones and Dan Brown's wedding anniversary");
        }
        // The timed reminder appears only this year and the all-day one only next year; the
        // all-day line has no time.
        lines << QStringLiteral("%1 14:30 Dentist; early").arg(QDate(year, 4, 9).toString(Qt::ISODate));
        lines << QStringLiteral("%1 Fair").arg(QDate(year + 1, 5, 1).toString(Qt::ISODate));
        lines.sort();
        return lines;
    }

    TempProgramFolder folder;
    TemporaryStateFolder state;
    QTemporaryDir work;
    // Taken from today's date, so the expected dates move with the year the test runs.
    const int year = QDate::currentDate().year();
};

TEST_F(CalendarReaders, KhalImportsTheFileAndListsEveryDateOnItsDay) {
    const QString calendar = work.filePath("calendar");
    ASSERT_TRUE(QDir().mkpath(calendar));
    const QString config = work.filePath("khal.conf");
    QFile conf(config);
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    // UTC zones and ISO date and time formats make khal print lines in the same "DATE TIME TITLE"
    // form as expected().
    conf.write(QStringLiteral("[calendars]\n[[kinfolio]]\npath = %1\ntype = calendar\n"
                              "[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\n"
                              "datetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
                              "local_timezone = UTC\ndefault_timezone = UTC\n")
                   .arg(calendar)
                   .toUtf8());
    conf.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // khal's data and config directories point inside the temporary folder, so the user's own are
    // not read or written.
    env.insert("XDG_DATA_HOME", work.filePath("data"));
    env.insert("XDG_CONFIG_HOME", work.filePath("config"));
    env.insert("LANG", "C.UTF-8");
    env.insert("LC_ALL", "C.UTF-8");
    run("khal", {"-c", config, "import", "--batch", "-a", "kinfolio", file()}, env);
    // One file per imported event: seven.
    EXPECT_EQ(QDir(calendar).entryList(QDir::Files).size(), 7);
    const QStringList listed = run("khal",
                                   {"-c", config, "list", "--format", "{start-date} {start-time} {title}",
                                    "--day-format", "", QStringLiteral("%1-01-01").arg(year),
                                    QStringLiteral("%1-12-31").arg(year + 1)},
                                   env);
    EXPECT_EQ(listed, expected());

    // A later export imported over the first updates its events, by their
    // identities, instead of doubling them.
    folder.open()->exec("UPDATE People SET FirstName = 'Anne' WHERE FirstName = 'Ann'");
    exportAgain();
    ASSERT_TRUE(readAll(file()).contains("SEQUENCE:1\r\n"));
    run("khal", {"-c", config, "import", "--batch", "-a", "kinfolio", file()}, env);
    // Still seven files: the UIDs match, so the new SEQUENCE updates the events in place.
    EXPECT_EQ(QDir(calendar).entryList(QDir::Files).size(), 7);
    QStringList renamed = expected();
    renamed.replaceInStrings(QRegularExpression(" Ann Smith's birthday$"), " Anne Smith's birthday");
    renamed.sort();
    EXPECT_EQ(run("khal",
                  {"-c", config, "list", "--format", "{start-date} {start-time} {title}", "--day-format", "",
                   QStringLiteral("%1-01-01").arg(year), QStringLiteral("%1-12-31").arg(year + 1)},
                  env),
              renamed);
}

TEST_F(CalendarReaders, PythonIcalendarParsesTheFileAndExpandsItsRules) {
    const QStringList expanded = run("/usr/bin/python3", {"-c", kExpand, file(), QString::number(year),
                                                          QString::number(year + 1)});
    EXPECT_EQ(expanded, expected());
}

// The calendar carries its name, under RFC 7986's property and the one the
// programs before it read; a birthday or an anniversary leaves the day free
// for free/busy, and an event of the calendar takes its time.
TEST_F(CalendarReaders, PythonIcalendarReadsTheNameAndWhichDaysAreFree) {
    // Prints both name properties, then each event's TRANSP, taken as OPAQUE when absent, with its
    // summary.
    const char* const kRead = R"py(
import sys
from icalendar import Calendar
calendar = Calendar.from_ical(open(sys.argv[1], 'rb').read())
print('name', calendar.get('NAME'), calendar.get('X-WR-CALNAME'))
for event in calendar.walk('VEVENT'):
    print(str(event.get('TRANSP', 'OPAQUE')), str(event['SUMMARY']))
)py";
    QStringList lines;
    lines << "name Kinfolio Kinfolio";
    // The five yearly events must be TRANSPARENT and the two reminders OPAQUE.
    for (const QString& title : {QStringLiteral("Ann Smith's birthday"), QString::fromUtf8("\u738b \u5c0f\u660e's birthday"),
                                 QString::fromUtf8("\u05d3\u05d5\u05d3 \u05dc\u05d5\u05d9's birthday"),
                                 QStringLiteral("Ann and Bob Smith's wedding anniversary"),
                                 QStringLiteral("Cat Jones and Dan Brown's wedding anniversary")})
        lines << "TRANSPARENT " + title;
    lines << "OPAQUE Dentist; early" << "OPAQUE Fair";
    lines.sort();
    EXPECT_EQ(run("/usr/bin/python3", {"-c", kRead, file()}), lines);
}

}  // namespace

// The dates written as iCalendar: the export once, beside a floor that reads
// the same rows and builds and writes the same components with libical and
// nothing else; and the calendar file kept current after a save in the
// person editor, as the window's thread sees it.
#include "benchprogram.h"
#include "person_editor/frmNew.h"
#include "platform/data/database.h"
#include "platform/exchange/icalendar.h"
#include "platform/exchange/calendarFile.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/form.h"
#include "shell/app.h"
#include "shell/calendarExport.h"
#include "shell/calendarFileSwitch.h"
#include "shell/mdiAlmanor.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <libical/ical.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

constexpr int kExportPeople = 50000;  // with 15,000 couples
constexpr int kExportEvents = 10000;

const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

int monthOf(const unsigned char* name) {
    for (int i = 0; name && i < 12; ++i)
        if (std::strcmp(reinterpret_cast<const char*>(name), kMonthNames[i]) == 0) return i + 1;
    return 0;
}

const char* textOf(sqlite3_stmt* st, int i) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return t ? t : "";
}

icaltimetype day(int year, int month, int d) {
    icaltimetype t = icaltime_null_date();
    t.year = year;
    t.month = month;
    t.day = d;
    return t;
}

// The components of the export, each property as the export has it.
icalcomponent* floorEvent(const char* uid, int sequence, icaltimetype stamp, const char* summary) {
    icalcomponent* e = icalcomponent_new_vevent();
    icalcomponent_add_property(e, icalproperty_new_uid(uid));
    icalcomponent_add_property(e, icalproperty_new_dtstamp(stamp));
    icalcomponent_add_property(e, icalproperty_new_lastmodified(stamp));
    icalcomponent_add_property(e, icalproperty_new_sequence(sequence));
    icalcomponent_add_property(e, icalproperty_new_summary(summary));
    return e;
}

void floorYearly(icalcomponent* e, int year, int month, int d, const char* description) {
    icalcomponent_add_property(e, icalproperty_new_dtstart(day(year, month, d)));
    icaltimetype next = day(year, month, d);
    icaltime_adjust(&next, 1, 0, 0, 0);
    icalcomponent_add_property(e, icalproperty_new_dtend(next));
    icalrecurrencetype rule;
    icalrecurrencetype_clear(&rule);
    rule.freq = ICAL_YEARLY_RECURRENCE;
    icalcomponent_add_property(e, icalproperty_new_rrule(rule));
    if (*description) icalcomponent_add_property(e, icalproperty_new_description(description));
}

// The floor: the same rows read on a warm connection, the same components
// built with libical and written one by one as libical writes them (as the
// export writes them) to a file, flushed to the disk.
double floorSeconds(const QString& folder, const QString& target) {
    QElapsedTimer clock;
    clock.start();
    sqlite3* db = warmConnection(folder);
    FILE* file = std::fopen(QFile::encodeName(target).constData(), "wb");
    icalcomponent* calendar = icalcomponent_new_vcalendar();
    icalcomponent_add_property(calendar, icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar, icalproperty_new_prodid("-//Kinfolio//Kinfolio dates//EN"));
    icalcomponent_add_property(calendar, icalproperty_new_calscale("GREGORIAN"));
    char* whole = icalcomponent_as_ical_string_r(calendar);
    char* end = std::strstr(whole, "END:VCALENDAR");
    std::fwrite(whole, 1, size_t(end - whole), file);
    // Each component written as it is built, and freed.
    const auto write = [file](icalcomponent* e) {
        char* text = icalcomponent_as_ical_string_r(e);
        std::fwrite(text, 1, std::strlen(text), file);
        icalmemory_free_buffer(text);
        icalcomponent_free(e);
    };
    const icaltimetype stamp =
        icaltime_from_timet_with_zone(QDateTime::currentSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone());
    char uid[64], text[512], description[64];
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT PeopleID, FirstName, LastName, BirthMonth, BirthDate, BirthYear FROM People", -1,
                       &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int month = monthOf(sqlite3_column_text(st, 3));
        if (!month) continue;
        std::snprintf(uid, sizeof uid, "birthday-%lld@kinfolio", sqlite3_column_int64(st, 0));
        std::snprintf(text, sizeof text, "%s %s", textOf(st, 1), textOf(st, 2));
        std::snprintf(description, sizeof description, "Born in %s", textOf(st, 5));
        icalcomponent* e = floorEvent(uid, int(sqlite3_column_int64(st, 0)), stamp, text);
        floorYearly(e, sqlite3_column_int(st, 5), month, sqlite3_column_int(st, 4), description);
        write(e);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "SELECT AnnID, Spouse1First, Spouse1Last, Spouse2First, Spouse2Last, AnnMonth, AnnDate, "
                           "AnnYear FROM Ann", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int month = monthOf(sqlite3_column_text(st, 5));
        if (!month) continue;
        std::snprintf(uid, sizeof uid, "anniversary-%lld@kinfolio", sqlite3_column_int64(st, 0));
        std::snprintf(text, sizeof text, "%s %s and %s %s", textOf(st, 1), textOf(st, 2), textOf(st, 3),
                      textOf(st, 4));
        std::snprintf(description, sizeof description, "Married in %s", textOf(st, 7));
        icalcomponent* e = floorEvent(uid, int(sqlite3_column_int64(st, 0)), stamp, text);
        floorYearly(e, sqlite3_column_int(st, 7), month, sqlite3_column_int(st, 6), description);
        write(e);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "SELECT ID, Date, Time, Event, Notes FROM Reminders", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::snprintf(uid, sizeof uid, "event-%lld@kinfolio", sqlite3_column_int64(st, 0));
        icalcomponent* e = floorEvent(uid, int(sqlite3_column_int64(st, 0)), stamp, textOf(st, 3));
        int y = 0, m = 0, d = 0, h = 0, min = 0, s = 0;
        std::sscanf(textOf(st, 1), "%d-%d-%d", &y, &m, &d);
        std::sscanf(textOf(st, 2), "%d:%d:%d", &h, &min, &s);
        icaltimetype start = icaltime_null_time();
        start.year = y, start.month = m, start.day = d, start.hour = h, start.minute = min, start.second = s;
        icalcomponent_add_property(e, icalproperty_new_dtstart(start));
        write(e);
    }
    sqlite3_finalize(st);
    std::fwrite(end, 1, std::strlen(end), file);
    std::fflush(file);
    ::fsync(fileno(file));
    std::fclose(file);
    icalmemory_free_buffer(whole);
    icalcomponent_free(calendar);
    return double(clock.nsecsElapsed()) / 1e9;
}

// The revisions the exports of a database keep in the user's state folder
// go with the benchmark's database: none before, none left after.
class RevisionsOfThisRun {
public:
    explicit RevisionsOfThisRun(const QString& database)
        : m_file(platform::exchange::calendarRevisionsFile(database)) {
        QFile::remove(m_file);
    }
    ~RevisionsOfThisRun() { QFile::remove(m_file); }

private:
    QString m_file;
};

// The export as the menu and the command line run it (the database read
// through the program's data layer, written beside the target, flushed and
// renamed into place), in turn with the floor.
void BM_ExportCalendar(benchmark::State& state) {
    const QString folder = programFolder(kExportPeople, kExportEvents);
    const QString database = QDir(folder).filePath("almanor2002.mdb");
    stopProgram();
    const RevisionsOfThisRun revisions(database);  // each round after the first reads those of the one before
    QTemporaryDir out;
    std::vector<double> ratios, floors;
    int exported = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const shell::CalendarExport done = shell::exportCalendar(database, out.filePath("dates.ics"));
        const double own = double(clock.nsecsElapsed()) / 1e9;
        if (!done.result.ok()) {
            state.SkipWithError("the export failed");
            break;
        }
        exported = done.birthdays + done.anniversaries + done.events;
        state.PauseTiming();
        floors.push_back(floorSeconds(folder, out.filePath("floor.ics")));
        ratios.push_back(own / floors.back());
        state.ResumeTiming();
    }
    state.counters["events"] = exported;
    state.counters["floor_ms"] = median(floors) * 1000;
    state.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_ExportCalendar)->Iterations(7)->Unit(benchmark::kMillisecond);

// A save in the person editor at 50,000 people with the calendar file kept
// current: the time from the save until the file is written again, and the
// longest the window's thread ran no event from the save's end until then
// (longest_gap_ms), beside the save's own (save_gap_ms).
void BM_CalendarFileAfterSave(benchmark::State& state) {
    const QString folder = programFolder(kExportPeople);
    const QString database = QDir(folder).filePath("almanor2002.mdb");
    stopProgram();
    platform::Database(database).exec("UPDATE Options SET CalendarFile = 1");
    const RevisionsOfThisRun revisions(database);
    startProgramOn(folder);
    const auto waitUntilWritten = [] {
        while (!shell::calendarFileKeeper() || !shell::calendarFileKeeper()->idle()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            usleep(200);
        }
    };
    waitUntilWritten();  // the start's
    mdiAlmanor().menuItem("mnuPersonal")->trigger();
    BenchProgram::settle();
    auto* editor = platform::forms::ifLoaded<FrmNew>();
    // The last person in the editor's order, who has a last name to save with.
    editor->ctl<QPushButton>("cmdLast")->click();
    BenchProgram::settle();
    double longestGap = 0, longestSave = 0;
    int round = 0;
    for (auto _ : state) {
        emit editor->ctl<platform::Label>("lblOptions", 7)->clicked();
        editor->ctl<QLineEdit>("txtFirst")->setText(QStringLiteral("Renamed %1").arg(++round));
        LongestGap saveGap, gap;
        saveGap.start();
        emit editor->ctl<platform::Label>("lblOptions", 5)->clicked();
        saveGap.mark();
        saveGap.stop();
        longestSave = std::max(longestSave, saveGap.ms());
        gap.start();
        // The keeper waits a moment for more changes before it reads.
        QElapsedTimer waited;
        waited.start();
        while (shell::calendarFileKeeper()->idle() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (shell::calendarFileKeeper()->idle()) {
            state.SkipWithError("the save did not reach the calendar file");
            break;
        }
        waitUntilWritten();
        gap.stop();
        longestGap = std::max(longestGap, gap.ms());
    }
    state.counters["longest_gap_ms"] = longestGap;
    // The save's own longest gap, before the file's turn.
    state.counters["save_gap_ms"] = longestSave;
    platform::forms::unloadByName(FrmNew::FormName);
    kinfolio::stop();
    platform::Database(database).exec("UPDATE Options SET CalendarFile = 0");
}
BENCHMARK(BM_CalendarFileAfterSave)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

// How long the calendar page takes on a month of 5,000 events: opening it
// from the main page on that month, and moving into that month with "Next";
// and the month printed with the day's list when an event's notes are a
// megabyte on one line, beside the same notes in 80-character lines; and a
// key typed at the end of such notes in the event editor, beside a plain text
// box given the same text.
//
// Run by hand:  ./bench/bench_kinfolio --benchmark_filter=Calendar

#include "benchprogram.h"
#include "long_note_typing.h"
#include "calendar/frmCalEdit.h"
#include "calendar/modCalVariables.h"
#include "calendar/calendarTexts.h"
#include "calendar/frmPrintCal.h"
#include "calendar/frmReminders.h"
#include "platform/print/printer.h"
#include "platform/widgets/dialogs.h"
#include "platform/core/clock.h"
#include "platform/data/database.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/form.h"
#include "platform/widgets/lists.h"
#include "platform/widgets/notesBox.h"
#include "shell/frmIntro.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int kEventsInBusyMonth = 5000;
constexpr int kBusyYear = 2026;
constexpr int kBusyMonth = 12;

// 5,000 events spread over the days of December 2026 at times that repeat,
// a third with notes, every fifth untimed; taken out again afterwards so the
// other benchmarks see the program folder as it was.
class BusyMonth {
public:
    BusyMonth() : m_db(QStringLiteral("%1/almanor2002.mdb").arg(program().folder())) {
        m_from = m_db.scalar("SELECT ifnull(max(ID), 0) FROM Reminders").toLongLong();
        platform::Transaction t(m_db);
        const QDate first(kBusyYear, kBusyMonth, 1);
        for (int i = 0; i < kEventsInBusyMonth; ++i) {
            const QTime time(8 + i % 12, i % 4 * 15);
            m_db.exec("INSERT INTO Reminders (Month, Date, Event, Notes, Time) VALUES (?, ?, ?, ?, ?)",
                      {calendar::monthName(kBusyMonth), first.addDays(i % first.daysInMonth()).toString(Qt::ISODate),
                       QStringLiteral("Event %1").arg(i % 1000), i % 3 ? QVariant("Some notes") : QVariant(),
                       i % 5 ? QVariant(time.toString("HH:mm:ss")) : QVariant()});
        }
        t.commit();
    }
    ~BusyMonth() { m_db.exec("DELETE FROM Reminders WHERE ID > ?", {m_from}); }

private:
    platform::Database m_db;
    qint64 m_from = 0;
};

void click(platform::Window& w, int option) {
    emit w.ctl<platform::Label>("lblOptions", option)->clicked();
    BenchProgram::settle();
}

FrmReminders& openCalendar() {
    click(frmIntro(), 3);
    return *platform::forms::ifLoaded<FrmReminders>();
}

// Every line of the busy month's events, in whatever cells.
int linesShown(const FrmReminders& page) {
    int n = 0;
    for (int i = 0; i < 37; ++i) n += page.dayList(i)->ListCount();
    return n;
}

void BM_OpenCalendarOnABusyMonth(benchmark::State& state) {
    const BusyMonth events;
    platform::clock::set(QDateTime(QDate(kBusyYear, kBusyMonth, 14), QTime(9, 0)));
    for (auto _ : state) {
        FrmReminders& page = openCalendar();
        state.PauseTiming();
        if (linesShown(page) != kEventsInBusyMonth) state.SkipWithError("not every event is shown");
        click(page, 2);
        state.ResumeTiming();
    }
    platform::clock::reset();
}
BENCHMARK(BM_OpenCalendarOnABusyMonth)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_NextMonthIntoABusyMonth(benchmark::State& state) {
    const BusyMonth events;
    platform::clock::set(QDateTime(QDate(kBusyYear, kBusyMonth - 1, 14), QTime(9, 0)));
    FrmReminders& page = openCalendar();
    for (auto _ : state) {
        click(page, 0);
        state.PauseTiming();
        if (linesShown(page) != kEventsInBusyMonth) state.SkipWithError("not every event is shown");
        click(page, 1);
        state.ResumeTiming();
    }
    click(page, 2);
    platform::clock::reset();
}
BENCHMARK(BM_NextMonthIntoABusyMonth)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The month printed in portrait with the day's list, as the printout dialog
// is answered (to the recording printer: the laying out of the pages, not
// their drawing), in seconds; 0 where it did not print.
double printWithTheList(FrmReminders& page) {
    platform::setPrinterBackend(std::make_unique<platform::RecordingPrinterBackend>());
    platform::dialogs::test::clear();
    QElapsedTimer clock;
    QTimer::singleShot(0, [&clock] {
        auto* dialog = platform::forms::ifLoaded<FrmPrintCal>();
        if (!dialog) return;
        dialog->ctl<QRadioButton>("optFormat", 0)->click();
        dialog->ctl<QCheckBox>("chkList")->click();
        clock.start();
        emit dialog->ctl<platform::Label>("lblOptions", 0)->clicked();
        platform::forms::unloadByName("frmPrintCal");
    });
    emit page.ctl<platform::Label>("lblOptions", 3)->clicked();
    BenchProgram::settle();
    const double seconds = clock.isValid() ? double(clock.nsecsElapsed()) / 1e9 : 0;
    return platform::dialogs::test::texts().value(0) == "Printing completed" ? seconds : 0;
}

void BM_CalendarPrintoutLongNote(benchmark::State& state) {
    platform::Database db(QStringLiteral("%1/almanor2002.mdb").arg(program().folder()));
    const QDate day(kBusyYear, 3, 10);
    db.exec("INSERT INTO Reminders (Month, Date, Event, Notes, Time) VALUES (?, ?, 'Key', '', '09:00:00')",
            {calendar::monthName(day.month()), day.toString(Qt::ISODate)});
    const QVariant id = db.scalar("SELECT max(ID) FROM Reminders");
    const QString oneLine = longNote(1024, 0), inLines = longNote(1024, 80);
    platform::clock::set(QDateTime(day, QTime(9, 0)));
    FrmReminders& page = openCalendar();
    std::vector<double> ratios, floors;
    for (auto _ : state) {
        db.exec("UPDATE Reminders SET Notes = ? WHERE ID = ?", {oneLine, id});
        const double own = printWithTheList(page);
        db.exec("UPDATE Reminders SET Notes = ? WHERE ID = ?", {inLines, id});
        const double floor = printWithTheList(page);
        if (own == 0 || floor == 0) {
            state.SkipWithError("not printed");
            break;
        }
        state.SetIterationTime(own);
        floors.push_back(floor);
        ratios.push_back(own / floor);
    }
    click(page, 2);
    platform::setPrinterBackend(std::make_unique<platform::RecordingPrinterBackend>());
    db.exec("DELETE FROM Reminders WHERE ID = ?", {id});
    platform::clock::reset();
    state.counters["floor_ms"] = median(floors) * 1000;
    state.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_CalendarPrintoutLongNote)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A key typed at the end of an event's long notes in the event editor's edit
// panel, the event chosen as a user chooses it, and the whole notes pasted
// over themselves, beside a plain text box (long_note_typing.h).
void BM_LongNoteTypingEventEditor(benchmark::State& state) {
    const QString note = longNote(int(state.range(0)), int(state.range(1)));
    platform::Database db(QStringLiteral("%1/almanor2002.mdb").arg(program().folder()));
    const QDate day(kBusyYear, 3, 11);
    db.exec("INSERT INTO Reminders (Month, Date, Event, Notes, Time) VALUES (?, ?, 'Gate', ?, '09:00:00')",
            {calendar::monthName(day.month()), day.toString(Qt::ISODate), note});
    const QVariant id = db.scalar("SELECT max(ID) FROM Reminders");
    platform::clock::set(QDateTime(day, QTime(9, 0)));
    FrmReminders& page = openCalendar();
    bool typed = false;
    QTimer::singleShot(0, [&] {
        auto* editor = platform::forms::ifLoaded<FrmCalEdit>();
        if (!editor) return;
        click(*editor, 2);  // Edit an existing event
        auto* events = editor->ctl<platform::ListBox>("lstChanges");
        for (int row = 0; row < events->ListCount(); ++row)
            if (events->List(row) == QLatin1String("Gate")) events->setListIndex(row);
        BenchProgram::settle();
        if (editor->ctl<QLineEdit>("txtEvent")->text() == QLatin1String("Gate")) {
            typed = true;
            typeBesidePlainBox(state, editor->ctl<platform::NotesBox>("txtNotesEdit"), note);
        }
        platform::forms::unloadByName(FrmCalEdit::FormName);
    });
    emit page.dayLabel(day.day() + gFirstWeekday - 2)->clicked();
    BenchProgram::settle();
    if (!typed) state.SkipWithError("the event was not chosen in the editor");
    click(page, 2);
    db.exec("DELETE FROM Reminders WHERE ID = ?", {id});
    platform::clock::reset();
}
BENCHMARK(BM_LongNoteTypingEventEditor)
    ->Args({1024, 0})
    ->Args({1024, 80})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

}  // namespace

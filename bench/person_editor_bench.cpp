// How long the person editor takes at 1,000, 10,000 and 50,000 people: opening
// the page (Database > Personal records, shown and painted) and moving to the
// next person, with and without a photo; and a long note written by another
// program (1 MB on one line or in 80-character lines, 5 MB on one line):
// opening the editor on it, typing at its end and saving, beside a plain
// text box given the same text, shown and typed into.
//
// Run by hand:  ./bench/bench_kinfolio --benchmark_filter=Person

#include "benchprogram.h"
#include "long_note_typing.h"
#include "person_editor/frmNew.h"
#include "platform/data/database.h"
#include "platform/widgets/form.h"
#include "shell/mdiAlmanor.h"

#include "platform/widgets/controls.h"
#include "platform/widgets/notesBox.h"

#include <QAction>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <benchmark/benchmark.h>

namespace {

FrmNew& openEditor() {
    mdiAlmanor().menuItem("mnuPersonal")->trigger();
    BenchProgram::settle();
    return *platform::forms::ifLoaded<FrmNew>();
}

void BM_OpenPersonEditor(benchmark::State& state) {
    const int people = int(state.range(0));
    BenchProgram& running = program(people);
    BesideTheFloor floor(state);
    for (auto _ : state) {
        floor.opening();
        FrmNew& editor = openEditor();
        floor.opened();
        state.PauseTiming();
        if (editor.rsPeople()->RecordCount() != people) state.SkipWithError("wrong number of people");
        platform::forms::unloadByName(FrmNew::FormName);  // rebuilds the statistics: not part of opening
        BenchProgram::settle();
        floor.measureFloor(running.folder());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenPersonEditor)->Apply(atEachSize)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Moves through the people from the given position for the given count, back to the start when done.
void moveNext(benchmark::State& state, int startAt, int count) {
    FrmNew& editor = openEditor();
    auto* next = editor.ctl<QPushButton>("cmdNext");
    auto* first = editor.ctl<QPushButton>("cmdFirst");
    auto restart = [&] {
        first->click();
        for (int i = 0; i < startAt; ++i) next->click();
    };
    restart();
    int moved = 0;
    for (auto _ : state) {
        next->click();
        BenchProgram::settle();
        if (++moved == count) {
            state.PauseTiming();
            restart();
            moved = 0;
            state.ResumeTiming();
        }
    }
    platform::forms::unloadByName(FrmNew::FormName);
    BenchProgram::settle();
}

void BM_NextPersonWithPhoto(benchmark::State& state) {
    program(int(state.range(0)));
    moveNext(state, 0, kWithPhoto - 1);
}
BENCHMARK(BM_NextPersonWithPhoto)->Apply(atEachSize)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_NextPersonWithoutPhoto(benchmark::State& state) {
    const int people = int(state.range(0));
    program(people);
    moveNext(state, kWithPhoto, people - kWithPhoto - 1);
}
BENCHMARK(BM_NextPersonWithoutPhoto)->Apply(atEachSize)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The floor: a plain text box of the notes box's size and font given the
// note, shown, typed into and read back. It breaks its lines anywhere: left
// to wrap at word boundaries, it takes minutes on a megabyte with no place
// to break, which is what the notes box is measured against not doing.
double plainBoxSeconds(const QString& note, QSize size, const QFont& font) {
    QElapsedTimer clock;
    clock.start();
    {
        QPlainTextEdit box;
        box.setFont(font);
        box.setWordWrapMode(QTextOption::WrapAnywhere);
        box.resize(size);
        box.setPlainText(note);
        box.show();
        BenchProgram::settle();
        typeAtTheEnd(&box);
        BenchProgram::settle();
        if (box.toPlainText().size() != note.size() + 1) return 0;
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

void BM_LongNote(benchmark::State& state) {
    const QString note = longNote(int(state.range(0)), int(state.range(1)));
    BenchProgram& running = program(1000);
    platform::Database db(running.folder() + QStringLiteral("/almanor2002.mdb"));
    // The last person in the editor's order, who has a last name to save with.
    const auto toTheLast = [](FrmNew& editor) {
        editor.ctl<QPushButton>("cmdLast")->click();
        BenchProgram::settle();
        return &editor;
    };
    const qint64 shown = toTheLast(openEditor())->rsPeople()->key();
    platform::forms::unloadByName(FrmNew::FormName);
    BenchProgram::settle();
    const QVariant notes = db.scalar("SELECT Notes FROM People WHERE PeopleID = ?", {shown});
    std::vector<double> ratios, floors;
    for (auto _ : state) {
        state.PauseTiming();
        db.exec("UPDATE People SET Notes = ? WHERE PeopleID = ?", {note, shown});
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        FrmNew& editor = *toTheLast(openEditor());
        auto* box = editor.ctl<QPlainTextEdit>("txtNotes");
        emit editor.ctl<platform::Label>("lblOptions", 7)->clicked();
        typeAtTheEnd(box);
        emit editor.ctl<platform::Label>("lblOptions", 5)->clicked();
        BenchProgram::settle();
        const double own = double(clock.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        const QSize size = box->size();
        const QFont font = box->font();
        const int saved = db.scalar("SELECT length(Notes) FROM People WHERE PeopleID = ?", {shown}).toInt();
        if (saved != note.size() + 1) {
            state.SkipWithError(qPrintable(QStringLiteral("the note was not saved: %1 of %2").arg(saved).arg(note.size() + 1)));
            break;
        }
        platform::forms::unloadByName(FrmNew::FormName);
        BenchProgram::settle();
        floors.push_back(plainBoxSeconds(note, size, font));
        ratios.push_back(own / floors.back());
        state.ResumeTiming();
    }
    db.exec("UPDATE People SET Notes = ? WHERE PeopleID = ?", {notes, shown});
    state.counters["floor_ms"] = median(floors) * 1000;
    state.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_LongNote)
    ->Args({1024, 0})
    ->Args({1024, 80})
    ->Args({5120, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A key typed at the end of a long note in the open editor, and the whole
// note pasted over itself, beside a plain text box (long_note_typing.h).
void BM_LongNoteTyping(benchmark::State& state) {
    const QString note = longNote(int(state.range(0)), int(state.range(1)));
    BenchProgram& running = program(1000);
    platform::Database db(running.folder() + QStringLiteral("/almanor2002.mdb"));
    FrmNew* editor = &openEditor();
    editor->ctl<QPushButton>("cmdLast")->click();
    BenchProgram::settle();
    const qint64 shown = editor->rsPeople()->key();
    platform::forms::unloadByName(FrmNew::FormName);
    BenchProgram::settle();
    const QVariant notes = db.scalar("SELECT Notes FROM People WHERE PeopleID = ?", {shown});
    db.exec("UPDATE People SET Notes = ? WHERE PeopleID = ?", {note, shown});
    editor = &openEditor();
    editor->ctl<QPushButton>("cmdLast")->click();
    BenchProgram::settle();
    emit editor->ctl<platform::Label>("lblOptions", 7)->clicked();  // Edit
    typeBesidePlainBox(state, editor->ctl<platform::NotesBox>("txtNotes"), note);
    emit editor->ctl<platform::Label>("lblOptions", 4)->clicked();  // Cancel
    platform::forms::unloadByName(FrmNew::FormName);
    BenchProgram::settle();
    db.exec("UPDATE People SET Notes = ? WHERE PeopleID = ?", {notes, shown});
}
BENCHMARK(BM_LongNoteTyping)
    ->Args({1024, 0})
    ->Args({1024, 80})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

}  // namespace

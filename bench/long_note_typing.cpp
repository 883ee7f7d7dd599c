/*
 * Times one key typed at the end of a long note in a notes box against the same key in a plain
 * text box holding the same text, then times pasting the whole note over itself in each. focusIn
 * makes the box's window active and focuses the box. typeAtTheEnd sends Ctrl+End and one letter
 * through it. typeBesidePlainBox types once into each box before timing, then alternates one timed
 * key per box for each iteration.
 */
#include "long_note_typing.h"

#include "benchprogram.h"
#include "platform/widgets/notesBox.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>
#include <initializer_list>
#include <benchmark/benchmark.h>

void focusIn(QWidget* box) {
    box->window()->activateWindow();
    QApplication::setActiveWindow(box->window());
    box->setFocus();
}

void typeAtTheEnd(QWidget* box) {
    focusIn(box);
    // Ctrl+End puts the caret after the last character, so the letter is appended rather than
    // typed wherever the caret was.
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_X);
}

void typeBesidePlainBox(benchmark::State& state, platform::NotesBox* box, const QString& note) {
    typeAtTheEnd(box);
    BenchProgram::settle();

    QPlainTextEdit plain;
    plain.setFont(box->font());
    plain.setWordWrapMode(QTextOption::WrapAnywhere);
    plain.resize(box->size());
    plain.setPlainText(note);
    plain.show();
    BenchProgram::settle();
    typeAtTheEnd(&plain);
    BenchProgram::settle();

    // The keys given, in the focused box, until it is drawn.
    const auto keysSeconds = [](QWidget* into, std::initializer_list<QKeyCombination> keys) {
        focusIn(into);
        QElapsedTimer clock;
        clock.start();
        for (const QKeyCombination key : keys) QTest::keyClick(into, key.key(), key.keyboardModifiers());
        // repaint() paints at once, so the measured time includes drawing the key, not just taking
        // it.
        into->repaint();
        BenchProgram::settle();
        return double(clock.nsecsElapsed()) / 1e9;
    };
    const auto keySeconds = [&](QWidget* into) { return keysSeconds(into, {Qt::Key_X}); };
    std::vector<double> ratios, floors, keys;
    for (auto _ : state) {
        const double own = keySeconds(box);
        state.SetIterationTime(own);
        keys.push_back(own);
        floors.push_back(keySeconds(&plain));
        ratios.push_back(own / floors.back());
    }
    // One extra key per box for the untimed typeAtTheEnd; with 3 iterations each box should hold
    // note.size() + 4 characters.
    const qsizetype typed = 1 + qsizetype(keys.size());
    if (box->text().size() != note.size() + typed || plain.toPlainText().size() != note.size() + typed)
        state.SkipWithError("a box did not take every key");
    // The whole note pasted over itself, in each box.
    QGuiApplication::clipboard()->setText(note);
    const auto pasteSeconds = [&](QWidget* into) {
        // Ctrl+A selects everything and Ctrl+V replaces it with the note on the clipboard.
        return keysSeconds(into, {Qt::ControlModifier | Qt::Key_A, Qt::ControlModifier | Qt::Key_V});
    };
    state.counters["paste_ms"] = pasteSeconds(box) * 1000;
    state.counters["paste_floor_ms"] = pasteSeconds(&plain) * 1000;
    if (box->text() != note) state.SkipWithError("the paste did not take");
    state.counters["key_ms"] = median(keys) * 1000;
    // With no iterations, keys is empty and max_element would point past the end.
    state.counters["longest_key_ms"] = keys.empty() ? 0 : *std::max_element(keys.begin(), keys.end()) * 1000;
    state.counters["floor_ms"] = median(floors) * 1000;
    state.counters["ratio"] = median(ratios);
}

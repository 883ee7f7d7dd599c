#pragma once
// A long note typed into in an open notes box, beside a plain text box given
// the same text: the person editor's notes and the event editor's.

#include <QString>

class QWidget;

namespace benchmark {
class State;
}

namespace platform {
class NotesBox;
}

// Gives the box the keyboard focus in its active window, as a click leaves it.
void focusIn(QWidget* box);

// Ctrl+End in the focused box and a letter typed, as the keyboard sends them.
void typeAtTheEnd(QWidget* box);

// A key typed at the end of the note the box holds (shown, in its open
// editor), until the box has taken it and drawn it, beside the same key typed
// in a plain text box of the same size and font given the same text
// (breaking its lines anywhere: left to wrap at word boundaries, it takes
// minutes on a megabyte with no place to break), taken in turn; the ratio is
// of each key's time to the plain box's next key. Then the whole note pasted
// over itself, in each. Each iteration is one key; reports key_ms,
// longest_key_ms, floor_ms, ratio, paste_ms and paste_floor_ms. The box is
// left holding the note as it was.
void typeBesidePlainBox(benchmark::State& state, platform::NotesBox* box, const QString& note);

#pragma once
// A box of notes: plain text of any length, as another program may have
// written it, shown wrapped at the box's width.

#include <QPlainTextEdit>

namespace platform {

// Qt wraps a line at word boundaries, and only where a word does not fit on
// a line of its own anywhere in it; to find that out it measures the word to
// its end on every line it lays out. A run of thousands of letters with no
// place to break (an encoded file, a code) then takes time that grows with
// the square of its length: a megabyte on one line takes minutes. While the
// text holds such a run, the box breaks its lines anywhere, which lays each
// line out once; otherwise it wraps at word boundaries.
class NotesBox : public QPlainTextEdit {
    Q_OBJECT
public:
    // The longest run without a place to break a line that still wraps at
    // word boundaries.
    static constexpr int kLongestWord = 500;

    explicit NotesBox(QWidget* parent = nullptr);

private:
    void followChange(int position, int removed, int added);
};

// Whether the text holds a run of more than kLongestWord characters with no
// place to break a line.
bool holdsUnbreakableRun(const QString& text, int longest = NotesBox::kLongestWord);

}  // namespace platform

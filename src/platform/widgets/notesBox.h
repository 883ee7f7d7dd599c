#pragma once
// A box of notes: plain text of any length, as another program may have
// written it, shown wrapped at the box's width.

#include <QPlainTextEdit>
#include <memory>

class QTextEdit;

namespace platform {

// Qt wraps a line at word boundaries, and only where a word does not fit on
// a line of its own anywhere in it; to find that out it measures the word to
// its end on every line it lays out. A run of thousands of letters with no
// place to break (an encoded file, a code) then takes time that grows with
// the square of its length: a megabyte on one line takes minutes. While the
// text holds such a run, the box breaks its lines anywhere, which lays each
// line out once; otherwise it wraps at word boundaries.
//
// Qt also lays a paragraph out again whole at every key typed in it: a
// quarter of a second for a megabyte on one line. So the box holds a line
// longer than kLongestBlock in blocks of about half that length, each cut
// where one of its wrapped lines begins (anew when the box is shown or its
// width changes), so it shows as the one line would, each block in the
// direction of the whole line; a block that goes on the line before it is
// marked, and text() gives the note without a break there. The keys that
// move the cursor or erase act on a line held in blocks as a plain text box
// acts on the one line: the box gives them to a document of the shown lines
// around the cursor joined again, and takes back where the cursor went and
// what was erased.
class NotesBox : public QPlainTextEdit {
    Q_OBJECT
public:
    // The longest run without a place to break a line that still wraps at
    // word boundaries.
    static constexpr int kLongestWord = 500;
    // The longest block a line is held in before it is cut.
    static constexpr int kLongestBlock = 4000;

    explicit NotesBox(QWidget* parent = nullptr);

    // The note, as typed or as set: toPlainText() but for the breaks between
    // the blocks of one line.
    QString text() const;

    // A position of the document as a position of the note, and back. Where
    // two blocks of one line meet, the end of the first and the start of the
    // second are one position of the note; the start of the second is given
    // back.
    int notePosition(int position) const;
    int documentPosition(int notePosition) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void followChange(int position, int removed, int added);
    // Moves or erases as the key does in a plain text box, where the cursor
    // is in a line held in blocks; false where the box takes the key itself.
    bool keyInLongLine(QKeyEvent* event);
    // Cuts the blocks that are too long once the event at hand is done; anew
    // from whole lines where the box's width changed.
    void queueCut(bool anew);
    void cutLongBlocks(bool anew);
    bool m_cutQueued = false;
    bool m_cutAnew = false;
    // The blocks around the cursor joined, as keyInLongLine last laid them out.
    std::unique_ptr<QTextDocument> m_joined;
    QString m_joinedKey;
    // Where the last move to the line above or below left the cursor, and at
    // what x, kept while the cursor moves on up or down.
    struct {
        int position = -1;
        int revision = -1;
        int x = -1;
    } m_upDown;
};

// Keeps a rich text box breaking its lines anywhere while its text holds a
// run with no place to break, as the notes box does. Every text box of a
// window gets it (Window::make).
void keepWrappingLinear(QTextEdit* box);

// Whether the text holds a run of more than kLongestWord characters with no
// place to break a line.
bool holdsUnbreakableRun(const QString& text, int longest = NotesBox::kLongestWord);

}  // namespace platform

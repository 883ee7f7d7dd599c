// The notes box wraps at word boundaries, and breaks its lines anywhere while
// its text holds a run too long to lay out word by word.

#include "platform/widgets/form.h"
#include "platform/widgets/notesBox.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>
#include <QWidget>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

namespace {

const QString kUnbreakable = QString("0123456789abcdef").repeated(100);

TEST(NotesBox, BreaksAnywhereOnlyWhileItsTextHoldsAnUnbreakableRun) {
    platform::NotesBox box;
    box.setPlainText("Met at the allotment; likes tea.\nBrother of Sam.");
    EXPECT_EQ(box.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

    box.setPlainText("Key:\n" + kUnbreakable + "\nend");
    EXPECT_EQ(box.wordWrapMode(), QTextOption::WrapAnywhere) << "a run on a line of its own";

    box.setPlainText("Met at the allotment.");
    EXPECT_EQ(box.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere) << "a text set whole";

    box.moveCursor(QTextCursor::End);
    box.insertPlainText(kUnbreakable);
    EXPECT_EQ(box.wordWrapMode(), QTextOption::WrapAnywhere) << "a run typed or pasted";
    EXPECT_EQ(box.toPlainText(), "Met at the allotment." + kUnbreakable);
}

TEST(NotesBox, AnUnbreakableRunIsLongerThanTheLongestWordWithNoPlaceToBreak) {
    const QString longest = kUnbreakable.left(platform::NotesBox::kLongestWord);
    const struct {
        QString text;
        bool unbreakable;
    } cases[] = {
        {longest, false},
        {longest + "x", true},
        {"a " + longest + " b", false},
        {QString("word ").repeated(1000), false},
        {QString("http://example.org/").repeated(60), false},  // breaks after each slash
        {QString::fromUtf8("日本語のテキスト").repeated(200), false},  // breaks between ideographs
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::holdsUnbreakableRun(c.text), c.unbreakable) << c.text.left(40).toStdString();
}

// Two notes alike; where not, says where they part (they are long).
::testing::AssertionResult sameNote(const QString& seen, const QString& expected) {
    if (seen == expected) return ::testing::AssertionSuccess();
    qsizetype at = 0;
    while (at < seen.size() && at < expected.size() && seen[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << seen.size() << " characters for " << expected.size() << ", parting at " << at;
}

// The lines a box shows, every block laid out.
int shownLines(QPlainTextEdit& box) {
    int lines = 0;
    for (QTextBlock b = box.document()->firstBlock(); b.isValid(); b = b.next()) {
        box.document()->documentLayout()->blockBoundingRect(b);
        lines += b.layout()->lineCount();
    }
    return lines;
}

struct LongNote : ::testing::Test {
    void SetUp() override {
        box.resize(300, 150);
        box.setFont(QFont("Liberation Sans", 10));
        box.show();
        box.setPlainText(run);
        QApplication::processEvents();
        box.setFocus();
    }
    // A key as the keyboard sends it, at a position of the note's text.
    void press(int key, int at) {
        QTextCursor c = box.textCursor();
        c.setPosition(at);
        box.setTextCursor(c);
        QTest::keyClick(&box, Qt::Key(key));
        QApplication::processEvents();
    }
    // Where the second block begins, in the document and in the note.
    int secondBlock() const { return box.document()->firstBlock().next().position(); }

    const QString run = QString("0123456789abcdefABCDEFxy").repeated(4'200);  // 100,800 characters
    platform::NotesBox box;
};

// Qt lays a block out again whole at each key: the note's one line is held in
// blocks of bounded length, shown as the one line is and read back whole.
TEST_F(LongNote, ALongLineIsHeldInShortBlocksThatShowAsTheOneLine) {
    EXPECT_GT(box.document()->blockCount(), run.size() / platform::NotesBox::kLongestBlock);
    for (QTextBlock b = box.document()->firstBlock(); b.isValid(); b = b.next())
        EXPECT_LE(b.length() - 1, platform::NotesBox::kLongestBlock);
    EXPECT_TRUE(sameNote(box.text(), run));

    QPlainTextEdit plain;
    plain.resize(box.size());
    plain.setFont(box.font());
    plain.setVerticalScrollBarPolicy(box.verticalScrollBarPolicy());
    plain.setWordWrapMode(QTextOption::WrapAnywhere);
    plain.show();
    plain.setPlainText(run);
    QApplication::processEvents();
    EXPECT_EQ(shownLines(box), shownLines(plain)) << "no short line where one block meets the next";
    // Nor at another width.
    box.resize(217, 150);
    plain.resize(box.size());
    QApplication::processEvents();
    EXPECT_EQ(shownLines(box), shownLines(plain)) << "at another width";
    EXPECT_TRUE(sameNote(box.text(), run));

    // Pasted at the end, the note stays in short blocks.
    QApplication::clipboard()->setText(run);
    box.moveCursor(QTextCursor::End);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    for (QTextBlock b = box.document()->firstBlock(); b.isValid(); b = b.next())
        EXPECT_LE(b.length() - 1, platform::NotesBox::kLongestBlock);
    EXPECT_TRUE(sameNote(box.text(), run + run));
    box.undo();
    EXPECT_TRUE(sameNote(box.text(), run)) << "the paste and the cutting of its blocks are one step";
}

TEST_F(LongNote, KeysWhereTwoBlocksMeetActOnTheCharactersEitherSide) {
    const int second = secondBlock();
    const int cut = second - 1;  // the note's characters before the second block
    press(Qt::Key_Backspace, second);
    EXPECT_TRUE(sameNote(box.text(), QString(run).remove(cut - 1, 1)));
    box.setPlainText(run);
    QApplication::processEvents();
    press(Qt::Key_Delete, cut);
    EXPECT_TRUE(sameNote(box.text(), QString(run).remove(cut, 1)));
    box.setPlainText(run);
    QApplication::processEvents();
    press(Qt::Key_Right, cut);
    EXPECT_EQ(box.textCursor().position(), second + 1) << "one key past one character";
    press(Qt::Key_Left, second);
    EXPECT_EQ(box.textCursor().position(), cut - 1);
    press(Qt::Key_Return, second);
    EXPECT_TRUE(sameNote(box.text(), QString(run).insert(cut, '\n'))) << "a new line typed where a block begins";
    for (int i = 0; i < 10; ++i) QTest::keyClick(&box, Qt::Key_Right);
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_TRUE(sameNote(box.text(), QString(run).insert(cut, '\n').insert(cut + 11, '\n')));

    box.setPlainText(run);
    QApplication::processEvents();
    box.selectAll();
    box.copy();
    EXPECT_TRUE(sameNote(QApplication::clipboard()->text(), run)) << "copied without the breaks between blocks";
}

// Every key that moves the cursor or erases, at and around each place where
// two blocks of a line meet, in each script: the box and a plain text box of
// the same size holding the same note, the cursor at the same place, must
// leave the same cursor, selection and text. Where blocks meet, the cursor
// may be at the end of the first (a click puts it there) or at the start of
// the second.
TEST(NotesBoxKeys, WhereBlocksMeetEveryKeyActsAsInAPlainTextBox) {
    const struct {
        const char* script;
        QString sentence;
    } scripts[] = {
        {"Latin", "The quick brown fox jumps over the lazy dog, again. "},
        {"Hebrew", QString::fromUtf8("שלום עולם, זהו טקסט לבדיקה של תיבת ההערות הארוכה. ")},
        {"Arabic", QString::fromUtf8("مرحبا بالعالم، هذا نص لاختبار مربع الملاحظات الطويل. ")},
        {"CJK", QString::fromUtf8("日本語のテキストを入力します。漢字とかなの混じった文章です。")},
        {"Hebrew and Latin", QString::fromUtf8("שלום Kinfolio עולם 2026 note אחת, two שתיים. Notes ")},
        {"no place to break", "0123456789abcdefABCDEFxy"},
    };
    const QKeyCombination keys[] = {
        Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End, Qt::Key_Up, Qt::Key_Down,
        Qt::ControlModifier | Qt::Key_Left, Qt::ControlModifier | Qt::Key_Right,
        Qt::ShiftModifier | Qt::Key_Left, Qt::ShiftModifier | Qt::Key_Right,
        Qt::ShiftModifier | Qt::Key_Home, Qt::ShiftModifier | Qt::Key_End,
        Qt::ShiftModifier | Qt::Key_Up, Qt::ShiftModifier | Qt::Key_Down,
        Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Right,
        Qt::Key_Backspace, Qt::Key_Delete,
        Qt::ControlModifier | Qt::Key_Backspace, Qt::ControlModifier | Qt::Key_Delete,
    };
    QWidget window;
    window.resize(640, 200);
    platform::NotesBox box(&window);
    QPlainTextEdit plain(&window);
    for (QPlainTextEdit* each : {static_cast<QPlainTextEdit*>(&box), &plain}) {
        each->setFont(QFont("Liberation Sans", 10));
        each->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    box.setGeometry(0, 0, 300, 150);
    plain.setGeometry(320, 0, 300, 150);
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();

    const auto give = [](QPlainTextEdit* into, QKeyCombination key) {
        into->setFocus();
        QWidget* focused = QApplication::focusWidget();
        EXPECT_EQ(focused, into);
        QTest::keyClick(focused, key.key(), key.keyboardModifiers());
    };
    const auto place = [](QPlainTextEdit* in, int position) {
        QTextCursor c = in->textCursor();
        c.setPosition(position);
        in->setTextCursor(c);
    };
    for (const auto& script : scripts) {
        const QString note = script.sentence.repeated(9000 / script.sentence.size() + 1);
        box.setPlainText(note);
        plain.setPlainText(note);
        QApplication::processEvents();
        plain.setWordWrapMode(box.wordWrapMode());
        ASSERT_GT(box.document()->blockCount(), 2) << script.script;
        ASSERT_TRUE(sameNote(box.text(), note));
        // Where each block after the first begins, in the note and in the document.
        std::vector<std::pair<int, int>> places;  // (document, note)
        for (QTextBlock b = box.document()->firstBlock().next(); b.isValid(); b = b.next()) {
            const int at = box.notePosition(b.position());
            const QTextBlock before = b.previous();
            box.document()->documentLayout()->blockBoundingRect(before);
            box.document()->documentLayout()->blockBoundingRect(b);
            const QTextLayout* last = before.layout();
            const int lastLine = box.notePosition(before.position() + last->lineAt(last->lineCount() - 1).textStart());
            const QTextLayout* first = b.layout();
            const int secondLine = first->lineCount() > 1 ? at + first->lineAt(1).textStart() : at + b.length() - 1;
            places.emplace_back(b.position() - 1, at);  // the end of the block before
            for (int n : {at - 1, at, at + 1, lastLine, secondLine - 1})
                places.emplace_back(box.documentPosition(n), n);
        }
        const int blocks = box.document()->blockCount();
        if (script.sentence.isRightToLeft() && script.sentence.contains('K')) {
            bool latinFirst = false;  // a block that by itself would go left to right
            for (QTextBlock b = box.document()->firstBlock().next(); b.isValid(); b = b.next())
                latinFirst = latinFirst || !b.text().isRightToLeft();
            EXPECT_TRUE(latinFirst) << "the mixed note has a block whose first letter is Latin";
        }
        // Each block shows its first line as the plain box shows that line, in
        // the direction of the whole line: a cursor in it is at the same place.
        // (Not at the block's first character: where a Latin word starts a
        // right-to-left line, Qt puts a cursor there at one end of the word or
        // the other by the character before it, which the block does not hold.)
        for (QTextBlock b = box.document()->firstBlock().next(); b.isValid(); b = b.next()) {
            const int at = box.notePosition(b.position());
            for (int n : {at + 3, at + 10}) {
                place(&box, box.documentPosition(n));
                place(&plain, n);
                EXPECT_EQ(box.cursorRect().x(), plain.cursorRect().x()) << script.script << " at " << n;
            }
        }
        int mismatches = 0;
        for (const auto& [position, at] : places) {
            for (const QKeyCombination key : keys) {
                place(&box, position);
                place(&plain, at);
                give(&box, key);
                give(&plain, key);
                const QTextCursor seen = box.textCursor();
                const QTextCursor expected = plain.textCursor();
                const int seenAt = box.notePosition(seen.position());
                const int seenAnchor = box.notePosition(seen.anchor());
                const bool textSame = box.text() == plain.toPlainText();
                if ((seenAt != expected.position() || seenAnchor != expected.anchor() || !textSame) &&
                    ++mismatches <= 5)
                    ADD_FAILURE() << script.script << ": " << QKeySequence(key).toString().toStdString() << " at "
                                  << at << (position == box.documentPosition(at) ? "" : " (end of a block)")
                                  << ": cursor " << seenAnchor << "-" << seenAt << " for " << expected.anchor()
                                  << "-" << expected.position() << (textSame ? "" : ", not the same text");
                if (box.document()->isUndoAvailable() || plain.document()->isUndoAvailable()) {
                    box.undo();
                    plain.undo();
                    if (box.document()->blockCount() != blocks || box.text() != note || plain.toPlainText() != note) {
                        box.setPlainText(note);
                        plain.setPlainText(note);
                        QApplication::processEvents();
                    }
                }
            }
        }
        EXPECT_EQ(mismatches, 0) << script.script;
    }
}

// Every rich text box of a window breaks its lines anywhere while its text
// holds a run too long to lay out word by word.
struct TextBoxWindow : platform::Form {
    static constexpr const char* FormName = "frmTextBox";
    TextBoxWindow() : Form(FormName, Kind::Dialog, 3000, 2000) { box = make<QTextEdit>("txtDetails", this); }
    QTextEdit* box;
};

TEST(NotesBox, EveryTextBoxOfAWindowBreaksALongRunAnywhere) {
    auto& window = platform::forms::instance<TextBoxWindow>();
    window.box->setPlainText("Met at the allotment.");
    EXPECT_EQ(window.box->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    window.box->setPlainText("Key: " + kUnbreakable);
    EXPECT_EQ(window.box->wordWrapMode(), QTextOption::WrapAnywhere);
    window.box->setPlainText("Met at the allotment.");
    EXPECT_EQ(window.box->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    platform::forms::unloadByName(TextBoxWindow::FormName);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

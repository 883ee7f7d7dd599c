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

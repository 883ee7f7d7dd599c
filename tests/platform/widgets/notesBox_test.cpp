// The notes box wraps at word boundaries, and breaks its lines anywhere while
// its text holds a run too long to lay out word by word.

#include "platform/widgets/notesBox.h"

#include <QTextCursor>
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

}  // namespace

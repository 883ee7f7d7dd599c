#pragma once
// Text broken into lines at a width, on screen or on paper, in time that
// grows with the length of the text.
//
// QTextLayout breaks a line at the last word boundary that fits, and in a
// word only where the word does not fit on a line of its own; to find that
// out it measures the word to its end, and it shapes the whole text it is
// given. A text laid out whole, or its rest laid out again for each line,
// then takes time that grows with the square of its length when it holds a
// long run with no place to break (an encoded file, a code). Here each line
// is laid out over a stretch of the text a few times its own length: the
// lines are those QTextLayout makes of the whole text, each found in time
// that grows with its own length.

#include <QList>
#include <QStringView>

class QFont;

namespace platform {

// One line of a text: where it starts, how many characters it takes (with
// the blanks it ends with), how many of them it shows (without them) and how
// tall it is laid out.
struct TextLine {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype shown = 0;
    qreal height = 0;
};

// The first line of a text without line breaks at width, in the font's own
// units (twips for a printer font). At least one character, when there is one.
TextLine firstLine(QStringView text, const QFont& font, double width);

// Every line of a text without line breaks at width; an empty text is one
// empty line.
QList<TextLine> textLines(QStringView text, const QFont& font, double width);

namespace test {
// How many characters the line breaking has laid out in this process.
qint64 charactersLaidOut();
}  // namespace test

}  // namespace platform

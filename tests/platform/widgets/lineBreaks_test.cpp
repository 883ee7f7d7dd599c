// Text broken into lines at a width: the lines a layout of the whole text
// makes, each found over a stretch of the text near its own length.

#include "platform/widgets/controls.h"
#include "platform/widgets/lineBreaks.h"

#include <QFont>
#include <QPixmap>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

// The lines of one layout of the whole text, as Qt breaks them.
QList<platform::TextLine> wholeLayoutLines(const QString& text, const QFont& font, double width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<platform::TextLine> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        qsizetype shown = line.textLength();
        while (shown > 0 && text[line.textStart() + shown - 1].isSpace()) --shown;
        lines << platform::TextLine{line.textStart(), line.textLength(), shown};
    }
    layout.endLayout();
    return lines;
}

QFont arial() {
    QFont f("Liberation Sans");
    f.setPixelSize(13);
    return f;
}

TEST(LineBreaks, TheLinesAreThoseOfALayoutOfTheWholeText) {
    const QString run = QString("0123456789abcdefABCDEFxy").repeated(200);
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"words", QString("Met at the allotment; likes tea and long walks by the river. ").repeated(60)},
        {"a run with no place to break", run},
        {"a run after words", "Key to the shed: " + run + " and then the gate"},
        {"blanks where a line ends", QString("wide    gaps    between    words ").repeated(80)},
        {"a long run of blanks", "before" + QString(900, ' ') + "after"},
        {"an address", QString("http://example.org/a/b/c/").repeated(60)},
        {"ideographs", QString::fromUtf8("日本語のテキストを折り返す").repeated(60)},
        {"right to left", QString::fromUtf8("שלום עולם ומה נשמע היום ").repeated(50)},
        {"letters outside the first plane", QString::fromUtf8("𝒜𝒷𝒸𝒹𝑒𝒻").repeated(300)},
        {"short", "Tea"},
    };
    for (const double width : {40.0, 200.0, 1500.0}) {
        for (const auto& c : cases) {
            const QList<platform::TextLine> lines = platform::textLines(c.text, arial(), width);
            const QList<platform::TextLine> expected = wholeLayoutLines(c.text, arial(), width);
            ASSERT_EQ(lines.size(), expected.size()) << c.what << " at " << width;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                EXPECT_EQ(lines[i].start, expected[i].start) << c.what << " at " << width << ", line " << i;
                EXPECT_EQ(lines[i].length, expected[i].length) << c.what << " at " << width << ", line " << i;
                EXPECT_EQ(lines[i].shown, expected[i].shown) << c.what << " at " << width << ", line " << i;
            }
        }
    }
}

TEST(LineBreaks, AnEmptyTextIsOneEmptyLineAndEveryLineTakesACharacter) {
    const QList<platform::TextLine> empty = platform::textLines(QString(), arial(), 100);
    ASSERT_EQ(empty.size(), 1);
    EXPECT_EQ(empty[0].length, 0);
    const QList<platform::TextLine> narrow = platform::textLines(QString("abc"), arial(), 0);
    ASSERT_EQ(narrow.size(), 3);
    for (const platform::TextLine& l : narrow) EXPECT_EQ(l.length, 1);
}

// A megabyte-long line is laid out a few times over, not once for each of
// its thousands of lines.
TEST(LineBreaks, ALongLineIsLaidOutInTimeThatGrowsWithItsLength) {
    const QString run = QString("0123456789abcdefABCDEFxy").repeated(40'000);  // 960,000 characters
    const QString words = QString("likes tea and walks ").repeated(48'000);
    for (const QString& text : {run, words}) {
        const qint64 before = platform::test::charactersLaidOut();
        const QList<platform::TextLine> lines = platform::textLines(text, arial(), 600);
        const qint64 laidOut = platform::test::charactersLaidOut() - before;
        EXPECT_GT(lines.size(), 5'000);
        EXPECT_LE(laidOut, 5 * text.size());
        EXPECT_EQ(lines.back().start + lines.back().length, text.size());
    }
}

// A label that shows a long stored text whole (a name another program wrote)
// grows to its lines, found in time that grows with its length, and paints
// the lines it is asked to paint.
TEST(LineBreaks, AWrappingLabelShowsALongTextWholeInTimeThatGrowsWithItsLength) {
    platform::WrappingLabel label;
    label.setFont(arial());
    label.resize(240, 17);
    label.setDesignedHeight(17);
    const QString name = QString("Montgomery-Worthingtonshire").repeated(8'000);
    const qint64 before = platform::test::charactersLaidOut();
    label.showText(name);
    EXPECT_LE(platform::test::charactersLaidOut() - before, 5 * name.size());
    const QList<platform::TextLine> lines = platform::textLines(name, arial(), 240);
    EXPECT_GT(lines.size(), 1'000);
    EXPECT_GE(label.height(), lines.size() * QFontMetrics(arial()).height());
    QPixmap top(240, 60);
    label.render(&top, QPoint(), QRegion(0, 0, 240, 60));
}

}  // namespace

#pragma once
// A line of text as the reader sees it: its characters from left to right,
// as QTextLayout lays the line out in a left-to-right paragraph, the way the
// lists, the text boxes and the printer draw the program's lines. Invisible
// formatting characters (such as the isolates around a stored text) are
// left out, so a test can compare with what it expects to read.

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QGlyphRun>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <utility>

// The text of a laid-out line (a layout of a document's block does not hold
// its text: the block does).
inline QString visualText(const QTextLayout& layout, const QString& text) {
    QList<std::pair<double, QChar>> placed;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i].category() == QChar::Other_Format) continue;
        const QList<QGlyphRun> runs = layout.glyphRuns(i, 1);
        if (runs.isEmpty() || runs.first().positions().isEmpty()) continue;
        const QGlyphRun& run = runs.first();
        placed.append({run.positions().first().x(), text[i]});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QString out;
    for (const auto& [x, c] : placed) out += c;
    return out;
}

// A block of a text box as it is drawn.
inline QString visualText(const QTextBlock& block) { return visualText(*block.layout(), block.text()); }

// One line laid out on its own in a font.
inline QString visualText(const QString& line, const QFont& font) {
    QTextDocument document;
    document.setDefaultFont(font);
    QTextOption leftToRight;
    leftToRight.setTextDirection(Qt::LeftToRight);
    document.setDefaultTextOption(leftToRight);
    document.setPlainText(line);
    document.documentLayout()->blockBoundingRect(document.firstBlock());
    return visualText(document.firstBlock());
}

// A word of a right-to-left script as it stands on the screen, read left to right.
inline QString seenRightToLeft(QString word) {
    std::reverse(word.begin(), word.end());
    return word;
}

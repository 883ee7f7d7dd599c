#include "platform/widgets/lineBreaks.h"

#include <QFont>
#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>
#include <atomic>

namespace platform {

namespace {

std::atomic<qint64> g_laidOut{0};

// The stretch a line is first looked for in; it grows where the line would
// reach its end.
constexpr qsizetype kFirstStretch = 256;
// A line found closer than this to the end of its stretch is looked for
// again in a longer one: what follows the stretch (a mark that joins the
// last letter, a pair of letters drawn as one) could change its width.
constexpr qsizetype kStretchMargin = 16;

// The first line of text, looked for in stretches of text from `stretch`
// characters on; stretch is left at the one that served.
TextLine firstLineIn(QStringView text, const QFont& font, double width, qsizetype& stretch) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (;;) {
        qsizetype n = std::min(stretch, text.size());
        // A stretch never parts the two halves of a character.
        if (n < text.size() && text[n - 1].isHighSurrogate()) ++n;
        QTextLayout layout(text.first(n).toString(), font);
        layout.setTextOption(option);
        layout.beginLayout();
        qsizetype taken = n;
        qreal height = 0;
        if (QTextLine line = layout.createLine(); line.isValid()) {
            line.setLineWidth(std::max(0.0, width));
            taken = std::max(1, line.textLength());
            height = line.height();
        }
        layout.endLayout();
        g_laidOut += n;
        if (n == text.size() || taken + kStretchMargin <= n) {
            taken = std::min(taken, n);
            qsizetype shown = taken;
            while (shown > 0 && text[shown - 1].isSpace()) --shown;
            return {0, taken, shown, height};
        }
        stretch *= 2;
    }
}

}  // namespace

TextLine firstLine(QStringView text, const QFont& font, double width) {
    if (text.isEmpty()) return {};
    qsizetype stretch = kFirstStretch;
    return firstLineIn(text, font, width, stretch);
}

QList<TextLine> textLines(QStringView text, const QFont& font, double width) {
    QList<TextLine> lines;
    if (text.isEmpty()) return {TextLine{0, 0, 0, QFontMetricsF(font).height()}};
    qsizetype stretch = kFirstStretch;
    for (qsizetype at = 0; at < text.size();) {
        TextLine line = firstLineIn(text.sliced(at), font, width, stretch);
        line.start = at;
        lines << line;
        at += line.length;
        // The next line is looked for in a stretch half as long again as this one.
        stretch = line.length + line.length / 2 + 2 * kStretchMargin;
    }
    return lines;
}

namespace test {
qint64 charactersLaidOut() { return g_laidOut; }
}  // namespace test

}  // namespace platform

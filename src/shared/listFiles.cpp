/*
 * Splits list text into items in a single forward scan, and reads list files through it.
 * readMonthsFile falls back to the built-in month names when months.txt cannot be read.
 */
#include "listFiles.h"

#include "dateChecks.h"
#include "program.h"

#include <QFile>
#include <stdexcept>

namespace shared {

namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
bool endsLine(QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

}  // namespace

QStringList readDelimitedItems(const QString& text) {
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && isBlank(text[i])) ++i;
        if (i >= n) break;
        if (endsLine(text[i])) {  // an empty line holds no item
            ++i;
            continue;
        }
        QString item;
        if (text[i] == QLatin1Char('"')) {
            const qsizetype close = text.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype end = close < 0 ? n : close;
            item = text.mid(i + 1, end - i - 1);
            // Text after the closing quote, up to the comma or line end, is dropped, and an
            // unclosed quote runs to the end of the text: "a, b" x,c gives "a, b" and "c".
            i = close < 0 ? n : close + 1;
            while (i < n && text[i] != QLatin1Char(',') && !endsLine(text[i])) ++i;
        } else {
            const qsizetype start = i;
            while (i < n && text[i] != QLatin1Char(',') && !endsLine(text[i])) ++i;
            item = text.mid(start, i - start);
            while (!item.isEmpty() && isBlank(item.back())) item.chop(1);
        }
        items << item;
        // A line end after a comma, or the \n of a \r\n pair, is then skipped as an empty line, so
        // it yields no empty item; "a,,b" still gives an empty middle item.
        if (i < n) ++i;  // past the comma or the line end
    }
    return items;
}

QStringList readListFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    return readDelimitedItems(QString::fromUtf8(f.readAll()));
}

QStringList readMonthsFile() {
    try {
        return readListFile(programFile(QStringLiteral("months.txt")));
    } catch (const std::runtime_error&) {
        return dateChecks::MonthNames();
    }
}

}  // namespace shared

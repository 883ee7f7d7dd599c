#include "calendarPrint.h"

#include "calendarTexts.h"
#include "platform/printer.h"
#include "shared/globals.h"
#include "shared/modPrinterMargins.h"

#include <QRegularExpression>
#include <QTextLayout>

namespace calendar {

namespace {

struct Layout {
    platform::PaperOrientation orientation;
    int weekdayX[7];
    int columnWidth;
    int headingY;
    int listX[4];  // date (0: the margin), event, time, details
    int firstRowY;
};

const Layout kPortrait = {platform::PaperOrientation::Portrait,
                          {970, 2450, 3870, 5280, 6850, 8550, 9850},
                          1500,
                          10500,
                          {700, 1400, 3400, 4400},
                          10800};
const Layout kLandscape = {platform::PaperOrientation::Landscape,
                           {1200, 3300, 5150, 7000, 9200, 11300, 13100},
                           2000,
                           1000,
                           {0, 2500, 4500, 6000},
                           1300};

const Layout& layoutOf(Format f) { return f == Format::Portrait ? kPortrait : kLandscape; }

constexpr int kGridLeft = 650;
constexpr int kGridTop = 2450;
constexpr int kRowHeight = 1300;

const char* const kWeekdayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

void printAt(double x, double y, const QString& text) {
    platform::Printer& p = platform::printer();
    p.setCurrentX(x);
    p.setCurrentY(y);
    p.Print(text);
}

void printGrid(const Layout& l) {
    platform::Printer& p = platform::printer();
    const int right = kGridLeft + 7 * l.columnWidth;
    const int bottom = kGridTop + 6 * kRowHeight;
    for (int k = 0; k <= 6; ++k) p.Line(kGridLeft, kGridTop + kRowHeight * k, right, kGridTop + kRowHeight * k);
    for (int k = 0; k <= 7; ++k) p.Line(kGridLeft + l.columnWidth * k, kGridTop, kGridLeft + l.columnWidth * k, bottom);
}

// Up to four lines in a cell: four entries, or three and " more...".
void printEntries(const QStringList& entries, Format format, double x, double y) {
    const int shown = entries.size() <= 4 ? int(entries.size()) : 3;
    for (int k = 0; k < shown; ++k)
        printAt(x, y + 350 + 200 * k, format == Format::Portrait ? portraitEntry(entries[k]) : entries[k]);
    if (entries.size() > 4) printAt(x, y + 950, QStringLiteral(" more..."));
}

void printList(const QList<ListedEvent>& events, Format format, const Layout& l) {
    platform::Printer& p = platform::printer();
    if (format == Format::Landscape) p.NewPage();
    p.setFontSize(10);
    p.setFontUnderline(true);
    modPrinterMargins::SetMargins();
    const double dateX = format == Format::Landscape ? p.CurrentX() : l.listX[0];
    printAt(dateX, l.headingY, QStringLiteral("Date"));
    printAt(l.listX[1], l.headingY, QStringLiteral("Event"));
    printAt(l.listX[2], l.headingY, QStringLiteral("Time"));
    printAt(l.listX[3], l.headingY, QStringLiteral("Details"));
    p.setFontUnderline(false);
    gListY = l.firstRowY;
    for (const ListedEvent& e : events) {
        p.setFontSize(10);
        modPrinterMargins::SetMargins();
        printAt(dateX, gListY, QString::number(e.day));
        printAt(l.listX[1], gListY, e.event);
        if (e.time) printAt(l.listX[2], gListY, compactTime(*e.time));
        if (e.notes) {
            const QStringList lines = detailLines(*e.notes, format);
            for (int k = 0; k < lines.size(); ++k) {
                if (k > 0) {
                    modPrinterMargins::SetMargins();
                    gListY += 180;
                }
                printAt(l.listX[3], gListY, lines[k]);
            }
        }
        gListY += 250;
    }
}

}  // namespace

int detailsWidth(Format format) { return format == Format::Portrait ? 7000 : 9000; }

QStringList detailLines(const QString& notes, Format format) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    const QFont font = platform::PrintFont{QStringLiteral("arial"), 10}.qfont();
    QStringList lines;
    for (const QString& paragraph : notes.split(breaks)) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int lineCount = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(detailsWidth(format));
            QString text = paragraph.mid(line.textStart(), line.textLength());
            while (text.endsWith(QLatin1Char(' '))) text.chop(1);
            lines << text;
            ++lineCount;
        }
        layout.endLayout();
        if (lineCount == 0) lines << QString();
    }
    return lines;
}

void printMonth(const PrintedMonth& month, Format format, const std::optional<QList<ListedEvent>>& list) {
    platform::Printer& p = platform::printer();
    const Layout& l = layoutOf(format);
    p.setFontName(QStringLiteral("arial"));
    p.setFontSize(40);
    p.setFontBold(false);
    p.setFontUnderline(false);
    p.setOrientation(l.orientation);
    modPrinterMargins::SetMargins();
    p.Print(month.monthName + QLatin1Char(' ') + QString::number(month.year));

    p.setFontSize(12);
    for (int c = 0; c < 7; ++c) printAt(l.weekdayX[c], 2100, QString::fromLatin1(kWeekdayNames[c]));
    printGrid(l);

    double x = kGridLeft + l.columnWidth * (month.firstWeekday - 1);
    double y = kGridTop;
    const double lastColumn = kGridLeft + l.columnWidth * 6;
    for (int d = 1; d <= month.days; ++d) {
        p.setFontSize(12);
        printAt(x, y, QLatin1Char(' ') + QString::number(d));
        p.setFontSize(10);
        printEntries(month.entries.value(d - 1), format, x, y);
        x += l.columnWidth;
        if (x > lastColumn) {
            x = kGridLeft;
            y += kRowHeight;
        }
    }
    if (list) printList(*list, format, l);
}

}  // namespace calendar

/*
 * Prints one month through the shared printer: the title, the weekday names, a ruled six-week grid
 * with each day's number and entries, and optionally a list of events. printMonth picks a Layout
 * for the format, sets the orientation and derives one Placement from the printable size; every
 * later position and font size passes through it. printList runs last and carries its row position
 * in the global gListY, calling the margin routine before each row and each extra details line.
 */
#include "calendarPrint.h"

#include "calendarTexts.h"
#include "platform/print/printer.h"
#include "shared/globals.h"
#include "shared/modPrinterMargins.h"

#include <QFont>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace calendar {

namespace {

// Fixed positions for one orientation in layout units; the grid's left edge, top and row height
// are the same for both layouts and are kept apart from them.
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
constexpr int kGridBottom = kGridTop + 6 * kRowHeight;

// Where the month goes on the printable area. Its positions were laid out
// for one paper and one printer; on any other the whole layout moves across
// so that the grid stands centred, and where the area is too small for it,
// it shrinks as a whole, type included. A position of the layout (x, y) is
// printed at (left + scale·x, scale·y).
struct Placement {
    double scale = 1;
    double left = 0;
    double x(double layoutX) const { return left + scale * layoutX; }
    double y(double layoutY) const { return scale * layoutY; }
    int step(int layoutStep) const { return int(std::lround(scale * layoutStep)); }
    double size(double points) const { return scale * points; }
};

// The scale is the largest, at most 1, that fits the wider half of the layout around the grid
// centre into half the width and the grid's bottom into the height. Portrait: centre 650 + 3.5 ×
// 1500 = 5900, right edge max(11150, 4400 + 7000) = 11400, half width 5500; on a width of 12000
// with enough height the scale is 1 and left is 6000 − 5900 = 100.
Placement placementOn(const Layout& l, Format format, double width, double height) {
    const double gridCentre = kGridLeft + 3.5 * l.columnWidth;
    const double right = std::max<double>(kGridLeft + 7 * l.columnWidth, l.listX[3] + detailsWidth(format));
    const double halfWidth = std::max(gridCentre - kGridLeft, right - gridCentre);
    Placement p;
    p.scale = std::min({1.0, width / 2 / halfWidth, height / kGridBottom});
    p.left = width / 2 - p.scale * gridCentre;
    return p;
}

const char* const kWeekdayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

void printAt(double x, double y, const QString& text) {
    platform::Printer& p = platform::printer();
    p.setCurrentX(x);
    p.setCurrentY(y);
    p.Print(text);
}

// Seven horizontal rules bound the six rows and eight vertical rules bound the seven columns.
void printGrid(const Layout& l, const Placement& at) {
    platform::Printer& p = platform::printer();
    const double left = at.x(kGridLeft);
    const double right = at.x(kGridLeft + 7 * l.columnWidth);
    const double top = at.y(kGridTop);
    const double bottom = at.y(kGridBottom);
    for (int k = 0; k <= 6; ++k) {
        const double y = at.y(kGridTop + kRowHeight * k);
        p.Line(left, y, right, y);
    }
    for (int k = 0; k <= 7; ++k) {
        const double x = at.x(kGridLeft + l.columnWidth * k);
        p.Line(x, top, x, bottom);
    }
}

// Up to four lines in a cell at the layout's (x, y): four entries, or three
// and " more...".
void printEntries(const QStringList& entries, Format format, double x, double y, const Placement& at) {
    // Five or more entries print three lines and put " more..." in the fourth slot; lines sit 200
    // apart starting 350 below the cell top, so the fourth is at 950.
    const int shown = entries.size() <= 4 ? int(entries.size()) : 3;
    for (int k = 0; k < shown; ++k)
        printAt(at.x(x), at.y(y + 350 + 200 * k), format == Format::Portrait ? portraitEntry(entries[k]) : entries[k]);
    if (entries.size() > 4) printAt(at.x(x), at.y(y + 950), QStringLiteral(" more..."));
}

// The rows' y (gListY) is a page position, as the margin routine sets it on
// a new page; the headings and the first row follow the layout.
void printList(const QList<ListedEvent>& events, Format format, const Layout& l, const Placement& at) {
    platform::Printer& p = platform::printer();
    // Only the landscape list starts a fresh page; the portrait list follows on the grid's page,
    // its headings at 10500 just below the grid bottom at 10250.
    if (format == Format::Landscape) p.NewPage();
    p.setFontSize(at.size(10));
    p.setFontUnderline(true);
    modPrinterMargins::SetMargins();
    // In landscape the date column starts at the printer's current x after the margin routine,
    // mapped through the placement as if it were a layout position.
    const double dateX = at.x(format == Format::Landscape ? p.CurrentX() : l.listX[0]);
    const double headingY = at.y(l.headingY);
    printAt(dateX, headingY, QStringLiteral("Date"));
    printAt(at.x(l.listX[1]), headingY, QStringLiteral("Event"));
    printAt(at.x(l.listX[2]), headingY, QStringLiteral("Time"));
    printAt(at.x(l.listX[3]), headingY, QStringLiteral("Details"));
    p.setFontUnderline(false);
    gListY = int(std::lround(at.y(l.firstRowY)));
    for (const ListedEvent& e : events) {
        p.setFontSize(at.size(10));
        modPrinterMargins::SetMargins();
        printAt(dateX, gListY, QString::number(e.day));
        printAt(at.x(l.listX[1]), gListY, e.event);
        if (e.time) printAt(at.x(l.listX[2]), gListY, compactTime(*e.time));
        if (e.notes) {
            const QStringList lines = detailLines(*e.notes, format);
            for (int k = 0; k < lines.size(); ++k) {
                if (k > 0) {
                    modPrinterMargins::SetMargins();
                    // Each extra details line adds 180 scaled units and each row then adds 250, so
                    // at scale 1 an event with three details lines begun at Y leaves the next row
                    // at Y + 610.
                    gListY += at.step(180);
                }
                printAt(at.x(l.listX[3]), gListY, lines[k]);
            }
        }
        gListY += at.step(250);
    }
}

}  // namespace

// Layout units; placementOn also uses it to find the layout's right edge.
int detailsWidth(Format format) { return format == Format::Portrait ? 7000 : 9000; }

QStringList detailLines(const QString& notes, Format format) {
    // "\r\n" is tried first so a Windows line end counts as one break rather than a break followed
    // by an empty paragraph.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    const QFont font = platform::PrintFont{QStringLiteral("arial"), 10}.qfont();
    QStringList lines;
    for (const QString& paragraph : notes.split(breaks)) lines << platform::wrappedLines(paragraph, font, detailsWidth(format));
    return lines;
}

void printMonth(const PrintedMonth& month, Format format, const std::optional<QList<ListedEvent>>& list) {
    platform::Printer& p = platform::printer();
    const Layout& l = layoutOf(format);
    // The orientation is set before ScaleWidth and ScaleHeight are read, so the placement fits the
    // page as it will print.
    p.setOrientation(l.orientation);
    const Placement at = placementOn(l, format, p.ScaleWidth(), p.ScaleHeight());
    p.setFontName(QStringLiteral("arial"));
    p.setFontSize(at.size(40));
    p.setFontBold(false);
    p.setFontUnderline(false);
    modPrinterMargins::SetMargins();
    printAt(at.x(p.CurrentX()), at.y(p.CurrentY()), month.monthName + QLatin1Char(' ') + QString::number(month.year));

    p.setFontSize(at.size(12));
    for (int c = 0; c < 7; ++c) printAt(at.x(l.weekdayX[c]), at.y(2100), QString::fromLatin1(kWeekdayNames[c]));
    printGrid(l, at);

    // The 1st goes in the column of its weekday: firstWeekday 4 (Wednesday) puts it at 650 + 3 ×
    // columnWidth.
    double x = kGridLeft + l.columnWidth * (month.firstWeekday - 1);
    double y = kGridTop;
    const double lastColumn = kGridLeft + l.columnWidth * 6;
    for (int d = 1; d <= month.days; ++d) {
        p.setFontSize(at.size(12));
        printAt(at.x(x), at.y(y), QLatin1Char(' ') + QString::number(d));
        p.setFontSize(at.size(10));
        // value() yields an empty list for a day beyond the end of month.entries, so such a day
        // prints only its number.
        printEntries(month.entries.value(d - 1), format, x, y, at);
        x += l.columnWidth;
        // Past the Saturday column the next day returns to the first column one row down; in
        // portrait x after Saturday is 650 + 7 × 1500 = 11150, beyond 9650.
        if (x > lastColumn) {
            x = kGridLeft;
            y += kRowHeight;
        }
    }
    if (list) printList(*list, format, l, at);
}

}  // namespace calendar

/*
 * Prints the contact list on the shared printer. Margins are set again before every printed piece,
 * and helpers set the Arial type and carry long notes lines over.
 */
#include "contactPrint.h"

#include "contactTexts.h"
#include "platform/print/printer.h"
#include "platform/widgets/lineBreaks.h"
#include "shared/modPrinterMargins.h"

#include <QFont>

namespace contacts {

namespace {

// Arial in the given size and weight: 12 plain for lines and the date, 14 bold for names.
void setFont(double size, bool bold) {
    platform::Printer& p = platform::printer();
    p.setFontName("arial");
    p.setFontSize(size);
    p.setFontBold(bold);
}

// Each notes line follows "Notes:" and two tabs (the first) or three tabs;
// a line that would run past the page's printable area goes on in a line of
// its own.
void printNotes(const QStringList& lines) {
    platform::Printer& p = platform::printer();
    QString lead = "Notes:\t\t";
    for (const QString& line : lines) {
        // A do-while, so an empty notes line still prints its lead once.
        qsizetype at = 0;
        do {
            modPrinterMargins::SetMargins();
            p.PrintInline(lead);
            // Every later piece and continuation gets three tabs in place of "Notes:" and two
            // tabs.
            lead = "\t\t\t";
            // Room left is measured from the print position after the lead to the printable area's
            // right edge.
            const double room = p.ScaleLeft() + p.ScaleWidth() - p.CurrentX();
            const platform::TextLine next = platform::firstLine(QStringView(line).sliced(at), p.font().qfont(), room);
            p.Print(line.sliced(at, next.shown));
            // at moves on by next.length, what the split used up, while only next.shown characters
            // were printed. The loop then repeats for the rest.
            at += next.length;
        } while (at < line.size());
    }
}

}  // namespace

void startList(bool withDate, const QDate& today) {
    setFont(12, false);
    if (!withDate) return;
    modPrinterMargins::SetMargins();
    platform::printer().Print(longDate(today));
    platform::printer().Print();
}

void printPerson(const PrintedPerson& person) {
    platform::Printer& p = platform::printer();
    setFont(14, true);
    modPrinterMargins::SetMargins();
    if (p.CurrentY() != platform::kTopMargin) p.Print();
    modPrinterMargins::SetMargins();
    p.Print(person.fullName);
    setFont(12, false);
    for (const QString& line : person.itemLines) {
        modPrinterMargins::SetMargins();
        p.Print(line);
    }
    if (person.noteLines) printNotes(*person.noteLines);
}

}  // namespace contacts

#pragma once
// The printer the printing pages talk to, in twips (1440 to the inch) with
// the origin at the printable area's top left corner: a print position
// (CurrentX, CurrentY), a font, lines and text that move the position on to
// the next line, new pages and the end of the document.
//
// The printer collects a document of pages; at EndDoc its backend prints it.
// The real backend draws the pages with a PageRenderer on a QPrinter (a
// printer or a PDF file); tests use a backend that keeps the documents for
// reading back.

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QFont;
class QPainter;
class QPrinter;

namespace platform {

enum class PaperOrientation { Portrait = 1, Landscape = 2 };

class PrinterError : public std::runtime_error {
public:
    explicit PrinterError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

inline constexpr int kTwipsPerInch = 1440;
// Where the first line of a page goes, in twips below the printable area's top.
inline constexpr double kTopMargin = 1000;

// A font as the program names it ("arial", size 12); qfont() gives the font
// that draws it, sized in twips.
struct PrintFont {
    QString name = QStringLiteral("Arial");
    double size = 10;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;

    QFont qfont() const;
    bool operator==(const PrintFont&) const = default;
};

// A line of text (no line breaks) as the lines it is broken into at width, in
// the font's own units (twips for a printer font): each line ends at the last
// word boundary that fits, or anywhere in a word wider than width, without
// its trailing blanks (see platform/widgets/lineBreaks.h); an empty text is
// one empty line.
QStringList wrappedLines(const QString& line, const QFont& font, double width);

// One piece of text as printed: its top left corner in twips from the
// printable area's corner, on a page counted from 1.
struct PrintedText {
    int page = 1;
    double x = 0;
    double y = 0;
    QString text;
    PrintFont font;
    unsigned color = 0;  // 0xBBGGRR
};

struct PrintedLine {
    int page = 1;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int drawWidth = 1;   // in dots of the printer
    unsigned color = 0;  // 0xBBGGRR
};

}  // namespace platform

// Moved in memory as they are when a document's lists grow.
Q_DECLARE_TYPEINFO(platform::PrintFont, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(platform::PrintedText, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(platform::PrintedLine, Q_RELOCATABLE_TYPE);

namespace platform {

// The texts and lines are kept in page order, as the printer prints them.
struct PrintDocument {
    QList<PaperOrientation> pages;  // one entry per page
    QList<PrintedText> texts;
    QList<PrintedLine> lines;
};

// Draws the pages of one document, each page's pieces found without a look
// at the others and each font made once.
class PageRenderer {
public:
    explicit PageRenderer(const PrintDocument& document);
    ~PageRenderer();
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

    // Draws one page (counted from 1) on the painter's device, twips scaled
    // to the device's resolution, from the painter's origin.
    void render(QPainter& painter, int page);

private:
    struct Fonts;
    const PrintDocument& m_document;
    std::unique_ptr<Fonts> m_fonts;
};

// Where a finished document goes.
class PrinterBackend {
public:
    virtual ~PrinterBackend() = default;
    // The printable area of a page in twips.
    virtual QSizeF printableArea(PaperOrientation orientation) const = 0;
    // Prints a finished document; throws PrinterError when it cannot.
    virtual void print(const PrintDocument& document) = 0;
    // The QPrinter the printer dialog sets up, or nullptr.
    virtual QPrinter* qprinter() { return nullptr; }
    // Before the printer dialog of a new job: the paper goes back to portrait
    // and, where the job goes to a PDF file, the next free numbered name in
    // the documents folder (made first) is proposed. Throws PrinterError when
    // the folder cannot be made.
    virtual void startJob() {}
    // After the printer dialog: the orientation chosen in it.
    virtual PaperOrientation chosenOrientation() { return PaperOrientation::Portrait; }
};

// Prints on a QPrinter: the system's default printer, or a PDF file where
// no printer is set up (or when a file is named).
class QtPrinterBackend : public PrinterBackend {
public:
    QtPrinterBackend();
    explicit QtPrinterBackend(const QString& pdfFile);
    ~QtPrinterBackend() override;

    QSizeF printableArea(PaperOrientation orientation) const override;
    void print(const PrintDocument& document) override;
    // The printer, to be set up: the printable areas are worked out again
    // after it.
    QPrinter* qprinter() override;
    void startJob() override;
    PaperOrientation chosenOrientation() override;

private:
    void setUpPdf(const QString& file);
    void openOutputFile();
    std::unique_ptr<QPrinter> m_printer;
    // Each orientation's printable area as last worked out; a printout asks
    // for it at every line.
    mutable std::optional<QSizeF> m_printableArea[2];
    // Where no printer is set up, each document goes to a new file in the
    // documents folder ("Kinfolio.pdf", "Kinfolio (2).pdf", ...), unless the
    // printer dialog named another file.
    bool m_numberedPdf = false;
    QString m_proposedFile;  // the numbered name proposed last
};

// Keeps every printed document; its pages are US Letter with a quarter-inch
// unprintable border, as most printers have.
class RecordingPrinterBackend : public PrinterBackend {
public:
    QSizeF printableArea(PaperOrientation orientation) const override;
    void print(const PrintDocument& document) override { m_documents << document; }

    const QList<PrintDocument>& documents() const { return m_documents; }
    // The texts and lines of every document, in printing order.
    QList<PrintedText> texts() const;
    QList<PrintedLine> lines() const;
    void clear() { m_documents.clear(); }

private:
    QList<PrintDocument> m_documents;
};

class Printer {
public:
    explicit Printer(std::unique_ptr<PrinterBackend> backend = nullptr);
    ~Printer();

    // Replaces the backend; an unfinished document is dropped and the
    // position goes back to the corner. Without one, the first use makes a
    // QtPrinterBackend.
    void setBackend(std::unique_ptr<PrinterBackend> backend);
    PrinterBackend& backend();

    // The print position in twips.
    double CurrentX() const { return m_x; }
    void setCurrentX(double x) { m_x = x; }
    double CurrentY() const { return m_y; }
    void setCurrentY(double y) { m_y = y; }

    // The coordinate of the printable area's left and top edges, and its size.
    double ScaleLeft() const { return m_scaleLeft; }
    void setScaleLeft(double v) { m_scaleLeft = v; }
    double ScaleTop() const { return m_scaleTop; }
    void setScaleTop(double v) { m_scaleTop = v; }
    double ScaleWidth();
    double ScaleHeight();

    const PrintFont& font() const { return m_font; }
    void setFontName(const QString& name) { m_font.name = name; }
    void setFontSize(double points);
    void setFontBold(bool on) { m_font.bold = on; }
    void setFontUnderline(bool on) { m_font.underline = on; }

    void setDrawWidth(int dots);
    void setForeColor(unsigned bgrColor) { m_foreColor = bgrColor; }

    // Applies to the pages started from now on.
    void setOrientation(PaperOrientation o) { m_orientation = o; }

    // The page being printed, from 1.
    int Page() const { return m_document ? int(m_begunPages.size()) : 1; }

    // Starts a print job: drops any unfinished document and shows the printer
    // dialog. False when the user cancelled it: nothing is to be printed then.
    bool BeginDoc();
    // The job's setup and printer dialog, as choosePrinter() describes it.
    bool chooseForNewJob();

    // Prints text at the print position and moves to the start of the next
    // line. A tab moves on to the next tab stop (eight average character
    // widths apart, from the left edge); a line break starts a new line at
    // the left edge. Text that would run past the right edge of the printable
    // area goes on in the next line at the place where it started after its
    // last tab (at the line's start where no room is left there), broken at
    // words. A line that would run past the bottom of the printable area goes
    // on a new page instead, kTopMargin below its top.
    void Print(const QString& text = QString());
    // Prints text and leaves the position just after it (Print text;).
    void PrintInline(const QString& text);
    // Moves to column n (of the average character width, from 1); past it,
    // to column n of the next line.
    void Tab(int column);

    double TextWidth(const QString& text) const;   // the widest of its lines
    double TextHeight(const QString& text = QString()) const;  // its lines' height

    // A straight line; the print position moves to its end.
    void Line(double x1, double y1, double x2, double y2);
    // The outline of the rectangle with these corners.
    void Box(double x1, double y1, double x2, double y2);

    // Starts the next page. A page reaches the printer only once something
    // is drawn on it (or on a page after it): a document never ends with a
    // blank sheet.
    void NewPage();
    // Sends the document to the backend (nothing when nothing was printed);
    // throws PrinterError when the printer fails.
    void EndDoc();
    // Drops the document unprinted.
    void KillDoc();

private:
    struct Fonts;
    void startDocument();
    void markDrawn();
    void printText(const QString& text, bool newLine);
    void keepLineOnPage();
    void printLinePiece(const QString& piece, bool endNeeded);
    double printWrapped(const QString& text, double x, double lineStart, bool endNeeded);
    void addText(const QString& text, double x);
    void nextLine();
    double toPageX(double x) const { return x - m_scaleLeft; }
    double toPageY(double y) const { return y - m_scaleTop; }
    void addLine(double x1, double y1, double x2, double y2);
    void resetPosition();

    std::unique_ptr<PrinterBackend> m_backend;
    std::unique_ptr<PrintDocument> m_document;
    QList<PaperOrientation> m_begunPages;  // every page begun, drawn on or not
    std::unique_ptr<Fonts> m_fonts;
    double m_x = 0;
    double m_y = 0;
    double m_scaleLeft = 0;
    double m_scaleTop = 0;
    PrintFont m_font;
    int m_drawWidth = 1;
    unsigned m_foreColor = 0;
    PaperOrientation m_orientation = PaperOrientation::Portrait;
};

// The program's printer.
Printer& printer();
void setPrinterBackend(std::unique_ptr<PrinterBackend> backend);

// Starts a job on the program's printer: the paper back to portrait, a new
// file name proposed where it prints to PDF, then the printer dialog. The
// job's pages start in the orientation chosen there. False when cancelled.
bool choosePrinter();

enum class PrintResult { Printed, Cancelled, Failed };

// Runs one print job on the program's printer: the printer dialog, then
// layOut prints the document, which then goes to the printer. Cancel in the
// dialog prints nothing and says nothing. Any failure on the way (thrown by
// layOut or by the printer) drops the whole document, so no cut printout
// comes out, and shows "There has been an error. Please try again.".
PrintResult printJob(const std::function<void()>& layOut);

}  // namespace platform

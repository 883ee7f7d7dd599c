/*
 * Turns the printer's calls into a PrintDocument and hands it to a backend. Printer keeps a
 * position and font in the coordinates set by ScaleLeft and ScaleTop. Each Print, Line or Box
 * first opens a document (startDocument), then appends texts and lines tagged with the current
 * page and converted to page coordinates. layOutLine splits text at tabs; TextWidth reuses it with
 * a drawing step that does nothing, so measuring and printing agree. EndDoc passes the document to
 * the backend, and QtPrinterBackend draws each page with renderPage on a QPrinter, scaled from
 * twips to the device's dots.
 */
#include "printer.h"

#include "desktop.h"
#include "dialogs.h"
#include "twips.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <cmath>
#include <utility>

namespace platform {

namespace {

// 1440 twips per inch over 72 points per inch gives 20, so a 10-point font is 200 twips.
constexpr double kTwipsPerPoint = 20;
constexpr int kTabColumns = 8;

QPageLayout::Orientation toQt(PaperOrientation o) {
    return o == PaperOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// The average character width of a font as the printer's columns count it:
// the widths of the small letters and the blank, weighted by how often each
// occurs in English text. (The font's own figure is the plain average of all
// its glyphs in newer fonts, which makes the columns far too wide.)
double averageCharWidth(const QFontMetricsF& fm) {
    // The weights add up to 1000, so dividing the weighted sum by 1000 below gives a weighted
    // average width.
    static constexpr std::pair<char, int> weights[] = {
        {'a', 64}, {'b', 14}, {'c', 27}, {'d', 35}, {'e', 100}, {'f', 20}, {'g', 14}, {'h', 42}, {'i', 63},
        {'j', 3},  {'k', 6},  {'l', 35}, {'m', 20}, {'n', 56},  {'o', 56}, {'p', 17}, {'q', 4},  {'r', 49},
        {'s', 56}, {'t', 71}, {'u', 31}, {'v', 10}, {'w', 18},  {'x', 3},  {'y', 18}, {'z', 2},  {' ', 166}};
    double sum = 0;
    for (const auto& [c, weight] : weights) sum += fm.horizontalAdvance(QLatin1Char(c)) * weight;
    return sum / 1000;
}

double tabWidth(const QFontMetricsF& fm) { return kTabColumns * averageCharWidth(fm); }

// The first tab stop right of x; stops lie every `width` twips from origin.
double nextTabStop(double x, double origin, double width) {
    // With a zero or negative width the position stays where it is, with no division by zero and
    // no move left.
    if (width <= 0) return x;
    // The small epsilon counts a position lying on a stop, up to rounding, as passed, so a tab
    // there moves on. With origin 0 and width 800, x = 800 gives 1600, and x = 0 gives 800.
    const double passed = std::floor((x - origin) / width + 1e-9);
    return origin + (passed + 1) * width;
}

// Lays one line (no line breaks) out from x, tab stops counted from origin:
// calls draw(piece, x) for each piece of text between tabs and returns
// where the line ends.
template <class Draw>
double layOutLine(const QFontMetricsF& fm, const QString& line, double x, double origin, Draw draw) {
    // Each tab separates two pieces, and an empty piece still takes its tab: for "a", two tabs,
    // then "b", b starts two stops on.
    const QStringList pieces = line.split(QLatin1Char('\t'));
    for (int i = 0; i < pieces.size(); ++i) {
        if (i > 0) x = nextTabStop(x, origin, tabWidth(fm));
        if (pieces[i].isEmpty()) continue;
        draw(pieces[i], x);
        x += fm.horizontalAdvance(pieces[i]);
    }
    return x;
}

QStringList splitLines(const QString& text) {
    // CRLF is tried before the single characters, so a Windows line ending makes one break rather
    // than an empty line between two. An empty text gives one empty line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return text.split(breaks);
}

}  // namespace

// ---------------------------------------------------------------- fonts

QString fontFamilyFor(const QString& name) {
    // Matching ignores case and outer blanks; any other name goes back unchanged, blanks included.
    const QString key = name.trimmed().toLower();
    if (key == QLatin1String("arial") || key == QLatin1String("ms sans serif"))
        return QStringLiteral("Liberation Sans");
    if (key == QLatin1String("times new roman")) return QStringLiteral("Liberation Serif");
    return name;
}

QFont PrintFont::qfont() const {
    QFont f(fontFamilyFor(name));
    // The pixel size is given in twips because the painter is scaled to twips when it draws, so 10
    // points gives 200. The minimum of 1 keeps a tiny size a valid font.
    f.setPixelSize(std::max(1, int(std::lround(size * kTwipsPerPoint))));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// ---------------------------------------------------------------- rendering

void renderPage(QPainter& painter, const PrintDocument& document, int page) {
    const QPaintDevice* device = painter.device();
    // Device dots per twip: a 1200-dpi device gives 1200/1440, about 0.83.
    const double dotsPerTwipX = device->logicalDpiX() / double(kTwipsPerInch);
    const double dotsPerTwipY = device->logicalDpiY() / double(kTwipsPerInch);
    // save and restore keep this scale from reaching the next page drawn with the same painter;
    // without restore each page's scale would multiply onto the last.
    painter.save();
    painter.scale(dotsPerTwipX, dotsPerTwipY);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Lines are drawn before texts, so text lies over any line it crosses. Every page scans the
    // whole document.
    for (const PrintedLine& l : document.lines) {
        if (l.page != page) continue;
        QPen pen(bgr(l.color));
        // Widths are in device dots. Divided by dots per twip they become twips, which the scale
        // turns back into the same number of dots: 1 dot at 1200 dpi is 1.2 twips.
        pen.setWidthF(l.drawWidth / dotsPerTwipX);
        painter.setPen(pen);
        painter.drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2));
    }
    for (const PrintedText& t : document.texts) {
        if (t.page != page) continue;
        const QFont font = t.font.qfont();
        painter.setFont(font);
        painter.setPen(bgr(t.color));
        // Texts are stored by their top left corner, but drawText takes the baseline, so the
        // ascent is added.
        painter.drawText(QPointF(t.x, t.y + QFontMetricsF(font).ascent()), t.text);
    }
    painter.restore();
}

// ---------------------------------------------------------------- Qt printer

QtPrinterBackend::QtPrinterBackend() : m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    // With any printer installed, the QPrinter keeps the system default; only without one does it
    // print to PDF.
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) return;
    // Named on each print; this name only stands until then.
    m_numberedFile = QDir(desktop::documentsFolder()).filePath(QStringLiteral("Kinfolio.pdf"));
    setUpPdf(m_numberedFile);
    m_numberedPdf = true;
}

QtPrinterBackend::QtPrinterBackend(const QString& pdfFile)
    : m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setUpPdf(pdfFile);
}

QtPrinterBackend::~QtPrinterBackend() = default;

// Asks for the next free numbered name in the documents folder at each print. When none can be
// made it throws and leaves the printer's file unchanged.
void QtPrinterBackend::chooseNumberedPdf() {
    const auto file = desktop::newNumberedFile(desktop::documentsFolder(), QStringLiteral("Kinfolio"),
                                               QStringLiteral(".pdf"), 100000);
    if (!file) throw PrinterError(QStringLiteral("The printout could not be written to the documents folder."));
    m_numberedFile = file->fileName();
    m_printer->setOutputFileName(m_numberedFile);
}

void QtPrinterBackend::setUpPdf(const QString& file) {
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setOutputFileName(file);
    // US imperial locales get Letter and all others A4, both with quarter-inch margins.
    const bool letter = QLocale().measurementSystem() == QLocale::ImperialUSSystem;
    m_printer->setPageSize(QPageSize(letter ? QPageSize::Letter : QPageSize::A4));
    m_printer->setPageMargins(QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch);
}

QSizeF QtPrinterBackend::printableArea(PaperOrientation orientation) const {
    // The layout is a copy, so either orientation can be measured without turning the printer's
    // page.
    QPageLayout layout = m_printer->pageLayout();
    layout.setOrientation(toQt(orientation));
    return layout.paintRect(QPageLayout::Point).size() * kTwipsPerPoint;
}

void QtPrinterBackend::print(const PrintDocument& document) {
    if (document.pages.isEmpty()) return;
    if (m_printer->outputFormat() == QPrinter::PdfFormat) {
        // A new numbered file is chosen only while the output still has the numbered name chosen
        // last. A file named in the dialog is kept, and only its folder is made.
        if (m_numberedPdf && m_printer->outputFileName() == m_numberedFile)
            chooseNumberedPdf();
        else
            QDir().mkpath(QFileInfo(m_printer->outputFileName()).absolutePath());
    }
    // The first page's orientation is set before begin, which starts the first page; later pages
    // set theirs before newPage.
    m_printer->setPageOrientation(toQt(document.pages.first()));
    QPainter painter;
    if (!painter.begin(m_printer.get())) throw PrinterError(QStringLiteral("The printer could not be opened."));
    for (int page = 1; page <= document.pages.size(); ++page) {
        if (page > 1) {
            m_printer->setPageOrientation(toQt(document.pages[page - 1]));
            if (!m_printer->newPage()) {
                // The painter is ended before the throw, so the printer is not left open in the
                // middle of a document.
                painter.end();
                throw PrinterError(QStringLiteral("The printer could not start a new page."));
            }
        }
        renderPage(painter, document, page);
    }
    if (!painter.end()) throw PrinterError(QStringLiteral("The printer could not finish the document."));
}

// ---------------------------------------------------------------- recording

QSizeF RecordingPrinterBackend::printableArea(PaperOrientation orientation) const {
    constexpr double border = kTwipsPerInch / 4.0;
    // 8.5 by 11 inches less a quarter inch on each side gives 11520 by 15120 twips.
    const QSizeF letter(8.5 * kTwipsPerInch - 2 * border, 11 * kTwipsPerInch - 2 * border);
    return orientation == PaperOrientation::Landscape ? letter.transposed() : letter;
}

QList<PrintedText> RecordingPrinterBackend::texts() const {
    QList<PrintedText> all;
    for (const auto& d : m_documents) all << d.texts;
    return all;
}

QList<PrintedLine> RecordingPrinterBackend::lines() const {
    QList<PrintedLine> all;
    for (const auto& d : m_documents) all << d.lines;
    return all;
}

// ---------------------------------------------------------------- Printer

Printer::Printer(std::unique_ptr<PrinterBackend> backend) : m_backend(std::move(backend)) {}
Printer::~Printer() = default;

void Printer::setBackend(std::unique_ptr<PrinterBackend> backend) {
    // Everything tied to a job goes back to its default, so a new backend starts as a fresh
    // printer.
    m_backend = std::move(backend);
    m_document.reset();
    m_scaleLeft = m_scaleTop = 0;
    m_font = PrintFont();
    m_drawWidth = 1;
    m_foreColor = 0;
    m_orientation = PaperOrientation::Portrait;
    resetPosition();
}

PrinterBackend& Printer::backend() {
    // Made at first use, so a program that never prints never makes a QPrinter.
    if (!m_backend) m_backend = std::make_unique<QtPrinterBackend>();
    return *m_backend;
}

// Asked of the backend at every call, in the orientation of the pages yet to start.
double Printer::ScaleWidth() { return backend().printableArea(m_orientation).width(); }
double Printer::ScaleHeight() { return backend().printableArea(m_orientation).height(); }

void Printer::setFontSize(double points) {
    // The range is negated so that NaN, which fails every comparison, is rejected too, along with
    // zero, negatives and sizes above 2160.
    if (!(points > 0 && points <= 2160)) throw PrinterError(QStringLiteral("Invalid property value"));
    m_font.size = points;
}

void Printer::setDrawWidth(int dots) {
    if (dots < 1) throw PrinterError(QStringLiteral("Invalid property value"));
    m_drawWidth = dots;
}

void Printer::startDocument() {
    if (m_document) return;
    // The first thing drawn opens the document with its first page, in the orientation set at that
    // moment.
    m_document = std::make_unique<PrintDocument>();
    m_document->pages << m_orientation;
}

void Printer::resetPosition() {
    m_x = m_scaleLeft;
    m_y = m_scaleTop;
}

void Printer::nextLine() {
    m_x = m_scaleLeft;
    // Moves down by one line of the current font, so a font change between lines changes the
    // spacing.
    m_y += TextHeight();
}

void Printer::Print(const QString& text) { printText(text, true); }
void Printer::PrintInline(const QString& text) { printText(text, false); }

void Printer::printText(const QString& text, bool newLine) {
    startDocument();
    // Each line break moves down a line before the next piece. Print with empty text lays out one
    // empty piece and so only moves down a line.
    const QStringList lines = splitLines(text);
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0) nextLine();
        printLinePiece(lines[i]);
    }
    if (newLine) nextLine();
}

void Printer::printLinePiece(const QString& piece) {
    // Tab stops count from ScaleLeft, and each piece is stored in page coordinates at the current
    // line's top.
    const QFontMetricsF fm(m_font.qfont());
    m_x = layOutLine(fm, piece, m_x, m_scaleLeft, [&](const QString& text, double x) {
        m_document->texts << PrintedText{Page(), toPageX(x), toPageY(m_y), text, m_font, m_foreColor};
    });
}

void Printer::Tab(int column) {
    // Column 1 or less is the left edge. With an average width of 100 twips, column 10 lies 900 to
    // the right of it.
    const double target = m_scaleLeft + std::max(0, column - 1) * averageCharWidth(QFontMetricsF(m_font.qfont()));
    // When the position is already past the column, it goes down one line and stays at that
    // column.
    if (m_x > target) m_y += TextHeight();
    m_x = target;
}

double Printer::TextWidth(const QString& text) const {
    const QFontMetricsF fm(m_font.qfont());
    double widest = 0;
    // Measured from 0 with tab stops counted from 0, so tabs count as if the text started at the
    // left edge.
    for (const QString& line : splitLines(text))
        widest = std::max(widest, layOutLine(fm, line, 0, 0, [](const QString&, double) {}));
    return widest;
}

double Printer::TextHeight(const QString& text) const {
    // An empty text counts as one line, so TextHeight() is the line spacing that nextLine uses.
    return splitLines(text).size() * QFontMetricsF(m_font.qfont()).lineSpacing();
}

void Printer::addLine(double x1, double y1, double x2, double y2) {
    startDocument();
    // Coordinates are stored relative to ScaleLeft and ScaleTop, as they lie on the page.
    m_document->lines << PrintedLine{Page(), toPageX(x1), toPageY(y1), toPageX(x2), toPageY(y2), m_drawWidth,
                                     m_foreColor};
}

void Printer::Line(double x1, double y1, double x2, double y2) {
    addLine(x1, y1, x2, y2);
    m_x = x2;
    m_y = y2;
}

void Printer::Box(double x1, double y1, double x2, double y2) {
    // The sides go round from the first corner and back to it.
    addLine(x1, y1, x2, y1);
    addLine(x2, y1, x2, y2);
    addLine(x2, y2, x1, y2);
    addLine(x1, y2, x1, y1);
    m_x = x2;
    m_y = y2;
}

void Printer::NewPage() {
    startDocument();
    // The new page takes the current orientation, and the position goes back to the top left
    // corner.
    m_document->pages << m_orientation;
    resetPosition();
}

void Printer::EndDoc() {
    // The document is taken out before printing, so when the backend throws the printer holds no
    // document and the next job starts clean.
    const std::unique_ptr<PrintDocument> document = std::move(m_document);
    resetPosition();
    if (document) backend().print(*document);
}

void Printer::KillDoc() {
    m_document.reset();
    resetPosition();
}

// ---------------------------------------------------------------- the program's printer

Printer& printer() {
    // Made at the first call and shared by the whole program.
    static Printer instance;
    return instance;
}

void setPrinterBackend(std::unique_ptr<PrinterBackend> backend) { printer().setBackend(std::move(backend)); }

// The dialog gets the backend's QPrinter, which is null for a backend without one.
bool choosePrinter() { return dialogs::printerDialog(printer().backend().qprinter()); }

}  // namespace platform

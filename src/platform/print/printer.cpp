#include "platform/print/printer.h"

#include "platform/desktop/desktop.h"
#include "platform/desktop/system.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/guard.h"
#include "platform/widgets/lineBreaks.h"
#include "platform/widgets/twips.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

namespace {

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
    static constexpr std::pair<char, int> weights[] = {
        {'a', 64}, {'b', 14}, {'c', 27}, {'d', 35}, {'e', 100}, {'f', 20}, {'g', 14}, {'h', 42}, {'i', 63},
        {'j', 3},  {'k', 6},  {'l', 35}, {'m', 20}, {'n', 56},  {'o', 56}, {'p', 17}, {'q', 4},  {'r', 49},
        {'s', 56}, {'t', 71}, {'u', 31}, {'v', 10}, {'w', 18},  {'x', 3},  {'y', 18}, {'z', 2},  {' ', 166}};
    double sum = 0;
    for (const auto& [c, weight] : weights) sum += fm.horizontalAdvance(QLatin1Char(c)) * weight;
    return sum / 1000;
}

// A font made once, with what the printer measures of it.
struct MeasuredFont {
    explicit MeasuredFont(const PrintFont& f)
        : key(f), font(f.qfont()), metrics(font), averageCharWidth(platform::averageCharWidth(metrics)),
          widestChar(metrics.maxWidth()), ascent(metrics.ascent()), lineSpacing(metrics.lineSpacing()) {
        for (int c = 0; c < int(latin1Widths.size()); ++c)
            latin1Widths[c] = metrics.horizontalAdvance(QChar(c));
    }
    double tabWidth() const { return kTabColumns * averageCharWidth; }
    // Whether the text surely takes no more than room, found without laying
    // it out: its characters' own advances, with a margin for the pairs that
    // kerning moves apart, added up only until they pass room.
    bool surelyWithin(QStringView text, double room) const {
        const double most = room / 1.02;
        double sum = 0;
        for (const QChar c : text) {
            sum += c.unicode() < latin1Widths.size() ? latin1Widths[c.unicode()] : widestChar;
            if (sum > most) return false;
        }
        return true;
    }
    // The advance of a text; the labels a printout repeats are measured once.
    double width(const QString& text) const {
        constexpr qsizetype kKept = 4096;
        if (const auto it = widths.constFind(text); it != widths.constEnd()) return it.value();
        if (widths.size() >= kKept) widths.clear();
        return widths.insert(text, metrics.horizontalAdvance(text)).value();
    }

    PrintFont key;
    QFont font;
    QFontMetricsF metrics;
    double averageCharWidth;
    double widestChar;
    std::array<double, 256> latin1Widths;
    double ascent;
    double lineSpacing;
    mutable QHash<QString, double> widths;
};

// The fonts a printer or a document uses; a printout uses a handful.
class FontCache {
public:
    const MeasuredFont& get(const PrintFont& f) {
        if (m_last && m_last->key == f) return *m_last;
        for (const auto& entry : m_fonts)
            if (entry->key == f) return *(m_last = entry.get());
        m_fonts.push_back(std::make_unique<MeasuredFont>(f));
        return *(m_last = m_fonts.back().get());
    }

private:
    std::vector<std::unique_ptr<MeasuredFont>> m_fonts;
    const MeasuredFont* m_last = nullptr;
};

// The first tab stop right of x; stops lie every `width` twips from origin.
double nextTabStop(double x, double origin, double width) {
    if (width <= 0) return x;
    const double passed = std::floor((x - origin) / width + 1e-9);
    return origin + (passed + 1) * width;
}

// Lays one line (no line breaks) out from x, tab stops counted from origin:
// place(piece, x, last) puts each piece of text between tabs at x and
// returns where the piece ends. Returns where the line ends.
template <class Place>
double layOutLine(const QString& line, double x, double origin, double tabWidth, Place place) {
    if (!line.contains(QLatin1Char('\t'))) return line.isEmpty() ? x : place(line, x, true);
    const QStringList pieces = line.split(QLatin1Char('\t'));
    for (int i = 0; i < pieces.size(); ++i) {
        if (i > 0) x = nextTabStop(x, origin, tabWidth);
        if (!pieces[i].isEmpty()) x = place(pieces[i], x, i == pieces.size() - 1);
    }
    return x;
}

QStringList splitLines(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) return {text};
    return text.split(breaks);
}

// The pieces of one page in a list kept in page order.
template <class Piece>
std::pair<typename QList<Piece>::const_iterator, typename QList<Piece>::const_iterator> onPage(
    const QList<Piece>& pieces, int page) {
    const auto first = std::lower_bound(pieces.begin(), pieces.end(), page,
                                        [](const Piece& p, int n) { return p.page < n; });
    const auto last = std::upper_bound(first, pieces.end(), page,
                                       [](int n, const Piece& p) { return n < p.page; });
    return {first, last};
}

template <class Piece>
bool inPageOrder(const QList<Piece>& pieces) {
    return std::is_sorted(pieces.begin(), pieces.end(),
                          [](const Piece& a, const Piece& b) { return a.page < b.page; });
}

// The document with its pieces in page order, as the renderer needs them.
PrintDocument sortedByPage(PrintDocument document) {
    const auto byPage = [](const auto& a, const auto& b) { return a.page < b.page; };
    std::stable_sort(document.texts.begin(), document.texts.end(), byPage);
    std::stable_sort(document.lines.begin(), document.lines.end(), byPage);
    return document;
}

// Whether the first word of text (past its leading blanks) fits in room: the
// first line a layout makes of it ends past the word, not inside it.
bool firstWordFits(QStringView text, const QFont& font, double room) {
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace()) ++start;
    const QStringView from = text.sliced(start);
    if (from.isEmpty()) return true;
    const qsizetype length = firstLine(from, font, room).length;
    return length == from.size() || from[length - 1].isSpace() || from[length].isSpace();
}

}  // namespace

// ---------------------------------------------------------------- fonts and wrapping

QStringList wrappedLines(const QString& line, const QFont& font, double width) {
    QStringList lines;
    for (const TextLine& l : textLines(line, font, width)) lines << line.sliced(l.start, l.shown);
    return lines;
}

QFont PrintFont::qfont() const {
    QFont f(fontFamilyFor(name));
    f.setPixelSize(std::max(1, int(std::lround(size * kTwipsPerPoint))));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// ---------------------------------------------------------------- rendering

struct PageRenderer::Fonts : FontCache {};

PageRenderer::PageRenderer(const PrintDocument& document)
    : m_document(document), m_fonts(std::make_unique<Fonts>()) {}

PageRenderer::~PageRenderer() = default;

void PageRenderer::render(QPainter& painter, int page) {
    const QPaintDevice* device = painter.device();
    const double dotsPerTwipX = device->logicalDpiX() / double(kTwipsPerInch);
    const double dotsPerTwipY = device->logicalDpiY() / double(kTwipsPerInch);
    painter.save();
    painter.scale(dotsPerTwipX, dotsPerTwipY);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const auto [firstLine, endLines] = onPage(m_document.lines, page);
    const PrintedLine* penOf = nullptr;  // the line whose pen is set
    for (auto l = firstLine; l != endLines; ++l) {
        if (!penOf || penOf->color != l->color || penOf->drawWidth != l->drawWidth) {
            QPen pen(bgr(l->color));
            pen.setWidthF(l->drawWidth / dotsPerTwipX);
            painter.setPen(pen);
            penOf = &*l;
        }
        painter.drawLine(QPointF(l->x1, l->y1), QPointF(l->x2, l->y2));
    }

    const auto [firstText, endTexts] = onPage(m_document.texts, page);
    const MeasuredFont* fontSet = nullptr;
    std::optional<unsigned> colorSet;
    for (auto t = firstText; t != endTexts; ++t) {
        const MeasuredFont& font = m_fonts->get(t->font);
        if (&font != fontSet) {
            painter.setFont(font.font);
            fontSet = &font;
        }
        if (colorSet != t->color) {
            painter.setPen(bgr(t->color));
            colorSet = t->color;
        }
        painter.drawText(QPointF(t->x, t->y + font.ascent), t->text);
    }
    painter.restore();
}

// ---------------------------------------------------------------- Qt printer

QtPrinterBackend::QtPrinterBackend() : m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) return;
    // Proposed afresh for each job; this name only stands until then.
    m_proposedFile = QDir(desktop::documentsFolder()).filePath(QStringLiteral("Kinfolio.pdf"));
    setUpPdf(m_proposedFile);
    m_numberedPdf = true;
}

QtPrinterBackend::QtPrinterBackend(const QString& pdfFile)
    : m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setUpPdf(pdfFile);
}

QtPrinterBackend::~QtPrinterBackend() = default;

namespace {
QString freePdfName() {
    return desktop::freeNumberedName(desktop::documentsFolder(), QStringLiteral("Kinfolio"), QStringLiteral(".pdf"),
                                     100000);
}
const QString kNoDocumentsFolder = QStringLiteral("The printout could not be written to the documents folder.");
}  // namespace

void QtPrinterBackend::startJob() {
    m_printer->setPageOrientation(QPageLayout::Portrait);
    for (auto& area : m_printableArea) area.reset();
    if (!m_numberedPdf) return;
    m_proposedFile = freePdfName();
    if (m_proposedFile.isEmpty()) throw PrinterError(kNoDocumentsFolder);
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setOutputFileName(m_proposedFile);
}

PaperOrientation QtPrinterBackend::chosenOrientation() {
    for (auto& area : m_printableArea) area.reset();
    return m_printer->pageLayout().orientation() == QPageLayout::Landscape ? PaperOrientation::Landscape
                                                                           : PaperOrientation::Portrait;
}

// The proposed numbered name is taken only while it is still free: a file
// made there since (by another printout) moves this one on to the next free
// name. A name the user gave is written as given, its folder made.
void QtPrinterBackend::openOutputFile() {
    const QString file = m_printer->outputFileName();
    if (!m_numberedPdf || file != m_proposedFile) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        return;
    }
    if (QFile proposed(file); proposed.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return;
    const auto next = desktop::newNumberedFile(desktop::documentsFolder(), QStringLiteral("Kinfolio"),
                                               QStringLiteral(".pdf"), 100000);
    if (!next) throw PrinterError(kNoDocumentsFolder);
    m_proposedFile = next->fileName();
    m_printer->setOutputFileName(m_proposedFile);
}

void QtPrinterBackend::setUpPdf(const QString& file) {
    for (auto& area : m_printableArea) area.reset();
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setOutputFileName(file);
    const bool letter = QLocale().measurementSystem() == QLocale::ImperialUSSystem;
    m_printer->setPageSize(QPageSize(letter ? QPageSize::Letter : QPageSize::A4));
    m_printer->setPageMargins(QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch);
}

QSizeF QtPrinterBackend::printableArea(PaperOrientation orientation) const {
    std::optional<QSizeF>& area = m_printableArea[orientation == PaperOrientation::Landscape ? 1 : 0];
    if (!area) {
        QPageLayout layout = m_printer->pageLayout();
        layout.setOrientation(toQt(orientation));
        area = layout.paintRect(QPageLayout::Point).size() * kTwipsPerPoint;
    }
    return *area;
}

QPrinter* QtPrinterBackend::qprinter() {
    for (auto& area : m_printableArea) area.reset();
    return m_printer.get();
}

void QtPrinterBackend::print(const PrintDocument& document) {
    if (document.pages.isEmpty()) return;
    if (!inPageOrder(document.texts) || !inPageOrder(document.lines)) {
        print(sortedByPage(document));
        return;
    }
    if (m_printer->outputFormat() == QPrinter::PdfFormat) openOutputFile();
    m_printer->setPageOrientation(toQt(document.pages.first()));
    QPainter painter;
    if (!painter.begin(m_printer.get())) throw PrinterError(QStringLiteral("The printer could not be opened."));
    PageRenderer renderer(document);
    for (int page = 1; page <= document.pages.size(); ++page) {
        if (page > 1) {
            m_printer->setPageOrientation(toQt(document.pages[page - 1]));
            if (!m_printer->newPage()) {
                painter.end();
                throw PrinterError(QStringLiteral("The printer could not start a new page."));
            }
        }
        renderer.render(painter, page);
    }
    if (!painter.end() || m_printer->printerState() == QPrinter::Error)
        throw PrinterError(QStringLiteral("The printer could not finish the document."));
}

// ---------------------------------------------------------------- recording

QSizeF RecordingPrinterBackend::printableArea(PaperOrientation orientation) const {
    constexpr double border = kTwipsPerInch / 4.0;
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

struct Printer::Fonts : FontCache {};

Printer::Printer(std::unique_ptr<PrinterBackend> backend)
    : m_backend(std::move(backend)), m_fonts(std::make_unique<Fonts>()) {}
Printer::~Printer() = default;

void Printer::setBackend(std::unique_ptr<PrinterBackend> backend) {
    m_backend = std::move(backend);
    m_document.reset();
    m_begunPages.clear();
    m_scaleLeft = m_scaleTop = 0;
    m_font = PrintFont();
    m_drawWidth = 1;
    m_foreColor = 0;
    m_orientation = PaperOrientation::Portrait;
    resetPosition();
}

PrinterBackend& Printer::backend() {
    if (!m_backend) m_backend = std::make_unique<QtPrinterBackend>();
    return *m_backend;
}

double Printer::ScaleWidth() { return backend().printableArea(m_orientation).width(); }
double Printer::ScaleHeight() { return backend().printableArea(m_orientation).height(); }

void Printer::setFontSize(double points) {
    if (!(points > 0 && points <= 2160)) throw PrinterError(QStringLiteral("Invalid property value"));
    m_font.size = points;
}

void Printer::setDrawWidth(int dots) {
    if (dots < 1) throw PrinterError(QStringLiteral("Invalid property value"));
    m_drawWidth = dots;
}

void Printer::startDocument() {
    if (m_document) return;
    m_document = std::make_unique<PrintDocument>();
    m_begunPages = {m_orientation};
}

// Something is drawn on the current page: it, and any blank page begun
// before it, become pages of the document.
void Printer::markDrawn() {
    startDocument();
    if (m_document->pages.size() < m_begunPages.size()) m_document->pages = m_begunPages;
}

bool Printer::BeginDoc() {
    KillDoc();
    return choosePrinter();
}

bool Printer::chooseForNewJob() {
    m_orientation = PaperOrientation::Portrait;
    PrinterBackend& b = backend();
    b.startJob();
    if (!dialogs::printerDialog(b.qprinter())) return false;
    m_orientation = b.chosenOrientation();
    return true;
}

void Printer::resetPosition() {
    m_x = m_scaleLeft;
    m_y = m_scaleTop;
}

void Printer::nextLine() {
    m_x = m_scaleLeft;
    m_y += TextHeight();
}

void Printer::Print(const QString& text) { printText(text, true); }
void Printer::PrintInline(const QString& text) { printText(text, false); }

void Printer::printText(const QString& text, bool newLine) {
    startDocument();
    const QStringList lines = splitLines(text);
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0) nextLine();
        keepLineOnPage();
        const bool endNeeded = i == lines.size() - 1 && !newLine;
        printLinePiece(lines[i], endNeeded);
    }
    if (newLine) nextLine();
}

// A line that would run past the bottom of the printable area goes on the
// next page, on the top margin; where nothing is drawn on the page yet, it
// moves up to the margin there.
void Printer::keepLineOnPage() {
    if (toPageY(m_y) + m_fonts->get(m_font).lineSpacing <= ScaleHeight() + 1e-6) return;
    const double x = m_x;
    if (m_document->pages.size() == m_begunPages.size()) NewPage();
    m_x = x;
    m_y = m_scaleTop + kTopMargin;
}

void Printer::printLinePiece(const QString& line, bool endNeeded) {
    const double lineStart = m_x;
    m_x = layOutLine(line, m_x, m_scaleLeft, m_fonts->get(m_font).tabWidth(),
                     [&](const QString& piece, double x, bool last) {
                         return printWrapped(piece, x, lineStart, endNeeded || !last);
                     });
}

// Prints a piece of a line (no tabs) from x and returns where it ends, which
// is worked out only where it is needed. Where the piece would run past the
// printable area's right edge, it goes on in the next line at x, broken at
// words (a word wider than the room anywhere); where not even its first word
// fits after x, it starts in the next line at the line's start. Each line is
// measured over a stretch of the piece near its own length, never over the
// whole rest, so a long piece prints in time that grows with its length.
double Printer::printWrapped(const QString& text, double x, double lineStart, bool endNeeded) {
    // A rest no longer than this is measured whole at once (its width kept
    // for the next time); a longer one only where its first line takes it all.
    constexpr qsizetype kMeasuredWhole = 1024;
    const MeasuredFont& f = m_fonts->get(m_font);
    const double right = m_scaleLeft + ScaleWidth();
    const QStringView whole(text);
    for (qsizetype at = 0;;) {
        const QStringView rest = whole.sliced(at);
        if (!endNeeded && f.surelyWithin(rest, right - x)) {
            addText(rest.toString(), x);
            return x;
        }
        if (rest.size() <= kMeasuredWhole || firstLine(rest, f.font, right - x).length == rest.size()) {
            const QString piece = rest.toString();
            const double width = f.width(piece);
            if (x + width <= right) {
                addText(piece, x);
                return x + width;
            }
        }
        if (x > lineStart && !firstWordFits(rest, f.font, right - x)) {
            x = lineStart;
        } else {
            // A twip kept spare: the break is found by a layout that measures
            // in steps of its own.
            const TextLine line = firstLine(rest, f.font, right - x - 1);
            const QString fits = rest.first(line.shown).toString();
            addText(fits, x);
            at += line.length;
            if (at == whole.size()) return x + f.width(fits);
        }
        m_x = x;
        m_y += f.lineSpacing;
        keepLineOnPage();
        x = m_x;
    }
}

void Printer::addText(const QString& text, double x) {
    markDrawn();
    m_document->texts << PrintedText{Page(), toPageX(x), toPageY(m_y), text, m_font, m_foreColor};
}

void Printer::Tab(int column) {
    const double target = m_scaleLeft + std::max(0, column - 1) * m_fonts->get(m_font).averageCharWidth;
    if (m_x > target) m_y += TextHeight();
    m_x = target;
}

double Printer::TextWidth(const QString& text) const {
    const MeasuredFont& font = m_fonts->get(m_font);
    double widest = 0;
    for (const QString& line : splitLines(text))
        widest = std::max(widest, layOutLine(line, 0, 0, font.tabWidth(), [&](const QString& piece, double x, bool) {
                              return x + font.width(piece);
                          }));
    return widest;
}

double Printer::TextHeight(const QString& text) const {
    const int lines = text.isEmpty() ? 1 : int(splitLines(text).size());
    return lines * m_fonts->get(m_font).lineSpacing;
}

void Printer::addLine(double x1, double y1, double x2, double y2) {
    markDrawn();
    m_document->lines << PrintedLine{Page(), toPageX(x1), toPageY(y1), toPageX(x2), toPageY(y2), m_drawWidth,
                                     m_foreColor};
}

void Printer::Line(double x1, double y1, double x2, double y2) {
    addLine(x1, y1, x2, y2);
    m_x = x2;
    m_y = y2;
}

void Printer::Box(double x1, double y1, double x2, double y2) {
    addLine(x1, y1, x2, y1);
    addLine(x2, y1, x2, y2);
    addLine(x2, y2, x1, y2);
    addLine(x1, y2, x1, y1);
    m_x = x2;
    m_y = y2;
}

void Printer::NewPage() {
    startDocument();
    m_begunPages << m_orientation;
    resetPosition();
}

void Printer::EndDoc() {
    const std::unique_ptr<PrintDocument> document = std::move(m_document);
    m_begunPages.clear();
    resetPosition();
    if (document && !document->pages.isEmpty()) backend().print(*document);
}

void Printer::KillDoc() {
    m_document.reset();
    m_begunPages.clear();
    resetPosition();
}

// ---------------------------------------------------------------- the program's printer

Printer& printer() {
    static Printer instance;
    return instance;
}

void setPrinterBackend(std::unique_ptr<PrinterBackend> backend) { printer().setBackend(std::move(backend)); }

bool choosePrinter() { return printer().chooseForNewJob(); }

PrintResult printJob(const std::function<void()>& layOut) {
    Printer& p = printer();
    try {
        if (!p.BeginDoc()) return PrintResult::Cancelled;
        layOut();
        p.EndDoc();
        return PrintResult::Printed;
    } catch (...) {
        p.KillDoc();
        // What the database file's trouble is, where it is the file's.
        if (!showFileFailure()) dialogs::msgBox(QString::fromLatin1(kGeneralError));
        return PrintResult::Failed;
    }
}

}  // namespace platform

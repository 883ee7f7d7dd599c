#pragma once
// Printouts checked against a real PDF: a recording printer with the paper of
// a real one, so both lay a document out alike, and what pdftotext and
// pdfinfo (poppler-utils) read back from the file.

#include "platform/print/printer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

// Records what is printed on the paper of a real printer.
class RecordingOnTheSamePaper : public platform::RecordingPrinterBackend {
public:
    explicit RecordingOnTheSamePaper(const platform::PrinterBackend& paper) : m_paper(paper) {}
    QSizeF printableArea(platform::PaperOrientation o) const override { return m_paper.printableArea(o); }

private:
    const platform::PrinterBackend& m_paper;
};

// The output of a poppler tool, or an empty text when it fails.
inline QString runPoppler(const QString& tool, const QStringList& arguments) {
    QProcess run;
    run.start(tool, arguments);
    if (!run.waitForFinished(60000) || run.exitCode() != 0) return {};
    return QString::fromUtf8(run.readAllStandardOutput());
}

inline int pdfPageCount(const QString& pdf) {
    static const QRegularExpression pages(QStringLiteral(R"(Pages:\s+(\d+))"));
    return pages.match(runPoppler("pdfinfo", {pdf})).captured(1).toInt();
}

// The size of each page in points, as its media box gives it (a landscape
// page is wider than high).
inline QList<QSizeF> pdfPageSizes(const QString& pdf) {
    static const QRegularExpression size(QStringLiteral(R"(Page\s+\d+\s+size:\s+([\d.]+) x ([\d.]+))"));
    QList<QSizeF> sizes;
    const int pages = pdfPageCount(pdf);
    if (pages == 0) return sizes;
    const QString info = runPoppler("pdfinfo", {"-f", "1", "-l", QString::number(pages), pdf});
    for (auto m = size.globalMatch(info); m.hasNext();) {
        const auto found = m.next();
        sizes << QSizeF(found.captured(1).toDouble(), found.captured(2).toDouble());
    }
    return sizes;
}

// The words of one page (from 1) in the order they were drawn.
inline QStringList pdfPageWords(const QString& pdf, int page) {
    const QString n = QString::number(page);
    return runPoppler("pdftotext", {"-raw", "-f", n, "-l", n, pdf, "-"}).split(QRegularExpression(QStringLiteral("\\s+")),
                                                                       Qt::SkipEmptyParts);
}

// The words a recorded document prints on one page, in printing order.
inline QStringList recordedPageWords(const platform::PrintDocument& document, int page) {
    QStringList words;
    for (const platform::PrintedText& t : document.texts)
        if (t.page == page) words << t.text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return words;
}

// A word of a PDF page where pdftotext finds it, in points from the page's
// top left corner.
struct PdfWord {
    QString text;
    double x = 0;
    double y = 0;
};

inline QList<PdfWord> pdfPageWordBoxes(const QString& pdf, int page) {
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"));
    const QString n = QString::number(page);
    QList<PdfWord> out;
    for (auto m = word.globalMatch(runPoppler("pdftotext", {"-bbox", "-f", n, "-l", n, pdf, "-"})); m.hasNext();) {
        const auto found = m.next();
        out.append({found.captured(3), found.captured(1).toDouble(), found.captured(2).toDouble()});
    }
    return out;
}

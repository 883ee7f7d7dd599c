#include "platform/desktop/desktop.h"
#include "platform/data/database.h"
#include "platform/widgets/dialogs.h"
#include "platform/desktop/system.h"
#include "platform/print/printer.h"
#include "platform/widgets/lineBreaks.h"
#include "printedpdf.h"
#include "shared/modPrinterMargins.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLineF>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::PaperOrientation;
using platform::PrintedText;
using platform::Printer;

namespace {

class PrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto backend = std::make_unique<platform::RecordingPrinterBackend>();
        printed = backend.get();
        platform::setPrinterBackend(std::move(backend));
    }

    QList<PrintedText> endAndRead() {
        p.EndDoc();
        return printed->texts();
    }

    Printer& p = platform::printer();
    platform::RecordingPrinterBackend* printed = nullptr;
};

TEST_F(PrinterTest, PrintWritesAtThePositionAndMovesToTheNextLine) {
    p.setFontName("arial");
    p.setFontSize(12);
    p.setFontBold(true);
    p.setCurrentX(1100);
    p.setCurrentY(1000);
    p.Print("Hello");

    // A line of 12-point Liberation Sans, its leading included.
    const double line = p.TextHeight();
    EXPECT_GT(line, 1.1 * 240);
    EXPECT_LT(line, 1.2 * 240);
    EXPECT_EQ(p.CurrentX(), 0);
    EXPECT_EQ(p.CurrentY(), 1000 + line);

    const auto texts = endAndRead();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].text, "Hello");
    EXPECT_EQ(texts[0].page, 1);
    EXPECT_EQ(texts[0].x, 1100);
    EXPECT_EQ(texts[0].y, 1000);
    EXPECT_EQ(texts[0].font, (platform::PrintFont{"arial", 12, true, false, false}));
}

TEST_F(PrinterTest, PrintInlineLeavesThePositionAfterTheText) {
    p.setCurrentX(700);
    p.setCurrentY(10500);
    p.PrintInline("Date");
    EXPECT_EQ(p.CurrentX(), 700 + p.TextWidth("Date"));
    EXPECT_EQ(p.CurrentY(), 10500);
    p.Print("Event");

    const auto texts = endAndRead();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[1].x, 700 + p.TextWidth("Date"));
    EXPECT_EQ(texts[1].y, 10500);
}

// The contact list lines rely on their tabs to line their values up, the
// address's city and country lines starting from the left edge included.
TEST_F(PrinterTest, TabsLineUpTheContactListValues) {
    p.setFontName("arial");
    p.setFontSize(12);
    const QStringList fromMargin = {"Home phone:   \t", "Mobile:\t\t",   "Business phone:\t", "Email:\t\t",
                                    "Address:\t\t",    "Birthday:\t\t", "Anniversary:\t\t",  "Notes:\t\t",
                                    "\t\t\t"};
    for (const QString& start : fromMargin) {
        p.setCurrentX(1100);
        p.Print(start + "value");
    }
    p.Print("\t\t\t\tvalue");  // an address continuation line, from the left edge

    QList<double> valueX;
    for (const auto& t : endAndRead())
        if (t.text == "value") valueX << t.x;
    ASSERT_EQ(valueX.size(), fromMargin.size() + 1);
    for (double x : valueX) EXPECT_DOUBLE_EQ(x, valueX.first());
    EXPECT_GT(valueX.first(), 1100 + p.TextWidth("Business phone:"));
}

TEST_F(PrinterTest, LineBreakInTheTextStartsAtTheLeftEdge) {
    p.setCurrentX(1100);
    p.setCurrentY(2000);
    const double line = p.TextHeight();
    EXPECT_EQ(p.TextHeight("a\r\nb\nc"), 3 * line);
    p.Print("Address:\t\t12 Main St\r\n\t\t\t\tSpringfield\n\t\t\t\tCanada");
    EXPECT_EQ(p.CurrentY(), 2000 + 3 * line);

    const auto texts = endAndRead();
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts[0].x, 1100);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(texts[i].x, texts[1].x);
        EXPECT_EQ(texts[i].y, 2000 + (i - 1) * line);
    }
    EXPECT_EQ(texts[3].text, "Canada");
}

// Text that would run past the right edge goes on in the next line where it
// started after its tabs; where not a word fits there, from the line's start;
// a word wider than the paper is broken; a wrapped line that reaches the
// bottom goes on on the next page.
TEST_F(PrinterTest, TooLongTextGoesOnInTheNextLineAtItsIndent) {
    p.setFontName("arial");
    p.setFontSize(12);
    const double line = p.TextHeight();
    const double right = p.ScaleWidth();
    const QString words = QString("many words in a row ").repeated(12).trimmed();
    p.setCurrentX(1100);
    p.setCurrentY(1000);
    p.Print("Birthdays:\t\t" + words);
    const double afterLabel = p.CurrentY();
    p.setCurrentX(1100);
    p.PrintInline(QString(150, 'W'));
    const double endOfWord = p.CurrentX();
    p.Print();
    p.setCurrentX(1100);
    p.setCurrentY(p.ScaleHeight() - line);
    const QString xs = QString(int((right - 1100) / p.TextWidth("x")) - 1, 'x');
    p.Print("Notes:\t" + xs + "\t" + words);

    const auto texts = endAndRead();
    for (const PrintedText& t : texts)
        EXPECT_LE(t.x + p.TextWidth(t.text), right) << t.text.toStdString();
    QStringList wordPieces;
    double indent = -1;
    for (const PrintedText& t : texts)
        if (t.page == 1 && t.y < afterLabel && t.text != "Birthdays:") {
            if (indent < 0) indent = t.x;
            EXPECT_EQ(t.x, indent) << "every line of the text at its indent";
            wordPieces << t.text;
        }
    EXPECT_GT(indent, 1100 + p.TextWidth("Birthdays:"));
    EXPECT_GT(wordPieces.size(), 2);
    EXPECT_EQ(wordPieces.join(" "), words) << "broken at blanks, nothing lost";
    EXPECT_EQ(afterLabel, 1000 + wordPieces.size() * line);

    QString word;
    for (const PrintedText& t : texts)
        if (t.text.startsWith('W')) {
            EXPECT_EQ(t.x, 1100);
            word += t.text;
        }
    EXPECT_EQ(word, QString(150, 'W'));
    EXPECT_LE(endOfWord, right);

    const auto first = std::find_if(texts.begin(), texts.end(), [](const PrintedText& t) { return t.text == "Notes:"; });
    ASSERT_NE(first, texts.end());
    ASSERT_GE(texts.end() - first, 3) << "Notes:, the run after it and the words after the tab";
    EXPECT_EQ(first->page, 1);
    const PrintedText& run = *(first + 1);
    EXPECT_EQ(run.text, xs);
    EXPECT_EQ(run.page, 2) << "a line broken at the bottom goes on on the next page";
    EXPECT_EQ(run.y, platform::kTopMargin);
    EXPECT_EQ(run.x, 1100) << "no word fits after Notes: it starts the next line";
    const PrintedText& afterTab = *(first + 2);
    EXPECT_TRUE(afterTab.text.startsWith("many words in a row")) << afterTab.text.toStdString();
    EXPECT_EQ(afterTab.x, 1100) << "no room left after the tab: from the line's start";
    EXPECT_EQ(afterTab.y, platform::kTopMargin + line);
}

// A line of hundreds of kilobytes, with no place to break or in words, goes
// on at its indent line after line: every character printed once and in
// order, each line inside the printable width, and each laid out over a
// stretch near its own length, never over the whole rest.
TEST_F(PrinterTest, ALongLinePrintsWholeInTimeThatGrowsWithItsLength) {
    p.setFontName("arial");
    p.setFontSize(10);
    const double right = p.ScaleWidth();
    const QString run = QString("0123456789abcdefABCDEFxy").repeated(10'000);
    const QString words = QString("likes tea and walks ").repeated(12'000).trimmed();
    for (const QString& text : {run, words}) {
        SetUp();  // a printer of its own for each text
        p.setCurrentX(1100);
        p.setCurrentY(1000);
        const qint64 before = platform::test::charactersLaidOut();
        p.Print("Notes:\t\t" + text);
        EXPECT_LE(platform::test::charactersLaidOut() - before, 10 * text.size());
        const auto texts = endAndRead();
        ASSERT_GT(texts.size(), 1000);
        EXPECT_EQ(texts.first().text, "Notes:");
        QString printed;
        for (qsizetype i = 1; i < texts.size(); ++i) {
            const PrintedText& t = texts[i];
            EXPECT_EQ(t.x, texts[1].x) << "line " << i << " at the indent";
            ASSERT_LE(t.x + p.TextWidth(t.text), right) << "line " << i;
            if (!printed.isEmpty() && text == words) printed += ' ';
            printed += t.text;
        }
        EXPECT_EQ(printed, text);
    }
}

TEST_F(PrinterTest, TabColumnsCountAverageCharacterWidths) {
    p.PrintInline("\t");
    const double firstTabStop = p.CurrentX();
    p.Tab(1);
    EXPECT_EQ(p.CurrentX(), 0);
    p.Tab(9);  // eight columns in: the first tab stop
    EXPECT_DOUBLE_EQ(p.CurrentX(), firstTabStop);
    const double y = p.CurrentY();
    p.Tab(5);  // behind the position: column 5 of the next line
    EXPECT_DOUBLE_EQ(p.CurrentX(), firstTabStop / 2);
    EXPECT_EQ(p.CurrentY(), y + p.TextHeight());
}

TEST_F(PrinterTest, LinesAndBoxesAreRecordedWithWidthAndColour) {
    p.setDrawWidth(3);
    p.setForeColor(0x0000FF);
    p.Line(650, 2450, 11150, 2450);
    EXPECT_EQ(p.CurrentX(), 11150);
    EXPECT_EQ(p.CurrentY(), 2450);
    p.setDrawWidth(1);
    p.setForeColor(0);
    p.Box(100, 200, 300, 400);
    p.EndDoc();

    const auto lines = printed->lines();
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0].x1, 650);
    EXPECT_EQ(lines[0].x2, 11150);
    EXPECT_EQ(lines[0].y1, 2450);
    EXPECT_EQ(lines[0].drawWidth, 3);
    EXPECT_EQ(lines[0].color, 0x0000FFu);
    QList<QLineF> box;
    for (int i = 1; i < 5; ++i) box << QLineF(lines[i].x1, lines[i].y1, lines[i].x2, lines[i].y2);
    EXPECT_EQ(box, (QList<QLineF>{{100, 200, 300, 200}, {300, 200, 300, 400}, {300, 400, 100, 400},
                                   {100, 400, 100, 200}}));
}

TEST_F(PrinterTest, NewPageStartsAtTheCornerOfTheNextPage) {
    p.setCurrentY(5000);
    p.Print("one");
    p.NewPage();
    EXPECT_EQ(p.Page(), 2);
    EXPECT_EQ(p.CurrentX(), 0);
    EXPECT_EQ(p.CurrentY(), 0);
    p.Print("two");
    p.EndDoc();
    p.Print("three");  // a new document
    p.EndDoc();

    const auto& docs = printed->documents();
    ASSERT_EQ(docs.size(), 2);
    EXPECT_EQ(docs[0].pages.size(), 2);
    EXPECT_EQ(docs[0].texts.value(1).page, 2);
    EXPECT_EQ(docs[0].texts.value(1).y, 0);
    EXPECT_EQ(docs[1].texts.value(0).page, 1);
}

TEST_F(PrinterTest, OnlyAPrintedDocumentReachesThePrinter) {
    p.EndDoc();
    EXPECT_TRUE(printed->documents().isEmpty());

    p.setCurrentY(3000);
    p.Print("dropped");
    p.KillDoc();
    EXPECT_EQ(p.CurrentY(), 0);
    p.EndDoc();
    EXPECT_TRUE(printed->documents().isEmpty());
}

TEST_F(PrinterTest, LandscapeTurnsThePrintableArea) {
    EXPECT_EQ(p.ScaleWidth(), 11520);
    EXPECT_EQ(p.ScaleHeight(), 15120);
    p.Print("calendar");
    p.setOrientation(PaperOrientation::Landscape);
    EXPECT_EQ(p.ScaleWidth(), 15120);
    EXPECT_EQ(p.ScaleHeight(), 11520);
    p.NewPage();
    p.Print("grid");
    p.EndDoc();
    EXPECT_EQ(printed->documents().value(0).pages,
              (QList<PaperOrientation>{PaperOrientation::Portrait, PaperOrientation::Landscape}));
}

// A line that would cross the printable area's bottom goes on at the top
// margin of the next page, where it started across; the lines after it follow.
TEST_F(PrinterTest, LinePastTheBottomGoesOnTheNextPageAtTheTopMargin) {
    const double line = p.TextHeight();
    const double lastFitting = p.ScaleHeight() - line;
    p.setCurrentX(700);
    p.setCurrentY(lastFitting);
    p.Print("fits");
    EXPECT_EQ(p.Page(), 1);
    p.setCurrentX(700);
    p.PrintInline("Date\t");
    p.Print("Event");  // the rest of a line that started on the new page
    p.Print("\t\t\t\tnext");

    const auto texts = endAndRead();
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts[0].page, 1);
    EXPECT_EQ(texts[0].y, lastFitting);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(texts[i].page, 2) << i;
    EXPECT_EQ(texts[1].x, 700);
    EXPECT_EQ(texts[1].y, platform::kTopMargin);
    EXPECT_EQ(texts[2].y, platform::kTopMargin);
    EXPECT_EQ(texts[3].y, platform::kTopMargin + line);
    EXPECT_EQ(printed->documents().value(0).pages.size(), 2);
}

TEST_F(PrinterTest, LinePastTheBottomOfABlankPageMovesUpOnIt) {
    p.setCurrentY(p.ScaleHeight());
    p.Print("first");
    const auto texts = endAndRead();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].page, 1);
    EXPECT_EQ(texts[0].y, platform::kTopMargin);
}

// A page reaches the printer only once something is drawn on it: no document
// ends on a blank sheet, and one with nothing drawn is not printed at all.
TEST_F(PrinterTest, PagesWithNothingDrawnAfterThemAreNotPrinted) {
    p.NewPage();
    p.Print();
    p.EndDoc();
    EXPECT_TRUE(printed->documents().isEmpty());

    p.Print("one");
    p.NewPage();
    p.EndDoc();
    p.Print("two");
    p.NewPage();
    p.NewPage();
    p.Line(0, 0, 100, 0);  // a line counts, and so do the blank pages before it
    p.NewPage();
    p.EndDoc();

    const auto& docs = printed->documents();
    ASSERT_EQ(docs.size(), 2);
    EXPECT_EQ(docs[0].pages.size(), 1);
    EXPECT_EQ(docs[1].pages.size(), 3);
    EXPECT_EQ(docs[1].lines.value(0).page, 3);
}

// A printer that fails when the document goes to it.
class JammedPrinter : public platform::RecordingPrinterBackend {
public:
    void print(const platform::PrintDocument&) override { throw platform::PrinterError("The printer is jammed."); }
};

// A print job: Cancel prints nothing and says nothing; a failure while laying
// out or printing drops the whole document and says so; nothing of a failed
// job is left to come out with the next one.
TEST_F(PrinterTest, PrintJobPrintsAllOrNothing) {
    namespace dialogs = platform::dialogs;
    using platform::PrintResult;
    dialogs::test::enable();
    const QString error = "There has been an error. Please try again.";

    dialogs::test::answerPrinter(dialogs::Answer::Cancel);
    bool laidOut = false;
    EXPECT_EQ(platform::printJob([&] { laidOut = true; }), PrintResult::Cancelled);
    EXPECT_FALSE(laidOut);
    EXPECT_TRUE(dialogs::test::texts().isEmpty());

    EXPECT_EQ(platform::printJob([&] {
                  p.Print("half");
                  p.NewPage();
                  throw platform::DbError("No current record.");
              }),
              PrintResult::Failed);
    EXPECT_EQ(dialogs::test::texts(), QStringList{error});
    EXPECT_EQ(p.Page(), 1);
    EXPECT_EQ(p.CurrentY(), 0);

    p.Print("left over from before the job");
    EXPECT_EQ(platform::printJob([&] { p.Print("whole"); }), PrintResult::Printed);
    ASSERT_EQ(printed->texts().size(), 1);
    EXPECT_EQ(printed->texts()[0].text, "whole");
    EXPECT_EQ(dialogs::test::shown().size(), 4);  // three printer dialogs and one message

    platform::setPrinterBackend(std::make_unique<JammedPrinter>());
    EXPECT_EQ(platform::printJob([&] { p.Print("jammed"); }), PrintResult::Failed);
    EXPECT_EQ(dialogs::test::texts(), QStringList(2, error));
    dialogs::test::enable(false);
}

TEST_F(PrinterTest, FontNamesAreServedByLiberationFonts) {
    EXPECT_EQ(platform::fontFamilyFor("arial"), "Liberation Sans");
    EXPECT_EQ(platform::fontFamilyFor("MS Sans Serif"), "Liberation Sans");
    EXPECT_EQ(platform::fontFamilyFor("Times New Roman"), "Liberation Serif");
    EXPECT_EQ(platform::fontFamilyFor("Liberation Mono"), "Liberation Mono");
    EXPECT_EQ(QFontInfo(platform::PrintFont{"times new roman", 12}.qfont()).family(), "Liberation Serif");
    EXPECT_THROW(p.setFontSize(0), platform::PrinterError);
    EXPECT_THROW(p.setDrawWidth(0), platform::PrinterError);
}

TEST_F(PrinterTest, PrinterDialogAnswersFromTheTest) {
    namespace dialogs = platform::dialogs;
    dialogs::test::enable();
    dialogs::test::answerPrinter(dialogs::Answer::Cancel);
    EXPECT_FALSE(platform::choosePrinter());
    EXPECT_TRUE(platform::choosePrinter());
    const auto shown = dialogs::test::shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].kind, "printer");
    EXPECT_TRUE(dialogs::test::texts().isEmpty());
    dialogs::test::enable(false);
}

// ---------------------------------------------------------------- a real PDF

struct PdfWord {
    int page;
    QString text;
    double x, y;  // points from the page's top left corner
};

struct PdfText {
    QList<QSizeF> pages;
    QList<PdfWord> words;
};

PdfText readPdf(const QString& pdf, const QString& html) {
    QProcess run;
    run.start("pdftotext", {"-bbox", pdf, html});
    EXPECT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    QFile f(html);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());

    PdfText out;
    static const QRegularExpression item(
        R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re");
    for (auto it = item.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        if (!m.captured(1).isEmpty())
            out.pages << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
        else
            out.words << PdfWord{int(out.pages.size()), m.captured(5), m.captured(3).toDouble(),
                                 m.captured(4).toDouble()};
    }
    return out;
}

// A page with the program's usual print work: the margins the pages keep, a bold heading,
// tabbed columns, a ruled line, and a landscape second page in another font.
void printSample(Printer& p) {
    p.setFontName("arial");
    p.setFontSize(14);
    p.setFontBold(true);
    modPrinterMargins::SetMargins();
    p.Print("Kinfolio");
    p.setFontSize(12);
    p.setFontBold(false);
    modPrinterMargins::SetMargins();
    p.Print("Email:\t\tsomeone@example.org");
    modPrinterMargins::SetMargins();
    p.Print("Birthday:\t\tJanuary 05, 1970");
    p.Line(650, 2450, 11150, 2450);
    p.setOrientation(PaperOrientation::Landscape);
    p.NewPage();
    p.setFontName("Times New Roman");
    p.setCurrentX(9000);
    p.setCurrentY(3000);
    p.Print("Landscape");
    p.EndDoc();
}

TEST(PrinterPdf, PrintsTheTextWhereTheRecordingPutsIt) {
    ASSERT_FALSE(QStandardPaths::findExecutable("pdftotext").isEmpty())
        << "pdftotext (poppler-utils) is needed to read the printed PDF";
    QTemporaryDir dir;
    const QString pdf = dir.filePath("sample.pdf");

    auto recording = std::make_unique<platform::RecordingPrinterBackend>();
    const auto* recorded = recording.get();
    platform::setPrinterBackend(std::move(recording));
    printSample(platform::printer());
    const QList<PrintedText> expected = recorded->texts();

    auto real = std::make_unique<platform::QtPrinterBackend>(pdf);
    QPrinter* qprinter = real->qprinter();
    platform::setPrinterBackend(std::move(real));
    printSample(platform::printer());
    ASSERT_TRUE(QFile::exists(pdf));

    const PdfText read = readPdf(pdf, dir.filePath("sample.html"));
    ASSERT_EQ(read.pages.size(), 2);
    EXPECT_LT(read.pages[0].width(), read.pages[0].height());
    EXPECT_GT(read.pages[1].width(), read.pages[1].height());

    // Every printed piece starts where the recording says, counted from the
    // printable area's corner of its page.
    ASSERT_EQ(expected.size(), 6);
    for (const PrintedText& t : expected) {
        SCOPED_TRACE(t.text.toStdString());
        QPageLayout layout = qprinter->pageLayout();
        layout.setOrientation(t.page == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
        const QPointF corner = layout.paintRect(QPageLayout::Point).topLeft();
        const QString firstWord = t.text.section(' ', 0, 0);
        const auto word = std::find_if(read.words.begin(), read.words.end(), [&](const PdfWord& w) {
            return w.page == t.page && w.text == firstWord;
        });
        ASSERT_NE(word, read.words.end());
        EXPECT_NEAR(word->x, corner.x() + t.x / 20, 1.0);
        EXPECT_NEAR(word->y, corner.y() + t.y / 20, 1.0);
    }
    // The heading sits on the margins: 1100 twips (55 pt) in, 1000 (50 pt) down.
    EXPECT_EQ(expected[0].text, "Kinfolio");
    EXPECT_EQ(expected[0].x, 1100);
    EXPECT_EQ(expected[0].y, 1000);

    platform::setPrinterBackend(std::make_unique<platform::RecordingPrinterBackend>());
}

TEST(PrinterPdf, UnwritableFileFailsAtTheEndOfTheDocument) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    platform::setPrinterBackend(std::make_unique<platform::QtPrinterBackend>(dir.filePath("blocker/out.pdf")));
    Printer& p = platform::printer();
    p.Print("lost");
    EXPECT_THROW(p.EndDoc(), platform::PrinterError);
    // The failed document is gone; the next one starts afresh.
    EXPECT_EQ(p.CurrentY(), 0);
    EXPECT_EQ(p.Page(), 1);
    platform::setPrinterBackend(std::make_unique<platform::RecordingPrinterBackend>());
}

// Where no printer is set up, each printout is a new PDF file in the
// documents folder, which is made when it is missing; none is written over.
TEST(PrinterPdf, WithoutAPrinterEachPrintoutIsANewFileInTheDocumentsFolder) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "a printer is set up here";
    QTemporaryDir dir;
    const QString documents = dir.filePath("home/Documents");
    platform::desktop::test::enable();
    platform::desktop::test::setDocumentsFolder(documents);
    platform::setPrinterBackend(std::make_unique<platform::QtPrinterBackend>());
    Printer& p = platform::printer();

    p.Print("first");
    p.EndDoc();
    const QDir folder(documents);
    EXPECT_EQ(folder.entryList(QDir::Files), QStringList{"Kinfolio.pdf"});
    QFile first(folder.filePath("Kinfolio.pdf"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray firstBytes = first.readAll();
    first.close();
    EXPECT_TRUE(firstBytes.startsWith("%PDF"));

    p.Print("second");
    p.EndDoc();
    p.Print("third");
    p.EndDoc();
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name),
              (QStringList{"Kinfolio (2).pdf", "Kinfolio (3).pdf", "Kinfolio.pdf"}));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), firstBytes);

    platform::setPrinterBackend(std::make_unique<platform::RecordingPrinterBackend>());
    platform::desktop::test::enable(false);
}

// Lines printed one after another run onto further pages by themselves; the
// PDF has the pages the recording has, none blank at the end, each line where
// the recording puts it. A PDF that cannot be written fails the whole job.
TEST(PrinterPdf, LinesRunOntoNewPagesAndAFailedJobSaysSo) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("lines.pdf");
    const auto printLines = [](Printer& p) {
        p.setCurrentY(platform::kTopMargin);
        for (int i = 1; i <= 150; ++i) p.Print(QStringLiteral("Line%1").arg(i));
        p.NewPage();
    };
    auto real = std::make_unique<platform::QtPrinterBackend>(pdf);
    QPrinter* qprinter = real->qprinter();
    auto recording = std::make_unique<RecordingOnTheSamePaper>(*real);
    const auto* recorded = recording.get();
    platform::setPrinterBackend(std::move(recording));
    printLines(platform::printer());
    platform::printer().EndDoc();
    const platform::PrintDocument expected = recorded->documents().value(0);
    ASSERT_EQ(expected.pages.size(), 3);

    platform::setPrinterBackend(std::move(real));
    namespace dialogs = platform::dialogs;
    dialogs::test::enable();
    EXPECT_EQ(platform::printJob([&] { printLines(platform::printer()); }), platform::PrintResult::Printed);

    const PdfText read = readPdf(pdf, dir.filePath("lines.html"));
    const QPointF corner = qprinter->pageLayout().paintRect(QPageLayout::Point).topLeft();
    ASSERT_EQ(read.pages.size(), 3);
    ASSERT_EQ(read.words.size(), 150);
    for (int i = 0; i < 150; ++i) {
        const PrintedText& t = expected.texts[i];
        EXPECT_EQ(read.words[i].text, t.text);
        EXPECT_EQ(read.words[i].page, t.page) << i;
        EXPECT_NEAR(read.words[i].y, corner.y() + t.y / 20, 1.0) << i;
    }
    EXPECT_EQ(expected.texts.last().page, 3);

    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    platform::setPrinterBackend(std::make_unique<platform::QtPrinterBackend>(dir.filePath("blocker/out.pdf")));
    EXPECT_EQ(platform::printJob([] { platform::printer().Print("lost"); }), platform::PrintResult::Failed);
    EXPECT_EQ(dialogs::test::texts(), QStringList{"There has been an error. Please try again."});
    dialogs::test::enable(false);
    platform::setPrinterBackend(std::make_unique<platform::RecordingPrinterBackend>());
}

}  // namespace

/*
 * Checks modPrinterMargins::SetMargins against the printer singleton fitted with a recording
 * backend, so each printed string can be read back with its page and position. SetMargins puts the
 * print position back at the left margin, 1100 twips. Once the current line lies below the last
 * printable line, it starts a new page at the top margin of 1000 twips and sets gListY to 1000.
 * Both margins count from the printer's scale origin, while the recorded positions are measured on
 * the page.
 */
#include "platform/print/printer.h"
#include "shared/globals.h"
#include "shared/modPrinterMargins.h"

#include <gtest/gtest.h>

using modPrinterMargins::SetMargins;

namespace {

class SetMarginsTest : public ::testing::Test {
protected:
    void SetUp() override {
        shared::resetGlobals();
        // Installed before any printing so each test captures its output in a fresh backend; the
        // printer now owns it, and printed only observes.
        auto backend = std::make_unique<platform::RecordingPrinterBackend>();
        printed = backend.get();
        platform::setPrinterBackend(std::move(backend));
        // ScaleHeight less 1000: SetMargins keeps a line at exactly this position and moves any
        // line below it to the next page.
        lastLine = printer.ScaleHeight() - 1000;
    }
    void TearDown() override { shared::resetGlobals(); }

    // Ends the document and gives the one printed text.
    platform::PrintedText printedText() {
        printer.EndDoc();
        const auto texts = printed->texts();
        EXPECT_EQ(texts.size(), 1);
        // value(0) gives an empty text rather than failing when nothing was printed, so the check
        // above reports the miss.
        return texts.value(0);
    }

    // A line printed now stands on page 2 at the margins, measured on the page.
    void expectLineAtTopOfPageTwo() {
        printer.Print("Next");
        const auto t = printedText();
        EXPECT_EQ(t.page, 2);
        EXPECT_EQ(t.x, 1100);
        EXPECT_EQ(t.y, 1000);
    }

    platform::Printer& printer = platform::printer();
    platform::RecordingPrinterBackend* printed = nullptr;
    // The lowest line position that still prints on the same page.
    double lastLine = 0;
};

TEST_F(SetMarginsTest, FirstLineOfADocumentStartsAtTheMargins) {
    SetMargins();
    EXPECT_EQ(printer.CurrentX(), 1100);
    EXPECT_EQ(printer.CurrentY(), 1000);
    printer.Print("First");

    const auto t = printedText();
    EXPECT_EQ(t.text, "First");
    EXPECT_EQ(t.page, 1);
    EXPECT_EQ(t.x, 1100);
    EXPECT_EQ(t.y, 1000);
}

TEST_F(SetMarginsTest, LineOnTheBottomMarginStaysOnThePage) {
    gListY = 5000;
    printer.Print("x");  // the document has begun
    printer.setCurrentY(lastLine);
    SetMargins();
    EXPECT_EQ(printer.CurrentY(), lastLine);
    EXPECT_EQ(printer.Page(), 1);
    // A line that stays on the page leaves gListY alone.
    EXPECT_EQ(gListY, 5000);
}

TEST_F(SetMarginsTest, LineOneTwipLowerStartsANewPageAtTheTopMargin) {
    printer.setCurrentY(lastLine + 1);
    SetMargins();
    EXPECT_EQ(printer.Page(), 2);
    EXPECT_EQ(printer.CurrentX(), 1100);
    EXPECT_EQ(printer.CurrentY(), 1000);
    // A new page resets gListY to the top margin.
    EXPECT_EQ(gListY, 1000);
    expectLineAtTopOfPageTwo();
}

TEST_F(SetMarginsTest, MarginsCountFromTheScaleOrigin) {
    printer.setScaleLeft(200);
    printer.setScaleTop(300);
    SetMargins();
    EXPECT_EQ(printer.CurrentX(), 1300);
    EXPECT_EQ(printer.CurrentY(), 1300);

    // Even half a twip past the last line starts a new page.
    printer.setCurrentY(lastLine + 0.5);
    SetMargins();
    EXPECT_EQ(printer.Page(), 2);
    EXPECT_EQ(printer.CurrentY(), 1300);
    // gListY gets a plain 1000 while CurrentY includes the scale offset.
    EXPECT_EQ(gListY, 1000);
    expectLineAtTopOfPageTwo();
}

TEST_F(SetMarginsTest, TwoCallsInARowActAsOne) {
    printer.setCurrentY(lastLine + 1);
    SetMargins();
    // The second call finds CurrentY back at the top margin, far above the last line, so it starts
    // no further page.
    SetMargins();
    EXPECT_EQ(printer.Page(), 2);
    EXPECT_EQ(printer.CurrentY(), 1000);
}

TEST_F(SetMarginsTest, EveryCallMovesBackToTheLeftMargin) {
    SetMargins();
    // Printing without ending the line moves CurrentX past the margin but keeps CurrentY.
    printer.PrintInline("Part one");
    EXPECT_GT(printer.CurrentX(), 1100);
    SetMargins();
    printer.Print("two");
    printer.EndDoc();

    const auto texts = printed->texts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[1].text, "two");
    EXPECT_EQ(texts[1].x, 1100);
    // The same y shows that SetMargins returned to the margin without moving down a line.
    EXPECT_EQ(texts[1].y, texts[0].y);
}

}  // namespace

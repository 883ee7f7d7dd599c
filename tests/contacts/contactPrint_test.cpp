// Printed contact lists: one person or everyone, on the recording printer
// and once into a real PDF; the printer dialog's Cancel and printer failures.

#include "contactsTest.h"
#include "platform/widgets/lineBreaks.h"
#include "printedpdf.h"
#include "printouts.h"

#include <QFontMetricsF>
#include <QProcess>
#include <QStandardPaths>

using platform::PrintedText;
using platform::PrintFont;

namespace {

// Gives the contact tests ways to read back what the recording printer was given and to print with
// one mode, with or without the date.
class PrintingTest : public ContactsTest {
protected:
    // Only the texts are kept, in the order the recorder holds them, so whole printouts can be
    // compared as one list.
    QStringList printedTexts() {
        QStringList out;
        for (const PrintedText& t : printed->texts()) out << t.text;
        return out;
    }
    // Returns the first text that matches exactly. When none does, it adds a failure without
    // stopping the test and returns an empty PrintedText, so the checks on its fields fail as
    // well.
    PrintedText find(const QString& text) {
        for (const PrintedText& t : printed->texts())
            if (t.text == text) return t;
        ADD_FAILURE() << "not printed: " << text.toStdString();
        return {};
    }
    // Mode 0 prints the selected person and mode 1 prints everyone. option(10) then prints with
    // the choices now set; later tests call it alone to print the same thing again.
    void printWith(int mode, bool withDate = false) {
        choosePrintMode(mode);
        if (withDate) tick("chkDate");
        option(10);
    }
};

TEST_F(PrintingTest, OnePersonWithTheDateOnTheRecordingPrinter) {
    // A second person makes the pick of Ann a real choice among names.
    addPerson("Bob", "Jones", {{"Phone", "555-9999"}});
    const qint64 ann = addPerson("Ann", "Smith",
              {{"Phone", "555-1000"}, {"Business", "555-3000"}, {"Street", "1 Main St"}, {"SecondAddress", "Flat 2"},
               {"City", "Springfield"}, {"Province", "IL"}, {"Country", "USA"}, {"BirthMonth", "June"},
               {"BirthDate", "5"}, {"BirthYear", "1970"}, {"AnnMonth", "May"}, {"Email", "ann@example.org"}});
    openPage();
    arrangeBy(1);
    checkAll();
    pick("Smith, Ann");
    printWith(0, true);

    EXPECT_EQ(dlg::texts(), QStringList{kCompleted});
    EXPECT_EQ(dlg::shown().first().kind, "printer");
    // Fields the person lacks, such as Mobile and Notes here, print as "unavailable" in place of
    // being left out.
    EXPECT_EQ(printedTexts(),
              QStringList({"December 14, 2026", "Smith, Ann", "Home phone:   ", "555-1000", "Mobile:", "unavailable",
                           "Business phone:", "555-3000", "Email:", "ann@example.org", "Address:", "1 Main St",
                           "Flat 2", "Springfield, IL", "USA", "Birthday:", "June 5, 1970", "Anniversary:", "May *",
                           "Notes:", "unavailable"}));
    const PrintedText date = find("December 14, 2026");
    // The date is the first text and starts the page at the top margin of y 1000.
    EXPECT_EQ(date.x, 1100);
    EXPECT_EQ(date.y, 1000);
    EXPECT_EQ(date.font, (PrintFont{"arial", 12, false}));
    // The date, an empty line, then the block's own separator line.
    const PrintedText name = find("Smith, Ann");
    EXPECT_NEAR(name.y, 1000 + 2 * lineHeight(12) + lineHeight(14, true), 0.01);
    EXPECT_EQ(name.font, (PrintFont{"arial", 14, true}));
    // The address's further lines are indented by their tabs from the left edge.
    EXPECT_LT(find("Flat 2").x, find("Springfield, IL").x);
    EXPECT_EQ(find("Springfield, IL").x, find("USA").x);
    EXPECT_EQ(find("555-1000").font, (PrintFont{"arial", 12, false}));
    // Printing one person leaves the selection as it was.
    EXPECT_EQ(gCurrentPeopleID, ann);  // still selected
}

TEST_F(PrintingTest, EveryoneInListOrderEndsWithNobodySelected) {
    addPerson("Cy", "Brown", {{"Phone", "555-3000"}});
    addPerson("Ann", "Smith", {{"Phone", "555-1000"}});
    addPerson("Bob", "Jones");
    // The program is started again so its list reads the three people added above.
    ASSERT_TRUE(startProgram());
    menu("mnuLists(0)")->trigger();  // opens the page with its print panel
    ASSERT_TRUE(visible("fraPrint"));
    tick("chkInfo", 0);
    pick("Ann Smith");
    // Option 1 prints everyone, as printWith(1) does elsewhere.
    userInput::clickBox(page().ctl<QRadioButton>("optPrint", 1));
    option(10);

    EXPECT_EQ(dlg::texts(), QStringList{kCompleted});
    EXPECT_EQ(printedTexts(), QStringList({"Ann Smith", "Home phone:   ", "555-1000", "Bob Jones", "Home phone:   ",
                                           "unavailable", "Cy Brown", "Home phone:   ", "555-3000"}));
    // A block that starts the page has no separator; the next ones do.
    EXPECT_EQ(find("Ann Smith").y, 1000);
    // Bob's name comes one 12-point line below Ann's phone, plus the 14-point bold separator line
    // that opens his block.
    EXPECT_NEAR(find("Bob Jones").y, find("555-1000").y + lineHeight(12) + lineHeight(14, true), 0.01);

    // The panes show the last person printed, and nobody is selected until
    // a name is clicked again, even the one still chosen in the list.
    EXPECT_EQ(gCurrentPeopleID, 0);
    EXPECT_EQ(pane("txtPhoneInfo"), "555-3000");
    // With nobody selected, option 4 asks for a name instead of acting.
    option(4);
    EXPECT_EQ(dlg::texts().last(), "Please select a name");
    pick("Ann Smith");
    EXPECT_NE(gCurrentPeopleID, 0);
    EXPECT_EQ(pane("txtPhoneInfo"), "555-1000");
}

// Printing everyone reads each person's panes without showing them; each
// block must still be what printing that person alone prints, and the panes
// must end on the last person as if they had shown everyone.
TEST_F(PrintingTest, EveryoneIsPrintedAsEachPersonAlone) {
    QString sentence;
    for (int i = 0; i < 30; ++i) sentence += QStringLiteral("word%1 ").arg(i);
    const struct {
        const char* first;
        QVariantMap fields;
    } people[] = {
        {"Ann", {{"Phone", "555-1000"}, {"Notes", "Line one\r\nLine two\rLine three"}}},
        {"Bob", {{"Street", "1 Main St"}, {"City", "Springfield"}, {"Notes", QString("tab\there") + QChar(0x2029) +
                                                                             "para" + QChar(0xA0) + "space"}}},
        {"Cy", {{"AnnMonth", "May"}, {"BirthMonth", "June"}, {"BirthDate", "5"}, {"Notes", sentence + "\n\n"}}},
        {"Di", {{"Email", "di@example.org"}, {"Mobile", "555-2000"}}},
    };
    for (const auto& p : people) addPerson(p.first, "Test", p.fields);
    openPage();
    checkAll();

    using Block = QList<std::tuple<QString, double, PrintFont>>;
    // Starts a new block at each name ending in " Test" and drops any text before the first name.
    // Each block keeps text, x and font but not y, because the same block sits at different
    // heights when printed alone or among others.
    const auto blocks = [](const QList<PrintedText>& texts) {
        QList<Block> out;
        for (const PrintedText& t : texts) {
            if (t.text.endsWith(" Test")) out << Block();
            if (!out.isEmpty()) out.last() << std::make_tuple(t.text, t.x, t.font);
        }
        return out;
    };
    QList<Block> alone;
    for (const auto& p : people) {
        pick(QStringLiteral("%1 Test").arg(p.first));
        // Clearing the recorder first leaves only this person's printout to be split into blocks.
        printed->clear();
        printWith(0);
        alone << blocks(printed->texts());
    }
    const QStringList panes = {"txtPhoneInfo", "txtMobileInfo", "txtBusInfo", "txtEmailInfo", "txtAddress",
                               "txtBirthInfo", "txtAnnInfo",   "txtNotes"};
    // The panes after the last single print, which was Di's, are what printing everyone must leave
    // behind.
    QStringList lastShown;
    for (const QString& name : panes) lastShown << pane(name);

    // Picking Ann first means the panes only end on Di if the all-print really moves through
    // everyone.
    pick("Ann Test");
    printed->clear();
    printWith(1);
    EXPECT_EQ(blocks(printed->texts()), alone);
    QStringList shownAfter;
    for (const QString& name : panes) shownAfter << pane(name);
    EXPECT_EQ(shownAfter, lastShown);
}

TEST_F(PrintingTest, BlocksThatStartANewPageHaveNoSeparator) {
    for (int i = 0; i < 40; ++i)
        addPerson(QStringLiteral("Person%1").arg(i, 2, 10, QLatin1Char('0')), "Test",
                  {{"Street", "1 Main St"}, {"City", "Springfield"}, {"Notes", "Likes tea"}});
    openPage();
    checkAll();
    // Forty people, each with address and notes, give a printout of more than two pages.
    printWith(1);
    ASSERT_EQ(printed->documents().size(), 1);
    const auto& document = printed->documents().first();
    ASSERT_GT(document.pages.size(), 2);
    // Pages are numbered from 1. The highest text on each page must sit at the top margin of 1000,
    // so no page opens with a separator line.
    for (int page = 1; page <= document.pages.size(); ++page) {
        double top = 1e9;
        for (const PrintedText& t : document.texts)
            if (t.page == page) top = std::min(top, t.y);
        EXPECT_EQ(top, 1000) << "page " << page;
    }
    // Each of the 40 blocks carries its notes, so no block was lost at a page break.
    EXPECT_EQ(printedTexts().count("Notes:"), 40);
}

TEST_F(PrintingTest, CancelPrintsNothingAndSaysNothing) {
    addPerson("Ann", "Smith");
    openPage();
    tick("chkInfo", 0);
    pick("Ann Smith");
    // Each answer covers one printer dialog, so one is set before each print.
    dlg::answerPrinter(platform::dialogs::Answer::Cancel);
    printWith(0);
    // A cancelled single print keeps the selection, while a cancelled all-print still clears it.
    EXPECT_NE(gCurrentPeopleID, 0);
    dlg::answerPrinter(platform::dialogs::Answer::Cancel);
    printWith(1);
    EXPECT_TRUE(printed->documents().isEmpty());
    EXPECT_TRUE(dlg::texts().isEmpty());
    EXPECT_EQ(gCurrentPeopleID, 0);  // an All print ends with nobody selected
}

// A printer that fails when the document goes to it.
class FailingPrinter : public platform::RecordingPrinterBackend {
public:
    // Throws as the document is sent, after the printer dialog has been answered.
    void print(const platform::PrintDocument&) override { throw platform::PrinterError("The printer is jammed."); }
};

TEST_F(PrintingTest, PrinterFailureSaysSoAndNotCompleted) {
    addPerson("Ann", "Smith");
    openPage();
    // Set after the page opens, so both prints below go to the failing printer.
    platform::setPrinterBackend(std::make_unique<FailingPrinter>());
    tick("chkInfo", 0);
    pick("Ann Smith");
    printWith(0);
    printWith(1);
    // Each failed print shows the general error once, and neither shows the completed message.
    EXPECT_EQ(dlg::texts(), QStringList(2, "There has been an error. Please try again."));
    EXPECT_EQ(gCurrentPeopleID, 0);
}

// A page narrower than the notes: its lines go on in lines of their own.
class NarrowPrinter : public platform::RecordingPrinterBackend {
public:
    // A printable width of 7000 forces notes that fit the default paper onto more lines.
    QSizeF printableArea(platform::PaperOrientation) const override { return {7000, 15000}; }
};

TEST_F(PrintingTest, NotesAreWrappedNotCut) {
    // A 150-character word with no space in it has to be broken by width, not at a space.
    const QString longWord(150, QLatin1Char('m'));
    QString sentence;
    for (int i = 0; i < 40; ++i) sentence += QStringLiteral("note%1 ").arg(i);
    sentence = sentence.trimmed();
    addPerson("Ann", "Smith", {{"Notes", longWord + "\n" + sentence}});
    openPage();
    tick("chkNotes");
    pick("Ann Smith");
    printWith(0);

    auto notesText = [&] {
        QStringList pieces;
        for (const PrintedText& t : printed->texts())
            if (t.text != "Ann Smith" && t.text != "Notes:") pieces << t.text;
        return pieces;
    };
    QStringList pieces = notesText();
    EXPECT_EQ(pieces.join(QString()).left(150), longWord);  // no line cut at 80 characters
    EXPECT_TRUE(pieces.join(' ').endsWith(sentence));
    // Texts 0 and 1 are the name and "Notes:". Every later line of the notes must start at the
    // same x as the first.
    const double textX = printed->texts()[2].x;
    for (int i = 2; i < printed->texts().size(); ++i) EXPECT_EQ(printed->texts()[i].x, textX) << i;

    printed = nullptr;
    auto narrow = std::make_unique<NarrowPrinter>();
    // Keeps a pointer to the printer before its ownership moves to setPrinterBackend, so its texts
    // can be read afterwards.
    NarrowPrinter* paper = narrow.get();
    platform::setPrinterBackend(std::move(narrow));
    // Prints the same person with the same choices, now on the narrow paper.
    option(10);
    const QFontMetricsF fm(PrintFont{"arial", 12}.qfont());
    int lines = 0;
    QStringList narrowPieces;
    for (const PrintedText& t : paper->texts()) {
        if (t.text == "Ann Smith" || t.text == "Notes:") continue;
        // Each line's right edge, its x plus its width in 12-point Arial, stays inside the 7000
        // printable width.
        EXPECT_LE(t.x + fm.horizontalAdvance(t.text), 7000) << t.text.toStdString();
        narrowPieces << t.text;
        ++lines;
    }
    // The narrow paper needs more lines than the default paper did for the same notes.
    EXPECT_GT(lines, pieces.size());
    EXPECT_EQ(narrowPieces.join(QString()).left(150), longWord);
    EXPECT_TRUE(narrowPieces.join(' ').endsWith(sentence));
}

// A note of 200 KB on one line (an encoded file kept in it) prints whole on
// narrow paper: every character once and in order, each line inside the
// printable width, each laid out over a stretch near its own length.
TEST_F(PrintingTest, ANoteOnOneLongLinePrintsWholeInTimeThatGrowsWithItsLength) {
    // 24 characters repeated 8,500 times give 204,000 characters on one line, with no spaces or
    // breaks.
    const QString note = QString("0123456789abcdefABCDEFxy").repeated(8'500);
    addPerson("Ann", "Smith", {{"Notes", note}});
    openPage();
    tick("chkNotes");
    pick("Ann Smith");
    auto narrow = std::make_unique<NarrowPrinter>();
    NarrowPrinter* paper = narrow.get();
    platform::setPrinterBackend(std::move(narrow));
    const qint64 before = platform::test::charactersLaidOut();
    printWith(0);
    // The layout counter may grow by at most 20 characters per note character, 4,080,000 here.
    // Work that grew faster than the note's length would go past this bound.
    EXPECT_LE(platform::test::charactersLaidOut() - before, 20 * note.size());
    const QFontMetricsF fm(PrintFont{"arial", 12}.qfont());
    QString printed;
    for (const PrintedText& t : paper->texts()) {
        if (t.text == "Ann Smith" || t.text == "Notes:") continue;
        ASSERT_LE(t.x + fm.horizontalAdvance(t.text), 7000) << t.text.toStdString();
        printed += t.text;
    }
    // The lines joined with nothing between them must equal the note exactly, so no character was
    // dropped, repeated or added at a break.
    EXPECT_TRUE(printed == note) << printed.size() << " characters printed of " << note.size();
}

TEST_F(PrintingTest, RealPdfHoldsTheList) {
    ASSERT_FALSE(QStandardPaths::findExecutable("pdftotext").isEmpty())
        << "pdftotext (poppler-utils) is needed to read the printed PDF";
    addPerson("Ann", "Smith", {{"Phone", "555-1000"}, {"BirthMonth", "June"}, {"BirthDate", "5"}});
    addPerson("Bob", "Jones", {{"Phone", "555-2000"}});
    const QString pdf = documents.filePath("contacts.pdf");
    // The real backend writes its output to this file, which pdftotext reads below.
    platform::setPrinterBackend(std::make_unique<platform::QtPrinterBackend>(pdf));
    openPage();
    tick("chkInfo", 0);
    tick("chkPersonal", 0);
    // Everyone is printed, with the date, into the PDF.
    printWith(1, true);
    EXPECT_EQ(dlg::texts(), QStringList{kCompleted});

    QProcess run;
    // With -layout, the text keeps its printed line order, and "-" sends it to standard output.
    run.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(run.waitForFinished(30000));
    const QString text = QString::fromUtf8(run.readAllStandardOutput());
    for (const char* expected : {"December 14, 2026", "Ann Smith", "Home phone:", "555-1000", "Birthday:", "June 5",
                                 "Bob Jones", "555-2000", "unavailable"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
}

// A long list through the real PDF backend draws the document the printer
// laid out: as many pages, the same words on the first and on the last.
TEST_F(PrintingTest, TwoThousandPeopleInARealPdf) {
    ASSERT_FALSE(QStandardPaths::findExecutable("pdfinfo").isEmpty()) << "poppler-utils is needed";
    {
        auto db = folder.open();
        platform::Transaction t(*db);
        // 2000 rows in one transaction. Only rows with i divisible by 3, 667 of them, get notes,
        // so blocks differ in length.
        for (int i = 0; i < 2000; ++i)
            db->exec("INSERT INTO People (FirstName, LastName, Phone, Street, City, Notes) VALUES (?, ?, ?, ?, ?, ?)",
                     {QStringLiteral("Person%1").arg(i, 4, 10, QLatin1Char('0')), "Test",
                      QStringLiteral("555-%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("%1 Main St").arg(i),
                      "Springfield", i % 3 ? QVariant() : QVariant("Likes tea")});
        t.commit();
    }
    const QString pdf = documents.filePath("everyone.pdf");
    auto real = std::make_unique<platform::QtPrinterBackend>(pdf);
    // The first print goes to a recorder built over the real backend. Its recorded document gives
    // the page count and words the PDF must match.
    auto recording = std::make_unique<RecordingOnTheSamePaper>(*real);
    const auto* recorded = recording.get();
    platform::setPrinterBackend(std::move(recording));
    openPage();
    tick("chkInfo", 0);
    tick("chkInfo", 2);
    tick("chkNotes");
    printWith(1, true);
    // Copied here, before the recorder is replaced by the real backend.
    const platform::PrintDocument expected = recorded->documents().value(0);
    const int pages = int(expected.pages.size());
    ASSERT_GT(pages, 100);

    platform::setPrinterBackend(std::move(real));
    // Prints the same list again, this time into the PDF.
    option(10);
    // One completed message for each of the two prints.
    EXPECT_EQ(dlg::texts(), QStringList(2, kCompleted));
    EXPECT_EQ(pdfPageCount(pdf), pages);
    const QStringList first = pdfPageWords(pdf, 1);
    EXPECT_EQ(first, recordedPageWords(expected, 1));
    // The date splits into three words, then the first person's name and his first label follow.
    EXPECT_EQ(first.mid(0, 6), QStringList({"December", "14,", "2026", "Person0000", "Test", "Home"}));
    const QStringList last = pdfPageWords(pdf, pages);
    EXPECT_EQ(last, recordedPageWords(expected, pages));
    EXPECT_TRUE(last.contains("Person1999")) << last.join(' ').toStdString();
}

}  // namespace

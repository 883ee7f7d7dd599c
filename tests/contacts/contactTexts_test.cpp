// The contacts page's texts worked out without a window: panes, letters,
// clipboard, printed address and the notes split into lines.

#include "contacts/contactTexts.h"
#include "contacts/letters.h"
#include "platform/desktop/system.h"
#include "platform/print/printer.h"
#include "programfolder.h"
#include "visualText.h"

#include <QFile>
#include <QFontMetricsF>
#include <QTemporaryDir>

using namespace contacts;

namespace {

// Checks the text builders behind the contacts page without any window: the address, occasion and
// heading panes, the two letter forms and the files they are saved to, the clipboard joining, the
// printed address and the wrapping of notes. Each test calls one builder with plain values and
// compares its exact output, so the expected strings fix every separator, blank and line ending. N
// is a short name for a missing field, which keeps the table rows readable.
const Field N = std::nullopt;

// Takes the six address fields in a fixed order (street, second line, city, province, postal code,
// country), so each table row reads from left to right.
AddressFields address(Field street, Field second, Field city, Field province, Field postal, Field country) {
    return {street, second, city, province, postal, country};
}

TEST(PaneAddressTest, BuildsTheLinesAndThePrintedValues) {
    // Each row gives the fields, the pane text and the three printed values; N means that printed
    // value is absent.
    struct Case {
        const char* what;
        AddressFields fields;
        QString text;
        Field addressLines, cityLine, countryLine;
    };
    // A second line on its own counts as no address. With a street, the second line joins the
    // street in the printed value after CRLF and three tabs. The only-a-city row is the one that
    // brings both placeholder lines.
    const Case cases[] = {
        {"nothing", address(N, N, N, N, N, N), "unavailable", N, N, N},
        {"only a second line", address(N, "Flat 2", N, N, N, N), "unavailable", N, N, N},
        {"everything", address("1 Main St", "Flat 2", "Springfield", "IL", "62701", "USA"),
         "1 Main St\nFlat 2\nSpringfield, IL\nUSA, 62701", "1 Main St\r\n\t\t\tFlat 2", "Springfield, IL",
         "USA, 62701"},
        {"only a city", address(N, N, "Springfield", N, N, N),
         "street address unavailable\nSpringfield\ncountry and postal code not available", "street address unavailable",
         "Springfield", "country and postal code not available"},
        {"street, city and postal code", address("1 Main St", N, "Springfield", N, "62701", N),
         "1 Main St\nSpringfield\n62701", "1 Main St", "Springfield", "62701"},
        {"second line standing for the street", address(N, "Flat 2", N, "IL", N, "USA"),
         "Flat 2\nIL\nUSA", "Flat 2", "IL", "USA"},
    };
    for (const Case& c : cases) {
        const PaneAddress pane = paneAddress(c.fields);
        EXPECT_EQ(pane.text, c.text) << c.what;
        EXPECT_EQ(pane.addressLines, c.addressLines) << c.what;
        EXPECT_EQ(pane.cityLine, c.cityLine) << c.what;
        EXPECT_EQ(pane.countryLine, c.countryLine) << c.what;
    }
}

// A country or city written right to left keeps the postal code or the
// province after it, as the pane and the printed list show the line.
TEST(PaneAddressTest, RightToLeftPlacesKeepTheirPartsInOrder) {
    const QString israel = QStringLiteral("ישראל");
    const QString haifa = QStringLiteral("חיפה");
    // The left-to-right province and postal code sit beside right-to-left city and country names.
    // This is the mix in which bidirectional layout could reorder the parts.
    const PaneAddress pane = paneAddress(address("1 Main St", N, haifa, "North 3", "3100001", israel));
    const QFont font(platform::fontFamilyFor("MS Sans Serif"), 10);
    // The line as laid out for the eye must be the name as seenRightToLeft shows it, followed by
    // ", 3100001". The code stays after the name rather than being moved before it.
    EXPECT_EQ(visualText(*pane.countryLine, font), seenRightToLeft(israel) + ", 3100001");
    EXPECT_EQ(visualText(*pane.cityLine, font), seenRightToLeft(haifa) + ", North 3");
}

TEST(OccasionPaneTest, StarsStandForMissingMonthOrDay) {
    struct Case {
        Field month, day, year;
        QString text;
        bool starred;
    };
    // A missing month or day becomes a star and sets starred. A missing year only drops the ",
    // year" part and never stars. With all three missing the pane reads "unavailable" with no
    // star.
    const Case cases[] = {
        {N, N, N, "unavailable", false},     {"June", "5", "1970", "June 5, 1970", false},
        {"June", N, "1970", "June *, 1970", true}, {"June", "5", N, "June 5", false},
        {N, N, "1970", "* *, 1970", true},   {N, "5", N, "* 5", true},
    };
    for (const Case& c : cases) {
        const OccasionPane pane = occasionPane(c.month, c.day, c.year);
        EXPECT_EQ(pane.text, c.text);
        EXPECT_EQ(pane.starred, c.starred) << c.text.toStdString();
    }
}

// While the tick is clear, the plain title comes back. A missing first name still keeps the prefix
// with its trailing blank.
TEST(HeadingTest, NamesTheFirstNameOnlyWhileTicked) {
    EXPECT_EQ(heading("Contact", "Contact records for ", false, "Ann"), "Contact");
    EXPECT_EQ(heading("Contact", "Contact records for ", true, "Ann"), "Contact records for Ann");
    EXPECT_EQ(heading("Notes", "Notes for ", true, N), "Notes for ");
}

TEST(LetterTextTest, DateReadsMonthNameTwoDigitDayAndYear) {
    // The day is always padded to two digits, so day 5 prints as 05.
    EXPECT_EQ(longDate(QDate(2026, 12, 5)), "December 05, 2026");
    EXPECT_EQ(longDate(QDate(2027, 1, 31)), "January 31, 2027");
}

TEST(LetterTextTest, TextEditorLetterSkipsMissingAddressLines) {
    const QString date = "December 14, 2026";
    // Without an address, only the leading blank, the date, a blank and the greeting remain.
    EXPECT_EQ(textLetterLines(date, "Ann", "Smith", std::nullopt),
              QStringList({"", date, "", "Dear Ann:"}));
    const auto streetAndCity = recipientAddress(address("1 Main St", N, "Springfield", N, N, N));
    EXPECT_EQ(textLetterLines(date, "Ann", "Smith", streetAndCity),
              QStringList({"", date, "", "Ann Smith", "1 Main St", "Springfield", "", "Dear Ann:"}));
    // A second line without a street is written on its own; empty texts keep their line.
    const auto odd = recipientAddress(address(N, "Flat 2", "", "IL", "62701", N));
    // A missing last name leaves "Ann " with its blank. The empty city gives ", IL" instead of
    // dropping the line. The postal code stands on a line of its own because the country is
    // missing.
    EXPECT_EQ(textLetterLines(date, "Ann", N, odd),
              QStringList({"", date, "", "Ann ", "Flat 2", ", IL", "62701", "", "Dear Ann:"}));
}

TEST(LetterTextTest, WordProcessorLetterAlwaysHasThreeAddressLines) {
    const QString date = "December 14, 2026";
    // Without an address there is no name line either, only the date, a blank line and the
    // greeting.
    EXPECT_EQ(wordLetterText(date, "Ann", "Smith", std::nullopt), date + "\n\nDear Ann:");
    // An address with every field missing still gives the name and four empty lines before the
    // greeting, unlike no address at all.
    EXPECT_EQ(wordLetterText(date, "Ann", "Smith", recipientAddress(address(N, N, N, N, N, N))),
              date + "\n\nAnn Smith\n\n\n\n\nDear Ann:");
    // The second line is used only under a street.
    EXPECT_EQ(wordLetterText(date, "Ann", "Smith", recipientAddress(address(N, "Flat 2", N, "IL", "62701", N))),
              date + "\n\nAnn Smith\n\nIL\n62701\n\nDear Ann:");
    // With a street the second line takes a line of its own, so the full address fills four lines.
    EXPECT_EQ(wordLetterText(date, "Ann", "Smith",
                             recipientAddress(address("1 Main St", "Flat 2", "Springfield", "IL", "62701", "USA"))),
              date + "\n\nAnn Smith\n1 Main St\nFlat 2\nSpringfield, IL\nUSA, 62701\n\nDear Ann:");
}

TEST(LetterFilesTest, NamedByTheDayAndNeverOverwritten) {
    QTemporaryDir dir;
    const QDate day(2026, 12, 14);
    // The file is named "Letter", the ISO day and ".txt". The lines are joined with LF and end
    // with a final LF.
    const auto first = writeTextLetter(dir.filePath("Documents"), day, {"", "December 14, 2026", "", "Dear Ann:"});
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, dir.filePath("Documents/Letter 2026-12-14.txt"));
    QFile file(*first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "\nDecember 14, 2026\n\nDear Ann:\n");

    // A second letter on the same day gets " (2)" before the extension instead of replacing the
    // first.
    const auto second = writeTextLetter(dir.filePath("Documents"), day, {"Dear Bob:"});
    EXPECT_EQ(second, dir.filePath("Documents/Letter 2026-12-14 (2).txt"));
    // The .odt letter keeps the plain name although a .txt of that day exists, so the numbering
    // looks only at files with the same extension.
    const auto document = writeOpenDocumentLetter(dir.filePath("Documents"), day, "Dear Ann:");
    EXPECT_EQ(document, dir.filePath("Documents/Letter 2026-12-14.odt"));

    // A folder that cannot be made gives no letter.
    QFile blocker(dir.filePath("blocker"));
    // A plain file named blocker stands where a folder would have to be made, so both writers must
    // return an empty result.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    EXPECT_FALSE(writeTextLetter(dir.filePath("blocker/Documents"), day, {"x"}));
    EXPECT_FALSE(writeOpenDocumentLetter(dir.filePath("blocker"), day, "x"));
}

TEST(ClipboardTextTest, ParagraphsPartedByTwoCrLf) {
    // Parts are joined by two CRLF. An LF inside a part becomes CRLF, a CRLF is kept as it is, and
    // an empty name adds no leading part.
    EXPECT_EQ(clipboardText("Ann Smith", {}), "Ann Smith");
    EXPECT_EQ(clipboardText("Ann Smith", {"555-1234", "1 Main St\nSpringfield\nUSA"}),
              "Ann Smith\r\n\r\n555-1234\r\n\r\n1 Main St\r\nSpringfield\r\nUSA");
    EXPECT_EQ(clipboardText("", {"a\r\nb", "c"}), "a\r\nb\r\n\r\nc");
}

TEST(PrintedAddressTest, CityAndCountryLinesIndentedByFourTabs) {
    EXPECT_EQ(printedAddress("Address", N, N, N), "Address:\t\tunavailable");
    // The label gets a colon and two tabs, and the street value goes in as given. The city follows
    // on a line indented by four tabs, and the missing country still leaves its indented empty
    // line.
    EXPECT_EQ(printedAddress("Address", "1 Main St\r\n\t\t\tFlat 2", "Springfield", N),
              "Address:\t\t1 Main St\r\n\t\t\tFlat 2\r\n\t\t\t\tSpringfield\r\n\t\t\t\t");
}

TEST(NoteLinesTest, WrapsAtTheNotesBoxWidthWithoutCuttingAnything) {
    // An empty note still gives one empty line, and blank lines between paragraphs are kept.
    EXPECT_EQ(noteDisplayLines(""), QStringList{""});
    EXPECT_EQ(noteDisplayLines("Call on Sundays\n\nLikes tea"), QStringList({"Call on Sundays", "", "Likes tea"}));

    // The lines are measured in the notes' print font. Every wrapped line must come to no more
    // than 6135 in these metrics.
    const QFontMetricsF box(platform::PrintFont{"MS Sans Serif", 9.75}.qfont());
    QString sentence;
    for (int i = 0; i < 30; ++i) sentence += QStringLiteral("word%1 ").arg(i);
    const QStringList lines = noteDisplayLines(sentence.trimmed());
    EXPECT_GT(lines.size(), 1);
    for (const QString& l : lines) EXPECT_LE(box.horizontalAdvance(l), 6135) << l.toStdString();
    // Joining the lines with single spaces must give back the sentence, so wrapping breaks only at
    // spaces and drops no word.
    EXPECT_EQ(lines.join(' '), sentence.trimmed());

    // A word wider than the box goes on over several lines, whole.
    const QString word(200, QLatin1Char('m'));
    const QStringList pieces = noteDisplayLines(word);
    EXPECT_GT(pieces.size(), 1);
    // Joining the pieces with nothing between them gives back the word, so an over-long word is
    // split across lines with no character lost.
    EXPECT_EQ(pieces.join(QString()), word);
}

}  // namespace

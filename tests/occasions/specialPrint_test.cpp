// The printed special events: one month or all, with and without the date,
// ages and years married; Cancel, failures, a month that needs two pages and
// one real PDF.

#include "occasionsTest.h"

#include "occasions/specialPrint.h"
#include "printedpdf.h"
#include "printouts.h"
#include "userInput.h"
#include "visualText.h"

#include <QFontMetricsF>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>

using platform::PrintedText;
using platform::PrintFont;

namespace {

// Adds helpers that read the recording printer backend and drive the print panel.
class SpecialPrintTest : public OccasionsTest {
protected:
    // The printed lines, each the joined pieces printed at one height of one page.
    QStringList printedLines(const platform::RecordingPrinterBackend& paper) {
        // Joins consecutive texts printed at the same page and height into one line with |, so a
        // label and the entry after its tab read as one. The -1 starting values make the first
        // text always open a line, and the same height on a new page starts a new line.
        QStringList out;
        int page = -1;
        double y = -1;
        for (const PrintedText& t : paper.texts()) {
            if (t.page == page && t.y == y) {
                out.last() += "|" + t.text;
                continue;
            }
            page = t.page;
            y = t.y;
            out << t.text;
        }
        return out;
    }
    // Reads the fixture's recording backend; tests that swap in another backend set printed to
    // null and must not call this.
    QStringList printedLines() { return printedLines(*printed); }
    // Opens the print panel (option 4), picks the mode radio, and clicks each checkbox only when
    // its state differs, since a click toggles it; then it prints (option 2). Mode 0 prints the
    // selected month and mode 1 all months.
    void printWith(int mode, bool ages = false, bool date = false) {
        option(4);
        userInput::clickBox(page().ctl<QRadioButton>("optPrint", mode));
        if (ages != page().ctl<QCheckBox>("chkAgeAnn")->isChecked()) userInput::clickBox(page().ctl<QCheckBox>("chkAgeAnn"));
        if (date != page().ctl<QCheckBox>("chkDate")->isChecked()) userInput::clickBox(page().ctl<QCheckBox>("chkDate"));
        option(2);
    }
    void seedMarch() {
        // A fixed now of 20 March 2026 09:30 keeps every age stable: a birth on 3 March 1980 gives
        // 46. The seed covers a birthday on the day itself, one still to come, a birth year after
        // now, and a null year, day and wife's name.
        now = QDateTime(QDate(2026, 3, 20), QTime(9, 30));
        addBirthday("Kim", "March", "3", "1980");   // 46
        addBirthday("Al", "March", "20", "2025");   // 1, on the birthday itself
        addBirthday("Bo", "March", "25", "2025");   // less than a year
        addBirthday("Cy", "March", "30", "2027");   // later than now
        addBirthday("Di", "March", "5", QVariant());
        addBirthday("Ed", "March", QVariant(), "1970");
        addCouple("Maria", "Tom", "March", "5", "2001");  // 25
        addCouple("Ann", "Ray", "March", "20", "2025");   // 1
        addCouple(QVariant(), "Gil", "March", "9", QVariant());
    }
};

// The pieces are separated by | where a tab moved the position on.
TEST_F(SpecialPrintTest, SelectedMonthWithAndWithoutAges) {
    seedMarch();
    openPage();
    printWith(0, true, true);
    EXPECT_EQ(dlg::texts(), QStringList{kCompleted});
    // The date line comes first only with the date option, and each of Birthdays: and
    // Anniversaries: shares a line with its first entry. The entry with no day sorts first, and a
    // birth year after now or a missing year gives no age.
    EXPECT_EQ(printedLines(), QStringList({
                                  "March 20, 2026",
                                  "March",
                                  "Birthdays:|March  - Ed Lee",
                                  "March 3, 1980 - Kim Lee, 46 years old",
                                  "March 5 - Di Lee",
                                  "March 20, 2025 - Al Lee, 1 year old",
                                  "March 25, 2025 - Bo Lee, less than a year old",
                                  "March 30, 2027 - Cy Lee",
                                  "Anniversaries:|March 5, 2001 - Maria and Tom, married 25 years",
                                  "March 9 -  and Gil",
                                  "March 20, 2025 - Ann and Ray, married 1 year",
                              }));
    const QList<PrintedText> texts = printed->texts();
    // The first text, the date line, is placed at x 1100 and y 1000 in 12-point arial, not bold.
    EXPECT_EQ(texts[0].x, 1100);
    EXPECT_EQ(texts[0].y, 1000);
    EXPECT_EQ(texts[0].font, (PrintFont{"arial", 12, false}));
    // The heading is set off by an empty 14-point line.
    EXPECT_EQ(texts[1].font, (PrintFont{"arial", 14, true}));
    // The heading sits one 12-point line plus one 14-point bold line below the date.
    EXPECT_NEAR(texts[1].y, 1000 + lineHeight(12) + lineHeight(14, true), 0.01);
    EXPECT_EQ(texts[2].font, (PrintFont{"arial", 12, false}));
    EXPECT_EQ(texts[2].x, 1100);
    // The later entry lines start at the left edge and are indented by four tabs.
    EXPECT_EQ(texts[4].x, texts[5].x);
    EXPECT_GT(texts[4].x, texts[2].x);

    // Both recordings are cleared so the second run's lines and messages stand alone.
    printed->clear();
    dlg::clear();
    printWith(0, false, false);
    const QStringList lines = printedLines();
    ASSERT_GE(lines.size(), 3);
    // Without the date option the heading takes the top position, y 1000.
    EXPECT_EQ(lines[0], "March") << "no date line: the heading stands on the top margin";
    EXPECT_EQ(printed->texts()[0].y, 1000);
    EXPECT_EQ(lines[2], "March 3, 1980 - Kim Lee");
    EXPECT_EQ(lines.last(), "March 20, 2025 - Ann and Ray");
}

TEST_F(SpecialPrintTest, AllMonthsInCalendarOrder) {
    seedMarch();
    addBirthday("Lea", "February", "29", "1960");
    addCouple("Zoe", "Max", "February", "29", "1960");
    // Now is 29 February 2028; the 29 February 1960 entries count from 1 March 1960, and 1 March
    // 2028 has not begun, so both read 67.
    now = QDateTime(QDate(2028, 2, 29), QTime(9, 0));
    openPage();
    // A month label is clicked before printing, yet mode 1 still prints all twelve months starting
    // from January.
    monthLabel(6);
    printWith(1, true);
    EXPECT_EQ(dlg::texts(), QStringList{kCompleted});
    const QStringList lines = printedLines();
    for (const QString& month : occasions::monthNames()) {
        const int at = lines.indexOf(month);
        ASSERT_GE(at, 0) << month.toStdString();
        // Every month heading is followed by its Birthdays: line, even when the month is empty.
        EXPECT_TRUE(lines[at + 1].startsWith("Birthdays:")) << month.toStdString();
    }
    EXPECT_EQ(lines.first(), "January");
    EXPECT_EQ(lines[1], "Birthdays:|No birthdays this month");
    EXPECT_EQ(lines[2], "Anniversaries:|No anniversaries this month");
    // Counted from 1 March: on 29 February of a leap year the count is one less.
    EXPECT_TRUE(lines.contains("Birthdays:|February 29, 1960 - Lea Lee, 67 years old"));
    EXPECT_TRUE(lines.contains("Anniversaries:|February 29, 1960 - Zoe and Max, married 67 years"));
    int positions = 0;
    for (const QString& month : occasions::monthNames()) positions += lines.count(month);
    // Each month name appears exactly once as a whole line, so no month is printed twice.
    EXPECT_EQ(positions, 12);
}

TEST_F(SpecialPrintTest, ChecksBeforeThePrinterDialog) {
    openPage();
    printWith(0);
    // With an empty database the first check fires before any printer dialog.
    EXPECT_EQ(dlg::texts(), QStringList{"There are no records in the database"});
    addBirthday("Kim", "March", "3", "1980");
    dlg::clear();
    option(3);  // the panel's Exit clears the choice
    option(4);
    option(2);
    // With a record present, the missing print mode is the next check to fail.
    EXPECT_EQ(dlg::texts(), QStringList{"You must select a printing option"});
    // Neither check reaches the printer dialog or sends a document.
    for (const auto& shown : dlg::shown()) EXPECT_NE(shown.kind, "printer");
    EXPECT_TRUE(printed->documents().isEmpty());
}

class FailingPrinter : public platform::RecordingPrinterBackend {
public:
    // Throws on every print, so the job fails after the printer dialog.
    void print(const platform::PrintDocument&) override { throw platform::PrinterError("The printer is jammed."); }
};

TEST_F(SpecialPrintTest, CancelIsSilentAndFailuresAbandonTheJob) {
    addBirthday("Kim", "December", "3", "1980");
    openPage();
    // Cancelling the printer dialog sends nothing and shows no message.
    dlg::answerPrinter(platform::dialogs::Answer::Cancel);
    printWith(0, true, true);
    EXPECT_TRUE(printed->documents().isEmpty());
    EXPECT_TRUE(dlg::texts().isEmpty());

    // A date that cannot be formed stops the printout: nothing is sent.
    addBirthday("Bad", "December", "31x", "1980");
    option(2);
    EXPECT_TRUE(printed->documents().isEmpty());
    EXPECT_EQ(dlg::texts(), QStringList{"There has been an error. Please try again."});

    dlg::clear();
    platform::setPrinterBackend(std::make_unique<FailingPrinter>());
    // Once the backend is swapped, printed is nulled so no helper reads the old recording.
    printed = nullptr;
    auto db = folder.open();
    // The row with day 31x is removed, so the error now comes from the printer and not from the
    // date.
    db->exec("DELETE FROM People WHERE FirstName = 'Bad'");
    option(2);
    EXPECT_EQ(dlg::texts(), QStringList{"There has been an error. Please try again."});
    // After the failure the print panel stays open.
    EXPECT_TRUE(visible("fraPrint"));
}

// Months that end at every height near the bottom of the first page: lines
// past the bottom go on to a new page at the top margin, and no page comes
// out blank, however the last line falls.
TEST_F(SpecialPrintTest, AMonthOnTwoPages) {
    // Forty birthdays on 1 December fill most of a page. Each loop adds one more on 2 December, so
    // over 16 runs the month's end falls at successive heights near the bottom.
    addCouple("Ann", "Tom", "December", "6", "2001");
    for (int i = 0; i < 40; ++i) addBirthday(QString("P%1").arg(i, 2, 10, QChar('0')), "December", "1", "1990");
    openPage();
    printWith(0);
    const QSizeF area = printed->printableArea(platform::PaperOrientation::Portrait);
    bool sawTwoPages = false;
    for (int more = 0; more < 16; ++more) {
        addBirthday(QString("Q%1").arg(more, 2, 10, QChar('0')), "December", "2", "1990");
        printed->clear();
        option(2);
        ASSERT_EQ(printed->documents().size(), 1);
        const platform::PrintDocument& doc = printed->documents().first();
        QSet<int> pagesWithText;
        double lastY = 0;
        int lastPage = 1;
        for (const PrintedText& t : doc.texts) {
            pagesWithText << t.page;
            // Every text must end above the printable height.
            EXPECT_LE(t.y + lineHeight(12), area.height()) << t.text.toStdString();
            if (t.page > lastPage) EXPECT_EQ(t.y, platform::kTopMargin) << "a new page starts at the top margin";
            // Within a page, no text may sit above the one before it.
            EXPECT_TRUE(t.page > lastPage || t.y >= lastY) << t.text.toStdString();
            lastPage = t.page;
            lastY = t.y;
        }
        // Every page in the document holds some text, so no blank sheet is sent.
        EXPECT_EQ(pagesWithText.size(), doc.pages.size()) << "no blank sheet, with " << more << " more";
        if (doc.pages.size() >= 2) sawTwoPages = true;
    }
    // Shows that the loop crossed the page break at least once.
    EXPECT_TRUE(sawTwoPages);
}

// Names of thirty letters each: an entry too long for the paper goes on in
// the next line at the indent of its text, on A4 and on Letter, and nothing
// lies outside the printable area.
TEST_F(SpecialPrintTest, LongNamesGoOnInTheNextLineInsideThePrintableArea) {
    // Each name part is thirty characters, so a full entry with its age cannot fit on one line on
    // either paper.
    const QString first = "Alexandrina-Marguerite Sophiae", last = "Featherstonehaugh-Worthingtons";
    const QString husband = "Bartholomew-Maximilian Ignatio";
    folder.addPerson(first, last, {{"BirthMonth", "December"}, {"BirthDate", "3"}, {"BirthYear", "2000"}});
    addCouple(first, husband, "December", "5", "2000", last, last);
    const QString birthday = "December 3, 2000 - " + first + " " + last + ", 26 years old";
    const QString anniversary = "December 5, 2000 - " + first + " and " + husband + ", married 26 years";
    openPage();
    QTemporaryDir out;
    for (const char* place : {"de_DE", "en_US"}) {
        SCOPED_TRACE(place);
        // The backend is built while the locale applies, so its paper follows the place; the
        // locale is restored before printing.
        std::unique_ptr<platform::QtPrinterBackend> paper;
        {
            const LocaleScope paperOfThePlace(place);
            paper = std::make_unique<platform::QtPrinterBackend>(out.filePath("unused.pdf"));
        }
        // The recording wrapper reports the same paper as the real backend, so the printed texts
        // are checked against that paper's area.
        auto recording = std::make_unique<RecordingOnTheSamePaper>(*paper);
        printed = recording.get();
        platform::setPrinterBackend(std::move(recording));
        dlg::clear();
        printWith(0, true, true);
        ASSERT_EQ(dlg::texts(), QStringList{kCompleted});

        const QRectF area(QPointF(0, 0), paper->printableArea(platform::PaperOrientation::Portrait));
        const QList<PrintedText> texts = printed->texts();
        for (const PrintedText& t : texts) {
            const QFontMetricsF fm(t.font.qfont());
            // Each text's box, from its font's advance width and height, must lie inside the
            // printable area.
            const QRectF box(t.x, t.y, fm.horizontalAdvance(t.text), fm.height());
            EXPECT_TRUE(area.contains(box)) << t.text.toStdString() << " ends at " << box.right();
        }
        for (const QString& entry : {birthday, anniversary}) {
            // The start of an entry is the text holding ' - ' that is a prefix of the full entry;
            // the text after it is its continuation.
            const auto start = std::find_if(texts.begin(), texts.end(),
                                            [&](const PrintedText& t) { return t.text.contains(" - ") && entry.startsWith(t.text); });
            ASSERT_NE(start, texts.end()) << entry.toStdString();
            ASSERT_NE(start + 1, texts.end());
            const PrintedText& rest = *(start + 1);
            // The two pieces must rebuild the entry, with or without the space at which the line
            // was broken.
            EXPECT_TRUE(start->text + " " + rest.text == entry || start->text + rest.text == entry)
                << "the whole entry, broken between words: " << start->text.toStdString() << " | "
                << rest.text.toStdString();
            EXPECT_EQ(rest.x, start->x) << "the same indent";
            EXPECT_NEAR(rest.y, start->y + lineHeight(12), 0.01) << "on the next line";
        }
    }
}

TEST_F(SpecialPrintTest, RealPdfHoldsTheMonth) {
    // A missing pdftotext fails the test rather than skipping it.
    ASSERT_FALSE(QStandardPaths::findExecutable("pdftotext").isEmpty())
        << "pdftotext (poppler-utils) is needed to read the printed PDF";
    addBirthday("Kim", "December", "3", "1980");
    addCouple("Maria", "Tom", "December", "5", "2001");
    QTemporaryDir out;
    const QString pdf = out.filePath("special.pdf");
    // A real PDF backend records nothing, so printed is nulled.
    printed = nullptr;
    platform::setPrinterBackend(std::make_unique<platform::QtPrinterBackend>(pdf));
    openPage();
    printWith(0, true, true);
    EXPECT_EQ(dlg::texts(), QStringList{kCompleted});

    QProcess run;
    // -layout keeps the page's columns in the text and - sends it to standard output; the wait is
    // limited to 30 seconds.
    run.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(run.waitForFinished(30000));
    const QString text = QString::fromUtf8(run.readAllStandardOutput());
    // The date line shows the fixture's default now, 14 December 2026, so a 3 December 1980 birth
    // gives 46.
    for (const char* expected : {"December 14, 2026", "December", "Birthdays:", "December 3, 1980 - Kim Lee, 46 years old",
                                 "Anniversaries:", "December 5, 2001 - Maria and Tom, married 25 years"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
}

// Names written right to left keep their place in the printed line: the age
// or the years married follow the name as in any other line.
TEST_F(SpecialPrintTest, RightToLeftNamesKeepTheirPlaceInThePrintedLine) {
    // With now 20 March 2026, births on 5 March 2003 and 7 March 2001 give 23 and 25, and weddings
    // on 9 March 2016 and 10 March 2014 give 10 and 12.
    now = QDateTime(QDate(2026, 3, 20), QTime(9, 30));
    const QString cohen = QStringLiteral("כהן");
    const QString sarah = QStringLiteral("שרה");
    folder.addPerson(QStringLiteral("Αικατερίνη"), cohen, {{"BirthMonth", "March"}, {"BirthDate", "5"}, {"BirthYear", "2003"}});
    folder.addPerson(cohen, QVariant(), {{"BirthMonth", "March"}, {"BirthDate", "7"}, {"BirthYear", "2001"}});
    addCouple(sarah, "Tom", "March", "9", "2016");
    addCouple("Tom", sarah, "March", "10", "2014");
    openPage();
    printWith(0, true);

    QStringList seen;
    for (const PrintedText& t : printed->texts())
        for (const QString& piece : t.text.split('\t', Qt::SkipEmptyParts)) seen << visualText(piece, t.font.qfont());
    // A null last name leaves a space before the comma; seenRightToLeft gives the Hebrew name in
    // its displayed order.
    const QStringList expected = {
        "March 5, 2003 - Αικατερίνη " + seenRightToLeft(cohen) + ", 23 years old",
        "March 7, 2001 - " + seenRightToLeft(cohen) + " , 25 years old",
        "March 9, 2016 - " + seenRightToLeft(sarah) + " and Tom, married 10 years",
        "March 10, 2014 - Tom and " + seenRightToLeft(sarah) + ", married 12 years",
    };
    for (const QString& line : expected) EXPECT_TRUE(seen.contains(line)) << line.toStdString() << "\namong\n" << seen.join('\n').toStdString();
}

// On paper the name stands where it is written: between the first name and
// the age, as pdftotext finds the words of the printed PDF.
TEST_F(SpecialPrintTest, RealPdfKeepsARightToLeftNameInItsPlace) {
    ASSERT_FALSE(QStandardPaths::findExecutable("pdftotext").isEmpty())
        << "pdftotext (poppler-utils) is needed to read the printed PDF";
    now = QDateTime(QDate(2026, 3, 20), QTime(9, 30));
    folder.addPerson(QStringLiteral("Αικατερίνη"), QStringLiteral("כהן"),
                     {{"BirthMonth", "March"}, {"BirthDate", "5"}, {"BirthYear", "2003"}});
    QTemporaryDir out;
    const QString pdf = out.filePath("special.pdf");
    printed = nullptr;
    platform::setPrinterBackend(std::make_unique<platform::QtPrinterBackend>(pdf));
    openPage();
    printWith(0, true);
    EXPECT_EQ(dlg::texts(), QStringList{kCompleted});

    // Takes the words of page 1 with their x positions; xOf returns the first match's x, or
    // records a failure and returns -1.
    const QList<PdfWord> words = pdfPageWordBoxes(pdf, 1);
    auto xOf = [&](const std::function<bool(const QString&)>& match) {
        for (const PdfWord& w : words)
            if (match(w.text)) return w.x;
        ADD_FAILURE() << "no such word among " << words.size() << " words";
        return -1.0;
    };
    const double first = xOf([](const QString& w) { return w.contains(QStringLiteral("Αικατερίνη")); });
    const double last = xOf([](const QString& w) { return w.contains(QChar(0x05DB)); });  // the Hebrew kaf
    const double age = xOf([](const QString& w) { return w == "23"; });
    const double years = xOf([](const QString& w) { return w == "years"; });
    // From left to right on the page come the first name, the Hebrew last name, the age, then
    // years.
    EXPECT_LT(first, last);
    EXPECT_LT(last, age);
    EXPECT_LT(age, years);
    // The two isolate characters, U+2068 and U+2069, must not reach the printed words.
    for (const PdfWord& w : words)
        EXPECT_FALSE(w.text.contains(QChar(0x2068)) || w.text.contains(QChar(0x2069))) << "isolates print as nothing";
}

TEST(SpecialPrintLines, NullNamesAndMissingParts) {
    const QDateTime now(QDate(2026, 3, 20), QTime(9, 30));
    occasions::BirthRow person{1, "Kim", QVariant(), "Male", "March", "3", "1980"};
    // A null last name leaves a space before the comma, and a null year drops both the year and
    // the age.
    EXPECT_EQ(occasions::printedBirthday(person, true, now), "March 3, 1980 - Kim , 46 years old");
    person.birthYear = QVariant();
    EXPECT_EQ(occasions::printedBirthday(person, true, now), "March 3 - Kim ");
    occasions::AnnRow couple{1, 1, 2, "Maria", "Lee", "Tom", "Lee", "June", "5", QVariant()};
    // With no year there are no years married; a null day drops the year and count too, leaving
    // two spaces before the dash.
    EXPECT_EQ(occasions::printedAnniversary(couple, true, now), "June 5 - Maria and Tom");
    couple.annDate = QVariant();
    couple.annYear = "2001";
    EXPECT_EQ(occasions::printedAnniversary(couple, true, now), "June  - Maria and Tom");
    couple.annDate = "31";
    // 31 June cannot be formed, so it throws even with ages off.
    EXPECT_THROW(occasions::printedAnniversary(couple, false, now), std::runtime_error);
}

}  // namespace

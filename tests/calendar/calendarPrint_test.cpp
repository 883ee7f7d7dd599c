// The printed month: the grid in portrait and landscape, the optional event
// list with wrapped details across pages, the dialog's messages, a cancelled
// printer dialog, a failing printer and one real PDF.

#include "calendarTest.h"

#include "calendar/calendarPrint.h"
#include "shared/globals.h"
#include "printedpdf.h"
#include "platform/widgets/lineBreaks.h"
#include "printouts.h"
#include "visualText.h"

#include <QCheckBox>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>

using platform::Label;
using platform::PrintedLine;
using platform::PrintedText;

namespace {

// Adds to the calendar fixture the August events used by several tests, a way to drive the print
// dialog, and lookups that find printed texts by their designed position, shifted by the same
// horizontal offset as the grid.
class CalendarPrintTest : public CalendarTest {
protected:
    // August 2026: the 1st on a Saturday, all six rows.
    void seedAugust() {
        // The 1st gets four events: two of the same name at different times, one with no time, and
        // one whose name holds a colon. Between them they cover the order and the cutting of times
        // in the grid.
        const QDate day(2026, 8, 1);
        addEvent(day, "Dinner", "19:30:00");
        addEvent(day, "Dinner", "22:30:00");
        addEvent(day, "Go", {});
        addEvent(day, "Ratio 1:2", "08:00:00");
        // Hours run from 01 to 05, since k + 1 goes from 1 to 5. The grid shows only three of
        // these five and then " more...".
        for (int k = 0; k < 5; ++k) addEvent(QDate(2026, 8, 3), QString("Five %1").arg(k), QString("0%1:00:00").arg(k + 1));
        // Nine events with no time, on the Tuesday of the second row, so it overflows just as the
        // Monday does.
        for (int k = 0; k < 9; ++k) addEvent(QDate(2026, 8, 4), QString("Nine %1").arg(k));
        // The only event of the month with notes, on the last day. It is the last row of the list.
        addEvent(QDate(2026, 8, 31), "Last", "12:00:00", "Notes");
        // Same day and month a year earlier, and the last day of the month before. Neither may
        // print in August 2026.
        addEvent(QDate(2025, 8, 31), "Other year");
        addEvent(QDate(2026, 7, 31), "July");
    }
    // A format of -1 leaves both radio buttons unchosen; 0 is portrait and 1 is landscape.
    // Clicking the first option label starts the printing inside the dialog.
    void print(int format, bool withList) {
        inPrintDialog([&](FrmPrintCal& d) {
            if (format >= 0) userInput::clickBox(d.ctl<QRadioButton>("optFormat", format));
            if (withList) userInput::clickBox(d.ctl<QCheckBox>("chkList"));
            userInput::click(d.ctl<Label>("lblOptions", 0));
        });
    }
    QList<PrintedText> texts() { return printed->texts(); }
    // How far the printed layout stands right of its designed x positions: the
    // grid is centred on the paper, so its left rule need not be at 650.
    double shift() {
        // The smallest x over every rule end is the grid's left rule. If it is printed at 900,
        // shift is 250, and a designed x of 9650 is sought at 9900. This needs a first document
        // with at least one rule.
        const auto& lines = printed->documents().first().lines;
        double left = lines.first().x1;
        for (const PrintedLine& l : lines) left = std::min({left, l.x1, l.x2});
        return left - 650;
    }
    // The texts at a designed position.
    QList<PrintedText> at(double x, double y, int page = 1) {
        QList<PrintedText> out;
        // Only x is shifted, because centring moves the grid sideways only; y and page must match
        // exactly.
        const double dx = shift();
        for (const PrintedText& t : texts())
            if (t.x == x + dx && t.y == y && t.page == page) out << t;
        return out;
    }
    QString textAt(double x, double y, int page = 1) {
        const auto found = at(x, y, page);
        // With zero or several matches it returns a marker such as "<0 texts>" instead of a text.
        // A failed check then shows the count rather than failing on an empty list.
        return found.size() == 1 ? found.first().text : QString("<%1 texts>").arg(found.size());
    }
    QStringList textsOf(double x) {
        QStringList out;
        const double dx = shift();
        // Collects every text in that column on every page, in printed order, so a column's
        // heading comes first. Callers drop it with mid(1).
        for (const PrintedText& t : texts())
            if (t.x == x + dx) out << t.text;
        return out;
    }
};

TEST_F(CalendarPrintTest, PortraitGridOfASixRowMonth) {
    seedAugust();
    openCalendar();
    showMonth(2026, 8);
    print(0, false);
    // A finished print leaves kCompleted as the dialog's only message.
    EXPECT_EQ(dlg::texts(), QStringList{kCompleted});
    ASSERT_EQ(printed->documents().size(), 1);
    const auto& doc = printed->documents().first();
    // Without the list the month fits on one portrait page.
    EXPECT_EQ(doc.pages, QList<platform::PaperOrientation>{platform::PaperOrientation::Portrait});

    const PrintedText title = texts().first();
    EXPECT_EQ(title.text, "August 2026");
    EXPECT_EQ(QPointF(title.x, title.y), QPointF(1100 + shift(), 1000));
    EXPECT_EQ(title.font.size, 40);
    // Weekday headings sit at y 2100, above the first rule at 2450.
    const int weekdayX[7] = {970, 2450, 3870, 5280, 6850, 8550, 9850};
    const char* names[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(textAt(weekdayX[c], 2100), names[c]);

    // Seven rules across and eight down.
    QList<PrintedLine> expectedLines;
    const double dx = shift();
    // Horizontal rules at 2450 + 1300k for k from 0 to 6 end at 10250, giving six rows of 1300.
    // The vertical rules below, at 650 + 1500k for k from 0 to 7, end at 11150, giving seven
    // columns of 1500.
    for (int k = 0; k <= 6; ++k)
        expectedLines << PrintedLine{1, 650 + dx, 2450.0 + 1300 * k, 11150 + dx, 2450.0 + 1300 * k};
    for (int k = 0; k <= 7; ++k)
        expectedLines << PrintedLine{1, 650.0 + 1500 * k + dx, 2450, 650.0 + 1500 * k + dx, 10250};
    // Rules are compared in order, horizontal ones first, so the drawing order is part of what is
    // checked.
    ASSERT_EQ(doc.lines.size(), expectedLines.size());
    for (int i = 0; i < expectedLines.size(); ++i) {
        const PrintedLine& l = doc.lines[i];
        EXPECT_EQ(QLineF(l.x1, l.y1, l.x2, l.y2),
                  QLineF(expectedLines[i].x1, expectedLines[i].y1, expectedLines[i].x2, expectedLines[i].y2))
            << i;
    }

    // Day numbers with their leading blank; the 1st on Saturday, 30 and 31 in the sixth row.
    EXPECT_EQ(textAt(9650, 2450), " 1");
    // The second row starts at 2450 + 1300 = 3750. The sixth row is at 2450 + 5 × 1300 = 8950, and
    // the 31st is in the Monday column at 650 + 1500 = 2150.
    EXPECT_EQ(textAt(650, 3750), " 2");
    EXPECT_EQ(textAt(650, 8950), " 30");
    EXPECT_EQ(textAt(2150, 8950), " 31");

    // The 1st's entries, times cut after a one-digit hour only.
    EXPECT_EQ(textAt(9650, 2800), " Go ");
    EXPECT_EQ(textAt(9650, 3000), " Ratio 1:2 8:00am") << "its first colon is not four from the end";
    EXPECT_EQ(textAt(9650, 3200), " Dinner");
    EXPECT_EQ(textAt(9650, 3400), " Dinner ");
    // Five and nine events: three and " more...".
    for (double x : {2150.0, 3650.0}) {
        // Slots fall at 350, 550, 750 and 950 below the number. Exactly one text sits in the first
        // slot, and the fourth slot holds " more..." after three entries.
        EXPECT_EQ(at(x, 3750 + 350).size(), 1);
        EXPECT_EQ(textAt(x, 3750 + 950), " more...");
    }
    EXPECT_EQ(textAt(2150, 3750 + 350), " Five 0");
    // The Thursday column starts at 650 + 3 × 1500 = 5150.
    EXPECT_EQ(textAt(5150, 3750), " 5") << "the next day of the row at the same height";
    EXPECT_EQ(textAt(2150, 8950 + 350), " Last ") << "a two-digit hour keeps the blank";
    // No form of the other year's event or July's event appears anywhere in the output.
    for (const PrintedText& t : texts()) {
        EXPECT_NE(t.text, " Other year ");
        EXPECT_NE(t.text, " July ");
    }
}

TEST_F(CalendarPrintTest, LandscapeWithTheListOnASecondPage) {
    seedAugust();
    addEvent(QDate(2026, 8, 2), "Talk", "10:00:00",
             "A long description of the talk that goes on and on about the speaker, the room, the time it starts, "
             "what to bring along, whom to call when late and where to park the car afterwards");
    // Notes given as an empty string, unlike the other events, which are added without notes.
    addEvent(QDate(2026, 8, 2), "Empty notes", {}, "");
    openCalendar();
    showMonth(2026, 8);
    print(1, true);
    EXPECT_EQ(dlg::texts(), QStringList{kCompleted});
    const auto& doc = printed->documents().first();
    // The list takes a second page, which is landscape like the grid.
    EXPECT_EQ(doc.pages.size(), 2);
    EXPECT_EQ(doc.pages[1], platform::PaperOrientation::Landscape);

    // Landscape columns are 2000 wide: Saturday starts at 650 + 6 × 2000 = 12650, and Monday at
    // 2650.
    EXPECT_EQ(textAt(12650, 2450), " 1");
    EXPECT_EQ(textAt(12650, 3200), " Dinner 7:30pm") << "landscape prints entries whole";
    EXPECT_EQ(textAt(650, 8950), " 30");
    EXPECT_EQ(textAt(2650, 8950), " 31");

    for (const auto& [x, heading] : {std::pair<double, QString>{1100, "Date"}, {2500, "Event"}, {4500, "Time"},
                                     {6000, "Details"}}) {
        // The four list headings are on page 2 at y 1000, each printed once and underlined.
        ASSERT_EQ(at(x, 1000, 2).size(), 1) << heading.toStdString();
        EXPECT_EQ(at(x, 1000, 2).first().text, heading);
        EXPECT_TRUE(at(x, 1000, 2).first().font.underline);
    }
    // Rows in date order from 1300, 250 apart; the date column without a blank.
    EXPECT_EQ(textAt(1100, 1300, 2), "1");
    EXPECT_EQ(textAt(2500, 1300, 2), "Dinner") << "rows of one date in the order they were added";
    const QStringList events = textsOf(2500).mid(1);
    // Unlike the grid, the list keeps the 1st's events in the order they were added, so both
    // Dinners come before Go.
    EXPECT_EQ(events.mid(0, 4), QStringList({"Dinner", "Dinner", "Go", "Ratio 1:2"}));
    EXPECT_FALSE(events.contains("Other year"));
    EXPECT_FALSE(events.contains("July"));
    EXPECT_EQ(events.last(), "Last");

    // The talk's details wrap into whole lines 180 apart.
    const QStringList details = textsOf(6000).mid(1);
    const QStringList talk = calendar::detailLines(
        "A long description of the talk that goes on and on about the speaker, the room, the time it starts, "
        "what to bring along, whom to call when late and where to park the car afterwards",
        calendar::Format::Landscape);
    ASSERT_GE(talk.size(), 2);
    EXPECT_EQ(details.mid(0, talk.size()), talk);
    double talkY = 0;
    // Only the list prints the bare name "Talk"; the grid entry carries blanks and the time. The y
    // found is therefore the list row's.
    for (const PrintedText& t : texts())
        if (t.text == "Talk") talkY = t.y;
    EXPECT_EQ(textAt(6000, talkY + 180, 2), talk[1]);
    // Empty notes print one empty line and the row still advances.
    double emptyY = 0;
    for (const PrintedText& t : texts())
        if (t.text == "Empty notes") emptyY = t.y;
    // A row moves down 180 for each extra details line and then 250. With three talk lines at
    // 1800, the next row is at 1800 + 360 + 250 = 2410.
    EXPECT_EQ(emptyY, talkY + 180 * (talk.size() - 1) + 250);
    // The list's time column has no surrounding blanks.
    EXPECT_EQ(textAt(4500, talkY, 2), "10:00am");
}

// An event written right to left keeps the time after it in the landscape
// grid, as the screen shows it.
TEST_F(CalendarPrintTest, RightToLeftEventKeepsItsTimeAfterItInTheGrid) {
    const QString event = QStringLiteral("موعد");
    addEvent(QDate(2026, 8, 1), event, "21:15:00");
    openCalendar();
    showMonth(2026, 8);
    print(1, false);
    const QList<PrintedText> entry = at(12650, 2800);
    ASSERT_EQ(entry.size(), 1);
    // visualText gives the order seen on paper. The expected value is a blank, the name as read
    // right to left, and then the time to its right.
    EXPECT_EQ(visualText(entry.first().text, entry.first().font.qfont()), " " + seenRightToLeft(event) + " 9:15pm");
}

TEST_F(CalendarPrintTest, PortraitListUnderTheGridContinuesOnNewPages) {
    const QDate day(2026, 8, 10);
    // Thirteen rows on one day push the list under the portrait grid past the bottom margin.
    for (int k = 0; k < 13; ++k) addEvent(day, QString("Item %1").arg(k), "09:00:00");
    QString notes;
    for (int k = 0; k < 40; ++k) notes += QString("word%1 ").arg(k);
    addEvent(day, "Wrapped", "09:00:00", notes.trimmed());
    openCalendar();
    showMonth(2026, 8);
    print(0, true);
    EXPECT_EQ(dlg::texts(), QStringList{kCompleted});
    // In portrait the list starts under the grid, with headings at 10500 and the first row at
    // 10800.
    EXPECT_EQ(textAt(700, 10500), "Date");
    EXPECT_EQ(textAt(1400, 10500), "Event");
    EXPECT_EQ(textAt(3400, 10500), "Time");
    EXPECT_EQ(textAt(4400, 10500), "Details");
    EXPECT_EQ(textAt(1400, 10800), "Item 0");
    EXPECT_EQ(textAt(700, 10800), "10");

    // The rows that pass the bottom margin go on from 1000 on page 2, and a
    // page break between two details lines puts the next one at 1180.
    const QStringList wrapped = calendar::detailLines(notes.trimmed(), calendar::Format::Portrait);
    ASSERT_GE(wrapped.size(), 2);
    QList<PrintedText> detailTexts;
    for (const PrintedText& t : texts())
        if (t.x == 4400 + shift() && t.text != "Details") detailTexts << t;
    ASSERT_EQ(detailTexts.size(), wrapped.size());
    for (int k = 0; k < wrapped.size(); ++k) EXPECT_EQ(detailTexts[k].text, wrapped[k]);
    bool brokeBetweenLines = false;
    // Within a page, lines are 180 apart. After a break, the line is at 1000 + 180 on the new
    // page.
    for (int k = 1; k < detailTexts.size(); ++k)
        if (detailTexts[k].page != detailTexts[k - 1].page) {
            brokeBetweenLines = true;
            EXPECT_EQ(detailTexts[k].y, 1180);
        } else {
            EXPECT_EQ(detailTexts[k].y, detailTexts[k - 1].y + 180);
        }
    EXPECT_TRUE(brokeBetweenLines) << "the fixture should wrap across a page";
}

// An event's notes on one line of 200 KB (an encoded file kept in them) print
// whole in the day's list: every character once and in order, in lines inside
// the printable width, each line laid out over a stretch near its own length.
TEST_F(CalendarPrintTest, NotesOnOneLongLinePrintWholeInTimeThatGrowsWithTheirLength) {
    // 24 characters repeated 8,500 times make 204,000 characters with no blank to break at.
    const QString notes = QString("0123456789abcdefABCDEFxy").repeated(8'500);
    addEvent(QDate(2026, 8, 10), "Key", "09:00:00", notes);
    openCalendar();
    showMonth(2026, 8);
    const qint64 before = platform::test::charactersLaidOut();
    print(0, true);
    // The layout counter may grow by at most ten per character (2,040,000 here), so the work must
    // stay proportional to the length of the notes.
    EXPECT_LE(platform::test::charactersLaidOut() - before, 10 * notes.size());
    EXPECT_EQ(dlg::texts(), QStringList{kCompleted});
    const double detailsX = 4400 + shift();
    const QSizeF area = printed->printableArea(platform::PaperOrientation::Portrait);
    QString printedNotes;
    for (const PrintedText& t : texts())
        if (t.x == detailsX && t.text != "Details") {
            printedNotes += t.text;
            ASSERT_LE(t.x + QFontMetricsF(t.font.qfont()).horizontalAdvance(t.text), area.width()) << t.text.toStdString();
        }
    // Joining the printed lines gives the notes back, so no character is dropped, repeated or
    // moved.
    EXPECT_EQ(printedNotes, notes);
}

// On A4 (where the designed positions ran past the printable width and sat
// off-centre) and on Letter, in both formats: every text and rule inside the
// printable area, the grid centred across it, the details wrapped inside it.
// On paper too small for the layout, the whole of it shrinks to fit.
TEST_F(CalendarPrintTest, FitsAndCentresOnA4LetterAndSmallPaperInBothFormats) {
    seedAugust();
    addEvent(QDate(2026, 8, 29), "Talk", "10:00:00",
             "A long description of the talk that goes on and on about the speaker, the room, the time it starts, "
             "what to bring along, whom to call when late and where to park the car afterwards");
    openCalendar();
    showMonth(2026, 8);
    QTemporaryDir out;
    // The backend is built while the locale is in force, so its paper is A4 for de_DE and Letter
    // for en_US.
    const auto paperOf = [&](const char* locale) {
        const LocaleScope paperOfThePlace(locale);
        return std::make_unique<platform::QtPrinterBackend>(out.filePath("unused.pdf"));
    };
    struct SmallPaper : platform::RecordingPrinterBackend {
        // The designed portrait grid spans 650 to 11150, which is 10500 twips. That is wider than
        // 8000, so the layout must shrink.
        QSizeF printableArea(platform::PaperOrientation o) const override {
            return o == platform::PaperOrientation::Portrait ? QSizeF(8000, 11000) : QSizeF(11000, 8000);
        }
    };
    const std::pair<const char*, std::unique_ptr<platform::PrinterBackend>> papers[] = {
        {"A4", paperOf("de_DE")}, {"Letter", paperOf("en_US")}, {"small", std::make_unique<SmallPaper>()}};
    for (const auto& [name, paper] : papers) {
        for (int format : {0, 1}) {
            SCOPED_TRACE(std::string(name) + (format == 0 ? " portrait" : " landscape"));
            // Each round records into a fresh recorder on the given paper, and printed is
            // re-pointed to it. documents() then holds only this round's print.
            auto recording = std::make_unique<RecordingOnTheSamePaper>(*paper);
            printed = recording.get();
            platform::setPrinterBackend(std::move(recording));
            print(format, true);
            ASSERT_EQ(printed->documents().size(), 1);
            const auto orientation = format == 0 ? platform::PaperOrientation::Portrait
                                                 : platform::PaperOrientation::Landscape;
            const QSizeF area = paper->printableArea(orientation);
            const auto& doc = printed->documents().first();
            double detailsX = -1;
            int detailLines = 0;
            // Every text's box, measured with its own font, must lie inside the printable area.
            // detailsX is set when the heading is met, so details are counted only after it.
            for (const PrintedText& t : doc.texts) {
                const QFontMetricsF fm(t.font.qfont());
                const QRectF box(t.x, t.y, fm.horizontalAdvance(t.text), fm.height());
                EXPECT_TRUE(QRectF(QPointF(0, 0), area).contains(box))
                    << t.text.toStdString() << " ends at " << box.right() << ", " << box.bottom();
                if (t.text == "Details") detailsX = t.x;
                else if (t.x == detailsX) ++detailLines;
            }
            EXPECT_GT(detailLines, 2) << "the talk's details were printed";
            double left = area.width(), right = 0;
            for (const PrintedLine& l : doc.lines) {
                EXPECT_TRUE(l.x1 >= 0 && l.x2 <= area.width() && l.y1 >= 0 && l.y2 <= area.height());
                left = std::min({left, l.x1, l.x2});
                right = std::max({right, l.x1, l.x2});
            }
            // The left and right margins of the rules may differ by at most a tenth of an inch.
            EXPECT_NEAR(left, area.width() - right, 0.1 * platform::kTwipsPerInch) << "the grid is centred";
        }
    }
}

TEST_F(CalendarPrintTest, NoFormatCancelAndAFailingPrinter) {
    addEvent(QDate(2026, 12, 1), "Event");
    openCalendar();
    // With no format chosen the dialog only asks for one, and nothing reaches the printer.
    print(-1, true);
    EXPECT_EQ(dlg::texts(), QStringList{"Please select a format"});
    EXPECT_TRUE(printed->documents().isEmpty());

    dlg::clear();
    inPrintDialog([&](FrmPrintCal& d) {
        userInput::clickBox(d.ctl<QRadioButton>("optFormat", 1));
        // The cancelled printer dialog leaves the form open and prints nothing. The second click
        // prints.
        dlg::answerPrinter(platform::dialogs::Answer::Cancel);
        userInput::click(d.ctl<Label>("lblOptions", 0));
        EXPECT_TRUE(platform::forms::isLoaded("frmPrintCal")) << "the dialog stays open";
        userInput::click(d.ctl<Label>("lblOptions", 0));  // and prints on the next try
    });
    EXPECT_EQ(dlg::texts(), QStringList{kCompleted});
    EXPECT_EQ(printed->documents().size(), 1);

    struct Failing : platform::RecordingPrinterBackend {
        // A backend whose print throws PrinterError makes the dialog show its general error
        // message.
        void print(const platform::PrintDocument&) override { throw platform::PrinterError("jammed"); }
    };
    platform::setPrinterBackend(std::make_unique<Failing>());
    dlg::clear();
    print(0, false);
    EXPECT_EQ(dlg::texts(), QStringList{"There has been an error. Please try again."});
}

TEST_F(CalendarPrintTest, PrintOptionLeavesTheThemedCalendarAlone) {
    openCalendar();
    inPrintDialog([&](FrmPrintCal& d) {
        // The themed flag is the same inside the dialog and after it closes.
        EXPECT_TRUE(gCalendarThemed);
        EXPECT_EQ(d.windowTitle(), "Print calendar");
        EXPECT_EQ(d.ctl<QRadioButton>("optFormat", 0)->text(), "Portait ");
        EXPECT_FALSE(d.ctl<QRadioButton>("optFormat", 0)->isChecked());
        EXPECT_FALSE(d.ctl<QCheckBox>("chkList")->isChecked());
        EXPECT_EQ(d.ctl<QRadioButton>("optFormat", 0)->toolTip(),
                  "Prints in portait orientation with events (but not dates) on the calendar");
    });
    EXPECT_TRUE(gCalendarThemed);
}

TEST(DetailLines, WholeLinesAtTheWrapWidthAndEmptyText) {
    // Empty text still gives one empty line, and a newline always starts a new one.
    EXPECT_EQ(calendar::detailLines("", calendar::Format::Portrait), QStringList{""});
    EXPECT_EQ(calendar::detailLines("one\ntwo", calendar::Format::Portrait), QStringList({"one", "two"}));
    const QString longWord(400, 'x');
    // A 400-letter word with no blank is split across lines, and no letter is lost.
    const QStringList broken = calendar::detailLines(longWord, calendar::Format::Portrait);
    EXPECT_GT(broken.size(), 1);
    EXPECT_EQ(broken.join(""), longWord) << "nothing is cut off";
    const QString sentence = QString("a fairly ordinary sentence ").repeated(20).trimmed();
    const QStringList portrait = calendar::detailLines(sentence, calendar::Format::Portrait);
    const QStringList landscape = calendar::detailLines(sentence, calendar::Format::Landscape);
    EXPECT_GT(portrait.size(), landscape.size());
    EXPECT_EQ(portrait.join(" "), sentence);
    // Each portrait line keeps more than 37 characters, so lines are filled before they wrap.
    for (const QString& line : portrait) EXPECT_GT(line.size(), 150 / 4) << "lines are whole, not short";
}

TEST_F(CalendarPrintTest, RealPdfHoldsTheMonthAndTheList) {
    // The PDF is read back with pdftotext. -layout keeps the printed lines together, and "-" sends
    // the text to standard output.
    ASSERT_FALSE(QStandardPaths::findExecutable("pdftotext").isEmpty())
        << "pdftotext (poppler-utils) is needed to read the printed PDF";
    QTemporaryDir out;
    const QString pdf = out.filePath("calendar.pdf");
    platform::setPrinterBackend(std::make_unique<platform::QtPrinterBackend>(pdf));
    addEvent(QDate(2026, 12, 24), "Carols", "18:00:00", "At the church hall");
    openCalendar();
    print(1, true);
    EXPECT_EQ(dlg::texts(), QStringList{kCompleted});
    QProcess run;
    run.start("pdftotext", {"-layout", pdf, "-"});
    // Waits at most 30 seconds for the conversion.
    ASSERT_TRUE(run.waitForFinished(30000));
    const QString text = QString::fromUtf8(run.readAllStandardOutput());
    for (const char* expected : {"December 2026", "Sunday", "Saturday", "24", "Carols 6:00pm", "Details",
                                 "At the church hall"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
}

}  // namespace

// The calendar page: the month grid, its events, moving between months and
// years, the notes pop-up, the hover marker and the layout.

#include "calendarTest.h"
#include "userInput.h"

#include "shell/mdiAlmanor.h"
#include "visualText.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QTextBlock>

using platform::Label;
using platform::pixelsToTwips;
using platform::twipsToPixels;

namespace {

struct GridCase {
    int year, month;
    int firstCell, lastCell, rows;
};

// Runs every case through showMonth and checks the labels, which cells show a day, the dates
// stored for the cells and the picture's height. The rows come from the last cell: 27/7 gives 3,
// so 4 rows; 32/7 gives 4, so 5 rows; 35 or 36 gives 6 rows.
TEST_F(CalendarTest, GridsOfFourFiveAndSixWeekRows) {
    openCalendar();
    // The first cell is the 1st's weekday with Sunday in cell 0, and the last cell is that cell
    // plus the month's length less one. For example, December 2026 starts on Tuesday, so cell 2,
    // and 2 + 31 - 1 gives cell 32.
    const GridCase cases[] = {
        {2026, 2, 0, 27, 4},   // 1st on a Sunday, 28 days
        {2027, 2, 1, 28, 5},   // 1st on a Monday, 28 days
        {2028, 2, 2, 30, 5},   // leap year: 29 days from a Tuesday
        {2026, 12, 2, 32, 5},  // 1st on a Tuesday
        {2026, 5, 5, 35, 6},   // 1st on a Friday
        {2026, 8, 6, 36, 6},   // 1st on a Saturday: all 37 cells
    };
    for (const GridCase& c : cases) {
        // Labels each failure with the case, e.g. "2026-12", since one loop checks all six months.
        SCOPED_TRACE(QString("%1-%2").arg(c.year).arg(c.month).toStdString());
        showMonth(c.year, c.month);
        EXPECT_EQ(page().ctl<Label>("lblMonth")->text(), calendar::monthName(c.month));
        EXPECT_EQ(page().ctl<Label>("lblYear")->text(), QString::number(c.year));
        for (int i = 0; i < calendar::kCells; ++i) {
            Label* day = page().dayLabel(i);
            const bool inMonth = i >= c.firstCell && i <= c.lastCell;
            // ASSERT ends the whole test at the first cell shown or hidden wrongly, before its
            // text is compared.
            ASSERT_EQ(!day->isHidden(), inMonth) << "cell " << i;
            // The day number counts from the first cell: in December 2026, cell 2 shows "1" and
            // cell 32 shows "31".
            if (inMonth) { EXPECT_EQ(day->text(), QString::number(i - c.firstCell + 1)); }
        }
        // Every cell gets an entry in gCellDates, whether or not it shows a day.
        EXPECT_EQ(gCellDates.size(), calendar::kCells);
        EXPECT_EQ(gCellDates[c.firstCell], QDate(c.year, c.month, 1));
        // Cells before the 1st hold the previous month's dates. For example, December 2026's cell
        // 1 must hold 30 November.
        if (c.firstCell > 0) { EXPECT_EQ(gCellDates[c.firstCell - 1], QDate(c.year, c.month, 1).addDays(-1)); }
        // Cells after the last day hold an invalid QDate. Cell 36 is the last cell, so August 2026
        // has none after it.
        if (c.lastCell < 36) { EXPECT_FALSE(gCellDates[c.lastCell + 1].isValid()) << "no date after the last day"; }
        // The picture ends at the top of the last row's line, shpHLine(rows - 1). For six rows it
        // ends 20 twips higher. The height is compared through a twips round trip so that both
        // sides round alike.
        const int lineTop = pixelsToTwips(page().ctl<QWidget>("shpHLine", c.rows - 1)->y());
        EXPECT_EQ(page().ctl<QWidget>("picReminders")->height(), twipsToPixels(lineTop - (c.rows == 6 ? 20 : 0)));
    }
    // After the month list's pick, the list is closed on the shown month.
    EXPECT_TRUE(page().ctl<QWidget>("lstMonth")->isHidden());
    // The last case is August, so the month list must still be on August after closing.
    EXPECT_EQ(page().ctl<QListWidget>("lstMonth")->currentItem()->text(), "August");
}

// Today is the cell whose text is "14". Every other shown cell must have the ordinary day colour.
TEST_F(CalendarTest, OnlyTodaysCellIsInTodaysColour) {
    openCalendar();  // December 14, 2026
    for (int i = 0; i < calendar::kCells; ++i) {
        Label* day = page().dayLabel(i);
        if (day->isHidden()) continue;
        EXPECT_EQ(day->foreColor(), day->text() == "14" ? 0xFF0000u : 0x418CD1u) << "cell " << i;
    }
    showMonth(2025, 12);
    // The same day number a year earlier is not in today's colour, so the match needs the year as
    // well as the day.
    EXPECT_EQ(page().dayLabel(cellOf(14))->foreColor(), 0x418CD1u);
    showMonth(2026, 11);
    // The same day number a month earlier is not in today's colour either, so the month must match
    // too.
    EXPECT_EQ(page().dayLabel(cellOf(14))->foreColor(), 0x418CD1u);
}

// Day 5 gets six events in mixed order, and the other days of the month and the same date in other
// months are there to be left out.
TEST_F(CalendarTest, EventLinesInTimeOrderUntimedFirstEqualTimesAsAdded) {
    const QDate day(2026, 12, 5);
    addEvent(day, "Lunch", "14:00:00");
    addEvent(day, "Gym", "09:30:00", "Bring towel");
    addEvent(day, "Call Mum");
    addEvent(day, "Late", "00:15:00");
    addEvent(day, "Tea B", "16:00:00");
    addEvent(day.addDays(1), "Noon", "12:00:00");
    addEvent(day, "Tea A", "16:00:00");  // same time, added later
    addEvent(QDate(2025, 12, 5), "Last year", "10:00:00");
    addEvent(QDate(2026, 11, 5), "November", "10:00:00");
    openCalendar();
    // The untimed line comes first and ends in a space where a time would go. Timed lines follow
    // by time, with 00:15 shown as "12:15am" and so first of the timed lines. Tea B comes before
    // Tea A because equal times keep the order they were added.
    EXPECT_EQ(dayLines(5), QStringList({" Call Mum ", " Late 12:15am", " Gym 9:30am", " Lunch 2:00pm", " Tea B 4:00pm",
                                        " Tea A 4:00pm"}));
    // The event of 6 December goes only to day 6. The 5 December rows of 2025 and November go
    // nowhere in this month.
    EXPECT_EQ(dayLines(6), QStringList{" Noon 12:00pm"});
    for (int d = 1; d <= 31; ++d)
        if (d != 5 && d != 6) { EXPECT_TRUE(page().dayList(cellOf(d))->isHidden()) << d; }
}

// With no rows, no day list is shown, yet every day label still is, down to the 31st.
TEST_F(CalendarTest, EmptyTableOrEmptyMonthDrawsDaysWithoutLists) {
    openCalendar();
    for (int i = 0; i < calendar::kCells; ++i) EXPECT_TRUE(page().dayList(i)->isHidden());
    EXPECT_FALSE(page().dayLabel(cellOf(31))->isHidden());
    addEvent(QDate(2026, 3, 14), "Pi day");
    // A row in March does not make January 2027 show any list.
    option(0);  // January 2027: no rows of its month
    for (int i = 0; i < calendar::kCells; ++i) EXPECT_TRUE(page().dayList(i)->isHidden());
}

// A cell after the month's last day holds no date, so a row of another year
// never turns up in a cell without a day number.
TEST_F(CalendarTest, CellsWithoutADayNumberNeverListEvents) {
    // August 2026 starts in cell 6, so its 31st lands in cell 6 + 30 = 36.
    addEvent(QDate(2026, 8, 31), "Last day");  // cell 36 of August 2026
    addEvent(QDate(2025, 7, 31), "July");      // the cell before August 2025's 1st
    openCalendar();
    showMonth(2026, 8);
    EXPECT_EQ(lines(36), QStringList{" Last day "});
    // The year list changes only the year, keeping August. August 2025 starts on a Friday in cell
    // 5, so it ends in cell 35.
    pick("lstYear", "2025");  // August 2025 ends in cell 35
    EXPECT_TRUE(page().dayLabel(36)->isHidden());
    EXPECT_TRUE(page().dayList(36)->isHidden());
    // Cell 36 is emptied as well as hidden, so the 2026 line does not linger in it.
    EXPECT_EQ(page().dayList(36)->ListCount(), 0);
    // Cell 4 holds 31 July 2025 as its date, yet its list stays hidden. Cells before the 1st never
    // list events.
    for (int i = 0; i < calendar::kCells; ++i) EXPECT_TRUE(page().dayList(i)->isHidden()) << i;
}

// option(0) moves on a month and option(1) goes back one. Across a year end, the globals, both
// labels and both drop lists all follow.
TEST_F(CalendarTest, NextAndPreviousAcrossYearEnds) {
    openCalendar();  // December 2026
    option(0);
    EXPECT_EQ(gMonth, 1);
    EXPECT_EQ(gYear, 2027);
    EXPECT_EQ(gMonthName, "January");
    EXPECT_EQ(page().ctl<Label>("lblYear")->text(), "2027");
    EXPECT_EQ(page().ctl<QListWidget>("lstYear")->currentItem()->text(), "2027");
    EXPECT_EQ(page().ctl<QListWidget>("lstMonth")->currentItem()->text(), "January");
    option(1);
    // Two steps back from January 2027 pass through December 2026 and end on November 2026.
    option(1);
    EXPECT_EQ(page().ctl<Label>("lblMonth")->text(), "November");
    EXPECT_EQ(gYear, 2026);

    showMonth(2026, 1);
    option(1);
    EXPECT_EQ(page().ctl<Label>("lblMonth")->text(), "December");
    EXPECT_EQ(page().ctl<Label>("lblYear")->text(), "2025");
    EXPECT_EQ(gDaysInMonth, 31);
    // December 2025 has 31 days and its 1st is a Monday. gFirstWeekday reads 2 for that Monday,
    // while the Monday's cell index is 1.
    EXPECT_EQ(gFirstWeekday, 2);
}

// The year list holds 151 entries, from 1900, as the last test asserts. This test steps past both
// of its ends.
TEST_F(CalendarTest, MonthsBeyondTheYearListStillWork) {
    addEvent(QDate(1899, 12, 25), "Old");
    openCalendar();
    showMonth(1900, 1);
    option(1);
    EXPECT_EQ(page().ctl<Label>("lblYear")->text(), "1899");
    EXPECT_EQ(page().ctl<Label>("lblMonth")->text(), "December");
    // 1899 has no entry in the year list, so no year is selected there. Its events and cell dates
    // are still produced.
    EXPECT_TRUE(page().ctl<QListWidget>("lstYear")->selectedItems().isEmpty());
    EXPECT_EQ(dayLines(25), QStringList{" Old "});
    EXPECT_EQ(gCellDates[cellOf(1)], QDate(1899, 12, 1));
    option(0);
    // Stepping back into the list's range selects the year again.
    EXPECT_EQ(page().ctl<QListWidget>("lstYear")->currentItem()->text(), "1900");

    showMonth(2050, 12);
    option(0);
    // Stepping past the last listed year, December 2050, gives 2051 with a full 31 days.
    EXPECT_EQ(page().ctl<Label>("lblYear")->text(), "2051");
    EXPECT_EQ(page().dayLabel(cellOf(31))->text(), "31");
    // Picking from the lists still works afterwards.
    showMonth(2028, 2);
    EXPECT_EQ(gDaysInMonth, 29);
    // Picking a year keeps the month, so a leap February of 29 days becomes 28 days in 2027.
    pick("lstYear", "2027");
    EXPECT_EQ(gDaysInMonth, 28);
    EXPECT_EQ(page().ctl<Label>("lblMonth")->text(), "February");
}

// Each label toggles its own list. A click elsewhere closes the list without changing the month,
// and picking from one list leaves the other as it was.
TEST_F(CalendarTest, DropListsOpenCloseAndStayIndependent) {
    openCalendar();
    auto* months = page().ctl<QListWidget>("lstMonth");
    auto* years = page().ctl<QListWidget>("lstYear");
    EXPECT_TRUE(months->isHidden());
    EXPECT_TRUE(years->isHidden());
    EXPECT_EQ(months->currentItem()->text(), "December");
    EXPECT_EQ(years->currentItem()->text(), "2026");

    userInput::click(page().ctl<Label>("lblMonth"));
    EXPECT_FALSE(months->isHidden());
    userInput::click(page().ctl<Label>("lblMonth"));
    EXPECT_TRUE(months->isHidden());

    userInput::click(page().ctl<Label>("lblMonth"));
    // The grid's free area: beside the first day number, above its list.
    auto* grid = page().ctl<QWidget>("picReminders");
    // userInput::click returns the widget that took the click. Expecting the grid itself shows
    // that the point missed every label and list on it.
    EXPECT_EQ(userInput::click(grid, QPoint(twipsToPixels(300), twipsToPixels(400))), grid);
    EXPECT_TRUE(months->isHidden());
    userInput::click(page().ctl<Label>("lblMonth"));
    // A point near the page's bottom-left corner lies outside the grid and lands on the page.
    EXPECT_EQ(userInput::click(&page(), QPoint(5, page().height() - 3)), &page());  // outside the grid
    EXPECT_TRUE(months->isHidden());
    // Closing the list this way must not change the shown month.
    EXPECT_EQ(gMonth, 12);

    userInput::click(page().ctl<Label>("lblMonth"));
    pick("lstYear", "2030");
    EXPECT_TRUE(years->isHidden());
    EXPECT_FALSE(months->isHidden()) << "picking a year leaves the month list open";
    EXPECT_EQ(page().ctl<Label>("lblYear")->text(), "2030");
    EXPECT_EQ(page().ctl<Label>("lblMonth")->text(), "December");
}

TEST_F(CalendarTest, OpensWithoutTheMonthsFile) {
    // The fixture's folder must hold months.txt for the removal to succeed. Without that file, the
    // lists must still be filled.
    ASSERT_TRUE(QFile::remove(folder.file("months.txt")));
    openCalendar();
    auto* months = page().ctl<QListWidget>("lstMonth");
    ASSERT_EQ(months->count(), 12);
    EXPECT_EQ(months->item(0)->text(), "January");
    EXPECT_EQ(months->item(11)->text(), "December");
    // The year list keeps its full 151 entries when the months file is gone.
    EXPECT_EQ(page().ctl<QListWidget>("lstYear")->count(), 151);
}

// option(2) returns to the intro form and unloads the calendar page. Reopening it starts on
// today's month again, not on January 2027 where it was left.
TEST_F(CalendarTest, BackToMainReleasesThePageAndTheNextOpeningStartsOnToday) {
    openCalendar();
    option(0);
    option(2);
    EXPECT_FALSE(platform::forms::isLoaded("frmReminders"));
    EXPECT_TRUE(frmIntro().isShown());
    openCalendar();
    EXPECT_EQ(page().ctl<Label>("lblMonth")->text(), "December");
}

TEST_F(CalendarTest, TipsFollowTheSetting) {
    openCalendar();
    // With tips on, the day labels, the day lists and the option labels each carry their own text.
    EXPECT_EQ(page().dayLabel(20)->toolTip(), "Click to add or edit events for this date");
    EXPECT_EQ(page().dayList(20)->toolTip(), "Click on an event for more details");
    EXPECT_EQ(page().ctl<Label>("lblOptions", 1)->toolTip(), "Go back one month");
    option(2);
    // Triggering this menu item turns the tips off. After reopening, no widget on the page may
    // carry a tip.
    menu("mnuToolTips(0)")->trigger();
    openCalendar();
    for (QObject* c : page().controls())
        if (auto* w = qobject_cast<QWidget*>(c)) { EXPECT_TRUE(w->toolTip().isEmpty()) << c->objectName().toStdString(); }
}

// ---------------------------------------------------------------- the pop-up

TEST_F(CalendarTest, PopUpTexts) {
    // Five rows cover each shape of pop-up text: untimed, null notes, empty notes and notes over
    // two lines.
    const QDate day(2026, 12, 8);
    addEvent(day, "Party");
    addEvent(day, "Party", "09:30:00");
    addEvent(day, "Dentist", "14:05:00", "Bring the card");
    addEvent(day, "Lunch", "15:00:00", "");
    addEvent(day, "Walk", {}, "Two lines\nof notes");
    openCalendar();
    // The text is the event, " - ", then the time as "h:mm am" with a space and a full stop, then
    // the notes. An untimed row leaves two spaces after the dash. Null notes become the stock
    // sentence, while empty notes add nothing after the time.
    const QStringList expected = {
        "Party -  No further information available.",  // untimed rows first, in the order added
        "Walk - Two lines\nof notes",
        "Party - 9:30 am. No further information available.",
        "Dentist - 2:05 pm. Bring the card",
        "Lunch - 3:00 pm. ",
    };
    auto* popup = page().notesBox();
    for (int line = 0; line < expected.size(); ++line) {
        // clickLine takes a day and a line in that day's list. The lines follow the list's sorted
        // order, not the order in which the rows were added.
        clickLine(8, line);
        EXPECT_FALSE(popup->isHidden());
        EXPECT_EQ(popup->toPlainText(), expected[line]) << line;
    }
    EXPECT_EQ(gSelectedDate, day);
    // gEventIDs holds one ID for each line of the chosen day.
    EXPECT_EQ(gEventIDs.size(), 5);
}

// An event or notes written right to left stay in their place in the line:
// the time after the event, the notes after the time, read left to right.
TEST_F(CalendarTest, RightToLeftEventsKeepTheirPlaceInTheirLines) {
    const QString event = QStringLiteral("موعد");  // "appointment"
    const QString notes = QStringLiteral("שולחן 12");  // "table 12"
    const auto seen = seenRightToLeft;
    const QDate day(2026, 12, 10);
    // The same right-to-left event is added both timed and untimed, so each line layout is
    // checked.
    addEvent(day, event, "21:15:00", notes);
    addEvent(day, event, {}, notes);
    openCalendar();

    platform::ListBox* list = page().dayList(cellOf(10));
    ASSERT_EQ(list->ListCount(), 2);
    // The untimed line comes first and keeps its spaces on both sides of the event.
    EXPECT_EQ(visualText(list->List(0), list->font()), " " + seen(event) + " ");
    // The time stays to the right of the event when the line is laid out.
    EXPECT_EQ(visualText(list->List(1), list->font()), " " + seen(event) + " 9:15pm");

    const struct {
        int line;
        QString shown;
    } popups[] = {
        {0, seen(event) + " - 12 " + seen(QStringLiteral("שולחן"))},
        {1, seen(event) + " - 9:15 pm. 12 " + seen(QStringLiteral("שולחן"))},
    };
    for (const auto& c : popups) {
        SCOPED_TRACE(c.line);
        clickLine(10, c.line);
        QTextEdit* popup = page().notesBox();
        const QTextBlock line = popup->document()->firstBlock();
        // visualText reads a block's laid-out order, so the block must be laid out before it is
        // read.
        popup->document()->documentLayout()->blockBoundingRect(line);  // laid out as it is drawn
        EXPECT_EQ(visualText(line), c.shown);
    }
}

// Two rows match in name and time and differ only in their notes.
TEST_F(CalendarTest, PopUpShowsTheLineClickedAmongEqualTimes) {
    const QDate day(2026, 12, 9);
    addEvent(day, "Same", "10:00:00", "first");
    addEvent(day, "Same", "10:00:00", "second");
    openCalendar();
    clickLine(9, 1);
    EXPECT_EQ(page().notesBox()->toPlainText(), "Same - 10:00 am. second");
    clickLine(9, 0);
    EXPECT_EQ(page().notesBox()->toPlainText(), "Same - 10:00 am. first");
}

// A line chosen with the arrow keys shows its pop-up as a click on it does.
TEST_F(CalendarTest, ArrowKeysChooseALineAsAClickDoes) {
    const QDate day(2026, 12, 10);
    addEvent(day, "Call", "09:00:00");
    addEvent(day, "Dentist", "14:05:00", "Bring the card");
    addEvent(QDate(2026, 12, 11), "Gym", "18:00:00");
    openCalendar();
    auto* popup = page().notesBox();
    clickLine(10, 0);
    ASSERT_EQ(popup->toPlainText(), "Call - 9:00 am. No further information available.");
    userInput::press(page().dayList(cellOf(10)), Qt::Key_Down);
    EXPECT_FALSE(popup->isHidden());
    EXPECT_EQ(popup->toPlainText(), "Dentist - 2:05 pm. Bring the card");
    EXPECT_EQ(gEventIDs.size(), 2);

    // A click inside the pop-up closes it.
    userInput::click(popup->viewport());
    ASSERT_TRUE(popup->isHidden());
    userInput::press(page().dayList(cellOf(10)), Qt::Key_Up);
    EXPECT_FALSE(popup->isHidden()) << "the chosen line shows its pop-up again";
    EXPECT_EQ(popup->toPlainText(), "Call - 9:00 am. No further information available.");

    // Another day's list answers its own keys.
    clickLine(11, 0);
    EXPECT_EQ(popup->toPlainText(), "Gym - 6:00 pm. No further information available.");
    EXPECT_EQ(gSelectedDate, QDate(2026, 12, 11));
    // A key in the 10th's list, pressed while the 11th is chosen, makes the 10th the chosen date
    // again. The pop-up then shows its line.
    userInput::press(page().dayList(cellOf(10)), Qt::Key_Down);
    EXPECT_EQ(popup->toPlainText(), "Dentist - 2:05 pm. Bring the card");
    EXPECT_EQ(gSelectedDate, day);
}

// The placement depends on the weekday and the row. Wednesday opens to the right, Friday opens to
// the left, and the sixth row opens above.
TEST_F(CalendarTest, PopUpPlacementAndClosing) {
    addEvent(QDate(2026, 12, 2), "Wed");  // row 0, Wednesday
    addEvent(QDate(2026, 12, 4), "Fri");  // row 0, Friday
    addEvent(QDate(2026, 5, 31), "Row 6");
    openCalendar();
    // The page is set to its design size so that the fixed twip offsets in the checks hold.
    page().resize(twipsToPixels(10515), twipsToPixels(7740));  // the design size
    auto* popup = page().notesBox();
    auto* grid = page().ctl<QWidget>("picReminders");
    // The lists lie inside the grid, so the grid's offset is added to get page coordinates. The
    // 30-twip margins absorb pixel rounding.
    auto pageX = [&](QWidget* list) { return pixelsToTwips(list->x() + grid->x()); };
    auto pageY = [&](QWidget* list) { return pixelsToTwips(list->y() + grid->y()); };

    clickLine(2, 0);
    QWidget* list = page().dayList(cellOf(2));
    EXPECT_NEAR(pixelsToTwips(popup->x()), pageX(list) + pixelsToTwips(list->width()) / 2, 30) << "from the list's middle";
    EXPECT_NEAR(pixelsToTwips(popup->y()), pageY(list) + pixelsToTwips(list->height()) + 100, 30) << "below";

    clickLine(4, 0);
    list = page().dayList(cellOf(4));
    EXPECT_NEAR(pixelsToTwips(popup->x()), pageX(list) - pixelsToTwips(popup->width()) / 2 - 1000, 30) << "to the left";

    // May 2026 starts in cell 5, so the 31st lands in cell 35, on the sixth row.
    showMonth(2026, 5);
    clickLine(31, 0);
    list = page().dayList(cellOf(31));
    EXPECT_NEAR(pixelsToTwips(popup->y()), pageY(list) - pixelsToTwips(popup->height()) - 150, 30) << "above";

    // Left and right clicks close it; the middle button does not.
    userInput::clickWith(Qt::MiddleButton, popup->viewport(), popup->viewport()->rect().center());
    EXPECT_FALSE(popup->isHidden());
    userInput::clickWith(Qt::RightButton, popup->viewport(), popup->viewport()->rect().center());
    EXPECT_TRUE(popup->isHidden());
    clickLine(31, 0);
    userInput::click(popup->viewport());
    EXPECT_TRUE(popup->isHidden());
    // A month change closes it too.
    clickLine(31, 0);
    // The pop-up is open here when the month changes.
    option(0);
    EXPECT_TRUE(popup->isHidden());
}

// ---------------------------------------------------------------- pointer feedback

struct MarkerCase {
    // The number of events of the day whose list the pointer is over.
    int events;
    int y;           // twips in the list
    int expected;    // marker top below the list's top; -1 hidden, -2 unchanged
};

// The marker's top comes from fixed bands of the pointer's height, with hidden and unchanged
// cases, for lists of one to six lines.
TEST_F(CalendarTest, HoverMarkerFollowsFixedBands) {
    const int days[] = {1, 2, 3, 4, 5, 6};
    for (int n : days)
        for (int k = 0; k < n; ++k) addEvent(QDate(2026, 12, n), QString("E%1").arg(k), QString("1%1:00:00").arg(k));
    openCalendar();
    // The pointer within the list's height; the bands below it are reached
    // only by dragging, and are in the band table's test.
    const MarkerCase cases[] = {
        {1, 150, 60}, {1, 210, -1}, {2, 300, 270}, {2, 435, -1}, {3, 500, 480}, {3, 420, -2}, {6, 600, 480},
    };
    auto* marker = page().ctl<QWidget>("picSelect");
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(QString("%1 events, y %2").arg(c.events).arg(c.y).toStdString());
        platform::ListBox* list = page().dayList(cellOf(c.events));
        // From a known state: beside line 1.
        pointAt(list->viewport(), 100);
        ASSERT_FALSE(marker->isHidden());
        pointAt(list->viewport(), c.y);
        if (c.expected == -1) {
            EXPECT_TRUE(marker->isHidden());
        } else {
            // The unchanged case expects the top of 60 that the point at 100 set.
            const int top = c.expected == -2 ? 60 : c.expected;
            EXPECT_FALSE(marker->isHidden());
            // The marker's top sits at the band's offset below the list's top. Its left edge sits
            // 20 twips in from the list's left, and its size is fixed at 55 by 150 twips.
            EXPECT_EQ(marker->y(), twipsToPixels(pixelsToTwips(list->y()) + top));
            EXPECT_EQ(marker->x(), twipsToPixels(pixelsToTwips(list->x()) + 20));
            EXPECT_EQ(marker->size(), QSize(twipsToPixels(55), twipsToPixels(150)));
        }
    }
    // Moving to the page's top-left corner hides the marker.
    userInput::moveOver(&page(), QPoint(2, 2));
    EXPECT_TRUE(marker->isHidden());
}

TEST_F(CalendarTest, MonthAndYearLabelsAndDayNumbersLightUp) {
    openCalendar();
    auto* month = page().ctl<Label>("lblMonth");
    auto* year = page().ctl<Label>("lblYear");
    userInput::moveOver(month);
    // The month label under the pointer takes the highlight colours, while the year label keeps
    // the plain ones.
    EXPECT_EQ(month->backColor(), 0xDDEBF3u);
    EXPECT_EQ(month->foreColor(), 0x000000u);
    EXPECT_EQ(year->backColor(), 0x808000u);
    userInput::moveOver(year);
    EXPECT_EQ(year->backColor(), 0xDDEBF3u);
    // Moving onto the year label moves the highlight there and gives the month label back its
    // plain colours.
    EXPECT_EQ(month->backColor(), 0x808000u);
    EXPECT_EQ(month->foreColor(), 0xFFFFFFu);
    // Leaving both labels for the page's bottom-left corner returns the year label to its plain
    // colours.
    EXPECT_EQ(userInput::moveOver(&page(), QPoint(5, page().height() - 3)), &page());
    EXPECT_EQ(year->backColor(), 0x808000u);
    EXPECT_EQ(year->foreColor(), 0xFFFFFFu);

    userInput::moveOver(page().dayLabel(10));
    // The day number under the pointer gets backStyle 1. Only one day at a time keeps it, and the
    // grid's free area clears it.
    EXPECT_EQ(page().dayLabel(10)->backStyle(), 1);
    userInput::moveOver(page().dayLabel(11));
    EXPECT_EQ(page().dayLabel(10)->backStyle(), 0);
    EXPECT_EQ(page().dayLabel(11)->backStyle(), 1);
    auto* grid = page().ctl<QWidget>("picReminders");
    EXPECT_EQ(userInput::moveOver(grid, QPoint(twipsToPixels(300), twipsToPixels(400))), grid);
    EXPECT_EQ(page().dayLabel(11)->backStyle(), 0);

    userInput::moveOver(page().ctl<Label>("lblOptions", 0));
    // The option labels light up in two ways: option 0 changes its text colour and option 2 its
    // back style.
    EXPECT_EQ(page().ctl<Label>("lblOptions", 0)->foreColor(), 0x418CD1u);
    userInput::moveOver(page().ctl<Label>("lblOptions", 2));
    EXPECT_EQ(page().ctl<Label>("lblOptions", 2)->backStyle(), 1);
}

// ---------------------------------------------------------------- layout

TEST_F(CalendarTest, ResizeScalesTheGridAndCutsThePictureAtTheLastRow) {
    // One event lets the test check the lines and the pop-up across a resize.
    addEvent(QDate(2026, 12, 3), "Event");
    openCalendar();
    page().resize(twipsToPixels(10515), twipsToPixels(7740));
    clickLine(3, 0);
    platform::ListBox* list = page().dayList(cellOf(3));
    const QSize before = list->size();
    const QFont font = list->font();
    // The resize doubles the width and adds half the height. Each list scales with it to within 2
    // pixels, while the font stays the same.
    page().resize(page().width() * 2, page().height() * 3 / 2);
    EXPECT_TRUE(page().notesBox()->isHidden()) << "a resize closes the pop-up";
    EXPECT_NEAR(list->width(), before.width() * 2, 2);
    EXPECT_NEAR(list->height(), before.height() * 3 / 2, 2);
    EXPECT_EQ(list->font(), font);
    EXPECT_EQ(dayLines(3), QStringList{" Event "}) << "the lines stay";
    // The upper grid lines span the whole page (a fraction of 1).
    EXPECT_NEAR(page().ctl<QWidget>("shpHLine", 0)->width(), page().width(), 1);
    auto* grid = page().ctl<QWidget>("picReminders");
    auto* saturday = page().ctl<QWidget>("Label2", 6);
    // The grid reaches to the right edge of the last weekday header, Label2(6).
    EXPECT_EQ(grid->width(), saturday->x() + saturday->width());
    EXPECT_EQ(grid->height(), page().ctl<QWidget>("shpHLine", 4)->y()) << "December 2026 has five rows";

    // After a month change the proportions still hold.
    showMonth(2026, 8);
    page().resize(page().width() - 10, page().height());
    EXPECT_EQ(grid->height(), page().ctl<QWidget>("shpHLine", 5)->y()) << "six rows";
    showMonth(2026, 2);
    page().resize(page().width() + 10, page().height());
    EXPECT_EQ(grid->height(), page().ctl<QWidget>("shpHLine", 3)->y()) << "four rows";
}

// While the main window is minimised, a resize leaves the list sizes alone and keeps the pop-up
// open.
TEST_F(CalendarTest, MinimisedMainWindowLeavesTheLayoutAndThePopUp) {
    addEvent(QDate(2026, 12, 3), "Event");
    openCalendar();
    clickLine(3, 0);
    const QSize listSize = page().dayList(cellOf(3))->size();
    mdiAlmanor().setWindowStateVb(MdiAlmanor::Minimized);
    page().resize(page().width() + 300, page().height() + 300);
    EXPECT_FALSE(page().notesBox()->isHidden());
    EXPECT_EQ(page().dayList(cellOf(3))->size(), listSize);
    // The main window's state is set back to Normal at the end.
    mdiAlmanor().setWindowStateVb(MdiAlmanor::Normal);
}

}  // namespace

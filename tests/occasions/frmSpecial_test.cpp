// The special occasions page: the month lists and what moves them, the
// details of an entry, photos, the options and their panels.

#include "occasionsTest.h"

#include "captions.h"
#include "shared/modMouseMove.h"
#include "shared/peopleOrder.h"
#include "visualText.h"

#include <QAbstractTextDocumentLayout>
#include <QCalendarWidget>
#include <QFile>
#include <QTextBlock>
#include <sqlite3.h>
#include <tuple>

namespace {

// Prompt the birthday details box shows while no birthday is chosen. Two tests compare against it:
// one on opening, one after focus moves without a choice.
const QString kBirthClick = "Click on a name (above) for more birthday details";

// With today at 14 December 2026, only the five December-style rows are candidates. Cy falls in
// March, and Dee's lowercase month matches no month name, so three birthdays are listed.
TEST_F(OccasionsTest, OpensOnTodaysMonthWithItsLists) {
    addBirthday("Kim", "December", "20", "1990");
    addBirthday("Ann", "December", "5", QVariant());
    addBirthday("Bob", "December", "15", "1980");
    addBirthday("Cy", "March", "3", "1970");
    addBirthday("Dee", "december", "1", "1970");  // not a month name as written
    FrmSpecial& p = openPage();

    EXPECT_EQ(p.windowTitle(), "Special Events ");
    EXPECT_EQ(calendarDate(), QDate(2026, 12, 14));
    // The list runs by day, not in the order the rows were added: Ann 5, Bob 15, Kim 20. A
    // one-digit day is padded to two places, so 5 gives "December  5" with two spaces. Ann's
    // missing year does not drop her from the list.
    EXPECT_EQ(birthdays(), QStringList({"December  5 - Ann Lee", "December 15 - Bob Lee", "December 20 - Kim Lee"}));
    EXPECT_EQ(page().ctl<QLabel>("lblBirthdays")->text(), "December birthdays");
    EXPECT_EQ(details("txtBDetails"), kBirthClick);
    EXPECT_TRUE(visible("txtBDetails"));
    // The birthday panel's shape is filled (back style 1) because the month has birthdays. The
    // anniversary panel below is left at 0 with its details hidden.
    EXPECT_EQ(page().ctl<platform::Shape>("shpBirth")->backStyle(), 1);
    // No couples at all.
    EXPECT_EQ(anniversaries(), QStringList{"No anniversaries this month"});
    EXPECT_EQ(page().ctl<QLabel>("lblAnn")->text(), "December anniversaries");
    EXPECT_FALSE(visible("txtADetails"));
    EXPECT_EQ(page().ctl<platform::Shape>("shpAnn")->backStyle(), 0);

    EXPECT_EQ(yearBox()->currentText(), "2026");
    // The 151 years run from 1900 through 2050. Later tests show 1850 clamped to 1900, and 1899
    // and 2051 refused as typed years.
    EXPECT_EQ(yearBox()->count(), 151);
    // Month labels are counted from zero, so 11 is December. Only the shown month's label is
    // highlighted, in white, while the others keep the darker colour checked on the next line.
    EXPECT_EQ(highlightedMonths(), QList<int>{11});
    EXPECT_EQ(page().ctl<platform::Label>("lblMonth", 11)->foreColor(), 0xFFFFFFu);
    EXPECT_EQ(page().ctl<platform::Label>("lblMonth", 0)->foreColor(), 0x4080u);
    for (const char* panel : {"fraCalendar", "fraPrint", "fraFamous", "fraDatabase"}) EXPECT_FALSE(visible(panel));
}

// The page opens on today with nothing chosen, though a list takes the focus
// (and with it a current entry); a click or an arrow key chooses.
TEST_F(OccasionsTest, DetailsWaitForTheUsersChoice) {
    const qint64 kim = addBirthday("Kim", "December", "20", "1990");
    addBirthday("Bob", "December", "5", "1980");
    // Only Kim has a photo, so the photo box can show only after Kim is chosen.
    givePicture(QString("PeoplePics/%1.bmp").arg(kim));
    addCouple("Ann", "Tom", "December", "6", "2001");
    openPage();
    settle();
    const auto nothingChosen = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(calendarDate(), QDate(2026, 12, 14));
        // Size 14 is the emphasis a chosen birthday's day gets on the calendar. Any other size
        // means no day is emphasised yet.
        EXPECT_NE(calendar()->activeDayFontSize(), 14) << "no day emphasised";
        EXPECT_EQ(details("txtBDetails"), kBirthClick);
        EXPECT_EQ(details("txtADetails"), "Click on a couple (above) for more anniversary details");
        EXPECT_EQ(heading("txtBirthInfo"), "Birthday details for...");
        EXPECT_EQ(heading("txtAnnInfo"), "Anniversary details for...");
        EXPECT_FALSE(visible("picPerson"));
        // The global IDs that hand the chosen person and couple to other pages stay zero until the
        // user chooses.
        EXPECT_EQ(gCurrentPeopleID, 0);
        EXPECT_EQ(gSpouse1ID, 0);
    };
    nothingChosen("opened");
    userInput::press(yearBox(), Qt::Key_Tab);
    nothingChosen("tabbing out of the year box");
    userInput::focus(list("lstBirthdays"));
    nothingChosen("the birthdays list focused");
    userInput::press(Qt::Key_Tab);
    userInput::focus(list("lstAnn"));
    nothingChosen("the anniversaries list focused");

    // The arrow keys choose in the list that has the focus: the first Down
    // chooses the first entry, the next one the second.
    userInput::press(list("lstBirthdays"), Qt::Key_Down);
    // The first Down lands on Bob because the list is ordered by day: Bob's 5 comes before Kim's
    // 20.
    EXPECT_EQ(heading("txtBirthInfo"), "Birthday details for Bob...");
    userInput::press(Qt::Key_Down);
    EXPECT_EQ(heading("txtBirthInfo"), "Birthday details for Kim...");
    EXPECT_EQ(gCurrentPeopleID, kim);
    // Choosing Kim moves the calendar to her day, 20 December, and brings up her photo.
    EXPECT_EQ(calendarDate(), QDate(2026, 12, 20));
    EXPECT_TRUE(visible("picPerson"));
    // Up moves back within the same list. The focus stays on the birthdays list after the Down
    // keys.
    userInput::press(Qt::Key_Up);
    EXPECT_EQ(heading("txtBirthInfo"), "Birthday details for Bob...");
    // Anniversary entries are not padded like birthday entries: day 6 reads "December 6", not
    // "December  6".
    pick("lstAnn", "December 6 - Ann and Tom");
    // When both spouses share the last name "Lee", the heading names it once, after both first
    // names, and ends in "...".
    EXPECT_EQ(heading("txtAnnInfo"), "Anniversary details for Ann and Tom Lee...");
}

// The calendar as drawn: white weekday headings on the orange band, and a
// chosen birthday's day in large dark red, not in the selection's colours.
TEST_F(OccasionsTest, CalendarDrawsWhiteHeadingsAndTheChosenDayInDarkRed) {
    addBirthday("Kim", "December", "20", "1990");
    openPage();
    // Option 1 opens the calendar panel. The grid has to be on screen before it can be grabbed and
    // measured.
    option(1);
    pick("lstBirthdays", "December 20 - Kim Lee");
    settle();
    // The lookup uses the object name that Qt gives the calendar widget's internal table view.
    auto* grid = calendar()->findChild<QAbstractItemView*>("qt_calendar_calendarview");
    ASSERT_NE(grid, nullptr);
    const QImage drawn = grid->viewport()->grab().toImage();
    const QAbstractItemModel* cells = grid->model();
    const auto pixelsOf = [&](const QModelIndex& cell, const std::function<bool(QColor)>& wanted) {
        // Each cell is shrunk by one pixel on every side, so grid lines between cells are not
        // counted as ink.
        const QRect r = grid->visualRect(cell).adjusted(1, 1, -1, -1);
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += wanted(QColor(drawn.pixel(x, y))) ? 1 : 0;
        return n;
    };
    const auto nearWhite = [](QColor c) { return c.red() > 235 && c.green() > 235 && c.blue() > 235; };
    const auto dark = [](QColor c) { return c.red() < 80 && c.green() < 80 && c.blue() < 80; };
    // Row 0 of the calendar model holds the weekday headings. Each one must show some white ink
    // and no dark ink.
    for (int column = 0; column < cells->columnCount(); ++column) {
        const QModelIndex heading = cells->index(0, column);
        SCOPED_TRACE(heading.data().toString().toStdString());
        EXPECT_GT(pixelsOf(heading, nearWhite), 3) << "the heading's letter is white";
        EXPECT_EQ(pixelsOf(heading, dark), 0);
    }
    QModelIndex chosen;
    // Starting at row 1 skips the headings. The outer loop stops at the first row where a cell
    // reads 20.
    for (int row = 1; row < cells->rowCount() && !chosen.isValid(); ++row)
        for (int column = 0; column < cells->columnCount(); ++column)
            if (cells->index(row, column).data().toInt() == 20) chosen = cells->index(row, column);
    ASSERT_TRUE(chosen.isValid());
    EXPECT_EQ(chosen.data(Qt::FontRole).value<QFont>().pointSizeF(), 14);
    const auto darkRed = [](QColor c) { return c.red() > 150 && c.green() < 40 && c.blue() < 40; };
    // Thirty dark red pixels demands a solid glyph, not a thin or dotted outline.
    EXPECT_GT(pixelsOf(chosen, darkRed), 30) << "the day's number is dark red, whole (not cut to dots)";
    EXPECT_EQ(pixelsOf(chosen, nearWhite), 0) << "not white";
    // A blue tint more than 60 above red would be the selection colour showing through behind the
    // chosen day.
    EXPECT_EQ(pixelsOf(chosen, [](QColor c) { return c.blue() > c.red() + 60; }), 0) << "not on blue";
}

// On a database file that cannot be written the program starts and says so
// once, naming the file; the page lists the month's couples, one of them with
// its day left as empty text, which cannot be turned into Null there.
TEST_F(OccasionsTest, ListsTheMonthsCouplesFromAFileThatCannotBeWritten) {
    addCouple("Ann", "Tom", "December", "20", "2001");
    // Hal and Ida's day is stored as empty text rather than Null, which the next test turns into
    // Null when the file can be written.
    addCouple("Hal", "Ida", "December", "", "2000");
    ASSERT_TRUE(startProgram());  // a run the file has seen before
    kinfolio::stop();
    const ReadOnlyFile readOnly(folder.database());
    if (!readOnly.applied()) GTEST_SKIP() << "the database file cannot be made read-only here";
    // The dialog record is cleared here, so only messages raised from this point on are counted.
    dlg::clear();

    openPage();
    // The empty day gives "December  - " and sorts ahead of day 20, even though the read-only file
    // keeps the empty text.
    EXPECT_EQ(anniversaries(), (QStringList{"December  - Hal and Ida", "December 20 - Ann and Tom"}));
    pick("lstAnn", "December 20 - Ann and Tom");
    EXPECT_EQ(heading("txtAnnInfo"), "Anniversary details for Ann and Tom Lee...");
    // The program is stopped before the check, so a second warning raised while closing would also
    // be caught. Exactly one message is expected.
    kinfolio::stop();
    EXPECT_EQ(dlg::texts(), QStringList{cannotBeWrittenMessage(folder.database())});
}

TEST_F(OccasionsTest, MonthLabelsCalendarAndScrollingMoveTheLists) {
    addBirthday("Cy", "March", "3", "1970");
    addBirthday("Mo", "May", "31", "1970");
    addCouple("Ann", "Tom", "June", "5", "2001");
    openPage();

    // Label 2 is March. A month label moves the calendar to the 1st of that month in the shown
    // year.
    monthLabel(2);
    EXPECT_EQ(calendarDate(), QDate(2026, 3, 1));
    EXPECT_EQ(birthdays(), QStringList{"March  3 - Cy Lee"});
    EXPECT_EQ(anniversaries(), QStringList{"No anniversaries this month"});
    EXPECT_EQ(highlightedMonths(), QList<int>{2});

    // The user picks a day in the calendar.
    monthLabel(4);
    option(1);
    // Clicking 31 May picks the day directly on the calendar. The lists stay on May.
    clickCalendarDay(31);
    EXPECT_EQ(birthdays(), QStringList{"May 31 - Mo Lee"});
    EXPECT_EQ(highlightedMonths(), QList<int>{4});
    // Scrolling a month on keeps the day where the month has it.
    clickNextMonth();
    // June has no 31st, so scrolling on from 31 May lands on 30 June, the last day June has.
    EXPECT_EQ(calendarDate(), QDate(2026, 6, 30));
    EXPECT_EQ(anniversaries(), QStringList{"June 5 - Ann and Tom"});
    EXPECT_EQ(birthdays(), QStringList{"No birthdays this month"});
    // June has no birthdays, so the birthday details box is hidden rather than showing the click
    // prompt.
    EXPECT_FALSE(visible("txtBDetails"));
    EXPECT_EQ(page().ctl<QLabel>("lblBirthdays")->text(), "June birthdays");
    EXPECT_EQ(yearBox()->currentText(), "2026");

    // Every label reaches its month.
    for (int m = 0; m < 12; ++m) {
        monthLabel(m);
        // Each label goes to day 1 of its month. Month numbers run one above the label index.
        EXPECT_EQ(calendarDate(), QDate(2026, m + 1, 1));
        EXPECT_EQ(page().month(), occasions::monthName(m + 1));
        EXPECT_EQ(highlightedMonths(), QList<int>{m});
    }
    // The calendar keeps to its years.
    calendar()->setValue(QDateTime(QDate(1850, 1, 1), QTime()));
    // 1850 lies below the calendar's first year, so the date is held at 1 January 1900.
    EXPECT_EQ(calendarDate(), QDate(1900, 1, 1));
}

TEST_F(OccasionsTest, YearBoxKeepsTheListsAndWorksTheDetailsOutAgain) {
    // Today is moved to 10 March 2025, so the day counts below are taken from that date.
    now = QDateTime(QDate(2025, 3, 10), QTime(9, 0));
    addBirthday("Kim", "March", "5", "1990");
    addBirthday("Bob", "March", "11", "1990");
    openPage();
    pick("lstBirthdays", "March  5 - Kim Lee");
    // 5 March is 5 days before 10 March.
    EXPECT_EQ(details("txtBDetails").section('\n', 0, 0), "Kim's birthday was 5 days ago.");
    pick("lstBirthdays", "March 11 - Bob Lee");
    EXPECT_EQ(details("txtBDetails").section('\n', 0, 0), "Bob's birthday is tomorrow!");
    pick("lstBirthdays", "March  5 - Kim Lee");

    // The year changes but the month stays March. The calendar goes straight to the chosen
    // birthday's day, 5, in the new year.
    pickYear(2026);
    EXPECT_EQ(calendarDate(), QDate(2026, 3, 5)) << "on to the chosen birthday";
    EXPECT_EQ(chosen("lstBirthdays"), "March  5 - Kim Lee") << "same month: the list and its choice stay";
    // The count still runs from the real today, 10 March 2025. It is 365 days to 10 March 2026,
    // less 5 days back to the 5th, giving 360.
    EXPECT_EQ(details("txtBDetails").section('\n', 0, 0), "Kim's birthday in 2026 is 360 days away.");
    EXPECT_EQ(yearBox()->currentText(), "2026");

    // A year that is not one of the calendar's gives way to the shown year.
    for (const char* typed : {"abc", "1899", "2051", "20.5", ""}) {
        typeYear(typed);
        monthLabel(3);
        // Label 3 is April. It opens in 2026 whatever was typed.
        EXPECT_EQ(calendarDate(), QDate(2026, 4, 1)) << typed;
        EXPECT_EQ(yearBox()->currentText(), "2026") << typed;
    }
    // 2030 lies inside the range, so the next month label takes it: 1 February 2030.
    typeYear("2030");
    monthLabel(1);
    EXPECT_EQ(calendarDate(), QDate(2030, 2, 1));
}

TEST_F(OccasionsTest, DaysToGoAroundToday) {
    struct Case {
        const char* first;
        const char* day;
        const char* line;
    } cases[] = {
        {"Al", "20", "Al's birthday is 6 days away."},   {"Bo", "15", "Bo's birthday is tomorrow!"},
        {"Cy", "14", "Cy's birthday is today!"},         {"Di", "13", "Di's birthday was yesterday."},
        {"Ed", "1", "Ed's birthday was 13 days ago."},
    };
    for (const Case& c : cases) addBirthday(c.first, "December", c.day, "1990");
    openPage();
    for (const Case& c : cases) {
        const QString entry = occasions::birthdayLine("December", c.day, c.first, "Lee");
        pick("lstBirthdays", entry);
        EXPECT_EQ(details("txtBDetails").section('\n', 0, 0), c.line);
        // Each choice moves the calendar to that birthday's own day in December 2026.
        EXPECT_EQ(calendarDate(), QDate(2026, 12, QString(c.day).toInt()));
        EXPECT_EQ(calendar()->activeDayFontSize(), 14);
        EXPECT_EQ(calendar()->activeDayForeColor(), 192u);
    }
    pickYear(2027);
    pick("lstBirthdays", "December 20 - Al Lee");
    // Another year's count still starts from 14 December 2026. It is 365 days to 14 December 2027
    // plus 6 to the 20th, giving 371.
    EXPECT_EQ(details("txtBDetails").section('\n', 0, 0), "Al's birthday in 2027 is 371 days away.");
    pickYear(2025);
    pick("lstBirthdays", "December  1 - Ed Lee");
    // Going back, 1 December 2025 to 1 December 2026 is 365 days, and 13 more reach the 14th,
    // giving 378.
    EXPECT_EQ(details("txtBDetails").section('\n', 0, 0), "Ed's birthday in 2025 was 378 days ago.");
    // A change of month ends the emphasis.
    monthLabel(0);
    // January's label drops the emphasis: the day goes back to size 10 and colour 0.
    EXPECT_EQ(calendar()->activeDayFontSize(), 10);
    EXPECT_EQ(calendar()->activeDayForeColor(), 0u);
}

TEST_F(OccasionsTest, AgesPronounsAndMissingParts) {
    struct Case {
        const char* first;
        const char* day;
        QVariant year;
        QVariant gender;
        const char* ageLine;
    } cases[] = {
        {"Al", "14", "1996", "Male", "He was born in 1996 and is currently 30 years old."},
        {"Bo", "15", "1996", "Female", "She was born in 1996 and is currently 29 years old."},
        {"Cy", "13", "2025", "Other", "Cy was born in 2025 and is currently 1 year old."},
        {"Di", "16", "2025", QVariant(), "Di was born in 2025 and is currently less than 1 year old."},
        {"Ed", "2", "2027", "Male", ""},  // born in a later year: no age line
        {"Fay", "4", "2028", "Female", ""},
        {"Flo", "3", QVariant(), "Female", ""},
    };
    for (const Case& c : cases) addBirthday(c.first, "December", c.day, c.year, {{"Gender", c.gender}});
    // Gus has no day at all, and so gets no countdown line.
    const qint64 noDay = addBirthday("Gus", "December", QVariant(), "1990");
    openPage();
    for (const Case& c : cases) {
        pick("lstBirthdays", occasions::birthdayLine("December", c.day, c.first, "Lee"));
        // Section 1 onward is everything after the countdown line. An empty expected text means
        // the details hold no age line.
        EXPECT_EQ(details("txtBDetails").section('\n', 1), c.ageLine) << c.first;
        EXPECT_EQ(heading("txtBirthInfo"), QString("Birthday details for %1...").arg(c.first));
    }
    // A person without a day: no count, the heading and the calendar stay.
    const QDate before = calendarDate();
    pick("lstBirthdays", "December  - Gus Lee");
    EXPECT_EQ(details("txtBDetails"), "No further information available");
    // Flo was the last person chosen in the loop. Gus has no day, so he leaves the heading and the
    // calendar as they were.
    EXPECT_EQ(heading("txtBirthInfo"), "Birthday details for Flo...");
    EXPECT_EQ(calendarDate(), before);
    // Even without a day, choosing Gus still hands him on as the current person.
    EXPECT_EQ(gCurrentPeopleID, noDay);
}

// A first name written right to left keeps its place at the head of each
// detail line, which reads left to right like the rest of the page.
TEST_F(OccasionsTest, RightToLeftNameKeepsItsPlaceInTheDetails) {
    const QString david = QStringLiteral("דוד");
    addBirthday(david, "December", "20", "2003", {{"Gender", QVariant()}});
    openPage();
    pick("lstBirthdays", occasions::birthdayLine("December", "20", david, "Lee"));
    const QTextDocument* shown = page().ctl<QTextEdit>("txtBDetails")->document();
    // Asking for the last block's rectangle makes the layout run, so the visual order read below
    // matches what is drawn.
    shown->documentLayout()->blockBoundingRect(shown->lastBlock());  // laid out as it is drawn
    EXPECT_EQ(visualText(shown->firstBlock()), seenRightToLeft(david) + "'s birthday is 6 days away.");
    // Born 20 December 2003 and seen on 14 December 2026, David is 22, with his birthday 6 days
    // away. The missing gender puts his name where a pronoun would go.
    EXPECT_EQ(visualText(shown->lastBlock()), seenRightToLeft(david) + " was born in 2003 and is currently 22 years old.");
}

TEST_F(OccasionsTest, TwentyNinthOfFebruaryAndNineteenHundred) {
    // Today is 29 February 2028, a leap day, so Lea's birthday falls today.
    now = QDateTime(QDate(2028, 2, 29), QTime(9, 0));
    addBirthday("Lea", "February", "29", "1960");
    addBirthday("Old", "February", "29", "1900");
    openPage();
    pick("lstBirthdays", "February 29 - Lea Lee");
    EXPECT_EQ(details("txtBDetails"),
              "Lea's birthday is today!\nShe was born in 1960 and is currently 67 years old.");
    EXPECT_EQ(calendarDate(), QDate(2028, 2, 29));
    EXPECT_EQ(calendar()->activeDayFontSize(), 14);

    // Shown in a year without a 29 February: 28 February on the calendar,
    // the count to 1 March, no new emphasis.
    pickYear(2027);
    pick("lstBirthdays", "February 29 - Old Lee");
    // 2027 has no 29 February, so the calendar shows the 28th.
    EXPECT_EQ(calendarDate(), QDate(2027, 2, 28));
    // The count runs to 1 March 2027. From there to 1 March 2028 is 366 days, so back from 29
    // February 2028 it is 365.
    EXPECT_EQ(details("txtBDetails").section('\n', 0, 0), "Old's birthday in 2027 was 365 days ago.");
    // Born in 1900, she would be 128 by year alone, but 1 March 2028 has not come, so she is 127.
    EXPECT_EQ(details("txtBDetails").section('\n', 1), "She was born in 1900 and is currently 127 years old.");
    pickYear(1900);
    pick("lstBirthdays", "February 29 - Lea Lee");
    // 1900 is not a leap year, being a century year not divisible by 400, so the calendar again
    // falls back to 28 February.
    EXPECT_EQ(calendarDate(), QDate(1900, 2, 28));
    EXPECT_EQ(calendar()->activeDayFontSize(), 10);
    // The count runs to 1 March 1900. From there 128 years to 1 March 2028 hold 32 leap days (1904
    // to 2028), giving 46752, and one day less reaches 29 February 2028: 46751.
    EXPECT_EQ(details("txtBDetails").section('\n', 0, 0), "Lea's birthday in 1900 was 46751 days ago.");
}

TEST_F(OccasionsTest, TheAgeGoesUpOnTheFirstOfMarch) {
    // Midnight on 1 March 2028 is the first moment the leap-day age goes up.
    now = QDateTime(QDate(2028, 3, 1), QTime(0, 0));
    addBirthday("Lea", "February", "29", "1960");
    openPage();
    // Today is in March, so label 1 is needed to show February's list.
    monthLabel(1);
    pick("lstBirthdays", "February 29 - Lea Lee");
    EXPECT_EQ(details("txtBDetails"),
              "Lea's birthday was yesterday.\nShe was born in 1960 and is currently 68 years old.");
}

TEST_F(OccasionsTest, AnniversaryDetailsHeadingsAndTheCoupleHandedOn) {
    addCouple("Ann", "Tom", "December", "20", "2001");
    // These two spouses have different last names, Ray and Fox, which changes the heading's form.
    addCouple("Bea", "Cal", "December", "10", "2026", "Ray", "Fox");
    addCouple("Dot", "Eli", "December", "16", "2025");
    addCouple("Fay", "Gil", "December", "18", "2026");
    const qint64 noDay = addCouple("Hal", "Ida", "December", QVariant(), "2000");
    addCouple("Jo", "Ken", "December", "1", QVariant());
    openPage();
    ASSERT_EQ(anniversaries().size(), 6);
    // The couple with no day sorts first, as an empty day did in the read-only test.
    EXPECT_EQ(anniversaries().first(), "December  - Hal and Ida");
    EXPECT_EQ(details("txtADetails"), "Click on a couple (above) for more anniversary details");

    pick("lstAnn", "December 20 - Ann and Tom");
    EXPECT_EQ(heading("txtAnnInfo"), "Anniversary details for Ann and Tom Lee...");
    // Married in 2001, with 20 December still to come in 2026, they have been married 24 years,
    // not 25.
    EXPECT_EQ(details("txtADetails"), "Ann and Tom's anniversary is 6 days away.\n"
                                      "Their wedding was in 2001, and they've been married 24 years.");
    // The spouse IDs handed on for Ann and Tom are kept, to show that a later choice without a day
    // leaves them alone.
    const qint64 s1 = gSpouse1ID, s2 = gSpouse2ID;
    EXPECT_NE(s1, 0);

    pick("lstAnn", "December 10 - Bea and Cal");
    // With different last names, each spouse is named in full and the heading has no trailing
    // "...".
    EXPECT_EQ(heading("txtAnnInfo"), "Anniversary details for Bea Ray and Cal Fox");
    // A wedding in the current year reads "is in", and is under a year even though 10 December has
    // passed.
    EXPECT_EQ(details("txtADetails").section('\n', 1),
              "Their wedding is in 2026, and they've been married less than 1 year.");
    pick("lstAnn", "December 16 - Dot and Eli");
    // Married 16 December 2025, two days short of a year, they get "was in" with under a year.
    EXPECT_EQ(details("txtADetails").section('\n', 1),
              "Their wedding was in 2025, and they've been married less than 1 year.");
    pick("lstAnn", "December 18 - Fay and Gil");
    EXPECT_EQ(details("txtADetails"), "Fay and Gil's anniversary is 4 days away.\n")
        << "a wedding still to come this year has no years-married line";
    pick("lstAnn", "December 1 - Jo and Ken");
    // Jo and Ken have no wedding year, so only the countdown line shows, still ending in a
    // newline.
    EXPECT_EQ(details("txtADetails"), "Jo and Ken's anniversary was 13 days ago.\n");

    pick("lstAnn", "December 20 - Ann and Tom");
    pick("lstAnn", "December  - Hal and Ida");
    EXPECT_EQ(details("txtADetails"), "No further information available");
    // Choosing Hal and Ida, who have no day, leaves the IDs from Ann and Tom unchanged.
    EXPECT_EQ(gSpouse1ID, s1) << "a couple without a day is not handed on";
    EXPECT_EQ(gSpouse2ID, s2);
    (void)noDay;
}

TEST_F(OccasionsTest, EmptyAnniversaryTextsBecomeNullBeforeTheList) {
    addCouple("Ann", "Tom", "December", "", "");
    openPage();
    // Both texts are empty, so the line has no day, as in the read-only test.
    EXPECT_EQ(anniversaries(), QStringList{"December  - Ann and Tom"});
    auto db = folder.open();
    // Once the page is open, the empty day and year texts are stored as Null in the file.
    EXPECT_TRUE(db->scalar("SELECT AnnDate IS NULL AND AnnYear IS NULL FROM Ann").toBool());
}

TEST_F(OccasionsTest, PhotosPresentAbsentAndUnreadable) {
    const qint64 with = addBirthday("Pia", "December", "3", "1990");
    const qint64 broken = addBirthday("Rob", "December", "4", "1990");
    addBirthday("Sam", "December", "5", "1990");
    // A key past 16 bits still finds its couple and its photo.
    const qint64 couple = 70000;
    folder.open()->exec("UPDATE Ann SET AnnID = ? WHERE AnnID = ?",
                        {couple, addCouple("Ann", "Tom", "December", "6", "2001")});
    givePicture(QString("PeoplePics/%1.bmp").arg(with));
    // Rob's picture file is created, but with false, which this test treats as unreadable: his
    // photo box stays hidden.
    givePicture(QString("PeoplePics/%1.bmp").arg(broken), false);
    givePicture(QString("AnnPics/%1.bmp").arg(couple));
    openPage();
    auto* box = page().ctl<QWidget>("picPerson");
    auto* photo = page().ctl<platform::Image>("imgPerson");

    pick("lstBirthdays", "December  3 - Pia Lee");
    EXPECT_TRUE(visible("picPerson"));
    EXPECT_TRUE(photo->hasPicture());
    // The box is resized to the photo after it is fitted, so no empty margin shows.
    EXPECT_EQ(box->size(), photo->size()) << "the box shrinks to the fitted photo";
    EXPECT_FALSE(visible("picThemes"));

    for (const char* entry : {"December  4 - Rob Lee", "December  5 - Sam Lee"}) {
        pick("lstBirthdays", entry);
        EXPECT_FALSE(visible("picPerson")) << entry;
        EXPECT_FALSE(photo->hasPicture());
        // Without a photo the details still show.
        EXPECT_FALSE(details("txtBDetails").isEmpty());
    }
    pick("lstAnn", "December 6 - Ann and Tom");
    EXPECT_TRUE(visible("picPerson"));
    // The list keeps each couple's key under the user role. The only couple's key must survive
    // whole as 70000.
    EXPECT_EQ(list("lstAnn")->model()->index(0, 0).data(Qt::UserRole).toLongLong(), couple);
    EXPECT_EQ(heading("txtAnnInfo"), "Anniversary details for Ann and Tom Lee...");
    // A change of month takes the photo away.
    monthLabel(0);
    // January has no entries, so the photo box is hidden.
    EXPECT_FALSE(visible("picPerson"));
}

TEST_F(OccasionsTest, PanelsStackAndTheirExitsResetThem) {
    openPage();
    // The print options are set first, so the test can later check that closing the print panel
    // clears them.
    option(4);
    userInput::click(page().ctl<QRadioButton>("optPrint", 1));
    userInput::click(page().ctl<QCheckBox>("chkAgeAnn"));
    option(1);
    EXPECT_TRUE(visible("fraPrint"));
    EXPECT_TRUE(visible("fraCalendar"));
    const QObjectList& children = page().children();
    // A later child is drawn over earlier siblings. The calendar panel must come after the print
    // panel to lie in front of it.
    EXPECT_GT(children.indexOf(page().ctl<QWidget>("fraCalendar")), children.indexOf(page().ctl<QWidget>("fraPrint")))
        << "the calendar panel lies in front";
    // Option 10 closes only the calendar panel, and with it the day's emphasis, back to size 10.
    option(10);
    EXPECT_FALSE(visible("fraCalendar"));
    EXPECT_TRUE(visible("fraPrint"));
    EXPECT_EQ(calendar()->activeDayFontSize(), 10);

    // Option 3 closes the print panel. Reopening it with option 4 shows both print options and the
    // age check box cleared.
    option(3);
    EXPECT_FALSE(visible("fraPrint"));
    option(4);
    EXPECT_FALSE(page().ctl<QRadioButton>("optPrint", 0)->isChecked());
    EXPECT_FALSE(page().ctl<QRadioButton>("optPrint", 1)->isChecked());
    EXPECT_FALSE(page().ctl<QCheckBox>("chkAgeAnn")->isChecked());

    option(6);
    EXPECT_TRUE(visible("fraDatabase"));
    // Option 7 closes only the editor panel. The print panel reopened above stays open.
    option(7);
    EXPECT_FALSE(visible("fraDatabase"));
    EXPECT_TRUE(visible("fraPrint"));
}

// The print, famous-birthdays and editor panels are one white, around their
// check boxes, options and captions as behind them: no faint box shows
// around a control.
TEST_F(OccasionsTest, PanelsAreOneWhiteAroundTheirControls) {
    openPage();
    const struct {
        int option;
        const char* panel;
    } panels[] = {{4, "fraPrint"}, {5, "fraFamous"}, {6, "fraDatabase"}};
    for (const auto& c : panels) {
        SCOPED_TRACE(c.panel);
        option(c.option);
        auto* panel = page().ctl<QWidget>(c.panel);
        ASSERT_TRUE(panel->isVisible());
        const QImage drawn = panel->grab().toImage();
        int checked = 0;
        for (auto* control : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // Combo boxes and hidden controls are skipped: a combo box draws its own frame, and a
            // hidden control draws nothing.
            if (qobject_cast<QComboBox*>(control) || control->isHidden()) continue;  // a box of its own
            const QRect g = control->geometry();
            const int middle = g.top() + g.height() / 2;
            // The test samples two pixels left of each control and one pixel inside its right
            // edge, on its middle row. Both must be pure white.
            EXPECT_EQ(drawn.pixelColor(g.left() - 2, middle), QColor(Qt::white)) << "beside " << control->objectName().toStdString();
            EXPECT_EQ(drawn.pixelColor(g.right() - 1, middle), QColor(Qt::white)) << "in " << control->objectName().toStdString();
            ++checked;
        }
        EXPECT_GT(checked, 0);
        // A spot 8 pixels above the panel's bottom edge, midway across, stands for the background
        // with no control on it.
        const QPoint freeSpot(panel->width() / 2, panel->height() - 8);
        EXPECT_EQ(drawn.pixelColor(freeSpot), QColor(Qt::white)) << "near the bottom";
    }
}

TEST_F(OccasionsTest, FamousBirthdaysPickersAndTheAddressOpened) {
    openPage();
    option(5);
    // A second option 5 leaves the panel open; it does not close it.
    option(5);
    auto* month = page().ctl<QComboBox>("cboMonth");
    auto* day = page().ctl<QComboBox>("cboDay");
    EXPECT_TRUE(visible("fraFamous"));
    EXPECT_EQ(month->count(), 12);
    EXPECT_EQ(day->count(), 31);
    EXPECT_EQ(month->currentText(), "December");
    // The pickers open on today's month and day, 14 December.
    EXPECT_EQ(day->currentText(), "14");

    struct Case {
        const char* month;
        const char* day;
        const char* ending;
    } cases[] = {{"March", "5", "/mar.html#05"}, {"March", "12", "/mar.html#12"}, {"December", "14", "/dec.html#14"}};
    for (const Case& c : cases) {
        pickFromList(month, c.month);
        pickFromList(day, c.day);
        option(8);
        ASSERT_FALSE(platform::desktop::test::opened().isEmpty());
        EXPECT_TRUE(platform::desktop::test::opened().last().toString().endsWith(c.ending)) << c.ending;
    }
    // The site can be set in the program folder.
    QFile site(folder.file("famousbirthdays.txt"));
    ASSERT_TRUE(site.open(QIODevice::WriteOnly));
    // The folder file gives the start of the address. Its trailing newline is not carried into the
    // address opened.
    site.write("https://birthdays.example.org/who/\n");
    site.close();
    option(8);
    EXPECT_EQ(platform::desktop::test::opened().last().toString(), "https://birthdays.example.org/who/dec.html#14");

    // Only Backspace changes the pickers' text.
    userInput::type(day, "7x");
    EXPECT_EQ(day->currentText(), "14");
    userInput::press(day, Qt::Key_End);
    userInput::press(Qt::Key_Backspace);
    // Two Backspaces from the end clear the two digits of "14".
    userInput::press(Qt::Key_Backspace);
    EXPECT_EQ(day->currentText(), "");
    dlg::clear();
    option(8);
    EXPECT_EQ(dlg::texts(), QStringList{"You have not entered a day"});
    userInput::press(month, Qt::Key_End);
    // Eight Backspaces are enough to clear "December".
    for (int i = 0; i < 8; ++i) userInput::press(Qt::Key_Backspace);
    EXPECT_EQ(month->currentText(), "");
    dlg::clear();
    option(8);
    EXPECT_EQ(dlg::texts(), QStringList{"You have not entered a month"});
    // A warning about a missing part leaves the famous birthdays panel open.
    EXPECT_TRUE(visible("fraFamous"));

    // A launch that nothing takes is passed over.
    pickFromList(month, "May");
    pickFromList(day, "1");
    // The launch is made to fail. The test then expects no dialog at all.
    platform::desktop::test::refuse(true);
    dlg::clear();
    option(8);
    platform::desktop::test::refuse(false);
    EXPECT_TRUE(dlg::texts().isEmpty());
}

TEST_F(OccasionsTest, MissingMonthsFileGivesTheBuiltInNames) {
    // Without months.txt, both the list lines and the month picker still give the usual English
    // month names.
    ASSERT_TRUE(QFile::remove(folder.file("months.txt")));
    addBirthday("Kim", "December", "20", "1990");
    openPage();
    EXPECT_EQ(birthdays(), QStringList{"December 20 - Kim Lee"});
    option(5);
    auto* month = page().ctl<QComboBox>("cboMonth");
    ASSERT_EQ(month->count(), 12);
    EXPECT_EQ(month->itemText(0), "January");
    EXPECT_EQ(month->itemText(11), "December");
}

TEST_F(OccasionsTest, EditorsOpenOnTheChosenPersonAndCouple) {
    const qint64 kim = addBirthday("Kim", "December", "20", "1990");
    addCouple("Ann", "Tom", "December", "6", "2001");
    openPage();
    pick("lstBirthdays", "December 20 - Kim Lee");
    // Option 6 opens the editor panel. Its first choice opens the person editor on the chosen
    // birthday, Kim.
    option(6);
    userInput::click(page().ctl<QRadioButton>("optData", 0));
    settle();
    // Opening an editor closes this page.
    EXPECT_FALSE(platform::forms::isLoaded("frmSpecial"));
    ASSERT_TRUE(platform::forms::isLoaded("frmNew"));
    EXPECT_EQ(platform::forms::loadedByName("frmNew")->ctl<QLineEdit>("txtFirst")->text(), "Kim");
    (void)kim;

    // The "Main" label on the person editor is at index 2. On the couple editor, below, it is at
    // index 1.
    userInput::click(platform::forms::loadedByName("frmNew")->ctl<QWidget>("lblOptions", 2));  // << Main
    settle();
    openPage();
    pick("lstAnn", "December 6 - Ann and Tom");
    const qint64 wife = gSpouse1ID;
    EXPECT_NE(wife, 0);
    option(6);
    // The second editor choice opens the couple editor for the couple just chosen.
    userInput::click(page().ctl<QRadioButton>("optData", 1));
    settle();
    EXPECT_FALSE(platform::forms::isLoaded("frmSpecial"));
    EXPECT_TRUE(platform::forms::isLoaded("frmAnn"));

    userInput::click(platform::forms::loadedByName("frmAnn")->ctl<QWidget>("lblOptions", 1));  // << Main
    settle();
    openPage();
    pick("lstBirthdays", "December 20 - Kim Lee");
    // Option 0 leaves for the intro page and clears the chosen person and both spouse IDs.
    option(0);
    settle();
    EXPECT_FALSE(platform::forms::isLoaded("frmSpecial"));
    EXPECT_EQ(gCurrentPeopleID, 0);
    EXPECT_EQ(gSpouse1ID, 0);
    EXPECT_EQ(gSpouse2ID, 0);
    EXPECT_FALSE(frmIntro().isHidden());
}

TEST_F(OccasionsTest, HoverMovesTheMonthHighlightAndTheListsFollowTheirFirstLine) {
    addBirthday("Kim", "December", "20", "1990");
    openPage();
    userInput::moveOver(page().ctl<QWidget>("lblMonth", 4));
    EXPECT_EQ(highlightedMonths(), QList<int>{4});
    // Straight into the year box: the hovered month is taken.
    pickYear(2027);
    EXPECT_EQ(calendarDate(), QDate(2027, 5, 1));
    EXPECT_EQ(highlightedMonths(), QList<int>{4});
    monthLabel(11);
    userInput::moveOver(page().ctl<QWidget>("lblMonth", 2));
    // Moving off the labels onto the background puts the highlight back on the shown month,
    // December.
    userInput::moveOverBackground(&page());
    EXPECT_EQ(highlightedMonths(), QList<int>{11});

    auto* births = list("lstBirthdays");
    auto* couples = list("lstAnn");
    userInput::moveOver(births->viewport());
    userInput::moveOver(couples->viewport());
    EXPECT_EQ(births->toolTip(), "Click on a name for more information");
    EXPECT_EQ(births->viewport()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(couples->toolTip(), "");
    // The couples list shows only its no-entries line, so it gets no tip and keeps the plain
    // arrow.
    EXPECT_EQ(couples->viewport()->cursor().shape(), Qt::ArrowCursor);
    // A click on the no-entries line does nothing.
    pick("lstAnn", "No anniversaries this month");
    EXPECT_FALSE(visible("txtADetails"));

    gToolTipsOff = true;
    userInput::moveOver(births->viewport());
    EXPECT_EQ(births->toolTip(), "");
    // With tips turned off, the hand cursor still shows over the birthdays list. Only the tip text
    // goes.
    EXPECT_EQ(births->viewport()->cursor().shape(), Qt::PointingHandCursor);
}

// An option lit under the pointer stays lit over the choices of its panel
// and goes out over the panel's own background.
TEST_F(OccasionsTest, PrintOptionsStayLitOverTheirPanelsChoices) {
    openPage();
    option(4);
    // Label 2 is the print option, and its panel is opened above with option 4.
    auto* print = page().ctl<platform::Label>("lblOptions", 2);
    userInput::moveOver(print);
    ASSERT_EQ(print->foreColor(), modMouseMove::kHoverTextColor);
    for (const QString over : {"optPrint(0)", "optPrint(1)", "chkAgeAnn", "chkDate"}) {
        userInput::moveOver(page().ctl<QWidget>(over));
        EXPECT_EQ(print->foreColor(), modMouseMove::kHoverTextColor) << over.toStdString();
    }
    userInput::moveOverBackground(page().ctl<QWidget>("fraPrint"));
    // Over the panel's own background the label's colour returns to 0.
    EXPECT_EQ(print->foreColor(), 0u);
}

// The designed size shows every caption whole, those composed for a chosen
// entry too, and the calendar with every heading and day; the title stays
// clear of the pictures and the borderless calendar panel shows no caption.
const QString kLongWife = "Alexandrina-Marguerite Sophiae", kLongWifeLast = "Featherstonehaugh-Worthingtons";
// Each first name and each last name here is thirty characters long.
const QString kLongHusband = "Bartholomew-Maximilian Ignatio", kLongHusbandLast = "Wolfeschlegelstein-Hausenberge";

TEST_F(OccasionsTest, DesignedSizeShowsEveryCaptionAndTheWholeCalendar) {
    // The non-ASCII "ë" goes into captions that must still be measured and shown whole.
    const qint64 zoe = addBirthday("Zoë", "December", "28", "1990");
    givePicture(QString("PeoplePics/%1.bmp").arg(zoe));
    addCouple("Zoë", "Bartholomew", "December", "6", "2001", "Lee", "Lee");
    addCouple("Zoë", "Maximilian", "December", "7", "2001", "Ramirez", "Whitaker");
    addCouple("Eva", "Bartholomew", "December", "8", "2001", "Ramirez-Lopez", "Fitzgerald-Whitaker");
    addCouple(kLongWife, kLongHusband, "December", "9", "2001", kLongWifeLast, kLongHusbandLast);
    openPage();
    option(1);
    const auto expectWhole = [&](const char* when) {
        settle();
        // Each details panel holds its heading and, below it, its details box,
        // within the results frame.
        const QRect results = page().ctl<QWidget>("fraResults")->rect();
        for (const auto& [shape, info, box] : {std::tuple{"shpBirth", "txtBirthInfo", "txtBDetails"},
                                              std::tuple{"shpAnn", "txtAnnInfo", "txtADetails"}}) {
            const QRect panel = page().ctl<QWidget>(shape)->geometry();
            const QRect top = page().ctl<QWidget>(info)->geometry();
            const QRect below = page().ctl<QWidget>(box)->geometry();
            EXPECT_TRUE(results.contains(panel)) << when << ": " << shape;
            EXPECT_TRUE(panel.contains(top)) << when << ": " << shape;
            // The details box reaches the bottom of its panel, give or take 2 pixels.
            EXPECT_LE(std::abs(panel.bottom() - below.bottom()), 2) << when << ": " << shape;
            EXPECT_LE(top.bottom(), below.top()) << when << ": " << info;
        }
        // Captions are checked at 96 and 120 dots per inch. Any clipped caption is listed as a
        // problem.
        for (int dpi : {96, 120}) EXPECT_EQ(captionProblems(&page(), dpi), QStringList()) << when << " at " << dpi;
        for (const char* box : {"txtBDetails", "txtADetails"}) {
            auto* details = page().ctl<QTextEdit>(box);
            // The details must fit without scrolling: the text's height is no more than the box's
            // visible height.
            EXPECT_LE(details->document()->size().height(), details->viewport()->height()) << when << ": " << box;
        }
        auto* title = page().ctl<QLabel>("lblTitle");
        // The title's ink is measured from its text and placed in page coordinates, so it can be
        // compared with the pictures' geometry.
        const QRect ink = title->fontMetrics().boundingRect(title->text()).translated(title->pos());
        for (const char* picture : {"picThemes", "picPerson"}) {
            auto* box = page().ctl<QWidget>(picture);
            // A picture can hide the title only if it comes later in the child list, and so is
            // drawn over it.
            const bool above = page().children().indexOf(box) > page().children().indexOf(title);
            EXPECT_FALSE(box->isVisible() && above && box->geometry().intersects(ink)) << when << ": " << picture;
        }
    };
    expectWhole("opened");
    pick("lstBirthdays", "December 28 - Zoë Lee");
    EXPECT_EQ(calendar()->activeDayFontSize(), 14);
    expectWhole("a birthday with its photo");
    pick("lstAnn", "December 6 - Zoë and Bartholomew");
    expectWhole("a couple");
    pick("lstAnn", "December 7 - Zoë and Maximilian");
    EXPECT_EQ(heading("txtAnnInfo"), "Anniversary details for Zoë Ramirez and Maximilian Whitaker");
    expectWhole("a couple with long names");
    pickYear(2027);
    // 7 December 2027 lies 358 days after 14 December 2026 (365 less 7). The years married, 25,
    // are counted at today, since 7 December 2026 has passed, not in the shown year.
    EXPECT_EQ(details("txtADetails"), "Zoë and Maximilian's anniversary in 2027 is 358 days away.\n"
                                      "Their wedding was in 2001, and they've been married 25 years.");
    expectWhole("a couple with long names in another year");
    // Names too long for one line at any size: the heading goes on in a line
    // below, and the details make room for it; thirty letters to each name.
    pick("lstAnn", "December 8 - Eva and Bartholomew");
    EXPECT_EQ(heading("txtAnnInfo"),
              "Anniversary details for Eva Ramirez-Lopez and Bartholomew Fitzgerald-Whitaker");
    expectWhole("a couple with names too long for one line");
    pick("lstAnn", "December 9 - " + kLongWife + " and " + kLongHusband);
    EXPECT_EQ(heading("txtAnnInfo"), "Anniversary details for " + kLongWife + " " + kLongWifeLast + " and " +
                                         kLongHusband + " " + kLongHusbandLast);
    expectWhole("a couple with the longest names");
    // The page grows by half in each direction, and the layout must still hold every caption.
    page().resize(page().width() * 3 / 2, page().height() * 3 / 2);
    expectWhole("the page made larger");
    pick("lstAnn", "December 6 - Zoë and Bartholomew");
    // Going back to a short heading must give back the room taken by the longer ones.
    expectWhole("a short heading after a long one");

    auto* panel = page().ctl<platform::Frame>("fraCalendar");
    // Without a border the frame draws no title, though its caption text is still set.
    EXPECT_EQ(panel->title(), "") << "a frame without a border shows no caption";
    EXPECT_EQ(panel->caption(), "Frame3");
}

TEST_F(OccasionsTest, TipsOffClearsEveryTipOfThePage) {
    ASSERT_TRUE(startProgram());
    // Tips are turned off from the menu before the page opens, so the page must start without any
    // tip.
    menu("mnuToolTips(0)")->trigger();
    openPage();
    for (QObject* c : page().controls()) {
        auto* w = qobject_cast<QWidget*>(c);
        EXPECT_TRUE(!w || w->toolTip().isEmpty()) << c->objectName().toStdString();
    }
}

TEST_F(OccasionsTest, ResizeKeepsThePhotoFittedAtTheBoxCorner) {
    const qint64 with = addBirthday("Pia", "December", "3", "1990");
    givePicture(QString("PeoplePics/%1.bmp").arg(with));
    openPage();
    pick("lstBirthdays", "December  3 - Pia Lee");
    // After an uneven resize, the photo box again matches the fitted image, with the image at the
    // box's top left corner.
    page().resize(page().width() + 150, page().height() + 90);
    auto* box = page().ctl<QWidget>("picPerson");
    EXPECT_TRUE(visible("picPerson"));
    EXPECT_EQ(box->size(), page().ctl<QWidget>("imgPerson")->size());
    EXPECT_EQ(page().ctl<QWidget>("imgPerson")->pos(), QPoint(0, 0));
}

}  // namespace

namespace {

// One page of the people damaged: the page lists every birthday the file's
// salvaged copy holds (every person whose row reads), not none, and says no
// general error.
TEST_F(OccasionsTest, OnADamagedPageOfThePeopleEveryBirthdayThatReadsIsListed) {
    // Two hundred rows, each with 300 characters of notes, spread People over many pages. Days 1
    // to 28 keep every date valid in December.
    for (int i = 0; i < 200; ++i)
        addBirthday(QStringLiteral("P%1").arg(i, 3, 10, QChar('0')), "December", QString::number(i % 28 + 1), "1990",
                    {{"Notes", QString(300, QChar('n'))}});
    shared::indexPeopleOrders(*folder.open());
    const QList<qint64> leaves = folder.leafPages("People");
    // More than 8 leaf pages are needed so that index 8 exists and damaging it leaves other pages
    // whole.
    ASSERT_GT(leaves.size(), 8);
    ASSERT_TRUE(folder.damagePage(leaves[8]));
    int readable = 0;
    sqlite3* raw = nullptr;
    // A separate read-only connection counts how many rows still read, by key 1 through 200, one
    // query each.
    sqlite3_open_v2(QFile::encodeName(folder.database()).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    for (int key = 1; key <= 200; ++key) {
        const QByteArray sql = "SELECT * FROM People WHERE PeopleID = " + QByteArray::number(key);
        // With no callback, the query still steps through its row, so a row on the damaged page
        // makes it fail.
        if (sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK) ++readable;
    }
    sqlite3_close(raw);
    // At least one row must be lost; otherwise the damage was never reached.
    ASSERT_LT(readable, 200);
    platform::forgetNotWritten();

    openPage();
    settle();
    // The page must list exactly the rows that read back, with no general error dialog.
    EXPECT_EQ(birthdays().size(), readable);
    EXPECT_FALSE(dlg::texts().contains("Unexpected error... please try again")) << dlg::texts().join("|").toStdString();
}

}  // namespace

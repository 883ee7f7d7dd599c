// The month calendar: its change notification runs inside the change,
// whoever made it; scrolling moves the date; the selected day's look; the
// calendar's years; all of it while hidden.

#include "platform/widgets/monthCalendar.h"

#include <QCalendarWidget>
#include <QTextCharFormat>
#include <gtest/gtest.h>

namespace {

// Each test starts from a known value with an empty record, so `seen` holds only the dates that
// test's own calls report, in the order they came.
class MonthCalendarTest : public ::testing::Test {
protected:
    MonthCalendarTest() {
        // Within one thread the connection is direct, so the lambda runs inside whichever call
        // changed the value and records the date as it stands at that moment.
        QObject::connect(&calendar, &platform::MonthCalendar::dateChanged, [this] { seen << calendar.date(); });
        // A 31st with a time of day lets the scrolling test show the day clamped and the time
        // kept.
        calendar.setValue(QDateTime(QDate(2026, 1, 31), QTime(9, 30)));
        seen.clear();
    }
    platform::MonthCalendar calendar;  // never shown
    QList<QDate> seen;
};

TEST_F(MonthCalendarTest, EveryChangeIsReportedBeforeTheCallReturns) {
    calendar.setValue(QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
    EXPECT_EQ(seen, QList<QDate>{QDate(2026, 3, 5)});
    calendar.setValue(calendar.value());
    EXPECT_EQ(seen.size(), 1) << "the same moment is no change";

    // A day picked by the user, in this month and in another.
    calendar.calendarWidget()->setSelectedDate(QDate(2026, 3, 9));
    // Selecting on the inner widget acts as a click would, and the jump to another month must
    // still notify exactly once.
    calendar.calendarWidget()->setSelectedDate(QDate(2026, 7, 4));
    EXPECT_EQ(seen, QList<QDate>({QDate(2026, 3, 5), QDate(2026, 3, 9), QDate(2026, 7, 4)}));
    EXPECT_EQ(calendar.calendarWidget()->selectedDate(), QDate(2026, 7, 4));
}

// From the 31st, the next month has only 28 days, so the day clamps to 28. The month after keeps
// 28 rather than going back to 31, and a year back keeps it too: three moves, three notifications.
TEST_F(MonthCalendarTest, ScrollingMovesTheDateAndKeepsTheDayWhereItCan) {
    calendar.calendarWidget()->showNextMonth();
    EXPECT_EQ(calendar.date(), QDate(2026, 2, 28));
    calendar.calendarWidget()->showNextMonth();
    EXPECT_EQ(calendar.date(), QDate(2026, 3, 28));
    calendar.calendarWidget()->showPreviousYear();
    EXPECT_EQ(calendar.date(), QDate(2025, 3, 28));
    EXPECT_EQ(seen.size(), 3);
    EXPECT_EQ(calendar.value().time(), QTime(9, 30));
    EXPECT_EQ(calendar.calendarWidget()->selectedDate(), QDate(2025, 3, 28));
}

TEST_F(MonthCalendarTest, DatesStayWithinNineteenHundredToTwentyFifty) {
    calendar.setValue(QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
    EXPECT_EQ(calendar.date(), QDate(1900, 1, 1));
    calendar.setValue(QDateTime(QDate(2051, 1, 1), QTime(0, 0)));
    EXPECT_EQ(calendar.date(), QDate(2050, 12, 31));
    // An invalid moment leaves the date where it was and reports nothing new.
    calendar.setValue(QDateTime());
    EXPECT_EQ(calendar.date(), QDate(2050, 12, 31));
}

TEST_F(MonthCalendarTest, TheSelectedDayCarriesItsSizeAndColour) {
    calendar.setActiveDayFontSize(14);
    // The value 192 must read back as red 192, with green and blue at zero.
    calendar.setActiveDayForeColor(192);
    QTextCharFormat day = calendar.calendarWidget()->dateTextFormat(QDate(2026, 1, 31));
    EXPECT_EQ(day.font().pointSizeF(), 14);
    EXPECT_EQ(day.foreground().color(), QColor(192, 0, 0));
    calendar.setValue(QDateTime(QDate(2026, 1, 30), QTime(0, 0)));
    EXPECT_FALSE(calendar.calendarWidget()->dateTextFormat(QDate(2026, 1, 31)).hasProperty(QTextFormat::FontPointSize))
        << "the day left behind loses the emphasis";
    EXPECT_EQ(calendar.calendarWidget()->dateTextFormat(QDate(2026, 1, 30)).font().pointSizeF(), 14);
}

}  // namespace

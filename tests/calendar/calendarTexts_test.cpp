// The calendar's time forms and grid arithmetic, without a window.

#include "calendar/calendarTexts.h"
#include "programfolder.h"

#include <gtest/gtest.h>

namespace {

// The cases cover the hour after midnight (0:15 becomes 12:15am), noon (12:00 is pm), and seconds
// that are dropped (23:59:59 gives 11:59pm), each in both the compact and the spaced form.
TEST(CalendarTexts, TimeFormsOnTheTwelveHourClock) {
    const struct {
        QTime time;
        const char* compact;
        const char* spaced;
    } cases[] = {{QTime(9, 5), "9:05am", "9:05 am"},
                 {QTime(13, 30), "1:30pm", "1:30 pm"},
                 {QTime(0, 15), "12:15am", "12:15 am"},
                 {QTime(12, 0), "12:00pm", "12:00 pm"},
                 {QTime(23, 59, 59), "11:59pm", "11:59 pm"}};
    for (const auto& c : cases) {
        EXPECT_EQ(calendar::compactTime(c.time), c.compact);
        EXPECT_EQ(calendar::spacedTime(c.time), c.spaced);
    }
    // An event line is a blank, the name, a blank, then the compact time or nothing. So a line
    // with no time ends in a blank, and an empty name with a time gives two blanks before the
    // time.
    EXPECT_EQ(calendar::eventLine("Tea", std::nullopt), " Tea ");
    EXPECT_EQ(calendar::eventLine("", QTime(9, 0)), "  9:00am");
}

// Each band edge is tried just inside and just past it. For example, with two lines, y 420 keeps
// the marker and 421 hides it. With one line, y 199 puts it beside at top 60, while 200 already
// hides it.
TEST(CalendarTexts, HoverMarkerBandsWithTheirStrictBounds) {
    using calendar::MarkerPlace;
    const MarkerPlace keep{MarkerPlace::Keep, 0}, hide{MarkerPlace::Hide, 0};
    const auto beside = [](int top) { return MarkerPlace{MarkerPlace::Beside, top}; };
    const struct {
        int lines;
        double y;
        MarkerPlace place;
    } cases[] = {{0, 100, keep},          {1, 199, beside(60)},   {1, 200, hide},         {2, 200, keep},
                 {2, 300, beside(270)},   {2, 420, keep},         {2, 421, hide},         {3, 500, beside(480)},
                 {3, 620, keep},          {3, 621, hide},         {4, 700, beside(690)},  {4, 780, keep},
                 {4, 795, hide},          {5, 795, beside(690)},  {5, 825, keep},         {5, 900, beside(900)},
                 {6, 1020, beside(900)},  {6, 1035, keep},        {6, 1050, hide}};
    for (const auto& c : cases)
        EXPECT_EQ(calendar::markerPlace(c.lines, c.y), c.place) << c.lines << " lines, y " << c.y;
}

// Stepping past December lands in January of the next year, and stepping back from January lands
// in the previous December, with its 31 days and its own first weekday. 1900 is divisible by 100
// but not by 400, so February has 28 days. Month numbers outside 1 to 12 give an empty name.
TEST(CalendarTexts, MonthsNextAndPreviousAcrossYearEnds) {
    const calendar::MonthGrid dec = calendar::MonthGrid::of(2026, 12);
    EXPECT_EQ(dec.next().year, 2027);
    EXPECT_EQ(dec.next().month, 1);
    EXPECT_EQ(calendar::MonthGrid::of(2026, 1).previous().days, 31);
    EXPECT_EQ(calendar::MonthGrid::of(2026, 1).previous().firstWeekday, 2);
    EXPECT_EQ(calendar::MonthGrid::of(1900, 1).previous().year, 1899);
    EXPECT_EQ(calendar::MonthGrid::of(1900, 2).days, 28) << "1900 is no leap year";
    EXPECT_EQ(calendar::monthName(0), "");
    EXPECT_EQ(calendar::monthName(13), "");
}

}  // namespace

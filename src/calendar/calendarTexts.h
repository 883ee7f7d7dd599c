#pragma once
// The calendar's arithmetic and texts, apart from any window: the month's
// grid of 37 day cells, the time forms, the event lines and the pop-up text,
// the time typed in the event editor and the shortened printed entries.

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

namespace calendar {

constexpr int kCells = 37;

// "January" to "December" for 1 to 12; empty for any other number.
QString monthName(int month);

// One month as the grid shows it: seven columns, Sunday first.
struct MonthGrid {
    int year = 0;
    int month = 0;
    int firstWeekday = 1;  // weekday of the 1st, 1 = Sunday to 7 = Saturday
    int days = 0;          // 28 to 31

    static MonthGrid of(int year, int month);
    // The cell of the month's last day.
    int lastCell() const { return days + firstWeekday - 2; }
    // The day of the month in a cell; 0 or less before the 1st, more than
    // days after the last.
    int dayInCell(int cell) const { return cell - firstWeekday + 2; }
    // The date a cell stands for: a day of the previous month before the 1st,
    // none after the month's last day.
    QDate cellDate(int cell) const;
    // The month after and before, across year ends.
    MonthGrid next() const;
    MonthGrid previous() const;
};

// 17:15 as "5:15pm" (day lists, printout) and as "5:15 pm" (pop-up, editor).
QString compactTime(const QTime& t);
QString spacedTime(const QTime& t);

// A day list's line: a blank, the event, a blank and the compact time when
// there is one.
QString eventLine(const QString& event, const std::optional<QTime>& time);

// The notes pop-up's text.
QString popupText(const QString& event, const std::optional<QTime>& time, const std::optional<QString>& notes);

// A time of day as typed: "5:15pm", "5:15 pm", "5:15 P.M.", "5pm", "17:15",
// "17:15:30", "12:00am". Nothing for anything else ("25:99", "13:00pm", "noon").
std::optional<QTime> parseTime(const QString& text);

// An entry as the portrait grid prints it: without the time and the blank
// before a one-digit hour.
QString portraitEntry(const QString& entry);

// The hover marker beside a day list of `lines` lines with the pointer y twips
// below the list's top, by fixed bands (lines about 210 twips apart): the
// marker's top below the list's top, or whether it hides or stays as it is.
// The lower bands are reached while a button is held and the pointer dragged
// below the list.
struct MarkerPlace {
    enum Kind { Beside, Hide, Keep } kind = Keep;
    int top = 0;  // twips, for Beside
    bool operator==(const MarkerPlace&) const = default;
};
MarkerPlace markerPlace(int lines, double y);

}  // namespace calendar

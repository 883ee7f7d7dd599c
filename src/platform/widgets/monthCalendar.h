#pragma once
// A month calendar over QCalendarWidget: its date (with a time of day), a
// change notification raised at once, before the assignment returns, whether
// code or the user moved the date, month scrolling that moves the date with
// it, and the look of the selected day (font size and colour). Dates run from
// 1 January 1900 to 31 December 2050. It works the same while hidden.

#include <QDateTime>
#include <QWidget>

class QCalendarWidget;

namespace platform {

class MonthCalendar : public QWidget {
    Q_OBJECT
public:
    explicit MonthCalendar(QWidget* parent = nullptr);

    static QDate firstDate() { return QDate(1900, 1, 1); }
    static QDate lastDate() { return QDate(2050, 12, 31); }

    QDateTime value() const { return m_value; }
    QDate date() const { return m_value.date(); }
    // Moves the calendar to a moment (kept within the calendar's dates);
    // dateChanged() runs inside this call when the moment differs.
    void setValue(const QDateTime& moment);

    double activeDayFontSize() const { return m_activeFontSize; }
    void setActiveDayFontSize(double points);
    unsigned activeDayForeColor() const { return m_activeForeColor; }  // 0xBBGGRR
    void setActiveDayForeColor(unsigned bgrColor);

    QCalendarWidget* calendarWidget() const { return m_calendar; }

signals:
    void dateChanged();

private:
    void onPicked();
    void onPageChanged(int year, int month);
    void styleActiveDay();

    QCalendarWidget* m_calendar;
    QDateTime m_value;
    QDate m_styledDay;
    double m_activeFontSize = 9.75;
    unsigned m_activeForeColor = 0;
};

}  // namespace platform

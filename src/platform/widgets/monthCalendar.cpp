#include "platform/widgets/monthCalendar.h"

#include "platform/widgets/controls.h"
#include "platform/widgets/twips.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace platform {

namespace {

constexpr unsigned kHeaderBack = 0x418CD1;
constexpr unsigned kOutsideMonth = 0x808080;
// The selected day lies on a pale shade of the heading colour, so that its
// own text colour reads on it.
const QColor kSelectedBack(0xF3, 0xE2, 0xCF);

}  // namespace

MonthCalendar::MonthCalendar(QWidget* parent) : QWidget(parent), m_calendar(new QCalendarWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_calendar);
    m_calendar->setDateRange(firstDate(), lastDate());
    m_calendar->setGridVisible(true);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // A calendar a panel wide has room for one letter over each day.
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    m_calendar->setFont(arial(9.75));

    QTextCharFormat header;
    header.setBackground(bgr(kHeaderBack));
    header.setForeground(bgr(kWhite));
    header.setFont(arial(9.75));
    m_calendar->setHeaderTextFormat(header);
    // Every day in the text colour, weekends too. A weekday's format also
    // applies to its heading, so it carries no colour of its own.
    for (int d = Qt::Monday; d <= Qt::Sunday; ++d)
        m_calendar->setWeekdayTextFormat(Qt::DayOfWeek(d), QTextCharFormat());
    QPalette p = m_calendar->palette();
    p.setColor(QPalette::PlaceholderText, bgr(kOutsideMonth));
    p.setColor(QPalette::Disabled, QPalette::Text, bgr(kOutsideMonth));  // the days of the months around
    p.setColor(QPalette::Highlight, kSelectedBack);
    m_calendar->setPalette(p);

    // An emphasised day's number is drawn whole where it fills its cell to
    // the last pixel, not cut to dots.
    if (auto* days = m_calendar->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview")))
        days->setTextElideMode(Qt::ElideNone);

    connect(m_calendar, &QCalendarWidget::selectionChanged, this, &MonthCalendar::onPicked);
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, &MonthCalendar::onPageChanged);
}

void MonthCalendar::setValue(const QDateTime& moment) {
    if (!moment.isValid()) return;
    QDateTime next = moment;
    if (next.date() < firstDate()) next.setDate(firstDate());
    if (next.date() > lastDate()) next.setDate(lastDate());
    if (next == m_value) return;
    m_value = next;
    // The inner widget follows; its own signals find the date already set.
    m_calendar->setSelectedDate(m_value.date());
    m_calendar->setCurrentPage(m_value.date().year(), m_value.date().month());
    styleActiveDay();
    emit dateChanged();
}

void MonthCalendar::onPicked() {
    const QDate picked = m_calendar->selectedDate();
    if (picked.isValid() && picked != m_value.date()) setValue(QDateTime(picked, m_value.time()));
}

// Scrolling to another month keeps the day of the month where the month has
// it. A day picked in another month turns the page before it is selected.
void MonthCalendar::onPageChanged(int year, int month) {
    const QDate current = m_value.date();
    if (current.isValid() && current.year() == year && current.month() == month) return;
    const QDate picked = m_calendar->selectedDate();
    if (picked.year() == year && picked.month() == month) {
        setValue(QDateTime(picked, m_value.time()));
        return;
    }
    const int days = QDate(year, month, 1).daysInMonth();
    const int day = current.isValid() ? std::min(current.day(), days) : 1;
    setValue(QDateTime(QDate(year, month, day), m_value.time()));
}

void MonthCalendar::setActiveDayFontSize(double points) {
    m_activeFontSize = points;
    styleActiveDay();
}

void MonthCalendar::setActiveDayForeColor(unsigned bgrColor) {
    m_activeForeColor = bgrColor;
    styleActiveDay();
}

void MonthCalendar::styleActiveDay() {
    if (m_styledDay.isValid()) m_calendar->setDateTextFormat(m_styledDay, QTextCharFormat());
    m_styledDay = m_value.date();
    if (!m_styledDay.isValid()) return;
    QTextCharFormat active;
    active.setFont(arial(m_activeFontSize));
    active.setForeground(bgr(m_activeForeColor));
    m_calendar->setDateTextFormat(m_styledDay, active);
    // The selected day is drawn in the selection's text colour.
    QPalette p = m_calendar->palette();
    p.setColor(QPalette::HighlightedText, bgr(m_activeForeColor));
    m_calendar->setPalette(p);
}

}  // namespace platform

/*
 * Keeps the calendar's date arithmetic and text forms apart from any window. MonthGrid maps the
 * cells of a Sunday-first grid to days and dates, while the time forms feed the day lists, the
 * pop-up and the printout. parseTime reads the editor's typed times back, and markerPlace picks
 * the hover marker's position by fixed bands.
 */
#include "calendarTexts.h"

#include "platform/widgets/textDirection.h"
#include "shared/dateChecks.h"

#include <QRegularExpression>

namespace calendar {

namespace {

// 12-hour clock parts: the hour without a leading zero and "am" or "pm".
QString hourAndMinutes(const QTime& t) {
    // Hour 0 shows as 12 and hours 13 to 23 as 1 to 11; 17:05 gives "5:05".
    const int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QStringLiteral("%1:%2").arg(h12).arg(t.minute(), 2, 10, QLatin1Char('0'));
}
QString suffix(const QTime& t) { return t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"); }
}  // namespace

QString monthName(int month) { return dateChecks::MonthName(month); }

MonthGrid MonthGrid::of(int year, int month) {
    const QDate first(year, month, 1);
    // dayOfWeek counts Monday 1 to Sunday 7; % 7 + 1 turns that into Sunday 1 to Saturday 7.
    return {year, month, first.dayOfWeek() % 7 + 1, first.daysInMonth()};
}

QDate MonthGrid::cellDate(int cell) const {
    if (cell < 0 || cell > lastCell()) return {};
    // A cell before the 1st gives a negative offset: with the 1st on a Wednesday (4), cell 0 is
    // day −2, three days before the 1st.
    return QDate(year, month, 1).addDays(dayInCell(cell) - 1);
}

MonthGrid MonthGrid::next() const { return month == 12 ? of(year + 1, 1) : of(year, month + 1); }
MonthGrid MonthGrid::previous() const { return month == 1 ? of(year - 1, 12) : of(year, month - 1); }

QString compactTime(const QTime& t) { return hourAndMinutes(t) + suffix(t); }
QString spacedTime(const QTime& t) { return hourAndMinutes(t) + QLatin1Char(' ') + suffix(t); }

QString eventLine(const QString& event, const std::optional<QTime>& time) {
    return QLatin1Char(' ') + platform::isolated(event) + QLatin1Char(' ') + (time ? compactTime(*time) : QString());
}

QString popupText(const QString& event, const std::optional<QTime>& time, const std::optional<QString>& notes) {
    const QString head = platform::isolated(event) + QStringLiteral(" - ");
    const QString timePart = time ? spacedTime(*time) + QLatin1Char('.') : QString();
    if (notes) return head + (time ? timePart + QLatin1Char(' ') : QString()) + platform::isolated(*notes);
    return head + timePart + QStringLiteral(" No further information available.");
}

std::optional<QTime> parseTime(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{1,2})(?::(\\d{2}))?(?::(\\d{2}))?\\s*(?:([ap])\\.?\\s*m\\.?)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    int hour = m.captured(1).toInt();
    const int minute = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    const int second = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    const QString half = m.captured(4).toLower();
    // "5" alone is refused, while "5pm" and "5:00" are accepted.
    if (half.isEmpty() && m.captured(2).isEmpty()) return std::nullopt;  // a bare number is no time
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12) return std::nullopt;
        // 12am gives hour 0, 12pm gives 12 and 5pm gives 17.
        hour = hour % 12 + (half == QLatin1String("p") ? 12 : 0);
    }
    const QTime t(hour, minute, second);
    if (!t.isValid()) return std::nullopt;
    return t;
}

QString portraitEntry(const QString& entry) {
    const int length = int(entry.size());
    const int colon = int(entry.indexOf(QLatin1Char(':'))) + 1;  // from 1; 0 for none
    // The 1-based colon equals length − 4 only when the text ends in a one-digit hour, two minutes
    // and "am" or "pm": for " Dentist 5:15pm" (15 characters, colon at 11) the last seven
    // characters " 5:15pm" go. An entry whose first colon sits elsewhere stays whole.
    if (colon > 0 && colon == length - 4 && length >= 7) return entry.left(length - 7);
    return entry;
}

MarkerPlace markerPlace(int lines, double y) {
    const int n = lines;
    // The band ends are open, so with two or more lines a y of exactly 200 matches no band and no
    // hiding case, and the marker keeps its place; with no lines every y keeps it.
    if (n >= 1 && y < 200) return {MarkerPlace::Beside, 60};
    if (n >= 2 && y > 200 && y < 420) return {MarkerPlace::Beside, 270};
    if (n >= 3 && y > 420 && y < 620) return {MarkerPlace::Beside, 480};
    if ((n == 4 && y > 620 && y < 780) || (n >= 5 && y > 620 && y < 825)) return {MarkerPlace::Beside, 690};
    if (n >= 5 && y > 825 && y < 1035) return {MarkerPlace::Beside, 900};
    const bool below = (n == 1 && y >= 200) || (n == 2 && y > 420) || (n == 3 && y > 620) || (n == 4 && y > 780) ||
                       (n >= 5 && y > 1035);
    return {below ? MarkerPlace::Hide : MarkerPlace::Keep, 0};
}

}  // namespace calendar

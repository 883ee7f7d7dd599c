/*
 * Decides which reminders are due today and builds the texts that list them. Stored month and day
 * columns become optional numbers or dates, the days from today to that date are counted, and
 * dueTest weighs the count against a kind's settings. dueKinds scans People or Reminders once per
 * active kind and stops at the first due row, caching what each repeated stored text means through
 * ReadOnce. dueDetails walks People, Ann or Reminders for one kind and collects a row text for
 * each due row, along with the sentence from explanation.
 */
#include "dueReminders.h"

#include "platform/data/database.h"
#include "shared/dateChecks.h"

#include <QHash>
#include <algorithm>

namespace reminders {

namespace {

// A stored day of the month, 1 to 31; "7" and 7 alike.
std::optional<int> dayOfMonth(const QVariant& day) {
    // A Null column reads as no day. Trimming lets " 7" count. WholeValue must then give a whole
    // number from 1 to 31, so "0" or "32" give nothing.
    if (day.isNull()) return std::nullopt;
    const auto value = dateChecks::WholeValue(day.toString().trimmed());
    if (!value || *value < 1 || *value > 31) return std::nullopt;
    return value;
}

std::optional<int> monthOf(const QVariant& month) {
    // A 0 from MonthNumber means the text is no month name, and it becomes nothing rather than a
    // month.
    if (month.isNull()) return std::nullopt;
    const int m = dateChecks::MonthNumber(month.toString());
    if (m == 0) return std::nullopt;
    return m;
}

// A stored event date, "YYYY-MM-DD" and anything after it.
std::optional<QDate> eventDate(const QVariant& date) {
    if (date.isNull()) return std::nullopt;
    // left(10) keeps only the "YYYY-MM-DD" prefix, so a stored time after the date is ignored. A
    // date that cannot exist, such as "2023-02-30", is invalid and gives nothing.
    const QDate d = QDate::fromString(date.toString().left(10), Qt::ISODate);
    if (!d.isValid()) return std::nullopt;
    return d;
}

// Day `day` of a month, carried past the month's end.
QDate carried(int year, int month, int day) { return QDate(year, month, 1).addDays(day - 1); }

std::optional<qint64> daysToGoFrom(std::optional<int> month, std::optional<int> day, const QDate& today) {
    if (!month || !day) return std::nullopt;
    // Only a January date seen in December moves to next year. For example, today 20 December 2023
    // with month 1 and day 5 counts to 5 January 2024, which is 16 days. Any other date already
    // passed stays in this year and gives a negative count.
    const int year = (today.month() == 12 && *month == 1) ? today.year() + 1 : today.year();
    return today.daysTo(carried(year, *month, *day));
}

std::optional<qint64> eventDaysToGoFrom(std::optional<int> month, std::optional<QDate> date, const QDate& today) {
    if (!month || !date) return std::nullopt;
    // The event's own year and day are kept and only its month comes from the month column, so the
    // month name decides the month even if the stored date says another. A past event gives a
    // negative count.
    return today.daysTo(carried(date->year(), *month, date->day()));
}

// What a column's values mean, worked out once for each stored text: the
// rows of a check repeat a dozen month names and a few dozen days.
template <class T>
class ReadOnce {
public:
    explicit ReadOnce(T (*meaning)(const QVariant&)) : m_meaning(meaning) {}
    // The cache is keyed by the column's raw stored bytes. A lookup only wraps them through
    // fromRawData, and a first sighting copies them into the hash with toByteArray. When
    // storedText gives a null view the cache is bypassed and the meaning is worked out from the
    // value each time.
    T operator()(const platform::Statement& rows, int column) {
        const QByteArrayView text = rows.storedText(column);
        if (text.isNull()) return m_meaning(rows.value(column));
        const auto seen = m_seen.constFind(QByteArray::fromRawData(text.data(), text.size()));
        if (seen != m_seen.constEnd()) return seen.value();
        return m_seen.insert(text.toByteArray(), m_meaning(rows.value(column))).value();
    }

private:
    T (*m_meaning)(const QVariant&);
    // One entry per distinct stored text. It lives only as long as its ReadOnce, which dueKinds
    // makes anew for each kind.
    QHash<QByteArray, T> m_seen;
};

// One check query, with the result positions its month and its day (or its date, when event is
// set) are read from.
struct KindQuery {
    const char* sql;
    int month;
    int day;
    bool event;
};

// The columns of the check and of the details, by kind. The check reads the
// partners' own copies of the anniversary in People; the details walk the
// couples in Ann. A row without a month is never due.
const KindQuery kCheck[3] = {
    {"SELECT BirthMonth, BirthDate FROM People WHERE BirthMonth IS NOT NULL", 0, 1, false},
    {"SELECT AnnMonth, AnnDate FROM People WHERE AnnMonth IS NOT NULL", 0, 1, false},
    {"SELECT Month, Date FROM Reminders WHERE Month IS NOT NULL", 0, 1, true},
};

// The third column is the shown name. In SQL, a Null joined with || gives Null, so ifnull turns
// each missing part into an empty text and keeps the rest of the name.
const char* const kDetailSql[3] = {
    "SELECT BirthMonth, BirthDate, ifnull(FirstName, '') || ' ' || ifnull(LastName, '') FROM People",
    "SELECT AnnMonth, AnnDate, ifnull(Spouse1First, '') || ' and ' || ifnull(Spouse2First, '') FROM Ann",
    "SELECT Month, Date, ifnull(Event, '') FROM Reminders",
};

std::optional<qint64> rowDaysToGo(bool event, const QVariant& month, const QVariant& day, const QDate& today) {
    // Detail rows use this with plain QVariant values and no ReadOnce cache; a Null or unreadable
    // month, day or date gives nothing.
    return event ? eventDaysToGo(month, day, today) : daysToGo(month, day, today);
}

const char* const kNouns[3] = {"birthdays", "anniversaries", "calendar events"};

}  // namespace

std::optional<qint64> daysToGo(const QVariant& month, const QVariant& day, const QDate& today) {
    return daysToGoFrom(monthOf(month), dayOfMonth(day), today);
}

std::optional<qint64> eventDaysToGo(const QVariant& month, const QVariant& date, const QDate& today) {
    return eventDaysToGoFrom(monthOf(month), eventDate(date), today);
}

Due dueTest(const KindSettings& s, qint64 d) {
    // Example with length 7: d = 7 with once set gives OneDay, d = 3 with many set gives Repeated,
    // and d = 8 or d = -1 gives No. The once test runs first, so a row with both flags and d equal
    // to the length is OneDay.
    if (!isTrue(s.active) || !s.length) return Due::No;
    if (isTrue(s.once) && d == *s.length) return Due::OneDay;
    if (isTrue(s.many) && d >= 0 && d <= *s.length) return Due::Repeated;
    return Due::No;
}

QString noticeRow(Kind kind) {
    static const char* const rows[3] = {" Birthday coming up", " Wedding anniversary coming up",
                                        " Calendar event coming up"};
    // The table is indexed by int(kind), so its entries follow the order of Kind.
    return QString::fromLatin1(rows[int(kind)]);
}

QString clipFile(Kind kind) {
    static const char* const clips[3] = {"notices/hapbirth.wav", "notices/wmfade2.wav", "notices/jad0044.wav"};
    return QString::fromLatin1(clips[int(kind)]);
}

// Each kind is scanned on its own and its slot stays false when it is off. The scan stops at the
// first due row, so a kind costs at most one pass over its query.
std::array<bool, 3> dueKinds(platform::Database& db, const ReminderSettings& s, const QDate& today) {
    std::array<bool, 3> due{};
    for (Kind kind : kKinds) {
        const KindSettings& settings = s.of(kind);
        if (!isTrue(settings.active) || !settings.length) continue;  // no row can be due
        const KindQuery& q = kCheck[int(kind)];
        // The caches are made anew for each kind, since each kind reads different columns.
        ReadOnce<std::optional<int>> months(monthOf), days(dayOfMonth);
        ReadOnce<std::optional<QDate>> dates(eventDate);
        platform::Statement rows(db, QString::fromLatin1(q.sql));
        while (rows.step()) {
            const auto month = months(rows, q.month);
            if (!month) continue;
            // For events, q.day is the position of the stored date rather than a day number.
            const auto d = q.event ? eventDaysToGoFrom(month, dates(rows, q.day), today)
                                   : daysToGoFrom(month, days(rows, q.day), today);
            if (d && dueTest(settings, *d) != Due::No) {
                due[size_t(kind)] = true;
                break;
            }
        }
    }
    return due;
}

// Unlike dueKinds, this also needs the settings as a whole to be active, and it reads every row.
// The list therefore holds each due row in query order, and sorting is left to sortDetailRows. The
// detail queries have no month filter, so rows without a readable month are skipped through
// rowDaysToGo returning nothing.
Details dueDetails(platform::Database& db, Kind kind, const ReminderSettings& s, const QDate& today) {
    Details out;
    if (!s.active()) return out;
    const KindSettings& settings = s.of(kind);
    if (!isTrue(settings.active) || !settings.length) return out;
    const bool event = kind == Kind::Calendar;
    platform::Statement rows(db, QString::fromLatin1(kDetailSql[int(kind)]));
    while (rows.step()) {
        const auto d = rowDaysToGo(event, rows.value(0), rows.value(1), today);
        if (!d) continue;
        const Due due = dueTest(settings, *d);
        if (due == Due::No) continue;
        out.rows << detailRow(due, *settings.length, *d, rows.value(2).toString());
        // This is set again for each due row, so the sentence kept is the one for the last due
        // row's test result.
        out.explain = explanation(kind, due, *settings.length);
    }
    return out;
}

QString detailRow(Due due, int dayCount, qint64 d, const QString& name) {
    if (due == Due::OneDay || dayCount == 0) return name;
    if (d == 0) return QStringLiteral("In  0 days (today) - ") + name;
    if (d == 1) return QStringLiteral("In  1 day - ") + name;
    // The count is padded to two places with spaces: d = 5 gives "In  5 days - " and d = 12 gives
    // "In 12 days - ".
    return QStringLiteral("In %1 days - ").arg(d, 2, 10, QLatin1Char(' ')) + name;
}

// Example: Calendar, Repeated, 7 gives "You've chosen to be notified of all calendar events
// occurring within the next 7 days:".
QString explanation(Kind kind, Due due, int dayCount) {
    const QString noun = QString::fromLatin1(kNouns[int(kind)]);
    const QString lead = QStringLiteral("You've chosen to be notified of ");
    if (due == Due::OneDay) {
        if (dayCount == 0)
            return kind == Kind::Anniversary ? lead + QStringLiteral("anniversaries ccuring today:")
                                             : lead + noun + QStringLiteral(" occurring today:");
        if (dayCount == 1) return lead + noun + QStringLiteral(" occurring tomorrow:");
        return lead + noun + QStringLiteral(" occurring %1 days from now:").arg(dayCount);
    }
    if (dayCount == 0) return lead + noun + QStringLiteral(" occurring today:");
    if (dayCount == 1) return lead + QStringLiteral("all ") + noun + QStringLiteral(" occurring today and tomorrow:");
    return lead + QStringLiteral("all ") + noun + QStringLiteral(" occurring within the next %1 days:").arg(dayCount);
}

void sortDetailRows(QStringList& rows) {
    const platform::NameCollator order;
    // stable_sort keeps rows that the collator calls equal in their collected order.
    std::stable_sort(rows.begin(), rows.end(), [&](const QString& a, const QString& b) { return order.compare(a, b) < 0; });
}

}  // namespace reminders

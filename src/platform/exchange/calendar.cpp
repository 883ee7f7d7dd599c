/*
 * Reads birthdays, anniversaries, dated reminders and the reminder options from the database, and
 * writes them as an iCalendar stream through libical. CalendarReader reads one table at a time in
 * key-ordered slices of its own size and gathers a CalendarDates. writeEvents then builds, writes
 * and frees one VEVENT at a time between the calendar's opening and closing lines. Each event's
 * UID comes from its kind and row key, and its SEQUENCE from a digest of its content and its
 * kind's reminder setting. calendarDigest combines those same UIDs and sequences without writing
 * any text.
 */
#include "platform/exchange/calendar.h"

#include "platform/data/database.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QIODevice>
#include <libical/ical.h>
#include <memory>

namespace platform::exchange {

namespace {

// monthNumber matches these names exactly and case-sensitively; the index plus one is the month
// number.
const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};

// The days a month can have, 29 February counted.
int mostDays(int month) { return month == 2 ? 29 : QDate(2001, month, 1).daysInMonth(); }

// A null flag counts as false, whatever its type would convert to.
bool isTrue(const QVariant& flag) { return !flag.isNull() && flag.toBool(); }

// Both parts and the result are trimmed, so an empty part leaves no stray space: "" and "Smith"
// give "Smith".
QString joined(const QString& a, const QString& b) {
    return (a.trimmed() + QLatin1Char(' ') + b.trimmed()).trimmed();
}

// ---------------------------------------------------------------- the content of an event

// A 32-bit FNV-1a digest of an event's content: the event's SEQUENCE, so that
// a calendar sees a changed row as a new revision, and the same row exported
// twice as the same one.
class ContentDigest {
public:
    // The separator byte after each text keeps "ab" then "c" apart from "a" then "bc".
    void add(const QString& text) {
        add(QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
        add(QByteArrayView("\x1f", 1));
    }
    // Integers are widened to 64 bits and hashed as their raw bytes.
    void add(qint64 n) { add(QByteArrayView(reinterpret_cast<const char*>(&n), sizeof n)); }
    void add(QByteArrayView bytes) {
        // One FNV-1a step per byte: xor, then multiply by the FNV prime, wrapping modulo 2^32.
        for (char c : bytes) m_hash = (m_hash ^ quint8(c)) * 16777619u;
    }
    // Clearing the top bit keeps SEQUENCE non-negative, in 0 to 2^31 - 1.
    int sequence() const { return int(m_hash & 0x7fffffff); }

private:
    // The FNV-1a 32-bit offset basis.
    quint32 m_hash = 2166136261u;
};

void addDay(ContentDigest& d, const YearlyDay& day) {
    d.add(day.month);
    d.add(day.day);
    // An unknown year is hashed as -1, so adding or removing a year changes the sequence.
    d.add(day.year.value_or(-1));
}

void addAhead(ContentDigest& d, const ReminderAhead& ahead) {
    d.add(int(ahead.mode));
    d.add(ahead.days);
}

// A birthday or an anniversary: its title and its day.
int sequenceOf(const QString& title, const YearlyDay& day, const ReminderAhead& ahead) {
    // The row key is not hashed, since it is already in the UID; a change of name, day or reminder
    // setting gives a new sequence.
    ContentDigest d;
    d.add(title);
    addDay(d, day);
    addAhead(d, ahead);
    return d.sequence();
}

int sequenceOf(const CalendarEvent& e, const ReminderAhead& ahead) {
    ContentDigest d;
    d.add(e.date.toJulianDay());
    // An event without a time hashes -1, so an all-day event and one at midnight (0 ms) differ.
    d.add(e.time ? e.time->msecsSinceStartOfDay() : -1);
    d.add(e.title);
    d.add(e.notes);
    addAhead(d, ahead);
    return d.sequence();
}

// ---------------------------------------------------------------- libical

struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

icaltimetype dateOf(const QDate& date) {
    // The null date marks the value as a DATE, so it is written with no time of day.
    icaltimetype t = icaltime_null_date();
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    return t;
}

// A local time with no zone: the calendar shows it at that hour wherever it is.
icaltimetype floatingTime(const QDate& date, const QTime& time) {
    // No zone is attached, so the value is written as a floating local time.
    icaltimetype t = icaltime_null_time();
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    t.hour = time.hour();
    t.minute = time.minute();
    t.second = time.second();
    return t;
}

icaltimetype utcTime(const QDateTime& moment) {
    // Every event of one export shares this DTSTAMP, taken from the moment passed in.
    return icaltime_from_timet_with_zone(moment.toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone());
}

void add(icalcomponent* c, icalproperty* p) { icalcomponent_add_property(c, p); }

void addText(icalcomponent* c, icalproperty* (*make)(const char*), const QString& text) {
    // The UTF-8 temporary lives until the end of this statement, which covers the make call.
    add(c, make(text.toUtf8().constData()));
}

// An event's identity: its kind and its row's key.
QByteArray uidOf(const char* kind, qint64 key) { return kind + QByteArray::number(key) + "@kinfolio"; }

icalcomponent* newEvent(const QByteArray& uid, int sequence, const icaltimetype& stamp, const QString& summary) {
    // The caller owns the returned event; writeComponent frees it.
    icalcomponent* event = icalcomponent_new_vevent();
    add(event, icalproperty_new_uid(uid.constData()));
    add(event, icalproperty_new_dtstamp(stamp));
    add(event, icalproperty_new_sequence(sequence));
    addText(event, icalproperty_new_summary, summary);
    return event;
}

void addAllDay(icalcomponent* event, const QDate& date) {
    add(event, icalproperty_new_dtstart(dateOf(date)));
    // DTEND is exclusive: an event on 5 March gets DTSTART 5 March and DTEND 6 March.
    add(event, icalproperty_new_dtend(dateOf(date.addDays(1))));
}

// The alarm of the set-up: N days before the start, once, or again every
// day until the day itself.
void addAlarm(icalcomponent* event, const ReminderAhead& ahead, const QString& summary) {
    // No alarm at all when the kind's reminder is off.
    if (ahead.mode == ReminderAhead::Mode::None) return;
    icalcomponent* alarm = icalcomponent_new_valarm();
    add(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    addText(alarm, icalproperty_new_description, summary);
    icaltriggertype trigger{};
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_null_duration();
    // The trigger is days before the start; with 0 days it fires at the start itself.
    trigger.duration.is_neg = ahead.days > 0 ? 1 : 0;
    trigger.duration.days = unsigned(ahead.days);
    add(alarm, icalproperty_new_trigger(trigger));
    // REPEAT n with a one-day DURATION: for 3 days ahead, the alarm fires 3 days before, then 3
    // more times a day apart, the last on the day.
    if (ahead.mode == ReminderAhead::Mode::Repeated && ahead.days > 0) {
        add(alarm, icalproperty_new_repeat(ahead.days));
        icaldurationtype day = icaldurationtype_null_duration();
        day.days = 1;
        add(alarm, icalproperty_new_duration(day));
    }
    // The alarm becomes the event's child and is freed with it.
    icalcomponent_add_component(event, alarm);
}

// The first day of a yearly date on or after its year (a year not known: 2000,
// a leap year). 29 February comes back as the 60th day of every year: 29
// February in a leap year, 1 March in any other, as the occasions page counts.
QDate firstDay(const YearlyDay& day) {
    const int year = day.year.value_or(2000);
    // Day 60: in 2000 or 2004 this is 29 February, in 2001 it is 1 March.
    if (day.month == 2 && day.day == 29) return QDate(year, 1, 1).addDays(59);
    return QDate(year, day.month, day.day);
}

void addYearly(icalcomponent* event, const YearlyDay& day) {
    addAllDay(event, firstDay(day));
    icalrecurrencetype rule;
    icalrecurrencetype_clear(&rule);
    rule.freq = ICAL_YEARLY_RECURRENCE;
    if (day.month == 2 && day.day == 29) {
        // The yearly rule also pins 29 February to the 60th day, so non-leap years show it on 1
        // March.
        rule.by_year_day[0] = 60;
        // This value ends libical's fixed-size list of year days.
        rule.by_year_day[1] = ICAL_RECURRENCE_ARRAY_MAX;
    }
    add(event, icalproperty_new_rrule(rule));
}

// A yearly day: a birthday ("Born in") or a wedding anniversary ("Married in").
icalcomponent* yearlyEvent(const QByteArray& uid, const QString& title, const YearlyDay& day, const char* since,
                           const ReminderAhead& ahead, const icaltimetype& stamp) {
    icalcomponent* event = newEvent(uid, sequenceOf(title, day, ahead), stamp, title);
    addYearly(event, day);
    // With a known year the description reads, for example, "Born in 1980".
    if (day.year) addText(event, icalproperty_new_description, QStringLiteral("%1 %2").arg(QLatin1String(since)).arg(*day.year));
    addAlarm(event, ahead, title);
    return event;
}

icalcomponent* calendarEvent(const CalendarEvent& e, const ReminderAhead& ahead, const icaltimetype& stamp) {
    icalcomponent* event = newEvent(uidOf("event-", e.id), sequenceOf(e, ahead), stamp, e.title);
    // A timed event gets a start and no end.
    if (e.time)
        add(event, icalproperty_new_dtstart(floatingTime(e.date, *e.time)));
    else
        addAllDay(event, e.date);
    if (!e.notes.isEmpty()) addText(event, icalproperty_new_description, e.notes);
    addAlarm(event, ahead, e.title);
    return event;
}

// Writes a component as libical writes it, then frees it.
bool writeComponent(icalcomponent* component, QIODevice& out) {
    // libical's own buffer, released with icalmemory_free_buffer rather than by Qt.
    char* text = icalcomponent_as_ical_string_r(component);
    const qint64 size = qint64(qstrlen(text));
    const bool written = out.write(text, size) == size;
    icalmemory_free_buffer(text);
    icalcomponent_free(component);
    return written;
}

// The calendar is written one event at a time, each built, written and freed
// before the next, so that a calendar of 75,000 events is never held whole:
// the calendar's own lines as libical writes the calendar without its events,
// each event within them where libical puts its components (before the end
// line).
bool writeEvents(const CalendarDates& dates, QIODevice& out, const QDateTime& when) {
    Component calendar(icalcomponent_new_vcalendar());
    add(calendar.get(), icalproperty_new_version("2.0"));
    add(calendar.get(), icalproperty_new_prodid("-//Kinfolio//Kinfolio dates//EN"));
    add(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    char* text = icalcomponent_as_ical_string_r(calendar.get());
    const QByteArray whole(text);
    icalmemory_free_buffer(text);
    // Everything before the end line is the calendar's head, written before any event; the end
    // line and what follows are written after the last event.
    const qsizetype end = whole.lastIndexOf("END:VCALENDAR");
    bool written = out.write(whole.left(end)) == end;
    const icaltimetype stamp = utcTime(when);
    // Once one write fails, && skips the remaining calls entirely, so no further events are built.
    for (const Birthday& b : dates.birthdays)
        written = written && writeComponent(yearlyEvent(uidOf("birthday-", b.id), b.name, b.date, "Born in",
                                                        dates.reminders.birthdays, stamp), out);
    for (const Anniversary& a : dates.anniversaries)
        written = written && writeComponent(yearlyEvent(uidOf("anniversary-", a.id), a.names, a.date, "Married in",
                                                        dates.reminders.anniversaries, stamp), out);
    for (const CalendarEvent& e : dates.events)
        written = written && writeComponent(calendarEvent(e, dates.reminders.events, stamp), out);
    // The result is true only when the head, every event and the tail were all written in full.
    return written && out.write(whole.mid(end)) == whole.size() - end;
}

// ---------------------------------------------------------------- reading

std::optional<int> yearOf(const QString& text) {
    bool ok = false;
    const int year = text.trimmed().toInt(&ok);
    // A year that is blank, not a number or outside 1 to 9999 becomes unknown; the day itself is
    // still kept.
    if (!ok || year < 1 || year > 9999) return std::nullopt;
    return year;
}

QString textAt(const Statement& st, int i) { return QString::fromUtf8(st.text(i)); }

// The order in which readSlice goes through the tables; the first three also index kSlices.
enum Table { PeopleTable, AnnTable, RemindersTable, OptionsTable, Done };

}  // namespace

int monthNumber(const QString& name) {
    for (int i = 0; i < 12; ++i)
        if (name == QLatin1String(kMonths[i])) return i + 1;
    // Unknown names, including the right names in other letter cases, give 0.
    return 0;
}

std::optional<YearlyDay> yearlyDay(const QString& month, const QString& day, const QString& year) {
    const int m = monthNumber(month);
    bool ok = false;
    const int d = day.trimmed().toInt(&ok);
    // The day is checked against the most days the month can have, so "February 29" passes
    // whatever the year and "February 30" is refused.
    if (m == 0 || !ok || d < 1 || d > mostDays(m)) return std::nullopt;
    return YearlyDay{m, d, yearOf(year)};
}

QString coupleNames(const QString& first1, const QString& last1, const QString& first2, const QString& last2) {
    // With the same non-empty last name: "Ann and Bob Smith"; otherwise "Ann Smith and Bob Jones".
    if (!last1.isEmpty() && last1 == last2)
        return QStringLiteral("%1 and %2").arg(first1.trimmed(), joined(first2, last2));
    return QStringLiteral("%1 and %2").arg(joined(first1, last1), joined(first2, last2));
}

ReminderAhead reminderAhead(const QVariant& active, const QVariant& once, const QVariant& many, const QVariant& days) {
    bool ok = false;
    const int n = days.toInt(&ok);
    // The kind must be active and have a whole number of days from 0 to 30; otherwise the default
    // ReminderAhead is returned.
    if (!isTrue(active) || days.isNull() || !ok || n < 0 || n > 30) return {};
    // A kind with both modes set is due on every day of the repeated one.
    if (isTrue(many)) return {ReminderAhead::Mode::Repeated, n};
    // Only the once flag set: a single alarm that many days ahead.
    if (isTrue(once)) return {ReminderAhead::Mode::OneDay, n};
    return {};
}

bool CalendarReader::readSlice(Database& db) {
    static const char* const kSlices[] = {
        "SELECT PeopleID, FirstName, LastName, BirthMonth, BirthDate, BirthYear FROM People "
        "WHERE PeopleID > ? ORDER BY PeopleID LIMIT ?",
        "SELECT AnnID, Spouse1First, Spouse1Last, Spouse2First, Spouse2Last, AnnMonth, AnnDate, AnnYear FROM Ann "
        "WHERE AnnID > ? ORDER BY AnnID LIMIT ?",
        "SELECT ID, Date, Time, Event, Notes FROM Reminders WHERE ID > ? ORDER BY ID LIMIT ?",
    };
    // Returns true only once every table is read, and keeps returning true on later calls.
    if (m_table == Done) return true;
    if (m_table == OptionsTable) {
        Statement st(db, QStringLiteral("SELECT BirthAudio, BirthOnce, BirthMany, BirthLength, AnnAudio, AnnOnce, "
                                        "AnnMany, AnnLength, CalAudio, CalOnce, CalMany, CalLength FROM Options LIMIT 1"));
        // With no Options row, the reminders keep what they held before.
        if (st.step()) {
            ReminderAhead* kinds[3] = {&m_dates.reminders.birthdays, &m_dates.reminders.anniversaries,
                                       &m_dates.reminders.events};
            // Four columns per kind (active, once, many, days): birthdays are columns 0 to 3,
            // anniversaries 4 to 7, events 8 to 11.
            for (int k = 0; k < 3; ++k)
                *kinds[k] = reminderAhead(st.value(4 * k), st.value(4 * k + 1), st.value(4 * k + 2), st.value(4 * k + 3));
        }
        m_table = Done;
        return true;
    }
    const ReadTransaction read(db);
    // Keyset paging: each slice takes the next m_rowsPerSlice rows whose key is above the last key
    // read.
    Statement st(db, QString::fromLatin1(kSlices[m_table]), {m_after, m_rowsPerSlice});
    int rows = 0;
    while (st.step()) {
        ++rows;
        // The key advances before the row is checked, so a row that is skipped is not read again
        // in the next slice.
        m_after = st.integer(0);
        if (m_table == PeopleTable) {
            if (auto day = yearlyDay(textAt(st, 3), textAt(st, 4), textAt(st, 5)))
                m_dates.birthdays.push_back({m_after, joined(textAt(st, 1), textAt(st, 2)), *day});
        } else if (m_table == AnnTable) {
            if (auto day = yearlyDay(textAt(st, 5), textAt(st, 6), textAt(st, 7)))
                m_dates.anniversaries.push_back(
                    {m_after, coupleNames(textAt(st, 1), textAt(st, 2), textAt(st, 3), textAt(st, 4)), *day});
        } else {
            const QDate date = QDate::fromString(textAt(st, 1), Qt::ISODate);
            // A reminder without a valid ISO date is dropped, but it still counts toward the
            // slice's row count.
            if (!date.isValid()) continue;
            std::optional<QTime> time;
            if (const QString t = textAt(st, 2); !t.isEmpty()) {
                const QTime read = QTime::fromString(t, Qt::ISODate);
                // A time that cannot be read leaves the event all day.
                if (read.isValid()) time = read;
            }
            m_dates.events.push_back({m_after, date, time, textAt(st, 3), textAt(st, 4)});
        }
    }
    // A short slice ends the table: with 500 rows per slice, 1,200 people take slices of 500, 500
    // and 200; 1,000 people need a fourth, empty slice.
    if (rows < m_rowsPerSlice) {
        ++m_table;
        m_after = -1;
    }
    // False means there is more to read; the caller calls again.
    return false;
}

CalendarDates readCalendarDates(Database& db) {
    // A slice of 2^30 rows reads each table whole, so the loop below takes four calls: three
    // tables, then the options.
    CalendarReader reader(1 << 30);
    const ReadTransaction read(db);
    while (!reader.readSlice(db)) {
    }
    return std::move(reader.dates());
}

QByteArray calendarText(const CalendarDates& dates, const QDateTime& stamp) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeEvents(dates, buffer, stamp);
    return buffer.data();
}

bool writeCalendar(const CalendarDates& dates, QIODevice& out, const QDateTime& stamp) {
    return writeEvents(dates, out, stamp);
}

QByteArray calendarDigest(const CalendarDates& dates) {
    // The digest hashes each UID with its sequence in reading order, without building any calendar
    // text; the stamp is left out, so the same content always gives the same digest.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const auto addSequence = [&](const char* kind, qint64 key, int sequence) {
        hash.addData(uidOf(kind, key));
        hash.addData(QByteArray::number(sequence));
    };
    for (const Birthday& b : dates.birthdays)
        addSequence("birthday-", b.id, sequenceOf(b.name, b.date, dates.reminders.birthdays));
    for (const Anniversary& a : dates.anniversaries)
        addSequence("anniversary-", a.id, sequenceOf(a.names, a.date, dates.reminders.anniversaries));
    for (const CalendarEvent& e : dates.events) addSequence("event-", e.id, sequenceOf(e, dates.reminders.events));
    return hash.result();
}

// These are the same UIDs that the written events carry, as QString.
QString birthdayUid(qint64 peopleId) { return QString::fromLatin1(uidOf("birthday-", peopleId)); }
QString anniversaryUid(qint64 annId) { return QString::fromLatin1(uidOf("anniversary-", annId)); }
QString eventUid(qint64 reminderId) { return QString::fromLatin1(uidOf("event-", reminderId)); }

}  // namespace platform::exchange

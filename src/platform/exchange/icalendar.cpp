#include "platform/exchange/icalendar.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QMutex>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <libical/ical.h>
#include <limits>
#include <memory>

namespace platform::exchange {

namespace {

// ---------------------------------------------------------------- the content of an event

// A 64-bit FNV-1a digest of an event's content: what the revisions compare,
// so that a changed row is a new revision and the same row exported again is
// the same one.
class ContentDigest {
public:
    void add(const QString& text) {
        add(QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
        add(QByteArrayView("\x1f", 1));
    }
    void add(qint64 n) { add(QByteArrayView(reinterpret_cast<const char*>(&n), sizeof n)); }
    void add(QByteArrayView bytes) {
        for (char c : bytes) m_hash = (m_hash ^ quint8(c)) * 1099511628211ull;
    }
    quint64 value() const { return m_hash; }

private:
    quint64 m_hash = 14695981039346656037ull;
};

void addDay(ContentDigest& d, const YearlyDay& day) {
    d.add(day.month);
    d.add(day.day);
    d.add(day.year.value_or(-1));
}

void addAhead(ContentDigest& d, const ReminderAhead& ahead) {
    d.add(int(ahead.mode));
    d.add(ahead.days);
}

// A birthday or an anniversary: its title and its day.
quint64 contentOf(const QString& title, const YearlyDay& day, const ReminderAhead& ahead) {
    ContentDigest d;
    d.add(title);
    addDay(d, day);
    addAhead(d, ahead);
    return d.value();
}

quint64 contentOf(const CalendarEvent& e, const ReminderAhead& ahead) {
    ContentDigest d;
    d.add(e.date.toJulianDay());
    d.add(e.time ? e.time->msecsSinceStartOfDay() : -1);
    d.add(e.title);
    d.add(e.notes);
    addAhead(d, ahead);
    return d.value();
}

// The kinds of event, each with the keys of its own table.
enum Kind : qint32 { BirthdayKind, AnniversaryKind, EventKind };

const char* const kUidPrefixes[] = {"birthday-", "anniversary-", "event-"};

// Calls `each(kind, key, content)` for every event, in the order they are written.
template <typename Each>
void forEachContent(const CalendarDates& dates, Each&& each) {
    for (const Birthday& b : dates.birthdays)
        each(BirthdayKind, b.id, contentOf(b.title, b.date, dates.reminders.birthdays));
    for (const Anniversary& a : dates.anniversaries)
        each(AnniversaryKind, a.id, contentOf(a.title, a.date, dates.reminders.anniversaries));
    for (const CalendarEvent& e : dates.events) each(EventKind, e.id, contentOf(e, dates.reminders.events));
}

// ---------------------------------------------------------------- revisions

// What an export wrote of an event: its content, its SEQUENCE and when that
// content was first written (LAST-MODIFIED, seconds since the epoch).
struct Revision {
    quint64 content = 0;
    qint32 sequence = 0;
    qint64 modified = 0;
};

struct KeptRevision {
    qint32 kind = 0;
    qint64 key = 0;
    Revision revision;
};

bool before(const KeptRevision& a, const KeptRevision& b) { return a.kind != b.kind ? a.kind < b.kind : a.key < b.key; }

// The revisions are kept as a header and one record of 32 bytes an event
// (key, content, modified, sequence, kind; little-endian), in kind and key
// order.
constexpr char kRevisionsHeader[8] = {'K', 'F', 'R', 'E', 'V', '1', '\n', '\0'};
constexpr qsizetype kRecordSize = 32;
constexpr qint32 kLastSequence = std::numeric_limits<qint32>::max();

// The revisions kept for a database: none where the file is missing or is
// not one that this code wrote whole.
std::vector<KeptRevision> readRevisions(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    const qsizetype body = bytes.size() - qsizetype(sizeof kRevisionsHeader);
    if (body < 0 || body % kRecordSize != 0 || !bytes.startsWith(QByteArrayView(kRevisionsHeader, sizeof kRevisionsHeader)))
        return {};
    std::vector<KeptRevision> kept(size_t(body / kRecordSize));
    const char* at = bytes.constData() + sizeof kRevisionsHeader;
    for (KeptRevision& k : kept) {
        k.key = qFromLittleEndian<qint64>(at);
        k.revision.content = qFromLittleEndian<quint64>(at + 8);
        k.revision.modified = qFromLittleEndian<qint64>(at + 16);
        k.revision.sequence = qFromLittleEndian<qint32>(at + 24);
        k.kind = qFromLittleEndian<qint32>(at + 28);
        if (k.kind < BirthdayKind || k.kind > EventKind || k.revision.sequence < 0) return {};
        at += kRecordSize;
    }
    if (!std::is_sorted(kept.begin(), kept.end(), before)) std::sort(kept.begin(), kept.end(), before);
    return kept;
}

bool writeRevisions(const std::vector<KeptRevision>& kept, QIODevice& out) {
    QByteArray bytes(qsizetype(sizeof kRevisionsHeader) + qsizetype(kept.size()) * kRecordSize, Qt::Uninitialized);
    std::memcpy(bytes.data(), kRevisionsHeader, sizeof kRevisionsHeader);
    char* at = bytes.data() + sizeof kRevisionsHeader;
    for (const KeptRevision& k : kept) {
        qToLittleEndian<qint64>(k.key, at);
        qToLittleEndian<quint64>(k.revision.content, at + 8);
        qToLittleEndian<qint64>(k.revision.modified, at + 16);
        qToLittleEndian<qint32>(k.revision.sequence, at + 24);
        qToLittleEndian<qint32>(k.kind, at + 28);
        at += kRecordSize;
    }
    return out.write(bytes) == bytes.size();
}

// The revision of each event, in the order they are written, from those
// kept: the same where its content is, one more from `now` where it changed,
// 0 from `now` where none is kept. `next` gets what is to be kept after this
// export: these, and those of events no longer there (a key SQLite gives
// again after a delete goes on from the old event's revision).
std::vector<Revision> revise(const CalendarDates& dates, const std::vector<KeptRevision>& kept, qint64 now,
                             std::vector<KeptRevision>& next) {
    std::vector<Revision> revisions;
    revisions.reserve(dates.birthdays.size() + dates.anniversaries.size() + dates.events.size());
    std::vector<bool> seen(kept.size());
    next.clear();
    next.reserve(kept.size() + revisions.capacity());
    forEachContent(dates, [&](qint32 kind, qint64 key, quint64 content) {
        const KeptRevision wanted{kind, key, {}};
        Revision r{content, 0, now};
        const auto at = std::lower_bound(kept.begin(), kept.end(), wanted, before);
        if (at != kept.end() && at->kind == kind && at->key == key) {
            seen[size_t(at - kept.begin())] = true;
            // At the largest SEQUENCE there is, a change stays there: never back.
            const qint32 more = at->revision.sequence + (at->revision.sequence < kLastSequence ? 1 : 0);
            r = at->revision.content == content ? at->revision : Revision{content, more, now};
        }
        revisions.push_back(r);
        next.push_back({kind, key, r});
    });
    for (size_t i = 0; i < kept.size(); ++i)
        if (!seen[i]) next.push_back(kept[i]);
    if (!std::is_sorted(next.begin(), next.end(), before)) std::sort(next.begin(), next.end(), before);
    return revisions;
}

// One export of a database at a time, on any thread: each reads the
// revisions the last one kept.
QMutex revisionsLock;

// ---------------------------------------------------------------- libical

constexpr const char* kCalendarName = "Kinfolio";

struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

icaltimetype dateOf(const QDate& date) {
    icaltimetype t = icaltime_null_date();
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    return t;
}

// A local time with no zone: the calendar shows it at that hour wherever it is.
icaltimetype floatingTime(const QDate& date, const QTime& time) {
    icaltimetype t = icaltime_null_time();
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    t.hour = time.hour();
    t.minute = time.minute();
    t.second = time.second();
    return t;
}

icaltimetype utcTime(qint64 secsSinceEpoch) {
    return icaltime_from_timet_with_zone(time_t(secsSinceEpoch), 0, icaltimezone_get_utc_timezone());
}

// The moments an export writes: its own (DTSTAMP), and those its events'
// contents were first written (LAST-MODIFIED), most of them the same.
class Moments {
public:
    explicit Moments(qint64 stamp) : m_stamp(utcTime(stamp)) {}
    const icaltimetype& stamp() const { return m_stamp; }
    const icaltimetype& modified(qint64 secs) {
        if (secs != m_modifiedSecs) {
            m_modifiedSecs = secs;
            m_modified = utcTime(secs);
        }
        return m_modified;
    }

private:
    icaltimetype m_stamp;
    qint64 m_modifiedSecs = std::numeric_limits<qint64>::min();
    icaltimetype m_modified{};
};

void add(icalcomponent* c, icalproperty* p) { icalcomponent_add_property(c, p); }

void addText(icalcomponent* c, icalproperty* (*make)(const char*), const QString& text) {
    add(c, make(text.toUtf8().constData()));
}

// An event's identity: its kind, its row's key and the book's identity
// ("birthday-12-<book>@kinfolio"), so that two books' events never meet.
QByteArray uidOf(const char* kind, qint64 key, const QString& book) {
    return kind + QByteArray::number(key) + (book.isEmpty() ? QByteArray() : "-" + book.toLatin1()) + "@kinfolio";
}

icalcomponent* newEvent(const QByteArray& uid, const Revision& revision, Moments& moments, const QString& summary) {
    icalcomponent* event = icalcomponent_new_vevent();
    add(event, icalproperty_new_uid(uid.constData()));
    add(event, icalproperty_new_dtstamp(moments.stamp()));
    add(event, icalproperty_new_lastmodified(moments.modified(revision.modified)));
    add(event, icalproperty_new_sequence(revision.sequence));
    addText(event, icalproperty_new_summary, summary);
    return event;
}

void addAllDay(icalcomponent* event, const QDate& date) {
    add(event, icalproperty_new_dtstart(dateOf(date)));
    add(event, icalproperty_new_dtend(dateOf(date.addDays(1))));
}

// The alarm of the set-up: N days before the start, once, or again every
// day until the day itself.
void addAlarm(icalcomponent* event, const ReminderAhead& ahead, const QString& summary) {
    if (ahead.mode == ReminderAhead::Mode::None) return;
    icalcomponent* alarm = icalcomponent_new_valarm();
    add(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    addText(alarm, icalproperty_new_description, summary);
    icaltriggertype trigger{};
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_null_duration();
    trigger.duration.is_neg = ahead.days > 0 ? 1 : 0;
    trigger.duration.days = unsigned(ahead.days);
    add(alarm, icalproperty_new_trigger(trigger));
    if (ahead.mode == ReminderAhead::Mode::Repeated && ahead.days > 0) {
        add(alarm, icalproperty_new_repeat(ahead.days));
        icaldurationtype day = icaldurationtype_null_duration();
        day.days = 1;
        add(alarm, icalproperty_new_duration(day));
    }
    icalcomponent_add_component(event, alarm);
}

// The first day of a yearly date on or after its year (a year not known: 2000,
// a leap year). 29 February comes back as the 60th day of every year: 29
// February in a leap year, 1 March in any other, as the occasions page counts.
QDate firstDay(const YearlyDay& day) {
    const int year = day.year.value_or(2000);
    if (day.month == 2 && day.day == 29) return QDate(year, 1, 1).addDays(59);
    return QDate(year, day.month, day.day);
}

void addYearly(icalcomponent* event, const YearlyDay& day) {
    addAllDay(event, firstDay(day));
    icalrecurrencetype rule;
    icalrecurrencetype_clear(&rule);
    rule.freq = ICAL_YEARLY_RECURRENCE;
    if (day.month == 2 && day.day == 29) {
        rule.by_year_day[0] = 60;
        rule.by_year_day[1] = ICAL_RECURRENCE_ARRAY_MAX;
    }
    add(event, icalproperty_new_rrule(rule));
}

// A yearly day: a birthday ("Born in") or a wedding anniversary ("Married in").
// It takes no time from anyone's day: free/busy shows the day free.
icalcomponent* yearlyEvent(const QByteArray& uid, const QString& title, const YearlyDay& day, const char* since,
                           const ReminderAhead& ahead, const Revision& revision, Moments& moments) {
    icalcomponent* event = newEvent(uid, revision, moments, title);
    addYearly(event, day);
    add(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
    if (day.year) addText(event, icalproperty_new_description, QStringLiteral("%1 %2").arg(QLatin1String(since)).arg(*day.year));
    addAlarm(event, ahead, title);
    return event;
}

icalcomponent* calendarEvent(const CalendarEvent& e, const QString& book, const ReminderAhead& ahead,
                             const Revision& revision, Moments& moments) {
    icalcomponent* event = newEvent(uidOf(kUidPrefixes[EventKind], e.id, book), revision, moments, e.title);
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
// line). Each event has its revision, in the order they are written, or
// where there are none is written as for the first time.
bool writeEvents(const CalendarDates& dates, QIODevice& out, qint64 when, const std::vector<Revision>* revisions) {
    Component calendar(icalcomponent_new_vcalendar());
    add(calendar.get(), icalproperty_new_version("2.0"));
    add(calendar.get(), icalproperty_new_prodid("-//Kinfolio//Kinfolio dates//EN"));
    add(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    // The calendar's name, as a subscribing program shows it: RFC 7986's
    // NAME, and X-WR-CALNAME, which the programs before it read.
    add(calendar.get(), icalproperty_new_name(kCalendarName));
    icalproperty* calname = icalproperty_new_x(kCalendarName);
    icalproperty_set_x_name(calname, "X-WR-CALNAME");
    add(calendar.get(), calname);
    char* text = icalcomponent_as_ical_string_r(calendar.get());
    const QByteArray whole(text);
    icalmemory_free_buffer(text);
    const qsizetype end = whole.lastIndexOf("END:VCALENDAR");
    bool written = out.write(whole.left(end)) == end;
    Moments moments(when);
    const Revision first{0, 0, when};
    size_t next = 0;
    const auto revision = [&]() -> const Revision& { return revisions ? (*revisions)[next++] : first; };
    for (const Birthday& b : dates.birthdays)
        written = written && writeComponent(yearlyEvent(uidOf(kUidPrefixes[BirthdayKind], b.id, dates.book), b.title, b.date,
                                                        "Born in", dates.reminders.birthdays, revision(), moments),
                                            out);
    for (const Anniversary& a : dates.anniversaries)
        written = written && writeComponent(yearlyEvent(uidOf(kUidPrefixes[AnniversaryKind], a.id, dates.book), a.title, a.date,
                                                        "Married in", dates.reminders.anniversaries, revision(),
                                                        moments),
                                            out);
    for (const CalendarEvent& e : dates.events)
        written = written && writeComponent(calendarEvent(e, dates.book, dates.reminders.events, revision(), moments), out);
    return written && out.write(whole.mid(end)) == whole.size() - end;
}

}  // namespace

QByteArray calendarText(const CalendarDates& dates, const QDateTime& stamp) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeEvents(dates, buffer, stamp.toSecsSinceEpoch(), nullptr);
    return buffer.data();
}

bool writeCalendar(const CalendarDates& dates, QIODevice& out, const QDateTime& stamp) {
    return writeEvents(dates, out, stamp.toSecsSinceEpoch(), nullptr);
}

QString calendarRevisionsFile(const QString& database) {
    return stateFileOf(database, QStringLiteral("calendar-revisions"));
}

BackupResult writeCalendarFile(const QString& database, const CalendarDates& dates, const QString& target,
                               const QDateTime& stamp) {
    const QMutexLocker lock(&revisionsLock);
    const QString kept = calendarRevisionsFile(database);
    const qint64 now = stamp.toSecsSinceEpoch();
    std::vector<KeptRevision> next;
    const std::vector<Revision> revisions = revise(dates, readRevisions(kept), now, next);
    const BackupResult written = writeBesideThrough(database, target, [&](QIODevice& out) {
        // A write the disk refuses shows in the file's error, with its reason.
        writeEvents(dates, out, now, &revisions);
        return true;
    });
    // Kept only once the calendar is in place. Revisions that cannot be kept
    // leave the calendar written: the next export compares with what was
    // kept before, and gives an event changed since then the same revision
    // again.
    if (written.ok()) {
        QDir().mkpath(stateFolder());
        writeBesideThrough(database, kept, [&](QIODevice& out) { return writeRevisions(next, out); });
    }
    return written;
}

QByteArray calendarDigest(const CalendarDates& dates) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(dates.book.toLatin1());  // the UIDs are made from it
    forEachContent(dates, [&](qint32 kind, qint64 key, quint64 content) {
        const qint64 item[3] = {kind, key, qint64(content)};
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(item), sizeof item));
    });
    return hash.result();
}

QString birthdayUid(const QString& book, qint64 peopleId) {
    return QString::fromLatin1(uidOf(kUidPrefixes[BirthdayKind], peopleId, book));
}
QString anniversaryUid(const QString& book, qint64 annId) {
    return QString::fromLatin1(uidOf(kUidPrefixes[AnniversaryKind], annId, book));
}
QString eventUid(const QString& book, qint64 reminderId) {
    return QString::fromLatin1(uidOf(kUidPrefixes[EventKind], reminderId, book));
}

}  // namespace platform::exchange

/*
 * Reads and writes the Reminders table through a platform::Database. The three readers share one
 * SELECT column list and one row decoder, and the writers bind the same conversions of dates,
 * times and optional notes as parameters. An absent time or notes goes in as a null QVariant and
 * comes back as an empty optional.
 */
#include "eventTable.h"

#include "platform/data/database.h"
#include "shared/program.h"

#include <QVariant>

namespace calendar {

namespace {

// Its order is the index order read() uses, 0 for ID to 5 for Notes.
const char* const kColumns = "ID, Month, Date, Event, Time, Notes";

// ISO form "YYYY-MM-DD", whose text order is date order; eventsByDate relies on that.
QString dateText(const QDate& d) { return d.toString(Qt::ISODate); }
QVariant timeValue(const std::optional<QTime>& t) {
    // Zero-padded 24-hour text, so ordering by Time sorts the times by the clock.
    return t ? QVariant(t->toString(QStringLiteral("HH:mm:ss"))) : QVariant();
}
QVariant textValue(const std::optional<QString>& s) { return s ? QVariant(*s) : QVariant(); }

QDate readDate(const QVariant& v) {
    if (v.isNull()) return {};
    const QString text = v.toString();
    // Text of any other length, such as a date with a time appended, gives an invalid date.
    return text.size() == 10 ? QDate::fromString(text, Qt::ISODate) : QDate();
}

std::optional<QTime> readTime(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    const QString text = v.toString();
    QTime t = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    // A stored time without seconds is read as well; any other text reads as no time.
    if (!t.isValid()) t = QTime::fromString(text, QStringLiteral("HH:mm"));
    if (!t.isValid()) return std::nullopt;
    return t;
}

QList<EventRow> read(platform::Database& db, const QString& sql, const QVariantList& params) {
    QList<EventRow> rows;
    platform::Statement s(db, sql, params);
    while (s.step()) {
        EventRow r;
        r.id = s.value(0).toLongLong();
        r.month = s.value(1).toString();
        r.date = readDate(s.value(2));
        r.event = s.value(3).toString();
        r.time = readTime(s.value(4));
        if (!s.value(5).isNull()) r.notes = s.value(5).toString();
        rows << r;
    }
    return rows;
}

}  // namespace

QList<EventRow> monthGroup(platform::Database& db, const QString& monthName) {
    return read(db,
                QStringLiteral("SELECT %1 FROM Reminders WHERE Month = ? ORDER BY Time, ID").arg(kColumns),
                {monthName});
}

QList<EventRow> dayEvents(platform::Database& db, const QString& monthName, const QDate& date) {
    return read(db,
                QStringLiteral("SELECT %1 FROM Reminders WHERE Month = ? AND Date = ? ORDER BY Time, ID")
                    .arg(kColumns),
                {monthName, dateText(date)});
}

QList<EventRow> eventsByDate(platform::Database& db) {
    return read(db, QStringLiteral("SELECT %1 FROM Reminders ORDER BY Date, ID").arg(kColumns), {});
}

qint64 addEvent(platform::Database& db, const QString& monthName, const QDate& date, const QString& event,
                const std::optional<QString>& notes, const std::optional<QTime>& time) {
    db.exec(QStringLiteral("INSERT INTO Reminders (Month, Date, Event, Notes, Time) VALUES (?, ?, ?, ?, ?)"),
            {monthName, dateText(date), event, textValue(notes), timeValue(time)});
    // lastInsertId gives the key the database assigned to the row just inserted.
    return db.lastInsertId();
}

void editEvent(platform::Database& db, qint64 id, const QString& event, const std::optional<QString>& notes,
               const std::optional<QTime>& time) {
    // Month and Date are not in the SET list, so an edit never moves a row to another day.
    db.exec(QStringLiteral("UPDATE Reminders SET Event = ?, Notes = ?, Time = ? WHERE ID = ?"),
            {event, textValue(notes), timeValue(time), id});
}

void deleteEvent(platform::Database& db, qint64 id) {
    db.exec(QStringLiteral("DELETE FROM Reminders WHERE ID = ?"), {id});
}

std::unique_ptr<platform::Database> openEvents() {
    return std::make_unique<platform::Database>(shared::databasePath());
}

}  // namespace calendar

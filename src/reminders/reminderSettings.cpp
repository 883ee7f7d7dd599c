/*
 * Maps the reminder settings to and from the Options row. Column names come from a table indexed
 * by the Kind value. Reads turn stored values into Flag and DayCount, and each write is one edit
 * and update of the row. An empty Flag or DayCount is written as Null, so it reads back empty.
 */
#include "reminderSettings.h"

#include "platform/data/database.h"

#include <QVariant>

namespace reminders {

namespace {

// The rows must stay in the order of the Kind values, and each row in the order of KindFields,
// because fieldsOf indexes this table by int(kind).
const KindFields kFields[3] = {
    {"BirthAudio", "BirthOnce", "BirthMany", "BirthLength"},
    {"AnnAudio", "AnnOnce", "AnnMany", "AnnLength"},
    {"CalAudio", "CalOnce", "CalMany", "CalLength"},
};

// A stored day count that is not a whole number from 0 to 30 is no day count.
DayCount dayCountOf(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    bool ok = false;
    // The value is read through its text, so a stored number and a stored text are taken alike: "
    // 7 " gives 7, while "7.5" and "31" give nothing.
    const double number = v.toString().trimmed().toDouble(&ok);
    if (!ok || number != double(int(number)) || number < 0 || number > 30) return std::nullopt;
    return int(number);
}

QVariant toVariant(const Flag& f) { return f ? QVariant(*f) : QVariant(); }
QVariant toVariant(const DayCount& n) { return n ? QVariant(*n) : QVariant(); }

}  // namespace

Flag toFlag(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    bool ok = false;
    const double number = v.toDouble(&ok);
    // Any non-zero number is true, so -1 and 1 both give true; a value that is not a number falls
    // to Qt's own conversion to bool.
    if (ok) return number != 0;
    return v.toBool();
}

const KindFields& fieldsOf(Kind kind) { return kFields[int(kind)]; }

bool ReminderSettings::active() const {
    for (const KindSettings& k : kinds)
        if (!isFalse(k.active)) return true;
    return false;
}

ReminderSettings readSettings(platform::Database& db) {
    auto row = platform::Recordset::table(db, QStringLiteral("Options"));
    // Only the current row is read, so a table without one raises an error rather than giving a
    // set of empty settings.
    if (!row->hasCurrent()) throw platform::DbError(QStringLiteral("The Options row is missing"));
    ReminderSettings s;
    for (Kind kind : kKinds) {
        const KindFields& f = fieldsOf(kind);
        s.kinds[size_t(kind)] = {toFlag(row->field(f.active)), toFlag(row->field(f.once)),
                                 toFlag(row->field(f.many)), dayCountOf(row->field(f.length))};
    }
    s.textMessage = toFlag(row->field(QStringLiteral("TextMessage")));
    s.audioMessage = toFlag(row->field(QStringLiteral("AudioMessage")));
    s.reminderOnStart = toFlag(row->field(QStringLiteral("ReminderOnStart")));
    return s;
}

void writeKind(platform::Database& db, Kind kind, const KindSettings& settings) {
    const KindFields& f = fieldsOf(kind);
    auto row = platform::Recordset::table(db, QStringLiteral("Options"));
    row->Edit();
    row->setField(f.active, toVariant(settings.active));
    row->setField(f.once, toVariant(settings.once));
    row->setField(f.many, toVariant(settings.many));
    row->setField(f.length, toVariant(settings.length));
    row->Update();
}

void removeDayCount(platform::Database& db, Kind kind, bool always) {
    const KindFields& f = fieldsOf(kind);
    auto row = platform::Recordset::table(db, QStringLiteral("Options"));
    // This is read before Edit so that the choice follows the stored value: a Null flag with
    // always unset stays Null, while the day count becomes Null in every case.
    const bool wasActive = isTrue(toFlag(row->field(f.active)));
    row->Edit();
    if (always || wasActive) row->setField(f.active, false);
    row->setField(f.length, QVariant());
    row->Update();
}

void writeFlag(platform::Database& db, const QString& field, const Flag& value) {
    auto row = platform::Recordset::table(db, QStringLiteral("Options"));
    row->Edit();
    row->setField(field, toVariant(value));
    row->Update();
}

}  // namespace reminders

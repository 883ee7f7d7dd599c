#pragma once
// The reminder settings of the Options row: for each kind of reminder
// (birthdays, anniversaries, calendar events) an activity flag, a one-day
// flag, a repeated flag and a day count, and three flags shared by all kinds.
// A flag is true, false or Null (no value); a day count is 0 to 30 or Null.

#include <QString>
#include <QVariant>
#include <array>
#include <optional>

namespace platform {
class Database;
}

namespace reminders {

using Flag = std::optional<bool>;
using DayCount = std::optional<int>;

enum class Kind { Birthday = 0, Anniversary = 1, Calendar = 2 };
constexpr std::array<Kind, 3> kKinds = {Kind::Birthday, Kind::Anniversary, Kind::Calendar};

// The column names of one kind's four fields.
struct KindFields {
    const char* active;
    const char* once;
    const char* many;
    const char* length;
};
const KindFields& fieldsOf(Kind kind);

struct KindSettings {
    Flag active;
    Flag once;
    Flag many;
    DayCount length;

    // The state a kind's cancel box leaves: every flag false, no day count.
    static KindSettings cleared() { return {false, false, false, std::nullopt}; }
    bool operator==(const KindSettings&) const = default;
};

struct ReminderSettings {
    std::array<KindSettings, 3> kinds;
    Flag textMessage;
    Flag audioMessage;
    Flag reminderOnStart;

    const KindSettings& of(Kind kind) const { return kinds[size_t(kind)]; }
    // Reminders are active unless all three activity flags hold false; a
    // Null flag counts as active.
    bool active() const;
};

// A stored Yes/No value: true, false or Null.
Flag toFlag(const QVariant& value);

inline bool isTrue(const Flag& f) { return f.has_value() && *f; }
inline bool isFalse(const Flag& f) { return f.has_value() && !*f; }

// Reads the row; throws DbError when the table or its row cannot be read.
ReminderSettings readSettings(platform::Database& db);
// Writes one kind's four fields in one update of the row.
void writeKind(platform::Database& db, Kind kind, const KindSettings& settings);
// Writes one flag or one day count by its column name.
// Switches a kind off by taking its day count away, in one update: the
// activity flag becomes false when `always` is set or when it was true
// (a Null flag stays Null otherwise); the mode flags stay as they are.
void removeDayCount(platform::Database& db, Kind kind, bool always);
void writeFlag(platform::Database& db, const QString& field, const Flag& value);

}  // namespace reminders

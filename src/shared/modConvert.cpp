#include "modConvert.h"

#include "dateChecks.h"
#include "platform/core/clock.h"
#include "platform/data/changeOnItsThread.h"
#include "platform/data/database.h"
#include "platform/data/fileCheck.h"
#include "platform/data/fileState.h"
#include "platform/widgets/guard.h"
#include "program.h"

#include <QSet>
#include <cmath>
#include <limits>

namespace modConvert {

namespace {

// A birth year as a 16-bit whole number, as the year fields were always read.
std::optional<int> wholeYear(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    std::optional<qint64> whole;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        whole = value.toLongLong();
        break;
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 1e9) whole = qint64(d);
        break;
    }
    default: {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        if (ok) whole = n;
    }
    }
    if (!whole || *whole < std::numeric_limits<qint16>::min() || *whole > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return int(*whole);
}

// What a statistics table counts: the key of each value of a column.
struct Count {
    QString table;
    QString keyColumn;
    QString sourceTable;
    QString sourceColumn;
    std::function<QString(const QVariant&)> keyOf;
};

// Counts the key of each value of a column and writes the counts into the
// statistics table, on the caller's connection and inside its transaction.
// The values are counted as SQLite groups them, each value apart (letter
// case and type kept), and each group's key is taken once.
template <class Connection>
void writeCount(Connection& db, const Count& c) {
    QList<QPair<QVariant, int>> groups;
    for (const QVariantList& row : db.rows(QStringLiteral("SELECT %1, count(*) FROM %2 GROUP BY %1 COLLATE BINARY")
                                               .arg(c.sourceColumn, c.sourceTable)))
        groups.append({row.value(0), row.value(1).toInt()});
    const QMap<QString, int> counts = CountGroupsByKey(groups, c.keyOf);

    // Each key row gets its count (the first row of a key, should there be
    // two), every other row 0; a row that holds its total already is not
    // written, so an unchanged rebuild writes nothing.
    QSet<QString> given;
    for (const QVariantList& row :
         db.rows(QStringLiteral("SELECT rowid, %1, Total FROM %2 ORDER BY rowid").arg(c.keyColumn, c.table))) {
        const QVariant key = row.value(1);
        int total = 0;
        if (key.isValid() && counts.contains(key.toString()) && !given.contains(key.toString())) {
            total = counts.value(key.toString());
            given.insert(key.toString());
        }
        const QVariant stored = row.value(2);
        if (stored.typeId() == QMetaType::LongLong && stored.toLongLong() == total) continue;
        db.exec(QStringLiteral("UPDATE %1 SET Total = ? WHERE rowid = ?").arg(c.table), {total, row.value(0)});
    }
}

// The count in one transaction on a connection of its own, on this thread.
void rebuild(const Count& count) {
    platform::Database db(shared::databasePath(), platform::ReadBy::PageCache);
    platform::Transaction transaction(db);
    writeCount(db, count);
    transaction.commit();
}

Count annCount() {
    return {QStringLiteral("TotalAnn"), QStringLiteral("Month"), QStringLiteral("Ann"), QStringLiteral("AnnMonth"),
            MonthKey};
}

Count birthdaysCount() {
    return {QStringLiteral("TotalBirthdays"), QStringLiteral("Month"), QStringLiteral("People"),
            QStringLiteral("BirthMonth"), MonthKey};
}

// Ages in the year of today's date, taken when the count is set up.
Count ageCount() {
    const int year = platform::clock::today().year();
    return {QStringLiteral("TotalAge"), QStringLiteral("Age"), QStringLiteral("People"), QStringLiteral("BirthYear"),
            [year](const QVariant& birthYear) {
                const auto age = AgeInYear(birthYear, year);
                return age ? AgeClass(*age) : QString();
            }};
}

}  // namespace

QString MonthKey(const QVariant& monthName) {
    if (!monthName.isValid() || monthName.typeId() != QMetaType::QString) return {};
    const QString name = monthName.toString();
    return dateChecks::MonthNumber(name) ? name.left(3) : QString();
}

QString AgeClass(int age) {
    if (age < 10) return QStringLiteral("<10");
    if (age >= 90) return QStringLiteral(">89");
    const int decade = age / 10 * 10;
    return QStringLiteral("%1-%2").arg(decade).arg(decade + 9);
}

std::optional<int> AgeInYear(const QVariant& birthYear, int year) {
    const auto born = wholeYear(birthYear);
    if (!born) return std::nullopt;
    return year - *born;
}

QMap<QString, int> CountGroupsByKey(const QList<QPair<QVariant, int>>& groups,
                                    const std::function<QString(const QVariant&)>& keyOf) {
    QMap<QString, int> counts;
    for (const auto& [value, count] : groups) {
        const QString key = keyOf(value);
        if (!key.isEmpty()) counts[key] += count;
    }
    return counts;
}

void TotalAnn() { rebuild(annCount()); }

void TotalBirthdays() { rebuild(birthdaysCount()); }

void TotalAge() { rebuild(ageCount()); }

namespace {

struct StatisticsTable {
    const char* name;
    void (*rebuild)();
    Count (*count)();
};
const StatisticsTable kStatisticsTables[] = {{"TotalAnn", TotalAnn, annCount},
                                             {"TotalBirthdays", TotalBirthdays, birthdaysCount},
                                             {"TotalAge", TotalAge, ageCount}};

bool& programEnding() {
    static bool ending = false;
    return ending;
}

// A total no count gives: the table's figures are out of date. The mark is
// in the file, so an end that comes before the count leaves no wrong figure
// taken for a right one, in this run or the next.
constexpr int kNotCounted = -1;

// Whether the tables are marked (or were already); false where the file
// takes no change.
bool markNotCounted(const QList<void (*)()>& rebuilds) {
    platform::Database db(shared::databasePath());
    if (!db.canWrite()) return false;
    platform::Transaction transaction(db);
    for (const StatisticsTable& t : kStatisticsTables)
        if (rebuilds.contains(t.rebuild))
            db.exec(QStringLiteral("UPDATE %1 SET Total = ? WHERE Total IS NOT ?").arg(QLatin1String(t.name)),
                    {kNotCounted, kNotCounted});
    transaction.commit();
    return true;
}

// Counts every table marked as not counted, on a thread of its own, in one
// transaction that the program's end rolls back: the tables then stay
// marked. A count stopped to let a change of the window's go first leaves
// its tables marked too, and the next count takes them.
void countOnItsThread() {
    QList<QPair<QString, Count>> counts;
    for (const StatisticsTable& t : kStatisticsTables) counts.append({QLatin1String(t.name), t.count()});
    platform::changeOnItsThread(shared::databasePath(), [counts](platform::ThreadConnection& db) {
        for (const auto& [table, count] : counts)
            if (!db.rows(QStringLiteral("SELECT 1 FROM %1 WHERE Total = ? LIMIT 1").arg(table), {kNotCounted})
                     .isEmpty())
                writeCount(db, count);
    });
}

}  // namespace

void RebuildStatistics() {
    for (const StatisticsTable& t : kStatisticsTables) t.rebuild();
}

void ProgramEnding(bool ending) { programEnding() = ending; }

// The mark is one quick statement a table on the window's thread; the count
// over everyone (a second at 500,000 people) runs on its own thread.
void RebuildWhenChecked(const QList<void (*)()>& rebuilds) {
    platform::whenChecked(shared::databasePath(), [rebuilds] {
        bool marked = false;
        platform::passOver([&] { marked = markNotCounted(rebuilds); });
        if (marked && !programEnding()) countOnItsThread();
    });
}

void RebuildStaleStatistics() {
    const QString path = shared::databasePath();
    platform::awaitChangesOnTheirThreads(path);
    bool stale = false;
    {
        platform::Database db(path);
        for (const StatisticsTable& t : kStatisticsTables)
            stale = stale || !db.rows(QStringLiteral("SELECT 1 FROM %1 WHERE Total = ? LIMIT 1")
                                          .arg(QLatin1String(t.name)),
                                      {kNotCounted})
                                   .isEmpty();
    }
    if (!stale) return;
    countOnItsThread();
    platform::awaitChangesOnTheirThreads(path);
}

// A file that cannot be written keeps its empty texts: they read as Null does.
void AnnConvert() {
    platform::Database db(shared::databasePath());
    if (!db.canWrite()) return;
    platform::Transaction transaction(db);
    AnnConvert(db);
    transaction.commit();
}

// Blank means the empty text.
void AnnConvert(platform::Database& db) {
    for (const char* field : {"AnnMonth", "AnnDate", "AnnYear"})
        db.exec(QStringLiteral("UPDATE Ann SET %1 = NULL WHERE typeof(%1) = 'text' AND %1 = ''").arg(field));
}

QString CheckDayOfMonth(const QString& month, const QString& day) {
    const bool february =
        month == QLatin1String("February") && (day == QLatin1String("30") || day == QLatin1String("31"));
    static const QStringList thirtyDays = {QStringLiteral("April"), QStringLiteral("June"),
                                           QStringLiteral("September"), QStringLiteral("November")};
    const bool shortMonth = thirtyDays.contains(month) && day == QLatin1String("31");
    if (february || shortMonth)
        return month + QLatin1Char(' ') + day + QStringLiteral(" is not valid. Please try again.");
    return {};
}

}  // namespace modConvert

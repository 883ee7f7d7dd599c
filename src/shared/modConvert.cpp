#include "modConvert.h"

#include "dateChecks.h"
#include "platform/core/clock.h"
#include "platform/data/database.h"
#include "platform/data/fileCheck.h"
#include "platform/data/fileState.h"
#include "platform/widgets/guard.h"
#include "program.h"

#include <QSet>
#include <algorithm>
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

// What a count gives one statistics table: each row's key and total, in the
// table's order, and the rows whose stored total differs.
struct TableCount {
    QList<QVariantList> records;
    QList<QPair<QVariant, int>> changes;  // rowid, total
};

// Counts the key of each value of a column, as SQLite groups the values,
// each value apart (letter case and type kept), each group's key taken once.
// Each key row gets its count (the first row of a key, should there be two),
// every other row 0.
TableCount countOf(platform::Database& db, const Count& c) {
    QList<QPair<QVariant, int>> groups;
    for (const QVariantList& row : db.rows(QStringLiteral("SELECT %1, count(*) FROM %2 GROUP BY %1 COLLATE BINARY")
                                               .arg(c.sourceColumn, c.sourceTable)))
        groups.append({row.value(0), row.value(1).toInt()});
    const QMap<QString, int> counts = CountGroupsByKey(groups, c.keyOf);

    TableCount out;
    QSet<QString> given;
    for (const QVariantList& row :
         db.rows(QStringLiteral("SELECT rowid, %1, Total FROM %2 ORDER BY rowid").arg(c.keyColumn, c.table))) {
        const QVariant key = row.value(1);
        int total = 0;
        if (key.isValid() && counts.contains(key.toString()) && !given.contains(key.toString())) {
            total = counts.value(key.toString());
            given.insert(key.toString());
        }
        out.records.append({key, total});
        const QVariant stored = row.value(2);
        if (stored.typeId() != QMetaType::LongLong || stored.toLongLong() != total)
            out.changes.append({row.value(0), total});
    }
    return out;
}

// Writes the totals that differ, inside the caller's transaction.
void write(platform::Database& db, const QString& table, const TableCount& count) {
    for (const auto& [rowid, total] : count.changes)
        db.exec(QStringLiteral("UPDATE %1 SET Total = ? WHERE rowid = ?").arg(table), {total, rowid});
}

// The count in one transaction on a connection of its own.
void rebuild(const Count& count) {
    platform::Database db(shared::databasePath(), platform::ReadBy::PageCache);
    platform::Transaction transaction(db);
    write(db, count.table, countOf(db, count));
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

// A total no count gives: the table's figures are out of date. The mark is
// in the file, so an end that comes before the count leaves no wrong figure
// taken for a right one, in this run or the next.
constexpr int kNotCounted = -1;

// A file that takes no change is left as it is.
void markNotCounted(const QList<void (*)()>& rebuilds) {
    platform::Database db(shared::databasePath());
    if (!db.canWrite()) return;
    platform::Transaction transaction(db);
    for (const StatisticsTable& t : kStatisticsTables)
        if (rebuilds.contains(t.rebuild))
            db.exec(QStringLiteral("UPDATE %1 SET Total = ? WHERE Total IS NOT ?").arg(QLatin1String(t.name)),
                    {kNotCounted, kNotCounted});
    transaction.commit();
}

// The indexes the count reads: the grouped column alone, in SQLite's own
// order, so that a GROUP BY over everyone reads no person's row.
struct StatisticsIndex {
    const char* name;
    const char* statement;
};
const StatisticsIndex kStatisticsIndexes[] = {
    {"PeopleByBirthMonth", "CREATE INDEX PeopleByBirthMonth ON People (BirthMonth COLLATE BINARY)"},
    {"PeopleByBirthYear", "CREATE INDEX PeopleByBirthYear ON People (BirthYear COLLATE BINARY)"},
};

bool indexed(platform::Database& db, const char* name) {
    return db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"),
                     {QString::fromLatin1(name)})
        .isValid();
}

// How long the count's write waits for another program's lock: the figures
// are shown all the same, and the next opening writes them.
constexpr int kCountWriteWaitMs = 250;

}  // namespace

void RebuildStatistics() {
    for (const StatisticsTable& t : kStatisticsTables) t.rebuild();
}

// The mark is one quick statement a table on the window's thread.
void RebuildWhenChecked(const QList<void (*)()>& rebuilds) {
    platform::whenChecked(shared::databasePath(),
                          [rebuilds] { platform::passOver([&] { markNotCounted(rebuilds); }); });
}

CountedStatistics CountStatistics() {
    platform::Database db(shared::databasePath(), platform::ReadBy::PageCache);
    QList<QPair<QString, TableCount>> counted;
    const auto count = [&] {
        counted.clear();
        for (const StatisticsTable& t : kStatisticsTables)
            counted.append({QLatin1String(t.name), countOf(db, t.count())});
    };
    bool written = false;
    // Counted and written in one transaction, so that no other program's
    // change comes between; what the write is refused leaves the figures
    // counted, shown unwritten.
    if (db.canWrite()) {
        try {
            const platform::ShortLockWait briefly(db, kCountWriteWaitMs);
            platform::Transaction transaction(db);
            IndexStatistics(db);
            count();
            for (const auto& [table, tableCount] : counted) write(db, table, tableCount);
            transaction.commit();
            written = true;
        } catch (const platform::DbError&) {
        }
    }
    if (!written && counted.size() != qsizetype(std::size(kStatisticsTables))) {
        const platform::ReadTransaction reading(db);
        count();
    }
    CountedStatistics out;
    if (!written)
        for (const auto& [table, tableCount] : counted) out.unwritten.insert(table, tableCount.records);
    return out;
}

void IndexStatistics(platform::Database& db) {
    if (StatisticsIndexed(db)) return;
    platform::Transaction change(db);
    for (const StatisticsIndex& i : kStatisticsIndexes)
        if (!indexed(db, i.name)) db.exec(QLatin1String(i.statement));
    change.commit();
}

bool StatisticsIndexed(platform::Database& db) {
    return std::all_of(std::begin(kStatisticsIndexes), std::end(kStatisticsIndexes),
                       [&](const StatisticsIndex& i) { return indexed(db, i.name); });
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

#include "modConvert.h"

#include "dateChecks.h"
#include "platform/core/clock.h"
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

// Counts the key of each value of a column and writes the counts into the
// statistics table. All of it is one transaction. The values are counted as SQLite groups them, each value
// apart (letter case and type kept), and each group's key is taken once.
void rebuild(const QString& table, const QString& keyColumn, const QString& sourceTable,
             const QString& sourceColumn, const std::function<QString(const QVariant&)>& keyOf) {
    platform::Database db(shared::databasePath(), platform::ReadBy::PageCache);
    platform::Transaction transaction(db);

    QList<QPair<QVariant, int>> groups;
    platform::Statement values(db, QStringLiteral("SELECT %1, count(*) FROM %2 GROUP BY %1 COLLATE BINARY")
                                       .arg(sourceColumn, sourceTable));
    while (values.step()) groups.append({values.value(0), values.value(1).toInt()});
    const QMap<QString, int> counts = CountGroupsByKey(groups, keyOf);

    platform::RecordsetDef def;
    def.table = table;
    def.columns = keyColumn + QStringLiteral(", Total");
    platform::Recordset totals(db, def);
    // Each key row gets its count (the first row of a key, should there be
    // two), every other row 0; a row that holds its total already is not
    // written, so an unchanged rebuild writes nothing.
    QSet<QString> given;
    for (int i = 0; i < totals.RecordCount(); ++i) {
        totals.Move(i);
        const QVariant key = totals.field(keyColumn);
        int total = 0;
        if (key.isValid() && counts.contains(key.toString()) && !given.contains(key.toString())) {
            total = counts.value(key.toString());
            given.insert(key.toString());
        }
        const QVariant stored = totals.field(QStringLiteral("Total"));
        if (stored.typeId() == QMetaType::LongLong && stored.toLongLong() == total) continue;
        totals.Edit();
        totals.setField(QStringLiteral("Total"), total);
        totals.Update();
    }
    transaction.commit();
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

void TotalAnn() {
    rebuild(QStringLiteral("TotalAnn"), QStringLiteral("Month"), QStringLiteral("Ann"), QStringLiteral("AnnMonth"),
            MonthKey);
}

void TotalBirthdays() {
    rebuild(QStringLiteral("TotalBirthdays"), QStringLiteral("Month"), QStringLiteral("People"),
            QStringLiteral("BirthMonth"), MonthKey);
}

void TotalAge() {
    const int year = platform::clock::today().year();
    rebuild(QStringLiteral("TotalAge"), QStringLiteral("Age"), QStringLiteral("People"), QStringLiteral("BirthYear"),
            [year](const QVariant& birthYear) {
                const auto age = AgeInYear(birthYear, year);
                return age ? AgeClass(*age) : QString();
            });
}

namespace {

struct StatisticsTable {
    const char* name;
    void (*rebuild)();
};
const StatisticsTable kStatisticsTables[] = {
    {"TotalAnn", TotalAnn}, {"TotalBirthdays", TotalBirthdays}, {"TotalAge", TotalAge}};

bool& programEnding() {
    static bool ending = false;
    return ending;
}

// A total no count gives: the table's figures are out of date. The mark is
// in the file, so an end that comes before the count leaves no wrong figure
// taken for a right one, in this run or the next.
constexpr int kNotCounted = -1;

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

}  // namespace

void RebuildStatistics() {
    for (const StatisticsTable& t : kStatisticsTables) t.rebuild();
}

void ProgramEnding(bool ending) { programEnding() = ending; }

void RebuildWhenChecked(const QList<void (*)()>& rebuilds) {
    platform::whenChecked(shared::databasePath(), [rebuilds] {
        if (programEnding())
            platform::passOver([&] { markNotCounted(rebuilds); });
        else
            for (void (*rebuild)() : rebuilds) platform::passOver(rebuild);
    });
}

void RebuildStaleStatistics() {
    QList<void (*)()> stale;
    {
        platform::Database db(shared::databasePath());
        for (const StatisticsTable& t : kStatisticsTables)
            if (db.scalar(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 WHERE Total = ? LIMIT 1)")
                              .arg(QLatin1String(t.name)),
                          {kNotCounted})
                    .toInt() > 0)
                stale << t.rebuild;
    }
    for (void (*rebuild)() : stale) rebuild();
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

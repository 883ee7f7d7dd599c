// Finding duplicates at 50,000 and 500,000 people (one in a hundred sharing
// an e-mail and a birthday with the one before, one in 97 a phone; names
// alike in blocks of seven of one last name), beside a floor of the same key queries run as
// plain SQL over the same rows (SQLite's lower() and replace() for the keys,
// the same temporary tables, indexes and joins, the same ordered reads for
// names one letter apart, no grouping and no comparing); and the
// window's longest gap while Find duplicates… searches 50,000 or 500,000
// people beside it.
//
// Run by hand:  ./bench/bench_kinfolio --benchmark_filter=Duplicates

#include "benchprogram.h"

#include "duplicates/dlgDuplicates.h"
#include "duplicates/findDuplicates.h"
#include "platform/data/database.h"
#include "platform/widgets/form.h"
#include "shared/program.h"
#include "shell/app.h"
#include "shell/mdiAlmanor.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

// A book of this many people with doubles among them, made once a run.
QString bookOf(int people) {
    static QHash<int, QString> made;
    if (made.contains(people)) return made.value(people);
    const QString folder = emptyFolder(QStringLiteral("duplicates%1").arg(people));
    shared::setProgramFolder(folder);
    {
        platform::Database db(shared::databasePath());
        platform::Transaction transaction(db);
        // The double of the one before (every 100th by e-mail, every 97th by
        // phone) has that one's birthday.
        db.exec(QStringLiteral(
                    "INSERT INTO People (FirstName, LastName, Email, Phone, Mobile, Street, City, BirthMonth, "
                    "BirthDate, BirthYear, Gender, Notes) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                    "FROM n WHERE i < %1), d AS (SELECT i, CASE WHEN i % 100 = 0 OR i % 97 = 0 THEN i - 1 ELSE i "
                    "END AS j FROM n) SELECT 'Name' || (i % 5000), 'Family' || (i / 7), "
                    "'p' || CASE WHEN i % 100 = 0 THEN j ELSE i END || '@example.org', '070-' || (1000000 + i), "
                    "CASE WHEN i % 97 = 0 THEN '+46 70 ' || (1000000 + j) END, i || ' High Street', "
                    "'City' || (i % 1000), 'March', 1 + (j * 7919 + j / 13) % 28, 1950 + (j * 31 + j / 11) % 50, "
                    "CASE WHEN i % 2 = 0 THEN 'Female' ELSE 'Male' END, 'Met at the club' FROM d")
                    .arg(people));
        transaction.commit();
    }
    platform::Database::closeIdle();
    made.insert(people, folder);
    return folder;
}

// The floor: the same key queries as plain SQL, their rows counted.
qint64 keyQueriesAsPlainSql(platform::Database& db) {
    const platform::TemporaryTables temporary(db);
    const platform::ReadTransaction reading(db);
    for (const char* table : {"f_person", "f_phone"})
        db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(QLatin1String(table)));
    db.exec("CREATE TEMP TABLE f_person AS SELECT PeopleID AS id, lower(trim(FirstName)) AS ff, "
            "lower(trim(LastName)) AS lf, lower(trim(Email)) AS em, lower(trim(Street)) AS st, "
            "lower(BirthMonth) || '-' || (0 + BirthDate) AS bmd, 0 + BirthYear AS byear FROM People");
    db.exec("CREATE TEMP TABLE f_phone AS SELECT DISTINCT id, k AS pk FROM (SELECT PeopleID AS id, "
            "substr(replace(replace(replace(Phone, ' ', ''), '-', ''), '+', ''), -9) AS k FROM People UNION ALL "
            "SELECT PeopleID, substr(replace(replace(replace(Mobile, ' ', ''), '-', ''), '+', ''), -9) FROM People "
            "UNION ALL SELECT PeopleID, substr(replace(replace(replace(Business, ' ', ''), '-', ''), '+', ''), -9) "
            "FROM People) WHERE k IS NOT NULL");
    db.exec("CREATE INDEX temp.f_person_em ON f_person (em)");
    db.exec("CREATE INDEX temp.f_person_name ON f_person (ff, lf, bmd)");
    db.exec("CREATE INDEX temp.f_phone_key ON f_phone (pk, id)");
    qint64 rows = 0;
    for (const char* sql :
         {"SELECT count(*) FROM f_person a JOIN f_person b ON b.em = a.em AND b.id > a.id",
          "SELECT count(*) FROM f_phone p JOIN f_phone q ON q.pk = p.pk AND q.id > p.id",
          "SELECT count(*) FROM f_person a JOIN f_person b ON b.ff = a.ff AND b.lf = a.lf AND b.bmd = a.bmd AND "
          "b.id > a.id"})
        rows += db.scalar(QString::fromLatin1(sql)).toLongLong();
    // Names one letter apart are looked for among the people of one other
    // name: everyone read through in the order of that name, each side.
    for (const char* sql : {"SELECT lf, ff, id, em, st, bmd, byear FROM f_person WHERE lf IS NOT NULL AND "
                            "length(ff) >= 4 ORDER BY lf, ff",
                            "SELECT ff, lf, id, em, st, bmd, byear FROM f_person WHERE ff IS NOT NULL AND "
                            "length(lf) >= 4 ORDER BY ff, lf"}) {
        platform::Statement read(db, QString::fromLatin1(sql));
        while (read.step()) ++rows;
    }
    for (const char* table : {"f_person", "f_phone"})
        db.exec(QStringLiteral("DROP TABLE temp.%1").arg(QLatin1String(table)));
    return rows;
}

void BM_FindDuplicates(benchmark::State& state) {
    stopProgram();
    const QString folder = bookOf(int(state.range(0)));
    shared::setProgramFolder(folder);
    platform::Database db(shared::databasePath());
    std::vector<double> own, floor;
    qsizetype groups = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        groups = duplicates::findDuplicates(db).size();
        own.push_back(timer.nsecsElapsed() / 1e9);
        state.SetIterationTime(own.back());
        timer.restart();
        benchmark::DoNotOptimize(keyQueriesAsPlainSql(db));
        floor.push_back(timer.nsecsElapsed() / 1e9);
    }
    state.counters["groups"] = double(groups);
    state.counters["floor_ms"] = median(floor) * 1000;
    state.counters["ratio"] = median(own) / median(floor);
}
BENCHMARK(BM_FindDuplicates)->Arg(50000)->Arg(500000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The running program on 50,000 or 500,000 people: the longest the window's
// thread runs no event from Find duplicates… until the groups are listed.
void BM_FindDuplicatesWindowGap(benchmark::State& state) {
    stopProgram();
    const QString folder = bookOf(int(state.range(0)));
    startProgramOn(folder);
    BenchProgram::settle();
    std::vector<double> gaps;
    for (auto _ : state) {
        bool listed = false;
        LongestGap gap;
        QElapsedTimer timer;
        QTimer::singleShot(0, [&] {
            auto* d = platform::forms::ifLoaded<DlgDuplicates>();
            if (!d) return;
            while (!d->ctl<QLabel>("lblStatus")->text().endsWith(QLatin1String("found.")))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            gap.stop();
            state.SetIterationTime(timer.nsecsElapsed() / 1e9);
            listed = true;
            emit d->ctl<QPushButton>("cmdClose")->clicked();
        });
        timer.start();
        gap.start();
        mdiAlmanor().menuItem("mnuFindDuplicates")->trigger();
        BenchProgram::settle();
        if (!listed) {
            state.SkipWithError("the groups were not listed");
            break;
        }
        gaps.push_back(gap.ms());
    }
    kinfolio::stop();
    BenchProgram::settle();
    if (!gaps.empty()) state.counters["longest_gap_ms"] = *std::max_element(gaps.begin(), gaps.end());
}
BENCHMARK(BM_FindDuplicatesWindowGap)->Arg(50000)->Arg(500000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// How long the charts page takes to draw people per city for 10,000 people
// in 2,000 cities: from the click on the statistic to the chart painted,
// against the floor of running the same query alone. And the charts' first
// opening after leaving the person editor, which marked the statistics
// tables, at 50,000 and 500,000 people: the opening counts them (its time,
// opening_ms, of which the count alone count_ms) and the window's longest
// gap meanwhile, the page's first painting included (longest_gap_ms).
//
// Run by hand:  ./bench/bench_kinfolio --benchmark_filter='City|ChartsAfter'

#include "benchprogram.h"
#include "charts/frmCharts.h"
#include "platform/widgets/chart.h"
#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/widgets/form.h"
#include "shared/modConvert.h"
#include "shell/frmIntro.h"
#include "shell/mdiAlmanor.h"

#include <QAction>
#include <QElapsedTimer>

#include <QRadioButton>
#include <benchmark/benchmark.h>

namespace {

enum { ByCity = 0, ByAge = 1 };

FrmCharts& openPage() {
    emit frmIntro().ctl<platform::Label>("lblOptions", 2)->clicked();
    BenchProgram::settle();
    return *platform::forms::ifLoaded<FrmCharts>();
}

void backToMain(FrmCharts& page) {
    emit page.ctl<platform::Label>("lblOptions", 0)->clicked();
    BenchProgram::settle();
}

void BM_BarChartByCity(benchmark::State& state) {
    program();
    FrmCharts& page = openPage();
    auto* byCity = page.ctl<QRadioButton>("optChoices", ByCity);
    auto* byAge = page.ctl<QRadioButton>("optChoices", ByAge);
    for (auto _ : state) {
        byCity->click();
        page.mscChart->repaint();
        BenchProgram::settle();
        state.PauseTiming();
        if (page.mscChart->pointLabels().size() != kCities) state.SkipWithError("wrong number of cities");
        byAge->click();
        BenchProgram::settle();
        state.ResumeTiming();
    }
    backToMain(page);
}
BENCHMARK(BM_BarChartByCity)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The floor: the statistic's query alone, on a connection of its own.
void BM_CityQueryAlone(benchmark::State& state) {
    program();
    FrmCharts& page = openPage();
    page.ctl<QRadioButton>("optChoices", ByCity)->click();
    const QString query = page.adoCharts->recordSource();
    backToMain(page);
    platform::Database db(program().folder() + "/almanor2002.mdb");
    for (auto _ : state) {
        const auto rows = db.rows(query);
        if (rows.size() != kCities) state.SkipWithError("wrong number of cities");
    }
}
BENCHMARK(BM_CityQueryAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Leaves the person editor as a user does, once its list of everyone is filled.
void visitThePersonEditor() {
    mdiAlmanor().menuItem("mnuPersonal")->trigger();
    BenchProgram::awaitLists();
    BenchProgram::settle();
    emit platform::forms::loadedByName("frmNew")
        ->widget()
        ->findChild<platform::Label*>(QStringLiteral("lblOptions(2)"))
        ->clicked();
    BenchProgram::settle();
}

void BM_ChartsAfterThePersonEditor(benchmark::State& state) {
    program(int(state.range(0)));
    std::vector<double> openings, counts;
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        visitThePersonEditor();
        state.ResumeTiming();
        LongestGap gap;
        gap.start();
        QElapsedTimer took;
        took.start();
        emit frmIntro().ctl<platform::Label>("lblOptions", 2)->clicked();
        gap.mark();
        openings.push_back(took.nsecsElapsed() / 1e6);
        BenchProgram::settle();
        gap.stop();
        longest = std::max(longest, gap.ms());
        state.PauseTiming();
        auto* page = platform::forms::ifLoaded<FrmCharts>();
        if (!page) {
            state.SkipWithError("the charts did not open");
            break;
        }
        backToMain(*page);
        // The count alone, on the tables marked again as a leaving marks them.
        {
            platform::Database db(program().folder() + "/almanor2002.mdb");
            for (const char* table : {"TotalAnn", "TotalBirthdays", "TotalAge"})
                db.exec(QStringLiteral("UPDATE %1 SET Total = -1").arg(QLatin1String(table)));
        }
        took.restart();
        modConvert::CountStatistics();
        counts.push_back(took.nsecsElapsed() / 1e6);
        const QVariant counted = platform::Database(program().folder() + "/almanor2002.mdb")
                                     .scalar("SELECT sum(Total) FROM TotalAge WHERE Total >= 0");
        if (counted.toInt() != program().people()) {  // everyone has a birth year
            state.SkipWithError(QStringLiteral("the count gave %1 ages").arg(counted.toInt()).toUtf8().constData());
            break;
        }
        state.ResumeTiming();
    }
    state.counters["count_ms"] = median(counts);
    state.counters["opening_ms"] = median(openings);
    state.counters["longest_gap_ms"] = longest;
}
BENCHMARK(BM_ChartsAfterThePersonEditor)->Arg(50000)->Arg(500000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

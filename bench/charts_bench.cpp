// How long the charts page takes to draw people per city for 10,000 people
// in 2,000 cities: from the click on the statistic to the chart painted,
// against the floor of running the same query alone.
//
// Run by hand:  ./bench/bench_kinfolio --benchmark_filter=City

#include "benchprogram.h"
#include "charts/frmCharts.h"
#include "platform/widgets/chart.h"
#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/widgets/form.h"
#include "shell/frmIntro.h"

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

}  // namespace

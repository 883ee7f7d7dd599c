// How long the contacts page takes at 1,000, 10,000 and 50,000 people:
// opening it from the main page (list filled, shown and painted), switching
// the name order, choosing a name near the end of the list with every item
// ticked, and printing everyone to a PDF file beside what Qt alone needs to
// draw the same texts into a PDF.
//
// Run by hand:  ./bench/bench_kinfolio --benchmark_filter=Contacts|NameOrder|ChooseName|Print

#include "benchprogram.h"
#include "contacts/frmAlmanor.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "platform/print/printer.h"
#include "platform/widgets/twips.h"
#include "shell/app.h"
#include "shell/frmIntro.h"

#include <QElapsedTimer>
#include <QAbstractItemView>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRadioButton>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// The main page's first option, as a user clicks it.
FrmAlmanor& openPage() {
    emit frmIntro().ctl<platform::Label>("lblOptions", 0)->clicked();
    BenchProgram::settle();
    return *platform::forms::ifLoaded<FrmAlmanor>();
}

void backToMain() {
    emit platform::forms::ifLoaded<FrmAlmanor>()->ctl<platform::Label>("lblOptions", 0)->clicked();
    BenchProgram::settle();
}

void BM_OpenContactsPage(benchmark::State& state) {
    const int people = int(state.range(0));
    BenchProgram& running = program(people);
    BesideTheFloor floor(state);
    for (auto _ : state) {
        floor.opening();
        FrmAlmanor& page = openPage();
        floor.opened();
        state.PauseTiming();
        if (page.ctl<QAbstractItemView>("lstNames")->model()->rowCount() != people)
            state.SkipWithError("wrong number of people");
        backToMain();
        floor.measureFloor(running.folder());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenContactsPage)->Apply(atEachSize)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Each iteration is one effective click: last-name order, then first-name
// order, and so on.
void BM_SwitchNameOrder(benchmark::State& state) {
    program(int(state.range(0)));
    FrmAlmanor& page = openPage();
    int order = 1;
    for (auto _ : state) {
        emit page.ctl<platform::Label>("lblNames", order)->clicked();
        BenchProgram::settle();
        order = 1 - order;
    }
    backToMain();
}
BENCHMARK(BM_SwitchNameOrder)->Apply(atEachSize)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ChooseNameNearTheEnd(benchmark::State& state) {
    const int people = int(state.range(0));
    program(people);
    FrmAlmanor& page = openPage();
    emit page.ctl<platform::Label>("lblAll", 0)->clicked();  // every pane on show
    auto* list = page.ctl<QAbstractItemView>("lstNames");
    int row = people - 1;
    for (auto _ : state) {
        list->setCurrentIndex(list->model()->index(row, 0));
        BenchProgram::settle();
        row = row == people - 1 ? people - 2 : people - 1;
    }
    backToMain();
}
BENCHMARK(BM_ChooseNameNearTheEnd)->Apply(atEachSize)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// ---------------------------------------------------------------- printing

// The floor: Qt alone drawing the texts and lines of a printed document at
// the same places into a PDF of the same page layout and resolution, each
// font set where it changes.
void drawWithQtAlone(const platform::PrintDocument& document, const QString& file) {
    QPdfWriter writer(file);
    writer.setResolution(1200);
    const bool letter = QLocale().measurementSystem() == QLocale::ImperialUSSystem;
    writer.setPageLayout(QPageLayout(QPageSize(letter ? QPageSize::Letter : QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch));
    QPainter painter(&writer);
    const double dotsPerTwip = 1200.0 / platform::kTwipsPerInch;
    painter.scale(dotsPerTwip, dotsPerTwip);
    painter.setRenderHint(QPainter::Antialiasing);
    qsizetype text = 0, line = 0;
    for (int page = 1; page <= document.pages.size(); ++page) {
        if (page > 1) writer.newPage();
        for (; line < document.lines.size() && document.lines[line].page == page; ++line) {
            const platform::PrintedLine& l = document.lines[line];
            QPen pen(platform::bgr(l.color));
            pen.setWidthF(l.drawWidth / dotsPerTwip);
            painter.setPen(pen);
            painter.drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2));
        }
        std::optional<platform::PrintFont> font;
        std::optional<unsigned> color;
        double ascent = 0;
        for (; text < document.texts.size() && document.texts[text].page == page; ++text) {
            const platform::PrintedText& t = document.texts[text];
            if (font != t.font) {
                font = t.font;
                const QFont qfont = t.font.qfont();
                painter.setFont(qfont);
                ascent = QFontMetricsF(qfont).ascent();
            }
            if (color != t.color) {
                color = t.color;
                painter.setPen(platform::bgr(t.color));
            }
            painter.drawText(QPointF(t.x, t.y + ascent), t.text);
        }
    }
}

// Everyone with every item ticked, through the print panel's "Print", into a
// PDF file; the floor is drawn from what the same print records. The time is
// the program's; the counters give the floor and the ratio.
void BM_PrintEveryoneToPdf(benchmark::State& state) {
    const int people = int(state.range(0));
    program(people);
    FrmAlmanor& page = openPage();
    emit page.ctl<platform::Label>("lblAll", 0)->clicked();
    emit page.ctl<platform::Label>("lblOptions", 1)->clicked();
    page.ctl<QRadioButton>("optPrint", 1)->click();
    auto* print = page.ctl<platform::Label>("lblOptions", 10);

    auto recording = std::make_unique<platform::RecordingPrinterBackend>();
    auto* recorded = recording.get();
    platform::setPrinterBackend(std::move(recording));
    emit print->clicked();
    const platform::PrintDocument document = recorded->documents().value(0);
    if (platform::dialogs::test::texts().value(0) != "Printing completed") state.SkipWithError("not printed");

    QTemporaryDir dir;
    double printSeconds = 0, floorSeconds = 0;
    for (auto _ : state) {
        platform::setPrinterBackend(std::make_unique<platform::QtPrinterBackend>(dir.filePath("program.pdf")));
        platform::dialogs::test::clear();
        QElapsedTimer timer;
        timer.start();
        emit print->clicked();
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        printSeconds += seconds;
        timer.restart();
        drawWithQtAlone(document, dir.filePath("floor.pdf"));
        floorSeconds += timer.nsecsElapsed() / 1e9;
    }
    // Where the time goes: laying the document out (on the recording printer)
    // and drawing it (the renderer alone).
    QElapsedTimer timer;
    platform::setPrinterBackend(std::make_unique<platform::RecordingPrinterBackend>());
    timer.start();
    emit print->clicked();
    state.counters["layout_ms"] = timer.nsecsElapsed() / 1e6;
    platform::QtPrinterBackend renderer(dir.filePath("render.pdf"));
    timer.restart();
    renderer.print(document);
    state.counters["render_ms"] = timer.nsecsElapsed() / 1e6;

    const double floorMs = floorSeconds * 1000 / double(state.iterations());
    state.counters["floor_ms"] = floorMs;
    state.counters["pages"] = double(document.pages.size());
    state.counters["ratio"] = printSeconds / floorSeconds;
    platform::setPrinterBackend(std::make_unique<platform::RecordingPrinterBackend>());
    platform::dialogs::test::clear();
    backToMain();
}

BENCHMARK(BM_PrintEveryoneToPdf)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_PrintEveryoneToPdf)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrintEveryoneToPdf)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace


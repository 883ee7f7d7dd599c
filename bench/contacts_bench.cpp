// How long the contacts page takes with 10,000 people in the table: opening
// it from the main page (list filled, shown and painted), switching the name
// order, and choosing a name near the end of the list with every item ticked.
//
// Run by hand:  QT_QPA_PLATFORM=offscreen ./bench/bench_contacts

#include "contacts/frmAlmanor.h"
#include "platform/controls.h"
#include "platform/database.h"
#include "platform/dialogs.h"
#include "platform/form.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "shell/app.h"
#include "shell/frmIntro.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPeople = 10000;

const char* const kFirstNames[] = {"Anna", "bob", "Carla", "Dev", "ema", "Finn", "Gus", "Hana", "Ivo", "Jo"};

void fillPeople(platform::Database& db) {
    QRandomGenerator random(2002);
    platform::Transaction t(db);
    for (int i = 0; i < kPeople; ++i) {
        const QString last = QStringLiteral("Name%1").arg(random.bounded(kPeople * 10), 6, 10, QLatin1Char('0'));
        db.exec("INSERT INTO People (FirstName, LastName, Street, City, Province, Phone, Email, Gender, BirthMonth, "
                "BirthDate, BirthYear, Notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {kFirstNames[i % 10], i % 50 ? QVariant(last) : QVariant(), QStringLiteral("%1 High Street").arg(i),
                 "Leeds", "Yorkshire", "0113 496 0000", QStringLiteral("p%1@example.org").arg(i),
                 i % 2 ? "Male" : "Female", "June", QString::number(1 + i % 28), QString::number(1930 + i % 80),
                 "Met at the allotment; likes tea."});
    }
    t.commit();
}

// The program, started once on a program folder of 10,000 people.
class Program {
public:
    Program() {
        QFile schema(KINFOLIO_SCHEMA);
        schema.open(QIODevice::ReadOnly);
        const QString db = m_dir.filePath("almanor2002.mdb");
        platform::createDatabase(db, QString::fromUtf8(schema.readAll()));
        {
            platform::Database conn(db);
            fillPeople(conn);
        }
        platform::dialogs::test::enable();
        platform::setSoundChannel(std::make_unique<platform::RecordingSoundChannel>());
        platform::setScreenWidthOverride(1024);
        kinfolio::start(m_dir.path(), kinfolio::StartOptions{m_dir.filePath("instance.lock")});
    }

    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // The main page's first option, as a user clicks it.
    FrmAlmanor& openPage() {
        emit frmIntro().ctl<platform::Label>("lblOptions", 0)->clicked();
        settle();
        return *platform::forms::ifLoaded<FrmAlmanor>();
    }
    void backToMain() {
        emit platform::forms::ifLoaded<FrmAlmanor>()->ctl<platform::Label>("lblOptions", 0)->clicked();
        settle();
    }

private:
    QTemporaryDir m_dir;
};

Program& program() {
    static Program p;
    return p;
}

void BM_OpenContactsPage(benchmark::State& state) {
    Program& p = program();
    for (auto _ : state) {
        FrmAlmanor& page = p.openPage();
        state.PauseTiming();
        if (page.ctl<QListWidget>("lstNames")->count() != kPeople) state.SkipWithError("wrong number of people");
        p.backToMain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenContactsPage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Each iteration is one effective click: last-name order, then first-name
// order, and so on.
void BM_SwitchNameOrder(benchmark::State& state) {
    Program& p = program();
    FrmAlmanor& page = p.openPage();
    int order = 1;
    for (auto _ : state) {
        emit page.ctl<platform::Label>("lblNames", order)->clicked();
        Program::settle();
        order = 1 - order;
    }
    p.backToMain();
}
BENCHMARK(BM_SwitchNameOrder)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ChooseNameNearTheEnd(benchmark::State& state) {
    Program& p = program();
    FrmAlmanor& page = p.openPage();
    emit page.ctl<platform::Label>("lblAll", 0)->clicked();  // every pane on show
    auto* list = page.ctl<QListWidget>("lstNames");
    int row = kPeople - 1;
    for (auto _ : state) {
        list->setCurrentRow(row);
        Program::settle();
        row = row == kPeople - 1 ? kPeople - 2 : kPeople - 1;
    }
    p.backToMain();
}
BENCHMARK(BM_ChooseNameNearTheEnd)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    program();
    benchmark::RunSpecifiedBenchmarks();
    kinfolio::stop();
    benchmark::Shutdown();
    return 0;
}

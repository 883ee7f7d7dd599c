// How long the person editor takes with 10,000 people in the table: opening
// the page (Database > Personal records, shown and painted) and moving to the
// next person, with and without a photo.
//
// Run by hand:  QT_QPA_PLATFORM=offscreen ./bench/bench_person_editor

#include "person_editor/frmNew.h"
#include "platform/database.h"
#include "platform/dialogs.h"
#include "platform/form.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "shell/app.h"
#include "shell/mdiAlmanor.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPeople = 10000;
constexpr int kWithPhoto = 100;  // the first people in name order have a photo

const char* const kFirstNames[] = {"Anna", "Bob", "Carla", "Dev", "Ema", "Finn", "Gus", "Hana", "Ivo", "Jo"};
const char* const kMonths[] = {"January", "February", "March", "April", "May", "June",
                               "July", "August", "September", "October", "November", "December"};

void fillPeople(platform::Database& db) {
    QRandomGenerator random(2002);
    platform::Transaction t(db);
    for (int i = 0; i < kPeople; ++i) {
        const QString last = QStringLiteral("Name%1").arg(random.bounded(kPeople * 10), 6, 10, QLatin1Char('0'));
        db.exec("INSERT INTO People (FirstName, LastName, Street, City, Phone, Gender, BirthMonth, BirthDate, "
                "BirthYear) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {kFirstNames[i % 10], last, QStringLiteral("%1 High Street").arg(i), "Leeds", "0113 496 0000",
                 i % 2 ? "Male" : "Female", kMonths[i % 12], QString::number(1 + i % 28),
                 QString::number(1930 + i % 80)});
    }
    t.commit();
}

void givePhotos(platform::Database& db, const QString& folder) {
    QImage photo(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    const auto keys = db.rows(QStringLiteral("SELECT PeopleID FROM People ORDER BY LastName || FirstName "
                                             "COLLATE NOCASE, PeopleID LIMIT %1")
                                  .arg(kWithPhoto));
    for (const auto& row : keys)
        photo.save(QStringLiteral("%1/PeoplePics/%2.bmp").arg(folder).arg(row.value(0).toLongLong()), "JPEG");
}

// The program, started once on a program folder of 10,000 people.
class Program {
public:
    Program() {
        QFile schema(KINFOLIO_SCHEMA);
        schema.open(QIODevice::ReadOnly);
        const QString db = m_dir.filePath("almanor2002.mdb");
        platform::createDatabase(db, QString::fromUtf8(schema.readAll()));
        QFile::copy(KINFOLIO_MONTHS, m_dir.filePath("months.txt"));
        QDir(m_dir.path()).mkpath("PeoplePics");
        {
            platform::Database conn(db);
            fillPeople(conn);
            givePhotos(conn, m_dir.path());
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

    FrmNew& openEditor() {
        mdiAlmanor().menuItem("mnuPersonal")->trigger();
        settle();
        return *platform::forms::ifLoaded<FrmNew>();
    }

private:
    QTemporaryDir m_dir;
};

Program& program() {
    static Program p;
    return p;
}

void BM_OpenPersonEditor(benchmark::State& state) {
    Program& p = program();
    for (auto _ : state) {
        FrmNew& editor = p.openEditor();
        state.PauseTiming();
        if (editor.rsPeople()->RecordCount() != kPeople) state.SkipWithError("wrong number of people");
        platform::forms::unloadByName(FrmNew::FormName);  // rebuilds the statistics: not part of opening
        Program::settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenPersonEditor)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Moves through the people from the given position for the given count, back to the start when done.
void moveNext(benchmark::State& state, int startAt, int count) {
    FrmNew& editor = program().openEditor();
    auto* next = editor.ctl<QPushButton>("cmdNext");
    auto* first = editor.ctl<QPushButton>("cmdFirst");
    auto restart = [&] {
        first->click();
        for (int i = 0; i < startAt; ++i) next->click();
    };
    restart();
    int moved = 0;
    for (auto _ : state) {
        next->click();
        Program::settle();
        if (++moved == count) {
            state.PauseTiming();
            restart();
            moved = 0;
            state.ResumeTiming();
        }
    }
    platform::forms::unloadByName(FrmNew::FormName);
    Program::settle();
}

void BM_NextPersonWithPhoto(benchmark::State& state) { moveNext(state, 0, kWithPhoto - 1); }
BENCHMARK(BM_NextPersonWithPhoto)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_NextPersonWithoutPhoto(benchmark::State& state) { moveNext(state, kWithPhoto, kPeople - kWithPhoto - 1); }
BENCHMARK(BM_NextPersonWithoutPhoto)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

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

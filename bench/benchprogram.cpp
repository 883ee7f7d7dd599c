#include "benchprogram.h"

#include "platform/database.h"
#include "platform/dialogs.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "shell/app.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <map>

namespace {

const char* const kFirstNames[] = {"Anna", "bob", "Carla", "Dev", "ema", "Finn", "Gus", "Hana", "Ivo", "Jo"};
const char* const kMonths[] = {"January", "February", "March", "April", "May", "June",
                               "July", "August", "September", "October", "November", "December"};

// Every fiftieth person has no last name; names differ in case.
void fillPeople(platform::Database& db, int people) {
    QRandomGenerator random(2002);
    platform::Transaction t(db);
    for (int i = 0; i < people; ++i) {
        const QString last = QStringLiteral("Name%1").arg(random.bounded(people * 10), 7, 10, QLatin1Char('0'));
        db.exec("INSERT INTO People (FirstName, LastName, Street, City, Province, Phone, Email, Gender, BirthMonth, "
                "BirthDate, BirthYear, Notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {kFirstNames[i % 10], i % 50 ? QVariant(last) : QVariant(), QStringLiteral("%1 High Street").arg(i),
                 "Leeds", "Yorkshire", "0113 496 0000", QStringLiteral("p%1@example.org").arg(i),
                 i % 2 ? "Male" : "Female", kMonths[i % 12], QString::number(1 + i % 28),
                 QString::number(1930 + i % 80), "Met at the allotment; likes tea."});
    }
    // Every tenth person is married to the next one.
    for (int i = 0; i + 1 < people; i += 10)
        db.exec("INSERT INTO Ann (Spouse1ID, Spouse1First, Spouse1Last, Spouse2ID, Spouse2First, Spouse2Last, "
                "AnnMonth, AnnDate, AnnYear) SELECT a.PeopleID, a.FirstName, a.LastName, b.PeopleID, b.FirstName, "
                "b.LastName, ?, ?, ? FROM People a, People b WHERE a.PeopleID = ? AND b.PeopleID = ?",
                {kMonths[(i / 10) % 12], QString::number(1 + i % 28), QString::number(1960 + i % 60), i + 1, i + 2});
    t.commit();
}

void givePhotos(platform::Database& db, const QString& folder) {
    QImage photo(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    const auto keys = db.rows(QStringLiteral("SELECT PeopleID FROM People ORDER BY ifnull(LastName,'') || "
                                             "ifnull(FirstName,'') COLLATE NOCASE, PeopleID LIMIT %1")
                                  .arg(kWithPhoto));
    for (const auto& row : keys)
        photo.save(QStringLiteral("%1/PeoplePics/%2.bmp").arg(folder).arg(row.value(0).toLongLong()), "JPEG");
}

// A folder with the schema, the month names and this many people.
std::unique_ptr<QTemporaryDir> makeFolder(int people) {
    auto dir = std::make_unique<QTemporaryDir>();
    QFile schema(KINFOLIO_SCHEMA);
    schema.open(QIODevice::ReadOnly);
    const QString db = dir->filePath("almanor2002.mdb");
    platform::createDatabase(db, QString::fromUtf8(schema.readAll()));
    QFile::copy(KINFOLIO_MONTHS, dir->filePath("months.txt"));
    QDir(dir->path()).mkpath("PeoplePics");
    platform::Database conn(db);
    fillPeople(conn, people);
    givePhotos(conn, dir->path());
    return dir;
}

std::map<int, std::unique_ptr<QTemporaryDir>>& folders() {
    static std::map<int, std::unique_ptr<QTemporaryDir>> made;
    return made;
}

}  // namespace

QString programFolder(int people) {
    auto& made = folders()[people];
    if (!made) made = makeFolder(people);
    return made->path();
}

QString BenchProgram::folder() const { return programFolder(m_people); }

void BenchProgram::runOn(int people) {
    if (people == m_people) return;
    const QString dir = programFolder(people);
    if (m_people) {
        kinfolio::stop();
        settle();
    }
    m_people = people;
    platform::dialogs::test::enable();
    platform::setSoundChannel(std::make_unique<platform::RecordingSoundChannel>());
    platform::setScreenWidthOverride(1024);
    kinfolio::start(dir, kinfolio::StartOptions{QDir(dir).filePath("instance.lock")});
    settle();
}

void BenchProgram::settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

BenchProgram& program(int people) {
    static BenchProgram p;
    p.runOn(people);
    return p;
}

void atEachSize(benchmark::internal::Benchmark* b) { b->Arg(1000)->Arg(10000)->Arg(50000); }

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    kinfolio::stop();
    benchmark::Shutdown();
    return 0;
}

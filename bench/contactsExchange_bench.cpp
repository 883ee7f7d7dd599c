// People in and out as vCard: an import of 10,000 cards (1,000 with a photo)
// beside the same cards parsed by the same reader and inserted with prepared
// statements in one transaction; an export of 50,000 people beside the same
// rows read and written with plain text formatting; the longest the window
// goes without events while the menu command imports 10,000 cards; and the
// same while it exports them again, with the file's size against the cards'.
//
// Run by hand:  ./bench/bench_kinfolio --benchmark_filter='Import|Export'

#include "benchprogram.h"
#include "exchange/contactsExchange.h"
#include "platform/data/database.h"
#include "platform/exchange/vcard.h"
#include "platform/widgets/dialogs.h"
#include "shell/app.h"
#include "shared/personPhotos.h"
#include "shared/program.h"
#include "shell/contactsCommands.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

// 10,000 cards as a phone or an address book writes them, every tenth with a photo.
QString cardsFile() {
    static const QString path = [] {
        const QString file = scratch().filePath("10000.vcf");
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        QList<QByteArray> photos;
        for (int i = 0; i < 10; ++i) photos.append(phonePhoto(i).toBase64());
        for (int i = 0; i < 10000; ++i) {
            QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\n" + phoneCardLines(i) +
                               QStringLiteral("NOTE:Met at the club\\, %1\r\n").arg(i).toUtf8();
            if (i % 10 == 0) card += photoLines(photos[i / 10 % 10]);
            card += "END:VCARD\r\n";
            out.write(card);
        }
        return file;
    }();
    return path;
}

// The floor: the same file read by the same reader, each card's values put
// in the row's columns with nothing but a look at its properties, the rows
// inserted through one prepared statement in one transaction, and each photo
// decoded and kept as the book keeps one (a bitmap of the picture), one
// after another: the photo work the import does.
void importFloor(const QString& folder) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(folder + "/almanor2002.mdb").constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO People (FirstName, LastName, Street, City, Province, Postal, Country, Phone, Mobile, "
                       "Email, Notes, BirthYear, BirthMonth, BirthDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    QFile file(cardsFile());
    file.open(QIODevice::ReadOnly);
    platform::exchange::VCardReader reader(file);
    platform::exchange::VCard card;
    auto bind = [&](int column, const QString& text) {
        const QByteArray bytes = text.toUtf8();
        sqlite3_bind_text(insert, column, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    };
    while (reader.next(card)) {
        const QStringList n = card.first("N")->components();
        const QStringList adr = card.first("ADR")->components();
        const auto tels = card.all("TEL");
        const QString bday = card.first("BDAY")->text();
        bind(1, n.value(1));
        bind(2, n.value(0));
        bind(3, adr.value(2));
        bind(4, adr.value(3));
        bind(5, adr.value(4));
        bind(6, adr.value(5));
        bind(7, adr.value(6));
        bind(8, tels.value(1)->text());
        bind(9, tels.value(0)->text());
        bind(10, card.first("EMAIL")->text());
        bind(11, card.first("NOTE")->text());
        bind(12, bday.left(4));
        bind(13, bday.mid(5, 2));
        bind(14, bday.mid(8, 2));
        sqlite3_step(insert);
        sqlite3_reset(insert);
        if (const auto* photo = card.first("PHOTO"); photo && photo->data) {
            const QImage picture = QImage::fromData(photo->data->readAll()).convertToFormat(QImage::Format_RGB32);
            picture.save(folder + QStringLiteral("/PeoplePics/%1.bmp").arg(sqlite3_last_insert_rowid(db)), "BMP");
        }
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void BM_ImportContacts(benchmark::State& state) {
    stopProgram();
    cardsFile();
    std::vector<double> ratios, floors;
    for (auto _ : state) {
        const QString own = emptyFolder("import");
        shared::setProgramFolder(own);
        QElapsedTimer timer;
        timer.start();
        {
            platform::Database db(own + "/almanor2002.mdb");
            const auto summary = exchange::importContacts(db, cardsFile());
            if (summary.added != 10000) state.SkipWithError("the import did not add everyone");
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        const QString bare = emptyFolder("floor");
        timer.restart();
        importFloor(bare);
        const double floor = timer.nsecsElapsed() / 1e9;
        ratios.push_back(seconds / floor);
        floors.push_back(floor);
        platform::Database::closeIdle();
    }
    state.counters["floor_ms"] = median(floors) * 1000;
    state.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_ImportContacts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor: every row's columns read on a warm connection and written out
// with plain text formatting, each photo file read and written as a JPEG at
// the export's quality, in base64: the photo work the export does.
void exportFloor(const QString& folder, const QString& target) {
    sqlite3* db = warmConnection(folder);
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT PeopleID, FirstName, LastName, Street, SecondAddress, City, Province, Postal, Country, "
                       "Phone, Mobile, Business, Email, Notes, BirthMonth, BirthDate, BirthYear, Gender, AnnMonth, "
                       "AnnDate, AnnYear FROM People ORDER BY PeopleID",
                       -1, &rows, nullptr);
    QFile out(target);
    out.open(QIODevice::WriteOnly);
    QByteArray text;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        text += "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:";
        text += QByteArray::number(sqlite3_column_int64(rows, 0));
        for (int c = 1; c < sqlite3_column_count(rows); ++c) {
            text += "\r\nX:";
            text += reinterpret_cast<const char*>(sqlite3_column_text(rows, c) ? sqlite3_column_text(rows, c) : (const unsigned char*)"");
        }
        QFile photo(folder + QStringLiteral("/PeoplePics/%1.bmp").arg(sqlite3_column_int64(rows, 0)));
        if (photo.open(QIODevice::ReadOnly)) {
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            QImage::fromData(photo.readAll(), "BMP").save(&buffer, "JPEG", 90);
            text += "\r\nPHOTO:" + jpeg.toBase64();
        }
        text += "\r\nEND:VCARD\r\n";
        if (text.size() > 1 << 20) {
            out.write(text);
            text.clear();
        }
    }
    out.write(text);
    sqlite3_finalize(rows);
}

void BM_ExportContacts(benchmark::State& state) {
    stopProgram();
    const QString folder = programFolder(int(state.range(0)));
    shared::setProgramFolder(folder);
    std::vector<double> ratios, floors;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            platform::Database db(folder + "/almanor2002.mdb");
            const auto done = exchange::exportContacts(db, scratch().filePath("export.vcf"));
            if (done.people != state.range(0)) state.SkipWithError("the export did not write everyone");
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        timer.restart();
        exportFloor(folder, scratch().filePath("floor.vcf"));
        const double floor = timer.nsecsElapsed() / 1e9;
        ratios.push_back(seconds / floor);
        floors.push_back(floor);
    }
    state.counters["floor_ms"] = median(floors) * 1000;
    state.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_ExportContacts)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Notes when the window's thread runs its events, and the longest time
// between two of them.
class GapWatch : public QObject {
public:
    bool eventFilter(QObject*, QEvent*) override {
        const qint64 now = m_clock.nsecsElapsed();
        if (m_last) m_longest = std::max(m_longest, now - m_last);
        m_last = now;
        return false;
    }
    void start() {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
    }
    double longestMs() const { return m_longest / 1e6; }

private:
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// The longest gap between the window thread's events while a menu command
// runs (its time is the round's), with a timer ticking every 5 ms to give
// the window something to do all the while.
double longestGapWhile(benchmark::State& state, const std::function<void()>& command) {
    QTimer ticks;
    ticks.start(5);
    GapWatch watch;
    qApp->installEventFilter(&watch);
    platform::dialogs::test::clear();
    QElapsedTimer timer;
    timer.start();
    watch.start();
    command();
    state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    qApp->removeEventFilter(&watch);
    return watch.longestMs();
}

void BM_ImportWindowGap(benchmark::State& state) {
    stopProgram();
    cardsFile();
    std::vector<double> gaps;
    for (auto _ : state) {
        // A folder of its own each round: the program started again in this
        // process takes a book put at the same path as a file replaced.
        static int round = 0;
        const QString folder = emptyFolder(QStringLiteral("window%1").arg(++round));
        startProgramOn(folder);
        BenchProgram::settle();
        gaps.push_back(longestGapWhile(state, [] { shell::ImportContactsFrom(cardsFile()); }));
        kinfolio::stop();
        BenchProgram::settle();
    }
    state.counters["longest_gap_ms"] = *std::max_element(gaps.begin(), gaps.end());
    state.counters["median_gap_ms"] = median(gaps);
}
BENCHMARK(BM_ImportWindowGap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Export contacts… of the 10,000 people imported from the cards above (1,000
// with a photo) in the running program: the longest time between two events
// of the window's thread, and the file's size against the cards'.
void BM_ExportWindowGap(benchmark::State& state) {
    stopProgram();
    const QString folder = emptyFolder("exportwindow");
    shared::setProgramFolder(folder);
    {
        platform::Database db(folder + "/almanor2002.mdb");
        if (exchange::importContacts(db, cardsFile()).added != 10000) state.SkipWithError("the import did not add everyone");
    }
    platform::Database::closeIdle();
    std::vector<double> gaps, sizes;
    startProgramOn(folder);
    BenchProgram::settle();
    for (auto _ : state) {
        const QString target = scratch().filePath("window.vcf");
        exchange::ExportResult done;
        gaps.push_back(longestGapWhile(state, [&] { done = shell::ExportContactsTo(target); }));
        if (done.people != 10000) state.SkipWithError("the export did not write everyone");
        sizes.push_back(double(QFileInfo(target).size()) / double(QFileInfo(cardsFile()).size()));
    }
    kinfolio::stop();
    BenchProgram::settle();
    state.counters["longest_gap_ms"] = *std::max_element(gaps.begin(), gaps.end());
    state.counters["median_gap_ms"] = median(gaps);
    state.counters["size_ratio"] = median(sizes);
}
BENCHMARK(BM_ExportWindowGap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

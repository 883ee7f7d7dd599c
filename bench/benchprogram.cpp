/*
 * Builds and runs the program that the benchmarks measure. It makes temporary program folders with
 * generated people, couples, events and photos, keeps one folder per size, and starts or stops the
 * program on them. It also measures floors: the same names read on a warm read-only sqlite
 * connection, sorted with ICU and painted in a plain list view. BesideTheFloor sets each measured
 * opening against the floor measured right after it. main sends the fresh-program child runs to
 * their own handlers before it hands control to Google Benchmark, and program() keeps one
 * BenchProgram that restarts only when the people count changes.
 */
#include "benchprogram.h"

#include "platform/data/database.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/listFilling.h"
#include "platform/sound/sound.h"
#include "platform/desktop/system.h"
#include "shared/peopleOrder.h"
#include "shell/app.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <memory>
#include <QDate>
#include <QElapsedTimer>
#include <QListView>
#include <QAbstractListModel>
#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>
#include <QDir>
#include <QTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <ctime>
#include <unistd.h>
#include <cstring>
#include <map>
#include <string>

namespace {

// Two names are in lower case, so sorting that ignores case is exercised; person i takes name i %
// 10.
const char* const kFirstNames[] = {"Anna", "bob", "Carla", "Dev", "ema", "Finn", "Gus", "Hana", "Ivo", "Jo"};
const char* const kMonths[] = {"January", "February", "March", "April", "May", "June",
                               "July", "August", "September", "October", "November", "December"};

// Every fiftieth person has no last name; names differ in case, and so do
// the spellings of a city (every tenth person writes it in lower case).
void fillPeople(platform::Database& db, int people) {
    // At 10,000 people there are 2,000 cities, so each town name recurs every 2,000 people.
    const int cities = citiesOf(people);
    // A fixed seed gives every folder of the same size the same last names on every run.
    QRandomGenerator random(2002);
    platform::Transaction t(db);
    for (int i = 0; i < people; ++i) {
        // The number is below ten times the people count and padded to 7 digits: at 50,000 people
        // the bound is 500,000, so every name has the same width and text order equals numeric
        // order. Duplicate last names can occur.
        const QString last = QStringLiteral("Name%1").arg(random.bounded(people * 10), 7, 10, QLatin1Char('0'));
        // For person i: i % 50 == 0 gives a null last name (0, 50, 100…), i % 10 == 0 gives a
        // lower-case town, even i is Female, days run 1 to 28 and years 1930 to 2009.
        db.exec("INSERT INTO People (FirstName, LastName, Street, City, Province, Phone, Email, Gender, BirthMonth, "
                "BirthDate, BirthYear, Notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {kFirstNames[i % 10], i % 50 ? QVariant(last) : QVariant(), QStringLiteral("%1 High Street").arg(i),
                 i % 10 ? QStringLiteral("Town %1").arg(i % cities) : QStringLiteral("town %1").arg(i % cities),
                 "Yorkshire", "0113 496 0000", QStringLiteral("p%1@example.org").arg(i),
                 i % 2 ? "Male" : "Female", kMonths[i % 12], QString::number(1 + i % 28),
                 QString::number(1930 + i % 80), "Met at the allotment; likes tea."});
    }
    t.commit();
}

// Person 2k+1 is a woman and 2k+2 a man (see fillPeople): each such pair a couple.
void fillCouples(platform::Database& db, int couples) {
    platform::Transaction t(db);
    for (int k = 0; k < couples; ++k) {
        // Couple k is dated month k % 12, day 1 + k % 28 and year 1950 + k % 70; for example, k =
        // 13 gives February 14, 1963.
        const QVariantList date = {kMonths[k % 12], QString::number(1 + k % 28), QString::number(1950 + k % 70)};
        // INSERT…SELECT copies both partners' names from People, so Ann holds its own copies; if
        // either key is missing, the SELECT yields no row and no couple is added. For k = 0 the
        // keys are 1 and 2.
        db.exec("INSERT INTO Ann (Spouse1ID, Spouse1First, Spouse1Last, Spouse2ID, Spouse2First, Spouse2Last, "
                "AnnMonth, AnnDate, AnnYear) SELECT w.PeopleID, w.FirstName, w.LastName, h.PeopleID, h.FirstName, "
                "h.LastName, ?, ?, ? FROM People w, People h WHERE w.PeopleID = ? AND h.PeopleID = ?",
                QVariantList(date) << 2 * k + 1 << 2 * k + 2);
        // The same date goes on both partners' People rows, so each person's anniversary matches
        // the couple's row.
        db.exec("UPDATE People SET AnnMonth = ?, AnnDate = ?, AnnYear = ? WHERE PeopleID IN (?, ?)",
                QVariantList(date) << 2 * k + 1 << 2 * k + 2);
    }
    t.commit();
}

// Calendar events over the calendar's years. No day is later than the 28th
// (nor is any birthday or anniversary), so on the 30th of a month nothing
// falls due on the day.
void fillEvents(platform::Database& db, int events) {
    platform::Transaction t(db);
    for (int i = 0; i < events; ++i) {
        // For i = 10 this gives 2010-11-03 (1 + 30 % 28 = 3); days never pass 28, so every date is
        // valid in every month.
        const QDate date(2000 + i % 40, 1 + i % 12, 1 + (i * 3) % 28);
        // The Month column holds the name of the ISO date's month.
        db.exec("INSERT INTO Reminders (Date, Event, Month, Time) VALUES (?, ?, ?, ?)",
                {date.toString(Qt::ISODate), QStringLiteral("Event %1").arg(i), kMonths[date.month() - 1], "10:00:00"});
    }
    t.commit();
}

// Writes the same image for the first kWithPhoto people in the program's last-name order, each
// file named by the person's key.
void givePhotos(platform::Database& db, const QString& folder) {
    // The gradient is drawn once and then saved for every person.
    QImage photo(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    const auto keys = db.rows(
        QStringLiteral("SELECT PeopleID FROM People ORDER BY %1 LIMIT %2").arg(shared::kLastNameOrder).arg(kWithPhoto));
    for (const auto& row : keys)
        photo.save(QStringLiteral("%1/PeoplePics/%2.bmp").arg(folder).arg(row.value(0).toLongLong()), "JPEG");
}

// The files the build lays beside the program: the icon, the pointer, the
// reminder texts, the theme pictures, the notice clips and the help pages.
void copyProgramFiles(const QString& folder) {
    const QDir built(QStringLiteral(KINFOLIO_PROGRAM_DIR));
    // QFile::copy does not overwrite a file that is already at the target, and its result is
    // ignored here.
    for (const char* name : {"animp.ico", "hand.cur", "reminders.txt"})
        QFile::copy(built.filePath(name), QDir(folder).filePath(name));
    for (const char* sub : {"themes", "notices", "help"}) {
        QDir(folder).mkpath(sub);
        const QDir from(built.filePath(sub));
        // Only plain files are listed, so a folder nested inside a subfolder is not copied.
        for (const QString& f : from.entryList(QDir::Files))
            QFile::copy(from.filePath(f), QDir(folder).filePath(QLatin1String(sub) + "/" + f));
    }
}

// A folder with the schema, the program's files and this many people.
std::unique_ptr<QTemporaryDir> makeFolder(int people, int events) {
    // QTemporaryDir removes its folder when destroyed, so each folder lives as long as its entry
    // in folders(), which is until the run ends.
    auto dir = std::make_unique<QTemporaryDir>();
    QFile schema(KINFOLIO_SCHEMA);
    schema.open(QIODevice::ReadOnly);
    const QString db = dir->filePath("almanor2002.mdb");
    platform::createDatabase(db, QString::fromUtf8(schema.readAll()));
    QFile::copy(KINFOLIO_MONTHS, dir->filePath("months.txt"));
    QDir(dir->path()).mkpath("PeoplePics");
    QDir(dir->path()).mkpath("AnnPics");
    copyProgramFiles(dir->path());
    // The order matters: couples select from People, and photos pick people by name order, so
    // people are filled first.
    platform::Database conn(db);
    fillPeople(conn, people);
    fillCouples(conn, couplesAmong(people));
    fillEvents(conn, events);
    givePhotos(conn, dir->path());
    return dir;
}

// A static map keyed by (people, events), so each folder is built once per process and shared by
// every benchmark.
std::map<std::pair<int, int>, std::unique_ptr<QTemporaryDir>>& folders() {
    static std::map<std::pair<int, int>, std::unique_ptr<QTemporaryDir>> made;
    return made;
}

}  // namespace

QString programFolder(int people, int events) {
    // operator[] inserts an empty pointer on the first request, and the folder is built only then;
    // programFolder(10000) and programFolder(10000, 5000) share one entry.
    auto& made = folders()[{people, events}];
    if (!made) made = makeFolder(people, events);
    return made->path();
}

namespace {
// Copies files and, recursively, subfolders at every depth.
void copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.isDir())
            copyFolder(entry.filePath(), to + "/" + entry.fileName());
        else
            QFile::copy(entry.filePath(), to + "/" + entry.fileName());
    }
}
}  // namespace

QString emptyFolder(const QString& name) {
    static QTemporaryDir scratch;
    // Made on the first call: with 0 people the fill loops never run, so citiesOf(0) is never used
    // as a divisor.
    static const QString empty = programFolder(0, 0);
    const QString dir = scratch.filePath(name);
    // Whatever an earlier call under the same name left behind is removed first, so each caller
    // starts from the empty book.
    QDir(dir).removeRecursively();
    copyFolder(empty, dir);
    return dir;
}

QByteArray phonePhoto(int seed) {
    QImage image(480, 640, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    QPainter painter(&image);
    // The hue is seed * 37 % 360; seed 10 gives 10. The same seed always draws the same ellipses.
    painter.fillRect(image.rect(), QColor::fromHsv(seed * 37 % 360, 120, 200));
    for (int i = 0; i < 60; ++i) {
        painter.setBrush(QColor::fromRgb(random.generate()));
        painter.drawEllipse(QPoint(random.bounded(480), random.bounded(640)), 20 + random.bounded(60), 20 + random.bounded(60));
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

QByteArray phoneCardLines(int i) {
    // QString::arg replaces every occurrence of the lowest-numbered placeholder left. For i = 5
    // the result is +44 7700 9100005 and BDAY 1945-06-06.
    return QStringLiteral("N:Surname%1;Given%1;;;\r\nFN:Given%1 Surname%1\r\n"
                          "TEL;TYPE=CELL:+44 7700 9%2\r\nTEL;TYPE=HOME,VOICE:01904 %2\r\n"
                          "EMAIL;TYPE=INTERNET:given%1@example.org\r\n"
                          "ADR;TYPE=HOME:;;%1 Rose Lane;York;North Yorkshire;YO1 7HH;United Kingdom\r\n"
                          "BDAY:19%3-%4-%5\r\n")
        .arg(i)
        .arg(100000 + i)
        .arg(40 + i % 60)
        .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
        .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
        .toUtf8();
}

QByteArray photoLines(const QByteArray& base64) {
    QByteArray lines = "PHOTO;ENCODING=b;TYPE=JPEG:";
    // The first piece follows the prefix on the same line, and each later piece starts with a
    // space as a folded continuation: 150 characters give pieces of 74, 74 and 2.
    for (qsizetype at = 0; at < base64.size(); at += 74) lines += (at ? " " : "") + base64.mid(at, 74) + "\r\n";
    return lines;
}

// Uses the default event count, so it matches the folder that runOn started.
QString BenchProgram::folder() const { return programFolder(m_people); }

void BenchProgram::runOn(int people) {
    // With nothing running and 0 asked for, this also returns at once.
    if (people == m_people) return;
    // The folder is built or looked up before the running program is stopped.
    const QString dir = programFolder(people);
    stop();
    m_people = people;
    startProgramOn(dir);
    settle();
}

void BenchProgram::stop() {
    // m_people of 0 marks that no program runs, so a second stop does nothing.
    if (!m_people) return;
    kinfolio::stop();
    settle();
    m_people = 0;
}

void startProgramOn(const QString& folder) {
    platform::dialogs::test::enable();
    platform::setSoundChannel(std::make_unique<platform::RecordingSoundChannel>());
    platform::setScreenWidthOverride(1024);
    // The instance lock sits inside the folder, so programs on different folders do not share a
    // lock.
    kinfolio::start(folder, kinfolio::StartOptions{QDir(folder).filePath("instance.lock")});
}

void startProgramWithSoundOn(const QString& folder, const QString& moduleFolder) {
    platform::dialogs::test::enable();
    platform::setScreenWidthOverride(1024);
    // No recording channel is set here, unlike in startProgramOn.
    platform::setSoundModuleFolder(moduleFolder);
    kinfolio::start(folder, kinfolio::StartOptions{QDir(folder).filePath("instance.lock")});
}

namespace {

// ICU's collator for the locale of the run, comparing without regard to case.
UCollator* nameCollator() {
    // Opened once, on the first call, and never closed. An unset or empty LC_ALL falls back to
    // en_US. Secondary strength ignores differences of case but keeps accents.
    static UCollator* collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        const QByteArray locale = qEnvironmentVariableIsEmpty("LC_ALL") ? QByteArray("en_US") : qgetenv("LC_ALL");
        UCollator* c = ucol_open(locale.constData(), &status);
        ucol_setAttribute(c, UCOL_STRENGTH, UCOL_SECONDARY, &status);
        return c;
    }();
    return collator;
}

// Rows of text kept in one buffer: each row's bytes, and where they start.
struct TextRows {
    std::string bytes;
    std::vector<qsizetype> starts;
    qsizetype size() const { return qsizetype(starts.size()); }
    QByteArrayView row(qsizetype i) const {
        const qsizetype from = starts[std::size_t(i)];
        // Rows have no separator: a row ends where the next one starts, and the last row ends at
        // the end of the buffer.
        const qsizetype to = i + 1 < size() ? starts[std::size_t(i + 1)] : qsizetype(bytes.size());
        return QByteArrayView(bytes.data() + from, to - from);
    }
};

QByteArrayView columnText(sqlite3_stmt* st, int column) {
    // The view points into sqlite's buffer and stays valid only until the next step or finalize; a
    // NULL column gives a null pointer and 0 bytes.
    return QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(st, column)), sqlite3_column_bytes(st, column));
}

// A list model over rows kept in one buffer, shown in the given order: a
// row's text is made only when the view draws it.
class RowsModel : public QAbstractListModel {
public:
    // Only references are kept, so the rows and the order must outlive the model.
    RowsModel(const TextRows& rows, const std::vector<qsizetype>& order) : m_rows(rows), m_order(order) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_order.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) return {};
        // The text is decoded for each drawn row; order maps the view's row to a buffer row.
        return QString::fromUtf8(m_rows.row(m_order[std::size_t(index.row())]));
    }

private:
    const TextRows& m_rows;
    const std::vector<qsizetype>& m_order;
};

// Shows the rows in a list view of the given size, painted.
void showInListView(const TextRows& rows, const std::vector<qsizetype>& order, QSize size) {
    RowsModel model(rows, order);
    QListView view;
    // Uniform sizes let the view measure a single row instead of every row.
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.resize(size);
    view.show();
    // Settling paints the view before the model and view are destroyed when the function returns.
    BenchProgram::settle();
}

// Every person's "First Last" read into one buffer, and the order of the
// joined names by ICU sort keys (kept in one buffer too).
std::vector<qsizetype> readNamesInOrder(sqlite3* db, TextRows& names) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT FirstName, LastName FROM People", -1, &st, nullptr);
    std::string keys;
    std::vector<qsizetype> keyStarts;
    std::vector<UChar> joined(64);
    std::vector<uint8_t> key(256);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QByteArrayView first = columnText(st, 0), last = columnText(st, 1);
        // A null last name reads as empty, so that row shows as "First " with a trailing space.
        names.starts.push_back(qsizetype(names.bytes.size()));
        names.bytes.append(first.data(), std::size_t(first.size())).append(1, ' ').append(last.data(), std::size_t(last.size()));
        // UTF-16 is never longer, in units, than the UTF-8 it comes from.
        if (joined.size() < std::size_t(first.size() + last.size())) joined.resize(std::size_t(first.size() + last.size()));
        UErrorCode status = U_ZERO_ERROR;
        int32_t firstLength = 0, lastLength = 0;
        u_strFromUTF8(joined.data(), int32_t(joined.size()), &firstLength, first.data(), int32_t(first.size()), &status);
        // The last name is written straight after the first with no space, so the sort key covers
        // the two names joined, while the shown text has a space between them.
        u_strFromUTF8(joined.data() + firstLength, int32_t(joined.size()) - firstLength, &lastLength, last.data(),
                      int32_t(last.size()), &status);
        const int32_t units = firstLength + lastLength;
        int32_t length = ucol_getSortKey(nameCollator(), joined.data(), units, key.data(), int32_t(key.size()));
        // ucol_getSortKey returns the full length it needs; when that exceeds the buffer, the
        // buffer grows and the key is made again.
        if (length > int32_t(key.size())) {
            key.resize(std::size_t(length));
            length = ucol_getSortKey(nameCollator(), joined.data(), units, key.data(), int32_t(key.size()));
        }
        keyStarts.push_back(qsizetype(keys.size()));
        keys.append(reinterpret_cast<const char*>(key.data()), std::size_t(length));  // ends in its zero byte
    }
    sqlite3_finalize(st);
    std::vector<qsizetype> order(names.starts.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = qsizetype(i);
    const char* const k = keys.data();
    // Sort keys compare bytewise in the collator's order, so strcmp gives the locale's order.
    // std::sort is not stable, so rows with equal keys may come in any order.
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return std::strcmp(k + keyStarts[std::size_t(a)], k + keyStarts[std::size_t(b)]) < 0;
    });
    return order;
}

// Every couple's "Wife and Husband" in the order of their keys, in one buffer.
TextRows readCouples(sqlite3* db) {
    TextRows couples;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT Spouse1First, Spouse2First FROM Ann ORDER BY AnnID", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QByteArrayView wife = columnText(st, 0), husband = columnText(st, 1);
        couples.starts.push_back(qsizetype(couples.bytes.size()));
        // Only first names are shown, in AnnID order.
        couples.bytes.append(wife.data(), std::size_t(wife.size())).append(" and ").append(husband.data(), std::size_t(husband.size()));
    }
    sqlite3_finalize(st);
    return couples;
}

std::vector<qsizetype> inTheirOrder(qsizetype rows) {
    std::vector<qsizetype> order(std::size_t(rows), 0);
    for (qsizetype i = 0; i < rows; ++i) order[std::size_t(i)] = i;
    return order;
}

// The floors' lists, at the sizes of the pages' lists.
constexpr QSize kNamesList(337, 116);
constexpr QSize kCouplesList(144, 152);

double listsFloorSeconds(const QString& folder, bool withCouples) {
    sqlite3* db = warmConnection(folder);
    QElapsedTimer clock;
    // The clock starts after warmConnection, so opening the connection on the first call is not
    // counted in the floor.
    clock.start();
    TextRows names;
    const std::vector<qsizetype> order = readNamesInOrder(db, names);
    showInListView(names, order, kNamesList);
    if (withCouples) {
        const TextRows couples = readCouples(db);
        showInListView(couples, inTheirOrder(couples.size()), kCouplesList);
    }
    // A last settle lets any queued events run before the clock is read.
    BenchProgram::settle();
    return clock.nsecsElapsed() / 1e9;
}

}  // namespace

sqlite3* warmConnection(const QString& folder) {
    static std::map<QString, sqlite3*> open;
    sqlite3*& db = open[folder];
    if (!db) {
        // Opened once per folder and kept open: read-only, and without sqlite's mutex, since only
        // one thread uses it.
        sqlite3_open_v2(QDir(folder).filePath("almanor2002.mdb").toUtf8().constData(), &db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        // Maps up to 256 MiB of the database file.
        sqlite3_exec(db, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
        // The statement's result is ignored; it only makes sqlite load the schema now, not during
        // the first timed read.
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);  // the schema, read
    }
    return db;
}

double namesFloorSeconds(const QString& folder) { return listsFloorSeconds(folder, false); }

double namesAndCouplesFloorSeconds(const QString& folder) { return listsFloorSeconds(folder, true); }

namespace {
double secondsOf(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}
}  // namespace

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // With an even count this takes the upper middle value: {1, 2, 3, 4} gives 3.
    return values.empty() ? 0 : values[values.size() / 2];
}

void BesideTheFloor::opening() {
    m_wallStart = secondsOf(CLOCK_MONOTONIC);
    m_cpuStart = secondsOf(CLOCK_PROCESS_CPUTIME_ID);
}

void BesideTheFloor::opened() {
    const double wall = secondsOf(CLOCK_MONOTONIC) - m_wallStart;
    m_ownCpu.push_back(secondsOf(CLOCK_PROCESS_CPUTIME_ID) - m_cpuStart);
    m_own.push_back(wall);
    // Passes the elapsed time to Google Benchmark; this counts only with UseManualTime.
    m_state.SetIterationTime(wall);
}

void BesideTheFloor::measureFloor(const QString& folder) {
    const double cpuBefore = secondsOf(CLOCK_PROCESS_CPUTIME_ID);
    // m_measure times its own elapsed seconds, while the processor time is taken around it here.
    m_floor.push_back(m_measure(folder));
    m_floorCpu.push_back(secondsOf(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore);
}

// The machine runs faster or slower for a second or so at a time: an opening
// is set against the floor measured right after it, and the middle of those
// ratios reported.
BesideTheFloor::~BesideTheFloor() {
    // Without any opening, no counters are written.
    if (m_own.empty()) return;
    const auto ratios = [](const std::vector<double>& own, const std::vector<double>& floor) {
        std::vector<double> each;
        // Pairs values by index up to the shorter list: an opening of 0.12 s against a floor of
        // 0.04 s gives 3.
        for (std::size_t i = 0; i < std::min(own.size(), floor.size()); ++i) each.push_back(own[i] / floor[i]);
        return median(each);
    };
    m_state.counters["floor_ms"] = median(m_floor) * 1000;
    m_state.counters["ratio"] = ratios(m_own, m_floor);
    m_state.counters["cpu_ratio"] = ratios(m_ownCpu, m_floorCpu);
}

double residentMegabytes(const char* field) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qsizetype(strlen(field))).trimmed().split(' ').first().toDouble() / 1024;
    return -1;
}

void BenchProgram::settle() {
    // Deferred deletes are sent first, because processEvents alone does not run them at this level
    // of the loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    awaitLists();
}

bool BenchProgram::listsFilling() {
    for (QWidget* top : QApplication::topLevelWidgets())
        for (const platform::ListFilling* list : top->findChildren<platform::ListFilling*>())
            if (list->filling()) return true;
    return false;
}

void BenchProgram::awaitLists() {
    while (listsFilling()) {
        // Polls for at most 5 ms at a time, and sleeps 200 µs between checks.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        usleep(200);
    }
}

namespace {
BenchProgram& theProgram() {
    static BenchProgram p;
    return p;
}
}  // namespace

BenchProgram& program(int people) {
    theProgram().runOn(people);
    return theProgram();
}

void stopProgram() { theProgram().stop(); }

LongestGap::LongestGap() = default;
LongestGap::~LongestGap() = default;

void LongestGap::start() {
    // A 0 ms timer fires on each pass of the event loop. reset() deletes any earlier ticker, so
    // start() can be called again.
    auto* ticker = new QTimer;
    m_ticker.reset(ticker);
    QObject::connect(ticker, &QTimer::timeout, [this] { mark(); });
    ticker->start(0);
    // Set after the timer starts, so the first gap is measured from here.
    m_since = secondsOf(CLOCK_MONOTONIC);
}

void LongestGap::mark() {
    const double now = secondsOf(CLOCK_MONOTONIC);
    // The gap is in milliseconds; only the longest is kept.
    m_longest = std::max(m_longest, (now - m_since) * 1000);
    m_since = now;
}

void LongestGap::stop() { m_ticker.reset(); }

void atEachSize(benchmark::internal::Benchmark* b) { b->Arg(1000)->Arg(10000)->Arg(50000); }

int main(int argc, char** argv) {
    // Defaults to the offscreen platform unless one is already set.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // The program's rounds run as the program does, and a fresh program
    // starts as it does.
    if (isFreshProgramRun(argc, argv)) platform::startReadingFontConfiguration();
    auto app = std::make_unique<QApplication>(argc, argv);
    // The fresh-close handlers never return; the other runs fall through to the benchmarks.
    if (isFreshCloseRun(argc, argv)) runFreshClose(std::move(app), argc, argv);
    if (isFreshCloseDuringSyncRun(argc, argv)) runFreshCloseDuringSync(std::move(app), argc, argv);
    if (isFreshProgramRun(argc, argv)) return runFreshProgram(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // Stops the shared program before Google Benchmark shuts down.
    stopProgram();
    benchmark::Shutdown();
    return 0;
}

QString longNote(int kilobytes, int lineLength) {
    const QString chunk = QStringLiteral("0123456789abcdefABCDEFxy");
    // The chunk has 24 characters: 1 KB gives 1024 / 24 + 1 = 43 repeats, or 1032 characters, cut
    // to 1024.
    QString line = chunk.repeated(kilobytes * 1024 / chunk.size() + 1).left(kilobytes * 1024);
    if (lineLength <= 0) return line;
    QStringList lines;
    // With lineLength 100, 1 KB becomes ten lines of 100 and one of 24; the join adds 10 newlines.
    for (qsizetype at = 0; at < line.size(); at += lineLength) lines << line.mid(at, lineLength);
    return lines.join(QLatin1Char('\n'));
}

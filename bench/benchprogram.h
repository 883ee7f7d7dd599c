#pragma once
// The whole program, started on a temporary program folder, for the
// benchmarks. A folder of P people holds them in P / 5 cities, 3 P / 10
// couples among them and 5,000 calendar events; the first people in name
// order have a photo. Benchmarks that take the people count as their argument
// run at 1,000, 10,000 and 50,000 people with ->Apply(atEachSize); the others
// run on 10,000.

#include <QObject>
#include <QTemporaryDir>
#include <memory>

class QApplication;
#include <QStringList>
class QWindow;
#include <memory>
#include <vector>

struct sqlite3;

namespace benchmark {
class State;
namespace internal {
class Benchmark;
}
}  // namespace benchmark

constexpr int couplesAmong(int people) { return people * 3 / 10; }
constexpr int citiesOf(int people) { return people / 5; }

constexpr int kPeople = 10000;  // the count of the benchmarks that take none
constexpr int kWithPhoto = 100;
constexpr int kCouples = couplesAmong(kPeople);
constexpr int kCities = citiesOf(kPeople);
constexpr int kEvents = 5000;

class BenchProgram {
public:
    // Lets queued events (deferred deletes, repaints) run, and the lists
    // being read beside the window be filled.
    static void settle();
    static bool listsFilling();
    static void awaitLists();
    int people() const { return m_people; }
    QString folder() const;

private:
    friend BenchProgram& program(int people);
    friend void stopProgram();
    void runOn(int people);
    void stop();
    int m_people = 0;
};

// The running program with this many people: asking for another count stops
// the program and starts it again on a folder of that many. The folders are
// made once per run.
BenchProgram& program(int people = kPeople);

// Stops the running program, if any: a fresh program started on its folder
// would otherwise be a second copy.
void stopProgram();

// A program folder of this many people and events (made once per run), not
// started.
QString programFolder(int people, int events = kEvents);

// An empty book in a program folder of its own under this name in the
// temporary folder, made afresh at each call.
QString emptyFolder(const QString& name);

// A phone's photo: 480 x 640, some texture, as JPEG.
QByteArray phonePhoto(int seed);

// A card's lines as a phone writes them for the i-th of many people: the
// names, two phones, an e-mail, a home address and a birthday.
QByteArray phoneCardLines(int i);
// A JPEG photo's line in a 3.0 card, its base64 folded at 74 characters.
QByteArray photoLines(const QByteArray& base64);

// Starts the program on a folder with the dialogs answered, sounds recorded
// and the instance lock inside the folder.
void startProgramOn(const QString& folder);
// The same, but sounds go to the sound module of the module folder, loaded
// as a run of the program loads it.
void startProgramWithSoundOn(const QString& folder, const QString& moduleFolder);

// A connection kept open on each folder's database, reading through a memory
// map, its schema read: as warm as the program's pooled connection.
sqlite3* warmConnection(const QString& folder);

// The floor of a page that lists everyone, in seconds: every person's names
// read into one buffer on the warm connection, put in the locale's order by
// ICU sort keys, and shown in a list view over a model of that buffer,
// painted.
double namesFloorSeconds(const QString& folder);
// The same, and every couple's names read and shown in a second list view,
// as the anniversary editor lists them.
double namesAndCouplesFloorSeconds(const QString& folder);

// A page's openings beside the floor above, taken in turn in the same run:
// each opening is the iteration's time, and the floor is measured after it.
// Reports the floor's median time (floor_ms) and the median of each
// opening's ratio to the floor measured after it, of the time that passed
// (ratio) and of the processor time the program used (cpu_ratio), which a
// machine busy with other work changes less.
class BesideTheFloor {
public:
    explicit BesideTheFloor(benchmark::State& state, double (*floor)(const QString&) = namesFloorSeconds)
        : m_state(state), m_measure(floor) {}
    ~BesideTheFloor();
    // Starts the clocks of an opening.
    void opening();
    // Ends them: the time that passed is the iteration's.
    void opened();
    // Measures the floor on the folder, once the page is closed again.
    void measureFloor(const QString& folder);

private:
    benchmark::State& m_state;
    double (*m_measure)(const QString&);
    double m_wallStart = 0, m_cpuStart = 0;
    std::vector<double> m_own, m_floor, m_ownCpu, m_floorCpu;
};

// The longest time the window's thread runs no event, from start() on: a
// timer due at every turn of the event loop notes the time since the last.
// A step that runs on the window's thread without returning to the loop is
// counted by ending it with mark().
class LongestGap {
public:
    LongestGap();
    ~LongestGap();
    void start();
    void mark();
    void stop();
    double ms() const { return m_longest; }

private:
    std::unique_ptr<QObject> m_ticker;
    double m_since = 0;  // seconds
    double m_longest = 0;
};

// The middle of the values (0 for none).
double median(std::vector<double> values);

// The program's resident memory, in megabytes: all of it ("VmRSS:"), or
// what it allocated ("RssAnon:"), without the files it maps.
double residentMegabytes(const char* field = "VmRSS:");

// A note with no blank to break its lines at, as a program that stores a
// code or an encoded file writes it, of this many kilobytes, cut into lines
// of this length (0: one line).
QString longNote(int kilobytes, int lineLength);

// The benchmark program run as a fresh program by a benchmark that measures
// a first start or a first opening (bench/startup_bench.cpp).
bool isFreshProgramRun(int argc, char** argv);
int runFreshProgram(int argc, char** argv);
// A fresh program closed by its main window and ended as main() ends it or
// the ordinary way (bench/startup_bench.cpp); it prints the clock at the close.
bool isFreshCloseRun(int argc, char** argv);
[[noreturn]] void runFreshClose(std::unique_ptr<QApplication> app, int argc, char** argv);
// The same, closed during its automatic sync (bench/sync_bench.cpp).
bool isFreshCloseDuringSyncRun(int argc, char** argv);
[[noreturn]] void runFreshCloseDuringSync(std::unique_ptr<QApplication> app, int argc, char** argv);
// The time from the close to the end of one such fresh program run with the
// arguments, in milliseconds; -1 where it did not end well.
double closeToEnd(const QStringList& arguments);
// Sends the main window the close the window system sends: on Qt's xcb
// platform, as the window manager does. From any thread.
void closeAsTheWindowSystem(QWindow* window, unsigned long windowId);

// Registers a benchmark's people counts: 1,000, 10,000 and 50,000.
void atEachSize(benchmark::internal::Benchmark* b);

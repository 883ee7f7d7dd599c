#pragma once
// The whole program, started once on a temporary program folder holding
// 10,000 people in 2,000 cities, 3,000 couples among them and 5,000 calendar
// events, for the benchmarks. The first people in name order have a photo.

#include <QTemporaryDir>

constexpr int kPeople = 10000;
constexpr int kWithPhoto = 100;
constexpr int kCouples = 3000;
constexpr int kCities = 2000;
constexpr int kEvents = 5000;

class BenchProgram {
public:
    BenchProgram();
    QString folder() const { return m_dir.path(); }
    // Lets queued events (deferred deletes, repaints) run.
    static void settle();

private:
    QTemporaryDir m_dir;
};

BenchProgram& program();

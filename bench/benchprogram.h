#pragma once
// The whole program, started once on a temporary program folder holding
// 10,000 people and 5,000 events in one month, for the benchmarks. The first
// people in name order have a photo.

#include <QTemporaryDir>

constexpr int kPeople = 10000;
constexpr int kWithPhoto = 100;
// One month of the calendar holds 5,000 events.
constexpr int kEventsInBusyMonth = 5000;
constexpr int kBusyYear = 2026;
constexpr int kBusyMonth = 12;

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

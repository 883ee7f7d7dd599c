#pragma once
// The whole program, started once on a temporary program folder holding
// 10,000 people and 3,000 couples among them, for the benchmarks. The first
// people in name order have a photo.

#include <QTemporaryDir>

constexpr int kPeople = 10000;
constexpr int kWithPhoto = 100;
constexpr int kCouples = 3000;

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

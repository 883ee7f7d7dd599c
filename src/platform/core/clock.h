#pragma once
// Today's date and the time of day, from one clock a test can set.

#include <QDate>
#include <QDateTime>

namespace platform::clock {

QDateTime now();
QDate today();
// Fixes the clock at a moment (tests); an invalid moment gives the real clock back.
void set(const QDateTime& moment);
void reset();

}  // namespace platform::clock

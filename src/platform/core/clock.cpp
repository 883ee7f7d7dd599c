/*
 * A process-wide moment, invalid until set, replaces the system clock for now() and today();
 * reset() gives the real clock back.
 */
#include "platform/core/clock.h"

namespace platform::clock {

namespace {
QDateTime& fixed() {
    static QDateTime moment;
    return moment;
}
}  // namespace

QDateTime now() { return fixed().isValid() ? fixed() : QDateTime::currentDateTime(); }
QDate today() { return now().date(); }
void set(const QDateTime& moment) { fixed() = moment; }
void reset() { fixed() = QDateTime(); }

}  // namespace platform::clock

#pragma once
// Options > Calendar file for other programs: while it is on, Kinfolio.ics in
// the program folder is kept current with the birthdays, anniversaries and
// events, for a desktop calendar that subscribes to it. The keeping itself is
// the exchange room's (platform/exchange/calendarFile.h), over the rows as
// exchange/calendarDates.h reads them.

#include <QString>

namespace platform {
class Database;
namespace exchange {
class CalendarFileKeeper;
}
}  // namespace platform

namespace shell {

// The file kept current: Kinfolio.ics in the program folder.
QString calendarFilePath();
// The switch's tip, naming the file.
QString calendarFileTip();
// Whether the switch is on; off where the file has no column for it (a file
// of an earlier version that could not be written).
bool calendarFileOn(platform::Database& db);
// Stores the switch, adding its column first where the file lacks it; throws
// as any setting written does.
void storeCalendarFile(platform::Database& db, bool on);

// Starts keeping the file (written at once, then after every change the
// program commits to people, couples, events or the reminder set-up), or
// stops. A file that cannot be written is said once.
void keepCalendarFile(bool on);
// The keeper while the file is kept, for tests; nullptr otherwise.
platform::exchange::CalendarFileKeeper* calendarFileKeeper();

}  // namespace shell

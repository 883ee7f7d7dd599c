#pragma once
// Database > Export dates to a calendar file, and its command-line twin: the
// birthdays, anniversaries and events written once as an iCalendar file.
// The rows are read by exchange/calendarDates.h, the file written by the
// exchange room (platform/exchange/icalendar.h).

#include "platform/data/fileBeside.h"
#include "platform/widgets/dialogs.h"

#include <QString>

class QTextStream;

namespace shell {

struct CalendarExport {
    platform::BackupResult result;
    int birthdays = 0;
    int anniversaries = 0;
    int events = 0;
    // The database file, where it is found damaged: the file holds the dates
    // that could be read of it.
    QString damaged;
    // False where the book could not keep an identity (the database cannot
    // be written): the events' UIDs are this export's own.
    bool identityKept = true;
};

// Writes the dates of the database to the target, beside it and renamed into
// place; the database, its journal or a link to either is refused (SameFile),
// and a database that cannot be read leaves the target as it was.
CalendarExport exportCalendar(const QString& database, const QString& target);

// What the export says when done (and that the book's identity could not be
// kept, where it could not), and when it could not write the target.
QString exportedSummary(const CalendarExport& done, const QString& target);
QString notExported(const CalendarExport& done, const QString& database, const QString& target);

// The save dialog of the menu command.
platform::dialogs::FileDialog calendarDialog();
// Asks for a file and exports there; the dialog keeps the name chosen.
void ExportCalendar(platform::dialogs::FileDialog& dialog);

// `Almanor --export-calendar FILE.ics`: the same export without a window, run
// by the command line, which holds the one-copy lock.
// Prints the summary (or why not) and returns the exit code: 0 done, 1
// refused (the database cannot be used, the target cannot be written) or not
// whole (the database is damaged: what could be read is written).
int exportCalendarCommand(const QString& programFolder, const QStringList& values, QTextStream& out,
                          QTextStream& err);

}  // namespace shell

/*
 * Exports the database's birthdays, wedding anniversaries and calendar events to an iCalendar
 * file, both from the menu and from the command line. exportCalendar does the work and returns a
 * CalendarExport holding the write result, the three counts, whether the book's identity was kept
 * and any damaged database path. exportedSummary and notExported turn that record into the words
 * shown. ExportCalendar asks for the target through a save dialog and shows those words in a
 * message box. exportCalendarCommand instead takes the target from its values, prints the words to
 * out or err, and maps the outcome to an exit code.
 */
#include "calendarExport.h"

#include "maintenanceCommands.h"
#include "exchange/bookIdentity.h"
#include "exchange/calendarDates.h"
#include "mdiAlmanor.h"
#include "platform/data/database.h"
#include "platform/data/databaseFile.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/system.h"
#include "platform/exchange/icalendar.h"
#include "shared/program.h"

#include <QDir>
#include <QTextStream>

namespace shell {

using platform::BackupFailure;

CalendarExport exportCalendar(const QString& database, const QString& target) {
    CalendarExport done;
    // Refused before the read, which gives the book its identity where it has none.
    if (platform::namesDatabaseFile(database, target) || platform::isDatabaseFile(database, target)) {
        done.result = {BackupFailure::SameFile};
        return done;
    }
    platform::exchange::CalendarDates dates;
    // Read whole before the target is touched: a database that cannot be
    // read leaves it as it was.
    try {
        platform::Database db(database, platform::ReadBy::PageCache);
        // readCalendarDates may clear done.identityKept through the pointer. It starts true, so an
        // export whose identity was kept adds no note to the summary.
        dates = exchange::readCalendarDates(db, &done.identityKept);
    } catch (const platform::FileInUseError&) {
        done.result = {BackupFailure::InUse};
        return done;
    } catch (const platform::DbError&) {
        done.result = {BackupFailure::Unreadable};
        return done;
    }
    // The counts are filled only after a successful write, so a failed export reports zero of
    // each.
    done.result = platform::exchange::writeCalendarFile(database, dates, target);
    if (done.result.ok()) {
        done.birthdays = int(dates.birthdays.size());
        done.anniversaries = int(dates.anniversaries.size());
        done.events = int(dates.events.size());
        // Damage is checked only after the file is written. A Damaged answer stores the database
        // path, which switches exportedSummary to its damaged wording and makes
        // exportCalendarCommand return 1.
        if (platform::notWritten(database) == platform::NotWritten::Damaged) done.damaged = database;
    }
    return done;
}

namespace {
// Only exactly 1 takes the singular: count(1, "birthday", "birthdays") gives "1 birthday", while 0
// and 2 give "0 birthdays" and "2 birthdays".
QString count(int n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}
}  // namespace

QString exportedSummary(const CalendarExport& done, const QString& target) {
    // With 2 birthdays, 1 anniversary and 0 events this reads "2 birthdays, 1 wedding anniversary
    // and 0 calendar events".
    const QString dates = QStringLiteral("%1, %2 and %3")
                              .arg(count(done.birthdays, "birthday", "birthdays"),
                                   count(done.anniversaries, "wedding anniversary", "wedding anniversaries"),
                                   count(done.events, "calendar event", "calendar events"));
    const QString identity = done.identityKept ? QString() : QLatin1Char('\n') + exchange::identityNotKeptText();
    if (!done.damaged.isEmpty())
        return platform::fileSentence(done.damaged, platform::FileTrouble::Damaged) +
               QStringLiteral(" The export to %1 holds the %2 that could be read.").arg(target, dates) + identity;
    return QStringLiteral("%1 were exported to %2.").arg(dates, target) + identity;
}

QString notExported(const CalendarExport& done, const QString& database, const QString& target) {
    // SameFile is tested first because it has its own wording. whyDatabaseUnread then answers the
    // failures that concern the database, and an empty answer from it leaves the target's failure
    // to whyNotWritten.
    if (done.result.failure == BackupFailure::SameFile)
        return QStringLiteral("The dates cannot be exported over the database. Please choose another file.");
    if (const QString why = whyDatabaseUnread(done.result.failure, database); !why.isEmpty()) return why;
    return QStringLiteral("Sorry, your dates could not be exported to %1: %2.")
        .arg(target, whyNotWritten(done.result.failure, target));
}

platform::dialogs::FileDialog calendarDialog() {
    platform::dialogs::FileDialog d;
    d.title = QStringLiteral("Export dates to a calendar file");
    d.directory = platform::desktop::documentsFolder();
    d.fileName = QStringLiteral("Kinfolio.ics");
    d.filter = QStringLiteral("iCalendar files (*.ics);;All files (*)");
    d.defaultSuffix = QStringLiteral("ics");
    return d;
}

void ExportCalendar(platform::dialogs::FileDialog& dialog) {
    using platform::dialogs::msgBox;
    // The database is checked before the dialog opens, so an unusable database never asks the user
    // for a file.
    const QString database = shared::databasePath();
    if (const QString why = databaseUnreadable(database); !why.isEmpty()) {
        msgBox(why);
        return;
    }
    const auto target = platform::dialogs::saveFile(dialog);
    if (!target) return;
    const CalendarExport done = exportCalendar(database, *target);
    // The dialog keeps the chosen name for its next opening, except when that name was refused as
    // the database itself.
    if (done.result.failure != BackupFailure::SameFile) dialog.fileName = *target;
    msgBox(done.result.ok() ? exportedSummary(done, *target) : notExported(done, database, *target));
}

int exportCalendarCommand(const QString& programFolder, const QStringList& values, QTextStream& out,
                          QTextStream& err) {
    const QString target = values.value(0);
    // The command reads almanor2002.mdb in the given program folder, not shared::databasePath().
    const QString database = QDir(programFolder).filePath(QStringLiteral("almanor2002.mdb"));
    if (const QString why = databaseUnreadable(database); !why.isEmpty()) {
        err << why << Qt::endl;
        return 1;
    }
    // A relative target is resolved against the current working directory.
    const QString file = QDir::current().absoluteFilePath(target);
    const CalendarExport done = exportCalendar(database, file);
    if (!done.result.ok()) {
        err << notExported(done, database, file) << Qt::endl;
        return 1;
    }
    // An export of a damaged file is written, but not whole: not done.
    (done.damaged.isEmpty() ? out : err) << exportedSummary(done, file) << Qt::endl;
    return done.damaged.isEmpty() ? 0 : 1;
}

}  // namespace shell

/*
 * Keeps Kinfolio.ics in the program folder rewritten from the database while the CalendarFile
 * option is on. One CalendarFileKeeper lives in a function-local static, and keepCalendarFile
 * creates or drops it. A commit hook, registered once by followCommits, tells the keeper of each
 * commit that touched one of the file's tables in the program's own database. Failed writes are
 * reported in a message box through sayNotWritten.
 */
#include "calendarFileSwitch.h"

#include "maintenanceCommands.h"
#include "exchange/calendarDates.h"
#include "platform/data/database.h"
#include "platform/exchange/calendarFile.h"
#include "platform/widgets/dialogs.h"
#include "shared/options.h"
#include "shared/program.h"
#include "shell/deliveredSchema.h"

#include <QDir>
#include <QTimer>
#include <memory>

namespace shell {

namespace {

// Every function here shares this one pointer, which is null while the file is not kept.
std::unique_ptr<platform::exchange::CalendarFileKeeper>& keeper() {
    static std::unique_ptr<platform::exchange::CalendarFileKeeper> kept;
    return kept;
}

// The tables whose rows the file is made from: people, couples, events and
// the reminder set-up (the alarms).
bool madeFrom(const QSet<QString>& tables) {
    // Any one of these four names among the committed tables is enough to rewrite the file.
    for (const char* table : {"People", "Ann", "Reminders", "Options"})
        if (tables.contains(QLatin1String(table))) return true;
    return false;
}

void followCommits() {
    // The initialiser runs once per process, so whenCommitted gets a single hook however often the
    // switch is turned on and off. The hook does nothing while keeper() is null.
    static const bool following = [] {
        platform::whenCommitted([](const QString& path, const QSet<QString>& tables, const QString&) {
            // The two paths are compared by their fileKey values, not as strings.
            if (keeper() && madeFrom(tables) &&
                platform::fileKey(path) == platform::fileKey(shared::databasePath()))
                keeper()->changed();
        });
        return true;
    }();
    (void)following;
}

void sayNotWritten(const QString& target, platform::BackupFailure why) {
    // InUse gets the database's own wording followed by the retry note. Every other failure names
    // the target and says why it was not written.
    if (why == platform::BackupFailure::InUse) {
        platform::dialogs::msgBox(
            whyDatabaseUnread(why, shared::databasePath()) +
            QStringLiteral(" The calendar file %1 was not written: Kinfolio tries again at the next change.")
                .arg(QDir::toNativeSeparators(target)));
        return;
    }
    platform::dialogs::msgBox(QStringLiteral("The calendar file %1 could not be written: %2. Kinfolio tries again "
                                             "at the next change.")
                                  .arg(QDir::toNativeSeparators(target), whyNotWritten(why, target)));
}

}  // namespace

QString calendarFilePath() { return shared::programFile(QStringLiteral("Kinfolio.ics")); }

QString calendarFileTip() {
    return QStringLiteral("Keep %1 up to date with your birthdays, anniversaries and events, for your desktop's "
                          "calendar to subscribe to")
        .arg(QDir::toNativeSeparators(calendarFilePath()));
}

bool calendarFileOn(platform::Database& db) {
    try {
        // Any DbError, a missing column among them, reads as off.
        return shared::options::read(db, QStringLiteral("CalendarFile")).toBool();
    } catch (const platform::DbError&) {
        return false;
    }
}

void storeCalendarFile(platform::Database& db, bool on) {
    // A file that lacks the column and takes no change refuses the choice as
    // it refuses any other.
    if (!platform::addMissingColumns(db, QString::fromUtf8(kDeliveredSchema)).isEmpty() && !db.canWrite())
        throw platform::ReadOnlyError(db.path(), platform::notWritten(db.path()));
    shared::options::write(db, QStringLiteral("CalendarFile"), on);
}

void keepCalendarFile(bool on) {
    if (!on) {
        keeper().reset();
        return;
    }
    // When the file is already kept, no second keeper is made and no second immediate write is
    // queued.
    if (keeper()) return;
    followCommits();
    // The keeper gets the database and file paths, a factory that makes a new CalendarReader on
    // each call, and sayNotWritten for its failures.
    keeper() = std::make_unique<platform::exchange::CalendarFileKeeper>(
        shared::databasePath(), calendarFilePath(), [] { return std::make_unique<exchange::CalendarReader>(); },
        sayNotWritten);
    // Once the events already queued (the window's first drawing) are done.
    QTimer::singleShot(0, keeper().get(), &platform::exchange::CalendarFileKeeper::writeNow);
}

platform::exchange::CalendarFileKeeper* calendarFileKeeper() { return keeper().get(); }

}  // namespace shell

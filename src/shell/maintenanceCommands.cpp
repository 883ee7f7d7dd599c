/*
 * Asks the questions and shows the messages for backing up and compacting the database and for the
 * repair offered at start; the platform layer does the work on the file. Each command first checks
 * with databaseUnreadable whether the file can serve it, and stops with the reason if not. It then
 * runs and turns the failure codes into sentences: whyNotWritten for a target that could not be
 * written, whyDatabaseUnread for a database that could not be read, and sayNotCompacted for the
 * compaction outcomes. Compaction is tested against its folders before the user is asked. The
 * Compact command and the start-up repair both end in compactAndSay, which reports the new size
 * and, after a repair, what was lost.
 */
#include "maintenanceCommands.h"

#include "platform/data/database.h"
#include "platform/data/databaseMaintenance.h"
#include "platform/desktop/desktop.h"
#include "shared/program.h"
#include "shell/deliveredSchema.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <optional>

namespace shell {

using platform::dialogs::msgBox;

// Integer division rounds down: 1999 bytes give 1 KB, and 999 give 0.
qint64 sizeInKb(qint64 bytes) { return bytes / 1000; }

// Built fresh on each call; BackupDatabase later stores the chosen name in it so the name is
// proposed next time.
platform::dialogs::FileDialog backupDialog() {
    platform::dialogs::FileDialog d;
    d.title = QStringLiteral("Back up database");
    d.directory = platform::desktop::documentsFolder();
    d.fileName = QStringLiteral("almanor2002.mdb");
    d.filter = QStringLiteral("Database files (*.mdb);;All files (*)");
    d.defaultSuffix = QStringLiteral("mdb");
    return d;
}

QString databaseUnreadable(const QString& path, platform::LockWait wait) {
    using platform::FileTrouble;
    // The file is checked against the delivered schema, waiting for another program's lock as the
    // caller asks; each of the four troubles below stops the command at once.
    const platform::TroubleFound found = platform::unusableDatabase(path, QString::fromUtf8(kDeliveredSchema), wait);
    switch (found.trouble) {
    case FileTrouble::NotFound:
    case FileTrouble::NotADatabase:
    case FileTrouble::NotKinfolio:
    case FileTrouble::InUse:
        return platform::fileSentence(path, found);
    // Other troubles, a damaged file among them, do not stop the command: what can be read is
    // still read.
    default:
        break;
    }
    // Another Kinfolio database in its place is not the one in use.
    if (const FileTrouble trouble = platform::fileTroubleNow(path); trouble != FileTrouble::None)
        return platform::fileSentence(path, trouble);
    // An empty text means the file can serve the command.
    return {};
}

QString whyDatabaseUnread(platform::BackupFailure failure, const QString& database) {
    // The lock already outlasted the command's wait, so the file is not checked again.
    if (failure == platform::BackupFailure::InUse) return platform::fileSentence(database, platform::FileTrouble::InUse);
    // Other failures concern the target, not the database; the empty text makes the caller name
    // the target instead.
    if (failure != platform::BackupFailure::Unreadable) return {};
    // No second wait: the command already waited for any lock.
    return databaseUnreadable(database, platform::LockWait::None);
}

namespace {
// Says why the database file cannot serve the command (databaseUnreadable);
// false where nothing is so.
bool saidDatabaseUnreadable(const QString& path) {
    // Uses the default wait, the same wait a change makes.
    const QString why = databaseUnreadable(path);
    if (why.isEmpty()) return false;
    msgBox(why);
    return true;
}

}  // namespace

QString whyNotWritten(platform::BackupFailure why, const QString& target) {
    using platform::BackupFailure;
    switch (why) {
    case BackupFailure::TargetIsFolder:
        // Only this case names the target again, since the caller's sentence already names it
        // before the colon.
        return QStringLiteral("%1 is a folder").arg(target);
    case BackupFailure::NoFolder:
        return QStringLiteral("its folder does not exist");
    case BackupFailure::FolderNotWritable:
        return QStringLiteral("its folder cannot be written");
    case BackupFailure::DiskFull:
        return QStringLiteral("the disk is full");
    case BackupFailure::Unreadable:
        return QStringLiteral("the database could not be read");
    default:
        // Failures with no wording of their own read as the general "it could not be written".
        return QStringLiteral("it could not be written");
    }
}

namespace {

// The opening of every compaction failure message.
const QString kNotCompacted = QStringLiteral("Sorry, your database could not be compacted.");

// Why SQLite could not write the compacted file, where the system said.
// The compacted file is built in the folder for temporary files, then
// written back beside the database through its journal.
QString whyNotCompacted(const QString& path, platform::BackupFailure why) {
    using platform::BackupFailure;
    // The folder named is the one that holds the path as given.
    if (why == BackupFailure::FolderNotWritable)
        return QStringLiteral("The folder %1 cannot be written, so the database cannot be compacted there.")
            .arg(QFileInfo(path).absolutePath());
    // Any other failure gets no reason from here; sayNotCompacted then falls back to its later
    // cases.
    if (why != BackupFailure::DiskFull) return {};
    // The whole file's size is needed; for example, 5,120,000 bytes read as 5120 KB.
    const qint64 needed = QFileInfo(path).size();
    // The temporary folder is tested first because the copy is built there; only when it has room
    // is the database's own disk blamed.
    if (QStorageInfo(QDir::tempPath()).bytesAvailable() < needed)
        return QStringLiteral("The folder for temporary files (%1) is full: it needs room for a copy of the database "
                              "(%2 KB).")
            .arg(QDir::tempPath())
            .arg(sizeInKb(needed));
    return QStringLiteral("There is not enough room on the disk that holds %1: compaction needs room for a copy of "
                          "the database (%2 KB).")
        .arg(path)
        .arg(sizeInKb(needed));
}

// Picks exactly one message, testing the failures in this order; a file that has gone, been
// replaced or is held by another program is reported ahead of the compaction failure.
void sayNotCompacted(const QString& path, const platform::Compaction& done) {
    // Compaction waited for another program's lock already.
    if (done.failure != platform::CompactFailure::Busy)
        if (const QString why = databaseUnreadable(path, platform::LockWait::None); !why.isEmpty()) {
            msgBox(why);
            return;
        }
    const QString failed = kNotCompacted;
    // Starts with a space so it joins straight after the opening sentence.
    const QString damaged = QLatin1Char(' ') + platform::fileClause(path, platform::FileTrouble::Damaged);
    if (done.failure == platform::CompactFailure::CannotKeep)
        msgBox(failed + damaged +
               QStringLiteral(", and Kinfolio could not keep a copy of it beside it (%1), so nothing was changed. "
                              "Please restore your backup of the database, or make room for the copy and compact "
                              "again.")
                   .arg(whyNotWritten(done.keepFailure, platform::damagedCopyName(path, 1))));
    else if (done.failure == platform::CompactFailure::Busy)
        msgBox(failed + QLatin1Char(' ') + platform::fileSentence(path, platform::FileTrouble::InUse));
    else if (done.failure == platform::CompactFailure::Unreadable)
        msgBox(failed + damaged +
               QStringLiteral(", and Kinfolio could not read any record of it, so nothing was changed. Please "
                              "restore your backup of the database."));
    else if (done.failure == platform::CompactFailure::NotSound)
        msgBox(failed + damaged +
               QStringLiteral(", and the records Kinfolio could read of it do not make a sound database, so nothing "
                              "was changed. Please restore your backup of the database."));
    else if (const QString why = whyNotCompacted(path, done.keepFailure); !why.isEmpty())
        msgBox(failed + QLatin1Char(' ') + why);
    else if (platform::notWritten(path) == platform::NotWritten::Damaged)
        msgBox(failed + damaged + QStringLiteral(": please restore your backup of the database."));
    else
        msgBox(failed);
}

// What a repair could not read, of the people, couples and events: "some"
// where damage hid rows whose number is not known, "at least" where it hid
// some beside those counted.
QString lostRows(const platform::Compaction& done) {
    // A table name, with the singular and plural words used for its rows.
    struct Kind {
        const char* table;
        const char* one;
        const char* many;
    };
    const Kind kinds[] = {{"People", "person", "people"}, {"Ann", "couple", "couples"}, {"Reminders", "event", "events"}};
    QStringList counts;
    bool lost = false;
    for (const Kind& kind : kinds) {
        const auto it = done.unreadable.find(QLatin1String(kind.table));
        // A table that is absent from the map counts as 0 lost rows.
        const qint64 n = it == done.unreadable.end() ? 0 : it->second;
        const bool more = done.uncounted.count(QLatin1String(kind.table)) != 0;
        lost = lost || n > 0 || more;
        // For example, 0 with uncounted rows gives "some people", 3 with uncounted rows gives "at
        // least 3 people", and 1 alone gives "1 person".
        const QString count = more ? (n == 0 ? QStringLiteral("some") : QStringLiteral("at least %1").arg(n))
                                   : QString::number(n);
        counts << QStringLiteral("%1 %2").arg(count, QLatin1String(n == 1 && !more ? kind.one : kind.many));
    }
    QString inPart;
    for (const Kind& kind : kinds) {
        const auto it = done.inPart.find(QLatin1String(kind.table));
        // Only tables with a non-zero count read in part add a sentence, and these sentences
        // follow the loss summary.
        if (it == done.inPart.end() || it->second == 0) continue;
        inPart += QStringLiteral(" %1 %2 could be read only in part: Kinfolio kept the names their index holds.")
                      .arg(it->second)
                      .arg(QLatin1String(it->second == 1 ? kind.one : kind.many));
    }
    // Nothing counts as lost only when all three counts are 0 and no table has uncounted rows; the
    // notes on rows read in part are still appended.
    if (!lost) return QStringLiteral("No person, couple or event was lost.") + inPart;
    return QStringLiteral("%1, %2 and %3 could not be read.").arg(counts[0], counts[1], counts[2]) + inPart;
}

// The compaction as it would fail where a folder it writes in takes no
// file: the kept copy of a damaged file goes beside its name, SQLite's
// journal beside the file itself (where a link leads). Nothing where both can.
std::optional<platform::Compaction> refusedByTheFolder(const QString& path) {
    platform::Compaction refused;
    // Both refusals carry FolderNotWritable, so the messages name the folder as the reason.
    refused.keepFailure = platform::BackupFailure::FolderNotWritable;
    // A damaged file needs its kept copy written beside the name as given, so that folder is
    // tested rather than the one a link leads to.
    if (platform::notWritten(path) == platform::NotWritten::Damaged) {
        if (platform::folderTakesFiles(path)) return std::nullopt;
        refused.failure = platform::CompactFailure::CannotKeep;
        return refused;
    }
    // canonicalFilePath follows links and is empty when the file is missing, in which case the
    // path as given is tested.
    const QString file = QFileInfo(path).canonicalFilePath();
    if (platform::folderTakesFiles(file.isEmpty() ? path : file)) return std::nullopt;
    // With Other and FolderNotWritable, sayNotCompacted reaches whyNotCompacted, which says the
    // folder cannot be written.
    refused.failure = platform::CompactFailure::Other;
    return refused;
}

// Compacts (or repairs) the database and says how it went.
void compactAndSay(const QString& path) {
    const platform::Compaction done = platform::compactDatabase(path);
    // Stopped by a close of the main window: the program ends.
    if (done.failure == platform::CompactFailure::Stopped) return;
    // Every failure except Stopped is explained by sayNotCompacted.
    if (!done.ok()) {
        sayNotCompacted(path, done);
        return;
    }
    // The new size is read from the file after compaction.
    QString end = QStringLiteral("End of compact proceedure. Your database is now %1 KB in size.")
                      .arg(sizeInKb(QFileInfo(path).size()));
    if (done.repaired)
        end += QStringLiteral(" The database file was damaged: Kinfolio copied every record it could read into %1 "
                              "and kept the damaged file beside it as %2. %3")
                   .arg(path, done.damagedCopy, lostRows(done));
    msgBox(end);
}
}  // namespace

void BackupDatabase(platform::dialogs::FileDialog& dlgBackup) {
    const QString database = shared::databasePath();
    // The check runs before the save dialog, so no target is asked for when the database cannot be
    // read.
    if (saidDatabaseUnreadable(database)) return;
    const auto target = platform::dialogs::saveFile(dlgBackup);
    // Cancelling the dialog ends the command silently.
    if (!target) return;
    const platform::BackupResult done = platform::backUpDatabase(database, *target);
    // Stopped by a close of the main window: the program ends.
    if (done.failure == platform::BackupFailure::Stopped) return;
    // Returns before the chosen name is stored, so the dialog keeps proposing the previous name.
    if (done.failure == platform::BackupFailure::SameFile) {  // nothing changed
        msgBox(QStringLiteral("A backup cannot replace the database it copies. Please choose another file."));
        return;
    }
    // The name is kept even when the backup then fails, so the same target is proposed next time.
    dlgBackup.fileName = *target;
    if (done.ok()) return;
    // Read failures are put in terms of the database; all others name the target, as in "could not
    // be backed up to X: the disk is full."
    if (const QString why = whyDatabaseUnread(done.failure, database); !why.isEmpty())
        msgBox(why);
    else
        msgBox(QStringLiteral("Sorry, your database could not be backed up to %1: %2.")
                   .arg(*target, whyNotWritten(done.failure, *target)));
}

void CompactDatabase() {
    const QString path = shared::databasePath();
    if (saidDatabaseUnreadable(path)) return;
    // Nothing to agree to where the compaction could not be written.
    if (const std::optional<platform::Compaction> refused = refusedByTheFolder(path)) {
        sayNotCompacted(path, *refused);
        return;
    }
    // The size is read before the question, so the user sees it as it is now; for example,
    // 2,048,500 bytes show as 2048 KB.
    const qint64 before = sizeInKb(QFileInfo(path).size());
    // Any answer but Yes leaves the file untouched.
    if (msgBox(QStringLiteral("Your database is %1 KB in size. Proceed?").arg(before),
               platform::dialogs::Buttons::YesNo) != platform::dialogs::Answer::Yes)
        return;
    compactAndSay(path);
}

bool OfferRepairAtStart(const QString& path) {
    // The name the damaged file will be kept under, shown to the user before they agree.
    const QString kept = platform::damagedCopyFor(path);
    // arg(path, kept) fills %1 with the path and %2 with the kept name, whatever order they appear
    // in within the text.
    if (msgBox(platform::fileSentence(path, platform::FileTrouble::Damaged) +
                   QStringLiteral(" Repair it now? Kinfolio keeps the damaged file beside it as %2 and copies every "
                                  "record it can read back into %1. If you answer No, Kinfolio shows what can be "
                                  "read, but saves no change.")
                       .arg(path, kept),
               platform::dialogs::Buttons::YesNo) != platform::dialogs::Answer::Yes)
        return false;
    // Returns true once the user agreed, whatever the outcome: compactAndSay reports any failure
    // itself.
    compactAndSay(path);
    return true;
}

}  // namespace shell

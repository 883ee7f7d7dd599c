#include "databaseMaintenance.h"

#include "platform/clock.h"
#include "platform/database.h"
#include "platform/desktop.h"
#include "platform/guard.h"
#include "shared/program.h"
#include "shell/deliveredSchema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <sqlite3.h>
#include <unistd.h>

namespace shell {

using platform::dialogs::msgBox;

namespace {
std::function<void(FileStep, const QString&)>& fileStepWatcher() {
    static std::function<void(FileStep, const QString&)> watcher;
    return watcher;
}

void report(FileStep step, const QString& path) {
    if (fileStepWatcher()) fileStepWatcher()(step, path);
}

// Renames in one step, replacing what is at the target.
bool replaceFile(const QString& from, const QString& to) {
    report(FileStep::Rename, from);
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Makes sure a file's contents are on the disk before it takes another's place.
bool syncFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || ::fsync(f.handle()) != 0) return false;
    report(FileStep::Flush, path);
    return true;
}

bool sameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

// A consistent copy of the whole database into an empty file.
bool backUpInto(const QString& source, const QString& destination) {
    try {
        platform::Database from(source);
        sqlite3* to = nullptr;
        bool ok = sqlite3_open_v2(QFile::encodeName(destination).constData(), &to, SQLITE_OPEN_READWRITE,
                                  nullptr) == SQLITE_OK;
        // A copy cut short is thrown away whole: it needs no journal.
        ok = ok && sqlite3_exec(to, "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (ok) {
            sqlite3_backup* backup = sqlite3_backup_init(to, "main", from.handle(), "main");
            ok = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
            if (backup) ok = sqlite3_backup_finish(backup) == SQLITE_OK && ok;
        }
        return sqlite3_close(to) == SQLITE_OK && ok;
    } catch (const platform::DbError&) {
        return false;
    }
}

// Writes every row SQLite can read into a new file. The connection is the
// command's own and only reads: a file the program writes nothing more to
// (found damaged) is copied all the same.
bool vacuumInto(const QString& database, const QString& destination) {
    sqlite3* db = nullptr;
    sqlite3_stmt* vacuum = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
                  SQLITE_OK &&
              sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &vacuum, nullptr) == SQLITE_OK;
    if (ok) {
        const QByteArray name = QFile::encodeName(destination);
        ok = sqlite3_bind_text(vacuum, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
             sqlite3_step(vacuum) == SQLITE_DONE;
    }
    sqlite3_finalize(vacuum);
    sqlite3_close(db);
    return ok;
}

bool passesIntegrityCheck(const QString& path) {
    try {
        platform::Database db(path);
        return db.scalar(QStringLiteral("PRAGMA integrity_check")).toString() == QLatin1String("ok");
    } catch (const platform::DbError&) {
        return false;
    }
}

// Gives the damaged file a second name of its own beside it, one no file has
// yet; the database keeps its name until the new file takes it.
QString keepDamaged(const QString& database) {
    const QFileInfo info(database);
    const QString today = platform::clock::today().toString(Qt::ISODate);
    for (int n = 1; n < 1000; ++n) {
        const QString mark = n == 1 ? today : QStringLiteral("%1, %2").arg(today).arg(n);
        const QString kept = info.dir().filePath(
            QStringLiteral("%1 (damaged %2).%3").arg(info.completeBaseName(), mark, info.suffix()));
        if (::link(QFile::encodeName(database).constData(), QFile::encodeName(kept).constData()) == 0) return kept;
        if (errno != EEXIST) break;
    }
    return {};
}
}  // namespace


void watchFileSteps(std::function<void(FileStep, const QString& path)> watcher) {
    fileStepWatcher() = std::move(watcher);
}

qint64 sizeInKb(qint64 bytes) { return bytes / 1000; }

QString partialBackupPath(const QString& target) { return target + QStringLiteral(".partial"); }

namespace {
// The user's folder for what the program keeps between runs
// ($XDG_STATE_HOME/Kinfolio, by default ~/.local/state/Kinfolio).
QString stateFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state)) state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/Kinfolio");
}

// While a backup is written, the name of its temporary file is kept in the
// state folder under the database it copies, so that what a backup cut short
// left behind is found wherever it was going; only the target need be
// writable.
QString backupRecord(const QString& database) {
    const QByteArray key = QCryptographicHash::hash(QFile::encodeName(QFileInfo(database).absoluteFilePath()),
                                                    QCryptographicHash::Sha1)
                               .toHex()
                               .left(16);
    return stateFolder() + QStringLiteral("/backup-in-progress-") + QString::fromLatin1(key);
}

// A backup whose record cannot be kept goes ahead all the same: what it
// leaves if cut short is replaced by the next backup to the same file.
void recordBackup(const QString& database, const QString& partial) {
    QDir().mkpath(stateFolder());
    QFile record(backupRecord(database));
    if (record.open(QIODevice::WriteOnly | QIODevice::Truncate)) record.write(QFile::encodeName(partial));
}
}  // namespace

void removeLeftoverBackup(const QString& database) {
    QFile record(backupRecord(database));
    if (!record.open(QIODevice::ReadOnly)) return;
    const QString partial = QFile::decodeName(record.readAll());
    record.close();
    if (!partial.isEmpty()) {
        QFile::remove(partial);
        QFile::remove(partial + QStringLiteral("-journal"));
    }
    record.remove();
}

bool copyDatabase(const QString& source, const QString& target) {
    // The copy is written under one fixed name beside the target, so that
    // what a crash left there is replaced by the next backup, not left behind.
    if (sameFile(source, target)) return false;
    removeLeftoverBackup(source);
    const QString partial = partialBackupPath(target);
    if (QFileInfo(partial).isFile() && !QFile::remove(partial)) return false;
    recordBackup(source, partial);
    QFile created(partial);
    if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        removeLeftoverBackup(source);
        return false;
    }
    created.close();
    const QFile::Permissions permissions =
        QFileInfo::exists(target) ? QFile::permissions(target)
                                  : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                                        QFile::ReadGroup | QFile::ReadOther;
    const bool ok = backUpInto(source, partial) && syncFile(partial) &&
                    QFile::setPermissions(partial, permissions) && replaceFile(partial, target);
    if (!ok) QFile::remove(partial);
    QFile::remove(backupRecord(source));
    return ok;
}

Compaction compactInPlace(const QString& database, const QString& temporary) {
    // What a check of the file finds is said of this file, not of its copy.
    platform::finishBackgroundChecks();
    const bool damaged = platform::notWritten(database) == platform::NotWritten::Damaged;
    if (QFileInfo::exists(temporary) && !QFile::remove(temporary)) return {};
    // Nothing of the program may hold the file while it is replaced; every
    // connection opens again on its next use, on the compacted file. A
    // connection in the middle of a change keeps it, and nothing is compacted.
    if (!platform::Database::closeAll()) return {};
    const bool ok = QFileInfo(database).isWritable() && vacuumInto(database, temporary) &&
                    passesIntegrityCheck(temporary) && syncFile(temporary) &&
                    QFile::setPermissions(temporary, QFile::permissions(database));
    const QString kept = ok && damaged ? keepDamaged(database) : QString();
    if (!platform::Database::closeAll() || !ok || (damaged && kept.isEmpty()) || !replaceFile(temporary, database)) {
        QFile::remove(temporary);
        if (!kept.isEmpty()) QFile::remove(kept);  // the database still has the damaged file
        return {};
    }
    // Every page of the new file was checked: what was said of the old one
    // holds no more.
    platform::forgetNotWritten(database);
    return {true, kept};
}

platform::dialogs::FileDialog backupDialog() {
    platform::dialogs::FileDialog d;
    d.title = QStringLiteral("Back up database");
    d.directory = platform::desktop::documentsFolder();
    d.fileName = QStringLiteral("almanor2002.mdb");
    d.filter = QStringLiteral("Database files (*.mdb);;All files (*)");
    d.defaultSuffix = QStringLiteral("mdb");
    return d;
}

namespace {
// Says that the database file is gone, or that what has its name is not a
// Kinfolio database, as the start-up says it; false where neither is so. A
// file found damaged is still the database: it is copied as it is.
bool saidDatabaseUnreadable(const QString& path) {
    const QFileInfo file(path);
    const QString why = !file.exists()   ? QStringLiteral("could not be found")
                        : !file.isFile() ? QStringLiteral("is not a database")
                                         : platform::unusableDatabase(path, QString::fromUtf8(kDeliveredSchema));
    if (!why.startsWith(QLatin1String("could not")) && !why.startsWith(QLatin1String("is not a"))) return false;
    msgBox(QStringLiteral("The database file %1 %2.").arg(path, why));
    return true;
}

void sayNotCompacted(const QString& path) {
    if (saidDatabaseUnreadable(path)) return;
    const QString failed = QStringLiteral("Sorry, your database could not be compacted.");
    if (platform::notWritten(path) == platform::NotWritten::Damaged)
        msgBox(failed + QStringLiteral(" The database file %1 is damaged: please restore your backup of the database.")
                            .arg(path));
    else
        msgBox(failed);
}
}  // namespace

void BackupDatabase(platform::dialogs::FileDialog& dlgBackup) {
    const QString database = shared::databasePath();
    if (saidDatabaseUnreadable(database)) return;
    const auto target = platform::dialogs::saveFile(dlgBackup);
    if (!target) return;
    if (sameFile(database, *target)) {  // nothing changes
        msgBox(QStringLiteral("A backup cannot replace the database it copies. Please choose another file."));
        return;
    }
    dlgBackup.fileName = *target;
    if (!copyDatabase(database, *target) && !saidDatabaseUnreadable(database))
        msgBox(QString::fromLatin1(platform::kGeneralError));
}

void CompactDatabase() {
    const QString path = shared::databasePath();
    if (saidDatabaseUnreadable(path)) return;
    const qint64 before = sizeInKb(QFileInfo(path).size());
    if (msgBox(QStringLiteral("Your database is %1 KB in size. Proceed?").arg(before),
               platform::dialogs::Buttons::YesNo) != platform::dialogs::Answer::Yes)
        return;
    const Compaction done = compactInPlace(path, shared::compactTempPath());
    if (!done.compacted) {
        sayNotCompacted(path);
        return;
    }
    QString end = QStringLiteral("End of compact proceedure. Your database is now %1 KB in size.")
                      .arg(sizeInKb(QFileInfo(path).size()));
    if (!done.damagedCopy.isEmpty())
        end += QStringLiteral(" The database file was damaged: Kinfolio copied every record it could read into %1 "
                              "and kept the damaged file beside it as %2.")
                   .arg(path, done.damagedCopy);
    msgBox(end);
}

}  // namespace shell

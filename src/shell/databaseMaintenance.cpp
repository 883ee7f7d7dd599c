#include "databaseMaintenance.h"

#include "platform/database.h"
#include "platform/dialogs.h"
#include "platform/guard.h"
#include "shared/program.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <sqlite3.h>

namespace shell {

using platform::dialogs::msgBox;

namespace {
bool& blocked() {
    static bool b = false;
    return b;
}

// Renames in one step, replacing what is at the target.
bool replaceFile(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}
}  // namespace

void setCompactionBlocked(bool b) { blocked() = b; }
bool compactionBlocked() { return blocked(); }

qint64 sizeInKb(qint64 bytes) { return bytes / 1000; }

bool copyDatabase(const QString& source, const QString& target) {
    const QString temp = target + QStringLiteral(".part");
    QFile::remove(temp);
    bool ok = false;
    try {
        platform::Database src(source);
        sqlite3* dest = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(temp).constData(), &dest,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
            sqlite3_backup* b = sqlite3_backup_init(dest, "main", src.handle(), "main");
            if (b) {
                ok = sqlite3_backup_step(b, -1) == SQLITE_DONE;
                ok = sqlite3_backup_finish(b) == SQLITE_OK && ok;
            }
        }
        sqlite3_close(dest);
    } catch (const platform::DbError&) {
        ok = false;
    }
    ok = ok && replaceFile(temp, target);
    if (!ok) QFile::remove(temp);
    return ok;
}

bool compactInPlace(const QString& database, const QString& temporary) {
    if (QFile::exists(temporary) && !QFile::remove(temporary)) return false;
    // Nothing of the program may hold the file while it is replaced; every
    // connection opens again on its next use.
    platform::Database::closeAll();
    try {
        platform::Database db(database);
        db.exec(QStringLiteral("VACUUM INTO ?"), {temporary});
    } catch (const platform::DbError&) {
        QFile::remove(temporary);
        return false;
    }
    platform::Database::closeAll();
    if (!platform::isReadableDatabase(temporary)) {
        QFile::remove(temporary);
        return false;
    }
    platform::Database::closeAll();
    if (!QFileInfo(database).isWritable() || !replaceFile(temporary, database)) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

void BackupDatabase() {
    platform::dialogs::FileDialog d;
    d.title = QStringLiteral("Back up database");
    d.fileName = QStringLiteral("almanor2002.mdb");
    d.filter = QStringLiteral("Database files (*.mdb);;All files (*)");
    d.defaultSuffix = QStringLiteral("mdb");
    const auto target = platform::dialogs::saveFile(d);
    if (!target) return;
    if (!copyDatabase(shared::databasePath(), *target)) msgBox(QString::fromLatin1(platform::kGeneralError));
}

void CompactDatabase() {
    const QString path = shared::databasePath();
    const QString failed = QStringLiteral("Sorry, your database could not be compacted.");
    if (!QFileInfo(path).isFile()) {
        msgBox(failed);
        return;
    }
    const qint64 before = sizeInKb(QFileInfo(path).size());
    if (msgBox(QStringLiteral("Your database is %1 KB in size. Proceed?").arg(before),
               platform::dialogs::Buttons::YesNo) != platform::dialogs::Answer::Yes)
        return;
    if (!compactInPlace(path, shared::compactTempPath())) {
        msgBox(failed);
        return;
    }
    const qint64 after = sizeInKb(QFileInfo(path).size());
    msgBox(QStringLiteral("End of compact proceedure. Your database is now %1 KB in size.").arg(after));
}

}  // namespace shell

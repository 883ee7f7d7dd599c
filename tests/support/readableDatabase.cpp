/*
 * Checks three things in turn: the file opens as SQLite, it is at least as long as its page count
 * times its page size, and it passes quick_check. Any DbError ends the check with its message.
 */
#include "readableDatabase.h"

#include "platform/data/database.h"

#include <QFileInfo>

namespace platform {

bool isReadableDatabase(const QString& path, QString* error) {
    try {
        Database db(path);
        const qint64 pages = db.scalar("PRAGMA page_count").toLongLong();
        const qint64 pageSize = db.scalar("PRAGMA page_size").toLongLong();
        // For example, 10 pages of 4096 bytes need 40960 bytes, so a 30000-byte file fails here.
        if (pages * pageSize > QFileInfo(path).size()) {
            if (error) *error = QStringLiteral("The database file %1 is cut short.").arg(path);
            return false;
        }
        const QVariant ok = db.scalar("PRAGMA quick_check");
        if (ok.toString() != QLatin1String("ok")) {
            if (error) *error = ok.toString();
            return false;
        }
        return true;
    } catch (const DbError& e) {
        if (error) *error = e.message();
        return false;
    }
}

}  // namespace platform

#include "platform/data/oldIndexOrder.h"

#include "platform/data/fileState.h"

#include <QElapsedTimer>
#include <QSet>
#include <sqlite3.h>

namespace platform {

namespace {

constexpr int kRestoreWaitMs = 1000;

struct Learnt {
    QSet<QString> opened;      // fileKey
    QSet<QString> distrusted;  // fileKey: indexes in another order
};

Learnt& learnt() {
    static Learnt* files = [] {
        auto* made = new Learnt;
        whenStateForgotten([made](const QString& path) {
            if (path.isEmpty()) {
                made->opened.clear();
                made->distrusted.clear();
                return;
            }
            made->opened.remove(fileKey(path));
            made->distrusted.remove(fileKey(path));
        });
        return made;
    }();
    return *files;
}

bool run(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool hasTable(sqlite3* db, const char* table) {
    sqlite3_stmt* st = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?", -1, &st, nullptr) ==
        SQLITE_OK) {
        sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
        found = sqlite3_step(st) == SQLITE_ROW;
    }
    sqlite3_finalize(st);
    return found;
}

// Another program's lock is waited for until the time given for the rebuild
// is spent, however many times the rebuild meets it.
int waitUntilRestoreTime(void* since, int) {
    constexpr int kStepMs = 10;
    if (static_cast<QElapsedTimer*>(since)->elapsed() >= kRestoreWaitMs) return 0;
    sqlite3_sleep(kStepMs);
    return 1;
}

}  // namespace

// Earlier versions built the indexes of names in the order of the user's
// locale and kept a record of it (the table NameOrder). Such a file is put
// back to SQLite's own order, as one change, at the first opening that can
// write it; until then nothing is written to it, since every change would
// place its names by an order its indexes do not have.
void restoreIndexOrderOnFirstOpening(const QString& path, sqlite3* db, int lockWaitMs) {
    const QString key = fileKey(path);
    if (learnt().opened.contains(key)) return;
    learnt().opened.insert(key);
    if (!hasTable(db, "NameOrder")) return;
    // Another program reading the file holds it up: the window waits for it
    // once, not at each page the rebuild must write out (a large file's pages
    // do not all stay in the cache), and the next start tries again.
    QElapsedTimer since;
    since.start();
    sqlite3_busy_handler(db, waitUntilRestoreTime, &since);
    const bool restored = sqlite3_db_readonly(db, "main") == 0 && run(db, "BEGIN IMMEDIATE") && run(db, "REINDEX") &&
                          run(db, "DROP TABLE NameOrder") && run(db, "COMMIT");
    sqlite3_busy_timeout(db, lockWaitMs);
    if (restored) return;
    if (!sqlite3_get_autocommit(db)) run(db, "ROLLBACK");
    stopWriting(path, NotWritten::CannotWrite);
    learnt().distrusted.insert(key);
}

bool indexesTrusted(const QString& path) { return !learnt().distrusted.contains(fileKey(path)); }

}  // namespace platform

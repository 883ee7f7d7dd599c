#pragma once
// A change to the database file made on a thread of its own, through a
// connection of its own, in one transaction: a count over everyone that the
// window's thread does not wait for. The program's end stops it within a few
// milliseconds, and SQLite rolls its transaction back.

#include <QFuture>
#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <stop_token>

struct sqlite3;

namespace platform {

// The statements of a change on its own thread. Each throws DbError when
// SQLite refuses it (stopped, another program's lock outlasting the wait,
// damage, a file that takes no change): the change is then rolled back.
class ThreadConnection {
public:
    explicit ThreadConnection(sqlite3* db) : m_db(db) {}
    QList<QVariantList> rows(const QString& sql, const QVariantList& params = {});
    void exec(const QString& sql, const QVariantList& params = {});

private:
    sqlite3* m_db;
};

// Runs the work on a thread of its own, inside one transaction (BEGIN
// IMMEDIATE) that is committed when the work returns and rolled back when it
// throws or is stopped. Begun on the window's thread; nothing is begun where
// the file is not written in this run (fileState) or is not the one in use,
// and the future then gives false at once, as it does for a change given
// up; true once committed. A file that stops being written meanwhile stops
// the change.
QFuture<bool> changeOnItsThread(const QString& path, std::function<void(ThreadConnection&)> work);
// Waits for every change on its thread to the file, on the window's thread
// with its events going on (as a change waits for the check of the file).
void awaitChangesOnTheirThreads(const QString& path);
// Whether one runs on the file now.
bool changeOnItsThreadUnderWay(const QString& path);
// Stops every change on its thread (to the file, or to every file): an
// interrupt ends the statement under way and a stop between two statements
// ends the next one at its first steps, the transaction is rolled back and
// the thread joined, within a few milliseconds. For the program's end, and
// before the file is compacted.
void stopChangesOnTheirThreads(const QString& path = {});

// A change of the window's thread about to begin on the file: each change on
// its thread to the file is stopped (rolled back) and begun again once the
// events already queued have run, so that the window's change waits for no
// count over everyone. One whose transaction committed first is done.
void giveWayToAChange(const QString& path);

// Runs on each change's thread inside its transaction, before the work, with
// the token its stop requests. Set before any change begins.
void beforeEachChangeOnItsThread(std::function<void(std::stop_token)> step);

}  // namespace platform

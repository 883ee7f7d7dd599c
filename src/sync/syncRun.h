#pragma once
// One sync of the address book with the account's CardDAV address book: what
// changed on the server since the last sync comes here, what changed here
// goes there, and the record of what was synced (syncRecord.h) is written in
// the same transaction as the book's changes.

#include "platform/dav/davClient.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace platform {
class Database;
}

namespace cardSync {

struct Account;

struct Summary {
    int addedHere = 0, changedHere = 0, removedHere = 0, sentNew = 0, changedThere = 0, removedThere = 0, conflicts = 0;
    int unreadable = 0;  // cards that could not be read: left as they are
    // The people the summary names: conflicts, couples left for want of
    // genders, cards that could not be read, a change that beat a removal.
    QStringList named;
    platform::dav::Trouble trouble;  // why the sync failed; nothing was changed here then
    QString failure;                 // why the book could not be written (in the usual words); nothing changed
    bool refusedSomething = false;   // something was refused or failed: --sync exits 1
    int requests = 0;                // the HTTP requests the sync made
    // The sync was held: it would have removed this many synced people here
    // on the server's word (the server lists none of the recorded cards, or
    // more than half of the synced people and more than five are gone
    // there). Nothing was taken or sent; the user decides.
    int heldRemovals = 0;
    // The server takes no changes to the book (a send refused, 403): the
    // people changed here that stay here, waiting to send. No failure: the
    // server's changes came here.
    int keptHere = 0;
    // What --sync prints and the dialog shows, several lines.
    QString text() const;
};

// What a sync's commits are told as made by (platform::whenCommitted): its
// own changes are no change to sync.
inline constexpr QLatin1StringView kCommitsBySync{"sync"};

// Told how far the sync is: cards done of the cards to do.
using Progress = std::function<void(int done, int total)>;

// What a sync reaches the server with.
struct Connection {
    QUrl bookUrl;
    QString user;
    QString password;
    QByteArray pinnedCertificate;
    // The user has seen the removals a sync was held for and takes them.
    bool allowRemovals = false;
};

// One sync of the book at databasePath with the account. Opens its own
// connection and blocks until done; run it on a thread that is not the
// window's. On a job's thread (platform/data/job.h) the connection is the
// job's, so the job's stop ends the sync within milliseconds: the statement
// under way interrupted, a wait for another program's lock given up, a
// request under way ended. The book's changes are one transaction with the
// record; a stop (or a kill) leaves the book as before or after, and the
// next sync finishes.
Summary syncOnce(const QString& databasePath, const Account& account, const QString& password,
                 const Progress& progress = {}, bool allowRemovals = false);

// What the user is told of a sync held for its removals.
QString heldRemovalsSentence(int removals);
// The same with the server's address book named directly.
Summary syncBook(const QString& databasePath, const Connection& connection, const Progress& progress = {});

// Forgets what was synced (the record's tables emptied), changing nobody.
void forgetRecord(platform::Database& db);

// Told, on the sync's thread, of each step of a sync as it is taken
// ("listed", "writing" with the write lock held, "committed", "photos",
// "sent", "recorded"): a test stops the process there. An empty watcher
// stops the reports.
void watchSyncSteps(std::function<void(const char* step)> watcher);

}  // namespace cardSync

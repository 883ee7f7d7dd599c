/*
 * Keeps the book's one sync account as row 1 of the SyncAccount table inside the book's own
 * database, and keeps its password in the desktop keyring with an in-memory map as a fallback. The
 * table is made by the first storeAccount, and the two failure columns are added on demand by
 * noteAttempts inside whichever transaction is writing. storedAccount only reads, and copes with
 * an older table by selecting NULL in place of the missing columns. replaceAccount, storeLastSync
 * and forgetAccount build on these, while the password functions key both stores by address and
 * user.
 */
#include "sync/syncAccount.h"

#include "platform/data/database.h"
#include "platform/keyring/keyring.h"
#include "sync/syncRun.h"

#include <QHash>
#include <mutex>

namespace cardSync {

namespace {

const QString kTable = QStringLiteral("SyncAccount");

bool tableMade(platform::Database& db) {
    return db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {kTable})
               .toInt() > 0;
}

// A table made before failed attempts were noted lacks their columns.
bool attemptsNoted(platform::Database& db) {
    // Only LastFailure is checked: noteAttempts always adds it together with LastFailedAt.
    return db.scalar(QStringLiteral("SELECT count(*) FROM pragma_table_info(?) WHERE name = 'LastFailure'"), {kTable})
               .toInt() > 0;
}

// Does nothing on a table that already has the columns, so every writer can call it before
// touching them.
void noteAttempts(platform::Database& db) {
    if (attemptsNoted(db)) return;
    db.exec(QStringLiteral("ALTER TABLE SyncAccount ADD COLUMN LastFailedAt TEXT"));
    db.exec(QStringLiteral("ALTER TABLE SyncAccount ADD COLUMN LastFailure TEXT"));
}

// Passwords given in this run where no keyring keeps them.
std::mutex g_keptMutex;
// A function-local static; every access below holds g_keptMutex.
QHash<QString, QString>& kept() {
    static QHash<QString, QString> passwords;
    return passwords;
}
// The NUL keeps address and user apart, so "ab" with "c" and "a" with "bc" give different keys.
QString keyOf(const Account& account) { return account.address + QChar(0) + account.user; }

}  // namespace

std::optional<Account> storedAccount(platform::Database& db) {
    if (!tableMade(db)) return std::nullopt;
    const QList<QVariantList> rows = db.rows(
        QStringLiteral("SELECT Address, UserName, BookUrl, BookName, PinnedCertificate, LastSyncAt, LastSummary, %1 "
                       "FROM SyncAccount WHERE Id = 1")
            .arg(attemptsNoted(db) ? QStringLiteral("LastFailedAt, LastFailure") : QStringLiteral("NULL, NULL")));
    if (rows.isEmpty()) return std::nullopt;
    const QVariantList& r = rows.first();
    Account a;
    a.address = r.value(0).toString();
    a.user = r.value(1).toString();
    a.bookUrl = r.value(2).toString();
    a.bookName = r.value(3).toString();
    // The pin is stored as hex text and handed back as its Latin-1 bytes.
    a.pinnedCertificate = r.value(4).toString().toLatin1();
    a.lastSyncAt = r.value(5).toString();
    a.lastSummary = r.value(6).toString();
    a.lastFailedAt = r.value(7).toString();
    a.lastFailure = r.value(8).toString();
    return a;
}

void storeAccount(platform::Database& db, const Account& account) {
    platform::Transaction t(db);
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS SyncAccount (Id INTEGER PRIMARY KEY CHECK (Id = 1), "
                           "Address TEXT NOT NULL, UserName TEXT NOT NULL, BookUrl TEXT, BookName TEXT, "
                           "PinnedCertificate TEXT, LastSyncAt TEXT, LastSummary TEXT, LastFailedAt TEXT, "
                           "LastFailure TEXT)"));
    noteAttempts(db);
    db.exec(QStringLiteral("INSERT OR REPLACE INTO SyncAccount (Id, Address, UserName, BookUrl, BookName, "
                           "PinnedCertificate, LastSyncAt, LastSummary, LastFailedAt, LastFailure) "
                           "VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {account.address, account.user, account.bookUrl, account.bookName,
             QString::fromLatin1(account.pinnedCertificate), account.lastSyncAt, account.lastSummary,
             account.lastFailedAt, account.lastFailure});
    t.commit();
}

void replaceAccount(platform::Database& db, Account account) {
    platform::Transaction t(db);
    const std::optional<Account> before = storedAccount(db);
    // The address is not compared: the same book URL synced by the same user keeps its notes even
    // if the address was typed differently.
    if (before && before->bookUrl == account.bookUrl && before->user == account.user) {
        account.lastSyncAt = before->lastSyncAt;
        account.lastSummary = before->lastSummary;
        account.lastFailedAt = before->lastFailedAt;
        account.lastFailure = before->lastFailure;
    } else if (before) {
        // A different book or user starts afresh, dropping the record of what was synced as well
        // as the row.
        forgetAccount(db);
    }
    storeAccount(db, account);
    t.commit();
    // The password is keyed by address and user, so it goes only when one of those differs, and
    // only after the commit.
    if (before && (before->address != account.address || before->user != account.user)) dropPassword(*before);
}

void storeLastSync(platform::Database& db, const QString& at, const QString& summary, const QString& failure) {
    if (!tableMade(db)) return;
    platform::Transaction t(db);
    noteAttempts(db);
    // A success clears any noted failure; a failure leaves the last successful time and summary in
    // place.
    if (failure.isEmpty())
        db.exec(QStringLiteral("UPDATE SyncAccount SET LastSyncAt = ?, LastSummary = ?, LastFailedAt = NULL, "
                               "LastFailure = NULL WHERE Id = 1"),
                {at, summary});
    else
        db.exec(QStringLiteral("UPDATE SyncAccount SET LastFailedAt = ?, LastFailure = ? WHERE Id = 1"), {at, failure});
    t.commit();
}

QString failureOf(const Summary& summary) {
    // Trouble outranks any failure text. Held removals count as a failure only when there is no
    // text, e.g. failure empty and heldRemovals 7 gives heldRemovalsSentence(7).
    if (summary.trouble) return summary.trouble.sentence();
    if (summary.failure.isEmpty() && summary.heldRemovals > 0) return heldRemovalsSentence(summary.heldRemovals);
    return summary.failure;
}

void forgetAccount(platform::Database& db) {
    platform::Transaction t(db);
    // Without the table there is no row to delete, but the sync record is still forgotten in the
    // same transaction.
    if (tableMade(db)) db.exec(QStringLiteral("DELETE FROM SyncAccount"));
    forgetRecord(db);
    t.commit();
}

std::optional<QString> passwordFor(const Account& account) {
    QString password;
    // Any keyring status other than Stored falls back to the copy in memory.
    if (platform::keyring::lookupPassword(account.address, account.user, &password) == platform::keyring::Status::Stored)
        return password;
    std::lock_guard lock(g_keptMutex);
    const auto it = kept().constFind(keyOf(account));
    if (it == kept().cend()) return std::nullopt;
    return *it;
}

bool keyringAvailable() { return platform::keyring::keyringOnTheBus(); }

bool keepPassword(const Account& account, const QString& password) {
    {
        std::lock_guard lock(g_keptMutex);
        // The memory copy is written first and always, so passwordFor still finds it when the
        // keyring refuses; the result is true only when the keyring reports Stored.
        kept().insert(keyOf(account), password);
    }
    return platform::keyring::storePassword(account.address, account.user, password) ==
           platform::keyring::Status::Stored;
}

void dropPassword(const Account& account) {
    {
        std::lock_guard lock(g_keptMutex);
        kept().remove(keyOf(account));
    }
    // The keyring's answer is ignored; the memory copy is already gone.
    platform::keyring::removePassword(account.address, account.user);
}

}  // namespace cardSync

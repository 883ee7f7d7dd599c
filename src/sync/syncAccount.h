#pragma once
// The one sync account of a book, kept in the book's own file (so a backup
// restores it): the server's address as the user typed it, the user name,
// the address book found there, a certificate the user chose to trust, and
// the time and summary of the last sync. Its table is made the first time an
// account is stored; a book without one opens as before, and the start's
// check of the file never asks for it. The password is not here: it is in
// the desktop's keyring (platform::keyring), or, where there is none, in
// memory for the run only.

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {
class Database;
}

namespace cardSync {

struct Summary;

struct Account {
    QString address;              // as the user typed it
    QString user;
    QString bookUrl;              // the address book found there
    QString bookName;             // its display name
    QByteArray pinnedCertificate; // SHA-256 of a certificate the user trusts (hex); empty: system trust only
    QString lastSyncAt;           // ISO date and time of the last sync that did its work, empty before the first
    QString lastSummary;          // what it did
    QString lastFailedAt;         // ISO date and time of a failed attempt since, else empty
    QString lastFailure;          // why it failed
    bool operator==(const Account&) const = default;
};

// The account stored in the book's file, if any. Reads only: a book that
// never had one is not changed.
std::optional<Account> storedAccount(platform::Database& db);
// Stores the account (the one row), making its table where the file lacks
// it. A file that takes no change throws as every change does (the file's
// trouble, in the usual words).
void storeAccount(platform::Database& db, const Account& account);
// Stores an account newly set up in place of the one stored: where it syncs
// the same book as the same user, the record of what was synced (and the
// last sync's note) stays; otherwise they go with the old account, and its
// password with them where the server or user differs.
void replaceAccount(platform::Database& db, Account account);
// Notes the time and summary of a sync with the stored account; nothing
// where there is no account any more (removed meanwhile). A sync that
// failed (failure: why) is noted beside the last one that did its work,
// which stays; the next that works clears it.
void storeLastSync(platform::Database& db, const QString& at, const QString& summary, const QString& failure = {});
// Why a sync failed, in plain words; empty where it did not.
QString failureOf(const Summary& summary);
// Forgets the account and the record of what was synced with it. No person
// changes, here or on the server.
void forgetAccount(platform::Database& db);

// The password for a run with the account: the keyring's, else one the user
// gave earlier in this run (kept in memory only). Nothing where neither
// holds one: the caller asks the user, then keeps it (keepPassword).
std::optional<QString> passwordFor(const Account& account);
// Whether the desktop has a keyring to keep passwords in (asked quickly).
bool keyringAvailable();
// Keeps the password for the account: in the keyring where there is one
// (true), else in memory for the rest of the run only (false).
bool keepPassword(const Account& account, const QString& password);
// Takes the account's password out of the keyring and out of memory.
void dropPassword(const Account& account);

}  // namespace cardSync

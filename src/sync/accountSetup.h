#pragma once
// Setting up a sync account: the address books found from the address the
// user typed, the login checked on the way, and the one to sync picked.
// Blocking (the network): run it on a thread that is not the window's. The
// command line and the window's dialog both set an account up through it.

#include "platform/dav/davClient.h"
#include "sync/syncAccount.h"
#include "sync/syncRun.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <vector>

namespace cardSync {

struct Setup {
    enum class Outcome {
        Found,      // account.bookUrl and bookName hold the book to sync
        Choose,     // several books and none named: the user picks one of books
        NoSuchBook, // a book was named that the server does not have
        Failed,     // trouble says why (the login refused, the server unreachable, ...)
    };
    Outcome outcome = Outcome::Failed;
    Account account;
    std::vector<platform::dav::AddressBook> books;
    platform::dav::Trouble trouble;
    // The books' names, as the user picks among them.
    QStringList bookNames() const;
};

// Finds the address books for the account's address, user and pinned
// certificate with the password, and picks the one named `bookName` (its
// display name, or the last part of its address), or the only one.
Setup findAddressBook(Account account, const QString& password, const QString& bookName,
                      const std::atomic_bool* stop = nullptr);

// What the user is told of a set-up that found no book to sync: why it
// failed, or which books there are to pick from.
QString setupTrouble(const Setup& setup);
// What the command line adds to its refusal of a certificate that does not
// verify or has changed: where the user can trust it. Empty otherwise.
QString certificateAdvice(const platform::dav::Trouble& trouble);
// A sync's summary as the command line prints it: its text, with the
// advice above where a certificate refused it.
QString commandLineText(const Summary& summary);
// What is said where no keyring keeps the password.
QString noKeyringSentence();

// The address the user typed, as a URL: HTTPS where no scheme is given. A
// user or password written in it is left out (see addressRefusal).
QUrl serverAddress(const QString& typed);
// The server as named to the user: host and port, never a login.
QString serverName(const QString& typed);
// Why the address typed is refused before anything is stored or sent: a
// user name or password written in it (a password there would land in the
// book's file, its backups and every summary). Empty where it is sound.
QString addressRefusal(const QString& typed);

// A book's name as the user sees it: its display name, else the last part
// of its address.
QString bookName(const platform::dav::AddressBook& book);

}  // namespace cardSync

/*
 * Turns a typed server address into a URL and a name to show, and finds and picks the address book
 * to sync. findAddressBook logs in through the dav client and discovers the books. It sorts them
 * by their shown name, then picks one by the name given or as the only one, and reports through
 * Setup's outcome and trouble. setupTrouble, certificateAdvice and commandLineText turn those
 * results into the sentences the user reads.
 */
#include "sync/accountSetup.h"

#include <algorithm>

namespace cardSync {

namespace {

QUrl typedAddress(const QString& typed) {
    const QString t = typed.trimmed();
    return QUrl(t.contains(QStringLiteral("://")) ? t : QStringLiteral("https://") + t);
}

}  // namespace

QUrl serverAddress(const QString& typed) {
    QUrl url = typedAddress(typed);
    // Clearing the user info keeps a login typed into the address out of the URL the client uses
    // and out of every server name shown.
    url.setUserInfo(QString());
    return url;
}

// The authority without user info is the host, plus the port where one is given, e.g. "host:8443".
QString serverName(const QString& typed) { return serverAddress(typed).authority(); }

QString addressRefusal(const QString& typed) {
    // Checked on the URL before serverAddress strips it, so a login written in the address is
    // still seen.
    if (typedAddress(typed).userInfo().isEmpty()) return {};
    return QStringLiteral("Give the user name with --user and the password on standard input, not in the address.");
}

QString bookName(const platform::dav::AddressBook& book) {
    // A blank or whitespace-only display name falls back to the address. Example: the path
    // "/dav/books/family/" gives "family", and a path with no parts gives the whole URL.
    if (!book.displayName.trimmed().isEmpty()) return book.displayName.trimmed();
    const QStringList parts = book.url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? book.url.toString() : parts.last();
}

QStringList Setup::bookNames() const {
    QStringList names;
    for (const auto& book : books) names.append(bookName(book));
    return names;
}

Setup findAddressBook(Account account, const QString& password, const QString& name, const std::atomic_bool* stop) {
    Setup setup;
    platform::dav::Client client(
        platform::dav::Login{serverAddress(account.address), account.user, password, account.pinnedCertificate},
        stop);
    auto found = client.discover();
    // The account is moved in only after the client's login has been built from it. It is kept on
    // every outcome, so a caller can retry with it.
    setup.account = std::move(account);
    if (!found.ok()) {
        setup.trouble = found.trouble;
        return setup;
    }
    setup.books = std::move(found.value);
    // Sorted by shown name in the locale's order, so every list of names follows that order.
    std::sort(setup.books.begin(), setup.books.end(), [](const auto& a, const auto& b) {
        return QString::localeAwareCompare(bookName(a), bookName(b)) < 0;
    });
    // A discovery that succeeds but finds no books counts as a failure: the outcome stays at its
    // default, Failed.
    if (setup.books.empty()) {
        setup.trouble.failure = platform::dav::Failure::NoAddressBook;
        setup.trouble.server = serverName(setup.account.address);
        return setup;
    }
    const platform::dav::AddressBook* chosen = nullptr;
    if (!name.isEmpty()) {
        for (const auto& book : setup.books) {
            const QStringList parts = book.url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
            // A book matches on its shown name ignoring case, or on the last part of its path
            // exactly; the first match in sorted order wins.
            if (bookName(book).compare(name.trimmed(), Qt::CaseInsensitive) == 0 ||
                (!parts.isEmpty() && parts.last() == name.trimmed())) {
                chosen = &book;
                break;
            }
        }
        if (!chosen) {
            setup.outcome = Setup::Outcome::NoSuchBook;
            return setup;
        }
    } else if (setup.books.size() == 1) {
        chosen = &setup.books.front();
    } else {
        setup.outcome = Setup::Outcome::Choose;
        return setup;
    }
    // chosen points into setup.books, which is not changed after the search, so the pointer is
    // still valid here.
    setup.account.bookUrl = chosen->url.toString();
    setup.account.bookName = bookName(*chosen);
    setup.outcome = Setup::Outcome::Found;
    return setup;
}

QString setupTrouble(const Setup& setup) {
    const QString books = setup.bookNames().join(QStringLiteral(", "));
    switch (setup.outcome) {
    case Setup::Outcome::Found:
        return {};
    case Setup::Outcome::Choose:
        return QStringLiteral("The server %1 has several address books: %2. Choose the one to sync.")
            .arg(serverName(setup.account.address), books);
    case Setup::Outcome::NoSuchBook:
        return QStringLiteral("The server %1 has no such address book. Its address books: %2.")
            .arg(serverName(setup.account.address), books);
    case Setup::Outcome::Failed:
        break;
    }
    // Failed, and any value not listed above, falls through to the trouble's own sentence.
    return setup.trouble.sentence();
}

QString certificateAdvice(const platform::dav::Trouble& trouble) {
    using platform::dav::Failure;
    // Only a refused or changed certificate gets advice; any other trouble gets an empty string.
    if (trouble.failure != Failure::CertificateRefused && trouble.failure != Failure::CertificateChanged) return {};
    return QStringLiteral("To trust it, use Database > Sync with a server\u2026");
}

QString commandLineText(const Summary& summary) {
    const QString advice = certificateAdvice(summary.trouble);
    return advice.isEmpty() ? summary.text() : summary.text() + QLatin1Char(' ') + advice;
}

QString noKeyringSentence() {
    return QStringLiteral("No keyring is running on this desktop, so the password was not kept: Kinfolio asks for it "
                          "once each time it runs.");
}

}  // namespace cardSync

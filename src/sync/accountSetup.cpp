#include "sync/accountSetup.h"

#include <algorithm>

namespace cardSync {

QUrl serverAddress(const QString& typed) {
    const QString t = typed.trimmed();
    return QUrl(t.contains(QStringLiteral("://")) ? t : QStringLiteral("https://") + t);
}

QString bookName(const platform::dav::AddressBook& book) {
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
    setup.account = std::move(account);
    if (!found.ok()) {
        setup.trouble = found.trouble;
        return setup;
    }
    setup.books = std::move(found.value);
    std::sort(setup.books.begin(), setup.books.end(), [](const auto& a, const auto& b) {
        return QString::localeAwareCompare(bookName(a), bookName(b)) < 0;
    });
    if (setup.books.empty()) {
        setup.trouble.failure = platform::dav::Failure::NoAddressBook;
        setup.trouble.server = serverAddress(setup.account.address).authority();
        return setup;
    }
    const platform::dav::AddressBook* chosen = nullptr;
    if (!name.isEmpty()) {
        for (const auto& book : setup.books) {
            const QStringList parts = book.url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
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
            .arg(serverAddress(setup.account.address).authority(), books);
    case Setup::Outcome::NoSuchBook:
        return QStringLiteral("The server %1 has no such address book. Its address books: %2.")
            .arg(serverAddress(setup.account.address).authority(), books);
    case Setup::Outcome::Failed:
        break;
    }
    return setup.trouble.sentence();
}

QString noKeyringSentence() {
    return QStringLiteral("No keyring is running on this desktop, so the password was not kept: Kinfolio asks for it "
                          "once each time it runs.");
}

}  // namespace cardSync

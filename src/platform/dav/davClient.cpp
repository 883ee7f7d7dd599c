#include "platform/dav/davClient.h"

#include <QCryptographicHash>

namespace platform::dav {

QString Trouble::sentence() const { return {}; }

struct Client::Private {
    Login login;
    const std::atomic_bool* stop = nullptr;
    Limits limits;
    int requests = 0;
};

Client::Client(Login login, const std::atomic_bool* stop) : d(std::make_unique<Private>()) {
    d->login = std::move(login);
    d->stop = stop;
}
Client::~Client() = default;
void Client::setLimits(const Limits& limits) { d->limits = limits; }
Answer<std::vector<AddressBook>> Client::discover() { return {}; }
Answer<Changes> Client::changesSince(const AddressBook&, const QByteArray&) { return {}; }
Answer<std::vector<Card>> Client::listEtags(const AddressBook&) { return {}; }
Answer<std::vector<Card>> Client::fetch(const AddressBook&, const std::vector<QString>&) { return {}; }
Answer<QByteArray> Client::put(const QString&, const QByteArray&, const QByteArray&, bool*) { return {}; }
Answer<bool> Client::remove(const QString&, const QByteArray&, bool*) { return {}; }
int Client::requestsMade() const { return d->requests; }

QString newCardHref(const AddressBook&, const QString&) { return {}; }

QByteArray certificateFingerprint(const QByteArray& der) {
    return QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex();
}

}  // namespace platform::dav

/*
 * A CardDAV client built on Qt's network stack. It finds a user's address books, lists cards and
 * their ETags, follows changes by sync token, fetches cards in batches, and writes or deletes them
 * under ETag preconditions. Every request passes through Private::send, which follows redirects by
 * hand and refuses plain http except to this computer. Private::exchange then runs the request in
 * a local event loop under size and silence limits, a stop flag, a pinned-certificate check and a
 * single login answer. Hrefs in each multistatus answer are put in one form and checked to lie
 * inside the book before anything is taken.
 */
#include "platform/dav/davClient.h"

#include "platform/dav/multistatus.h"

#include <QAuthenticator>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <QXmlStreamWriter>
#include <functional>

namespace platform::dav {

namespace {

// The WebDAV namespace; each request body declares it on its root with the prefix d, and cardNs
// with the prefix card.
const QString davNs = QStringLiteral("DAV:");
const QString cardNs = QStringLiteral("urn:ietf:params:xml:ns:carddav");

// Cards fetched by one addressbook-multiget. A hundred ordinary cards make an
// answer of a few hundred kilobytes, and a book of 5,000 takes 50 requests; a
// batch whose answer outgrows the limit (photos) is fetched again in halves.
constexpr int fetchBatch = 100;

// The only hosts that plain http may go to. They are compared as exact text; "[::1]" covers a host
// written with its brackets.
bool isLocalHost(const QString& host) {
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
           host == QLatin1String("[::1]");
}

// The server as the messages show it: host, then ":port" only where the URL gives one (port() is
// -1 otherwise). An IPv6 host such as ::1 is bracketed, so with port 8443 it reads "[::1]:8443".
QString serverOf(const QUrl& url) {
    QString host = url.host();
    if (host.contains(':')) host = '[' + host + ']';
    return url.port() > 0 ? host + ':' + QString::number(url.port()) : host;
}

// For example "AB:CD ef" becomes "abcdef", so a pinned fingerprint typed with colons or spaces
// compares equal to the lower-case hex of certificateFingerprint.
QByteArray normalFingerprint(QByteArray text) {
    return text.replace(":", "").replace(" ", "").trimmed().toLower();
}

// The path in its one form: each segment decoded, then encoded again, so that
// "%40" and "@" name one card, and "%2F" stays inside its segment.
QString canonicalPath(const QString& encodedPath) {
    QStringList segments = encodedPath.split('/');
    for (QString& segment : segments)
        segment = QString::fromLatin1(QUrl::toPercentEncoding(QUrl::fromPercentEncoding(segment.toUtf8())));
    return segments.join('/');
}

QString canonicalHref(const QString& href, const QUrl& base) {
    // A relative href is resolved against the answer's URL, and then only the path is kept. The
    // host is dropped here, so callers that must tell servers apart compare hosts themselves, as
    // placeCards does.
    QUrl resolved = base.resolved(QUrl(href.trimmed(), QUrl::TolerantMode));
    return canonicalPath(resolved.path(QUrl::FullyEncoded));
}

QString withSlash(QString path) { return path.endsWith('/') ? path : path + '/'; }

// The book's collection in the hrefs' one form, ending '/'.
QString collectionOf(const AddressBook& book) {
    return withSlash(canonicalHref(book.url.path(QUrl::FullyEncoded), book.url));
}

// XML line ends reach the parser as bare LF; a card's lines end in CRLF.
QByteArray cardLineEnds(const QString& text) {
    // For example "A\nB\r\nC" becomes "A\r\nB\r\nC": an LF already preceded by CR is left alone.
    // The reserve allows for one added CR every 40 bytes.
    QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + utf8.size() / 40 + 2);
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        char c = utf8[i];
        if (c == '\n' && (i == 0 || utf8[i - 1] != '\r')) out += '\r';
        out += c;
    }
    return out;
}

// What one HTTP exchange gave. trouble is set only where no usable answer came; otherwise status
// holds whatever code the server sent, error codes included.
struct Http {
    int status = 0;
    QByteArray body;
    // The raw ETag header, quotes and all, as the server wrote it; empty where the answer had
    // none.
    QByteArray etag;
    QByteArray location;   // a redirect's
    QUrl url;   // where the answer came from, after redirects
    Trouble trouble;
};

using Props = std::vector<std::pair<QString, QString>>;
using Writing = std::function<void(QXmlStreamWriter&)>;

// A request's XML: the root element holding what `before` writes, the
// properties asked for, then what `after` writes.
QByteArray requestBody(const QString& ns, const QString& name, const Props& props, const Writing& before = {},
                       const Writing& after = {}) {
    // For a PROPFIND asking for resourcetype this gives
    // <d:propfind><d:prop><d:resourcetype/></d:prop></d:propfind>. Both namespaces are declared on
    // the root, so each request can name properties of either.
    QByteArray body;
    QXmlStreamWriter xml(&body);
    xml.writeStartDocument();
    xml.writeNamespace(davNs, "d");
    xml.writeNamespace(cardNs, "card");
    xml.writeStartElement(ns, name);
    if (before) before(xml);
    xml.writeStartElement(davNs, "prop");
    for (const auto& [propNs, propName] : props) xml.writeEmptyElement(propNs, propName);
    xml.writeEndElement();
    if (after) after(xml);
    xml.writeEndElement();
    xml.writeEndDocument();
    return body;
}

}  // namespace

// where falls back to "the server" for a Trouble made without a URL. Failure::None gives an empty
// sentence, and so does any value the switch does not name.
QString Trouble::sentence() const {
    QString where = server.isEmpty() ? QStringLiteral("the server") : server;
    switch (failure) {
        case Failure::None: return {};
        case Failure::Unreachable: return QStringLiteral("The server %1 cannot be reached.").arg(where);
        case Failure::TimedOut: return QStringLiteral("The server %1 stopped answering.").arg(where);
        case Failure::LoginRefused:
            return QStringLiteral("The server %1 refused the user name or the password.").arg(where);
        case Failure::Forbidden:
            return QStringLiteral("The server %1 does not let this user use the address book.").arg(where);
        case Failure::NotFound:
            return QStringLiteral("The server %1 has nothing at the address given.").arg(where);
        case Failure::ServerError:
            // Only here is the HTTP status shown; the other failures name the server alone.
            return QStringLiteral("The server %1 answered with an error (HTTP status %2).").arg(where).arg(status);
        case Failure::NotWebDav:
            return QStringLiteral("The server %1 did not answer as an address book server (CardDAV) does.").arg(where);
        case Failure::RedirectLoop:
            return QStringLiteral("The server %1 sends its visitors round a loop of redirections.").arg(where);
        case Failure::TooLarge:
            return QStringLiteral("The server %1 sent an answer too large to take.").arg(where);
        case Failure::CertificateRefused:
        case Failure::CertificateChanged: {
            // The fingerprint is shown in the form fingerprintText makes, pairs of upper-case hex
            // joined by colons, so the user can compare it with one shown elsewhere.
            const QString shown = fingerprintText(certificateFingerprint);
            if (failure == Failure::CertificateRefused)
                return QStringLiteral("The certificate of the server %1 cannot be verified. Its SHA-256 fingerprint is %2.")
                    .arg(where, shown);
            return QStringLiteral("The certificate of the server %1 is not the one trusted before. "
                                  "Its SHA-256 fingerprint is now %2.")
                .arg(where, shown);
        }
        case Failure::PlainHttpRefused:
            return QStringLiteral("The address of the server %1 begins http://: a password goes over plain http:// only "
                                  "to this computer. Use https://.")
                .arg(where);
        case Failure::NoAddressBook:
            return QStringLiteral("The server %1 holds no address book for this user.").arg(where);
        case Failure::Stopped: return QStringLiteral("The sync with the server %1 was stopped.").arg(where);
        case Failure::CardWithoutHref:
            return QStringLiteral("The server %1 answered with a card without its address (href). Nothing was synced.")
                .arg(where);
        case Failure::CardOutsideBook:
            return QStringLiteral("The server %1 answered with a card outside the address book. Nothing was synced.")
                .arg(where);
        case Failure::CardNotGiven:
            return QStringLiteral("The server %1 lists a card that it then does not give. Nothing was synced.").arg(where);
    }
    return {};
}

// Whether the resource's current-user-privilege-set lets the user change it:
// write, or the part of it that adds a card (bind) or changes one
// (write-content), or all. Nothing where the answer holds no privilege set.
static std::optional<bool> writableBy(const Resource& resource) {
    const XmlNode* set = resource.prop(davNs, "current-user-privilege-set");
    if (!set) return std::nullopt;
    // One matching privilege is enough. A set holding only read gives false, which is distinct
    // from nullopt, where the answer held no set at all.
    for (const XmlNode* privilege : set->all(davNs, "privilege"))
        for (const char* name : {"write", "write-content", "bind", "all"})
            if (privilege->child(davNs, QLatin1String(name))) return true;
    return false;
}

// State shared by every call of one Client. Each call that works on a book first sets origin from
// it, so hrefs resolved later go to that book's server.
struct Client::Private {
    Login login;
    // Owned by the caller. It is read before each request and every 20 ms while one runs; null
    // means the sync is never stopped.
    const std::atomic_bool* stop = nullptr;
    Limits limits;
    // Counts requests sent, plus one for each login challenge answered, since the server is then
    // asked again with the login.
    int requests = 0;
    // Where hrefs without a host are sent: the last book's server.
    QUrl origin;
    // Made on first use with manual redirects and kept, so later requests reuse its connections
    // and the authentication Qt has already given on them.
    std::unique_ptr<QNetworkAccessManager> network;

    Trouble trouble(Failure failure, const QUrl& url, int status = 0) const {
        Trouble t;
        t.failure = failure;
        t.status = status;
        t.server = serverOf(url);
        return t;
    }

    // The Trouble of an HTTP status that is not the answer wanted.
    Trouble statusTrouble(const Http& http) const {
        // A 2xx reaching this function is an answer of the wrong kind, such as 200 to a PROPFIND
        // that should give 207, so it means NotWebDav. A 3xx without Location falls to
        // ServerError.
        int s = http.status;
        Failure failure = s == 401                   ? Failure::LoginRefused
                          : s == 403                 ? Failure::Forbidden
                          : s == 404 || s == 410     ? Failure::NotFound
                          : s == 405 || s == 501     ? Failure::NotWebDav
                          : s >= 200 && s < 300      ? Failure::NotWebDav
                                                     : Failure::ServerError;
        return trouble(failure, http.url, s);
    }

    // The href of each card an answer about the book names, in its one form;
    // a Trouble where a response names none, or names a card outside the
    // book's collection (another collection, another host): nothing of such
    // an answer is taken.
    Trouble placeCards(const Multistatus& answer, const QString& collection, std::vector<QString>& hrefs) const {
        // hrefs grows in the order of answer.resources, so callers read placed[i] for
        // resources[i]. Where a Trouble is returned, the partly filled list is thrown away by
        // every caller.
        if (answer.responsesWithoutHref > 0) return trouble(Failure::CardWithoutHref, answer.url);
        for (const Resource& resource : answer.resources) {
            const QString href = canonicalHref(resource.href, answer.url);
            hrefs.push_back(href);
            // The collection's own response stays in hrefs but needs no check; callers skip it by
            // the same comparison.
            if (withSlash(href) == collection) continue;
            const bool sameServer = resource.url.scheme() == answer.url.scheme() &&
                                    resource.url.host().compare(answer.url.host(), Qt::CaseInsensitive) == 0 &&
                                    resource.url.port(-1) == answer.url.port(-1);
            // For the collection "/books/me/", "/books/me/a.vcf" gives "a.vcf" and is taken, while
            // "/books/me/sub/x.vcf" holds a '/' and ends the answer. The collection itself was
            // skipped above, so an empty name only comes from an href such as "/books/me//".
            QString name = href.mid(collection.size());
            if (name.endsWith('/')) name.chop(1);  // a collection inside the book, no card
            if (!sameServer || !href.startsWith(collection) || name.isEmpty() || name.contains('/') ||
                name == QLatin1String("..") || name == QLatin1String("."))
                return trouble(Failure::CardOutsideBook, answer.url);
        }
        return {};
    }

    // An absolute href is used as it stands. A relative one keeps the scheme, host and port of
    // origin, and its path replaces origin's path whole.
    QUrl resolve(const QString& href) const {
        QUrl url(href, QUrl::TolerantMode);
        if (url.isRelative()) {
            url = origin;
            url.setPath(href, QUrl::TolerantMode);
        }
        return url;
    }

    // One request, redirects followed; a Trouble only where no HTTP answer came.
    Http send(QByteArray verb, QUrl url, const QByteArray& body,
              const std::vector<std::pair<QByteArray, QByteArray>>& headers, const QByteArray& contentType) {
        Http http;
        QSet<QUrl> visited;
        // Hop 0 is the first request, so with limits.redirects at 5, hops 0 to 5 are sent and a
        // sixth redirect fails. A URL seen before ends the chain at once: A to B to A fails on the
        // second A.
        for (int hop = 0;; ++hop) {
            // Qt would log in with a user and password written in an address:
            // the login's are the only ones sent.
            url.setUserInfo(QString());
            http = Http{};
            http.url = url;
            // This is checked on every hop, so a redirect from https to a remote http address is
            // refused too.
            if (url.scheme() == QLatin1String("http") && !isLocalHost(url.host())) {
                http.trouble = trouble(Failure::PlainHttpRefused, url);
                return http;
            }
            // Other schemes, or an address without a host, never reach the network.
            if ((url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) || url.host().isEmpty()) {
                http.trouble = trouble(Failure::Unreachable, url);
                return http;
            }
            if (hop > limits.redirects || visited.contains(url)) {
                http.trouble = trouble(Failure::RedirectLoop, url);
                return http;
            }
            visited.insert(url);
            exchange(verb, url, body, headers, contentType, http);
            if (http.trouble) return http;
            // Any other 3xx, such as 304, goes back to the caller as an answer.
            bool redirect = http.status == 301 || http.status == 302 || http.status == 303 || http.status == 307 ||
                            http.status == 308;
            if (!redirect || http.location.isEmpty()) return http;
            // A relative Location resolves against the URL just asked.
            url = url.resolved(QUrl(QString::fromUtf8(http.location), QUrl::TolerantMode));
            // 303 asks for the answer with GET; 301, 302, 307 and 308 repeat the same verb.
            if (http.status == 303) verb = "GET";
        }
    }

    // One request, with no redirect followed. It fills body, status, location and etag, and sets
    // trouble where the request was cut short or no HTTP status came.
    void exchange(const QByteArray& verb, const QUrl& url, const QByteArray& body,
                  const std::vector<std::pair<QByteArray, QByteArray>>& headers, const QByteArray& contentType,
                  Http& http) {
        if (!network) {
            network = std::make_unique<QNetworkAccessManager>();
            network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        }
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // Never answered from a cache, so ETags and sync state are the server's as they are now.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray("Kinfolio"));
        if (!contentType.isEmpty()) request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        for (const auto& [name, value] : headers) request.setRawHeader(name, value);

        // A request stopped here is never sent and not counted.
        if (stop && stop->load()) {
            http.trouble = trouble(Failure::Stopped, url);
            return;
        }
        ++requests;
        QNetworkReply* reply = network->sendCustomRequest(request, verb, body);
        // ended keeps the first reason a reply was cut short. The abort itself finishes the reply,
        // and abortAs does not let a later reason overwrite the first.
        enum class Ended { Answered, Stopped, Silent, TooLarge, Certificate } ended = Ended::Answered;
        QByteArray fingerprint;
        Failure certificateFailure = Failure::None;
        bool authenticated = false;
        // The time since data last moved in either direction; the watch timer compares it with
        // limits.silence.
        QElapsedTimer quiet;
        quiet.start();

        QEventLoop loop;
        auto abortAs = [&](Ended why) {
            if (ended == Ended::Answered) ended = why;
            reply->abort();
        };
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A declared Content-Length over the limit ends the reply before any body is read.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
            bool known = false;
            qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
            if (known && length > limits.answerBytes) abortAs(Ended::TooLarge);
        });
        // The body is also counted as it arrives, so the limit holds where the length is not
        // declared. The check follows the append, so the body may pass the limit by one chunk
        // before the abort.
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
            quiet.restart();
            if (reply->isOpen()) http.body += reply->readAll();
            if (http.body.size() > limits.answerBytes) abortAs(Ended::TooLarge);
        });
        QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, [&] { quiet.restart(); });
        // The certificate shown is the peer's, or failing that the first one an error carries. Its
        // fingerprint is kept even when refused, so the Trouble can show it for the user to pin.
        QObject::connect(reply, &QNetworkReply::sslErrors, &loop, [&](const QList<QSslError>& errors) {
            QSslCertificate shown = reply->sslConfiguration().peerCertificate();
            for (const QSslError& error : errors)
                if (shown.isNull()) shown = error.certificate();
            fingerprint = certificateFingerprint(shown.toDer());
            QByteArray pinned = normalFingerprint(login.pinnedCertificate);
            // Only a pinned fingerprint equal to this one lets the handshake go on despite the
            // errors.
            if (!pinned.isEmpty() && !shown.isNull() && pinned == fingerprint) {
                reply->ignoreSslErrors(errors);
                return;
            }
            // Not ignored, the handshake fails and the reply ends by itself.
            certificateFailure = pinned.isEmpty() ? Failure::CertificateRefused : Failure::CertificateChanged;
            if (ended == Ended::Answered) ended = Ended::Certificate;
        });
        // The login goes only where the server asks for it, in the scheme it
        // asks for (Basic or Digest), through Qt's own authentication; it
        // answers later requests on the connection by itself. Given once a
        // request: a second challenge is the server's refusal.
        QObject::connect(network.get(), &QNetworkAccessManager::authenticationRequired, &loop,
                         [&](QNetworkReply* asking, QAuthenticator* authenticator) {
                             // The manager is shared, so challenges for other replies are ignored.
                             // With no user the challenge is left unanswered, and a second
                             // challenge finds authenticated already set.
                             if (asking != reply || authenticated || login.user.isEmpty()) return;
                             authenticated = true;
                             ++requests;
                             authenticator->setUser(login.user);
                             authenticator->setPassword(login.password);
                         });
        QTimer watch;
        // Checked every 20 ms. Silence is compared in milliseconds with the time since data last
        // moved, so a stop takes effect within one tick.
        QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
            if (stop && stop->load()) abortAs(Ended::Stopped);
            else if (quiet.elapsed() > limits.silence.count()) abortAs(Ended::Silent);
        });
        watch.start(20);
        // A reply already finished would never emit finished again, so the loop is entered only
        // when it is still running.
        if (!reply->isFinished()) loop.exec();
        watch.stop();

        // Data that arrived with the end of the reply and was not yet read.
        if (reply->isOpen()) http.body += reply->readAll();
        http.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QNetworkReply::NetworkError error = reply->error();
        http.location = reply->rawHeader("Location");
        http.etag = reply->rawHeader("ETag");
        // The handler captures this call's locals by reference, so it must not run for a later
        // request on the shared manager.
        QObject::disconnect(network.get(), &QNetworkAccessManager::authenticationRequired, &loop, nullptr);
        // Finished and out of its signals: its buffers go now, not at some
        // later turn of a loop.
        delete reply;

        // A reply cut short reports why, whatever status it had. TooLarge keeps the status, and
        // multiget splits its batch on TooLarge.
        switch (ended) {
            case Ended::Stopped: http.trouble = trouble(Failure::Stopped, url); return;
            case Ended::Silent: http.trouble = trouble(Failure::TimedOut, url); return;
            case Ended::TooLarge: http.trouble = trouble(Failure::TooLarge, url, http.status); return;
            case Ended::Certificate:
                http.trouble = trouble(certificateFailure, url);
                http.trouble.certificateFingerprint = fingerprint;
                return;
            case Ended::Answered: break;
        }
        // Status 0 means no HTTP answer; Qt's error picks the failure, with Unreachable for every
        // error not named here.
        if (http.status == 0) {
            Failure failure = Failure::Unreachable;
            if (error == QNetworkReply::TimeoutError) failure = Failure::TimedOut;
            else if (error == QNetworkReply::SslHandshakeFailedError) failure = Failure::CertificateRefused;
            else if (error == QNetworkReply::ProtocolFailure || error == QNetworkReply::ProtocolUnknownError)
                failure = Failure::NotWebDav;
            http.trouble = trouble(failure, url);
            http.trouble.certificateFingerprint = fingerprint;
        }
    }

    // A PROPFIND or REPORT whose answer must be a multistatus.
    Answer<Multistatus> multistatus(const QByteArray& verb, const QUrl& url, const QByteArray& depth,
                                    const QByteArray& body) {
        // Anything but 207 becomes the status's Trouble, with the body kept as errorBody;
        // changesSince looks there for the valid-sync-token precondition.
        Answer<Multistatus> answer;
        std::vector<std::pair<QByteArray, QByteArray>> headers;
        if (!depth.isEmpty()) headers.push_back({"Depth", depth});
        Http http = send(verb, url, body, headers, "application/xml; charset=utf-8");
        if (http.trouble) {
            answer.trouble = http.trouble;
            return answer;
        }
        if (http.status != 207) {
            answer.trouble = statusTrouble(http);
            answer.value.errorBody = http.body;
            return answer;
        }
        // The final URL is passed so that hrefs resolve against where the answer came from after
        // redirects.
        std::optional<Multistatus> read = readMultistatus(http.body, http.url);
        if (!read) {
            answer.trouble = trouble(Failure::NotWebDav, http.url, http.status);
            return answer;
        }
        answer.value = std::move(*read);
        return answer;
    }

    Answer<Multistatus> propfind(const QUrl& url, const QByteArray& depth,
                                 const Props& props) {
        return multistatus("PROPFIND", url, depth, requestBody(davNs, "propfind", props));
    }

    // The address books among the answer's resources.
    Answer<std::vector<Card>> multiget(const AddressBook& book, const std::vector<QString>& hrefs, bool withText);

    // Only resources whose resourcetype holds the CardDAV addressbook element count. Without a
    // displayname, the last path segment decoded names the book, so ".../my%20book/" becomes "my
    // book". A book already listed under the same collection form is not added again, as when two
    // home sets name it.
    static void booksIn(const Multistatus& answer, std::vector<AddressBook>& books) {
        for (const Resource& resource : answer.resources) {
            const XmlNode* type = resource.prop(davNs, "resourcetype");
            if (!type || !type->child(cardNs, "addressbook")) continue;
            AddressBook book;
            book.url = resource.url;
            if (const XmlNode* name = resource.prop(davNs, "displayname")) book.displayName = name->text.trimmed();
            if (book.displayName.isEmpty()) {
                QStringList parts = resource.url.path().split('/', Qt::SkipEmptyParts);
                book.displayName = parts.isEmpty() ? resource.url.toString() : QUrl::fromPercentEncoding(parts.last().toUtf8());
            }
            // offersSyncCollection keeps its default where the answer lists no reports.
            if (const XmlNode* reports = resource.prop(davNs, "supported-report-set"))
                book.offersSyncCollection = reports->find(davNs, "sync-collection") != nullptr;
            book.writable = writableBy(resource);
            bool known = false;
            for (const AddressBook& other : books) known = known || collectionOf(other) == collectionOf(book);
            if (!known) books.push_back(book);
        }
    }
};

// stop may be null; origin starts at the login's address until a book is found.
Client::Client(Login login, const std::atomic_bool* stop) : d(std::make_unique<Private>()) {
    d->login = std::move(login);
    d->stop = stop;
    d->origin = d->login.address;
}

Client::~Client() = default;

// Applies to the requests that follow; one already running keeps the limits it started with.
void Client::setLimits(const Limits& limits) { d->limits = limits; }

int Client::requestsMade() const { return d->requests; }

Answer<std::vector<AddressBook>> Client::discover() {
    Answer<std::vector<AddressBook>> answer;
    QUrl address = d->login.address;
    // "dav.example.org" or "localhost:5232" as typed: an https address.
    if (address.host().isEmpty()) address = QUrl(QStringLiteral("https://") + address.toString(), QUrl::TolerantMode);
    const Props about{{davNs, "resourcetype"},
                                                         {davNs, "displayname"},
                                                         {davNs, "current-user-principal"},
                                                         {cardNs, "addressbook-home-set"},
                                                         {davNs, "supported-report-set"},
                                                         {davNs, "current-user-privilege-set"}};
    Answer<Multistatus> first;
    // A bare server address first asks the well-known CardDAV address. Only NotFound, NotWebDav,
    // ServerError or Forbidden make it ask the address itself; any other trouble, such as a
    // refused login, ends discovery.
    if (address.path().isEmpty() || address.path() == QLatin1String("/")) {
        // RFC 6764: the server's own answer to where its address books begin.
        first = d->propfind(address.resolved(QUrl("/.well-known/carddav")), "0", about);
        Failure f = first.trouble.failure;
        bool tryAddress = f == Failure::NotFound || f == Failure::NotWebDav || f == Failure::ServerError ||
                          f == Failure::Forbidden;
        if (tryAddress) first = d->propfind(address, "0", about);
    } else {
        first = d->propfind(address, "0", about);
    }
    if (first.trouble) {
        answer.trouble = first.trouble;
        return answer;
    }
    // The first resource is taken to be the address asked, since the PROPFIND had depth 0.
    const Resource* here = first.value.resources.empty() ? nullptr : &first.value.resources.front();
    QUrl base = first.value.url;
    if (here) {
        d->booksIn(first.value, answer.value);
        // The address was itself a book: nothing more is asked.
        if (!answer.value.empty()) {
            d->origin = answer.value.front().url;
            return answer;
        }
    }
    // The home sets named here, else the principal's, else this address.
    std::vector<QUrl> homes;
    // Each home-set href resolves against the URL of the resource that named it.
    auto homesOf = [&](const Resource& resource) {
        if (const XmlNode* set = resource.prop(cardNs, "addressbook-home-set"))
            for (const XmlNode* href : set->all(davNs, "href")) homes.push_back(resource.url.resolved(QUrl(href->text.trimmed())));
    };
    if (here) homesOf(*here);
    // Only where the address named no home set is its principal asked, with one more PROPFIND.
    if (homes.empty() && here) {
        const XmlNode* principal = here->prop(davNs, "current-user-principal");
        const XmlNode* href = principal ? principal->child(davNs, "href") : nullptr;
        if (href) {
            QUrl principalUrl = base.resolved(QUrl(href->text.trimmed()));
            Answer<Multistatus> about2 = d->propfind(principalUrl, "0", {{cardNs, "addressbook-home-set"}});
            if (about2.trouble) {
                answer.trouble = about2.trouble;
                return answer;
            }
            for (const Resource& resource : about2.value.resources) homesOf(resource);
        }
    }
    // base is the URL the first answer came from after redirects; it is listed as a home when
    // nothing else names one.
    if (homes.empty()) homes.push_back(base);
    // Each home is listed at depth 1. Trouble with any home ends discovery, even where earlier
    // homes gave books.
    for (const QUrl& home : homes) {
        Answer<Multistatus> listed =
            d->propfind(home, "1", {{davNs, "resourcetype"}, {davNs, "displayname"}, {davNs, "supported-report-set"},
                                    {davNs, "current-user-privilege-set"}});
        if (listed.trouble) {
            answer.trouble = listed.trouble;
            return answer;
        }
        d->booksIn(listed.value, answer.value);
    }
    if (answer.value.empty()) {
        answer.trouble = d->trouble(Failure::NoAddressBook, base);
        return answer;
    }
    d->origin = answer.value.front().url;
    return answer;
}

// An empty token asks for the whole book. The cards found carry href and ETag only; their text
// comes from fetch.
Answer<Changes> Client::changesSince(const AddressBook& book, const QByteArray& token) {
    Answer<Changes> answer;
    d->origin = book.url;
    QString collection = collectionOf(book);
    QByteArray current = token;
    // A server may answer in parts (507 on the collection): ask on from the
    // token each part gives.
    for (int part = 0; part < 10000; ++part) {
        QByteArray body = requestBody(davNs, "sync-collection", {{davNs, "getetag"}}, [&](QXmlStreamWriter& xml) {
            xml.writeTextElement(davNs, "sync-token", QString::fromUtf8(current));
            xml.writeTextElement(davNs, "sync-level", "1");
        });
        Answer<Multistatus> got = d->multistatus("REPORT", book.url, "0", body);
        // A transport trouble has status 0 and is passed on. An error body naming
        // valid-sync-token, given a token was sent, or any HTTP status of 300 or more other than
        // 401 and 403, means the caller starts again with a full sync.
        if (got.trouble) {
            // RFC 6578: a token the server no longer knows. Some servers say
            // so otherwise (Xandikos answers 500 to a token of a book made
            // again): any HTTP answer but a login's refusal is taken so.
            std::optional<XmlNode> error = readXml(got.value.errorBody);
            const int status = got.trouble.status;
            const bool otherAnswer = status >= 300 && status != 401 && status != 403;
            if ((!current.isEmpty() && error && error->find(davNs, "valid-sync-token")) || otherAnswer) {
                answer.value = Changes{};
                answer.value.tokenRefused = true;
                return answer;
            }
            answer.trouble = got.trouble;
            return answer;
        }
        bool truncated = false;
        std::vector<QString> placed;
        // A card outside the book voids the whole answer, including the parts already read.
        if (Trouble outside = d->placeCards(got.value, collection, placed)) {
            answer.value = Changes{};
            answer.trouble = outside;
            return answer;
        }
        for (size_t i = 0; i < got.value.resources.size(); ++i) {
            const Resource& resource = got.value.resources[i];
            const QString& href = placed[i];
            // Only the collection's own response can say 507, meaning more parts follow.
            if (withSlash(href) == collection) {
                truncated = truncated || resource.status == 507;
                continue;
            }
            // A removal wins over a change of the same href in an earlier part, so the last word
            // about a card counts.
            if (resource.status == 404 || resource.status == 410) {
                answer.value.changed.erase(std::remove_if(answer.value.changed.begin(), answer.value.changed.end(),
                                                          [&](const Card& c) { return c.href == href; }),
                                           answer.value.changed.end());
                answer.value.removed.push_back(href);
                continue;
            }
            const XmlNode* etag = resource.prop(davNs, "getetag");
            // A response with neither a removal status nor an ETag says nothing usable and is
            // skipped.
            if (!etag) continue;
            // A card removed in one part and changed in a later one ends up only in changed.
            std::erase(answer.value.removed, href);
            Card card{href, etag->text.trimmed().toUtf8(), {}};
            auto same = std::find_if(answer.value.changed.begin(), answer.value.changed.end(),
                                     [&](const Card& c) { return c.href == href; });
            if (same != answer.value.changed.end()) *same = card;
            else answer.value.changed.push_back(card);
        }
        answer.value.token = got.value.syncToken.toUtf8();
        // It stops when the answer is whole, or when the server gives no token or the same one
        // again, which would ask the same part forever.
        if (!truncated || answer.value.token.isEmpty() || answer.value.token == current) return answer;
        current = answer.value.token;
    }
    // After 10,000 parts the changes gathered so far are returned with the last token.
    return answer;
}

// A depth-1 PROPFIND of the book. The collection itself, collections inside it and responses
// without an ETag are left out.
Answer<std::vector<Card>> Client::listEtags(const AddressBook& book) {
    Answer<std::vector<Card>> answer;
    d->origin = book.url;
    QString collection = collectionOf(book);
    Answer<Multistatus> got = d->propfind(book.url, "1", {{davNs, "resourcetype"}, {davNs, "getetag"}});
    if (got.trouble) {
        answer.trouble = got.trouble;
        return answer;
    }
    std::vector<QString> placed;
    if (Trouble outside = d->placeCards(got.value, collection, placed)) {
        answer.trouble = outside;
        return answer;
    }
    for (size_t i = 0; i < got.value.resources.size(); ++i) {
        const Resource& resource = got.value.resources[i];
        const QString& href = placed[i];
        if (withSlash(href) == collection) continue;
        const XmlNode* type = resource.prop(davNs, "resourcetype");
        if (type && type->child(davNs, "collection")) continue;
        const XmlNode* etag = resource.prop(davNs, "getetag");
        if (!etag) continue;
        answer.value.push_back(Card{href, etag->text.trimmed().toUtf8(), {}});
    }
    return answer;
}

// The ctag is the calendarserver.org property. writable is set only where an answer holds a
// privilege set, and with several resources the last one's value is kept.
Answer<BookState> Client::state(const AddressBook& book) {
    static const QString calendarServerNs = QStringLiteral("http://calendarserver.org/ns/");
    Answer<BookState> answer;
    d->origin = book.url;
    Answer<Multistatus> got =
        d->propfind(book.url, "0", {{calendarServerNs, "getctag"}, {davNs, "current-user-privilege-set"}});
    if (got.trouble) {
        answer.trouble = got.trouble;
        return answer;
    }
    for (const Resource& resource : got.value.resources) {
        if (const XmlNode* tag = resource.prop(calendarServerNs, "getctag")) answer.value.ctag = tag->text.trimmed().toUtf8();
        if (const auto writable = writableBy(resource)) answer.value.writable = writable;
    }
    return answer;
}

// Cards with their text; a card the server does not give with address-data is left out.
Answer<std::vector<Card>> Client::fetch(const AddressBook& book, const std::vector<QString>& hrefs) {
    return d->multiget(book, hrefs, true);
}

// ETags only, for the hrefs given.
Answer<std::vector<Card>> Client::etagsOf(const AddressBook& book, const std::vector<QString>& hrefs) {
    return d->multiget(book, hrefs, false);
}

Answer<std::vector<Card>> Client::Private::multiget(const AddressBook& book, const std::vector<QString>& hrefs,
                                                    bool withText) {
    Answer<std::vector<Card>> answer;
    origin = book.url;
    const QString collection = collectionOf(book);
    // Batches still to ask for, as [begin, end) into hrefs.
    std::vector<std::pair<size_t, size_t>> batches;
    // Batches are cut from the end and taken from the back, so they are asked in href order. For
    // 250 hrefs they are [0,50), [50,150) and [150,250).
    for (size_t begin = hrefs.size(); begin > 0;) {
        size_t from = begin > size_t(fetchBatch) ? begin - fetchBatch : 0;
        batches.push_back({from, begin});
        begin = from;
    }
    while (!batches.empty()) {
        auto [begin, end] = batches.back();
        batches.pop_back();
        const Props props = withText ? Props{{davNs, "getetag"}, {cardNs, "address-data"}} : Props{{davNs, "getetag"}};
        QByteArray body = requestBody(cardNs, "addressbook-multiget", props, {},
                                      [&](QXmlStreamWriter& xml) {
                                          for (size_t i = begin; i < end; ++i)
                                              xml.writeTextElement(davNs, "href", resolve(hrefs[i]).path(QUrl::FullyEncoded));
                                      });
        Answer<Multistatus> got = multistatus("REPORT", book.url, "1", body);
        // A batch whose answer was too large is split, with the first half asked next, so order is
        // kept: 100 cards become [0,50) then [50,100). A single card too large ends the fetch with
        // TooLarge.
        if (got.trouble.failure == Failure::TooLarge && end - begin > 1) {
            size_t middle = begin + (end - begin) / 2;
            batches.push_back({middle, end});
            batches.push_back({begin, middle});
            continue;
        }
        if (got.trouble) {
            answer.trouble = got.trouble;
            return answer;
        }
        std::vector<QString> placed;
        if (Trouble outside = placeCards(got.value, collection, placed)) {
            answer.value.clear();
            answer.trouble = outside;
            return answer;
        }
        for (size_t i = 0; i < got.value.resources.size(); ++i) {
            const Resource& resource = got.value.resources[i];
            const XmlNode* data = resource.prop(cardNs, "address-data");
            const XmlNode* etag = resource.prop(davNs, "getetag");
            // Responses with an error status, such as a card removed meanwhile, or without the
            // property asked for, are skipped rather than failing the batch.
            if (resource.status >= 300 || !(withText ? data != nullptr : etag != nullptr)) continue;
            // The href is the canonical one from placeCards, not the text the server wrote.
            answer.value.push_back(Card{placed[i], etag ? etag->text.trimmed().toUtf8() : QByteArray(),
                                        data ? cardLineEnds(data->text) : QByteArray()});
        }
    }
    return answer;
}

Answer<QByteArray> Client::put(const QString& href, const QByteArray& text, const QByteArray& ifMatch,
                               bool* preconditionFailed) {
    Answer<QByteArray> answer;
    if (preconditionFailed) *preconditionFailed = false;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    // With no ETag known, If-None-Match: * makes the PUT create only. If-Match makes it replace
    // only the version the caller has.
    if (ifMatch.isEmpty()) headers.push_back({"If-None-Match", "*"});
    else headers.push_back({"If-Match", ifMatch});
    Http http = d->send("PUT", d->resolve(href), text, headers, "text/vcard; charset=utf-8");
    if (http.trouble) {
        answer.trouble = http.trouble;
    } else if (http.status == 412) {
        // A failed precondition is no Trouble: the value is empty and the flag, where given, tells
        // the caller.
        if (preconditionFailed) *preconditionFailed = true;
    } else if (http.status >= 200 && http.status < 300) {
        // The new ETag, empty where the server sends none.
        answer.value = http.etag;
    } else {
        answer.trouble = d->statusTrouble(http);
    }
    return answer;
}

Answer<bool> Client::remove(const QString& href, const QByteArray& ifMatch, bool* preconditionFailed) {
    Answer<bool> answer;
    if (preconditionFailed) *preconditionFailed = false;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    // Without an ETag the card is deleted whatever its version.
    if (!ifMatch.isEmpty()) headers.push_back({"If-Match", ifMatch});
    Http http = d->send("DELETE", d->resolve(href), {}, headers, {});
    if (http.trouble) {
        answer.trouble = http.trouble;
    } else if (http.status == 412) {
        if (preconditionFailed) *preconditionFailed = true;
    } else if ((http.status >= 200 && http.status < 300) || http.status == 404 || http.status == 410) {
        answer.value = true;
    } else {
        answer.trouble = d->statusTrouble(http);
    }
    return answer;
}

QString newCardHref(const AddressBook& book, const QString& uid) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)*$"));
    QString name = uid;
    // "urn:uuid:1234-ab" gives "1234-ab.vcf". A uid over 100 characters, or with any character
    // outside the pattern such as '@', gives instead the 64 hex digits of the SHA-256 of the whole
    // uid, prefix included.
    if (name.startsWith(QLatin1String("urn:uuid:"), Qt::CaseInsensitive)) name = name.mid(9);
    if (name.size() > 100 || !plain.match(name).hasMatch())
        name = QString::fromLatin1(QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha256).toHex());
    return collectionOf(book) + name + QStringLiteral(".vcf");
}

QByteArray certificateFingerprint(const QByteArray& der) {
    // Lower-case hex of the SHA-256 of the DER form; normalFingerprint brings a typed pin to this
    // form.
    return QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex();
}

QString fingerprintText(const QByteArray& fingerprint) {
    const QByteArray hex = normalFingerprint(fingerprint);
    QStringList pairs;
    // "abcdef" becomes "AB:CD:EF"; a lone last digit is dropped.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) pairs << QString::fromLatin1(hex.mid(i, 2)).toUpper();
    return pairs.join(':');
}

}  // namespace platform::dav

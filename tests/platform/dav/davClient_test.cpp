// The CardDAV client against a real server (Radicale, started here on a free
// local port), against a tiny server of the test's own that answers wrongly,
// and over TLS with certificates made here.

#include "platform/dav/davClient.h"

#include "phoneClient.h"
#include "radicaleServer.h"
#include "sabreServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace platform::dav;

// Builds a minimal vCard 3.0 text with CRLF line ends; the name fills both FN and the family part
// of N, and extra is spliced in just before END:VCARD, so it must carry its own trailing CRLF. For
// example, card("ann-1", "Ann") gives
// "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann-1\r\nFN:Ann\r\nN:Ann;;;;\r\nEND:VCARD\r\n".
QByteArray card(const QString& uid, const QString& name, const QString& extra = {}) {
    return QString("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%1\r\nFN:%2\r\nN:%2;;;;\r\n%3END:VCARD\r\n")
        .arg(uid, name, extra)
        .toUtf8();
}

// Returns the hrefs sorted, so comparisons ignore the order in which the server answered;
// duplicates are kept, so a doubled card would show up as a mismatch.
std::vector<QString> hrefsOf(const std::vector<Card>& cards) {
    std::vector<QString> hrefs;
    for (const Card& c : cards) hrefs.push_back(c.href);
    std::sort(hrefs.begin(), hrefs.end());
    return hrefs;
}

// One Radicale for the whole suite; each test makes a user of its own.
class DavClientTest : public ::testing::Test {
protected:
    // Starts one server for every test of the fixture; SetUp checks again that it runs before each
    // test.
    static void SetUpTestSuite() {
        server = new RadicaleServer;
        ASSERT_TRUE(server->start()) << server->error().toStdString();
    }
    // Frees the shared server after the last test; the pointer is reset so a later SetUp check
    // sees null rather than freed memory.
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    // Each test gets a fresh user name (user1, user2, …) from the static counter, so the books and
    // cards of one test never show up in another test's discovery.
    void SetUp() override {
        ASSERT_TRUE(server && server->running());
        user = QString("user%1").arg(++users);
        server->addUser(user, password);
    }

    // An empty withPassword falls back to the fixture's password, so this helper cannot log in
    // with an empty one; the last field, left empty, is the certificate fingerprint that the TLS
    // test pins.
    Login login(const QUrl& address, const QString& withPassword = {}) const {
        return Login{address, user, withPassword.isEmpty() ? password : withPassword, {}};
    }

    // Creates the collection under the current user with name as both its path segment and its
    // display name, and marks it as offering sync-collection, as the discovery test expects of
    // this server.
    AddressBook book(const QString& name) {
        QUrl url = server->makeAddressBook(user, name, name);
        return AddressBook{url, name, true, {}};
    }

    // Shared across all tests; users is never reset, so user names stay unique for the whole run.
    static inline RadicaleServer* server = nullptr;
    static inline int users = 0;
    QString user;
    // Contains a space; each successful request in the fixture shows that it reaches the server
    // intact.
    const QString password = "p4ss word";
};

// Discovery from three starting points: the server root and the principal must find both books,
// while the book's own address finds only itself.
TEST_F(DavClientTest, FindsTheBooksFromTheServerThePrincipalOrTheBookItself) {
    QUrl family = server->makeAddressBook(user, "family", "Family");
    QUrl work = server->makeAddressBook(user, "work", "Work & Clubs");
    struct Case {
        QUrl address;
        std::vector<QString> names;
    };
    // Each case pairs a starting address with the sorted display names expected; the '&' in "Work
    // & Clubs" must survive the XML escaping of the answer.
    for (const Case& c : {Case{server->url(), {"Family", "Work & Clubs"}},
                          Case{server->principalUrl(user), {"Family", "Work & Clubs"}},
                          Case{work, {"Work & Clubs"}}}) {
        Client client(login(c.address));
        Answer<std::vector<AddressBook>> found = client.discover();
        ASSERT_TRUE(found.ok()) << c.address.toString().toStdString() << ": " << found.trouble.sentence().toStdString();
        std::vector<QString> names;
        for (const AddressBook& b : found.value) {
            names.push_back(b.displayName);
            // This server advertises sync-collection on every book it serves.
            EXPECT_TRUE(b.offersSyncCollection);
            // The URL check proves the discovered addresses are exactly those the server made, not
            // only the names.
            EXPECT_TRUE(b.url == family || b.url == work) << b.url.toString().toStdString();
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names) << c.address.toString().toStdString();
    }
    // The book's own address answers at once: its one request, sent again
    // with the login the server asks for.
    Client direct(login(work));
    ASSERT_TRUE(direct.discover().ok());
    // A count of two also shows that no principal or home-set lookups follow when the start is
    // already a book.
    EXPECT_EQ(direct.requestsMade(), 2);
}

// A user without any book gets NoAddressBook from the root, and the sentence names the server's
// host and port.
TEST_F(DavClientTest, AUserWithoutBooksIsToldSo) {
    Client client(login(server->url()));
    Answer<std::vector<AddressBook>> found = client.discover();
    EXPECT_EQ(found.trouble.failure, Failure::NoAddressBook);
    EXPECT_TRUE(found.trouble.sentence().contains(server->url().authority())) << found.trouble.sentence().toStdString();
}

// One card through create, refused re-create, sync, listing, fetch, conditional update and delete;
// refused is set when the server rejects the ETag condition.
TEST_F(DavClientTest, ACardGoesThroughItsLifeWithTheConditionsOfItsEtag) {
    AddressBook b = book("cards");
    Client client(login(b.url));
    QString href = newCardHref(b, "ann-1");
    // Starts true, so the EXPECT_FALSE below proves that put cleared it.
    bool refused = true;

    // An empty ETag makes this a create-only put; the returned value is the ETag the server sent
    // back, which may be empty.
    Answer<QByteArray> sent = client.put(href, card("ann-1", "Ann"), {}, &refused);
    ASSERT_TRUE(sent.ok()) << sent.trouble.sentence().toStdString();
    EXPECT_FALSE(refused);
    // Sent as new a second time: the card exists.
    client.put(href, card("ann-1", "Ann Again"), {}, &refused);
    EXPECT_TRUE(refused);

    // An empty token asks for every card; the answer carries a token for later calls.
    Answer<Changes> all = client.changesSince(b, {});
    ASSERT_TRUE(all.ok());
    ASSERT_EQ(all.value.changed.size(), 1u);
    EXPECT_EQ(all.value.changed[0].href, href);
    QByteArray etag = all.value.changed[0].etag;
    EXPECT_FALSE(etag.isEmpty());
    // A server need not send an ETag on PUT; when it does, it must match the one the sync reports.
    if (!sent.value.isEmpty()) EXPECT_EQ(sent.value, etag);
    EXPECT_FALSE(all.value.token.isEmpty());

    Answer<std::vector<Card>> listed = client.listEtags(b);
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed.value.size(), 1u);
    EXPECT_EQ(listed.value[0].href, href);
    EXPECT_EQ(listed.value[0].etag, etag);

    // Fetch by href returns each card's text together with its ETag.
    Answer<std::vector<Card>> fetched = client.fetch(b, {href});
    ASSERT_TRUE(fetched.ok());
    ASSERT_EQ(fetched.value.size(), 1u);
    EXPECT_EQ(fetched.value[0].etag, etag);
    EXPECT_TRUE(fetched.value[0].text.contains("FN:Ann\r\n")) << fetched.value[0].text.toStdString();
    // The refused second create left the stored card untouched.
    EXPECT_FALSE(fetched.value[0].text.contains("Ann Again"));

    // Changed with a stale ETag: refused, nothing changed.
    client.put(href, card("ann-1", "Ann Stale"), "\"stale\"", &refused);
    EXPECT_TRUE(refused);
    // The current ETag satisfies the condition, so the update goes through.
    Answer<QByteArray> changed = client.put(href, card("ann-1", "Ann Changed"), etag, &refused);
    ASSERT_TRUE(changed.ok());
    EXPECT_FALSE(refused);
    EXPECT_TRUE(client.fetch(b, {href}).value.at(0).text.contains("FN:Ann Changed\r\n"));

    // After a token, one change brings that card alone.
    QString otherHref = newCardHref(b, "bob-2");
    ASSERT_TRUE(client.put(otherHref, card("bob-2", "Bob"), {}, &refused).ok());
    // A full sync here gives both a token to continue from and Bob's current ETag.
    Answer<Changes> before = client.changesSince(b, {});
    ASSERT_EQ(before.value.changed.size(), 2u);
    QByteArray bobEtag;
    for (const Card& c : before.value.changed)
        if (c.href == otherHref) bobEtag = c.etag;
    ASSERT_TRUE(client.put(otherHref, card("bob-2", "Robert"), bobEtag, &refused).ok());
    // From the earlier token only Bob's update is reported, with nothing removed.
    Answer<Changes> since = client.changesSince(b, before.value.token);
    ASSERT_TRUE(since.ok());
    EXPECT_EQ(hrefsOf(since.value.changed), std::vector<QString>{otherHref});
    EXPECT_TRUE(since.value.removed.empty());

    // Removed: first with a stale ETag (refused), then with its own.
    QByteArray annEtag = client.fetch(b, {href}).value.at(0).etag;
    // A removal with a stale ETag is refused and the card stays.
    client.remove(href, "\"stale\"", &refused);
    EXPECT_TRUE(refused);
    // The value is true once the card is gone.
    Answer<bool> removed = client.remove(href, annEtag, &refused);
    ASSERT_TRUE(removed.ok());
    EXPECT_TRUE(removed.value);
    EXPECT_FALSE(refused);
    // Continuing from since's token lists Ann only as removed.
    Answer<Changes> after = client.changesSince(b, since.value.token);
    EXPECT_TRUE(after.value.changed.empty());
    EXPECT_EQ(after.value.removed, std::vector<QString>{href});
    // A card already gone counts as removed.
    EXPECT_TRUE(client.remove(href, {}, &refused).value);
    // A card the server no longer has is left out of a fetch.
    EXPECT_TRUE(client.fetch(b, {href}).value.empty());
}

// A token the server does not know is not a failure: the answer is ok, with tokenRefused set so
// the caller can start again with an empty token.
TEST_F(DavClientTest, ATokenTheServerForgotAsksForEverything) {
    AddressBook b = book("tokens");
    Client client(login(b.url));
    Answer<Changes> changes = client.changesSince(b, "http://radicale.org/ns/sync/0123456789abcdef");
    ASSERT_TRUE(changes.ok()) << changes.trouble.sentence().toStdString();
    EXPECT_TRUE(changes.value.tokenRefused);
}

// The client brings every encoding of a name to one form, so sync, listing, fetch and the href
// that was sent all agree.
TEST_F(DavClientTest, HrefsInAnyPercentEncodingNameOneCard) {
    AddressBook b = book("names");
    Client client(login(b.url));
    bool refused = false;
    // Sent with '@' encoded; the server writes it as it likes.
    QString sent = b.url.path() + "a%40b%20c.vcf";
    ASSERT_TRUE(client.put(sent, card("ab", "A B"), {}, &refused).ok());
    ASSERT_TRUE(client.put(b.url.path() + "plain.vcf", card("plain", "Plain"), {}, &refused).ok());
    Answer<Changes> all = client.changesSince(b, {});
    ASSERT_EQ(all.value.changed.size(), 2u);
    std::vector<QString> hrefs = hrefsOf(all.value.changed);
    EXPECT_EQ(hrefs, hrefsOf(client.listEtags(b).value));
    // The form as sent, with %40, must be among the hrefs the server reports, whatever encoding
    // the server itself used.
    EXPECT_NE(std::find(hrefs.begin(), hrefs.end(), sent), hrefs.end()) << hrefs[0].toStdString();
    Answer<std::vector<Card>> fetched = client.fetch(b, hrefs);
    EXPECT_EQ(hrefsOf(fetched.value), hrefs);
    // The same card sent under '@' unencoded is the one card, not a new one.
    client.put(b.url.path() + "a@b%20c.vcf", card("ab", "A B"), {}, &refused);
    EXPECT_TRUE(refused);
}

// 230 cards, each with a note of 2000 characters, so each card is over 2000 bytes and all of them
// together come to roughly 460 KB.
TEST_F(DavClientTest, ManyCardsComeInBatchesAndABatchTooLargeInHalves) {
    AddressBook b = book("many");
    // Laid straight into the server's storage, as a big book would be.
    QString folder = server->bookFolder(user, "many");
    std::vector<QString> hrefs;
    for (int i = 0; i < 230; ++i) {
        QString uid = QString("card-%1").arg(i);
        // Written straight to the server's storage files instead of through 230 puts.
        QFile file(folder + "/" + uid + ".vcf");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(card(uid, QString("Person %1").arg(i), "NOTE:" + QString(2000, 'x') + "\r\n"));
        hrefs.push_back(newCardHref(b, uid));
    }
    Client client(login(b.url));
    // Room for a few cards an answer: each batch is split until it fits.
    client.setLimits(Limits{std::chrono::milliseconds(30000), 20000, 8});
    Answer<std::vector<Card>> fetched = client.fetch(b, hrefs);
    ASSERT_TRUE(fetched.ok()) << fetched.trouble.sentence().toStdString();
    std::sort(hrefs.begin(), hrefs.end());
    EXPECT_EQ(hrefsOf(fetched.value), hrefs);
    // Every card arrives whole, not cut at a batch boundary.
    for (const Card& c : fetched.value) EXPECT_TRUE(c.text.endsWith("END:VCARD\r\n"));

    // One card alone beyond the limit is too large.
    client.setLimits(Limits{std::chrono::milliseconds(30000), 1000, 8});
    EXPECT_EQ(client.fetch(b, {hrefs[0]}).trouble.failure, Failure::TooLarge);
}

TEST_F(DavClientTest, AWrongPasswordIsRefusedWithoutShowingIt) {
    QUrl address = server->makeAddressBook(user, "book", "Book");
    for (const QUrl& where : {server->url(), address}) {
        Client client(login(where, "wrong secret"));
        Answer<std::vector<AddressBook>> found = client.discover();
        EXPECT_EQ(found.trouble.failure, Failure::LoginRefused) << where.toString().toStdString();
        EXPECT_EQ(found.trouble.status, 401);
        QString sentence = found.trouble.sentence();
        EXPECT_TRUE(sentence.contains(QString("127.0.0.1:%1").arg(server->port()))) << sentence.toStdString();
        // The wrong password contains "secret", so this check catches it leaking into the
        // sentence.
        EXPECT_FALSE(sentence.contains("secret"));
    }
}

// The client is built, used and destroyed on a plain std::thread; found is written there and read
// only after join.
TEST_F(DavClientTest, RunsOnAThreadOfItsOwn) {
    AddressBook b = book("threaded");
    Answer<std::vector<AddressBook>> found;
    std::thread worker([&] {
        Client client(login(b.url));
        found = client.discover();
    });
    worker.join();
    ASSERT_TRUE(found.ok()) << found.trouble.sentence().toStdString();
    EXPECT_EQ(found.value.size(), 1u);
}

// A card the client writes is seen by the phone tool, and the phone's new, edited and removed
// contacts come back through changesSince.
TEST_F(DavClientTest, WhatTheClientSendsThePhoneReadsAndBack) {
    AddressBook b = book("shared");
    Client client(login(b.url));
    bool refused = false;
    ASSERT_TRUE(client.put(newCardHref(b, "from-desk"), card("from-desk", "Desk Person"), {}, &refused).ok());

    PhoneClient phone(b.url, user, password);
    ASSERT_TRUE(phone.sync()) << phone.output().toStdString();
    // Each listed line starts with the UID, a tab and the name.
    QStringList listed = phone.khardList();
    ASSERT_EQ(listed.size(), 1) << listed.join('\n').toStdString();
    EXPECT_TRUE(listed[0].startsWith("from-desk\tDesk Person")) << listed[0].toStdString();

    QString uid = phone.newContact({{"First name", "Phone"}, {"Last name", "Person"}});
    ASSERT_FALSE(uid.isEmpty()) << phone.output().toStdString();
    ASSERT_TRUE(phone.edit("from-desk", "Formatted name", "Desk Person Edited")) << phone.output().toStdString();
    ASSERT_TRUE(phone.sync()) << phone.output().toStdString();

    Answer<Changes> all = client.changesSince(b, {});
    // Two cards: the desk card and the phone's new contact.
    ASSERT_EQ(all.value.changed.size(), 2u);
    Answer<std::vector<Card>> fetched = client.fetch(b, hrefsOf(all.value.changed));
    QStringList texts;
    for (const Card& c : fetched.value) texts << QString::fromUtf8(c.text);
    EXPECT_TRUE(texts.join("").contains("UID:" + uid)) << texts.join("").toStdString();
    EXPECT_TRUE(texts.join("").contains("FN:Desk Person Edited")) << texts.join("").toStdString();

    ASSERT_TRUE(phone.remove(uid)) << phone.output().toStdString();
    ASSERT_TRUE(phone.sync()) << phone.output().toStdString();
    // Continuing from the earlier token shows only the phone's removal.
    EXPECT_EQ(client.changesSince(b, all.value.token).value.removed.size(), 1u);
}

// A server of the test's own that answers each request as told, or never.
class CannedServer {
public:
    using Answering = std::function<QByteArray(const QByteArray& path)>;
    // Listens on localhost port 0, so the system picks a free port; each accepted socket calls
    // answer on every readyRead, with the socket as context, so the connection goes away when the
    // socket does.
    explicit CannedServer(Answering answering) : m_answering(std::move(answering)) {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            }
        });
    }
    // The port comes from the listening server; "/book/" is the default path that the tests treat
    // as the book.
    QUrl url(const QString& path = "/book/") const {
        return QUrl(QString("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    int connections = 0;
    // Read by the Digest test to see which Authorization header each request carried.
    std::vector<QByteArray> heads;   // each request's line and headers

private:
    // Collects a socket's bytes until the blank line that ends the headers, then answers; any
    // request body is never looked at. The path is the second space-separated token, e.g.
    // "PROPFIND /book/ HTTP/1.1" gives "/book/".
    void answer(QTcpSocket* socket) {
        QByteArray& request = m_requests[socket];
        request += socket->readAll();
        int end = request.indexOf("\r\n\r\n");
        // Headers not complete yet: wait for more bytes.
        if (end < 0) return;
        heads.push_back(request.left(end));
        QByteArray path = request.split(' ').value(1);
        QByteArray reply = m_answering(path);
        // A null reply writes nothing and leaves the connection open, so the client either times
        // out or is stopped.
        if (reply.isNull()) return;   // silence
        socket->write(reply);
        // Closing after the reply matches the Connection: close header that http() writes.
        socket->disconnectFromHost();
    }
    QTcpServer m_server;
    Answering m_answering;
    // One buffer per socket, so requests arriving in pieces on different connections do not mix.
    std::map<QTcpSocket*, QByteArray> m_requests;
};

// Builds a whole response with an exact Content-Length; each extra header must end in CRLF. For
// example, http("404 Not Found", "") gives "HTTP/1.1 404 Not Found\r\nContent-Type:
// text/xml\r\nContent-Length: 0\r\nConnection: close\r\n\r\n".
QByteArray http(const QByteArray& statusLine, const QByteArray& body, const QByteArray& headers = {}) {
    return "HTTP/1.1 " + statusLine + "\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n" + headers + "\r\n" + body;
}

// Each broken behaviour maps to one Failure, and every sentence names the server's host and port
// without the password.
TEST(DavClientBadAnswers, EachIsSaidPlainlyNamingTheServer) {
    struct Case {
        const char* what;
        CannedServer::Answering answering;
        Failure failure;
        // A status of 0 means the status is not checked for that case.
        int status;
    };
    // A valid but empty multistatus is WebDAV with no book in it.
    const QByteArray propfindOk = "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\"/>";
    std::vector<Case> cases{
        {"not XML", [](const QByteArray&) { return http("207 Multi-Status", "\x01\x02 not xml <<<"); }, Failure::NotWebDav, 0},
        {"XML but not a multistatus", [](const QByteArray&) { return http("207 Multi-Status", "<?xml version=\"1.0\"?><html/>"); },
         Failure::NotWebDav, 0},
        {"a web page", [](const QByteArray&) { return http("200 OK", "<html><body>Hello</body></html>"); }, Failure::NotWebDav, 200},
        {"a redirect loop",
         [](const QByteArray& path) {
             // Alternates between /book/ and /other/, so the client sees the same addresses again.
             return http("301 Moved", "", "Location: " + QByteArray(path == "/book/" ? "/other/" : "/book/") + "\r\n");
         },
         Failure::RedirectLoop, 0},
        {"endless redirects",
         [](const QByteArray& path) { return http("302 Found", "", "Location: " + path + "x/\r\n"); }, Failure::RedirectLoop, 0},
        {"silence", [](const QByteArray&) { return QByteArray(); }, Failure::TimedOut, 0},
        {"an answer too large",
         [](const QByteArray&) {
             // The declared length is far beyond the 64 MiB limit set below, and only a few body
             // bytes follow.
             return QByteArray("HTTP/1.1 207 Multi-Status\r\nContent-Length: 999999999999\r\n\r\n<?xml");
         },
         Failure::TooLarge, 0},
        {"forbidden", [](const QByteArray&) { return http("403 Forbidden", ""); }, Failure::Forbidden, 403},
        {"not found", [](const QByteArray&) { return http("404 Not Found", ""); }, Failure::NotFound, 404},
        {"a server error", [](const QByteArray&) { return http("503 Unavailable", ""); }, Failure::ServerError, 503},
        {"a multistatus of no books", [&](const QByteArray&) { return http("207 Multi-Status", propfindOk); },
         Failure::NoAddressBook, 0},
    };
    // A fresh server and client for each case; the 300 ms timeout keeps the silent case short.
    for (const Case& c : cases) {
        CannedServer server(c.answering);
        Client client(Login{server.url(), "me", "pw-secret", {}});
        client.setLimits(Limits{std::chrono::milliseconds(300), 64 * 1024 * 1024, 8});
        Answer<std::vector<AddressBook>> found = client.discover();
        EXPECT_EQ(found.trouble.failure, c.failure) << c.what;
        if (c.status) EXPECT_EQ(found.trouble.status, c.status) << c.what;
        QString sentence = found.trouble.sentence();
        // The authority carries the port the system chose, so it differs from case to case.
        EXPECT_TRUE(sentence.contains(server.url().authority())) << c.what << ": " << sentence.toStdString();
        EXPECT_FALSE(sentence.contains("pw-secret")) << c.what;
    }
}

// The server always challenges with Digest: the client answers once with Digest credentials, and a
// second refusal ends it, so exactly two requests are made either way.
TEST(DavClientBadAnswers, AServerAskingForDigestGetsTheLoginOnceThenItsRefusalStands) {
    const QByteArray multistatus = "<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\"><response><href>/book/</href>"
                                   "<propstat><prop><resourcetype><collection/><addressbook xmlns=\"urn:ietf:params:xml:ns:carddav\"/>"
                                   "</resourcetype></prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>";
    const QByteArray challenge = "WWW-Authenticate: Digest realm=\"dav\", nonce=\"abc\", qop=\"auth\"\r\n";
    for (bool accepts : {true, false}) {
        // The lambda is built before the server exists, so it reaches the server through this
        // pointer, which is set before any request can arrive.
        CannedServer* serverSeen = nullptr;
        CannedServer server([&](const QByteArray&) {
            // heads.back() is the head of the request being answered, because answer stores it
            // before calling back.
            bool digest = serverSeen->heads.back().contains("Authorization: Digest username=\"me\"");
            return digest && accepts ? http("207 Multi-Status", multistatus) : http("401 Unauthorized", "", challenge);
        });
        serverSeen = &server;
        Client client(Login{server.url(), "me", "pw", {}});
        Answer<std::vector<AddressBook>> found = client.discover();
        if (accepts) {
            ASSERT_TRUE(found.ok()) << found.trouble.sentence().toStdString();
            EXPECT_EQ(found.value.size(), 1u);
        } else {
            EXPECT_EQ(found.trouble.failure, Failure::LoginRefused);
        }
        // The first request goes without login and the second with Digest; a second 401 brings no
        // third request.
        ASSERT_EQ(server.heads.size(), 2u);
        EXPECT_EQ(client.requestsMade(), 2);
        // No login of another scheme before the server asks.
        EXPECT_FALSE(server.heads[0].contains("Authorization")) << server.heads[0].toStdString();
        // Digest sends a hash, so the password never appears in the clear.
        EXPECT_FALSE(server.heads[1].contains("pw")) << server.heads[1].toStdString();
    }
}

// sabre/dav asks for HTTP Digest: a card's whole life with it, then a wrong
// password said once.
TEST(DavClientDigest, SabreDavsDigestLoginServesEveryRequestAndAWrongPasswordIsRefused) {
    // This server asks for HTTP Digest, with user ann and password secret.
    SabreServer server("ann", "secret");
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    // Discovery starts from the server's root, not from the book.
    Client client(Login{server.bookUrl().resolved(QUrl("/")), "ann", "secret", {}});
    Answer<std::vector<AddressBook>> found = client.discover();
    ASSERT_TRUE(found.ok()) << found.trouble.sentence().toStdString();
    ASSERT_EQ(found.value.size(), 1u);
    const AddressBook& b = found.value.front();
    // This book offers no sync-collection, so the card is checked through listEtags instead of
    // changesSince.
    EXPECT_FALSE(b.offersSyncCollection);
    const QString href = newCardHref(b, "ann-1");
    bool failed = true;
    Answer<QByteArray> put = client.put(href, card("ann-1", "Ann Lee"), {}, &failed);
    ASSERT_TRUE(put.ok()) << put.trouble.sentence().toStdString();
    EXPECT_FALSE(failed);
    Answer<std::vector<Card>> listed = client.listEtags(b);
    ASSERT_TRUE(listed.ok()) << listed.trouble.sentence().toStdString();
    ASSERT_EQ(hrefsOf(listed.value), std::vector<QString>{href});
    Answer<std::vector<Card>> fetched = client.fetch(b, {href});
    ASSERT_TRUE(fetched.ok()) << fetched.trouble.sentence().toStdString();
    ASSERT_EQ(fetched.value.size(), 1u);
    EXPECT_TRUE(fetched.value[0].text.contains("FN:Ann Lee"));
    // The removal is made conditional on the ETag from the listing.
    Answer<bool> removed = client.remove(href, listed.value[0].etag, &failed);
    ASSERT_TRUE(removed.ok()) << removed.trouble.sentence().toStdString();
    EXPECT_TRUE(client.listEtags(b).value.empty());

    // A wrong password at the book makes two requests and then stops, without the password in the
    // sentence.
    Client wrong(Login{server.bookUrl(), "ann", "wrong secret", {}});
    Answer<std::vector<AddressBook>> refused = wrong.discover();
    EXPECT_EQ(refused.trouble.failure, Failure::LoginRefused);
    EXPECT_EQ(wrong.requestsMade(), 2);
    EXPECT_FALSE(refused.trouble.sentence().contains("secret"));
}

// The server never answers; setting the flag after 100 ms ends discover with Stopped. The timer
// can fire only if this thread's events are processed while discover waits.
TEST(DavClientBadAnswers, AStopEndsAWaitingRequest) {
    CannedServer server([](const QByteArray&) { return QByteArray(); });
    std::atomic_bool stop = false;
    Client client(Login{server.url(), "me", "pw", {}}, &stop);
    QTimer::singleShot(100, [&] { stop = true; });
    EXPECT_EQ(client.discover().trouble.failure, Failure::Stopped);
}

// The server is started, given a user and a book, then stopped, so its port refuses connections
// and the default limits give Unreachable without a wait.
TEST(DavClientBadAnswers, AServerNotRunningIsUnreachable) {
    RadicaleServer gone;
    ASSERT_TRUE(gone.start()) << gone.error().toStdString();
    gone.addUser("me", "pw");
    QUrl address = gone.makeAddressBook("me", "book", "Book");
    gone.stop();
    // Unreachable, not waited out: the default limits, no timeout of the test's.
    Client client(Login{address, "me", "pw", {}});
    Answer<std::vector<AddressBook>> found = client.discover();
    EXPECT_EQ(found.trouble.failure, Failure::Unreachable);
    EXPECT_TRUE(found.trouble.sentence().contains(address.authority())) << found.trouble.sentence().toStdString();
}

// Plain http to anything but this computer is refused before any request, including a LAN address
// and a name that merely begins with "localhost".
TEST(DavClientBadAnswers, PlainHttpGoesOnlyToThisComputer) {
    for (const char* address : {"http://example.org/dav/", "http://192.168.1.10:5232/", "http://localhost.example.org/"}) {
        Client client(Login{QUrl(address), "me", "pw", {}});
        Answer<std::vector<AddressBook>> found = client.discover();
        EXPECT_EQ(found.trouble.failure, Failure::PlainHttpRefused) << address;
        EXPECT_EQ(client.requestsMade(), 0) << address;
        EXPECT_TRUE(found.trouble.sentence().contains(QUrl(address).authority())) << found.trouble.sentence().toStdString();
    }
    // Nor through a redirect from this computer.
    CannedServer server([](const QByteArray&) { return http("301 Moved", "", "Location: http://example.org/\r\n"); });
    Client client(Login{server.url(), "me", "pw", {}});
    EXPECT_EQ(client.discover().trouble.failure, Failure::PlainHttpRefused);
    EXPECT_EQ(client.requestsMade(), 1);
}

// Two certificates made here: the first, unpinned, is refused with its fingerprint reported;
// pinned, it works; after a restart with the second, the pin to the first gives
// CertificateChanged, reporting the second's fingerprint.
TEST(DavClientTls, AnUnverifiedCertificateIsRefusedThenTrustedOncePinnedAndRefusedWhenItChanges) {
    QTemporaryDir folder;
    TestCertificate first = makeTestCertificate(folder.path(), "first");
    TestCertificate second = makeTestCertificate(folder.path(), "second");
    ASSERT_FALSE(first.fingerprint.isEmpty());
    ASSERT_FALSE(second.fingerprint.isEmpty());
    RadicaleServer server;
    server.useTls(first);
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    server.addUser("me", "pw");
    QUrl address = server.makeAddressBook("me", "book", "Book");
    ASSERT_EQ(address.scheme(), "https");

    Client refused(Login{address, "me", "pw", {}});
    Answer<std::vector<AddressBook>> answer = refused.discover();
    EXPECT_EQ(answer.trouble.failure, Failure::CertificateRefused);
    // The reported fingerprint is what a caller would pin, as the next client does.
    EXPECT_EQ(answer.trouble.certificateFingerprint, first.fingerprint);
    EXPECT_TRUE(answer.trouble.sentence().contains(address.authority()));

    Client pinned(Login{address, "me", "pw", first.fingerprint});
    answer = pinned.discover();
    ASSERT_TRUE(answer.ok()) << answer.trouble.sentence().toStdString();
    EXPECT_EQ(answer.value.size(), 1u);

    server.stop();
    server.useTls(second);
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    // The restarted server may listen on another port, so the address follows it.
    address.setPort(server.port());
    Client changed(Login{address, "me", "pw", first.fingerprint});
    answer = changed.discover();
    EXPECT_EQ(answer.trouble.failure, Failure::CertificateChanged);
    EXPECT_EQ(answer.trouble.certificateFingerprint, second.fingerprint);
}

// One answer mixes encodings: the collection itself without a trailing slash, a raw '@' and space,
// lowercase escapes, and an absolute URL for a removed card. The client drops the collection
// entry, writes '@' as %40 and the space as %20, upper-cases escapes and turns the absolute
// "/book/%79.vcf" into "/book/y.vcf".
TEST(DavClientHrefs, EachServersEncodingGivesTheOneForm) {
    // Capturing server inside its own constructor argument works because the lambda runs only once
    // requests arrive, after construction.
    CannedServer server([&server](const QByteArray&) {
        return http("207 Multi-Status",
                    "<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\">"
                    "<response><href>/book</href><propstat><prop><getetag>\"c\"</getetag></prop>"
                    "<status>HTTP/1.1 200 OK</status></propstat></response>"
                    "<response><href>/book/a@b c.vcf</href><propstat><prop><getetag>\"1\"</getetag></prop>"
                    "<status>HTTP/1.1 200 OK</status></propstat></response>"
                    "<response><href>/book/x%2a%c3%bc.vcf</href><propstat><prop><getetag>\"2\"</getetag></prop>"
                    "<status>HTTP/1.1 200 OK</status></propstat></response>"
                    "<response><href>" + server.url("/book/%79.vcf").toString().toUtf8() +
                        "</href><status>HTTP/1.1 404 Not Found</status></response>"
                        "<sync-token>t2</sync-token></multistatus>");
    });
    AddressBook book{server.url(), "Book", true, {}};
    Client client(Login{book.url, "me", "pw", {}});
    // The canned server ignores the token it is sent.
    Answer<Changes> changes = client.changesSince(book, "t1");
    ASSERT_TRUE(changes.ok()) << changes.trouble.sentence().toStdString();
    EXPECT_EQ(hrefsOf(changes.value.changed), (std::vector<QString>{"/book/a%40b%20c.vcf", "/book/x%2A%C3%BC.vcf"}));
    EXPECT_EQ(changes.value.removed, std::vector<QString>{"/book/y.vcf"});
    EXPECT_EQ(changes.value.token, "t2");
}

// A response that names no card, or a card outside the book (another
// collection, a collection inside the book, another host): the whole answer
// is refused, whichever request it answers.
TEST(DavClientHrefs, AnAnswerNamingACardOutsideTheBookIsRefused) {
    // The second response carries a foreign href (another port, another host, outside the book, in
    // a nested collection) or one that is missing or blank.
    const std::pair<QByteArray, Failure> cases[] = {
        {"<href>http://127.0.0.1:1/book/y.vcf</href>", Failure::CardOutsideBook},
        {"<href>http://elsewhere.example/book/y.vcf</href>", Failure::CardOutsideBook},
        {"<href>../other/x.vcf</href>", Failure::CardOutsideBook},
        {"<href>/book/inner/x.vcf</href>", Failure::CardOutsideBook},
        {"", Failure::CardWithoutHref},
        {"<href> </href>", Failure::CardWithoutHref},
    };
    // The same bad answer is given to all three calls; each must fail with the same Failure, and
    // fetch keeps none of the cards, not even the good first one.
    for (const auto& [href, failure] : cases) {
        CannedServer server([&href](const QByteArray&) {
            return http("207 Multi-Status",
                        "<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\">"
                        "<response><href>/book/a.vcf</href><propstat><prop><getetag>\"1\"</getetag>"
                        "<C:address-data>BEGIN:VCARD\nVERSION:3.0\nFN:A\nEND:VCARD\n</C:address-data></prop>"
                        "<status>HTTP/1.1 200 OK</status></propstat></response>"
                        "<response>" + href + "<propstat><prop><getetag>\"2\"</getetag>"
                        "<C:address-data>BEGIN:VCARD\nVERSION:3.0\nFN:B\nEND:VCARD\n</C:address-data></prop>"
                        "<status>HTTP/1.1 200 OK</status></propstat></response>"
                        "<sync-token>t2</sync-token></multistatus>");
        });
        AddressBook book{server.url(), "Book", true, {}};
        Client client(Login{book.url, "me", "pw", {}});
        EXPECT_EQ(client.changesSince(book, "t1").trouble.failure, failure) << href.constData();
        EXPECT_EQ(client.listEtags(book).trouble.failure, failure) << href.constData();
        const auto fetched = client.fetch(book, {"/book/a.vcf", "/book/b.vcf"});
        EXPECT_EQ(fetched.trouble.failure, failure) << href.constData();
        EXPECT_TRUE(fetched.value.empty());
    }
}

TEST(DavClientHrefs, ChangesAnsweredInPartsAreAskedOnToTheEnd) {
    // RFC 6578's truncation: 507 on the collection, then the rest from the
    // part's token; a card changed in the first part and removed in the next
    // is removed.
    int asked = 0;
    // The first answer lists a and b as changed, a 507 on the collection and token part1; the
    // second lists b as removed, c as changed and token end.
    CannedServer server([&](const QByteArray&) {
        auto response = [](const QByteArray& href, const QByteArray& inside) {
            return "<response><href>" + href + "</href>" + inside + "</response>";
        };
        QByteArray found = "<propstat><prop><getetag>\"e\"</getetag></prop><status>HTTP/1.1 200 OK</status></propstat>";
        QByteArray part = ++asked == 1 ? response("/book/a.vcf", found) + response("/book/b.vcf", found) +
                                             response("/book/", "<status>HTTP/1.1 507 Insufficient Storage</status>") +
                                             "<sync-token>part1</sync-token>"
                                       : response("/book/b.vcf", "<status>HTTP/1.1 404 Not Found</status>") +
                                             response("/book/c.vcf", found) + "<sync-token>end</sync-token>";
        return http("207 Multi-Status", "<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\">" + part + "</multistatus>");
    });
    AddressBook book{server.url(), "Book", true, {}};
    Client client(Login{book.url, "me", "pw", {}});
    // From an empty token the client makes two requests and merges them, moving b from changed to
    // removed.
    Answer<Changes> changes = client.changesSince(book, {});
    ASSERT_TRUE(changes.ok()) << changes.trouble.sentence().toStdString();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(hrefsOf(changes.value.changed), (std::vector<QString>{"/book/a.vcf", "/book/c.vcf"}));
    EXPECT_EQ(changes.value.removed, std::vector<QString>{"/book/b.vcf"});
    EXPECT_EQ(changes.value.token, "end");
}

// newCardHref gives every UID, hostile or empty, a name directly under the book's path that ends
// in .vcf and holds no '/', '%' or '\\', nor starts with a dot.
TEST(DavCardHref, AnyUidMakesANameInsideTheBook) {
    AddressBook b{QUrl("https://dav.example.org/u/my%20book/"), "My book", true, {}};
    for (const QString& uid : QStringList{"../../etc/passwd", "a/b", "%2F..%2Fx", "..", ".hidden", "", "a%00b", "x\\..\\y", "c?d#e",
                        "Ünïcode", QString(500, 'a')}) {
        QString href = newCardHref(b, uid);
        ASSERT_TRUE(href.startsWith("/u/my%20book/")) << href.toStdString();
        // The name is whatever follows the book's still-encoded path.
        QString name = href.mid(QString("/u/my%20book/").size());
        EXPECT_TRUE(name.endsWith(".vcf")) << name.toStdString();
        EXPECT_FALSE(name.contains('/') || name.contains('%') || name.contains('\\') || name.startsWith('.'))
            << uid.toStdString() << " -> " << name.toStdString();
        // Resolving the href against the book gives the same path as the book's path plus the
        // decoded name, so no name climbs out of the book.
        EXPECT_EQ(b.url.resolved(QUrl(href)).path(), QUrl(b.url.path() + QUrl::fromPercentEncoding(name.toUtf8())).path());
    }
    // Plain UIDs stay readable; distinct ones stay distinct.
    EXPECT_EQ(newCardHref(b, "6f1c-22.ab_c"), "/u/my%20book/6f1c-22.ab_c.vcf");
    // The "urn:uuid:" prefix is dropped from the name.
    EXPECT_EQ(newCardHref(b, "urn:uuid:6f1c-22"), "/u/my%20book/6f1c-22.vcf");
    // UIDs that differ only in characters that must be replaced still get different hrefs.
    EXPECT_NE(newCardHref(b, "a/b"), newCardHref(b, "a/c"));
}

}  // namespace

/*
 * Runs the program's --sync command line against a test server and checks its exit code, what it
 * prints and what it leaves in the book. A good run reports its counts and how long it took; each
 * failing run, from a wrong password, an answer that is not WebDAV, a redirect loop, a stopped
 * server or a refused certificate, must exit refused, name the server and change nobody here.
 * Before each run the fixture stores the account in the book's file and keeps its password, and
 * drops the password afterwards.
 */
#include "syncFixture.h"

#include "keyringSession.h"
#include "shell/commandLine.h"
#include "sync/syncAccount.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QTextStream>

namespace {

// A server on this computer that answers every request with the same bytes.
class SameAnswer {
public:
    // Listens on a free port of the loopback address; when a request's data arrive they are read
    // and thrown away, the fixed bytes are written and the connection is closed, so every request
    // gets the same answer.
    explicit SameAnswer(QByteArray answer) {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this, answer] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, answer] {
                    socket->readAll();
                    socket->write(answer);
                    socket->disconnectFromHost();
                });
        });
    }
    // The path is shaped like an address book, so the sync asks this server as it would a real
    // one.
    QUrl url() const { return QUrl(QString("http://127.0.0.1:%1/ann/contacts/").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
};

}  // namespace

class SyncCommandTest : public SyncTest {
protected:
    // Both streams are cleared first, so each check sees only this run's words; the lock file is
    // in the temporary folder.
    int run() {
        output.clear();
        errors.clear();
        QTextStream out(&output), err(&errors);
        return shell::runCommandLine(folder.path(), {"Almanor", "--sync"}, out, err, folder.file("lock"));
    }
    // Address and book URL are the same, and no certificate is pinned.
    cardSync::Account accountAt(const QUrl& bookUrl) const {
        cardSync::Account a;
        a.address = bookUrl.toString();
        a.user = "ann";
        a.bookUrl = bookUrl.toString();
        a.bookName = "Contacts";
        return a;
    }
    // Storing replaces any earlier account, so each case in a loop runs with its own.
    void setUpAccount(const QUrl& bookUrl, const QString& password) {
        const cardSync::Account account = accountAt(bookUrl);
        cardSync::storeAccount(*folder.open(), account);
        cardSync::keepPassword(account, password);
    }
    QString output, errors;
};

TEST_F(SyncCommandTest, SaysWhatItDidAndHowLongItTook) {
    ASSERT_TRUE(KeyringSession::useInThisProcess().started());
    // Before an account exists the command refuses.
    EXPECT_EQ(run(), shell::kRefused);
    EXPECT_TRUE(errors.contains("No account is set up")) << errors.toStdString();

    folder.addPerson("Ann", "Lee");
    putOnServer("cy.vcf", card("cy-1", "Cy", "Doe"));
    setUpAccount(book, "secret");
    EXPECT_EQ(run(), shell::kDone) << errors.toStdString();
    EXPECT_TRUE(output.contains("Here: 1 added, 0 changed, 0 removed.")) << output.toStdString();
    EXPECT_TRUE(output.contains("On the server: 1 sent new, 0 changed, 0 removed.")) << output.toStdString();
    // The duration is given with two decimals, as in "The sync took 0.42 s.".
    EXPECT_TRUE(output.contains(QRegularExpression("The sync took \\d+\\.\\d\\d s\\."))) << output.toStdString();
    cardSync::dropPassword(accountAt(book));
}

// Each failure: exit 1, a sentence naming the server, and nobody changed here.
TEST_F(SyncCommandTest, AFailureSaysWhyAndChangesNobody) {
    ASSERT_TRUE(KeyringSession::useInThisProcess().started());
    folder.addPerson("Ann", "Lee");
    putOnServer("cy.vcf", card("cy-1", "Cy", "Doe"));
    // A 207 status whose body is not XML.
    SameAnswer garbage("HTTP/1.1 207 Multi-Status\r\nContent-Length: 9\r\nConnection: close\r\n\r\n\x01\x02<<< ?!");
    // The answer sends the client back to the same path, so following redirects never ends.
    SameAnswer loop("HTTP/1.1 301 Moved\r\nLocation: /ann/contacts/\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    struct Case {
        const char* what;
        QUrl bookUrl;
        QString password;
        bool stopServer = false;
    };
    const Case cases[] = {
        {"a wrong password", book, "not-the-password"},
        {"an answer that is not WebDAV", garbage.url(), "secret"},
        {"a redirect loop", loop.url(), "secret"},
        {"the server stopped", book, "secret", true},
    };
    for (const Case& c : cases) {
        // The stopped server stays stopped, so this case has to be the last.
        if (c.stopServer) server.stop();
        setUpAccount(c.bookUrl, c.password);
        EXPECT_EQ(run(), shell::kRefused) << c.what;
        // The error must name the book's host and port.
        EXPECT_TRUE(errors.contains(c.bookUrl.authority())) << c.what << ": " << errors.toStdString();
        // The password must appear in neither stream.
        EXPECT_FALSE(errors.contains(c.password) || output.contains(c.password)) << c.what;
        EXPECT_EQ(namesHere(), QStringList({"Ann Lee"})) << c.what;
        auto db = folder.open();
        // No SyncedCards table: the failed run did not start recording synced cards here.
        EXPECT_EQ(db->scalar("SELECT count(*) FROM sqlite_master WHERE name = 'SyncedCards'").toInt(), 0) << c.what;
        cardSync::dropPassword(accountAt(c.bookUrl));
    }
}

// A certificate that does not verify, or another than the one trusted: the
// refusal says where it can be trusted.
TEST_F(SyncCommandTest, ACertificateRefusedSaysWhereToTrustIt) {
    ASSERT_TRUE(KeyringSession::useInThisProcess().started());
    QTemporaryDir certificates;
    const TestCertificate first = makeTestCertificate(certificates.path(), "first");
    const TestCertificate second = makeTestCertificate(certificates.path(), "second");
    ASSERT_FALSE(second.fingerprint.isEmpty());
    server.stop();
    // The server comes back serving the second certificate over TLS, on the same port, so only the
    // scheme of the book URL changes.
    server.useTls(second);
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    QUrl tls = book;
    tls.setScheme("https");
    // First with no certificate pinned, then pinned to the first: either way the server's second
    // certificate is refused, and the error shows its fingerprint.
    for (const QByteArray& pinned : {QByteArray(), first.fingerprint}) {
        cardSync::Account account = accountAt(tls);
        account.pinnedCertificate = pinned;
        cardSync::storeAccount(*folder.open(), account);
        cardSync::keepPassword(account, "secret");
        EXPECT_EQ(run(), shell::kRefused);
        EXPECT_TRUE(errors.contains(platform::dav::fingerprintText(second.fingerprint))) << errors.toStdString();
        // The refusal ends with where the user can trust the certificate, then a newline.
        EXPECT_TRUE(errors.endsWith("To trust it, use Database > Sync with a server\u2026\n")) << errors.toStdString();
        cardSync::dropPassword(account);
    }
}

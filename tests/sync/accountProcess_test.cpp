// --add-account, --sync and --remove-account run as the user runs them: the
// built program in a home of its own, the password on standard input, a
// keyring (or none) in a D-Bus session of the test's own, Radicale beside.

#include "keyringSession.h"
#include "platform/dav/davClient.h"
#include "programfolder.h"
#include "radicaleServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A password unlikely to appear anywhere by chance, so finding its bytes in a file means the
// program wrote it there. It is Latin-1: it is turned into a QString with fromLatin1 and compared
// back through toLatin1.
const QByteArray kPassword = "Pa55-word-only-in-the-keyring";

// One run of the program: its exit code, which is -1 when it did not exit normally, and its two
// outputs decoded as UTF-8.
struct Ran {
    int code = -1;
    QString out, err;
};

class AccountProcessTest : public ::testing::Test {
protected:
    // Every test starts with a Radicale where ann logs in with kPassword. SetUp stops the test if
    // the server cannot start.
    void SetUp() override {
        server.addUser("ann", QString::fromLatin1(kPassword));
        ASSERT_TRUE(server.start()) << server.error().toStdString();
    }

    // The built program copied into the session's home, as an installed one.
    void install(const KeyringSession& session) {
        ASSERT_TRUE(session.started()) << session.error().toStdString();
        m_program = session.home() + "/Kinfolio";
        // Each session's home gets its own copy of the built program folder, and cp must exit 0.
        ASSERT_EQ(QProcess::execute("cp", {"-r", KINFOLIO_PROGRAM_DIR, m_program}), 0);
    }

    // Runs Almanor with the session's environment, its state kept under the session's home and
    // with the offscreen platform, so it needs no display.
    Ran run(const KeyringSession& session, const QStringList& args, const QByteArray& input = {}) {
        QProcess almanor;
        QProcessEnvironment env = session.environment();
        env.insert("XDG_STATE_HOME", session.home() + "/.local/state");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        almanor.setProcessEnvironment(env);
        almanor.start(m_program + "/Almanor", args);
        almanor.write(input);
        // Closing standard input after the optional password lets a read of it end at end of file
        // instead of waiting. With empty input, the program sees no password at all.
        almanor.closeWriteChannel();
        Ran ran;
        // A run still going after two minutes is killed. Its exit status is then not normal, so
        // code becomes -1.
        if (!almanor.waitForFinished(120000)) {
            almanor.kill();
            almanor.waitForFinished();
        }
        ran.code = almanor.exitStatus() == QProcess::NormalExit ? almanor.exitCode() : -1;
        ran.out = QString::fromUtf8(almanor.readAllStandardOutput());
        ran.err = QString::fromUtf8(almanor.readAllStandardError());
        return ran;
    }

    // The files under the home, the keyring's own left out, that hold the
    // password (the database among them).
    static QStringList holdingThePassword(const KeyringSession& session) {
        QStringList found;
        // Hidden is needed so that dot folders such as .local are searched, where the database and
        // state live.
        QDirIterator it(session.home(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The keyring's own files are the one place the password is meant to be, so they are
            // skipped.
            if (path.startsWith(session.home() + "/.local/share/keyrings/")) continue;
            QFile file(path);
            // A file that cannot be opened is passed over. Any other file is searched over all its
            // bytes for the raw password.
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(kPassword)) found << path;
        }
        return found;
    }

    RadicaleServer server;
    QString m_program;
};

}  // namespace

TEST_F(AccountProcessTest, AddAccountKeepsThePasswordInTheKeyringOnlyAndRemoveAccountTakesItOut) {
    server.makeAddressBook("ann", "contacts", "Contacts");
    KeyringSession session;
    install(session);
    const QString address = server.url().toString();

    // The password goes in on standard input with a newline, as typed at a prompt.
    const Ran added = run(session, {"--add-account", address, "--user", "ann"}, kPassword + "\n");
    EXPECT_EQ(added.code, 0) << added.err.toStdString();
    EXPECT_TRUE(added.out.startsWith(QStringLiteral("Kinfolio syncs with the address book Contacts of ann at %1.\n")
                                         .arg(server.url().authority())))
        << added.out.toStdString();
    // Neither output may echo the password back.
    EXPECT_FALSE((added.out + added.err).contains(QString::fromLatin1(kPassword)));
    EXPECT_EQ(session.lookup({"server", address, "user", "ann"}).toLatin1(), kPassword);

    // The next sync finds the password in the keyring: nothing is asked.
    const Ran synced = run(session, {"--sync"});
    EXPECT_EQ(synced.code, 0) << synced.err.toStdString();
    // After a sync, no file outside the keyring holds the password, the database included.
    EXPECT_EQ(holdingThePassword(session), QStringList());

    const Ran removed = run(session, {"--remove-account"});
    EXPECT_EQ(removed.code, 0) << removed.err.toStdString();
    EXPECT_EQ(session.lookup({"server", address, "user", "ann"}), QString());
    // With the account gone, --sync exits 1.
    EXPECT_EQ(run(session, {"--sync"}).code, 1);
}

TEST_F(AccountProcessTest, WithoutAKeyringThePasswordIsUsedForTheRunAndKeptNowhere) {
    server.makeAddressBook("ann", "contacts", "Contacts");
    KeyringSession session(KeyringSession::Kind::NoKeyring);
    install(session);
    const Ran added = run(session, {"--add-account", server.url().toString(), "--user", "ann"}, kPassword + "\n");
    EXPECT_EQ(added.code, 0) << added.err.toStdString();
    // Without a keyring, add-account still succeeds with exit 0 and says on standard error that
    // the password was not kept.
    EXPECT_TRUE(added.err.contains("No keyring is running on this desktop, so the password was not kept"))
        << added.err.toStdString();
    // --sync asks for it again.
    EXPECT_EQ(run(session, {"--sync"}, kPassword + "\n").code, 0);
    // Even after it was given twice, the password is in no file under the home.
    EXPECT_EQ(holdingThePassword(session), QStringList());
}

TEST_F(AccountProcessTest, SeveralAddressBooksAreListedUnlessOneIsNamed) {
    server.makeAddressBook("ann", "family", "Family");
    server.makeAddressBook("ann", "work", "Work");
    KeyringSession session;
    install(session);
    const QStringList add{"--add-account", server.url().toString(), "--user", "ann"};
    const Ran listed = run(session, add, kPassword + "\n");
    // Two books and none named: exit 2, both display names listed, and nothing set up.
    EXPECT_EQ(listed.code, 2);
    EXPECT_EQ(listed.err, QStringLiteral("The server %1 has several address books: Family, Work. Choose the one to "
                                         "sync. Name it with --address-book NAME. No account was set up.\n")
                              .arg(server.url().authority()));
    // A name that matches no book is also exit 2.
    EXPECT_EQ(run(session, add + QStringList{"--address-book", "Holidays"}, kPassword + "\n").code, 2);
    // The lower-case name of the book made as work/Work is accepted, and the output names it Work.
    const Ran named = run(session, add + QStringList{"--address-book", "work"}, kPassword + "\n");
    EXPECT_EQ(named.code, 0) << named.err.toStdString();
    EXPECT_TRUE(named.out.contains("address book Work")) << named.out.toStdString();

    // A wrong password makes exit 1, and the error names the server's host and port.
    const Ran wrong = run(session, {"--add-account", server.url().toString(), "--user", "ann"}, "not it\n");
    EXPECT_EQ(wrong.code, 1);
    EXPECT_TRUE(wrong.err.contains(server.url().authority())) << wrong.err.toStdString();
    // Without the password on standard input, --add-account is a usage error (2) even though the
    // arguments are right.
    EXPECT_EQ(run(session, add).code, 2) << "no password on standard input";
}

// A login written in the address is refused before anything is stored or
// sent; without a keyring, --sync sends no empty password.
TEST_F(AccountProcessTest, ALoginInTheAddressIsRefusedAndAnEmptyPasswordSendsNothing) {
    server.makeAddressBook("ann", "contacts", "Contacts");
    KeyringSession session(KeyringSession::Kind::NoKeyring);
    install(session);
    // A port that nobody serves: if the program tried the typed address, a connection would be
    // pending there. waitForNewConnection(0) checks this without waiting.
    QTcpServer listening;
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost, 0));
    // Both forms are refused: with a user and a password, and with a user alone.
    for (const QString& typed : {QString("http://ann:%1@127.0.0.1:%2/").arg(kPassword).arg(listening.serverPort()),
                                 QString("http://ann@127.0.0.1:%1/").arg(listening.serverPort())}) {
        const Ran refused = run(session, {"--add-account", typed, "--user", "ann"}, "wrong\n");
        EXPECT_EQ(refused.code, 2) << typed.toStdString();
        EXPECT_EQ(refused.err, "Give the user name with --user and the password on standard input, not in the address.\n");
        EXPECT_EQ(refused.out, "");
        EXPECT_FALSE(listening.waitForNewConnection(0)) << typed.toStdString();
        EXPECT_EQ(holdingThePassword(session), QStringList());
        // Nothing was stored, so --sync still finds no account.
        EXPECT_TRUE(run(session, {"--sync"}).err.startsWith("No account is set up"));
    }

    const Ran added = run(session, {"--add-account", server.url().toString(), "--user", "ann"}, kPassword + "\n");
    ASSERT_EQ(added.code, 0) << added.err.toStdString();
    // An empty line and no input at all both count as no password given.
    for (const QByteArray& input : {QByteArray("\n"), QByteArray()}) {
        const Ran synced = run(session, {"--sync"}, input);
        EXPECT_EQ(synced.code, 1) << synced.err.toStdString();
        EXPECT_TRUE(synced.err.endsWith("No keyring holds the password and none was given. Nothing was synced.\n"))
            << synced.err.toStdString();
        // No "refused" in the error: no login was tried against the server.
        EXPECT_FALSE(synced.err.contains("refused")) << synced.err.toStdString();
    }
}

TEST_F(AccountProcessTest, ACertificateThatDoesNotVerifyIsRefusedSayingWhereToTrustIt) {
    QTemporaryDir certificates;
    // The certificate is made for the test only, so the installed program does not verify it.
    const TestCertificate certificate = makeTestCertificate(certificates.path(), "server");
    ASSERT_FALSE(certificate.fingerprint.isEmpty());
    // The plain server started in SetUp is stopped before TLS is switched on, and the book is made
    // only after the restart.
    server.stop();
    server.useTls(certificate);
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    server.makeAddressBook("ann", "contacts", "Contacts");
    KeyringSession session;
    install(session);
    const Ran refused = run(session, {"--add-account", server.url().toString(), "--user", "ann"}, kPassword + "\n");
    EXPECT_EQ(refused.code, 1);
    // The error shows the certificate's fingerprint in the form fingerprintText gives, so the user
    // can compare it before trusting it.
    EXPECT_TRUE(refused.err.contains(platform::dav::fingerprintText(certificate.fingerprint))) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.endsWith("No account was set up. To trust it, use Database > Sync with a server\u2026\n"))
        << refused.err.toStdString();
}

// The keyring room against a real Secret Service: gnome-keyring in a D-Bus
// session of the test's own.

#include "platform/keyring/keyring.h"

#include "keyringSession.h"
#include "programfolder.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::keyring::Status;

namespace {

class KeyringTest : public ::testing::Test {
protected:
    void SetUp() override {
        KeyringSession& session = KeyringSession::useInThisProcess();
        ASSERT_TRUE(session.started()) << session.error().toStdString();
    }
    // Reads the item through the session itself rather than through platform::keyring, matching on
    // the "server" and "user" attributes; the test expects an empty QString once no item matches.
    QString lookedUp(const QString& server, const QString& user) {
        return KeyringSession::useInThisProcess().lookup({"server", server, "user", user});
    }
};

}  // namespace

TEST_F(KeyringTest, StoresFindsReplacesAndRemovesAPasswordPerServerAndUser) {
    const QString server = QStringLiteral("https://dav.example.test/");
    EXPECT_EQ(platform::keyring::storePassword(server, "ann", "first secret"), Status::Stored);
    EXPECT_EQ(platform::keyring::storePassword(server, "bob", "bob's"), Status::Stored);
    // Storing again for ann with the same server replaces her first secret, and the é checks that
    // non-ASCII text comes back unchanged.
    EXPECT_EQ(platform::keyring::storePassword(server, "ann", "second secret \u00e9"), Status::Stored);

    QString found;
    EXPECT_EQ(platform::keyring::lookupPassword(server, "ann", &found), Status::Stored);
    EXPECT_EQ(found, QStringLiteral("second secret \u00e9"));
    // Another program reads the same item from the keyring.
    EXPECT_EQ(lookedUp(server, "ann"), QStringLiteral("second secret \u00e9"));
    EXPECT_EQ(platform::keyring::lookupPassword("https://other.example.test/", "ann", &found), Status::NotFound);

    // removePassword answers Stored when it removed an item, and NotFound when called again with
    // nothing left to remove.
    EXPECT_EQ(platform::keyring::removePassword(server, "ann"), Status::Stored);
    EXPECT_EQ(platform::keyring::lookupPassword(server, "ann", &found), Status::NotFound);
    EXPECT_EQ(lookedUp(server, "ann"), QString());
    EXPECT_EQ(platform::keyring::removePassword(server, "ann"), Status::NotFound);
    // The other user's is untouched.
    EXPECT_EQ(platform::keyring::lookupPassword(server, "bob", &found), Status::Stored);
    EXPECT_EQ(found, QStringLiteral("bob's"));
}

TEST_F(KeyringTest, WithoutASessionBusEachCallSaysNoKeyringAtOnce) {
    QTemporaryDir runtime;
    // With DBUS_SESSION_BUS_ADDRESS unset and XDG_RUNTIME_DIR pointing at an empty temporary
    // directory, no session bus can be found.
    EnvironmentScope noBus({{"DBUS_SESSION_BUS_ADDRESS", nullptr},
                            {"XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData()}});
    QElapsedTimer took;
    took.start();
    QString found;
    // keyringOnTheBus reports false here, and each call below returns NoKeyring instead of Stored
    // or NotFound.
    EXPECT_FALSE(platform::keyring::keyringOnTheBus());
    EXPECT_EQ(platform::keyring::storePassword("https://dav.example.test/", "ann", "x"), Status::NoKeyring);
    EXPECT_EQ(platform::keyring::lookupPassword("https://dav.example.test/", "ann", &found), Status::NoKeyring);
    EXPECT_EQ(platform::keyring::removePassword("https://dav.example.test/", "ann"), Status::NoKeyring);
    // The four calls together must finish within 1000 ms, so a missing bus is reported without
    // waiting on a connection timeout.
    EXPECT_LT(took.elapsed(), 1000);
}

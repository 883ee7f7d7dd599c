#pragma once
// The whole program on a fresh book, with a real Radicale and a real keyring
// beside it, as the tests of the window's syncs share them: the account
// stored as a set-up leaves it, the window's syncs counted as they end, and
// a wait that runs the window's events.

#include "platform/widgets/form.h"
#include "sync/autoSync.h"
#include "sync/dlgSync.h"
#include "sync/syncAccount.h"

#include "keyringSession.h"
#include "programfolder.h"
#include "radicaleServer.h"
#include "userInput.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <optional>

// Runs the window's events until the condition holds (or 20 s pass).
inline bool waitFor(const std::function<bool()>& done, int ms = 20000) {
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class WindowSyncTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_TRUE(KeyringSession::useInThisProcess().started());
        cardSync::AutoSync::setDelays(60000, 60000, 15 * 60000);
        server.addUser("ann", "secret");
    }
    void TearDown() override {
        for (const auto& account : {std::optional<cardSync::Account>(stored())})
            if (account) cardSync::dropPassword(*account);
        cardSync::AutoSync::setDelays(3000, 5000, 15 * 60000);
        QObject::disconnect(counting);
        ProgramTest::TearDown();
    }

    std::optional<cardSync::Account> stored() { return cardSync::storedAccount(*folder.open()); }

    // An account stored in the book as a set-up leaves it.
    cardSync::Account storeAccount(const QString& address, const QString& bookUrl) {
        cardSync::Account account;
        account.address = address;
        account.user = QStringLiteral("ann");
        account.bookUrl = bookUrl;
        account.bookName = QStringLiteral("Contacts");
        cardSync::storeAccount(*folder.open(), account);
        return account;
    }
    // Opens Database > Sync with a server…, runs the steps while it is up
    // and closes it with Close where the steps left it open.
    void whileOpen(const std::function<void(DlgSync&)>& steps) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            ran = true;
            auto* dialog = platform::forms::ifLoaded<DlgSync>();
            ASSERT_NE(dialog, nullptr);
            steps(*dialog);
            if (platform::forms::ifLoaded<DlgSync>()) userInput::click(dialog->ctl<QPushButton>("cmdClose"));
        });
        menu("mnuSync")->trigger();
        EXPECT_TRUE(ran);
        settle();
    }
    static QString lastSync(DlgSync& d) { return d.ctl<QLabel>("lblLastSync")->text(); }
    // The window's sync, as the user asks for it: Database > Sync with a
    // server…, "Sync now", and the dialog closed once the sync has ended
    // (counted: countSyncs() first).
    void syncNowInTheDialog() {
        const int before = syncs;
        whileOpen([&](DlgSync& d) {
            userInput::click(d.ctl<QPushButton>("cmdSyncNow"));
            ASSERT_TRUE(waitFor([&] { return syncs > before; })) << lastSync(d).toStdString();
        });
    }

    // Counts the window's syncs as they end, while the test runs.
    void countSyncs() {
        counting = QObject::connect(&cardSync::AutoSync::instance(), &cardSync::AutoSync::syncFinished,
                                    &cardSync::AutoSync::instance(), [this](const cardSync::Summary&) { ++syncs; });
    }
    static int cardsIn(const QString& folder) { return int(QDir(folder).entryList({"*.vcf"}, QDir::Files).size()); }

    RadicaleServer server;
    int syncs = 0;
    QMetaObject::Connection counting;
};

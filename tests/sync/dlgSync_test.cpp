// Database > Sync with a server…, driven as a user drives it, against a real
// Radicale and a real keyring; and the automatic syncs of the window.

#include "platform/data/database.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "shell/app.h"
#include "shell/mdiAlmanor.h"
#include "sync/autoSync.h"
#include "sync/dlgSync.h"
#include "sync/syncAccount.h"

#include "userInput.h"
#include "windowSyncTest.h"

#include <QAction>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTcpServer>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace forms = platform::forms;
namespace dlg = platform::dialogs::test;
using namespace userInput;

namespace {

// A server that takes connections and never answers: the kernel completes
// each handshake, and nothing reads the requests.
class SilentServer {
public:
    SilentServer() {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_socket, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(m_socket); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }

private:
    int m_socket = -1;
    int m_port = 0;
};

class SyncDialogTest : public WindowSyncTest {
protected:
    static void fillIn(DlgSync& d, const QString& address, const QString& user, const QString& password) {
        for (const auto& [name, text] : {std::pair{"txtAddress", address}, {"txtUser", user}, {"txtPassword", password}}) {
            auto* box = d.ctl<QLineEdit>(name);
            box->clear();
            type(box, text);
        }
    }
    static QString status(DlgSync& d) { return d.ctl<QLabel>("lblStatus")->text(); }
};
}  // namespace

TEST_F(SyncDialogTest, SetsUpTheAccountWithTheBookPickedAmongSeveralThenSyncsAndKeepsThePasswordInTheKeyringOnly) {
    server.makeAddressBook("ann", "family", "Family");
    server.makeAddressBook("ann", "work", "Work");
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    folder.addPerson("Mary", "Smith");
    ASSERT_TRUE(startProgram());
    EXPECT_TRUE(menu("mnuSync")->isEnabled());
    EXPECT_EQ(menu("mnuSync")->text(), QStringLiteral("S&ync with a server\u2026"));

    whileOpen([&](DlgSync& d) {
        EXPECT_EQ(d.windowTitle(), "Sync with a server");
        EXPECT_EQ(lastSync(d), "No account is set up.");
        EXPECT_FALSE(d.ctl<QPushButton>("cmdRemove")->isEnabled());
        fillIn(d, server.url().toString(), "ann", "wrong");
        click(d.ctl<QPushButton>("cmdSyncNow"));
        ASSERT_TRUE(waitFor([&] { return d.ctl<QPushButton>("cmdSyncNow")->isEnabled(); }));
        EXPECT_TRUE(status(d).contains(server.url().authority())) << status(d).toStdString();
        EXPECT_FALSE(stored().has_value());

        fillIn(d, server.url().toString(), "ann", "secret");
        click(d.ctl<QPushButton>("cmdSyncNow"));
        auto* books = d.ctl<QComboBox>("cboAddressBook");
        ASSERT_TRUE(waitFor([&] { return books->isVisible(); })) << status(d).toStdString();
        EXPECT_EQ(books->count(), 2);
        EXPECT_TRUE(status(d).contains("several address books: Family, Work.")) << status(d).toStdString();
        EXPECT_FALSE(stored().has_value());
        choose(books, books->findText("Work"));
        click(d.ctl<QPushButton>("cmdSyncNow"));
        ASSERT_TRUE(waitFor([&] { return lastSync(d).contains("Last sync"); })) << status(d).toStdString();
        EXPECT_TRUE(lastSync(d).startsWith("Address book: Work\nLast sync: ")) << lastSync(d).toStdString();
        EXPECT_TRUE(lastSync(d).contains("1 sent new")) << lastSync(d).toStdString();
        EXPECT_TRUE(d.ctl<QLineEdit>("txtPassword")->text().isEmpty());
    });
    ASSERT_TRUE(stored().has_value());
    EXPECT_EQ(stored()->bookName, "Work");
    EXPECT_FALSE(stored()->lastSyncAt.isEmpty());
    EXPECT_EQ(cardsIn(server.bookFolder("ann", "work")), 1);
    EXPECT_EQ(cardsIn(server.bookFolder("ann", "family")), 0);
    EXPECT_EQ(KeyringSession::useInThisProcess().lookup({"server", server.url().toString(), "user", "ann"}), "secret");
    EXPECT_FALSE(folder.databaseBytes().contains("secret"));
}

TEST_F(SyncDialogTest, ALoginInTheAddressIsRefusedWithNothingStoredOrSent) {
    ASSERT_TRUE(startProgram());
    QTcpServer listening;
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost, 0));
    whileOpen([&](DlgSync& d) {
        fillIn(d, QString("http://ann:secret@127.0.0.1:%1/").arg(listening.serverPort()), "ann", "secret");
        click(d.ctl<QPushButton>("cmdSyncNow"));
        waitFor([] { return false; }, 300);
        EXPECT_EQ(status(d), "Give the user name with --user and the password on standard input, not in the address.");
        EXPECT_TRUE(d.ctl<QPushButton>("cmdSyncNow")->isEnabled());
    });
    EXPECT_FALSE(listening.waitForNewConnection(0));
    EXPECT_FALSE(stored().has_value());
    EXPECT_FALSE(folder.databaseBytes().contains("secret"));
}

TEST_F(SyncDialogTest, TheWindowKeepsTickingWhileTheServerIsSilentAndACloseStopsTheSearchAtOnce) {
    SilentServer silent;
    ASSERT_TRUE(startProgram());
    QElapsedTimer closing;
    qint64 longestGap = 0;
    whileOpen([&](DlgSync& d) {
        fillIn(d, silent.url(), "ann", "secret");
        QElapsedTimer sinceTick;
        QTimer ticks;
        ticks.setInterval(5);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, sinceTick.restart());
        });
        click(d.ctl<QPushButton>("cmdSyncNow"));
        sinceTick.start();
        ticks.start();
        waitFor([] { return false; }, 1500);
        ticks.stop();
        EXPECT_FALSE(d.ctl<QPushButton>("cmdSyncNow")->isEnabled()) << "the search ended on a silent server";
        closing.start();
        click(d.ctl<QPushButton>("cmdClose"));
    });
    EXPECT_LT(closing.elapsed(), 1000);
    EXPECT_LT(longestGap, 100);
    EXPECT_FALSE(stored().has_value());
}

TEST_F(SyncDialogTest, ACertificateThatDoesNotVerifyIsTrustedForTheAccountOnlyWhenTheUserSaysSo) {
    QTemporaryDir certificates;
    const TestCertificate first = makeTestCertificate(certificates.path(), "first");
    const TestCertificate second = makeTestCertificate(certificates.path(), "second");
    ASSERT_FALSE(first.fingerprint.isEmpty());
    server.makeAddressBook("ann", "contacts", "Contacts");
    server.useTls(first);
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    folder.addPerson("Mary", "Smith");
    ASSERT_TRUE(startProgram());
    whileOpen([&](DlgSync& d) {
        fillIn(d, server.url().toString(), "ann", "secret");
        dlg::answer(platform::dialogs::Answer::No);
        click(d.ctl<QPushButton>("cmdSyncNow"));
        ASSERT_TRUE(waitFor([&] { return d.ctl<QPushButton>("cmdSyncNow")->isEnabled(); }));
        ASSERT_EQ(dlg::texts().size(), 1);
        EXPECT_TRUE(dlg::texts().first().contains(server.url().authority())) << dlg::texts().first().toStdString();
        EXPECT_EQ(dlg::texts().first().count(platform::dav::fingerprintText(first.fingerprint)), 1)
            << dlg::texts().first().toStdString();
        EXPECT_FALSE(stored().has_value());

        dlg::clear();
        dlg::answer(platform::dialogs::Answer::Yes);
        click(d.ctl<QPushButton>("cmdSyncNow"));
        ASSERT_TRUE(waitFor([&] { return lastSync(d).contains("Last sync"); })) << status(d).toStdString();
    });
    ASSERT_TRUE(stored().has_value());
    EXPECT_EQ(stored()->pinnedCertificate, first.fingerprint);

    const auto recorded = folder.open()->rows("SELECT * FROM SyncedCards");
    ASSERT_EQ(recorded.size(), 1);

    // Another certificate: the sync is refused, and the user is asked
    // whether to trust it, both fingerprints shown once each.
    server.stop();
    server.useTls(second);
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    const QString trusted = platform::dav::fingerprintText(first.fingerprint);
    const QString now = platform::dav::fingerprintText(second.fingerprint);
    for (auto answer : {platform::dialogs::Answer::No, platform::dialogs::Answer::Yes}) {
        dlg::clear();
        dlg::answer(answer);
        whileOpen([&](DlgSync& d) {
            click(d.ctl<QPushButton>("cmdSyncNow"));
            ASSERT_TRUE(waitFor([&] { return !dlg::texts().isEmpty(); })) << status(d).toStdString();
            const QString asked = dlg::texts().first();
            EXPECT_TRUE(asked.endsWith("The server's certificate has changed. Trust the new one?")) << asked.toStdString();
            EXPECT_TRUE(asked.contains(server.url().authority())) << asked.toStdString();
            EXPECT_EQ(asked.count(trusted), 1) << asked.toStdString();
            EXPECT_EQ(asked.count(now), 1) << asked.toStdString();
            if (answer == platform::dialogs::Answer::Yes)
                ASSERT_TRUE(waitFor([&] { return status(d).isEmpty() && !cardSync::AutoSync::instance().running(); }))
                    << status(d).toStdString();
            else  // said once: on the line of the last attempt
                EXPECT_TRUE(lastSync(d).contains(QRegularExpression("\nLast attempt .* failed: .*" +
                                                                    QRegularExpression::escape(server.url().authority()))))
                    << lastSync(d).toStdString() << " / " << status(d).toStdString();
        });
        EXPECT_EQ(dlg::texts().size(), 1);
        EXPECT_EQ(stored()->pinnedCertificate,
                  answer == platform::dialogs::Answer::Yes ? second.fingerprint : first.fingerprint);
    }
    // The account and its record stayed: nobody doubled, nothing lost.
    EXPECT_EQ(folder.open()->rows("SELECT * FROM SyncedCards"), recorded);
    EXPECT_EQ(cardsIn(server.bookFolder("ann", "contacts")), 1);
    EXPECT_EQ(stored()->bookName, "Contacts");
}

TEST_F(SyncDialogTest, RemoveAccountForgetsItAndItsPasswordAndChangesNobody) {
    const cardSync::Account account =
        storeAccount(QStringLiteral("http://127.0.0.1:9/"), QStringLiteral("http://127.0.0.1:9/ann/contacts/"));
    ASSERT_TRUE(cardSync::keepPassword(account, "secret"));
    folder.addPerson("Mary", "Smith");
    const auto before = folder.open()->rows("SELECT * FROM People");
    ASSERT_TRUE(startProgram());
    whileOpen([&](DlgSync& d) {
        EXPECT_EQ(d.ctl<QLineEdit>("txtAddress")->text(), account.address);
        EXPECT_TRUE(lastSync(d).contains("Not synced yet.")) << lastSync(d).toStdString();
        dlg::answer(platform::dialogs::Answer::No);
        click(d.ctl<QPushButton>("cmdRemove"));
        EXPECT_TRUE(stored().has_value());
        dlg::answer(platform::dialogs::Answer::Yes);
        click(d.ctl<QPushButton>("cmdRemove"));
        EXPECT_EQ(lastSync(d), "No account is set up.");
    });
    EXPECT_FALSE(stored().has_value());
    EXPECT_EQ(KeyringSession::useInThisProcess().lookup({"server", account.address, "user", "ann"}), QString());
    EXPECT_EQ(folder.open()->rows("SELECT * FROM People"), before);
}

TEST_F(SyncDialogTest, SyncsAtTheStartAndAfterAChangeAndSaysAFailureOnceInTheStatusBar) {
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    const QUrl book = server.makeAddressBook("ann", "contacts", "Contacts");
    const cardSync::Account account = storeAccount(server.url().toString(), book.toString());
    ASSERT_TRUE(cardSync::keepPassword(account, "secret"));
    folder.addPerson("Mary", "Smith");
    cardSync::AutoSync::setDelays(100, 300, 15 * 60000);
    countSyncs();
    ASSERT_TRUE(startProgram());
    const QString cards = server.bookFolder("ann", "contacts");
    ASSERT_TRUE(waitFor([&] { return syncs == 1; }));
    EXPECT_EQ(cardsIn(cards), 1) << stored()->lastSummary.toStdString();

    // A change the window commits goes out a moment later.
    ASSERT_EQ(QProcess::execute("sqlite3", {folder.database(), "INSERT INTO People (FirstName, LastName, Gender) "
                                                              "VALUES ('John', 'Smith', 'Male')"}), 0);
    EXPECT_FALSE(waitFor([&] { return syncs == 2; }, 800)) << "another program's change brought a sync";
    {
        platform::Database db(folder.database());
        platform::Transaction t(db);
        db.exec("UPDATE People SET City = 'Leeds' WHERE FirstName = 'Mary'");
        t.commit();
    }
    ASSERT_TRUE(waitFor([&] { return syncs == 2; }));
    EXPECT_EQ(cardsIn(cards), 2);

    server.stop();
    QStatusBar* bar = nullptr;
    cardSync::AutoSync::instance().syncNow();
    ASSERT_TRUE(waitFor([&] { return syncs == 3; }));
    ASSERT_NE(bar = forms::ifLoaded<MdiAlmanor>()->findChild<QStatusBar*>("sbrSync"), nullptr);
    EXPECT_TRUE(bar->isVisible());
    const QString failure = bar->currentMessage();
    EXPECT_TRUE(failure.startsWith("Not synced: ") && failure.contains(server.url().host()))
        << failure.toStdString();
    cardSync::AutoSync::instance().syncNow();
    ASSERT_TRUE(waitFor([&] { return syncs == 4; }));
    EXPECT_EQ(bar->currentMessage(), failure);
    EXPECT_TRUE(dlg::texts().isEmpty()) << "a failure of a sync in the background took a message box";

    ASSERT_TRUE(server.start());
    cardSync::AutoSync::instance().syncNow();
    ASSERT_TRUE(waitFor([&] { return syncs == 5; }));
    EXPECT_FALSE(bar->isVisible()) << stored()->lastSummary.toStdString();
}

// What a sync writes here came from the server: its commit is no change to
// send, and no sync follows it. A change the window commits while a sync
// runs, after the sync read the book, still brings the next sync.
TEST_F(SyncDialogTest, ASyncsOwnCommitBringsNoOtherSyncButAChangeMadeDuringASyncDoes) {
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    const QUrl book = server.makeAddressBook("ann", "contacts", "Contacts");
    const cardSync::Account account = storeAccount(server.url().toString(), book.toString());
    ASSERT_TRUE(cardSync::keepPassword(account, "secret"));
    folder.addPerson("Mary", "Smith");
    {
        // A card only the server holds: the first sync adds its person here.
        QFile card(server.bookFolder("ann", "contacts") + "/cy.vcf");
        ASSERT_TRUE(card.open(QIODevice::WriteOnly));
        card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:cy-1\r\nN:Doe;Cy;;;\r\nFN:Cy Doe\r\nEND:VCARD\r\n");
    }
    const int afterChangeMs = 300;
    cardSync::AutoSync::setDelays(100, afterChangeMs, 15 * 60000);
    countSyncs();
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(waitFor([&] { return syncs == 1; }));
    ASSERT_EQ(folder.open()->scalar("SELECT count(*) FROM People").toInt(), 2) << stored()->lastSummary.toStdString();
    EXPECT_FALSE(waitFor([&] { return syncs > 1 || cardSync::AutoSync::instance().running(); }, 4 * afterChangeMs))
        << "the sync's own commit brought another sync";

    // The window changes Mary once the sync has committed what it read.
    std::atomic_bool committed{false}, goOn{false};
    cardSync::watchSyncSteps([&](const char* step) {
        if (QByteArray(step) != "committed" || goOn) return;
        committed = true;
        while (!goOn) QThread::msleep(5);
    });
    const auto unwatch = qScopeGuard([&] {
        goOn = true;
        cardSync::watchSyncSteps({});
    });
    cardSync::AutoSync::instance().syncNow();
    ASSERT_TRUE(waitFor([&] { return committed.load(); }));
    {
        platform::Database db(folder.database());
        platform::Transaction t(db);
        db.exec("UPDATE People SET City = 'Leeds' WHERE FirstName = 'Mary'");
        t.commit();
    }
    goOn = true;
    ASSERT_TRUE(waitFor([&] { return syncs == 3; }));
    bool sent = false;
    for (const QString& name : QDir(server.bookFolder("ann", "contacts")).entryList({"*.vcf"}, QDir::Files)) {
        QFile card(server.bookFolder("ann", "contacts") + "/" + name);
        sent |= card.open(QIODevice::ReadOnly) && card.readAll().contains("Leeds");
    }
    EXPECT_TRUE(sent) << stored()->lastSummary.toStdString();
    EXPECT_FALSE(waitFor([&] { return syncs > 3; }, 4 * afterChangeMs));
}

TEST_F(SyncDialogTest, WithoutAKeyringThePasswordIsAskedForOnceARunAndKeptInMemoryOnly) {
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    const cardSync::Account account =
        storeAccount(server.url().toString(), server.makeAddressBook("ann", "contacts", "Contacts").toString());
    folder.addPerson("Mary", "Smith");
    QTemporaryDir runtime;
    EnvironmentScope noKeyring({{"DBUS_SESSION_BUS_ADDRESS", nullptr},
                                {"XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData()}});
    const auto forget = qScopeGuard([&] { cardSync::dropPassword(account); });
    cardSync::AutoSync::setDelays(100, 300, 15 * 60000);
    countSyncs();

    dlg::answerText(QStringLiteral("secret"));
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(waitFor([&] { return syncs == 1; }));
    EXPECT_EQ(cardsIn(server.bookFolder("ann", "contacts")), 1) << stored()->lastSummary.toStdString();
    cardSync::AutoSync::instance().syncNow();
    ASSERT_TRUE(waitFor([&] { return syncs == 2; }));
    QStringList asked;
    for (const dlg::Shown& shown : dlg::shown())
        if (shown.kind == "password") asked << shown.text;
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().startsWith("No keyring is running on this desktop.")) << asked.first().toStdString();
    EXPECT_FALSE(folder.databaseBytes().contains("secret"));
}

TEST_F(SyncDialogTest, TheEndStopsASyncUnderWayAtOnce) {
    SilentServer silent;
    const cardSync::Account account = storeAccount(silent.url(), silent.url() + "ann/contacts/");
    ASSERT_TRUE(cardSync::keepPassword(account, "secret"));
    cardSync::AutoSync::setDelays(10, 300, 15 * 60000);
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(waitFor([] { return cardSync::AutoSync::instance().running(); }));
    // Past a second, the status bar says what is under way.
    waitFor([] { return false; }, 1300);
    ASSERT_TRUE(cardSync::AutoSync::instance().running());
    auto* bar = forms::ifLoaded<MdiAlmanor>()->findChild<QStatusBar*>("sbrSync");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("Syncing with %1…").arg(QUrl(silent.url()).authority()));
    QElapsedTimer ending;
    ending.start();
    kinfolio::stop();
    EXPECT_LT(ending.elapsed(), 1000);
    EXPECT_FALSE(cardSync::AutoSync::instance().running());
}

TEST_F(SyncDialogTest, ABookTheProgramDoesNotWriteIsNotSynced) {
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    const cardSync::Account account =
        storeAccount(server.url().toString(), server.makeAddressBook("ann", "contacts", "Contacts").toString());
    ASSERT_TRUE(cardSync::keepPassword(account, "secret"));
    folder.addPerson("Mary", "Smith");
    UnwritableDatabase unwritable(folder.database(), Unwritable::Header);
    ASSERT_TRUE(unwritable.applied());
    cardSync::AutoSync::setDelays(10, 300, 15 * 60000);
    countSyncs();
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(waitFor([&] { return syncs == 1; }));
    EXPECT_EQ(cardsIn(server.bookFolder("ann", "contacts")), 0);
    auto* bar = forms::ifLoaded<MdiAlmanor>()->findChild<QStatusBar*>("sbrSync");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->currentMessage(), "Not synced: Kinfolio writes nothing to the book in this run: nothing was synced.");
}

// The server's book emptied (a reset server, an account moved): the sync is
// held with nobody removed, the status bar says so once, and the dialog
// offers the two ways on; "Remove them here too" takes the removals.
TEST_F(SyncDialogTest, AnEmptiedBookIsHeldUntilTheUserRemovesThemHereToo) {
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    const QUrl book = server.makeAddressBook("ann", "contacts", "Contacts");
    const cardSync::Account account = storeAccount(server.url().toString(), book.toString());
    ASSERT_TRUE(cardSync::keepPassword(account, "secret"));
    folder.addPerson("Mary", "Smith");
    folder.addPerson("John", "Smith");
    countSyncs();
    ASSERT_TRUE(startProgram());
    cardSync::AutoSync::instance().syncNow();
    ASSERT_TRUE(waitFor([&] { return syncs == 1; }));
    const QString cards = server.bookFolder("ann", "contacts");
    ASSERT_EQ(cardsIn(cards), 2);
    for (const QString& name : QDir(cards).entryList({"*.vcf"}, QDir::Files)) QFile::remove(cards + "/" + name);

    const QString held = "The server lists 2 fewer people than last time. Open Database > Sync with a server… to decide.";
    for (int i = 2; i <= 3; ++i) {
        cardSync::AutoSync::instance().syncNow();
        ASSERT_TRUE(waitFor([&] { return syncs == i; }));
        auto* bar = forms::ifLoaded<MdiAlmanor>()->findChild<QStatusBar*>("sbrSync");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->currentMessage(), held);
        EXPECT_EQ(folder.open()->scalar("SELECT count(*) FROM People").toInt(), 2);
    }
    whileOpen([&](DlgSync& d) {
        EXPECT_EQ(status(d), held);
        auto* removeHere = d.ctl<QPushButton>("cmdRemoveHere");
        EXPECT_TRUE(removeHere->isVisible());
        EXPECT_EQ(removeHere->text(), "Remove them here too");
        EXPECT_EQ(d.ctl<QPushButton>("cmdRemoveTheAccount")->text(), "Remove the account");
        EXPECT_TRUE(d.ctl<QPushButton>("cmdRemoveTheAccount")->isVisible());
        click(removeHere);
        ASSERT_TRUE(waitFor([&] { return syncs == 4; }));
        EXPECT_FALSE(removeHere->isVisible());
    });
    EXPECT_EQ(folder.open()->scalar("SELECT count(*) FROM People").toInt(), 0);
    EXPECT_TRUE(stored().has_value());
}

// The last sync that did its work stays, whole and wrapped, beside a failed
// attempt said once, on a line of its own.
TEST_F(SyncDialogTest, TheLastGoodSyncStaysWholeBesideAFailedAttemptSaidOnce) {
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    const cardSync::Account account =
        storeAccount(server.url().toString(), server.makeAddressBook("ann", "contacts", "Contacts").toString());
    ASSERT_TRUE(cardSync::keepPassword(account, "secret"));
    QStringList lines{"Here: 1 added, 0 changed, 0 removed.", QString("  Someone Long: %1").arg(QString("a long reason ").repeated(30))};
    for (int i = 0; i < 30; ++i) lines << QString("  Person %1 changed on both sides (Phone); the other value is in Notes").arg(i);
    const QString summary = lines.join('\n');
    cardSync::storeLastSync(*folder.open(), "2026-12-16T08:00:00", summary);
    ASSERT_TRUE(startProgram());
    server.stop();
    whileOpen([&](DlgSync& d) {
        click(d.ctl<QPushButton>("cmdSyncNow"));
        ASSERT_TRUE(waitFor([&] { return lastSync(d).contains("Last attempt"); })) << status(d).toStdString();
        const QString shown = lastSync(d);
        EXPECT_TRUE(shown.startsWith("Address book: Contacts\nLast sync: ")) << shown.toStdString();
        EXPECT_TRUE(shown.contains("\n" + summary + "\nLast attempt ")) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QString(" failed: The server %1 cannot be reached.").arg(server.url().authority())))
            << shown.toStdString();
        EXPECT_FALSE(status(d).contains("cannot be reached")) << status(d).toStdString();
        // Whole: the label as tall as its wrapped text, no wider than the
        // room it is shown in, once the layout has taken the new text (a
        // moment later, as the window shows it).
        auto* label = d.ctl<QLabel>("lblLastSync");
        waitFor([&] { return label->height() >= label->heightForWidth(label->width()); }, 2000);
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        EXPECT_LE(label->width(), label->parentWidget()->width());
        EXPECT_LE(label->parentWidget()->width(), d.width());
    });
    EXPECT_EQ(stored()->lastSummary, summary);
}

TEST_F(SyncDialogTest, WithoutAKeyringTheDialogSaysThePasswordWasNotKeptUntilItCloses) {
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    server.makeAddressBook("ann", "contacts", "Contacts");
    folder.addPerson("Mary", "Smith");
    QTemporaryDir runtime;
    EnvironmentScope noKeyring({{"DBUS_SESSION_BUS_ADDRESS", nullptr},
                                {"XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData()}});
    ASSERT_TRUE(startProgram());
    whileOpen([&](DlgSync& d) {
        fillIn(d, server.url().toString(), "ann", "secret");
        click(d.ctl<QPushButton>("cmdSyncNow"));
        ASSERT_TRUE(waitFor([&] { return lastSync(d).contains("Last sync"); })) << status(d).toStdString();
        waitFor([] { return !cardSync::AutoSync::instance().running(); });
        EXPECT_EQ(status(d), cardSync::noKeyringSentence());
        EXPECT_EQ(d.ctl<QLineEdit>("txtPassword")->placeholderText(), QString());
        EXPECT_TRUE(d.ctl<QLineEdit>("txtPassword")->text().isEmpty());
    });
    cardSync::dropPassword(*stored());
}

TEST_F(SyncDialogTest, AnotherAddressClearsTheBooksFoundAndCancelStopsASlowSearch) {
    server.makeAddressBook("ann", "family", "Family");
    server.makeAddressBook("ann", "work", "Work");
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    SilentServer silent;
    ASSERT_TRUE(startProgram());
    whileOpen([&](DlgSync& d) {
        fillIn(d, server.url().toString(), "ann", "secret");
        click(d.ctl<QPushButton>("cmdSyncNow"));
        auto* books = d.ctl<QComboBox>("cboAddressBook");
        ASSERT_TRUE(waitFor([&] { return books->isVisible(); })) << status(d).toStdString();
        fillIn(d, silent.url(), "ann", "secret");
        EXPECT_FALSE(books->isVisible());
        EXPECT_EQ(books->count(), 0);

        auto* cancel = d.ctl<QPushButton>("cmdCancel");
        EXPECT_FALSE(cancel->isVisible());
        click(d.ctl<QPushButton>("cmdSyncNow"));
        ASSERT_TRUE(waitFor([&] { return cancel->isVisible(); }));
        waitFor([] { return false; }, 200);
        QElapsedTimer cancelling;
        cancelling.start();
        click(cancel);
        EXPECT_LT(cancelling.elapsed(), 1000);
        EXPECT_FALSE(cancel->isVisible());
        EXPECT_TRUE(d.ctl<QPushButton>("cmdSyncNow")->isEnabled());
        EXPECT_EQ(status(d), QString());
    });
    EXPECT_FALSE(stored().has_value());
}

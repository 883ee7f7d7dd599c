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

#include "keyringSession.h"
#include "programfolder.h"
#include "radicaleServer.h"
#include "userInput.h"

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
#include <QStatusBar>
#include <QScopeGuard>
#include <QTimer>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace forms = platform::forms;
namespace dlg = platform::dialogs::test;
using namespace userInput;

namespace {

// Runs the window's events until the condition holds (or 20 s pass).
bool waitFor(const std::function<bool()>& done, int ms = 20000) {
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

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

class SyncDialogTest : public ProgramTest {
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

    // Opens the dialog from the Database menu, runs the steps while it is up
    // and closes it with Close where the steps left it open.
    void whileOpen(const std::function<void(DlgSync&)>& steps) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            ran = true;
            auto* dialog = forms::ifLoaded<DlgSync>();
            ASSERT_NE(dialog, nullptr);
            steps(*dialog);
            if (forms::ifLoaded<DlgSync>()) click(dialog->ctl<QPushButton>("cmdClose"));
        });
        menu("mnuSync")->trigger();
        EXPECT_TRUE(ran);
        settle();
    }
    static void fillIn(DlgSync& d, const QString& address, const QString& user, const QString& password) {
        for (const auto& [name, text] : {std::pair{"txtAddress", address}, {"txtUser", user}, {"txtPassword", password}}) {
            auto* box = d.ctl<QLineEdit>(name);
            box->clear();
            type(box, text);
        }
    }
    static QString status(DlgSync& d) { return d.ctl<QLabel>("lblStatus")->text(); }
    static QString lastSync(DlgSync& d) { return d.ctl<QLabel>("lblLastSync")->text(); }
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
    ASSERT_TRUE(startProgram());
    whileOpen([&](DlgSync& d) {
        fillIn(d, server.url().toString(), "ann", "secret");
        dlg::answer(platform::dialogs::Answer::No);
        click(d.ctl<QPushButton>("cmdSyncNow"));
        ASSERT_TRUE(waitFor([&] { return d.ctl<QPushButton>("cmdSyncNow")->isEnabled(); }));
        ASSERT_EQ(dlg::texts().size(), 1);
        EXPECT_TRUE(dlg::texts().first().contains(server.url().authority())) << dlg::texts().first().toStdString();
        EXPECT_TRUE(dlg::texts().first().contains(QString::fromLatin1(first.fingerprint)));
        EXPECT_FALSE(stored().has_value());

        dlg::clear();
        dlg::answer(platform::dialogs::Answer::Yes);
        click(d.ctl<QPushButton>("cmdSyncNow"));
        ASSERT_TRUE(waitFor([&] { return lastSync(d).contains("Last sync"); })) << status(d).toStdString();
    });
    ASSERT_TRUE(stored().has_value());
    EXPECT_EQ(stored()->pinnedCertificate, first.fingerprint);

    // Another certificate is refused again, with nothing asked.
    server.stop();
    server.useTls(second);
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    dlg::clear();
    whileOpen([&](DlgSync& d) {
        click(d.ctl<QPushButton>("cmdSyncNow"));
        ASSERT_TRUE(waitFor([&] { return !status(d).isEmpty() && status(d) != "Syncing…"; }));
        EXPECT_TRUE(status(d).contains(server.url().authority())) << status(d).toStdString();
    });
    EXPECT_TRUE(dlg::texts().isEmpty());
    EXPECT_EQ(stored()->pinnedCertificate, first.fingerprint);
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

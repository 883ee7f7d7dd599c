/*
 * Builds and runs the sync dialog. The user types the server's address, user name and password.
 * The dialog finds the address book on a background job, stores the account and keeps the
 * password, then hands the syncing itself to AutoSync. Control runs from syncNow to findBook, used
 * only when something differs from the stored account, and on to found. found asks whether to
 * trust a refused or changed certificate and retries, offers a choice of books, or stores the
 * account. AutoSync's started and finished signals update the status, and m_note stays ahead of
 * whatever the status says until the dialog unloads.
 */
#include "sync/dlgSync.h"

#include "platform/data/database.h"
#include "platform/data/job.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/guard.h"
#include "platform/widgets/twips.h"
#include "shared/program.h"
#include "sync/autoSync.h"
#include "sync/syncAccount.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

using platform::Label;
using platform::moveTwips;

namespace {

// Registers the label with the window under the given name, in the left column, 40 below the top
// of the field it captions.
Label* caption(platform::Window& w, QWidget* parent, const char* name, const QString& text, int top) {
    auto* label = new Label(parent);
    w.addControl(label, QString::fromLatin1(name));
    label->setText(text);
    moveTwips(label, 240, top + 40, 1800, 285);
    return label;
}

// What the user is told of the last sync.
QString lastSyncText(const cardSync::Account& account) {
    // Stored times are ISO text; they are shown in the locale's short date and time format.
    const auto shown = [](const QString& iso) {
        return QLocale().toString(QDateTime::fromString(iso, Qt::ISODate), QLocale::ShortFormat);
    };
    // Example: with both a sync and a failure noted, the text has three lines: "Last sync:
    // <time>", the summary, and "Last attempt <time> failed: <reason>". The failure line is added
    // even when no sync has succeeded yet.
    QString text = account.lastSyncAt.isEmpty()
                       ? QStringLiteral("Not synced yet.")
                       : QStringLiteral("Last sync: %1\n%2").arg(shown(account.lastSyncAt), account.lastSummary);
    if (!account.lastFailedAt.isEmpty())
        text += QStringLiteral("\nLast attempt %1 failed: %2").arg(shown(account.lastFailedAt), account.lastFailure);
    return text;
}

// Asks whether to trust the certificate the trouble shows: one that does not
// verify, or one other than the account's. True where the user says so.
bool trustAsked(const platform::dav::Trouble& trouble, const QByteArray& trusted, const QString& title) {
    using platform::dav::Failure;
    // A question is built only for a refused certificate, or for a changed one where a trusted
    // fingerprint is on hand to compare.
    QString question;
    if (trouble.failure == Failure::CertificateRefused)
        question = QStringLiteral("%1\n\nTrust this certificate for this account? Do so only where you know it is your "
                                  "server's.")
                       .arg(trouble.sentence());
    else if (trouble.failure == Failure::CertificateChanged && !trusted.isEmpty())
        question = QStringLiteral("The certificate of the server %1 is not the one trusted before.\n\n"
                                  "SHA-256 fingerprint trusted: %2\nSHA-256 fingerprint now: %3\n\n"
                                  "The server's certificate has changed. Trust the new one?")
                       .arg(trouble.server, platform::dav::fingerprintText(trusted),
                            platform::dav::fingerprintText(trouble.certificateFingerprint));
    // No question, or no fingerprint to pin, returns false without asking.
    if (question.isEmpty() || trouble.certificateFingerprint.isEmpty()) return false;
    return platform::dialogs::msgBox(question, platform::dialogs::Buttons::YesNo, title) ==
           platform::dialogs::Answer::Yes;
}

}  // namespace

// The book row, Cancel and the two held-removal buttons start hidden; each shows only when the
// dialog's state calls for it.
DlgSync::DlgSync() : Form(FormName, Kind::Dialog, 7200, 5400) {
    setWindowTitle(QStringLiteral("Sync with a server"));

    Label* lblAddress = caption(*this, this, "lblAddress", QStringLiteral("Server &address:"), 240);
    txtAddress = make<QLineEdit>("txtAddress", this);
    lblAddress->setBuddy(txtAddress);
    txtAddress->setPlaceholderText(QStringLiteral("https://cloud.example.com/"));
    moveTwips(txtAddress, 2160, 240, 4800, 315);

    Label* lblUser = caption(*this, this, "lblUser", QStringLiteral("&User name:"), 660);
    txtUser = make<QLineEdit>("txtUser", this);
    lblUser->setBuddy(txtUser);
    moveTwips(txtUser, 2160, 660, 4800, 315);

    Label* lblPassword = caption(*this, this, "lblPassword", QStringLiteral("&Password:"), 1080);
    txtPassword = make<QLineEdit>("txtPassword", this);
    lblPassword->setBuddy(txtPassword);
    txtPassword->setEchoMode(QLineEdit::Password);
    moveTwips(txtPassword, 2160, 1080, 4800, 315);

    lblAddressBook = caption(*this, this, "lblAddressBook", QStringLiteral("Address &book:"), 1500);
    cboAddressBook = make<QComboBox>("cboAddressBook", this);
    moveTwips(cboAddressBook, 2160, 1500, 4800, 315);
    lblAddressBook->setBuddy(cboAddressBook);
    // Hidden until a search finds several books, or none by the name given.
    lblAddressBook->hide();
    cboAddressBook->hide();

    cmdSyncNow = make<QPushButton>("cmdSyncNow", this);
    cmdSyncNow->setText(QStringLiteral("&Sync now"));
    moveTwips(cmdSyncNow, 2160, 1980, 1560, 375);

    cmdCancel = make<QPushButton>("cmdCancel", this);
    cmdCancel->setText(QStringLiteral("Cancel"));
    moveTwips(cmdCancel, 3840, 1980, 1320, 375);
    // Shown only while a search runs.
    cmdCancel->hide();

    lblStatus = make<Label>("lblStatus", this);
    lblStatus->setWordWrap(true);
    lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    moveTwips(lblStatus, 240, 2520, 6720, 1080);

    // The last sync's summary whole, wrapped to the width: a long one
    // scrolls.
    auto* lastSyncArea = new QScrollArea(this);
    lastSyncArea->setFrameShape(QFrame::NoFrame);
    lastSyncArea->setWidgetResizable(true);
    lastSyncArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    moveTwips(lastSyncArea, 240, 3660, 6720, 960);
    // As the scroll area's widget with word wrap, the label fits its width and scrolls only
    // vertically.
    lblLastSync = make<Label>("lblLastSync", lastSyncArea);
    lblLastSync->setWordWrap(true);
    lblLastSync->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lastSyncArea->setWidget(lblLastSync);

    cmdRemove = make<QPushButton>("cmdRemove", this);
    cmdRemove->setText(QStringLiteral("&Remove account"));
    moveTwips(cmdRemove, 240, 4800, 1920, 375);

    cmdRemoveHere = make<QPushButton>("cmdRemoveHere", this);
    cmdRemoveHere->setText(QStringLiteral("Remove them here too"));
    moveTwips(cmdRemoveHere, 240, 3240, 2640, 375);
    cmdRemoveTheAccount = make<QPushButton>("cmdRemoveTheAccount", this);
    cmdRemoveTheAccount->setText(QStringLiteral("Remove the account"));
    moveTwips(cmdRemoveTheAccount, 3000, 3240, 2640, 375);
    cmdRemoveHere->hide();
    cmdRemoveTheAccount->hide();

    cmdClose = make<QPushButton>("cmdClose", this);
    cmdClose->setText(QStringLiteral("&Close"));
    moveTwips(cmdClose, 5640, 4800, 1320, 375);

    platform::on(cmdSyncNow, &QPushButton::clicked, this, [this] { syncNow(); });
    platform::on(cmdCancel, &QPushButton::clicked, this, [this] { cancelFinding(); });
    // Another server's books are not this one's.
    platform::on(txtAddress, &QLineEdit::textEdited, this, [this] {
        // textEdited fires only on the user's edits, so showAccount filling in the field does not
        // clear the list.
        m_books.clear();
        cboAddressBook->clear();
        cboAddressBook->hide();
        lblAddressBook->hide();
    });
    platform::on(cmdRemove, &QPushButton::clicked, this, [this] { removeAccount(); });
    platform::on(cmdRemoveHere, &QPushButton::clicked, this, [this] {
        cmdRemoveHere->hide();
        cmdRemoveTheAccount->hide();
        // Both buttons hide at once; AutoSync takes the removals on the next sync only and then
        // clears its flag.
        cardSync::AutoSync::instance().syncTakingRemovals();
    });
    platform::on(cmdRemoveTheAccount, &QPushButton::clicked, this, [this] { removeAccount(); });
    platform::on(cmdClose, &QPushButton::clicked, this, [this] { platform::forms::unload(this); });
    // The default action takes the same path as "Sync now".
    setDefaultAction([this] { syncNow(); });

    // Any sync, from a timer, a change or this dialog, shows here as under way.
    connect(&cardSync::AutoSync::instance(), &cardSync::AutoSync::syncStarted, this, [this] {
        showStatus(QStringLiteral("Syncing…"));
    });
    connect(&cardSync::AutoSync::instance(), &cardSync::AutoSync::syncFinished, this,
            [this](const cardSync::Summary& summary) {
                // m_syncAsked marks a sync this dialog asked for. Only such a sync may ask about a
                // changed certificate, so a background sync never brings the question up.
                const bool asked = m_syncAsked;
                m_syncAsked = false;
                // A failure noted with the account is said on its "Last
                // attempt" line, not here again.
                const std::optional<cardSync::Account> account = showAccount();
                const QString failure = cardSync::failureOf(summary);
                // An empty failure, from a sync that went well, leaves only the note.
                showStatus(account && account->lastFailure == failure ? QString() : failure);
                showHeldRemovals();
                // Only a changed certificate is asked about here; a refused one is asked about
                // during set-up, in found.
                if (asked && summary.trouble.failure == platform::dav::Failure::CertificateChanged) trustChanged(summary.trouble);
            });
}

DlgSync::~DlgSync() = default;

// Fills the fields from the stored account, then shows any held removals; showHeldRemovals needs
// cmdRemove set by showAccount first.
void DlgSync::Load() {
    showAccount();
    showHeldRemovals();
}

// A sync held because it would have removed many people here: said, with
// the two ways on (take the removals, or remove the account).
void DlgSync::showHeldRemovals() {
    // "Remove the account" shows only where showAccount has enabled cmdRemove, i.e. where an
    // account is stored.
    const int held = cardSync::AutoSync::instance().heldRemovals();
    if (held > 0) showStatus(cardSync::heldRemovalsSentence(held));
    cmdRemoveHere->setVisible(held > 0);
    cmdRemoveTheAccount->setVisible(held > 0 && cmdRemove->isEnabled());
}

void DlgSync::Unload() {
    // Resetting the job stops a search still under way; the note lasts only until the dialog
    // unloads.
    m_finding.reset();
    m_note.clear();
}

void DlgSync::showStatus(const QString& text) {
    // Example: note "N" and text "T" give "N\nT"; with either one empty the other shows alone, and
    // with both empty the label is cleared.
    lblStatus->setText(m_note.isEmpty() || text.isEmpty() ? m_note + text : m_note + QLatin1Char('\n') + text);
}

void DlgSync::cancelFinding() {
    m_finding.reset();  // stops the search and waits for its thread
    cmdCancel->hide();
    cmdSyncNow->setEnabled(true);
    showStatus({});
}

std::optional<cardSync::Account> DlgSync::showAccount() {
    std::optional<cardSync::Account> account;
    // Read fresh from the database on each call rather than kept in the dialog.
    platform::passOver([&] {
        platform::Database db(shared::databasePath());
        account = cardSync::storedAccount(db);
    });
    // Remove is enabled only with a stored account; showHeldRemovals reads this state.
    cmdRemove->setEnabled(account.has_value());
    if (!account) {
        lblLastSync->setText(QStringLiteral("No account is set up."));
        return account;
    }
    // Fields the user has already typed in are left alone; only empty ones take the stored values.
    if (txtAddress->text().isEmpty()) txtAddress->setText(account->address);
    if (txtUser->text().isEmpty()) txtUser->setText(account->user);
    // Kept only where a keyring keeps it: without one it lasts the run.
    txtPassword->setPlaceholderText(cardSync::keyringAvailable() ? QStringLiteral("(kept)") : QString());
    lblLastSync->setText(QStringLiteral("Address book: %1\n").arg(account->bookName) + lastSyncText(*account));
    return account;
}

void DlgSync::syncNow() {
    // A click while a search is under way goes no further.
    if (m_finding && !m_finding->finished()) return;
    cardSync::Account account;
    account.address = txtAddress->text().trimmed();
    account.user = txtUser->text().trimmed();
    if (account.address.isEmpty() || account.user.isEmpty()) {
        showStatus(QStringLiteral("Type the server's address and your user name."));
        return;
    }
    if (const QString refusal = cardSync::addressRefusal(account.address); !refusal.isEmpty()) {
        showStatus(refusal);
        return;
    }
    std::optional<cardSync::Account> stored;
    platform::passOver([&] {
        platform::Database db(shared::databasePath());
        stored = cardSync::storedAccount(db);
    });
    // The typed address and user, after trimming, must equal the stored ones exactly.
    const bool same = stored && stored->address == account.address && stored->user == account.user;
    const QString chosen = cboAddressBook->isVisible() ? cboAddressBook->currentText() : QString();
    // Example: a stored account, an empty password field and no other book picked leave nothing
    // new to set up, so AutoSync syncs with what is stored. A typed password, another book, or
    // another address or user goes to findBook.
    if (same && txtPassword->text().isEmpty() && (chosen.isEmpty() || chosen == stored->bookName)) {
        m_syncAsked = true;
        cardSync::AutoSync::instance().syncNow();
        return;
    }
    // The same server and user keep the pinned certificate, so one already trusted is not asked
    // about again; a new address starts with none.
    if (same) account.pinnedCertificate = stored->pinnedCertificate;
    findBook(account, txtPassword->text(), chosen);
}

void DlgSync::findBook(cardSync::Account account, const QString& typed, const QString& bookName) {
    showStatus(QStringLiteral("Looking for the address book at %1…")
                   .arg(cardSync::serverName(account.address)));
    // Sync now stays disabled and Cancel shown until the job's done callback runs.
    cmdSyncNow->setEnabled(false);
    cmdCancel->show();
    // Shared between the job's work and its done callback; the callback reads it after the work
    // has returned.
    struct Found {
        cardSync::Setup setup;
        QString password;
        bool noPassword = false;
    };
    auto result = std::make_shared<Found>();
    m_finding = std::make_unique<platform::Job>(
        "syncSetup",
        [result, account, typed, bookName](platform::JobRun& run) {
            // The job's stop token is bridged to the atomic flag the dav client is given, so
            // Cancel or unload can interrupt the search.
            std::atomic_bool stop{false};
            const std::stop_callback stopping(run.stopToken(), [&stop] { stop = true; });
            // An empty password field falls back to the keyring's password; with neither, no
            // request is made.
            result->password = typed.isEmpty() ? cardSync::passwordFor(account).value_or(QString()) : typed;
            if (result->password.isEmpty()) {
                result->noPassword = true;
                return;
            }
            result->setup = cardSync::findAddressBook(account, result->password, bookName, &stop);
        },
        this, [this, result] {
            cmdSyncNow->setEnabled(true);
            cmdCancel->hide();
            if (result->noPassword) {
                showStatus(QStringLiteral("Type the password."));
                return;
            }
            found(result->setup, result->password);
        });
}

void DlgSync::found(const cardSync::Setup& setup, const QString& password) {
    using Outcome = cardSync::Setup::Outcome;
    if (setup.outcome == Outcome::Failed) {
        const platform::dav::Trouble& trouble = setup.trouble;
        // Once the certificate is trusted, the search runs again with its fingerprint pinned, the
        // same password, and the book chosen so far.
        if (trustAsked(trouble, setup.account.pinnedCertificate, windowTitle())) {
            cardSync::Account trusting = setup.account;
            trusting.pinnedCertificate = trouble.certificateFingerprint;
            findBook(trusting, password, cboAddressBook->isVisible() ? cboAddressBook->currentText() : QString());
            return;
        }
        showStatus(trouble.sentence());
        return;
    }
    // For Choose or NoSuchBook, the books fill the combo box, and the next Sync now passes the
    // name picked there.
    if (setup.outcome != Outcome::Found) {
        m_books = setup.books;
        cboAddressBook->clear();
        cboAddressBook->addItems(setup.bookNames());
        lblAddressBook->show();
        cboAddressBook->show();
        cboAddressBook->setFocus();
        showStatus(cardSync::setupTrouble(setup));
        return;
    }
    // Stored before the password is kept: a file that takes no change
    // leaves nothing behind in the keyring.
    bool stored = false;
    try {
        const platform::ChangeUnderWay change;
        platform::Database db(shared::databasePath());
        cardSync::replaceAccount(db, setup.account);
        stored = true;
    } catch (const platform::DbError&) {
        platform::showFailure();
    }
    if (!stored) return;
    const bool kept = cardSync::keepPassword(setup.account, password);
    txtPassword->clear();
    // Said until the dialog closes, whatever the sync then says.
    m_note = kept ? QString() : cardSync::noKeyringSentence();
    showStatus({});
    showAccount();
    // accountChanged clears any failure already said and starts the periodic timer before the sync
    // is asked for.
    cardSync::AutoSync::instance().accountChanged();
    m_syncAsked = true;
    cardSync::AutoSync::instance().syncNow();
}

void DlgSync::trustChanged(const platform::dav::Trouble& trouble) {
    std::optional<cardSync::Account> account;
    platform::passOver([&] {
        platform::Database db(shared::databasePath());
        account = cardSync::storedAccount(db);
    });
    // Asked against the stored pin: with none stored, a changed certificate builds no question and
    // nothing changes.
    if (!account || !trustAsked(trouble, account->pinnedCertificate, windowTitle())) return;
    // The account stays as it is, its record of what was synced with it: only
    // the certificate it trusts changes.
    account->pinnedCertificate = trouble.certificateFingerprint;
    try {
        const platform::ChangeUnderWay change;
        platform::Database db(shared::databasePath());
        cardSync::storeAccount(db, *account);
    } catch (const platform::DbError&) {
        platform::showFailure();
        return;
    }
    cardSync::AutoSync::instance().accountChanged();
    m_syncAsked = true;
    cardSync::AutoSync::instance().syncNow();
}

void DlgSync::removeAccount() {
    // Refused while AutoSync has a sync under way.
    if (cardSync::AutoSync::instance().running()) {
        showStatus(QStringLiteral("A sync is under way: remove the account once it has ended."));
        return;
    }
    std::optional<cardSync::Account> account;
    try {
        const platform::ChangeUnderWay change;
        platform::Database db(shared::databasePath());
        account = cardSync::storedAccount(db);
        // With no account stored, there is nothing to remove and nothing is said.
        if (!account) return;
        if (platform::dialogs::msgBox(
                QStringLiteral("Remove the account of %1 at %2? Nobody is changed, here or on the server.")
                    .arg(account->user, cardSync::serverName(account->address)),
                platform::dialogs::Buttons::YesNo, windowTitle()) != platform::dialogs::Answer::Yes)
            return;
        // The question and the removal share one guarded block, so a database error in either
        // shows the failure and leaves the fields as they are.
        cardSync::forgetAccount(db);
    } catch (const platform::DbError&) {
        platform::showFailure();
        return;
    }
    // The keyring entry is dropped only after the account is gone from the file.
    cardSync::dropPassword(*account);
    txtAddress->clear();
    txtUser->clear();
    txtPassword->clear();
    txtPassword->setPlaceholderText(QString());
    cboAddressBook->hide();
    lblAddressBook->hide();
    showStatus(QStringLiteral("The account was removed."));
    // With no account stored, showAccount disables Remove, so showHeldRemovals keeps "Remove the
    // account" hidden.
    showAccount();
    // With no account, accountChanged stops the timers and sets the held removals to 0, so the
    // call below hides both held-removal buttons.
    cardSync::AutoSync::instance().accountChanged();
    showHeldRemovals();
}

#include "sync/autoSync.h"

#include "platform/data/database.h"
#include "platform/data/fileCheck.h"
#include "platform/data/fileState.h"
#include "platform/data/job.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/guard.h"
#include "sync/accountSetup.h"
#include "sync/syncAccount.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <utility>

namespace cardSync {

namespace {

int g_afterStartMs = 3000;
int g_afterChangeMs = 5000;
int g_everyMs = 15 * 60 * 1000;
int g_progressAfterMs = 1000;

// What a sync's job hands back to the window.
struct Ran {
    Summary summary;
    bool needPassword = false;
};

std::optional<Account> accountIn(const QString& path) {
    std::optional<Account> account;
    platform::passOver([&] {
        platform::Database db(path);
        account = storedAccount(db);
    });
    return account;
}

}  // namespace

void AutoSync::setDelays(int afterStartMs, int afterChangeMs, int everyMs) {
    g_afterStartMs = afterStartMs;
    g_afterChangeMs = afterChangeMs;
    g_everyMs = everyMs;
}

void AutoSync::setProgressAfterMs(int ms) { g_progressAfterMs = ms; }

AutoSync& AutoSync::instance() {
    static AutoSync* one = new AutoSync;
    return *one;
}

AutoSync::AutoSync()
    : m_startTimer(new QTimer(this)), m_changeTimer(new QTimer(this)), m_everyTimer(new QTimer(this)),
      m_progressTimer(new QTimer(this)) {
    for (QTimer* t : {m_startTimer, m_changeTimer, m_progressTimer}) t->setSingleShot(true);
    connect(m_startTimer, &QTimer::timeout, this, &AutoSync::syncNow);
    connect(m_changeTimer, &QTimer::timeout, this, &AutoSync::syncNow);
    connect(m_everyTimer, &QTimer::timeout, this, &AutoSync::syncNow);
    connect(m_progressTimer, &QTimer::timeout, this, [this] {
        say(m_progress.isEmpty() ? QStringLiteral("Syncing with %1…").arg(m_server) : m_progress);
    });
    // Changes of people and couples the program commits bring a sync a few
    // seconds later; the sync's own commits do not (what it wrote here came
    // from the server, and what it had to send it sent). A change the window
    // commits while a sync runs is told apart from the sync's and brings
    // another sync after it.
    platform::whenCommitted([this](const QString& path, const QSet<QString>& tables, const QString& by) {
        if (by == kCommitsBySync) return;
        if (QThread::currentThread() != thread() || m_path.isEmpty()) return;
        if (platform::fileKey(path) != platform::fileKey(m_path)) return;
        QMetaObject::invokeMethod(this, [this, tables] { changed(tables); }, Qt::QueuedConnection);
    });
}

AutoSync::~AutoSync() = default;

void AutoSync::begin(const QString& databasePath, std::function<void(const QString&)> sayIt) {
    m_path = databasePath;
    m_say = std::move(sayIt);
    m_begun = true;
    m_askedForPassword = false;
    accountChanged();
    if (hasAccount()) m_startTimer->start(g_afterStartMs);
}

void AutoSync::end() {
    m_begun = false;
    for (QTimer* t : {m_startTimer, m_changeTimer, m_everyTimer, m_progressTimer}) t->stop();
    m_again = false;
    m_job.reset();  // stops the sync under way and joins its thread
    m_say = {};
}

bool AutoSync::running() const { return m_job && !m_job->finished(); }

bool AutoSync::hasAccount() const { return !m_path.isEmpty() && accountIn(m_path).has_value(); }

void AutoSync::accountChanged() {
    m_failureSaid = false;
    m_heldRemovals = 0;
    if (!running()) say({});
    if (m_begun && hasAccount()) {
        if (!m_everyTimer->isActive()) m_everyTimer->start(g_everyMs);
    } else {
        m_everyTimer->stop();
        m_changeTimer->stop();
        m_startTimer->stop();
    }
}

void AutoSync::changed(const QSet<QString>& tables) {
    if (!m_begun || !(tables.contains(QStringLiteral("People")) || tables.contains(QStringLiteral("Ann")))) return;
    if (hasAccount()) m_changeTimer->start(g_afterChangeMs);
}

void AutoSync::syncTakingRemovals() {
    m_allowRemovals = true;
    syncNow();
}

void AutoSync::say(const QString& text) {
    if (m_say) m_say(text);
}

void AutoSync::syncNow() {
    if (!m_begun) return;
    if (running()) {
        m_again = true;
        return;
    }
    const std::optional<Account> account = accountIn(m_path);
    if (!account) return;
    m_server = serverName(account->address);
    m_progress.clear();
    m_again = false;
    const bool allowRemovals = std::exchange(m_allowRemovals, false);
    emit syncStarted();
    m_progressTimer->start(g_progressAfterMs);
    platform::whenChecked(m_path, [this, account = *account, path = m_path, allowRemovals] {
        if (!m_begun || running()) return;
        // A file the program writes nothing to in this run (said at the
        // start) is not synced either.
        if (platform::notWritten(path) != platform::NotWritten::Written) {
            Summary none;
            none.failure = QStringLiteral("Kinfolio writes nothing to the book in this run: nothing was synced.");
            none.refusedSomething = true;
            finish(none, false);
            return;
        }
        auto ran = std::make_shared<Ran>();
        QPointer<AutoSync> self(this);
        m_job = std::make_unique<platform::Job>(
            "sync",
            [ran, account, path, self, allowRemovals](platform::JobRun& run) {
                const std::optional<QString> password = passwordFor(account);
                if (!password) {
                    ran->needPassword = true;
                    return;
                }
                ran->summary = syncOnce(path, account, *password, [self](int done, int total) {
                    QMetaObject::invokeMethod(
                        self.data(),
                        [self, done, total] {
                            if (!self) return;
                            self->m_progress =
                                QStringLiteral("Syncing with %1: %2 of %3").arg(self->m_server).arg(done).arg(total);
                            if (!self->m_progressTimer->isActive()) self->say(self->m_progress);
                        },
                        Qt::QueuedConnection);
                }, allowRemovals);
                // What the sync did is noted from here: a commit on the
                // window's thread would wait there for the disk.
                if (run.stopRequested()) return;
                try {
                    platform::Database db(path);
                    db.nameCommits(kCommitsBySync);
                    storeLastSync(db, QDateTime::currentDateTime().toString(Qt::ISODate), ran->summary.text(),
                                  failureOf(ran->summary));
                } catch (const platform::DbError&) {
                    // Not noted (another program's lock): the next sync notes its own.
                }
            },
            this, [this, ran] { finish(ran->summary, ran->needPassword); });
    });
}

void AutoSync::finish(const Summary& summary, bool needPassword) {
    m_progressTimer->stop();
    if (needPassword) {
        say({});
        // Where no keyring keeps it, the password is asked for once a run.
        const std::optional<Account> account = accountIn(m_path);
        if (account && !m_askedForPassword) {
            m_askedForPassword = true;
            const std::optional<QString> given = platform::dialogs::passwordBox(
                QStringLiteral("No keyring is running on this desktop. The password of %1 at %2, for this run:")
                    .arg(account->user, m_server),
                QStringLiteral("Sync with a server"));
            if (given && !given->isEmpty()) {
                keepPassword(*account, *given);
                syncNow();
                return;
            }
        }
        if (account) say(QStringLiteral("Not synced with %1: no password was given.").arg(m_server));
        return;
    }
    m_heldRemovals = summary.heldRemovals;
    if (summary.heldRemovals > 0 && !summary.trouble && summary.failure.isEmpty()) {
        // Said once as it stands: the user decides in the dialog.
        if (!m_failureSaid) m_failure = heldRemovalsSentence(summary.heldRemovals);
        m_failureSaid = true;
        say(m_failure);
    } else if (summary.trouble || !summary.failure.isEmpty()) {
        // Said once: a later failure leaves the notice as it stands.
        if (!m_failureSaid) m_failure = QStringLiteral("Not synced: %1").arg(failureOf(summary));
        m_failureSaid = true;
        say(m_failure);
    } else {
        m_failureSaid = false;
        say({});
    }
    emit syncFinished(summary);
    if (m_again) syncNow();
}

}  // namespace cardSync

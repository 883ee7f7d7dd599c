#pragma once
// The window's syncs with the account set up: one a few seconds after the
// start, one a few seconds after a change of people or couples, one every
// 15 minutes, and one whenever the user asks (Database > Sync with a
// server…). One at a time, each as a job beside the window (the window
// never waits for the network); a sync asked for while one runs follows it.
// A sync that takes over a second shows its progress in the status area; a
// failure is said there once, and not again until a sync has succeeded or
// the account changed. The program's end stops a sync under way.

#include "sync/syncAccount.h"
#include "sync/syncRun.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QTimer;

namespace platform {
class Job;
}

namespace cardSync {

class AutoSync : public QObject {
    Q_OBJECT
public:
    static AutoSync& instance();

    // Follows the book at the path from now on; what the status area shows
    // goes to `say` (empty text: nothing to show).
    void begin(const QString& databasePath, std::function<void(const QString&)> say);
    // Stops a sync under way and every timer: the program ends.
    void end();

    // A sync with the stored account now, or after the one under way.
    void syncNow();
    bool running() const;
    // The removals the last sync was held for (0: none): the user takes them
    // with syncTakingRemovals(), once, or removes the account.
    int heldRemovals() const { return m_heldRemovals; }
    void syncTakingRemovals();
    // The account was set up, changed or removed: what was said of a failure
    // is forgotten, and the timers follow whether there is one.
    void accountChanged();

    // The delays, for tests: after the start, after a change, between syncs.
    static void setDelays(int afterStartMs, int afterChangeMs, int everyMs);
    // How long a sync runs before its progress shows, for tests.
    static void setProgressAfterMs(int ms);

signals:
    void syncStarted();
    void syncFinished(const cardSync::Summary& summary);

private:
    AutoSync();
    ~AutoSync() override;
    void changed(const QSet<QString>& tables);
    void say(const QString& text);
    void finish(const Summary& summary, bool needPassword);
    bool hasAccount() const;

    QString m_path;
    std::function<void(const QString&)> m_say;
    std::unique_ptr<platform::Job> m_job;
    QTimer* m_startTimer;
    QTimer* m_changeTimer;
    QTimer* m_everyTimer;
    QTimer* m_progressTimer;
    bool m_again = false;
    bool m_failureSaid = false;
    bool m_askedForPassword = false;
    bool m_begun = false;
    bool m_allowRemovals = false;  // the next sync takes the removals it was held for
    int m_heldRemovals = 0;
    QString m_server;
    QString m_failure;  // the failure said
    QString m_progress;
};

}  // namespace cardSync

#include "platform/widgets/keptInput.h"

#include "platform/data/database.h"
#include "platform/data/job.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include <qpa/qwindowsysteminterface_p.h>

namespace platform {

namespace {

using WindowSystem = QWindowSystemInterfacePrivate;
using Event = WindowSystem::WindowSystemEvent;

bool isInput(const Event& e) { return e.type & WindowSystem::UserInputEvent; }

// A copy of the window system's input event, which the window system deletes
// once it has been handed on: nothing for a kind that is not kept.
template <class Kind>
Event* copyAs(const Event& e) {
    return new Kind(static_cast<const Kind&>(e));
}
Event* copyOf(const Event& e) {
    switch (e.type) {
    case WindowSystem::Key:
        return copyAs<WindowSystem::KeyEvent>(e);
    case WindowSystem::Mouse:
        return copyAs<WindowSystem::MouseEvent>(e);
    case WindowSystem::Wheel:
        return copyAs<WindowSystem::WheelEvent>(e);
    case WindowSystem::Close:
        return copyAs<WindowSystem::CloseEvent>(e);
    case WindowSystem::Enter:
        return copyAs<WindowSystem::EnterEvent>(e);
    case WindowSystem::Leave:
        return copyAs<WindowSystem::LeaveEvent>(e);
    case WindowSystem::Touch:
        return copyAs<WindowSystem::TouchEvent>(e);
    default:
        return nullptr;
    }
}

// The window system's events pass through here on their way to the windows.
// While a change waits for another program's lock, its input (keys, clicks,
// closes) is held here, whichever queue the platform took it from, and
// handed on once the event loop that ran the change runs again: the change
// is over, and the message that refused it, if it was refused, is closed.
// Input kept aside goes before any newer.
class Keeper final : public QWindowSystemEventHandler {
public:
    bool sendEvent(Event* e) override {
        if (isInput(*e)) {
            if (m_holding) {
                if (Event* copy = copyOf(*e)) {
                    m_kept.emplace_back(copy);
                    return true;
                }
            } else if (!m_kept.empty() && deliverableNow()) {
                deliverKept();
            }
        }
        return QWindowSystemEventHandler::sendEvent(e);
    }

    void waitBegins() {
        const int level = QThread::currentThread()->loopLevel();
        m_level = m_kept.empty() ? level : std::min(m_level, level);
        m_holding = true;
    }

    // A refused wait's message comes next: the input the platform still
    // holds (queued in the last moments of the wait) is taken first, so the
    // message's own event loop does not take it.
    void waitEnds(bool refused) {
        if (refused) {
            QCoreApplication::processEvents();
            m_refused = true;
        }
        m_holding = false;
        if (m_kept.empty()) return;
        if (!m_release) {
            m_release = new QTimer(QCoreApplication::instance());
            m_release->setInterval(10);
            QObject::connect(m_release, &QTimer::timeout, [this] {
                if (deliverableNow()) deliverKept();
            });
        }
        m_release->start();
    }

private:
    // Back in the event loop that ran the change, which no longer waits: the
    // message that refused it (a loop of its own, deeper) is closed.
    bool deliverableNow() const { return !m_holding && QThread::currentThread()->loopLevel() <= m_level; }

    // In the order given; input for a window closed meanwhile goes nowhere.
    // After a refusal, what the input would change is dropped (the message
    // said the change was not saved): a save or delete clicked again, a key
    // or menu command that writes.
    void deliverKept() {
        if (m_release) m_release->stop();
        const std::vector<std::unique_ptr<Event>> kept = std::exchange(m_kept, {});
        std::optional<DroppedChanges> dropped;
        if (std::exchange(m_refused, false)) dropped.emplace();
        for (const std::unique_ptr<Event>& e : kept)
            if (!windowGone(*e)) QWindowSystemEventHandler::sendEvent(e.get());
    }

    static bool windowGone(const Event& e) {
        if (e.type == WindowSystem::Close) return static_cast<const WindowSystem::CloseEvent&>(e).window.isNull();
        if (e.type == WindowSystem::Enter) return static_cast<const WindowSystem::EnterEvent&>(e).enter.isNull();
        if (e.type == WindowSystem::Leave) return static_cast<const WindowSystem::LeaveEvent&>(e).leave.isNull();
        if (e.type == WindowSystem::Key || e.type == WindowSystem::Mouse || e.type == WindowSystem::Wheel ||
            e.type == WindowSystem::Touch)
            return !e.nullWindow() && static_cast<const WindowSystem::UserEvent&>(e).window.isNull();
        return false;
    }

    std::vector<std::unique_ptr<Event>> m_kept;
    bool m_holding = false;
    bool m_refused = false;
    int m_level = 0;
    QPointer<QTimer> m_release;
};

Keeper& keeper() {
    static auto* k = new Keeper;  // never destroyed: the window system may pass events until the end
    return *k;
}

}  // namespace

void closeEndsJobWaits() {
    static const bool installed = [] {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
        endJobWaitsWhen(
            [] { return WindowSystem::windowSystemEventQueue.peekAtFirstOfType(WindowSystem::Close) != nullptr; });
        return true;
    }();
    (void)installed;
}

void keepInputThroughRefusedWaits() {
    static const bool installed = [] {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
        WindowSystem::installWindowSystemEventHandler(&keeper());
        keepInputDuringLockWaits({[] { keeper().waitBegins(); }, [](bool refused) { keeper().waitEnds(refused); }});
        return true;
    }();
    (void)installed;
}

bool inputQueued() {
    for (const auto type : {WindowSystem::Key, WindowSystem::Mouse, WindowSystem::Close, WindowSystem::Wheel,
                            WindowSystem::Touch, WindowSystem::Tablet})
        if (WindowSystem::windowSystemEventQueue.peekAtFirstOfType(type)) return true;
    return false;
}

bool closeQueuedFor(const QWindow* window) {
    const Event* close = WindowSystem::windowSystemEventQueue.peekAtFirstOfType(WindowSystem::Close);
    return window && close && static_cast<const WindowSystem::CloseEvent*>(close)->window.data() == window;
}

}  // namespace platform

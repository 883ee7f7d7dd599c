#include "platform/widgets/keptInput.h"

#include "platform/data/database.h"
#include "platform/data/job.h"

#include <QAbstractEventDispatcher>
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
std::unique_ptr<Event> copyAs(const Event& e) {
    return std::make_unique<Kind>(static_cast<const Kind&>(e));
}

std::unique_ptr<Event> copyOf(const Event& e) {
    switch (e.type) {
    case WindowSystem::Close: return copyAs<WindowSystem::CloseEvent>(e);
    case WindowSystem::Enter: return copyAs<WindowSystem::EnterEvent>(e);
    case WindowSystem::Leave: return copyAs<WindowSystem::LeaveEvent>(e);
    case WindowSystem::Mouse: return copyAs<WindowSystem::MouseEvent>(e);
    case WindowSystem::Wheel: return copyAs<WindowSystem::WheelEvent>(e);
    case WindowSystem::Key: return copyAs<WindowSystem::KeyEvent>(e);
    case WindowSystem::Touch: return copyAs<WindowSystem::TouchEvent>(e);
    case WindowSystem::Tablet: return copyAs<WindowSystem::TabletEvent>(e);
    case WindowSystem::TabletEnterProximity: return copyAs<WindowSystem::TabletEnterProximityEvent>(e);
    case WindowSystem::TabletLeaveProximity: return copyAs<WindowSystem::TabletLeaveProximityEvent>(e);
    case WindowSystem::ContextMenu: return copyAs<WindowSystem::ContextMenuEvent>(e);
#ifndef QT_NO_GESTURES
    case WindowSystem::Gesture: return copyAs<WindowSystem::GestureEvent>(e);
#endif
    default: return nullptr;
    }
}

// The window system's events pass through here on their way to the windows.
// While the window's thread waits (for another program's lock, for work
// beside the window), the wait's event loop takes every event and the
// user's input (keys, clicks, closes) is held here, whichever queue the
// platform took it from. Once the last wait ends, the input goes back to the
// window system's queue ahead of anything newer, as though it had waited
// there; but where a wait for a lock was given up, the message that says so
// would take it, so it is handed on only once the event loop that ran the
// change runs again (the message, a loop of its own, deeper, is closed),
// with the changes it would begin dropped.
class Keeper final : public QWindowSystemEventHandler {
public:
    bool sendEvent(Event* e) override {
        if (isInput(*e)) {
            if (m_holding > 0) {
                if (std::unique_ptr<Event> copy = copyOf(*e)) {
                    m_kept.push_back(std::move(copy));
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
        m_level = m_holding == 0 && m_kept.empty() ? level : std::min(m_level, level);
        ++m_holding;
    }

    // A refused wait's message comes next: the input the platform still
    // holds (queued in the last moments of the wait) is taken first, so the
    // message's own event loop does not take it.
    void waitEnds(bool refused) {
        if (refused) {
            QCoreApplication::processEvents();
            m_refused = true;
        }
        if (--m_holding > 0 || m_kept.empty()) return;
        if (!m_refused) {
            giveBack();
            return;
        }
        if (!m_release) {
            m_release = new QTimer(QCoreApplication::instance());
            m_release->setInterval(10);
            QObject::connect(m_release, &QTimer::timeout, [this] {
                if (deliverableNow()) deliverKept();
            });
        }
        m_release->start();
    }

    // Whether a close of the window (of any window, given none) is held.
    bool closeHeld(const QWindow* window) const {
        return std::any_of(m_kept.begin(), m_kept.end(), [window](const std::unique_ptr<Event>& e) {
            return e->type == WindowSystem::Close &&
                   (!window || static_cast<const WindowSystem::CloseEvent&>(*e).window.data() == window);
        });
    }

private:
    // Back in the event loop that ran the change, which no longer waits: the
    // message that refused it (a loop of its own, deeper) is closed.
    bool deliverableNow() const { return m_holding == 0 && QThread::currentThread()->loopLevel() <= m_level; }

    void giveBack() {
        for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it)
            WindowSystem::windowSystemEventQueue.prepend(it->release());
        m_kept.clear();
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
    }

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
            e.type == WindowSystem::Touch || e.type == WindowSystem::Tablet)
            return !e.nullWindow() && static_cast<const WindowSystem::UserEvent&>(e).window.isNull();
        return false;
    }

    std::vector<std::unique_ptr<Event>> m_kept;  // in the order given
    int m_holding = 0;                           // waits under way, one inside another
    bool m_refused = false;                      // a wait among them was given up
    int m_level = 0;
    QPointer<QTimer> m_release;
};

Keeper& keeper() {
    static auto* k = new Keeper;  // never destroyed: the window system may pass events until the end
    return *k;
}

}  // namespace

void keepInputThroughWaits() {
    static const bool installed = [] {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
        WindowSystem::installWindowSystemEventHandler(&keeper());
        keepInputDuringLockWaits({[] { keeper().waitBegins(); }, [](bool refused) { keeper().waitEnds(refused); }});
        keepInputDuringWaits([](bool keep) { keep ? keeper().waitBegins() : keeper().waitEnds(false); });
        endJobWaitsWhen([] {
            return WindowSystem::windowSystemEventQueue.peekAtFirstOfType(WindowSystem::Close) != nullptr ||
                   keeper().closeHeld(nullptr);
        });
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
    return window && ((close && static_cast<const WindowSystem::CloseEvent*>(close)->window.data() == window) ||
                      keeper().closeHeld(window));
}

}  // namespace platform

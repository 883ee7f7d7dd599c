#include "platform/widgets/keptInput.h"

#include "platform/data/database.h"
#include "platform/data/job.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>
#include <qpa/qwindowsysteminterface_p.h>

namespace platform {

namespace {

using WindowSystem = QWindowSystemInterfacePrivate;
using Event = WindowSystem::WindowSystemEvent;

bool isInput(const Event& e) { return e.type & WindowSystem::UserInputEvent; }

template <class Kind>
std::unique_ptr<Event> copyAs(const Event& e) {
    return std::make_unique<Kind>(static_cast<const Kind&>(e));
}

// A copy of the user's input the window system gave (a key, a click, a
// close...), to be given again later; nothing for a kind not known here.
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

// What a click aims at: the control at its point, and on a menu its item.
struct Aim {
    QPointer<QWidget> control;
    QPointer<QAction> item;
    bool operator==(const Aim& other) const { return control.data() == other.control.data() && item.data() == other.item.data(); }
};

Aim aimOf(const WindowSystem::MouseEvent& click) {
    QWindow* window = click.window.data();
    if (!window) return {};
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() != window) continue;
        const QPoint at = click.localPos.toPoint();
        QWidget* control = top->childAt(at);
        if (!control) control = top;
        auto* menu = qobject_cast<QMenu*>(control);
        return {control, menu ? menu->actionAt(control->mapFrom(top, at)) : nullptr};
    }
    return {};
}

int keyOf(const WindowSystem::KeyEvent& key) { return key.key == Qt::Key_Enter ? Qt::Key_Return : key.key; }
Qt::KeyboardModifiers modifiersOf(const WindowSystem::KeyEvent& key) { return key.modifiers & ~Qt::KeypadModifier; }

bool isPress(const Event& e) {
    if (e.type == WindowSystem::Key) return static_cast<const WindowSystem::KeyEvent&>(e).keyType == QEvent::KeyPress;
    return e.type == WindowSystem::Mouse &&
           static_cast<const WindowSystem::MouseEvent&>(e).buttonType == QEvent::MouseButtonPress;
}

bool isRelease(const Event& e) {
    if (e.type == WindowSystem::Key) return static_cast<const WindowSystem::KeyEvent&>(e).keyType == QEvent::KeyRelease;
    return e.type == WindowSystem::Mouse &&
           static_cast<const WindowSystem::MouseEvent&>(e).buttonType == QEvent::MouseButtonRelease;
}

// The key or click that began a change: one like it, given again while the
// change waited, would ask for the change again.
class Beginning {
public:
    Beginning() = default;
    explicit Beginning(const Event* e) {
        if (!e || !(isPress(*e) || isRelease(*e))) return;
        if (e->type == WindowSystem::Key) {
            const auto& key = static_cast<const WindowSystem::KeyEvent&>(*e);
            m_key = keyOf(key);
            m_modifiers = modifiersOf(key);
        } else {
            m_aim = aimOf(static_cast<const WindowSystem::MouseEvent&>(*e));
            m_click = !m_aim.control.isNull();
        }
    }
    // A press like the beginning's (the same key, or a click on the same
    // control or menu item).
    bool repeatedBy(const Event& e) const {
        if (e.type == WindowSystem::Key) {
            const auto& key = static_cast<const WindowSystem::KeyEvent&>(e);
            return m_key != 0 && keyOf(key) == m_key && modifiersOf(key) == m_modifiers;
        }
        return e.type == WindowSystem::Mouse && m_click &&
               aimOf(static_cast<const WindowSystem::MouseEvent&>(e)) == m_aim;
    }

private:
    int m_key = 0;
    Qt::KeyboardModifiers m_modifiers;
    Aim m_aim;
    bool m_click = false;
};

// The window system's events pass through here on their way to the windows:
// the one under way is known, and input kept aside goes before any newer.
class Keeper final : public QWindowSystemEventHandler {
public:
    bool sendEvent(Event* e) override {
        if (m_holding > 0 && isInput(*e)) {
            if (std::unique_ptr<Event> copy = copyOf(*e)) {
                m_held.push_back(std::move(copy));
                return true;
            }
        }
        if (isInput(*e) && !m_kept.empty() && deliverableNow() && m_holding == 0) deliverKept();
        return send(e);
    }

    // While the window's thread waits beside the window, the input the
    // window system gives is kept aside; once the last wait ends, it goes
    // back to the window system's queue ahead of anything newer, as though
    // it had waited there.
    void hold(bool on) {
        if (on) {
            ++m_holding;
            return;
        }
        if (--m_holding > 0 || m_held.empty()) return;
        for (auto it = m_held.rbegin(); it != m_held.rend(); ++it)
            WindowSystem::windowSystemEventQueue.prepend(it->release());
        m_held.clear();
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
    }

    // Whether a close of the window (of any window, given none) is kept aside.
    bool closeHeld(const QWindow* window) const {
        return std::any_of(m_held.begin(), m_held.end(), [window](const std::unique_ptr<Event>& e) {
            return e->type == WindowSystem::Close &&
                   (!window || static_cast<const WindowSystem::CloseEvent&>(*e).window.data() == window);
        });
    }

    // A change begun by the event under way gave up its wait: the input the
    // window system queued meanwhile is taken out of the queue (all else
    // stays there, in its order) until the refusal is said.
    void refused() {
        const Beginning beginning(m_underWay);
        std::vector<Event*> others;
        bool dropping = false;  // a repeated press was dropped: so is its release
        const bool keptBefore = !m_kept.empty();
        while (Event* e = WindowSystem::windowSystemEventQueue.takeFirstOrReturnNull()) {
            if (!isInput(*e)) {
                others.push_back(e);
            } else if (isPress(*e) && beginning.repeatedBy(*e)) {
                dropping = true;
                delete e;
            } else if (dropping && isRelease(*e) && beginning.repeatedBy(*e)) {
                dropping = false;
                delete e;
            } else {
                m_kept.emplace_back(e);
            }
        }
        for (auto it = others.rbegin(); it != others.rend(); ++it) WindowSystem::windowSystemEventQueue.prepend(*it);
        if (m_kept.empty()) return;
        const int level = QThread::currentThread()->loopLevel();
        m_level = keptBefore ? std::min(m_level, level) : level;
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
    bool send(Event* e) {
        Event* outer = std::exchange(m_underWay, e);
        const bool sent = QWindowSystemEventHandler::sendEvent(e);
        m_underWay = outer;
        return sent;
    }

    // Back in the event loop that ran the refused change: the message that
    // said so (a loop of its own, deeper) is closed.
    bool deliverableNow() const { return QThread::currentThread()->loopLevel() <= m_level; }

    // In the order given; input for a window closed meanwhile goes nowhere.
    void deliverKept() {
        if (m_release) m_release->stop();
        const std::vector<std::unique_ptr<Event>> kept = std::exchange(m_kept, {});
        for (const std::unique_ptr<Event>& e : kept)
            if (!windowGone(*e)) send(e.get());
    }

    static bool windowGone(const Event& e) {
        if (e.type == WindowSystem::Close) return static_cast<const WindowSystem::CloseEvent&>(e).window.isNull();
        if (e.type == WindowSystem::Key || e.type == WindowSystem::Mouse || e.type == WindowSystem::Wheel ||
            e.type == WindowSystem::Touch || e.type == WindowSystem::Tablet)
            return !e.nullWindow() && static_cast<const WindowSystem::UserEvent&>(e).window.isNull();
        return false;
    }

    Event* m_underWay = nullptr;
    std::vector<std::unique_ptr<Event>> m_kept;
    int m_holding = 0;
    std::vector<std::unique_ptr<Event>> m_held;  // given during a wait beside the window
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
        WindowSystem::installWindowSystemEventHandler(&keeper());
        keepInputDuringWaits([](bool keep) { keeper().hold(keep); });
        endJobWaitsWhen([] {
            return WindowSystem::windowSystemEventQueue.peekAtFirstOfType(WindowSystem::Close) != nullptr ||
                   keeper().closeHeld(nullptr);
        });
        return true;
    }();
    (void)installed;
}

void keepInputThroughRefusedWaits() {
    static const bool installed = [] {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
        WindowSystem::installWindowSystemEventHandler(&keeper());
        onLockRefused([] { keeper().refused(); });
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

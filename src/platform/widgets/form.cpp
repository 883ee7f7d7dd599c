#include "platform/widgets/form.h"

#include "platform/widgets/controls.h"
#include "platform/widgets/guard.h"
#include "platform/widgets/notesBox.h"
#include "platform/widgets/twips.h"

#include <QApplication>
#include <algorithm>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QCloseEvent>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace platform {

namespace forms {

namespace {

struct Registry {
    QPointer<QMdiArea> area;
    QHash<QString, Window*> instances;  // default instances that exist
    QList<Window*> loaded;              // in load order
    std::vector<std::function<void()>> callbacks;
    std::function<void(const QString&)> beforeBuilding;
};

Registry& registry() {
    static Registry r;
    return r;
}

void notify() {
    const auto callbacks = registry().callbacks;
    for (const auto& cb : callbacks) cb();
}

}  // namespace

void setMdiArea(QMdiArea* area) { registry().area = area; }
QMdiArea* mdiArea() { return registry().area; }

QList<Window*> loaded() { return registry().loaded; }

Window* loadedByName(const QString& name) {
    for (Window* w : registry().loaded)
        if (w->name() == name) return w;
    return nullptr;
}

bool isLoaded(const QString& name) { return loadedByName(name) != nullptr; }

bool exists(const QString& name) { return registry().instances.contains(name); }

void onLoadedChanged(std::function<void()> callback) { registry().callbacks.push_back(std::move(callback)); }

void setBeforeBuilding(std::function<void(const QString& name)> callback) {
    registry().beforeBuilding = std::move(callback);
}

namespace detail {

Window* existing(const QString& name) { return registry().instances.value(name); }

void aboutToBuild(const QString& name) {
    if (registry().beforeBuilding) registry().beforeBuilding(name);
}

void adopt(const QString& name, Window* w) {
    registry().instances.insert(name, w);
    w->Initialize();
    // The creation step may already have loaded (or unloaded) the window.
    if (registry().instances.value(name) == w) ensureLoaded(w);
}

// A window once unloaded is gone for good (its deletion is under way): a
// step that still holds it (a Show, a Hide, a modal showing) loads nothing,
// so the list of loaded windows never takes back a window about to go.
void ensureLoaded(Window* w) {
    if (w->m_loaded || w->m_released) return;
    w->m_loaded = true;
    registry().loaded.append(w);
    notify();
    w->Load();
}

}  // namespace detail

namespace detail {

void destroy(Window* w) {
    w->m_released = true;
    w->widget()->hide();
    if (w->m_modalLoop) w->m_modalLoop->quit();
    registry().loaded.removeAll(w);
    for (auto it = registry().instances.begin(); it != registry().instances.end();) {
        if (it.value() == w)
            it = registry().instances.erase(it);
        else
            ++it;
    }
    if (w->m_subWindow) {
        QMdiSubWindow* sub = w->m_subWindow;
        if (registry().area) registry().area->removeSubWindow(sub);
        sub->deleteLater();
    } else {
        w->widget()->deleteLater();
    }
}

}  // namespace detail

using detail::destroy;

bool unload(Window* w) {
    if (!w || !w->m_loaded) return true;
    if (!w->QueryUnload()) return false;
    w->m_loaded = false;
    try {
        w->Unload();
    } catch (...) {
        destroy(w);
        notify();
        throw;
    }
    destroy(w);
    notify();
    return true;
}

bool unloadByName(const QString& name) { return unload(loadedByName(name)); }

void unloadAll() {
    const auto all = registry().loaded;
    for (Window* w : all) {
        if (!w->m_loaded) continue;
        w->m_loaded = false;
        try {
            w->Unload();
        } catch (...) {
        }
        destroy(w);
    }
    // Instances made but never loaded go too.
    const auto rest = registry().instances.values();
    for (Window* w : rest) destroy(w);
    registry().instances.clear();
    registry().callbacks.clear();
    notify();
}

}  // namespace forms

namespace {
std::optional<QMargins>& reportedFrame() {
    static std::optional<QMargins> frame;
    return frame;
}

// While the window manager is still framing a window, the window system may
// measure the frame against a frame window not yet sized (a frame of 1 x 1
// pixels gives far sides of minus the window's size) or against a container
// over the whole screen (sides that reach the screen's edges). Such a frame
// is no frame: the window counts as unframed until a real one is reported.
bool plausibleFrame(const QMargins& frame, const QWidget* window) {
    if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0) return false;
    const QScreen* screen = window->screen();
    const QSize area = screen ? screen->availableGeometry().size() : QSize(640, 480);
    const int widest = std::min(area.width(), area.height()) / 10;
    return std::max({frame.left(), frame.top(), frame.right(), frame.bottom()}) <= widest;
}
}  // namespace

void test::setFrameMargins(std::optional<QMargins> frame) { reportedFrame() = frame; }

QMargins frameMargins(const QWidget* window) {
    QMargins frame;
    if (reportedFrame()) {
        frame = *reportedFrame();
    } else {
        const QRect inner = window->geometry();
        const QRect outer = window->frameGeometry();
        frame = {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                 outer.bottom() - inner.bottom()};
    }
    return plausibleFrame(frame, window) ? frame : QMargins();
}

QRect frameGeometry(const QWidget* window) { return {window->pos(), window->size().grownBy(frameMargins(window))}; }

namespace {

// Watches every paint until one lands in its window, then lets the event
// loop finish that drawing before it runs what waited.
class DrawnWatch : public QObject {
public:
    DrawnWatch(QWidget* window, std::function<void()> then) : QObject(window), m_window(window), m_then(std::move(then)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* target, QEvent* e) override {
        if (e->type() == QEvent::Paint && m_then && target->isWidgetType() &&
            static_cast<QWidget*>(target)->window() == m_window) {
            QTimer::singleShot(0, m_window, std::exchange(m_then, {}));
            deleteLater();
        }
        return false;
    }

private:
    QWidget* m_window;
    std::function<void()> m_then;
};

}  // namespace

void whenDrawn(QWidget* window, std::function<void()> then) { new DrawnWatch(window, std::move(then)); }

// ---------------------------------------------------------------- Window

void Window::Show() {
    if (m_released) return;
    forms::detail::ensureLoaded(this);
    QWidget* w = widget();
    auto* form = dynamic_cast<Form*>(this);
    if (form && form->kind() == Form::Kind::Dialog && !w->isVisible()) form->placeForShowing();
    if (form && form->kind() == Form::Kind::MdiChild && forms::mdiArea()) {
        if (!m_subWindow) {
            m_subWindow = forms::mdiArea()->addSubWindow(w, Qt::FramelessWindowHint);
            m_subWindow->setObjectName(name() + "_window");
        }
        m_subWindow->showMaximized();
        w->show();
        forms::mdiArea()->setActiveSubWindow(m_subWindow);
        return;
    }
    w->show();
}

void Window::Hide() {
    if (m_released) return;
    if (!m_loaded) forms::detail::ensureLoaded(this);
    if (m_subWindow) m_subWindow->hide();
    widget()->hide();
    if (m_modalLoop) m_modalLoop->quit();  // hiding a modal window ends its showing
}

bool Window::isShown() const {
    auto* self = const_cast<Window*>(this);
    if (m_subWindow) return m_subWindow->isVisible() && self->widget()->isVisible();
    return self->widget()->isVisible();
}

void Window::ShowModal() {
    if (m_released) return;
    forms::detail::ensureLoaded(this);
    QWidget* w = widget();
    w->setWindowModality(Qt::ApplicationModal);
    auto* form = dynamic_cast<Form*>(this);
    if (form && form->kind() == Form::Kind::Dialog && !w->isVisible()) form->placeForShowing();
    w->show();
    QEventLoop loop;
    m_modalLoop = &loop;
    QPointer<QWidget> guard(w);
    QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (w->isVisible()) {
        const ActionsAnew ownActions;
        loop.exec(QEventLoop::DialogExec);
    }
    if (guard) m_modalLoop = nullptr;
}

void Window::addControl(QObject* control, const QString& name, int index) {
    const QString full = index < 0 ? name : QStringLiteral("%1(%2)").arg(name).arg(index);
    control->setObjectName(full);
    control->setProperty("arrayName", name);
    control->setProperty("arrayIndex", index);
    if (auto* wd = qobject_cast<QWidget*>(control)) wd->setMouseTracking(true);
    if (auto* text = qobject_cast<QTextEdit*>(control)) keepWrappingLinear(text);
    m_controls.append(control);
    m_byName.insert(full, control);
}

QObject* Window::control(const QString& name) const { return m_byName.value(name); }

QMap<int, QObject*> Window::controlArray(const QString& name) const {
    QMap<int, QObject*> out;
    for (QObject* c : m_controls)
        if (c->property("arrayName").toString() == name && c->property("arrayIndex").toInt() >= 0)
            out.insert(c->property("arrayIndex").toInt(), c);
    return out;
}

int Window::ScaleWidth() { return pixelsToTwips(widget()->width()); }
int Window::ScaleHeight() { return pixelsToTwips(widget()->height()); }

// ---------------------------------------------------------------- Form

Form::Form(const QString& name, Kind kind, int designWidthTwips, int designHeightTwips)
    : QWidget(nullptr), Window(name), Backdrop(this), m_kind(kind) {
    setObjectName(name);
    setMouseTracking(true);
    setFont(systemFont());
    const QSize designed(twipsToPixels(designWidthTwips), twipsToPixels(designHeightTwips));
    if (kind == Kind::Dialog) {
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                       Qt::MSWindowsFixedSizeDialogHint);
        setFixedSize(designed);
    } else {
        resize(designed);
    }
}

void Form::centreOnMainWindow() {
    QMdiArea* area = forms::mdiArea();
    const QWidget* main = area ? area->window() : nullptr;
    QRect around;
    if (main && main->isVisible())
        around = platform::frameGeometry(main);
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        around = screen->availableGeometry();
    else
        return;
    move(around.center() - QPoint(width() / 2, height() / 2));
}

void Form::keyPressEvent(QKeyEvent* e) {
    if (m_kind == Kind::Dialog && e->modifiers() == Qt::NoModifier) {
        if (e->key() == Qt::Key_Escape) {
            close();
            return;
        }
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && m_defaultAction) {
            guarded(m_defaultAction);
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

namespace {
// A box that shows text but cannot be typed in: Tab passes over it.
bool readOnlyBox(const QWidget* w) {
    if (const auto* line = qobject_cast<const QLineEdit*>(w)) return line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(w)) return text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return plain->isReadOnly();
    return false;
}
}  // namespace

bool Form::focusNextPrevChild(bool next) {
    QWidget* start = QApplication::focusWidget();
    for (int step = 0; step < 256; ++step) {
        if (!QWidget::focusNextPrevChild(next)) return false;
        QWidget* now = QApplication::focusWidget();
        if (!now || now == start || !readOnlyBox(now) || !isAncestorOf(now)) return true;
    }
    return true;
}

void Form::paintEvent(QPaintEvent* e) {
    QWidget::paintEvent(e);
    paintPicture();
}

void Form::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A page lays its controls out again once its load step has recorded
    // their layout, and not while its window is minimised (its area then
    // shrinks to nothing).
    if (isLoaded() && !window()->isMinimized()) emit resized();
}

void Form::mouseMoveEvent(QMouseEvent* e) {
    if (movedOverSurface(this, e)) emit mouseMoved();
    QWidget::mouseMoveEvent(e);
}

void Form::closeEvent(QCloseEvent* e) {
    // The window goes through its own unload (which may refuse); Qt's close
    // never destroys it behind the registry's back.
    e->ignore();
    guarded([this] {
        if (isLoaded()) forms::unload(this);
    });
}

}  // namespace platform

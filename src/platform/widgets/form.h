#pragma once
// Windows with one default instance each, and the list of loaded windows.
//
// A window's accessor (frmIntro(), mdiAlmanor(), ...) creates the instance
// on first use and loads it: its load step runs and it stays hidden until
// shown. Unloading runs its unload steps, takes it off the list of loaded
// windows and destroys it with its controls; the next use starts afresh
// (load step, variables back to their first values).

#include <QHash>
#include <QMargins>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

#include "platform/widgets/backdrop.h"
#include "platform/widgets/listFilling.h"

class QEventLoop;
class QMdiArea;
class QMdiSubWindow;

namespace platform {

class Window;

namespace forms {

// Where MDI children are shown (the main window's client area).
void setMdiArea(QMdiArea* area);
QMdiArea* mdiArea();

QList<Window*> loaded();                  // in load order
Window* loadedByName(const QString& name);// nullptr when not loaded
bool isLoaded(const QString& name);
// True while the default instance of that name exists (loaded or not).
bool exists(const QString& name);

// Unloads a window: its close request may refuse (returns false), else its
// unload step runs and it is destroyed. Unloading what is not loaded does nothing.
bool unload(Window* w);
bool unloadByName(const QString& name);
// Unloads every loaded window, in load order, without asking their close requests.
void unloadAll();

// Called after any window loads or unloads.
void onLoadedChanged(std::function<void()> callback);
// Called with a window's name before its default instance is built (in
// place of any set before): what reads ahead what the window shows (its
// picture) begins there, and goes on beside the build.
void setBeforeBuilding(std::function<void(const QString& name)> callback);

namespace detail {
Window* existing(const QString& name);
void adopt(const QString& name, Window* w);  // registers a new instance and loads it
void ensureLoaded(Window* w);
void destroy(Window* w);
void aboutToBuild(const QString& name);
}  // namespace detail

// The default instance of T, created and loaded when needed.
// A window that lists everyone may begin reading its lists before it is
// built (a static readListsAhead() calling ListFilling::readAhead): they are
// read while it is built and loaded.
template <class T>
T& instance() {
    Window* w = detail::existing(T::FormName);
    if (!w) {
        const ListFilling::ReadsAhead reads;
        detail::aboutToBuild(T::FormName);
        if constexpr (requires { T::readListsAhead(); }) T::readListsAhead();
        w = new T();
        detail::adopt(T::FormName, w);
    } else {
        detail::ensureLoaded(w);
    }
    return *static_cast<T*>(w);
}

// The default instance of T if it is loaded, else nullptr (loads nothing).
template <class T>
T* ifLoaded() {
    return static_cast<T*>(loadedByName(T::FormName));
}

}  // namespace forms

// The width of a window's frame on each side: none until the window system
// has framed it. A window's position and size as the program gives them are
// those of its frame (move() places the frame's corner).
QMargins frameMargins(const QWidget* window);
// The window's frame: its place and its size with the frame above.
QRect frameGeometry(const QWidget* window);

// Runs `then` from the event loop once the top-level `window` has been
// drawn (any of its widgets painted) after this call: what would keep the
// event loop busy waits until the window is on the screen. Nothing runs if
// the window goes first.
void whenDrawn(QWidget* window, std::function<void()> then);

namespace test {
// Every window's frame is reported as this from now on, as the window system
// reports it under a window manager (frameMargins() judges it as it judges
// the window system's own); nothing gives the window system's own back.
void setFrameMargins(std::optional<QMargins> frame);
}  // namespace test

// What every window has: its name, its lifecycle steps and its controls.
class Window {
public:
    virtual ~Window() = default;

    virtual QWidget* widget() = 0;
    QString name() const { return m_name; }

    // Creation step: runs once when the instance is created, before loading.
    virtual void Initialize() {}
    // Load step.
    virtual void Load() {}
    // Close request: return false to refuse the unload.
    virtual bool QueryUnload() { return true; }
    // Unload step.
    virtual void Unload() {}
    // True for the pages that hold the database file open while loaded.
    virtual bool holdsDatabase() const { return false; }
    // True while loaded the Compact command is not offered (every page that
    // holds the file, and the about box).
    virtual bool blocksCompaction() const { return holdsDatabase(); }
    // Gives the window's controls their tip texts (tips switched on).
    virtual void setTips() {}

    bool isLoaded() const { return m_loaded; }
    void Show();
    void Hide();
    bool isShown() const;
    // Shows the window modally and returns when it has been unloaded or hidden.
    void ShowModal();

    // Controls: every control of the window, in the order they were made.
    void addControl(QObject* control, const QString& name, int index = -1);
    const QList<QObject*>& controls() const { return m_controls; }
    QObject* control(const QString& name) const;  // "lblOptions(3)" or "lblPeople"
    // The elements of a control array by index, lowest first.
    QMap<int, QObject*> controlArray(const QString& name) const;
    template <class T>
    T* ctl(const QString& name) const { return qobject_cast<T*>(control(name)); }
    template <class T>
    T* ctl(const QString& name, int index) const {
        return qobject_cast<T*>(control(QStringLiteral("%1(%2)").arg(name).arg(index)));
    }

    // The inner size of the window, in twips.
    int ScaleWidth();
    int ScaleHeight();

protected:
    explicit Window(const QString& name) : m_name(name) {}
    // Makes a control of type T named name (or name(index)) inside parent.
    template <class T>
    T* make(const QString& name, QWidget* parent, int index = -1) {
        T* c = new T(parent);
        addControl(c, name, index);
        return c;
    }

private:
    friend void forms::detail::adopt(const QString&, Window*);
    friend void forms::detail::ensureLoaded(Window*);
    friend void forms::detail::destroy(Window*);
    friend bool forms::unload(Window*);
    friend void forms::unloadAll();

    QString m_name;
    bool m_loaded = false;
    bool m_released = false;  // unloaded: its deletion is under way
    QList<QObject*> m_controls;
    QHash<QString, QObject*> m_byName;
    QPointer<QMdiSubWindow> m_subWindow;
    QEventLoop* m_modalLoop = nullptr;
};

// A page or dialog: a plain widget that is an MDI child or a modal dialog.
// Its controls take the designed system font unless they have their own;
// Tab passes over read-only boxes. A dialog keeps its designed size, opens
// centred on the main window, closes with Esc and runs its default action,
// if it has one, on Enter.
class Form : public QWidget, public Window, public Backdrop {
    Q_OBJECT
public:
    enum class Kind { MdiChild, Dialog };
    Form(const QString& name, Kind kind, int designWidthTwips, int designHeightTwips);
    QWidget* widget() override { return this; }
    Kind kind() const { return m_kind; }
    // What Enter does in a dialog (nothing when none is set).
    void setDefaultAction(std::function<void()> action) { m_defaultAction = std::move(action); }
    // Places a dialog in the middle of the main window (of the screen when
    // there is none shown).
    void centreOnMainWindow();
    // Where a dialog goes as it is shown: in the middle of the main window.
    virtual void placeForShowing() { centreOnMainWindow(); }

signals:
    // The page's size changed, once it is loaded and while its window is not
    // minimised.
    void resized();
    void mouseMoved();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    Kind m_kind;
    std::function<void()> m_defaultAction;
};

}  // namespace platform

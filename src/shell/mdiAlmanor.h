#pragma once
// The main window: the frame of the program, its menus and its sound timer.

#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"

#include <QDeadlineTimer>
#include <QMainWindow>
#include <memory>

class QAction;
class QMdiArea;

namespace platform {
class Database;
class InstanceLock;
class Timer;
}  // namespace platform

class MdiAlmanor : public QMainWindow, public platform::Window {
    Q_OBJECT
public:
    static constexpr const char* FormName = "mdiAlmanor";
    enum State { Normal = 0, Minimized = 1, Maximized = 2 };

    MdiAlmanor();
    ~MdiAlmanor() override;
    QWidget* widget() override { return this; }

    void Initialize() override;
    void Load() override;
    bool QueryUnload() override;
    void Unload() override;

    int WindowState() const;
    void setWindowStateVb(int state);

    // A menu item by name: "mnuCompact", "mnuTheme(3)".
    QAction* menuItem(const QString& name) const;
    QMdiArea* mdiArea() const { return m_area; }

    platform::Timer* tmrTimer = nullptr;

    // Where the previous-instance lock lives (tests point it elsewhere).
    static void setLockPath(const QString& path);
    static QString lockFile();
    // Takes the previous-instance lock before anything reads the database:
    // false when another copy holds it. The load step refuses to run without
    // it; the window's unload, or releaseInstance(), gives it back.
    static bool claimInstance();
    static void releaseInstance();

signals:
    void programEnded();

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildMenus();
    QAction* addItem(QMenu* menu, const QString& name, const QString& caption, int index = -1);
    void reopenConnection();
    // False (after saying why) when the setting could not be written.
    bool saveSetting(const QString& field, const QVariant& value);
    // Keeps a setting the program remembers for the next start (no change of
    // the user's): written only where the file holds another value, and
    // passed over in silence where the file takes it not.
    void rememberSetting(const QString& field, const QVariant& value);
    void checkTheme(const QVariant& theme);
    void checkToolTips(bool off);
    void refreshDatabaseItems();
    void showSyncStatus(const QString& text);
    void applyMinimumSize();
    void centre();
    void followFrame(bool stateChanged = false);
    void placeAsDesigned();
    void onSoundTimer();
    void hideNotes();

    // Menu commands.
    void onLists(int index);
    void onPersonal();
    void onAnn();
    void onTheme(int index);
    void onToolTips(int index);
    void onCalendarFile();
    void onContents();

    QMdiArea* m_area = nullptr;
    std::unique_ptr<platform::Database> dbMain;
    QVariant m_checkedTheme;  // the theme whose item carries the check mark
    platform::dialogs::FileDialog dlgBackup;
    platform::dialogs::FileDialog dlgCalendar;
    QString strMciMode;
    bool m_everShown = false;
    QSize m_designedClient;
    // Sized and centred by the load step before the window system framed it.
    bool m_placedUnframed = false;
    // Placed as designed on a restore: the window manager may hand back the
    // geometry the window was first shown with after that, which the place
    // outlasts for a moment. Placed so once first framed, it may hand back
    // the unframed place, which the place outlasts alike.
    QRect m_heldPlace;
    bool m_holdAgainstAnyPlace = false;
    QPoint m_unframedPlace;
    QDeadlineTimer m_holdPlaceUntil;
    int m_placeHoldsLeft = 0;
    bool m_placing = false;
};

MdiAlmanor& mdiAlmanor();

namespace shell {

// The client size that brings a normal main window with this client size and
// frame to its minimum: an outer width below 11500 twips becomes 11505, an
// outer height below 9085 twips becomes 9090.
QSize clientSizeAtLeastMinimum(QSize client, QMargins frame);

// The top left corner of a window's frame that centres its outer size in area.
QPoint centredFrame(const QRect& area, QSize outer);

}  // namespace shell

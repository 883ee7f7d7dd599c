#include "mdiAlmanor.h"

#include "anniversaries/frmAnn.h"
#include "contacts/frmAlmanor.h"
#include "calendarExport.h"
#include "calendarFileSwitch.h"
#include "contactsCommands.h"
#include "maintenanceCommands.h"
#include "frmAbout.h"
#include "frmAutoStart.h"
#include "frmIntro.h"
#include "person_editor/frmNew.h"
#include "platform/core/clock.h"
#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/widgets/dialogs.h"
#include "platform/data/fileCheck.h"
#include "platform/data/job.h"
#include "platform/data/fileState.h"
#include "platform/widgets/guard.h"
#include "platform/sound/sound.h"
#include "platform/desktop/system.h"
#include "platform/widgets/twips.h"
#include "reminders/frmNotice.h"
#include "reminders/frmTextNotice.h"
#include "reminders/modTextNotices.h"
#include "shared/globals.h"
#include "shared/modConvert.h"
#include "shared/modHelp.h"
#include "shared/modThemes.h"
#include "shared/modToolTips.h"
#include "shared/options.h"
#include "shared/program.h"
#include "calendar/frmPrintCal.h"
#include "calendar/frmReminders.h"
#include "occasions/frmSpecial.h"
#include "sync/autoSync.h"
#include "sync/dlgSync.h"
#include "duplicates/dlgDuplicates.h"

#include <QAction>
#include <QWindow>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QScreen>
#include <QScopedValueRollback>

using platform::passOver;
using platform::dialogs::msgBox;
namespace forms = platform::forms;

namespace {

const char* const kBusyMessage = "Please finish adding or editing your record before exiting";

QString& lockPath() {
    static QString path;
    return path;
}

std::unique_ptr<platform::InstanceLock>& instanceLock() {
    static std::unique_ptr<platform::InstanceLock> lock;
    return lock;
}

// The editor-busy guard: true (after saying so) while the person editor
// is adding or editing.
bool editorBusy() {
    platform::Window* editor = forms::loadedByName("frmNew");
    if (!editor) return false;
    const auto* add = qobject_cast<QWidget*>(editor->control("fraAdd"));
    const auto* edit = qobject_cast<QWidget*>(editor->control("fraEdit"));
    const bool busy = (add && !add->isHidden()) || (edit && !edit->isHidden());
    if (busy) msgBox(kBusyMessage);
    return busy;
}

// Unloads each named page and releases it.
void unloadPages(const QStringList& names) {
    for (const QString& n : names) forms::unloadByName(n);
}

// Shows a page that prints lists, with its print options open, once the other
// pages are unloaded and the introduction hidden.
template <class Page>
void showWithPrintOptions(Page& (*page)(), const QStringList& others) {
    unloadPages(others);
    frmIntro().Hide();
    page().Show();
    page().template ctl<QWidget>("fraPrint")->show();
}

}  // namespace

MdiAlmanor& mdiAlmanor() { return forms::instance<MdiAlmanor>(); }

void MdiAlmanor::setLockPath(const QString& path) { lockPath() = path; }

QString MdiAlmanor::lockFile() { return lockPath().isEmpty() ? platform::InstanceLock::defaultPath() : lockPath(); }

bool MdiAlmanor::claimInstance() {
    if (instanceLock()) return true;
    auto lock = std::make_unique<platform::InstanceLock>();
    if (!lock->acquire(lockFile())) return false;
    instanceLock() = std::move(lock);
    return true;
}

void MdiAlmanor::releaseInstance() { instanceLock().reset(); }

MdiAlmanor::MdiAlmanor() : Window(FormName) {
    setObjectName(FormName);
    setWindowTitle("Kinfolio");
    setFont(platform::systemFont());
    m_area = new QMdiArea(this);
    m_area->setObjectName("mdiArea");
    m_area->setBackground(Qt::white);
    setCentralWidget(m_area);
    forms::setMdiArea(m_area);
    // A page's picture is read while the page is built; its load takes it.
    forms::setBeforeBuilding([](const QString& page) { modThemes::ReadPictureAhead(page); });
    dlgBackup = shell::backupDialog();
    dlgCalendar = shell::calendarDialog();
    buildMenus();
    tmrTimer = new platform::Timer(this);
    addControl(tmrTimer, "tmrTimer");
    tmrTimer->setInterval(1000);
    platform::on(tmrTimer, &platform::Timer::tick, this, [this] { onSoundTimer(); });
    m_designedClient = QSize(platform::twipsToPixels(11520), platform::twipsToPixels(8280) + menuBar()->sizeHint().height());
    resize(m_designedClient);
}

MdiAlmanor::~MdiAlmanor() = default;

// ---------------------------------------------------------------- menus

QAction* MdiAlmanor::addItem(QMenu* menu, const QString& name, const QString& caption, int index) {
    auto* a = menu->addAction(caption);
    addControl(a, name, index);
    return a;
}

QAction* MdiAlmanor::menuItem(const QString& name) const { return qobject_cast<QAction*>(control(name)); }

void MdiAlmanor::buildMenus() {
    auto* bar = menuBar();
    auto topMenu = [this, bar](const QString& name, const QString& caption) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(name);
        addControl(m->menuAction(), name);
        return m;
    };

    QMenu* print = topMenu("mnuPrint", "&Print");
    const char* lists[3] = {"&Lists of personal info (addresses, birthdays...)",
                            "&Lists of monthly birthdays and anniversaries", "&Calendar of events"};
    for (int i = 0; i < 3; ++i)
        platform::on(addItem(print, "mnuLists", lists[i], i), &QAction::triggered, this, [this, i] { onLists(i); });

    QMenu* options = topMenu("mnuOptions", "&Options");
    platform::on(addItem(options, "mnuAutostart", "&Autostart"), &QAction::triggered, this,
                 [] { frmAutoStart().ShowModal(); });
    QMenu* tips = options->addMenu("&Tips");
    tips->setObjectName("mnuTips");
    addControl(tips->menuAction(), "mnuTips");
    const char* tipCaptions[2] = {"Pop-up Tips Off", "Pop-up Tips On"};
    for (int i = 0; i < 2; ++i) {
        QAction* a = addItem(tips, "mnuToolTips", tipCaptions[i], i);
        a->setCheckable(true);
        a->setChecked(i == 1);
        platform::on(a, &QAction::triggered, this, [this, i] { onToolTips(i); });
    }

    QAction* calendarFile = addItem(options, "mnuCalendarFile", "Calendar &file for other programs");
    calendarFile->setCheckable(true);
    calendarFile->setToolTip(shell::calendarFileTip());
    platform::on(calendarFile, &QAction::triggered, this, [this] { onCalendarFile(); });

    QMenu* themes = topMenu("mnuThemes", "&Themes");
    const char* themeCaptions[6] = {"&Sports", "&Garden", "&Music", "&Nature", "&White background",
                                    "&Beige background"};
    for (int i = 0; i < 6; ++i) {
        QAction* a = addItem(themes, "mnuTheme", themeCaptions[i], i);
        a->setCheckable(true);
        platform::on(a, &QAction::triggered, this, [this, i] { onTheme(i); });
    }

    QMenu* audio = topMenu("mnuAudio", "&Reminders");
    platform::on(addItem(audio, "mnuSetReminders", "&Set reminders"), &QAction::triggered, this, [] {
        FrmNotice& page = frmNotice();
        if (page.loadFailed())
            forms::unload(&page);  // it has said why
        else
            page.ShowModal();
    });
    platform::on(addItem(audio, "mnuReminderCheck", "&Check for reminders"), &QAction::triggered, this,
                 [] { modTextNotices::CheckReminders(true); });

    QMenu* add = topMenu("mnuAdd", "&Database");
    platform::on(addItem(add, "mnuPersonal", "&Personal records"), &QAction::triggered, this,
                 [this] { onPersonal(); });
    platform::on(addItem(add, "mnuAnn", "&Anniversaries"), &QAction::triggered, this, [this] { onAnn(); });
    addControl(add->addSeparator(), "mnuSep1");
    platform::on(addItem(add, "mnuCompact", "&Compact database"), &QAction::triggered, this,
                 [] { shell::CompactDatabase(); });
    platform::on(addItem(add, "mnuBackup", "&Back up database"), &QAction::triggered, this,
                 [this] { shell::BackupDatabase(dlgBackup); });
    addControl(add->addSeparator(), "mnuSepContacts");
    platform::on(addItem(add, "mnuImportContacts", "&Import contacts…"), &QAction::triggered, this,
                 [] { shell::ImportContacts(); });
    platform::on(addItem(add, "mnuExportContacts", "E&xport contacts…"), &QAction::triggered, this,
                 [] { shell::ExportContacts(); });
    platform::on(addItem(add, "mnuExportCalendar", "Export &dates to a calendar file\u2026"), &QAction::triggered, this,
                 [this] { shell::ExportCalendar(dlgCalendar); });
    // Always offered: the dialog writes only the account.
    platform::on(addItem(add, "mnuSync", "S&ync with a server\u2026"), &QAction::triggered, this,
                 [] { dlgSync().ShowModal(); });
    // Always offered: finding only reads; the window offers Merge and Undo
    // only while no editor holds the file open.
    platform::on(addItem(add, "mnuFindDuplicates", "&Find duplicates\u2026"), &QAction::triggered, this,
                 [] { dlgDuplicates().ShowModal(); });

    QMenu* help = topMenu("mnuHelp", "&Help");
    platform::on(addItem(help, "mnuContents", "&Contents"), &QAction::triggered, this, [this] { onContents(); });
    addControl(help->addSeparator(), "mnuSep3");
    platform::on(addItem(help, "mnuAbout", "&About Kinfolio"), &QAction::triggered, this,
                 [] { frmAbout().ShowModal(); });
}

// ---------------------------------------------------------------- start-up

void MdiAlmanor::reopenConnection() { dbMain = std::make_unique<platform::Database>(shared::databasePath()); }

void MdiAlmanor::Initialize() {
    reopenConnection();  // a file that cannot be opened stops the start here
    // The reminders are a courtesy of the start: their failure does not stop it.
    passOver([] {
        const int year = platform::clock::today().year();
        if (year >= 1900 && year <= 2050) modTextNotices::CheckReminders(false);
    });
}

void MdiAlmanor::Load() {
    reopenConnection();
    const QVariant theme = shared::options::read(*dbMain, "Theme");
    const QVariant windowState = shared::options::read(*dbMain, "WindowState");
    const QVariant toolTips = shared::options::read(*dbMain, "ToolTips");

    const int year = platform::clock::today().year();
    if (year < 1900 || year > 2050) {
        msgBox("Sorry, but Kinfolio will not operate at your current PC date setting.");
        forms::unload(this);
        return;
    }

    if (!instanceLock()) {
        // Over the running copy's start-up notice, which stays on top.
        msgBox("Sorry, but Kinfolio is already running. You can't open it a second time.",
               platform::dialogs::Buttons::OK, QString(), platform::dialogs::Layer::OnTop);
        forms::unload(this);
        return;
    }

    if (platform::screenWidthPixels() == 640)
        msgBox("Kinfolio may not function as expected at your current screen resolution of 640 x 480 pixels. "
               "Please increase the resolution.");

    // Centred first: moving a window drops its maximised state, and centring
    // only sets where the window goes when it is restored.
    centre();
    m_placedUnframed = platform::frameMargins(this).isNull();
    if (windowState.typeId() == QMetaType::Bool)
        setWindowStateVb(windowState.toBool() ? Maximized : Normal);

    checkTheme(theme);
    gToolTipsOff = toolTips.toBool();
    checkToolTips(gToolTipsOff);
    const bool calendarFile = shell::calendarFileOn(*dbMain);
    menuItem("mnuCalendarFile")->setChecked(calendarFile);
    shell::keepCalendarFile(calendarFile);

    forms::onLoadedChanged([self = QPointer<MdiAlmanor>(this)] {
        if (self) self->refreshDatabaseItems();
    });
    refreshDatabaseItems();
    cardSync::AutoSync::instance().begin(shared::databasePath(), [this](const QString& text) { showSyncStatus(text); });
}

// What the automatic sync has to say (its progress, a failure) shows in the
// status bar, which is there only while there is something to say.
void MdiAlmanor::showSyncStatus(const QString& text) {
    if (text.isEmpty()) {
        if (auto* bar = findChild<QStatusBar*>(QStringLiteral("sbrSync"))) bar->hide();
        return;
    }
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("sbrSync"));
    bar->showMessage(text);
    bar->show();
}

// The database commands are offered only while no page holds the file open
// (and Compact not while the about box is open).
void MdiAlmanor::refreshDatabaseItems() {
    bool held = false;
    bool blocked = false;
    for (platform::Window* w : forms::loaded()) {
        held = held || w->holdsDatabase();
        blocked = blocked || w->blocksCompaction();
    }
    menuItem("mnuCompact")->setEnabled(!blocked);
    menuItem("mnuBackup")->setEnabled(!held);
    // An import writes, and an export reads everyone: none under a page that
    // holds the file open.
    menuItem("mnuImportContacts")->setEnabled(!held);
    menuItem("mnuExportContacts")->setEnabled(!held);
    menuItem("mnuExportCalendar")->setEnabled(!held);
}

// ---------------------------------------------------------------- closing

bool MdiAlmanor::QueryUnload() {
    if (editorBusy()) return false;
    return true;
}

bool MdiAlmanor::saveSetting(const QString& field, const QVariant& value) {
    try {
        const platform::ChangeUnderWay change;
        reopenConnection();
        shared::options::write(*dbMain, field, value);
        return true;
    } catch (const platform::DbError&) {
        platform::showFailure();
        return false;
    }
}

void MdiAlmanor::rememberSetting(const QString& field, const QVariant& value) {
    passOver([&] {
        reopenConnection();
        const QVariant stored = shared::options::read(*dbMain, field);
        if (!stored.isNull() && stored.toInt() == value.toInt()) return;
        const platform::ChangeUnderWay change;
        shared::options::write(*dbMain, field, value);
    });
}

// The check mark on the item of the stored theme; a Null theme is no theme,
// and no item carries it.
void MdiAlmanor::checkTheme(const QVariant& theme) {
    m_checkedTheme = theme;
    for (int i = 0; i < 6; ++i)
        menuItem(QStringLiteral("mnuTheme(%1)").arg(i))->setChecked(!theme.isNull() && theme.toInt() == i);
}

void MdiAlmanor::checkToolTips(bool off) {
    menuItem("mnuToolTips(0)")->setChecked(off);
    menuItem("mnuToolTips(1)")->setChecked(!off);
    // The calendar file's switch tells where the file is while tips are on.
    if (auto* options = findChild<QMenu*>("mnuOptions")) options->setToolTipsVisible(!off);
}

// A choice that cannot be saved changes nothing: the mark stays with the
// stored setting.
void MdiAlmanor::onCalendarFile() {
    QAction* item = menuItem("mnuCalendarFile");
    const bool on = item->isChecked();
    try {
        const platform::ChangeUnderWay change;
        reopenConnection();
        shell::storeCalendarFile(*dbMain, on);
    } catch (const platform::DbError&) {
        platform::showFailure();
        item->setChecked(!on);
        return;
    }
    shell::keepCalendarFile(on);
}

void MdiAlmanor::Unload() {
    // The program ends here: the check of the whole file is stopped before
    // anything is written, so that no last write waits for it, and the pages
    // that go with it leave their statistics marked, to be counted when next
    // read. Where the program's end ends the process, no job is waited for.
    platform::endBegins();
    cardSync::AutoSync::instance().end();
    platform::stopEveryJob();
    platform::abandonBackgroundChecks();
    tmrTimer->setEnabled(false);
    modHelp::CloseHelp();
    platform::closeClip("mp3");
    // A copy that never came up (refused at start) leaves the stored state
    // alone; a file that cannot be written (said at start) keeps it unsaid.
    if (m_everShown) {
        const int state = WindowState();
        bool writable = false;
        passOver([&] { writable = dbMain->canWrite(); });
        if (state != Minimized && writable) rememberSetting("WindowState", state == Maximized);
    }
    const auto others = forms::loaded();
    for (platform::Window* w : others)
        if (w != this) passOver([w] { forms::unload(w); });  // one page's failure keeps no other open
    shell::keepCalendarFile(false);
    dbMain.reset();
    releaseInstance();
    emit programEnded();
}

void MdiAlmanor::closeEvent(QCloseEvent* e) {
    e->ignore();
    platform::guarded([this] {
        if (isLoaded()) forms::unload(this);
    });
}

// ---------------------------------------------------------------- state, size

int MdiAlmanor::WindowState() const {
    const Qt::WindowStates s = windowState();
    if (s & Qt::WindowMinimized) return Minimized;
    if (s & Qt::WindowMaximized) return Maximized;
    return Normal;
}

void MdiAlmanor::setWindowStateVb(int state) {
    switch (state) {
    case Minimized:
        setWindowState((windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
        break;
    case Maximized:
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        break;
    default:
        setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    }
}

void MdiAlmanor::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    m_everShown = true;
    if (QWindow* window = windowHandle()) window->installEventFilter(this);
    followFrame();
}

// A window manager frames the window after it is shown and before it is first
// exposed; the window's size does not change, so no resize tells the widget.
bool MdiAlmanor::eventFilter(QObject* watched, QEvent* e) {
    if (watched == windowHandle() && e->type() == QEvent::Expose) followFrame();
    return QMainWindow::eventFilter(watched, e);
}

void MdiAlmanor::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    followFrame();
}

// A window restored from minimised may come back at the size it had before
// any minimum was applied; its size does not change, so no resize says so.
void MdiAlmanor::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) followFrame(true);
}

void MdiAlmanor::moveEvent(QMoveEvent* e) {
    QMainWindow::moveEvent(e);
    followFrame();
}

namespace {
// How long after the window is placed framed the window manager's own
// geometry may still arrive, and how often the place is given again
// meanwhile (a manager that refuses it is not fought).
constexpr int kLateGeometryMs = 500;
constexpr int kPlaceHolds = 2;
}  // namespace

// The minimum counts the frame the window has now. A window sized to its
// minimum and centred before it had a frame is sized and centred again from
// its designed size once it is framed and normal (moving a maximised window
// would restore it). Placed so, the place holds for a moment against the
// window manager's late geometry: on a restore, against any other (the
// manager remembers the window's first showing); once first framed, against
// the unframed place (the manager answers the window's first move late), so
// that a user's own move is never taken back.
void MdiAlmanor::followFrame(bool stateChanged) {
    if (m_placing) return;
    const bool framedNormal = WindowState() == Normal && !platform::frameMargins(this).isNull();
    if (m_placedUnframed && framedNormal) {
        m_placedUnframed = false;
        m_unframedPlace = geometry().topLeft();
        placeAsDesigned();
        m_heldPlace = platform::frameGeometry(this);
        m_holdAgainstAnyPlace = stateChanged;
        m_holdPlaceUntil = QDeadlineTimer(kLateGeometryMs);
        m_placeHoldsLeft = kPlaceHolds;
        return;
    }
    const bool lateGeometry = m_holdAgainstAnyPlace ? platform::frameGeometry(this) != m_heldPlace
                                                    : geometry().topLeft() == m_unframedPlace &&
                                                          platform::frameGeometry(this) != m_heldPlace;
    if (framedNormal && m_placeHoldsLeft > 0 && !m_holdPlaceUntil.hasExpired() && lateGeometry) {
        --m_placeHoldsLeft;
        placeAsDesigned();
        return;
    }
    applyMinimumSize();
}

void MdiAlmanor::placeAsDesigned() {
    const QScopedValueRollback placing(m_placing, true);
    resize(m_designedClient);
    applyMinimumSize();
    centre();
}

void MdiAlmanor::centre() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(shell::centredFrame(screen->availableGeometry(), size().grownBy(platform::frameMargins(this))));
}

void MdiAlmanor::applyMinimumSize() {
    if (WindowState() != Normal) return;
    const QSize client = shell::clientSizeAtLeastMinimum(size(), platform::frameMargins(this));
    if (client != size()) resize(client);
}

namespace shell {

QSize clientSizeAtLeastMinimum(QSize client, QMargins frame) {
    const int across = frame.left() + frame.right();
    const int down = frame.top() + frame.bottom();
    if (platform::pixelsToTwips(client.width() + across) < 11500)
        client.setWidth(platform::twipsToPixels(11505) - across);
    if (platform::pixelsToTwips(client.height() + down) < 9085)
        client.setHeight(platform::twipsToPixels(9090) - down);
    return client;
}

QPoint centredFrame(const QRect& area, QSize outer) {
    return {area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2};
}

}  // namespace shell

// ---------------------------------------------------------------- sound timer

void MdiAlmanor::onSoundTimer() {
    if (!tmrTimer->enabled()) return;
    const QString reply = platform::soundChannel().send("status mp3 mode");
    // No clip under the queue's name: it was closed from outside (the notice
    // window went, or a preview took the channel), so nothing is left to wait for.
    if (reply.isEmpty()) {
        tmrTimer->setEnabled(false);
        hideNotes();
        return;
    }
    strMciMode = reply.left(4);
    if (strMciMode != "stop") return;
    platform::closeClip("mp3");
    tmrTimer->setEnabled(false);
    hideNotes();
    modTextNotices::PlayNextNotice();
}

void MdiAlmanor::hideNotes() {
    if (auto* notice = forms::ifLoaded<FrmTextNotice>())
        for (int i = 0; i < 3; ++i)
            if (auto* img = notice->ctl<platform::Image>("imgNote", i)) img->hide();
}

// ---------------------------------------------------------------- commands

void MdiAlmanor::onLists(int index) {
    if (editorBusy()) return;
    switch (index) {
    case 0:
        showWithPrintOptions(frmAlmanor, {"frmSpecial", "frmNew", "frmAnn", "frmCharts", "frmReminders"});
        break;
    case 1:
        showWithPrintOptions(frmSpecial, {"frmAlmanor", "frmNew", "frmAnn", "frmCharts", "frmReminders"});
        break;
    case 2:
        unloadPages({"frmAlmanor", "frmNew", "frmAnn", "frmCharts", "frmSpecial"});
        frmIntro().Hide();
        gCalendarThemed = false;
        frmReminders().Show();
        gCalendarThemed = true;
        // A month that could not be read was said so; nothing is printed of it.
        if (!frmReminders().monthRead()) break;
        frmPrintCal().ShowModal();
        break;
    }
}

void MdiAlmanor::onPersonal() {
    unloadPages({"frmSpecial", "frmAlmanor", "frmAnn", "frmCharts", "frmReminders"});
    frmIntro().Hide();
    gCalendarThemed = false;
    frmNew().Show();
}

void MdiAlmanor::onAnn() {
    if (editorBusy()) return;
    unloadPages({"frmSpecial", "frmAlmanor", "frmNew", "frmCharts", "frmReminders"});
    frmIntro().Hide();
    gCurrentPeopleID = 0;
    gCalendarThemed = false;
    frmAnn().Show();
}

// A choice that cannot be saved changes nothing: the check marks go back
// where they were (the menu has already moved the one clicked), whether or
// not the file can still be read.
void MdiAlmanor::onTheme(int index) {
    if (!saveSetting("Theme", index)) {
        checkTheme(m_checkedTheme);
        return;
    }
    gCalendarThemed = false;
    checkTheme(index);
    modThemes::ApplyTheme();
}

void MdiAlmanor::onToolTips(int index) {
    const bool off = index == 0;
    if (!saveSetting("ToolTips", off)) {
        checkToolTips(gToolTipsOff);
        return;
    }
    checkToolTips(off);
    gToolTipsOff = off;
    static const QStringList offList = {"frmSpecial", "frmAnn",    "frmNew",    "frmCharts",
                                        "frmReminders", "frmAlmanor", "frmIntro",  "frmCalEdit",
                                        "frmNotice",  "frmTextNotice", "frmPrintCal"};
    static const QStringList onList = {"frmAbout",   "frmSpecial",    "frmAnn",    "frmNew",
                                       "frmCharts",  "frmReminders",  "frmAlmanor", "frmIntro",
                                       "frmTextNotice", "frmNotice",  "frmPrintCal", "frmCalEdit"};
    for (platform::Window* w : forms::loaded()) {
        passOver([&] {
            if (off && offList.contains(w->name())) modToolTips::ClearTips(*w);
            if (!off && onList.contains(w->name())) w->setTips();
        });
    }
}

void MdiAlmanor::onContents() {
    if (platform::Window* special = forms::loadedByName("frmSpecial"))
        if (auto* calendar = qobject_cast<QWidget*>(special->control("fraCalendar"))) calendar->hide();
    modHelp::ShowContents();
}

#include "app.h"

#include "frmIntro.h"
#include "exchange/contactsExchange.h"
#include "maintenanceCommands.h"
#include "mdiAlmanor.h"
#include "platform/core/background.h"
#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/data/fileCheck.h"
#include "platform/data/job.h"
#include "platform/data/databaseMaintenance.h"
#include "platform/data/fileBeside.h"
#include "platform/data/salvage.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "reminders/modTextNotices.h"
#include "calendar/modCalVariables.h"
#include "platform/widgets/guard.h"
#include "platform/widgets/keptInput.h"
#include "platform/sound/sound.h"
#include "platform/desktop/system.h"
#include "platform/desktop/runningCopy.h"
#include "shell/contactsCommands.h"
#include "shared/globals.h"
#include "shared/modConvert.h"
#include "shared/peopleOrder.h"
#include "shared/program.h"
#include "shell/deliveredSchema.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <thread>

namespace kinfolio {

namespace {

// The running copy's door for files handed over by a later start.
std::unique_ptr<platform::RunningCopyDoor>& door() {
    static std::unique_ptr<platform::RunningCopyDoor> theDoor;
    return theDoor;
}

QString lockPathOf(const StartOptions& options) {
    return options.lockPath.isEmpty() ? platform::InstanceLock::defaultPath() : options.lockPath;
}

// Files a later start hands over: the window comes to the front and offers
// them. Once the window has gone (the program ends), they are not taken, and
// that start says so as any second start does.
bool takeHandedFiles(const QStringList& files) {
    auto* main = platform::forms::ifLoaded<MdiAlmanor>();
    if (!main) return false;
    if (main->isMinimized()) main->showNormal();
    main->raise();
    main->activateWindow();
    offerImports(files);
    return true;
}

// The one route by which the user hears that the database file takes no
// changes: the data layer calls it once a run for each file and reason.
void tellNotWritten(const QString& path, platform::NotWritten reason) {
    using platform::FileTrouble;
    if (reason == platform::NotWritten::Damaged)
        platform::dialogs::msgBox(
            platform::fileSentence(path, FileTrouble::Damaged) +
            QStringLiteral(" Kinfolio shows what can be read, but no change will be saved to it. Please restore your "
                           "backup of the database, or compact the database: Kinfolio then keeps the damaged file "
                           "beside it, writes every record it can read back into this file and tells you what could "
                           "not be read."));
    else
        platform::dialogs::msgBox(platform::fileSentence(path, FileTrouble::CannotWrite) +
                                  QStringLiteral(" Kinfolio shows your records, but changes cannot be saved."));
}

// A file of an earlier version gets the columns added since, and one that
// can be written the indexes of the name orders.
void bringUpToDate(const QString& path) {
    platform::Database connection(path);
    platform::addMissingColumns(connection, QString::fromUtf8(shell::kDeliveredSchema));
    if (connection.canWrite()) shared::indexPeopleOrders(connection);
}

// Why the main window could not be loaded from the file.
QString cannotLoad(const QString& path) {
    try {
        throw;
    } catch (const platform::DamagedFileError&) {
        return platform::fileSentence(path, platform::FileTrouble::Damaged) +
               QStringLiteral(" Kinfolio will close. Please restore your backup of the database.");
    } catch (const platform::FileTroubleError& e) {
        return e.message() + QStringLiteral(" Kinfolio will close.");
    } catch (...) {
        return platform::fileSentence(path, platform::FileTrouble::CannotOpen) + QStringLiteral(" Kinfolio will close.");
    }
}

// Whether SQLite opens the file but finds it damaged where the start reads
// first: its schema (or its header's count of pages), or the settings row.
bool damagedAtStart(const QString& path, const platform::TroubleFound& found) {
    using platform::FileTrouble;
    switch (found.trouble) {
    case FileTrouble::Damaged:
    case FileTrouble::CutShort:
        return true;
    case FileTrouble::None:
        return platform::readMeetsDamage(path, QStringLiteral("SELECT * FROM Options"));
    default:
        return false;
    }
}

// Why the file cannot be the program's database, with what the user can do
// where SQLite cannot open it at all.
QString cannotOpen(const QString& path, const platform::TroubleFound& found) {
    using platform::FileTrouble;
    QString said = platform::fileSentence(path, found) + QStringLiteral(" Kinfolio will close.");
    switch (found.trouble) {
    case FileTrouble::NotADatabase:
    case FileTrouble::CannotOpen:
    case FileTrouble::CannotRead:
        said += QStringLiteral(" Please restore your backup of the database.");
        break;
    default:
        break;
    }
    return said;
}

}  // namespace

void offerImports(const QStringList& files) {
    for (const QString& file : files)
        QTimer::singleShot(0, &mdiAlmanor(), [file] { platform::guarded([&] { shell::OfferImport(file); }); });
}

bool handToRunningCopy(const QString& programFolder, const QStringList& files, const StartOptions& options) {
    return platform::handToRunningCopy(platform::runningCopySocket(lockPathOf(options), programFolder), files);
}

void removeWhatAKilledRunLeft(const QString& database) {
    platform::removeLeftoverBackup(database);
    exchange::removePhotosOfAnImportCutShort(database);
}

void showTheWaitForTheCheck() {
    const auto showTheWait = [](bool waiting) {
        if (waiting)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QGuiApplication::restoreOverrideCursor();
    };
    platform::onWaitForJob(showTheWait);
    platform::onWaitForLock(showTheWait);
    platform::keepInputThroughWaits();
    // A wait that keeps nothing of the user's (the salvage a page must have
    // before it reads a damaged file) takes the main window's close: the
    // program ends there, the job stopped and joined with every other, and
    // what waited never goes on.
    platform::whileAWaitMayEnd([] {
        auto* main = platform::forms::ifLoaded<MdiAlmanor>();
        if (main && platform::closeQueuedFor(main->windowHandle()))
            end(std::unique_ptr<QApplication>(qobject_cast<QApplication*>(QCoreApplication::instance())), 0);
    });
}

bool start(const QString& programFolder, const StartOptions& options) {
    shared::setProgramFolder(programFolder);
    shared::resetGlobals();
    calendar::resetCalendarState();
    gSoundIndex = 0;
    modTextNotices::soundQueue().clear();
    const QString db = shared::databasePath();
    platform::forgetNotWritten();
    platform::onStopWriting(tellNotWritten);
    showTheWaitForTheCheck();
    MdiAlmanor::setLockPath(options.lockPath);
    // Only the copy that runs writes: a second copy reads what it needs to
    // refuse (the main window's load refuses it) through connections that
    // cannot write.
    if (!MdiAlmanor::claimInstance()) platform::stopWriting(db, platform::NotWritten::SecondCopy);
    // Every window carries the program's icon, and desktops group them under it.
    QGuiApplication::setDesktopFileName(QStringLiteral("Kinfolio"));
    // The menus stay in the main window, as on every desktop: asking the
    // session bus for a global menu bar cost the start some 8 ms before the
    // window could appear.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    // Every font lookup, on this thread or the preparation's, comes after
    // the font configuration is read.
    platform::awaitFontConfiguration();
    platform::useSystemFontEverywhere();
    platform::prepareStart();
    platform::dialogs::setDefaultIcon(shared::programIcon);

    // A damaged file is salvaged with the tables and rows a new file has,
    // and a couple is kept only with both its people.
    platform::salvageWith(QString::fromUtf8(shell::kDeliveredSchema),
                          {{"Ann", "Spouse1ID", "People"}, {"Ann", "Spouse2ID", "People"}});
    const platform::TroubleFound found = platform::unusableDatabase(db, QString::fromUtf8(shell::kDeliveredSchema));
    // A file damaged where the start reads first shows what can be read, and
    // is offered its repair once the window is drawn.
    const bool offerRepair = platform::notWritten(db) != platform::NotWritten::SecondCopy && damagedAtStart(db, found);
    if (offerRepair) {
        platform::sayNothingMore(db, platform::NotWritten::Damaged);
        platform::stopWriting(db, platform::NotWritten::Damaged);
    } else if (found) {
        platform::dialogs::msgBox(cannotOpen(db, found));
        MdiAlmanor::releaseInstance();
        return false;
    }
    platform::passOver([&] { bringUpToDate(db); });
    try {
        mdiAlmanor();
    } catch (const platform::DbError&) {
        const QString said = cannotLoad(db);
        // Nothing of the file could be shown: the repair is offered before the end.
        if (offerRepair) shell::OfferRepairAtStart(db);
        platform::dialogs::msgBox(said);
        stop();
        return false;
    }
    auto* main = platform::forms::ifLoaded<MdiAlmanor>();
    if (!main) return false;
    // Only the copy that runs: a second one refused leaves a backup running
    // in the first alone.
    platform::passOver([&] { removeWhatAKilledRunLeft(db); });
    // The copy that runs takes the files a later start hands over.
    if (platform::notWritten(db) != platform::NotWritten::SecondCopy) {
        door() = std::make_unique<platform::RunningCopyDoor>(takeHandedFiles);
        door()->open(platform::runningCopySocket(lockPathOf(options), programFolder));
    }
    main->show();
    // Once the window is drawn: while the loader maps a library, every other
    // thread that asks it anything (a first thread-local object, a plugin)
    // waits, and the window's first layout and drawing must not.
    platform::whenDrawn(main, platform::loadSoundModuleInBackground);
    // Reading the icon and handing its seven sizes to the window system costs
    // some 5 ms; the window manager takes it as well once the window is up.
    QGuiApplication::setWindowIcon(shared::programIcon());
    // A file that cannot be written is said to be so as the window shows.
    platform::sayNotWritten(db, platform::notWritten(db));
    if (offerRepair)
        platform::whenDrawn(main, [db] {
            platform::guarded([&] {
                if (shell::OfferRepairAtStart(db)) bringUpToDate(db);
            });
        });
    frmIntro().Show();
    // Reading every page waits until the window is up; no change is written
    // before it has ended.
    if (running())
        platform::checkInBackground(db, [main](std::function<void()> begin) { platform::whenDrawn(main, std::move(begin)); });
    return running();
}

bool running() { return platform::forms::isLoaded(MdiAlmanor::FormName); }

void stop() {
    // The pages that leave now mark their statistics, as at every leaving.
    platform::stopEveryJob();
    platform::abandonBackgroundChecks();
    platform::stopBackgroundWork();
    door().reset();
    platform::forms::unloadAll();
    MdiAlmanor::releaseInstance();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The unload steps write as the run did: only then is it over.
    platform::forgetNotWritten();
}

// QApplication's quit() is refused while a visible window refuses Qt's close,
// as every page does (it unloads itself instead): the close ends the loop
// with exit(), which nothing refuses.
int run(QApplication& application) {
    platform::theEndEndsTheProcess();
    QObject::connect(
        &mdiAlmanor(), &MdiAlmanor::programEnded, &application, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
    return application.exec();
}

namespace {
// Longer than the end ever takes (some 10 ms), and than the five seconds Qt
// gives a clipboard manager to take what the program owns.
constexpr auto kEndAtMost = std::chrono::seconds(6);
}  // namespace

// Every change is in the file by now: SQLite has it there before a commit
// returns. What the end waits for past its time is cut off with the process.
void end(std::unique_ptr<QApplication> application, int code) {
    try {
        std::thread([code] {
            std::this_thread::sleep_for(kEndAtMost);
            std::_Exit(code);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the end goes on without its bound.
    }
    platform::theEndEndsTheProcess();
    // A close during compaction, the repair or a backup leaves the file as
    // the work found it: the pages' last settings are not written either.
    // Their writes would wait on the disk behind what the work wrote.
    std::optional<platform::DroppedChanges> nothingMoreWritten;
    if (platform::jobAwaited()) nothingMoreWritten.emplace();
    platform::endBegins();
    stop();
    application.reset();
    platform::awaitWritesCutShortRemoved();
    std::fflush(nullptr);
    std::quick_exit(code);
}

}  // namespace kinfolio

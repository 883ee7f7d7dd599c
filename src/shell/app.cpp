#include "app.h"

#include "frmIntro.h"
#include "mdiAlmanor.h"
#include "platform/controls.h"
#include "platform/database.h"
#include "platform/dialogs.h"
#include "reminders/modTextNotices.h"
#include "calendar/modCalVariables.h"
#include "platform/guard.h"
#include "platform/system.h"
#include "shared/globals.h"
#include "shared/peopleOrder.h"
#include "shared/program.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>

namespace kinfolio {

bool start(const QString& programFolder, const StartOptions& options) {
    shared::setProgramFolder(programFolder);
    shared::resetGlobals();
    calendar::resetCalendarState();
    gSoundIndex = 0;
    modTextNotices::soundQueue().clear();
    MdiAlmanor::setLockPath(options.lockPath);
    // Every window carries the program's icon, and desktops group them under it.
    QGuiApplication::setDesktopFileName(QStringLiteral("Kinfolio"));
    // The menus stay in the main window, as on every desktop: asking the
    // session bus for a global menu bar cost the start some 8 ms before the
    // window could appear.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    platform::useSystemFontEverywhere();
    platform::keepFreedMemoryForReuse();
    const platform::StartPreparation prepared;
    platform::dialogs::setDefaultIcon(shared::programIcon);

    const QString db = shared::databasePath();
    QString why;
    if (!platform::opensAsDatabase(db, &why)) {
        platform::dialogs::msgBox(
            QStringLiteral("The database file %1 is missing or cannot be opened. Kinfolio will close.").arg(db));
        return false;
    }
    bool canWrite = true;
    platform::passOver([&] {
        platform::Database connection(db);
        canWrite = connection.canWrite();
        if (canWrite) shared::indexPeopleOrders(connection);
    });
    try {
        mdiAlmanor();
    } catch (const platform::DbError&) {
        platform::dialogs::msgBox(
            QStringLiteral("The database file %1 is missing or cannot be opened. Kinfolio will close.").arg(db));
        stop();
        return false;
    }
    auto* main = platform::forms::ifLoaded<MdiAlmanor>();
    if (!main) return false;
    main->show();
    // Reading the icon and handing its seven sizes to the window system costs
    // some 5 ms; the window manager takes it as well once the window is up.
    QGuiApplication::setWindowIcon(shared::programIcon());
    // The pages read the address book into memory: about twice the file.
    platform::prepareMemory(std::size_t(QFileInfo(db).size()) * 2);
    if (!canWrite)
        platform::dialogs::msgBox(
            QStringLiteral("The database file %1 cannot be written. Kinfolio shows your records, but changes "
                           "cannot be saved.")
                .arg(db));
    frmIntro().Show();
    return running();
}

bool running() { return platform::forms::isLoaded(MdiAlmanor::FormName); }

void stop() {
    platform::forms::unloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace kinfolio

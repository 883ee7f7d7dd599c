// A run of the program as main() runs it, closed as a window manager closes
// it (a close event through the event loop) at a moment given in
// milliseconds after the main window shows: 0 is as soon as it is shown.
// With "held", a piece of work that the application object waits for at its
// end (a task of Qt's global thread pool) is still running then, and stays.
// With "leftEditor", once the check of the file has ended, the person editor
// is opened and left just before the close: its leaving marks the
// statistics it may have changed. With "closedDuringSalvage", on a file the
// check finds damaged, the person editor is opened while the salvage it must
// read is held (until the end stops it), and the window system's close comes
// during its wait: what the process saw goes to its standard output.

#include "platform/data/fileCheck.h"
#include "platform/data/job.h"
#include "platform/desktop/system.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "shell/app.h"
#include "shell/mdiAlmanor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <qpa/qwindowsysteminterface.h>
#include <thread>

namespace {
void say(const char* what) {
    std::fputs(what, stdout);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fputs("usage: closingChild FOLDER LOCK MS [held]\n", stderr);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::startReadingFontConfiguration();
    auto app = std::make_unique<QApplication>(argc, argv);
    app->setApplicationName("Kinfolio");
    app->setQuitOnLastWindowClosed(false);
    const QByteArray mode = argc > 4 ? QByteArray(argv[4]) : QByteArray();
    if (mode == "held")
        QThreadPool::globalInstance()->start([] { std::this_thread::sleep_for(std::chrono::minutes(2)); });
    if (mode == "closedDuringSalvage") {
        platform::dialogs::test::enable();  // the notice that the file is damaged is answered
        platform::beforeEachJob([](const char* kind, std::stop_token stop) {
            if (std::strcmp(kind, "salvage") != 0) return;
            while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            say("salvage stopped\n");
        });
        std::at_quick_exit([] { say("process ended\n"); });
    }
    const int after = std::atoi(argv[3]);
    // Looks from the event loop, whichever runs (the start's own waits
    // included), until the window is shown.
    std::function<void()> closeWhenShown;
    closeWhenShown = [&] {
        auto* main = platform::forms::ifLoaded<MdiAlmanor>();
        if (!main || !main->isVisible() || !main->windowHandle()) {
            QTimer::singleShot(1, app.get(), closeWhenShown);
            return;
        }
        QTimer::singleShot(after, app.get(), [&mode, main, window = QPointer<QWindow>(main->windowHandle())] {
            if (mode == "closedDuringSalvage" && window) {
                QTimer::singleShot(100, [window] {
                    const QCursor* pointer = QGuiApplication::overrideCursor();
                    if (pointer && pointer->shape() == Qt::WaitCursor) say("closed during the wait\n");
                    QWindowSystemInterface::handleCloseEvent(window);
                });
                platform::finishBackgroundChecks();  // the file is found damaged: its salvage begins, held
                main->menuItem(QStringLiteral("mnuPersonal"))->trigger();
                say("the editor's wait ended\n");
                return;
            }
            if (mode == "leftEditor") {
                platform::finishBackgroundChecks();
                main->menuItem(QStringLiteral("mnuPersonal"))->trigger();
                platform::forms::unloadByName(QStringLiteral("frmNew"));
            }
            if (window) QCoreApplication::postEvent(window, new QCloseEvent);
        });
    };
    QTimer::singleShot(0, app.get(), closeWhenShown);
    if (!kinfolio::start(QString::fromLocal8Bit(argv[1]), {QString::fromLocal8Bit(argv[2])}))
        kinfolio::end(std::move(app), 1);
    const int code = kinfolio::run(*app);
    kinfolio::end(std::move(app), code);
}

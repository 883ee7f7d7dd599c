#include "shell/app.h"
#include "shell/mdiAlmanor.h"
#include "platform/desktop/system.h"

#include <QApplication>
#include <memory>

int main(int argc, char* argv[]) {
    platform::startReadingFontConfiguration();
    auto app = std::make_unique<QApplication>(argc, argv);
    app->setApplicationName("Kinfolio");
    app->setQuitOnLastWindowClosed(false);
    if (!kinfolio::start(QCoreApplication::applicationDirPath())) kinfolio::end(std::move(app), 0);
    QObject::connect(&mdiAlmanor(), &MdiAlmanor::programEnded, app.get(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // The user's close unloaded the windows; the program ends with the loop.
    const int code = app->exec();
    kinfolio::end(std::move(app), code);
}

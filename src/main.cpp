#include "shell/app.h"
#include "platform/desktop/system.h"

#include <QApplication>
#include <memory>

int main(int argc, char* argv[]) {
    platform::startReadingFontConfiguration();
    auto app = std::make_unique<QApplication>(argc, argv);
    app->setApplicationName("Kinfolio");
    app->setQuitOnLastWindowClosed(false);
    if (!kinfolio::start(QCoreApplication::applicationDirPath())) kinfolio::end(std::move(app), 0);
    // The user's close unloaded the windows; the program ends with the loop.
    const int code = kinfolio::run(*app);
    kinfolio::end(std::move(app), code);
}

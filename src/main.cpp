#include "shell/app.h"
#include "shell/freedMemory.h"
#include "shell/mdiAlmanor.h"
#include "platform/system.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    platform::startReadingFontConfiguration();
    kinfolio::keepFreedMemoryForReuse();
    QApplication app(argc, argv);
    app.setApplicationName("Kinfolio");
    app.setQuitOnLastWindowClosed(false);
    if (!kinfolio::start(QCoreApplication::applicationDirPath())) return 0;
    QObject::connect(&mdiAlmanor(), &MdiAlmanor::programEnded, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    const int code = app.exec();
    // The user's close unloaded the windows; what runs on threads ends here,
    // while the application still exists.
    kinfolio::stop();
    return code;
}

#include "shell/app.h"
#include "shell/commandLine.h"
#include "platform/desktop/system.h"

#include <QApplication>
#include <QTextStream>
#include <cstdio>
#include <memory>

int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    const shell::CommandLine line = shell::readCommandLine(arguments);
    if (line.command) {
        // A command runs without a window.
        QCoreApplication app(argc, argv);
        app.setApplicationName("Kinfolio");
        QTextStream out(stdout), err(stderr);
        const int code = shell::runCommandLine(QCoreApplication::applicationDirPath(), arguments, out, err);
        out.flush();
        err.flush();
        return code;
    }
    platform::startReadingFontConfiguration();
    auto app = std::make_unique<QApplication>(argc, argv);
    app->setApplicationName("Kinfolio");
    app->setQuitOnLastWindowClosed(false);
    // Files given while Kinfolio runs go to the running copy, which offers them.
    if (!line.offerImport.isEmpty() &&
        kinfolio::handToRunningCopy(QCoreApplication::applicationDirPath(), line.offerImport))
        kinfolio::end(std::move(app), 0);
    if (!kinfolio::start(QCoreApplication::applicationDirPath())) kinfolio::end(std::move(app), 0);
    // vCard files given alone (a file manager's "Open with"): each offered for
    // import once the window is up.
    kinfolio::offerImports(line.offerImport);
    // The user's close unloaded the windows; the program ends with the loop.
    const int code = kinfolio::run(*app);
    kinfolio::end(std::move(app), code);
}

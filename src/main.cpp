#include "shell/app.h"
#include "shell/commandLine.h"
#include "shell/contactsCommands.h"
#include "shell/mdiAlmanor.h"
#include "platform/desktop/system.h"
#include "platform/widgets/guard.h"

#include <QApplication>
#include <QTextStream>
#include <QTimer>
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
    if (!kinfolio::start(QCoreApplication::applicationDirPath())) kinfolio::end(std::move(app), 0);
    // vCard files given alone (a file manager's "Open with"): each offered for
    // import once the window is up.
    for (const QString& file : line.offerImport)
        QTimer::singleShot(0, &mdiAlmanor(), [file] { platform::guarded([&] { shell::OfferImport(file); }); });
    // The user's close unloaded the windows; the program ends with the loop.
    const int code = kinfolio::run(*app);
    kinfolio::end(std::move(app), code);
}

#include "shell/app.h"
#include "shell/freedMemory.h"
#include "shell/mdiAlmanor.h"
#include "platform/system.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {

// Every change is in the file by now (SQLite has it there before a commit
// returns). What runs on threads is told to stop, and the process ends at
// once: it waits neither for that work (a library still loading would hold
// the ordinary exit until it is loaded) nor for the libraries' tidying of
// what the system takes back anyway.
[[noreturn]] void endProgram(int code) {
    kinfolio::stop();
    std::fflush(nullptr);
    std::quick_exit(code);
}

}  // namespace

int main(int argc, char* argv[]) {
    platform::startReadingFontConfiguration();
    kinfolio::keepFreedMemoryForReuse();
    QApplication app(argc, argv);
    app.setApplicationName("Kinfolio");
    app.setQuitOnLastWindowClosed(false);
    if (!kinfolio::start(QCoreApplication::applicationDirPath())) endProgram(0);
    QObject::connect(&mdiAlmanor(), &MdiAlmanor::programEnded, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // The user's close unloaded the windows; the program ends with the loop.
    endProgram(app.exec());
}

// A process that ends as the program does, reporting on its standard output
// what it sees go: the application object, then the process itself.

#include "shell/app.h"

#include <QApplication>
#include <QObject>
#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = std::make_unique<QApplication>(argc, argv);
    QObject::connect(app.get(), &QObject::destroyed, [] { std::fputs("application gone\n", stdout); });
    std::at_quick_exit([] {
        std::fputs("process ended\n", stdout);
        std::fflush(stdout);
    });
    kinfolio::end(std::move(app), 3);
}

// One sync of a book with an address book, in a process of its own that a
// test kills: at a random moment (the test's), or at the Nth step of the
// sync it names ("committed", "sent", ...), where it kills itself.
//
//   syncChild PROGRAM_FOLDER BOOK_URL USER [STEP N]
// The password comes on standard input.

#include "shared/program.h"
#include "sync/syncRun.h"

#include <QCoreApplication>
#include <QTextStream>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 4) return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    std::string password;
    std::getline(std::cin, password);
    if (argc >= 6) {
        const std::string step = argv[4];
        int left = std::atoi(argv[5]);
        cardSync::watchSyncSteps([step, left](const char* taken) mutable {
            if (step == taken && --left <= 0) std::raise(SIGKILL);
        });
    }
    shared::setProgramFolder(folder);
    const cardSync::Summary s = cardSync::syncBook(
        shared::databasePath(), {QUrl(QString::fromLocal8Bit(argv[2])), QString::fromLocal8Bit(argv[3]),
                                 QString::fromStdString(password), {}});
    std::fputs(s.text().toUtf8().constData(), stdout);
    return s.refusedSomething ? 1 : 0;
}

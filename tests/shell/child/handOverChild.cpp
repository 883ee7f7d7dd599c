// A later start of the program given files, as main() hands them over: to
// the running copy of the program folder that holds the lock. Exits 0 when
// that copy took them, 1 when none did.
//   handOverChild PROGRAM_FOLDER LOCK_PATH FILE...
#include "shell/app.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 4) return 2;
    return kinfolio::handToRunningCopy(arguments[1], arguments.mid(3), kinfolio::StartOptions{arguments[2]}) ? 0 : 1;
}

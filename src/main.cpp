#include "shell/app.h"
#include "shell/mdiAlmanor.h"
#include "platform/system.h"

#include <QApplication>
#include <malloc.h>

namespace {

// Printing draws thousands of pages, each with buffers of a few hundred
// kilobytes: the C library keeps what they free for the next page, on its
// heap, instead of handing it back to the system to be faulted in anew
// (printing 10,000 people took about 2.5 times as long without).
void keepFreedMemoryForReuse() {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

}  // namespace

int main(int argc, char* argv[]) {
    platform::startReadingFontConfiguration();
    keepFreedMemoryForReuse();
    QApplication app(argc, argv);
    app.setApplicationName("Kinfolio");
    app.setQuitOnLastWindowClosed(false);
    if (!kinfolio::start(QCoreApplication::applicationDirPath())) return 0;
    QObject::connect(&mdiAlmanor(), &MdiAlmanor::programEnded, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    return app.exec();
}

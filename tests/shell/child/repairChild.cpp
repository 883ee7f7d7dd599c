// A process that repairs the damaged database file it is given, as the
// program's compaction does: the salvage every page would read, then the
// repair. A test kills it at a moment of its choosing.

#include "platform/data/databaseMaintenance.h"
#include "platform/data/fileState.h"
#include "platform/data/salvage.h"
#include "shell/deliveredSchema.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString database = QString::fromLocal8Bit(argv[1]);
    platform::salvageWith(QString::fromUtf8(shell::kDeliveredSchema),
                          {{"Ann", "Spouse1ID", "People"}, {"Ann", "Spouse2ID", "People"}});
    platform::stopWriting(database, platform::NotWritten::Damaged);
    const platform::Compaction done = platform::compactDatabase(database);
    std::fputs(done.ok() ? "repaired\n" : "not repaired\n", stdout);
    return done.ok() ? 0 : 1;
}

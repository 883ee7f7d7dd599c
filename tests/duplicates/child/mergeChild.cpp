// A merge in a process of its own, for a test to kill at any moment:
//   mergeChild PROGRAM_FOLDER ID ID...
// Prints "ready" once the book is open, merges on a line of standard input,
// and prints "merged" once the merge is committed.

#include "duplicates/mergePeople.h"
#include "platform/data/database.h"
#include "shared/program.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    shared::setProgramFolder(args.value(1));
    QList<qint64> ids;
    for (const QString& id : args.mid(2)) ids << id.toLongLong();
    platform::Database db(shared::databasePath());
    const duplicates::MergePlan plan = duplicates::planMerge(db, ids);
    std::puts("ready");
    std::fflush(stdout);
    std::getchar();
    if (!duplicates::mergePeople(db, plan.choice)) return 1;
    std::puts("merged");
    return 0;
}

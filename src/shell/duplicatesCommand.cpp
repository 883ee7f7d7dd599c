/*
 * Runs --find-duplicates without a window. It refuses when databaseUsable says no, then times
 * findDuplicates on its own connection. It prints the groups, or a line saying none were found,
 * and then the seconds taken. Any exception turns into refusedBy's exit code.
 */
#include "duplicatesCommand.h"

#include "duplicates/findDuplicates.h"
#include "platform/data/database.h"
#include "shared/program.h"
#include "shell/commandLine.h"

#include <QElapsedTimer>
#include <QTextStream>

namespace shell {

int findDuplicatesCommand(const QString& programFolder, const QStringList&, QTextStream& out, QTextStream& err) {
    if (!databaseUsable(programFolder, err)) return kRefused;
    try {
        QElapsedTimer took;
        took.start();
        platform::Database db(shared::databasePath());
        const QList<duplicates::Group> groups = duplicates::findDuplicates(db);
        // The search alone is timed, not the printing: 1234567890 ns prints as "1.23 s".
        const double seconds = double(took.nsecsElapsed()) / 1e9;
        if (groups.isEmpty())
            out << QStringLiteral("No duplicates found.") << Qt::endl;
        else
            out << duplicates::groupsText(groups) << Qt::endl;
        out << Qt::endl << QStringLiteral("The search took %1 s.").arg(seconds, 0, 'f', 2) << Qt::endl;
        return kDone;
    } catch (...) {
        return refusedBy(err);
    }
}

}  // namespace shell

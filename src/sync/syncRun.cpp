#include "syncRun.h"

#include "platform/data/database.h"

namespace cardSync {

QString Summary::text() const {
    if (trouble) return trouble.sentence();
    return QStringLiteral("Nothing was synced.");
}

Summary syncOnce(const QString&, const Account&, const QString&, const std::atomic_bool*, const Progress&) {
    Summary summary;
    summary.refusedSomething = true;
    return summary;
}

void forgetRecord(platform::Database&) {}

}  // namespace cardSync

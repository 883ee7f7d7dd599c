/*
 * Shows the message for the exception being handled: a read-only database error names its file and
 * whether it is damaged, and anything else gets the general message.
 */
#include "guard.h"

#include "database.h"
#include "dialogs.h"

#include <exception>

namespace platform {

namespace {

QString failureMessage() {
    if (!std::current_exception()) return QString::fromLatin1(kGeneralError);
    try {
        // Rethrows the exception in flight so its type picks the message.
        throw;
    } catch (const ReadOnlyError& e) {
        if (e.reason() == NotWritten::Damaged)
            return QStringLiteral("The database file %1 is damaged. Your change was not saved.").arg(e.path());
        return QStringLiteral("The database file %1 cannot be written. Your change was not saved.").arg(e.path());
    } catch (...) {
        return QString::fromLatin1(kGeneralError);
    }
}

}  // namespace

void showFailure() {
    try {
        dialogs::msgBox(failureMessage());
    } catch (...) {
    }
}


}  // namespace platform

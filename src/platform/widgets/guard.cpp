#include "platform/widgets/guard.h"

#include "platform/data/database.h"
#include "platform/widgets/dialogs.h"

#include <exception>

namespace platform {

QString notSavedMessage(const ReadOnlyError& e) {
    if (e.reason() == NotWritten::Damaged)
        return QStringLiteral("The database file %1 is damaged. Your change was not saved.").arg(e.path());
    return QStringLiteral("The database file %1 cannot be written. Your change was not saved.").arg(e.path());
}

namespace {

// The message for the failure being handled, or nothing where the notice of
// a damaged file says all there is to say.
QString failureMessage() {
    if (!std::current_exception()) return QString::fromLatin1(kGeneralError);
    try {
        throw;
    } catch (const ReadOnlyError& e) {
        // A damaged file's notice comes first, once; then what became of
        // this change, which says all there is of a file that cannot be
        // written.
        if (e.reason() == NotWritten::Damaged)
            sayNotWritten(e.path(), e.reason());
        else
            sayNothingMore(e.path(), e.reason());
        return notSavedMessage(e);
    } catch (const DamagedFileError& e) {
        sayNotWritten(e.path(), NotWritten::Damaged);
        return {};
    } catch (const FileGoneError& e) {
        return e.duringChange() ? e.message() + QStringLiteral(" Your change was not saved.") : e.message();
    } catch (...) {
        if (const QString damaged = damagedFile(); !damaged.isEmpty()) {
            sayNotWritten(damaged, NotWritten::Damaged);
            return {};
        }
        return QString::fromLatin1(kGeneralError);
    }
}

}  // namespace

void showFailure() {
    try {
        if (const QString message = failureMessage(); !message.isEmpty()) dialogs::msgBox(message);
    } catch (...) {
    }
}

}  // namespace platform

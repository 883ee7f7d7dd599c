#include "platform/widgets/guard.h"

#include "platform/data/fileTrouble.h"
#include "platform/widgets/dialogs.h"

namespace platform {

bool showFileFailure() {
    try {
        const std::optional<QString> words = fileFailureWords();
        if (!words || words->isEmpty()) return false;
        dialogs::msgBox(*words);
        return true;
    } catch (...) {
        return false;
    }
}

// A failure on a file found damaged says nothing beyond the file's notice.
void showFailure() {
    try {
        const std::optional<QString> words = fileFailureWords();
        if (!words)
            dialogs::msgBox(QString::fromLatin1(kGeneralError));
        else if (!words->isEmpty())
            dialogs::msgBox(*words);
    } catch (...) {
    }
}

}  // namespace platform

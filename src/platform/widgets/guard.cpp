#include "platform/widgets/guard.h"

#include "platform/data/fileTrouble.h"
#include "platform/widgets/dialogs.h"

#include <QCoreApplication>
#include <QTimer>
#include <utility>

namespace platform {

namespace {

int actionDepth = 0;

// The words said of the file's trouble in the action under way.
QString& saidInAction() {
    static QString said;
    return said;
}

// Says the file's trouble unless this action said it already (a change
// refused says that it was not saved after a read that met the same trouble;
// a read says nothing after it). An action that began outside any handler
// ends once the event loop runs again.
void sayOnce(const QString& words) {
    if (!saidInAction().isEmpty() && saidInAction().startsWith(words)) return;
    dialogs::msgBox(words);
    saidInAction() = words;
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(0, app, [words] {
            if (actionDepth == 0 && saidInAction() == words) saidInAction().clear();
        });
}

}  // namespace

detail::Action::Action() {
    if (actionDepth++ == 0) saidInAction().clear();
}

detail::Action::~Action() {
    if (--actionDepth == 0) saidInAction().clear();
}

ActionsAnew::ActionsAnew() : m_depth(std::exchange(actionDepth, 0)), m_said(std::exchange(saidInAction(), {})) {}

ActionsAnew::~ActionsAnew() {
    actionDepth = m_depth;
    saidInAction() = m_said;
}

bool showFileFailure() {
    try {
        const std::optional<QString> words = fileFailureWords();
        if (!words || words->isEmpty()) return false;
        sayOnce(*words);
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
            sayOnce(*words);
    } catch (...) {
    }
}

}  // namespace platform

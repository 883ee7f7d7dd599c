#include "guard.h"

#include "dialogs.h"

namespace platform {

void showUnhandledError() {
    try {
        dialogs::msgBox(QString::fromLatin1(kGeneralError));
    } catch (...) {
    }
}

}  // namespace platform

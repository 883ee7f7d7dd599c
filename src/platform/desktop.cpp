/*
 * Hands URLs to the desktop through QDesktopServices, except in test mode, where a process-wide
 * State records them and openUrl reports success.
 */
#include "desktop.h"

#include <QDesktopServices>

namespace platform::desktop {

namespace {

struct State {
    bool testMode = false;
    QList<QUrl> opened;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

bool openUrl(const QUrl& url) {
    if (state().testMode) {
        state().opened << url;
        return true;
    }
    return QDesktopServices::openUrl(url);
}

QUrl mailTo(const QString& address) {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // Setting the path in decoded mode lets QUrl encode the address's characters itself.
    url.setPath(address, QUrl::DecodedMode);
    return url;
}

namespace test {
void enable(bool on) {
    state().testMode = on;
    state().opened.clear();
}
bool enabled() { return state().testMode; }
QList<QUrl> opened() { return state().opened; }
void clear() { state().opened.clear(); }
}  // namespace test

}  // namespace platform::desktop

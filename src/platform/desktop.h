#pragma once
// What the program hands to the desktop: a web page or a mail link opened in
// the user's own programs. A test switches on test mode, in which the URLs are
// recorded instead of opened.

#include <QList>
#include <QUrl>

namespace platform::desktop {

// Opens the URL in the desktop's program for it; false when none took it.
bool openUrl(const QUrl& url);

// A mailto: link to one address, encoded as a URL (never pasted together).
QUrl mailTo(const QString& address);

namespace test {
void enable(bool on = true);
bool enabled();
QList<QUrl> opened();  // in the order they were asked for
void clear();
}  // namespace test

}  // namespace platform::desktop

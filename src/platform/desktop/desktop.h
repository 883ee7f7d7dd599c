#pragma once
// What the program hands to the desktop: a web page or a mail link opened in
// the user's own programs. A test switches on test mode, in which the URLs are
// recorded instead of opened.

#include <QFile>
#include <QList>
#include <QUrl>
#include <memory>

namespace platform::desktop {

// Opens the URL in the desktop's program for it; false when none took it.
bool openUrl(const QUrl& url);

// A mailto: link to one address, encoded as a URL (never pasted together).
QUrl mailTo(const QString& address);

// Opens a file in the desktop's program for its kind (a plain text in the
// text editor, an OpenDocument text in the word processor); false when none
// took it.
bool openFile(const QString& path);

// The user's documents folder (the home folder where there is none).
QString documentsFolder();

// A new, empty file in folder (made when missing), opened for writing and
// never one that is there already: "stem.suffix", else "stem (2).suffix",
// "stem (3).suffix" and so on up to `most`. nullptr when none can be made.
std::unique_ptr<QFile> newNumberedFile(const QString& folder, const QString& stem, const QString& suffix,
                                       int most = 1000);

// The first of those names free in folder (made when missing), as a path,
// without making the file: for a dialog to propose. Empty when the folder
// cannot be made or every name is taken.
QString freeNumberedName(const QString& folder, const QString& stem, const QString& suffix, int most = 1000);

namespace test {
void enable(bool on = true);
bool enabled();
QList<QUrl> opened();  // in the order they were asked for
void clear();
// While on, every URL is refused: nothing is recorded and openUrl returns false.
void refuse(bool on = true);
// The documents folder to use instead of the user's ("" for the user's own).
void setDocumentsFolder(const QString& folder);
}  // namespace test

}  // namespace platform::desktop

/*
 * Hands URLs and files to the desktop, finds the documents folder, and picks the first free name
 * of the form "stem (n)". A process-wide State holds the test switches. In test mode, openUrl and
 * openFile record URLs or refuse them, and documentsFolder may be replaced. newNumberedFile
 * creates the file in the same step that checks its name. freeNumberedName only reports a name,
 * which another process may take before it is used.
 */
#include "platform/desktop/desktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform::desktop {

namespace {

struct State {
    bool testMode = false;
    bool refuse = false;
    QString documentsFolder;
    QList<QUrl> opened;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

bool openUrl(const QUrl& url) {
    if (state().testMode) {
        // Refusing records nothing, which lets a test see how the caller handles a desktop that
        // opened nothing.
        if (state().refuse) return false;
        state().opened << url;
        return true;
    }
    return QDesktopServices::openUrl(url);
}

QUrl mailTo(const QString& address) {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address, QUrl::DecodedMode);
    return url;
}

bool openFile(const QString& path) { return openUrl(QUrl::fromLocalFile(path)); }

QString documentsFolder() {
    if (state().testMode && !state().documentsFolder.isEmpty()) return state().documentsFolder;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the platform names no documents folder.
    return folder.isEmpty() ? QDir::homePath() : folder;
}

namespace {
QString numberedPath(const QString& folder, const QString& stem, const QString& suffix, int n) {
    // The suffix is appended as given, dot included: stem "Report", suffix ".txt", n 2 gives
    // "Report (2).txt"; n 1 gives "Report.txt".
    const QString name = n == 1 ? stem : QStringLiteral("%1 (%2)").arg(stem).arg(n);
    return QDir(folder).filePath(name + suffix);
}
}  // namespace

QString freeNumberedName(const QString& folder, const QString& stem, const QString& suffix, int most) {
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) return {};
    for (int n = 1; n <= most; ++n) {
        const QString path = numberedPath(folder, stem, suffix, n);
        // exists() follows links, so a dangling symbolic link looks absent; the isSymLink check
        // keeps its name from being proposed.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return path;
    }
    return {};
}

std::unique_ptr<QFile> newNumberedFile(const QString& folder, const QString& stem, const QString& suffix,
                                       int most) {
    if (!QDir().mkpath(folder)) return nullptr;
    for (int n = 1; n <= most; ++n) {
        auto file = std::make_unique<QFile>(numberedPath(folder, stem, suffix, n));
        // NewOnly fails when the name exists, so checking and creating are one step and no file is
        // ever overwritten.
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) return file;
        if (!file->exists()) return nullptr;  // not a name taken: the folder cannot be written
    }
    return nullptr;
}

namespace test {
void enable(bool on) {
    state().testMode = on;
    state().refuse = false;
    state().documentsFolder.clear();
    // Switching the mode on or off also clears the refusal, the substitute folder and the record,
    // so one test's settings do not carry into the next.
    state().opened.clear();
}
bool enabled() { return state().testMode; }
QList<QUrl> opened() { return state().opened; }
void clear() { state().opened.clear(); }
void refuse(bool on) { state().refuse = on; }
void setDocumentsFolder(const QString& folder) { state().documentsFolder = folder; }
}  // namespace test

}  // namespace platform::desktop

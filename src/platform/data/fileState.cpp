/*
 * Keeps, for this run and by absolute path, why the program writes nothing to a file, the stamp a
 * file had when found damaged, and which notices were already given. stopWriting records a reason
 * and tells the stopped listeners; sayLater queues the notice for the event loop; sayNotWritten
 * passes it to the one listener once per file and reason. Forgetting one file's state, or every
 * file's for an empty path, tells the forgotten listeners first, and forgetting everything also
 * moves the run on so that notices still queued stay unsaid.
 */
#include "platform/data/fileState.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <utility>
#include <vector>

namespace platform {

// QFileInfo does not resolve links here, so a relative name and the absolute name of a file share
// one key, but a link and its target do not.
QString fileKey(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

namespace {

// ---------------------------------------------------------------- files not written to

struct FileStates {
    QHash<QString, NotWritten> reasons;  // by fileKey
    QHash<QString, FileStamp> damagedAs;  // by fileKey: the file found damaged, as it was
    QSet<QString> told;                  // fileKey and reason
    std::function<void(const QString&, NotWritten)> listener;
    std::vector<std::function<void(const QString&)>> stopped, forgotten;
    quint64 run = 0;  // a new start forgets what an earlier one was to say
};

FileStates& states() {
    static FileStates files;
    return files;
}

// For example, "/home/u/db" with Damaged (the enum's third value) gives "/home/u/db|2".
QString toldKey(const QString& path, NotWritten reason) {
    return fileKey(path) + QLatin1Char('|') + QString::number(int(reason));
}

// Said once the event loop runs again, not in the middle of the read or
// change that found it.
void sayLater(const QString& path, NotWritten reason) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // The run is captured so that a forgetNotWritten() of every file between now and the queued
    // call drops the notice.
    const quint64 run = states().run;
    QMetaObject::invokeMethod(
        app,
        [path, reason, run] {
            // Unless the file was repaired meanwhile.
            if (states().run == run && notWritten(path) == reason) sayNotWritten(path, reason);
        },
        Qt::QueuedConnection);
}

}  // namespace

NotWritten notWritten(const QString& path) { return states().reasons.value(fileKey(path), NotWritten::Written); }

void stopWriting(const QString& path, NotWritten reason) {
    stopWriting(path, reason, reason == NotWritten::Damaged ? stampOf(path) : FileStamp());
}

void stopWriting(const QString& path, NotWritten reason, const FileStamp& found) {
    if (reason == NotWritten::Written) return;
    FileStates& files = states();
    const QString key = fileKey(path);
    // Damaged is never overwritten: a later CannotWrite leaves Damaged in place, and the stamp of
    // the first finding stays.
    const NotWritten before = files.reasons.value(key, NotWritten::Written);
    if (before != NotWritten::Damaged) files.reasons.insert(key, reason);
    if (before != NotWritten::Damaged && reason == NotWritten::Damaged) files.damagedAs.insert(key, found);
    // The stopped listeners hear every call, even one that repeats the reason already held.
    for (const auto& listener : files.stopped) listener(path);
    // Only a change of reason queues a notice, so repeated calls say it once.
    if (before != reason) sayLater(path, reason);
}

void sayNotWritten(const QString& path, NotWritten reason) {
    // SecondCopy is never told: that copy only says it is not the one running.
    if (reason == NotWritten::Written || reason == NotWritten::SecondCopy) return;
    FileStates& files = states();
    const QString told = toldKey(path, reason);
    if (files.told.contains(told)) return;
    files.told.insert(told);
    if (files.listener) files.listener(path, reason);
}

void sayNothingMore(const QString& path, NotWritten reason) { states().told.insert(toldKey(path, reason)); }

QString damagedFile() {
    const FileStates& files = states();
    for (auto it = files.reasons.cbegin(); it != files.reasons.cend(); ++it)
        if (it.value() == NotWritten::Damaged) return it.key();
    return {};
}

void onStopWriting(std::function<void(const QString&, NotWritten)> listener) {
    states().listener = std::move(listener);
}

bool damagedFileChanged(const QString& path) {
    const FileStates& files = states();
    const QString key = fileKey(path);
    if (files.reasons.value(key) != NotWritten::Damaged) return false;
    // A recorded inode of 0 never counts as changed; a different device or inode is another file
    // in this one's place, not this one written anew.
    const FileStamp was = files.damagedAs.value(key), now = stampOf(path);
    // Another file in its place is not this one written anew: it is said
    // as a file replaced.
    return was.inode != 0 && now.device == was.device && now.inode == was.inode && now != was;
}

namespace {

void forgetState(const QString& path) {
    FileStates& files = states();
    for (const auto& listener : files.forgotten) listener(path);
    if (path.isEmpty()) {
        files.reasons.clear();
        files.damagedAs.clear();
        return;
    }
    files.reasons.remove(fileKey(path));
    files.damagedAs.remove(fileKey(path));
}

}  // namespace

void forgetDamage(const QString& path) {
    // The told set is left alone, so a file checked again and still damaged is not announced
    // twice.
    if (notWritten(path) == NotWritten::Damaged) forgetState(path);
}

void forgetNotWritten(const QString& path) {
    FileStates& files = states();
    forgetState(path);
    // Only a full forget clears every notice given and moves the run on, which cancels the notices
    // sayLater already queued.
    if (path.isEmpty()) {
        files.told.clear();
        ++files.run;
        return;
    }
    const QString key = fileKey(path);
    // Removes only this file's entries: those whose text begins with the key followed by the
    // separator '|'.
    for (auto it = files.told.begin(); it != files.told.end();)
        it = it->startsWith(key + QLatin1Char('|')) ? files.told.erase(it) : std::next(it);
}

void whenWritingStops(std::function<void(const QString&)> listener) {
    states().stopped.push_back(std::move(listener));
}

void whenStateForgotten(std::function<void(const QString&)> listener) {
    states().forgotten.push_back(std::move(listener));
}

}  // namespace platform

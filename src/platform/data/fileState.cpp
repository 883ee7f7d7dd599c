#include "platform/data/fileState.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <utility>
#include <vector>

namespace platform {

QString fileKey(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

namespace {

// ---------------------------------------------------------------- files not written to

struct FileStates {
    QHash<QString, NotWritten> reasons;  // by fileKey
    QSet<QString> told;                  // fileKey and reason
    std::function<void(const QString&, NotWritten)> listener;
    std::vector<std::function<void(const QString&)>> stopped, forgotten;
    quint64 run = 0;  // a new start forgets what an earlier one was to say
};

FileStates& states() {
    static FileStates files;
    return files;
}

QString toldKey(const QString& path, NotWritten reason) {
    return fileKey(path) + QLatin1Char('|') + QString::number(int(reason));
}

// Said once the event loop runs again, not in the middle of the read or
// change that found it.
void sayLater(const QString& path, NotWritten reason) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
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
    if (reason == NotWritten::Written) return;
    FileStates& files = states();
    const QString key = fileKey(path);
    const NotWritten before = files.reasons.value(key, NotWritten::Written);
    if (before != NotWritten::Damaged) files.reasons.insert(key, reason);
    for (const auto& listener : files.stopped) listener(path);
    if (before != reason) sayLater(path, reason);
}

void sayNotWritten(const QString& path, NotWritten reason) {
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

void forgetNotWritten(const QString& path) {
    FileStates& files = states();
    for (const auto& listener : files.forgotten) listener(path);
    if (path.isEmpty()) {
        files.reasons.clear();
        files.told.clear();
        ++files.run;
        return;
    }
    const QString key = fileKey(path);
    files.reasons.remove(key);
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

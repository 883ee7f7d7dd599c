#include "platform/sound/sound.h"

#include "platform/core/background.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>
#include <future>

namespace platform {

namespace {

const char* const kSoundModule = "libalmanorsound.so";

std::unique_ptr<SoundChannel>& current() {
    static std::unique_ptr<SoundChannel> channel;
    return channel;
}

QString& moduleFolder() {
    static QString folder;
    return folder;
}

QString moduleFolderInUse() {
    return moduleFolder().isEmpty() ? QCoreApplication::applicationDirPath() : moduleFolder();
}

// The module's loading on its own thread, until the first clip takes the
// channel.
std::future<void>& backgroundLoading() {
    static std::future<void> loading;
    return loading;
}

// Holds the clip's name only: every clip is stopped at once.
class SilentSoundChannel : public SoundChannel {
public:
    QString send(const QString& command) override {
        const SoundCommand c = parseSoundCommand(command);
        if (c.verb == "open") {
            m_alias = c.alias;
            return {};
        }
        if (!sameSoundAlias(m_alias, c.alias)) return {};
        if (c.verb == "status") return QStringLiteral("stopped");
        if (c.verb == "close") m_alias.clear();
        return {};
    }

private:
    QString m_alias;
};

}  // namespace

SoundChannel& soundChannel() {
    if (!current()) {
        if (backgroundLoading().valid()) backgroundLoading().get();
        current() = mediaSoundChannel(moduleFolderInUse());
    }
    if (!current()) current() = std::make_unique<SilentSoundChannel>();
    return *current();
}

void setSoundChannel(std::unique_ptr<SoundChannel> channel) { current() = std::move(channel); }

void closeClip(const QString& alias) {
    if (current()) current()->send(QStringLiteral("close ") + alias);
}

void setSoundModuleFolder(const QString& folder) { moduleFolder() = folder; }

void loadSoundModuleInBackground() {
    if (current() || backgroundLoading().valid()) return;
    // Only the library is loaded here; its objects are made on the thread
    // that plays, when the first clip asks for the channel (which loads the
    // library itself if the loading here was told to stop first).
    backgroundLoading() = inBackground<void>([path = soundModulePath(moduleFolderInUse())](const StopToken& stop) {
        if (!stop.stopRequested()) QPluginLoader(path).load();
    });
}

QString soundModulePath(const QString& folder) { return folder + QLatin1Char('/') + QLatin1String(kSoundModule); }

std::unique_ptr<SoundChannel> mediaSoundChannel(const QString& folder) {
    // The module stays loaded once loaded: its channels may outlive this call.
    QPluginLoader loader(soundModulePath(folder));
    auto* module = qobject_cast<SoundModule*>(loader.instance());
    return module ? module->newChannel() : nullptr;
}

QString RecordingSoundChannel::send(const QString& command) {
    m_commands << command;
    const SoundCommand c = parseSoundCommand(command);
    if (c.verb == "open") {
        m_alias = c.alias;
        m_file = c.file;
        m_failed = !QFileInfo(c.file).isFile();
        m_playing = false;
        return {};
    }
    if (!sameSoundAlias(m_alias, c.alias)) return {};
    if (c.verb == "play") {
        m_playing = !m_failed;
    } else if (c.verb == "status") {
        return m_playing ? QStringLiteral("playing") : QStringLiteral("stopped");
    } else if (c.verb == "close") {
        m_alias.clear();
        m_file.clear();
        m_failed = false;
        m_playing = false;
    }
    return {};
}

}  // namespace platform

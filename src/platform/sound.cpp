/*
 * Gives the program one sound channel, made at first use. It is the module's channel when the
 * sound library in the program folder can be loaded, otherwise a silent channel that answers every
 * clip as stopped. A test can set its own channel instead. RecordingSoundChannel records each
 * command and keeps the state of one clip.
 */
#include "sound.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

namespace platform {

namespace {

const char* const kSoundModule = "libalmanorsound.so";

std::unique_ptr<SoundChannel>& current() {
    static std::unique_ptr<SoundChannel> channel;
    return channel;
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
        // Commands for any other name get no reply, as after a close.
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
    if (!current()) current() = mediaSoundChannel(QCoreApplication::applicationDirPath());
    // Reached only when the module gave no channel. The choice then stands, so the module is not
    // tried again.
    if (!current()) current() = std::make_unique<SilentSoundChannel>();
    return *current();
}

// Setting null makes the next soundChannel call choose a channel again.
void setSoundChannel(std::unique_ptr<SoundChannel> channel) { current() = std::move(channel); }

std::unique_ptr<SoundChannel> mediaSoundChannel(const QString& folder) {
    // The module stays loaded once loaded: its channels may outlive this call.
    QLibrary module(folder + QLatin1Char('/') + QLatin1String(kSoundModule));
    using NewChannel = SoundChannel* (*)();
    // resolve gives null when the library fails to load or lacks the factory. In either case, as
    // with a factory that returns null, the result is empty.
    const auto newChannel = reinterpret_cast<NewChannel>(module.resolve("kinfolioNewMediaSoundChannel"));
    return std::unique_ptr<SoundChannel>(newChannel ? newChannel() : nullptr);
}

QString RecordingSoundChannel::send(const QString& command) {
    // Every command is recorded before it is parsed, including those for other names.
    m_commands << command;
    const SoundCommand c = parseSoundCommand(command);
    if (c.verb == "open") {
        m_alias = c.alias;
        m_file = c.file;
        // Only a regular file counts; for a folder or a missing path, later plays leave the clip
        // stopped.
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

// The sound module: the channel that plays through Qt Multimedia. It is a
// Qt plugin of its own, loaded beside the running program once its window
// shows, or at the first clip, so that the start never waits for the sound
// libraries (Qt Multimedia brings some twenty, and loading them cost every
// start about 6 ms).

#include "platform/sound/sound.h"
#include "platform/sound/soundCommand.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <memory>

namespace {

using platform::SoundCommand;

class MediaSoundChannel : public platform::SoundChannel {
public:
    QString send(const QString& command) override;

private:
    void closeClip();

    QString m_alias;
    bool m_failed = false;
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_output;
};

void MediaSoundChannel::closeClip() {
    m_player.reset();
    m_output.reset();
    m_alias.clear();
    m_failed = false;
}

QString MediaSoundChannel::send(const QString& command) {
    const SoundCommand c = platform::parseSoundCommand(command);
    if (c.verb == "open") {
        closeClip();
        m_alias = c.alias;
        // Without the file or an audio device the clip counts as played out.
        m_failed = !QFileInfo(c.file).isFile() || QMediaDevices::audioOutputs().isEmpty();
        if (m_failed) return {};
        m_player = std::make_unique<QMediaPlayer>();
        m_output = std::make_unique<QAudioOutput>();
        m_player->setAudioOutput(m_output.get());
        m_player->setSource(QUrl::fromLocalFile(c.file));
        return {};
    }
    if (!platform::sameSoundAlias(m_alias, c.alias)) return {};
    if (c.verb == "play") {
        if (m_player) m_player->play();
        return {};
    }
    if (c.verb == "status") {
        if (m_failed || !m_player || m_player->error() != QMediaPlayer::NoError) return QStringLiteral("stopped");
        return m_player->playbackState() == QMediaPlayer::PlayingState ? QStringLiteral("playing")
                                                                        : QStringLiteral("stopped");
    }
    if (c.verb == "close") closeClip();
    return {};
}

class MediaSoundModule : public QObject, public platform::SoundModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KinfolioSoundModule_iid)
    Q_INTERFACES(platform::SoundModule)

public:
    std::unique_ptr<platform::SoundChannel> newChannel() override { return std::make_unique<MediaSoundChannel>(); }
};

}  // namespace

#include "mediaSound.moc"

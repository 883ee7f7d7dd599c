#include "sound.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QRegularExpression>
#include <QUrl>

namespace platform {

namespace {
std::unique_ptr<SoundChannel>& current() {
    static std::unique_ptr<SoundChannel> channel;
    return channel;
}
}  // namespace

SoundChannel& soundChannel() {
    if (!current()) current() = std::make_unique<MediaSoundChannel>();
    return *current();
}

void setSoundChannel(std::unique_ptr<SoundChannel> channel) { current() = std::move(channel); }

SoundCommand parseSoundCommand(const QString& command) {
    SoundCommand c;
    const QString s = command.trimmed();
    c.verb = s.section(' ', 0, 0).toLower();
    if (c.verb == "open") {
        static const QRegularExpression re(QStringLiteral("^open\\s+(\"([^\"]*)\"|(\\S+))(.*)\\balias\\s+(\\S+)\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
        const auto m = re.match(s);
        if (m.hasMatch()) {
            c.file = m.captured(2).isEmpty() ? m.captured(3) : m.captured(2);
            c.alias = m.captured(5);
        }
    } else {
        c.alias = s.section(' ', 1, 1);
    }
    return c;
}

namespace {
bool sameAlias(const QString& a, const QString& b) { return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0; }
}  // namespace

MediaSoundChannel::MediaSoundChannel() = default;
MediaSoundChannel::~MediaSoundChannel() = default;

QString MediaSoundChannel::send(const QString& command) {
    const SoundCommand c = parseSoundCommand(command);
    if (c.verb == "open") {
        m_player.reset();
        m_output.reset();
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
    if (!sameAlias(m_alias, c.alias)) return {};
    if (c.verb == "play") {
        if (m_player) m_player->play();
        return {};
    }
    if (c.verb == "status") {
        if (m_failed || !m_player || m_player->error() != QMediaPlayer::NoError) return QStringLiteral("stopped");
        return m_player->playbackState() == QMediaPlayer::PlayingState ? QStringLiteral("playing")
                                                                        : QStringLiteral("stopped");
    }
    if (c.verb == "close") {
        m_player.reset();
        m_output.reset();
        m_alias.clear();
        m_failed = false;
    }
    return {};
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
    if (!sameAlias(m_alias, c.alias)) return {};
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

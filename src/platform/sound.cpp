#include "sound.h"

#include <QAudioOutput>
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

MediaSoundChannel::MediaSoundChannel() = default;
MediaSoundChannel::~MediaSoundChannel() = default;

QString MediaSoundChannel::send(const QString& command) {
    const SoundCommand c = parseSoundCommand(command);
    if (c.verb == "open") {
        m_player = std::make_unique<QMediaPlayer>();
        m_output = std::make_unique<QAudioOutput>();
        m_player->setAudioOutput(m_output.get());
        m_player->setSource(QUrl::fromLocalFile(c.file));
        m_alias = c.alias;
        return {};
    }
    if (!m_player || c.alias.compare(m_alias, Qt::CaseInsensitive) != 0) return {};
    if (c.verb == "play") {
        m_player->play();
        return {};
    }
    if (c.verb == "status") {
        if (m_player->error() != QMediaPlayer::NoError) return QStringLiteral("stopped");
        return m_player->playbackState() == QMediaPlayer::PlayingState ? QStringLiteral("playing")
                                                                        : QStringLiteral("stopped");
    }
    if (c.verb == "close") {
        m_player.reset();
        m_output.reset();
        m_alias.clear();
    }
    return {};
}

QString RecordingSoundChannel::send(const QString& command) {
    m_commands << command;
    const SoundCommand c = parseSoundCommand(command);
    if (c.verb == "open") {
        m_open = true;
    } else if (c.verb == "play" && m_open) {
        m_playing = true;
    } else if (c.verb == "status") {
        if (!m_open) return {};
        return m_playing ? QStringLiteral("playing") : QStringLiteral("stopped");
    } else if (c.verb == "close") {
        m_open = false;
        m_playing = false;
    }
    return {};
}

}  // namespace platform

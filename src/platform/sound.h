#pragma once
// The sound channel: four MCI-style commands on one alias,
//   open <file> alias <name> | play <name> | status <name> mode | close <name>,
// with the replies "playing" and "stopped" to the status query.

#include <QString>
#include <QStringList>
#include <memory>

class QMediaPlayer;
class QAudioOutput;

namespace platform {

class SoundChannel {
public:
    virtual ~SoundChannel() = default;
    // Sends one command; returns the reply ("" when there is none).
    virtual QString send(const QString& command) = 0;
};

SoundChannel& soundChannel();
void setSoundChannel(std::unique_ptr<SoundChannel> channel);

// Plays through Qt Multimedia.
class MediaSoundChannel : public SoundChannel {
public:
    MediaSoundChannel();
    ~MediaSoundChannel() override;
    QString send(const QString& command) override;

private:
    QString m_alias;
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_output;
};

// Records the commands; a clip plays until finish() is called.
class RecordingSoundChannel : public SoundChannel {
public:
    QString send(const QString& command) override;
    void finish() { m_playing = false; }
    const QStringList& commands() const { return m_commands; }
    bool isOpen() const { return m_open; }

private:
    QStringList m_commands;
    bool m_open = false;
    bool m_playing = false;
};

struct SoundCommand {
    QString verb;    // open, play, status, close
    QString alias;
    QString file;    // for open
};
SoundCommand parseSoundCommand(const QString& command);

}  // namespace platform

#pragma once
// The sound channel: four MCI-style commands,
//   open <file> alias <name> | play <name> | status <name> mode | close <name>,
// with the replies "playing" and "stopped" to the status query. The channel
// holds one clip at a time: opening a clip closes the one it held, and
// every command acts only on the clip of its own name. A clip that could not
// be opened or played (a missing file, a media error, no audio device)
// answers "stopped"; a name with no clip answers "" (it was closed).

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
    bool m_failed = false;
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_output;
};

// Records the commands; a clip whose file exists plays until finish() is called.
class RecordingSoundChannel : public SoundChannel {
public:
    QString send(const QString& command) override;
    void finish() { m_playing = false; }
    const QStringList& commands() const { return m_commands; }
    bool isOpen() const { return !m_alias.isEmpty(); }
    QString openAlias() const { return m_alias; }
    QString openFile() const { return m_file; }
    bool isPlaying() const { return m_playing; }

private:
    QStringList m_commands;
    QString m_alias;
    QString m_file;
    bool m_failed = false;
    bool m_playing = false;
};

struct SoundCommand {
    QString verb;    // open, play, status, close
    QString alias;
    QString file;    // for open
};
SoundCommand parseSoundCommand(const QString& command);

}  // namespace platform

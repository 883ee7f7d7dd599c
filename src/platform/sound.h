#pragma once
// The sound channel: four MCI-style commands,
//   open <file> alias <name> | play <name> | status <name> mode | close <name>,
// with the replies "playing" and "stopped" to the status query. The channel
// holds one clip at a time: opening a clip closes the one it held, and
// every command acts only on the clip of its own name. A clip that could not
// be opened or played (a missing file, a media error, no audio device)
// answers "stopped"; a name with no clip answers "" (it was closed).

#include "soundCommand.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace platform {

class SoundChannel {
public:
    virtual ~SoundChannel() = default;
    // Sends one command; returns the reply ("" when there is none).
    virtual QString send(const QString& command) = 0;
};

// The program's channel: the one a test set, else the sound module's from
// the program's own folder, else (without the module) a channel on which
// every clip counts as played out, as on a machine with no audio device.
SoundChannel& soundChannel();
void setSoundChannel(std::unique_ptr<SoundChannel> channel);

// The channel that plays through Qt Multimedia, from the sound module in
// `folder` (the program folder), loaded at this first call. Null when the
// module cannot be loaded.
std::unique_ptr<SoundChannel> mediaSoundChannel(const QString& folder);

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

}  // namespace platform

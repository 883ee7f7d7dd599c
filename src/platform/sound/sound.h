#pragma once
// The sound channel: four MCI-style commands,
//   open <file> alias <name> | play <name> | status <name> mode | close <name>,
// with the replies "playing" and "stopped" to the status query. The channel
// holds one clip at a time: opening a clip closes the one it held, and
// every command acts only on the clip of its own name. A clip that could not
// be opened or played (a missing file, a media error, no audio device)
// answers "stopped"; a name with no clip answers "" (it was closed).

#include "platform/sound/soundCommand.h"

#include <QString>
#include <QStringList>
#include <QtPlugin>
#include <memory>

namespace platform {

class SoundChannel {
public:
    virtual ~SoundChannel() = default;
    // Sends one command; returns the reply ("" when there is none).
    virtual QString send(const QString& command) = 0;
};

// What the sound module offers: channels that play through Qt Multimedia.
// The module is a Qt plugin, so Qt refuses one built for another version.
class SoundModule {
public:
    virtual ~SoundModule() = default;
    virtual std::unique_ptr<SoundChannel> newChannel() = 0;
};

// The program's channel: the one a test set, else the sound module's from
// the module folder, else (without the module) a channel on which every clip
// counts as played out, as on a machine with no audio device.
SoundChannel& soundChannel();
void setSoundChannel(std::unique_ptr<SoundChannel> channel);
// Sends "close <alias>" once the program's channel is made: before, no clip
// can be open, and closing one need not load the sound module.
void closeClip(const QString& alias);

// The folder the sound module is loaded from: the program's own folder
// unless set.
void setSoundModuleFolder(const QString& folder);

// Loads the sound module and its libraries on a thread of their own, so that
// the first clip does not keep the window waiting; nothing when a channel is
// in use already. The first clip waits for the loading to end; the program's
// end does not (stopBackgroundWork).
void loadSoundModuleInBackground();

// The channel that plays through Qt Multimedia, from the sound module in
// `folder` (the module folder in use), loaded here unless its loading in the
// background did so already. Null when the module cannot be loaded.
std::unique_ptr<SoundChannel> mediaSoundChannel(const QString& folder);
// The sound module's file in `folder`.
QString soundModulePath(const QString& folder);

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

#define KinfolioSoundModule_iid "local.kinfolio.SoundModule/1.0"
Q_DECLARE_INTERFACE(platform::SoundModule, KinfolioSoundModule_iid)

#pragma once
// The words of a sound channel command, shared by the program and its sound
// module.

#include <QString>

namespace platform {

struct SoundCommand {
    QString verb;    // open, play, status, close
    QString alias;
    QString file;    // for open
};
SoundCommand parseSoundCommand(const QString& command);

// A command acts only on the clip of its own name, without regard to case.
bool sameSoundAlias(const QString& held, const QString& named);

}  // namespace platform

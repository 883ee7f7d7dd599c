#pragma once
// The start-up entry: an XDG autostart desktop entry, Kinfolio.desktop, in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart when that is not set). The
// desktop starts the program it names when the user's session starts.

#include <QString>

namespace shell::autostart {

inline constexpr const char* kEntryName = "Kinfolio";

// The autostart folder, without a trailing separator.
QString folder();
// The path of the entry named name (without ".desktop") in folder.
QString entryPath(const QString& folder, const QString& name);

struct Entry {
    QString name;              // the entry's Name
    QString program;           // absolute path of the program to start
    QString workingDirectory;
    QString icon;              // absolute path of the icon file
};
// The text of the desktop entry, with every value escaped as the desktop
// entry format asks, so no path can add a key or an argument.
QString entryText(const Entry& entry);
// The program's path as one argument of an Exec line: bare, or quoted where
// it holds a character the line reserves.
QString execArgument(const QString& path);

// Writes the entry to path through a temporary file renamed into place,
// making the folder when needed. False when it could not be written.
bool writeEntry(const QString& path, const Entry& entry);

enum class Removal { Removed, Missing, Failed };
Removal removeEntry(const QString& path);

}  // namespace shell::autostart

#pragma once
// What the program asks of the machine: the screen's width, the fonts and
// picture readers readied while the program starts, and the per-user lock
// that keeps a second copy from running.

#include <QString>
#include <memory>

class QLockFile;

namespace platform {

// The primary screen's width in pixels; a test may pretend another width.
int screenWidthPixels();
void setScreenWidthOverride(int pixels);  // 0: the real screen

// Starts reading the desktop's font configuration on a thread of its own
// (some 7 ms of parsing its files). Call it first in main(): making the
// application object takes longer, and needs no fonts.
void startReadingFontConfiguration();
// Waits until the font configuration is read, when its reading was started:
// nothing may look up a font before, on any thread, or the configuration
// would be read twice at once.
void awaitFontConfiguration();

// Readies, on threads of their own while the start opens the database, what
// the main window needs before it can show:
// - the list of installed fonts and the application font's file, which the
//   first text laid out needs; set the
//   application font first;
// - Qt's image format plugins, all of which Qt loads at the first picture it
//   reads (the menu bar's own button icon is one): some 5 ms.
// Both are shared and guarded, so the caller goes on meanwhile and waits
// only for what it needs; nothing waits for the threads themselves, and the
// program's end tells them to stop (stopBackgroundWork). Call it once the
// font configuration is read (awaitFontConfiguration). Once a process:
// afterwards it does nothing.
void prepareStart();

// The family that serves a font name: Arial and MS Sans Serif are drawn in
// Liberation Sans, Times New Roman in Liberation Serif.
QString fontFamilyFor(const QString& name);

// The previous-instance test: a per-user lock file.
class InstanceLock {
public:
    InstanceLock();
    ~InstanceLock();
    // The lock's path; tests point it elsewhere.
    static QString defaultPath();
    // True when this copy now holds the lock; false when another copy holds
    // it. A file that names no live copy (none, empty or cut short by a kill
    // while the lock was taken, or naming a finished process) is taken over,
    // within a few seconds at most; a live copy's file never is.
    bool acquire(const QString& path);
    void release();

private:
    std::unique_ptr<QLockFile> m_lock;
};

}  // namespace platform

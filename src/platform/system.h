#pragma once
// What the program asks of the machine: the screen's width, the fonts and
// picture readers readied while the program starts, and the per-user lock
// that keeps a second copy from running.

#include <QString>
#include <cstddef>
#include <memory>

class QLockFile;
class QThread;

namespace platform {

// The primary screen's width in pixels; a test may pretend another width.
int screenWidthPixels();
void setScreenWidthOverride(int pixels);  // 0: the real screen

// Has the C library keep memory the program frees for its next use instead
// of handing it back to the system at once. Printing draws thousands of
// pages, each with buffers of a few hundred kilobytes; handed back and taken
// again, every page has that memory faulted in anew.
void keepFreedMemoryForReuse();

// Readies this much of the heap for the allocations to come, in the
// background: the first time a program touches memory, the system fills in
// each page of it (on a virtual machine some 20 microseconds a page), so the
// first list of 50,000 names a run reads cost three times what later ones do.
// Afterwards the memory is free for reuse and kept (see above).
void prepareMemory(std::size_t bytes);

// Starts reading the desktop's font configuration on a thread of its own
// (some 7 ms of parsing its files). Call it first in main(): making the
// application object takes longer, and needs no fonts.
void startReadingFontConfiguration();

// Readies, on threads of their own while the start opens the database, what
// the main window needs before it can show:
// - the list of installed fonts (after the font configuration above) and the
//   application font's file, which the first text laid out needs; set the
//   application font first;
// - Qt's image format plugins, all of which Qt loads at the first picture it
//   reads (the menu bar's own button icon is one): some 5 ms.
// Both are shared and guarded, so the caller goes on meanwhile and waits
// only for what it needs. Waited for when the object goes. Once a run:
// afterwards it does nothing.
class StartPreparation {
public:
    StartPreparation();
    ~StartPreparation();
    StartPreparation(const StartPreparation&) = delete;
    StartPreparation& operator=(const StartPreparation&) = delete;

private:
    std::unique_ptr<QThread> m_fonts;
    std::unique_ptr<QThread> m_imageFormats;
};

// The previous-instance test: a per-user lock file.
class InstanceLock {
public:
    InstanceLock();
    ~InstanceLock();
    // The lock's path; tests point it elsewhere.
    static QString defaultPath();
    // True when this copy now holds the lock; false when another copy holds it.
    bool acquire(const QString& path);
    void release();

private:
    std::unique_ptr<QLockFile> m_lock;
};

}  // namespace platform

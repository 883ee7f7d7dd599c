#pragma once
#include <cstddef>
// What the program asks of the machine: the screen's width, the per-user
// lock that keeps a second copy from running.

#include <QString>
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

// Reads the list of the installed fonts on a thread of its own (some 8 ms
// with a hundred fonts) and finds the application font's file, while the
// caller goes on. The font list is shared and guarded, so the caller may lay
// out text meanwhile: it then waits only for what it needs. Waited for when
// the returned object goes, or at wait(). Once a run: afterwards it does
// nothing. Set the application font first.
class FontListReader {
public:
    FontListReader();
    ~FontListReader();
    FontListReader(const FontListReader&) = delete;
    FontListReader& operator=(const FontListReader&) = delete;
    void wait();

private:
    std::unique_ptr<QThread> m_thread;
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

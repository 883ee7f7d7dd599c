#include "platform/core/heldPastTheEnd.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

// A helper shares the program's memory and runs without a thread of the C
// library of its own: it makes only plain system calls, on its own stack,
// reading what was set before it began. A call that fails sets errno, which
// is the thread's that began the helper: the descriptors looked at are those
// open as it began, so that none fails unless another thread closed it
// meanwhile.

// The descriptors open as the helper begins: its own table holds copies of
// these, and only of these.
struct OpenFds {
    static constexpr int kMost = 4096;
    int fd[kMost];
    int count = 0;
    void list() {
        count = 0;
        if (DIR* fds = ::opendir("/proc/self/fd")) {
            const int listing = ::dirfd(fds);
            while (const dirent* entry = ::readdir(fds)) {
                char* end = nullptr;
                const long n = std::strtol(entry->d_name, &end, 10);
                if (end != entry->d_name && *end == '\0' && n != listing && count < kMost) fd[count++] = int(n);
            }
            ::closedir(fds);
        }
    }
    // A helper's copies of what is not a plain file (the display's
    // connection, sockets, pipes) go at once: nothing the desktop sees
    // outlives the program.
    void closeAllButFiles() const {
        for (int i = 0; i < count; ++i) {
            struct stat about {};
            if (::fstat(fd[i], &about) == 0 && !S_ISREG(about.st_mode)) ::close(fd[i]);
        }
    }
};

struct Held {
    pid_t program = 0;
    OpenFds open;
};
Held held;
alignas(64) char helperStack[64 * 1024];

constexpr int kLongestWaitMs = 30000;

int holdUntilTheProgramEnds(void*) {
    held.open.closeAllButFiles();
    // Once the program's process has ended, this one is handed to another
    // parent: its copies are then the last.
    const timespec aMillisecond{0, 1000000};
    for (int waited = 0; ::getppid() == held.program && waited < kLongestWaitMs; ++waited)
        ::nanosleep(&aMillisecond, nullptr);
    return 0;
}

struct Flush {
    const char* path;
    int flags;
    int error;
    OpenFds open;
};

// The file opened and flushed: a failure's errno is the waiting thread's,
// which reads nothing of it until the helper has ended.
int flushHere(void* asked) {
    auto* flush = static_cast<Flush*>(asked);
    flush->open.closeAllButFiles();
    const int fd = ::open(flush->path, O_RDONLY | O_CLOEXEC | flush->flags);
    flush->error = fd < 0 || ::fsync(fd) != 0 ? errno : 0;
    return 0;
}

}  // namespace

int flushFromAHelper(const QByteArray& path, int flags) {
    constexpr std::size_t kStack = 64 * 1024;
    // Should the process end meanwhile, the helper goes on with this memory:
    // nothing frees it then.
    auto* stack = static_cast<char*>(std::aligned_alloc(64, kStack));
    auto* flush = new Flush{path.constData(), flags, 0, {}};
    flush->open.list();
    const pid_t helper = stack ? ::clone(flushHere, stack + kStack, CLONE_VM, flush) : -1;
    int error = 0;
    if (helper > 0) {
        int status = 0;
        while (::waitpid(helper, &status, __WALL) < 0 && errno == EINTR) {
        }
        error = flush->error;
    } else {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | flags);
        error = fd < 0 || ::fsync(fd) != 0 ? errno : 0;
        if (fd >= 0) ::close(fd);
    }
    std::free(stack);
    delete flush;
    return error;
}

bool holdFilesPastTheEnd(const QByteArrayList& paths) {
    static std::atomic<bool> started{false};
    if (started.exchange(true)) return false;
    QList<int> opened;
    for (const QByteArray& path : paths)
        if (const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK); fd >= 0)
            opened << fd;
    held.program = ::getpid();
    held.open.list();
    // Its own table of descriptors (copies), the program's memory shared: no
    // page is copied, and the process's end leaves the memory to it as well.
    const int helper = ::clone(holdUntilTheProgramEnds, helperStack + sizeof helperStack, CLONE_VM, nullptr);
    for (const int fd : opened) ::close(fd);
    return helper > 0;
}

}  // namespace platform

// A process's files held by a helper past its end, and a flush made there.

#include "platform/core/heldPastTheEnd.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <algorithm>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Whether a process other than these has the file (removed since) open.
bool heldElsewhere(const QByteArray& path, std::initializer_list<pid_t> besides) {
    const QByteArray removed = path + " (deleted)";
    const QDir processes(QStringLiteral("/proc"));
    for (const QString& name : processes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const pid_t pid = pid_t(name.toLongLong());
        if (pid == 0 || std::find(besides.begin(), besides.end(), pid) != besides.end()) continue;
        const QDir fds(processes.filePath(name + QStringLiteral("/fd")));
        for (const QString& fd : fds.entryList(QDir::Files | QDir::System))
            if (QFile::encodeName(QFileInfo(fds.filePath(fd)).symLinkTarget()) == removed) return true;
    }
    return false;
}

// A process holds a removed file open, as a job cut off at the end holds its
// copy: the helper holds it too, so that the last close (where the system
// frees it) is the helper's, after the process's end; then it lets it go.
TEST(HeldPastTheEnd, AFileOpenAtTheEndIsHeldByTheHelperAndLetGoAfterTheEnd) {
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("copy.partial")));
    int ready[2], ending[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(ending), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        ::close(ready[0]);
        ::close(ending[1]);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0600);
        const bool held = fd >= 0 && platform::holdFilesPastTheEnd({path});
        ::unlink(path.constData());
        const char said = held ? 'y' : 'n';
        (void)!::write(ready[1], &said, 1);
        ::close(ready[1]);
        char nothing;
        (void)!::read(ending[0], &nothing, 1);  // until the test lets it end
        _exit(0);
    }
    ::close(ready[1]);
    ::close(ending[0]);
    char said = 0;
    ASSERT_EQ(::read(ready[0], &said, 1), 1);
    EXPECT_EQ(said, 'y');
    EXPECT_TRUE(heldElsewhere(path, {::getpid(), program}));
    // The helper keeps no pipe or socket of the process's: the pipe's other
    // end, closed by the process, is closed everywhere.
    pollfd end{ready[0], POLLIN, 0};
    ASSERT_EQ(::poll(&end, 1, 2000), 1);
    EXPECT_EQ(::read(ready[0], &said, 1), 0);
    ::close(ready[0]);
    ::close(ending[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    for (int waited = 0; heldElsewhere(path, {::getpid()}) && waited < 200; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(heldElsewhere(path, {::getpid()}));
}

// A flush made from a helper says what the system said.
TEST(HeldPastTheEnd, AFlushFromAHelperSaysWhatTheSystemSaid) {
    QTemporaryDir folder;
    const QByteArray file = QFile::encodeName(folder.filePath(QStringLiteral("a")));
    QFile made(QFile::decodeName(file));
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.write("a");
    made.close();
    EXPECT_EQ(platform::flushFromAHelper(file, 0), 0);
    EXPECT_EQ(platform::flushFromAHelper(QFile::encodeName(folder.path()), O_DIRECTORY), 0);
    EXPECT_EQ(platform::flushFromAHelper(file + "-missing", 0), ENOENT);
}

}  // namespace

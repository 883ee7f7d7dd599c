#include "platform/core/userFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString whyNotOpened(int error) { return QStringLiteral("it could not be opened (%1)").arg(qt_error_string(error)); }

QString whyNotAFile(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return QStringLiteral("it is a folder");
    return QStringLiteral("it is not a file but a device, a pipe or a socket");
}

}  // namespace

QString notAUserFile(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return whyNotOpened(errno);
    return whyNotAFile(st.st_mode);
}

bool openUserFile(QFile& file, const QString& path, QString* why) {
    auto refuse = [&](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    // Looked at before it is opened: opening a device may itself do
    // something. Opened without waiting (a fifo's open waits for a writer),
    // then looked at again, as what has the name may have changed meanwhile.
    if (const QString reason = notAUserFile(path); !reason.isEmpty()) return refuse(reason);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return refuse(whyNotOpened(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const QString reason = whyNotAFile(st.st_mode);
        ::close(fd);
        return refuse(reason.isEmpty() ? whyNotOpened(errno) : reason);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.setFileName(path);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(whyNotOpened(EIO));
    }
    return true;
}

}  // namespace platform

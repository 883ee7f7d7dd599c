#include "system.h"

#include <QDir>
#include <QGuiApplication>
#include <QLockFile>
#include <QScreen>
#include <QStandardPaths>
#include <malloc.h>
#include <unistd.h>

namespace platform {

namespace {
int& widthOverride() {
    static int w = 0;
    return w;
}
}  // namespace

int screenWidthPixels() {
    if (widthOverride() > 0) return widthOverride();
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 0;
}

void setScreenWidthOverride(int pixels) { widthOverride() = pixels; }

void keepFreedMemoryForReuse() {
    // Blocks up to the largest size the C library allows come from the heap,
    // not from a mapping of their own, and up to 64 MB freed at the heap's
    // top stay with the program.
    constexpr int kLargestFromHeap = 32 * 1024 * 1024;
    constexpr int kKeptAtTop = 64 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kLargestFromHeap);
    mallopt(M_TRIM_THRESHOLD, kKeptAtTop);
}

InstanceLock::InstanceLock() = default;
InstanceLock::~InstanceLock() { release(); }

QString InstanceLock::defaultPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir + QStringLiteral("/kinfolio-%1.lock").arg(getuid());
}

bool InstanceLock::acquire(const QString& path) {
    m_lock = std::make_unique<QLockFile>(path);
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) return true;
    m_lock.reset();
    return false;
}

void InstanceLock::release() {
    if (m_lock) m_lock->unlock();
    m_lock.reset();
}

}  // namespace platform

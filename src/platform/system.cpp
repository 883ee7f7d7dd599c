#include "system.h"

#include <QDir>
#include <QGuiApplication>
#include <QLockFile>
#include <QScreen>
#include <QStandardPaths>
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

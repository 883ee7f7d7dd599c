#include "platform/desktop/system.h"

#include "platform/core/background.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QBuffer>
#include <QImageReader>
#include <QGuiApplication>
#include <QDeadlineTimer>
#include <QLockFile>
#include <QThread>
#include <QScreen>
#include <QStandardPaths>
#include <fontconfig/fontconfig.h>
#include <future>
#include <unistd.h>

namespace platform {

namespace {
std::future<void>& fontConfiguration() {
    static std::future<void> read;
    return read;
}
}  // namespace

void startReadingFontConfiguration() {
    if (!fontConfiguration().valid()) fontConfiguration() = inBackground<void>([](const StopToken&) { FcInit(); });
}

void awaitFontConfiguration() {
    if (fontConfiguration().valid()) fontConfiguration().wait();
}

void prepareStart() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    inBackground<void>([](const StopToken& stop) {
        if (stop.stopRequested()) return;
        QFontDatabase::families();
        if (stop.stopRequested()) return;
        // Matching the family fills in the font database, which every
        // thread shares; the font engine made here stays in this thread's
        // own font cache.
        QFontMetrics(QGuiApplication::font()).horizontalAdvance(QStringLiteral("Print Options"));
    });
    inBackground<void>([](const StopToken& stop) {
        if (stop.stopRequested()) return;
        // Asking whether any plugin reads a format loads every plugin.
        QBuffer nothing;
        QImageReader(&nothing, "png").canRead();
    });
}

namespace {
int& widthOverride() {
    static int w = 0;
    return w;
}
}  // namespace

QString fontFamilyFor(const QString& name) {
    const QString key = name.trimmed().toLower();
    if (key == QLatin1String("arial") || key == QLatin1String("ms sans serif"))
        return QStringLiteral("Liberation Sans");
    if (key == QLatin1String("times new roman")) return QStringLiteral("Liberation Serif");
    return name;
}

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

namespace {
// A lock file that names no process (a kill while the lock was being taken
// leaves it empty or cut short) is stale, for QLockFile, once it is this old.
// A file that names a finished process is stale at once. A file that names a
// live owner is never taken over, however old: QLockFile removes a stale file
// only once it holds the file's own lock (flock), which the owner keeps from
// the moment it has taken it until it lets go.
constexpr int kNamesNoProcessStaleMs = 2000;
constexpr int kLookAgainMs = 100;
}  // namespace

bool InstanceLock::acquire(const QString& path) {
    m_lock = std::make_unique<QLockFile>(path);
    m_lock->setStaleLockTime(kNamesNoProcessStaleMs);
    if (m_lock->tryLock(0)) return true;
    // A file that names no process is looked at again until it is old
    // enough to be stale: its taker is gone, or it names itself meanwhile.
    qint64 pid = 0;
    QString host;
    QString application;
    QDeadlineTimer deadline(kNamesNoProcessStaleMs + 5 * kLookAgainMs);
    while (m_lock->error() == QLockFile::LockFailedError && !m_lock->getLockInfo(&pid, &host, &application) &&
           !deadline.hasExpired()) {
        QThread::msleep(kLookAgainMs);
        if (m_lock->tryLock(0)) return true;
    }
    m_lock.reset();
    return false;
}

void InstanceLock::release() {
    if (m_lock) m_lock->unlock();
    m_lock.reset();
}

}  // namespace platform

#include "system.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QBuffer>
#include <QImageReader>
#include <QThread>
#include <QGuiApplication>
#include <QLockFile>
#include <QScreen>
#include <QStandardPaths>
#include <algorithm>
#include <fontconfig/fontconfig.h>
#include <future>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <thread>
#include <utility>
#include <vector>
#include <unistd.h>

namespace platform {

namespace {
std::future<void>& fontConfiguration() {
    static std::future<void> read;
    return read;
}
}  // namespace

void startReadingFontConfiguration() {
    if (!fontConfiguration().valid()) fontConfiguration() = std::async(std::launch::async, [] { FcInit(); });
}

StartPreparation::StartPreparation() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    m_fonts.reset(QThread::create([] {
        if (fontConfiguration().valid()) fontConfiguration().wait();
        QFontDatabase::families();
        // Matching the family fills in the font database, which every
        // thread shares; the font engine made here stays in this thread's
        // own font cache.
        QFontMetrics(QGuiApplication::font()).horizontalAdvance(QStringLiteral("Print Options"));
    }));
    m_fonts->start();
    m_imageFormats.reset(QThread::create([] {
        // Asking whether any plugin reads a format loads every plugin.
        QBuffer nothing;
        QImageReader(&nothing, "png").canRead();
    }));
    m_imageFormats->start();
}

StartPreparation::~StartPreparation() {
    for (auto* thread : {&m_fonts, &m_imageFormats}) {
        if (*thread) (*thread)->wait();
    }
}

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

void prepareMemory(std::size_t bytes) {
    constexpr std::size_t kLargePage = 2 * 1024 * 1024;
    constexpr std::size_t kBlock = 30 * 1024 * 1024;  // under the largest block taken from the heap
    constexpr std::size_t kMost = 60 * 1024 * 1024;   // under what the heap keeps at its top
    bytes = std::min(bytes, kMost);
    if (bytes < kLargePage) return;
    // Taken here, so the memory is the main thread's heap, where the pages
    // allocate; filled in and given back by a thread of its own.
    std::vector<std::pair<char*, std::size_t>> blocks;
    for (std::size_t taken = 0; taken < bytes; taken += kBlock) {
        const std::size_t size = std::min(kBlock, bytes - taken);
        if (auto* block = static_cast<char*>(std::malloc(size))) blocks.emplace_back(block, size);
    }
    std::thread([blocks] {
        for (const auto& [block, size] : blocks) {
            // In large pages where the system allows them: one fault in
            // place of 512.
            const auto first = (reinterpret_cast<std::uintptr_t>(block) + kLargePage - 1) & ~(kLargePage - 1);
            const auto last = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(kLargePage - 1);
            if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
            for (std::size_t at = 0; at < size; at += 4096) static_cast<volatile char*>(block)[at] = 0;
        }
        for (const auto& block : blocks) std::free(block.first);
    }).detach();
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

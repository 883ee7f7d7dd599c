// The check of the whole file, stopped by the program's end while it reads.

#include "platform/data/database.h"
#include "platform/data/fileCheck.h"
#include "platform/data/fileState.h"
#include "programfolder.h"

#include <QThread>
#include <atomic>
#include <cstring>
#include <sqlite3.h>
#include <gtest/gtest.h>

namespace {

// A file system whose reads from any thread but the window's take a
// millisecond each, counted: a check of a few thousand pages reads for
// seconds. Reads go through it page by page (it maps nothing).
struct SlowFiles {
    static inline sqlite3_vfs* real = nullptr;
    static inline std::atomic<int> reads{0};
    static inline Qt::HANDLE windowThread = nullptr;

    struct File {
        sqlite3_file base;
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };
    static File* of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

    static int close(sqlite3_file* f) { return of(f)->real()->pMethods->xClose(of(f)->real()); }
    static int read(sqlite3_file* f, void* to, int n, sqlite3_int64 at) {
        if (QThread::currentThreadId() != windowThread) {
            ++reads;
            QThread::msleep(1);
        }
        return of(f)->real()->pMethods->xRead(of(f)->real(), to, n, at);
    }
    static int write(sqlite3_file* f, const void* from, int n, sqlite3_int64 at) {
        return of(f)->real()->pMethods->xWrite(of(f)->real(), from, n, at);
    }
    static int truncate(sqlite3_file* f, sqlite3_int64 size) {
        return of(f)->real()->pMethods->xTruncate(of(f)->real(), size);
    }
    static int sync(sqlite3_file* f, int flags) { return of(f)->real()->pMethods->xSync(of(f)->real(), flags); }
    static int fileSize(sqlite3_file* f, sqlite3_int64* size) {
        return of(f)->real()->pMethods->xFileSize(of(f)->real(), size);
    }
    static int lock(sqlite3_file* f, int level) { return of(f)->real()->pMethods->xLock(of(f)->real(), level); }
    static int unlock(sqlite3_file* f, int level) { return of(f)->real()->pMethods->xUnlock(of(f)->real(), level); }
    static int reserved(sqlite3_file* f, int* out) {
        return of(f)->real()->pMethods->xCheckReservedLock(of(f)->real(), out);
    }
    static int control(sqlite3_file* f, int op, void* arg) {
        return of(f)->real()->pMethods->xFileControl(of(f)->real(), op, arg);
    }
    static int sectorSize(sqlite3_file* f) { return of(f)->real()->pMethods->xSectorSize(of(f)->real()); }
    static int characteristics(sqlite3_file* f) {
        return of(f)->real()->pMethods->xDeviceCharacteristics(of(f)->real());
    }

    static inline sqlite3_io_methods methods{1,        close,    read,    write,      truncate,       sync,
                                             fileSize, lock,     unlock,  reserved,   control,        sectorSize,
                                             characteristics};

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
        File* file = of(f);
        std::memset(file, 0, sizeof(File));
        const int rc = real->xOpen(real, name, file->real(), flags, outFlags);
        file->base.pMethods = rc == SQLITE_OK && file->real()->pMethods ? &methods : nullptr;
        return rc;
    }
    static int remove(sqlite3_vfs*, const char* name, int syncDir) { return real->xDelete(real, name, syncDir); }
    static int access(sqlite3_vfs*, const char* name, int flags, int* out) {
        return real->xAccess(real, name, flags, out);
    }
    static int fullPath(sqlite3_vfs*, const char* name, int n, char* out) {
        return real->xFullPathname(real, name, n, out);
    }
    static int randomness(sqlite3_vfs*, int n, char* out) { return real->xRandomness(real, n, out); }
    static int sleep(sqlite3_vfs*, int us) { return real->xSleep(real, us); }
    static int now(sqlite3_vfs*, double* out) { return real->xCurrentTime(real, out); }
    static int lastError(sqlite3_vfs*, int n, char* out) { return real->xGetLastError(real, n, out); }

    static inline sqlite3_vfs vfs{};

    // Made the default for every connection opened while it lives.
    SlowFiles() {
        real = sqlite3_vfs_find(nullptr);
        windowThread = QThread::currentThreadId();
        vfs.iVersion = 1;
        vfs.szOsFile = int(sizeof(File)) + real->szOsFile;
        vfs.mxPathname = real->mxPathname;
        vfs.zName = "slowfiles";
        vfs.xOpen = open;
        vfs.xDelete = remove;
        vfs.xAccess = access;
        vfs.xFullPathname = fullPath;
        vfs.xRandomness = randomness;
        vfs.xSleep = sleep;
        vfs.xCurrentTime = now;
        vfs.xGetLastError = lastError;
        sqlite3_vfs_register(&vfs, 1);
    }
    ~SlowFiles() {
        sqlite3_vfs_unregister(&vfs);
        sqlite3_vfs_register(real, 1);
    }
};

// A file of a few thousand pages, held by no connection of the program.
qint64 fileOfManyPages(TempProgramFolder& folder) {
    folder.addPeopleWithNotes(3000, 1000);
    const qint64 pages = folder.open()->scalar("PRAGMA page_count").toLongLong();
    platform::Database::closeAll();
    platform::Database::closeIdle();
    platform::forgetNotWritten();
    return pages;
}

// The end stops a check that is reading the file: it is interrupted within
// a read or two, and the end waits for no more than that.
TEST(CheckAtTheEnd, TheEndInterruptsACheckThatIsReading) {
    TempProgramFolder folder;
    const qint64 pages = fileOfManyPages(folder);
    ASSERT_GT(pages, 500);
    SlowFiles slow;
    platform::checkInBackground(folder.database(), [](std::function<void()> begin) { begin(); });
    while (SlowFiles::reads < 20) QThread::msleep(1);  // the check reads
    platform::abandonBackgroundChecks();
    const int readAtTheEnd = SlowFiles::reads;
    EXPECT_LT(readAtTheEnd, pages / 2) << "the end waited for the check to read the file";
    platform::forgetNotWritten();
}

// So is the salvage of a file found damaged, under way at the end.
TEST(CheckAtTheEnd, TheEndInterruptsASalvageThatIsReading) {
    TempProgramFolder folder;
    const qint64 pages = fileOfManyPages(folder);
    ASSERT_GT(pages, 500);
    SlowFiles slow;
    platform::sayNothingMore(folder.database(), platform::NotWritten::Damaged);
    platform::stopWriting(folder.database(), platform::NotWritten::Damaged);  // its salvage begins
    while (SlowFiles::reads < 20) QThread::msleep(1);
    platform::abandonBackgroundChecks();
    const int readAtTheEnd = SlowFiles::reads;
    EXPECT_LT(readAtTheEnd, pages / 2) << "the end waited for the salvage to read the file";
    platform::forgetNotWritten();
}

}  // namespace

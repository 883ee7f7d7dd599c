// Compaction and repair of a database file as the data layer reports them.

#include "platform/data/database.h"
#include "platform/data/databaseMaintenance.h"
#include "platform/data/fileState.h"
#include "programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A file found damaged where no row of any table can be read: nothing is
// repaired, no copy is kept, and the file stays byte for byte.
TEST(Repair, AFileWithNothingReadableIsLeftAsItWas) {
    TempProgramFolder folder;
    const QString path = folder.database();
    QList<qint64> roots;
    qint64 pageSize = 0;
    {
        auto db = folder.open();
        for (int i = 0; i < 5; ++i) folder.addPerson(QStringLiteral("P%1").arg(i), "Lee");
        for (const QVariantList& row : db->rows("SELECT rootpage FROM sqlite_schema WHERE type = 'table'"))
            roots << row[0].toLongLong();
        pageSize = db->scalar("PRAGMA page_size").toLongLong();
    }
    ASSERT_TRUE(platform::Database::closeAll());
    platform::Database::closeIdle();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        for (qint64 root : roots) {
            ASSERT_TRUE(file.seek((root - 1) * pageSize));
            file.write(QByteArray(8, '\x7f'));
        }
    }
    const QByteArray damaged = folder.databaseBytes();
    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    platform::sayNothingMore(path, platform::NotWritten::Damaged);
    platform::stopWriting(path, platform::NotWritten::Damaged);

    const platform::Compaction done = platform::compactDatabase(path);
    EXPECT_EQ(done.failure, platform::CompactFailure::Unreadable);
    EXPECT_EQ(folder.databaseBytes(), damaged);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), files);
    EXPECT_EQ(platform::notWritten(path), platform::NotWritten::Damaged);
    platform::forgetNotWritten();
}

}  // namespace

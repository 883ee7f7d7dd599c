// Compaction and repair of a database file as the data layer reports them.

#include "platform/data/database.h"
#include "platform/data/databaseMaintenance.h"
#include "platform/data/fileBeside.h"
#include "platform/data/fileState.h"
#include "platform/data/salvage.h"
#include "programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <vector>

namespace {

// A file of people, one of whose table's leaves no longer reads, and of
// which the program knows nothing yet.
class RepairBesideTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::salvageWith({}, {});
        folder.addPeopleWithNotes(200, 300);
        const QList<qint64> leaves = folder.leafPages("People");
        ASSERT_GT(leaves.size(), 3);
        ASSERT_TRUE(folder.damagePage(leaves[3]));
    }
    void TearDown() override {
        platform::watchBackupSteps({});
        letGo();
        platform::forgetNotWritten();
    }
    static void letGo() {
        ASSERT_TRUE(platform::Database::closeAll());
        platform::Database::closeIdle();
    }
    QList<QString> keptFiles() const {
        return QDir(folder.path()).entryList({"almanor2002 (damaged*"}, QDir::Files);
    }

    TempProgramFolder folder;
};

// Damage the check never reported, met by VACUUM: the file is marked damaged
// at once, so nothing is written to it though the repair cannot be made (no
// name is left to keep the damaged file under).
TEST_F(RepairBesideTest, DamageMetByVacuumMarksTheFileDamaged) {
    for (int nth = 1; nth < 1000; ++nth) {
        QFile taken(platform::damagedCopyName(folder.database(), nth));
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    }
    const QByteArray damaged = folder.databaseBytes();
    const platform::Compaction done = platform::compactDatabase(folder.database());
    EXPECT_EQ(done.failure, platform::CompactFailure::CannotKeep);
    EXPECT_EQ(platform::notWritten(folder.database()), platform::NotWritten::Damaged);
    auto db = folder.open();
    EXPECT_THROW(db->exec("UPDATE Options SET Theme = 3"), platform::ReadOnlyError);
    db.reset();
    letGo();
    EXPECT_EQ(folder.databaseBytes(), damaged);
}

// The damaged file is kept whole on the disk (flushed, then given its name)
// before the repair writes into the database; and the repair holds the
// file's lock until it is done, past its own commits: a writer beside it
// that commits meanwhile would have its rows overwritten.
TEST_F(RepairBesideTest, TheKeptFileIsFlushedFirstAndNoWriterGetsInUntilTheEnd) {
    platform::sayNothingMore(folder.database(), platform::NotWritten::Damaged);
    platform::stopWriting(folder.database(), platform::NotWritten::Damaged);
    std::vector<std::pair<platform::BackupStep, QString>> steps;
    int writerResult = -1;
    platform::watchBackupSteps([&](platform::BackupStep step, const QString& path) {
        steps.emplace_back(step, path);
        if (step != platform::BackupStep::WriteBack) return;
        sqlite3* writer = nullptr;
        sqlite3_open_v2(QFile::encodeName(folder.database()).constData(), &writer, SQLITE_OPEN_READWRITE, nullptr);
        writerResult = sqlite3_exec(writer, "INSERT INTO Reminders (Date, Event) VALUES ('2026-12-20', 'Beside')",
                                    nullptr, nullptr, nullptr);
        sqlite3_close(writer);
    });
    const platform::Compaction done = platform::compactDatabase(folder.database());
    platform::watchBackupSteps({});
    ASSERT_TRUE(done.ok());
    ASSERT_TRUE(done.repaired);
    ASSERT_FALSE(steps.empty());
    const QString partial = steps.front().second;
    EXPECT_TRUE(platform::isPartialOf(partial, done.damagedCopy)) << partial.toStdString();
    using Step = std::pair<platform::BackupStep, QString>;
    EXPECT_EQ(steps, (std::vector<Step>{{platform::BackupStep::Flush, partial},
                                        {platform::BackupStep::Rename, partial},
                                        {platform::BackupStep::WriteBack, folder.database()}}));
    const qint64 beside = folder.open()->scalar("SELECT count(*) FROM Reminders WHERE Event = 'Beside'").toLongLong();
    EXPECT_NE(writerResult, SQLITE_OK) << "a writer got in during the repair";
    EXPECT_EQ(beside, writerResult == SQLITE_OK ? 1 : 0) << "a row committed during the repair was overwritten";
}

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

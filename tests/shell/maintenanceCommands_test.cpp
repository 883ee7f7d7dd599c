#include "heldWork.h"
#include "person_editor/frmNew.h"
#include "platform/data/database.h"
#include "platform/data/databaseMaintenance.h"
#include "platform/desktop/desktop.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/guard.h"
#include "programfolder.h"
#include "shell/app.h"
#include "shell/maintenanceCommands.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <QTemporaryDir>
#include <atomic>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>

namespace test = platform::dialogs::test;
using platform::dialogs::Answer;

namespace {

const QString kCompactFailed = "Sorry, your database could not be compacted.";

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

qint64 kb(const QString& path) { return QFileInfo(path).size() / 1000; }

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

int people(const QString& database) {
    return platform::Database(database).scalar("SELECT count(*) FROM People").toInt();
}

ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// A connection of another program to the file.
struct OtherProgram {
    explicit OtherProgram(const QString& path) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 20000);
    }
    ~OtherProgram() { sqlite3_close_v2(db); }
    int exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    sqlite3* db = nullptr;
};

class MaintenanceTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        stateHome = std::make_unique<EnvironmentScope>(
            std::initializer_list<std::pair<const char*, const char*>>{{"XDG_STATE_HOME", stateBytes.constData()}});
        platform::desktop::test::setDocumentsFolder(documents.path());
        seedAndThin();
        ASSERT_TRUE(startProgram());
        test::clear();
    }

    // Enough people to make the file a few hundred KB, most of them deleted
    // again so that compaction has room to win.
    void seedAndThin() {
        folder.addPeopleWithNotes(400, 1000);
        folder.open()->exec("DELETE FROM People WHERE PeopleID > 100");
    }

    void compact() {
        ASSERT_TRUE(menu("mnuCompact")->isEnabled());
        menu("mnuCompact")->trigger();
    }
    void backUp() {
        ASSERT_TRUE(menu("mnuBackup")->isEnabled());
        menu("mnuBackup")->trigger();
    }
    static QString question(qint64 size) { return QString("Your database is %1 KB in size. Proceed?").arg(size); }

    QString temporary() const { return folder.file("Almanor1.mdb"); }
    // What the program keeps in the user's state folder after a backup ended.
    QStringList stateKept() const { return entries(state.filePath("Kinfolio")); }

    QTemporaryDir documents;
    QTemporaryDir state;
    QByteArray stateBytes = QFile::encodeName(state.path());
    std::unique_ptr<EnvironmentScope> stateHome;
};

TEST(DatabaseSize, IsWholeThousandsOfBytesRoundedDown) {
    EXPECT_EQ(shell::sizeInKb(1234567), 1234);
    EXPECT_EQ(shell::sizeInKb(999), 0);
    EXPECT_EQ(shell::sizeInKb(1000), 1);
    EXPECT_EQ(shell::sizeInKb(0), 0);
}

// ---------------------------------------------------------------- compaction

TEST_F(MaintenanceTest, CompactionAsksWithTheSizeShrinksTheFileAndReportsTheNewSize) {
    const qint64 before = kb(folder.database());
    const ino_t inode = inodeOf(folder.database());
    const QStringList files = entries(folder.path());
    test::answer(Answer::Yes);
    compact();

    const qint64 after = kb(folder.database());
    EXPECT_EQ(inodeOf(folder.database()), inode);  // the file itself, compacted in place
    EXPECT_EQ(entries(folder.path()), files);
    EXPECT_LT(after, before / 2);
    EXPECT_EQ(test::texts(),
              (QStringList{question(before),
                           QString("End of compact proceedure. Your database is now %1 KB in size.").arg(after)}));
    EXPECT_EQ(test::shown().value(0).buttons, platform::dialogs::Buttons::YesNo);
    EXPECT_EQ(people(folder.database()), 100);
}

TEST_F(MaintenanceTest, AnsweringNoLeavesTheFilesAsTheyWere) {
    const QByteArray before = folder.databaseBytes();
    test::answer(Answer::No);
    compact();

    EXPECT_EQ(test::texts(), QStringList{question(before.size() / 1000)});
    EXPECT_EQ(folder.databaseBytes(), before);
    EXPECT_FALSE(QFileInfo::exists(temporary()));
}

// What an earlier version left under the old temporary name stops nothing
// and is not the program's to remove.
TEST_F(MaintenanceTest, ALeftoverTemporaryFileNeitherStopsCompactionNorIsTouched) {
    writeFile(temporary(), "left over from an earlier run");
    test::answer(Answer::Yes);
    compact();

    EXPECT_TRUE(test::texts().value(1).startsWith("End of compact proceedure."));
    EXPECT_EQ(contents(temporary()), "left over from an earlier run");
    EXPECT_EQ(people(folder.database()), 100);
}

// Another program holding the file, by a read or by a change, for longer
// than compaction waits: it says so, naming the file, and the file stays as
// it was.
TEST_F(MaintenanceTest, ALockHeldByAnotherProgramStopsCompactionAndChangesNothing) {
    for (const char* lock : {"BEGIN; SELECT count(*) FROM People;", "BEGIN IMMEDIATE;"}) {
        SCOPED_TRACE(lock);
        test::clear();
        OtherProgram other(folder.database());
        ASSERT_EQ(other.exec(lock), SQLITE_OK);
        const QByteArray before = folder.databaseBytes();
        test::answer(Answer::Yes);
        compact();
        EXPECT_EQ(test::texts(),
                  (QStringList{question(before.size() / 1000),
                               kCompactFailed + QStringLiteral(" The database file %1 is in use by another program.")
                                                    .arg(folder.database())}));
        EXPECT_EQ(folder.databaseBytes(), before);
        EXPECT_EQ(other.exec("COMMIT"), SQLITE_OK);
    }
}

// Another program commits a row at a time while the file is compacted again
// and again: each row whose commit returned is in the file afterwards, and
// the file is sound.
TEST_F(MaintenanceTest, RowsAnotherProgramCommitsDuringCompactionAreKept) {
    std::atomic<bool> stop{false};
    std::atomic<int> commits{0};
    std::vector<qint64> committed;
    std::thread writer([&] {
        OtherProgram other(folder.database());
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(other.db, "INSERT INTO Reminders (Date, Event, Month) VALUES ('2026-12-20', 'w', 'December')",
                           -1, &insert, nullptr);
        while (!stop) {
            if (other.exec("BEGIN IMMEDIATE") != SQLITE_OK) continue;
            const bool inserted = sqlite3_step(insert) == SQLITE_DONE;
            sqlite3_reset(insert);
            const qint64 id = sqlite3_last_insert_rowid(other.db);
            if (other.exec("COMMIT") == SQLITE_OK && inserted) {
                committed.push_back(id);
                ++commits;
            } else {
                other.exec("ROLLBACK");
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        sqlite3_finalize(insert);
    });
    // The writer is under way before the first compaction and goes on after the last.
    const auto moreCommits = [&](int more) {
        const int until = commits + more;
        for (int waited = 0; commits < until && waited < 10000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    moreCommits(3);
    int compacted = 0;
    for (int i = 0; i < 12; ++i) {
        test::clear();
        test::answer(Answer::Yes);
        compact();
        if (test::texts().value(1).startsWith("End of compact proceedure.")) ++compacted;
    }
    moreCommits(3);
    stop = true;
    writer.join();
    EXPECT_GT(compacted, 0);
    ASSERT_FALSE(committed.empty());
    auto db = folder.open();
    EXPECT_EQ(db->scalar("PRAGMA integrity_check").toString(), "ok");
    qint64 missing = 0;
    for (qint64 id : committed) missing += db->scalar("SELECT count(*) FROM Reminders WHERE ID = ?", {id}).toInt() != 1;
    EXPECT_EQ(missing, 0) << "of " << committed.size();
}

// The database reached through a symbolic link: the link stays, and the file
// it leads to is the one compacted.
TEST_F(MaintenanceTest, ADatabaseThatIsALinkStaysALinkToTheCompactedFile) {
    kinfolio::stop();
    const QString real = folder.file("real.mdb");
    ASSERT_TRUE(QFile::rename(folder.database(), real));
    ASSERT_TRUE(QFile::link(real, folder.database()));
    ASSERT_TRUE(startProgram());
    test::clear();
    const qint64 before = kb(real);
    test::answer(Answer::Yes);
    compact();

    EXPECT_TRUE(test::texts().value(1).startsWith("End of compact proceedure.")) << test::texts().join("|").toStdString();
    EXPECT_TRUE(QFileInfo(folder.database()).isSymLink());
    EXPECT_EQ(QFileInfo(folder.database()).symLinkTarget(), real);
    EXPECT_LT(kb(real), before / 2);
    EXPECT_EQ(people(real), 100);
}

// A connection in the middle of a change keeps it: compaction gives way, and
// the change commits afterwards.
TEST_F(MaintenanceTest, CompactionGivesWayToAChangeHalfDone) {
    platform::Database held(folder.database());
    platform::Transaction change(held);
    held.exec("DELETE FROM People WHERE PeopleID = 1");
    test::answer(Answer::Yes);
    compact();
    EXPECT_EQ(test::texts().value(1), kCompactFailed);
    change.commit();
    EXPECT_EQ(people(folder.database()), 99);
}

TEST_F(MaintenanceTest, TheProgramKeepsWorkingOnTheCompactedFile) {
    // A connection that stays open across the compaction, as the program's own holders do.
    platform::Database held(folder.database());
    EXPECT_EQ(held.scalar("SELECT count(*) FROM People").toInt(), 100);
    test::answer(Answer::Yes);
    compact();
    ASSERT_EQ(test::texts().size(), 2);

    menu("mnuTheme(3)")->trigger();
    EXPECT_EQ(option("Theme").toInt(), 3);

    held.exec("UPDATE People SET FirstName = 'Lee' WHERE PeopleID = 1");
    EXPECT_EQ(folder.open()->scalar("SELECT FirstName FROM People WHERE PeopleID = 1").toString(), "Lee");
    EXPECT_EQ(test::texts().size(), 2);  // no error on the way
}

// ---------------------------------------------------------------- backup

TEST_F(MaintenanceTest, BackupReplacesTheChosenFileWithACopyWithoutAWord) {
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("copy.mdb");
    writeFile(target, "an older file of that name");

    test::answerFile(target);
    backUp();
    EXPECT_EQ(test::texts(), QStringList());
    ASSERT_EQ(test::shown().size(), 1);
    EXPECT_EQ(test::shown()[0].kind, "save");
    EXPECT_EQ(test::shown()[0].text, "almanor2002.mdb");
    EXPECT_EQ(test::shown()[0].directory, documents.path());  // not the program folder
    EXPECT_EQ(people(target), 100);
    EXPECT_EQ(entries(elsewhere.path()), QStringList{"copy.mdb"});

    // The next backup proposes the file chosen last, and replaces it again.
    folder.open()->exec("DELETE FROM People WHERE PeopleID > 10");
    test::clear();
    test::answerFile(target);
    backUp();
    EXPECT_EQ(test::texts(), QStringList());
    EXPECT_EQ(test::shown().value(0).text, target);
    EXPECT_EQ(people(target), 10);
    EXPECT_EQ(entries(elsewhere.path()), QStringList{"copy.mdb"});
}

TEST_F(MaintenanceTest, CancellingTheBackupDialogDoesNothingAndSaysNothing) {
    const QStringList before = entries(folder.path());
    test::answerFile(std::nullopt);
    backUp();
    EXPECT_EQ(test::texts(), QStringList());
    EXPECT_EQ(entries(folder.path()), before);
}

TEST_F(MaintenanceTest, BackingUpOntoTheDatabaseItselfIsRefusedAndChangesNothing) {
    platform::Database held(folder.database());
    const QByteArray database = folder.databaseBytes();
    const QStringList before = entries(folder.path());
    test::answerFile(folder.database());
    backUp();
    EXPECT_EQ(test::texts(),
              QStringList{"A backup cannot replace the database it copies. Please choose another file."});
    EXPECT_EQ(folder.databaseBytes(), database);
    EXPECT_EQ(entries(folder.path()), before);
    held.exec("UPDATE People SET FirstName = 'Lee' WHERE PeopleID = 1");
    EXPECT_EQ(folder.open()->scalar("SELECT FirstName FROM People WHERE PeopleID = 1").toString(), "Lee");
    // The next backup still proposes the first name, not the database.
    test::clear();
    test::answerFile(std::nullopt);
    backUp();
    EXPECT_EQ(test::shown().value(0).text, "almanor2002.mdb");
}

// SQLite keeps a journal, a write-ahead log and its index beside the
// database under the database's name: a backup never takes the place of one,
// whether it exists or not, named straight, through a linked folder or by a
// link to it, symbolic or hard.
TEST_F(MaintenanceTest, BackingUpOntoAFileSQLiteKeepsBesideTheDatabaseIsRefused) {
    platform::Database held(folder.database());
    QTemporaryDir elsewhere;
    const QString shm = folder.file("almanor2002.mdb-shm");
    writeFile(shm, "index");
    ASSERT_TRUE(QFile::link(folder.path(), elsewhere.filePath("program")));
    ASSERT_TRUE(QFile::link(shm, elsewhere.filePath("index.mdb")));
    ASSERT_TRUE(QFile::link(folder.database(), elsewhere.filePath("database.mdb")));
    // Links to a journal SQLite makes only while it writes, and a hard link.
    ASSERT_TRUE(QFile::link(folder.file("almanor2002.mdb-journal"), elsewhere.filePath("journal.mdb")));
    ASSERT_TRUE(QFile::link(elsewhere.filePath("journal.mdb"), elsewhere.filePath("journal link.mdb")));
    ASSERT_EQ(::link(QFile::encodeName(folder.database()).constData(),
                     QFile::encodeName(elsewhere.filePath("hard.mdb")).constData()),
              0);
    const QByteArray database = folder.databaseBytes();
    const QStringList before = entries(folder.path());
    const QStringList linksBefore = entries(elsewhere.path());

    for (const QString& target :
         {folder.file("almanor2002.mdb-journal"), folder.file("almanor2002.mdb-wal"), shm,
          elsewhere.filePath("program/almanor2002.mdb-journal"), elsewhere.filePath("index.mdb"),
          elsewhere.filePath("database.mdb"), elsewhere.filePath("journal.mdb"), elsewhere.filePath("journal link.mdb"),
          elsewhere.filePath("hard.mdb")}) {
        SCOPED_TRACE(target.toStdString());
        test::clear();
        test::answerFile(target);
        backUp();
        EXPECT_EQ(test::texts(),
                  QStringList{"A backup cannot replace the database it copies. Please choose another file."});
        EXPECT_EQ(entries(folder.path()), before);
        EXPECT_EQ(entries(elsewhere.path()), linksBefore);
        EXPECT_EQ(contents(shm), "index");
        EXPECT_EQ(folder.databaseBytes(), database);
    }
    QFile::remove(shm);
    held.exec("UPDATE People SET FirstName = 'Lee' WHERE PeopleID = 1");
    EXPECT_EQ(folder.open()->scalar("SELECT FirstName FROM People WHERE PeopleID = 1").toString(), "Lee");
}

// The database file removed, or something else put in its place, while the
// program runs: each command says so as the start-up does, before it asks
// anything, and writes nothing anywhere.
TEST_F(MaintenanceTest, ADatabaseGoneOrReplacedIsNamedAndNothingIsWritten) {
    struct Case {
        const char* what;
        std::function<void(const QString&)> putInPlace;
        const char* said;
    };
    const Case cases[] = {
        {"removed", [](const QString&) {}, "could not be found"},
        {"a folder", [](const QString& path) { QDir().mkpath(path); }, "is not a database"},
        {"a fifo", [](const QString& path) { ::mkfifo(QFile::encodeName(path).constData(), 0600); },
         "is not a database"},
        {"a text file", [](const QString& path) { writeFile(path, "this is not a database"); }, "is not a database"},
        {"another program's database",
         [](const QString& path) { platform::createDatabase(path, "CREATE TABLE Notes (Text TEXT);"); },
         "is not a Kinfolio database: table People is missing"},
    };
    const auto besideTheDatabase = [&] {
        QStringList files = entries(folder.path());
        files.removeAll("almanor2002.mdb");
        return files;
    };
    const QByteArray database = folder.databaseBytes();
    const QStringList programFiles = besideTheDatabase();
    for (const Case& c : cases) {
        for (const char* command : {"mnuBackup", "mnuCompact"}) {
            SCOPED_TRACE(QString("%1, %2").arg(c.what, command).toStdString());
            QFile::remove(folder.database());
            c.putInPlace(folder.database());
            QTemporaryDir elsewhere;
            test::clear();
            test::answerFile(elsewhere.filePath("copy.mdb"));
            test::answer(Answer::Yes);
            menu(command)->trigger();

            EXPECT_EQ(test::texts(), QStringList{QString("The database file %1 %2.").arg(folder.database(), c.said)});
            EXPECT_EQ(test::shown().size(), 1);
            EXPECT_EQ(entries(elsewhere.path()), QStringList());
            EXPECT_EQ(besideTheDatabase(), programFiles);
            EXPECT_EQ(stateKept(), QStringList());
            EXPECT_EQ(entries(documents.path()), QStringList());

            QFile::remove(folder.database());
            QDir().rmdir(folder.database());
            writeFile(folder.database(), database);
        }
    }
}

// A file of the user's beside the target, named as a temporary file might
// be, is not the program's: a backup leaves it as it is.
TEST_F(MaintenanceTest, ABackupLeavesTheUsersFilesBesideTheTargetAsTheyAre) {
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("copy.mdb");
    writeFile(target + ".partial", "my own file");
    writeFile(elsewhere.filePath(".copy.mdb.0123456789abcdef.kinfolio-partial"), "mine too");
    test::answerFile(target);
    backUp();
    EXPECT_EQ(test::texts(), QStringList());
    EXPECT_EQ(people(target), 100);
    EXPECT_EQ(entries(elsewhere.path()),
              (QStringList{".copy.mdb.0123456789abcdef.kinfolio-partial", "copy.mdb", "copy.mdb.partial"}));
    EXPECT_EQ(contents(target + ".partial"), "my own file");
}

// A backup writes nothing beside the database: one from a program folder
// that cannot be written goes ahead as any other.
TEST_F(MaintenanceTest, ABackupNeedsOnlyItsTargetToBeWritable) {
    QTemporaryDir elsewhere;
    const QStringList programFiles = entries(folder.path());
    if (!setFolderImmutable(folder.path(), true)) GTEST_SKIP() << "a folder cannot be made immutable here";
    test::answerFile(elsewhere.filePath("copy.mdb"));
    backUp();
    ASSERT_TRUE(setFolderImmutable(folder.path(), false));
    EXPECT_EQ(test::texts(), QStringList());
    EXPECT_EQ(people(elsewhere.filePath("copy.mdb")), 100);
    EXPECT_EQ(entries(elsewhere.path()), QStringList{"copy.mdb"});
    EXPECT_EQ(entries(folder.path()), programFiles);
    EXPECT_EQ(stateKept(), QStringList());
}

// A backup cut short where it flushes its copy (as when the program is
// killed there) leaves its temporary file, even from a program folder that
// cannot be written; the next start removes it, and so does the next backup
// to any other name.
TEST_F(MaintenanceTest, ABackupCutShortLeavesNothingBehindAfterTheNextStartOrBackup) {
    if (!setFolderImmutable(folder.path(), true) || !setFolderImmutable(folder.path(), false))
        GTEST_SKIP() << "a folder cannot be made immutable here";
    struct Killed {};
    for (const bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "next start" : "next backup");
        QTemporaryDir elsewhere;
        platform::watchBackupSteps([](platform::BackupStep step, const QString&) {
            if (step == platform::BackupStep::Flush) throw Killed{};
        });
        ASSERT_TRUE(setFolderImmutable(folder.path(), true));
        test::answerFile(elsewhere.filePath("cut.mdb"));
        backUp();
        ASSERT_TRUE(setFolderImmutable(folder.path(), false));
        platform::watchBackupSteps({});
        ASSERT_EQ(entries(elsewhere.path()), partialsOf(elsewhere.filePath("cut.mdb")));
        ASSERT_EQ(entries(elsewhere.path()).size(), 1);
        test::clear();
        if (restart) {
            kinfolio::stop();
            ASSERT_TRUE(startProgram());
        } else {
            QTemporaryDir another;
            test::answerFile(another.filePath("copy.mdb"));
            backUp();
            EXPECT_EQ(people(another.filePath("copy.mdb")), 100);
        }
        EXPECT_EQ(entries(elsewhere.path()), QStringList());
        EXPECT_EQ(test::texts(), QStringList());
        EXPECT_EQ(stateKept(), QStringList());
    }
}

// The record a backup keeps of its copy is a file anyone may write: what it
// names is removed only where it is the very file the backup made, never the
// database (under any name) nor any other file, though named as the
// program names its temporary files.
TEST_F(MaintenanceTest, ABackupsRecordRemovesNothingButTheCopyItNames) {
    QTemporaryDir elsewhere;
    struct Killed {};
    platform::watchBackupSteps([](platform::BackupStep step, const QString&) {
        if (step == platform::BackupStep::Flush) throw Killed{};
    });
    test::answerFile(elsewhere.filePath("cut.mdb"));
    backUp();
    platform::watchBackupSteps({});
    ASSERT_EQ(stateKept().size(), 1);
    ASSERT_EQ(partialsOf(elsewhere.filePath("cut.mdb")).size(), 1);
    const QString cut = elsewhere.filePath(partialsOf(elsewhere.filePath("cut.mdb")).value(0));
    const QString record = state.filePath("Kinfolio/" + stateKept().value(0));
    const QByteArray kept = contents(record);
    const QByteArray madeFile = kept.mid(kept.indexOf('\n'));  // the device and inode of the file it made
    ASSERT_TRUE(kept.startsWith(QFile::encodeName(cut) + "\n")) << kept.toStdString();

    const QString notes = elsewhere.filePath("notes.txt");
    writeFile(notes, "my notes");
    const QString hardLink = elsewhere.filePath(".hard.mdb.0000000000000001.kinfolio-partial");
    ASSERT_EQ(::link(QFile::encodeName(folder.database()).constData(), QFile::encodeName(hardLink).constData()), 0);
    const QString lookalike = elsewhere.filePath(".cut.mdb.0000000000000002.kinfolio-partial");
    writeFile(lookalike, "the user's");
    const ino_t database = inodeOf(folder.database());
    const struct {
        QByteArray record;
        QString named;
        bool removed;
    } cases[] = {{QFile::encodeName(folder.database()), folder.database(), false},
                 {QFile::encodeName(notes), notes, false},
                 {QFile::encodeName(hardLink), hardLink, false},
                 {QFile::encodeName(lookalike), lookalike, false},
                 {QFile::encodeName(lookalike) + madeFile, lookalike, false},
                 {kept, cut, true}};
    for (const auto& [text, named, removed] : cases) {
        SCOPED_TRACE(text.toStdString());
        writeFile(record, text);
        platform::removeLeftoverBackup(folder.database());
        EXPECT_EQ(QFileInfo::exists(named), !removed);
        EXPECT_EQ(stateKept(), QStringList());
    }
    EXPECT_EQ(inodeOf(folder.database()), database);
    EXPECT_EQ(contents(notes), "my notes");
    EXPECT_EQ(contents(lookalike), "the user's");
    EXPECT_EQ(people(folder.database()), 100);
}

TEST_F(MaintenanceTest, ABackupThatCannotBeWrittenSaysSoAndLeavesNothingBehind) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir(elsewhere.path()).mkpath("folder"));
    writeFile(elsewhere.filePath("folder/inside"), "x");
    // A file where a folder should be: no one can write into it, root neither.
    writeFile(elsewhere.filePath("blocker"), "a file");

    const struct {
        QString target;
        QString why;
    } cases[] = {{elsewhere.filePath("folder"), elsewhere.filePath("folder") + " is a folder"},
                 {elsewhere.filePath("missing/copy.mdb"), "its folder does not exist"},
                 {elsewhere.filePath("blocker/copy.mdb"), "its folder does not exist"}};

    const QByteArray database = folder.databaseBytes();
    for (const auto& [target, why] : cases) {
        SCOPED_TRACE(target.toStdString());
        test::clear();
        test::answerFile(target);
        backUp();
        EXPECT_EQ(test::texts(),
                  QStringList{QString("Sorry, your database could not be backed up to %1: %2.").arg(target, why)});
        EXPECT_EQ(entries(elsewhere.path()), (QStringList{"blocker", "folder"}));
        EXPECT_EQ(entries(elsewhere.filePath("folder")), QStringList{"inside"});
        EXPECT_EQ(contents(elsewhere.filePath("blocker")), "a file");
        EXPECT_EQ(folder.databaseBytes(), database);
    }
}

// A backup into a folder that cannot be written, or onto a full disk, is
// said, naming the target and why; nothing is left behind.
TEST_F(MaintenanceTest, ABackupThatFailsSaysWhereAndWhy) {
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("copy.mdb");
    const QString said = "Sorry, your database could not be backed up to %1: %2.";
    {
        const FileSizeLimit full(4096);
        test::answerFile(target);
        backUp();
    }
    EXPECT_EQ(test::texts(), QStringList{said.arg(target, "the disk is full")});
    EXPECT_EQ(entries(elsewhere.path()), QStringList());

    if (!setFolderImmutable(elsewhere.path(), true)) GTEST_SKIP() << "a folder cannot be made immutable here";
    test::clear();
    test::answerFile(target);
    backUp();
    ASSERT_TRUE(setFolderImmutable(elsewhere.path(), false));
    EXPECT_EQ(test::texts(), QStringList{said.arg(target, "its folder cannot be written")});
    EXPECT_EQ(entries(elsewhere.path()), QStringList());
    EXPECT_EQ(stateKept(), QStringList());
}

// A backup takes the place of a file only once it is on the disk whole: the
// finished copy is flushed before it is renamed.
TEST_F(MaintenanceTest, ABackupIsFlushedWholeBeforeItIsRenamedIntoPlace) {
    QStringList steps;
    platform::watchBackupSteps([&](platform::BackupStep step, const QString& path) {
        steps << QString("%1 %2, %3 people")
                     .arg(step == platform::BackupStep::Flush ? "flush" : "rename", QFileInfo(path).fileName())
                     .arg(people(path));
    });
    const auto stopWatching = qScopeGuard([] { platform::watchBackupSteps({}); });

    QTemporaryDir elsewhere;
    test::answerFile(elsewhere.filePath("copy.mdb"));
    backUp();
    ASSERT_EQ(steps.size(), 2);
    EXPECT_TRUE(steps[0].startsWith("flush .copy.mdb.") && steps[0].endsWith(".kinfolio-partial, 100 people"))
        << steps[0].toStdString();
    EXPECT_EQ(steps[1], QString(steps[0]).replace("flush", "rename"));
    EXPECT_EQ(people(elsewhere.filePath("copy.mdb")), 100);
}

}  // namespace

namespace {

// A compaction SQLite cannot write says why: too little room on the disk, or
// (without asking first) a folder that takes no file beside the database;
// the file stays as it was.
TEST_F(MaintenanceTest, ACompactionThatCannotBeWrittenSaysWhy) {
    const QByteArray before = folder.databaseBytes();
    const QString failed = "Sorry, your database could not be compacted. ";
    {
        const FileSizeLimit full(4096);
        test::answer(Answer::Yes);
        compact();
    }
    EXPECT_EQ(test::texts().value(1),
              failed + QString("There is not enough room on the disk that holds %1: compaction needs room for a copy "
                               "of the database (%2 KB).")
                           .arg(folder.database())
                           .arg(before.size() / 1000));
    EXPECT_EQ(folder.databaseBytes(), before);

    if (!setFolderImmutable(folder.path(), true)) GTEST_SKIP() << "a folder cannot be made immutable here";
    test::clear();
    compact();
    ASSERT_TRUE(setFolderImmutable(folder.path(), false));
    // Said at once: there is nothing to agree to.
    EXPECT_EQ(test::texts(),
              QStringList{failed + QString("The folder %1 cannot be written, so the database cannot be compacted there.")
                                       .arg(QFileInfo(folder.database()).absolutePath())});
    EXPECT_EQ(folder.databaseBytes(), before);
}

}  // namespace

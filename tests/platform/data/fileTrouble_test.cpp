// What the data layer tells the user of the database file: one meaning for
// each of SQLite's result codes, and for what the path leads to.

#include "platform/data/database.h"
#include "platform/data/fileTrouble.h"
#include "programfolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

using platform::FileTrouble;

namespace {

TEST(FileTrouble, EachResultCodeHasOneMeaning) {
    struct Case {
        int code;
        bool wasADatabase;
        FileTrouble trouble;
    };
    const Case cases[] = {
        {SQLITE_OK, false, FileTrouble::None},
        {SQLITE_ROW, true, FileTrouble::None},
        {SQLITE_ERROR, true, FileTrouble::None},  // a fault of the statement, not of the file
        {SQLITE_CONSTRAINT_UNIQUE, true, FileTrouble::None},
        {SQLITE_NOTADB, false, FileTrouble::NotADatabase},
        {SQLITE_NOTADB, true, FileTrouble::Damaged},  // a file read before: its header is damaged
        {SQLITE_CORRUPT, true, FileTrouble::Damaged},
        {SQLITE_CORRUPT_INDEX, false, FileTrouble::Damaged},
        {SQLITE_BUSY, true, FileTrouble::InUse},
        {SQLITE_BUSY_SNAPSHOT, true, FileTrouble::InUse},
        {SQLITE_LOCKED, true, FileTrouble::InUse},
        {SQLITE_READONLY, true, FileTrouble::CannotWrite},
        {SQLITE_READONLY_ROLLBACK, false, FileTrouble::LeftInASave},
        {SQLITE_READONLY_DBMOVED, true, FileTrouble::Replaced},
        {SQLITE_CANTOPEN, false, FileTrouble::CannotOpen},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::troubleOfCode(c.code, c.wasADatabase), c.trouble) << c.code;
}

// What the path leads to outweighs the code; what a file holds is read only
// for one that took the place of the file in use.
TEST(FileTrouble, ThePathAndWhatTookThePlaceOfTheFile) {
    TempProgramFolder folder;
    const QString database = folder.database();
    EXPECT_EQ(platform::troubleOf(database, SQLITE_BUSY, true), FileTrouble::InUse);
    EXPECT_EQ(platform::troubleOfReplacement(database), FileTrouble::Replaced);  // a database
    EXPECT_EQ(platform::troubleAtPath(folder.file("none.mdb")), FileTrouble::NotFound);
    EXPECT_EQ(platform::troubleOf(folder.file("none.mdb"), SQLITE_BUSY, true), FileTrouble::NotFound);
    ASSERT_TRUE(QDir().mkdir(folder.file("folder.mdb")));
    EXPECT_EQ(platform::troubleAtPath(folder.file("folder.mdb")), FileTrouble::NotADatabase);
    QFile text(folder.file("text.mdb"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Dear Ann, ...");
    text.close();
    EXPECT_EQ(platform::troubleAtPath(text.fileName()), FileTrouble::None);
    EXPECT_EQ(platform::troubleOfReplacement(text.fileName()), FileTrouble::NotADatabase);
}

TEST(FileTrouble, WhatTheUserIsTold) {
    const QString path = QStringLiteral("/home/ann/almanor2002.mdb");
    EXPECT_EQ(platform::fileSentence(path, FileTrouble::NotFound),
              "The database file /home/ann/almanor2002.mdb could not be found.");
    EXPECT_EQ(platform::changeNotSaved(path, FileTrouble::Replaced),
              "The database file /home/ann/almanor2002.mdb was replaced while Kinfolio was running. Your change was "
              "not saved.");
    EXPECT_EQ(platform::changeNotSaved(path, FileTrouble::InUse),
              "The database file /home/ann/almanor2002.mdb is in use by another program. Your change was not "
              "saved.");
    // A failure that is not the file's is left to the caller.
    try {
        throw platform::DbError("no such column: Nickname");
    } catch (...) {
        EXPECT_EQ(platform::fileFailureWords(), std::nullopt);
    }
    try {
        throw platform::FileInUseError(path, false);
    } catch (...) {
        EXPECT_EQ(platform::fileFailureWords(),
                  QStringLiteral("The database file /home/ann/almanor2002.mdb is in use by another program."));
    }
}

}  // namespace

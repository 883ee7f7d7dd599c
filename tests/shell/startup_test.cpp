#include <QFile>
#include <QTemporaryDir>
#include "platform/data/database.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "programfolder.h"
#include "shell/app.h"
#include "shell/frmIntro.h"
#include "shell/mdiAlmanor.h"

namespace forms = platform::forms;

TEST_F(ProgramTest, StartsWithMainWindowAndMainPage) {
    ASSERT_TRUE(startProgram());
    auto* main = forms::ifLoaded<MdiAlmanor>();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->windowTitle(), "Kinfolio");
    EXPECT_TRUE(main->isVisible());
    auto* intro = forms::ifLoaded<FrmIntro>();
    ASSERT_NE(intro, nullptr);
    EXPECT_TRUE(intro->isShown());
    EXPECT_TRUE(platform::dialogs::test::texts().isEmpty());
}

// A database file the pages cannot use stops the start with one message
// naming it and what is wrong; the file is left byte for byte as it was, and
// no database is made where there was none.
TEST_F(ProgramTest, ADatabaseThatCannotBeUsedEndsTheStartSayingWhy) {
    for (int i = 0; i < 200; ++i) folder.addPerson(QStringLiteral("Person %1").arg(i), "Lee");
    const auto variant = [&](const char* sql) {
        QFile::copy(folder.database(), folder.file("variant.mdb"));
        platform::Database(folder.file("variant.mdb")).exec(sql);
        platform::Database::closeAll();
        QFile variant(folder.file("variant.mdb"));
        variant.open(QIODevice::ReadOnly);
        const QByteArray bytes = variant.readAll();
        variant.remove();
        return bytes;
    };
    const QByteArray bytes = folder.databaseBytes();
    ASSERT_FALSE(bytes.isEmpty());
    struct Case {
        QByteArray contents;  // none: no file
        const char* why;
    };
    const Case cases[] = {
        {{}, "could not be found"},
        {QByteArray(8192, 'x'), "is not a database"},
        {QByteArray(""), "is not a Kinfolio database: table People is missing"},
        {variant("DROP TABLE People"), "is not a Kinfolio database: table People is missing"},
        {variant("DROP TABLE TotalAge"), "is not a Kinfolio database: table TotalAge is missing"},
        {variant("ALTER TABLE People DROP COLUMN Gender"),
         "is not a Kinfolio database: column Gender of table People is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        QFile::remove(folder.database());
        if (!c.contents.isNull()) {
            QFile file(folder.database());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.contents);
        }
        platform::dialogs::test::clear();
        EXPECT_FALSE(startProgram());
        EXPECT_FALSE(kinfolio::running());
        const QString advice = QString(c.why) == "is not a database"
                                   ? QStringLiteral(" Please restore your backup of the database.")
                                   : QString();
        EXPECT_EQ(platform::dialogs::test::texts(),
                  QStringList{QStringLiteral("The database file %1 %2. Kinfolio will close.")
                                  .arg(folder.database(), QString::fromLatin1(c.why)) +
                              advice});
        EXPECT_EQ(QFile::exists(folder.database()), !c.contents.isNull());
        EXPECT_EQ(folder.databaseBytes(), c.contents);
    }
}

// A file an earlier version made, without the tables the code that uses them
// makes on demand, starts as it always did.
TEST_F(ProgramTest, AFileWithoutATableMadeOnDemandStarts) {
    platform::Database(folder.database()).exec("DROP TABLE KeptValues");
    platform::Database::closeAll();
    platform::dialogs::test::clear();
    EXPECT_TRUE(startProgram());
    EXPECT_TRUE(kinfolio::running());
    kinfolio::stop();
    EXPECT_EQ(platform::dialogs::test::texts(), QStringList());
}

// A database file that cannot be written starts all the same, whichever way
// SQLite finds it so, also one the program has never run on (its names never
// put in order, its lists never indexed): the start says so once, naming the
// file, and writes nothing to it.
TEST_F(ProgramTest, ADatabaseThatCannotBeWrittenStartsAndSaysSoOnce) {
    // The file as the build delivers it.
    QFile::remove(folder.database());
    ASSERT_TRUE(QFile::copy(QStringLiteral(KINFOLIO_PROGRAM_DIR "/almanor2002.mdb"), folder.database()));
    QFile::setPermissions(folder.database(), QFile::ReadOwner | QFile::WriteOwner);
    const QTemporaryDir lockFolder;  // beside the program folder, which may not take it
    lockPath = lockFolder.filePath("instance.lock");
    for (Unwritable how : kEveryUnwritable) {
        SCOPED_TRACE(describe(how));
        const UnwritableDatabase unwritable(folder.database(), how);
        if (!unwritable.applied()) continue;  // a folder's permissions do not hold for root
        const QByteArray before = folder.databaseBytes();
        platform::dialogs::test::clear();
        EXPECT_TRUE(startProgram());
        EXPECT_TRUE(kinfolio::running());
        kinfolio::stop();
        EXPECT_EQ(platform::dialogs::test::texts(), QStringList{cannotBeWrittenMessage(folder.database())});
        EXPECT_EQ(folder.databaseBytes(), before);
    }
}

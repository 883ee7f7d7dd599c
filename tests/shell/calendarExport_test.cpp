/*
 * Tests the calendar export, both from the menu and from the --export-calendar command line, on a
 * temporary program folder that holds one person with a birthday and one reminder. Each test
 * either starts the program or runs the command directly, answers the save dialog through the
 * dialogs test hooks, and then checks the messages said, the bytes written and the book identity
 * stored in Options. The cases cover the counts in the message, refusing the database or its
 * journal as the target, targets that cannot be written, revision numbers, a running instance, a
 * damaged file, an unwritable database and another program's write lock.
 */
#include "shell/calendarExport.h"
#include "shell/calendarFileSwitch.h"
#include "shell/app.h"
#include "exchange/bookIdentity.h"
#include "shell/commandLine.h"
#include "shell/mdiAlmanor.h"
#include "platform/data/database.h"
#include "platform/desktop/desktop.h"
#include "platform/exchange/calendarFile.h"
#include "platform/exchange/icalendar.h"
#include "platform/widgets/dialogs.h"
#include "programfolder.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

namespace test = platform::dialogs::test;

namespace {

// Returns an empty array when the file cannot be opened, so a target that was never written reads
// as empty rather than failing the test here.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CalendarExportTest : public ProgramTest {
protected:
    // The documents folder is a temporary one, so the save dialog's starting directory can be
    // checked. The lock path is shared by the running program and the command line. The one
    // birthday and one reminder give the "1 birthday … 1 calendar event" counts that the tests
    // expect.
    void SetUp() override {
        ProgramTest::SetUp();
        platform::desktop::test::setDocumentsFolder(documents.path());
        MdiAlmanor::setLockPath(lockPath);
        person = folder.addPerson("Ann", "Smith", {{"BirthMonth", "March"}, {"BirthDate", "5"}, {"BirthYear", "1960"}});
        auto db = folder.open();
        db->exec("INSERT INTO Reminders (Date, Time, Event, Month) VALUES ('2027-04-09', '14:30:00', 'Dentist', 'April')");
    }

    // Runs the command as the command line would, the program not running.
    int command(const QString& target, QString* said = nullptr) {
        // Output and errors are captured separately, then joined with output first, so the order
        // between the two streams is not kept.
        QString out, err;
        QTextStream o(&out), e(&err);
        // Passes the program's lock file, which is why the command is refused while startProgram()
        // has an instance running.
        const int code = shell::runCommandLine(folder.path(), {"Almanor", "--export-calendar", target}, o, e,
                                               MdiAlmanor::lockFile());
        o.flush();
        e.flush();
        if (said) *said = out + err;
        return code;
    }

    QTemporaryDir documents;
    TemporaryStateFolder state;
    // Row id from addPerson, used to build the birthday's UID.
    qint64 person = 0;
};

TEST_F(CalendarExportTest, TheMenuCommandWritesTheChosenFileAndSaysWhatItHolds) {
    ASSERT_TRUE(startProgram());
    test::clear();
    QAction* item = menu("mnuExportCalendar");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), QString::fromUtf8("Export &dates to a calendar file\u2026"));
    const QString target = documents.filePath("dates.ics");
    test::answerFile(target);
    item->trigger();
    // value(0) gives a default entry on an empty list, so a dialog that never appeared fails this
    // assertion instead of crashing.
    ASSERT_EQ(test::shown().value(0).kind, "save");
    EXPECT_EQ(test::shown().value(0).directory, documents.path());
    EXPECT_EQ(test::texts(), QStringList{QString("1 birthday, 0 wedding anniversaries and 1 calendar event were "
                                                 "exported to %1.").arg(target)});
    const QByteArray file = contents(target);
    const QString book = folder.open()->scalar("SELECT BookId FROM Options").toString();
    ASSERT_FALSE(book.isEmpty());  // given at the first export, and kept
    // The birthday's UID is built from the book identity and the person's row, so it can only
    // match once BookId has been stored.
    EXPECT_TRUE(file.contains(platform::exchange::birthdayUid(book, person).toUtf8()));
    EXPECT_TRUE(file.contains("SUMMARY:Dentist"));
    // No partial file is left beside the target once the export's write has finished.
    EXPECT_EQ(partialsOf(target), QStringList());
}

// Offered with Back up: not while a page holds the database open.
TEST_F(CalendarExportTest, TheMenuCommandIsOfferedWhereBackUpIs) {
    ASSERT_TRUE(startProgram());
    EXPECT_TRUE(menu("mnuExportCalendar")->isEnabled());
    // Opening the personal page holds the database open, which disables both commands.
    menu("mnuPersonal")->trigger();
    settle();
    EXPECT_FALSE(menu("mnuBackup")->isEnabled());
    EXPECT_FALSE(menu("mnuExportCalendar")->isEnabled());
}

TEST_F(CalendarExportTest, TheDatabaseIsNeverTheTarget) {
    ASSERT_TRUE(startProgram());
    test::clear();
    // Snapshot of the database's bytes, compared after the loop to prove that no refused export
    // wrote to it.
    const QByteArray database = folder.databaseBytes();
    // Named, or through a link (symbolic or hard) to a journal SQLite makes
    // only while it writes, or to the database.
    ASSERT_TRUE(QFile::link(folder.database() + "-journal", documents.filePath("journal.ics")));
    // POSIX link() makes a hard link that shares the database's file and returns 0 on success.
    // Here the path differs entirely, so only the file's identity can reveal it.
    ASSERT_EQ(::link(QFile::encodeName(folder.database()).constData(),
                     QFile::encodeName(documents.filePath("hard.ics")).constData()),
              0);
    // Each of the four targets must be refused with the same message.
    for (const QString& target : {folder.database(), folder.database() + "-journal", documents.filePath("journal.ics"),
                                  documents.filePath("hard.ics")}) {
        test::clear();
        test::answerFile(target);
        menu("mnuExportCalendar")->trigger();
        EXPECT_EQ(test::texts(),
                  QStringList{"The dates cannot be exported over the database. Please choose another file."});
    }
    EXPECT_EQ(folder.databaseBytes(), database);
    // The refusal happens before any write, so SQLite never creates the journal.
    EXPECT_FALSE(QFile::exists(folder.database() + "-journal"));
    // The link is still a link: the export did not replace it with a file.
    EXPECT_TRUE(QFileInfo(documents.filePath("journal.ics")).isSymLink());
}

TEST_F(CalendarExportTest, ATargetThatCannotBeWrittenIsSaidAndLeftAsItWas) {
    ASSERT_TRUE(startProgram());
    test::clear();
    // The target's folder is missing, so the export fails before writing and reports why.
    const QString missing = documents.filePath("no such folder/dates.ics");
    test::answerFile(missing);
    menu("mnuExportCalendar")->trigger();
    EXPECT_EQ(test::texts(), QStringList{QString("Sorry, your dates could not be exported to %1: its folder does not "
                                                 "exist.").arg(missing)});
    const QString target = documents.filePath("full.ics");
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier");
    old.close();
    test::clear();
    test::answerFile(target);
    {
        // The size limit applies only inside this block. The export is larger than 200 bytes, so
        // its write fails as a full disk, while the old target keeps its seven bytes.
        FileSizeLimit limit(200);
        menu("mnuExportCalendar")->trigger();
    }
    EXPECT_EQ(test::texts(),
              QStringList{QString("Sorry, your dates could not be exported to %1: the disk is full.").arg(target)});
    EXPECT_EQ(contents(target), "earlier");
    EXPECT_EQ(partialsOf(target), QStringList());
}

TEST_F(CalendarExportTest, TheCommandExportsWithoutAWindow) {
    const QString target = documents.filePath("cli.ics");
    QString said;
    // The command line ends its message with a newline and exits 0 on success.
    EXPECT_EQ(command(target, &said), 0);
    EXPECT_EQ(said, QString("1 birthday, 0 wedding anniversaries and 1 calendar event were exported to %1.\n")
                        .arg(target));
    EXPECT_TRUE(contents(target).contains("SUMMARY:Ann Smith"));
    // A missing folder and the database as target both exit with 1.
    EXPECT_EQ(command(documents.filePath("missing/cli.ics"), &said), 1);
    EXPECT_TRUE(said.startsWith("Sorry, your dates could not be exported")) << said.toStdString();
    EXPECT_EQ(command(folder.database(), &said), 1);
    // Once the folder's almanor2002.mdb is removed, the command fails on the database itself
    // rather than on the target.
    QDir(folder.path()).remove("almanor2002.mdb");
    EXPECT_EQ(command(target, &said), 1);
    EXPECT_TRUE(said.startsWith("The database file")) << said.toStdString();
}

// The command and the menu count each event's revisions from the same
// record: a row changed between them is one revision more.
TEST_F(CalendarExportTest, ARowChangedBetweenExportsIsOneRevisionMore) {
    const QString first = documents.filePath("cli.ics");
    ASSERT_EQ(command(first), 0);
    // One revision 0 each for the birthday and the event.
    EXPECT_EQ(contents(first).count("SEQUENCE:0\r\n"), 2);
    // Changes only the person, so in the second export only the birthday moves to revision 1 and
    // the event stays at 0.
    folder.open()->exec("UPDATE People SET FirstName = 'Anne' WHERE PeopleID = ?", {person});
    ASSERT_TRUE(startProgram());
    const QString second = documents.filePath("menu.ics");
    test::answerFile(second);
    menu("mnuExportCalendar")->trigger();
    const QByteArray file = contents(second);
    EXPECT_EQ(file.count("SEQUENCE:0\r\n"), 1);
    EXPECT_EQ(file.count("SEQUENCE:1\r\n"), 1);
    EXPECT_TRUE(file.contains("SUMMARY:Anne Smith"));
}

TEST_F(CalendarExportTest, TheCommandIsRefusedWhileKinfolioRuns) {
    ASSERT_TRUE(startProgram());
    const QString target = documents.filePath("cli.ics");
    QString said;
    // Refused with 1 before anything is written, so the target is never created.
    EXPECT_EQ(command(target, &said), 1);
    EXPECT_EQ(said, "Kinfolio is running: close it, then run the command again. Nothing was changed.\n");
    EXPECT_FALSE(QFile::exists(target));
}

// An export of a damaged file writes the dates that can be read, and says
// that the file is damaged and what the export holds; the command exits
// with 1, as not all was done.
TEST_F(CalendarExportTest, AnExportOfADamagedFileSaysSoAndWhatItHolds) {
    ASSERT_TRUE(folder.damageALeafOfManyPeople({{"BirthMonth", "May"}, {"BirthDate", "3"}}));
    // Closes every connection and clears the not-written state set by the damaged file, so later
    // tests start fresh.
    const auto forget = qScopeGuard([] {
        platform::Database::closeAll();
        platform::forgetNotWritten();
    });
    const QString target = documents.filePath("damaged.ics");
    QString said;
    EXPECT_EQ(command(target, &said), 1);
    // The birthdays that could be read are counted by their yearly rules, and that count is used
    // in the expected message.
    const qsizetype birthdays = contents(target).count("RRULE:FREQ=YEARLY");
    EXPECT_GT(birthdays, 0);
    EXPECT_EQ(said, QString("The database file %1 is damaged. The export to %2 holds the %3 birthdays, 0 wedding "
                            "anniversaries and 1 calendar event that could be read.\n")
                        .arg(folder.database(), target)
                        .arg(birthdays));
}

// A book whose file cannot be written keeps no identity: the export says
// so, in the menu and on the command line, as the contacts' export does.
TEST_F(CalendarExportTest, AnExportFromAFileThatCannotBeWrittenSaysItsIdentityCouldNotBeKept) {
    UnwritableDatabase unwritable(folder.database(), Unwritable::File);
    ASSERT_TRUE(unwritable.applied());
    // The identity notice follows the counts on a line of its own. The command line adds one more
    // newline, while the menu shows the text as it is.
    const QString exported = QStringLiteral("1 birthday, 0 wedding anniversaries and 1 calendar event were exported to %1.\n") +
                             exchange::identityNotKeptText();
    const QString cli = documents.filePath("cli.ics");
    QString said;
    EXPECT_EQ(command(cli, &said), 0);
    EXPECT_EQ(said, exported.arg(cli) + "\n");
    EXPECT_TRUE(contents(cli).contains("SUMMARY:Ann Smith"));

    ASSERT_TRUE(startProgram());
    test::clear();
    const QString menuFile = documents.filePath("menu.ics");
    test::answerFile(menuFile);
    menu("mnuExportCalendar")->trigger();
    EXPECT_EQ(test::texts(), QStringList{exported.arg(menuFile)});
    // The identity could not be stored, so BookId stays null.
    EXPECT_TRUE(folder.open()->scalar("SELECT BookId FROM Options").isNull());
}

// A book never exported, beside another program's write lock that outlasts
// the wait: every export that would give the book its identity waits, says
// that the file is in use and writes nothing (the command line ends with 1),
// and so does the calendar file kept current. None exports under an
// identity of its own, which the next export would not find. Once the lock
// is gone, the book's identity is made and kept.
TEST_F(CalendarExportTest, UnderAnotherProgramsWriteLockNoExportTakesAnIdentityOfItsOwn) {
    const int waited = platform::lockWaitMs();
    // A 300 ms wait makes each export under the lock give up quickly. The guard restores the wait
    // and closes the other connection, and sqlite3_close on a null handle does nothing.
    platform::setLockWaitMs(300);
    sqlite3* other = nullptr;
    const auto restore = qScopeGuard([&] {
        sqlite3_close(other);
        platform::setLockWaitMs(waited);
    });
    ASSERT_TRUE(startProgram());  // what the first start writes is written
    kinfolio::stop();
    // Set while the program is stopped, so the next start keeps the calendar file.
    setOption("CalendarFile", true);
    ASSERT_EQ(sqlite3_open(QFile::encodeName(folder.database()).constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once and holds it until the COMMIT further
    // down.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const QString inUse = QStringLiteral("The database file %1 is in use by another program.").arg(folder.database());

    for (const char* name : {"cli.vcf", "cli.ics"}) {
        SCOPED_TRACE(name);
        const QString target = documents.filePath(name);
        QString out, err;
        QTextStream o(&out), e(&err);
        // The contacts export (.vcf) and the calendar export both need the book identity, so both
        // must wait and fail.
        EXPECT_EQ(shell::runCommandLine(folder.path(),
                                        {"Almanor", target.endsWith(".vcf") ? "--export" : "--export-calendar", target},
                                        o, e, MdiAlmanor::lockFile()),
                  1);
        o.flush();
        e.flush();
        EXPECT_EQ(out + err, inUse + "\n");
        EXPECT_FALSE(QFile::exists(target));
    }

    test::clear();
    ASSERT_TRUE(startProgram());
    // Waits at most 10 s, running the event loop, until the keeper exists and is idle, meaning its
    // failed write has been reported.
    for (QDeadlineTimer atMost(10000); !atMost.hasExpired() && !(shell::calendarFileKeeper() && shell::calendarFileKeeper()->idle());)
        settle();
    EXPECT_EQ(test::texts(), QStringList{inUse + QStringLiteral(" The calendar file %1 was not written: Kinfolio "
                                                                 "tries again at the next change.")
                                                     .arg(shell::calendarFilePath())});
    EXPECT_FALSE(QFile::exists(shell::calendarFilePath()));
    for (const auto& [item, name] : {std::pair{"mnuExportContacts", "menu.vcf"}, std::pair{"mnuExportCalendar", "menu.ics"}}) {
        SCOPED_TRACE(item);
        test::clear();
        test::answerFile(documents.filePath(name));
        menu(item)->trigger();
        EXPECT_EQ(test::texts(), QStringList{inUse});
        EXPECT_FALSE(QFile::exists(documents.filePath(name)));
    }
    // A null BookId reads as an empty string, so no export stored an identity.
    EXPECT_EQ(folder.open()->scalar("SELECT BookId FROM Options").toString(), QString());

    // Releasing the lock lets the next export create the identity, store it and write it into the
    // file.
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    test::clear();
    test::answerFile(documents.filePath("menu.ics"));
    menu("mnuExportCalendar")->trigger();
    const QString book = folder.open()->scalar("SELECT BookId FROM Options").toString();
    EXPECT_FALSE(book.isEmpty());
    EXPECT_TRUE(contents(documents.filePath("menu.ics")).contains(book.toUtf8()));
}

}  // namespace

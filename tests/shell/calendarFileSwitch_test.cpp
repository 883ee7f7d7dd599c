#include "../person_editor/personEditorTest.h"
#include "exchange/bookIdentity.h"
#include "platform/exchange/icalendar.h"
#include "platform/exchange/calendarFile.h"
#include "shell/calendarFileSwitch.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <sqlite3.h>

namespace {

class CalendarFileTest : public PersonEditorTest {
protected:
    void SetUp() override {
        PersonEditorTest::SetUp();
        ann = addPerson("Ann", "Smith", {{"BirthMonth", "March"}, {"BirthDate", "5"}, {"BirthYear", "1960"}});
        auto db = folder.open();
        db->exec("INSERT INTO Reminders (Date, Event, Month) VALUES ('2027-04-09', 'Dentist', 'April')");
        event = db->lastInsertId();
        book = exchange::bookIdentity(*db).id.toString(QUuid::WithoutBraces);
    }
    QString birthdayUid(qint64 id) const { return platform::exchange::birthdayUid(book, id); }
    QString eventUid(qint64 id) const { return platform::exchange::eventUid(book, id); }
    QString book;

    QString kept() const { return folder.file("Kinfolio.ics"); }
    QByteArray keptBytes() const {
        QFile f(kept());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Waits, the events running, until the file holds (or no longer holds)
    // the text; a few seconds at most, as the user waits for a calendar.
    bool keptHolds(const QByteArray& text, bool holds = true) {
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            auto* keeper = shell::calendarFileKeeper();
            if (keeper && keeper->idle() && keptBytes().contains(text) == holds) return true;
            QThread::msleep(5);
        }
        return false;
    }
    // Waits until the keeper has nothing left to do.
    void settleKeeper() {
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            auto* keeper = shell::calendarFileKeeper();
            if (!keeper || keeper->idle()) return;
            QThread::msleep(5);
        }
        ADD_FAILURE() << "the calendar file was never written";
    }
    void otherProgram(const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(folder.database()).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    void switchOn() {
        ASSERT_FALSE(menu("mnuCalendarFile")->isChecked());
        menu("mnuCalendarFile")->trigger();
        EXPECT_TRUE(menu("mnuCalendarFile")->isChecked());
        EXPECT_EQ(ProgramTest::option("CalendarFile"), true);
    }

    TemporaryStateFolder state;
    qint64 ann = 0;
    qint64 event = 0;
};

TEST_F(CalendarFileTest, OffUntilSwitchedOnAndTheTipSaysWhereTheFileIs) {
    ASSERT_TRUE(startProgram());
    QAction* item = menu("mnuCalendarFile");
    EXPECT_EQ(item->text(), "Calendar &file for other programs");
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    EXPECT_TRUE(item->toolTip().contains(kept())) << item->toolTip().toStdString();
    settle();
    EXPECT_FALSE(QFile::exists(kept()));
    EXPECT_EQ(shell::calendarFileKeeper(), nullptr);
}

// On, the file is there at once and follows every save and delete the
// program commits, and every start.
TEST_F(CalendarFileTest, TheFileFollowsEverySaveAndDelete) {
    ASSERT_TRUE(startProgram());
    switchOn();
    ASSERT_TRUE(keptHolds(birthdayUid(ann).toUtf8()));
    EXPECT_TRUE(keptBytes().contains("SUMMARY:Ann Smith"));
    EXPECT_TRUE(keptBytes().contains(eventUid(event).toUtf8()));

    openEditor();
    option(7);
    type("txtFirst", "Anne");
    option(5);
    EXPECT_EQ(personRow(ann).value("FirstName"), "Anne");
    EXPECT_TRUE(keptHolds("SUMMARY:Anne Smith"));
    EXPECT_EQ(keptBytes().count("SEQUENCE:1\r\n"), 1);  // the birthday's second revision

    folder.open()->exec("DELETE FROM Reminders WHERE ID = ?", {event});
    EXPECT_TRUE(keptHolds(eventUid(event).toUtf8(), false));
    EXPECT_TRUE(keptBytes().contains("SUMMARY:Anne Smith"));
    EXPECT_EQ(partialsOf(kept()), QStringList());

    // Switched off, the file is no longer kept; the choice stays.
    menu("mnuCalendarFile")->trigger();
    EXPECT_EQ(ProgramTest::option("CalendarFile"), false);
    EXPECT_EQ(shell::calendarFileKeeper(), nullptr);
}

// Another program's change is followed at the next change made in Kinfolio
// and at the next start.
TEST_F(CalendarFileTest, AnotherProgramsChangesAreFollowedAtTheNextChangeAndTheNextStart) {
    setOption("CalendarFile", true);
    ASSERT_TRUE(startProgram());
    EXPECT_TRUE(menu("mnuCalendarFile")->isChecked());
    ASSERT_TRUE(keptHolds("SUMMARY:Ann Smith"));
    otherProgram("UPDATE People SET FirstName = 'Annie'");
    settleKeeper();
    EXPECT_TRUE(keptBytes().contains("SUMMARY:Ann Smith"));
    folder.open()->exec("UPDATE Reminders SET Event = 'Doctor'");
    EXPECT_TRUE(keptHolds("SUMMARY:Doctor"));
    EXPECT_TRUE(keptBytes().contains("SUMMARY:Annie Smith"));

    kinfolio::stop();
    otherProgram("UPDATE People SET FirstName = 'Anna'");
    ASSERT_TRUE(startProgram());
    EXPECT_TRUE(keptHolds("SUMMARY:Anna Smith"));
}

TEST_F(CalendarFileTest, AFileThatCannotBeWrittenIsSaidOnce) {
    ASSERT_TRUE(QDir().mkdir(kept()));  // a folder in the file's place
    ASSERT_TRUE(startProgram());
    dlg::clear();
    switchOn();
    settleKeeper();
    const QString said = QString("The calendar file %1 could not be written: %1 is a folder. Kinfolio tries again at "
                                 "the next change.").arg(kept());
    EXPECT_EQ(dlg::texts(), QStringList{said});
    folder.open()->exec("UPDATE Reminders SET Event = 'Doctor'");
    QThread::msleep(1600);
    settleKeeper();
    folder.open()->exec("UPDATE Reminders SET Event = 'Nurse'");
    QThread::msleep(1600);
    settleKeeper();
    EXPECT_EQ(dlg::texts(), QStringList{said});
    // Once it can be written, the file follows again.
    ASSERT_TRUE(QDir().rmdir(kept()));
    folder.open()->exec("UPDATE Reminders SET Event = 'Vet'");
    EXPECT_TRUE(keptHolds("SUMMARY:Vet"));
    EXPECT_EQ(dlg::texts(), QStringList{said});
}

// A file of an earlier version has no column for the switch: the start adds
// it where the file can be written, and takes the switch as off where not.
TEST_F(CalendarFileTest, AFileWithoutTheSwitchsColumnIsNotRefused) {
    otherProgram("ALTER TABLE Options DROP COLUMN CalendarFile");
    ASSERT_TRUE(startProgram());
    EXPECT_FALSE(menu("mnuCalendarFile")->isChecked());
    EXPECT_EQ(ProgramTest::option("CalendarFile"), false);
    kinfolio::stop();

    otherProgram("ALTER TABLE Options DROP COLUMN CalendarFile");
    UnwritableDatabase unwritable(folder.database(), Unwritable::File);
    if (!unwritable.applied()) GTEST_SKIP() << "the file cannot be made unwritable here";
    dlg::clear();
    ASSERT_TRUE(startProgram());
    EXPECT_EQ(dlg::texts(), QStringList{cannotBeWrittenMessage(folder.database())});
    EXPECT_FALSE(menu("mnuCalendarFile")->isChecked());
    // Switched on there, the choice cannot be stored: said, and nothing kept.
    dlg::clear();
    menu("mnuCalendarFile")->trigger();
    EXPECT_EQ(dlg::texts(), QStringList{notSavedMessage(folder.database())});
    EXPECT_FALSE(menu("mnuCalendarFile")->isChecked());
    EXPECT_EQ(shell::calendarFileKeeper(), nullptr);
    settle();
    EXPECT_FALSE(QFile::exists(kept()));
}

// A change committed while the file is being written is in the file once
// the keeper is done: the write under way does not take its place.
TEST_F(CalendarFileTest, AChangeMadeWhileTheFileIsWrittenIsFollowed) {
    ASSERT_TRUE(startProgram());
    switchOn();
    ASSERT_TRUE(keptHolds("SUMMARY:Dentist"));
    bool changed = false;
    platform::watchBackupSteps([&](platform::BackupStep step, const QString& path) {
        if (step != platform::BackupStep::Flush || !platform::isPartialOf(path, kept()) || changed) return;
        changed = true;
        // Made on the window's thread, as the user makes it, while the file waits here.
        QMetaObject::invokeMethod(
            qApp, [&] { folder.open()->exec("UPDATE Reminders SET Event = 'Doctor'"); }, Qt::BlockingQueuedConnection);
    });
    const auto stopWatching = qScopeGuard([] { platform::watchBackupSteps({}); });
    folder.open()->exec("UPDATE People SET FirstName = 'Anne'");
    EXPECT_TRUE(keptHolds("SUMMARY:Doctor"));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(keptBytes().contains("SUMMARY:Anne Smith"));
}

// The file deleted while the program runs comes back at the next change,
// though the dates it would hold are the same.
TEST_F(CalendarFileTest, AFileDeletedWhileTheProgramRunsComesBackAtTheNextChange) {
    ASSERT_TRUE(startProgram());
    switchOn();
    ASSERT_TRUE(keptHolds("SUMMARY:Dentist"));
    ASSERT_TRUE(QFile::remove(kept()));
    folder.open()->exec("UPDATE Options SET Theme = Theme");
    EXPECT_TRUE(keptHolds("SUMMARY:Dentist"));
}

// The alarms follow the reminder set-up: a change of it alone writes the
// file again.
TEST_F(CalendarFileTest, TheAlarmsFollowAChangeOfTheReminderSetUp) {
    folder.open()->exec("UPDATE Options SET CalAudio = 0");
    ASSERT_TRUE(startProgram());
    switchOn();
    ASSERT_TRUE(keptHolds("SUMMARY:Dentist"));
    ASSERT_FALSE(keptBytes().contains("BEGIN:VALARM"));
    folder.open()->exec("UPDATE Options SET CalAudio = 1, CalOnce = 1, CalMany = 0, CalLength = 3");
    EXPECT_TRUE(keptHolds("BEGIN:VALARM"));
    EXPECT_TRUE(keptBytes().contains("TRIGGER")) << keptBytes().toStdString();
}

}  // namespace

// A database file damaged, changed by another program or held by one: the
// program says so, and nothing the user does loses a row.

#include "contacts/frmAlmanor.h"
#include "person_editor/frmNew.h"
#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/data/databaseFile.h"
#include "platform/data/fileTrouble.h"
#include "platform/data/fileBeside.h"
#include "platform/data/salvage.h"
#include "platform/data/fileCheck.h"
#include "platform/data/sqliteCalls.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "programfolder.h"
#include "shared/globals.h"
#include "shared/peopleOrder.h"
#include "shell/app.h"
#include "shell/frmIntro.h"
#include "shell/maintenanceCommands.h"
#include "heldWork.h"
#include "userInput.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QAbstractItemView>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <sqlite3.h>

namespace dlg = platform::dialogs::test;
namespace forms = platform::forms;

namespace {

void writeAt(const QString& path, qint64 offset, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(offset));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Random bytes, the same in every run.
QByteArray randomBytes(qint64 size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (char& b : bytes) b = char(random.bounded(256));
    return bytes;
}

QString damagedMessage(const QString& path) {
    return QStringLiteral("The database file %1 is damaged. Kinfolio shows what can be read, but no change will be "
                          "saved to it. Please restore your backup of the database, or compact the database: "
                          "Kinfolio then keeps the damaged file beside it, writes every record it can read back "
                          "into this file and tells you what could not be read.")
        .arg(path);
}

class DamagedDatabaseTest : public ProgramTest {
protected:
    // The file as the program leaves it after a start: its name indexes made.
    void prepareAsTheProgramLeavesIt() {
        auto db = folder.open();
        shared::indexPeopleOrders(*db);
    }

    qint64 pageSize() { return folder.open()->scalar("PRAGMA page_size").toLongLong(); }

    // Nothing of this process holds the file, or a page of it, while a test
    // changes its bytes.
    static void letGoOfTheFile() { ASSERT_TRUE(platform::Database::closeAll()); }

    // Keys of rows each read on its own in the damaged file itself (not the
    // copy the program salvages from it); those that cannot be read are left out.
    QList<qint64> readableRows(const QString& table, const QString& key) {
        QList<qint64> readable;
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(folder.database()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        // People are listed from a name index, which holds every key.
        const QString listed = table == "People" ? "People INDEXED BY PeopleByLastName" : table;
        QList<qint64> keys;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, QStringLiteral("SELECT %1 FROM %2").arg(key, listed).toUtf8().constData(), -1, &st,
                           nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) keys << sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db, QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table, key).toUtf8().constData(),
                           -1, &st, nullptr);
        for (qint64 k : keys) {
            sqlite3_reset(st);
            sqlite3_bind_int64(st, 1, k);
            if (sqlite3_step(st) == SQLITE_ROW) readable << k;
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return readable;
    }

    void openEditor() { menu("mnuPersonal")->trigger(); }
    static FrmNew& editor() { return *forms::ifLoaded<FrmNew>(); }
    void option(int index) { clickLabel(editor().ctl<platform::Label>("lblOptions", index)); }
    void type(const QString& box, const QString& text) {
        auto* edit = editor().ctl<QLineEdit>(box);
        userInput::focus(edit);
        edit->selectAll();
        userInput::type(edit, text);
    }
    // The user adds a person, then edits the one on show.
    void addAndEditAPerson() {
        openEditor();
        option(6);  // Add a new name
        type("txtFirst", "Nora");
        type("txtLast", "Quill");
        // Too long for the room left on any page: the row takes a free one.
        userInput::type(editor().ctl<QPlainTextEdit>("txtNotes"), QString(3000, QChar('a')));
        auto* gender = editor().ctl<QComboBox>("cboSex");
        gender->setCurrentIndex(gender->findText("Female"));
        option(0);  // Finish
        if (editor().isAdding()) option(1);  // Cancel what was refused
        option(7);  // Edit a record
        type("txtCity", "Elsewhere");
        option(5);  // Finish
        if (editor().isEditing()) option(4);
        settle();
    }
    // The user is told once that the file is damaged, and the program ends
    // without having written a byte of it.
    void userAddsAndEditsOnTheDamagedFile() {
        const QByteArray damaged = folder.databaseBytes();
        ASSERT_TRUE(startProgram());
        addAndEditAPerson();
        EXPECT_EQ(dlg::texts().count(damagedMessage(folder.database())), 1) << dlg::texts().join("|").toStdString();
        kinfolio::stop();
        EXPECT_EQ(folder.databaseBytes(), damaged);
    }
};

// A write lost on its way to the disk left the first page as it was before
// the free pages were used for rows: its list of free pages names pages that
// hold events now. A change would take them for new rows.
TEST_F(DamagedDatabaseTest, AFreePageListNamingLivePagesIsFoundAndNothingIsWritten) {
    prepareAsTheProgramLeavesIt();
    const QString notes(600, QChar('n'));
    for (int i = 0; i < 60; ++i) folder.addPerson(QStringLiteral("P%1").arg(i), "Gone", {{"Notes", notes}});
    folder.open()->exec("DELETE FROM People WHERE LastName = 'Gone'");
    letGoOfTheFile();
    const QByteArray firstPage = folder.databaseBytes().left(pageSize());
    {
        auto db = folder.open();
        platform::Transaction t(*db);
        for (int i = 0; i < 40; ++i)
            db->exec("INSERT INTO Reminders (Date, Event, Month, Notes) VALUES ('2026-12-20', ?, 'December', ?)",
                     {QStringLiteral("Event %1").arg(i), notes});
        t.commit();
    }
    for (int i = 0; i < 5; ++i) folder.addPerson(QStringLiteral("Kept%1").arg(i), "Here");
    letGoOfTheFile();
    writeAt(folder.database(), 0, firstPage);

    userAddsAndEditsOnTheDamagedFile();
    EXPECT_EQ(readableRows("Reminders", "ID").size(), 40);
    EXPECT_EQ(readableRows("People", "PeopleID").size(), 5);
}

// One page of the People table no longer reads as SQLite wrote it.
class DamagedPeoplePageTest : public DamagedDatabaseTest {
protected:
    void SetUp() override {
        DamagedDatabaseTest::SetUp();
        prepareAsTheProgramLeavesIt();
        folder.addPeopleWithNotes(200, 300, {{"Gender", "Female"}}, 3);
        const QList<qint64> leaves = folder.leafPages("People");
        ASSERT_GT(leaves.size(), 4);
        everyone = readableRows("People", "PeopleID");
        const qint64 size = pageSize();
        letGoOfTheFile();
        // The page's kind, in the first byte of its header, becomes one no page has.
        writeAt(folder.database(), (leaves[leaves.size() / 2] - 1) * size, QByteArray(1, '\x7f'));
        readable = readableRows("People", "PeopleID");
        letGoOfTheFile();
        platform::forgetNotWritten();
        ASSERT_LT(readable.size(), everyone.size());
        ASSERT_GT(readable.size(), 0);
    }

    qint64 unreadablePerson() const {
        for (qint64 id : everyone)
            if (!readable.contains(id)) return id;
        return 0;
    }

    QList<qint64> everyone, readable;
};

// A person whose row is on the lost page is shown with what the name index
// holds of them (names and gender), never as a blank record.
TEST_F(DamagedPeoplePageTest, APersonWhoseRowIsLostShowsWhatTheNameIndexHolds) {
    ASSERT_TRUE(startProgram());
    gCurrentPeopleID = unreadablePerson();
    openEditor();
    settle();
    EXPECT_EQ(editor().ctl<QLineEdit>("txtFirst")->text(),
              QStringLiteral("P%1").arg(unreadablePerson() - 1, 3, 10, QChar('0')));
    EXPECT_EQ(editor().ctl<QLineEdit>("txtLast")->text(), "Lee");
    EXPECT_EQ(editor().ctl<QComboBox>("cboSex")->currentText(), "Female");
    const QStringList shown = dlg::texts();
    EXPECT_EQ(shown, QStringList{damagedMessage(folder.database())});
}

// The contacts page shows a person whose row is lost with their names, and
// no error.
TEST_F(DamagedPeoplePageTest, TheContactsPageShowsAPersonWhoseRowIsLost) {
    ASSERT_TRUE(startProgram());
    clickLabel(frmIntro().ctl<platform::Label>("lblOptions", 0));
    auto& contacts = *forms::ifLoaded<FrmAlmanor>();
    clickLabel(contacts.ctl<platform::Label>("lblAll", 0));  // every item ticked
    auto* names = contacts.ctl<QAbstractItemView>("lstNames");
    const QString firstName = QStringLiteral("P%1").arg(unreadablePerson() - 1, 3, 10, QChar('0'));
    const auto found =
        names->model()->match(names->model()->index(0, 0), Qt::DisplayRole, firstName, -1, Qt::MatchContains);
    ASSERT_EQ(found.size(), 1);
    const QStringList before = dlg::texts();
    dlg::clear();
    userInput::clickRow(names, found.first());
    settle();
    EXPECT_FALSE(dlg::texts().contains("Unexpected error... please try again")) << dlg::texts().join("|").toStdString();
    // The file is said to be damaged once in the run, whenever that is found.
    EXPECT_EQ((before + dlg::texts()).count(damagedMessage(folder.database())), 1);
}

TEST_F(DamagedPeoplePageTest, AddingAndEditingLoseNoRow) {
    userAddsAndEditsOnTheDamagedFile();
    EXPECT_EQ(readableRows("People", "PeopleID"), readable);
}

// Once the file is found damaged, the pages that read it say so once and
// never the general error; a change made then hears the notice first, then
// that it was not saved.
TEST_F(DamagedPeoplePageTest, EveryPageSaysTheFileIsDamagedOnceAndNeverTheGeneralError) {
    ASSERT_TRUE(startProgram());
    menu("mnuTheme(2)")->trigger();
    EXPECT_EQ(dlg::texts(), (QStringList{damagedMessage(folder.database()),
                                         QStringLiteral("The database file %1 is damaged. Your change was not saved.")
                                             .arg(folder.database())}));
    dlg::clear();
    const auto page = [&](int intro, int back, const std::function<void(platform::Window&)>& use) {
        clickLabel(frmIntro().ctl<platform::Label>("lblOptions", intro));
        settle();
        platform::Window* shown = nullptr;
        for (platform::Window* w : forms::loaded())
            if (w->isShown() && w != &frmIntro() && w->name() != "mdiAlmanor") shown = w;
        ASSERT_NE(shown, nullptr) << intro;
        use(*shown);
        clickLabel(shown->ctl<platform::Label>("lblOptions", back));
        settle();
    };
    page(1, 0, [](platform::Window& occasions) {  // every month of birthdays
        for (int month = 0; month < 12; ++month) clickLabel(occasions.ctl<platform::Label>("lblMonth", month));
    });
    page(3, 2, [](platform::Window& calendar) {
        for (int i = 0; i < 3; ++i) clickLabel(calendar.ctl<platform::Label>("lblOptions", 0));  // Next >>
    });
    page(2, 0, [](platform::Window& charts) {
        for (int statistic = 0; statistic < 5; ++statistic)
            userInput::clickBox(charts.ctl<QRadioButton>("optChoices", statistic));
    });
    EXPECT_EQ(dlg::texts(), QStringList()) << dlg::texts().join("|").toStdString();
}

// One leaf of the index of last names no longer reads as SQLite wrote it;
// every row of the table still does.
class DamagedNameIndexTest : public DamagedDatabaseTest {
protected:
    void SetUp() override {
        DamagedDatabaseTest::SetUp();
        prepareAsTheProgramLeavesIt();
        QList<qint64> leaves;
        {
            auto db = folder.open();
            platform::Transaction t(*db);
            for (int i = 0; i < 400; ++i)
                db->exec("INSERT INTO People (FirstName, LastName, Gender) VALUES (?, ?, ?)",
                         {QStringLiteral("P%1").arg(i, 3, 10, QChar('0')), QStringLiteral("Lee%1").arg(i),
                          i % 2 ? "Male" : "Female"});
            for (int i = 0; i < 10; ++i)
                db->exec("INSERT INTO Ann (Spouse1ID, Spouse2ID, Spouse1First, Spouse2First, AnnMonth, AnnDate) "
                         "VALUES (?, ?, 'W', 'H', 'May', ?)",
                         {2 * i + 1, 2 * i + 2, i + 1});
            t.commit();
            for (const QVariantList& row : db->rows(
                     "SELECT pageno FROM dbstat WHERE name = 'PeopleByLastName' AND pagetype = 'leaf' ORDER BY pageno"))
                leaves << row[0].toLongLong();
        }
        ASSERT_GT(leaves.size(), 2);
        const qint64 size = pageSize();
        letGoOfTheFile();
        writeAt(folder.database(), (leaves[leaves.size() / 2] - 1) * size, QByteArray(1, '\x7f'));
        platform::forgetNotWritten();
    }
};

// Whether the check of the whole file or a page's read meets the damage first.
TEST_F(DamagedNameIndexTest, BothEditorsListEveryoneAndASaveSaysWhyItWasRefused) {
    const QByteArray damaged = folder.databaseBytes();
    for (const bool checkedFirst : {false, true}) {
        SCOPED_TRACE(checkedFirst ? "found by the check" : "found by a read");
        awaitCheckAtStart = checkedFirst;
        ASSERT_TRUE(startProgram());
        openEditor();
        settle();
        EXPECT_EQ(editor().ctl<QLabel>("lblValues")->text(), " 1 of 400 people");
        option(6);  // Add a new name
        type("txtFirst", "Nora");
        type("txtLast", "Quill");
        auto* gender = editor().ctl<QComboBox>("cboSex");
        gender->setCurrentIndex(gender->findText("Female"));
        dlg::clear();
        option(0);  // Finish
        settle();
        const QStringList said = dlg::texts();
        EXPECT_TRUE(said.contains(QStringLiteral("The database file %1 is damaged. Your change was not saved.")
                                      .arg(folder.database())))
            << said.join("|").toStdString();
        if (editor().isAdding()) option(1);

        menu("mnuAnn")->trigger();
        settle();
        platform::Window* ann = forms::loadedByName("frmAnn");
        ASSERT_NE(ann, nullptr);
        EXPECT_EQ(ann->ctl<QAbstractItemView>("lstPartner1")->model()->rowCount(), 200);
        EXPECT_EQ(ann->ctl<QAbstractItemView>("lstPartner2")->model()->rowCount(), 200);
        EXPECT_EQ(ann->ctl<QAbstractItemView>("lstDelete")->model()->rowCount(), 10);
        kinfolio::stop();
        letGoOfTheFile();
        EXPECT_EQ(folder.databaseBytes(), damaged);
    }
}

// ---------------------------------------------------------------- compaction

QString compactQuestion(const QString& path) {
    return QStringLiteral("Your database is %1 KB in size. Proceed?").arg(QFileInfo(path).size() / 1000);
}

QString repairedMessage(const QString& path, const QString& kept, const QString& lost) {
    return QStringLiteral("End of compact proceedure. Your database is now %1 KB in size. The database file was "
                          "damaged: Kinfolio copied every record it could read into %2 and kept the damaged file "
                          "beside it as %3. %4")
        .arg(QFileInfo(path).size() / 1000)
        .arg(path, kept, lost);
}

const QString kNoneLost = QStringLiteral("No person, couple or event was lost.");

// The start's question on a file damaged where it reads first.
QString repairQuestion(const QString& path, const QString& kept) {
    return QStringLiteral("The database file %1 is damaged. Repair it now? Kinfolio keeps the damaged file beside it "
                          "as %2 and copies every record it can read back into %1. If you answer No, Kinfolio shows "
                          "what can be read, but saves no change.")
        .arg(path, kept);
}

// The start asks its question once the main window is drawn: the events run
// until it has been asked (and answered).
void awaitTheRepairQuestion() {
    QElapsedTimer waited;
    waited.start();
    while (dlg::texts().isEmpty() && !waited.hasExpired(10000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList programFiles(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The free-page list in the file's header names a page that holds events,
// as a write lost on its way to the disk leaves it.
class FreePageListDamageTest : public DamagedDatabaseTest {
protected:
    void SetUp() override {
        DamagedDatabaseTest::SetUp();
        const QString notes(400, QChar('n'));
        qint64 livePage = 0;
        folder.addPeopleWithNotes(40, 400, {{"Gender", "Female"}});
        {
            auto db = folder.open();
            platform::Transaction t(*db);
            for (int i = 0; i < 20; ++i)
                db->exec("INSERT INTO Ann (Spouse1ID, Spouse2ID, AnnMonth, AnnDate) VALUES (?, ?, 'May', ?)",
                         {2 * i + 1, 2 * i + 2, i + 1});
            for (int i = 0; i < 30; ++i)
                db->exec("INSERT INTO Reminders (Date, Event, Month, Notes) VALUES ('2026-12-20', ?, 'December', ?)",
                         {QStringLiteral("Event %1").arg(i), notes});
            t.commit();
            livePage = db->scalar("SELECT min(pageno) FROM dbstat WHERE name = 'Reminders' AND pagetype = 'leaf'")
                           .toLongLong();
        }
        prepareAsTheProgramLeavesIt();
        rowsBefore = everyRow();
        letGoOfTheFile();
        sound = folder.databaseBytes();
        char header[8];
        qToBigEndian<quint32>(livePage, header);   // the first trunk page of the list
        qToBigEndian<quint32>(1, header + 4);      // pages on the list
        writeAt(folder.database(), 32, QByteArray(header, 8));
        damaged = folder.databaseBytes();
    }

    // Every row of the people, couples and events, in key order.
    QList<QList<QVariantList>> everyRow() {
        auto db = folder.open();
        return {db->rows("SELECT * FROM People ORDER BY PeopleID"), db->rows("SELECT * FROM Ann ORDER BY AnnID"),
                db->rows("SELECT * FROM Reminders ORDER BY ID")};
    }

    void startOnTheDamagedFile() {
        ASSERT_TRUE(startProgram());
        platform::finishBackgroundChecks();
        settle();
        ASSERT_EQ(platform::notWritten(folder.database()), platform::NotWritten::Damaged);
        dlg::clear();
    }

    QList<QList<QVariantList>> rowsBefore;
    QByteArray sound, damaged;
};

// Compaction is the repair: the rows go into a new file under the database's
// name, and the damaged file stays beside it, under a name no earlier file
// has. A damaged file kept already, byte for byte, is not copied again.
TEST_F(FreePageListDamageTest, CompactionCopiesEveryRowIntoANewFileAndKeepsTheDamagedOne) {
    const QString earlier = folder.file("almanor2002 (damaged 2026-12-14).mdb");
    const QString second = folder.file("almanor2002 (damaged 2026-12-14, 2).mdb");
    // Another damaged file: the same damage, in a file that says it belongs
    // to another application.
    QByteArray another = damaged;
    another.replace(68, 4, QByteArray("\x00\x00\x00\x07", 4));
    struct Case {
        const char* what;
        QByteArray bytes;
        QString kept;
        QStringList copies;
    };
    for (const Case& c : {Case{"first repair of the day", damaged, earlier, {earlier}},
                          Case{"the same damaged file again", damaged, earlier, {earlier}},
                          Case{"another damaged file", another, second, {earlier, second}},
                          Case{"the first damaged file once more", damaged, earlier, {earlier, second}}}) {
        SCOPED_TRACE(c.what);
        letGoOfTheFile();
        QFile::remove(folder.database());
        writeAt(folder.database(), 0, c.bytes);
        platform::forgetNotWritten();
        startOnTheDamagedFile();
        const QString question = compactQuestion(folder.database());
        dlg::answer(platform::dialogs::Answer::Yes);
        menu("mnuCompact")->trigger();

        EXPECT_EQ(dlg::texts(), (QStringList{question, repairedMessage(folder.database(), c.kept, kNoneLost)}));
        EXPECT_EQ(everyRow(), rowsBefore);
        EXPECT_EQ(folder.open()->scalar("PRAGMA integrity_check").toString(), "ok");
        EXPECT_EQ(bytesOf(c.kept), c.bytes);
        QStringList copies;
        for (const QString& name : programFiles(folder.path()))
            if (name.contains("(damaged")) copies << folder.file(name);
        EXPECT_EQ(copies, c.copies);

        // The program writes to the new file from then on.
        menu("mnuTheme(3)")->trigger();
        settle();
        EXPECT_EQ(ProgramTest::option("Theme").toInt(), 3);
        EXPECT_EQ(dlg::texts().size(), 2) << dlg::texts().join("|").toStdString();
        kinfolio::stop();
    }
    EXPECT_EQ(bytesOf(earlier), damaged);
    EXPECT_EQ(bytesOf(second), another);
}

// A row another program commits to the damaged file after the salvage the
// pages read was made is not lost: the repair salvages the file as it is.
TEST_F(FreePageListDamageTest, ARowAnotherProgramCommitsAfterTheSalvageIsKept) {
    startOnTheDamagedFile();
    ASSERT_FALSE(platform::salvagedCopy(folder.database()).isEmpty());
    {
        sqlite3* other = nullptr;
        sqlite3_open_v2(QFile::encodeName(folder.database()).constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
        ASSERT_EQ(sqlite3_exec(other,
                               "INSERT INTO Reminders (Date, Event, Month) VALUES ('2026-12-24', 'Elsewhere', "
                               "'December')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(other);
    }
    dlg::answer(platform::dialogs::Answer::Yes);
    menu("mnuCompact")->trigger();
    EXPECT_EQ(dlg::texts().value(1), repairedMessage(folder.database(),
                                                     folder.file("almanor2002 (damaged 2026-12-14).mdb"), kNoneLost));
    EXPECT_EQ(folder.open()->scalar("SELECT count(*) FROM Reminders WHERE Event = 'Elsewhere'").toInt(), 1);
    EXPECT_EQ(folder.open()->scalar("SELECT count(*) FROM Reminders").toInt(), 31);
}

// A file that takes the kept copy's name while the copy is written is never
// replaced: the copy takes the next name.
TEST_F(FreePageListDamageTest, AFileThatTakesTheKeptCopysNameMeanwhileStaysAsItIs) {
    startOnTheDamagedFile();
    const QString taken = folder.file("almanor2002 (damaged 2026-12-14).mdb");
    platform::watchBackupSteps([&](platform::BackupStep step, const QString&) {
        if (step != platform::BackupStep::Rename || QFileInfo::exists(taken)) return;
        QFile other(taken);
        if (other.open(QIODevice::WriteOnly)) other.write("another program's file");
    });
    const auto unwatch = qScopeGuard([] { platform::watchBackupSteps({}); });
    dlg::answer(platform::dialogs::Answer::Yes);
    menu("mnuCompact")->trigger();
    const QString kept = folder.file("almanor2002 (damaged 2026-12-14, 2).mdb");
    EXPECT_EQ(dlg::texts().value(1), repairedMessage(folder.database(), kept, kNoneLost));
    EXPECT_EQ(bytesOf(taken), "another program's file");
    EXPECT_EQ(bytesOf(kept), damaged);
    EXPECT_EQ(everyRow(), rowsBefore);
}

// A file found damaged and written anew in its place while the program runs
// (the same file: a backup copied over it) is looked at again: still damaged,
// a change is refused without a second notice; sound, it is read and written
// as the sound file it is.
TEST_F(FreePageListDamageTest, AFileWrittenAnewInItsPlaceIsLookedAtAgain) {
    startOnTheDamagedFile();
    const auto identity = platform::fileIdentity(folder.database());
    const auto copyOver = [&](const QByteArray& bytes) {
        QFile file(folder.database());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    QByteArray alsoDamaged = damaged;
    alsoDamaged.replace(68, 4, QByteArray("\x00\x00\x00\x07", 4));  // another application's
    copyOver(alsoDamaged);
    menu("mnuTheme(2)")->trigger();
    settle();
    EXPECT_EQ(platform::notWritten(folder.database()), platform::NotWritten::Damaged);
    EXPECT_EQ(dlg::texts(), QStringList{platform::changeNotSaved(folder.database(), platform::FileTrouble::Damaged)});

    dlg::clear();
    copyOver(sound);
    ASSERT_EQ(platform::fileIdentity(folder.database()), identity);
    menu("mnuTheme(3)")->trigger();
    settle();
    EXPECT_EQ(dlg::texts(), QStringList());
    EXPECT_EQ(platform::notWritten(folder.database()), platform::NotWritten::Written);
    EXPECT_EQ(ProgramTest::option("Theme").toInt(), 3);
    EXPECT_EQ(everyRow(), rowsBefore);
}

// Where the damaged file cannot be kept beside the database (its folder
// cannot be written, even where the file itself could be), nothing is
// repaired, nothing changes, and the user is told why.
TEST_F(FreePageListDamageTest, ARepairWhoseDamagedFileCannotBeKeptChangesNothingAndSaysWhy) {
    if (!setFolderImmutable(folder.path(), true) || !setFolderImmutable(folder.path(), false))
        GTEST_SKIP() << "a folder cannot be made immutable here";
    QTemporaryDir elsewhere;
    const QString real = elsewhere.filePath("almanor2002.mdb");
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "a link in a folder that cannot be written" : "a folder that cannot be written");
        if (linked) {
            ASSERT_TRUE(QFile::rename(folder.database(), real));
            ASSERT_TRUE(QFile::link(real, folder.database()));
        }
        startOnTheDamagedFile();
        const QStringList files = programFiles(folder.path());
        ASSERT_TRUE(setFolderImmutable(folder.path(), true));
        menu("mnuCompact")->trigger();
        ASSERT_TRUE(setFolderImmutable(folder.path(), false));
        // Said at once: there is nothing to agree to.
        EXPECT_EQ(dlg::texts(),
                  (QStringList{QStringLiteral("Sorry, your database could not be compacted. The database file %1 is "
                                              "damaged, and Kinfolio could not keep a copy of it beside it (its folder "
                                              "cannot be written), so nothing was changed. Please restore your backup "
                                              "of the database, or make room for the copy and compact again.")
                                   .arg(folder.database())}));
        EXPECT_EQ(folder.databaseBytes(), damaged);
        EXPECT_EQ(programFiles(folder.path()), files);
        EXPECT_EQ(platform::notWritten(folder.database()), platform::NotWritten::Damaged);
        kinfolio::stop();
    }
}

// Compacting before the check of the whole file has ended: the check is
// waited for, the damage found, and the damaged file kept.
TEST_F(FreePageListDamageTest, CompactionStartedBeforeTheCheckEndsRepairsAndKeepsTheOriginal) {
    awaitCheckAtStart = false;
    ASSERT_TRUE(startProgram());
    dlg::clear();
    dlg::answer(platform::dialogs::Answer::Yes);
    menu("mnuCompact")->trigger();
    const QString kept = folder.file("almanor2002 (damaged 2026-12-14).mdb");
    // The check may end, and its notice be said, while compaction waits for it.
    EXPECT_EQ(dlg::texts().last(), repairedMessage(folder.database(), kept, kNoneLost));
    EXPECT_EQ(bytesOf(kept), damaged);
    EXPECT_EQ(everyRow(), rowsBefore);
}

// One page of the file damaged in one of the ways a lost or torn write
// leaves it: compaction repairs the file.
class RepairTest : public DamagedDatabaseTest {
protected:
    // The tables a user's records are in, with their keys, in the order the
    // closing message counts them.
    struct Table {
        const char* name;
        const char* key;
        const char* one;
        const char* many;
    };
    static constexpr Table kTables[] = {{"People", "PeopleID", "person", "people"},
                                        {"Ann", "AnnID", "couple", "couples"},
                                        {"Reminders", "ID", "event", "events"}};
    using Rows = std::map<qint64, QVariantList>;

    void SetUp() override {
        DamagedDatabaseTest::SetUp();
        prepareAsTheProgramLeavesIt();
        auto db = folder.open();
        platform::Transaction t(*db);
        for (int i = 0; i < 201; ++i)
            db->exec("INSERT INTO People (FirstName, LastName, Gender, Notes) VALUES (?, ?, 'Female', ?)",
                     {QStringLiteral("P%1").arg(i), QStringLiteral("Lee%1").arg(i % 7),
                      QString(i == 100 ? 20000 : 300, QChar('n'))});
        for (int i = 0; i < 20; ++i)
            db->exec("INSERT INTO Ann (Spouse1ID, Spouse2ID, AnnMonth, AnnDate) VALUES (?, ?, 'May', ?)",
                     {2 * i + 1, 2 * i + 2, i + 1});
        for (int i = 0; i < 200; ++i)
            db->exec("INSERT INTO Reminders (Date, Event, Month, Notes) VALUES ('2026-12-20', ?, 'December', ?)",
                     {QStringLiteral("Event %1").arg(i), QString(200, QChar('e'))});
        db->exec("DELETE FROM People WHERE PeopleID = 201");  // the sequence runs past every key held
        t.commit();
        for (const Table& table : kTables)
            for (const QVariantList& row : db->rows(QStringLiteral("SELECT * FROM %1").arg(table.name)))
                before[table.name][row[0].toLongLong()] = row;
    }

    // The first page of a kind: of a table or index, a leaf, an overflow page
    // or the b-tree's root.
    qint64 pageOf(const QString& name, const QString& kind) {
        auto db = folder.open();
        if (kind == "root")
            return db->scalar("SELECT rootpage FROM sqlite_schema WHERE name = ?", {name}).toLongLong();
        return db->scalar("SELECT min(pageno) FROM dbstat WHERE name = ? AND pagetype = ?", {name, kind}).toLongLong();
    }

    // `bytes` written over the page from `at` on.
    void damage(qint64 page, const QByteArray& bytes, qint64 at = 0) {
        const qint64 size = pageSize();
        ASSERT_GT(page, 1);
        letGoOfTheFile();
        writeAt(folder.database(), (page - 1) * size + at, bytes);
        damaged = folder.databaseBytes();
    }

    // The rows that read by their keys in the damaged file itself, as they
    // read there: garbage over part of a row that still reads is what the
    // file holds of it.
    std::map<QString, QList<QVariantList>> readableRows() {
        letGoOfTheFile();
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(folder.database()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        std::map<QString, QList<QVariantList>> readable;
        for (const Table& table : kTables) {
            readable[table.name];
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table.name, table.key)
                                       .toUtf8().constData(), -1, &st, nullptr);
            for (const auto& [id, row] : before[table.name]) {
                sqlite3_reset(st);
                sqlite3_bind_int64(st, 1, id);
                if (sqlite3_step(st) != SQLITE_ROW) continue;
                QVariantList read;
                for (int i = 0; i < sqlite3_column_count(st); ++i) read << platform::sqlite::columnValue(st, i);
                readable[table.name] << read;
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return readable;
    }

    // A person whose row cannot be read, as the repair keeps them: with what
    // the name index holds (names and gender) and nothing else.
    static QVariantList keptInPart(const QVariantList& row) {
        QVariantList kept(row.size());
        for (int column : {0, 1, 2, 21}) kept[column] = row[column];
        kept[23] = false;  // Convert, as a new row has it
        return kept;
    }

    std::map<QString, qint64> lostOf(const std::map<QString, QList<QVariantList>>& readable) {
        std::map<QString, qint64> lost;
        for (const Table& table : kTables)
            lost[table.name] = qint64(before[table.name].size()) - readable.at(table.name).size();
        return lost;
    }

    // What the closing message says was lost, and of how many people only
    // the names were kept.
    static QString said(const std::map<QString, qint64>& lost, qint64 inPart) {
        QStringList counts;
        qint64 all = 0;
        for (const Table& table : kTables) {
            const qint64 n = lost.at(table.name);
            all += n;
            counts << QStringLiteral("%1 %2").arg(n).arg(n == 1 ? table.one : table.many);
        }
        const QString names =
            inPart == 0 ? QString()
                        : QStringLiteral(" %1 %2 could be read only in part: Kinfolio kept the names their index holds.")
                              .arg(inPart)
                              .arg(inPart == 1 ? "person" : "people");
        if (all == 0) return kNoneLost + names;
        return QStringLiteral("%1, %2 and %3 could not be read.").arg(counts[0], counts[1], counts[2]) + names;
    }

    // Every page reads what the repair then keeps.
    void expectShown(const std::map<QString, QList<QVariantList>>& kept) {
        auto shown = folder.open();
        for (const Table& table : kTables)
            EXPECT_EQ(shown->rows(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table.name, table.key)),
                      kept.at(table.name))
                << "before the repair: " << table.name;
    }

    // The repair from the menu: what it says it lost, the damaged file kept
    // byte for byte, and the rows it keeps.
    void expectRepairKeeps(const std::map<QString, QList<QVariantList>>& kept, const QString& lost) {
        dlg::clear();
        dlg::answer(platform::dialogs::Answer::Yes);
        menu("mnuCompact")->trigger();
        const QString keptFile = folder.file("almanor2002 (damaged 2026-12-14).mdb");
        EXPECT_EQ(dlg::texts().value(1), repairedMessage(folder.database(), keptFile, lost));
        EXPECT_EQ(bytesOf(keptFile), damaged);
        auto db = folder.open();
        EXPECT_EQ(db->scalar("PRAGMA integrity_check").toString(), "ok");
        for (const Table& table : kTables)
            EXPECT_EQ(db->rows(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table.name, table.key)),
                      kept.at(table.name))
                << table.name;
        // No key read out of garbage moves a table's sequence: the next key
        // given is the next the damaged file would have given.
        for (const auto& [table, next] : {std::pair<QString, qint64>{"People", 202}, {"Ann", 21}, {"Reminders", 201}})
            EXPECT_EQ(db->scalar("SELECT seq FROM sqlite_sequence WHERE name = ?", {table}).toLongLong() + 1, next)
                << table.toStdString();
        platform::Transaction undone(*db);
        db->exec("INSERT INTO People (FirstName, LastName, Gender) VALUES ('Next', 'Person', 'Female')");
        EXPECT_EQ(db->lastInsertId(), 202);
    }

    // Every row the sound file held, but the people from `peopleUpTo` on.
    std::map<QString, QList<QVariantList>> everyRow(qint64 peopleUpTo = std::numeric_limits<qint64>::max()) {
        std::map<QString, QList<QVariantList>> every;
        for (const Table& table : kTables)
            for (const auto& [id, row] : before[table.name])
                if (QString(table.name) != "People" || id < peopleUpTo) every[table.name] << row;
        return every;
    }

    // The program starts on the damaged file, whose damage loses no row:
    // the pages show every row, and the repair keeps them all.
    void expectNoRowLost(const std::map<QString, QList<QVariantList>>& every) {
        dlg::answer(platform::dialogs::Answer::No);
        ASSERT_TRUE(startProgram());
        platform::finishBackgroundChecks();
        settle();
        ASSERT_EQ(platform::notWritten(folder.database()), platform::NotWritten::Damaged);
        expectShown(every);
        expectRepairKeeps(every, kNoneLost);
    }

    // The program ends, and the file is the sound one again.
    void putBack(const QByteArray& sound) {
        kinfolio::stop();
        letGoOfTheFile();
        QFile::remove(folder.file("almanor2002 (damaged 2026-12-14).mdb"));
        QFile::remove(folder.database());
        writeAt(folder.database(), 0, sound);
        platform::forgetNotWritten();
    }

    std::map<QString, Rows> before;
    QByteArray damaged;
};

TEST_F(RepairTest, EveryRowThatReadsIsKeptAndTheOthersAreCounted) {
    struct Case {
        const char* what;
        QString name, kind;
        QByteArray bytes;
        const char* losesFrom;  // the table whose rows cannot all be read by key, if any
        // A second page damaged at once, and the table it loses rows from.
        const char* alsoName = nullptr;
        const char* alsoKind = nullptr;
        const char* alsoLoses = nullptr;
        qint64 at = 0;  // where in the page the bytes go
    };
    const QByteArray garbage(64, '\xa5');
    // Random bytes over the middle third of a page: the keys read there are
    // garbage, and no row is lost for them.
    const qint64 third = pageSize() / 3;
    const Case cases[] = {
        // The page's kind, in the first byte of its header, becomes one no page has.
        // Its people keep what the name index holds.
        {"a leaf of the People table", "People", "leaf", QByteArray(1, '\x7f'), "People"},
        {"the root of the People table", "People", "root", QByteArray(1, '\x7f'), "People"},
        // A table with no index: the rows past the damaged leaf are found
        // from the end, and the keys between are each tried.
        {"a leaf of the events", "Reminders", "leaf", QByteArray(1, '\x7f'), "Reminders"},
        {"a leaf of the couples", "Ann", "leaf", QByteArray(1, '\x7f'), "Ann"},
        {"a leaf of a name index", "PeopleByLastName", "leaf", garbage, nullptr},
        {"the root of the index of wives", "Spouse1ID", "root", garbage, nullptr},
        // The next page of a long note's chain points past the file's end.
        {"a long note's chain of pages", "People", "overflow", QByteArray("\x00\xff\xff\xff", 4), "People"},
        {"two pages at once", "People", "leaf", QByteArray(1, '\x7f'), "People", "Reminders", "leaf", "Reminders"},
        {"random bytes over a leaf of the People table", "People", "leaf", randomBytes(third, 48), "People",
         nullptr, nullptr, nullptr, third},
        {"other random bytes over a leaf of the People table", "People", "leaf", randomBytes(third, 4801), "People",
         nullptr, nullptr, nullptr, third},
        {"random bytes over a leaf of the events", "Reminders", "leaf", randomBytes(third, 48), "Reminders",
         nullptr, nullptr, nullptr, third},
    };
    letGoOfTheFile();
    const QByteArray sound = folder.databaseBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.alsoName) {
            const qint64 also = pageOf(c.alsoName, c.alsoKind);
            damage(pageOf(c.name, c.kind), c.bytes);
            damage(also, c.bytes);
        } else {
            damage(pageOf(c.name, c.kind), c.bytes, c.at);
        }
        const std::map<QString, QList<QVariantList>> readable = readableRows();
        std::map<QString, qint64> lost = lostOf(readable);
        for (const Table& table : kTables)
            EXPECT_EQ(lost.at(table.name) > 0, (c.losesFrom && QString(c.losesFrom) == table.name) ||
                                                   (c.alsoLoses && QString(c.alsoLoses) == table.name))
                << table.name;
        ASSERT_TRUE(startProgram());
        platform::finishBackgroundChecks();
        settle();
        ASSERT_EQ(platform::notWritten(folder.database()), platform::NotWritten::Damaged);
        // What the pages show (and the repair then keeps): every row that
        // reads by key, and those a leaf that no path reaches still holds
        // whole, each as the sound file or the damaged one reads it; no row
        // of a key the table never held. Every person is named in the name
        // index: one whose row cannot be read is kept with their names.
        std::map<QString, QList<QVariantList>> kept;
        qint64 inPart = 0;
        for (const Table& table : kTables) {
            SCOPED_TRACE(table.name);
            std::map<qint64, QVariantList> read;
            for (const QVariantList& row : readable.at(table.name)) read[row[0].toLongLong()] = row;
            kept[table.name] = folder.open()->rows(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table.name, table.key));
            QSet<qint64> keys;
            for (const QVariantList& row : kept[table.name]) {
                const qint64 key = row[0].toLongLong();
                keys.insert(key);
                ASSERT_TRUE(before[table.name].count(key)) << key;
                const QVariantList& sound = before[table.name][key];
                const bool whole = row == sound || (read.count(key) && row == read[key]);
                const bool named = QString(table.name) == "People" && row == keptInPart(sound);
                EXPECT_TRUE(whole || named) << key;
                inPart += !whole && named;
            }
            for (const auto& [key, row] : read) EXPECT_TRUE(keys.contains(key)) << key;
            lost[table.name] = qint64(before[table.name].size()) - kept[table.name].size();
        }
        EXPECT_EQ(lost["People"], 0);
        expectRepairKeeps(kept, said(lost, inPart));
        EXPECT_EQ(folder.open()->scalar("SELECT count(*) FROM People INDEXED BY PeopleByLastName").toLongLong(),
                  kept.at("People").size());
        putBack(sound);
    }
}

// Among 50,000 people, garbage over part of a leaf reads as keys far past
// the sequence: none is counted as a person lost, and the next key given is
// the one after the last the file gave.
TEST_F(RepairTest, GarbageOverALeafAmongFiftyThousandPeopleMovesNoKey) {
    qint64 last = 0;
    {
        auto db = folder.open();
        platform::Transaction t(*db);
        for (int i = 0; i < 49800; ++i)
            db->exec("INSERT INTO People (FirstName, LastName, Gender) VALUES (?, 'Lee', 'Female')", {QString::number(i)});
        t.commit();
        last = db->scalar("SELECT seq FROM sqlite_sequence WHERE name = 'People'").toLongLong();
    }
    const QList<qint64> leaves = folder.leafPages("People");
    const qint64 third = pageSize() / 3;
    damage(leaves[leaves.size() / 2], randomBytes(third, 48), third);
    dlg::answer(platform::dialogs::Answer::No);
    ASSERT_TRUE(startProgram());
    platform::finishBackgroundChecks();
    settle();
    ASSERT_EQ(platform::notWritten(folder.database()), platform::NotWritten::Damaged);
    dlg::clear();
    dlg::answer(platform::dialogs::Answer::Yes);
    menu("mnuCompact")->trigger();
    const QString said = dlg::texts().value(1);
    EXPECT_TRUE(said.contains("No person, couple or event was lost.")) << said.toStdString();
    auto db = folder.open();
    EXPECT_EQ(db->scalar("SELECT count(*) FROM People").toLongLong(), last - 1);  // one was deleted
    EXPECT_EQ(db->scalar("SELECT seq FROM sqlite_sequence WHERE name = 'People'").toLongLong(), last);
}

// The header counts a third of the pages the file holds, its valid-for
// number matching as SQLite's own writes leave it: every page is sound, and
// every row is shown and kept.
TEST_F(RepairTest, AHeaderCountingTooFewPagesLosesNoRow) {
    letGoOfTheFile();
    const QByteArray sound = folder.databaseBytes();
    const qint64 pages = sound.size() / pageSize();
    ASSERT_EQ(sound.mid(92, 4), sound.mid(24, 4));
    char count[4];
    qToBigEndian<quint32>(quint32(pages / 3), count);
    writeAt(folder.database(), 28, QByteArray(count, 4));
    damaged = folder.databaseBytes();
    expectNoRowLost(everyRow());
}

// Random bytes over the root of a table's tree of pages, an interior page:
// no path through the table reaches its leaves, yet they are sound, and
// every row is kept whole (notes, towns, birthdays), with nothing lost. A
// leaf of deleted rows, on the list of free pages, brings none of them back.
TEST_F(RepairTest, AGarbledInteriorPageHidesNoRow) {
    letGoOfTheFile();
    const QByteArray sound = folder.databaseBytes();
    struct Case {
        QStringList roots;
        bool deleted = false;  // people deleted before the damage: their pages are free
    };
    for (const Case& c : {Case{{"People"}}, Case{{"Reminders"}}, Case{{"People", "Reminders"}}, Case{{"People"}, true}}) {
        SCOPED_TRACE((c.roots.join(" and ") + (c.deleted ? " after a delete" : "")).toStdString());
        if (c.deleted) {
            // The freed pages keep what they held, as SQLite leaves them
            // where it is built to.
            auto db = folder.open();
            db->exec("PRAGMA secure_delete = OFF");
            db->exec("DELETE FROM People WHERE PeopleID >= 120");
            ASSERT_GT(db->scalar("PRAGMA freelist_count").toLongLong(), 2);
        }
        for (const QString& root : c.roots) {
            const qint64 page = pageOf(root, "root");
            ASSERT_EQ(folder.open()->scalar("SELECT pagetype FROM dbstat WHERE pageno = ?", {page}).toString(),
                      "internal");
            damage(page, randomBytes(pageSize(), 4803));
        }
        expectNoRowLost(c.deleted ? everyRow(120) : everyRow());
        putBack(sound);
    }
}

// Garbage over the page that lists the tables (the first page, past the
// file's header): SQLite finds no table, yet every row that reads by key
// where that page is sound is shown, and kept by the repair. A row whose own
// page is lost as well is counted (no index is found to name it), and so is
// a couple one of whose people is lost.
TEST_F(RepairTest, GarbageOverTheListOfTablesLosesOnlyWhatReadsByKeyNowhere) {
    struct Case {
        const char* what;
        const char* leafOf;  // a table whose first leaf is damaged as well
    };
    const Case cases[] = {{"the list of tables", nullptr},
                          {"the list of tables and a leaf of the People table", "People"},
                          {"the list of tables and a leaf of the events", "Reminders"}};
    letGoOfTheFile();
    const QByteArray sound = folder.databaseBytes();
    const qint64 size = pageSize();
    const QByteArray garbage = randomBytes(size - 100, 1200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.leafOf) damage(pageOf(c.leafOf, "leaf"), QByteArray(1, '\x7f'));
        // What reads by key where the list of tables is sound; a couple goes
        // with its people.
        std::map<QString, QList<QVariantList>> kept = readableRows();
        for (const Table& table : kTables)
            EXPECT_EQ(qint64(before[table.name].size()) > kept.at(table.name).size(),
                      c.leafOf && QString(c.leafOf) == table.name)
                << table.name;
        QSet<qint64> people;
        for (const QVariantList& row : kept.at("People")) people.insert(row[0].toLongLong());
        kept["Ann"].removeIf([&](const QVariantList& row) {
            return !people.contains(row[1].toLongLong()) || !people.contains(row[4].toLongLong());
        });
        const std::map<QString, qint64> lost = lostOf(kept);
        letGoOfTheFile();
        writeAt(folder.database(), 100, garbage);
        damaged = folder.databaseBytes();

        dlg::clear();
        dlg::answer(platform::dialogs::Answer::No);
        ASSERT_TRUE(startProgram());
        awaitTheRepairQuestion();
        platform::finishBackgroundChecks();
        settle();
        EXPECT_EQ(dlg::texts().value(0),
                  repairQuestion(folder.database(), folder.file("almanor2002 (damaged 2026-12-14).mdb")));
        ASSERT_EQ(platform::notWritten(folder.database()), platform::NotWritten::Damaged);
        expectShown(kept);
        expectRepairKeeps(kept, said(lost, 0));
        putBack(sound);
    }
}

}  // namespace

namespace {

// ---------------------------------------------------------------- the start on a damaged file

// The file is damaged where the start reads first, and SQLite can still
// open it: the start offers the repair.
class DamagedAtStartTest : public DamagedDatabaseTest {
protected:
    void SetUp() override {
        DamagedDatabaseTest::SetUp();
        prepareAsTheProgramLeavesIt();
        auto db = folder.open();
        platform::Transaction t(*db);
        for (int i = 0; i < 60; ++i)
            db->exec("INSERT INTO People (FirstName, LastName, Gender) VALUES (?, 'Lee', 'Female')",
                     {QStringLiteral("P%1").arg(i)});
        db->exec("UPDATE Options SET Theme = 3");
        t.commit();
        db.reset();
        letGoOfTheFile();
        sound = folder.databaseBytes();
    }

    // The settings row's page, the page that lists the tables, the header's
    // count of pages, or its text encoding.
    void damage(const QString& where) {
        letGoOfTheFile();
        QFile::remove(folder.database());
        writeAt(folder.database(), 0, sound);
        if (where == "schema") {
            writeAt(folder.database(), 100, QByteArray(1, '\x7f'));  // the kind of the page that lists the tables
        } else if (where == "settings") {
            const qint64 size = pageSize();
            const qint64 root = folder.open()->scalar("SELECT rootpage FROM sqlite_schema WHERE name = 'Options'")
                                    .toLongLong();
            letGoOfTheFile();
            platform::forgetNotWritten();
            writeAt(folder.database(), (root - 1) * size, QByteArray(1, '\x7f'));
        } else if (where == "encoding") {
            writeAt(folder.database(), 56, QByteArray("\x00\x00\x00\x02", 4));  // UTF-16le, where it is UTF-8
        } else {
            writeAt(folder.database(), 28, QByteArray("\x00\x00\x7f\xff", 4));
        }
        damaged = folder.databaseBytes();
    }

    qint64 people() { return folder.open()->scalar("SELECT count(*) FROM People").toLongLong(); }

    QByteArray sound, damaged;
};

TEST_F(DamagedAtStartTest, YesRepairsTheFileAndKeepsTheDamagedOne) {
    for (const char* where : {"settings", "header", "schema"}) {
        SCOPED_TRACE(where);
        damage(where);
        const QString kept = folder.file("almanor2002 (damaged 2026-12-14).mdb");
        dlg::clear();
        dlg::answer(platform::dialogs::Answer::Yes);
        ASSERT_TRUE(startProgram());
        awaitTheRepairQuestion();
        settle();
        const QStringList said = dlg::texts();
        ASSERT_GE(said.size(), 2) << said.join("|").toStdString();
        EXPECT_EQ(said[0], repairQuestion(folder.database(), kept));
        // Where the list of tables was lost, the start makes the name indexes
        // after the repair has said the file's size.
        const QRegularExpression size(QStringLiteral("now \\d+ KB"));
        EXPECT_EQ(QString(said[1]).replace(size, "now KB"),
                  repairedMessage(folder.database(), kept, kNoneLost).replace(size, "now KB"));
        if (QString(where) != "schema") {
            EXPECT_EQ(said[1], repairedMessage(folder.database(), kept, kNoneLost));
        }
        EXPECT_EQ(platform::notWritten(folder.database()), platform::NotWritten::Written);
        EXPECT_EQ(bytesOf(kept), damaged);
        EXPECT_EQ(people(), 60);
        // What could not be read takes the delivered settings; a change is saved.
        EXPECT_EQ(ProgramTest::option("Theme").toInt(), QString(where) == "settings" ? 0 : 3);
        menu("mnuTheme(2)")->trigger();
        settle();
        EXPECT_EQ(ProgramTest::option("Theme").toInt(), 2);
        kinfolio::stop();
        QFile::remove(kept);
        platform::forgetNotWritten();
    }
}

// A repair that cannot be made says why, and leaves the folder as it was:
// at every start, no copy of the damaged file is left beside it.
TEST_F(DamagedAtStartTest, ARefusedRepairSaysWhyAndCopiesNothing) {
    damage("encoding");
    const QStringList files = programFiles(folder.path());
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        dlg::clear();
        dlg::answer(platform::dialogs::Answer::Yes);
        startProgram();
        settle();
        const QStringList said = dlg::texts();
        ASSERT_GE(said.size(), 2) << said.join("|").toStdString();
        EXPECT_EQ(said[1], QStringLiteral("Sorry, your database could not be compacted. The database file %1 is "
                                          "damaged, and Kinfolio could not read any record of it, so nothing was "
                                          "changed. Please restore your backup of the database.")
                               .arg(folder.database()));
        kinfolio::stop();
        letGoOfTheFile();
        EXPECT_EQ(folder.databaseBytes(), damaged);
        EXPECT_EQ(programFiles(folder.path()), files);
        platform::forgetNotWritten();
    }
}

// The start's question names the copy an earlier repair kept of the file as
// it is now; a copy of another file keeps its name for itself.
TEST_F(DamagedAtStartTest, TheQuestionNamesTheCopyKeptAlready) {
    damage("settings");
    const QString first = folder.file("almanor2002 (damaged 2026-12-10).mdb");
    struct Case {
        const char* what;
        QByteArray earlier;
        QString named;
    };
    for (const Case& c : {Case{"the same bytes", damaged, first},
                          Case{"another file's", sound, folder.file("almanor2002 (damaged 2026-12-14).mdb")}}) {
        SCOPED_TRACE(c.what);
        QFile::remove(first);
        writeAt(first, 0, c.earlier);
        dlg::clear();
        dlg::answer(platform::dialogs::Answer::No);
        ASSERT_TRUE(startProgram());
        awaitTheRepairQuestion();
        settle();
        EXPECT_EQ(dlg::texts().value(0), repairQuestion(folder.database(), c.named));
        kinfolio::stop();
        platform::forgetNotWritten();
    }
}

// The question comes once the main window is drawn, not before it over an
// empty screen: the message box as the user meets it.
TEST_F(DamagedAtStartTest, TheQuestionComesOnceTheMainWindowIsDrawn) {
    damage("settings");
    struct MainWindowPaints : QObject {
        bool painted = false;
        bool eventFilter(QObject* target, QEvent* e) override {
            if (e->type() == QEvent::Paint && target->isWidgetType() &&
                static_cast<QWidget*>(target)->window()->objectName() == "mdiAlmanor")
                painted = true;
            return false;
        }
    } mainWindow;
    qApp->installEventFilter(&mainWindow);
    std::optional<bool> drawnWhenAsked;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        if (box->text().contains("Repair it now?")) drawnWhenAsked = mainWindow.painted;
        userInput::click(box->button(QMessageBox::No));
    });
    user.start(1);
    dlg::enable(false);
    const auto testModeAgain = qScopeGuard([] { dlg::enable(true); });
    ASSERT_TRUE(startProgram());
    QElapsedTimer waited;
    waited.start();
    while (!drawnWhenAsked && !waited.hasExpired(10000)) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(drawnWhenAsked.has_value());
    EXPECT_TRUE(*drawnWhenAsked);
    EXPECT_EQ(platform::notWritten(folder.database()), platform::NotWritten::Damaged);
}

TEST_F(DamagedAtStartTest, NoShowsWhatCanBeReadAndWritesNothing) {
    for (const char* where : {"settings", "header", "schema"}) {
        SCOPED_TRACE(where);
        damage(where);
        dlg::clear();
        dlg::answer(platform::dialogs::Answer::No);
        ASSERT_TRUE(startProgram());
        awaitTheRepairQuestion();
        settle();
        EXPECT_EQ(dlg::texts(),
                  QStringList{repairQuestion(folder.database(), folder.file("almanor2002 (damaged 2026-12-14).mdb"))});
        EXPECT_EQ(platform::notWritten(folder.database()), platform::NotWritten::Damaged);
        // The tables are found where the page that lists them is lost.
        EXPECT_EQ(people(), 60);
        EXPECT_EQ(ProgramTest::option("Theme").toInt(), QString(where) == "settings" ? 0 : 3);
        kinfolio::stop();
        letGoOfTheFile();
        EXPECT_EQ(folder.databaseBytes(), damaged);
        platform::forgetNotWritten();
    }
}

}  // namespace

namespace {

// ---------------------------------------------------------------- a repair killed

// A repair killed at any moment of the salvage or of the repair leaves no
// copy of the address book in the folder for temporary files, and after the
// next start no file cut short under a "(damaged …)" name: what has such a
// name is the damaged file byte for byte.
class KilledRepairTest : public DamagedDatabaseTest {
protected:
    void SetUp() override {
        DamagedDatabaseTest::SetUp();
        environment = std::make_unique<EnvironmentScope>(std::initializer_list<std::pair<const char*, const char*>>{
            {"XDG_STATE_HOME", stateBytes.constData()}, {"TMPDIR", tempBytes.constData()}});
        prepareAsTheProgramLeavesIt();
        qint64 leaf = 0;
        folder.addPeopleWithNotes(4000, 400, {{"Gender", "Female"}});
        {
            auto db = folder.open();
            leaf = db->scalar("SELECT pageno FROM dbstat WHERE name = 'People' AND pagetype = 'leaf' ORDER BY pageno "
                              "LIMIT 1 OFFSET 200")
                       .toLongLong();
        }
        const qint64 size = pageSize();
        letGoOfTheFile();
        writeAt(folder.database(), (leaf - 1) * size, QByteArray(1, '\x7f'));
        damaged = folder.databaseBytes();
    }

    QStringList filesIn(const QString& path, const QString& pattern = "*") const {
        return QDir(path).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
    }

    QTemporaryDir state, temp;
    QByteArray stateBytes = QFile::encodeName(state.path()), tempBytes = QFile::encodeName(temp.path());
    std::unique_ptr<EnvironmentScope> environment;
    QByteArray damaged;
};

TEST_F(KilledRepairTest, AKillLeavesNoCopyBehindAndNoCutDamagedFile) {
    // How long a whole repair takes here: the kills fall within it.
    QElapsedTimer timer;
    timer.start();
    QProcess whole;
    whole.start(QStringLiteral(KINFOLIO_REPAIR_CHILD), {folder.database()});
    ASSERT_TRUE(whole.waitForFinished(60000));
    ASSERT_EQ(QString::fromUtf8(whole.readAllStandardOutput()), "repaired\n");
    const int took = int(timer.elapsed());
    for (const QString& kept : filesIn(folder.path(), "*(damaged*")) QFile::remove(folder.file(kept));
    QRandomGenerator random(42);
    for (int kill = 0; kill < 12; ++kill) {
        SCOPED_TRACE(kill);
        letGoOfTheFile();
        QFile::remove(folder.database());
        writeAt(folder.database(), 0, damaged);
        QProcess child;
        child.start(QStringLiteral(KINFOLIO_REPAIR_CHILD), {folder.database()});
        ASSERT_TRUE(child.waitForStarted());
        QThread::msleep(random.bounded(took + 1));
        child.kill();
        child.waitForFinished();
        EXPECT_EQ(filesIn(temp.path()), QStringList());
        // The next start removes what a kill cut short.
        ASSERT_TRUE(startProgram());
        kinfolio::stop();
        letGoOfTheFile();
        platform::forgetNotWritten();
        EXPECT_EQ(filesIn(folder.path(), "*.kinfolio-partial"), QStringList());
        // Each repair keeps the damaged file, once.
        EXPECT_LE(filesIn(folder.path(), "*(damaged*").size(), 1);
        for (const QString& kept : filesIn(folder.path(), "*(damaged*"))
            EXPECT_EQ(bytesOf(folder.file(kept)), damaged) << kept.toStdString();
        const QByteArray now = folder.databaseBytes();
        if (now != damaged) {
            EXPECT_EQ(folder.open()->scalar("PRAGMA integrity_check").toString(), "ok");
        }
        letGoOfTheFile();
    }
}

}  // namespace

namespace {

// ---------------------------------------------------------------- a page open across the repair

// The person editor opened on the damaged file, before the user repairs it
// from the menu: the editor opened after the repair saves to the repaired
// file, whatever the damage and the size.
class SaveAfterRepairTest : public DamagedDatabaseTest {
protected:
    enum class Damage { LeafGarbled, LeafZeroed, InteriorGarbled, IndexRootGarbled, PageCount };
    struct Case {
        const char* what;
        int people;
        Damage damage;
    };

    // A sound file of `people` people, made once for each size.
    void makeSound(int people) {
        if (soundOf.count(people)) return;
        letGoOfTheFile();
        QFile::remove(folder.database());
        writeAt(folder.database(), 0, delivered);
        platform::forgetNotWritten();
        prepareAsTheProgramLeavesIt();
        {
            auto db = folder.open();
            platform::Transaction t(*db);
            for (int i = 0; i < people; ++i)
                db->exec("INSERT INTO People (FirstName, LastName, Gender, Notes) VALUES (?, ?, 'Female', ?)",
                         {QStringLiteral("P%1").arg(i, 5, 10, QChar('0')), QStringLiteral("Lee%1").arg(i % 97),
                          QString(80, QChar('n'))});
            t.commit();
        }
        letGoOfTheFile();
        soundOf[people] = folder.databaseBytes();
    }

    qint64 pageOf(const QString& sql, const QVariantList& params = {}) {
        return folder.open()->scalar(sql, params).toLongLong();
    }

    void damage(const Case& c) {
        makeSound(c.people);
        letGoOfTheFile();
        QFile::remove(folder.database());
        writeAt(folder.database(), 0, soundOf[c.people]);
        platform::forgetNotWritten();
        const qint64 size = pageSize();
        const auto leafOf = [&](const char* name) {
            const QList<qint64> leaves = folder.leafPages(name);
            return leaves[leaves.size() / 2];
        };
        qint64 page = 0;
        QByteArray bytes;
        qint64 at = 0;
        switch (c.damage) {
        case Damage::LeafGarbled:
            page = leafOf("People");
            at = size / 3;
            bytes = randomBytes(size / 3, 48);
            break;
        case Damage::LeafZeroed:
            page = leafOf("People");
            bytes = QByteArray(size, '\0');
            break;
        case Damage::InteriorGarbled:
            page = pageOf("SELECT rootpage FROM sqlite_schema WHERE name = 'People'");
            bytes = randomBytes(size, 4803);
            break;
        case Damage::IndexRootGarbled:
            page = pageOf("SELECT rootpage FROM sqlite_schema WHERE name = 'PeopleByLastName'");
            bytes = randomBytes(size, 1200);
            break;
        case Damage::PageCount: {
            char count[4];
            qToBigEndian<quint32>(quint32(soundOf[c.people].size() / size / 3), count);
            letGoOfTheFile();
            writeAt(folder.database(), 28, QByteArray(count, 4));
            return;
        }
        }
        letGoOfTheFile();
        writeAt(folder.database(), (page - 1) * size + at, bytes);
    }

    void SetUp() override {
        DamagedDatabaseTest::SetUp();
        delivered = folder.databaseBytes();
    }

    QByteArray delivered;
    std::map<int, QByteArray> soundOf;
};

// The editor opened before the check of the file found the damage, and open
// while the file is repaired. The database commands are not offered while a
// page holds the file, so the repair is run as Compact database runs it.
// Both saves then land in the repaired file, with nothing said.
TEST_F(SaveAfterRepairTest, TheEditorOpenBeforeTheRepairSavesToTheRepairedFile) {
    const Case cases[] = {
        {"50,000 people, a People leaf partly garbled", 50000, Damage::LeafGarbled},
        {"50,000 people, the People interior page garbled", 50000, Damage::InteriorGarbled},
        {"50,000 people, a wrong page count", 50000, Damage::PageCount},
        {"3,000 people, a People leaf zeroed", 3000, Damage::LeafZeroed},
        {"3,000 people, the last-name index root garbled", 3000, Damage::IndexRootGarbled},
        {"3,000 people, a wrong page count", 3000, Damage::PageCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        damage(c);
        dlg::clear();
        dlg::answer(platform::dialogs::Answer::No);  // the start's offer to repair, where it meets the damage
        awaitCheckAtStart = false;
        platform::test::holdChecks(true);
        {
            const auto releaseCheck = qScopeGuard([] { platform::test::holdChecks(false); });
            ASSERT_TRUE(startProgram());
            openEditor();
            settle();
        }
        platform::finishBackgroundChecks();
        settle();
        EXPECT_FALSE(menu("mnuCompact")->isEnabled());
        dlg::clear();
        dlg::answer(platform::dialogs::Answer::Yes);
        shell::CompactDatabase();
        ASSERT_TRUE(dlg::texts().value(1).startsWith("End of compact")) << dlg::texts().join("|").toStdString();
        settle();
        dlg::clear();
        const int before = folder.open()->scalar("SELECT count(*) FROM People").toInt();
        for (const char* last : {"Quill", "Quince"}) {
            option(6);  // Add a new name
            type("txtFirst", "Nora");
            type("txtLast", last);
            auto* gender = editor().ctl<QComboBox>("cboSex");
            gender->setCurrentIndex(gender->findText("Female"));
            option(0);  // Finish
            settle();
            EXPECT_FALSE(editor().isAdding());
            if (editor().isAdding()) option(1);
        }
        EXPECT_EQ(dlg::texts(), QStringList());
        EXPECT_EQ(folder.open()->scalar("SELECT count(*) FROM People WHERE FirstName = 'Nora'").toInt(), 2);
        EXPECT_EQ(folder.open()->scalar("SELECT count(*) FROM People").toInt(), before + 2);
        // The editor walks the repaired file's people, the two saved last.
        ASSERT_NE(editor().rsPeople(), nullptr);
        EXPECT_EQ(editor().rsPeople()->RecordCount(), before + 2);
        kinfolio::stop();
        letGoOfTheFile();
        for (const QString& name : programFiles(folder.path()))
            if (name.contains("(damaged")) QFile::remove(folder.file(name));
    }
}

}  // namespace

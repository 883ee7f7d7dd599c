// The address book file stays a standard SQLite file: another SQLite tool can
// check and change it, a save cut short is rolled back as SQLite rolls it
// back, rows another program adds are simply there, and a file found damaged
// or gone takes no change.

#include "contacts/frmAlmanor.h"
#include "person_editor/frmNew.h"
#include "platform/widgets/controls.h"
#include "platform/data/database.h"
#include "platform/data/fileCheck.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "platform/widgets/lists.h"
#include "nameSorts.h"
#include "programfolder.h"
#include "shared/globals.h"
#include "shared/peopleOrder.h"
#include "shell/app.h"
#include "shell/frmIntro.h"
#include "heldWork.h"
#include "userInput.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <qpa/qwindowsysteminterface.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dlg = platform::dialogs::test;
namespace forms = platform::forms;

namespace {

// Names in several scripts, and letters outside A to Z that SQLite's own
// NOCASE does not fold.
const char* const kNames[][2] = {
    {"Anna", "Åberg"}, {"Örjan", "Ärlig"}, {"élise", "Dupré"}, {"Zoë", "zola"},     {"Jürgen", "Weiß"},
    {"Ayşe", "Ávila"}, {"Дмитрий", "Иванов"}, {"Ανδρέας", "Παπαδόπουλος"}, {"Bob", "adams"}, {"Ola", "ÖSTLUND"},
};

// A connection of another program: SQLite as shipped, with no collation of
// Kinfolio's.
class OtherProgram {
public:
    explicit OtherProgram(const QString& path) { sqlite3_open(QFile::encodeName(path).constData(), &m_db); }
    ~OtherProgram() { sqlite3_close(m_db); }
    int exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }
    QString firstRow(const char* sql) {
        sqlite3_stmt* st = nullptr;
        QString text;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return text;
    }
    sqlite3* handle() { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// A program that ordered NOCASE its own way (here the bytes backwards), as
// earlier versions ordered it in the locale's: the indexes it builds or adds
// to are in an order that is not SQLite's.
void compareNamesBackwards(sqlite3* db) {
    sqlite3_create_collation(db, "NOCASE", SQLITE_UTF8, nullptr, [](void*, int n1, const void* a, int n2, const void* b) {
        const int c = std::memcmp(a, b, size_t(std::min(n1, n2)));
        return c != 0 ? -c : n2 - n1;
    });
}


class DatabaseFileTest : public ProgramTest {
protected:
    static void letGoOfTheFile() { ASSERT_TRUE(platform::Database::closeAll()); }

    void addNames() {
        for (const auto& name : kNames) folder.addPerson(QString::fromUtf8(name[0]), QString::fromUtf8(name[1]));
    }
    // The names, with the indexes a start makes.
    void addNamesAsAStartLeavesThem() {
        addNames();
        {
            auto db = folder.open();
            shared::indexPeopleOrders(*db);
        }
        letGoOfTheFile();
    }
    // Runs SQL as a program that orders NOCASE its own way; the file is then
    // no longer sound for SQLite.
    void changeInAnotherOrder(const char* sql) {
        {
            OtherProgram other(folder.database());
            compareNamesBackwards(other.handle());
            ASSERT_EQ(other.exec(sql), SQLITE_OK);
        }
        ASSERT_NE(OtherProgram(folder.database()).firstRow("PRAGMA integrity_check"), "ok");
    }

    // The people as the program lists them, in last-name order, each with
    // its key; and as SQLite orders them through the names' collation.
    QList<qint64> listedKeys(QAbstractItemView* list) {
        QList<qint64> keys;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            keys << list->model()->index(r, 0).data(platform::KeyedRowsModel::KeyRole).toLongLong();
        return keys;
    }
    QList<qint64> keysInOrder(const char* order) {
        QList<qint64> keys;
        for (const QVariantList& row : folder.open()->rows(QStringLiteral("SELECT PeopleID FROM People ORDER BY %1")
                                                              .arg(QLatin1String(order))))
            keys << row[0].toLongLong();
        return keys;
    }

    QAbstractItemView* contactsList() {
        clickLabel(frmIntro().ctl<platform::Label>("lblOptions", 0));
        FrmAlmanor* page = forms::ifLoaded<FrmAlmanor>();
        if (!page) return nullptr;
        clickLabel(page->ctl<platform::Label>("lblNames", 1));  // last-name order
        return page->ctl<QAbstractItemView>("lstNames");
    }
    void backToMain() {
        if (auto* page = forms::ifLoaded<FrmAlmanor>()) clickLabel(page->ctl<platform::Label>("lblOptions", 0));
        settle();
    }

    // The user edits the person the editor opens on and finishes.
    void editCity(qint64 person, const QString& city) {
        gCurrentPeopleID = person;
        menu("mnuPersonal")->trigger();
        FrmNew& editor = *forms::ifLoaded<FrmNew>();
        const auto option = [&](int i) { clickLabel(editor.ctl<platform::Label>("lblOptions", i)); };
        option(7);  // Edit a record
        auto* box = editor.ctl<QLineEdit>("txtCity");
        userInput::focus(box);
        box->selectAll();
        userInput::type(box, city);
        option(5);  // Finish
        if (editor.isEditing()) option(4);  // Cancel what was refused
        settle();
    }
    QString cityOf(qint64 person) {
        return folder.open()->scalar("SELECT City FROM People WHERE PeopleID = ?", {person}).toString();
    }

    // People with notes long enough that a save of them all writes changed
    // pages into the file before it commits.
    void addLongNotes() {
        folder.addPeopleWithNotes(3000, 500);
        letGoOfTheFile();
    }
    static QString noteLengths(const QString& path) {
        return OtherProgram(path).firstRow("SELECT group_concat(length(Notes)) FROM People");
    }
    // A save killed after SQLite wrote changed pages into the file leaves a
    // hot journal beside it.
    void cutASaveShort() {
        QProcess shell;
        shell.start("sqlite3", {folder.database()});
        ASSERT_TRUE(shell.waitForStarted());
        shell.write("PRAGMA cache_size = 2; BEGIN; UPDATE People SET Notes = Notes || 'x'; SELECT 'updated';\n");
        while (!shell.readAllStandardOutput().contains("updated")) ASSERT_TRUE(shell.waitForReadyRead(10000));
        shell.kill();  // SIGKILL: no rollback, no clean-up
        shell.waitForFinished();
        ASSERT_TRUE(QFile::exists(folder.database() + "-journal"));
        ASSERT_NE(QFileInfo(folder.database() + "-journal").size(), 0);
    }
};

// A save killed after SQLite wrote changed pages into the file leaves a hot
// journal: the next start rolls it back as SQLite does and says nothing.
TEST_F(DatabaseFileTest, ASaveCutShortIsRolledBackAtTheNextStart) {
    addLongNotes();
    const QString before = noteLengths(folder.database());

    // Where the journal cannot be rolled back (the file cannot be written,
    // the folder takes no change, or the journal is not this user's to write
    // or remove), the start says why, naming the file, and writes nothing.
    // Once it can be, the next start rolls it back without a word.
    const QString journal = folder.database() + "-journal";
    struct Case {
        const char* what;
        std::function<bool()> make;  // false where this cannot be made here
        std::function<void()> undo;
    };
    std::unique_ptr<UnwritableDatabase> unwritable;
    const Case cases[] = {
        {"the file cannot be written",
         [&] {
             unwritable = std::make_unique<UnwritableDatabase>(folder.database(), Unwritable::File);
             return unwritable->applied();
         },
         [&] { unwritable.reset(); }},
        {"the folder takes no change", [&] { return setFolderImmutable(folder.path(), true); },
         [&] { setFolderImmutable(folder.path(), false); }},
        {"the journal is not this user's",
         [&] { return QProcess::execute("chattr", {"+i", journal}) == 0; },
         [&] { QProcess::execute("chattr", {"-i", journal}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cutASaveShort();
        const QByteArray cut = folder.databaseBytes();
        if (c.make()) {
            EXPECT_FALSE(startProgram());
            EXPECT_EQ(dlg::texts(), QStringList{QStringLiteral(
                                                    "The database file %1 was left in the middle of a save and can "
                                                    "be opened once it can be written. Kinfolio will close.")
                                                    .arg(folder.database())});
            EXPECT_TRUE(QFile::exists(journal));
            EXPECT_EQ(folder.databaseBytes(), cut);
            dlg::clear();
            c.undo();
        }
        ASSERT_TRUE(startProgram());
        settle();
        EXPECT_EQ(dlg::texts(), QStringList());
        kinfolio::stop();
        letGoOfTheFile();
        EXPECT_EQ(noteLengths(folder.database()), before);
        EXPECT_EQ(OtherProgram(folder.database()).firstRow("PRAGMA integrity_check"), "ok");
    }
}

// The start's check of a file, run as the user `nobody` in a process of its
// own: root writes through a folder's permissions, so what another user meets
// shows only there.
constexpr uid_t kNobody = 65534;
const QStringList kAsNobody{"--reuid=65534", "--regid=65534", "--clear-groups"};

QString startCheckAsNobody(const QString& path) {
    QProcess child;
    child.start("setpriv", kAsNobody + QStringList{QStringLiteral(KINFOLIO_START_CHECK_CHILD), path});
    EXPECT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    return QString::fromUtf8(child.readAllStandardOutput());
}

// A user whose file sits beside a journal they cannot roll back (the folder
// takes no change, or the journal is another user's) is told so, and the
// file is left as it is; once they can, the next start rolls it back.
TEST_F(DatabaseFileTest, AJournalAnotherUserCannotRollBackLeavesTheFileAsItIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the check as another user";
    if (QProcess::execute("setpriv", kAsNobody + QStringList{"true"}) != 0)
        GTEST_SKIP() << "setpriv cannot run a program as another user here";
    addLongNotes();
    const QString before = noteLengths(folder.database());
    cutASaveShort();
    const QByteArray cut = folder.databaseBytes();
    QFile cutJournal(folder.database() + "-journal");
    ASSERT_TRUE(cutJournal.open(QIODevice::ReadOnly));
    const QByteArray journalBytes = cutJournal.readAll();

    struct Case {
        const char* what;
        mode_t folderMode;  // the folder is root's
        uid_t journalOwner;
        mode_t journalMode;
    };
    const Case cases[] = {
        {"the folder takes no change", 0755, kNobody, 0666},
        {"the journal is another user's and read-only", 0777, 0, 0644},
        {"the journal is another user's and cannot be read", 0777, 0, 0600},
        {"the journal is another user's in a folder that keeps files to their owners", 01777, 0, 0666},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Under /tmp, which every user can reach.
        QTemporaryDir dir(QStringLiteral("/tmp/kinfolio-XXXXXX"));
        const QString file = dir.filePath("almanor2002.mdb");
        const QString journal = file + "-journal";
        const auto write = [](const QString& path, const QByteArray& bytes, uid_t owner, mode_t mode) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(bytes), bytes.size());
            f.close();
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, owner), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        };
        write(file, cut, kNobody, 0666);
        write(journal, journalBytes, c.journalOwner, c.journalMode);
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), c.folderMode), 0);

        EXPECT_EQ(startCheckAsNobody(file),
                  "was left in the middle of a save and can be opened once it can be written");
        QFile left(file);
        ASSERT_TRUE(left.open(QIODevice::ReadOnly));
        EXPECT_TRUE(left.readAll() == cut) << "the file was written";
        EXPECT_TRUE(QFile::exists(journal));

        // The folder and the journal become the user's.
        ASSERT_EQ(::chown(QFile::encodeName(dir.path()).constData(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(QFile::encodeName(journal).constData(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(journal).constData(), 0666), 0);
        EXPECT_EQ(startCheckAsNobody(file), "");
        EXPECT_FALSE(QFile::exists(journal));
        EXPECT_EQ(noteLengths(file), before);
        EXPECT_EQ(OtherProgram(file).firstRow("PRAGMA integrity_check"), "ok");
    }
}

// After the program has stored and listed names of every script, SQLite as
// shipped finds the file sound and changes and deletes any of them.
TEST_F(DatabaseFileTest, AnotherSqliteToolFindsTheFileSoundAndChangesIt) {
    ASSERT_TRUE(startProgram());
    addNames();
    QAbstractItemView* names = contactsList();
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(listedKeys(names), keysInOrder(kLastNameSort));
    backToMain();
    menu("mnuPersonal")->trigger();
    menu("mnuAnn")->trigger();
    kinfolio::stop();
    letGoOfTheFile();

    OtherProgram other(folder.database());
    EXPECT_EQ(other.firstRow("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(other.exec("UPDATE People SET LastName = 'Åkesson' WHERE LastName = 'Åberg'"), SQLITE_OK);
    EXPECT_EQ(other.exec("DELETE FROM People WHERE LastName = 'Ärlig'"), SQLITE_OK);
    EXPECT_EQ(other.firstRow("PRAGMA integrity_check"), "ok");
}

// Another program adds, renames and deletes people while Kinfolio runs:
// nothing is said, the next list shows them in order, and they can be edited.
TEST_F(DatabaseFileTest, RowsAnotherProgramChangesWhileTheProgramRunsAreSimplyThere) {
    LocaleScope swedish("sv_SE");
    addNames();
    ASSERT_TRUE(startProgram());
    ASSERT_NE(contactsList(), nullptr);
    backToMain();
    {
        OtherProgram other(folder.database());
        ASSERT_EQ(other.exec("INSERT INTO People (FirstName, LastName, Gender) VALUES ('Åsa', 'Öberg', 'Female'), "
                             "('ebba', 'ÉCLAIR', 'Female'), ('Kim', 'aaron', 'Male');"
                             "UPDATE People SET LastName = 'Zeta' WHERE LastName = 'adams';"
                             "DELETE FROM People WHERE LastName = 'Dupré';"),
                  SQLITE_OK);
    }
    QAbstractItemView* names = contactsList();
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(listedKeys(names), keysInOrder(kLastNameSort));
    backToMain();
    const qint64 added = folder.open()->scalar("SELECT PeopleID FROM People WHERE LastName = 'ÉCLAIR'").toLongLong();
    editCity(added, "Lund");
    EXPECT_EQ(cityOf(added), "Lund");
    EXPECT_EQ(dlg::texts(), QStringList());
    EXPECT_EQ(OtherProgram(folder.database()).firstRow("PRAGMA integrity_check"), "ok");
}

// A file an earlier version left with its name indexes in the locale's order
// (with its record of that order) and everyone in it.
class OldOrderTest : public DatabaseFileTest {
protected:
    void SetUp() override {
        DatabaseFileTest::SetUp();
        addNamesAsAStartLeavesThem();
        changeInAnotherOrder("REINDEX; CREATE TABLE NameOrder (Locale TEXT, CollatorVersion TEXT);"
                             "INSERT INTO NameOrder VALUES ('en-US', '153.112')");
        everyone = keysInOrder(kLastNameSort);
    }
    QList<qint64> everyone;
};

TEST_F(OldOrderTest, IsPutBackToSqlitesOrderOnce) {
    ASSERT_TRUE(startProgram());
    settle();
    EXPECT_EQ(dlg::texts(), QStringList());
    QAbstractItemView* names = contactsList();
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(listedKeys(names), everyone);
    kinfolio::stop();
    {
        OtherProgram other(folder.database());
        EXPECT_EQ(other.firstRow("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(other.firstRow("SELECT count(*) FROM sqlite_schema WHERE name = 'NameOrder'"), "0");
    }
    const quint32 writes = folder.databaseWrites();
    ASSERT_TRUE(startProgram());
    kinfolio::stop();
    EXPECT_EQ(folder.databaseWrites(), writes);
}

// A file that cannot take its indexes rebuilt (it cannot be written, another
// program holds a read on it, or the disk is full) is read without trusting
// them: everyone is listed, it is said once that the file cannot be written,
// nothing calls it damaged, and nothing is written to it.
TEST_F(OldOrderTest, ThatCannotBeWrittenIsReadWithoutItsIndexesAndLeftAsItWas) {
    enum class Why { Unwritable, Held, Full };
    for (const Why why : {Why::Unwritable, Why::Held, Why::Full}) {
        SCOPED_TRACE(int(why));
        const QByteArray before = folder.databaseBytes();
        std::unique_ptr<UnwritableDatabase> unwritable;
        std::unique_ptr<OtherProgram> reader;
        if (why == Why::Unwritable) {
            unwritable = std::make_unique<UnwritableDatabase>(folder.database(), Unwritable::File);
            if (!unwritable->applied()) continue;
        }
        if (why == Why::Held) {
            reader = std::make_unique<OtherProgram>(folder.database());
            ASSERT_EQ(reader->exec("BEGIN; SELECT count(*) FROM People;"), SQLITE_OK);
        }
        dlg::clear();
        {
            std::unique_ptr<FileSizeLimit> full;
            if (why == Why::Full) full = std::make_unique<FileSizeLimit>(512);
            ASSERT_TRUE(startProgram());
        }
        settle();
        QAbstractItemView* names = contactsList();
        ASSERT_NE(names, nullptr);
        EXPECT_EQ(listedKeys(names), everyone);
        settle();
        EXPECT_EQ(dlg::texts(), QStringList{cannotBeWrittenMessage(folder.database())});
        kinfolio::stop();
        reader.reset();
        unwritable.reset();
        EXPECT_EQ(folder.databaseBytes(), before);
    }
}

// Another program's read holds up the rebuild: the start waits for it once,
// about a second in all, then goes on without it.
TEST_F(OldOrderTest, HeldByAnotherProgramsReadTheStartWaitsForItOnce) {
    {
        // More than SQLite's page cache holds: the rebuild writes pages out before its end.
        OtherProgram more(folder.database());
        ASSERT_EQ(more.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                            "INSERT INTO People (FirstName, LastName, Notes) "
                            "SELECT 'F' || i, printf('L%06d', i), hex(randomblob(200)) FROM n"),
                  SQLITE_OK);
    }
    OtherProgram reader(folder.database());
    ASSERT_EQ(reader.exec("BEGIN; SELECT count(*) FROM People;"), SQLITE_OK);
    QElapsedTimer waited;
    waited.start();
    ASSERT_TRUE(startProgram());
    EXPECT_LT(waited.elapsed(), 1900);
    EXPECT_GE(waited.elapsed(), 900);
}

// The file is taken away while the program runs, or something that is not a
// database takes its place: a save and the contacts page say so, naming the
// file, and nothing is written in its place.
TEST_F(DatabaseFileTest, AFileGoneMidRunIsSaidBySavesAndPages) {
    addNames();
    struct Case {
        const char* what;
        std::function<void(const QString&)> replace;
        const char* said;
    };
    const Case cases[] = {
        {"a folder", [](const QString& path) { QDir().mkdir(path); }, "is not a database"},
        {"a fifo", [](const QString& path) { ::mkfifo(QFile::encodeName(path).constData(), 0600); }, "is not a database"},
        {"nothing", [](const QString&) {}, "could not be found"},
        {"a text file",
         [](const QString& path) {
             QFile text(path);
             ASSERT_TRUE(text.open(QIODevice::WriteOnly));
             text.write(QByteArray(4096, 'x'));
         },
         "is not a database"},
    };
    const QString kept = folder.file("kept.mdb");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QFile::copy(folder.database(), kept));
        ASSERT_TRUE(startProgram());
        settle();
        ASSERT_TRUE(QFile::remove(folder.database()));
        c.replace(folder.database());
        const QString gone = QStringLiteral("The database file %1 %2.").arg(folder.database(), c.said);
        const QString notSaved = QStringLiteral(" Your change was not saved.");
        dlg::clear();
        menu("mnuTheme(2)")->trigger();
        settle();
        EXPECT_EQ(dlg::texts(), QStringList{gone + notSaved});
        dlg::clear();
        clickLabel(frmIntro().ctl<platform::Label>("lblOptions", 0));
        settle();
        EXPECT_EQ(dlg::texts().value(0), gone) << dlg::texts().join("|").toStdString();
        kinfolio::stop();
        platform::Database::closeAll();
        QFileInfo now(folder.database());
        if (now.isDir())
            QDir(folder.database()).removeRecursively();
        else if (now.exists() || now.isSymLink() || ::access(QFile::encodeName(folder.database()).constData(), F_OK) == 0)
            ::unlink(QFile::encodeName(folder.database()).constData());
        EXPECT_FALSE(QFileInfo::exists(folder.database() + "-journal"));
        ASSERT_TRUE(QFile::rename(kept, folder.database()));
    }
}

// The whole file is checked once the window shows: a change made meanwhile
// waits with the window's events going on and the pointer showing the wait,
// then is stored.
TEST_F(DatabaseFileTest, AChangeWaitsForTheCheckWithoutStoppingTheWindow) {
    auto db = folder.open();
    OtherProgram other(folder.database());
    ASSERT_EQ(other.exec("BEGIN EXCLUSIVE"), SQLITE_OK);  // the check cannot read until it ends
    bool ranMeanwhile = false;
    bool pointerWaited = false;
    QTimer::singleShot(100, [&] {
        ranMeanwhile = true;
        const QCursor* pointer = QGuiApplication::overrideCursor();
        pointerWaited = pointer && pointer->shape() == Qt::WaitCursor;
        other.exec("COMMIT");
    });
    platform::checkInBackground(folder.database());
    db->exec("UPDATE Options SET Theme = 3");
    EXPECT_TRUE(ranMeanwhile);
    EXPECT_TRUE(pointerWaited);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(folder.open()->scalar("SELECT Theme FROM Options").toInt(), 3);
}

// Keys and clicks the window system queues while a change waits for the
// check wait with it: they reach the window once the change is stored, so a
// click cannot start a second change, or close a page, in the middle of one.
TEST_F(DatabaseFileTest, InputWaitsUntilTheChangeWaitingForTheCheckIsDone) {
    QWidget window;
    auto* box = new QLineEdit(&window);
    auto* button = new QPushButton(QStringLiteral("OK"), &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(box);
    layout->addWidget(button);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    userInput::focus(box);
    QStringList handled;
    QObject::connect(box, &QLineEdit::textEdited, [&] { handled << "key"; });
    QObject::connect(button, &QPushButton::clicked, [&] { handled << "click"; });

    auto db = folder.open();
    platform::test::holdChecks(true);
    const auto releaseCheck = qScopeGuard([] { platform::test::holdChecks(false); });
    // Both fire in the change's wait: the input is queued first, and the
    // check goes on long after the window had every chance to take it.
    QTimer::singleShot(0, [&] {
        QWindow* queue = window.windowHandle();
        using Queued = QWindowSystemInterface::AsynchronousDelivery;
        QWindowSystemInterface::handleKeyEvent<Queued>(queue, QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
        QWindowSystemInterface::handleKeyEvent<Queued>(queue, QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x");
        const QPointF at = button->mapTo(&window, button->rect().center());
        const QPointF global = window.mapToGlobal(at);
        QWindowSystemInterface::handleMouseEvent<Queued>(queue, at, global, Qt::LeftButton, Qt::LeftButton,
                                                         QEvent::MouseButtonPress);
        QWindowSystemInterface::handleMouseEvent<Queued>(queue, at, global, Qt::NoButton, Qt::LeftButton,
                                                         QEvent::MouseButtonRelease);
    });
    QTimer::singleShot(200, [] { platform::test::holdChecks(false); });
    platform::checkInBackground(folder.database());
    db->exec("UPDATE Options SET Theme = 3");
    handled << "change done";

    EXPECT_TRUE(QTest::qWaitFor([&] { return handled.size() >= 3; }, 5000));
    EXPECT_EQ(handled, QStringList({"change done", "key", "click"}));
    EXPECT_EQ(box->text(), "x");
    EXPECT_EQ(folder.open()->scalar("SELECT Theme FROM Options").toInt(), 3);
}

// Damage found: no connection writes, whether it was open before, waiting in
// the pool or opened after, in a transaction or not, and a change made while
// the check runs waits for it and is refused.
TEST_F(DatabaseFileTest, NoConnectionWritesToAFileFoundDamaged) {
    addNames();
    QList<qint64> leaves;
    {
        auto db = folder.open();
        platform::Transaction seeding(*db);
        for (int i = 0; i < 100; ++i)
            db->exec("INSERT INTO Reminders (Date, Event, Month, Notes) VALUES ('2026-12-20', 'Event', 'December', ?)",
                     {QString(300, QChar('n'))});
        seeding.commit();
        for (const QVariantList& row :
             db->rows("SELECT pageno FROM dbstat WHERE name = 'Reminders' AND pagetype = 'leaf' ORDER BY pageno"))
            leaves << row[0].toLongLong();
    }
    ASSERT_GT(leaves.size(), 2);
    const qint64 pageSize = folder.open()->scalar("PRAGMA page_size").toLongLong();
    letGoOfTheFile();
    {
        // One page of events no longer reads as SQLite wrote it: its kind
        // becomes one no page has.
        QFile file(folder.database());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek((leaves[1] - 1) * pageSize));
        ASSERT_EQ(file.write(QByteArray(1, '\x7f')), 1);
    }
    const QByteArray damaged = folder.databaseBytes();
    platform::forgetNotWritten();
    auto before = folder.open();                     // open when the damage is found
    folder.open();                                   // given back: waits in the pool
    before->scalar("SELECT count(*) FROM People");
    platform::checkInBackground(folder.database());
    const auto refused = [&](const std::function<void()>& change) {
        try {
            change();
        } catch (const platform::ReadOnlyError& e) {
            return e.reason() == platform::NotWritten::Damaged;
        } catch (...) {
        }
        return false;
    };
    // A single change outside a transaction, while the check runs.
    EXPECT_TRUE(refused([&] { before->exec("UPDATE Options SET Theme = 4"); }));
    EXPECT_TRUE(refused([&] { folder.open()->exec("UPDATE Options SET Theme = 4"); }));
    EXPECT_TRUE(refused([&] {
        auto later = folder.open();
        platform::Transaction change(*later);
        later->exec("DELETE FROM People");
        change.commit();
    }));
    EXPECT_NE(sqlite3_exec(before->handle(), "DELETE FROM People", nullptr, nullptr, nullptr), SQLITE_OK);
    before.reset();
    letGoOfTheFile();
    EXPECT_EQ(folder.databaseBytes(), damaged);
    platform::forgetNotWritten();
}

// An index out of step with its table is rebuilt from the table: nothing is
// said and every page lists everyone.
TEST_F(DatabaseFileTest, AnIndexOutOfStepIsRebuiltAndEveryoneIsListed) {
    addNamesAsAStartLeavesThem();
    changeInAnotherOrder("INSERT INTO People (FirstName, LastName, Gender) VALUES ('Eva', 'Ek', 'Female'), "
                         "('Åke', 'Öst', 'Male')");
    const QList<qint64> everyone = keysInOrder(kLastNameSort);
    ASSERT_TRUE(startProgram());
    settle();
    EXPECT_EQ(dlg::texts(), QStringList());
    EXPECT_EQ(OtherProgram(folder.database()).firstRow("PRAGMA integrity_check"), "ok");
    QAbstractItemView* names = contactsList();
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(listedKeys(names), everyone);
}

// The database file removed, or replaced by what is not a database, while
// the program runs: a page and a save say so, naming the file, and nothing
// is written anywhere.
TEST_F(DatabaseFileTest, AFileGoneWhileTheProgramRunsIsSaidAndNothingIsWritten) {
    addNames();
    const qint64 person = folder.open()->scalar("SELECT min(PeopleID) FROM People").toLongLong();
    struct Case {
        const char* what;
        const char* why;
        std::function<void(const QString&)> replace;
    };
    const Case cases[] = {
        {"removed", "could not be found", [](const QString&) {}},
        {"a folder", "is not a database", [](const QString& path) { QDir().mkdir(path); }},
        {"a fifo", "is not a database", [](const QString& path) { ::mkfifo(QFile::encodeName(path).constData(), 0600); }},
    };
    const QString away = folder.file("away.mdb");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startProgram());
        gCurrentPeopleID = person;
        menu("mnuPersonal")->trigger();
        const QByteArray before = folder.databaseBytes();
        ASSERT_TRUE(QFile::rename(folder.database(), away));
        c.replace(folder.database());
        dlg::clear();
        FrmNew& editor = *forms::ifLoaded<FrmNew>();
        clickLabel(editor.ctl<platform::Label>("lblOptions", 7));  // Edit a record
        auto* box = editor.ctl<QLineEdit>("txtCity");
        userInput::focus(box);
        userInput::type(box, "Elsewhere");
        clickLabel(editor.ctl<platform::Label>("lblOptions", 5));  // Finish
        const QString gone = QStringLiteral("The database file %1 %2.").arg(folder.database(), QLatin1String(c.why));
        EXPECT_EQ(dlg::texts(), QStringList{gone + QStringLiteral(" Your change was not saved.")});
        if (editor.isEditing()) clickLabel(editor.ctl<platform::Label>("lblOptions", 4));
        clickLabel(editor.ctl<platform::Label>("lblOptions", 2));
        settle();
        dlg::clear();
        QAbstractItemView* names = contactsList();
        EXPECT_EQ(dlg::texts().value(0), gone);
        EXPECT_TRUE(!names || names->model()->rowCount() == 0);
        kinfolio::stop();
        QDir().rmdir(folder.database());
        QFile::remove(folder.database());
        ASSERT_TRUE(QFile::rename(away, folder.database()));
        EXPECT_EQ(folder.databaseBytes(), before);
    }
}

}  // namespace

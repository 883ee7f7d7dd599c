/*
 * Builds the program folder for tests and the fixture that runs the program on it.
 * TempProgramFolder creates the database from the schema, copies the built program's files into a
 * temporary directory, and seeds rows through fresh connections from open(). Its counter and
 * damage helpers read or write the file's bytes directly; damagePage() and setWriteVersion() close
 * the program's connections first. ReadOnlyFile, setFolderImmutable and UnwritableDatabase make
 * the file or its folder unwritable until undone, and applied() checks the effect. ProgramTest
 * installs recording backends and a fixed clock in SetUp, starts the program in startProgram(),
 * and undoes these in TearDown.
 */
#include "programfolder.h"

#include "platform/core/clock.h"
#include "platform/data/database.h"
#include "platform/data/fileBeside.h"
#include "platform/data/fileCheck.h"
#include "platform/desktop/desktop.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "platform/widgets/listFilling.h"
#include "platform/print/printer.h"
#include "platform/sound/sound.h"
#include "platform/desktop/system.h"
#include "shell/app.h"
#include "userInput.h"
#include "shell/mdiAlmanor.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QProcess>
#include <QtEndian>
#include <QTest>
#include <iterator>
#include <sqlite3.h>

// Throws when the schema file cannot be read or the database cannot be created.
TempProgramFolder::TempProgramFolder() {
    QFile schema(KINFOLIO_SCHEMA);
    if (!schema.open(QIODevice::ReadOnly)) throw std::runtime_error("no schema");
    QString error;
    if (!platform::createDatabase(database(), QString::fromUtf8(schema.readAll()), &error))
        throw std::runtime_error(error.toStdString());
    QFile::copy(QStringLiteral(KINFOLIO_PROGRAM_DIR "/animp.ico"), file("animp.ico"));
    QFile::copy(QStringLiteral(KINFOLIO_PROGRAM_DIR "/months.txt"), file("months.txt"));
    QFile::copy(QStringLiteral(KINFOLIO_PROGRAM_DIR "/hand.cur"), file("hand.cur"));
    QDir(path()).mkpath("AnnPics");
    QFile::copy(QStringLiteral(KINFOLIO_PROGRAM_DIR "/reminders.txt"), file("reminders.txt"));
    copyBuiltFolder("help");
    copyBuiltFolder("themes");
    copyBuiltFolder("notices");
}

// Permissions alone stop a normal user. If the file still opens for writing, as it does for root,
// chattr +i is tried, and m_immutable records whether it worked so the destructor undoes only what
// was done.
ReadOnlyFile::ReadOnlyFile(const QString& path) : m_path(path) {
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    if (QFile(path).open(QIODevice::ReadWrite)) m_immutable = QProcess::execute("chattr", {"+i", path}) == 0;
}

// The flag is cleared before the permissions change, because an immutable file's mode cannot be
// changed. The file ends up readable and writable by its owner only.
ReadOnlyFile::~ReadOnlyFile() {
    if (m_immutable) QProcess::execute("chattr", {"-i", m_path});
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
}

// Tests the effect rather than the steps: true when opening for writing now fails.
bool ReadOnlyFile::applied() const { return !QFile(m_path).open(QIODevice::ReadWrite); }

// Checks the effect by creating a probe file and removing it again. True means the effect matches
// the request: immutable with no probe added, or mutable with the probe added.
bool setFolderImmutable(const QString& path, bool immutable) {
    if (QProcess::execute("chattr", {immutable ? "+i" : "-i", path}) != 0) return false;
    QFile probe(QDir(path).filePath("probe"));
    const bool added = probe.open(QIODevice::WriteOnly);
    if (added) probe.remove();
    return added != immutable;
}

// The empty string covers a value outside the enum's three cases.
const char* describe(Unwritable how) {
    switch (how) {
    case Unwritable::File:
        return "the file cannot be opened for writing";
    case Unwritable::Header:
        return "the file's header marks it read-only";
    case Unwritable::Folder:
        return "the folder takes no journal";
    }
    return "";
}

namespace {

// Byte 18 of the header is the version of the file format a writer needs:
// SQLite reads a file whose writers need more than 2 but does not write it.
// The change counter is stepped, as any writer of the file steps it, and the
// program's connections are closed, so that none goes on from what it read
// before.
void setWriteVersion(const QString& path, char version) {
    // In the SQLite file format, offsets 24 and 92 hold the change counter and the
    // version-valid-for number. Both get the same stepped value so the header stays consistent.
    platform::Database::closeAll();
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(18)) return;
    file.write(&version, 1);
    file.seek(24);
    const quint32 counter = qFromBigEndian<quint32>(file.read(4).constData()) + 1;
    char bytes[4];
    qToBigEndian(counter, bytes);
    file.seek(24);
    file.write(bytes, 4);
    file.seek(92);
    file.write(bytes, 4);
}

// Changes the folder that holds the file, not the file. Owner and group keep read and search
// access, only the owner gets write when writable, and others get nothing.
void setFolderWritable(const QString& path, bool writable) {
    QFile::Permissions p = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;
    if (writable) p |= QFile::WriteOwner;
    QFile::setPermissions(QFileInfo(path).absolutePath(), p);
}

}  // namespace

UnwritableDatabase::UnwritableDatabase(const QString& path, Unwritable how) : m_path(path), m_how(how) {
    make(true);
}

UnwritableDatabase::~UnwritableDatabase() { make(false); }

void UnwritableDatabase::make(bool unwritable) {
    switch (m_how) {
    case Unwritable::File:
        if (unwritable)
            m_file = std::make_unique<ReadOnlyFile>(m_path);
        else
            m_file.reset();
        break;
    case Unwritable::Header:
        // The value 3 makes SQLite refuse writes, and 1 is written back on undo.
        setWriteVersion(m_path, unwritable ? 3 : 1);
        break;
    case Unwritable::Folder:
        setFolderWritable(m_path, !unwritable);
        break;
    }
}

// SQLite itself is asked: a change begun on the file is refused.
bool UnwritableDatabase::applied() const {
    // The extended result code is masked with 0xff to get its primary code, so any read-only or
    // cannot-open variant counts.
    sqlite3* db = nullptr;
    sqlite3_open_v2(m_path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE; CREATE TABLE Probe (x); ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return (rc & 0xff) == SQLITE_READONLY || (rc & 0xff) == SQLITE_CANTOPEN;
}

// Reads the big-endian change counter at offset 24 of the header. It gives 0 when the file cannot
// be read or is shorter than 28 bytes.
quint32 TempProgramFolder::databaseWrites() const {
    QFile file(database());
    if (!file.open(QIODevice::ReadOnly) || !file.seek(24)) return 0;
    const QByteArray counter = file.read(4);
    return counter.size() == 4 ? qFromBigEndian<quint32>(counter.constData()) : 0;
}

QByteArray TempProgramFolder::databaseBytes() const {
    QFile file(database());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<qint64> TempProgramFolder::leafPages(const QString& name) const {
    QList<qint64> pages;
    for (const QVariantList& row :
         open()->rows("SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' ORDER BY pageno", {name}))
        pages << row[0].toLongLong();
    return pages;
}

// More than 4 leaves are required so the middle one has neighbours on both sides. With 9 leaves,
// index 4 is damaged.
bool TempProgramFolder::damageALeafOfManyPeople(const QVariantMap& more) const {
    QVariantMap columns = more;
    if (!columns.contains("Gender")) columns.insert("Gender", "Female");
    addPeopleWithNotes(300, 100, columns);
    const QList<qint64> leaves = leafPages("People");
    return leaves.size() > 4 && damagePage(leaves[leaves.size() / 2]);
}

bool TempProgramFolder::damagePage(qint64 page) const {
    // The page size is read while a connection is still open. Pages count from 1, so with
    // 4096-byte pages, page 5 starts at byte 16384.
    const qint64 size = open()->scalar("PRAGMA page_size").toLongLong();
    if (!platform::Database::closeAll()) return false;
    platform::Database::closeIdle();
    QFile file(database());
    return file.open(QIODevice::ReadWrite) && file.seek((page - 1) * size) && file.write(QByteArray(1, '\x7f')) == 1;
}

void TempProgramFolder::copyBuiltFolder(const QString& name) {
    const QDir built(QStringLiteral(KINFOLIO_PROGRAM_DIR "/") + name);
    QDir(path()).mkpath(name);
    for (const QString& f : built.entryList(QDir::Files)) QFile::copy(built.filePath(f), file(name + "/" + f));
}

std::unique_ptr<platform::Database> TempProgramFolder::open() const {
    return std::make_unique<platform::Database>(database());
}

// QVariantMap keeps its keys sorted, and keys() and values() come in the same order, so each ?
// meets its column. The column names are put into the SQL text as given.
qint64 TempProgramFolder::addPerson(const QVariant& first, const QVariant& last, QVariantMap more) const {
    more.insert("FirstName", first);
    more.insert("LastName", last);
    if (!more.contains("Gender")) more.insert("Gender", "Female");
    QStringList marks;
    for (int i = 0; i < more.size(); ++i) marks << "?";
    auto db = open();
    db->exec(QStringLiteral("INSERT INTO People (%1) VALUES (%2)").arg(more.keys().join(", "), marks.join(", ")),
             more.values());
    return db->lastInsertId();
}

// The given columns are overridden for LastName, Notes and FirstName. FirstName gets a null
// placeholder so its index in the sorted map can be found, and that slot is then replaced per row.
// With digits 3, row 7 is "P007"; with 0, it is "P7". The whole batch is one transaction committed
// at the end.
void TempProgramFolder::addPeopleWithNotes(int count, int noteLength, const QVariantMap& more, int digits) const {
    QVariantMap columns = more;
    columns.insert("LastName", "Lee");
    columns.insert("Notes", QString(noteLength, QChar('n')));
    columns.insert("FirstName", QVariant());
    const QString insert = QStringLiteral("INSERT INTO People (%1) VALUES (?%2)")
                               .arg(columns.keys().join(", "), QStringLiteral(", ?").repeated(columns.size() - 1));
    // Works because values() follows the map's key order, so this index is FirstName's slot in
    // values.
    const auto first = std::distance(columns.begin(), columns.find("FirstName"));
    auto db = open();
    platform::Transaction t(*db);
    QVariantList values = columns.values();
    for (int i = 0; i < count; ++i) {
        values[first] = QStringLiteral("P%1").arg(i, digits, 10, QChar('0'));
        db->exec(insert, values);
    }
    t.commit();
}

// The recursive CTE counts from 1 to count. Odd numbers are Female and even numbers are Male.
void TempProgramFolder::addPeople(int count) const {
    open()->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                 "INSERT INTO People (FirstName, LastName, Gender) "
                 "SELECT 'Person ' || i, 'Family ' || i, CASE i % 2 WHEN 0 THEN 'Male' ELSE 'Female' END FROM n",
                 {count});
}

// The recording backends are handed over to the platform, and only raw pointers are kept for the
// test to read. The lock file is put in the temporary folder so it is apart from any real
// instance.
void ProgramTest::SetUp() {
    platform::test::fillListsAtOnce(true);
    kinfolio::showTheWaitForTheCheck();
    platform::dialogs::test::enable();
    platform::desktop::test::enable();
    platform::clock::set(now);
    auto channel = std::make_unique<platform::RecordingSoundChannel>();
    sound = channel.get();
    platform::setSoundChannel(std::move(channel));
    auto printer = std::make_unique<platform::RecordingPrinterBackend>();
    printed = printer.get();
    platform::setPrinterBackend(std::move(printer));
    platform::setScreenWidthOverride(1024);
    lockPath = folder.file("instance.lock");
}

void ProgramTest::TearDown() {
    kinfolio::stop();
    platform::clock::reset();
    platform::setScreenWidthOverride(0);
    platform::dialogs::test::enable(false);
    platform::desktop::test::enable(false);
}

bool ProgramTest::startProgram() {
    // The clock and the list-filling mode are set again here because a test may change now or
    // awaitListsAtOnce after SetUp.
    platform::clock::set(now);
    platform::test::fillListsAtOnce(awaitListsAtOnce);
    const bool started = kinfolio::start(folder.path(), kinfolio::StartOptions{lockPath});
    if (awaitCheckAtStart) platform::finishBackgroundChecks();
    return started;
}

void ProgramTest::settle() {
    // Deferred deletes are sent explicitly, because processEvents() alone does not run them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Polls for up to 10 s. Each round processes events for at most 5 ms and sleeps 1 ms, until no
// ListFilling child of any top-level window is still filling.
void ProgramTest::awaitLists() {
    const auto filling = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (const platform::ListFilling* list : top->findChildren<platform::ListFilling*>())
                if (list->filling()) return true;
        return false;
    };
    QElapsedTimer waited;
    waited.start();
    while (filling() && waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    EXPECT_FALSE(filling()) << "a list was not filled within 10 s";
}

// The field name is put into the SQL text as given, and the scalar comes from the first row of
// Options.
QVariant ProgramTest::option(const QString& field) {
    return folder.open()->scalar(QStringLiteral("SELECT %1 FROM Options").arg(field));
}

void ProgramTest::setOption(const QString& field, const QVariant& value) {
    folder.open()->exec(QStringLiteral("UPDATE Options SET %1 = ?").arg(field), {value});
}

// Null when the main window is not loaded.
QAction* ProgramTest::menu(const QString& name) {
    auto* main = platform::forms::ifLoaded<MdiAlmanor>();
    return main ? main->menuItem(name) : nullptr;
}

// The point (2, 2) lies just inside the widget's top-left corner.
void ProgramTest::clickLabel(QWidget* label) { userInput::click(label, QPoint(2, 2)); }

void ProgramTest::moveMouseOver(QWidget* w) { userInput::moveOver(w, QPoint(2, 2)); }

// Hidden and system files are listed too. The result holds file names, not paths.
QStringList partialsOf(const QString& target) {
    const QDir folder = QFileInfo(target).dir();
    QStringList found;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (platform::isPartialOf(folder.filePath(name), target)) found << name;
    return found;
}

#pragma once
// A fresh program folder in a temporary directory, and a fixture that runs
// the whole program on it with the clock set, the dialogs answered by the
// test, sounds and printouts recorded and the instance lock kept apart.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <ostream>
#include <QTemporaryDir>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <csignal>
#include <memory>
#include <utility>
#include <vector>
#include <sys/resource.h>

namespace platform {
class Database;
class RecordingPrinterBackend;
class RecordingSoundChannel;
class Window;
}  // namespace platform
class QAction;
class QWidget;

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join("|").toStdString() << ']'; }

// While it lives, no file of this process can grow past `bytes`: a write
// beyond fails part-way (EFBIG), as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_previous{};
    void (*m_signal)(int) = nullptr;
};

// While it lives, each variable named has the value given, or is unset where
// the value is null.
class EnvironmentScope {
public:
    explicit EnvironmentScope(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [name, value] : values) {
            m_previous.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
            if (value)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }
    ~EnvironmentScope() {
        for (const Previous& p : m_previous) {
            if (p.set)
                qputenv(p.name, p.value);
            else
                qunsetenv(p.name);
        }
    }

private:
    struct Previous {
        const char* name;
        bool set;
        QByteArray value;
    };
    std::vector<Previous> m_previous;
};

// While it lives, the user's state folder (where a file written beside its
// target keeps its record) is a temporary one.
class TemporaryStateFolder {
public:
    TemporaryStateFolder() : m_scope({{"XDG_STATE_HOME", m_bytes.constData()}}) {}
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_bytes = QFile::encodeName(m_dir.path());
    EnvironmentScope m_scope;
};

// While it lives, the user's Pictures folder (as the desktop's user-dirs.dirs
// names it) is a temporary folder of its own.
class TemporaryPicturesFolder {
public:
    TemporaryPicturesFolder() {
        QDir(m_config.path()).mkdir(QStringLiteral("Pictures here"));
        QFile dirs(m_config.filePath(QStringLiteral("user-dirs.dirs")));
        if (dirs.open(QIODevice::WriteOnly))
            dirs.write("XDG_PICTURES_DIR=\"" + QFile::encodeName(path()) + "\"\n");
    }
    QString path() const { return m_config.filePath(QStringLiteral("Pictures here")); }

private:
    QTemporaryDir m_config;
    QByteArray m_bytes = QFile::encodeName(m_config.path());
    EnvironmentScope m_scope{{"XDG_CONFIG_HOME", m_bytes.constData()}};
};

// The temporary files of writes to the target (a backup, an export, a file
// kept current) found beside it: what a write cut short left there.
QStringList partialsOf(const QString& target);

// While it lives, the program's default locale is the one named, and so is
// the collation locale (through LC_ALL, as the C library takes it).
class LocaleScope {
public:
    explicit LocaleScope(const char* name) : m_previous(QLocale()), m_collation({{"LC_ALL", name}}) {
        QLocale::setDefault(QLocale(name));
    }
    ~LocaleScope() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
    EnvironmentScope m_collation;
};

// While it lives, the file cannot be written. Root writes through missing
// permissions, so there the file is made immutable as well; applied() is
// false where neither works.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    bool applied() const;

private:
    QString m_path;
    bool m_immutable = false;
};

// Makes a folder immutable, or mutable again: while it is, nothing can be
// added to it or removed from it, by root neither. False where a folder
// cannot be made immutable here.
bool setFolderImmutable(const QString& path, bool immutable);

// Ways a database file cannot be written, each as SQLite meets it: the file
// cannot be opened for writing (as ReadOnlyFile makes it), its header marks
// it read-only (for any user, root too), or its folder takes no journal (by
// its permissions, which root writes through).
enum class Unwritable { File, Header, Folder };
const char* describe(Unwritable how);
inline constexpr Unwritable kEveryUnwritable[] = {Unwritable::File, Unwritable::Header, Unwritable::Folder};

// While it lives, SQLite cannot write the database file in the way asked;
// applied() is false where that way cannot be made here.
class UnwritableDatabase {
public:
    UnwritableDatabase(const QString& path, Unwritable how);
    ~UnwritableDatabase();
    UnwritableDatabase(const UnwritableDatabase&) = delete;
    UnwritableDatabase& operator=(const UnwritableDatabase&) = delete;
    bool applied() const;

private:
    void make(bool unwritable);

    QString m_path;
    Unwritable m_how;
    std::unique_ptr<ReadOnlyFile> m_file;
};

// What the program says when a change cannot be written to the database file.
inline QString notSavedMessage(const QString& path) {
    return QStringLiteral("The database file %1 cannot be written. Your change was not saved.").arg(path);
}

// What a change says when a folder has taken the database file's place.
inline QString takenByAFolderMessage(const QString& path) {
    return QStringLiteral("The database file %1 is not a database. Your change was not saved.").arg(path);
}

// A folder in the database file's place while the object lives; the file,
// kept aside meanwhile, then comes back.
class FolderInPlaceOfDatabase {
public:
    explicit FolderInPlaceOfDatabase(const QString& path) : m_path(path), m_aside(path + ".aside") {
        m_applied = QFile::rename(m_path, m_aside) && QDir().mkdir(m_path);
    }
    ~FolderInPlaceOfDatabase() {
        QDir().rmdir(m_path);
        QFile::rename(m_aside, m_path);
    }
    FolderInPlaceOfDatabase(const FolderInPlaceOfDatabase&) = delete;
    FolderInPlaceOfDatabase& operator=(const FolderInPlaceOfDatabase&) = delete;
    bool applied() const { return m_applied; }

private:
    QString m_path;
    QString m_aside;
    bool m_applied = false;
};

// What the program says at its start on a database file it cannot write.
inline QString cannotBeWrittenMessage(const QString& path) {
    return QStringLiteral("The database file %1 cannot be written. Kinfolio shows your records, but changes cannot "
                          "be saved.")
        .arg(path);
}

class TempProgramFolder {
public:
    TempProgramFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    QString database() const { return file("almanor2002.mdb"); }
    // A connection to the folder's database for checking and seeding rows.
    std::unique_ptr<platform::Database> open() const;
    // The database file's change counter, which SQLite steps at every change
    // it writes to the file.
    quint32 databaseWrites() const;
    // The whole database file, or nothing where it cannot be read.
    QByteArray databaseBytes() const;
    // The leaf pages of a table or index of the database, in page order.
    QList<qint64> leafPages(const QString& name) const;
    // Makes a page of the database read as SQLite never wrote it: its kind,
    // the first byte of its header, becomes one no page has. The program's
    // connections let go of the file first; false if it could not be written.
    bool damagePage(qint64 page) const;
    // Adds 300 people (addPeopleWithNotes, notes of 100 characters, Gender
    // "Female" unless given), enough for several leaf pages of People, and
    // damages the middle leaf; false where it could not.
    bool damageALeafOfManyPeople(const QVariantMap& more = {}) const;
    // Adds a person with the given columns (Gender "Female" unless given;
    // the names may be Null) and returns the new PeopleID.
    qint64 addPerson(const QVariant& first, const QVariant& last, QVariantMap more = {}) const;
    // Adds many people in one statement: "Person N" of "Family N", women and
    // men in turn, N from 1.
    void addPeople(int count) const;
    // Adds people "P0" to "P<count - 1>" Lee (the number zero-padded to
    // `digits`) in one transaction, each with a note of `noteLength` "n"s and
    // the columns given (no gender unless given): notes of a few hundred
    // characters spread People over many leaf pages, and a few thousand such
    // people make a change of them all write pages before its commit.
    void addPeopleWithNotes(int count, int noteLength, const QVariantMap& more = {}, int digits = 0) const;

private:
    // Copies a folder of the built program folder (help pages, theme pictures).
    void copyBuiltFolder(const QString& name);

    QTemporaryDir m_dir;
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program; returns what the entry returned. The check of the
    // whole file has ended when it returns, as it has before a user's first
    // change on any but a very large file, unless the test would see the
    // events that run while it waits.
    bool startProgram();
    bool awaitCheckAtStart = true;
    // Each list of everyone is filled before its page goes on, as it is on
    // all but a very large file, unless the test would see the page while
    // the list is read (set before the page opens).
    bool awaitListsAtOnce = true;
    // Lets queued events (deferred deletes, timers due) run.
    static void settle();
    // Lets the lists being filled beside the window be filled, as a user
    // would wait for them.
    static void awaitLists();

    // The option value of the Options row, through a fresh connection.
    QVariant option(const QString& field);
    void setOption(const QString& field, const QVariant& value);

    QAction* menu(const QString& name);
    static void clickLabel(QWidget* label);
    static void moveMouseOver(QWidget* w);

    TempProgramFolder folder;
    QString lockPath;
    platform::RecordingSoundChannel* sound = nullptr;
    platform::RecordingPrinterBackend* printed = nullptr;  // what the program printed
    QDateTime now{QDate(2026, 12, 14), QTime(9, 30)};
};

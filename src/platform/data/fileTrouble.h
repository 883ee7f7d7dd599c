#pragma once
// What the user is told of the database file: the one place that turns
// SQLite's result codes and the file's state into words. Every page, save,
// start and command says a file in trouble through it, so the same trouble
// reads the same everywhere.

#include <QString>
#include <optional>
#include <utility>

namespace platform {

enum class FileTrouble {
    None,
    NotFound,      // nothing at the path
    NotADatabase,  // a folder, another kind of file, or a file that is no SQLite database
    Replaced,      // another database took the place of the one opened in this run
    Damaged,       // SQLite met a page it did not write as it reads it
    CutShort,      // shorter than its header says
    LeftInASave,   // a journal beside it that this user cannot roll back
    CannotWrite,   // SQLite or the system refuses to write it
    DiskFull,      // it cannot grow: the disk (or this user's share of it) is full
    InUse,         // another program holds a lock on it
    CannotOpen,
    CannotRead,
    NotKinfolio,   // a database that lacks a table or column of the program's
};

// A trouble a check of the file found, with the part of the program's
// tables the file lacks where it is no Kinfolio database ("table People is
// missing").
struct TroubleFound {
    TroubleFound(FileTrouble trouble = FileTrouble::None, QString missing = {})
        : trouble(trouble), missing(std::move(missing)) {}
    FileTrouble trouble;
    QString missing;
    explicit operator bool() const { return trouble != FileTrouble::None; }
};

// What the path leads to now: nothing, something that is no database (a
// folder, a fifo), or a file that may be one (None). What the file holds is
// not read.
FileTrouble troubleAtPath(const QString& path);

// What took the place of the file a connection opened: nothing, something
// that is no database (its first bytes are not SQLite's), or another
// database. It reads the file now at the path: a file the program holds
// open must not be read so, as closing a descriptor of a file drops every
// lock the process holds on it.
FileTrouble troubleOfReplacement(const QString& path);

// The trouble a result code of SQLite (extended or primary) means, None for
// a code that is no trouble of the file. `wasADatabase`: the file was read as
// a database before (a connection's own file), so a header SQLite no longer
// takes is damage.
FileTrouble troubleOfCode(int resultCode, bool wasADatabase);

// The same for the file at the path, as the file is now: a path that no
// longer leads to a database says so over the code.
FileTrouble troubleOf(const QString& path, int resultCode, bool wasADatabase);

// The words that follow "The database file NAME": "could not be found",
// "is damaged", "is in use by another program", "is not a Kinfolio
// database: table People is missing", ...
QString troubleWords(FileTrouble trouble);
QString troubleWords(const TroubleFound& found);

// The sentence that tells the user: "The database file NAME is damaged."
QString fileSentence(const QString& path, FileTrouble trouble);
QString fileSentence(const QString& path, const TroubleFound& found);

// The same without its full stop, for a sentence that goes on: "The
// database file NAME is damaged, and ...".
QString fileClause(const QString& path, FileTrouble trouble);

// The same, for a change the trouble refused: "... Your change was not saved."
QString changeNotSaved(const QString& path, FileTrouble trouble);

// Called inside a catch: what the user is told of the failure being handled
// when it is the database file's trouble (a file gone, replaced, damaged,
// held by another program, or not written in this run), or nothing when the
// failure is not the file's. An empty text where what there is to say was
// said already (a damaged file is said once, a change dropped after a
// refused wait by the refusal). Telling the user of a file not
// written goes through fileState's one route.
std::optional<QString> fileFailureWords();

}  // namespace platform

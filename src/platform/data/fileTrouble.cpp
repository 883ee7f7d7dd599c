/*
 * Turns the database file's state and SQLite result codes into a FileTrouble, then into sentences
 * of the form "The database file PATH ...". What the path leads to now is checked first and wins
 * over any result code, both in troubleOf and in troubleOfReplacement. The sentence builders nest:
 * troubleWords gives the predicate, aboutTheFile puts the path in front, and fileSentence and
 * changeNotSaved add the ending. fileFailureWords must be called inside a catch: it rethrows the
 * exception being handled to sort it, hands notices of damaged or unwritten files to fileState's
 * routines, and returns the text still left to show.
 */
#include "platform/data/fileTrouble.h"

#include "platform/data/database.h"
#include "platform/data/fileState.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <exception>
#include <sqlite3.h>

namespace platform {

FileTrouble troubleAtPath(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists()) return FileTrouble::NotFound;
    // A folder or other non-regular file at the path can never be opened as a database, so it
    // counts as NotADatabase rather than NotFound.
    if (!file.isFile()) return FileTrouble::NotADatabase;
    return FileTrouble::None;
}

FileTrouble troubleOfReplacement(const QString& path) {
    if (const FileTrouble at = troubleAtPath(path); at != FileTrouble::None) return at;
    QFile file(path);
    // The path still leads to a file but cannot be read, so it is taken as another database in the
    // old one's place.
    if (!file.open(QIODevice::ReadOnly)) return FileTrouble::Replaced;
    // A file shorter than 16 bytes gives a shorter, non-empty header, which never equals the
    // 16-byte literal, so it counts as NotADatabase.
    const QByteArray header = file.read(16);
    // An empty file is one SQLite would take for an empty database.
    if (!header.isEmpty() && header != QByteArrayView("SQLite format 3\0", 16)) return FileTrouble::NotADatabase;
    return FileTrouble::Replaced;
}

FileTrouble troubleOfCode(int resultCode, bool wasADatabase) {
    // These extended codes are checked before the mask, because their primary code is
    // SQLITE_READONLY, which would otherwise give CannotWrite.
    if (resultCode == SQLITE_READONLY_ROLLBACK) return FileTrouble::LeftInASave;
    if (resultCode == SQLITE_READONLY_DBMOVED) return FileTrouble::Replaced;
    // Masking leaves the primary code of an extended one: SQLITE_BUSY_SNAPSHOT (517) & 0xff is 5,
    // SQLITE_BUSY, which gives InUse.
    switch (resultCode & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return FileTrouble::None;
    case SQLITE_READONLY:
        return FileTrouble::CannotWrite;
    case SQLITE_FULL:
        return FileTrouble::DiskFull;
    // A file read as a database before whose header SQLite no longer
    // takes is damaged, not another kind of file.
    case SQLITE_NOTADB:
        return wasADatabase ? FileTrouble::Damaged : FileTrouble::NotADatabase;
    case SQLITE_CORRUPT:
        return FileTrouble::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return FileTrouble::InUse;
    case SQLITE_CANTOPEN:
        return FileTrouble::CannotOpen;
    default:
        // Any other code, such as a constraint failure, is not a trouble of the file.
        return FileTrouble::None;
    }
}

FileTrouble troubleOf(const QString& path, int resultCode, bool wasADatabase) {
    if (const FileTrouble at = troubleAtPath(path); at != FileTrouble::None) return at;
    return troubleOfCode(resultCode, wasADatabase);
}

QString troubleWords(FileTrouble trouble) {
    switch (trouble) {
    case FileTrouble::None:
        return {};
    case FileTrouble::NotFound:
        return QStringLiteral("could not be found");
    case FileTrouble::NotADatabase:
        return QStringLiteral("is not a database");
    case FileTrouble::Replaced:
        return QStringLiteral("was replaced while Kinfolio was running");
    case FileTrouble::Damaged:
        return QStringLiteral("is damaged");
    case FileTrouble::CutShort:
        return QStringLiteral("is cut short");
    case FileTrouble::LeftInASave:
        return QStringLiteral("was left in the middle of a save and can be opened once it can be written");
    case FileTrouble::CannotWrite:
        return QStringLiteral("cannot be written");
    case FileTrouble::DiskFull:
        return QStringLiteral("cannot grow: its disk is full");
    case FileTrouble::InUse:
        return QStringLiteral("is in use by another program");
    case FileTrouble::CannotOpen:
        return QStringLiteral("cannot be opened");
    case FileTrouble::CannotRead:
        return QStringLiteral("cannot be read");
    case FileTrouble::NotKinfolio:
        return QStringLiteral("is not a Kinfolio database");
    }
    // Reached only for a value outside the enumerators, which gives no words.
    return {};
}

QString troubleWords(const TroubleFound& found) {
    const QString words = troubleWords(found.trouble);
    // Only NotKinfolio carries the missing part: "is not a ... database: table People is missing".
    return found.trouble == FileTrouble::NotKinfolio && !found.missing.isEmpty() ? words + QStringLiteral(": ") + found.missing
                                                                                 : words;
}

namespace {
QString aboutTheFile(const QString& path, const QString& words) {
    return QStringLiteral("The database file %1 %2").arg(path, words);
}
}  // namespace

QString fileClause(const QString& path, FileTrouble trouble) { return aboutTheFile(path, troubleWords(trouble)); }

QString fileSentence(const QString& path, FileTrouble trouble) { return fileClause(path, trouble) + QLatin1Char('.'); }

QString fileSentence(const QString& path, const TroubleFound& found) {
    return aboutTheFile(path, troubleWords(found)) + QLatin1Char('.');
}

QString changeNotSaved(const QString& path, FileTrouble trouble) {
    return fileSentence(path, trouble) + QStringLiteral(" Your change was not saved.");
}

std::optional<QString> fileFailureWords() {
    // With no exception being handled, a bare rethrow would call std::terminate, so this returns
    // at once.
    if (!std::current_exception()) return std::nullopt;
    try {
        throw;
    } catch (const ChangeDroppedError&) {
        // An empty text means there is nothing more to show, not that the failure is unknown.
        return QString();  // the refusal before it said it
    } catch (const ReadOnlyError& e) {
        // A damaged file's notice comes first, once; then what became of
        // this change, which says all there is of a file that cannot be
        // written.
        if (e.reason() == NotWritten::Damaged)
            sayNotWritten(e.path(), e.reason());
        else
            sayNothingMore(e.path(), e.reason());
        // Any reason other than Damaged is reported as CannotWrite.
        return changeNotSaved(e.path(),
                              e.reason() == NotWritten::Damaged ? FileTrouble::Damaged : FileTrouble::CannotWrite);
    } catch (const DamagedFileError& e) {
        // A change that met the damage hears, after the notice, what became
        // of it, as a change refused on a file found damaged before does.
        sayNotWritten(e.path(), NotWritten::Damaged);
        // Outside a change, the damage notice just sent is all the user hears.
        return e.duringChange() ? changeNotSaved(e.path(), FileTrouble::Damaged) : QString();
    } catch (const FileTroubleError& e) {
        // A trouble met while saving a change ends with "Your change was not saved."; any other
        // gets the plain sentence.
        return e.duringChange() ? changeNotSaved(e.path(), e.trouble()) : fileSentence(e.path(), e.trouble());
    } catch (...) {
        // Whatever failed on a file found damaged failed on the damage, said once.
        if (const QString damaged = damagedFile(); !damaged.isEmpty()) {
            sayNotWritten(damaged, NotWritten::Damaged);
            return QString();
        }
        // The failure is not the file's, so the caller reports it its own way.
        return std::nullopt;
    }
}

}  // namespace platform

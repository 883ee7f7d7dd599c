#pragma once
// People in and out as vCard: an import maps each card onto the columns of
// People (what has no column of its own goes into Notes), makes the couples
// both partners name, and is one transaction; an export writes everyone into
// one file. The menu commands and the command line both run these.

#include "platform/data/fileBeside.h"

#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>

namespace platform {
class Database;
}

namespace exchange {

struct ImportSummary {
    QString refused;  // why nothing was read (the file cannot be opened, holds no vCard); empty otherwise
    bool cancelled = false;
    int added = 0;
    int alreadyThere = 0;  // cards whose person is in the book already
    int couplesMade = 0;
    // Couples the cards name that the book holds already: made, or left by
    // an earlier import with their lines in the partners' Notes.
    int couplesAlreadyThere = 0;
    QStringList couplesNotMade;  // each with why
    // "line N: name", cards of one name: the other is filled with
    // kNameNotGiven, so that the person editor saves them as imported.
    QStringList oneName;
    // "line N (name): what", cards that stand for no person (a group, an
    // organisation, a place): not imported.
    QStringList notPeople;
    QStringList unreadable;      // "line N: why", cards that could not be read
    QStringList nameless;        // "line N", cards with no name at all
    // "line N (name): why", lines of cards left out because they could not be
    // read; the rest of each card was imported.
    QStringList skippedLines;
    // "line N (name): what", text read in a character set its card did not
    // name rightly (a name not known, bytes not valid in the set named).
    QStringList guessedCharsets;

    // The summary as the user reads it, several lines.
    QString text(const QString& file) const;
};

// Told how far the import is (bytes read of the file's size); returns false
// to cancel it.
using ImportProgress = std::function<bool(qint64 done, qint64 total)>;

// What fills the name a card of one name does not give ("Mom", "Cher"): a
// stored person always has both names. An export leaves a name that is
// exactly this out, so the card goes back as it came.
inline constexpr const char* kNameNotGiven = "-";

// Two cards that name each other as spouses, with a wedding date that can be
// kept, but with no gender to tell the wife from the husband: who they are,
// as their cards name them.
struct CoupleToAsk {
    QString first, second;
};
enum class CoupleAnswer { LeaveAsTheyAre, FirstIsTheWife, SecondIsTheWife };
// Asked once, with every such couple of an import; one answer for each
// (missing answers leave their couples as they are).
using AskWifeAndHusband = std::function<QList<CoupleAnswer>(const QList<CoupleToAsk>&)>;

// Imports the people of a vCard file in one transaction. A cancel or a
// failure writes nothing: the photos written for it are removed. Throws what
// the database throws (a file that takes no change: platform::ReadOnlyError),
// with nothing written. The statistics tables are rebuilt afterwards.
// A couple not made keeps its spouse and wedding date in the Notes of the
// partners the import adds. Couples whose cards give no gender are made as
// `ask` answers; without it they are left as they are. `ask` is called with
// no transaction open (the import meeting such couples is undone, and run
// again with the answers), so no lock is held while the user answers.
ImportSummary importContacts(platform::Database& db, const QString& file, const ImportProgress& progress = {},
                             const AskWifeAndHusband& ask = {});

struct ExportResult {
    platform::BackupFailure failure = platform::BackupFailure::None;
    bool cancelled = false;  // nothing written at the target
    int people = 0;
    // False where the book could not keep an identity (the database cannot
    // be written): the UIDs are this export's own.
    bool identityKept = true;
    // The database file, where it is found damaged: the export holds what
    // could be read of it (the salvage every page reads).
    QString damaged;
};
// Told how far the export is (people written of all); returns false to
// cancel it.
using ExportProgress = std::function<bool(qint64 done, qint64 total)>;

// Writes everyone into one vCard file, through a file beside the target
// renamed into place once whole; the database itself, a file SQLite keeps
// beside it or a link to either is refused (BackupFailure::SameFile). A
// cancel leaves the target as it was.
ExportResult exportContacts(platform::Database& db, const QString& target, const ExportProgress& progress = {});

// Removes the photos an import cut short (the program killed before its
// commit) left in PeoplePics: those of keys People never gave. Does nothing,
// at the cost of one look at the folder, when no import was cut short.
void removePhotosOfAnImportCutShort(const QString& databasePath);

// The UID of a person's card, made from the book's identity and the row's key.
QString cardUid(const QUuid& book, qint64 peopleId);

// Whether a card of this KIND (in small letters; empty: none given) is
// taken in: a person's, or an organisation's; a group or a place is not.
bool cardOfAPerson(const QString& kind);

// The name a card's FN gives from N's parts (family; given; other; prefix;
// suffix): "Dr. Priya Gupta", "Seán O'Brien, Jr.", "王芳".
QString composedFullName(const QStringList& nameParts);

// A name as a card's FN gives it: "Ann Lee"; a Chinese, Japanese or Korean
// name family name first, without a space ("王芳").
QString fullName(const QString& first, const QString& last);

}  // namespace exchange

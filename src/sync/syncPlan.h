#pragma once
// What one sync does with each card, decided from what changed on each side
// since the last sync; and the first sync's pairing of people with cards.
// Plain values in and out: no network, no database. The sync's run
// (syncRun.cpp) reads what the plan is given and does what it decides.

#include "exchange/cardMapping.h"
#include "platform/dav/davClient.h"
#include "sync/syncRecord.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <utility>

namespace cardSync {

// A side's state against what the last sync left.
enum class Side { Same, Changed, Removed };

enum class Step {
    Nothing,       // neither side changed
    SendHere,      // changed here: the person goes to the server
    TakeThere,     // changed there: the card comes here
    Merge,         // changed on both sides: merged field by field
    RemoveHere,    // removed there: the person goes here
    RemoveThere,   // removed here: the card goes there
    RestoreHere,   // removed here, changed there: the change wins, the person comes back here
    RestoreThere,  // changed here, removed there: the change wins, the card goes back there
    Forget,        // removed on both sides
};
Step stepFor(Side here, Side there);

// The values a card fetched again stands for: the record's values (`base`)
// with the server's change, a value that differs from the card as last
// synced (`stored`, read from the record's last text). Where the server
// stored a card otherwise than it was sent, the record's values differ from
// the stored card's; only a later change of the stored card is the server's.
exchange::MappedPerson valuesThere(const exchange::MappedPerson& base, const exchange::MappedPerson& stored,
                                   const exchange::MappedPerson& fetched);

// One side's candidate for the first sync's pairing: the matching key (names
// as the columns compare them, and the birthday), the names alone, and
// whether there is a birthday.
struct Candidate {
    QString key;
    QString name;
    bool birthday = false;
};
// Pairs people (here) with cards (there) of the same key: with a birthday,
// each with the next of its key on the other side; without one on both
// sides, only where the name is held by exactly one person and one card.
// Gives the pairs as indexes into the lists, in the order of `here`.
QList<std::pair<qsizetype, qsizetype>> pairByKey(const QList<Candidate>& here, const QList<Candidate>& there);

// The name the summary gives a person.
QString shownName(const exchange::MappedPerson& m);

// A card fetched from the server, and what it says.
struct Fetched {
    platform::dav::Card card;
    exchange::CardReading reading;
    // The photo's bitmap waits in its staged file (stagedPhotoPath of the
    // photo's hash), made as the card was read: the picture is decoded once.
    bool staged = false;
};

// A change the sync's write makes here, in one transaction.
struct Change {
    enum Kind { Record, Take, Add, Remove } kind = Record;
    RecordedCard card;           // the record afterwards (Remove: the card dropped)
    exchange::MappedPerson value;   // what the person is to hold (Take, Add)
    exchange::MappedPerson before;  // what the person held (Take)
    QString fetchedHref;         // the card it comes from, where it came
    bool coupleHeld = false;     // the record's before
    bool send = false;           // the value goes to the server afterwards
    QByteArray ifMatch;
    exchange::MappedPerson sent;
    bool dropOnly = false;       // Remove: only the record goes

    // The record alone changes (Record), the card goes from the record alone
    // (dropOnly), or with the person (Remove).
    static Change ofRecord(Kind kind, const RecordedCard& card, bool dropOnly = false);
    // The person takes (or is added with) the values a card brought.
    static Change ofPerson(Kind kind, const RecordedCard& card, const exchange::MappedPerson& value,
                           const exchange::MappedPerson& before, const QString& href, bool coupleHeld);
};

// A card to send: the values it is sent at, and what the record holds of it
// once the server took it (its text is made as it goes, outside the write).
// The plan leaves after.coupleHeld to the run, which looks at the book's
// couples: whether the spouse goes out as a couple of the book's.
struct Send {
    QByteArray ifMatch;  // empty: a new card
    RecordedCard after;
    exchange::MappedPerson now;
};

// A person whose columns follow their record read again by today's rules.
struct Followed {
    qint64 peopleId;
    exchange::MappedPerson value, before;
};

// What one sync decides: the changes here and the sends there, and what the
// summary says of them.
struct Plan {
    QList<RecordedCard> readAgain;  // records read again by today's rules, to store
    QList<Followed> followed;       // rows whose columns follow their record read again
    QList<Change> changes;
    QList<Send> sends;
    QList<RecordedCard> newSends;   // pending rows, recorded before they are sent
    QList<std::pair<QString, QByteArray>> removes;  // href, ETag
    QSet<QString> unreadable;       // cards fetched now that cannot be read
    int changedHere = 0, conflicts = 0;
    // The summary's lines about someone ("Ann Lee: ..."), each once.
    QStringList named;
};

// Decides the sync from the record (by href), the people here (by key),
// the cards fetched (by href) and those removed on the server. A record made
// by earlier rules is read again by today's in `record`, and a person's
// column the book has not changed since follows it in `here`. New cards are
// named in `book`.
Plan planSync(QHash<QString, RecordedCard>& record, QHash<qint64, exchange::MappedPerson>& here,
              const QHash<QString, Fetched>& fetched, const QSet<QString>& removedThere,
              const platform::dav::AddressBook& book);

// A sync never empties the book on the server's word alone: the removals
// here the plan's changes are held for (0: none held), where the server lists none of
// the recorded cards, or the plan removes more than half of the synced
// people here and more than five.
int removalsToHold(const QList<Change>& changes, const QHash<QString, RecordedCard>& record,
                   const QHash<qint64, exchange::MappedPerson>& here, const QSet<QString>& removedThere);

}  // namespace cardSync

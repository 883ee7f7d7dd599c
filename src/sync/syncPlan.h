#pragma once
// What one sync does with each card, decided from what changed on each side
// since the last sync; and the first sync's pairing of people with cards.
// Plain values in and out: no network, no database.

#include "exchange/cardMapping.h"

#include <QList>
#include <QString>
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

}  // namespace cardSync

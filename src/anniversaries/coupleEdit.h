#pragma once
// A couple saved by the anniversary editor over what another writer (a sync,
// another program) changed since the page showed it: the rule the person
// editor keeps for a person's fields (personEditor::mergeValue), kept here
// for the couple's wedding date, and the questions the page asks where the
// couple or a partner is no longer as it was shown.

#include "anniversaries/couples.h"

#include <QStringList>
#include <optional>

namespace platform {
class Database;
}

namespace anniversaries {

// A couple row: its key, its partners and its wedding date.
struct CoupleSeen {
    qint64 annId = 0;
    qint64 wife = 0;
    qint64 husband = 0;
    WeddingDate date;
    bool operator==(const CoupleSeen&) const = default;
};
// The couple that holds the person on that side (the first in stored order),
// if any.
std::optional<CoupleSeen> coupleHolding(platform::Database& db, Side side, qint64 peopleId);

// What the page showed when the edit began: the couple holding the chosen
// wife and the one holding the chosen husband as each choice found them,
// and the date the pickers were filled with.
// The same now, read where the save is written, and whether both partners
// are still in the address book.
struct CoupleNow {
    bool wifeThere = false, husbandThere = false;
    std::optional<CoupleSeen> wife, husband;
    // The wedding dates the last sync left on the partners' cards (ISO, as a
    // card gives them): a date the row holds that is one of them came from
    // the server.
    QStringList synced;
    bool operator==(const CoupleNow&) const = default;
};
struct CoupleEditBegun {
    std::optional<CoupleSeen> wife, husband;
    WeddingDate shown;
    // The couples as they were when the user answered Yes to saving over
    // them (seenNow): while they stay so, the save is the user's as picked.
    std::optional<CoupleNow> answered;
};
CoupleNow coupleNow(platform::Database& db, qint64 wifeId, qint64 husbandId);

// What a save of the wife, the husband and the picked date does:
// - Save: recorded with `date`; where the other writer changed the date too,
//   to another, `elsewhere` is the line that keeps it in both partners'
//   Notes ("Other value (from another program, 2026-12-16): Anniversary:
//   1990-06-02", or "from the server" where the sync left that date), once;
// - PartnerRemoved: a partner (`who`) is no longer in the address book:
//   nothing can be saved;
// - CoupleRemoved: the couple the page showed was removed meanwhile: saved
//   only as a new couple, when the user says so;
// - PartnerTaken: a partner (`who`) is now in a couple the page did not show
//   (with `partner`): saving would change that couple, so the user is asked.
struct CoupleSave {
    enum Kind { Save, PartnerRemoved, CoupleRemoved, PartnerTaken } kind = Save;
    WeddingDate date;
    QString elsewhere;
    qint64 who = 0;
    qint64 partner = 0;
};
CoupleSave coupleSave(const CoupleEditBegun& began, qint64 wifeId, qint64 husbandId, const WeddingDate& mine,
                      const CoupleNow& now);

// The edit once the user has answered Yes to a question about `now`.
CoupleEditBegun seenNow(const CoupleEditBegun& began, const CoupleNow& now);

// Records the couple as `save` says, with its line in both partners' Notes
// (never twice), in one transaction. Returns the couple's AnnID; throws as
// recordCouple throws.
qint64 recordCoupleSave(platform::Database& db, qint64 wifeId, qint64 husbandId, const CoupleSave& save);

}  // namespace anniversaries

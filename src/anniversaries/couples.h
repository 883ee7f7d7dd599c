#pragma once
// The couples of Ann and the wedding-date copies in the partners' own People
// rows: the lists the anniversary editor shows, and its writes, each of which
// keeps the copies in step with the couple rows.

#include "platform/data/listRows.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace platform {
class Database;
}

namespace anniversaries {

// The women (Gender exactly "Female", of kind kWife) and the men (exactly
// "Male", of kind kHusband) together in the address book's name order, each
// as "Smith, Anna" with the person's key.
inline constexpr int kWife = 1;
inline constexpr int kHusband = 2;
platform::ListRows partnerLists(platform::Database& db);
platform::ListQuery partnerListsQuery();

// Every couple in stored order, each as the couples list shows it ("Mary and
// John", a Null first name read as empty) with its AnnID.
platform::ListQuery coupleEntriesQuery();

// A wedding date as the three pickers hold it; an empty text is a part not given.
struct WeddingDate {
    QString month;
    QString day;
    QString year;
    bool operator==(const WeddingDate&) const = default;
};
// A person's own copy of their wedding date; Null parts are empty.
WeddingDate dateCopiesOf(platform::Database& db, qint64 peopleId);

enum class Side { Wife, Husband };
struct CoupleRow {
    qint64 annId = 0;
    QVariant wife;     // Spouse1ID, Null when not set
    QVariant husband;  // Spouse2ID
};
// The couples that hold the person on that side, in stored order.
QList<CoupleRow> couplesHolding(platform::Database& db, Side side, qint64 peopleId);

// Records the couple in one transaction: the row that already holds the wife
// as wife or the husband as husband is rewritten in place (keeping its
// AnnID), else a row is added; both partners' date copies take the date; the
// copies of every woman and man whom no couple row names, on either side,
// are cleared (a partner whose gender changed keeps the couple's date); empty date
// texts of every couple become Null. Returns the couple's AnnID.
// Throws platform::DuplicateKeyError, with nothing written, when the wife and
// the husband are each held by another couple; platform::DbError on any other
// failure, again with nothing written.
// Tidying::Later leaves the clearing and the Nulls (each a pass over the
// whole book) to tidyCouples, which a caller recording many couples one by
// one inside its own transaction (a sync's) calls once after the last.
enum class Tidying { Now, Later };
qint64 recordCouple(platform::Database& db, qint64 wifeId, qint64 husbandId, const WeddingDate& date,
                    Tidying tidying = Tidying::Now);
// The date copies of every woman and man whom no couple row names cleared,
// and empty date texts of every couple made Null, as recordCouple does.
void tidyCouples(platform::Database& db);

// Records new couples, each as recordCouple records it, in one transaction
// (an import's): the date copies are swept once, after the last.
struct NewCouple {
    qint64 wife = 0;
    qint64 husband = 0;
    WeddingDate date;
};
void recordCouples(platform::Database& db, const QList<NewCouple>& couples);

// Deletes the couple and clears both partners' date copies, in one
// transaction. Returns whether there was such a couple.
bool deleteCouple(platform::Database& db, qint64 annId);

}  // namespace anniversaries

/*
 * Carries a merge into the sync record and serializes what it changed so that an undo can reverse
 * it. carryMergeToSync finds the kept person's recorded card, or gives the first removed person's
 * card to the kept person. It appends the lines of the other removed cards that the mapping does
 * not own, stores the result, and writes the kept href, the card's former owner, the added lines
 * and the removed cards. undoMergeInSync reads those bytes back in the same field order and stream
 * version. It strips the added lines, returns a taken card to its former owner, and stores again
 * each removed card no longer recorded. Both return at once where the record tables were never
 * made.
 */
#include "mergeSync.h"

#include "exchange/cardMapping.h"
#include "sync/syncRecord.h"

#include <QDataStream>
#include <QIODevice>

namespace duplicates {

namespace {

// write and read must list the fields in the same order, since the undo reads back exactly what
// the merge wrote.
void write(QDataStream& s, const cardSync::RecordedCard& c) {
    s << c.href << c.etag << c.uid << c.peopleId << c.lastText << c.mapped << c.pending << c.coupleHeld
             << c.sending;
}
void read(QDataStream& s, cardSync::RecordedCard& c) {
    s >> c.href >> c.etag >> c.uid >> c.peopleId >> c.lastText >> c.mapped >> c.pending >> c.coupleHeld >>
           c.sending;
}

struct Carried {
    QString keptHref;             // the kept person's card, where there is one
    qint64 cardWasOf = 0;         // the removed person whose card the kept person took
    QList<QByteArray> added;      // the lines given to the kept card
    QList<cardSync::RecordedCard> removed;  // the removed people's cards as recorded
};

}  // namespace

QByteArray carryMergeToSync(platform::Database& db, qint64 kept, const QList<qint64>& removed) {
    if (!cardSync::recordTablesMade(db)) return {};
    cardSync::makeRecordTables(db);
    Carried carried;
    std::optional<cardSync::RecordedCard> keptCard;
    for (const cardSync::RecordedCard& c : cardSync::recordedCards(db)) {
        if (c.peopleId == kept) keptCard = c;
        else if (removed.contains(c.peopleId)) carried.removed << c;
    }
    // Removed cards follow the order of `removed`: with removed {7, 3} and both recorded, person
    // 7's card comes first and is the one a cardless kept person takes.
    std::sort(carried.removed.begin(), carried.removed.end(),
              [&](const auto& a, const auto& b) { return removed.indexOf(a.peopleId) < removed.indexOf(b.peopleId); });
    // cardWasOf stays 0 where the kept person has a card, and the undo reads 0 as "owner
    // unchanged".
    if (!keptCard && !carried.removed.isEmpty()) {
        keptCard = carried.removed.takeFirst();
        carried.cardWasOf = keptCard->peopleId;
        keptCard->peopleId = kept;
    }
    if (keptCard) {
        // Each card's lines are checked against the kept card as it has grown, so a line an
        // earlier removed card already gave is not added twice.
        for (const cardSync::RecordedCard& other : std::as_const(carried.removed))
            keptCard->lastText = exchange::withLinesNotOwned(keptCard->lastText, other.lastText, &carried.added);
        cardSync::storeCard(db, *keptCard);
        carried.keptHref = keptCard->href;
    }
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    // The count precedes the cards so that the reader knows how many records follow.
    s << carried.keptHref << carried.cardWasOf << carried.added << qint32(carried.removed.size());
    for (const cardSync::RecordedCard& c : std::as_const(carried.removed)) write(s, c);
    return out;
}

void undoMergeInSync(platform::Database& db, const QByteArray& bytes) {
    if (bytes.isEmpty() || !cardSync::recordTablesMade(db)) return;
    cardSync::makeRecordTables(db);
    Carried carried;
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_6_0);
    qint32 count = 0;
    s >> carried.keptHref >> carried.cardWasOf >> carried.added >> count;
    // A truncated or foreign blob stops the loop at the first failed read, and the status check
    // after it then drops the whole undo.
    for (qint32 i = 0; i < count && s.status() == QDataStream::Ok; ++i) {
        cardSync::RecordedCard c;
        read(s, c);
        carried.removed << c;
    }
    if (s.status() != QDataStream::Ok) return;
    const QHash<QString, cardSync::RecordedCard> cards = cardSync::recordedCards(db);
    // The kept card is changed only if it is still recorded under the href the merge stored.
    if (cards.contains(carried.keptHref)) {
        cardSync::RecordedCard c = cards.value(carried.keptHref);
        c.lastText = exchange::withoutLines(c.lastText, carried.added);
        if (carried.cardWasOf != 0) c.peopleId = carried.cardWasOf;
        cardSync::storeCard(db, c);
    }
    // A card the sync removed from the server meanwhile is made again, with
    // its lines, as a card whose sending is not known to have been taken.
    for (cardSync::RecordedCard c : std::as_const(carried.removed)) {
        if (cards.contains(c.href)) continue;
        c.pending = true;
        c.etag.clear();
        c.sending.clear();
        cardSync::storeCard(db, c);
    }
}

}  // namespace duplicates

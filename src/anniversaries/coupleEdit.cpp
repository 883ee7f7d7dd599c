#include "coupleEdit.h"

#include "exchange/cardFields.h"
#include "exchange/labelledLines.h"
#include "person_editor/personRecord.h"
#include "platform/data/database.h"
#include "sync/syncRecord.h"

#include <algorithm>

namespace anniversaries {

namespace {

// A wedding date as one value: its parts as the sync writes an anniversary.
QVariant asValue(const WeddingDate& date) { return exchange::isoDate(date.month, date.day, date.year); }

bool sameCouple(const CoupleSeen& a, const CoupleSeen& b) {
    return a.annId == b.annId && a.wife == b.wife && a.husband == b.husband;
}

}  // namespace

std::optional<CoupleSeen> coupleHolding(platform::Database& db, Side side, qint64 peopleId) {
    const QString sql = QStringLiteral("SELECT AnnID, Spouse1ID, Spouse2ID, AnnMonth, AnnDate, AnnYear FROM Ann "
                                       "WHERE %1 = ? ORDER BY AnnID LIMIT 1")
                            .arg(side == Side::Wife ? "Spouse1ID" : "Spouse2ID");
    const auto rows = db.rows(sql, {peopleId});
    if (rows.isEmpty()) return std::nullopt;
    const QVariantList& r = rows.first();
    return CoupleSeen{r.value(0).toLongLong(), r.value(1).toLongLong(), r.value(2).toLongLong(),
                      {r.value(3).toString(), r.value(4).toString(), r.value(5).toString()}};
}

CoupleNow coupleNow(platform::Database& db, qint64 wifeId, qint64 husbandId) {
    const auto there = [&db](qint64 id) {
        return db.scalar("SELECT EXISTS (SELECT 1 FROM People WHERE PeopleID = ?)", {id}).toBool();
    };
    QStringList synced;
    for (qint64 id : {wifeId, husbandId})
        if (const auto left = cardSync::syncedValuesOf(db, id)) synced << left->anniversary;
    return {there(wifeId), there(husbandId), coupleHolding(db, Side::Wife, wifeId),
            coupleHolding(db, Side::Husband, husbandId), synced};
}

CoupleSave coupleSave(const CoupleEditBegun& began, qint64 wifeId, qint64 husbandId, const WeddingDate& mine,
                      const CoupleNow& now) {
    CoupleSave save;
    if (!now.wifeThere || !now.husbandThere) {
        save.kind = CoupleSave::PartnerRemoved;
        save.who = now.wifeThere ? husbandId : wifeId;
        return save;
    }
    if (began.answered && *began.answered == now) {
        save.date = mine;
        return save;
    }
    // The page showed these two as a couple, and nothing holds either now.
    const bool showedTheirCouple = began.wife && began.husband && began.wife->annId == began.husband->annId;
    if (showedTheirCouple && !now.wife && !now.husband) {
        save.kind = CoupleSave::CoupleRemoved;
        return save;
    }
    // A partner in a couple the page did not show them in: a save would
    // rewrite it. The couple of these two, made elsewhere meanwhile, is theirs.
    const auto taken = [&](const std::optional<CoupleSeen>& was, const std::optional<CoupleSeen>& is) {
        return is && !(is->wife == wifeId && is->husband == husbandId) && !(was && sameCouple(*was, *is));
    };
    if (taken(began.wife, now.wife)) {
        save.kind = CoupleSave::PartnerTaken;
        save.who = wifeId;
        save.partner = now.wife->husband;
        return save;
    }
    if (taken(began.husband, now.husband)) {
        save.kind = CoupleSave::PartnerTaken;
        save.who = husbandId;
        save.partner = now.husband->wife;
        return save;
    }
    // The date: the row the save rewrites, as the page saw it and as it is.
    const std::optional<CoupleSeen>& row = now.wife ? now.wife : now.husband;
    save.date = mine;
    if (!row) return save;
    WeddingDate read = began.shown;  // a couple the page did not show: as the pickers were
    for (const std::optional<CoupleSeen>* seen : {&began.wife, &began.husband})
        if (*seen && (*seen)->annId == row->annId) read = (*seen)->date;
    const personEditor::MergedValue date =
        personEditor::mergeValue(asValue(began.shown), asValue(read), asValue(mine), asValue(row->date));
    // Left by the user: the other's change where there is one, else the
    // pickers, as an Update with nothing changed elsewhere saves them.
    if (!date.users && asValue(row->date) != asValue(read)) save.date = row->date;
    if (date.keepOther)
    {
        const QVariant other = asValue(row->date);
        const auto left = std::find(now.synced.cbegin(), now.synced.cend(), other.toString());
        save.elsewhere = personEditor::otherWritersLine(
            QStringLiteral("Anniversary"), other,
            personEditor::otherWriterOf(other, left == now.synced.cend() ? std::nullopt : std::optional<QString>(*left)));
    }
    return save;
}

CoupleEditBegun seenNow(const CoupleEditBegun& began, const CoupleNow& now) {
    return {now.wife, now.husband, began.shown, now};
}

qint64 recordCoupleSave(platform::Database& db, qint64 wifeId, qint64 husbandId, const CoupleSave& save) {
    platform::Transaction transaction(db);
    const qint64 annId = recordCouple(db, wifeId, husbandId, save.date);
    if (!save.elsewhere.isEmpty())
        for (qint64 id : {wifeId, husbandId}) {
            const QString notes = db.scalar("SELECT Notes FROM People WHERE PeopleID = ?", {id}).toString();
            if (exchange::notesKeepOtherValue(notes, save.elsewhere)) continue;
            db.exec("UPDATE People SET Notes = ? WHERE PeopleID = ?",
                    {exchange::notesWithOtherValues(notes, {save.elsewhere}), id});
        }
    transaction.commit();
    return annId;
}

}  // namespace anniversaries

/*
 * Plans one sync from three views of each contact: the base recorded at the last sync, the person
 * in this book, and the card fetched from the server. planSync runs a one-shot Planner. It first
 * rereads records made by earlier mapping rules, changing the caller's record and here maps in
 * place. It then decides a step for each recorded card, notes recorded cards that cannot be read,
 * and finally pairs or adds the people and cards that have no record. The resulting Plan gathers
 * changes here, sends, removals there, new cards and summary lines. removalsToHold then judges
 * whether the planned removals here are too many to apply unasked.
 */
#include "syncPlan.h"

#include <QHash>
#include <QSet>
#include <QUuid>
#include <algorithm>

namespace cardSync {

using exchange::CardReading;
using exchange::MappedPerson;

// Change outranks removal on either side: Changed against Removed restores the removed side.
// Removed on both sides only forgets the record.
Step stepFor(Side here, Side there) {
    switch (here) {
    case Side::Same:
        return there == Side::Same ? Step::Nothing : there == Side::Changed ? Step::TakeThere : Step::RemoveHere;
    case Side::Changed:
        return there == Side::Same ? Step::SendHere : there == Side::Changed ? Step::Merge : Step::RestoreThere;
    case Side::Removed:
        return there == Side::Same ? Step::RemoveThere : there == Side::Changed ? Step::RestoreHere : Step::Forget;
    }
    // Reached only with a value outside the enum.
    return Step::Nothing;
}

exchange::MappedPerson valuesThere(const exchange::MappedPerson& base, const exchange::MappedPerson& stored,
                                   const exchange::MappedPerson& fetched) {
    // The stored card read today matches the base, so the fetched card is the server's whole view.
    if (stored == base) return fetched;
    // Otherwise the server's changes are laid over the base. A column is taken from the fetched
    // card only where it differs from the stored one; e.g. stored Email=a, fetched Email=b sets
    // Email=b, while a column the server left alone keeps the base's value.
    exchange::MappedPerson there = base;
    QSet<QString> columns;
    // The columns are the union of all three, so a column added or dropped on any side is
    // compared.
    for (const auto& values : {base.fields, stored.fields, fetched.fields})
        for (auto it = values.cbegin(); it != values.cend(); ++it) columns.insert(it.key());
    for (const QString& column : std::as_const(columns))
        if (fetched.fields.value(column) != stored.fields.value(column)) there.fields[column] = fetched.fields.value(column);
    if (fetched.photoHash != stored.photoHash) there.photoHash = fetched.photoHash;
    if (fetched.spouseName != stored.spouseName) there.spouseName = fetched.spouseName;
    if (fetched.anniversary != stored.anniversary) there.anniversary = fetched.anniversary;
    return there;
}

QList<std::pair<qsizetype, qsizetype>> pairByKey(const QList<Candidate>& here, const QList<Candidate>& there) {
    QHash<QString, QList<qsizetype>> cards;
    // The cards of each key keep their order in there, so repeated keys are handed out first to
    // last.
    for (qsizetype i = 0; i < there.size(); ++i) cards[there[i].key].append(i);
    QHash<QString, int> peopleNamed, cardsNamed;
    for (const Candidate& c : here) ++peopleNamed[c.name];
    for (const Candidate& c : there) ++cardsNamed[c.name];
    QHash<QString, qsizetype> taken;  // cards of each key paired so far
    QList<std::pair<qsizetype, qsizetype>> pairs;
    for (qsizetype i = 0; i < here.size(); ++i) {
        const Candidate& person = here[i];
        const auto found = cards.constFind(person.key);
        if (found == cards.constEnd()) continue;
        const QList<qsizetype>& ofKey = *found;
        // A name alone is no proof: only one such person and one such card.
        if (!person.birthday && (peopleNamed.value(person.name) != 1 || cardsNamed.value(person.name) != 1)) continue;
        // The counter per key ensures no card pairs twice. E.g. two people and one card of key K:
        // the first person in here's order gets the card, and the second stays unpaired.
        qsizetype& next = taken[person.key];
        // The card's key holds the birthday as the person's does; a card of
        // the same name without one has another key.
        if (next < ofKey.size()) pairs.append({i, ofKey[next++]});
    }
    return pairs;
}

QString shownName(const MappedPerson& m) {
    // Trimmed, so a person with only a last name shows no leading space, and one with neither name
    // shows empty.
    return (m.fields.value(QStringLiteral("FirstName")) + QLatin1Char(' ') + m.fields.value(QStringLiteral("LastName")))
        .trimmed();
}

Change Change::ofRecord(Kind kind, const RecordedCard& card, bool dropOnly) {
    Change c;
    c.kind = kind;
    c.card = card;
    c.dropOnly = dropOnly;
    return c;
}

Change Change::ofPerson(Kind kind, const RecordedCard& card, const MappedPerson& value, const MappedPerson& before,
                        const QString& href, bool coupleHeld) {
    Change c = ofRecord(kind, card);
    c.value = value;
    c.before = before;
    c.fetchedHref = href;
    c.coupleHeld = coupleHeld;
    return c;
}

namespace {

// The names as the columns compare them (NOCASE folds ASCII letters only).
QString asColumnsCompare(const QString& text) {
    // E.g. "ÉMILE" becomes "Émile": only the ASCII letters change.
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() < 128) c = c.toLower();
    return out;
}

Candidate candidateOf(const MappedPerson& m) {
    const auto& f = m.fields;
    // Any one of month, day or year counts as a birthday.
    const bool birthday = !f.value(QStringLiteral("BirthMonth")).isEmpty() || !f.value(QStringLiteral("BirthDate")).isEmpty() ||
                          !f.value(QStringLiteral("BirthYear")).isEmpty();
    return {exchange::matchKey(m),
            asColumnsCompare(f.value(QStringLiteral("FirstName"))) + QLatin1Char('\n') +
                asColumnsCompare(f.value(QStringLiteral("LastName"))),
            birthday};
}

// Holds references to the caller's maps, which readRecordsAgain changes. plan() moves its Plan
// out, so each Planner plans once.
class Planner {
public:
    Planner(QHash<QString, RecordedCard>& record, QHash<qint64, MappedPerson>& here,
            const QHash<QString, Fetched>& fetched, const QSet<QString>& removedThere,
            const platform::dav::AddressBook& book)
        : m_record(record), m_here(here), m_fetched(fetched), m_removedThere(removedThere), m_book(book) {}

    Plan plan() {
        // Must come first, so that every later comparison uses today's mapping.
        readRecordsAgain();
        for (const RecordedCard& card : std::as_const(m_record)) planRecorded(card);
        for (auto it = m_fetched.cbegin(); it != m_fetched.cend(); ++it)
            if (m_record.contains(it.key()) && !it->reading.unreadable.isEmpty()) unreadable(it.key(), it->reading);
        planNew();
        return std::move(m_plan);
    }

private:
    void readRecordsAgain();
    void planRecorded(RecordedCard card);
    void planNew();
    MappedPerson hereOf(const RecordedCard& card) const;
    void queueSend(RecordedCard after, const MappedPerson& now, const QByteArray& ifMatch) {
        // The record sent with it takes the values sent as its base.
        after.mapped = now.serialize();
        m_plan.sends.append({ifMatch, after, now});
    }
    void unreadable(const QString& href, const CardReading& reading) {
        m_plan.unreadable.insert(href);
        name(href, QStringLiteral("the card could not be read (%1); left as it is").arg(reading.unreadable));
    }
    // A line of the summary about someone, once however often it is met.
    void name(const QString& who, const QString& what) {
        const QString line = who + QStringLiteral(": ") + what;
        // The whole line is compared, so the same note about the same person is kept only once.
        if (!m_plan.named.contains(line)) m_plan.named.append(line);
    }

    QHash<QString, RecordedCard>& m_record;
    QHash<qint64, MappedPerson>& m_here;
    const QHash<QString, Fetched>& m_fetched;
    const QSet<QString>& m_removedThere;
    const platform::dav::AddressBook& m_book;
    Plan m_plan;
};

// A record made by the rules before today's is read again by today's, once:
// a change of the mapping is no change on either side. A column the book
// has not changed since follows the record (a number whose label says
// "Office" moves from Phone to Business here too), so neither side sees a
// change that nobody made.
void Planner::readRecordsAgain() {
    for (RecordedCard& card : m_record) {
        if (!exchange::mappedByEarlierRules(card.mapped)) continue;
        const MappedPerson before = MappedPerson::deserialize(card.mapped);
        // The card's last text is read by today's rules from the values the earlier rules gave.
        const MappedPerson again = exchange::readAgain(before, card.lastText);
        card.mapped = again.serialize();
        // An interrupted send's values are reread the same way, so step 486 can still compare them
        // with the fetched card.
        if (!card.sending.isEmpty())
            card.sending = exchange::readAgain(MappedPerson::deserialize(card.sending), card.lastText).serialize();
        m_plan.readAgain.append(card);
        const auto here = m_here.find(card.peopleId);
        if (here == m_here.end()) continue;
        MappedPerson followed = *here;
        for (auto it = again.fields.cbegin(); it != again.fields.cend(); ++it)
            if (here->fields.value(it.key()) == before.fields.value(it.key())) followed.fields[it.key()] = it.value();
        if (!(followed == *here)) {
            // The old value is kept beside the new one. here is updated, so planRecorded then
            // finds no change that nobody made.
            m_plan.followed.append({card.peopleId, followed, *here});
            *here = followed;
        }
    }
}

// The person as the last sync would compare them: a spouse the book could
// not make a couple of is on the card alone, and no change here.
MappedPerson Planner::hereOf(const RecordedCard& card) const {
    // value() yields an empty person for an id not here.
    MappedPerson here = m_here.value(card.peopleId);
    if (!card.coupleHeld && here.spouseName.isEmpty()) {
        const MappedPerson base = MappedPerson::deserialize(card.mapped);
        here.spouseName = base.spouseName;
        here.anniversary = base.anniversary;
    }
    return here;
}

void Planner::planRecorded(RecordedCard card) {
    const auto fetched = m_fetched.constFind(card.href);
    const bool readable = fetched != m_fetched.cend() && fetched->reading.unreadable.isEmpty() && fetched->reading.isPerson;
    // A change sent by a sync cut short before it recorded the answer: the
    // card at the values sent is this book's own.
    if (!card.sending.isEmpty() && readable && fetched->reading.mapped == MappedPerson::deserialize(card.sending))
        card.mapped = card.sending;
    card.sending.clear();
    const MappedPerson base = MappedPerson::deserialize(card.mapped);
    const bool personThere = m_here.contains(card.peopleId);
    const MappedPerson here = personThere ? hereOf(card) : MappedPerson();

    if (card.pending) {
        // A new card whose sending was cut short: the server has it (link it)
        // or not (send it again as new).
        if (readable) {
            // The card reached the server; clearing pending lets the usual comparison below decide
            // the step.
            card.pending = false;
        } else if (!personThere) {
            // The person is gone too, so only the record is dropped (dropOnly), and removalsToHold
            // does not count it.
            m_plan.changes.append(Change::ofRecord(Change::Remove, card, true));
            return;
        } else {
            // Sent again as new: the empty ifMatch is the one new cards use.
            queueSend(card, here, {});
            return;
        }
    }

    const Side hereSide = !personThere ? Side::Removed : here == base ? Side::Same : Side::Changed;
    MappedPerson there = base;
    // The fetched card is compared only when it differs from the base; the stored text falls back
    // to the base when it cannot be read as a person.
    if (readable && !(fetched->reading.mapped == base)) {
        const CardReading stored = exchange::readCard(card.lastText);
        there = valuesThere(base, stored.unreadable.isEmpty() && stored.isPerson ? stored.mapped : base,
                            fetched->reading.mapped);
    }
    Side thereSide = Side::Same;
    // A card listed as removed but also fetched and readable counts as present.
    if (m_removedThere.contains(card.href) && !readable)
        thereSide = Side::Removed;
    else if (!(there == base))
        thereSide = Side::Changed;
    RecordedCard after = card;
    // The record takes the fetched etag and text, so the next sync compares against this version.
    if (readable) {
        after.etag = fetched->card.etag;
        after.lastText = fetched->card.text;
    }
    // The server's name serves when the person is gone here.
    const QString who = shownName(personThere ? here : there);

    switch (stepFor(hereSide, thereSide)) {
    case Step::Nothing:
        // Nothing changed, but a readable card still refreshes the recorded etag and text.
        if (readable || card.pending != after.pending) m_plan.changes.append(Change::ofRecord(Change::Record, after));
        break;
    case Step::SendHere:
        // The server's card as fetched is recorded before the change goes:
        // the listing will not name it again, and a sync cut short before
        // the send must find the change still to send.
        if (readable) m_plan.changes.append(Change::ofRecord(Change::Record, after));
        // The fetched etag is the send's ifMatch, so a server change since the fetch makes the
        // send fail rather than overwrite it.
        queueSend(after, here, after.etag);
        break;
    case Step::TakeThere: {
        after.mapped = there.serialize();
        m_plan.changes.append(Change::ofPerson(Change::Take, after, there, here, card.href, card.coupleHeld));
        ++m_plan.changedHere;
        break;
    }
    case Step::Merge: {
        // Both sides made the same change: only the record moves on.
        if (here == there) {
            after.mapped = there.serialize();
            m_plan.changes.append(Change::ofRecord(Change::Record, after));
            break;
        }
        const exchange::Merged merged = exchange::mergeThreeWay(base, here, there);
        const MappedPerson value = merged.value;
        if (!merged.conflictFields.isEmpty()) {
            ++m_plan.conflicts;
            name(who, QStringLiteral("changed on both sides (%1); the other value is in Notes")
                          .arg(merged.conflictFields.join(QStringLiteral(", "))));
        }
        // Recorded at the server's values until the merged one is taken
        // there: cut short before its send, the next sync sends it.
        after.mapped = there.serialize();
        Change c = Change::ofPerson(Change::Take, after, value, here, card.href, card.coupleHeld);
        // A merge that differs from the server is sent back against the fetched etag; one that
        // equals it needs no send.
        if (!(value == there)) {
            c.send = true;
            c.ifMatch = after.etag;
            c.sent = value;
        }
        m_plan.changes.append(c);
        ++m_plan.changedHere;
        break;
    }
    case Step::RemoveHere:
        // The unchanged record is used, and dropOnly is false, so removalsToHold counts this.
        m_plan.changes.append(Change::ofRecord(Change::Remove, card));
        break;
    case Step::RemoveThere:
        // The recorded etag guards the removal: a server change since the last sync is not deleted
        // blindly.
        m_plan.removes.append({card.href, card.etag});
        break;
    case Step::RestoreHere: {
        name(who, QStringLiteral("removed here but changed on the server: the change wins, the person is back here"));
        after.mapped = there.serialize();
        // Added here as a person, with no earlier value to compare against.
        m_plan.changes.append(Change::ofPerson(Change::Add, after, there, {}, card.href, card.coupleHeld));
        break;
    }
    case Step::RestoreThere: {
        name(who, QStringLiteral("removed on the server but changed here: the change wins, the card is back there"));
        // No etag and marked pending, the card goes out as new, like planNew's cards, so a send
        // cut short is found and linked next time.
        after.etag.clear();
        after.pending = true;
        m_plan.newSends.append(after);
        queueSend(after, here, {});
        break;
    }
    case Step::Forget:
        m_plan.changes.append(Change::ofRecord(Change::Remove, card, true));
        break;
    }
}

void Planner::planNew() {
    // People with no card, and cards with no person.
    QSet<qint64> recorded;
    // The ids come from the record as readRecordsAgain left it.
    for (const RecordedCard& c : std::as_const(m_record)) recorded.insert(c.peopleId);
    QList<qint64> people;
    for (auto it = m_here.cbegin(); it != m_here.cend(); ++it)
        if (!recorded.contains(it.key())) people.append(it.key());
    // Both lists are sorted because QHash order is arbitrary; pairing follows list order, so
    // sorting makes it repeatable.
    std::sort(people.begin(), people.end());
    QList<QString> cards;
    for (auto it = m_fetched.cbegin(); it != m_fetched.cend(); ++it) {
        if (m_record.contains(it.key())) continue;
        const CardReading& r = it->reading;
        if (!r.unreadable.isEmpty()) {
            unreadable(it.key(), r);
            continue;
        }
        // Readable cards that are not persons are skipped without a note.
        if (r.isPerson) cards.append(it.key());
    }
    std::sort(cards.begin(), cards.end());

    QList<Candidate> here, there;
    for (qint64 id : people) here.append(candidateOf(m_here[id]));
    for (const QString& href : cards) there.append(candidateOf(m_fetched[href].reading.mapped));
    QSet<qint64> paired;
    QSet<QString> linked;
    for (const auto& [i, j] : pairByKey(here, there)) {
        const qint64 id = people[i];
        const Fetched& card = m_fetched[cards[j]];
        const MappedPerson& mine = m_here[id];
        const MappedPerson& theirs = card.reading.mapped;
        paired.insert(id);
        linked.insert(cards[j]);
        RecordedCard after{card.card.href, card.card.etag, card.reading.uid, id, card.card.text, {}, false, false, {}};
        // A card without a UID is recorded under its href.
        if (after.uid.isEmpty()) after.uid = card.card.href;
        const exchange::Merged merged = exchange::mergeFirst(mine, theirs);
        // Identical values are taken as the server's, with no merge and no note.
        const MappedPerson value = mine == theirs ? theirs : merged.value;
        if (!(mine == theirs) && !merged.conflictFields.isEmpty()) {
            ++m_plan.conflicts;  // this book's value kept in Notes
            name(shownName(theirs), QStringLiteral("linked to the server's card; where they differed (%1) the server's "
                                                   "value is kept and this book's is in Notes")
                                        .arg(merged.conflictFields.join(QStringLiteral(", "))));
        }
        // The server's values stay the base until it accepts the merge, as in Merge above.
        after.mapped = theirs.serialize();  // the merged value's, once the server takes it
        Change c = Change::ofPerson(Change::Take, after, value, mine, card.card.href, false);
        // Sent only when the merge changed something.
        if (!(value == theirs)) {
            c.send = true;
            c.ifMatch = card.card.etag;
            c.sent = value;
        }
        m_plan.changes.append(c);
    }
    for (qint64 id : people) {
        if (paired.contains(id)) continue;
        // Each new card gets a fresh UUID, and its href is made from it in the chosen book.
        const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        RecordedCard card{platform::dav::newCardHref(m_book, uid), {}, uid, id, {}, {}, true, false, {}};
        // Recorded before it is sent: a sync cut short after the send finds
        // the card and links it, and never sends it twice as new.
        card.mapped = m_here[id].serialize();
        m_plan.newSends.append(card);
        // queueSend sets the base again from the same values and sends with no ifMatch.
        queueSend(card, m_here[id], {});
    }
    for (const QString& href : cards) {
        if (linked.contains(href)) continue;
        const Fetched& card = m_fetched[href];
        // The person id is left 0; the Add change makes the person here.
        RecordedCard after{href, card.card.etag, card.reading.uid, 0, card.card.text, card.reading.mapped.serialize(),
                           false, false, {}};
        if (after.uid.isEmpty()) after.uid = href;
        m_plan.changes.append(Change::ofPerson(Change::Add, after, card.reading.mapped, {}, href, false));
    }
}

}  // namespace

Plan planSync(QHash<QString, RecordedCard>& record, QHash<qint64, MappedPerson>& here,
              const QHash<QString, Fetched>& fetched, const QSet<QString>& removedThere,
              const platform::dav::AddressBook& book) {
    // record and here are changed in place by the reread of earlier rules.
    return Planner(record, here, fetched, removedThere, book).plan();
}

int removalsToHold(const QList<Change>& changes, const QHash<QString, RecordedCard>& record, const QHash<qint64, MappedPerson>& here,
                   const QSet<QString>& removedThere) {
    int removals = 0;
    for (const Change& c : changes)
        if (c.kind == Change::Remove && !c.dropOnly && here.contains(c.card.peopleId)) ++removals;
    if (removals == 0) return 0;
    int synced = 0;
    bool noneListed = true;
    for (const RecordedCard& card : record) {
        // Cards never confirmed on the server (pending) count toward neither test.
        if (card.pending) continue;
        if (here.contains(card.peopleId)) ++synced;
        // Stays true only while every confirmed card is listed as removed, as when the server's
        // book was emptied.
        noneListed = noneListed && removedThere.contains(card.href);
    }
    // Held when the server lists every card as removed, or when more than half of the synced
    // people and more than five would go. E.g. 11 of 20: 22 > 20 and 11 > 5, so hold 11. 6 of 20
    // is not held unless every card is listed.
    if (!noneListed && !(removals * 2 > synced && removals > 5)) return 0;
    return removals;
}

}  // namespace cardSync

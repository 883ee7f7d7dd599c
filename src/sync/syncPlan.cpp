#include "syncPlan.h"

#include <QHash>
#include <QSet>

namespace cardSync {

Step stepFor(Side here, Side there) {
    switch (here) {
    case Side::Same:
        return there == Side::Same ? Step::Nothing : there == Side::Changed ? Step::TakeThere : Step::RemoveHere;
    case Side::Changed:
        return there == Side::Same ? Step::SendHere : there == Side::Changed ? Step::Merge : Step::RestoreThere;
    case Side::Removed:
        return there == Side::Same ? Step::RemoveThere : there == Side::Changed ? Step::RestoreHere : Step::Forget;
    }
    return Step::Nothing;
}

exchange::MappedPerson valuesThere(const exchange::MappedPerson& base, const exchange::MappedPerson& stored,
                                   const exchange::MappedPerson& fetched) {
    if (stored == base) return fetched;
    exchange::MappedPerson there = base;
    QSet<QString> columns;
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
        qsizetype& next = taken[person.key];
        // The card's key holds the birthday as the person's does; a card of
        // the same name without one has another key.
        if (next < ofKey.size()) pairs.append({i, ofKey[next++]});
    }
    return pairs;
}

}  // namespace cardSync

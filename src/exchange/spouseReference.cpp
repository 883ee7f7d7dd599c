/*
 * Decides whether a spouse reference names a person, by UID or by any arrangement of their names,
 * and indexes many people so that a reference reaches only likely matches. add files each person's
 * place in m_people under a key per UID and per name form. named gathers the places under the
 * reference's UID key and name key, then confirms each live one with namesPerson. remove only
 * marks a place, so filed places stay valid until forgetPeople clears the lists; cached name keys
 * outlive it.
 */
#include "spouseReference.h"

#include "platform/data/nameOrder.h"

#include <algorithm>

namespace exchange {

namespace {
QString withoutUrn(const QString& uid) {
    const QString u = uid.trimmed();
    // Nine is the length of "urn:uuid:", so " URN:UUID:abc " gives "abc"; a UID without the prefix
    // comes back only trimmed.
    return u.startsWith(QLatin1String("urn:uuid:"), Qt::CaseInsensitive) ? u.mid(9) : u;
}

const platform::NameCollator& nameCollator() {
    static const platform::NameCollator collator;
    return collator;
}

// The names a reference may give the person by.
QStringList namesOf(const NamedPerson& person) {
    const QString first = person.first.trimmed(), last = person.last.trimmed();
    // The card's full name comes first even when empty, and callers skip empty names. First "Ann"
    // and last "Lee" add "Ann Lee", "Lee Ann", "AnnLee" and "LeeAnn"; with one part empty only the
    // other is added.
    QStringList names = {person.fullName.trimmed()};
    if (!first.isEmpty() && !last.isEmpty())
        names << first + QLatin1Char(' ') + last << last + QLatin1Char(' ') + first << first + last << last + first;
    else
        names << first + last;
    return names;
}

// Keys that two UIDs equal without case share, and two names the collation
// calls equal; a UID's and a name's never meet.
QByteArray uidKey(const QString& uid) { return 'u' + withoutUrn(uid).toCaseFolded().toUtf8(); }
QByteArray nameKey(const QString& name) {
    QByteArray key(1, 'n');
    nameCollator().appendSortKey(QStringView(name), key);
    return key;
}
}  // namespace

bool namesPerson(const QString& reference, const NamedPerson& person) {
    const QString r = reference.trimmed();
    if (r.isEmpty()) return false;
    for (const QString& uid : person.uids)
        if (!uid.trimmed().isEmpty() && withoutUrn(uid).compare(withoutUrn(r), Qt::CaseInsensitive) == 0) return true;
    for (const QString& name : namesOf(person))
        if (!name.isEmpty() && nameCollator().compare(r, name) == 0) return true;
    return false;
}

void PeopleByReference::add(qint64 id, const NamedPerson& person) {
    remove(id);
    const qsizetype at = m_people.size();
    m_people.append({id, person});
    m_placeOf.insert(id, at);
    const auto file = [&](const QByteArray& key) {
        QList<qsizetype>& places = m_byKey[key];
        // Name forms sharing one key, such as two that collate equal, file this person once under
        // it, because this add's place is then always the last one filed.
        if (places.isEmpty() || places.last() != at) places.append(at);
    };
    for (const QString& uid : person.uids)
        if (!uid.trimmed().isEmpty()) file(uidKey(uid));
    for (const QString& name : namesOf(person))
        if (!name.isEmpty()) file(nameKeyOf(name));
}

QByteArray PeopleByReference::nameKeyOf(const QString& name) {
    auto known = m_nameKeys.constFind(name);
    if (known == m_nameKeys.cend()) known = m_nameKeys.insert(name, nameKey(name));
    return *known;
}

void PeopleByReference::keyNamesAhead(const NamedPerson& person) {
    for (const QString& name : namesOf(person))
        if (!name.isEmpty()) nameKeyOf(name);
}

void PeopleByReference::forgetPeople() {
    m_people.clear();
    m_placeOf.clear();
    m_byKey.clear();
}

void PeopleByReference::remove(qint64 id) {
    const auto at = m_placeOf.constFind(id);
    if (at == m_placeOf.cend()) return;
    // The place is only marked, so places filed in m_byKey never shift; a re-added person gets a
    // new place and the old one is skipped by named.
    m_people[*at].removed = true;
    m_placeOf.erase(at);
}

QList<qint64> PeopleByReference::named(const QString& reference) const {
    const QString r = reference.trimmed();
    if (r.isEmpty()) return {};
    QList<qsizetype> places = m_byKey.value(uidKey(r)) + m_byKey.value(nameKey(r));
    std::sort(places.begin(), places.end());
    // A person filed under both keys comes out once, and sorting by place keeps the order they
    // were added.
    places.erase(std::unique(places.begin(), places.end()), places.end());
    QList<qint64> found;
    for (const qsizetype at : std::as_const(places))
        if (!m_people[at].removed && namesPerson(r, m_people[at].person)) found.append(m_people[at].id);
    return found;
}

}  // namespace exchange

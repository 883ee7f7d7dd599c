#pragma once
// Whom a card's spouse reference means. A card names a spouse by the
// partner's card UID (`urn:uuid:…`, or any URI a card carries as its UID) or
// by name, in the order and spacing the writer chose: "Ann Lee", "Lee Ann",
// "김민준" for 김;민준. The import's couples, the sync's couples and the
// search for duplicates all ask this one question.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace exchange {

// A person as a reference may name them: the names as the columns keep
// them, the name a card gave (its FN; may be empty), and the UIDs of the
// cards that stand for them (may be empty).
struct NamedPerson {
    QString first, last, fullName;
    QStringList uids;
};

// Whether `reference` names the person: one of their UIDs (with or without
// `urn:uuid:`), or their name with the given name and the family name in
// either order, with or without a space between, or as their card gave it;
// names compare as the columns compare (case and the user's collation).
bool namesPerson(const QString& reference, const NamedPerson& person);

// Many people, each found by the references that name them (namesPerson)
// without asking every one of them: a reference is looked up by the keys
// its UID and its name have (a UID without case, a name by the collation's
// sort key, which two names that compare equal share), and each person found
// is confirmed by namesPerson.
class PeopleByReference {
public:
    // Adds the person, or puts them in place of the one added by that key.
    void add(qint64 id, const NamedPerson& person);
    void remove(qint64 id);
    // Takes the collation's keys of the person's names now, so that adding
    // a person of those names later (inside a write) costs no collation.
    void keyNamesAhead(const NamedPerson& person);
    // Forgets everyone added; the names' keys stay.
    void forgetPeople();
    // The keys of those added (and not removed since) that the reference
    // names, in the order added.
    QList<qint64> named(const QString& reference) const;

private:
    struct Kept {
        qint64 id;
        NamedPerson person;
        bool removed = false;
    };
    QByteArray nameKeyOf(const QString& name);

    QList<Kept> m_people;
    QHash<QString, QByteArray> m_nameKeys;        // name -> its key
    QHash<qint64, qsizetype> m_placeOf;           // key -> place in m_people
    QHash<QByteArray, QList<qsizetype>> m_byKey;  // key -> places in m_people
};

}  // namespace exchange

#include "spouseReference.h"

#include "platform/data/nameOrder.h"

namespace exchange {

namespace {
QString withoutUrn(const QString& uid) {
    const QString u = uid.trimmed();
    return u.startsWith(QLatin1String("urn:uuid:"), Qt::CaseInsensitive) ? u.mid(9) : u;
}
}  // namespace

bool namesPerson(const QString& reference, const NamedPerson& person) {
    const QString r = reference.trimmed();
    if (r.isEmpty()) return false;
    for (const QString& uid : person.uids)
        if (!uid.trimmed().isEmpty() && withoutUrn(uid).compare(withoutUrn(r), Qt::CaseInsensitive) == 0) return true;
    static const platform::NameCollator collator;
    const QString first = person.first.trimmed(), last = person.last.trimmed();
    QStringList names = {person.fullName.trimmed()};
    if (!first.isEmpty() && !last.isEmpty())
        names << first + QLatin1Char(' ') + last << last + QLatin1Char(' ') + first << first + last << last + first;
    else
        names << first + last;
    for (const QString& name : names)
        if (!name.isEmpty() && collator.compare(r, name) == 0) return true;
    return false;
}

}  // namespace exchange

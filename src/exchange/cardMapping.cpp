#include "cardMapping.h"

#include "platform/data/database.h"

#include <QDataStream>
#include <QIODevice>

namespace exchange {

const QStringList& mappedColumns() {
    static const QStringList columns = {
        QStringLiteral("FirstName"),  QStringLiteral("LastName"),   QStringLiteral("Street"),
        QStringLiteral("SecondAddress"), QStringLiteral("City"),    QStringLiteral("Province"),
        QStringLiteral("Postal"),     QStringLiteral("Country"),    QStringLiteral("Phone"),
        QStringLiteral("Mobile"),     QStringLiteral("Business"),   QStringLiteral("Email"),
        QStringLiteral("BirthMonth"), QStringLiteral("BirthDate"),  QStringLiteral("BirthYear"),
        QStringLiteral("Gender"),     QStringLiteral("Notes")};
    return columns;
}

QByteArray MappedPerson::serialize() const { return {}; }
MappedPerson MappedPerson::deserialize(const QByteArray&) { return {}; }
CardReading readCard(const QByteArray&) { return {}; }
MappedPerson mappedFromRow(platform::Database&, qint64, const QString&) { return {}; }
QByteArray cardToSend(const MappedPerson&, const QByteArray&, const QByteArray&, const QString&) { return {}; }
Merged mergeThreeWay(const MappedPerson&, const MappedPerson&, const MappedPerson& there) { return {there, {}, {}}; }
Merged mergeFirst(const MappedPerson&, const MappedPerson& there) { return {there, {}, {}}; }
QString matchKey(const MappedPerson&) { return {}; }

}  // namespace exchange

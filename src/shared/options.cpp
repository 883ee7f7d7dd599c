/*
 * Reads and writes single fields of the Options table. Each call opens its own table recordset, so
 * every write is a separate Edit and Update.
 */
#include "options.h"

#include "platform/data/database.h"

namespace shared::options {

QVariant read(platform::Database& db, const QString& field) {
    auto rs = platform::Recordset::table(db, QStringLiteral("Options"));
    return rs->field(field);
}

void write(platform::Database& db, const QString& field, const QVariant& value) {
    auto rs = platform::Recordset::table(db, QStringLiteral("Options"));
    rs->Edit();
    rs->setField(field, value);
    rs->Update();
}

}  // namespace shared::options

#pragma once
// The one settings row, read and written one field at a time.

#include <QString>
#include <QVariant>

namespace platform {
class Database;
}

namespace shared::options {

// Reads a field of the Options row through the given connection.
QVariant read(platform::Database& db, const QString& field);
// Writes one field of the Options row (Edit, assignment, Update).
void write(platform::Database& db, const QString& field, const QVariant& value);

}  // namespace shared::options

#pragma once
// The rows of a list that can hold everyone, as read from the database.

#include <QString>
#include <QVariantList>
#include <vector>

namespace platform {

class Database;

// One row of a list: the key of its record, the text shown, and a kind that
// a part of the list is chosen by (a person's gender, say).
struct ListRow {
    qint64 key = 0;
    QString text;
    int kind = 0;
};
using ListRows = std::vector<ListRow>;

// The rows of a query that gives each row's key, its text and, when it has a
// third column, its kind, in the query's order.
ListRows readListRows(Database& db, const QString& sql, const QVariantList& params = {});
std::vector<qint64> keysOf(const ListRows& rows);

}  // namespace platform

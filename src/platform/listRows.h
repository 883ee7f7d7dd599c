#pragma once
// The rows of a list that can hold everyone, as read from the database.

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <QVariantList>
#include <initializer_list>
#include <string>
#include <vector>

namespace platform {

class Database;

// The rows of a list, in order: each row's key of its record, the text shown
// and a kind that a part of the list is chosen by (a person's gender, say).
// The texts are kept as UTF-8, one after another in a single buffer, and
// made into strings only when a row is shown or asked for: tens of thousands
// of rows then cost a few allocations, not one or two each.
class ListRows {
public:
    std::size_t size() const { return m_keys.size(); }
    bool empty() const { return m_keys.empty(); }

    qint64 key(std::size_t row) const { return m_keys[row]; }
    int kind(std::size_t row) const { return m_kinds[row]; }
    QString text(std::size_t row) const { return QString::fromUtf8(utf8(row)); }
    QByteArrayView utf8(std::size_t row) const;
    // Every row's key, in order.
    const std::vector<qint64>& keys() const { return m_keys; }

    void append(qint64 key, const QString& text, int kind = 0);
    // A row whose text is two parts joined by the separator.
    void append(qint64 key, QByteArrayView first, QLatin1StringView separator, QByteArrayView second, int kind = 0);

private:
    void endRow(qint64 key, int kind);
    std::vector<qint64> m_keys;
    std::vector<int> m_kinds;
    std::vector<std::size_t> m_ends;  // where each row's text ends in m_texts
    std::string m_texts;
};

// The rows of a query that gives each row's key and the two parts of its
// text, in the query's order. A row's text is its parts joined by the
// separator, a missing part counting as empty. With kinds, the query gives a
// fourth column whose text, matched byte for byte, is the row's kind: its
// place among the kinds, from 1; a row of none of them is left out. Parts and
// kinds are dealt with here rather than in the query, where SQLite would
// allocate a string or compare texts for every row.
ListRows readListRows(Database& db, const QString& sql, QLatin1StringView separator,
                      std::initializer_list<QByteArrayView> kinds = {});

}  // namespace platform

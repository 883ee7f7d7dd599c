#pragma once
// The rows of a list that can hold everyone, as read from the database.

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <QVariantList>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace platform {

class Database;

// The rows of a list, in order: each row's key of its record, the text shown
// and a kind that a part of the list is chosen by (a person's gender, say).
// The texts are kept as UTF-8, one after another in one buffer, each row
// holding where its text starts: tens of thousands of rows cost a few
// allocations, not one or two each, and a text becomes a string only when a
// row is shown or asked for.
class ListRows {
public:
    ListRows() = default;
    ListRows(ListRows&&) noexcept = default;
    ListRows(const ListRows&) = default;
    ListRows& operator=(const ListRows&) = default;
    // A list moved onto itself keeps its rows.
    ListRows& operator=(ListRows&& other) noexcept {
        if (this != &other) {
            m_rows = std::move(other.m_rows);
            m_texts = std::move(other.m_texts);
        }
        return *this;
    }

    std::size_t size() const { return m_rows.size(); }

    qint64 key(std::size_t row) const { return m_rows[row].key; }
    int kind(std::size_t row) const { return m_rows[row].kind; }
    QString text(std::size_t row) const { return QString::fromUtf8(utf8(row)); }
    QByteArrayView utf8(std::size_t row) const {
        return QByteArrayView(m_texts.constData() + m_rows[row].offset, m_rows[row].length);
    }
    // Every row's key, in order.
    std::vector<qint64> keys() const;

    void append(qint64 key, const QString& text, int kind = 0);
    // A row whose text is two parts joined by the separator.
    void append(qint64 key, QByteArrayView first, QLatin1StringView separator, QByteArrayView second, int kind = 0);
    // Puts the rows in the order names sort in (see NameCollator): by their
    // texts' two parts joined without the separator, rows of the same name
    // by their keys. The texts stay where they are.
    void sortByName(qsizetype separatorLength);

private:
    struct Row {
        qint64 key;
        std::uint32_t offset;
        std::uint32_t length;
        std::uint32_t firstLength;  // of the first part of a text joined from two
        int kind;
    };
    // The row at i becomes the one that was at order[i]; order is used up.
    void permute(std::vector<std::uint32_t>& order);
    std::vector<Row> m_rows;
    QByteArray m_texts;
};

// How the rows of a query are ordered: as the query gives them, or by their
// texts' two parts joined without the separator, in the order names sort in
// (see NameCollator), rows of the same name by their keys.
enum class RowOrder { AsRead, ByName };

// The rows of a query that gives each row's key and the two parts of its
// text, in the query's order. A row's text is its parts joined by the
// separator, a missing part counting as empty. With kinds, the query gives a
// fourth column whose text, matched byte for byte, is the row's kind: its
// place among the kinds, from 1; a row of none of them is left out. Parts and
// kinds are dealt with here rather than in the query, where SQLite would
// allocate a string or compare texts for every row.
ListRows readListRows(Database& db, const QString& sql, QLatin1StringView separator,
                      std::initializer_list<QByteArrayView> kinds = {}, RowOrder order = RowOrder::AsRead);

}  // namespace platform

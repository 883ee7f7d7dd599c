#pragma once
// The rows of a list that can hold everyone, as read from the database.

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <QVariantList>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

class Database;

// The rows of a list, in order: each row's key of its record, the text shown
// and a kind that a part of the list is chosen by (a person's gender, say).
// The texts are kept as UTF-8, one after another in blocks of 64 KB, and made
// into strings only when a row is shown or asked for: tens of thousands of
// rows then cost a few allocations, not one or two each, and nothing is
// copied again as the list grows.
class ListRows {
public:
    ListRows() = default;
    ListRows(ListRows&& other) noexcept { *this = std::move(other); }
    ListRows& operator=(ListRows&& other) noexcept;
    ListRows(const ListRows&) = delete;  // the rows point into the blocks
    ListRows& operator=(const ListRows&) = delete;

    std::size_t size() const { return m_size; }

    qint64 key(std::size_t row) const { return at(row).key; }
    int kind(std::size_t row) const { return at(row).kind; }
    QString text(std::size_t row) const { return QString::fromUtf8(utf8(row)); }
    QByteArrayView utf8(std::size_t row) const { return QByteArrayView(at(row).text, at(row).length); }
    // Every row's key, in order.
    std::vector<qint64> keys() const;

    void append(qint64 key, const QString& text, int kind = 0);
    // A row whose text is two parts joined by the separator.
    void append(qint64 key, QByteArrayView first, QLatin1StringView separator, QByteArrayView second, int kind = 0);

private:
    struct Row {
        qint64 key;
        const char* text;
        std::uint32_t length;
        int kind;
    };
    static constexpr std::size_t kRowsPerBlock = 4096;
    const Row& at(std::size_t row) const { return m_rows[row / kRowsPerBlock][row % kRowsPerBlock]; }
    void push(const Row& row);
    // Room for a text of this length, in the last block or a new one.
    char* roomFor(qsizetype length);
    // Blocks of rows and of texts: the list grows without moving what it holds.
    std::vector<std::unique_ptr<Row[]>> m_rows;
    std::size_t m_size = 0;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_free = nullptr;  // the unused end of the last block
    qsizetype m_left = 0;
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

#pragma once
// The rows of a list that can hold everyone, as read from the database.

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <QVariantList>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

class QObject;

namespace platform {

class Database;
class Job;
class NameCollator;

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
            m_measures = std::move(other.m_measures);
            m_keys = std::move(other.m_keys);
        }
        return *this;
    }

    // How wide the rows are drawn in a list's font, measured where they were
    // read (see measureRowsBeside in platform/widgets/lists.h): among all the
    // rows (kind -1) or the rows of one kind, the pixel width of the widest
    // text and the first row of each script other than Latin, counted among
    // those rows. Kerning makes a text a little narrower or wider than its
    // characters added up: the few rows (of all the rows) whose sums are the
    // widest are left for the list that shows them to measure whole, where
    // the font is ready for it (its first whole measure on a thread takes
    // milliseconds). Kept while the rows stay as they are: appending or
    // ordering them forgets it.
    struct Measure {
        QString font;  // the font's key
        int kind = -1;
        int widest = 0;  // of the sums, and the texts measured whole there
        std::vector<int> rowsOfOtherScripts;
        std::vector<std::size_t> rowsToMeasureWhole;
    };
    void setMeasures(std::vector<Measure> measures) { m_measures = std::move(measures); }
    // The measure in the font of this key, nullptr for none.
    const Measure* measure(const QString& font, int kind) const;

    std::size_t size() const { return m_rows.size(); }
    // Makes room for this many more rows and bytes of their texts at once.
    void reserve(std::size_t rows, qsizetype textBytes);

    qint64 key(std::size_t row) const { return m_rows[row].key; }
    int kind(std::size_t row) const { return m_rows[row].kind; }
    QString text(std::size_t row) const { return QString::fromUtf8(utf8(row)); }
    QByteArrayView utf8(std::size_t row) const {
        return QByteArrayView(m_texts.constData() + m_rows[row].offset, m_rows[row].length);
    }
    // Every row's key, in order.
    std::vector<qint64> keys() const;
    // The same list, made now and kept (where the rows were read, so that the
    // thread that takes it does not build it), while the rows stay as they
    // are: appending or ordering them forgets it.
    void keepKeys() { m_keys = keys(); }
    // The kept list of keys, handed over once; built now where none is kept.
    std::vector<qint64> takeKeys();

    void append(qint64 key, const QString& text, int kind = 0);
    // A row whose text is two parts joined by the separator.
    void append(qint64 key, QByteArrayView first, QLatin1StringView separator, QByteArrayView second, int kind = 0);
    // Puts the rows in the order names sort in (see NameCollator): by their
    // texts' two parts joined without the separator, rows of the same name
    // by their keys. The texts stay where they are. A stop asked (from
    // another thread) ends it within a millisecond or so, the rows left as
    // they were: false then.
    bool sortByName(qsizetype separatorLength, const std::stop_token* stop = nullptr);

    // Puts rows in the order sortByName gives while they are still being
    // read: each run of rows handed in gets its sort keys and its own order
    // on a helper thread while the next run is read, and the runs are then
    // joined and merged. Making the keys is most of a sort's work, and
    // reading the rows most of the rest; this way the two go on at once.
    class SortedAsRead {
    public:
        SortedAsRead(qsizetype separatorLength, const std::stop_token* stop = nullptr);
        ~SortedAsRead();  // the helpers stopped and joined
        SortedAsRead(const SortedAsRead&) = delete;
        SortedAsRead& operator=(const SortedAsRead&) = delete;
        // The next run of rows, read after the runs before it.
        void add(ListRows run);
        // Every run's rows, one list in name order; nothing where a stop
        // was asked first. What a helper threw is thrown here.
        std::optional<ListRows> finish();

    private:
        struct Shared;
        std::unique_ptr<Shared> m_shared;
    };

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
    // Makes the sort keys of the rows [from, to), one after another in
    // keys, each row's own in keyOf, and puts those rows' places in order
    // (rows of one name by their keys). Throws where `look` does.
    void sortPart(std::size_t from, std::size_t to, qsizetype separatorLength, const NameCollator& names,
                  const std::function<void()>& look, QByteArray& keys, std::vector<QByteArrayView>& keyOf,
                  std::vector<std::uint32_t>& order) const;
    std::vector<Row> m_rows;
    QByteArray m_texts;
    std::vector<Measure> m_measures;
    std::vector<qint64> m_keys;  // kept by keepKeys, or empty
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

// The same query, kept whole for a read beside the window.
struct ListQuery {
    QString sql;
    QLatin1StringView separator;
    std::vector<QByteArray> kinds;
    RowOrder order = RowOrder::AsRead;
    // Whether the rows' keys are also kept in a list of their own (see
    // ListRows::keepKeys), made beside the window with the rows, for a
    // recordset that walks them.
    bool keyList = false;
    bool operator==(const ListQuery&) const = default;
};
ListRows readListRows(Database& db, const ListQuery& query);

// What a job read of a list: its rows, or nothing where it could not read
// them (the file in trouble, damaged, or held by another program past the
// wait), which the window's connection then meets as every read does.
struct ListRowsRead {
    ListRows rows;
    bool read = false;
    bool inUse = false;  // another program's lock outlasted the wait
};

// What else a job does with the rows it read, once they are in order (it
// measures them, say); false where it was stopped, and the rows are then
// not handed over.
using RowsFinish = std::function<bool(ListRows&, const std::stop_token&)>;

// Reads the rows of a list of the database's file on a job (see job.h): the
// rows are read, put in order and finished beside the window, through a
// connection of the job's own, from the file's salvaged copy where the file
// was found damaged. `done` gets them on the context's thread. Rows another
// program added are in it, as at every read. Where the file's state leaves
// the read to the window's connection (its trouble, its salvage not yet
// made), the job reads nothing.
std::unique_ptr<Job> readListRowsBeside(Database& db, ListQuery query, QObject* context,
                                        std::function<void(ListRowsRead)> done, RowsFinish finish = {});

// The rows a job read; where it read none, the rows as the database's
// connection reads them on this thread (the salvaged copy of a file found
// damaged, and the trouble of one that cannot be read thrown as at every
// read); a lock that outlasted the job's wait throws FileInUseError at once.
ListRows listRowsOf(Database& db, const ListQuery& query, ListRowsRead read);

}  // namespace platform

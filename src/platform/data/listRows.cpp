#include "platform/data/listRows.h"

#include "platform/data/database.h"
#include "platform/data/job.h"
#include "platform/data/nameOrder.h"
#include "platform/data/salvage.h"

#include <QFile>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>
#include <sqlite3.h>

namespace platform {

std::vector<qint64> ListRows::keys() const {
    std::vector<qint64> keys;
    keys.reserve(m_rows.size());
    for (const Row& row : m_rows) keys.push_back(row.key);
    return keys;
}

std::vector<qint64> ListRows::takeKeys() {
    if (m_keys.size() != m_rows.size()) return keys();
    return std::exchange(m_keys, {});
}

const ListRows::Measure* ListRows::measure(const QString& font, int kind) const {
    for (const Measure& m : m_measures)
        if (m.kind == kind && m.font == font) return &m;
    return nullptr;
}

void ListRows::append(qint64 key, const QString& text, int kind) {
    m_measures.clear();
    m_keys.clear();
    const QByteArray utf8 = text.toUtf8();
    m_rows.push_back({key, std::uint32_t(m_texts.size()), std::uint32_t(utf8.size()), std::uint32_t(utf8.size()), kind});
    m_texts.append(utf8);
}

void ListRows::append(qint64 key, QByteArrayView first, QLatin1StringView separator, QByteArrayView second,
                      int kind) {
    m_measures.clear();
    m_keys.clear();
    const qsizetype offset = m_texts.size();
    m_texts.append(first).append(QByteArrayView(separator.data(), separator.size())).append(second);
    m_rows.push_back(
        {key, std::uint32_t(offset), std::uint32_t(m_texts.size() - offset), std::uint32_t(first.size()), kind});
}

namespace {
// Ends a sort that was asked to stop.
struct SortStopped {};

// A list this long is put in order in parts, one thread each, and the parts
// merged: making the rows' sort keys is most of the work.
constexpr std::size_t kRowsSortedInParts = 16384;

std::size_t partsToSortIn(std::size_t rows) {
    if (rows < kRowsSortedInParts) return 1;
    return std::size_t(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
}
}  // namespace

bool ListRows::sortByName(qsizetype separatorLength, const std::stop_token* stop) {
    constexpr std::uint32_t kStepsBetweenLooks = 4096;
    const std::size_t count = m_rows.size();
    const std::size_t parts = partsToSortIn(count);
    const auto partStart = [&](std::size_t part) { return count * part / parts; };
    // Each name's sort key, made once, one after another in its part's
    // buffer; a name of a few letters takes some twenty bytes.
    const NameCollator names;
    std::vector<QByteArray> partKeys(parts);
    std::vector<QByteArrayView> keyOf(count);
    std::vector<std::uint32_t> order(count);
    for (std::uint32_t r = 0; r < order.size(); ++r) order[r] = r;
    const auto less = [&](std::uint32_t a, std::uint32_t b) {
        const int c = keyOf[a].compare(keyOf[b]);
        return c != 0 ? c < 0 : m_rows[a].key < m_rows[b].key;
    };
    std::atomic<bool> stopped = false;
    std::vector<std::exception_ptr> failures(parts);  // thrown in a part, thrown again here
    // Makes the keys of a part's rows and puts the part in order.
    const auto sortPart = [&](std::size_t part) {
        std::uint32_t steps = 0;
        const auto look = [&] {
            if (++steps % kStepsBetweenLooks == 0 && stop && stop->stop_requested()) throw SortStopped();
        };
        try {
            const std::size_t from = partStart(part), to = partStart(part + 1);
            QByteArray& keys = partKeys[part];
            keys.reserve(qsizetype(to - from) * 24);
            std::vector<std::uint32_t> ends;
            ends.reserve(to - from);
            QByteArray name;
            for (std::size_t r = from; r < to; ++r) {
                const Row& row = m_rows[r];
                const QByteArrayView text(m_texts.constData() + row.offset, row.length);
                name.truncate(0);
                name.append(text.first(row.firstLength))
                    .append(text.sliced(std::min<qsizetype>(text.size(), row.firstLength + separatorLength)));
                names.appendSortKey(name, keys);
                ends.push_back(std::uint32_t(keys.size()));
                look();
            }
            for (std::size_t r = from, begin = 0; r < to; begin = ends[r - from], ++r)
                keyOf[r] = QByteArrayView(keys.constData() + begin, ends[r - from] - begin);
            std::sort(order.begin() + qsizetype(from), order.begin() + qsizetype(to), [&](std::uint32_t a, std::uint32_t b) {
                look();
                return less(a, b);
            });
        } catch (const SortStopped&) {
            stopped = true;
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (std::size_t part = 1; part < parts; ++part) {
            try {
                helpers.emplace_back(sortPart, part);
            } catch (const std::system_error&) {
                sortPart(part);  // no thread to be had
            }
        }
        sortPart(0);
    }  // joined
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
    if (stopped) return false;  // the rows are as they were
    try {
        std::uint32_t steps = 0;
        for (std::size_t width = 1; width < parts; width *= 2)
            for (std::size_t part = 0; part + width < parts; part += 2 * width)
                std::inplace_merge(order.begin() + qsizetype(partStart(part)),
                                   order.begin() + qsizetype(partStart(part + width)),
                                   order.begin() + qsizetype(partStart(std::min(part + 2 * width, parts))),
                                   [&](std::uint32_t a, std::uint32_t b) {
                                       if (++steps % kStepsBetweenLooks == 0 && stop && stop->stop_requested())
                                           throw SortStopped();
                                       return less(a, b);
                                   });
    } catch (const SortStopped&) {
        return false;
    }
    permute(order);
    return true;
}

// Follows each cycle of the permutation, so no second array of rows is made.
void ListRows::permute(std::vector<std::uint32_t>& order) {
    m_measures.clear();
    m_keys.clear();
    for (std::uint32_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) continue;
        const Row held = m_rows[start];
        std::uint32_t at = start;
        while (order[at] != start) {
            const std::uint32_t from = order[at];
            m_rows[at] = m_rows[from];
            order[at] = at;
            at = from;
        }
        m_rows[at] = held;
        order[at] = at;
    }
}

namespace {

// The place of the text among the kinds, from 1; 0 for none.
int kindOf(QByteArrayView text, const std::vector<QByteArray>& kinds) {
    int place = 1;
    for (const QByteArray& kind : kinds) {
        if (text == kind) return place;
        ++place;
    }
    return 0;
}

// The rows of a query, read through anything that steps through them as a
// Statement does.
template <class Rows>
ListRows collectRows(Rows& st, const ListQuery& query) {
    ListRows rows;
    while (st.step()) {
        int kind = 0;
        if (!query.kinds.empty() && (kind = kindOf(st.text(3), query.kinds)) == 0) continue;
        rows.append(st.integer(0), st.text(1), query.separator, st.text(2), kind);
    }
    return rows;
}

// A query's rows on a job's own connection.
class JobRows {
public:
    JobRows(sqlite3* db, const QString& sql) {
        const QByteArray text = sql.toUtf8();
        m_rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr);
    }
    ~JobRows() { sqlite3_finalize(m_stmt); }
    JobRows(const JobRows&) = delete;
    JobRows& operator=(const JobRows&) = delete;
    bool step() {
        if (m_rc != SQLITE_OK && m_rc != SQLITE_ROW) return false;
        m_rc = sqlite3_step(m_stmt);
        return m_rc == SQLITE_ROW;
    }
    // SQLITE_DONE once every row was given.
    int result() const { return m_rc; }
    QByteArrayView text(int i) const {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
        return QByteArrayView(bytes, bytes ? sqlite3_column_bytes(m_stmt, i) : 0);
    }
    qint64 integer(int i) const { return sqlite3_column_int64(m_stmt, i); }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_OK;
};

// What a job opens to read the file's rows, as the program's connections
// open it: the salvaged copy of a file found damaged, or the file, for
// writing where it is written in this run (SQLite rolls back a journal a
// crash left). Nothing where the window's connection must read.
struct JobSource {
    QByteArray name;
    int flags = 0;
};

JobSource jobSourceOf(const QString& path) {
    if (troubleAtPath(path) != FileTrouble::None || fileTroubleNow(path) != FileTrouble::None) return {};
    switch (notWritten(path)) {
    case NotWritten::Damaged:
        if (!salvageReady(path)) return {};
        return {salvagedCopy(path), SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI};
    case NotWritten::CannotWrite:
        return {QFile::encodeName(path), SQLITE_OPEN_READONLY};
    default:
        return {QFile::encodeName(path), SQLITE_OPEN_READWRITE};
    }
}

}  // namespace

ListRows readListRows(Database& db, const ListQuery& query) {
    Statement st(db, query.sql);
    ListRows rows = collectRows(st, query);
    if (query.order == RowOrder::ByName) rows.sortByName(query.separator.size());
    return rows;
}

ListRows readListRows(Database& db, const QString& sql, QLatin1StringView separator,
                      std::initializer_list<QByteArrayView> kinds, RowOrder order) {
    ListQuery query{sql, separator, {}, order};
    for (QByteArrayView kind : kinds) query.kinds.push_back(kind.toByteArray());
    return readListRows(db, query);
}

std::unique_ptr<Job> readListRowsBeside(Database& db, ListQuery query, QObject* context,
                                        std::function<void(ListRowsRead)> done, RowsFinish finish) {
    const JobSource source = jobSourceOf(db.path());
    return beginJob<ListRowsRead>(
        [source, query = std::move(query), finish = std::move(finish)](JobRun& run) {
            ListRowsRead read;
            if (source.name.isEmpty()) return read;
            sqlite3* db = run.open(source.name, source.flags);
            if (!db) return read;
            JobRows rows(db, query.sql);
            ListRows found = collectRows(rows, query);
            if (rows.result() != SQLITE_DONE) {
                read.inUse = (sqlite3_extended_errcode(db) & 0xff) == SQLITE_BUSY && !run.stopRequested();
                return read;
            }
            const std::stop_token stop = run.stopToken();
            if (query.order == RowOrder::ByName && !found.sortByName(query.separator.size(), &stop)) return read;
            if (finish && !finish(found, stop)) return read;
            if (query.keyList) found.keepKeys();
            read.read = true;
            read.rows = std::move(found);
            return read;
        },
        context, std::move(done));
}

ListRows listRowsOf(Database& db, const ListQuery& query, ListRowsRead read) {
    if (read.read) return std::move(read.rows);
    if (read.inUse) throw FileInUseError(db.path(), false);
    return readListRows(db, query);
}

}  // namespace platform

#include "platform/data/listRows.h"

#include "platform/data/database.h"
#include "platform/data/job.h"
#include "platform/data/nameOrder.h"
#include "platform/data/salvage.h"

#include <QFile>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <sqlite3.h>

namespace platform {
void ListRows::reserve(std::size_t rows, qsizetype textBytes) {
    m_rows.reserve(m_rows.size() + rows);
    if (m_texts.capacity() - m_texts.size() < textBytes) m_texts.reserve(m_texts.size() + textBytes);
}

std::vector<qint64> ListRows::keys() const {
    std::vector<qint64> keys;
    keys.reserve(keys.size() + m_rows.size());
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

constexpr std::uint32_t kStepsBetweenLooks = 4096;

// A look every few thousand steps of a sort: it ends the sort once a stop
// is asked from another thread, or the sort is given up.
std::function<void()> lookEvery(const std::stop_token* stop, const std::atomic<bool>* givenUp = nullptr) {
    return [stop, givenUp, steps = std::uint32_t(0)]() mutable {
        if (++steps % kStepsBetweenLooks != 0) return;
        if ((stop && stop->stop_requested()) || (givenUp && givenUp->load())) throw SortStopped();
    };
}

// A list this long is put in order in parts, one thread each, and the parts
// merged: making the rows' sort keys is most of the work.
constexpr std::size_t kRowsSortedInParts = 16384;

std::size_t partsToSortIn(std::size_t rows) {
    if (rows < kRowsSortedInParts) return 1;
    return std::size_t(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
}

// Runs the parts of some work, each but the first on a thread of its own
// (here, where no thread can be had), and waits for them all. What a part
// threw is thrown again here; false where a part was stopped.
bool inParts(std::size_t parts, const std::function<void(std::size_t)>& work) {
    std::atomic<bool> stopped = false;
    std::vector<std::exception_ptr> failures(parts);
    const auto runPart = [&](std::size_t part) {
        try {
            work(part);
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
                helpers.emplace_back(runPart, part);
            } catch (const std::system_error&) {
                runPart(part);  // no thread to be had
            }
        }
        runPart(0);
    }  // joined
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
    return !stopped;
}

// Merges the runs of order between the bounds (absolute places from
// `order`), each already in order by `less`, two neighbours at a time.
template <class Less>
void mergeNeighbours(std::uint32_t* order, const std::vector<std::size_t>& bounds, const Less& less,
                     const std::function<void()>& look) {
    const std::size_t runs = bounds.size() - 1;
    for (std::size_t width = 1; width < runs; width *= 2)
        for (std::size_t run = 0; run + width < runs; run += 2 * width)
            std::inplace_merge(order + bounds[run], order + bounds[run + width],
                               order + bounds[std::min(run + 2 * width, runs)], [&](std::uint32_t a, std::uint32_t b) {
                                   look();
                                   return less(a, b);
                               });
}

// Merges the runs of order between the bounds, each already in order by
// `less` (which orders every two rows), into one. A long list is cut in
// slices at a few values of its longest run, each slice of every run merged
// on a thread of its own: merging is then a few milliseconds at 50,000 rows
// where runs are many. Throws SortStopped where a stop was asked.
template <class Less>
void mergeRuns(std::vector<std::uint32_t>& order, const std::vector<std::size_t>& bounds, const Less& less,
               const std::stop_token* stop) {
    const std::size_t runs = bounds.size() - 1;
    const std::size_t slices = runs < 2 ? 1 : partsToSortIn(order.size());
    if (slices == 1) {
        mergeNeighbours(order.data(), bounds, less, lookEvery(stop));
        return;
    }
    const auto length = [&](std::size_t run) { return bounds[run + 1] - bounds[run]; };
    std::size_t longest = 0;
    for (std::size_t run = 1; run < runs; ++run)
        if (length(run) > length(longest)) longest = run;
    // cuts[s][run]: where slice s begins in the run, before the first row not
    // less than the slice's first value.
    std::vector<std::vector<std::size_t>> cuts(slices + 1, std::vector<std::size_t>(runs));
    for (std::size_t run = 0; run < runs; ++run) {
        cuts[0][run] = bounds[run];
        cuts[slices][run] = bounds[run + 1];
    }
    for (std::size_t s = 1; s < slices; ++s) {
        const std::uint32_t value = order[bounds[longest] + length(longest) * s / slices];
        for (std::size_t run = 0; run < runs; ++run)
            cuts[s][run] = std::size_t(std::lower_bound(order.begin() + qsizetype(bounds[run]),
                                                        order.begin() + qsizetype(bounds[run + 1]), value, less) -
                                       order.begin());
    }
    std::vector<std::size_t> sliceStart(slices + 1, 0);
    for (std::size_t s = 0; s < slices; ++s) {
        sliceStart[s + 1] = sliceStart[s];
        for (std::size_t run = 0; run < runs; ++run) sliceStart[s + 1] += cuts[s + 1][run] - cuts[s][run];
    }
    std::vector<std::uint32_t> merged(order.size());
    // A slice's pieces of the runs, one after another, then merged.
    const bool merging = inParts(slices, [&](std::size_t s) {
        std::vector<std::size_t> pieces = {sliceStart[s]};
        std::uint32_t* to = merged.data() + sliceStart[s];
        for (std::size_t run = 0; run < runs; ++run) {
            to = std::copy(order.data() + cuts[s][run], order.data() + cuts[s + 1][run], to);
            pieces.push_back(std::size_t(to - merged.data()));
        }
        mergeNeighbours(merged.data(), pieces, less, lookEvery(stop));
    });
    if (!merging) throw SortStopped();
    order = std::move(merged);
}
}  // namespace

void ListRows::sortPart(std::size_t from, std::size_t to, qsizetype separatorLength, const NameCollator& names,
                        const std::function<void()>& look, QByteArray& keys, std::vector<QByteArrayView>& keyOf,
                        std::vector<std::uint32_t>& order) const {
    // Each name's sort key, made once; a name of a few letters takes some
    // twenty bytes.
    keys.reserve(qsizetype(to - from) * 24);
    std::vector<std::uint32_t> ends;
    ends.reserve(ends.size() + to - from);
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
        const int c = keyOf[a].compare(keyOf[b]);
        return c != 0 ? c < 0 : m_rows[a].key < m_rows[b].key;
    });
}

bool ListRows::sortByName(qsizetype separatorLength, const std::stop_token* stop) {
    const std::size_t count = m_rows.size();
    const std::size_t parts = partsToSortIn(count);
    std::vector<std::size_t> bounds;
    for (std::size_t part = 0; part <= parts; ++part) bounds.push_back(count * part / parts);
    const NameCollator names;
    std::vector<QByteArray> partKeys(parts);
    std::vector<QByteArrayView> keyOf(count);
    std::vector<std::uint32_t> order(count);
    for (std::uint32_t r = 0; r < order.size(); ++r) order[r] = r;
    const bool sorted = inParts(parts, [&](std::size_t part) {
        sortPart(bounds[part], bounds[part + 1], separatorLength, names, lookEvery(stop), partKeys[part], keyOf, order);
    });
    if (!sorted) return false;  // the rows are as they were
    try {
        mergeRuns(order, bounds, [&](std::uint32_t a, std::uint32_t b) {
            const int c = keyOf[a].compare(keyOf[b]);
            return c != 0 ? c < 0 : m_rows[a].key < m_rows[b].key;
        }, stop);
    } catch (const SortStopped&) {
        return false;
    }
    permute(order);
    return true;
}

// ---------------------------------------------------------------- sorted as read

namespace {
// Rows a helper takes at a time: their keys take a few milliseconds, about
// what reading the next run takes.
constexpr std::size_t kRowsPerRun = 4096;
}  // namespace

struct ListRows::SortedAsRead::Shared {
    struct Run {
        ListRows rows;
        QByteArray keys;
        std::vector<QByteArrayView> keyOf;
        std::vector<std::uint32_t> order;
    };
    qsizetype separatorLength = 0;
    const std::stop_token* stop = nullptr;
    NameCollator names;
    std::atomic<bool> givenUp = false;
    std::mutex guard;
    std::condition_variable changed;
    std::deque<Run> runs;  // a run stays where it is while more are added
    std::size_t next = 0;  // the first run no one has taken
    bool closed = false;   // no more runs come
    bool stopped = false;
    std::exception_ptr failure;
    std::vector<std::jthread> helpers;

    // Sorts the runs as they come (waiting for more while the reading goes
    // on), until none is left.
    void work(bool waitForMore) {
        for (;;) {
            Run* run = nullptr;
            {
                std::unique_lock<std::mutex> lock(guard);
                if (waitForMore) changed.wait(lock, [this] { return next < runs.size() || closed || stopped; });
                if (next == runs.size() || stopped || givenUp) return;
                run = &runs[next++];
            }
            try {
                const std::size_t count = run->rows.size();
                run->keyOf.reserve(run->keyOf.size() + count);
                run->keyOf.resize(count);
                run->order.reserve(run->order.size() + count);
                run->order.resize(count);
                for (std::uint32_t r = 0; r < count; ++r) run->order[r] = r;
                run->rows.sortPart(0, count, separatorLength, names, lookEvery(stop, &givenUp), run->keys, run->keyOf,
                                   run->order);
            } catch (const SortStopped&) {
                const std::lock_guard<std::mutex> lock(guard);
                stopped = true;
            } catch (...) {
                const std::lock_guard<std::mutex> lock(guard);
                if (!failure) failure = std::current_exception();
                stopped = true;
            }
        }
    }

    void joinHelpers() {
        {
            const std::lock_guard<std::mutex> lock(guard);
            closed = true;
        }
        changed.notify_all();
        helpers.clear();  // joined
    }
};

ListRows::SortedAsRead::SortedAsRead(qsizetype separatorLength, const std::stop_token* stop)
    : m_shared(std::make_unique<Shared>()) {
    m_shared->separatorLength = separatorLength;
    m_shared->stop = stop;
}

ListRows::SortedAsRead::~SortedAsRead() {
    m_shared->givenUp = true;
    m_shared->joinHelpers();
}

void ListRows::SortedAsRead::add(ListRows run) {
    Shared& s = *m_shared;
    {
        const std::lock_guard<std::mutex> lock(s.guard);
        s.runs.push_back({std::move(run), {}, {}, {}});
    }
    // A list of one run is sorted where it was read, with no thread made.
    if (s.runs.size() == 2 && s.helpers.empty()) {
        const int helpers = std::clamp(QThread::idealThreadCount() - 2, 1, 3);
        try {
            for (int h = 0; h < helpers; ++h) s.helpers.emplace_back([&s] { s.work(true); });
        } catch (const std::system_error&) {
            // No thread to be had: the runs left are sorted at the finish.
        }
    }
    s.changed.notify_one();
}

std::optional<ListRows> ListRows::SortedAsRead::finish() {
    Shared& s = *m_shared;
    {
        const std::lock_guard<std::mutex> lock(s.guard);
        s.closed = true;
    }
    s.changed.notify_all();
    s.work(false);  // what no helper took yet
    s.joinHelpers();
    if (s.failure) std::rethrow_exception(s.failure);
    if (s.stopped || (s.stop && s.stop->stop_requested())) return std::nullopt;
    // The runs joined, each one's keys and order kept.
    ListRows all;
    std::size_t count = 0;
    qsizetype bytes = 0;
    for (const Shared::Run& run : s.runs) {
        count += run.rows.size();
        bytes += run.rows.m_texts.size();
    }
    all.reserve(count, bytes);
    std::vector<QByteArrayView> keyOf;
    keyOf.reserve(keyOf.size() + count);
    std::vector<std::uint32_t> order;
    order.reserve(order.size() + count);
    std::vector<std::size_t> bounds = {0};
    for (Shared::Run& run : s.runs) {
        const auto base = std::uint32_t(all.m_rows.size());
        const auto offset = std::uint32_t(all.m_texts.size());
        for (Row row : run.rows.m_rows) {
            row.offset += offset;
            all.m_rows.push_back(row);
        }
        all.m_texts.append(QByteArrayView(run.rows.m_texts));
        run.rows = ListRows();
        keyOf.insert(keyOf.end(), run.keyOf.begin(), run.keyOf.end());
        for (std::uint32_t r : run.order) order.push_back(base + r);
        bounds.push_back(all.m_rows.size());
    }
    try {
        mergeRuns(order, bounds, [&](std::uint32_t a, std::uint32_t b) {
            const int c = keyOf[a].compare(keyOf[b]);
            return c != 0 ? c < 0 : all.m_rows[a].key < all.m_rows[b].key;
        }, s.stop);
    } catch (const SortStopped&) {
        return std::nullopt;
    }
    all.permute(order);
    return all;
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

// Appends the rows of a query, read through anything that steps through
// them as a Statement does; `afterRow` runs after each (it may take the
// rows away).
template <class Rows, class AfterRow>
void appendRows(Rows& st, const ListQuery& query, ListRows& rows, const AfterRow& afterRow) {
    while (st.step()) {
        int kind = 0;
        if (!query.kinds.empty() && (kind = kindOf(st.text(3), query.kinds)) == 0) continue;
        rows.append(st.integer(0), st.text(1), query.separator, st.text(2), kind);
        afterRow(rows);
    }
}

// The rows of a query, as appendRows reads them.
template <class Rows>
ListRows collectRows(Rows& st, const ListQuery& query) {
    ListRows rows;
    appendRows(st, query, rows, [](const ListRows&) {});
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

// The rows of a query on a job's connection, put in name order as they
// are read (see ListRows::SortedAsRead); nothing where the reading failed
// or a stop was asked.
std::optional<ListRows> collectRowsInOrder(JobRows& st, const ListQuery& query, const std::stop_token& stop) {
    ListRows::SortedAsRead sorting(query.separator.size(), &stop);
    // Each run's room made at once, as wide as names mostly are.
    constexpr qsizetype kRunTextBytes = kRowsPerRun * 32;
    ListRows run;
    run.reserve(kRowsPerRun, kRunTextBytes);
    appendRows(st, query, run, [&sorting](ListRows& rows) {
        if (rows.size() != kRowsPerRun) return;
        sorting.add(std::exchange(rows, {}));
        rows.reserve(kRowsPerRun, kRunTextBytes);
    });
    if (st.result() != SQLITE_DONE) return std::nullopt;
    if (run.size() != 0) sorting.add(std::move(run));
    return sorting.finish();
}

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
            // The rows are read once, straight through: a few pages kept are
            // enough, and the few are made and used again where a whole
            // cache would take fresh memory for every page read.
            sqlite3_exec(db, "PRAGMA cache_size = 64", nullptr, nullptr, nullptr);
            JobRows rows(db, query.sql);
            const std::stop_token stop = run.stopToken();
            std::optional<ListRows> found = query.order == RowOrder::ByName ? collectRowsInOrder(rows, query, stop)
                                                                            : collectRows(rows, query);
            if (rows.result() != SQLITE_DONE) {
                read.inUse = (sqlite3_extended_errcode(db) & 0xff) == SQLITE_BUSY && !run.stopRequested();
                return read;
            }
            if (!found || (finish && !finish(*found, stop))) return read;
            if (query.keyList) found->keepKeys();
            read.read = true;
            read.rows = std::move(*found);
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

#include "platform/data/salvage.h"

#include "platform/data/fileState.h"
#include "platform/data/job.h"
#include "platform/data/sqliteCalls.h"

#include <QFile>
#include <QSet>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <stop_token>
#include <unordered_map>
#include <unordered_set>
#include <unistd.h>

namespace platform {

namespace {

using namespace sqlite;

QByteArray quoted(const QByteArray& name) { return '"' + QByteArray(name).replace('"', "\"\"") + '"'; }

struct Rules {
    std::mutex guard;
    QString schemaSql;
    std::vector<KeyReference> references;
};

Rules& rules() {
    static auto* set = new Rules;  // a salvage's thread may pass it while the process ends
    return *set;
}

// ---------------------------------------------------------------- the schema

struct SchemaEntry {
    QByteArray type, name, table, sql;
};

std::vector<SchemaEntry> schemaOf(sqlite3* db, const QByteArray& schema, bool* read) {
    std::vector<SchemaEntry> entries;
    // With the indexes SQLite made for a key or UNIQUE (no SQL of their
    // own): each is one more path to the rows.
    Query q(db, "SELECT type, name, tbl_name, ifnull(sql, '') FROM " + schema + ".sqlite_schema ORDER BY rowid");
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) entries.push_back({q.text(0), q.text(1), q.text(2), q.text(3)});
    *read = rc == SQLITE_DONE;
    return entries;
}

bool isInternal(const SchemaEntry& e) { return e.name.startsWith("sqlite_"); }
bool isVirtual(const SchemaEntry& e) { return e.sql.trimmed().toUpper().startsWith("CREATE VIRTUAL"); }
bool givesKeysOnce(const SchemaEntry& e) { return e.sql.toUpper().contains("AUTOINCREMENT"); }
// A table whose rows are copied: SQLite's own tables and virtual ones are not.
bool isCopied(const SchemaEntry& e) { return e.type == "table" && !isInternal(e) && !isVirtual(e); }

// The damaged file and the new copy are one connection's two schemas, so
// that rows go from one to the other inside SQLite: the copy attached to the
// connection on the file (the repair, which holds the file's lock), or the
// file attached read-only to the copy's connection (the salvage the pages
// read). The schema a new file has, with its rows, is attached as well.
struct Schemas {
    QByteArray damaged, copy;
};
thread_local Schemas schemas{"main", "salvage"};
const QByteArray& damaged() { return schemas.damaged; }
const QByteArray& into() { return schemas.copy; }
const QByteArray kDelivered = "delivered";

// ---------------------------------------------------------------- one table

struct TableSalvage {
    qint64 read = 0;
    qint64 unreadable = 0;
    qint64 inPart = 0;
    bool uncounted = false;
    bool metDamage = false;
    qint64 largestKey = std::numeric_limits<qint64>::min();
    // The keys counted unreadable, and those kept in part.
    std::unordered_set<qint64> unreadKeys, partKeys;
};

bool stopped(const std::stop_token& stop) { return stop.stop_requested(); }

// An index of the table and the columns of the table it holds.
struct IndexPath {
    QByteArray name;
    QByteArrayList columns;
};

// Rows of a table of the damaged file ("main") go into the new copy: all at
// once where they read, else range by range and key by key.
class TableCopy {
public:
    TableCopy(sqlite3* db, const QByteArray& table, const std::stop_token& stop)
        : m_db(db), m_table(quoted(table)), m_stop(stop) {
        // The columns as the new copy has them; an integer primary key is
        // the row's key and goes with it.
        Query info(db, "PRAGMA " + into() + ".table_info(" + m_table + ")");
        int keys = 0;
        while (info.step() == SQLITE_ROW) {
            m_columns << info.text(1);
            if (info.integer(5) > 0) {
                ++keys;
                if (info.text(2).toUpper() == "INTEGER") m_keyColumn = info.text(1);
            }
        }
        if (keys != 1) m_keyColumn.clear();
        m_withRowid = Query(db, "SELECT rowid FROM " + damaged() + "." + m_table + " LIMIT 0").prepared();
        QByteArrayList list;
        if (m_withRowid) list << "rowid";
        for (const QByteArray& c : std::as_const(m_columns))
            if (!m_withRowid || c != m_keyColumn) list << quoted(c);
        const QByteArray names = list.join(", ");
        m_insert = "INSERT INTO " + into() + '.' + m_table + " (" + names + ") SELECT " + names + " FROM " + damaged() + "." +
                   m_table + " NOT INDEXED";
        // Where the key is a column, the whole table goes as SQLite's own
        // transfer of the stored rows, as VACUUM copies them.
        if (m_withRowid && !m_keyColumn.isEmpty())
            m_insertAll = "INSERT INTO " + into() + '.' + m_table + " SELECT * FROM " + damaged() + "." + m_table;
        else
            m_insertAll = m_insert;
    }

    bool withRowid() const { return m_withRowid; }
    const QByteArray& keyColumn() const { return m_keyColumn; }

    // Every row at once; false where one cannot be read (and none is copied).
    bool copyAll(TableSalvage& s) {
        Query all(m_db, m_insertAll);
        return run(all, s) == SQLITE_DONE;
    }

    // The rows SQLite gives for the keys from `first` to `last`; false where
    // one of them cannot be read (and none is copied). A range that ends
    // early without a word is found out by the keys it left out.
    bool copyRange(qint64 first, qint64 last, TableSalvage& s) {
        if (!m_range) m_range = std::make_unique<Query>(m_db, m_insert + " WHERE rowid BETWEEN ?1 AND ?2");
        m_range->restart({first, last});
        return run(*m_range, s) == SQLITE_DONE;
    }

    // The row of one key; false where it cannot be read or no row answers.
    bool copyByKey(qint64 key, TableSalvage& s) {
        if (!m_byKey) m_byKey = std::make_unique<Query>(m_db, m_insert + " WHERE rowid = ?1");
        m_byKey->restart({key});
        const qint64 before = s.read;
        return run(*m_byKey, s) == SQLITE_DONE && s.read > before;
    }

    // Every key one path through the damaged file gives, up to where it
    // cannot go on; whether it went to the end.
    bool collectKeys(const QByteArray& path, std::vector<qint64>& keys, std::initializer_list<qint64> values = {}) {
        Query scan(m_db, "SELECT rowid FROM " + damaged() + "." + m_table + ' ' + path);
        scan.restart(values);
        int rc = SQLITE_DONE;
        while (!stopped(m_stop) && (rc = scan.step()) == SQLITE_ROW) keys.push_back(scan.integer(0));
        if (stopped(m_stop)) return false;
        if (rc != SQLITE_DONE) s_metDamage = true;
        return rc == SQLITE_DONE;
    }

    // Whether a key reads in the table: 1 it does, 0 no row has it, -1 its
    // place in the table cannot be read.
    int probe(qint64 key) {
        if (!m_probe) m_probe = std::make_unique<Query>(m_db, "SELECT rowid FROM " + damaged() + "." + m_table + " WHERE rowid = ?1");
        m_probe->restart({key});
        const int rc = m_probe->step();
        return rc == SQLITE_ROW ? 1 : rc == SQLITE_DONE ? 0 : -1;
    }

    // The row of the key as the table's order reads it the `at`-th time
    // (forward or backward) takes the place of the one copied.
    void copyReadAt(qint64 key, int at, bool backward) {
        Query q(m_db, m_insert + " WHERE +rowid = ?1" + (backward ? " ORDER BY rowid DESC" : "") + " LIMIT 1 OFFSET ?2");
        if (exec(m_db, "SAVEPOINT kinfolio_row") != SQLITE_OK) return;
        q.restart({key, at});
        drop({key});
        if (q.step() == SQLITE_DONE && sqlite3_changes(m_db) == 1) exec(m_db, "RELEASE kinfolio_row");
        else exec(m_db, "ROLLBACK TO kinfolio_row; RELEASE kinfolio_row");
    }

    // Removes the rows of these keys from the copy; how many went.
    qint64 drop(const std::vector<qint64>& keys) {
        if (keys.empty()) return 0;
        Query remove(m_db, "DELETE FROM " + into() + '.' + m_table + " WHERE rowid = ?1");
        qint64 dropped = 0;
        for (qint64 key : keys) {
            remove.restart({key});
            if (remove.step() == SQLITE_DONE) dropped += sqlite3_changes(m_db);
        }
        return dropped;
    }

    // The keys copied so far, in order.
    std::vector<qint64> copiedKeys() {
        std::vector<qint64> keys;
        Query scan(m_db, "SELECT rowid FROM " + into() + '.' + m_table + " ORDER BY rowid");
        while (scan.step() == SQLITE_ROW) keys.push_back(scan.integer(0));
        return keys;
    }

    // Rows whose own page cannot be read, kept with what an index holds of
    // them where that names them (a text that is not empty): a row that
    // would be blank is not kept. The keys kept leave `lost`.
    void keepFromIndex(const IndexPath& index, std::unordered_set<qint64>& lost, TableSalvage& s) {
        QByteArrayList columns;
        for (const QByteArray& c : index.columns)
            if (c != m_keyColumn) columns << quoted(c);
        if (columns.isEmpty() || lost.empty()) return;
        Query scan(m_db, "SELECT rowid, " + columns.join(", ") + " FROM " + damaged() + "." + m_table + " INDEXED BY " +
                             quoted(index.name));
        QByteArrayList marks(columns.size() + 1, "?");
        Query insert(m_db, "INSERT INTO " + into() + '.' + m_table + " (rowid, " + columns.join(", ") + ") VALUES (" +
                               marks.join(", ") + ")");
        while (!stopped(m_stop) && scan.step() == SQLITE_ROW) {
            const qint64 key = scan.integer(0);
            if (!lost.count(key)) continue;
            bool named = false;
            for (int i = 1; i <= columns.size(); ++i)
                named = named || (sqlite3_column_type(scan.get(), i) == SQLITE_TEXT &&
                                  !scan.text(i).trimmed().isEmpty());
            if (!named) continue;
            sqlite3_reset(insert.get());
            for (int i = 0; i <= columns.size(); ++i) sqlite3_bind_value(insert.get(), i + 1, sqlite3_column_value(scan.get(), i));
            if (insert.step() != SQLITE_DONE) continue;
            lost.erase(key);
            ++s.inPart;
            s.partKeys.insert(key);
        }
    }

    bool metDamage() const { return s_metDamage; }

private:
    int run(Query& q, TableSalvage& s) {
        const int rc = q.step();
        if (rc == SQLITE_DONE) s.read += sqlite3_changes(m_db);
        else s_metDamage = true;
        return rc;
    }

    sqlite3* m_db;
    QByteArray m_table, m_keyColumn;
    QByteArrayList m_columns;
    QByteArray m_insert;
    QByteArray m_insertAll;
    bool m_withRowid = true;
    bool s_metDamage = false;
    std::stop_token m_stop;
    std::unique_ptr<Query> m_range, m_byKey, m_probe;
};

// The rows of keys[first, end): most ranges of keys read whole; one that does
// not is halved until the rows that cannot be read are left to be read key
// by key.
void copyRanges(TableCopy& copy, const std::vector<qint64>& keys, std::size_t first, std::size_t end,
                TableSalvage& s, const std::stop_token& stop) {
    constexpr std::size_t kFewest = 16;
    if (first >= end || stopped(stop) || copy.copyRange(keys[first], keys[end - 1], s)) return;
    if (end - first <= kFewest) return;
    const std::size_t middle = first + (end - first) / 2;
    copyRanges(copy, keys, first, middle, s, stop);
    copyRanges(copy, keys, middle, end, s, stop);
}

// Where no path found every key of the table, the keys between those found
// are looked for range by range; a range that meets damage is halved until
// its keys are tried one by one. A key whose place in the table cannot be
// read is one the table may have held: it goes to `lost`.
void probeGap(TableCopy& copy, qint64 low, qint64 high, std::vector<qint64>& found, std::vector<qint64>& lost,
              const std::stop_token& stop) {
    constexpr qint64 kFewest = 32;
    if (low > high || stopped(stop)) return;
    const std::size_t before = found.size();
    if (copy.collectKeys("NOT INDEXED WHERE rowid BETWEEN ?1 AND ?2", found, {low, high})) return;
    if (high - low < kFewest) {
        const std::unordered_set<qint64> seen(found.begin() + qint64(before), found.end());
        for (qint64 key = low; key <= high; ++key) {
            if (seen.count(key)) continue;
            const int at = copy.probe(key);
            if (at > 0) found.push_back(key);
            if (at < 0) lost.push_back(key);
        }
        return;
    }
    const qint64 middle = low + (high - low) / 2;
    probeGap(copy, low, middle, found, lost, stop);
    probeGap(copy, middle + 1, high, found, lost, stop);
}

void sortKeys(std::vector<qint64>& keys) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

bool strictlyOrdered(const std::vector<qint64>& keys, std::size_t from, std::size_t to, bool rising) {
    for (std::size_t i = from + 1; i < to; ++i)
        if (rising ? keys[i] <= keys[i - 1] : keys[i] >= keys[i - 1]) return false;
    return true;
}

// Which of the keys, as read, make up the longest run of them that rises
// from one to the next (by patience sorting), of those `counts` lets in.
std::vector<bool> longestRisingRun(const std::vector<qint64>& keys, const std::function<bool(qint64)>& counts) {
    std::vector<std::size_t> tails, before(keys.size(), SIZE_MAX);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!counts(keys[i])) continue;
        const auto at = std::lower_bound(tails.begin(), tails.end(), keys[i],
                                         [&](std::size_t t, qint64 key) { return keys[t] < key; });
        if (at != tails.begin()) before[i] = *(at - 1);
        if (at == tails.end()) tails.push_back(i);
        else *at = i;
    }
    std::vector<bool> inRun(keys.size(), false);
    for (std::size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = before[i]) inRun[i] = true;
    return inRun;
}

// Whether a key read in the damaged file is one of the table's rows. A page
// that is damaged may still read, its keys garbage: a key is the table's
// where two paths give it, where a path that read to its end gives it (the
// table's own only where its keys came in order), where the table's order
// gave it in order far from any key out of order, or where a read by that
// key finds it; a key an index gives is one the table may have held where
// the table cannot say (its place there unreadable, or among garbage). A key
// not so confirmed by two paths must not lie past the keys the table
// recorded giving (AUTOINCREMENT gives no key past its sequence); where that
// record cannot be read, the second path alone decides.
class KeyCheck {
public:
    KeyCheck(TableCopy& copy, std::optional<qint64> bound) : m_copy(copy), m_bound(bound) {}

    // The keys one path gave; `sound`: a path that read to its end, in order.
    void gave(const std::vector<qint64>& keys, bool isTable, bool sound) {
        std::unordered_set<qint64> once(keys.begin(), keys.end());
        for (qint64 key : once) {
            Given& g = m_given[key];
            ++g.paths;
            g.byTable = g.byTable || isTable;
            g.bySoundTable = g.bySoundTable || (isTable && sound);
            g.bySoundIndex = g.bySoundIndex || (!isTable && sound);
        }
    }

    bool withinBound(qint64 key) const { return !m_bound || key <= *m_bound; }

    bool confirmed(qint64 key) {
        if (firmly(key)) return true;
        const Given g = given(key);
        return withinBound(key) && g.paths > 0 && !g.byTable && (probe(key) < 0 || inGarbage(key));
    }

    // The keys the table's order gave in order (`order` as read, forward or
    // backward), far from any it gave out of order, are read on pages
    // garbage did not reach: the order itself confirms them.
    void readInOrder(std::vector<qint64> order, bool backward) {
        constexpr std::size_t kNear = 64;
        if (backward) std::reverse(order.begin(), order.end());
        const std::vector<bool> inRun = longestRisingRun(order, [](qint64) { return true; });
        std::size_t lastOut = SIZE_MAX;
        std::vector<std::size_t> nextOut(order.size() + 1, SIZE_MAX);
        for (std::size_t i = order.size(); i-- > 0;) nextOut[i] = inRun[i] ? nextOut[i + 1] : i;
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (!inRun[i]) {
                lastOut = i;
                continue;
            }
            const bool nearBefore = lastOut != SIZE_MAX && i - lastOut <= kNear;
            const bool nearAfter = nextOut[i] != SIZE_MAX && nextOut[i] - i <= kNear;
            if (!nearBefore && !nearAfter) m_given[order[i]].inOrder = true;
        }
    }

    // Where the table's own order, as read (`order`, forward or backward),
    // gave keys out of that order or no second path confirms, the keys
    // between the confirmed ones in order either side are in a damaged
    // place. The confirmed keys in order are the longest run of them that
    // rises (as read forward) from one to the next.
    void garbageBetween(std::vector<qint64> order, bool backward) {
        if (backward) std::reverse(order.begin(), order.end());
        const std::vector<bool> inOrder = longestRisingRun(order, [&](qint64 key) { return firmly(key); });
        // A key read more than once: the row read where the order has it is
        // the table's, the others garbage.
        std::unordered_map<qint64, int> seen;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const int occurrence = seen[order[i]]++;
            if (inOrder[i]) m_inOrderAt[order[i]] = {occurrence, backward};
        }
        for (const auto& [key, times] : seen)
            if (times < 2) m_inOrderAt.erase(key);
        std::optional<qint64> good;
        bool garbage = false;
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (!inOrder[i]) {
                garbage = true;
                continue;
            }
            if (garbage) m_garbage.push_back({good.value_or(std::numeric_limits<qint64>::min()), order[i]});
            garbage = false;
            good = order[i];
        }
        if (garbage) m_garbage.push_back({good.value_or(std::numeric_limits<qint64>::min()), std::numeric_limits<qint64>::max()});
    }

    bool inGarbage(qint64 key) const {
        for (const auto& [low, high] : m_garbage)
            if (key > low && key < high) return true;
        return false;
    }

    // The keys no path could read in a damaged place, from `first` to `last`
    // (a span the caller keeps short): each is one the table may have held.
    std::vector<qint64> unseenInGarbage(qint64 first, qint64 last) const {
        std::vector<qint64> keys;
        for (const auto& [low, high] : m_garbage) {
            const qint64 from = std::max(first, low == std::numeric_limits<qint64>::min() ? first : low + 1);
            const qint64 to = std::min(last, high == std::numeric_limits<qint64>::max() ? last : high - 1);
            for (qint64 key = from; key <= to; ++key) keys.push_back(key);
        }
        return keys;
    }

    // Every key some path gave that is confirmed, in order.
    std::vector<qint64> confirmedKeys() {
        std::vector<qint64> keys;
        for (const auto& [key, g] : m_given)
            if (confirmed(key)) keys.push_back(key);
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    std::optional<qint64> bound() const { return m_bound; }

    // The keys the table's order gave more than once, with which of their
    // rows, as read forward or backward, is the table's.
    struct Occurrence {
        int at = 0;
        bool backward = false;
    };
    const std::unordered_map<qint64, Occurrence>& readMoreThanOnce() const { return m_inOrderAt; }

private:
    struct Given {
        int paths = 0;
        bool byTable = false, bySoundTable = false, bySoundIndex = false, inOrder = false;
    };
    Given given(qint64 key) const {
        const auto it = m_given.find(key);
        return it == m_given.end() ? Given{} : it->second;
    }

    // Confirmed by what was read alone, with no damaged place to go by.
    bool firmly(qint64 key) {
        const Given g = given(key);
        if (g.paths >= 2 || g.bySoundTable) return true;
        if (!withinBound(key)) return false;
        return (g.bySoundIndex && m_bound) || g.inOrder || probe(key) > 0;
    }

    int probe(qint64 key) {
        const auto [it, added] = m_probed.try_emplace(key, 0);
        if (added) it->second = m_copy.probe(key);
        return it->second;
    }

    TableCopy& m_copy;
    std::optional<qint64> m_bound;
    std::unordered_map<qint64, Given> m_given;
    std::unordered_map<qint64, int> m_probed;
    std::unordered_map<qint64, Occurrence> m_inOrderAt;
    std::vector<std::pair<qint64, qint64>> m_garbage;
};

// Every key any path through the file finds of the table (the table forward
// and backward, each index) that a second path confirms ends up copied or
// counted as unreadable.
TableSalvage salvageTable(sqlite3* db, const SchemaEntry& table, const std::vector<IndexPath>& indexes,
                          std::optional<qint64> sequence, const std::stop_token& stop) {
    TableSalvage s;
    TableCopy copy(db, table.name, stop);
    if (!copy.withRowid()) {
        if (!copy.copyAll(s)) {
            s.uncounted = true;
            s.metDamage = true;
        }
        return s;
    }
    KeyCheck check(copy, givesKeysOnce(table) ? sequence : std::nullopt);
    std::vector<qint64> tableKeys;
    const bool forward = copy.collectKeys("NOT INDEXED", tableKeys);
    const std::size_t forwardRead = tableKeys.size();
    const bool forwardOrdered = strictlyOrdered(tableKeys, 0, forwardRead, true);
    // Where the table's own order stops, the keys read before the damage and
    // those read back from the end bound the rows that read in one go.
    std::optional<qint64> readUpTo, readFrom;
    if (!forward) {
        if (forwardRead > 0 && forwardOrdered) readUpTo = tableKeys.back();
        copy.collectKeys("NOT INDEXED ORDER BY rowid DESC", tableKeys);
        if (tableKeys.size() > forwardRead && strictlyOrdered(tableKeys, forwardRead, tableKeys.size(), false))
            readFrom = tableKeys.back();
    }
    const bool sound = forward && forwardOrdered;
    check.gave(tableKeys, true, sound);
    // An index read to its end holds the key of every row.
    bool anIndexWhole = false;
    for (const IndexPath& index : indexes) {
        std::vector<qint64> indexKeys;
        const bool whole = copy.collectKeys("INDEXED BY " + quoted(index.name), indexKeys);
        anIndexWhole = anIndexWhole || whole;
        check.gave(indexKeys, false, whole);
    }
    if (!sound) {
        check.readInOrder(std::vector<qint64>(tableKeys.begin(), tableKeys.begin() + qint64(forwardRead)), false);
        check.readInOrder(std::vector<qint64>(tableKeys.begin() + qint64(forwardRead), tableKeys.end()), true);
        check.garbageBetween(std::vector<qint64>(tableKeys.begin(), tableKeys.begin() + qint64(forwardRead)), false);
        check.garbageBetween(std::vector<qint64>(tableKeys.begin() + qint64(forwardRead), tableKeys.end()), true);
    }
    std::vector<qint64> keys = check.confirmedKeys();
    std::vector<qint64> lostUnseen;
    if (!sound && !anIndexWhole) {
        // The gaps between the keys found, from the first key a table that
        // gives keys once gives to the last it recorded giving.
        constexpr qint64 kMostProbed = 4'000'000;
        const qint64 first = givesKeysOnce(table) ? 1 : (keys.empty() ? 1 : keys.front());
        const qint64 last = std::max(keys.empty() ? 0 : keys.back(), check.bound().value_or(0));
        if (last - first < kMostProbed) {
            std::vector<qint64> found;
            qint64 from = first;
            for (std::size_t i = 0; i <= keys.size(); ++i) {
                const qint64 to = i < keys.size() ? keys[i] - 1 : last;
                probeGap(copy, from, to, found, lostUnseen, stop);
                if (i < keys.size()) from = keys[i] + 1;
            }
            // A range read in the gaps gives what the table's order gives.
            for (qint64 key : found)
                if (key >= first && key <= last && check.confirmed(key)) keys.push_back(key);
            sortKeys(keys);
            // The keys of a damaged place that no path read.
            for (qint64 key : check.unseenInGarbage(first, last))
                if (!std::binary_search(keys.begin(), keys.end(), key)) lostUnseen.push_back(key);
            sortKeys(lostUnseen);
        } else {
            s.uncounted = true;
        }
    }
    if (stopped(stop)) return s;
    // The whole table at once where every path went through it.
    const bool whole = sound && copy.copyAll(s);
    std::vector<qint64> copied = copy.copiedKeys();
    std::vector<qint64> missing;
    std::set_difference(keys.begin(), keys.end(), copied.begin(), copied.end(), std::back_inserter(missing));
    if (!whole && !keys.empty()) {
        // The rows before the damage and after it, each in one read that
        // stops short of the page the table's order could not pass.
        if (readUpTo && *readUpTo > keys.front()) copy.copyRange(keys.front(), *readUpTo - 1, s);
        if (readFrom && *readFrom < keys.back()) copy.copyRange(*readFrom + 1, keys.back(), s);
        copied = copy.copiedKeys();
        missing.clear();
        std::set_difference(keys.begin(), keys.end(), copied.begin(), copied.end(), std::back_inserter(missing));
        // Ranges short enough that one that meets damage wastes little.
        constexpr std::size_t kRange = 256;
        for (std::size_t at = 0; at < missing.size(); at += kRange)
            copyRanges(copy, missing, at, std::min(missing.size(), at + kRange), s, stop);
        // A range read past a damaged page may give rows of keys no second
        // path confirms: they are not the table's.
        copied = copy.copiedKeys();
        std::vector<qint64> unconfirmed;
        std::set_difference(copied.begin(), copied.end(), keys.begin(), keys.end(), std::back_inserter(unconfirmed));
        s.read -= copy.drop(unconfirmed);
        for (const auto& [key, read] : check.readMoreThanOnce())
            if (std::binary_search(keys.begin(), keys.end(), key)) copy.copyReadAt(key, read.at, read.backward);
        copied = copy.copiedKeys();
        missing.clear();
        std::set_difference(keys.begin(), keys.end(), copied.begin(), copied.end(), std::back_inserter(missing));
    }
    std::unordered_set<qint64> lost;
    for (qint64 key : missing)
        if (stopped(stop) || !copy.copyByKey(key, s)) lost.insert(key);
    for (const IndexPath& index : indexes) copy.keepFromIndex(index, lost, s);
    s.unreadable = qint64(lost.size() + lostUnseen.size());
    s.unreadKeys = std::move(lost);
    s.unreadKeys.insert(lostUnseen.begin(), lostUnseen.end());
    s.metDamage = s.metDamage || !sound || copy.metDamage() || s.unreadable > 0;
    for (qint64 key : keys) s.largestKey = std::max(s.largestKey, key);
    for (qint64 key : lostUnseen) s.largestKey = std::max(s.largestKey, key);
    if (!copied.empty()) s.largestKey = std::max(s.largestKey, copied.back());
    return s;
}

// The keys each AUTOINCREMENT table gave, as the damaged file recorded them;
// what cannot be read is left out.
std::map<QByteArray, qint64> sequenceOf(sqlite3* db) {
    std::map<QByteArray, qint64> seq;
    Query q(db, "SELECT name, seq FROM " + damaged() + ".sqlite_sequence");
    while (q.step() == SQLITE_ROW) seq[q.text(0)] = q.integer(1);
    return seq;
}

// No key is given twice: each table's sequence starts past every key the
// damaged file gave or holds, readable or not (`largest`, of the tables that
// give keys once), though its own record of them cannot be read.
void keepSequence(sqlite3* db, std::map<QByteArray, qint64> seq, const std::map<QByteArray, qint64>& largest) {
    for (const auto& [table, key] : largest) seq[table] = std::max(seq[table], key);
    Query update(db, "UPDATE " + into() + ".sqlite_sequence SET seq = max(seq, ?1) WHERE name = ?2");
    Query insert(db, "INSERT INTO " + into() + ".sqlite_sequence (name, seq) SELECT ?2, ?1 WHERE NOT EXISTS "
                     "(SELECT 1 FROM " + into() + ".sqlite_sequence WHERE name = ?2) AND EXISTS "
                     "(SELECT 1 FROM " + into() + ".sqlite_schema WHERE type = 'table' AND name = ?2)");
    for (const auto& [table, key] : seq) {
        for (Query* q : {&update, &insert}) {
            sqlite3_reset(q->get());
            sqlite3_bind_int64(q->get(), 1, key);
            sqlite3_bind_text(q->get(), 2, table.constData(), int(table.size()), SQLITE_TRANSIENT);
            q->step();
        }
    }
}

qint64 countOf(sqlite3* db, const QByteArray& sql) {
    Query q(db, sql);
    return q.step() == SQLITE_ROW ? q.integer(0) : 0;
}

// The indexes of the table in the schema, with the columns each holds.
std::vector<IndexPath> indexesOf(sqlite3* db, const std::vector<SchemaEntry>& schema, const QByteArray& table) {
    std::vector<IndexPath> indexes;
    for (const SchemaEntry& e : schema) {
        if (e.type != "index" || e.table != table) continue;
        IndexPath index{e.name, {}};
        Query info(db, "PRAGMA " + damaged() + ".index_xinfo(" + quoted(e.name) + ")");
        while (info.step() == SQLITE_ROW)
            if (info.integer(1) >= 0) index.columns << info.text(2);
        indexes.push_back(std::move(index));
    }
    return indexes;
}

}  // namespace

void salvageWith(const QString& schemaSql, std::vector<KeyReference> references) {
    const std::lock_guard<std::mutex> lock(rules().guard);
    rules().schemaSql = schemaSql;
    rules().references = std::move(references);
}

quint32 changeCounterOf(sqlite3* db, const char* schema) {
    sqlite3_file* file = nullptr;
    unsigned char header[4] = {};
    if (sqlite3_file_control(db, schema, SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods ||
        file->pMethods->xRead(file, header, sizeof header, 24) != SQLITE_OK)
        return 0;
    return (quint32(header[0]) << 24) | (quint32(header[1]) << 16) | (quint32(header[2]) << 8) | header[3];
}

namespace {

void readLostLeaves(sqlite3* db, const std::vector<SchemaEntry>& schema, std::map<QByteArray, TableSalvage>& tables,
                    const std::map<QByteArray, qint64>& sequence, const std::stop_token& stop);

// Salvages the damaged schema of the connection into the copy (an empty
// database, by its URI), attached to it here where `attachCopy` says so.
SalvageCounts salvageBetween(sqlite3* from, const QByteArray& copyUri, const std::stop_token& stop, bool attachCopy,
                             bool standIn = false) {
    SalvageCounts result;
    QString schemaSql;
    std::vector<KeyReference> references;
    {
        const std::lock_guard<std::mutex> lock(rules().guard);
        schemaSql = rules().schemaSql;
        references = rules().references;
    }
    // A header that counts more pages than the file has, or a schema entry
    // SQLite cannot take, stops no read of what is there.
    exec(from, "PRAGMA writable_schema = ON");
    exec(from, "PRAGMA temp_store = MEMORY");
    // The schema a new file has, with its rows: where the file's own schema
    // cannot be read, and for tables none of whose rows can be.
    Query attachDelivered(from, "ATTACH ':memory:' AS " + kDelivered);
    if (attachDelivered.step() != SQLITE_DONE) return result;
    // The delivered schema goes in through a connection of its own (a script
    // names no schema): it is copied into the attached one by the backup API.
    {
        Connection fresh;
        if (sqlite3_open_v2(":memory:", &fresh.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
            exec(fresh.db, schemaSql.toUtf8()) != SQLITE_OK)
            return result;
        sqlite3_backup* backup = sqlite3_backup_init(from, kDelivered.constData(), fresh.db, "main");
        if (!backup) return result;
        sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
    }
    bool schemaRead = false;
    std::vector<SchemaEntry> schema = schemaOf(from, damaged(), &schemaRead);
    // The paths through the file: its own tables and indexes. Where its list
    // of tables was found again (a stand-in), that list holds the tables
    // alone, and the copy is made as the delivered schema says.
    std::vector<SchemaEntry> paths = schema;
    if (!schemaRead || standIn) {
        if (!schemaRead) paths.clear();
        schema = schemaOf(from, kDelivered, &schemaRead);
    }
    if (schema.empty()) return result;

    Connection copy;
    if (sqlite3_open_v2(copyUri.constData(), &copy.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI,
                        nullptr) != SQLITE_OK)
        return result;
    const QByteArray pageSize = firstText(from, "PRAGMA " + damaged() + ".page_size");
    const QByteArray userVersion = firstText(from, "PRAGMA " + damaged() + ".user_version");
    if (!pageSize.isEmpty()) exec(copy.db, "PRAGMA page_size = " + QByteArray::number(pageSize.toInt()));
    for (const SchemaEntry& e : schema)
        if (isCopied(e) && exec(copy.db, e.sql) != SQLITE_OK) return result;

    if (attachCopy) {
        Query attach(from, "ATTACH ?1 AS " + into());
        sqlite3_bind_text(attach.get(), 1, copyUri.constData(), int(copyUri.size()), SQLITE_STATIC);
        if (attach.step() != SQLITE_DONE) return result;
    }
    // Each statement is a transaction of its own: one that meets damage is
    // undone alone.
    exec(from, "PRAGMA " + into() + ".journal_mode = MEMORY");
    exec(from, "PRAGMA " + into() + ".synchronous = OFF");
    const std::map<QByteArray, qint64> sequence = sequenceOf(from);
    std::map<QByteArray, qint64> largest;
    std::map<QByteArray, TableSalvage> tables;
    for (const SchemaEntry& e : schema) {
        if (!isCopied(e) || stopped(stop)) continue;
        const auto seq = sequence.find(e.name);
        TableSalvage s = salvageTable(from, e, indexesOf(from, paths, e.name),
                                      seq == sequence.end() ? std::nullopt : std::optional<qint64>(seq->second), stop);
        if (givesKeysOnce(e) && s.largestKey != std::numeric_limits<qint64>::min()) largest[e.name] = s.largestKey;
        tables[e.name] = s;
    }
    if (stopped(stop)) return result;
    readLostLeaves(from, schema, tables, sequence, stop);
    if (stopped(stop)) return result;
    // A row naming a row that was not kept (a couple one of whose people was
    // lost) is not kept either; the keys it names were given all the same,
    // those past the keys the table recorded giving excepted.
    for (const KeyReference& ref : references) {
        if (!tables.count(ref.table) || !tables.count(ref.rowsOf)) continue;
        const auto seq = sequence.find(ref.rowsOf);
        Query max(from, "SELECT max(" + quoted(ref.column) + ") FROM " + into() + '.' + quoted(ref.table) + " WHERE " +
                            quoted(ref.column) + " <= ?1");
        max.restart({seq == sequence.end() ? std::numeric_limits<qint64>::max() : seq->second});
        const qint64 named = max.step() == SQLITE_ROW ? max.integer(0) : 0;
        if (named > 0) largest[ref.rowsOf] = std::max(largest.count(ref.rowsOf) ? largest[ref.rowsOf] : 0, named);
    }
    for (const KeyReference& ref : references) {
        if (!tables.count(ref.table) || !tables.count(ref.rowsOf)) continue;
        const QByteArray column = quoted(ref.column);
        if (exec(from, "DELETE FROM " + into() + '.' + quoted(ref.table) + " WHERE " + column + " IS NOT NULL AND " +
                           column + " <> 0 AND " + column + " NOT IN (SELECT rowid FROM " + into() + '.' +
                           quoted(ref.rowsOf) + ")") == SQLITE_OK) {
            const qint64 dropped = sqlite3_changes(from);
            tables[ref.table].read -= dropped;
            tables[ref.table].unreadable += dropped;
        }
    }
    // A table that met damage and kept none of its rows (the settings row)
    // takes the rows a new file is delivered with.
    for (auto& [name, s] : tables) {
        const QByteArray table = quoted(name);
        if (s.metDamage && countOf(from, "SELECT count(*) FROM " + into() + '.' + table) == 0)
            exec(from, "INSERT INTO " + into() + '.' + table + " SELECT * FROM " + kDelivered + '.' + table);
    }
    keepSequence(from, sequence, largest);
    for (const auto& [name, s] : tables) {
        const QString table = QString::fromUtf8(name);
        result.read += s.read;
        if (s.unreadable > 0) result.unreadable[table] = s.unreadable;
        if (s.inPart > 0) result.inPart[table] = s.inPart;
        if (s.uncounted) result.uncounted.insert(table);
    }
    if (attachCopy && exec(from, "DETACH " + into()) != SQLITE_OK) return result;
    exec(from, "DETACH " + kDelivered);

    for (const char* type : {"index", "view", "trigger"})
        for (const SchemaEntry& e : schema)
            if (e.type == type && !isInternal(e) && !e.sql.isEmpty()) exec(copy.db, e.sql);
    if (!userVersion.isEmpty())
        exec(copy.db, "PRAGMA user_version = " + QByteArray::number(userVersion.toLongLong()));
    // SQLite built the copy, its indexes from its tables: its check of every
    // page and record is the check a copy needs.
    result.made = !stopped(stop) && firstText(copy.db, "PRAGMA quick_check") == "ok";
    return result;
}

// ---------------------------------------------------------------- a file whose list of tables cannot be read

// The bytes of the file SQLite's handle of the connection has open.
QByteArray bytesThrough(sqlite3* db, const char* schema) {
    sqlite3_file* file = nullptr;
    sqlite3_int64 size = 0;
    if (sqlite3_file_control(db, schema, SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods ||
        file->pMethods->xFileSize(file, &size) != SQLITE_OK || size <= 0 || size > std::numeric_limits<int>::max())
        return {};
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    if (file->pMethods->xRead(file, bytes.data(), int(size), 0) != SQLITE_OK) return {};
    return bytes;
}

quint32 bigEndian(const QByteArray& bytes, int at) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3];
}

void putBigEndian(QByteArray& bytes, int at, quint32 value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char((value >> (8 * (3 - i))) & 0xff);
}

// The page size the file's header gives, where it is one SQLite writes.
int pageSizeOf(const QByteArray& bytes) {
    if (bytes.size() < 100 || !bytes.startsWith(QByteArray("SQLite format 3\0", 16))) return 0;
    const int size = (uchar(bytes[16]) << 8) | uchar(bytes[17]);
    const int pageSize = size == 1 ? 65536 : size;
    return pageSize >= 512 && (pageSize & (pageSize - 1)) == 0 ? pageSize : 0;
}

// What the rows of one table of the delivered schema look like: for each
// column, what it may hold ('k' nothing: the row's key is its rowid; 't'
// text; 'n' a number; 'a' anything).
struct TableShape {
    QByteArray name, sql;
    QByteArray kinds;
    bool namesTables = false;  // sqlite_sequence: its first column names a table
};

// The tables of the schema, in the order of their pages in a file made from it.
std::vector<TableShape> shapesOf(sqlite3* db, const QByteArray& schema) {
    std::vector<TableShape> shapes;
    {
        Query tables(db, "SELECT name, sql FROM " + schema + ".sqlite_schema WHERE type = 'table' ORDER BY rootpage");
        while (tables.step() == SQLITE_ROW) {
            TableShape t{tables.text(0), tables.text(1), {}, false};
            if (t.name == "sqlite_sequence") {
                t.kinds = "tn";
                t.namesTables = true;
            }
            shapes.push_back(t);
        }
    }
    for (TableShape& t : shapes) {
        if (t.namesTables) continue;
        Query info(db, "PRAGMA " + schema + ".table_info(" + quoted(t.name) + ")");
        int keys = 0;
        while (info.step() == SQLITE_ROW) {
            const QByteArray type = info.text(2).toUpper();
            keys += info.integer(5) > 0;
            char kind = 'n';
            if (info.integer(5) > 0 && type == "INTEGER") kind = 'k';
            else if (type.contains("INT")) kind = 'n';
            else if (type.contains("CHAR") || type.contains("CLOB") || type.contains("TEXT")) kind = 't';
            else if (type.isEmpty() || type.contains("BLOB")) kind = 'a';
            t.kinds += kind;
        }
        if (keys > 1) t.kinds.replace('k', 'n');
    }
    return shapes;
}

// Whether the row the query holds from its column `first` on (as many
// columns as the widest table has, and one more) reads as a row of the table.
bool fits(sqlite3_stmt* row, int first, const TableShape& t, const QSet<QByteArray>& tableNames) {
    const int columns = sqlite3_column_count(row);
    for (int i = first; i < columns; ++i) {
        const int type = sqlite3_column_type(row, i);
        if (type == SQLITE_NULL) continue;
        const int at = i - first;
        if (at >= t.kinds.size()) return false;
        switch (t.kinds[at]) {
        case 'k': return false;
        case 't': if (type != SQLITE_TEXT && type != SQLITE_BLOB) return false; break;
        case 'n': if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return false; break;
        default: break;
        }
    }
    if (!t.namesTables) return true;
    return sqlite3_column_type(row, first) == SQLITE_TEXT &&
           tableNames.contains(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(row, first)),
                                          sqlite3_column_bytes(row, first)));
}

// A table as the stand-in's first page lists it.
struct Listed {
    QByteArray name;
    qint64 root;
    QByteArray sql;
};

// The stand-in's first page lists these tables alone, and SQLite reads the
// list anew.
void listTables(sqlite3* db, const QByteArray& schema, const std::vector<Listed>& tables) {
    const QByteArray schemaTable = schema + ".sqlite_schema";
    exec(db, "PRAGMA writable_schema = ON");
    exec(db, "BEGIN");
    exec(db, "DELETE FROM " + schemaTable);
    {
        Query list(db, "INSERT INTO " + schemaTable +
                           " (type, name, tbl_name, rootpage, sql) VALUES ('table', ?1, ?1, ?2, ?3)");
        for (const Listed& t : tables) {
            sqlite3_reset(list.get());
            sqlite3_bind_text(list.get(), 1, t.name.constData(), int(t.name.size()), SQLITE_STATIC);
            sqlite3_bind_int64(list.get(), 2, t.root);
            sqlite3_bind_text(list.get(), 3, t.sql.constData(), int(t.sql.size()), SQLITE_STATIC);
            list.step();
        }
    }
    exec(db, "COMMIT");
    exec(db, "PRAGMA writable_schema = RESET");
    exec(db, "PRAGMA writable_schema = ON");
}

// The pages on the file's list of free pages (its trunks and their leaves),
// as the header gives it: what was deleted. A trunk that names more pages
// than it can hold, a page past the file's end, or a page met twice ends
// the list where it stops reading as one.
std::unordered_set<qint64> freePages(const QByteArray& bytes, int pageSize, qint64 pages) {
    std::unordered_set<qint64> free;
    if (!pageSizeOf(bytes)) return free;
    const qint64 usable = pageSize - uchar(bytes[20]);
    const qint64 listed = bigEndian(bytes, 36);
    qint64 trunk = bigEndian(bytes, 32);
    while (trunk >= 2 && trunk <= pages && qint64(free.size()) < listed && !free.count(trunk)) {
        const int at = int((trunk - 1) * pageSize);
        const qint64 leaves = bigEndian(bytes, at + 4);
        if (leaves > usable / 4 - 2) break;
        std::vector<qint64> named;
        for (qint64 i = 0; i < leaves; ++i) named.push_back(bigEndian(bytes, at + 8 + int(4 * i)));
        if (std::any_of(named.begin(), named.end(), [&](qint64 p) { return p < 2 || p > pages; })) break;
        free.insert(trunk);
        free.insert(named.begin(), named.end());
        trunk = bigEndian(bytes, at);
    }
    return free;
}

// The file's pages in memory, attached to the connection as `schema`, with a
// first page made anew that lists no table: each of its pages can be listed
// as a table of its own (listTables) and read whatever the file's own list
// of tables says. The header keeps what the damaged one says of the file
// where it reads as a header: the count of changes, how it is vacuumed, its
// user version and application. The count of pages is the file's own; its
// list of free pages is not followed. A file that keeps room at the end of
// each page is not one this page 1 fits. False where it could not be made.
bool attachPages(sqlite3* db, const QByteArray& schema, const QByteArray& damagedBytes) {
    const int pageSize = pageSizeOf(damagedBytes) ? pageSizeOf(damagedBytes) : 4096;
    const qint64 pages = damagedBytes.size() / pageSize;
    if (pages < 2 || pages > std::numeric_limits<quint32>::max()) return false;
    const bool headerSound = pageSizeOf(damagedBytes) != 0;
    const quint32 encoding = headerSound ? bigEndian(damagedBytes, 56) : 1;
    if (headerSound && damagedBytes[20] != 0) return false;

    // A file with the same page size and text encoding whose first page
    // lists no table at all.
    Connection made;
    if (sqlite3_open_v2(":memory:", &made.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return false;
    exec(made.db, "PRAGMA page_size = " + QByteArray::number(pageSize));
    exec(made.db, QByteArray("PRAGMA encoding = ") +
                      (encoding == 2 ? "'UTF-16le'" : encoding == 3 ? "'UTF-16be'" : "'UTF-8'"));
    exec(made.db, "CREATE TABLE kinfolio_none (a); DROP TABLE kinfolio_none; VACUUM");
    sqlite3_int64 emptySize = 0;
    unsigned char* empty = sqlite3_serialize(made.db, "main", &emptySize, 0);
    if (!empty || emptySize < pageSize) {
        sqlite3_free(empty);
        return false;
    }
    QByteArray firstPage(reinterpret_cast<const char*>(empty), pageSize);
    sqlite3_free(empty);
    if (headerSound)
        for (int at : {24, 52, 60, 64, 68}) firstPage.replace(at, 4, damagedBytes.mid(at, 4));
    putBigEndian(firstPage, 28, quint32(pages));
    putBigEndian(firstPage, 32, 0);
    putBigEndian(firstPage, 36, 0);
    putBigEndian(firstPage, 92, bigEndian(firstPage, 24));
    const qint64 size = pages * pageSize;
    auto* image = static_cast<unsigned char*>(sqlite3_malloc64(sqlite3_uint64(size)));
    if (!image) return false;
    std::memcpy(image, damagedBytes.constData(), size_t(size));
    std::memcpy(image, firstPage.constData(), size_t(pageSize));
    if (Query(db, "ATTACH ':memory:' AS " + schema).step() != SQLITE_DONE) {
        sqlite3_free(image);
        return false;
    }
    return sqlite3_deserialize(db, schema.constData(), image, size, size,
                               SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) == SQLITE_OK;
}

// The columns a page listed as a table of its own is read with: one more
// than the widest table has.
QByteArray pageColumns(const std::vector<TableShape>& shapes) {
    int widest = 0;
    for (const TableShape& t : shapes) widest = std::max(widest, int(t.kinds.size()));
    QByteArrayList columns;
    for (int i = 0; i <= widest; ++i) columns << "c" + QByteArray::number(i);
    return columns.join(", ");
}

// The pages past the first that begin as a page of one of these kinds and
// are on no list of free pages.
std::vector<qint64> pagesOfKind(const QByteArray& bytes, std::initializer_list<uchar> kinds) {
    const int pageSize = pageSizeOf(bytes) ? pageSizeOf(bytes) : 4096;
    const qint64 pages = bytes.size() / pageSize;
    const std::unordered_set<qint64> free = freePages(bytes, pageSize, pages);
    std::vector<qint64> found;
    for (qint64 page = 2; page <= pages; ++page) {
        const uchar kind = uchar(bytes[(page - 1) * pageSize]);
        if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end() && !free.count(page)) found.push_back(page);
    }
    return found;
}

// The keys the cells of a table's leaf page give, read from the file's
// bytes as the file format lays them out: the count of cells and the array
// of their places in the page's header, each cell's size of its record and
// then its key, each a variable-length whole number. A place or number past
// the page's end gives nothing.
std::vector<qint64> leafKeys(const QByteArray& bytes, qint64 page) {
    const int pageSize = pageSizeOf(bytes) ? pageSizeOf(bytes) : 4096;
    const qint64 start = (page - 1) * pageSize, end = start + pageSize;
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const auto twoBytes = [&](qint64 at) { return (int(b[at]) << 8) | b[at + 1]; };
    // A variable-length number at `at`, moving `at` past it; false past the page.
    const auto number = [&](qint64& at, quint64& value) {
        value = 0;
        for (int i = 0; i < 9; ++i, ++at) {
            if (at >= end) return false;
            if (i == 8) {
                value = (value << 8) | b[at++];
                return true;
            }
            value = (value << 7) | (b[at] & 0x7f);
            if (!(b[at] & 0x80)) {
                ++at;
                return true;
            }
        }
        return true;
    };
    std::vector<qint64> keys;
    if (end > bytes.size()) return keys;
    const int cells = twoBytes(start + 3);
    for (int i = 0; i < cells && start + 8 + 2 * i + 1 < end; ++i) {
        qint64 at = start + twoBytes(start + 8 + 2 * i);
        quint64 size = 0, key = 0;
        if (at < start + 8 || !number(at, size) || !number(at, key)) continue;
        keys.push_back(qint64(key));
    }
    return keys;
}

// Each page is listed in the attached pages as a table of its own.
void listPages(sqlite3* db, const QByteArray& schema, const std::vector<qint64>& pages, const QByteArray& columns) {
    std::vector<Listed> probes;
    for (qint64 page : pages) {
        const QByteArray name = "kinfolio_page_" + QByteArray::number(page);
        probes.push_back({name, page, "CREATE TABLE " + name + " (" + columns + ")"});
    }
    listTables(db, schema, probes);
}

// Every row of a page listed as a table, from the start and back from the
// end up to where they cannot go on (the same row may come twice); whether
// they all read.
bool readPage(sqlite3* db, const QByteArray& schema, qint64 page, const QByteArray& columns,
              const std::function<void(sqlite3_stmt*)>& row) {
    const QByteArray name = schema + ".kinfolio_page_" + QByteArray::number(page);
    for (const char* order : {"", " ORDER BY rowid DESC"}) {
        Query rows(db, "SELECT rowid, " + columns + " FROM " + name + order);
        int rc;
        while ((rc = rows.step()) == SQLITE_ROW) row(rows.get());
        if (rc == SQLITE_DONE) return true;
    }
    return false;
}

// The damaged file in memory, its first page (the list of tables) made anew
// and every table of the delivered schema given the page of the file that
// holds its rows: each page that begins as a table's page is read as a
// table, and the one whose rows are a table's rows, the most of them, is
// that table's. Attached to the connection as `damaged()`; false where it
// could not be made, or the salvage was stopped.
bool attachStandIn(sqlite3* db, const QByteArray& damagedBytes, const QString& schemaSql,
                   const std::stop_token& stop) {
    // The tables of the delivered schema, as a file made from it has them.
    Connection made;
    if (sqlite3_open_v2(":memory:", &made.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
        exec(made.db, schemaSql.toUtf8()) != SQLITE_OK || exec(made.db, "VACUUM") != SQLITE_OK)
        return false;
    std::vector<TableShape> shapes = shapesOf(made.db, "main");
    QSet<QByteArray> tableNames;
    for (const TableShape& t : shapes) tableNames.insert(t.name);
    if (!attachPages(db, damaged(), damagedBytes)) return false;

    // Each page that begins as a page of a table is listed as a table of
    // its own.
    const QByteArray probeColumns = pageColumns(shapes);
    const std::vector<qint64> candidates = pagesOfKind(damagedBytes, {0x0d, 0x05});
    listPages(db, damaged(), candidates, probeColumns);

    // What each page holds: how many rows read, from the start and back
    // from the end up to where they cannot go on, and the tables all of
    // them fit.
    struct Found {
        qint64 page = 0, rows = 0;
        std::vector<bool> fit;
        bool whole = true;
    };
    std::vector<Found> found;
    for (qint64 page : candidates) {
        if (stopped(stop)) return false;
        Found f{page, 0, std::vector<bool>(shapes.size(), true), true};
        std::unordered_set<qint64> keys;
        f.whole = readPage(db, damaged(), page, probeColumns, [&](sqlite3_stmt* row) {
            keys.insert(sqlite3_column_int64(row, 0));
            for (std::size_t t = 0; t < shapes.size(); ++t)
                if (f.fit[t] && !fits(row, 1, shapes[t], tableNames)) f.fit[t] = false;
        });
        f.rows = qint64(keys.size());
        found.push_back(std::move(f));
    }

    // Each page is taken as a page of the narrowest tables its rows fit
    // (those of the same shape alike); of those, the tables take the pages
    // with the most rows, in the order of their pages.
    const auto sameShape = [&](std::size_t a, std::size_t b) {
        return shapes[a].kinds == shapes[b].kinds && shapes[a].namesTables == shapes[b].namesTables;
    };
    std::vector<int> kindOf(found.size(), -1);
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (found[i].rows == 0) continue;
        for (std::size_t t = 0; t < shapes.size(); ++t) {
            if (!found[i].fit[t]) continue;
            const int k = kindOf[i];
            if (k < 0 || (shapes[t].namesTables && !shapes[k].namesTables) ||
                (shapes[t].namesTables == shapes[k].namesTables && shapes[t].kinds.size() < shapes[k].kinds.size()))
                kindOf[i] = int(t);
        }
    }
    std::vector<qint64> rootOf(shapes.size(), 0);
    std::set<qint64> taken;
    for (std::size_t t = 0; t < shapes.size(); ++t) {
        if (rootOf[t]) continue;
        std::vector<std::size_t> alike;
        for (std::size_t u = t; u < shapes.size(); ++u)
            if (sameShape(t, u)) alike.push_back(u);
        std::vector<std::size_t> pagesOf;
        for (std::size_t i = 0; i < found.size(); ++i)
            if (kindOf[i] >= 0 && sameShape(std::size_t(kindOf[i]), t)) pagesOf.push_back(i);
        std::stable_sort(pagesOf.begin(), pagesOf.end(),
                         [&](std::size_t a, std::size_t b) { return found[a].rows > found[b].rows; });
        if (pagesOf.size() > alike.size()) pagesOf.resize(alike.size());
        std::sort(pagesOf.begin(), pagesOf.end(),
                  [&](std::size_t a, std::size_t b) { return found[a].page < found[b].page; });
        for (std::size_t j = 0; j < pagesOf.size(); ++j) {
            rootOf[alike[j]] = found[pagesOf[j]].page;
            taken.insert(found[pagesOf[j]].page);
        }
        for (std::size_t j = pagesOf.size(); j < alike.size(); ++j) rootOf[alike[j]] = -1;
    }
    // A table none of whose rows was found takes a page that holds no row,
    // as a table with none has; where none is left it is not listed.
    std::vector<qint64> emptyPages;
    for (const Found& f : found)
        if (f.rows == 0 && f.whole && !taken.count(f.page)) emptyPages.push_back(f.page);
    std::size_t nextEmpty = 0;
    for (qint64& root : rootOf)
        if (root <= 0) root = nextEmpty < emptyPages.size() ? emptyPages[nextEmpty++] : 0;

    std::vector<Listed> tables;
    for (std::size_t t = 0; t < shapes.size(); ++t)
        if (rootOf[t]) tables.push_back({shapes[t].name, rootOf[t], shapes[t].sql});
    listTables(db, damaged(), tables);
    return true;
}

// Leaves of a table that no interior page reaches any more (one on the way
// to them is damaged) still hold their rows whole. Each page that begins as
// a table's leaf and is on no list of free pages (what was deleted) is read
// as a table of its own, and where it is a page of a table that lost rows
// (the narrowest all its rows fit) and none of its rows was read whole
// through the table, those of the keys it lost or kept only in part take
// their place. A key a
// row of the table's own pages gave keeps that row; a key only such a page
// gives is taken as every key is, where a second path confirms it: within
// the table's recorded sequence, its place in the table unreadable.
void readLostLeaves(sqlite3* db, const std::vector<SchemaEntry>& schema, std::map<QByteArray, TableSalvage>& tables,
                    const std::map<QByteArray, qint64>& sequence, const std::stop_token& stop) {
    bool wanted = false;
    for (const auto& [name, s] : tables) wanted = wanted || !s.unreadKeys.empty() || !s.partKeys.empty();
    if (!wanted) return;
    // The file's bytes, read in a read of its own.
    exec(db, "BEGIN");
    Query(db, "SELECT 1 FROM " + damaged() + ".sqlite_schema LIMIT 1").step();
    const QByteArray bytes = bytesThrough(db, damaged());
    exec(db, "COMMIT");
    // Only the leaves whose cells give a key some table wants are read.
    std::unordered_set<qint64> wantedKeys;
    for (const auto& [name, s] : tables) {
        wantedKeys.insert(s.unreadKeys.begin(), s.unreadKeys.end());
        wantedKeys.insert(s.partKeys.begin(), s.partKeys.end());
    }
    std::vector<qint64> leaves = pagesOfKind(bytes, {0x0d});
    leaves.erase(std::remove_if(leaves.begin(), leaves.end(),
                                [&](qint64 page) {
                                    const std::vector<qint64> keys = leafKeys(bytes, page);
                                    return std::none_of(keys.begin(), keys.end(),
                                                        [&](qint64 key) { return wantedKeys.count(key); });
                                }),
                 leaves.end());
    if (leaves.empty()) return;
    const QByteArray pages = "kinfolio_pages";
    if (!attachPages(db, pages, bytes)) {
        exec(db, "DETACH " + pages);
        return;
    }
    const std::vector<TableShape> shapes = shapesOf(db, into());
    QSet<QByteArray> tableNames;
    for (const TableShape& t : shapes) tableNames.insert(t.name);
    const QByteArray columns = pageColumns(shapes);
    listPages(db, pages, leaves, columns);
    // Each page is a page of the narrowest tables all its rows fit.
    std::vector<std::vector<bool>> pageOf(shapes.size(), std::vector<bool>(leaves.size(), false));
    for (std::size_t i = 0; i < leaves.size() && !stopped(stop); ++i) {
        std::vector<bool> fit(shapes.size(), true);
        readPage(db, pages, leaves[i], columns, [&](sqlite3_stmt* row) {
            for (std::size_t t = 0; t < shapes.size(); ++t) fit[t] = fit[t] && fits(row, 1, shapes[t], tableNames);
        });
        int narrowest = std::numeric_limits<int>::max();
        for (std::size_t t = 0; t < shapes.size(); ++t)
            if (fit[t]) narrowest = std::min(narrowest, int(shapes[t].kinds.size()));
        for (std::size_t t = 0; t < shapes.size(); ++t) pageOf[t][i] = fit[t] && int(shapes[t].kinds.size()) == narrowest;
    }
    for (std::size_t t = 0; t < shapes.size(); ++t) {
        const TableShape& shape = shapes[t];
        const auto table = tables.find(shape.name);
        if (table == tables.end() || (table->second.unreadKeys.empty() && table->second.partKeys.empty())) continue;
        TableSalvage& s = table->second;
        const auto entry = std::find_if(schema.begin(), schema.end(), [&](const SchemaEntry& e) { return e.name == shape.name; });
        const auto seq = sequence.find(shape.name);
        const std::optional<qint64> bound = entry != schema.end() && givesKeysOnce(*entry) && seq != sequence.end()
                                                ? std::optional<qint64>(seq->second) : std::nullopt;
        TableCopy copy(db, shape.name, stop);
        if (!copy.withRowid()) continue;
        // The row's values go to the table's columns but its key (a column
        // whose value the row's key is).
        QByteArrayList names{"rowid"};
        QByteArrayList marks{"?1"};
        std::vector<int> from;
        {
            Query info(db, "PRAGMA " + into() + ".table_info(" + quoted(shape.name) + ")");
            for (int i = 0; info.step() == SQLITE_ROW; ++i) {
                if (info.text(1) == copy.keyColumn()) continue;
                names << quoted(info.text(1));
                marks << "?" + QByteArray::number(marks.size() + 1);
                from.push_back(i);
            }
        }
        Query insert(db, "INSERT OR REPLACE INTO " + into() + '.' + quoted(shape.name) + " (" + names.join(", ") + ") VALUES (" +
                             marks.join(", ") + ")");
        Query held(db, "SELECT 1 FROM " + into() + '.' + quoted(shape.name) + " WHERE rowid = ?1");
        // A page one of whose rows the table's own pages gave whole is one
        // a path reaches: what it holds was read there.
        std::unordered_set<qint64> readWhole;
        for (qint64 key : copy.copiedKeys())
            if (!s.partKeys.count(key)) readWhole.insert(key);
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            if (stopped(stop)) break;
            if (!pageOf[t][i]) continue;
            bool reached = false;
            readPage(db, pages, leaves[i], columns,
                     [&](sqlite3_stmt* row) { reached = reached || readWhole.count(sqlite3_column_int64(row, 0)); });
            if (reached) continue;
            readPage(db, pages, leaves[i], columns, [&](sqlite3_stmt* row) {
                const qint64 key = sqlite3_column_int64(row, 0);
                const bool unread = s.unreadKeys.count(key), inPart = s.partKeys.count(key);
                if (!unread && !inPart) {
                    if (!bound || key > *bound) return;
                    held.restart({key});
                    if (held.step() == SQLITE_ROW || copy.probe(key) >= 0) return;
                }
                sqlite3_reset(insert.get());
                sqlite3_bind_int64(insert.get(), 1, key);
                for (std::size_t i = 0; i < from.size(); ++i)
                    sqlite3_bind_value(insert.get(), int(i) + 2, sqlite3_column_value(row, 1 + from[i]));
                if (insert.step() != SQLITE_DONE) return;
                ++s.read;
                if (unread) --s.unreadable;
                if (inPart) --s.inPart;
                s.unreadKeys.erase(key);
                s.partKeys.erase(key);
                s.largestKey = std::max(s.largestKey, key);
            });
        }
    }
    exec(db, "DETACH " + pages);
}

// Whether the file's own list of tables can be read, and lists a table.
bool listsTables(sqlite3* db, const QByteArray& schema) {
    bool read = false;
    const std::vector<SchemaEntry> entries = schemaOf(db, schema, &read);
    return read && std::any_of(entries.begin(), entries.end(), isCopied);
}

// The file's bytes attached to the connection as the damaged file, every
// page they hold read: SQLite takes the count of pages the header gives only
// where the header's valid-for number matches its count of changes, and here
// it never does. False where they could not be attached.
bool attachBytes(sqlite3* db, const QByteArray& bytes) {
    if (bytes.size() < 100) return false;
    const qint64 size = bytes.size();
    auto* image = static_cast<unsigned char*>(sqlite3_malloc64(sqlite3_uint64(size)));
    if (!image) return false;
    std::memcpy(image, bytes.constData(), size_t(size));
    for (int i = 0; i < 4; ++i) image[92 + i] = uchar(~image[24 + i]);
    // Read as a file with a rollback journal, as a copy in memory is.
    image[18] = image[19] = 1;
    if (Query(db, "ATTACH ':memory:' AS " + damaged()).step() != SQLITE_DONE) {
        sqlite3_free(image);
        return false;
    }
    return sqlite3_deserialize(db, damaged().constData(), image, size, size,
                               SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) == SQLITE_OK;
}

// Whether the header of the schema's file counts fewer pages than the file
// holds (and SQLite, trusting it, reads no page past them).
bool countsFewerPages(sqlite3* db, const QByteArray& schema) {
    sqlite3_file* file = nullptr;
    sqlite3_int64 size = 0;
    if (sqlite3_file_control(db, schema.constData(), SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        return false;
    if (firstText(db, "PRAGMA " + schema + ".journal_mode").toLower() == "wal") return false;
    const qint64 pageSize = firstText(db, "PRAGMA " + schema + ".page_size").toLongLong();
    const qint64 pages = firstText(db, "PRAGMA " + schema + ".page_count").toLongLong();
    return pageSize > 0 && pages * pageSize < size;
}

// The salvage of a file from its bytes, into the copy, through `db`, a
// connection of the copy's own (nothing attached): every page they hold
// read, and where its list of tables cannot be read, the tables found in
// its pages.
SalvageCounts salvageBytes(sqlite3* db, const QByteArray& bytes, const QString& schemaSql, const QByteArray& copyUri,
                           const std::stop_token& stop) {
    if (!db) return {};
    const Schemas before = schemas;
    schemas = {"damaged", "main"};
    exec(db, "PRAGMA writable_schema = ON");
    SalvageCounts counts;
    if (attachBytes(db, bytes) && listsTables(db, damaged())) {
        if (!stopped(stop)) counts = salvageBetween(db, copyUri, stop, false);
    } else {
        exec(db, "DETACH " + damaged());
        if (attachStandIn(db, bytes, schemaSql, stop)) {
            if (!stopped(stop)) counts = salvageBetween(db, copyUri, stop, false, true);
        } else if (!stopped(stop)) {
            // No row can be found: the copy holds the tables (and the
            // settings) a new file has.
            exec(db, "DETACH " + damaged());
            counts = salvageBetween(db, copyUri, stop, false);
        }
    }
    schemas = before;
    return counts;
}

constexpr int kCopyFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI;

QString deliveredSchema() {
    const std::lock_guard<std::mutex> lock(rules().guard);
    return rules().schemaSql;
}

}  // namespace

SalvageCounts salvageInto(sqlite3* from, const QByteArray& copyUri, std::stop_token stop) {
    schemas = {"main", "salvage"};
    // The connection holds the file's lock: its bytes are read through it.
    if (!listsTables(from, "main") || countsFewerPages(from, "main")) {
        Connection copy;
        if (sqlite3_open_v2(copyUri.constData(), &copy.db, kCopyFlags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            return {};
        return salvageBytes(copy.db, bytesThrough(from, "main"), deliveredSchema(), copyUri, stop);
    }
    return salvageBetween(from, copyUri, stop, true);
}

SalvageCounts salvageFile(const QString& path, const QByteArray& copyUri, JobRun& run, quint32* changeCounter) {
    // The job's connections: its stop interrupts them, and ends their wait
    // for another program's lock.
    const std::stop_token stop = run.stopToken();
    sqlite3* const db = run.open(copyUri, kCopyFlags);
    if (!db) return {};
    // A header that counts more pages than the file has, or a schema entry
    // SQLite cannot take, stops no read of what is there.
    exec(db, "PRAGMA writable_schema = ON");
    // Through the system's own files, not the copy's memory, and read only:
    // nothing the salvage does may write the damaged file. A journal a crash
    // left was rolled back by the program's own connection, which opened the
    // file for writing and read it before any damage could be found.
    const sqlite3_vfs* files = sqlite3_vfs_find(nullptr);
    const QByteArray file = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?mode=ro&vfs=" +
                            QByteArray(files ? files->zName : "unix");
    Query attach(db, "ATTACH ?1 AS damaged");
    sqlite3_bind_text(attach.get(), 1, file.constData(), int(file.size()), SQLITE_STATIC);
    const bool attached = attach.step() == SQLITE_DONE;
    if (!attached || !listsTables(db, "damaged") || countsFewerPages(db, "damaged")) {
        // A file whose list of tables cannot be read, or whose header counts
        // fewer pages than it holds: it is read from its bytes, read as they
        // are under a shared lock through a handle of SQLite's own.
        if (attached) exec(db, "DETACH damaged");
        QByteArray bytes;
        if (sqlite3* reader = run.open(file, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI)) {
            sqlite3_file* handle = nullptr;
            if (sqlite3_file_control(reader, "main", SQLITE_FCNTL_FILE_POINTER, &handle) == SQLITE_OK && handle &&
                handle->pMethods) {
                int attempts = 0;
                while (handle->pMethods->xLock(handle, SQLITE_LOCK_SHARED) == SQLITE_BUSY &&
                       run.waitForLock(attempts++)) {
                }
                bytes = bytesThrough(reader, "main");
                handle->pMethods->xUnlock(handle, SQLITE_LOCK_NONE);
            }
        }
        if (changeCounter) *changeCounter = bytes.size() >= 100 ? bigEndian(bytes, 24) : 0;
        return salvageBytes(run.open(copyUri, kCopyFlags), bytes, deliveredSchema(), copyUri, stop);
    }
    schemas = {"damaged", "main"};
    if (changeCounter) *changeCounter = changeCounterOf(db, "damaged");
    SalvageCounts counts = salvageBetween(db, copyUri, stop, false);
    schemas = {"main", "salvage"};
    return counts;
}

// ---------------------------------------------------------------- the copy the pages read

namespace {

// The salvage of one file, run as a job of its own, and its copy in memory,
// kept while the keeper's connection is open.
struct Copy {
    ~Copy() {
        job.reset();  // stopped and joined
        sqlite3_close_v2(keeper);
    }
    // Made, or given up: nothing is under way.
    bool finished() const { return !job || job->finished(); }
    QString path;
    QByteArray uri;
    sqlite3* keeper = nullptr;
    std::unique_ptr<Job> job;  // where the keeper could be opened
    SalvageCounts counts;      // once finished
    quint32 changeCounter = 0;
};

struct Copies {
    std::mutex guard;
    std::map<QString, std::shared_ptr<Copy>> byFile;  // by fileKey
    quint64 made = 0;
};

Copies& copies() {
    static auto* all = new Copies;
    return *all;
}

void forgetCopies(const QString& path) {
    std::vector<std::shared_ptr<Copy>> going;
    {
        Copies& all = copies();
        const std::lock_guard<std::mutex> lock(all.guard);
        if (path.isEmpty()) {
            for (auto& [key, copy] : all.byFile) going.push_back(copy);
            all.byFile.clear();
        } else if (const auto it = all.byFile.find(fileKey(path)); it != all.byFile.end()) {
            going.push_back(it->second);
            all.byFile.erase(it);
        }
    }
    going.clear();  // each stops its salvage and lets its copy go
}

std::shared_ptr<Copy> copyOf(const QString& path, bool begin) {
    static const bool following = [] {
        whenStateForgotten(forgetCopies);
        return true;
    }();
    (void)following;
    Copies& all = copies();
    const std::lock_guard<std::mutex> lock(all.guard);
    const QString key = fileKey(path);
    if (const auto it = all.byFile.find(key); it != all.byFile.end()) return it->second;
    if (!begin) return nullptr;
    auto copy = std::make_shared<Copy>();
    copy->path = path;
    copy->uri = "file:/kinfolio-salvage-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(++all.made) +
                "?vfs=memdb";
    if (sqlite3_open_v2(copy->uri.constData(), &copy->keeper, kCopyFlags, nullptr) != SQLITE_OK) {
        sqlite3_close(copy->keeper);
        copy->keeper = nullptr;
    }
    if (copy->keeper)
        copy->job = std::make_unique<Job>("salvage", [c = copy.get()](JobRun& run) {
            c->counts = salvageFile(c->path, c->uri, run, &c->changeCounter);
        });
    all.byFile.emplace(key, copy);
    return copy;
}

}  // namespace

QByteArray salvagedCopy(const QString& path) {
    const std::shared_ptr<Copy> copy = copyOf(path, true);
    // Nothing of the user's waits with it: a damaged file takes no change.
    if (copy->job) copy->job->await(OnClose::EndsTheProgram);
    return copy->finished() && copy->counts.made ? copy->uri : QByteArray();
}

void beginSalvage(const QString& path) { copyOf(path, true); }

bool salvageReady(const QString& path) {
    const std::shared_ptr<Copy> copy = copyOf(path, false);
    return copy && copy->finished() && copy->counts.made;
}

SalvageCounts salvageCounts(const QString& path, quint32* changeCounter) {
    const std::shared_ptr<Copy> copy = copyOf(path, false);
    if (!copy || !copy->finished()) return {};
    if (changeCounter) *changeCounter = copy->changeCounter;
    return copy->counts;
}

void abandonSalvages() {
    std::vector<std::shared_ptr<Copy>> running;
    {
        Copies& all = copies();
        const std::lock_guard<std::mutex> lock(all.guard);
        for (const auto& [key, copy] : all.byFile)
            if (!copy->finished()) running.push_back(copy);
    }
    // Each stops within a read or two and is joined; it stays known as not
    // made, so nothing begins it again before the file's state is forgotten.
    for (const std::shared_ptr<Copy>& copy : running) copy->job->stop();
    for (const std::shared_ptr<Copy>& copy : running) copy->job->join();
}

}  // namespace platform

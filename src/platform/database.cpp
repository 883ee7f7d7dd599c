#include "database.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/uversion.h>
#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QStringDecoder>
#include <QTime>
#include <algorithm>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// What a connection was opened on: the file itself (not another file put in
// its place since), whether it could be written then, and the order its
// names were compared in.
struct OpenedOn {
    QString path;
    QString nameLocale;
    dev_t device = 0;
    ino_t inode = 0;
    bool writable = false;
    bool mapped = true;
    bool operator==(const OpenedOn&) const = default;
};

static OpenedOn openedOn(const QString& path);

static bool& readOnlyConnections() {
    static bool readOnly = false;
    return readOnly;
}

namespace {

std::set<Database*>& openDatabases() {
    static std::set<Database*> all;
    return all;
}

QString sqliteMessage(sqlite3* db) {
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("no connection");
}

void bindText(sqlite3_stmt* stmt, int index, const QString& text) {
    const QByteArray s = text.toUtf8();
    sqlite3_bind_text(stmt, index, s.constData(), int(s.size()), SQLITE_TRANSIENT);
}

template <class DateOrTime>
void bindDateTime(sqlite3_stmt* stmt, int index, const DateOrTime& value, const char* format) {
    if (value.isValid())
        bindText(stmt, index, value.toString(QLatin1String(format)));
    else
        sqlite3_bind_null(stmt, index);
}

// Stored text as it was written, a leading byte-order mark included.
QString textOf(const void* utf8, int size) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(static_cast<const char*>(utf8), size));
}

void bindValue(sqlite3_stmt* stmt, int index, const QVariant& v) {
    if (v.isNull() || !v.isValid()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(stmt, index, v.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        sqlite3_bind_int64(stmt, index, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, v.toDouble());
        break;
    // Dates and times in their stored formats; one that is not set is Null.
    case QMetaType::QDate:
        bindDateTime(stmt, index, v.toDate(), "yyyy-MM-dd");
        break;
    case QMetaType::QTime:
        bindDateTime(stmt, index, v.toTime(), "HH:mm:ss");
        break;
    case QMetaType::QDateTime:
        bindDateTime(stmt, index, v.toDateTime(), "yyyy-MM-dd HH:mm:ss");
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        bindText(stmt, index, v.toString());
        break;
    }
}

// The collation locale, taken as the C library takes it: the first of
// LC_ALL, LC_COLLATE and LANG that is set. Without one (or with the C
// locale) the common order of the Latin script, as English has it, rather
// than the order of the code points.
QLocale nameLocale() {
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const QByteArray name = qgetenv(variable);
        if (name.isEmpty()) continue;
        const QLocale locale(QString::fromLatin1(name));
        return locale.language() == QLocale::C ? QLocale(QLocale::English) : locale;
    }
    return QLocale(QLocale::English);
}

// ICU's collator for a locale, compared at the secondary strength: accents
// count, case does not, for every letter. Opened once per locale and shared
// by the connections of every thread; comparing does not change it.
std::shared_ptr<const UCollator> openCollator(const QByteArray& localeName) {
    static std::mutex guard;
    static QHash<QByteArray, std::shared_ptr<const UCollator>> collators;
    const std::lock_guard<std::mutex> lock(guard);
    auto it = collators.find(localeName);
    if (it != collators.end()) return it.value();
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(localeName.constData(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator = ucol_open("", &status);  // the root order
    }
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    return collators.insert(localeName, std::shared_ptr<const UCollator>(collator, [](const UCollator* c) {
                               ucol_close(const_cast<UCollator*>(c));
                           })).value();
}

QByteArray icuLocaleName(const QLocale& locale) { return locale.bcp47Name().toLatin1().replace('-', '_'); }

// Texts compare as the collation locale orders them, without regard to case
// for any letter, on the UTF-8 that SQLite hands over. It takes the place of
// SQLite's own NOCASE (which folds A to Z only) on every connection, so each
// column declared NOCASE and each ORDER BY or comparison that names it follows
// the locale, in files old and new.
int compareNames(void* collator, int size1, const void* text1, int size2, const void* text2) {
    if (size1 == size2 && std::memcmp(text1, text2, size_t(size1)) == 0) return 0;
    UErrorCode status = U_ZERO_ERROR;
    return ucol_strcollUTF8(static_cast<const UCollator*>(collator), static_cast<const char*>(text1), size1,
                            static_cast<const char*>(text2), size2, &status);
}

// The collator that compares names in the user's locale.
std::shared_ptr<const UCollator> nameOrderCollator() { return openCollator(icuLocaleName(nameLocale())); }

void useNameOrder(sqlite3* db) {
    // The collator outlives every connection: the table of collators keeps it.
    const std::shared_ptr<const UCollator> collator = nameOrderCollator();
    sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, const_cast<UCollator*>(collator.get()), compareNames,
                                nullptr);
}

// The order the name indexes of a file were built in: the locale and the
// version of its collator. A new collator version may order names anew, as
// another locale does.
struct NameOrder {
    QString locale;
    QString version;
    bool operator==(const NameOrder&) const = default;
};

QString collatorVersion(const UCollator& collator) {
    UVersionInfo version;
    ucol_getVersion(&collator, version);
    char text[U_MAX_VERSION_STRING_LENGTH] = {};
    u_versionToString(version, text);
    return QString::fromLatin1(text);
}

// The name of the locale and the version of the collator that compares names.
NameOrder currentNameOrder() { return {nameLocale().bcp47Name(), collatorVersion(*nameOrderCollator())}; }

bool run(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

QByteArray quoted(const QString& name) { return '"' + name.toUtf8().replace('"', "\"\"") + '"'; }

void refuseChanges(sqlite3* db) {
    if (db) run(db, "PRAGMA query_only = 1");
}

const char* const kMapTheFile = "PRAGMA mmap_size = 268435456";

// Nothing when the file holds no record (made before it was kept, or by
// another program).
std::optional<NameOrder> recordedNameOrder(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    std::optional<NameOrder> recorded;
    if (sqlite3_prepare_v2(db, "SELECT Locale, CollatorVersion FROM NameOrder", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        recorded = NameOrder{QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                             QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)))};
    sqlite3_finalize(st);
    return recorded;
}

QStringList nameIndexes(sqlite3* db) {
    // Expression indexes name their collation inside the expression, where
    // REINDEX by collation name does not look: each is rebuilt by its name.
    const char* const sql =
        "SELECT name FROM sqlite_schema WHERE type = 'index' AND sql LIKE '%NOCASE%' UNION "
        "SELECT m.name FROM sqlite_schema AS m, pragma_index_xinfo(m.name) AS x "
        "WHERE m.type = 'index' AND upper(x.coll) = 'NOCASE'";
    QStringList indexes;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            indexes << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return indexes;
}

constexpr int kLockWaitMs = 5000;
// A rebuild is not worth waiting long for on a file another program holds:
// the file is then read from an ordered copy instead.
constexpr int kRebuildLockWaitMs = 2000;

// Rebuilds every name index in the given order and records it, as one
// change; false (and nothing changed) when the file cannot be written.
bool rebuildNameIndexes(sqlite3* db, const NameOrder& order) {
    sqlite3_busy_timeout(db, kRebuildLockWaitMs);
    bool ok = run(db, "BEGIN IMMEDIATE");
    for (const QString& index : ok ? nameIndexes(db) : QStringList()) {
        const QByteArray sql = "REINDEX " + quoted(index);
        ok = ok && run(db, sql.constData());
    }
    // A record of another shape (another program's) is replaced.
    ok = ok && run(db, "DROP TABLE IF EXISTS NameOrder") &&
         run(db, "CREATE TABLE NameOrder (Locale TEXT, CollatorVersion TEXT)");
    sqlite3_stmt* st = nullptr;
    if (ok && sqlite3_prepare_v2(db, "INSERT INTO NameOrder VALUES (?, ?)", -1, &st, nullptr) == SQLITE_OK) {
        bindText(st, 1, order.locale);
        bindText(st, 2, order.version);
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    sqlite3_finalize(st);
    ok = ok && run(db, "COMMIT");
    if (!ok && !sqlite3_get_autocommit(db)) run(db, "ROLLBACK");
    sqlite3_busy_timeout(db, kLockWaitMs);
    return ok;
}

// The name indexes are rebuilt only when the order they were built in is not
// the order names sort in now, so an unchanged start writes nothing. False
// when they are in another order and the connection cannot write the file.
bool keepNameOrder(sqlite3* db) {
    const NameOrder wanted = currentNameOrder();
    if (recordedNameOrder(db) == wanted) return true;
    return sqlite3_db_readonly(db, "main") == 0 && rebuildNameIndexes(db, wanted);
}

sqlite3* openConnection(const QByteArray& name, int flags) {
    sqlite3* db = nullptr;
    // A connection is used only by the thread that opened it, so SQLite need
    // not lock it at every call.
    if (sqlite3_open_v2(name.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kLockWaitMs);
    useNameOrder(db);
    return db;
}

// The file as it stands: a copy made of it is made again once it changes.
QString fileVersion(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return QStringLiteral("%1:%2:%3.%4:%5")
        .arg(st.st_dev)
        .arg(st.st_ino)
        .arg(st.st_mtim.tv_sec)
        .arg(st.st_mtim.tv_nsec)
        .arg(st.st_size);
}

// A file whose name indexes are in another order and that cannot be written
// is read from a copy in memory whose indexes are rebuilt, made once per file
// and order in a run and shared by every connection to the file. The copy
// takes no changes, as the file would not. It is written fresh (VACUUM INTO),
// so a header that marks the file read-only does not mark the copy.
sqlite3* openSortedCopy(const QString& path, sqlite3* file) {
    struct SortedCopy {
        QByteArray name;
        sqlite3* keeper;  // the connection that keeps the copy alive
        QString fileVersion;  // of the file it was copied from
    };
    static QHash<QString, SortedCopy> copies;
    static int made = 0;
    constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI;
    const NameOrder order = currentNameOrder();
    const QString key = path + QLatin1Char('|') + order.locale + QLatin1Char('|') + order.version;
    const QString version = fileVersion(path);
    auto it = copies.find(key);
    // A copy of the file as another program left it earlier goes once no
    // connection reads it any more.
    if (it != copies.end() && it->fileVersion != version) {
        sqlite3_close_v2(it->keeper);
        copies.erase(it);
        it = copies.end();
    }
    if (it == copies.end()) {
        const QByteArray name = "file:/kinfolio-sorted-" + QByteArray::number(++made) + "?vfs=memdb";
        sqlite3* keeper = openConnection(name, kFlags);
        sqlite3_stmt* copy = nullptr;
        bool copied = keeper && sqlite3_prepare_v2(file, "VACUUM INTO ?", -1, &copy, nullptr) == SQLITE_OK;
        if (copied) {
            sqlite3_bind_text(copy, 1, name.constData(), int(name.size()), SQLITE_STATIC);
            copied = sqlite3_step(copy) == SQLITE_DONE;
        }
        sqlite3_finalize(copy);
        if (!copied || !rebuildNameIndexes(keeper, order)) {
            sqlite3_close(keeper);
            return nullptr;
        }
        it = copies.insert(key, {name, keeper, version});
    }
    sqlite3* db = openConnection(it->name, kFlags);
    refuseChanges(db);
    return db;
}

// Connections given back by the Database objects that held them, kept for
// the next Database on the same file: a page that opens one finds the file's
// schema read, its pages mapped and its statements prepared. None is in a
// transaction.
struct IdleConnection {
    OpenedOn on;
    sqlite3* db;
    QHash<QByteArray, sqlite3_stmt*> prepared;
};

std::vector<IdleConnection>& idleConnections() {
    static std::vector<IdleConnection> idle;
    return idle;
}

void closeConnection(sqlite3* db, QHash<QByteArray, sqlite3_stmt*>& prepared) {
    for (sqlite3_stmt* stmt : std::as_const(prepared)) sqlite3_finalize(stmt);
    prepared.clear();
    sqlite3_close_v2(db);  // a transaction still open is rolled back: its holder is gone
}

void closeIdleConnections() {
    for (IdleConnection& c : idleConnections()) closeConnection(c.db, c.prepared);
    idleConnections().clear();
}

QString fileKey(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

// ---------------------------------------------------------------- files not written to

struct NotWrittenFiles {
    QHash<QString, NotWritten> reasons;  // by fileKey
    QSet<QString> told;                  // fileKey and reason
    std::function<void(const QString&, NotWritten)> listener;
    quint64 run = 0;  // a new start forgets what an earlier one was to be told
};

NotWrittenFiles& notWrittenFiles() {
    static NotWrittenFiles files;
    return files;
}


void tell(const QString& path, NotWritten reason) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    const quint64 run = notWrittenFiles().run;
    // Said once the event loop runs again, not in the middle of the read or
    // change that found it.
    QMetaObject::invokeMethod(
        app,
        [path, reason, run] {
            const NotWrittenFiles& now = notWrittenFiles();
            if (now.run == run && now.listener) now.listener(path, reason);
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------- the whole file checked

struct BackgroundCheck {
    QString path;
    std::function<FileCheck()> work;
    std::future<FileCheck> found;  // none until the thread is started
};

std::vector<std::unique_ptr<BackgroundCheck>>& backgroundChecks() {
    static std::vector<std::unique_ptr<BackgroundCheck>> checks;
    return checks;
}

void actOn(const QString& path, FileCheck found) {
    if (found == FileCheck::Damaged) stopWriting(path, NotWritten::Damaged);
    if (found == FileCheck::CannotWrite) stopWriting(path, NotWritten::CannotWrite);
}

// Waits for the checks of a file (every file when `path` is empty) and acts
// on what they found.
void awaitChecks(const QString& path, bool act = true) {
    auto& checks = backgroundChecks();
    if (checks.empty()) return;  // the usual case, at every write
    const QString key = path.isEmpty() ? QString() : fileKey(path);
    for (auto it = checks.begin(); it != checks.end();) {
        if (!key.isEmpty() && fileKey((*it)->path) != key) {
            ++it;
            continue;
        }
        const std::unique_ptr<BackgroundCheck> check = std::move(*it);
        it = checks.erase(it);
        if (!check->found.valid() && !act) continue;  // never begun, and not wanted
        const FileCheck found = check->found.valid() ? check->found.get() : check->work();
        if (act) actOn(check->path, found);
    }
}

QString firstRow(sqlite3* db, const QByteArray& sql, int* rc = nullptr) {
    sqlite3_stmt* st = nullptr;
    QString text;
    int result = sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    if (result == SQLITE_OK) {
        result = sqlite3_step(st);
        if (result == SQLITE_ROW) text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        else result = sqlite3_errcode(db);
    }
    sqlite3_finalize(st);
    if (rc) *rc = result;
    return text;
}

// A field of the schema's row for a table or index.
QString schemaEntry(sqlite3* db, const char* field, const QString& name) {
    return firstRow(db, QByteArray("SELECT ") + field + " FROM sqlite_schema WHERE name = '" +
                            name.toUtf8().replace('\'', "''") + "'");
}

// The terms an index is made of, as its statement lists them (expressions
// included); nothing for an index made otherwise (a partial one among them).
QStringList indexedTerms(const QString& createSql) {
    const qsizetype on = createSql.indexOf(QLatin1String(" ON "), 0, Qt::CaseInsensitive);
    const qsizetype open = on < 0 ? -1 : createSql.indexOf(QLatin1Char('('), on);
    if (open < 0 || !createSql.trimmed().endsWith(QLatin1Char(')'))) return {};
    QStringList terms;
    int depth = 0;
    qsizetype start = open + 1;
    for (qsizetype i = open + 1; i < createSql.size(); ++i) {
        const QChar c = createSql[i];
        if (c == QLatin1Char('(')) ++depth;
        if (c == QLatin1Char(')') && depth-- == 0) {
            terms << createSql.mid(start, i - start).trimmed();
            return createSql.mid(i + 1).trimmed().isEmpty() ? terms : QStringList();
        }
        if (c == QLatin1Char(',') && depth == 0) {
            terms << createSql.mid(start, i - start).trimmed();
            start = i + 1;
        }
        if (c == QLatin1Char('\'')) i = createSql.indexOf(QLatin1Char('\''), i + 1);
        if (i < 0) return {};
    }
    return {};
}

// One stored value of a term of an index entry, as SQLite orders values:
// Null first, then numbers, then texts (in the term's collation), then blobs.
struct TermValue {
    int type = SQLITE_NULL;
    double number = 0;
    QByteArray bytes;
};

int rank(int type) {
    switch (type) {
    case SQLITE_NULL: return 0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return 1;
    case SQLITE_TEXT: return 2;
    default: return 3;
    }
}

int compareValues(const TermValue& a, const TermValue& b, const UCollator* names) {
    if (rank(a.type) != rank(b.type)) return rank(a.type) < rank(b.type) ? -1 : 1;
    switch (rank(a.type)) {
    case 0: return 0;
    case 1: return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    case 2:
        if (names)
            return compareNames(const_cast<UCollator*>(names), int(a.bytes.size()), a.bytes.constData(),
                                int(b.bytes.size()),
                                b.bytes.constData());
        [[fallthrough]];
    default: {
        const int c = std::memcmp(a.bytes.constData(), b.bytes.constData(),
                                  size_t(std::min(a.bytes.size(), b.bytes.size())));
        return c != 0 ? c : int(a.bytes.size() - b.bytes.size());
    }
    }
}

// Whether each entry of an index follows the one before it in the index's
// own order, read as the index lies; nothing when SQLite would not read it
// so. One comparison an entry, where checking the table against the index
// seeks every row in it.
std::optional<bool> indexInOrder(sqlite3* db, const QString& index) {
    const QString table = schemaEntry(db, "tbl_name", index);
    const QStringList terms = indexedTerms(schemaEntry(db, "sql", index));
    if (table.isEmpty() || terms.isEmpty()) return std::nullopt;
    std::vector<std::shared_ptr<const UCollator>> collations;  // none: stored order
    {
        sqlite3_stmt* st = nullptr;
        bool plain = sqlite3_prepare_v2(db, "SELECT coll, desc FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno",
                                        -1, &st, nullptr) == SQLITE_OK;
        if (plain) bindText(st, 1, index);
        while (plain && sqlite3_step(st) == SQLITE_ROW) {
            const QByteArray coll(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            plain = sqlite3_column_int(st, 1) == 0 && (coll.compare("NOCASE", Qt::CaseInsensitive) == 0 ||
                                                       coll.compare("BINARY", Qt::CaseInsensitive) == 0);
            collations.push_back(coll.compare("NOCASE", Qt::CaseInsensitive) == 0
                                     ? nameOrderCollator()
                                     : nullptr);
        }
        sqlite3_finalize(st);
        if (!plain || collations.size() != size_t(terms.size())) return std::nullopt;
    }
    const QByteArray sql = QStringLiteral("SELECT %1 FROM %2 INDEXED BY %3 ORDER BY %1")
                               .arg(terms.join(", "), QString::fromUtf8(quoted(table)), QString::fromUtf8(quoted(index)))
                               .toUtf8();
    // A sort of its own would put every entry in order whatever the index holds.
    sqlite3_stmt* st = nullptr;
    bool readAsItLies = sqlite3_prepare_v2(db, "EXPLAIN QUERY PLAN " + sql, -1, &st, nullptr) == SQLITE_OK;
    while (readAsItLies && sqlite3_step(st) == SQLITE_ROW)
        readAsItLies = !QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))).contains("TEMP B-TREE");
    sqlite3_finalize(st);
    if (!readAsItLies || sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return std::nullopt;
    }
    std::vector<TermValue> before(terms.size()), current(terms.size());
    bool first = true, inOrder = true;
    int rc = SQLITE_ROW;
    while (inOrder && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int i = 0; i < terms.size(); ++i) {
            TermValue& v = current[size_t(i)];
            v.type = sqlite3_column_type(st, i);
            if (v.type == SQLITE_INTEGER || v.type == SQLITE_FLOAT) v.number = sqlite3_column_double(st, i);
            if (v.type == SQLITE_TEXT)
                v.bytes = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
            if (v.type == SQLITE_BLOB)
                v.bytes = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
        }
        for (int i = 0; !first && i < terms.size(); ++i) {
            const int c = compareValues(current[size_t(i)], before[size_t(i)], collations[size_t(i)].get());
            if (c != 0) {
                inOrder = c > 0;
                break;
            }
        }
        std::swap(before, current);
        first = false;
    }
    sqlite3_finalize(st);
    return inOrder && rc == SQLITE_DONE;
}

// Each name index read in its own order; one that cannot be read so is
// checked with its table entry by entry.
bool nameIndexesAgree(sqlite3* db) {
    for (const QString& index : nameIndexes(db)) {
        if (const std::optional<bool> inOrder = indexInOrder(db, index)) {
            if (!*inOrder) return false;
            continue;
        }
        if (firstRow(db, "PRAGMA integrity_check(" + quoted(schemaEntry(db, "tbl_name", index)) + ")") != QLatin1String("ok")) return false;
    }
    return true;
}

// quick_check reads every page but does not look into the indexes' order:
// the name indexes are checked against their tables as well, and rebuilt
// when only their order is wrong (rows another program added, comparing
// names in its own order).
FileCheck checkFile(const QString& path, const NameOrder& order, bool mayRebuild) {
    sqlite3* db = openConnection(QFile::encodeName(path), SQLITE_OPEN_READWRITE);
    if (!db) return FileCheck::Damaged;
    run(db, kMapTheFile);  // as the pages read it: half the time
    FileCheck found = FileCheck::Whole;
    if (firstRow(db, "PRAGMA quick_check") != QLatin1String("ok"))
        found = FileCheck::Damaged;
    else if (mayRebuild && !nameIndexesAgree(db))
        found = !rebuildNameIndexes(db, order) ? FileCheck::CannotWrite
                : nameIndexesAgree(db)         ? FileCheck::NamesReordered
                                               : FileCheck::Damaged;
    sqlite3_close(db);
    return found;
}

bool mayRebuild(const QString& path) {
    return notWritten(path) == NotWritten::Written && ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

}  // namespace

NotWritten notWritten(const QString& path) {
    return notWrittenFiles().reasons.value(fileKey(path), NotWritten::Written);
}

void stopWriting(const QString& path, NotWritten reason) {
    if (reason == NotWritten::Written) return;
    NotWrittenFiles& files = notWrittenFiles();
    const QString key = fileKey(path);
    // Damage outweighs a file that cannot be written: it is what the user must act on.
    if (files.reasons.value(key, NotWritten::Written) != NotWritten::Damaged) files.reasons.insert(key, reason);
    for (Database* db : openDatabases())
        if (fileKey(db->m_path) == key) refuseChanges(db->m_db);
    for (const IdleConnection& c : idleConnections())
        if (fileKey(c.on.path) == key) refuseChanges(c.db);
    const QString told = key + QLatin1Char('|') + QString::number(int(reason));
    if (files.told.contains(told)) return;
    files.told.insert(told);
    tell(path, reason);
}

void onStopWriting(std::function<void(const QString&, NotWritten)> listener) {
    notWrittenFiles().listener = std::move(listener);
}

void forgetNotWritten(const QString& path) {
    NotWrittenFiles& files = notWrittenFiles();
    // A waiting connection keeps refusing changes: it goes.
    closeIdleConnections();
    if (path.isEmpty()) {
        files.reasons.clear();
        files.told.clear();
        ++files.run;
        return;
    }
    const QString key = fileKey(path);
    files.reasons.remove(key);
    for (auto it = files.told.begin(); it != files.told.end();)
        it = it->startsWith(key + QLatin1Char('|')) ? files.told.erase(it) : std::next(it);
}

FileCheck checkWholeFile(const QString& path) { return checkFile(path, currentNameOrder(), mayRebuild(path)); }

namespace {

bool pending(const BackgroundCheck* check) {
    const auto& checks = backgroundChecks();
    return std::any_of(checks.begin(), checks.end(), [&](const auto& c) { return c.get() == check; });
}

void startThread(BackgroundCheck* check, quint64 run) {
    check->found = std::async(std::launch::async, [work = check->work, check, run] {
        const FileCheck found = work();
        // Acted on at once when it ends, unless a change waited for it first.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [check, run] {
                    if (!pending(check) || notWrittenFiles().run != run) return;
                    const QString path = check->path;
                    awaitChecks(path);
                },
                Qt::QueuedConnection);
        return found;
    });
}

}  // namespace

void checkInBackground(const QString& path) {
    auto check = std::make_unique<BackgroundCheck>();
    check->path = path;
    check->work = [path, order = currentNameOrder(), rebuild = mayRebuild(path)] {
        return checkFile(path, order, rebuild);
    };
    BackgroundCheck* const begun = check.get();
    backgroundChecks().push_back(std::move(check));
    const quint64 run = notWrittenFiles().run;
    // The thread starts once the events before it (the window's first
    // painting) are done; a change before that runs the check itself.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app,
            [begun, run] {
                if (pending(begun) && notWrittenFiles().run == run && !begun->found.valid()) startThread(begun, run);
            },
            Qt::QueuedConnection);
}

void finishBackgroundChecks() { awaitChecks({}); }

void abandonBackgroundChecks() { awaitChecks({}, false); }

static OpenedOn openedOn(const QString& path) {
    OpenedOn on{path, currentNameOrder().locale};
    struct stat st {};
    const QByteArray file = QFile::encodeName(path);
    if (::stat(file.constData(), &st) == 0) {
        on.device = st.st_dev;
        on.inode = st.st_ino;
    }
    on.writable = !readOnlyConnections() && ::access(file.constData(), W_OK) == 0;
    return on;
}

// ---------------------------------------------------------------- Database

OpenedOn Database::openedOnNow() const {
    OpenedOn on = openedOn(m_path);
    on.mapped = m_readBy == ReadBy::Map;
    return on;
}

Database::Database(const QString& path, ReadBy readBy) : m_path(path), m_readBy(readBy) {
    open();
    openDatabases().insert(this);
}

Database::~Database() {
    openDatabases().erase(this);
    release();
}

void Database::open() {
    if (m_db) return;
    if (!QFileInfo(m_path).isFile())
        throw DbError(QStringLiteral("The database file %1 could not be found.").arg(m_path));
    const OpenedOn on = openedOnNow();
    if (takeIdle(on)) return;
    sqlite3* db = openConnection(m_path.toUtf8(), on.writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
    // A file that is not a database only shows itself on the first read.
    if (!db || !run(db, "SELECT count(*) FROM sqlite_master")) {
        sqlite3_close(db);
        throw DbError(QStringLiteral("The database file %1 could not be opened.").arg(m_path));
    }
    const NotWritten stopped = notWritten(m_path);
    // A damaged file is read as it is, and nothing is written to it, its
    // name indexes neither. One that could not take its rebuilt indexes is
    // not asked again.
    const bool inOrder = stopped == NotWritten::Damaged ||
                         (stopped == NotWritten::Written ? keepNameOrder(db)
                                                         : recordedNameOrder(db) == currentNameOrder());
    if (!inOrder) {
        // A copy of the program refused as a second one is told nothing.
        if (!readOnlyConnections()) stopWriting(m_path, NotWritten::CannotWrite);
        sqlite3* copy = openSortedCopy(m_path, db);
        sqlite3_close(db);
        if (!copy)
            throw DbError(QStringLiteral("The names of the database file %1 could not be put in order.").arg(m_path));
        db = copy;
    } else {
        // A new connection starts with an empty page cache: reading the file
        // through a memory map spares copying every page it reads (a list of
        // 50,000 names) through the page cache, and the map stays with the
        // connection when it is given back for the next page. SQLite still
        // writes through the file, never through the map.
        if (on.mapped) run(db, kMapTheFile);
    }
    if (notWritten(m_path) != NotWritten::Written) refuseChanges(db);
    m_db = db;
    m_on = std::make_unique<OpenedOn>(on);
}

bool Database::takeIdle(const OpenedOn& on) {
    auto& idle = idleConnections();
    const auto it = std::find_if(idle.begin(), idle.end(), [&](const IdleConnection& c) { return c.on == on; });
    if (it == idle.end()) return false;
    m_db = it->db;
    m_prepared = std::move(it->prepared);
    m_on = std::make_unique<OpenedOn>(on);
    idle.erase(it);
    return true;
}

// A connection outside any transaction, on the file it was opened on, waits
// for the next Database on the file; the oldest waiting goes when too many do.
void Database::release() {
    constexpr std::size_t kMostIdle = 4;
    if (m_db && m_on && sqlite3_get_autocommit(m_db) && *m_on == openedOnNow()) {
        auto& idle = idleConnections();
        if (idle.size() >= kMostIdle) {
            closeConnection(idle.front().db, idle.front().prepared);
            idle.erase(idle.begin());
        }
        // What a scan through the page cache left there is read once.
        if (!m_on->mapped) sqlite3_db_release_memory(m_db);
        idle.push_back({*m_on, m_db, std::move(m_prepared)});
        m_prepared.clear();
        m_db = nullptr;
    }
    close();
}

void Database::setReadOnly(bool readOnly) { readOnlyConnections() = readOnly; }

// SQLite opens a file read-only when it cannot write it (or its header says
// so); a folder that takes no journal, or a connection that takes no
// changes, shows only when a change begins: one is begun (the user version
// written back as it is stored) and undone.
bool Database::canWrite() {
    sqlite3* db = handle();
    if (sqlite3_db_readonly(db, "main") != 0 || notWritten(m_path) != NotWritten::Written) return false;
    const QByteArray unchanged =
        "PRAGMA user_version = " + QByteArray::number(scalar(QStringLiteral("PRAGMA user_version")).toLongLong());
    // A transaction rolled back writes nothing; a savepoint inside one
    // already begun leaves it as it was.
    const bool outer = sqlite3_get_autocommit(db) != 0;
    if (!run(db, outer ? "BEGIN" : "SAVEPOINT probe")) return true;
    const int rc = sqlite3_exec(db, unchanged.constData(), nullptr, nullptr, nullptr);
    if (outer) {
        run(db, "ROLLBACK");
    } else {
        run(db, "ROLLBACK TO probe");
        run(db, "RELEASE probe");
    }
    // Busy or failing otherwise, the file is not known to refuse changes.
    return (rc & 0xff) != SQLITE_READONLY;
}

void Database::close() {
    m_depth = 0;
    m_on.reset();
    if (!m_db) return;
    closeConnection(m_db, m_prepared);
    m_db = nullptr;
}

sqlite3_stmt* Database::takePrepared(const QByteArray& sql) {
    const auto it = m_prepared.find(sql);
    if (it == m_prepared.end()) return nullptr;
    sqlite3_stmt* stmt = it.value();
    m_prepared.erase(it);
    return stmt;
}

void Database::givePrepared(const QByteArray& sql, sqlite3_stmt* stmt) {
    constexpr int kPoolSize = 64;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // A statement of a connection closed since, or one more of a kind already
    // pooled, is done with.
    if (!m_db || sqlite3_db_handle(stmt) != m_db || m_prepared.contains(sql) || m_prepared.size() >= kPoolSize) {
        sqlite3_finalize(stmt);
        return;
    }
    m_prepared.insert(sql, stmt);
}


sqlite3* Database::handle() {
    open();
    return m_db;
}

bool Database::closeAll() {
    for (Database* db : openDatabases())
        if (db->inTransaction()) return false;
    for (Database* db : openDatabases()) db->close();
    closeIdleConnections();
    return true;
}

int Database::openCount() {
    return int(std::count_if(openDatabases().begin(), openDatabases().end(),
                             [](Database* d) { return d->m_db != nullptr; }));
}

void Database::exec(const QString& sql, const QVariantList& params) {
    Statement st(*this, sql, params);
    while (st.step()) {
    }
}

QVariant Database::scalar(const QString& sql, const QVariantList& params) {
    Statement st(*this, sql, params);
    if (st.step()) return st.value(0);
    return {};
}

QList<QVariantList> Database::rows(const QString& sql, const QVariantList& params) {
    Statement st(*this, sql, params);
    QList<QVariantList> out;
    while (st.step()) {
        QVariantList row;
        for (int i = 0; i < st.columnCount(); ++i) row << st.value(i);
        out << row;
    }
    return out;
}

qint64 Database::lastInsertId() {
    return sqlite3_last_insert_rowid(handle());
}

bool Database::inTransaction() const { return m_db && !sqlite3_get_autocommit(m_db); }

// A begin inside a transaction of this connection opens a savepoint in it.
void Database::begin() {
    awaitChecks(m_path);
    if (m_depth > 0 && inTransaction())
        exec(QStringLiteral("SAVEPOINT level%1").arg(m_depth));
    else
        exec(QStringLiteral("BEGIN IMMEDIATE"));
    ++m_depth;
}

void Database::commit() {
    if (m_depth == 0 || !inTransaction()) {
        m_depth = 0;
        throw DbError(QStringLiteral("There is no transaction to commit on %1.").arg(m_path));
    }
    if (m_depth > 1)
        exec(QStringLiteral("RELEASE level%1").arg(m_depth - 1));
    else
        exec(QStringLiteral("COMMIT"));
    --m_depth;
}

void Database::rollback() {
    if (m_depth == 0) return;
    if (!inTransaction()) {  // SQLite has rolled it back already, after an error
        m_depth = 0;
        return;
    }
    if (m_depth > 1) {
        const QString level = QStringLiteral("level%1").arg(m_depth - 1);
        exec("ROLLBACK TO " + level);
        exec("RELEASE " + level);
    } else {
        exec(QStringLiteral("ROLLBACK"));
    }
    --m_depth;
}

Transaction::Transaction(Database& db) : m_db(db) { m_db.begin(); }

Transaction::~Transaction() {
    if (!m_done) {
        try {
            m_db.rollback();
        } catch (const DbError&) {
            // A rollback that fails leaves the transaction to SQLite, which
            // rolls it back when the connection closes; a destructor cannot report.
        }
    }
}

void Transaction::commit() {
    m_db.commit();
    m_done = true;
}

ReadTransaction::ReadTransaction(Database& db) : m_db(db) {
    if (!sqlite3_get_autocommit(db.handle())) return;
    db.exec("BEGIN");
    m_begun = true;
}

ReadTransaction::~ReadTransaction() {
    if (!m_begun) return;
    try {
        m_db.exec("COMMIT");
    } catch (...) {
    }
}

NameCollator::NameCollator() : m_collator(nameOrderCollator()) {}

int NameCollator::compare(const QString& a, const QString& b) const {
    return ucol_strcoll(m_collator.get(), reinterpret_cast<const UChar*>(a.utf16()), int(a.size()),
                        reinterpret_cast<const UChar*>(b.utf16()), int(b.size()));
}


bool createDatabase(const QString& path, const QString& schemaSql, QString* error) {
    sqlite3* db = nullptr;
    char* message = nullptr;
    bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK;
    if (ok) {
        useNameOrder(db);
        ok = sqlite3_exec(db, schemaSql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK;
    }
    if (!ok && error) *error = message ? QString::fromUtf8(message) : sqliteMessage(db);
    sqlite3_free(message);
    sqlite3_close(db);
    return ok;
}

namespace {

// A file that opens as a database, is not cut short (a file SQLite itself
// wrote says in its header how many pages it holds) and whose every page
// reads as SQLite wrote it.
bool checkDatabase(const QString& path, QString* error) {
    try {
        Database db(path);
        const qint64 pages = db.scalar("PRAGMA page_count").toLongLong();
        const qint64 pageSize = db.scalar("PRAGMA page_size").toLongLong();
        if (pages * pageSize > QFileInfo(path).size()) {
            if (error) *error = QStringLiteral("The database file %1 is cut short.").arg(path);
            return false;
        }
        const QVariant ok = db.scalar("PRAGMA quick_check");
        if (ok.toString() != QLatin1String("ok")) {
            if (error) *error = ok.toString();
            return false;
        }
        return true;
    } catch (const DbError& e) {
        if (error) *error = e.message();
        return false;
    }
}

QStringList columnsOf(sqlite3* db, const QString& table) {
    QStringList columns;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?)", -1, &st, nullptr) == SQLITE_OK) {
        bindText(st, 1, table);
        while (sqlite3_step(st) == SQLITE_ROW)
            columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    return columns;
}

QStringList tablesOf(sqlite3* db) {
    QStringList tables;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%'", -1,
                           &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return tables;
}

// The first table or column of the schema that the file lacks, said as the
// user is told it.
QString missingPart(sqlite3* file, const QString& schemaSql) {
    sqlite3* wanted = nullptr;
    QString missing;
    if (sqlite3_open(":memory:", &wanted) == SQLITE_OK &&
        sqlite3_exec(wanted, schemaSql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK) {
        for (const QString& table : tablesOf(wanted)) {
            const QStringList has = columnsOf(file, table);
            if (has.isEmpty()) {
                missing = QStringLiteral("table %1 is missing").arg(table);
                break;
            }
            for (const QString& column : columnsOf(wanted, table)) {
                if (!has.contains(column, Qt::CaseInsensitive)) {
                    missing = QStringLiteral("column %1 of table %2 is missing").arg(column, table);
                    break;
                }
            }
            if (!missing.isEmpty()) break;
        }
    }
    sqlite3_close(wanted);
    return missing;
}

// A file SQLite wrote says in its header how many pages it holds (where the
// count is kept up to date, as the version it was written by says).
bool cutShort(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith("SQLite format 3")) return false;
    const auto number = [&](int at, int bytes) {
        quint64 n = 0;
        for (int i = 0; i < bytes; ++i) n = (n << 8) | quint8(header[at + i]);
        return n;
    };
    const quint64 pageSize = number(16, 2) == 1 ? 65536 : number(16, 2);
    const bool countKept = number(24, 4) == number(92, 4);
    return countKept && number(28, 4) * pageSize > quint64(file.size());
}

}  // namespace

bool isReadableDatabase(const QString& path, QString* error) { return checkDatabase(path, error); }

QString unusableDatabase(const QString& path, const QString& schemaSql) {
    if (!QFileInfo(path).isFile()) return QStringLiteral("could not be found");
    sqlite3* db = nullptr;
    // Read only: a file refused is left as it was, and an empty file does not
    // become a database.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return QStringLiteral("cannot be opened");
    }
    int rc = SQLITE_OK;
    firstRow(db, "SELECT count(*) FROM sqlite_schema", &rc);
    QString why;
    if (cutShort(path))
        why = QStringLiteral("is cut short");
    else if ((rc & 0xff) == SQLITE_NOTADB)
        why = QStringLiteral("is not a database");
    else if ((rc & 0xff) == SQLITE_CORRUPT)
        why = QStringLiteral("is damaged");
    else if (rc != SQLITE_ROW)
        why = QStringLiteral("cannot be read");
    else if (const QString missing = missingPart(db, schemaSql); !missing.isEmpty())
        why = QStringLiteral("is not a Kinfolio database: ") + missing;
    sqlite3_close(db);
    return why;
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Database& db, const QString& sql, const QVariantList& params)
    : m_db(db), m_sql(sql.toUtf8()) {
    sqlite3* h = db.handle();
    m_stmt = db.takePrepared(m_sql);
    if (!m_stmt && sqlite3_prepare_v2(h, m_sql.constData(), int(m_sql.size()), &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        throw DbError(QStringLiteral("%1 (%2)").arg(sqliteMessage(h), sql));
    }
    for (int i = 0; i < params.size(); ++i) bindValue(m_stmt, i + 1, params[i]);
}

Statement::~Statement() {
    if (m_stmt) m_db.givePrepared(m_sql, m_stmt);
}

bool Statement::step() {
    // A change waits until the whole file is known to be sound.
    if (!sqlite3_stmt_readonly(m_stmt)) awaitChecks(m_db.path());
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    const int detail = sqlite3_extended_errcode(m_db.handle());
    const QString message = QStringLiteral("%1 (%2)").arg(sqliteMessage(m_db.handle()), QString::fromUtf8(m_sql));
    if (detail == SQLITE_CONSTRAINT_UNIQUE || detail == SQLITE_CONSTRAINT_PRIMARYKEY)
        throw DuplicateKeyError(message);
    if ((detail & 0xff) == SQLITE_CORRUPT || (detail & 0xff) == SQLITE_NOTADB) {
        // Nothing more is written to a file found damaged, so no change rests
        // on what could not be read.
        stopWriting(m_db.path(), NotWritten::Damaged);
        throw DamagedFileError(message);
    }
    // Refused by SQLite (the file read-only, its folder taking no journal) or
    // by the program (query_only on a file it writes nothing more to).
    if ((detail & 0xff) == SQLITE_READONLY) {
        const NotWritten why = notWritten(m_db.path());
        throw ReadOnlyError(message, m_db.path(), why == NotWritten::Damaged ? why : NotWritten::CannotWrite);
    }
    throw DbError(message);
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

QString Statement::columnName(int i) const { return QString::fromUtf8(sqlite3_column_name(m_stmt, i)); }

QVariant Statement::value(int i) const {
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(m_stmt, i);
        const char* decl = sqlite3_column_decltype(m_stmt, i);
        if (decl && qstricmp(decl, "BOOLEAN") == 0) return QVariant(v != 0);
        return QVariant(v);
    }
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, i));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, i)),
                          sqlite3_column_bytes(m_stmt, i));
    default:
        return textOf(sqlite3_column_text(m_stmt, i), sqlite3_column_bytes(m_stmt, i));
    }
}

QByteArrayView Statement::storedText(int i) const {
    return sqlite3_column_type(m_stmt, i) == SQLITE_TEXT ? text(i) : QByteArrayView();
}

QByteArrayView Statement::text(int i) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    return QByteArrayView(text, sqlite3_column_bytes(m_stmt, i));
}

qint64 Statement::integer(int i) const { return sqlite3_column_int64(m_stmt, i); }

// ---------------------------------------------------------------- Recordset

Recordset::Recordset(Database& db, RecordsetDef def) : m_db(db), m_def(std::move(def)) { requery(); }

std::unique_ptr<Recordset> Recordset::table(Database& db, const QString& table) {
    RecordsetDef def;
    def.table = table;
    def.columns = "*";
    def.orderBy = "rowid";
    return std::make_unique<Recordset>(db, def);
}

std::unique_ptr<Recordset> Recordset::query(Database& db, RecordsetDef def) {
    return std::make_unique<Recordset>(db, std::move(def));
}

Recordset::Recordset(Database& db, RecordsetDef def, std::vector<qint64> keys)
    : m_db(db), m_def(std::move(def)), m_keys(std::move(keys)) {
    m_pos = m_keys.empty() ? -1 : 0;
}

std::unique_ptr<Recordset> Recordset::overKeys(Database& db, RecordsetDef def, std::vector<qint64> keys) {
    return std::unique_ptr<Recordset>(new Recordset(db, std::move(def), std::move(keys)));
}

void Recordset::requery() {
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(m_def.keyColumn, m_def.table);
    if (!m_def.where.isEmpty()) sql += " WHERE " + m_def.where;
    if (!m_def.orderBy.isEmpty()) sql += " ORDER BY " + m_def.orderBy;
    m_keys.clear();
    Statement st(m_db, sql, m_def.params);
    while (st.step()) m_keys.push_back(st.value(0).toLongLong());
    m_editMode = EditMode::None;
    m_buffer.clear();
    m_bufferOrder.clear();
    m_pos = m_keys.empty() ? -1 : 0;
    m_loaded = false;
}

const QString& Recordset::rowSql() const {
    if (m_rowSql.isEmpty())
        m_rowSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(m_def.columns, m_def.table, m_def.keyColumn);
    return m_rowSql;
}

// A row that cannot be read throws at every read of it, never reads as Null.
void Recordset::loadCurrent() const {
    if (m_loaded) return;
    m_deleted = false;
    m_values.clear();
    if (hasCurrent()) {
        Statement st(m_db, rowSql(), {m_keys[size_t(m_pos)]});
        if (m_names.isEmpty())
            for (int i = 0; i < st.columnCount(); ++i) m_names << st.columnName(i);
        if (st.step()) {
            for (int i = 0; i < st.columnCount(); ++i) m_values << st.value(i);
        } else {
            m_deleted = true;  // removed since the set was opened: every field reads Null
            for (int i = 0; i < m_names.size(); ++i) m_values << QVariant();
        }
    }
    m_loaded = true;
}

void Recordset::Move(int absolutePosition) {
    if (m_editMode != EditMode::None) CancelUpdate();
    m_pos = std::clamp(absolutePosition, -1, int(m_keys.size()));
    m_loaded = false;
}

void Recordset::MoveFirst() {
    if (m_keys.empty()) throw DbError("No current record.");
    Move(0);
}

void Recordset::MoveLast() {
    if (m_keys.empty()) throw DbError("No current record.");
    Move(int(m_keys.size()) - 1);
}

void Recordset::MoveNext() {
    if (atEOF()) throw DbError("No current record.");
    Move(m_pos + 1);
}

void Recordset::MovePrevious() {
    if (m_pos < 0 || m_keys.empty()) throw DbError("No current record.");
    Move(m_pos - 1);
}

Recordset::Bookmark Recordset::bookmark() const {
    if (!hasCurrent()) throw DbError("No current record.");
    return m_keys[size_t(m_pos)];
}

void Recordset::setBookmark(Bookmark key) {
    const auto it = std::find(m_keys.begin(), m_keys.end(), key);
    if (it == m_keys.end()) throw DbError("Not a valid bookmark.");
    Move(int(it - m_keys.begin()));
}

qint64 Recordset::key() const { return bookmark(); }

QVariant Recordset::field(const QString& name) const {
    if (m_editMode != EditMode::None) {
        const auto it = m_buffer.constFind(name.toLower());
        if (it != m_buffer.constEnd()) return it.value();
        if (m_editMode == EditMode::Add) return {};
    }
    if (!hasCurrent()) throw DbError("No current record.");
    loadCurrent();
    return m_values.value(columnOf(name));
}

// A column's place, by its name in any case; each spelling is looked for
// once, as a page reads the same few names for every row.
int Recordset::columnOf(const QString& name) const {
    const auto known = m_columnOf.constFind(name);
    if (known != m_columnOf.constEnd()) return known.value();
    for (int i = 0; i < m_names.size(); ++i) {
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0) {
            m_columnOf.insert(name, i);
            return i;
        }
    }
    throw DbError(QStringLiteral("Item not found in this collection: %1").arg(name));
}

bool Recordset::FindFirst(const std::function<bool(const Recordset&)>& predicate) {
    return findFrom(0, predicate);
}

bool Recordset::findFrom(int first, const std::function<bool(const Recordset&)>& predicate) {
    const int start = m_pos;
    for (int i = first; i < int(m_keys.size()); ++i) {
        Move(i);
        if (predicate(*this)) {
            m_noMatch = false;
            return true;
        }
    }
    Move(start);
    m_noMatch = true;
    return false;
}

void Recordset::AddNew() {
    m_editMode = EditMode::Add;
    m_buffer.clear();
    m_bufferOrder.clear();
}

void Recordset::Edit() {
    if (!hasCurrent()) throw DbError("No current record.");
    m_editMode = EditMode::Edit;
    m_buffer.clear();
    m_bufferOrder.clear();
}

void Recordset::setField(const QString& name, const QVariant& value) {
    if (m_editMode == EditMode::None) throw DbError("Update or CancelUpdate without AddNew or Edit.");
    const QString k = name.toLower();
    if (!m_buffer.contains(k)) m_bufferOrder << name;
    m_buffer[k] = value;
}

void Recordset::Update() {
    if (m_editMode == EditMode::None) throw DbError("Update or CancelUpdate without AddNew or Edit.");
    QVariantList values;
    for (const QString& n : m_bufferOrder) values << m_buffer.value(n.toLower());
    if (m_editMode == EditMode::Add) {
        QString sql;
        if (m_bufferOrder.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_def.table);
        } else {
            QStringList marks;
            for (int i = 0; i < m_bufferOrder.size(); ++i) marks << "?";
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(m_def.table, m_bufferOrder.join(", "), marks.join(", "));
        }
        m_db.exec(sql, values);
        m_lastModified = m_db.lastInsertId();
        m_keys.push_back(m_lastModified);
    } else {
        const qint64 k = m_keys[size_t(m_pos)];
        if (!m_bufferOrder.isEmpty() && changesRow(k, values)) {
            QStringList sets;
            for (const QString& n : m_bufferOrder) sets << n + " = ?";
            values << k;
            m_db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                          .arg(m_def.table, sets.join(", "), m_def.keyColumn),
                      values);
        }
        m_lastModified = k;
    }
    m_editMode = EditMode::None;
    m_buffer.clear();
    m_bufferOrder.clear();
    m_loaded = false;
    if (m_pos < 0 && !m_keys.empty()) m_pos = 0;
}

// Whether the values assigned since Edit differ from the row's stored ones,
// as SQLite would store them (a Yes written over 1 changes nothing). An edit
// that changes nothing writes nothing: a file that cannot be written takes it.
bool Recordset::changesRow(qint64 key, const QVariantList& values) const {
    QStringList same;
    for (const QString& n : m_bufferOrder) same << n + " IS ? COLLATE BINARY";
    QVariantList params = values;
    params << key;
    const QVariant unchanged = m_db.scalar(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(same.join(" AND "), m_def.table, m_def.keyColumn), params);
    return unchanged.toLongLong() != 1;
}

void Recordset::CancelUpdate() {
    m_editMode = EditMode::None;
    m_buffer.clear();
    m_bufferOrder.clear();
}

void Recordset::Delete() {
    if (!hasCurrent()) throw DbError("No current record.");
    const qint64 k = m_keys[size_t(m_pos)];
    m_db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_def.table, m_def.keyColumn), {k});
    m_keys.erase(m_keys.begin() + m_pos);
    // As after a DAO delete, the position now lies on the row that followed;
    // callers move before they read.
    m_loaded = false;
}

}  // namespace platform

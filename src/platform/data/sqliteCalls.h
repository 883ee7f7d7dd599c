#pragma once
// Small helpers over SQLite's own calls, for the data layer's work on whole
// files (compaction, the salvage) outside the pages' connections.

#include <QByteArray>
#include <QVariant>
#include <initializer_list>
#include <sqlite3.h>

namespace platform::sqlite {

// A column's value as the program's statements give it: Null as an invalid
// QVariant, a BOOLEAN column as a bool, text with a leading byte-order mark kept.
QVariant columnValue(sqlite3_stmt* stmt, int i);

// A connection of the command's own, closed when it goes.
struct Connection {
    sqlite3* db = nullptr;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { sqlite3_close_v2(db); }
};

inline int exec(sqlite3* db, const QByteArray& sql) {
    return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
}

class Query {
public:
    Query(sqlite3* db, const QByteArray& sql) {
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
    }
    ~Query() { sqlite3_finalize(m_stmt); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    bool prepared() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }
    // SQLITE_ROW, SQLITE_DONE or the error; an unprepared query is an error.
    int step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
    // Runs again from the start with these whole numbers bound, in order.
    void restart(std::initializer_list<qint64> values) {
        if (!m_stmt) return;
        sqlite3_reset(m_stmt);
        int i = 0;
        for (qint64 v : values) sqlite3_bind_int64(m_stmt, ++i, v);
    }
    QByteArray text(int i) const {
        return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i)), sqlite3_column_bytes(m_stmt, i));
    }
    qint64 integer(int i) const { return sqlite3_column_int64(m_stmt, i); }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

inline QByteArray firstText(sqlite3* db, const QByteArray& sql) {
    Query q(db, sql);
    return q.step() == SQLITE_ROW ? q.text(0) : QByteArray();
}

}  // namespace platform::sqlite

#pragma once
// The order names sort and compare in: ICU's collator for the collation
// locale (the one the C library takes: LC_ALL, then LC_COLLATE, then LANG),
// without regard to case for any letter. The program puts its lists of names
// in that order itself; a query compares names in it through the collation
// kNameCollation, which no table or index of the file ever names, so the
// file keeps SQLite's own meaning of every collation it holds.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>

struct sqlite3;
struct UCollator;

namespace platform {

inline constexpr const char* kNameCollation = "NAMES";

class NameCollator {
public:
    NameCollator();
    int compare(const QString& a, const QString& b) const;
    bool operator()(const QString& a, const QString& b) const { return compare(a, b) < 0; }
    // Appends the sort key of a text (UTF-8) to keys: two texts compare as
    // their keys compare byte for byte.
    void appendSortKey(QByteArrayView utf8, QByteArray& keys) const;

private:
    std::shared_ptr<const UCollator> m_collator;
};

// Makes kNameCollation known to a connection.
void useNameCollation(sqlite3* db);

}  // namespace platform

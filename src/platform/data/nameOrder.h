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
#include <QStringView>
#include <memory>

struct sqlite3;
struct UCollator;

namespace platform {

inline constexpr const char* kNameCollation = "NAMES";

class NameCollator {
public:
    // Secondary: accents count, case does not (the order of lists).
    // Primary: neither counts ("Zoë" is "zoe"), for names that match.
    enum class Strength { Secondary, Primary };
    explicit NameCollator(Strength strength = Strength::Secondary);
    int compare(const QString& a, const QString& b) const;
    bool operator()(const QString& a, const QString& b) const { return compare(a, b) < 0; }
    // Appends the sort key of a text (UTF-8) to keys: two texts compare as
    // their keys compare byte for byte.
    void appendSortKey(QByteArrayView utf8, QByteArray& keys) const;
    void appendSortKey(QStringView text, QByteArray& keys) const;

private:
    std::shared_ptr<const UCollator> m_collator;
};

// Makes kNameCollation known to a connection.
void useNameCollation(sqlite3* db);

// Keys that say two values are the same whatever their writing, for finding
// the same person twice. Each is also an SQL function of every connection
// (useMatchKeys), used in queries only, never in the file's schema, and Null
// for a Null or blank value:
// - name_key(text): ICU's sort key at the primary strength in the collation
//   locale, so "Zoë", "zoe" and "ZOE" have one key;
// - folded_name(text): the name without accents and case, letter for
//   letter, so names one letter apart are found letter by letter;
// - phone_key(text): the digits of a number, its last kPhoneDigitsCompared
//   where it has more ("+46 70-123 45 67" and "0701234567" alike);
// - case_fold(text): the text trimmed, without regard to case (e-mails).
inline constexpr int kPhoneDigitsCompared = 9;
QByteArray nameMatchKey(const QString& name);
QString foldedName(const QString& name);
QString phoneKey(const QString& number);
void useMatchKeys(sqlite3* db);

}  // namespace platform

/*
 * Finds groups of people in the People table who are probably one person. Keys copies each
 * person's folded names, e-mail, street, birthday, phones and short-form family into temporary
 * tables, and findPairs runs rules over them, from sure to less sure, as pairs of ids with a
 * reason, skipping any pair whose birthdays contradict. Joined unites the pairs into groups, the
 * lone pairs of "same name, nothing else" only where the surer rules left them apart. Groups the
 * user has answered as "not the same person", with unchanged people, are left out. Progress counts
 * nine steps, and a stop returns an empty list rather than part of the result.
 */
#include "findDuplicates.h"

#include "platform/core/clock.h"
#include "platform/data/database.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <vector>
#include <map>
#include <numeric>

namespace duplicates {

namespace {

// A pair of people and why, the older first.
struct Pair {
    // The rule queries and namesOneLetterApart all put the smaller id in a, so a pair's ids are
    // always in ascending order.
    qint64 a = 0, b = 0;
    Rule rule = Rule::SameEmail;
    QString why;
};

// Their birthdays are both given and differ: month and day, or year.
const char* const kContradict =
    "((a.bmd IS NOT NULL AND b.bmd IS NOT NULL AND a.bmd <> b.bmd) OR "
    "(a.byear IS NOT NULL AND b.byear IS NOT NULL AND a.byear <> b.byear))";
// What they have in common beside their names, as flags.
const char* const kCommon =
    "a.em = b.em, EXISTS (SELECT 1 FROM temp.dup_phone p JOIN temp.dup_phone q ON q.pk = p.pk AND q.id = b.id "
    "WHERE p.id = a.id), a.bmd = b.bmd, a.st = b.st";

// The first word of each list names its family, which goes into dup_short beside every form. A
// form found in two lists, such as "chris", keeps the first list's family, because the insert
// ignores a repeated key.
const QList<QStringList> kShortForms = {
    {"robert", "bob", "bobby", "rob", "robbie", "bert"},
    {"william", "bill", "billy", "will", "willy", "liam"},
    {"elizabeth", "liz", "lizzie", "beth", "betty", "eliza", "elisabeth", "lisa"},
    {"richard", "dick", "rick", "ricky", "rich"},
    {"james", "jim", "jimmy", "jamie"},
    {"john", "johnny", "jack"},
    {"margaret", "maggie", "meg", "peggy", "greta"},
    {"katherine", "kate", "kathy", "katie", "catherine", "cathy", "kathryn"},
    {"thomas", "tom", "tommy"},
    {"michael", "mike", "mikey", "mick"},
    {"joseph", "joe", "joey"},
    {"charles", "charlie", "chuck"},
    {"edward", "ed", "eddie", "ted", "ned"},
    {"anthony", "tony"},
    {"daniel", "dan", "danny"},
    {"david", "dave", "davy"},
    {"christopher", "chris", "kit"},
    {"matthew", "matt"},
    {"nicholas", "nick", "nicky", "nils", "klaus"},
    {"alexander", "alex", "sandy", "alec", "sasha"},
    {"benjamin", "ben", "benny"},
    {"samuel", "sam", "sammy"},
    {"andrew", "andy", "drew"},
    {"stephen", "steve", "steven"},
    {"patricia", "pat", "patty", "trish"},
    {"jennifer", "jen", "jenny"},
    {"susan", "sue", "susie", "suzanne"},
    {"deborah", "deb", "debbie"},
    {"rebecca", "becky", "becca"},
    {"victoria", "vicky", "tori"},
    {"christine", "chris", "chrissy", "christina", "tina"},
    {"barbara", "barb", "babs"},
    {"dorothy", "dot", "dottie", "dolly"},
    {"frederick", "fred", "freddy", "fritz"},
    {"henry", "hank", "harry", "hal"},
    {"lawrence", "larry"},
    {"gregory", "greg"},
    {"jonathan", "jon", "jonny"},
    {"timothy", "tim", "timmy"},
    {"peter", "pete"},
    {"kristina", "kristin", "stina"},
    {"johan", "johannes", "hans", "jens"},
    {"mary", "molly", "polly", "mae"},
};

// Whether two names (folded) are one letter apart: one changed, added or
// left out.
bool oneLetterApart(const QString& x, const QString& y) {
    // A name is never one letter apart from itself. Example: "johnson" and "jonson" first differ
    // at index 2; "nson" after it in the longer equals "nson" from there in the shorter, so they
    // count. Same length: "smith" and "smyth" first differ at 2 and both end in "th".
    if (x == y) return false;
    const QString& longer = x.size() >= y.size() ? x : y;
    const QString& shorter = x.size() >= y.size() ? y : x;
    if (longer.size() - shorter.size() > 1) return false;
    qsizetype i = 0;
    while (i < shorter.size() && longer[i] == shorter[i]) ++i;
    if (longer.size() == shorter.size()) return QStringView(longer).mid(i + 1) == QStringView(shorter).mid(i + 1);
    return QStringView(longer).mid(i + 1) == QStringView(shorter).mid(i);
}

// "the same e-mail address and birthday"
QString inCommon(const QVariantList& row, int from) {
    // The four words follow the order of the four flags in kCommon and in the rows
    // namesOneLetterApart builds. Flags 1, 0, 1, 1 give "the same e-mail address, birthday and
    // street". No flag set gives an empty string, which is why likeName tests anyInCommon first.
    static const char* const words[4] = {"e-mail address", "phone number", "birthday", "street"};
    QStringList what;
    for (int i = 0; i < 4; ++i)
        if (row.value(from + i).toInt() == 1) what << QLatin1String(words[i]);
    if (what.size() > 1) {
        const QString last = what.takeLast();
        return QStringLiteral("the same ") + what.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    }
    return what.isEmpty() ? QString() : QStringLiteral("the same ") + what.first();
}

// A missing column reads as a null QVariant, whose toInt is 0, so a short row counts as nothing in
// common.
bool anyInCommon(const QVariantList& row, int from) {
    for (int i = 0; i < 4; ++i)
        if (row.value(from + i).toInt() == 1) return true;
    return false;
}

// Holds the temporary tables the rules read; their rows are built from People, so later edits to
// People are not in them. Tables left from an earlier finding are dropped at construction, and the
// destructor drops them again while swallowing any exception, since a destructor must not throw.
class Keys {
public:
    explicit Keys(platform::Database& db) : m_db(db), m_temporary(db) { drop(); }
    ~Keys() {
        try {
            drop();
        } catch (...) {
        }
    }

    void make() {
        // Every form of every family is written here, so a folded first name can be looked up by
        // an equality join.
        m_db.exec("CREATE TEMP TABLE dup_short (form TEXT PRIMARY KEY, family TEXT) WITHOUT ROWID");
        for (const QStringList& family : kShortForms)
            for (const QString& form : family)
                m_db.exec("INSERT OR IGNORE INTO temp.dup_short VALUES (?, ?)", {form, family.first()});
        m_db.exec(
            "CREATE TEMP TABLE dup_person (id INTEGER PRIMARY KEY, first TEXT, last TEXT, fk BLOB, lk BLOB, ff TEXT, "
            "lf TEXT, em TEXT, st TEXT, bmd TEXT, byear TEXT, nk TEXT)");
        // The twelve selected columns fill dup_person in order, the last being the short-form
        // family, null when the folded first name is no known form. The birthday becomes the
        // lowered month, a dash and the day as a number, so " March" with "07" gives "march-7".
        // The year is numeric likewise, and either is null when a part is blank.
        m_db.exec(
            "INSERT INTO temp.dup_person SELECT p.*, s.family FROM (SELECT PeopleID, FirstName, LastName, "
            "name_key(FirstName), name_key(LastName), folded_name(FirstName) AS ff, folded_name(LastName), "
            "case_fold(Email), case_fold(Street), "
            "CASE WHEN trim(BirthMonth) <> '' AND trim(BirthDate) <> '' "
            "THEN lower(trim(BirthMonth)) || '-' || (0 + trim(BirthDate)) END, "
            "CASE WHEN trim(BirthYear) <> '' THEN 0 + trim(BirthYear) END FROM People) p "
            "LEFT JOIN temp.dup_short s ON s.form = p.ff");
    }
    // Each index matches the columns and the IS NOT NULL filter of one rule query, so those
    // self-joins use them.
    void index() {
        m_db.exec("CREATE INDEX temp.dup_person_em ON dup_person (em) WHERE em IS NOT NULL");
        m_db.exec("CREATE INDEX temp.dup_person_name ON dup_person (fk, lk, bmd)");
        m_db.exec("CREATE INDEX temp.dup_person_street ON dup_person (fk, lk, st) WHERE st IS NOT NULL");
        m_db.exec("CREATE INDEX temp.dup_person_short ON dup_person (nk, lk) WHERE nk IS NOT NULL");
    }
    // The three phone columns of a person are stacked into one list of keys. The primary key with
    // INSERT OR IGNORE keeps one row per person and key, so a number given as both phone and
    // mobile is listed once.
    void phones() {
        m_db.exec("CREATE TEMP TABLE dup_phone (id INTEGER, pk TEXT, PRIMARY KEY (id, pk)) WITHOUT ROWID");
        m_db.exec(
            "INSERT OR IGNORE INTO temp.dup_phone SELECT id, k FROM (SELECT PeopleID AS id, phone_key(Phone) AS k "
            "FROM People UNION ALL SELECT PeopleID, phone_key(Mobile) FROM People UNION ALL SELECT PeopleID, "
            "phone_key(Business) FROM People) WHERE k IS NOT NULL");
        m_db.exec("CREATE INDEX temp.dup_phone_key ON dup_phone (pk, id)");
    }
private:
    void drop() {
        for (const char* table : {"dup_person", "dup_phone", "dup_short"})
            m_db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(QLatin1String(table)));
    }
    platform::Database& m_db;
    platform::TemporaryTables m_temporary;
};

// Tells how far the finding is: a hundred parts a step, told as the steps end
// and, within the longer steps, as their share done grows.
class Progress {
public:
    // Only a reference to the callback is held, so the callback must outlive this object.
    explicit Progress(const FindProgress& tell) : m_tell(tell) {}
    // Tells the mark at the end of the step just finished, a whole hundred.
    void step() {
        m_part = 0;
        tellAt(++m_steps * kParts);
    }
    // This share of the step under way is done.
    void within(double share) {
        // The share is clamped below a full hundred so the count never reaches the next step's
        // mark early. It only moves forward: at step 7, a share of 0.25 tells 725 of 900, and a
        // later 0.2 is ignored.
        const int part = std::clamp(int(share * kParts), 0, kParts - 1);
        if (part <= m_part) return;
        m_part = part;
        tellAt(m_steps * kParts + part);
    }

private:
    // Nine is the count of step() calls on the full path: three after building the keys, five
    // inside findPairs and one after grouping.
    static constexpr int kSteps = 9, kParts = 100;
    void tellAt(int done) {
        if (m_tell) m_tell(done, kSteps * kParts);
    }
    const FindProgress& m_tell;
    int m_steps = 0, m_part = 0;
};

enum class NameSide { First, Last };

// What one person of a block brings to the comparison of two names alike.
struct NearPerson {
    qint64 id = 0;
    QVariant em, st, bmd, byear;
};

// The same test as kContradict, done in C++ for the pairs found outside SQL.
bool bothAndDiffer(const QVariant& x, const QVariant& y) {
    return !x.isNull() && !y.isNull() && x.toString() != y.toString();
}
// 1 where both are given and the same, as SQL's `=` beside a flag.
int sameFlag(const QVariant& x, const QVariant& y) {
    return !x.isNull() && !y.isNull() && x.toString() == y.toString() ? 1 : 0;
}

// A hash of each variant of a name: the name itself, then the name with each
// letter left out in turn, from the hashes of its beginnings (a polynomial
// over its letters), so that no variant is written out.
void variantHashes(QStringView name, std::vector<quint64>& prefix, std::vector<quint64>& power,
                   std::vector<quint64>& out) {
    // All arithmetic is unsigned 64-bit and wraps. Each letter adds its code plus one, so that a
    // code of zero still changes the hash.
    constexpr quint64 kBase = 0x100000001b3ULL;
    const qsizetype n = name.size();
    prefix.assign(std::size_t(n) + 1, 0);
    power.assign(std::size_t(n) + 1, 1);
    for (qsizetype i = 0; i < n; ++i) {
        prefix[i + 1] = prefix[i] * kBase + name[i].unicode() + 1;
        power[i + 1] = power[i] * kBase;
    }
    const auto withLength = [](quint64 hash, qsizetype length) { return hash ^ (quint64(length) << 56); };
    // A name of n letters gives n + 1 hashes: itself, then n variants of n - 1 letters. The length
    // is mixed into the top byte of each.
    out.push_back(withLength(prefix[n], n));
    for (qsizetype at = 0; at < n; ++at) {
        // The hash of the letters after position at is the whole hash less the part of the first
        // at + 1 letters. For "abc" with at = 1 this leaves c + 1, and adding (a + 1) times the
        // base gives the hash of "ac".
        const quint64 after = prefix[n] - prefix[at + 1] * power[n - at - 1];
        out.push_back(withLength(prefix[at] * power[n - at - 1] + after, n - 1));
    }
}

// The pairs of a block's distinct names (four letters or more) that are one
// letter apart, the longer of five letters or more. Two such names share the
// one or the other with one letter left out, so each name is set beside
// those variants only: the work grows with the block, not with its square.
QList<QPair<int, int>> oneLetterApartIn(const QStringList& names) {
    // Each name index goes beside each of its hashes. Sorting and removing equal entries drops a
    // name's repeated variants, such as "anna" losing either n, so no name meets itself.
    std::vector<std::pair<quint64, int>> keyed;
    std::vector<quint64> prefix, power, hashes;
    for (int i = 0; i < names.size(); ++i) {
        hashes.clear();
        variantHashes(names[i], prefix, power, hashes);
        for (quint64 h : hashes) keyed.emplace_back(h, i);
    }
    std::sort(keyed.begin(), keyed.end());
    keyed.erase(std::unique(keyed.begin(), keyed.end()), keyed.end());
    QSet<QPair<int, int>> found;
    // Each run of equal hashes holds names that share a variant. Within a run the indexes ascend,
    // so every pair comes out with the smaller index first.
    for (std::size_t from = 0; from < keyed.size();) {
        std::size_t to = from + 1;
        while (to < keyed.size() && keyed[to].first == keyed[from].first) ++to;
        for (std::size_t x = from; x < to; ++x)
            for (std::size_t y = x + 1; y < to; ++y) {
                const QString &a = names[keyed[x].second], &b = names[keyed[y].second];
                // Alike hashes of unlike variants are told apart here.
                if (std::max(a.size(), b.size()) >= 5 && oneLetterApart(a, b))
                    found.insert({keyed[x].second, keyed[y].second});
            }
        from = to;
    }
    // The set removes pairs found through more than one shared variant; the list's order is not
    // defined.
    return QList<QPair<int, int>>(found.begin(), found.end());
}

// People whose first names (or last names) are one letter apart while their
// other names are the same, with what they have in common, as the rows of
// the other rules of names alike: both keys, then the flags of kCommon. The
// people are read in the order of the other name, a block of one other name
// at a time.
void namesOneLetterApart(platform::Database& db, NameSide side, QList<QVariantList>& out,
                         QSet<QPair<qint64, qint64>>& seen, Progress& progress, const std::stop_token& stop) {
    // For first names, the block key is the last-name key and the compared names are the folded
    // first names; for last names it is the other way round. The query orders by key and then
    // name, so each block, and each name within it, arrives in one run.
    const bool first = side == NameSide::First;
    platform::Statement people(
        db, QStringLiteral("SELECT %1, %2, id, em, st, bmd, byear FROM temp.dup_person WHERE %1 IS NOT NULL AND "
                           "length(%2) >= 4 ORDER BY %1, %2")
                .arg(first ? QLatin1String("lk") : QLatin1String("fk"), first ? QLatin1String("ff") : QLatin1String("lf")));
    QByteArray other;
    QStringList names;                 // the block's distinct names, in order
    QList<QList<NearPerson>> namedAs;  // the people of each
    const auto compareBlock = [&] {
        if (names.size() < 2) return;
        for (const auto& [x, y] : oneLetterApartIn(names)) {
            if (stop.stop_requested()) return;
            for (const NearPerson& p : namedAs[x])
                for (const NearPerson& q : namedAs[y]) {
                    // The older person goes first, as in the SQL rules, so the seen set and the
                    // pairs agree.
                    const NearPerson& a = p.id < q.id ? p : q;
                    const NearPerson& b = p.id < q.id ? q : p;
                    if (bothAndDiffer(a.bmd, b.bmd) || bothAndDiffer(a.byear, b.byear)) continue;
                    // The seen set is shared by both calls, so a pair found through first names is
                    // not listed again through last names.
                    if (seen.contains({a.id, b.id})) continue;
                    seen.insert({a.id, b.id});
                    // The same shared-phone test as the EXISTS in kCommon, asked pair by pair.
                    const int phone = db.scalar("SELECT EXISTS (SELECT 1 FROM temp.dup_phone p JOIN temp.dup_phone q "
                                                "ON q.pk = p.pk AND q.id = ? WHERE p.id = ?)",
                                                {b.id, a.id})
                                          .toInt();
                    // Laid out as the SQL like-name rows are: both ids, then e-mail, phone,
                    // birthday and street flags, so likeName reads the flags from column 2.
                    out << QVariantList{a.id, b.id, sameFlag(a.em, b.em), phone, sameFlag(a.bmd, b.bmd),
                                        sameFlag(a.st, b.st)};
                }
        }
    };
    // At least one, so an empty table does not divide by zero.
    const double everyone = std::max(1.0, db.scalar("SELECT count(*) FROM temp.dup_person").toDouble());
    // First names fill the first half of the step and last names the second; progress moves only
    // as a block ends.
    const double before = first ? 0 : 0.5;
    qint64 read = 0;
    while (people.step()) {
        const QByteArray key = people.value(0).toByteArray();
        // A new key ends the block before it, which is compared before the lists are cleared for
        // the new one.
        if (key != other) {
            if (stop.stop_requested()) return;
            progress.within(before + 0.5 * double(read) / everyone);
            compareBlock();
            other = key;
            names.clear();
            namedAs.clear();
        }
        const QString name = people.value(1).toString();
        if (names.isEmpty() || names.last() != name) {
            names << name;
            namedAs.append(QList<NearPerson>());
        }
        ++read;
        namedAs.last().append(NearPerson{people.integer(2), people.value(3), people.value(4), people.value(5), people.value(6)});
    }
    // The last block has no following key to end it, so it is compared here.
    compareBlock();
}

QList<Pair> findPairs(platform::Database& db, Progress& progress, const std::stop_token& stop) {
    const auto step = [&] { progress.step(); };
    QList<Pair> pairs;
    // Appended after each rule's own WHERE clause, so every query must end inside one.
    const QString notContradicting = QStringLiteral(" AND NOT ") + QLatin1String(kContradict);
    const auto add = [&](const QList<QVariantList>& rows, Rule rule, const QString& why) {
        for (const QVariantList& r : rows) pairs.append({r.value(0).toLongLong(), r.value(1).toLongLong(), rule, why});
    };
    add(db.rows("SELECT a.id, b.id FROM temp.dup_person a JOIN temp.dup_person b ON b.em = a.em AND b.id > a.id "
                "WHERE a.em IS NOT NULL" + notContradicting),
        Rule::SameEmail, QStringLiteral("the same e-mail address"));
    step();
    if (stop.stop_requested()) return pairs;
    // Two people can share several phone keys, hence DISTINCT. The WHERE 1 gives the appended
    // condition a clause to join.
    add(db.rows("SELECT DISTINCT p.id, q.id FROM temp.dup_phone p JOIN temp.dup_phone q ON q.pk = p.pk AND q.id > p.id "
                "JOIN temp.dup_person a ON a.id = p.id JOIN temp.dup_person b ON b.id = q.id WHERE 1" +
                notContradicting),
        Rule::SamePhone, QStringLiteral("the same phone number"));
    step();
    if (stop.stop_requested()) return pairs;
    // Both name rules share one Rule. A pair with the same name, birthday and street is added
    // twice with the two reasons, and grouping keeps both.
    add(db.rows("SELECT a.id, b.id FROM temp.dup_person a JOIN temp.dup_person b ON b.fk = a.fk AND b.lk = a.lk "
                "AND b.bmd = a.bmd AND b.id > a.id WHERE a.fk IS NOT NULL AND a.lk IS NOT NULL" +
                notContradicting),
        Rule::SameName, QStringLiteral("the same name and birthday"));
    add(db.rows("SELECT a.id, b.id FROM temp.dup_person a JOIN temp.dup_person b ON b.fk = a.fk AND b.lk = a.lk "
                "AND b.st = a.st AND b.id > a.id WHERE a.fk IS NOT NULL AND a.lk IS NOT NULL AND a.st IS NOT NULL" +
                notContradicting),
        Rule::SameName, QStringLiteral("the same name and street"));
    step();
    if (stop.stop_requested()) return pairs;

    // A like name counts only with something else in common. Its reason names both, as "first and
    // last name swapped, with the same birthday".
    const auto likeName = [&](const QList<QVariantList>& rows, const QString& how) {
        for (const QVariantList& r : rows)
            if (anyInCommon(r, 2))
                pairs.append({r.value(0).toLongLong(), r.value(1).toLongLong(), Rule::LikeName,
                              how + QStringLiteral(", with ") + inCommon(r, 2)});
    };
    // A person whose first and last keys are equal is left out, so they are not paired as swapped
    // with someone of the very same name.
    likeName(db.rows(QStringLiteral("SELECT a.id, b.id, %1 FROM temp.dup_person a JOIN temp.dup_person b ON b.fk = a.lk "
                                    "AND b.lk = a.fk AND b.id > a.id WHERE a.fk IS NOT NULL AND a.lk IS NOT NULL AND "
                                    "a.fk <> a.lk")
                         .arg(QLatin1String(kCommon)) +
                     notContradicting),
             QStringLiteral("first and last name swapped"));
    // Both first names fall in one short-form family while their folded forms differ, as "bob" and
    // "robert", with the same last-name key.
    likeName(db.rows(QStringLiteral("SELECT a.id, b.id, %1 FROM temp.dup_person a JOIN temp.dup_person b ON b.nk = a.nk "
                                    "AND b.lk = a.lk AND b.id > a.id WHERE a.nk IS NOT NULL AND a.ff <> b.ff")
                         .arg(QLatin1String(kCommon)) +
                     notContradicting),
             QStringLiteral("one first name a short form of the other"));
    step();
    if (stop.stop_requested()) return pairs;
    QList<QVariantList> oneApart;
    QSet<QPair<qint64, qint64>> seen;
    for (const NameSide side : {NameSide::First, NameSide::Last}) {
        namesOneLetterApart(db, side, oneApart, seen, progress, stop);
        if (stop.stop_requested()) return pairs;
    }
    likeName(oneApart, QStringLiteral("names one letter apart"));
    step();
    return pairs;
}

// Joins people through any pair (union by the older key).
class Joined {
public:
    // Each lookup points the ids on its way straight at the root, so later lookups are short.
    qint64 root(qint64 id) {
        auto it = m_parent.find(id);
        if (it == m_parent.end()) return id;
        const qint64 r = root(it.value());
        m_parent[id] = r;
        return r;
    }
    // The larger root goes under the smaller, so every group's root is its smallest id.
    void join(qint64 a, qint64 b) {
        const qint64 ra = root(a), rb = root(b);
        if (ra == rb) return;
        m_parent[std::max(ra, rb)] = std::min(ra, rb);
    }
    bool joined(qint64 id) const { return m_parent.contains(id); }

private:
    QHash<qint64, qint64> m_parent;
};

// A SHA-1 over each person's id and fields. A null field writes a byte of its own, so null and
// empty differ; one separator ends each field and another each person. Any change to these fields
// gives a new fingerprint, so a stored answer stops matching and the group is shown again.
QString fingerprintOf(platform::Database& db, const QList<qint64>& ids) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (qint64 id : ids) {
        const auto rows = db.rows(
            "SELECT FirstName, LastName, Email, Phone, Mobile, Business, BirthMonth, BirthDate, BirthYear, Street "
            "FROM People WHERE PeopleID = ?",
            {id});
        hash.addData(QByteArray::number(id));
        for (const QVariant& v : rows.value(0)) {
            hash.addData(v.isNull() ? QByteArray("\x01") : v.toString().toUtf8());
            hash.addData(QByteArray("\x1f"));
        }
        hash.addData(QByteArray("\x1e"));
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Group ids come sorted, so one group always gives the same text, such as "4,17,230".
QString idsText(const QList<qint64>& ids) {
    QStringList out;
    for (qint64 id : ids) out << QString::number(id);
    return out.join(QLatin1Char(','));
}

// The answers table is made only by the first answer, so its absence means nothing to filter.
bool answersMade(platform::Database& db) {
    return db.scalar("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'DuplicateAnswers'").toInt() > 0;
}

}  // namespace

QString FoundPerson::line() const {
    // trimmed drops the leading space of a person with no first name: "Lee (12)".
    return QStringLiteral("%1 %2 (%3)").arg(first, last).arg(id).trimmed();
}

QList<qint64> Group::ids() const {
    QList<qint64> out;
    for (const FoundPerson& p : people) out << p.id;
    return out;
}

const QList<QStringList>& shortForms() { return kShortForms; }

QList<Group> findDuplicates(platform::Database& db, const FindProgress& progress, std::stop_token stop) {
    Progress told(progress);
    const auto step = [&] { told.step(); };
    QList<Pair> pairs;
    QHash<qint64, FoundPerson> named;
    {
        Keys keys(db);
        {
            platform::ReadTransaction reading(db);
            keys.make();
            step();
            if (stop.stop_requested()) return {};
            keys.phones();
            step();
            keys.index();
            step();
            if (stop.stop_requested()) return {};
            pairs = findPairs(db, told, stop);
            if (stop.stop_requested()) return {};
            // Exactly two people of one name and nothing else in common.
            QSet<QPair<qint64, qint64>> paired;
            for (const Pair& p : pairs) paired.insert({p.a, p.b});
            // Names held by exactly two people, so min and max give the two ids, older first.
            const auto twos = db.rows(QStringLiteral(
                "SELECT a.id, b.id FROM (SELECT fk, lk, min(id) AS ia, max(id) AS ib FROM temp.dup_person WHERE "
                "fk IS NOT NULL AND lk IS NOT NULL GROUP BY fk, lk HAVING count(*) = 2) n "
                "JOIN temp.dup_person a ON a.id = n.ia JOIN temp.dup_person b ON b.id = n.ib WHERE NOT ") +
                QLatin1String(kContradict));
            for (const QVariantList& r : twos)
                if (!paired.contains({r.value(0).toLongLong(), r.value(1).toLongLong()}))
                    pairs.append({r.value(0).toLongLong(), r.value(1).toLongLong(), Rule::PossibleName,
                                  QStringLiteral("the same name, nothing else in common")});
            QSet<qint64> ids;
            for (const Pair& p : pairs) ids << p.a << p.b;
            // One pass over the keys rather than a look-up a person.
            platform::Statement everyone(db, QStringLiteral("SELECT id, first, last FROM temp.dup_person"));
            // The stop request is checked once every 4096 rows rather than on each.
            for (qint64 read = 1; everyone.step(); ++read) {
                if (read % 4096 == 0 && stop.stop_requested()) return {};
                const qint64 id = everyone.integer(0);
                // Only people in some pair are kept, for the groups' lines.
                if (ids.contains(id)) named.insert(id, {id, everyone.value(1).toString(), everyone.value(2).toString()});
            }
        }
    }

    // A possible pair joins no group found by a surer rule.
    Joined joined;
    // Surer pairs are joined first, so the possible pairs that follow can be tested against them.
    for (const Pair& p : pairs)
        if (p.rule != Rule::PossibleName) joined.join(p.a, p.b);
    for (const Pair& p : pairs)
        if (p.rule == Rule::PossibleName && !joined.joined(p.a) && !joined.joined(p.b)) joined.join(p.a, p.b);

    std::map<qint64, Group> byRoot;
    std::map<qint64, QList<Pair>> pairsOf;
    for (const Pair& p : pairs) {
        // A possible pair counts only where its two people share a root.
        if (p.rule == Rule::PossibleName && joined.root(p.a) != joined.root(p.b)) continue;
        pairsOf[joined.root(p.a)].append(p);
    }
    for (auto& [root, its] : pairsOf) {
        Group g;
        QSet<qint64> ids;
        for (const Pair& p : its) ids << p.a << p.b;
        QList<qint64> sorted(ids.begin(), ids.end());
        std::sort(sorted.begin(), sorted.end());
        for (qint64 id : sorted) g.people << named.value(id);
        // The group's rule is the lowest Rule among its pairs, and its reasons follow that order
        // without repeats.
        std::sort(its.begin(), its.end(), [](const Pair& x, const Pair& y) { return x.rule < y.rule; });
        g.rule = its.first().rule;
        for (const Pair& p : its)
            if (!g.why.contains(p.why)) g.why << p.why;
        byRoot[root] = g;
    }
    step();

    // Asked once, so the lookup below is skipped while the table does not exist.
    const bool answered = answersMade(db);
    QList<Group> groups;
    for (auto& [root, g] : byRoot) {
        // A group is hidden only when both its ids and the fingerprint of their present fields
        // match a stored answer.
        if (answered &&
            db.scalar("SELECT count(*) FROM DuplicateAnswers WHERE People = ? AND Fingerprint = ?",
                      {idsText(g.ids()), fingerprintOf(db, g.ids())})
                    .toInt() > 0)
            continue;
        groups << g;
    }
    // People are sorted by id, so the first is the group's oldest. Groups go by rule, then by that
    // id.
    std::stable_sort(groups.begin(), groups.end(), [](const Group& x, const Group& y) {
        if (x.rule != y.rule) return x.rule < y.rule;
        return x.people.first().id < y.people.first().id;
    });
    return groups;
}

// One paragraph per group, its people's lines and then its reasons, with a blank line between
// groups.
QString groupsText(const QList<Group>& groups) {
    QStringList paragraphs;
    for (const Group& g : groups) {
        QStringList lines;
        for (const FoundPerson& p : g.people) lines << p.line();
        lines << (g.possible() ? QStringLiteral("Possible: ") : QStringLiteral("Why: ")) + g.why.join(QStringLiteral("; "));
        paragraphs << lines.join(QLatin1Char('\n'));
    }
    return paragraphs.join(QStringLiteral("\n\n"));
}

// The table is created on the first answer. People is its key, so answering the same group again
// replaces the fingerprint and time.
void answerNotTheSamePerson(platform::Database& db, const Group& group) {
    platform::Transaction transaction(db);
    db.exec("CREATE TABLE IF NOT EXISTS DuplicateAnswers (People TEXT PRIMARY KEY, Fingerprint TEXT NOT NULL, "
            "Answered TEXT NOT NULL)");
    db.exec("INSERT OR REPLACE INTO DuplicateAnswers VALUES (?, ?, ?)",
            {idsText(group.ids()), fingerprintOf(db, group.ids()),
             platform::clock::now().toString(Qt::ISODate)});
    transaction.commit();
}

}  // namespace duplicates

// The salvage of a damaged file: every key any path finds is copied or
// counted, table by table.

#include "platform/data/database.h"
#include "platform/data/fileState.h"
#include "platform/data/job.h"
#include "platform/data/salvage.h"
#include "programfolder.h"

#include <QFile>
#include <map>
#include <sqlite3.h>

namespace {

const char* const kNameIndex =
    "CREATE INDEX PeopleByLastName ON People ((ifnull(LastName,'') || ifnull(FirstName,'')) COLLATE NOCASE, "
    "PeopleID, LastName, FirstName, Gender)";

// A file with people (a note long enough to fill pages), couples of them and
// events, its name index made, and nothing of it held by the program.
class SalvageTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto db = folder.open();
        schema = deliveredSchema(*db);
        platform::salvageWith(schema, {{"Ann", "Spouse1ID", "People"}, {"Ann", "Spouse2ID", "People"}});
        platform::Transaction t(*db);
        const QString notes(300, QChar('n'));
        for (int i = 1; i <= peopleToAdd(); ++i)
            db->exec("INSERT INTO People (FirstName, LastName, Gender, City, Notes) VALUES (?, ?, ?, 'Town', ?)",
                     {QStringLiteral("F%1").arg(i), QStringLiteral("L%1").arg(i), i % 2 ? "Female" : "Male", notes});
        for (int i = 0; i < kPeople / 2; ++i)
            db->exec("INSERT INTO Ann (Spouse1ID, Spouse1First, Spouse2ID, Spouse2First, AnnMonth, AnnDate) "
                     "VALUES (?, 'W', ?, 'H', 'May', 3)",
                     {2 * i + 1, 2 * i + 2});
        for (int i = 0; i < kEvents; ++i)
            db->exec("INSERT INTO Reminders (Date, Event, Month, Notes) VALUES ('2026-12-20', ?, 'December', ?)",
                     {QStringLiteral("Event %1").arg(i), notes});
        db->exec(kNameIndex);
        t.commit();
        db.reset();
        letGo();
    }
    void TearDown() override {
        platform::forgetNotWritten();
        letGo();
    }
    virtual int peopleToAdd() const { return kPeople; }

    // Every row of People as text, by key.
    std::map<qint64, QVariantList> peopleRows() {
        std::map<qint64, QVariantList> rows;
        auto db = folder.open();
        for (const QVariantList& row : db->rows("SELECT * FROM People")) {
            QVariantList text;
            for (const QVariant& v : row) text << (v.isNull() ? QVariant() : QVariant(v.toString()));
            rows[row[0].toLongLong()] = text;
        }
        db.reset();
        letGo();
        return rows;
    }

    static void letGo() {
        ASSERT_TRUE(platform::Database::closeAll());
        platform::Database::closeIdle();
    }

    // The schema a new file has, as this one was delivered with it.
    static QString deliveredSchema(platform::Database& db) {
        QStringList sql;
        for (const QVariantList& row :
             db.rows("SELECT sql FROM sqlite_schema WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite%' ORDER BY rowid"))
            sql << row[0].toString();
        sql << "INSERT INTO Options (OptionsID, Theme) VALUES (1, 0)";
        return sql.join(";\n");
    }

    // The first page of the given kind of a table or index.
    qint64 pageOf(const QString& name, const QString& kind, int nth = 0) {
        auto db = folder.open();
        const QString pages = kind == "root"
                                  ? QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = ?")
                                  : QStringLiteral("SELECT pageno FROM dbstat WHERE name = ? AND pagetype = '%1' "
                                                   "ORDER BY pageno")
                                        .arg(kind);
        const auto rows = db->rows(pages, {name});
        db.reset();
        letGo();
        return rows.value(nth).value(0).toLongLong();
    }

    qint64 pageSize() {
        auto db = folder.open();
        const qint64 size = db->scalar("PRAGMA page_size").toLongLong();
        db.reset();
        letGo();
        return size;
    }

    void damage(qint64 page, const QByteArray& bytes, int at = 0) {
        QFile f(folder.database());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek((page - 1) * pageSize() + (page == 1 ? 100 : 0) + at));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // The keys of a table each read on its own in the damaged file, and the
    // keys any path finds.
    QList<qint64> readableByKey(const QString& table, qint64 upTo) {
        QList<qint64> keys;
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(folder.database()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        const QByteArray sql = "SELECT * FROM " + table.toUtf8() + " WHERE rowid = ?";
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        for (qint64 key = 1; key <= upTo; ++key) {
            sqlite3_reset(st);
            sqlite3_bind_int64(st, 1, key);
            if (sqlite3_step(st) == SQLITE_ROW) keys << key;
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return keys;
    }

    struct Salvaged {
        platform::SalvageCounts counts;
        std::map<QString, QList<QVariantList>> rows;
        qint64 peopleSequence = 0;
    };

    Salvaged salvage() {
        Salvaged out;
        const QByteArray uri = "file:/salvage-test-" + QByteArray::number(++made) + "?vfs=memdb";
        sqlite3* keeper = nullptr;
        sqlite3_open_v2(uri.constData(), &keeper, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI,
                        nullptr);
        quint32 counter = 0;
        platform::Job job([&](platform::JobRun& run) {
            out.counts = platform::salvageFile(folder.database(), uri, run, &counter);
        });
        job.join();
        for (const char* table : {"People", "Ann", "Reminders", "Options"}) {
            sqlite3_stmt* st = nullptr;
            const QByteArray sql = QByteArray("SELECT * FROM ") + table + " ORDER BY rowid";
            sqlite3_prepare_v2(keeper, sql.constData(), -1, &st, nullptr);
            QList<QVariantList>& rows = out.rows[table];
            while (sqlite3_step(st) == SQLITE_ROW) {
                QVariantList row;
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    row << (sqlite3_column_type(st, i) == SQLITE_NULL
                                ? QVariant()
                                : QVariant(QString::fromUtf8(
                                      reinterpret_cast<const char*>(sqlite3_column_text(st, i)))));
                rows << row;
            }
            sqlite3_finalize(st);
        }
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(keeper, "SELECT seq FROM sqlite_sequence WHERE name = 'People'", -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW) out.peopleSequence = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(keeper);
        return out;
    }

    static QList<qint64> keysOf(const QList<QVariantList>& rows) {
        QList<qint64> keys;
        for (const QVariantList& row : rows) keys << row[0].toLongLong();
        return keys;
    }

    static constexpr int kPeople = 300;
    static constexpr int kEvents = 200;
    TempProgramFolder folder;
    QString schema;
    int made = 0;
};

// A People leaf lost: its people are kept with the names and gender the
// name index holds, never blank, and said; the couples all stay.
TEST_F(SalvageTest, PeopleWhoseLeafIsLostKeepWhatTheNameIndexHolds) {
    damage(pageOf("People", "leaf", 3), QByteArray(1, '\x7f'));
    const QList<qint64> readable = readableByKey("People", kPeople);
    ASSERT_LT(readable.size(), kPeople);
    const Salvaged s = salvage();
    ASSERT_TRUE(s.counts.made);
    EXPECT_EQ(s.rows.at("People").size(), kPeople);
    EXPECT_EQ(s.counts.inPart.at("People"), kPeople - readable.size());
    EXPECT_EQ(s.counts.unreadable.count("People"), 0u);
    for (const QVariantList& row : s.rows.at("People")) {
        const qint64 key = row[0].toLongLong();
        EXPECT_EQ(row[2].toString(), QStringLiteral("F%1").arg(key));
        EXPECT_EQ(row[1].toString(), QStringLiteral("L%1").arg(key));
        EXPECT_EQ(row[21].toString(), key % 2 ? "Female" : "Male");
        EXPECT_EQ(row[6].toString(), readable.contains(key) ? "Town" : "") << key;
    }
    EXPECT_EQ(s.rows.at("Ann").size(), kPeople / 2);
}

// Events have no index: the keys of a lost leaf are those between the keys
// read before and after it, each tried; they are counted as a number.
TEST_F(SalvageTest, EventsOfALostLeafAreCountedAsANumber) {
    damage(pageOf("Reminders", "leaf", 2), QByteArray(1, '\x7f'));
    const QList<qint64> readable = readableByKey("Reminders", kEvents);
    ASSERT_LT(readable.size(), kEvents);
    const Salvaged s = salvage();
    ASSERT_TRUE(s.counts.made);
    EXPECT_EQ(keysOf(s.rows.at("Reminders")), readable);
    EXPECT_EQ(s.counts.unreadable.at("Reminders"), kEvents - readable.size());
    EXPECT_EQ(s.counts.uncounted.count("Reminders"), 0u);
}

// Random bytes over part of a People leaf: a range read that ends early
// without an error is not trusted; every key that reads alone is kept, the
// rest keep their names, and none is dropped without a word.
TEST_F(SalvageTest, ARangeThatEndsEarlyIsReadKeyByKey) {
    QByteArray garbage;
    for (int i = 0; i < 600; ++i) garbage += char((i * 151 + 7) % 256);
    damage(pageOf("People", "leaf", 4), garbage, 1200);
    const QList<qint64> readable = readableByKey("People", kPeople);
    const Salvaged s = salvage();
    ASSERT_TRUE(s.counts.made);
    QList<qint64> kept = keysOf(s.rows.at("People"));
    for (qint64 key : readable) EXPECT_TRUE(kept.contains(key)) << key;
    // Garbage may read as rows of keys no one was given: they count for
    // nothing here.
    kept.removeIf([](qint64 key) { return key < 1 || key > kPeople; });
    const qint64 lost = s.counts.unreadable.count("People") ? s.counts.unreadable.at("People") : 0;
    EXPECT_GE(kept.size() + lost, kPeople);
    ASSERT_LT(readable.size(), kPeople);
}

// A couple is kept only where both its people are; a person lost with no
// name the index holds is counted, and the key sequence moves past every key
// the file held though its own record of them cannot be read.
TEST_F(SalvageTest, CouplesGoWithTheirPeopleAndNoKeyIsGivenTwice) {
    {
        auto db = folder.open();
        db->exec("DROP INDEX PeopleByLastName");
        db.reset();
        letGo();
    }
    qint64 last = 0;
    for (int nth = 0; pageOf("People", "leaf", nth); ++nth) last = pageOf("People", "leaf", nth);
    damage(last, QByteArray(1, '\x7f'));
    damage(pageOf("sqlite_sequence", "root"), QByteArray(1, '\x7f'));
    const QList<qint64> readable = readableByKey("People", kPeople);
    ASSERT_FALSE(readable.contains(kPeople));
    const Salvaged s = salvage();
    ASSERT_TRUE(s.counts.made);
    EXPECT_EQ(keysOf(s.rows.at("People")), readable);
    EXPECT_EQ(s.peopleSequence, kPeople);
    for (const QVariantList& couple : s.rows.at("Ann")) {
        EXPECT_TRUE(readable.contains(couple[1].toLongLong()));
        EXPECT_TRUE(readable.contains(couple[4].toLongLong()));
    }
    EXPECT_EQ(s.counts.unreadable.at("Ann"), kPeople / 2 - s.rows.at("Ann").size());
}

// 50,000 people, random bytes over part of one People leaf: every person who
// reads by key in the damaged file is kept whole, every other one is kept
// with their names or counted, and nobody is dropped without a word.
class LargeSalvageTest : public SalvageTest {
protected:
    int peopleToAdd() const override { return 50000; }
};

TEST_F(LargeSalvageTest, EveryPersonWhoReadsByKeyIsKeptWhole) {
    const std::map<qint64, QVariantList> sound = peopleRows();
    QByteArray garbage;
    for (int i = 0; i < 900; ++i) garbage += char((i * 73 + 11) % 256);
    damage(pageOf("People", "leaf", 1200), garbage, 1500);
    const QList<qint64> readable = readableByKey("People", 50000);
    ASSERT_LT(readable.size(), 50000);
    const Salvaged s = salvage();
    ASSERT_TRUE(s.counts.made);
    std::map<qint64, QVariantList> kept;
    for (const QVariantList& row : s.rows.at("People")) kept[row[0].toLongLong()] = row;
    for (qint64 key : readable) {
        ASSERT_TRUE(kept.count(key)) << key;
        EXPECT_EQ(kept.at(key).mid(0, 23), sound.at(key).mid(0, 23)) << key;  // Convert aside: its text differs by reader
    }
    qint64 keptOfTheSound = 0;
    for (const auto& [key, row] : kept) keptOfTheSound += sound.count(key);
    const qint64 lost = s.counts.unreadable.count("People") ? s.counts.unreadable.at("People") : 0;
    EXPECT_GE(keptOfTheSound + lost, 50000);
}

// People deleted before the damage, by a writer that leaves freed pages as
// they were (SQLite without secure_delete): leaves on the list of free pages
// still list some of them. They never come back with the repair: not where
// the name index gives every key kept, nor where no index does and every
// key of the damaged table, theirs too, is tried and found lost.
class DeletedBeforeTheDamageTest : public SalvageTest {
protected:
    void deletedStayDeleted(bool nameIndex) {
        {
            auto db = folder.open();
            db->exec("PRAGMA secure_delete = OFF");
            // Every other one around the hundred first: leaves freed then
            // list people kept (their rows moved to another leaf) beside
            // people deleted next.
            db->exec("DELETE FROM Ann");
            db->exec("DELETE FROM People WHERE PeopleID BETWEEN 81 AND 219 AND PeopleID % 2 = 1");
            db->exec("DELETE FROM People WHERE PeopleID BETWEEN 101 AND 200");
            if (!nameIndex) db->exec("DROP INDEX PeopleByLastName");
            ASSERT_GT(db->scalar("PRAGMA freelist_count").toInt(), 3);
            db.reset();
            letGo();
        }
        damage(pageOf("People", "root"), QByteArray(1, '\x7f'));
        const Salvaged s = salvage();
        ASSERT_TRUE(s.counts.made);
        ASSERT_FALSE(s.rows.at("People").isEmpty());
        for (qint64 key : keysOf(s.rows.at("People")))
            EXPECT_TRUE((key <= 100 || key > 200) && !(key >= 81 && key <= 219 && key % 2 == 1)) << key;
    }
};

TEST_F(DeletedBeforeTheDamageTest, WhereTheNameIndexGivesTheKeys) { deletedStayDeleted(true); }
TEST_F(DeletedBeforeTheDamageTest, WhereEveryKeyIsTried) { deletedStayDeleted(false); }

// The settings row lost: the table takes the row a new file has.
TEST_F(SalvageTest, ALostSettingsRowTakesTheDeliveredOne) {
    damage(pageOf("Options", "root"), QByteArray(1, '\x7f'));
    const Salvaged s = salvage();
    ASSERT_TRUE(s.counts.made);
    ASSERT_EQ(s.rows.at("Options").size(), 1);
    EXPECT_EQ(s.rows.at("Options")[0][0].toString(), "1");
    EXPECT_EQ(s.rows.at("People").size(), kPeople);
}

}  // namespace

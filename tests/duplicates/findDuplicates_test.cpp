// The people found to be one person: which groups, in which order, and why.

#include "duplicates/findDuplicates.h"
#include "platform/data/database.h"
#include "programfolder.h"

#include <QVariantMap>

namespace {

// Each test gets a fresh temporary folder and one connection to it. folder is declared before db,
// so it is built first; this matters because db's initializer calls folder.open().
class FindDuplicatesTest : public ::testing::Test {
protected:
    qint64 add(const QString& first, const QString& last, const QVariantMap& more = {}) {
        return folder.addPerson(first, last, more);
    }
    QList<duplicates::Group> find() { return duplicates::findDuplicates(*db); }
    // Each group as its people's keys.
    QList<QList<qint64>> found() {
        QList<QList<qint64>> out;
        for (const duplicates::Group& g : find()) out << g.ids();
        return out;
    }

    TempProgramFolder folder;
    std::unique_ptr<platform::Database> db = folder.open();
};

// One row of the pair table. rule is the rule the single resulting group must carry, or Rule(0)
// when no group may form. why must equal one of that group's why lines in full.
struct PairCase {
    const char* what;
    QVariantMap first, second;
    duplicates::Rule rule;  // 0: no group
    const char* why;
};

// A table of pairs: true doubles, homonyms and near misses. Each row adds
// two people to an empty book; the first two columns of each map are the
// names.
TEST_F(FindDuplicatesTest, PairsAreFoundByTheSurestRuleOrNotAtAll) {
    using duplicates::Rule;
    const Rule none = Rule(0);
    // Rows whose rule is none show where the finder must stop short. Katrin and Katrina, one added
    // letter with a shared birthday, give LikeName, but Martin and Mratin, two swapped letters,
    // give nothing. Ole and Ola on one street give nothing either. So do two people who share an
    // e-mail but have different birth years.
    const QList<PairCase> cases = {
        {"e-mail in another case", {{"FirstName", "Ann"}, {"LastName", "Lee"}, {"Email", "Ann.Lee@Example.org"}},
         {{"FirstName", "Anna"}, {"LastName", "Leigh"}, {"Email", " ann.lee@example.ORG"}}, Rule::SameEmail,
         "the same e-mail address"},
        {"the last nine digits", {{"FirstName", "Per"}, {"LastName", "Holm"}, {"Mobile", "+46 70-123 45 67"}},
         {{"FirstName", "Pelle"}, {"LastName", "Holmqvist"}, {"Phone", "0701234567"}}, Rule::SamePhone,
         "the same phone number"},
        {"short numbers by all their digits", {{"FirstName", "A"}, {"LastName", "B"}, {"Phone", "1234"}},
         {{"FirstName", "C"}, {"LastName", "D"}, {"Business", "12345"}}, none, ""},
        {"accents and case aside, same birthday",
         {{"FirstName", "Zoë"}, {"LastName", "Berg"}, {"BirthMonth", "May"}, {"BirthDate", "3"}, {"BirthYear", "1980"}},
         {{"FirstName", "ZOE"}, {"LastName", "berg"}, {"BirthMonth", "May"}, {"BirthDate", "3"}}, Rule::SameName,
         "the same name and birthday"},
        {"swapped names with a common e-mail",
         {{"FirstName", "Wei"}, {"LastName", "Zhang"}, {"Email", "wz@example.org"}, {"Phone", "555 0101"}},
         {{"FirstName", "Zhang"}, {"LastName", "Wei"}, {"Email", "WZ@example.org"}}, Rule::SameEmail,
         "first and last name swapped, with the same e-mail address"},
        {"Bob and Robert with a common phone", {{"FirstName", "Bob"}, {"LastName", "Stone"}, {"Phone", "555 0199"}},
         {{"FirstName", "Robert"}, {"LastName", "Stone"}, {"Mobile", "5550199"}}, Rule::SamePhone,
         "one first name a short form of the other, with the same phone number"},
        {"Liz and Elizabeth on one street", {{"FirstName", "Liz"}, {"LastName", "Ray"}, {"Street", "1 Elm Road"}},
         {{"FirstName", "Elizabeth"}, {"LastName", "Ray"}, {"Street", "1 elm road"}}, Rule::LikeName,
         "one first name a short form of the other, with the same street"},
        {"one letter apart with a birthday",
         {{"FirstName", "Katrin"}, {"LastName", "Olsen"}, {"BirthMonth", "June"}, {"BirthDate", "9"}},
         {{"FirstName", "Katrina"}, {"LastName", "Olsen"}, {"BirthMonth", "June"}, {"BirthDate", "09"}}, Rule::LikeName,
         "names one letter apart, with the same birthday"},
        {"last names one letter changed, on one street",
         {{"FirstName", "Nils"}, {"LastName", "Hansen"}, {"Street", "Storgatan 5"}},
         {{"FirstName", "Nils"}, {"LastName", "Hanson"}, {"Street", "storgatan 5"}}, Rule::LikeName,
         "names one letter apart, with the same street"},
        {"a letter left out of a last name, accents and case aside",
         {{"FirstName", "Jonas"}, {"LastName", "Müller"}, {"BirthMonth", "July"}, {"BirthDate", "2"}},
         {{"FirstName", "JONAS"}, {"LastName", "Mueller"}, {"BirthMonth", "July"}, {"BirthDate", "2"}}, Rule::LikeName,
         "names one letter apart, with the same birthday"},
        {"transposed letters are two apart",
         {{"FirstName", "Martin"}, {"LastName", "Lund"}, {"BirthMonth", "June"}, {"BirthDate", "9"}},
         {{"FirstName", "Mratin"}, {"LastName", "Lund"}, {"BirthMonth", "June"}, {"BirthDate", "9"}}, none, ""},
        {"short names one letter apart", {{"FirstName", "Ole"}, {"LastName", "Dahl"}, {"Street", "Bygade 2"}},
         {{"FirstName", "Ola"}, {"LastName", "Dahl"}, {"Street", "Bygade 2"}}, none, ""},
        {"Bill and William with nothing in common", {{"FirstName", "Bill"}, {"LastName", "Hart"}},
         {{"FirstName", "William"}, {"LastName", "Hart"}}, none, ""},
        {"homonyms with different birthdays",
         {{"FirstName", "Anna"}, {"LastName", "Berg"}, {"BirthMonth", "May"}, {"BirthDate", "3"}},
         {{"FirstName", "Anna"}, {"LastName", "Berg"}, {"BirthMonth", "May"}, {"BirthDate", "4"}}, none, ""},
        {"different birthdays outweigh an e-mail",
         {{"FirstName", "Jo"}, {"LastName", "Kim"}, {"Email", "family@example.org"}, {"BirthYear", "1970"}},
         {{"FirstName", "Mi"}, {"LastName", "Kim"}, {"Email", "family@example.org"}, {"BirthYear", "1972"}}, none, ""},
        {"a birthday without a year and a full date",
         {{"FirstName", "Eva"}, {"LastName", "Falk"}, {"BirthMonth", "March"}, {"BirthDate", "1"}, {"BirthYear", "1990"}},
         {{"FirstName", "Eva"}, {"LastName", "Falk"}, {"BirthMonth", "March"}, {"BirthDate", "1"}}, Rule::SameName,
         "the same name and birthday"},
        {"the same name and nothing else", {{"FirstName", "Ida"}, {"LastName", "Nord"}},
         {{"FirstName", "Ida"}, {"LastName", "Nord"}, {"BirthYear", "1990"}}, Rule::PossibleName,
         "the same name, nothing else in common"},
    };
    // Every row starts from an emptied People table, so people left from an earlier row cannot
    // join this pair. Keys still keep rising from row to row, so a and b are taken from what add
    // returns.
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.what);
        db->exec("DELETE FROM People");
        QVariantMap first = c.first, second = c.second;
        // The third argument is bound by reference and add runs only after both take calls, so it
        // receives the map with the two names already removed. The remaining entries become the
        // person's other columns.
        const qint64 a = add(first.take("FirstName").toString(), first.take("LastName").toString(), first);
        const qint64 b = add(second.take("FirstName").toString(), second.take("LastName").toString(), second);
        const QList<duplicates::Group> groups = find();
        if (c.rule == none) {
            EXPECT_TRUE(groups.isEmpty()) << duplicates::groupsText(groups).toStdString();
            continue;
        }
        // If this ASSERT fails, it returns from the whole test, so the table rows after the
        // failing one are not checked.
        ASSERT_EQ(groups.size(), 1);
        // The two people must come out in the order they were added, a before b.
        EXPECT_EQ(groups[0].ids(), (QList<qint64>{a, b}));
        EXPECT_EQ(groups[0].rule, c.rule);
        // why is a list, and contains looks for an element equal to the expected text, not for a
        // substring.
        EXPECT_TRUE(groups[0].why.contains(QString::fromUtf8(c.why))) << groups[0].why.join(" | ").toStdString();
    }
}

// Ann and Anna share an e-mail address in different case. Anna and Annie share a phone number
// written two ways. Annie and Ann share nothing directly, yet all three end up in one group whose
// why lists both reasons. The name-only pair was added first but must come last, after the Holm
// pair. Nobody Else joins no group.
TEST_F(FindDuplicatesTest, GroupsJoinThroughAnyRuleAndComeSurestFirst) {
    const qint64 maybe1 = add("Ida", "Nord");
    const qint64 maybe2 = add("Ida", "Nord");
    const qint64 ann = add("Ann", "Lee", {{"Email", "ann@example.org"}});
    const qint64 anna = add("Anna", "Lee", {{"Email", "ANN@example.org"}, {"Phone", "070-555 12 34"}});
    const qint64 annie = add("Annie", "Lee", {{"Mobile", "+46 70 555 12 34"}});
    const qint64 per = add("Per", "Holm", {{"Phone", "031 22 33 44"}});
    const qint64 pelle = add("Pelle", "Holm", {{"Phone", "0312233 44"}});
    // Three John Smiths with nothing in common are a common name.
    for (int i = 0; i < 3; ++i) add("John", "Smith", {{"Street", QStringLiteral("%1 High Street").arg(i)}});
    add("Nobody", "Else");

    const QList<duplicates::Group> groups = find();
    // Exactly three groups are expected, so the three John Smiths, each on a different street,
    // must not form a group.
    ASSERT_EQ(groups.size(), 3) << duplicates::groupsText(groups).toStdString();
    EXPECT_EQ(groups[0].ids(), (QList<qint64>{ann, anna, annie}));
    EXPECT_EQ(groups[0].why, (QStringList{"the same e-mail address", "the same phone number"}));
    EXPECT_EQ(groups[1].ids(), (QList<qint64>{per, pelle}));
    EXPECT_EQ(groups[2].ids(), (QList<qint64>{maybe1, maybe2}));
    // The name-only pair is flagged as possible, unlike the two groups found by e-mail or phone.
    EXPECT_TRUE(groups[2].possible());
}

// c + 1 and a + 1 assume that add hands out consecutive keys for back-to-back inserts.
TEST_F(FindDuplicatesTest, NotTheSamePersonIsRememberedUntilAJoiningValueChanges) {
    const qint64 a = add("Ann", "Lee", {{"Email", "ann@example.org"}});
    add("Anna", "Lee", {{"Email", "ann@example.org"}});
    const qint64 c = add("Per", "Holm", {{"Phone", "031 22 33 44"}});
    add("Pelle", "Holm", {{"Phone", "031 22 33 44"}});
    ASSERT_EQ(find().size(), 2);

    // The answer is given for the first group as found at that moment. The group that remains
    // afterwards, the Holm pair, shows that this first group was the e-mail pair.
    duplicates::answerNotTheSamePerson(*db, find().first());
    ASSERT_EQ(found(), (QList<QList<qint64>>{{c, c + 1}}));
    // The answer lives in the file: another connection finds it too.
    EXPECT_EQ(duplicates::findDuplicates(*folder.open()).size(), 1);
    // A value that joined them changes: they are offered again.
    db->exec("UPDATE People SET Email = 'ann.lee@example.org' WHERE PeopleID = ?", {a});
    // Both e-mail addresses change to a new value they still share. The pair is then offered again
    // and sorted ahead of the phone pair.
    db->exec("UPDATE People SET Email = 'ann.lee@example.org' WHERE PeopleID = ?", {a + 1});
    EXPECT_EQ(found(), (QList<QList<qint64>>{{a, a + 1}, {c, c + 1}}));
}

// The file's bytes are compared before and after two searches. The second search also succeeding
// shows that the first search's temporary tables do not get in its way. The count from
// sqlite_temp_schema shows that no temporary table is left on this connection.
TEST_F(FindDuplicatesTest, FindingWritesNothingToTheFileAndWorksOnOneThatTakesNoChanges) {
    add("Ann", "Lee", {{"Email", "ann@example.org"}});
    add("Anna", "Lee", {{"Email", "ann@example.org"}});
    const QByteArray before = folder.databaseBytes();
    ASSERT_EQ(find().size(), 1);
    ASSERT_EQ(find().size(), 1);  // the temporary tables of the first are gone
    EXPECT_EQ(folder.databaseBytes(), before);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM sqlite_temp_schema").toInt(), 0);

    // The test's own connection is dropped and idle connections are closed before the file is
    // wrapped as read-only. A search on the new connection must still find the pair, while a write
    // through that same connection must throw DbError.
    db.reset();
    platform::Database::closeIdle();
    ReadOnlyFile readOnly(folder.database());
    platform::Database readOnlyDb(folder.database());
    EXPECT_EQ(duplicates::findDuplicates(readOnlyDb).size(), 1);
    // Only the temporary tables could be written meanwhile.
    EXPECT_THROW(readOnlyDb.exec("DELETE FROM People"), platform::DbError);
}

TEST_F(FindDuplicatesTest, AStopWithinAStepEndsTheFindingThere) {
    add("Ann", "Lee", {{"Email", "ann@example.org"}});
    add("Anna", "Lee", {{"Email", "ann@example.org"}});
    // People of many last names: the search for names one letter apart tells
    // how far it is as it reads them.
    db->exec("INSERT INTO People (FirstName, LastName) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
             "FROM n WHERE i < 300) SELECT 'Name' || i, 'Family' || i FROM n");
    std::stop_source stopping;
    QList<int> told, toldOnceStopped;
    const auto groups = duplicates::findDuplicates(
        *db,
        [&](int done, int) {
            (stopping.stop_requested() ? toldOnceStopped : told) << done;
            if (done % 100 != 0) stopping.request_stop();  // within a step
        },
        stopping.get_token());
    // If every report fell on a multiple of 100, no stop was ever requested and this check fails.
    ASSERT_TRUE(stopping.stop_requested()) << "no progress was told within a step";
    // A stopped search returns no groups at all, not even the e-mail pair it may already have
    // found.
    EXPECT_TRUE(groups.isEmpty());
    // Anything in toldOnceStopped means the search went on reporting after the stop was requested
    // inside its own callback.
    EXPECT_EQ(toldOnceStopped, QList<int>{}) << "told before the stop: " << told.size();
}

// Each group is shown as one line per person with the key in parentheses, then a Why: line for
// sure groups or a Possible: line for name-only ones. A blank line separates the groups, and there
// is no newline after the last line.
TEST_F(FindDuplicatesTest, TheListingIsAParagraphAGroup) {
    const qint64 a = add("Ann", "Lee", {{"Email", "ann@example.org"}});
    const qint64 b = add("Anna", "Lee", {{"Email", "ann@example.org"}});
    const qint64 c = add("Ida", "Nord");
    const qint64 d = add("Ida", "Nord");
    EXPECT_EQ(duplicates::groupsText(find()),
              QStringLiteral("Ann Lee (%1)\nAnna Lee (%2)\nWhy: the same e-mail address\n\n"
                             "Ida Nord (%3)\nIda Nord (%4)\nPossible: the same name, nothing else in common")
                  .arg(a)
                  .arg(b)
                  .arg(c)
                  .arg(d));
}

}  // namespace

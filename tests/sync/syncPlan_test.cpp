/*
 * Tests the sync's planning on its own, with no server and no file: how the states of both sides
 * choose a step, how people and cards are paired, and what planSync makes of a record, the people
 * here, the fetched cards and the removals there. Each planSync case is turned into lines by
 * described(), so a whole plan is checked as one list of words. Every person is Ann Lee unless
 * renamed, with each other column empty, so only the values a case sets show up in its lines.
 */
#include "sync/syncPlan.h"

#include <gtest/gtest.h>

using namespace cardSync;

// One row for each of the nine pairs of Same, Changed and Removed on the two sides, so every pair
// of states is checked.
TEST(SyncPlan, EachSidesStateGivesItsStep) {
    struct Case {
        Side here, there;
        Step step;
    };
    const Case cases[] = {
        {Side::Same, Side::Same, Step::Nothing},
        {Side::Changed, Side::Same, Step::SendHere},
        {Side::Same, Side::Changed, Step::TakeThere},
        {Side::Changed, Side::Changed, Step::Merge},
        {Side::Same, Side::Removed, Step::RemoveHere},
        {Side::Removed, Side::Same, Step::RemoveThere},
        // A change beats a removal on the other side.
        {Side::Removed, Side::Changed, Step::RestoreHere},
        {Side::Changed, Side::Removed, Step::RestoreThere},
        {Side::Removed, Side::Removed, Step::Forget},
    };
    // The enum values are printed as numbers on failure, so a failing row can be found.
    for (const Case& c : cases)
        EXPECT_EQ(stepFor(c.here, c.there), c.step) << int(c.here) << ' ' << int(c.there);
}

namespace {
// The key joins name and birthday with "|", so two people match only when both parts are the same.
Candidate born(const QString& name, const QString& birthday) { return {name + "|" + birthday, name, true}; }
// The key ends in "|" with an empty birthday, and the flag says there is no birthday, so such a
// person pairs on the name alone.
Candidate unborn(const QString& name) { return {name + "|", name, false}; }
using Pairs = QList<std::pair<qsizetype, qsizetype>>;
}  // namespace

TEST(SyncPlan, PairsByNameAndBirthdayNeverDoubling) {
    struct Case {
        const char* what;
        QList<Candidate> here, there;
        Pairs pairs;
    };
    // A person without a birthday pairs only where the name is once on each side, and never with a
    // person who has one. In the twins case, three here and two there with the same key give the
    // pairs (0,0) and (1,1), and the third person here is left unpaired.
    const Case cases[] = {
        {"name and birthday", {born("ann", "1970-01-02"), unborn("bob")}, {unborn("cy"), born("ann", "1970-01-02")},
         {{0, 1}}},
        {"another birthday", {born("ann", "1970-01-02")}, {born("ann", "1971-01-02")}, {}},
        {"a birthday on one side only", {born("ann", "1970-01-02")}, {unborn("ann")}, {}},
        {"no birthday, the name once on each side", {unborn("ann")}, {unborn("ann")}, {{0, 0}}},
        {"no birthday, the name twice here", {unborn("ann"), born("ann", "1970-01-02")}, {unborn("ann")}, {}},
        {"no birthday, the name twice there", {unborn("ann")}, {unborn("ann"), unborn("ann")}, {}},
        {"twins: each once", {born("ann", "1970-01-02"), born("ann", "1970-01-02"), born("ann", "1970-01-02")},
         {born("ann", "1970-01-02"), born("ann", "1970-01-02")}, {{0, 0}, {1, 1}}},
    };
    for (const Case& c : cases) EXPECT_EQ(pairByKey(c.here, c.there), c.pairs) << c.what;
}

namespace {

using exchange::MappedPerson;

// A person of the card's columns: Ann Lee, with the values given.
MappedPerson ann(const QMap<QString, QString>& values = {}) {
    MappedPerson m;
    // Every mapped column is set to "" first, so that comparisons see the same fields on each side
    // and described() shows only the values a case gives.
    for (const QString& column : exchange::mappedColumns()) m.fields[column] = "";
    m.fields["FirstName"] = "Ann";
    m.fields["LastName"] = "Lee";
    for (auto it = values.cbegin(); it != values.cend(); ++it) m.fields[it.key()] = it.value();
    return m;
}

RecordedCard recorded(const MappedPerson& values, bool pending = false) {
    // Person 1's record at ETag "e1", holding the serialized values last synced, which both sides
    // are compared with; pending marks a new card whose send was cut short.
    return {"/ann/contacts/a.vcf", "\"e1\"", "a", 1, {}, values.serialize(), pending, false, {}};
}

Fetched fetchedCard(const MappedPerson& values, const QByteArray& text = {}) {
    // The fetched ETag "e2" differs from the record's "e1", so a send that follows a take goes at
    // "e2".
    Fetched f{{"/ann/contacts/a.vcf", "\"e2\"", text}, {}};
    f.reading.mapped = values;
    return f;
}

// The plan in words: each change here (with the values that differ from
// Ann Lee's empty card), each send, each removal there, each line named.
QStringList described(const Plan& plan) {
    auto values = [](const MappedPerson& m) {
        QStringList out;
        for (auto it = m.fields.cbegin(); it != m.fields.cend(); ++it)
            if (!it.value().isEmpty() && it.key() != "FirstName" && it.key() != "LastName")
                out << it.key() + "=" + it.value();
        return out.join(' ');
    };
    // c.kind indexes this array, so the words must stay in the order of Change's kinds.
    static const char* kinds[] = {"record", "take", "add", "remove"};
    QStringList out;
    for (const Change& c : plan.changes) {
        QString line = QString(kinds[c.kind]) + (c.dropOnly ? " record only" : "");
        if (c.kind == Change::Take || c.kind == Change::Add) line += " " + values(c.value);
        // A change with send set is written here and then sent at the ETag it gives.
        if (c.send) line += ", then send at " + c.ifMatch;
        out << line.trimmed();
    }
    // An empty ifMatch marks a card sent new rather than over one already there.
    for (const Send& s : plan.sends)
        out << "send " + (s.ifMatch.isEmpty() ? QString("new") : "at " + s.ifMatch) + " " + values(s.now);
    for (const auto& [href, etag] : plan.removes) out << "remove there at " + etag;
    for (const RecordedCard& card : plan.newSends) out << QString("pending %1").arg(card.peopleId);
    for (const QString& line : plan.named) out << line;
    return out;
}

}  // namespace

// One person (key 1) synced with one card: what each side's state makes the
// plan do here and there.
TEST(SyncPlan, DecidesEachRecordedCardFromBothSides) {
    // base is the state last synced; the other persons differ from it in one field each, or add a
    // field.
    const MappedPerson base = ann({{"City", "Leeds"}});
    const MappedPerson oslo = ann({{"City", "Oslo"}});
    const MappedPerson mail = ann({{"City", "Leeds"}, {"Email", "ann@example.org"}});
    const MappedPerson phoneChangedCity = ann({{"City", "York"}});
    struct Case {
        const char* what;
        RecordedCard card;
        std::optional<MappedPerson> here, there;
        bool removedThere;
        QStringList plan;
    };
    // A missing here means the person is gone, a missing there means the card was not fetched, and
    // removedThere means the server no longer has it. In the case changed on both sides in other
    // fields, here changes City to Oslo and there adds Email, so the take merges both and is sent
    // on at "e2".
    const Case cases[] = {
        {"nothing changed", recorded(base), base, std::nullopt, false, {}},
        {"fetched unchanged: the record takes its ETag", recorded(base), base, base, false, {"record"}},
        {"changed here", recorded(base), oslo, std::nullopt, false, {"send at \"e1\" City=Oslo"}},
        {"changed there", recorded(base), base, mail, false, {"take City=Leeds Email=ann@example.org"}},
        {"changed on both sides, other fields", recorded(base), oslo, mail, false,
         {"take City=Oslo Email=ann@example.org, then send at \"e2\""}},
        {"changed on both sides alike", recorded(base), oslo, oslo, false, {"record"}},
        {"removed there", recorded(base), base, std::nullopt, true, {"remove"}},
        {"removed here", recorded(base), std::nullopt, std::nullopt, false, {"remove there at \"e1\""}},
        {"removed on both sides", recorded(base), std::nullopt, std::nullopt, true, {"remove record only"}},
        {"removed here, changed there", recorded(base), std::nullopt, mail, false,
         {"add City=Leeds Email=ann@example.org",
          "Ann Lee: removed here but changed on the server: the change wins, the person is back here"}},
        {"changed here, removed there", recorded(base), oslo, std::nullopt, true,
         {"send new City=Oslo", "pending 1",
          "Ann Lee: removed on the server but changed here: the change wins, the card is back there"}},
        {"a new card whose send was cut short, not on the server", recorded(base, true), base, std::nullopt, false,
         {"send new City=Leeds"}},
        {"a new card whose send was cut short, on the server", recorded(base, true), base, base, false, {"record"}},
        {"a new card whose send was cut short, its person gone", recorded(base, true), std::nullopt, std::nullopt,
         false, {"remove record only"}},
    };
    for (const Case& c : cases) {
        QHash<QString, RecordedCard> record{{c.card.href, c.card}};
        QHash<qint64, MappedPerson> here;
        if (c.here) here.insert(1, *c.here);
        QHash<QString, Fetched> fetched;
        if (c.there) fetched.insert(c.card.href, fetchedCard(*c.there));
        QSet<QString> removedThere;
        if (c.removedThere) removedThere.insert(c.card.href);
        // The last argument carries the book's URL, which the hrefs of new cards are built under.
        const Plan plan = planSync(record, here, fetched, removedThere, {QUrl("http://127.0.0.1/ann/contacts/"), {}, true, {}});
        EXPECT_EQ(described(plan), c.plan) << c.what;
    }
    // Changed on both sides in one field: the server's value wins, this
    // book's goes into Notes, and the summary names the conflict once.
    QHash<QString, RecordedCard> record{{"/ann/contacts/a.vcf", recorded(base)}};
    QHash<qint64, MappedPerson> here{{1, oslo}};
    // With base City Leeds, here Oslo and there York, the same field changed on both sides, so
    // this is a conflict rather than a merge.
    const Plan plan = planSync(record, here, {{"/ann/contacts/a.vcf", fetchedCard(phoneChangedCity)}}, {}, {});
    ASSERT_EQ(plan.changes.size(), 1);
    EXPECT_EQ(plan.changes[0].value.fields["City"], "York");
    EXPECT_TRUE(plan.changes[0].value.fields["Notes"].contains("Oslo")) << plan.changes[0].value.fields["Notes"].toStdString();
    EXPECT_EQ(plan.conflicts, 1);
    EXPECT_EQ(plan.named, QStringList({"Ann Lee: changed on both sides (City); the other value is in Notes"}));
}

// People with no card and cards with no person: paired where they are the
// same person, else each goes to the other side; a card that cannot be
// read is said and left.
TEST(SyncPlan, DecidesNewPeopleAndNewCards) {
    // Bob is Ann's empty card with a mobile and another first name, so nothing pairs him with a
    // card there.
    const MappedPerson bob = [] {
        MappedPerson m = ann({{"Mobile", "555 0101"}});
        m.fields["FirstName"] = "Bob";
        return m;
    }();
    QHash<QString, RecordedCard> record;
    QHash<qint64, MappedPerson> here{{1, ann({{"City", "Leeds"}})}, {2, bob}};
    Fetched annThere = fetchedCard(ann({{"Email", "ann@example.org"}}));
    Fetched cy = fetchedCard(ann());
    cy.card.href = "/ann/contacts/c.vcf";
    cy.reading.mapped.fields["FirstName"] = "Cy";
    // This card cannot be read, so the plan names it and marks it unreadable, and neither takes it
    // nor removes it.
    Fetched broken{{"/ann/contacts/x.vcf", "\"e9\"", "not a card"}, {}};
    broken.reading.unreadable = "no BEGIN:VCARD";
    const Plan plan = planSync(record, here, {{annThere.card.href, annThere}, {cy.card.href, cy}, {broken.card.href, broken}},
                               {}, {QUrl("http://127.0.0.1/ann/contacts/"), {}, true, {}});
    // Ann here and Ann there have no birthday and one name each, so they pair and merge. Cy has no
    // person here and is added with no other values, and Bob has no card, so he is sent new and
    // his record is pending under key 2.
    EXPECT_EQ(described(plan),
              QStringList({"take City=Leeds Email=ann@example.org, then send at \"e2\"", "add", "send new Mobile=555 0101",
                           "pending 2", "/ann/contacts/x.vcf: the card could not be read (no BEGIN:VCARD); left as it is"}));
    EXPECT_EQ(plan.unreadable, QSet<QString>({"/ann/contacts/x.vcf"}));
    ASSERT_EQ(plan.newSends.size(), 1);
    // The new card's href lies under the book's path.
    EXPECT_TRUE(plan.newSends[0].href.startsWith("/ann/contacts/")) << plan.newSends[0].href.toStdString();
}

// A card the server stored otherwise than it was sent: its record holds the
// values sent and the text stored. Fetched again unchanged, it is no change;
// fetched with the phone's change, only that change is the server's.
TEST(SyncPlan, OnlyALaterChangeOfAStoredCardIsTheServers) {
    // The sent text escapes the semicolon in the street with a backslash; the stored text has it
    // without one.
    const QByteArray sent = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a\r\nN:Lee;Ann;;;\r\nFN:Ann Lee\r\n"
                            "ADR;TYPE=HOME:;;12 High St\\; Flat 2;Leeds;;LS1;\r\nEND:VCARD\r\n";
    QByteArray stored = sent;
    stored.replace("St\\; Flat", "St; Flat");
    QByteArray changed = stored;
    changed.replace("END:VCARD", "EMAIL:ann@example.org\r\nEND:VCARD");
    const MappedPerson values = exchange::readCard(sent).mapped;
    // Without this difference the stored card would read as the sent one and the case would prove
    // nothing.
    ASSERT_NE(exchange::readCard(stored).mapped, values) << "the stored card reads as the sent one";
    RecordedCard card = recorded(values);
    // The record holds the text the server stored, so that the same text fetched again is no
    // change.
    card.lastText = stored;
    // The stored text comes back as record only, while the changed text is taken whole, with the
    // street as the stored card reads it.
    for (const auto& [text, plan] : {std::pair{stored, QStringList({"record"})},
                                     std::pair{changed, QStringList({"take City=Leeds Email=ann@example.org Postal=LS1 "
                                                                     "Street=12 High St; Flat 2"})}}) {
        QHash<QString, RecordedCard> record{{card.href, card}};
        QHash<qint64, MappedPerson> here{{1, values}};
        EXPECT_EQ(described(planSync(record, here, {{card.href, fetchedCard(exchange::readCard(text).mapped, text)}}, {}, {})),
                  plan)
            << text.toStdString();
    }
}

// Whom a spouse reference names, asked of one person and looked up among
// many by key: the lookup finds exactly those the question says.

#include "exchange/spouseReference.h"

#include <gtest/gtest.h>

namespace {

using exchange::NamedPerson;

struct Kept {
    qint64 id;
    NamedPerson person;
};

const QList<Kept>& people() {
    static const QList<Kept> kept = {
        {1, {"Ann", "Lee", {}, {"urn:uuid:6C1D5E2A-3F7B-4A5E-9C41-2B8E7D0F1A93"}}},
        {2, {"Lee", "Ann", {}, {}}},
        {3, {"Zoë", "Brandt", {}, {}}},
        {4, {"Zoe", "Brandt", {}, {"zoe-card-1", "zoe-card-2"}}},
        {5, {"민준", "김", {}, {}}},
        {6, {"Hans", "Strauß", {}, {}}},
        {7, {"Madonna", "", {}, {}}},
        {8, {"Bob", "Stone", "Robert Stone Jr.", {}}},
        {9, {"Ann", "Lee", {}, {}}},
        {10, {"  Carl ", " Berg", {}, {" "}}},
    };
    return kept;
}

TEST(SpouseReference, TheLookupFindsWhomTheQuestionNames) {
    exchange::PeopleByReference index;
    for (const Kept& k : people()) index.add(k.id, k.person);
    // reference, those it names
    const QList<std::pair<QString, QList<qint64>>> cases = {
        {"Ann Lee", {1, 2, 9}},  // "Lee Ann" is 2's name in the other order
        {"lee ann", {1, 2, 9}},
        {"  ANN LEE\t", {1, 2, 9}},
        {"AnnLee", {1, 2, 9}},
        {"6c1d5e2a-3f7b-4a5e-9c41-2b8e7d0f1a93", {1}},
        {"URN:UUID:6c1d5e2a-3f7b-4a5e-9c41-2b8e7d0f1a93", {1}},
        {"Zoë Brandt", {3}},  // accents count, case does not
        {"zoe brandt", {4}},
        {QString::fromUtf8("Zoe\u0308 Brandt"), {3}},  // the accent as a combining mark (a Mac writes so)
        {"ZOE-CARD-2", {4}},
        {"김민준", {5}},
        {"민준 김", {5}},
        {"Hans Strauß", {6}},
        {"madonna", {7}},
        {"Robert Stone Jr.", {8}},
        {"Bob Stone", {8}},
        {"Carl Berg", {10}},
        {"Berg Carl", {10}},
        {"", {}},
        {" ", {}},  // 10's blank UID names no one
        {"Ann", {}},
        {"Zoë", {}},
    };
    for (const auto& [reference, expected] : cases) EXPECT_EQ(index.named(reference), expected) << reference.toStdString();
}

// A person put in place of the one added by their key, or removed, is
// found by their new names only, or not at all.
TEST(SpouseReference, APersonReplacedOrRemovedIsFoundAsTheyAreNow) {
    exchange::PeopleByReference index;
    for (const Kept& k : people()) index.add(k.id, k.person);
    index.add(2, {"Jo", "Gray", {}, {}});
    index.remove(9);
    EXPECT_EQ(index.named("Ann Lee"), QList<qint64>({1}));
    EXPECT_EQ(index.named("Jo Gray"), QList<qint64>({2}));
    index.add(9, {"Jo", "Gray", {}, {}});
    EXPECT_EQ(index.named("Gray Jo"), QList<qint64>({2, 9}));
    // Everyone forgotten, then added again with names keyed ahead.
    index.keyNamesAhead({"Zoë", "Quill", {}, {}});
    index.forgetPeople();
    EXPECT_EQ(index.named("Ann Lee"), QList<qint64>());
    index.add(4, {"Zoe\u0308", "Quill", {}, {}});
    index.add(1, {"Ann", "Lee", {}, {}});
    EXPECT_EQ(index.named("Quill Zoë"), QList<qint64>({4}));
    EXPECT_EQ(index.named("ann lee"), QList<qint64>({1}));
}

// Every name and UID of everyone, in the ways a card may write it, found by
// the lookup exactly as by asking each person.
TEST(SpouseReference, EveryWrittenFormFindsWhatAskingEachFinds) {
    exchange::PeopleByReference index;
    for (const Kept& k : people()) index.add(k.id, k.person);
    QStringList references;
    for (const Kept& k : people()) {
        const NamedPerson& p = k.person;
        references << p.first + ' ' + p.last << p.last + ' ' + p.first << p.first + p.last << p.fullName
                   << (p.first + ' ' + p.last).toUpper() << (p.first + ' ' + p.last).toLower() << p.uids;
    }
    references << "Hans Strauss" << "HANS STRAUSS" << "Zoe Brandt" << "ZOË BRANDT";
    for (const QString& reference : std::as_const(references)) {
        QList<qint64> asked;
        for (const Kept& k : people())
            if (exchange::namesPerson(reference, k.person)) asked.append(k.id);
        EXPECT_EQ(index.named(reference), asked) << reference.toStdString();
    }
}

}  // namespace

#include "sync/syncPlan.h"

#include <gtest/gtest.h>

using namespace cardSync;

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
    for (const Case& c : cases)
        EXPECT_EQ(stepFor(c.here, c.there), c.step) << int(c.here) << ' ' << int(c.there);
}

namespace {
Candidate born(const QString& name, const QString& birthday) { return {name + "|" + birthday, name, true}; }
Candidate unborn(const QString& name) { return {name + "|", name, false}; }
using Pairs = QList<std::pair<qsizetype, qsizetype>>;
}  // namespace

TEST(SyncPlan, PairsByNameAndBirthdayNeverDoubling) {
    struct Case {
        const char* what;
        QList<Candidate> here, there;
        Pairs pairs;
    };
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

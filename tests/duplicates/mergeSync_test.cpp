// A merge of two synced people, synced with a real Radicale: one card stays
// on the server with the lines of both that Kinfolio does not own; an undo
// brings both cards back.

#include "../sync/syncFixture.h"

#include "duplicates/mergePeople.h"

namespace {

using MergeSyncTest = SyncTest;

// Both cards come down in the first sync. ASSERT_LT makes sure Ann has the smaller key, so her
// card is the one the merge keeps. The database is opened in a block so it is closed again before
// the next sync.
TEST_F(MergeSyncTest, AMergeLeavesOneCardWithTheLinesOfBothAndAnUndoBringsBothBack) {
    putOnServer("ann.vcf", card("ann-1", "Ann", "Lee", {"EMAIL:ann@example.org", "ORG:Works Ltd", "X-STARRED:1"}));
    putOnServer("anna.vcf", card("anna-1", "Anna", "Lee",
                                 {"EMAIL:ann@example.org", "TEL;TYPE=CELL:555 0202", "ORG:Tennis Club",
                                  "item1.EMAIL;TYPE=INTERNET:anna@club.example", "item1.X-ABLABEL:Club", "X-STARRED:1"}));
    ASSERT_FALSE(sync().refusedSomething);
    const QMap<QString, QVariantMap> here = people();
    const qint64 ann = here["Ann Lee"]["PeopleID"].toLongLong();
    const qint64 anna = here["Anna Lee"]["PeopleID"].toLongLong();
    ASSERT_LT(ann, anna);
    {
        auto db = folder.open();
        const duplicates::MergePlan plan = duplicates::planMerge(*db, {ann, anna});
        ASSERT_TRUE(duplicates::mergePeople(*db, plan.choice));
    }
    const cardSync::Summary merged = sync();
    ASSERT_FALSE(merged.refusedSomething) << merged.text().toStdString();
    EXPECT_EQ(namesThere(), QStringList{"Ann Lee"});
    // The kept card must hold both ORG lines, Anna's grouped item1 lines and her phone number. It
    // must have a single X-STARRED line and still carry Ann's UID.
    const QByteArray kept = cards()["Ann Lee"];
    for (const char* line : {"\r\nORG:Works Ltd\r\n", "\r\nORG:Tennis Club\r\n", "\r\nitem1.EMAIL;TYPE=INTERNET:anna@club.example\r\n",
                             "\r\nitem1.X-ABLABEL:Club\r\n", ":555 0202\r\n"})
        EXPECT_TRUE(kept.contains(line)) << line << "\n" << kept.toStdString();
    EXPECT_EQ(kept.count("X-STARRED:1"), 1) << kept.toStdString();
    EXPECT_TRUE(kept.contains("UID:ann-1")) << kept.toStdString();

    {
        auto db = folder.open();
        const QList<duplicates::MergeRecord> merges = duplicates::mergesToUndo(*db);
        ASSERT_EQ(merges.size(), 1);
        ASSERT_EQ(duplicates::undoMerge(*db, merges[0].id), duplicates::UndoOutcome::Done);
    }
    // After the undo and a sync, Anna's card returns with her UID and her own lines, and Ann's
    // card no longer carries Anna's club lines.
    const cardSync::Summary undone = sync();
    ASSERT_FALSE(undone.refusedSomething) << undone.text().toStdString();
    EXPECT_EQ(namesThere(), (QStringList{"Ann Lee", "Anna Lee"}));
    const QByteArray back = cards()["Anna Lee"];
    for (const char* line : {"\r\nORG:Tennis Club\r\n", "\r\nitem1.EMAIL;TYPE=INTERNET:anna@club.example\r\n",
                             ":555 0202\r\n", "\r\nX-STARRED:1\r\n", "UID:anna-1\r\n"})
        EXPECT_TRUE(back.contains(line)) << line << "\n" << back.toStdString();
    const QByteArray annBack = cards()["Ann Lee"];
    EXPECT_FALSE(annBack.contains("Tennis Club")) << annBack.toStdString();
    EXPECT_FALSE(annBack.contains("anna@club.example")) << annBack.toStdString();
    EXPECT_EQ(namesHere(), (QStringList{"Ann Lee", "Anna Lee"}));
}

}  // namespace

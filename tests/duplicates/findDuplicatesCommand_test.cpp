// Almanor --find-duplicates: the listing, the time it took, and a refusal
// while Kinfolio runs.

#include "commandLineRun.h"
#include "platform/desktop/system.h"

#include <QRegularExpression>

namespace {

using FindDuplicatesCommandTest = CommandLineTest;

// Two pairs are added: e-mails that differ only in letter case, and two phone numbers written in
// different forms. The regex is anchored with ^ and $, so any extra or missing line fails the
// match. It accepts any number of whole seconds followed by exactly two decimals, because the run
// time varies.
TEST_F(FindDuplicatesCommandTest, PrintsAParagraphAGroupThenTheTimeItTook) {
    const qint64 ann = folder.addPerson("Ann", "Lee", {{"Email", "ann@example.org"}});
    const qint64 anna = folder.addPerson("Anna", "Lee", {{"Email", "Ann@Example.org"}});
    const qint64 per = folder.addPerson("Per", "Holm", {{"Mobile", "+46 70-123 45 67"}});
    const qint64 pelle = folder.addPerson("Pelle", "Holm", {{"Phone", "0701234567"}});
    ASSERT_EQ(run({"--find-duplicates"}), shell::kDone) << errors.toStdString();
    // The keys are filled in with arg rather than written into the pattern, so the test does not
    // depend on the key values the folder hands out. The parentheses around each key are escaped
    // because they are literal text in the listing.
    const QRegularExpression listing(QStringLiteral(
        "^Ann Lee \\(%1\\)\nAnna Lee \\(%2\\)\nWhy: the same e-mail address\n\nPer Holm \\(%3\\)\nPelle Holm \\(%4\\)\n"
        "Why: the same phone number\n\nThe search took \\d+\\.\\d\\d s\\.\n$")
                                         .arg(ann)
                                         .arg(anna)
                                         .arg(per)
                                         .arg(pelle));
    EXPECT_TRUE(listing.match(output).hasMatch()) << output.toStdString();
    EXPECT_TRUE(errors.isEmpty());
}

// A lone person cannot form a group, yet the command still returns kDone and still reports how
// long the search took.
TEST_F(FindDuplicatesCommandTest, NoneFoundIsNoFailure) {
    folder.addPerson("Ann", "Lee");
    ASSERT_EQ(run({"--find-duplicates"}), shell::kDone);
    EXPECT_TRUE(output.startsWith("No duplicates found.\n")) << output.toStdString();
    EXPECT_TRUE(output.contains("The search took ")) << output.toStdString();
}

// Holding the instance lock on folder.file("lock") makes the command behave as if the program is
// already running. It must return kRefused, print the whole message on errors with its trailing
// newline, and print nothing on output.
TEST_F(FindDuplicatesCommandTest, IsRefusedWhileKinfolioRuns) {
    platform::InstanceLock running;
    ASSERT_TRUE(running.acquire(folder.file("lock")));
    EXPECT_EQ(run({"--find-duplicates"}), shell::kRefused);
    EXPECT_EQ(errors, "Kinfolio is running: close it, then run the command again. Nothing was changed.\n");
    EXPECT_TRUE(output.isEmpty());
}

}  // namespace

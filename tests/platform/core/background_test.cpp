// Work on threads that the program's end tells to stop and never waits for.

#include "heldWork.h"
#include "platform/core/background.h"

#include <gtest/gtest.h>

namespace {

// Work begun before a stop is told to stop; work begun after runs as usual.
// A result dropped unfinished waits for nothing.
TEST(BackgroundWork, AStopReachesOnlyTheWorkBegunBeforeIt) {
    platform::test::holdBackgroundWork(true);
    const auto stopRequested = [](const platform::StopToken& stop) { return stop.stopRequested(); };
    std::future<bool> before = platform::inBackground<bool>(stopRequested);
    std::future<bool> dropped = platform::inBackground<bool>(stopRequested);
    platform::stopBackgroundWork();
    std::future<bool> after = platform::inBackground<bool>(stopRequested);
    dropped = {};  // still held on its thread
    platform::test::holdBackgroundWork(false);
    EXPECT_TRUE(before.get());
    EXPECT_FALSE(after.get());
}

}  // namespace

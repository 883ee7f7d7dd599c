#include "heldWork.h"

#include "platform/core/background.h"
#include "platform/data/job.h"

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace platform::test {

namespace {

struct Hold {
    std::mutex mutex;
    std::condition_variable_any released;
    bool held = false;
    int waiting = 0;
};

// Never destroyed: a thread may still pass one while the process ends.
Hold& workHold() {
    static auto* hold = new Hold;
    return *hold;
}

Hold& checkHold() {
    static auto* hold = new Hold;
    return *hold;
}

Hold& salvageHold() {
    static auto* hold = new Hold;
    return *hold;
}

Hold& jobHold() {
    static auto* hold = new Hold;
    return *hold;
}

void setHeld(Hold& hold, bool held) {
    {
        const std::lock_guard lock(hold.mutex);
        hold.held = held;
    }
    hold.released.notify_all();
}

// Until released, or stopped.
void waitWhileHeld(Hold& hold, std::stop_token stop) {
    std::unique_lock wait(hold.mutex);
    hold.released.wait(wait, stop, [&] { return !hold.held; });
}

// Work begun while held waits on its thread for the release.
std::function<void()> holdIfHeld() {
    Hold& hold = workHold();
    const std::lock_guard lock(hold.mutex);
    if (!hold.held) return {};
    ++hold.waiting;
    return [&hold] {
        std::unique_lock wait(hold.mutex);
        hold.released.wait(wait, [&] { return !hold.held; });
        --hold.waiting;
    };
}

// Each job waits before its work while the hold of its kind is on.
Hold& holdOfKind(const char* kind) {
    if (std::strcmp(kind, "check") == 0) return checkHold();
    if (std::strcmp(kind, "salvage") == 0) return salvageHold();
    return jobHold();
}

void holdJobsOfAKind(Hold& kind, bool hold) {
    static const bool told =
        (beforeEachJob([](const char* kind, std::stop_token stop) { waitWhileHeld(holdOfKind(kind), stop); }), true);
    (void)told;
    setHeld(kind, hold);
}

}  // namespace

void holdBackgroundWork(bool hold) {
    static const bool told = (whenBackgroundWorkBegins(holdIfHeld), true);
    (void)told;
    setHeld(workHold(), hold);
}

int heldBackgroundWork() {
    const std::lock_guard lock(workHold().mutex);
    return workHold().waiting;
}

void holdChecks(bool hold) { holdJobsOfAKind(checkHold(), hold); }

void holdSalvages(bool hold) { holdJobsOfAKind(salvageHold(), hold); }

void holdJobs(bool hold) { holdJobsOfAKind(jobHold(), hold); }

}  // namespace platform::test

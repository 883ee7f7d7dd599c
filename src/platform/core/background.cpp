#include "platform/core/background.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

namespace {
// Steps at each stop: a token holds the count of its beginning.
std::atomic<unsigned long long>& stops() {
    static std::atomic<unsigned long long> count{0};
    return count;
}
}  // namespace

StopToken StopToken::now() { return StopToken(stops().load()); }

bool StopToken::stopRequested() const { return stops().load() != m_run; }

void stopBackgroundWork() { ++stops(); }

namespace {
struct Hold {
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
    int waiting = 0;
};

// Never destroyed: a thread may still pass it while the process ends.
Hold& hold() {
    static auto* h = new Hold;
    return *h;
}

// True when the work begun now is to wait for the hold's release.
bool heldAtBeginning() {
    std::lock_guard lock(hold().mutex);
    if (hold().held) ++hold().waiting;
    return hold().held;
}

void passHold() {
    std::unique_lock lock(hold().mutex);
    hold().released.wait(lock, [] { return !hold().held; });
    --hold().waiting;
}
}  // namespace

namespace detail {
void runDetached(std::function<void()> call) {
    std::thread([call = std::move(call), held = heldAtBeginning()] {
        if (held) passHold();
        call();
    }).detach();
}
}  // namespace detail

namespace test {
void holdBackgroundWork(bool held) {
    {
        std::lock_guard lock(hold().mutex);
        hold().held = held;
    }
    hold().released.notify_all();
}

int heldBackgroundWork() {
    std::lock_guard lock(hold().mutex);
    return hold().waiting;
}
}  // namespace test

}  // namespace platform

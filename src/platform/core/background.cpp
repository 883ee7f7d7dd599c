#include "platform/core/background.h"

#include <atomic>
#include <thread>
#include <utility>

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
using Told = std::function<std::function<void()>()>;

// Never destroyed: a thread may still pass it while the process ends.
Told& toldAtBeginning() {
    static auto* told = new Told;
    return *told;
}
}  // namespace

void whenBackgroundWorkBegins(Told told) { toldAtBeginning() = std::move(told); }

namespace detail {
void runDetached(std::function<void()> call) {
    std::function<void()> first = toldAtBeginning() ? toldAtBeginning()() : std::function<void()>();
    std::thread([call = std::move(call), first = std::move(first)] {
        if (first) first();
        call();
    }).detach();
}
}  // namespace detail

}  // namespace platform
